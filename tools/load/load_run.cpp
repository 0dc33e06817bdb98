// One load run on epoll.
#include "tools/load/load_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/text/fields.h"

namespace jov::load {

namespace proto = jov::protocol;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A client goes from Connecting to LoggingIn when its connect completes, to WaitingForLists on
// LoginAccepted, and to Ready once the rooms reply arrives after the online-users reply.
enum class Stage { Connecting, LoggingIn, WaitingForLists, Ready };

// One chat line from one client: its index in the sender's chats is the serial carried in the
// text, and seen counts deliveries so that any beyond receivers are recognised as duplicates.
struct SentChat {
    Clock::time_point at;
    int receivers;  // how many should see it
    int seen = 0;
};

// in holds received bytes not yet cut into whole commands, and out holds queued bytes the socket
// has not yet taken; writable is false until the connect completes or after EAGAIN, and gone stops
// all further sending and reading.
struct Client {
    int fd = -1;
    uint32_t id = 0;
    Stage stage = Stage::Connecting;
    std::string in, out;
    bool writable = false;
    int meeting = -1;
    bool host = false;
    bool joined = false;
    bool gone = false;
    // loginSent, applied and listSent start the three measured round trips; the next* times drive
    // tick and announceSome, and a default nextKeepAlive marks a client not yet logged in.
    Clock::time_point loginSent, applied, listSent, nextChat, nextList, nextKeepAlive;
    Clock::time_point nextAnnouncement;
    bool announced = false;
    bool listPending = false;
    std::vector<SentChat> chats;
};

class LoadRun {
  public:
    LoadRun(const LoadSettings& settings, const std::function<void(const std::string&)>& onPhase)
        : settings_(settings), onPhase_(onPhase), rng_(12345) {}

    LoadReport run();

  private:
    void connectSome();
    void onEvent(Client& c, uint32_t events);
    void queue(Client& c, const proto::ClientCommand& command);
    void flush(Client& c);
    void readFrom(Client& c);
    void react(Client& c, std::string_view text, const proto::ServerCommand& command);
    void announce(const Client& c);
    void announceSome(Clock::time_point now);
    void startMeetings();
    void tick(Clock::time_point now);
    bool everyoneReady() const;
    bool everyoneJoined() const;
    std::string idOf(const Client& c) const { return std::to_string(c.id); }
    // A meeting's host is always its first client: meeting m starts at index m × meetingSize.
    Client& hostOf(const Client& c) {
        return clients_[static_cast<size_t>(c.meeting * settings_.meetingSize)];
    }
    // The last meeting takes whatever is left: 10 users in meetings of 8 gives meetings of 8 and
    // 2.
    int meetingPeople(int meeting) const {
        return std::min(settings_.meetingSize, settings_.users - meeting * settings_.meetingSize);
    }

    LoadSettings settings_;
    std::function<void(const std::string&)> onPhase_;
    std::mt19937 rng_;
    LoadReport report_;
    std::vector<Client> clients_;
    int epoll_ = -1;
    int udp_ = -1;
    sockaddr_in server_{};
    sockaddr_in udpServer_{};
    size_t nextToConnect_ = 0;
    std::deque<size_t> toReconnect_;  // clients whose connection attempt failed
    // Clients whose UDP announcement is due, sent at a paced rate by announceSome.
    std::deque<size_t> toAnnounce_;
    Clock::time_point lastAnnounced_{};
    // Non-blocking connects started and not yet completed; connectSome keeps this below 200.
    int connecting_ = 0;
    enum class Phase { Connect, Meetings, Chat, Drain } phase_ = Phase::Connect;
};

// Bytes are appended even when the socket cannot take them now; flush sends what it can and the
// rest waits for EPOLLOUT. Commands for a gone client are dropped.
void LoadRun::queue(Client& c, const proto::ClientCommand& command) {
    if (c.gone) return;
    c.out += command.wireBytes();
    flush(c);
}

// Sends until the buffer is empty or the kernel takes no more; after EAGAIN only the next
// edge-triggered EPOLLOUT, through onEvent, resumes it. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE, and any such error marks the client gone.
void LoadRun::flush(Client& c) {
    while (!c.out.empty() && c.writable) {
        const ssize_t sent = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            c.out.erase(0, static_cast<size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            c.writable = false;
        } else {
            c.gone = true;
            ++report_.closedByServer;
            return;
        }
    }
}

void LoadRun::connectSome() {
    // A few hundred connections at a time: a storm of thousands would only fill listen queues.
    while (connecting_ < 200 && (!toReconnect_.empty() || nextToConnect_ < clients_.size())) {
        // Failed attempts are retried before any new client is started.
        size_t index = nextToConnect_;
        if (!toReconnect_.empty()) {
            index = toReconnect_.front();
            toReconnect_.pop_front();
        } else {
            ++nextToConnect_;
        }
        Client& c = clients_[index];
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) throw std::runtime_error("cannot open a socket (too many files?)");
        const int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::connect(c.fd, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
        epoll_event event{};
        // Edge-triggered, so each event must be handled until EAGAIN: readFrom reads until the
        // socket is empty and flush stops only on EAGAIN. The event data carries the client's
        // index.
        event.events = EPOLLIN | EPOLLOUT | EPOLLET;
        event.data.u64 = index;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &event);
        ++connecting_;
    }
}

