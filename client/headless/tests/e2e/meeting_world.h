// A meeting world for end-to-end tests: the real jov-server (demo accounts, its truth written to
// a state file after every change) and real jov-headless processes on loopback, with the check
// that every client's tables, role, host and media wiring equal the server's truth.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/headless/tests/e2e/headless_process.h"
#include "server/testing/server_process.h"

namespace jov::headless::testing {

// The server's truth as its state file tells it (UTF-8, IDs without padding).
struct Truth {
    struct Room {
        std::string name, host, hostName;
        std::vector<std::string> members;  // join order, without the host
    };
    std::vector<std::pair<std::string, std::string>> online;  // login order
    std::vector<Room> rooms;
};
std::optional<Truth> parseTruth(const std::string& stateFile);

// Why client `id` does not agree with the truth (nothing when it does). Online users in order,
// rooms as a set (a host change outside the meeting moves a room to the end of a client's list),
// role and host, the members as shown (host first, then in join order), and every other member
// wired to the speech engine exactly once.
std::vector<std::string> disagreements(const Truth& truth, const ClientState& client,
                                       const std::string& id);

class MeetingWorld {
  public:
    // The demo accounts 10001 张伟, 10002 王芳, 10003 李娜, 10004 刘洋, password "demo".
    MeetingWorld();
    ~MeetingWorld();

    // Starts a client for `id` with the world's settings and `extra` options, known by `label`
    // (the ID unless two clients try the same ID); waits for "ready" unless told not to.
    HeadlessProcess& start(const std::string& id, const std::vector<std::string>& extra = {},
                           bool waitReady = true, const std::vector<std::string>& environment = {},
                           std::string label = {});
    HeadlessProcess& operator[](const std::string& label) { return *clients_.at(label).process; }
    // Forgets a client (after it ended or was killed): it is no longer checked.
    void forget(const std::string& label) { clients_.erase(label); }
    // The options every client gets: the server's ports, free media ports, faster timers.
    std::vector<std::string> clientOptions(const std::string& id) const;

    // Waits until every running client agrees with the truth; the disagreements and everyone's
    // transcript otherwise.
    ::testing::AssertionResult everyoneAgrees(const std::string& step);

    server::testing::ServerProcess& server() { return *server_; }
    std::string serverLog() const { return server_->log(); }

  private:
    std::string directory_;
    std::string stateFile_;
    std::unique_ptr<server::testing::ServerProcess> server_;
    struct Client {
        std::string id;
        std::unique_ptr<HeadlessProcess> process;
    };
    std::map<std::string, Client> clients_;
};

// The demo accounts' names.
std::string demoName(const std::string& id);

}  // namespace jov::headless::testing
