// The sent-invitation table.
#include "client/workspace/sent_invitations.h"

#include <algorithm>

#include "platform/text/fields.h"

namespace jov::client {

bool SentInvitationTable::hasPending(std::string_view id) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const SentInvitation& e) {
        return e.state == InvitationState::Pending && text::sameId(e.id, id);
    });
}

// Room is made only once the table holds 50; below that, settled and ended entries stay. With 50
// entries of which 3 are no longer pending, 47 remain and the new one makes 48.
bool SentInvitationTable::add(SentInvitation invitation) {
    if (entries_.size() >= kCapacity) {
        std::erase_if(entries_,
                      [](const SentInvitation& e) { return e.state != InvitationState::Pending; });
    }
    if (entries_.size() >= kCapacity) return false;
    entries_.push_back(std::move(invitation));
    return true;
}

void SentInvitationTable::settleFirstPending(std::string_view id, InvitationState state) {
    for (auto& e : entries_) {
        if (e.state == InvitationState::Pending && text::sameId(e.id, id)) {
            e.state = state;
            return;
        }
    }
}

// The countdown starts at 25, so an untouched pending entry ends on the 25th tick; settled entries
// keep their countdown as it was.
void SentInvitationTable::tick() {
    for (auto& e : entries_) {
        if (e.state != InvitationState::Pending) continue;
        if (--e.countdown <= 0) e.state = InvitationState::Ended;
    }
}

}  // namespace jov::client
