// A server state with clients around it, delivering commands synchronously: every client send
// goes through the server's own per-connection input (splitter and reader), every server
// command through the real block packer, and each client dispatches whole blocks. After any
// step, mismatches() lists where a client's tables differ from the server's truth. The clients
// are the client model or the real client core (WorldClient).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "server/account_store.h"
#include "server/client_input.h"
#include "server/server_state.h"
#include "server/tests/fake_clock.h"
#include "server/tests/world_client.h"

namespace jov::server::testing {

namespace detail {
template <typename F>
struct FirstArgument : FirstArgument<decltype(&F::operator())> {};
template <typename R, typename C, typename A>
struct FirstArgument<R (C::*)(A) const> {
    using type = std::remove_reference_t<A>;
};
}  // namespace detail

class World {
  public:
    using ClientFactory = std::function<std::unique_ptr<WorldClient>(UserId)>;
    explicit World(ClientFactory factory);

    // An account with a UTF-8 name; the password is the ID's text.
    void addAccount(UserId id, std::string_view utf8Name);
    // Connects and logs in; the client opens its window and announces its sockets.
    WorldClient& logIn(UserId id);
    void disconnect(UserId id);
    bool online(UserId id) const { return clients_.count(id) != 0; }
    template <typename Client = WorldClient>
    Client& client(UserId id) {
        return static_cast<Client&>(*clients_.at(id).client);
    }
    // Runs a user action on the client (whose type the action's parameter names) and delivers
    // everything that follows from it.
    template <typename Action>
    bool act(UserId id, Action action) {
        using Client = typename detail::FirstArgument<Action>::type;
        const bool done = action(client<Client>(id));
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
        std::unique_ptr<WorldClient> client;
        ClientInput input;
    };
    void pump();
    void deliver(const Deliveries& deliveries);

    ClientFactory factory_;
    FakeClock clock_;
    AccountStore store_;
    std::vector<std::string> log_;
    ServerState state_;
    std::map<UserId, Connection> clients_;
    SessionId nextSession_ = 1;
};

std::string paddedId(UserId id);

}  // namespace jov::server::testing
