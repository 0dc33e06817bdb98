// The host's table of sent invitations: it stops him from inviting a user twice while an
// invitation to him is pending. 50 entries; a pending entry ends after 25 countdown ticks.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client {

enum class InvitationState { Pending = 0, Refused = 1, Accepted = 2, Ended = 3 };

struct SentInvitation {
    std::string id, name, date, time;
    InvitationState state = InvitationState::Pending;
    int countdown = 25;
};

class SentInvitationTable {
  public:
    static constexpr size_t kCapacity = 50;
    static constexpr int kCountdown = 25;

    bool hasPending(std::string_view id) const;
    // Adds a pending entry. When the table is full, entries that are no longer pending make room;
    // false when all 50 are pending.
    bool add(SentInvitation invitation);
    // The first pending entry for the ID takes the new state.
    void settleFirstPending(std::string_view id, InvitationState state);
    // One tick of the countdown (timer 11): pending entries count down and end at 0.
    void tick();
    void clear() { entries_.clear(); }
    std::span<const SentInvitation> entries() const { return entries_; }

  private:
    std::vector<SentInvitation> entries_;
};

}  // namespace jov::client
