// DispatchServerText: reads the server commands of one received block in turn and carries out
// each command's reaction on the client core.
#pragma once

#include <string_view>

#include "client/session/protocol/protocol.h"

namespace jov::client {

class ClientCore;

class Dispatcher {
  public:
    explicit Dispatcher(ClientCore& core) : core_(core) {}

    // The block is read up to its first zero byte. Each command is recognised by its first
    // characters and its length taken from its layout; the rest of the block follows. Unknown
    // characters drop the rest of the block; 27 and 28 with an unknown third character, and 28
    // while the room table is empty, end the dispatch. Reactions other than those of the login
    // and the message board are skipped while there is no conference window.
    void dispatch(std::string_view block);

    // The reactions, one per command.
    void operator()(const protocol::LoginAccepted& c);
    void operator()(const protocol::LoginRefused& c);
    void operator()(const protocol::IdInUse& c);
    void operator()(const protocol::UnreadNotices& c);
    void operator()(const protocol::NoUnreadMessages& c);
    void operator()(const protocol::StoredMessage& c);
    void operator()(const protocol::MessageGone& c);
    void operator()(const protocol::CreateAnswer& c);
    void operator()(const protocol::MeetingEnded& c);
    void operator()(const protocol::OnlineUsers& c);
    void operator()(const protocol::Rooms& c);
    void operator()(const protocol::NoRooms& c);
    void operator()(const protocol::Members& c);
    void operator()(const protocol::NoOtherMembers& c);
    void operator()(const protocol::MemberLeft& c);
    void operator()(const protocol::HostChanged& c);
    void operator()(const protocol::BecameHost& c);
    void operator()(const protocol::RoomOpened& c);
    void operator()(const protocol::RoomClosed& c);
    void operator()(const protocol::RoomHostRenamed& c);
    void operator()(const protocol::MemberJoined& c);
    void operator()(const protocol::HostJoined& c);
    void operator()(const protocol::UnknownVariant& c);
    void operator()(const protocol::ApplicationAccepted& c);
    void operator()(const protocol::ApplicationRefused& c);
    void operator()(const protocol::Application& c);
    void operator()(const protocol::Invitation& c);
    void operator()(const protocol::InviteeJoined& c);
    void operator()(const protocol::InviteeRefused& c);
    void operator()(const protocol::InviteeHostJoined& c);
    void operator()(const protocol::JoinedByInvitation& c);
    void operator()(const protocol::SentOut& c);
    void operator()(const protocol::UserOffline& c);
    void operator()(const protocol::UserOnline& c);
    void operator()(const protocol::ChatLine& c);
    void operator()(const protocol::SystemNotice& c);
    void operator()(const protocol::MediaEndpoints& c);

  private:
    ClientCore& core_;
};

}  // namespace jov::client
