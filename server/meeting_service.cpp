// The meeting server on the network.
#include "server/meeting_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/session/protocol/protocol.h"
#include "server/log_text.h"
#include "server/password_hash.h"
#include "server/state_dump.h"

namespace jov::server {

namespace proto = jov::protocol;
using namespace std::chrono_literals;

namespace {

// Before its window exists a logged-in client sends nothing (it may be reading its stored
// messages), so it is given longer than the keep-alive rule allows a running client.
constexpr auto kSilenceBeforeWindow = std::chrono::minutes(10);
// Many clients may connect at once (a restart, a load test): a short listen queue would drop
// their first connection attempts and cost each a second or more. The queue is emptied on
// every turn (accepting is cheap; what the clients then ask is not), so a long turn does not
// let it overflow.
constexpr int kListenBacklog = 4096;
// Out of descriptors: the listener rests this long instead of waking the loop at once again.
constexpr auto kAcceptRest = 100ms;

}  // namespace

// The verifier pool gets one thread per hardware thread, clamped to between 1 and 4: 16 reported
// threads give 4, and an unknown count (reported as 0) gives 1.
MeetingService::MeetingService(EventLoop& loop, const ServerOptions& options, AccountStore& store,
                               const Clock& clock, Logger log)
    : loop_(loop),
      options_(options),
      store_(store),
      clock_(clock),
      log_(std::move(log)),
      state_(store, clock, log_,
             ServerState::Settings{std::chrono::milliseconds(options.endpointWaitMs)}),
      udp_([this](std::vector<ReceivedAnnouncement> batch) {
          // The batch is moved into a task posted through postBack, so onAnnouncements runs on the
          // loop's thread and is skipped once the service is gone.
          postBack([this, batch = std::move(batch)] { onAnnouncements(batch); });
      }),
      verifiers_(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) {
    loginGate_ = LoginGate(LoginGate::Limits{static_cast<size_t>(options.maxPasswordChecks)});
    // Made once, with the same cost choice as real accounts, so that a login for an unknown ID
    // pays for a real hash check of the configured cost.
    dummyHash_ =
        hashPassword("no such account", options.fastHash ? HashCost::Fast : HashCost::Interactive);
}

MeetingService::~MeetingService() {
    // Without this, the loop would keep timers and a listener watch that capture `this` after the
    // object is destroyed.
    stop();
}

void MeetingService::log(const std::string& line) const {
    if (log_) log_(line);
}

void MeetingService::postBack(std::function<void()> task) {
    // The weak pointer is taken from alive_, which dies with the service, so lock() fails and the
    // task is dropped when it arrives after destruction.
    loop_.post([alive = std::weak_ptr<const bool>(alive_), task = std::move(task)] {
        if (alive.lock()) task();
    });
}

void MeetingService::repeat(std::chrono::milliseconds period, void (MeetingService::*task)()) {
    // The reserved slot keeps one place in timers_ for this task, so each re-arming overwrites its
    // own id and stop() can cancel whichever one is pending.
    const size_t slot = timers_.size();
    timers_.push_back(0);
    armRepeat(slot, period, task);
}

void MeetingService::armRepeat(size_t slot, std::chrono::milliseconds period,
                               void (MeetingService::*task)()) {
    // Each run arms the next one-shot timer only after the task returns. A 200 ms period with a 5
    // ms task therefore fires about every 205 ms.
    timers_[slot] = loop_.after(period, [this, slot, period, task] {
        (this->*task)();
        if (slot < timers_.size()) armRepeat(slot, period, task);  // unless stopped meanwhile
    });
}

bool MeetingService::start() {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(options_.tcpPort);
    // inet_pton returns 1 only for a dotted IPv4 address, so host names and IPv6 addresses are
    // refused here.
    if (inet_pton(AF_INET, options_.listenAddress.c_str(), &local.sin_addr) != 1) {
        log("cannot listen on '" + options_.listenAddress + "': not an IPv4 address");
        return false;
    }
    // The socket must be non-blocking because onAcceptable calls accept4 until it fails with
    // EAGAIN.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // SO_REUSEADDR lets a restarted server bind the port while connections from the previous run
    // are still in TIME_WAIT.
    if (listener_ >= 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, kListenBacklog) != 0) {
        // errno still holds the error of whichever of socket, bind or listen failed, because the
        // condition stops at the first failure.
        log("cannot listen on TCP " + options_.listenAddress + ":" +
            std::to_string(options_.tcpPort) + ": " + std::strerror(errno));
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return false;
    }
    socklen_t length = sizeof local;
    // When tcpPort is 0 the kernel picks a port, and getsockname reads back the one actually
    // bound.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    tcpPort_ = ntohs(local.sin_port);
    std::string error;
    if (!udp_.start(options_.listenAddress, options_.udpPort, error)) {
        log("cannot bind UDP " + options_.listenAddress + ":" + std::to_string(options_.udpPort) +
            ": " + error);
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    loop_.watch(listener_, EPOLLIN, [this](uint32_t) { onAcceptable(); });
    repeat(200ms, &MeetingService::expireWaits);
    repeat(1000ms, &MeetingService::sweepIdle);
    log("listening on " + options_.listenAddress + " TCP " + std::to_string(tcpPort()) +
        " and UDP " + std::to_string(udpPort()));
    // writtenVersion_ starts at UINT64_MAX, so the first snapshot is written here unless the state
    // already reports that version.
    writeStateFile();
    return true;
}

void MeetingService::stop() {
    // Clearing timers_ also stops armRepeat from re-arming a task that is running right now.
    for (const EventLoop::TimerId timer : timers_) loop_.cancel(timer);
    timers_.clear();
    // Without this cancel, the pending rest callback would later call loop_.change on a listener
    // descriptor that has been closed.
    if (acceptRest_) loop_.cancel(*acceptRest_);
    acceptRest_.reset();
    if (listener_ >= 0) {
        loop_.unwatch(listener_);
        ::close(listener_);
        listener_ = -1;
    }
    udp_.stop();
    // Closed without reports: the state goes with the service.
    connections_.clear();
    closed_.clear();
}

void MeetingService::onAcceptable() {
    while (true) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // These are resource shortages, where retrying at once would fail again. Log lines are
            // limited to one per 10 s; the zero-initialised last time lets the first one through.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastAcceptErrorLog_ >= 10s) {
                    lastAcceptErrorLog_ = now;
                    log(std::string("cannot accept a connection: ") + std::strerror(errno));
                }
                // Watching for no events stops a still-pending connection from waking the loop
                // over and over while descriptors are short. The rest timer restores EPOLLIN.
                loop_.change(listener_, 0);
                acceptRest_ = loop_.after(kAcceptRest, [this] {
                    acceptRest_.reset();
                    loop_.change(listener_, EPOLLIN);
                });
            }
            return;  // EAGAIN: none left; anything else: the next turn tries again
        }
        const int yes = 1;
        // Commands are small blocks; TCP_NODELAY sends each at once rather than holding it back
        // under Nagle's algorithm.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        // Session ids count up from 1 and are never reused while the service lives.
        const SessionId session = nextSession_++;
        ClientConnection::Events events{
            [this](SessionId s, const proto::ClientRequest& r) { onRequest(s, r); },
            [this](SessionId s, const std::string& reason) { onClosed(s, reason); },
            [this](SessionId s) {
                // The session is only noted here. Its bytes are written in endOfTurn, once per
                // turn, however many sends came before.
                outputWaiting_.push_back(s);
                endOfTurnSoon();
            },
            log_};
        // The connection is registered before state_.open, so deliveries the state makes for the
        // new session find it.
        connections_[session] = std::make_unique<ClientConnection>(loop_, fd, address, session,
                                                                   std::move(events), clock_);
        state_.open(session, address);
        log("connection " + std::to_string(session) + " from " + address + ":" +
            std::to_string(ntohs(peer.sin_port)));
    }
}

