// The headless client's command language, one command per line on stdin (UTF-8), so that tests
// and users can drive it step by step. Parsing only; the client carries the commands out.
//
//   create NAME INTRO       apply HOSTID|ROOM        accept [ID]      refuse [ID]
//   invite ID...            sendout ID               candidate ID     choose-host ID|first|cancel
//   leave                   chat TEXT                chatto ID,ID TEXT
//   message ID TEXT         reply ID TEXT            answer TEXT=yes|no
//   speak FILE              mute on|off              dump             quit        help
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::headless {

enum class Verb {
    Create,
    Apply,
    Accept,
    Refuse,
    Invite,
    SendOut,
    Candidate,
    ChooseHost,
    Leave,
    Chat,
    ChatTo,
    Message,
    Reply,
    Answer,
    Speak,
    Mute,
    Dump,
    Quit,
    Help,
};

struct ConsoleCommand {
    Verb verb;
    std::vector<std::string> words;  // IDs, names, the answer rule, the file, on/off
    std::string text;                // chat and message text, the meeting's introduction
    bool operator==(const ConsoleCommand&) const = default;
};

struct ParsedCommand {
    std::optional<ConsoleCommand> command;  // nothing for an empty line or an error
    std::string error;                      // empty for an empty line
};

ParsedCommand parseConsoleCommand(std::string_view line);

// A user ID as typed: 1 to 8 decimal digits, not 0.
bool isUserId(std::string_view word);

std::string consoleHelp();

}  // namespace jov::headless
