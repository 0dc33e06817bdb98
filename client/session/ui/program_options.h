// The command line of jov, read before Qt starts (so that --help and a missing desktop are
// answered without a display), and whether there is a desktop to show windows on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace jov::client {

struct ProgramOptions {
    std::optional<uint16_t> tcpPort, udpPort;  // the server's, when not the usual 7000 / 6000
    // The dotted IPv4 address all the client's sockets use (its link, media sockets, file
    // transfer and screen sharing); empty for the machine's own choice.
    std::string localAddress;
    bool help = false;
    bool version = false;
};

struct ParsedProgramOptions {
    std::optional<ProgramOptions> options;
    std::string error;
};

// --server-port PORT, --udp-port PORT, --address A (also as --option=VALUE), --help or -h,
// --version.
ParsedProgramOptions parseProgramOptions(std::span<const std::string> arguments);

std::string programUsage();

// Whether windows can be shown: an X or Wayland display, or a Qt platform chosen outright
// (offscreen, vnc, ...). Each argument is the variable's value, null when unset.
bool hasDesktop(const char* display, const char* waylandDisplay, const char* qtPlatform);

inline constexpr const char* kNoDesktop = "needs a graphical desktop: DISPLAY or WAYLAND_DISPLAY";

}  // namespace jov::client