// A second close report for the same session finds nothing and returns.
void MeetingService::onClosed(SessionId session, const std::string& reason) {
    const auto found = connections_.find(session);
    if (found == connections_.end()) return;
    // The connection may be reporting from inside its own code, so it is kept alive in closed_ and
    // freed in endOfTurn rather than destroyed here.
    closed_.push_back(std::move(found->second));
    connections_.erase(found);
    endOfTurnSoon();
    const auto check = checksInFlight_.find(session);
    if (check != checksInFlight_.end()) {
        // Setting the shared flag makes a worker that has not started the hash skip it;
        // finishLogin then sees an empty result.
        check->second->store(true);
        checksInFlight_.erase(check);
    }
    log("connection " + std::to_string(session) + " closed: " + reason);
    // Deliveries produced by the close go only to sessions still in connections_, which no longer
    // holds this one.
    deliver(state_.close(session));
}

void MeetingService::onRequest(SessionId session, const proto::ClientRequest& request) {
    // Logins take the asynchronous path. Every other request is handled at once, and its recorded
    // latency includes queuing the answers.
    if (const auto* login = std::get_if<proto::LoginRequest>(&request)) {
        startLogin(session, *login);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    deliver(state_.handle(session, request));
    counters_.commandLatency.record(std::chrono::steady_clock::now() - started);
}

void MeetingService::startLogin(SessionId session, const proto::LoginRequest& login) {
    if (state_.isLoggedIn(session)) {
        log("session " + std::to_string(session) + ": login while logged in, ignored");
        return;
    }
    // at() cannot fail here: the request came from this connection, which is still registered.
    ClientConnection& connection = *connections_.at(session);
    const std::string address = connection.peer();
    switch (loginGate_.admit(address, clock_.now())) {
        case LoginGate::Verdict::Check:
            break;
        case LoginGate::Verdict::QueueFull:
            ++counters_.loginsRefused;
            deliver(state_.refuseLogin(session, login.userNumber, "too many logins being checked"));
            return;
        case LoginGate::Verdict::BackingOff:
            ++counters_.loginsRefused;
            deliver(state_.refuseLogin(session, login.userNumber,
                                       "too many wrong passwords from this address lately"));
            return;
    }
    // Looked up on the loop's thread, then copied into the task so the worker never touches the
    // state.
    const auto hash = state_.passwordHashOf(login.userNumber);
    // A held connection is skipped by sweepIdle's login and silence timeouts until finishLogin
    // calls release().
    connection.hold();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    checksInFlight_[session] = cancelled;
    // Everything the worker needs is captured by value because it runs on another thread. It must
    // not reach into connections_ or state_.
    verifiers_.run([this, session, address, cancelled, number = login.userNumber,
                    known = hash.has_value(), hash = hash.value_or(dummyHash_),
                    password = login.password] {
        std::optional<bool> ok;  // nothing: skipped, its connection closed meanwhile
        // The hash is computed before `known` is tested. Reversed, an unknown ID would
        // short-circuit and answer at once, showing by its timing that the account does not exist.
        if (!cancelled->load()) ok = passwordMatches(hash, password) && known;
        postBack(
            [this, session, number, address, ok] { finishLogin(session, number, address, ok); });
    });
}

void MeetingService::finishLogin(SessionId session, int32_t userNumber, const std::string& address,
                                 std::optional<bool> passwordOk) {
    // A skipped check counts as not wrong (value_or(true)), so a client that disconnects mid-check
    // is not backed off for it.
    loginGate_.finished(address, passwordOk.value_or(true), clock_.now());
    checksInFlight_.erase(session);
    // `!passwordOk` is true only for an empty optional (check skipped). A wrong password holds
    // false and goes on to be refused below.
    if (connections_.count(session) == 0 || !passwordOk) {
        log("session " + std::to_string(session) + ": closed while its password was checked" +
            (passwordOk ? "" : ", check skipped"));
        return;
    }
    if (!*passwordOk) ++counters_.loginsRefused;
    deliver(state_.finishLogin(session, userNumber, *passwordOk));
    // The connection is looked up again rather than kept from before, so release() is only called
    // on one that is still registered.
    const auto still = connections_.find(session);
    if (still != connections_.end()) still->second->release();
}

size_t MeetingService::queuedBytes() const {
    size_t total = 0;
    // The total walks every connection, so its cost grows with the number of clients.
    for (const auto& [session, connection] : connections_) total += connection->queuedBytes();
    return total;
}

void MeetingService::reload(int idleTimeoutSeconds, int maxPasswordChecks) {
    // sweepIdle reads idleTimeoutSeconds on each run, so a new timeout applies from the next
    // sweep.
    options_.idleTimeoutSeconds = idleTimeoutSeconds;
    options_.maxPasswordChecks = maxPasswordChecks;
    loginGate_.setMaxWaitingChecks(static_cast<size_t>(maxPasswordChecks));
}

void MeetingService::onAnnouncements(const std::vector<ReceivedAnnouncement>& batch) {
    for (const ReceivedAnnouncement& received : batch) {
        deliver(state_.announce(received.announcement, received.address, received.port));
    }
}

void MeetingService::sweepIdle() {
    const auto now = clock_.now();
    unreadableDatagrams_ += udp_.takeUnreadableCount();
    // Unreadable datagrams are added up and logged at most once every 10 seconds, with the count
    // reset after each log line.
    if (unreadableDatagrams_ > 0 && now - lastDatagramLog_ >= std::chrono::seconds(10)) {
        lastDatagramLog_ = now;
        log(std::to_string(unreadableDatagrams_) +
            " UDP datagrams that are no announcement dropped");
        unreadableDatagrams_ = 0;
    }
    const auto timeout = std::chrono::seconds(options_.idleTimeoutSeconds);
    std::vector<std::pair<SessionId, std::string>> expired;
    // The expired sessions are collected first and dropped in a second pass, so connections_ is
    // not changed while it is being iterated (onClosed erases from it).
    for (const auto& [session, connection] : connections_) {
        // An output stall is checked first, so it drops even a connection whose password is being
        // checked.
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
            // A logged-in client without a window is kept for up to 10 minutes of silence, even
            // when the regular timeout is shorter.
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

void MeetingService::deliver(Deliveries deliveries) {
    for (Delivery& delivery : deliveries) {
        const auto found = connections_.find(delivery.to);
        // Deliveries to sessions that have already closed are dropped silently.
        if (found != connections_.end()) found->second->send(std::move(delivery));
    }
    // A state change that sends nothing still reaches this check, so the state file gets written
    // at the end of this turn.
    if (options_.stateFile && state_.version() != writtenVersion_) endOfTurnSoon();
}

void MeetingService::endOfTurnSoon() {
    // The flag lets any number of calls in one turn schedule a single deferred endOfTurn.
    if (endOfTurnDue_) return;
    endOfTurnDue_ = true;
    loop_.defer([this, alive = std::weak_ptr<const bool>(alive_)] {
        if (alive.lock()) endOfTurn();
    });
}

void MeetingService::expireWaits() {
    // The state is asked first, so a quiet 200 ms tick builds no delivery list.
    if (state_.hasWaits()) deliver(state_.expireWaits());
}

void MeetingService::endOfTurn() {
    // The flag is cleared first, so a close or send during this run schedules a new endOfTurn
    // instead of being lost.
    endOfTurnDue_ = false;
    // Flushing may close a connection and so queue more: take the list as it grows.
    for (size_t k = 0; k < outputWaiting_.size(); ++k) {
        const auto found = connections_.find(outputWaiting_[k]);
        if (found != connections_.end()) found->second->flush();
    }
    outputWaiting_.clear();
    writeStateFile();
    // Closed connections are freed last. This includes any closed while flushing above, which have
    // already left connections_ and so were not flushed.
    closed_.clear();
}

void MeetingService::writeStateFile() {
    if (!options_.stateFile || state_.version() == writtenVersion_) return;
    // The version is recorded before writing, so a failed write is not tried again until the state
    // changes again.
    writtenVersion_ = state_.version();
    // Written aside and renamed, so a reader never sees half a file.
    const std::string temporary = *options_.stateFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << describeSnapshot(state_.snapshot(), writtenVersion_);
    }
    std::error_code error;
    // The error_code overload reports failure here instead of throwing; renaming over an existing
    // file replaces it in one step.
    std::filesystem::rename(temporary, *options_.stateFile, error);
    if (error) log("cannot write the state file: " + error.message());
}

}  // namespace jov::server
