// Parsing the command line of jov-headless.
#include "client/headless/headless_options.h"

#include <arpa/inet.h>

#include "client/headless/console_commands.h"
#include "platform/camera/camera.h"
#include "platform/text/number.h"

namespace jov::headless {

namespace {

using text::readNumber;

// Only the three exact lowercase words are recognised; anything else, such as "Accept" or "yes",
// gives nullopt, which the caller turns into an error naming the option.
std::optional<AutoAnswer> readAutoAnswer(const std::string& text) {
    if (text == "ask") return AutoAnswer::Ask;
    if (text == "accept") return AutoAnswer::Accept;
    if (text == "refuse") return AutoAnswer::Refuse;
    return std::nullopt;
}

// Every error path returns through here, so a result carries either options with an empty error or
// no options with the message.
ParsedOptions fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

// The option text is followed by the console commands' own help, so one usage text covers both the
// command line and stdin.
std::string headlessUsage() {
    return R"(usage: jov-headless --user ID --password PW [options]

The meeting client without a window: it logs in, takes part in meetings as told by its options
and by commands on stdin, speaks and records through WAV files, and prints what happens in UTF-8.

login:
  --server ADDRESS         the meeting server (default 127.0.0.1)
  --port PORT              its TCP port (default 7000)
  --udp-port PORT          its UDP port for the socket announcements (default 6000)
  --address A              the dotted IPv4 address all of this client's sockets use
                           (clients on one machine take one loopback address each)
  --user ID                the user number (1 to 99999999)
  --password PW            the password; given again, each one is tried after a refusal
in the meeting (each done once, when it becomes possible):
  --create NAME            create a meeting (with --intro TEXT, default: the name)
  --intro TEXT
  --apply HOSTID|ROOM      apply to a room
  --invite ID[,ID...]      invite these users once hosting
  --candidate ID           name this member the candidate host once he is in the meeting
  --chat TEXT              say this to the whole meeting once someone else is in it
  --chat-to ID[,ID]:TEXT   say this to chosen members once they are in it
  --stay SECONDS           leave and end this long after the start-up ("ready")
answers:
  --applications ask|accept|refuse   applications to my meeting (default ask: use commands)
  --invitations ask|accept|refuse    invitations to other meetings (default ask)
  --choose-host ID|first|cancel      who takes my meeting over when I accept an invitation
                                     without a candidate (default first)
  --answer TEXT=yes|no     questions containing TEXT are answered so (default: yes, OK)
  --no-read-messages       close the unread-message notice at login without reading
sound (the speech engine's virtual devices; never the sound card unless JOV_AUDIO_* say so):
  --speak FILE             the microphone plays this WAV (8 kHz 16-bit mono) once the first
                           member is wired; silence before and after
  --record FILE            everything the speaker plays goes into this WAV file
video (the video engine draws each member's pictures, which are watched, not shown):
  --camera SETTING         the camera, as JOV_CAMERA takes it: none (the default unless
                           JOV_CAMERA is set), v4l2, synthetic[:WxH[@FPS]] or y4m:PATH
  --no-camera              no camera (--camera none); the members' pictures still arrive
  --video-out DIR          what each pane shows goes to DIR: per member (the own preview
                           under the own number) ID.txt gets "frame N captured MS shown MS" per
                           picture (the synthetic camera's frame number and capture time, and
                           when it was shown, on the monotonic millisecond clock; "frame ?" for
                           other pictures) and ID.png the last picture (at most twice a second)
settings:
  --data-dir DIR           keep the message board's files in DIR/log as the window client does
                           (the correspondents in wordslist, one file per correspondent); without
                           it nothing is stored
  --media-ports FIRST|any  where the search for the 16 UDP ports starts (default 6100); any:
                           free ports chosen by the system (tests)
  --timer-scale F          every timer runs F times its period (tests and demos: 0.1)
  --no-commands            do not read commands from stdin
  --version                the version of this build

Not here: file transfer and screen sharing (their calls do nothing), the tray.
Exit status: 0 after quitting, 1 when the server closed the connection, 2 for bad options,
3 when the login did not succeed.
)" + consoleHelp();
}

// Single pass, left to right, stopping at the first problem. A repeated option overwrites the
// earlier value, except --password, --chat, --chat-to and --answer, which accumulate in order.
// Cross-option rules are checked after the loop, so the order of options never matters to them.
ParsedOptions parseHeadlessOptions(std::span<const std::string> arguments) {
    HeadlessOptions o;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& arg = arguments[k];
        std::string value;
        // Consumes the following argument into `value` by advancing k, so the loop resumes after
        // it; false only when the option is the last argument.
        const auto next = [&] {
            if (k + 1 >= arguments.size()) return false;
            value = arguments[++k];
            return true;
        };
        // The value-less flags must be tested before the `!next()` branch below, or each would
        // swallow the argument after it as its value.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--no-read-messages") {
            o.readMessages = false;
        } else if (arg == "--no-commands") {
            o.commands = false;
        } else if (arg == "--no-camera") {
            o.camera = "none";
        } else if (!next()) {
            return fail(arg.starts_with("--") ? arg + " needs a value"
                                              : "unexpected argument " + arg);
        } else if (arg == "--server") {
            o.server = value;
        } else if (arg == "--port" || arg == "--udp-port") {
            uint16_t port = 0;
            // Port 0 is outside the accepted range, so a parsed port is never 0.
            if (!readNumber<uint16_t>(value, 1, 65535, port))
                return fail(arg + " needs a port (1 to 65535)");
            (arg == "--port" ? o.tcpPort : o.udpPort) = port;
        } else if (arg == "--user") {
            // o.user stays 0 when --user is absent; since 0 is outside 1 to 99999999, the check
            // after the loop can use it to detect the missing option.
            if (!readNumber<int64_t>(value, 1, 99999999, o.user)) {
                return fail("--user needs a user number (1 to 99999999)");
            }
        } else if (arg == "--password") {
            // The order given is kept: per the usage text, each password is tried after the
            // previous one is refused.
            o.passwords.push_back(value);
        } else if (arg == "--create") {
            o.createName = value;
        } else if (arg == "--intro") {
            o.createIntroduction = value;
        } else if (arg == "--apply") {
            o.applyTo = value;
        } else if (arg == "--invite" || arg == "--candidate") {
            // The console's own invite parser is reused, so "--invite 5,7" is read as the command
            // "invite 5,7" and the same IDs are accepted here as on stdin; --candidate must yield
            // exactly one ID.
            const auto parsed = parseConsoleCommand("invite " + value);
            if (!parsed.command || (arg == "--candidate" && parsed.command->words.size() != 1)) {
                return fail(arg + " needs user IDs");
            }
            if (arg == "--invite") {
                o.invite = parsed.command->words;
            } else {
                o.candidate = parsed.command->words.front();
            }
        } else if (arg == "--chat") {
            // An empty recipient list stands for the whole meeting, as opposed to --chat-to's
            // chosen members.
            o.chat.push_back({{}, value});
        } else if (arg == "--chat-to") {
            // Splits at the first colon only, so the text may itself contain colons: "12,34:hi:
            // there" becomes "chatto 12,34 hi: there". Without a colon the default ParsedCommand
            // has no command and the option fails.
            const size_t colon = value.find(':');
            const auto parsed = colon == std::string::npos
                                    ? ParsedCommand{}
                                    : parseConsoleCommand("chatto " + value.substr(0, colon) + " " +
                                                          value.substr(colon + 1));
            if (!parsed.command) return fail("--chat-to needs ID[,ID]:TEXT");
            o.chat.push_back({parsed.command->words, parsed.command->text});
        } else if (arg == "--stay") {
            double seconds = 0;
            // Fractions are allowed, from 0 up to 86400 seconds (one day).
            if (!readNumber(value, 0.0, 86400.0, seconds)) return fail("--stay needs seconds");
            o.staySeconds = seconds;
        } else if (arg == "--applications" || arg == "--invitations") {
            const auto answer = readAutoAnswer(value);
            if (!answer) return fail(arg + " needs ask, accept or refuse");
            (arg == "--applications" ? o.applications : o.invitations) = *answer;
        } else if (arg == "--choose-host") {
            // Besides the two keywords, only what isUserId accepts is kept; the text is stored
            // unconverted.
            if (value != "first" && value != "cancel" && !isUserId(value)) {
                return fail("--choose-host needs a user ID, first or cancel");
            }
            o.chooseHost = value;
        } else if (arg == "--answer") {
            // A successful parse is taken to give TEXT as the first word and the answer as the
            // second; any answer other than "yes" is stored as false.
            const auto parsed = parseConsoleCommand("answer " + value);
            if (!parsed.command) return fail("--answer needs TEXT=yes|no");
            o.answers.push_back({parsed.command->words[0], parsed.command->words[1] == "yes"});
        } else if (arg == "--speak") {
            o.speak = value;
        } else if (arg == "--record") {
            o.record = value;
        } else if (arg == "--camera") {
            // The setting is only validated here; the original text is kept for the camera layer
            // to parse again.
            if (!camera::parseCameraSetting(value.c_str())) {
                return fail("--camera needs none, v4l2, synthetic[:WxH[@FPS]] or y4m:PATH");
            }
            o.camera = value;
        } else if (arg == "--video-out") {
            o.videoOut = value;
        } else if (arg == "--data-dir") {
            o.dataDirectory = value;
        } else if (arg == "--media-ports") {
            if (value == "any") {
                // Zero at both ends means the system picks free ports.
                o.mediaPorts.first = o.mediaPorts.last = 0;
            } else {
                int first = 0;
                // The upper bound leaves room for the media sockets above `first`. The search
                // range ends 900 ports higher, capped at 65535: 6100 gives 6100 to 7000.
                if (!readNumber(value, 1, 65535 - protocol::kMediaSocketCount, first)) {
                    return fail("--media-ports needs a port or any");
                }
                o.mediaPorts.first = first;
                o.mediaPorts.last = std::min(65535, first + 900);
            }
        } else if (arg == "--address") {
            // inet_pton returns 1 only for a well-formed dotted IPv4 address; the parsed form is
            // discarded and the text is stored.
            in_addr dotted{};
            if (::inet_pton(AF_INET, value.c_str(), &dotted) != 1) {
                return fail("--address needs a dotted IPv4 address such as 127.0.0.2");
            }
            o.mediaPorts.localAddress = value;
        } else if (arg == "--timer-scale") {
            // The factor must lie between 0.001 and 100, so it is never zero or negative.
            if (!readNumber(value, 0.001, 100.0, o.timerScale)) {
                return fail("--timer-scale needs a factor (0.001 to 100)");
            }
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Help and version return before the required-option checks, so "--help" alone succeeds
    // without --user or --password.
    if (o.help || o.version) return {o, {}};
    // The sentinel 0 from the --user branch means the option was never given.
    if (o.user == 0) return fail("--user is needed");
    if (o.passwords.empty()) return fail("--password is needed");
    // Checked after the loop, so "--intro X --create Y" is accepted just like the reverse order.
    if (o.createIntroduction && !o.createName) return fail("--intro goes with --create");
    if (o.createName && o.applyTo) return fail("--create and --apply exclude each other");
    return {o, {}};
}

}  // namespace jov::headless
