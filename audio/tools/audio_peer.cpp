// audio_peer: one party of a meeting on the audio conference engine, for end-to-end tests and
// measurements. It uses nothing but wvaudio's exports: it starts the meeting audio with its id
// and the UDP socket it was lent (or binds one), prints "ready", and then follows commands on
// standard input, one per line, answering each with one line:
//
//   add KEY PORT        WvAudio_AddSession(KEY, 127.0.0.1, PORT, socket)  -> "add 1" / "add 0"
//   remove KEY          WvAudio_RemoveSession(KEY)                        -> "remove 1" / ...
//   mute-capture 0|1    WvAudio_MuteCapture                               -> "mute-capture OLD"
//   mute-play 0|1       WvAudio_MutePlay                                  -> "mute-play OLD"
//   silence 0|1         WvAudio_SetSilence                                -> "silence"
//   flow                WvAudio_Flow                                      -> "flow N"
//   stop                WvAudio_MettingStop, then the program ends        -> "stop 1"
//
// Devices come from JOV_AUDIO_INPUT / JOV_AUDIO_OUTPUT (the engine's device lists).
//
//   audio_peer --id N (--socket FD | --port Q)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "wvaudio.h"

namespace {

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "audio_peer: %s\nusage: audio_peer --id N (--socket FD | --port Q)\n",
                 why);
    std::exit(2);
}

void answer(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    long id = -1, socketFd = -1, port = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--id")
            id = value;
        else if (option == "--socket")
            socketFd = value;
        else if (option == "--port")
            port = value;
        else
            usage(("unknown option " + option).c_str());
    }
    if (id < 0) usage("missing --id");
    if (socketFd < 0) {
        if (port < 0) usage("give --socket or --port");
        socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(static_cast<int>(socketFd), reinterpret_cast<sockaddr*>(&address),
                   sizeof address) != 0) {
            std::perror("audio_peer: bind");
            return 1;
        }
    }
    const auto socket = static_cast<unsigned>(socketFd);

    short count = 0;
    if (!WvAudio_GetCaptureDevices(&count) || !WvAudio_SetCaptureDevice(0) ||
        !WvAudio_GetPlayDevices(&count) || !WvAudio_SetPlayDevice(0, nullptr)) {
        std::fprintf(stderr, "audio_peer: no devices (error %u)\n", WvAudio_GetLastErr());
        return 1;
    }
    if (!WvAudio_MettingStart(static_cast<uint32_t>(id), socket)) {
        std::fprintf(stderr, "audio_peer: cannot start (error %u)\n", WvAudio_GetLastErr());
        return 1;
    }
    answer("ready");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        unsigned long a = 0, b = 0;
        words >> command >> a >> b;
        if (command == "add") {
            answer("add " + std::to_string(WvAudio_AddSession(static_cast<uint32_t>(a),
                                                              htonl(INADDR_LOOPBACK),
                                                              static_cast<unsigned>(b), socket)));
        } else if (command == "remove") {
            answer("remove " + std::to_string(WvAudio_RemoveSession(static_cast<uint32_t>(a))));
        } else if (command == "mute-capture") {
            answer("mute-capture " + std::to_string(WvAudio_MuteCapture(static_cast<int>(a))));
        } else if (command == "mute-play") {
            answer("mute-play " + std::to_string(WvAudio_MutePlay(static_cast<int>(a))));
        } else if (command == "silence") {
            WvAudio_SetSilence(static_cast<int>(a));
            answer("silence");
        } else if (command == "flow") {
            answer("flow " + std::to_string(WvAudio_Flow()));
        } else if (command == "stop") {
            break;
        } else {
            answer("unknown " + command);
        }
    }
    answer("stop " + std::to_string(WvAudio_MettingStop()));
    return 0;
}
