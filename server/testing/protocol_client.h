// A scripted client for tests over real sockets: sends client commands exactly as the client
// formats them (with their terminators), reads the server's commands from the stream by their
// layouts, and announces media sockets over UDP from real sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "client/session/protocol/protocol.h"

namespace jov::server::testing {

using namespace std::chrono_literals;

class ProtocolClient {
  public:
    explicit ProtocolClient(uint16_t tcpPort);
    ~ProtocolClient();
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    void send(const protocol::ClientCommand& command);
    void sendRaw(const std::string& bytes);
    // The next server command's text; nothing when none arrives in time or the link closed.
    std::optional<std::string> next(std::chrono::milliseconds timeout = 10s);
    // The next `count` commands (fewer if they do not come in time).
    std::vector<std::string> take(size_t count, std::chrono::milliseconds timeout = 10s);
    // Asks for the room list and returns everything that arrived before its answer: with
    // commands answered in order, that is all the server had queued for this client.
    std::vector<std::string> drain();
    // True when the server closed the connection (waits up to `timeout`).
    bool closedByServer(std::chrono::milliseconds timeout = 10s);
    void close();

    // Logs in, asks for both lists as the window does (reading their answers), and returns the
    // login answer.
    std::string logIn(int32_t userNumber, const std::string& password);
    // Binds 16 UDP sockets and announces each to the server as `userId`; port() tells where.
    void announce(const std::string& userId, uint16_t udpPort);
    uint16_t mediaPort(int socketIndex) const {
        return mediaPorts_.at(static_cast<size_t>(socketIndex));
    }

  private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int socket_ = -1;
    std::string buffer_;
    bool eof_ = false;
    std::vector<int> mediaSockets_;
    std::vector<uint16_t> mediaPorts_;
};

}  // namespace jov::server::testing
