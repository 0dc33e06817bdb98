// The meeting server on the network.
#include "server/meeting_service.h"

#include <QPointer>

#include <filesystem>
#include <fstream>

#include "client/session/protocol/protocol.h"
#include "server/log_text.h"
#include "server/password_hash.h"
#include "server/state_dump.h"

namespace jov::server {

namespace proto = jov::protocol;

namespace {

// Before its window exists a logged-in client sends nothing (it may be reading its stored
// messages), so it is given longer than the keep-alive rule allows a running client.
constexpr auto kSilenceBeforeWindow = std::chrono::minutes(10);

}  // namespace

MeetingService::MeetingService(const ServerOptions& options, AccountStore& store,
                               const Clock& clock, Logger log, QObject* parent)
    : QObject(parent),
      options_(options),
      store_(store),
      clock_(clock),
      log_(std::move(log)),
      state_(store, clock, log_,
             ServerState::Settings{std::chrono::milliseconds(options.endpointWaitMs)}),
      udp_([self = QPointer<MeetingService>(this)](std::vector<ReceivedAnnouncement> batch) {
          QMetaObject::invokeMethod(
              self.data(),
              [self, batch = std::move(batch)] {
                  if (self) self->onAnnouncements(batch);
              },
              Qt::QueuedConnection);
      }) {
    verifiers_.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4)));
    loginGate_ = LoginGate(LoginGate::Limits{static_cast<size_t>(options.maxPasswordChecks)});
    dummyHash_ =
        hashPassword("no such account", options.fastHash ? HashCost::Fast : HashCost::Interactive);
    connect(&tcp_, &QTcpServer::newConnection, this, &MeetingService::onNewConnection);
    connect(&waitTimer_, &QTimer::timeout, this, [this] {
        if (state_.hasWaits()) deliver(state_.expireWaits());
    });
    connect(&idleTimer_, &QTimer::timeout, this, &MeetingService::sweepIdle);
}

MeetingService::~MeetingService() {
    stop();
    verifiers_.waitForDone();
}

void MeetingService::log(const std::string& line) const {
    if (log_) log_(line);
}

bool MeetingService::start() {
    const QHostAddress address(QString::fromStdString(options_.listenAddress));
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
        log("cannot listen on '" + options_.listenAddress + "': not an IPv4 address");
        return false;
    }
    // Many clients may connect at once (a restart, a load test): a short listen queue would
    // drop their first connection attempts and cost each a second.
    tcp_.setListenBacklogSize(1024);
    tcp_.setMaxPendingConnections(1024);
    if (!tcp_.listen(address, options_.tcpPort)) {
        log("cannot listen on TCP " + options_.listenAddress + ":" +
            std::to_string(options_.tcpPort) + ": " + tcp_.errorString().toStdString());
        return false;
    }
    std::string error;
    if (!udp_.start(options_.listenAddress, options_.udpPort, error)) {
        log("cannot bind UDP " + options_.listenAddress + ":" + std::to_string(options_.udpPort) +
            ": " + error);
        tcp_.close();
        return false;
    }
    waitTimer_.start(200);
    idleTimer_.start(1000);
    log("listening on " + options_.listenAddress + " TCP " + std::to_string(tcpPort()) +
        " and UDP " + std::to_string(udpPort()));
    writeStateFile();
    return true;
}

void MeetingService::stop() {
    waitTimer_.stop();
    idleTimer_.stop();
    tcp_.close();
    udp_.stop();
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& [session, connection] : connections) {
        connection->disconnect(this);
        delete connection;
    }
}

void MeetingService::onNewConnection() {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        const SessionId session = nextSession_++;
        ClientConnection::Events events{
            [this](SessionId s, const proto::ClientRequest& r) { onRequest(s, r); },
            [this](SessionId s, const std::string& reason) { onClosed(s, reason); }, log_};
        auto* connection = new ClientConnection(socket, session, std::move(events), clock_, this);
        connections_[session] = connection;
        state_.open(session, connection->peer());
        log("connection " + std::to_string(session) + " from " + connection->peer() + ":" +
            std::to_string(socket->peerPort()));
    }
}

void MeetingService::onClosed(SessionId session, const std::string& reason) {
    const auto found = connections_.find(session);
    if (found == connections_.end()) return;
    ClientConnection* connection = found->second;
    connections_.erase(found);
    const auto check = checksInFlight_.find(session);
    if (check != checksInFlight_.end()) {
        check->second->store(true);
        checksInFlight_.erase(check);
    }
    log("connection " + std::to_string(session) + " closed: " + reason);
    connection->deleteLater();
    deliver(state_.close(session));
}

void MeetingService::onRequest(SessionId session, const proto::ClientRequest& request) {
    if (const auto* login = std::get_if<proto::LoginRequest>(&request)) {
        startLogin(session, *login);
        return;
    }
    deliver(state_.handle(session, request));
}

