// A model of one client for tests: the table effects of the client's documented reactions to
// server commands (online users, rooms, members, role, host, wired media endpoints), the
// follow-up commands those reactions send (21 -> 22 -> 24 -> 87 ...), and the user actions of
// the conference window and the queue dialogs with their local effects. It dispatches whole
// blocks as the client does, including dropping the rest of a block on a 27x/28x it cannot
// act on, so a server that relies on luck shows up as a mismatch.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "server/tests/world_client.h"

namespace jov::server::testing {

struct ModelUser {
    std::string id, name;  // as received (padded)
};
struct ModelRoom {
    std::string name, hostId, hostName;
};
struct ModelWiring {
    std::string ip;
    int videoPort, slot, speechPort;
};

class ModelClient : public WorldClient {
  public:
    explicit ModelClient(std::string ownIdPadded);

    // ---- the link
    void startLogin(std::string_view password) override { logIn(password); }
    std::vector<std::string> takeSentBytes() override;
    std::vector<protocol::ClientCommand> takeSent();
    void receiveBlock(std::string_view block) override;
    ClientTables tables() const override;

    // ---- user actions; false when the window would refuse or do nothing
    void logIn(std::string_view password);
    bool create(std::string_view meetingName, std::string_view introduction);
    bool apply(size_t roomIndex);
    bool answerApplication(size_t index, bool accept);
    bool invite(const std::vector<std::string>& ids);
    // Accepts invitation `index`. A host with other members and no candidate picks
    // `chosenMember` (an index into the member table) in the choose-host dialog.
    bool acceptInvitation(size_t index, size_t chosenMember = 1);
    bool refuseInvitation(size_t index);
    bool sendOut(size_t memberIndex);
    bool nameCandidate(size_t memberIndex);
    bool leaveMeeting();
    bool chatToAll(std::string_view text);
    bool chatTo(const std::vector<std::string>& ids, std::string_view text);
    void leaveMessage(std::string_view recipientId, std::string_view text);
    // The 50-second expiry of every invitation this host sent.
    void expireSentInvitations() { sentInvitations_.clear(); }
    // Read each stored message at login before opening the window (otherwise close the notice
    // dialog at once).
    void readNoticesAtLogin(bool read) { readNotices_ = read; }

    size_t answerableApplications() const { return applications_.size(); }
    size_t answerableInvitations() const { return invitations_.size(); }
    // The row of member `id` in the member list as shown (what send-out and candidate take).
    size_t memberIndexOf(std::string_view id) const;

    // ---- state
    const std::string& ownId() const { return ownId_; }
    bool windowOpen() const { return windowOpen_; }
    char role() const { return role_; }
    const std::string& hostId() const { return hostId_; }
    const std::string& hostName() const { return hostName_; }
    const std::vector<ModelUser>& online() const { return online_; }
    const std::vector<ModelRoom>& rooms() const { return rooms_; }
    const std::vector<ModelUser>& memberTable() const { return members_; }
    // The member list as shown: the host first, then the others in table order.
    std::vector<ModelUser> memberView() const;
    const std::map<std::string, ModelWiring>& wired() const { return wired_; }  // trimmed IDs
    const std::vector<protocol::Application>& applications() const { return applications_; }
    const std::vector<protocol::Invitation>& invitations() const { return invitations_; }
    const std::vector<std::string>& chatLines() const { return chatLines_; }
    const std::vector<std::string>& notices() const { return notices_; }
    const std::vector<protocol::StoredMessage>& messages() const { return messages_; }
    const std::vector<std::string>& drops() const { return drops_; }
    std::optional<std::string> loginAnswer() const { return loginAnswer_; }
    bool candidateSet() const { return candidateSet_; }

  private:
    // Returns false when the rest of the block is dropped.
    bool react(const protocol::ServerCommandBody& command, std::string_view text);
    void openWindow();
    void readNextNotice();
    void send(protocol::ClientCommand command) { sent_.push_back(std::move(command)); }
    void requestMembers();
    void addOnline(const std::string& id, const std::string& name);
    void removeOnline(const std::string& id);
    void addRoom(const std::string& hostId, const std::string& hostName, const std::string& name);
    void removeRoom(const std::string& hostId);
    void changeRoomHost(const std::string& oldId, const std::string& newId,
                        const std::string& newName);
    void addMember(const std::string& id, const std::string& name);
    void removeMember(const std::string& id);
    void clearMeeting();
    void wire(const protocol::EndpointEntry& entry);
    void endLocally();
    void adopt(const protocol::Invitation& invitation);

    std::string ownId_, ownName_;
    char role_ = '4';
    std::string hostId_, hostName_, meetingName_;
    ModelRoom pendingRoom_;
    bool memberListRequested_ = false, mediaRequested_ = false;
    std::string candidateId_, candidateName_;
    bool candidateSet_ = false;
    bool windowOpen_ = false;
    bool readNotices_ = false;
    std::vector<protocol::UnreadNotice> unreadNotices_;
    std::vector<ModelUser> online_;
    std::vector<ModelRoom> rooms_;
    std::vector<ModelUser> members_;
    std::map<std::string, ModelWiring> wired_;
    std::vector<std::string> sentInvitations_;  // pending, trimmed IDs
    std::vector<protocol::Application> applications_;
    std::vector<protocol::Invitation> invitations_;
    std::vector<std::string> chatLines_, notices_, drops_;
    std::vector<protocol::StoredMessage> messages_;
    std::optional<std::string> loginAnswer_;
    std::vector<protocol::ClientCommand> sent_;
};

}  // namespace jov::server::testing
