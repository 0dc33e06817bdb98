// Reading jov's command line.
#include "client/session/ui/program_options.h"

#include <arpa/inet.h>

#include "platform/text/number.h"

namespace jov::client {

namespace {

ParsedProgramOptions fail(std::string error) {
    // No options together with the error text, which main prints before exiting with status 2.
    return {std::nullopt, std::move(error)};
}

bool filled(const char* value) {
    // A null pointer and an empty value both count as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string programUsage() {
    return R"(usage: jov [options]

The window client of the JOV meeting system: log in to a meeting server, hold or join meetings,
see and hear the members, chat and leave messages.

  --server-port PORT   the server's TCP port (default 7000)
  --udp-port PORT      the server's UDP port for the socket announcements (default 6000)
  --address A          the dotted IPv4 address all of this client's sockets use; several
                       clients on one machine take one loopback address each (127.0.0.N)
  -h, --help           this text
  --version            the version of this build

Devices: JOV_CAMERA (unset: the V4L2 cameras; none, synthetic[:WxH[@FPS]], y4m:PATH),
JOV_AUDIO_INPUT and JOV_AUDIO_OUTPUT (unset: the sound card; null, wav:PATH).
)";
}

ParsedProgramOptions parseProgramOptions(std::span<const std::string> arguments) {
    ProgramOptions o;
    for (size_t k = 0; k < arguments.size(); ++k) {
        std::string name = arguments[k];
        std::optional<std::string> value;
        // Only "--" names are split at '=': "--udp-port=6001" gives name "--udp-port" and value
        // "6001"; "-h=x" stays one unknown name.
        if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // Help and version only set flags and parsing goes on, so a bad argument later still makes
        // the whole line fail.
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--version") {
            o.version = true;
            continue;
        }
        if (name != "--server-port" && name != "--udp-port" && name != "--address") {
            return fail(name.starts_with("-") ? "unknown option " + name
                                              : "unexpected argument " + name);
        }
        const bool address = name == "--address";
        if (!value) {
            // The value is taken from the next argument, which is then skipped; an option at the
            // very end fails.
            if (k + 1 >= arguments.size())
                return fail(name + (address ? " needs an address" : " needs a port"));
            value = arguments[++k];
        }
        if (address) {
            in_addr dotted{};
            // inet_pton returns 1 only for a complete dotted IPv4 address.
            if (::inet_pton(AF_INET, value->c_str(), &dotted) != 1) {
                return fail("--address needs a dotted IPv4 address such as 127.0.0.2");
            }
            o.localAddress = *value;
            continue;
        }
        // Port 0 and anything above 65535 are refused.
        const auto port = text::readNumber<uint16_t>(*value, 1, 65535);
        if (!port) return fail(name + " needs a port (1 to 65535)");
        (name == "--server-port" ? o.tcpPort : o.udpPort) = *port;
    }
    return {o, {}};
}

bool hasDesktop(const char* display, const char* waylandDisplay, const char* qtPlatform) {
    // Any one set, non-empty variable is enough.
    return filled(display) || filled(waylandDisplay) || filled(qtPlatform);
}

}  // namespace jov::client
