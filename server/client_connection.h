// One client's TCP connection on the event loop: reads bytes into client commands (bounded,
// garbage dropped and counted), and writes server commands as blocks of whole commands under
// the client's 5000-byte read. What is written between two quiet moments stays under 5000
// bytes together, and a quiet moment is when the last write has left the socket and a short
// gap has passed, so the client's reads never run more than that together.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "client/session/protocol/protocol.h"
#include "platform/time/clock.h"
#include "server/client_input.h"
#include "server/event_loop.h"
#include "server/outbound_queue.h"
#include "server/server_types.h"

namespace jov::server {

class ClientConnection {
  public:
    struct Events {
        std::function<void(SessionId, const protocol::ClientRequest&)> request;
        // The connection is over (the client closed it or the server dropped it); the owner
        // destroys the object later, outside its calls. Nothing is sent after this.
        std::function<void(SessionId, const std::string& reason)> closed;
        // Commands were queued: the owner calls flush() once this turn's events are handled,
        // so a burst of events costs each client one write, not one per command.
        std::function<void(SessionId)> outputWaiting;
        Logger log;
    };

    // Takes `fd` (a connected, non-blocking TCP socket). `clock` tells the time of the
    // time-outs; pacing the blocks keeps the real time.
    ClientConnection(EventLoop& loop, int fd, std::string peer, SessionId session, Events events,
                     const Clock& clock);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    SessionId session() const { return session_; }
    const std::string& peer() const { return peer_; }
    void send(Delivery delivery);
    // Writes what the pacing lets go now; what must wait is written when a timer or the
    // socket's room for it says so.
    void flush();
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
    // reading, and holding its queue would cost memory for nothing.
    bool outputStalled(SteadyTime now) const;
    // Memory held for this client's output: queued commands and a block the socket did not take.
    size_t queuedBytes() const { return queue_.memoryBytes() + unsent_.size(); }

  private:
    void onEvents(uint32_t events);
    void onReadable();
    // False when the connection was closed meanwhile.
    bool handleCommand(const std::optional<protocol::ClientRequest>& request, std::string_view raw);
    // Writes `unsent_` as far as the socket takes it; false when the connection broke.
    bool writeUnsent();
    void wakeAt(EventLoop::Clock::time_point when);
    size_t bytesInFlight() const;

    EventLoop& loop_;
    int fd_;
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
    EventLoop::Clock::time_point garbageChecked_;

    OutboundQueue queue_;
    bool flushAsked_ = false;
    std::string unsent_;          // the rest of a block the socket did not take at once
    size_t bytesSinceQuiet_ = 0;  // written since the client last had time to read
    EventLoop::Clock::time_point lastWrite_{};
    std::optional<EventLoop::TimerId> wake_;  // armed only while commands wait for the pacing
};

}  // namespace jov::server
