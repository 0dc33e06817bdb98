// The meeting server on the network: a Qt event loop with the TCP listener of the protocol and
// the UDP socket of the announcements around the pure ServerState. It only moves bytes: reads
// commands, hands them to the state, and sends what the state answers. Passwords are checked
// on a small thread pool so a slow hash never stalls the other clients.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "server/announcement_receiver.h"
#include "server/client_connection.h"
#include "server/login_gate.h"
#include "server/server_options.h"
#include "server/server_state.h"

namespace jov::server {

class MeetingService : public QObject {
    Q_OBJECT
  public:
    MeetingService(const ServerOptions& options, AccountStore& store, const Clock& clock,
                   Logger log, QObject* parent = nullptr);
    ~MeetingService() override;

    // Opens both ports; false (and a log line) when either cannot be opened.
    bool start();
    uint16_t tcpPort() const { return tcp_.serverPort(); }
    uint16_t udpPort() const { return udp_.port(); }
    // Closes every connection and both ports.
    void stop();

  private:
    void onNewConnection();
    void onRequest(SessionId session, const protocol::ClientRequest& request);
    void onClosed(SessionId session, const std::string& reason);
    void onAnnouncements(const std::vector<ReceivedAnnouncement>& batch);
    void startLogin(SessionId session, const protocol::LoginRequest& login);
    void finishLogin(SessionId session, int32_t userNumber, const std::string& address,
                     std::optional<bool> passwordOk);
    void sweepIdle();
    void deliver(const Deliveries& deliveries);
    void writeStateFile();
    void log(const std::string& line) const;

    ServerOptions options_;
    AccountStore& store_;
    const Clock& clock_;
    Logger log_;
    ServerState state_;
    QTcpServer tcp_;
    AnnouncementReceiver udp_;
    QTimer waitTimer_;
    QTimer idleTimer_;
    std::map<SessionId, ClientConnection*> connections_;
    LoginGate loginGate_;
    // Unknown IDs are checked against this, so a refusal takes as long for them as for a
    // wrong password and does not tell which accounts exist.
    std::string dummyHash_;
    // Per login being checked: set when its connection closes, so the check is skipped.
    std::map<SessionId, std::shared_ptr<std::atomic<bool>>> checksInFlight_;
    SessionId nextSession_ = 1;
    uint64_t writtenVersion_ = UINT64_MAX;
    std::chrono::steady_clock::time_point lastDatagramLog_{};
    uint64_t unreadableDatagrams_ = 0;
    // Last, so it is destroyed first: no password check outlives the service.
    QThreadPool verifiers_;
};

}  // namespace jov::server