void MeetingService::startLogin(SessionId session, const proto::LoginRequest& login) {
    if (state_.isLoggedIn(session)) {
        log("session " + std::to_string(session) + ": login while logged in, ignored");
        return;
    }
    ClientConnection* connection = connections_.at(session);
    const std::string address = connection->peer();
    switch (loginGate_.admit(address, clock_.now())) {
        case LoginGate::Verdict::Check:
            break;
        case LoginGate::Verdict::QueueFull:
            deliver(state_.refuseLogin(session, login.userNumber, "too many logins being checked"));
            return;
        case LoginGate::Verdict::BackingOff:
            deliver(state_.refuseLogin(session, login.userNumber,
                                       "too many wrong passwords from this address lately"));
            return;
    }
    const auto hash = state_.passwordHashOf(login.userNumber);
    connection->hold();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    checksInFlight_[session] = cancelled;
    QPointer<MeetingService> self(this);
    verifiers_.start([self, session, address, cancelled, number = login.userNumber,
                      known = hash.has_value(), hash = hash.value_or(dummyHash_),
                      password = login.password] {
        std::optional<bool> ok;  // nothing: skipped, its connection closed meanwhile
        if (!cancelled->load()) ok = passwordMatches(hash, password) && known;
        QMetaObject::invokeMethod(
            self.data(),
            [self, session, number, address, ok] {
                if (self) self->finishLogin(session, number, address, ok);
            },
            Qt::QueuedConnection);
    });
}

void MeetingService::finishLogin(SessionId session, int32_t userNumber, const std::string& address,
                                 std::optional<bool> passwordOk) {
    loginGate_.finished(address, passwordOk.value_or(true), clock_.now());
    checksInFlight_.erase(session);
    const auto found = connections_.find(session);
    if (found == connections_.end() || !passwordOk) {
        log("session " + std::to_string(session) + ": closed while its password was checked" +
            (passwordOk ? "" : ", check skipped"));
        return;
    }
    deliver(state_.finishLogin(session, userNumber, *passwordOk));
    const auto still = connections_.find(session);
    if (still != connections_.end()) still->second->release();
}

void MeetingService::onAnnouncements(const std::vector<ReceivedAnnouncement>& batch) {
    for (const ReceivedAnnouncement& received : batch) {
        deliver(state_.announce(received.announcement, received.address, received.port));
    }
}

void MeetingService::sweepIdle() {
    const auto now = clock_.now();
    unreadableDatagrams_ += udp_.takeUnreadableCount();
    if (unreadableDatagrams_ > 0 && now - lastDatagramLog_ >= std::chrono::seconds(10)) {
        lastDatagramLog_ = now;
        log(std::to_string(unreadableDatagrams_) +
            " UDP datagrams that are no announcement dropped");
        unreadableDatagrams_ = 0;
    }
    const auto timeout = std::chrono::seconds(options_.idleTimeoutSeconds);
    std::vector<std::pair<SessionId, std::string>> expired;
    for (const auto& [session, connection] : connections_) {
        if (connection->outputStalled(now)) {
            expired.emplace_back(session, "has not read what it is sent for too long");
        } else if (connection->holding()) {
            continue;  // its password is being checked
        } else if (!state_.isLoggedIn(session)) {
            // Keep-alives do not keep a connection that never logs in.
            if (now - connection->connectedAt() > timeout) {
                expired.emplace_back(session, "did not log in in time");
            }
        } else if (!state_.hasWindow(session)) {
            if (now - connection->lastHeard() > kSilenceBeforeWindow) {
                expired.emplace_back(session, "silent for too long after its login");
            }
        } else if (now - connection->lastHeard() > timeout) {
            expired.emplace_back(session, "silent for too long (no command, no keep-alive)");
        }
    }
    for (const auto& [session, reason] : expired) {
        const auto found = connections_.find(session);
        if (found != connections_.end()) found->second->drop(reason);
    }
}

void MeetingService::deliver(const Deliveries& deliveries) {
    for (const Delivery& delivery : deliveries) {
        const auto found = connections_.find(delivery.to);
        if (found != connections_.end()) found->second->send(delivery.command);
    }
    writeStateFile();
}

void MeetingService::writeStateFile() {
    if (!options_.stateFile || state_.version() == writtenVersion_) return;
    writtenVersion_ = state_.version();
    // Written aside and renamed, so a reader never sees half a file.
    const std::string temporary = *options_.stateFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << describeSnapshot(state_.snapshot(), writtenVersion_);
    }
    std::error_code error;
    std::filesystem::rename(temporary, *options_.stateFile, error);
    if (error) log("cannot write the state file: " + error.message());
}

}  // namespace jov::server
