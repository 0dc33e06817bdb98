// meeting_receiver: the receiving party of the meeting bench, using only wvaudio's exports.
// Unlike audio_peer, which lends one socket to all its sessions, it gives each session a socket
// of its own, as a client does with its members' sockets, so that several senders can be heard.
//
//   meeting_receiver --id N --session KEY PORT FD [--session KEY PORT FD ...]
//
// It starts the meeting on the first session's socket, adds the sessions, prints "ready" and
// stops the meeting when its standard input ends or says "stop".
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "wvaudio.h"

namespace {

struct Session {
    unsigned long key, port, socket;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "meeting_receiver: %s\nusage: meeting_receiver --id N --session KEY PORT FD "
                 "[--session KEY PORT FD ...]\n",
                 why);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    long id = -1;
    std::vector<Session> sessions;
    for (int i = 1; i < argc;) {
        const std::string option = argv[i];
        if (option == "--id" && i + 1 < argc) {
            id = std::strtol(argv[i + 1], nullptr, 10);
            i += 2;
        } else if (option == "--session" && i + 3 < argc) {
            sessions.push_back({std::strtoul(argv[i + 1], nullptr, 10),
                                std::strtoul(argv[i + 2], nullptr, 10),
                                std::strtoul(argv[i + 3], nullptr, 10)});
            i += 4;
        } else {
            usage(("cannot read " + option).c_str());
        }
    }
    if (id < 0 || sessions.empty()) usage("give --id and at least one --session");

    short count = 0;
    if (!WvAudio_GetCaptureDevices(&count) || !WvAudio_SetCaptureDevice(0) ||
        !WvAudio_GetPlayDevices(&count) || !WvAudio_SetPlayDevice(0, nullptr)) {
        std::fprintf(stderr, "meeting_receiver: no devices (error %u)\n", WvAudio_GetLastErr());
        return 1;
    }
    if (!WvAudio_MettingStart(static_cast<uint32_t>(id),
                              static_cast<unsigned>(sessions.front().socket))) {
        std::fprintf(stderr, "meeting_receiver: cannot start (error %u)\n", WvAudio_GetLastErr());
        return 1;
    }
    for (const Session& s : sessions) {
        if (!WvAudio_AddSession(static_cast<uint32_t>(s.key), htonl(INADDR_LOOPBACK),
                                static_cast<unsigned>(s.port), static_cast<unsigned>(s.socket))) {
            std::fprintf(stderr, "meeting_receiver: session %lu refused\n", s.key);
            WvAudio_MettingStop();
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "stop") {
    }
    return WvAudio_MettingStop() ? 0 : 1;
}
