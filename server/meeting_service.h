// The meeting server on the network: the TCP listener of the protocol and the UDP socket of
// the announcements around the pure ServerState, on the epoll event loop. It only moves bytes:
// reads commands, hands them to the state, and sends what the state answers. Passwords are
// checked on a few worker threads so a slow hash never stalls the other clients.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/announcement_receiver.h"
#include "server/client_connection.h"
#include "server/event_loop.h"
#include "server/login_gate.h"
#include "server/server_options.h"
#include "server/server_state.h"
#include "server/service_metrics.h"
#include "server/worker_pool.h"

namespace jov::server {

class MeetingService {
  public:
    MeetingService(EventLoop& loop, const ServerOptions& options, AccountStore& store,
                   const Clock& clock, Logger log);
    ~MeetingService();
    MeetingService(const MeetingService&) = delete;
    MeetingService& operator=(const MeetingService&) = delete;

    // Opens both ports; false (and a log line) when either cannot be opened.
    bool start();
    uint16_t tcpPort() const { return tcpPort_; }
    uint16_t udpPort() const { return udp_.port(); }
    // Closes every connection and both ports.
    void stop();

    // For the admin endpoint and SIGHUP (on the loop's thread).
    ServerSnapshot snapshot() const { return state_.snapshot(); }
    size_t connectionCount() const { return connections_.size(); }
    size_t queuedBytes() const;
    const ServiceCounters& counters() const { return counters_; }
    void reload(int idleTimeoutSeconds, int maxPasswordChecks);

  private:
    void onAcceptable();
    void onRequest(SessionId session, const protocol::ClientRequest& request);
    void onClosed(SessionId session, const std::string& reason);
    void onAnnouncements(const std::vector<ReceivedAnnouncement>& batch);
    void startLogin(SessionId session, const protocol::LoginRequest& login);
    void finishLogin(SessionId session, int32_t userNumber, const std::string& address,
                     std::optional<bool> passwordOk);
    void sweepIdle();
    void deliver(Deliveries deliveries);
    // Once per turn of the loop, after its events: writes to the clients that were sent
    // something, the state file if the truth changed, and frees closed connections.
    void endOfTurnSoon();
    void endOfTurn();
    // The state's own time-outs: answers to 87 and news held for a member list.
    void expireWaits();
    // Runs `task` every `period` until stop().
    void repeat(std::chrono::milliseconds period, void (MeetingService::*task)());
    void armRepeat(size_t slot, std::chrono::milliseconds period, void (MeetingService::*task)());
    // Runs `task` on the loop's thread if this service still exists then (from any thread).
    void postBack(std::function<void()> task);
    void writeStateFile();
    void log(const std::string& line) const;

    EventLoop& loop_;
    ServerOptions options_;
    AccountStore& store_;
    const Clock& clock_;
    Logger log_;
    ServerState state_;
    int listener_ = -1;
    uint16_t tcpPort_ = 0;
    AnnouncementReceiver udp_;
    std::vector<EventLoop::TimerId> timers_;  // the repeating ones
    std::optional<EventLoop::TimerId> acceptRest_;
    std::unordered_map<SessionId, std::unique_ptr<ClientConnection>> connections_;
    std::vector<std::unique_ptr<ClientConnection>> closed_;  // freed at the end of the turn
    std::vector<SessionId> outputWaiting_;
    bool endOfTurnDue_ = false;
    LoginGate loginGate_;
    // Unknown IDs are checked against this, so a refusal takes as long for them as for a
    // wrong password and does not tell which accounts exist.
    std::string dummyHash_;
    // Per login being checked: set when its connection closes, so the check is skipped.
    std::unordered_map<SessionId, std::shared_ptr<std::atomic<bool>>> checksInFlight_;
    SessionId nextSession_ = 1;
    uint64_t writtenVersion_ = UINT64_MAX;
    std::chrono::steady_clock::time_point lastDatagramLog_{};
    uint64_t unreadableDatagrams_ = 0;
    std::chrono::steady_clock::time_point lastAcceptErrorLog_{};
    // Work posted back from other threads runs only while this lives.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    ServiceCounters counters_;
    // Last, so it is destroyed first: no password check outlives the service.
    WorkerPool verifiers_;
};

}  // namespace jov::server
