// The relay on real loopback sockets: both directions, the schedule's decisions applied to the
// very datagrams that pass, delays, reordering, outages, the queue's bound, and the program.
#include "tools/netimpair/udp_relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/process/child_process.h"
#include "video/tests/udp_test_socket.h"

namespace jov::netimpair {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using video::testing::UdpTestSocket;

// Puts n into the datagram as 4 bytes, high byte first. For example, 258 becomes {0, 0, 1, 2}.
std::vector<uint8_t> numbered(uint32_t n) {
    return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

uint32_t numberOf(const std::vector<uint8_t>& d) {
    // Undoes `numbered`. A datagram shorter than 4 bytes reads as ~0u, which matches no number
    // sent.
    return d.size() < 4 ? ~0u : uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | d[2] << 8 | d[3];
}

// Keeps the order of arrival, so the tests can check order as well as content.
std::vector<uint32_t> numbersOf(const std::vector<std::vector<uint8_t>>& datagrams) {
    std::vector<uint32_t> numbers;
    for (const auto& d : datagrams) numbers.push_back(numberOf(d));
    return numbers;
}

// Sends datagrams 0..count-1 from `from` to `port`, `gap` apart.
void sendNumbered(const UdpTestSocket& from, uint16_t port, uint32_t count,
                  std::chrono::microseconds gap) {
    // Each send is timed from the fixed start rather than from the last send, so late wake-ups do
    // not pile up over the run.
    const auto start = Clock::now();
    for (uint32_t n = 0; n < count; ++n) {
        std::this_thread::sleep_until(start + n * gap);
        from.sendTo(port, numbered(n));
    }
}

// A failed start is recorded along with its reason. The caller still gets the null pointer and
// must stop on it.
std::unique_ptr<UdpRelay> startRelay(const RelaySettings& settings) {
    std::string error;
    auto relay = UdpRelay::start(settings, error);
    EXPECT_TRUE(relay) << error;
    return relay;
}

// The sequence 0..count-1 that an unimpaired, unreordered stream must deliver.
std::vector<uint32_t> upTo(uint32_t count) {
    std::vector<uint32_t> all(count);
    for (uint32_t n = 0; n < count; ++n) all[n] = n;
    return all;
}

TEST(UdpRelay, CarriesBothWaysInOrderAfterTheDelayAndLearnsTheSender) {
    UdpTestSocket a, b;
    RelaySettings settings;
    // memberA is left unset: the relay must take A's address from A's first datagram before B's
    // answers can reach A.
    settings.memberB = Address{UdpTestSocket::loopback(), b.port()};  // A is learnt
    settings.towardB.delayMs = 30;
    settings.towardA.delayMs = 30;
    const auto relay = startRelay(settings);
    ASSERT_TRUE(relay);

    const auto sent = Clock::now();
    a.sendTo(relay->portA(), numbered(0));
    ASSERT_TRUE(b.receive(2s));
    // The bound allows 1 ms under the 30 ms delay.
    EXPECT_GE(Clock::now() - sent, 29ms) << "came through without its delay";
    // 100 datagrams go out in 50 ms; the 300 ms collection covers them plus their delay.
    sendNumbered(a, relay->portA(), 100, 500us);
    EXPECT_EQ(numbersOf(b.collectFor(300ms)), upTo(100));
    // B answers to where A's datagrams came from: the relay's face B.
    sendNumbered(b, relay->portB(), 100, 500us);
    EXPECT_EQ(numbersOf(a.collectFor(300ms)), upTo(100));

    // The first datagram and the 100 that followed it make 101 toward B.
    const DirectionCounts toB = relay->towardB(), toA = relay->towardA();
    EXPECT_EQ(toB.received, 101u);
    EXPECT_EQ(toB.forwarded, 101u);
    EXPECT_EQ(toA.forwarded, 100u);
    EXPECT_EQ(toA.noDestination, 0u);
}

TEST(UdpRelay, DropsExactlyTheDatagramsTheSeedChoseAndReordersWithJitter) {
    struct Case {
        double loss, delayMs, jitterMs;
        bool reorders;
    };
    for (const Case& c : {Case{0.1, 0, 0, false}, Case{0.05, 30, 20, true}}) {
        UdpTestSocket a, b;
        RelaySettings settings;
        settings.memberB = Address{UdpTestSocket::loopback(), b.port()};
        // Loss, delay and jitter come from the case, with uniform jitter, no outages and seed 99.
        settings.towardB = {c.loss, c.delayMs, c.jitterMs, JitterShape::uniform, {}, 99};
        const auto relay = startRelay(settings);
        ASSERT_TRUE(relay);
        constexpr uint32_t kCount = 1000;
        // Read while sending: a second of datagrams left waiting would overflow the socket.
        std::thread sender([&] { sendNumbered(a, relay->portA(), kCount, 1ms); });
        const auto heard = numbersOf(b.collectFor(1500ms));
        sender.join();

        std::set<uint32_t> expected;
        for (uint32_t n = 0; n < kCount; ++n) {
            // The n-th datagram toward B must get the decision of index n. Arrival 0 is enough
            // here because there are no outages.
            if (!decide(settings.towardB, n, 0).lost) expected.insert(n);
        }
        EXPECT_EQ(std::set<uint32_t>(heard.begin(), heard.end()), expected) << c.loss;
        EXPECT_EQ(heard.size(), std::set<uint32_t>(heard.begin(), heard.end()).size())
            << "a datagram came twice";
        EXPECT_EQ(relay->towardB().lost, kCount - expected.size());
        // With 20 ms of jitter against a 1 ms gap, order cannot hold. Without jitter it must.
        EXPECT_EQ(std::is_sorted(heard.begin(), heard.end()), !c.reorders) << c.jitterMs;
    }
}

TEST(UdpRelay, AnOutageCutsOffWhatArrivesInItsWindow) {
    UdpTestSocket a, b;
    RelaySettings settings;
    settings.memberB = Address{UdpTestSocket::loopback(), b.port()};
    // The window runs 400 to 700 ms after the relay started.
    settings.towardB.outages = {{400, 300}};
    const auto relay = startRelay(settings);
    ASSERT_TRUE(relay);
    // A datagram every 5 ms for 1.2 s, each carrying when it was sent after the relay started.
    std::thread sender([&] {
        // Steps are taken from relay->started(), so the number each datagram carries is
        // milliseconds on the relay's clock.
        for (auto at = relay->started(); at < relay->started() + 1200ms; at += 5ms) {
            std::this_thread::sleep_until(at);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                                  relay->started());
            a.sendTo(relay->portA(), numbered(static_cast<uint32_t>(ms.count())));
        }
    });
    const auto heard = numbersOf(b.collectFor(1500ms));
    sender.join();
    // Loose edges: a loaded machine may send a datagram well after it stamped it.
    for (uint32_t ms : heard) EXPECT_FALSE(ms >= 420 && ms < 600) << ms;
    const auto before =
        std::count_if(heard.begin(), heard.end(), [](uint32_t ms) { return ms < 380; });
    const auto after =
        std::count_if(heard.begin(), heard.end(), [](uint32_t ms) { return ms >= 720; });
    EXPECT_GT(before, 30);
    EXPECT_GT(after, 30) << "nothing came through after the outage";
    // The 300 ms window at one datagram every 5 ms holds about 60 datagrams, and more than 30 must
    // be counted.
    EXPECT_GT(relay->towardB().outage, 30u);
}

TEST(UdpRelay, AFullQueueDropsAndCountsTheRest) {
    UdpTestSocket a, b;
    RelaySettings settings;
    settings.memberB = Address{UdpTestSocket::loopback(), b.port()};
    settings.towardB.delayMs = 400;
    settings.queueLimit = 10;
    const auto relay = startRelay(settings);
    ASSERT_TRUE(relay);
    // 50 datagrams arrive within about 10 ms, well inside the 400 ms delay, so the queue is full
    // at the 11th. Only 0..9 get through, and the 40 others count as overflow.
    sendNumbered(a, relay->portA(), 50, 200us);
    EXPECT_EQ(numbersOf(b.collectFor(800ms)), upTo(10));
    EXPECT_EQ(relay->towardB().overflow, 40u);
}

// Holding port B's number open makes the relay's bind fail, and the error must name that port.
TEST(UdpRelay, ThePortsInUseAreRefusedWithAReason) {
    UdpTestSocket taken;
    RelaySettings settings;
    settings.portB = taken.port();
    std::string error;
    EXPECT_FALSE(UdpRelay::start(settings, error));
    EXPECT_NE(error.find(std::to_string(taken.port())), std::string::npos) << error;
}

TEST(NetimpairProgram, RelaysBetweenTwoSocketsAndReportsItsCountsAtTheEndOfInput) {
    UdpTestSocket a, b;
    process::ChildOptions options;
    // No --seconds, so the program runs until its input ends.
    options.arguments = {JOV_NETIMPAIR, "--to-b", std::to_string(b.port()),
                         "--loss",      "0",      "--delay",
                         "5",           "--seed", "3"};
    options.input = process::Input::pipe;
    process::ChildProcess relay(options);
    // The port follows the 7 characters of "port-a " (and of "port-b "), hence substr(7) below.
    const auto portA = relay.readLineStartingWith("port-a ", 10s);
    const auto portB = relay.readLineStartingWith("port-b ", 10s);
    ASSERT_TRUE(portA && portB && relay.readLineStartingWith("ready", 10s));
    a.sendTo(static_cast<uint16_t>(std::stoul(portA->substr(7))), numbered(7));
    const auto there = b.receive(5s);
    ASSERT_TRUE(there);
    EXPECT_EQ(numberOf(*there), 7u);
    b.sendTo(static_cast<uint16_t>(std::stoul(portB->substr(7))), numbered(8));
    const auto back = a.receive(5s);
    ASSERT_TRUE(back);
    EXPECT_EQ(numberOf(*back), 8u);
    // Closing the child's input ends the run, and the program then prints its counts.
    relay.closeInput();
    const auto counts = relay.readLineStartingWith("a-to-b ", 10s);
    ASSERT_TRUE(counts);
    EXPECT_NE(counts->find("received 1 forwarded 1 lost 0"), std::string::npos) << *counts;
    EXPECT_EQ(relay.wait(10s), 0);
}

TEST(NetimpairProgram, RefusesBadOptionsWithUsage) {
    // Each set must end with exit status 2 and the usage text. The cases are a rate above 100, an
    // outage without a length, a host that is not an address, an unknown shape, an unknown option,
    // and an option with no value.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--loss", "150"},
                                                {"--outage", "5000"},
                                                {"--to-b", "x:1"},
                                                {"--jitter-shape", "square"},
                                                {"--bogus", "1"},
                                                {"--delay"}}) {
        process::ChildOptions options;
        options.arguments = {JOV_NETIMPAIR};
        options.arguments.insert(options.arguments.end(), bad.begin(), bad.end());
        options.error = process::Output::capture();
        process::ChildProcess relay(options);
        EXPECT_EQ(relay.wait(10s), 2) << bad[0];
        EXPECT_NE(relay.errorText().find("usage:"), std::string::npos) << bad[0];
    }
}

}  // namespace
}  // namespace jov::netimpair
