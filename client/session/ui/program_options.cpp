// Reading jov's command line.
#include "client/session/ui/program_options.h"

#include "platform/text/number.h"

namespace jov::client {

namespace {

ParsedProgramOptions fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

bool filled(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string programUsage() {
    return R"(usage: jov [options]

The window client of the JOV meeting system: log in to a meeting server, hold or join meetings,
see and hear the members, chat and leave messages.

  --server-port PORT   the server's TCP port (default 7000)
  --udp-port PORT      the server's UDP port for the socket announcements (default 6000)
  -h, --help           this text

Devices: JOV_CAMERA (unset: the V4L2 cameras; none, synthetic[:WxH[@FPS]], y4m:PATH),
JOV_AUDIO_INPUT and JOV_AUDIO_OUTPUT (unset: the sound card; null, wav:PATH).
)";
}

ParsedProgramOptions parseProgramOptions(std::span<const std::string> arguments) {
    ProgramOptions o;
    for (size_t k = 0; k < arguments.size(); ++k) {
        std::string name = arguments[k];
        std::optional<std::string> value;
        if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name != "--server-port" && name != "--udp-port") {
            return fail(name.starts_with("-") ? "unknown option " + name
                                              : "unexpected argument " + name);
        }
        if (!value) {
            if (k + 1 >= arguments.size()) return fail(name + " needs a port");
            value = arguments[++k];
        }
        const auto port = text::readNumber<uint16_t>(*value, 1, 65535);
        if (!port) return fail(name + " needs a port (1 to 65535)");
        (name == "--server-port" ? o.tcpPort : o.udpPort) = *port;
    }
    return {o, {}};
}

bool hasDesktop(const char* display, const char* waylandDisplay, const char* qtPlatform) {
    return filled(display) || filled(waylandDisplay) || filled(qtPlatform);
}

}  // namespace jov::client
