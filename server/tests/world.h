// A server state with model clients around it, delivering commands synchronously: every
// client command goes through the real splitter and reader, every server command through the
// real block packer, and each client dispatches whole blocks. After any step, mismatches()
// lists where a client's tables differ from the server's truth.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/account_store.h"
#include "server/server_state.h"
#include "server/tests/client_model.h"
#include "server/tests/fake_clock.h"

namespace jov::server::testing {

class World {
  public:
    World();

    // An account with a UTF-8 name; the password is the ID's text.
    void addAccount(UserId id, std::string_view utf8Name);
    // Connects and logs in; the client opens its window and announces its sockets.
    ModelClient& logIn(UserId id);
    void disconnect(UserId id);
    bool online(UserId id) const { return clients_.count(id) != 0; }
    ModelClient& client(UserId id) { return *clients_.at(id).client; }
    // Runs a user action and delivers everything that follows from it.
    template <typename Action>
    bool act(UserId id, Action action) {
        const bool done = action(client(id));
        pump();
        return done;
    }
    void advance(std::chrono::milliseconds by);

    // The UDP port that socket `index` of `user` announces.
    static uint16_t portOf(UserId user, int index);
    std::vector<std::string> mismatches() const;

    ServerState& state() { return state_; }
    AccountStore& store() { return store_; }
    const std::vector<std::string>& log() const { return log_; }

  private:
    struct Connection {
        SessionId session;
        std::unique_ptr<ModelClient> client;
    };
    void pump();
    void deliver(const Deliveries& deliveries);

    FakeClock clock_;
    AccountStore store_;
    std::vector<std::string> log_;
    ServerState state_;
    std::map<UserId, Connection> clients_;
    SessionId nextSession_ = 1;
};

std::string paddedId(UserId id);

}  // namespace jov::server::testing
