// Window slots per receiver: every member of a meeting shows each of the at most seven others
// in one of his slots 0 to 6, chosen when the two meet (lowest free) and freed when either
// leaves. A client's slot s uses its media sockets s (video) and s + 8 (speech).
#pragma once

#include <array>
#include <optional>
#include <unordered_map>

#include "server/server_types.h"

namespace jov::server {

inline constexpr int kSlotsPerUser = 7;

class SlotTable {
  public:
    // Gives `a` a slot for `b` and `b` one for `a`. False when either has no free slot left.
    bool pair(UserId a, UserId b);
    // Frees every slot that involves `user`, on both sides.
    void release(UserId user);
    // The slot in which `owner` shows `peer`.
    std::optional<int> slotOf(UserId owner, UserId peer) const;

  private:
    std::optional<int> freeSlot(UserId owner) const;
    std::unordered_map<UserId, std::array<UserId, kSlotsPerUser>> slots_;  // 0 = free
};

}  // namespace jov::server
