// speech_peer: one member of a two-party call on the speech engine, for end-to-end tests and
// measurements. It lends the engine a UDP socket it was given (or binds one), registers the
// other party, opens speaker and microphone (devices from JOV_AUDIO_INPUT / JOV_AUDIO_OUTPUT)
// and runs for a while.
//
//   speech_peer --id N --peer-id M --peer-port P (--socket FD | --port Q) [--seconds S]
//
// It prints "ready" once the other party can send to it, and the steady-clock times (ns) at
// which the speaker and microphone started, so that files on both sides can be put on one
// time line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "wvspeech.h"

namespace {

int64_t monotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "speech_peer: %s\nusage: speech_peer --id N --peer-id M --peer-port P "
                 "(--socket FD | --port Q) [--seconds S]\n",
                 why);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    long id = -1, peerId = -1, peerPort = -1, socketFd = -1, port = -1;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--id")
            id = std::strtol(value, nullptr, 10);
        else if (option == "--peer-id")
            peerId = std::strtol(value, nullptr, 10);
        else if (option == "--peer-port")
            peerPort = std::strtol(value, nullptr, 10);
        else if (option == "--socket")
            socketFd = std::strtol(value, nullptr, 10);
        else if (option == "--port")
            port = std::strtol(value, nullptr, 10);
        else if (option == "--seconds")
            seconds = std::strtod(value, nullptr);
        else
            usage(("unknown option " + option).c_str());
    }
    if (id < 0 || peerId < 0 || peerPort <= 0 || peerPort > 65535) usage("missing arguments");
    if (socketFd < 0) {
        if (port < 0) usage("give --socket or --port");
        socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(static_cast<int>(socketFd), reinterpret_cast<sockaddr*>(&address),
                   sizeof address) != 0) {
            std::perror("speech_peer: bind");
            return 1;
        }
    }

    if (!AddEndPoint(static_cast<uint32_t>(peerId), htonl(INADDR_LOOPBACK),
                     static_cast<unsigned>(peerPort), static_cast<unsigned>(socketFd), nullptr)) {
        std::fprintf(stderr, "speech_peer: AddEndPoint refused\n");
        return 1;
    }
    const int64_t speakerBefore = monotonicNs();
    if (!OpenSpk(0)) return 1;
    const int64_t speakerAfter = monotonicNs();
    std::printf("speaker-start-ns %lld\nready\n",
                static_cast<long long>((speakerBefore + speakerAfter) / 2));
    std::fflush(stdout);

    const int64_t micBefore = monotonicNs();
    if (!OpenMic(0, static_cast<uint32_t>(id), nullptr)) return 1;
    const int64_t micAfter = monotonicNs();
    std::printf("microphone-start-ns %lld\n", static_cast<long long>((micBefore + micAfter) / 2));
    std::fflush(stdout);

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    CloseMic();
    CloseSpk();
    MoveAllEndPoint();
    std::printf("done\n");
    return 0;
}