void LoadRun::announce(const Client& c) {
    // All sockets of all load clients announce from one UDP socket: the server only records
    // where they come from, and no media flows in a load run.
    for (int index = 0; index < proto::kMediaSocketCount; ++index) {
        const auto datagram = proto::portAnnouncement(idOf(c), index);
        ::sendto(udp_, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&udpServer_), sizeof udpServer_);
    }
}

void LoadRun::announceSome(Clock::time_point now) {
    // As the client does, every five seconds; but paced, so that the burst of a thousand
    // logins does not overflow the server's UDP receive buffer.
    for (size_t k = 0; k < clients_.size(); ++k) {
        Client& c = clients_[k];
        // Only logged-in clients are due, and each becomes due again five seconds after it was
        // queued, not after it was sent.
        if (!c.gone && c.stage != Stage::Connecting && c.stage != Stage::LoggingIn &&
            now >= c.nextAnnouncement) {
            c.nextAnnouncement = now + std::chrono::seconds(5);
            toAnnounce_.push_back(k);
        }
    }
    // One client (16 datagrams) per millisecond at most: 16000 datagrams a second, five
    // times what a thousand clients send in steady state, and few enough for a busy server's
    // receive buffer.
    const auto budget = std::min<int64_t>(
        64,
        std::chrono::duration_cast<std::chrono::microseconds>(now - lastAnnounced_).count() / 1000);
    // The budget is whole milliseconds since the last spend, at most 64 clients; lastAnnounced_
    // moves only when something is spent, so passes under a millisecond apart accumulate. With the
    // loop waking every 5 ms, about five clients go out per pass, and the first pass, measured
    // from the clock's zero, gets the full 64.
    if (budget > 0) lastAnnounced_ = now;
    for (int64_t sent = 0; sent < budget && !toAnnounce_.empty(); ++sent) {
        Client& c = clients_[toAnnounce_.front()];
        toAnnounce_.pop_front();
        announce(c);
        c.announced = true;
    }
}

void LoadRun::onEvent(Client& c, uint32_t events) {
    if (c.gone) return;
    if (events & EPOLLOUT) {
        if (c.stage == Stage::Connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            --connecting_;
            // The check happens at EPOLLOUT, which a non-blocking connect raises once it has
            // succeeded or failed.
            if (error != 0) {
                // Refused or timed out (a full listen queue): tried again, as a user would.
                ::close(c.fd);
                c.fd = -1;
                ++report_.connectRetries;
                // The index is recovered from the client's place in clients_; the old descriptor
                // was closed, which also removed it from epoll, so the retry registers a new
                // socket.
                toReconnect_.push_back(static_cast<size_t>(&c - clients_.data()));
                return;
            }
            ++report_.connected;
            c.stage = Stage::LoggingIn;
            c.writable = true;
            c.loginSent = Clock::now();
            queue(c, proto::login(static_cast<int32_t>(c.id), settings_.password, ""));
        } else {
            c.writable = true;
            flush(c);
        }
    }
    // EPOLLHUP and EPOLLERR also go through readFrom, where a zero or failing recv marks the
    // client gone.
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readFrom(c);
}

