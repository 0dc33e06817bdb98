// wvvideo-peer: one meeting member's video engine in a process of its own, for end-to-end
// tests and measurements over loopback. It loads the engine with the synthetic camera (unless
// JOV_CAMERA says otherwise), registers the given members, sends its camera, counts the
// pictures it draws with their capture-to-draw latency, and reports on exit.
//
//   wvvideo-peer --id N [--size CODE] [--rate R] [--send] [--device INDEX] [--seconds S]
//                [--shown-times] [--member ID:PORT]... [--listen ID]...
//
// --device INDEX sends through the second capture front end with that camera (the first front
// end otherwise).
// --member ID:PORT registers member ID at 127.0.0.1:PORT on a fresh socket of its own;
// --listen ID registers member ID with port 0 (his address is learnt from his datagrams).
// For every socket it prints "socket ID PORT"; then "ready". Commands on standard input:
// "continue ID", "pause ID", "quit" (end of input also quits unless --seconds is given). On exit it
// prints "pictures N", "latency_ms MEAN P50 MAX" and "cpu_ms USER SYSTEM WALL"; with --shown-times
// also "shown_ms T..." (steady-clock milliseconds at which each picture was drawn, for freezes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/camera/test_pattern.h"
#include "wvvideo.h"

namespace {

struct Options {
    uint32_t id = 0;
    int32_t sizeCode = 4;
    uint32_t rate = 24;  // the engine's own default
    bool send = false;
    int32_t device = -1;  // -1: the first front end
    double seconds = 0;   // 0: until "quit" or end of input
    bool shownTimes = false;
    std::vector<std::pair<uint32_t, uint16_t>> members;  // port 0: learn it
};

// The window of every member: counts pictures and how long after capture each was drawn.
class LatencyWindow {
  public:
    LatencyWindow() {
        window_.user = this;
        window_.draw = [](void* user, const JovPicture* picture, int32_t, int32_t, int32_t,
                          int32_t) { static_cast<LatencyWindow*>(user)->onDraw(*picture); };
    }
    JovWindow* handle() { return &window_; }

    void print(bool shownTimes) const {
        std::lock_guard lock(mutex_);
        if (shownTimes) {
            std::printf("shown_ms");
            for (uint32_t ms : shown_) std::printf(" %u", ms);
            std::printf("\n");
        }
        std::printf("pictures %zu\n", latencies_.size());
        if (latencies_.empty()) return;
        auto sorted = latencies_;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (auto v : sorted) sum += v;
        std::printf("latency_ms %.1f %u %u\n", sum / static_cast<double>(sorted.size()),
                    sorted[sorted.size() / 2], sorted.back());
    }

  private:
    void onDraw(const JovPicture& picture) {
        const uint32_t now = jov::camera::monotonicMilliseconds();
        std::vector<uint8_t> packed(static_cast<size_t>(picture.width * picture.height * 3));
        for (int32_t row = 0; row < picture.height; ++row) {
            std::memcpy(packed.data() + static_cast<size_t>(row * picture.width * 3),
                        picture.pixels + static_cast<ptrdiff_t>(row) * picture.stride,
                        static_cast<size_t>(picture.width * 3));
        }
        const auto stamp = jov::camera::readTestPattern(packed, picture.width, picture.height);
        std::lock_guard lock(mutex_);
        shown_.push_back(now);
        if (stamp) latencies_.push_back(now - stamp->captureMs);
    }

    JovWindow window_{};
    mutable std::mutex mutex_;
    std::vector<uint32_t> latencies_;
    std::vector<uint32_t> shown_;
};

int openSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("wvvideo-peer: socket");
        std::exit(2);
    }
    const int bufferBytes = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    return fd;
}

uint16_t portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: wvvideo-peer --id N [--size CODE] [--rate R] [--send] [--device INDEX]\n"
                 "                    [--seconds S] [--shown-times]\n"
                 "                    [--member ID:PORT]... [--listen ID]...\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--id") {
            o.id = static_cast<uint32_t>(std::stoul(value()));
        } else if (arg == "--size") {
            o.sizeCode = std::stoi(value());
        } else if (arg == "--rate") {
            o.rate = static_cast<uint32_t>(std::stoul(value()));
        } else if (arg == "--send") {
            o.send = true;
        } else if (arg == "--device") {
            o.device = std::stoi(value());
        } else if (arg == "--seconds") {
            o.seconds = std::stod(value());
        } else if (arg == "--shown-times") {
            o.shownTimes = true;
        } else if (arg == "--member") {
            const std::string member = value();
            const auto colon = member.find(':');
            if (colon == std::string::npos) usage();
            o.members.emplace_back(static_cast<uint32_t>(std::stoul(member.substr(0, colon))),
                                   static_cast<uint16_t>(std::stoul(member.substr(colon + 1))));
        } else if (arg == "--listen") {
            o.members.emplace_back(static_cast<uint32_t>(std::stoul(value())), 0);
        } else {
            usage();
        }
    }
    if (o.id == 0) usage();
    return o;
}

double milliseconds(const timeval& t) {
    return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    setenv("JOV_CAMERA", "synthetic", 0);
    const auto started = std::chrono::steady_clock::now();

    LatencyWindow window;
    std::vector<int> sockets;
    const auto loopback = static_cast<int32_t>(htonl(INADDR_LOOPBACK));
    for (const auto& [member, port] : options.members) {
        const int fd = openSocket();
        sockets.push_back(fd);
        if (!AddEndpoint(member, static_cast<uint32_t>(fd), loopback, port, window.handle(), 0, 0,
                         128, 100, 1)) {
            std::fprintf(stderr, "wvvideo-peer: member %u refused\n", member);
            return 2;
        }
        std::printf("socket %u %u\n", member, portOf(fd));
    }
    if (options.send) {
        const bool started =
            options.device < 0
                ? VFWInitVideo(nullptr, 0, 0, 128, 100, options.sizeCode, 0)
                : DSInitVideo(nullptr, 0, 0, 128, 100, options.sizeCode, options.device);
        if (!started) {
            std::fprintf(stderr, "wvvideo-peer: no camera\n");
            return 2;
        }
        SetBaseFrames(options.rate);
        if (options.device < 0) {
            VFWStartTrans(options.id);
        } else {
            DSStartTrans(options.id);
        }
    } else {
        SetBaseFrames(options.rate);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::atomic<bool> quit{false};
    std::thread commands([&] {
        std::string command;
        uint32_t member = 0;
        while (std::cin >> command) {
            if (command == "quit") {
                quit = true;
                return;
            }
            if (!(std::cin >> member)) break;
            if (command == "continue") Continue(member);
            if (command == "pause") Pause(member);
        }
        // End of input ends an open-ended run; a timed run goes on to its end.
        if (options.seconds <= 0) quit = true;
    });
    commands.detach();  // blocked in a read; the process ends under it
    while (!quit) {
        if (options.seconds > 0 && std::chrono::steady_clock::now() - started >
                                       std::chrono::duration<double>(options.seconds)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    VFWStopTrans(options.id);
    ReleaseAll();
    VFWUnloadVideo();
    DSUnloadVideo();
    for (int fd : sockets) close(fd);
    window.print(options.shownTimes);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("cpu_ms %.0f %.0f %.0f\n", milliseconds(usage.ru_utime),
                milliseconds(usage.ru_stime), wall);
    std::fflush(stdout);
    std::_Exit(0);  // the command reader may still be blocked on standard input
}
