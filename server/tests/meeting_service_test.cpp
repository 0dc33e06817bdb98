// The meeting service in this process on its event loop, turned by the test, with a clock the
// test moves, over real sockets on loopback: a client that stops reading is dropped once its output
// has not moved for about 30 seconds, and logins beyond the password-check queue are refused at
// once.
#include "server/meeting_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "client/session/protocol/protocol.h"
#include "server/password_hash.h"
#include "server/tests/fake_clock.h"

namespace jov::server::testing {
namespace {

namespace proto = jov::protocol;
using namespace std::chrono_literals;

// A raw client socket; a small receive buffer makes a client that does not read back up soon.
class RawClient {
  public:
    RawClient(uint16_t port, int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) {
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // Reads what has arrived; false once the server has closed the link.
    bool readAvailable() {
        char buffer[4096];
        while (true) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Without reading: false once the server has closed the link.
    bool open() const {
        char byte;
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    const std::string& received() const { return received_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

class ServiceBench {
  public:
    explicit ServiceBench(int maxPasswordChecks = 256, HashCost cost = HashCost::Fast) {
        startPasswordHashing();
        for (UserId id : {10001u, 10002u, 10003u}) {
            store.addAccount({id, "u" + std::to_string(id), hashPassword("pw", cost)});
        }
        ServerOptions options;
        options.listenAddress = "127.0.0.1";
        options.tcpPort = 0;
        options.udpPort = 0;
        options.fastHash = true;
        options.maxPasswordChecks = maxPasswordChecks;
        service = std::make_unique<MeetingService>(
            loop, options, store, clock, [this](const std::string& line) { logs.push_back(line); });
        EXPECT_TRUE(service->start());
    }
    // Runs the event loop until `done` or a generous real-time bound.
    bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.runOnce(20ms);
        }
        return true;
    }
    void spinFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        spinUntil([&] { return std::chrono::steady_clock::now() >= until; }, span + 1s);
    }
    bool logged(std::string_view text) const {
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    EventLoop loop;
    FakeClock clock;
    AccountStore store{":memory:"};
    std::vector<std::string> logs;
    std::unique_ptr<MeetingService> service;
};

TEST(MeetingService, AClientThatStopsReadingIsDroppedAfterAboutThirtySeconds) {
    ServiceBench bench;
    RawClient stalled(bench.service->tcpPort(), 2048);
    RawClient reader(bench.service->tcpPort());
    ASSERT_TRUE(stalled.connected() && reader.connected());
    stalled.send(proto::login(10001, "pw", "").wireBytes());
    reader.send(proto::login(10002, "pw", "").wireBytes());
    ASSERT_TRUE(bench.spinUntil([&] {
        reader.readAvailable();
        return bench.logged("login 10001") && reader.received().starts_with("11/");
    }));
    // Far more answers than the stalled client's buffers take: most of them wait in its queue.
    std::string asks;
    for (int k = 0; k < 3000; ++k) asks += proto::requestOnlineUsers().wireBytes();
    stalled.send(asks);
    reader.send(proto::requestOnlineUsers().wireBytes());
    bench.spinFor(1500ms);
    ASSERT_TRUE(stalled.open());

    const auto dropped = [&] { return bench.logged("has not read what it is sent"); };
    bench.clock.advance(20s);
    bench.spinFor(1500ms);  // the idle sweep runs each second
    EXPECT_FALSE(dropped());
    bench.clock.advance(11s);
    ASSERT_TRUE(bench.spinUntil(dropped)) << [&] {
        std::string all;
        for (const auto& line : bench.logs) all += line + "\n";
        return all;
    }();
    EXPECT_TRUE(bench.spinUntil([&] { return !stalled.readAvailable(); }));  // now it reads
    EXPECT_TRUE(reader.readAvailable()) << "a client that reads stays";
    EXPECT_FALSE(bench.logged("connection 2 closed"));
}

TEST(MeetingService, LoginsBeyondTheCheckQueueAreRefusedAtOnce) {
    ServiceBench bench(1, HashCost::Interactive);
    RawClient first(bench.service->tcpPort());
    RawClient second(bench.service->tcpPort());
    RawClient unknown(bench.service->tcpPort());
    first.send(proto::login(10001, "pw", "").wireBytes());
    second.send(proto::login(10002, "pw", "").wireBytes());
    ASSERT_TRUE(bench.spinUntil([&] {
        first.readAvailable();
        second.readAvailable();
        return !first.received().empty() && !second.received().empty();
    }));
    EXPECT_EQ(first.received(), "11/    u10001/ 0");
    EXPECT_EQ(second.received(), "12");
    EXPECT_TRUE(bench.logged("too many logins being checked"));
    // An unknown ID is checked like a known one, and refused.
    unknown.send(proto::login(55555, "pw", "").wireBytes());
    ASSERT_TRUE(bench.spinUntil([&] {
        unknown.readAvailable();
        return !unknown.received().empty();
    }));
    EXPECT_EQ(unknown.received(), "12");
}

}  // namespace
}  // namespace jov::server::testing