// Reads until EAGAIN, as the edge-triggered registration requires, then cuts whole commands off
// the front of in. An unparsable prefix counts one protocol error and discards everything
// buffered, since the framing is lost; a command longer than the buffer waits for more bytes.
// Bytes received before the peer closed are still handled.
void LoadRun::readFrom(Client& c) {
    char chunk[16384];
    while (!c.gone) {
        const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            c.in.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            c.gone = true;
            ++report_.closedByServer;
        }
        break;
    }
    size_t at = 0;
    while (at < c.in.size()) {
        const std::string_view rest(c.in.data() + at, c.in.size() - at);
        const auto command = proto::parseServerCommand(rest);
        if (!command) {
            ++report_.protocolErrors;
            at = c.in.size();
            break;
        }
        if (command->length > rest.size()) break;  // the rest is on its way
        react(c, rest.substr(0, command->length), *command);
        at += command->length;
    }
    c.in.erase(0, at);
}

// Replies drive each client's script: LoginAccepted asks for online users, OnlineUsers asks for
// rooms, Rooms marks it Ready. A successful CreateAnswer makes every other member apply, the host
// accepts each Application, ApplicationAccepted asks for the host's member list, that reply asks
// for media endpoints, and MediaEndpoints completes the join.
void LoadRun::react(Client& c, std::string_view text, const proto::ServerCommand& command) {
    const auto now = Clock::now();
    std::visit(
        [&](const auto& body) {
            using B = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<B, proto::LoginAccepted>) {
                report_.login.add(millisecondsBetween(c.loginSent, now));
                ++report_.loggedIn;
                c.nextAnnouncement = now;
                // Like the window client, from its window on: a long burst of logins must not
                // have the first ones dropped as silent.
                c.nextKeepAlive = now + std::chrono::seconds(18);
                c.stage = Stage::WaitingForLists;
                queue(c, proto::requestOnlineUsers());
            } else if constexpr (std::is_same_v<B, proto::LoginRefused> ||
                                 std::is_same_v<B, proto::IdInUse>) {
                ++report_.refusals;
                // Marking a refused client gone removes it from every wait; its socket stays open
                // until run ends.
                c.gone = true;
            } else if constexpr (std::is_same_v<B, proto::OnlineUsers>) {
                queue(c, proto::requestRooms());
            } else if constexpr (std::is_same_v<B, proto::Rooms>) {
                if (c.stage == Stage::WaitingForLists) c.stage = Stage::Ready;
            } else if constexpr (std::is_same_v<B, proto::CreateAnswer>) {
                // Any variant except '0' counts as a refusal, and that meeting's members never
                // apply.
                if (body.variant != '0') {
                    ++report_.refusals;
                    return;
                }
                ++report_.meetingsOpened;
                const int first = c.meeting * settings_.meetingSize;
                for (int k = 1; k < meetingPeople(c.meeting); ++k) {
                    Client& member = clients_[static_cast<size_t>(first + k)];
                    member.applied = now;
                    // Each application goes out on the member's own connection; the join latency
                    // runs from here to that member's MediaEndpoints.
                    queue(member,
                          proto::applyToJoin(idOf(c), idOf(member), "L" + idOf(member), "load"));
                }
            } else if constexpr (std::is_same_v<B, proto::Application>) {
                queue(c, proto::acceptApplication(body.applicantId, body.applicantName));
            } else if constexpr (std::is_same_v<B, proto::ApplicationAccepted>) {
                queue(c, proto::requestMemberList(idOf(hostOf(c))));
            } else if constexpr (std::is_same_v<B, proto::ApplicationRefused>) {
                ++report_.refusals;
            } else if constexpr (std::is_same_v<B, proto::Members> ||
                                 std::is_same_v<B, proto::NoOtherMembers>) {
                // listPending tells the reply to a periodic request apart from the one that is
                // part of joining; member lists that fit neither case are ignored.
                if (c.listPending) {
                    c.listPending = false;
                    ++report_.memberListsAnswered;
                    report_.memberList.add(millisecondsBetween(c.listSent, now));
                } else if (!c.host && !c.joined) {
                    queue(c, proto::requestMediaEndpoints(idOf(hostOf(c))));
                }
            } else if constexpr (std::is_same_v<B, proto::MediaEndpoints>) {
                if (!c.host && !c.joined) {
                    c.joined = true;
                    ++report_.membersJoined;
                    report_.joining.add(millisecondsBetween(c.applied, now));
                }
            } else if constexpr (std::is_same_v<B, proto::ChatLine>) {
                // "<name>:t<index>#<serial>"
                const size_t mark = body.text.rfind(":t");
                const size_t hash = body.text.rfind('#');
                if (mark == std::string::npos || hash == std::string::npos || hash < mark) {
                    ++report_.protocolErrors;
                    return;
                }
                // For example, "L90000003:t3#7" gives sender index 3 and serial 7; rfind takes the
                // last ":t" and "#", so the text before them cannot disturb the split.
                const size_t sender = std::stoul(body.text.substr(mark + 2, hash - mark - 2));
                const size_t serial = std::stoul(body.text.substr(hash + 1));
                if (sender >= clients_.size() || serial >= clients_[sender].chats.size()) {
                    ++report_.protocolErrors;
                    return;
                }
                SentChat& sent = clients_[sender].chats[serial];
                // Deliveries beyond the expected receivers count as duplicates and add no latency
                // sample.
                if (++sent.seen > sent.receivers) {
                    ++report_.chatDuplicates;
                    return;
                }
                ++report_.chatsReceived;
                report_.chat.add(millisecondsBetween(sent.at, now));
            }
            (void)text;
        },
        command.body);
}

