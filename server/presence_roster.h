// Who is online, in login order, with each user's 99 formatted once: what the tail of an online
// list (21) is read from. A tail is a cursor into this roster, not a copy of it, so a newcomer's
// list costs one queue entry however many users are online, and the roster's memory grows with
// users, not with pairs of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "server/server_types.h"

namespace jov::server {

class PresenceRoster : public std::enable_shared_from_this<PresenceRoster> {
  public:
    void add(UserId user, CommandText presence);
    void remove(UserId user);
    size_t size() const { return entries_.size(); }

    // The 99s of the users online now from the `first`-th on (in login order), read as the
    // client's connection has room for them. A user who goes offline before his turn is
    // skipped (his 98 follows anyway, and a client ignores a 98 for someone it does not list);
    // a user who logs in after this call is not part of it (his own 99 follows).
    std::shared_ptr<CommandSource> tail(size_t first);

  private:
    struct Entry {
        uint64_t order;  // login order, never reused
        UserId user;
        CommandText presence;
    };
    class Tail;
    // The first entry after login order `after`, or entries_.end().
    std::vector<Entry>::const_iterator after(uint64_t order) const;

    std::vector<Entry> entries_;  // ascending `order`
    uint64_t nextOrder_ = 1;
};

}  // namespace jov::server
