// The server state: socket announcements and the media endpoints of command 87. The entry that
// tells client R about member M carries R's slot for M, and the public ports of M's sockets
// for M's slot for R (video s, speech s + 8), so both ends use matching sockets.
#include <algorithm>

#include "server/log_text.h"
#include "server/server_state.h"

namespace jov::server {

namespace proto = jov::protocol;

Deliveries ServerState::announce(const proto::PortAnnouncement& announcement,
                                 const std::string& address, uint16_t port) {
    const auto user = userIdFrom(announcement.userId);
    const OnlineUser* online = user ? onlineUser(*user) : nullptr;
    if (online == nullptr || sessions_.at(online->session).peerAddress != address) {
        // Announcements repeat every five seconds per socket: log rejections sparingly.
        const SteadyTime now = clock_.now();
        if (now - lastRejectedAnnouncementLog_ >= std::chrono::seconds(10)) {
            lastRejectedAnnouncementLog_ = now;
            log("announcement for '" + printable(announcement.userId) + "' from " + address +
                ": not an online user at that address, ignored");
        }
        return {};
    }
    if (endpoints_.record(*user, announcement.socketIndex, MediaEndpoint{address, port})) {
        completeWaits(false);
    }
    return take();
}

Deliveries ServerState::expireWaits() {
    completeWaits(true);
    releaseExpiredHolds();
    return take();
}

void ServerState::addWait(SessionId session, UserId recipient, UserId onlyPeer) {
    // A client asks once per meeting, so a flood of asks must not pile up waits: a wait for
    // every member covers any other wait of the session, and none is kept twice.
    for (const EndpointWait& waiting : waits_) {
        if (waiting.session == session && (waiting.onlyPeer == 0 || waiting.onlyPeer == onlyPeer))
            return;
    }
    const EndpointWait wait{session, recipient, onlyPeer, clock_.now() + settings_.endpointWait};
    if (completeWait(wait, false)) return;
    if (onlyPeer == 0) {
        std::erase_if(waits_,
                      [&](const EndpointWait& covered) { return covered.session == session; });
    }
    waits_.push_back(wait);
}

void ServerState::completeWaits(bool forceExpired) {
    const SteadyTime now = clock_.now();
    // Completing a wait only adds deliveries, so the list can be walked while it shrinks.
    std::erase_if(waits_, [&](const EndpointWait& wait) {
        return completeWait(wait, forceExpired && now >= wait.deadline);
    });
}

bool ServerState::completeWait(const EndpointWait& wait, bool force) {
    const auto session = sessions_.find(wait.session);
    if (session == sessions_.end() || session->second.user != wait.recipient) return true;
    const Meeting* meeting = meetingOf(wait.recipient);
    if (meeting == nullptr) return true;
    std::vector<UserId> peers;
    for (UserId person : peopleOf(*meeting)) {
        if (person != wait.recipient && (wait.onlyPeer == 0 || person == wait.onlyPeer)) {
            peers.push_back(person);
        }
    }
    if (peers.empty()) return true;
    const auto socketsOf = [&](UserId peer) {
        const int slot = slots_.slotOf(peer, wait.recipient).value_or(0);
        return std::pair{endpoints_.find(peer, slot), endpoints_.find(peer, slot + 8)};
    };
    if (!force) {
        for (UserId peer : peers) {
            const auto [video, speech] = socketsOf(peer);
            if (!video || !speech) return false;
        }
    }
    proto::MediaEndpoints answer;
    bool incomplete = false;
    for (UserId peer : peers) {
        const auto [video, speech] = socketsOf(peer);
        incomplete = incomplete || !video || !speech;
        std::string address;
        if (video) {
            address = video->address;
        } else if (const auto announced = endpoints_.addressOf(peer)) {
            address = *announced;
        } else {
            address = sessions_.at(online_.at(peer).session).peerAddress;
        }
        answer.entries.push_back(proto::EndpointEntry{
            idText(peer), address, video ? video->port : 0,
            slots_.slotOf(wait.recipient, peer).value_or(0), speech ? speech->port : 0,
            settings_.filePort, settings_.screenPort});
    }
    if (incomplete) {
        // One line per ten seconds at most, however many answers go out incomplete.
        ++incompleteAnswers_;
        const SteadyTime now = clock_.now();
        if (!lastIncompleteLog_ || now - *lastIncompleteLog_ >= std::chrono::seconds(10)) {
            log("media endpoints for " + idText(wait.recipient) +
                " sent before every socket was announced" +
                (incompleteAnswers_ > 1
                     ? " (" + std::to_string(incompleteAnswers_) + " such answers lately)"
                     : ""));
            lastIncompleteLog_ = now;
            incompleteAnswers_ = 0;
        }
    }
    sendToSession(wait.session, answer);
    return true;
}

}  // namespace jov::server