bool LoadRun::everyoneReady() const {
    // Ready: logged in, both lists read, and the sockets announced, as a client is by the time
    // its user can press a button.
    for (const Client& c : clients_) {
        // Gone clients are skipped, so refused or closed clients do not hold up the phase change.
        if (!c.gone && (c.stage != Stage::Ready || !c.announced)) return false;
    }
    return true;
}

bool LoadRun::everyoneJoined() const {
    for (const Client& c : clients_) {
        if (!c.gone && !c.host && !c.joined) return false;
    }
    return true;
}

void LoadRun::startMeetings() {
    // Every meetingSize-th client is a host and opens meeting "load<m>" for its group.
    for (size_t k = 0; k < clients_.size(); k += static_cast<size_t>(settings_.meetingSize)) {
        Client& host = clients_[k];
        queue(host, proto::createMeeting("L" + idOf(host), "load" + std::to_string(host.meeting),
                                         "load run"));
    }
}

void LoadRun::tick(Clock::time_point now) {
    for (size_t k = 0; k < clients_.size(); ++k) {
        Client& c = clients_[k];
        if (c.gone || c.nextKeepAlive == Clock::time_point{}) continue;  // not logged in yet
        if (now >= c.nextKeepAlive) {
            // Advancing the schedule rather than restarting from now keeps an 18 s cadence even
            // when a pass runs late.
            c.nextKeepAlive += std::chrono::seconds(18);
            queue(c, proto::keepAlive());
        }
        // Chat and member-list requests happen only in the Chat phase; keepalives go on in every
        // phase.
        if (phase_ != Phase::Chat) continue;
        if (now >= c.nextChat) {
            c.nextChat += std::chrono::milliseconds(settings_.chatIntervalMs);
            // A meeting of one sends no lines: 9 users in meetings of 8 leave a last meeting
            // holding only its host.
            const int receivers = meetingPeople(c.meeting) - 1;
            if (receivers > 0) {
                // The text carries the sender's index and the line's serial, which react reads
                // back from each delivered line to find its SentChat.
                const std::string text =
                    "t" + std::to_string(k) + "#" + std::to_string(c.chats.size());
                c.chats.push_back(SentChat{now, receivers});
                ++report_.chatsSent;
                report_.chatsExpected += receivers;
                queue(c, proto::chatToMeeting(idOf(hostOf(c)), text));
            }
        }
        // At most one request per client is in flight; a late answer delays the next one, which
        // then goes out at the first pass after the answer, since nextList is already past.
        if (now >= c.nextList && !c.listPending) {
            c.nextList += std::chrono::milliseconds(settings_.memberListIntervalMs);
            c.listPending = true;
            c.listSent = now;
            ++report_.memberListsSent;
            queue(c, proto::requestMemberList(idOf(hostOf(c))));
        }
    }
}

