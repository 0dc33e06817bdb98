// One client's TCP connection: reads bytes into client commands (bounded, garbage dropped and
// counted), and writes server commands as blocks of whole commands under the client's
// 5000-byte read, one write per block, pacing the next block until the last one has left and
// a short gap has passed, so the client's reads do not run two blocks together.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "client/session/protocol/protocol.h"
#include "platform/time/clock.h"
#include "server/client_input.h"
#include "server/outbound_queue.h"
#include "server/server_types.h"

namespace jov::server {

class ClientConnection : public QObject {
    Q_OBJECT
  public:
    struct Events {
        std::function<void(SessionId, const protocol::ClientRequest&)> request;
        // The connection is over (the client closed it or the server dropped it). The object
        // is deleted later; nothing is sent after this.
        std::function<void(SessionId, const std::string& reason)> closed;
        Logger log;
    };

    // `clock` tells the time of the time-outs (pacing the blocks keeps the real time).
    ClientConnection(QTcpSocket* socket, SessionId session, Events events, const Clock& clock,
                     QObject* parent = nullptr);
    ~ClientConnection() override;

    SessionId session() const { return session_; }
    const std::string& peer() const { return peer_; }
    void send(std::string command);
    // Closes the connection at once (reported through `closed`).
    void drop(const std::string& reason);
    // While held, commands are read but kept, in order, until release (a login being checked).
    void hold() { held_ = true; }
    void release();
    bool holding() const { return held_; }
    // When a command last arrived (any command, the keep-alive too).
    SteadyTime lastHeard() const { return lastHeard_; }
    SteadyTime connectedAt() const { return connectedAt_; }
    // Commands wait for it and nothing it was sent has moved on for too long: it has stopped
    // reading, and holding its queue would cost memory and turns of the loop for nothing.
    bool outputStalled(SteadyTime now) const;

  private:
    void onReadable();
    // False when the connection was closed meanwhile.
    bool handleCommand(const std::optional<protocol::ClientRequest>& request, std::string_view raw);
    void pump();
    void pumpSoon();
    // Forgets what was written once the client has had time to read it: it has left the
    // socket (acknowledged) and a short gap has passed since the last write.
    void refreshQuiet();
    size_t unsentBytes() const;

    QTcpSocket* socket_;
    SessionId session_;
    Events events_;
    const Clock& clock_;
    std::string peer_;
    ClientInput input_;
    std::deque<protocol::ClientRequest> heldRequests_;
    bool held_ = false;
    bool closed_ = false;
    SteadyTime connectedAt_;
    SteadyTime lastHeard_;
    SteadyTime outputMoved_;  // when a block was last written, or commands began to wait
    // Garbage allowance: a few unreadable commands are forgiven, a stream of them is not.
    double garbageAllowance_;
    std::chrono::steady_clock::time_point garbageChecked_;

    OutboundQueue queue_;
    bool pumpScheduled_ = false;
    size_t bytesSinceQuiet_ = 0;  // written since the client last had time to read
    std::chrono::steady_clock::time_point lastWrite_{};
    QTimer paceTimer_;  // runs only while commands wait for the client to read
};

}  // namespace jov::server
