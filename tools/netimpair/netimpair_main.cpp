// jov-netimpair: a UDP relay between two members that loses, delays, reorders and cuts off
// their datagrams by a seeded schedule, so that a run can be repeated exactly.
//
//   jov-netimpair [--bind A.B.C.D] [--port-a P] [--port-b P] [--to-a [HOST:]PORT]
//                 [--to-b [HOST:]PORT] [--loss PERCENT] [--delay MS] [--jitter MS]
//                 [--jitter-shape uniform|normal] [--outage START+LENGTH]... [--seed N]
//                 [--one-way] [--queue N] [--seconds S]
//
// Member A sends to port A and member B to port B; each is told the relay's port as the other
// member's address. Without --to-a / --to-b the relay learns a member's address from his first
// datagram. The conditions apply to both directions (each with its own draws) unless --one-way
// keeps B to A clean. Outages are in milliseconds after the relay started. It prints
// "port-a P", "port-b P" and "ready"; it ends after --seconds, or else at end of input, SIGINT or
// SIGTERM, and prints one "a-to-b ..." and one "b-to-a ..." line of counts.
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/netimpair/udp_relay.h"

namespace {

using namespace jov::netimpair;

volatile std::sig_atomic_t stopRequested = 0;

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "jov-netimpair: %s\n"
                 "usage: jov-netimpair [--bind A.B.C.D] [--port-a P] [--port-b P]\n"
                 "                     [--to-a [HOST:]PORT] [--to-b [HOST:]PORT]\n"
                 "                     [--loss PERCENT] [--delay MS] [--jitter MS]\n"
                 "                     [--jitter-shape uniform|normal] [--outage START+LENGTH]...\n"
                 "                     [--seed N] [--one-way] [--queue N] [--seconds S]\n",
                 why.c_str());
    std::exit(2);
}

double number(const std::string& option, const std::string& text, double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= low && value <= high)) {
        usage(option + " wants a number from " + std::to_string(low) + " to " +
              std::to_string(high));
    }
    return value;
}

void printCounts(const char* name, const DirectionCounts& c) {
    std::printf(
        "%s received %llu forwarded %llu lost %llu outage %llu overflow %llu no-destination "
        "%llu\n",
        name, static_cast<unsigned long long>(c.received),
        static_cast<unsigned long long>(c.forwarded), static_cast<unsigned long long>(c.lost),
        static_cast<unsigned long long>(c.outage), static_cast<unsigned long long>(c.overflow),
        static_cast<unsigned long long>(c.noDestination));
}

}  // namespace

int main(int argc, char** argv) {
    RelaySettings settings;
    Conditions conditions;
    bool oneWay = false;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--one-way") {
            oneWay = true;
            continue;
        }
        if (i + 1 >= argc) usage(option + " wants a value");
        const std::string value = argv[++i];
        const auto address = [&] {
            const auto parsed = parseAddress(value);
            if (!parsed) usage(option + ": not [A.B.C.D:]PORT: " + value);
            return *parsed;
        };
        if (option == "--bind") {
            in_addr host{};
            if (::inet_pton(AF_INET, value.c_str(), &host) != 1) usage("--bind: not A.B.C.D");
            settings.bindHost = host.s_addr;
        } else if (option == "--port-a") {
            settings.portA = static_cast<uint16_t>(number(option, value, 0, 65535));
        } else if (option == "--port-b") {
            settings.portB = static_cast<uint16_t>(number(option, value, 0, 65535));
        } else if (option == "--to-a") {
            settings.memberA = address();
        } else if (option == "--to-b") {
            settings.memberB = address();
        } else if (option == "--loss") {
            conditions.lossRate = number(option, value, 0, 100) / 100;
        } else if (option == "--delay") {
            conditions.delayMs = number(option, value, 0, 60000);
        } else if (option == "--jitter") {
            conditions.jitterMs = number(option, value, 0, 60000);
        } else if (option == "--jitter-shape") {
            if (value != "uniform" && value != "normal") usage("--jitter-shape: uniform or normal");
            conditions.shape = value == "normal" ? JitterShape::normal : JitterShape::uniform;
        } else if (option == "--outage") {
            const auto outage = parseOutage(value);
            if (!outage) usage("--outage wants START+LENGTH in milliseconds: " + value);
            conditions.outages.push_back(*outage);
        } else if (option == "--seed") {
            conditions.seed = static_cast<uint64_t>(number(option, value, 0, 1e15));
        } else if (option == "--queue") {
            settings.queueLimit = static_cast<size_t>(number(option, value, 1, 1e6));
        } else if (option == "--seconds") {
            seconds = number(option, value, 0, 1e7);
        } else {
            usage("unknown option " + option);
        }
    }
    if (oneWay) {
        settings.towardB = conditions;
    } else {
        settings.impairBothWays(conditions);
    }

    std::string error;
    const auto relay = UdpRelay::start(settings, error);
    if (!relay) {
        std::fprintf(stderr, "jov-netimpair: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::printf("port-a %u\nport-b %u\nready\n", relay->portA(), relay->portB());
    std::fflush(stdout);

    const auto started = std::chrono::steady_clock::now();
    bool inputOpen = seconds <= 0;
    while (!stopRequested) {
        if (seconds > 0 &&
            std::chrono::steady_clock::now() - started > std::chrono::duration<double>(seconds)) {
            break;
        }
        if (inputOpen) {
            // End of input ends an open-ended run; what is read is ignored.
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, 50) > 0) {
                char chunk[256];
                if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    printCounts("a-to-b", relay->towardB());
    printCounts("b-to-a", relay->towardA());
    return 0;
}