LoadReport LoadRun::run() {
    server_.sin_family = AF_INET;
    server_.sin_port = htons(settings_.tcpPort);
    // Only a dotted IPv4 address is accepted, so a host name is rejected here.
    if (inet_pton(AF_INET, settings_.host.c_str(), &server_.sin_addr) != 1) {
        throw std::runtime_error("the server address must be a dotted IPv4 address");
    }
    udpServer_ = server_;
    udpServer_.sin_port = htons(settings_.udpPort);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    clients_.resize(static_cast<size_t>(settings_.users));
    for (size_t k = 0; k < clients_.size(); ++k) {
        // Ids are consecutive from firstId; with meetings of 8, clients 0 to 7 form meeting 0 with
        // client 0 as host, and clients 8 to 15 form meeting 1 with client 8 as host.
        clients_[k].id = settings_.firstId + static_cast<uint32_t>(k);
        clients_[k].meeting = static_cast<int>(k) / settings_.meetingSize;
        clients_[k].host = static_cast<int>(k) % settings_.meetingSize == 0;
    }
    onPhase_("connect");
    auto phaseStarted = Clock::now();
    Clock::time_point chatEnds{};
    // At most 512 events per wait; further ready sockets are reported on the next pass.
    std::vector<epoll_event> events(512);
    while (true) {
        connectSome();
        // The 5 ms wait bounds how late the timers in announceSome and tick can run.
        const int ready = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 5);
        for (int k = 0; k < ready; ++k) {
            onEvent(clients_[events[static_cast<size_t>(k)].data.u64],
                    events[static_cast<size_t>(k)].events);
        }
        const auto now = Clock::now();
        announceSome(now);
        tick(now);
        // Every transition resets phaseStarted, so the timeout applies to each phase separately;
        // when it fires, the run stops and the report is marked as timed out.
        if (now - phaseStarted > std::chrono::seconds(settings_.phaseTimeoutSeconds)) {
            report_.timedOut = true;
            break;
        }
        // The connect phase ends only when every client has been started, no retry is pending and
        // every live client is ready.
        if (phase_ == Phase::Connect && nextToConnect_ == clients_.size() && toReconnect_.empty() &&
            everyoneReady()) {
            phase_ = Phase::Meetings;
            phaseStarted = now;
            onPhase_("meetings");
            startMeetings();
        } else if (phase_ == Phase::Meetings && everyoneJoined()) {
            phase_ = Phase::Chat;
            phaseStarted = now;
            chatEnds = now + std::chrono::seconds(settings_.chatSeconds);
            onPhase_("chat");
            for (Client& c : clients_) {
                // Spread the clients' first lines over one interval.
                c.nextChat = now + std::chrono::milliseconds(
                                       rng_() % static_cast<unsigned>(settings_.chatIntervalMs));
                c.nextList =
                    now + std::chrono::milliseconds(
                              rng_() % static_cast<unsigned>(settings_.memberListIntervalMs));
            }
        } else if (phase_ == Phase::Chat && now >= chatEnds) {
            phase_ = Phase::Drain;
            phaseStarted = now;
        } else if (phase_ == Phase::Drain) {
            // Duplicates count toward the expected total; Drain waits at most five seconds for
            // missing deliveries and list answers.
            const bool allSeen =
                report_.chatsReceived + report_.chatDuplicates >= report_.chatsExpected &&
                report_.memberListsAnswered >= report_.memberListsSent;
            if (allSeen || now - phaseStarted > std::chrono::seconds(5)) break;
        }
    }
    // "done" is reported before the sockets close, so the last server snapshot still sees every
    // connection.
    onPhase_("done");
    for (Client& c : clients_) {
        if (c.fd >= 0) ::close(c.fd);
    }
    ::close(udp_);
    ::close(epoll_);
    return report_;
}

}  // namespace

LoadReport runLoad(const LoadSettings& settings,
                   const std::function<void(const std::string& phase)>& onPhase) {
    LoadRun run(settings, onPhase);
    return run.run();
}

}  // namespace jov::load
