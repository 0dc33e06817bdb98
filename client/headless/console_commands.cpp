// Parsing the headless client's commands.
#include "client/headless/console_commands.h"

#include <algorithm>
#include <map>

namespace jov::headless {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The first word and the rest (trimmed).
std::pair<std::string_view, std::string_view> splitWord(std::string_view s) {
    s = trim(s);
    size_t end = 0;
    while (end < s.size() && !isSpace(s[end])) ++end;
    return {s.substr(0, end), trim(s.substr(end))};
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    for (auto [word, rest] = splitWord(s); !word.empty(); std::tie(word, rest) = splitWord(rest)) {
        out.emplace_back(word);
    }
    return out;
}

// IDs separated by commas and/or spaces.
std::vector<std::string> idList(std::string_view s) {
    std::string spaced(s);
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    return words(spaced);
}

ParsedCommand fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

ParsedCommand ok(Verb verb, std::vector<std::string> w = {}, std::string text = {}) {
    return {ConsoleCommand{verb, std::move(w), std::move(text)}, {}};
}

bool allIds(const std::vector<std::string>& ids) {
    return !ids.empty() && std::all_of(ids.begin(), ids.end(), isUserId);
}

}  // namespace

bool isUserId(std::string_view word) {
    return !word.empty() && word.size() <= 8 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           word.find_first_not_of('0') != std::string_view::npos;
}

ParsedCommand parseConsoleCommand(std::string_view line) {
    const auto [verb, rest] = splitWord(line);
    if (verb.empty() || verb.front() == '#') return {std::nullopt, {}};
    const std::vector<std::string> args = words(rest);

    if (verb == "create") {
        const auto [name, introduction] = splitWord(rest);
        if (name.empty() || introduction.empty())
            return fail("create needs a name and an introduction");
        return ok(Verb::Create, {std::string(name)}, std::string(introduction));
    }
    if (verb == "apply") {
        if (args.size() != 1) return fail("apply needs a host ID or a room name");
        return ok(Verb::Apply, args);
    }
    if (verb == "accept" || verb == "refuse") {
        if (args.size() > 1 || (args.size() == 1 && !isUserId(args[0]))) {
            return fail(std::string(verb) + " takes at most one user ID");
        }
        return ok(verb == "accept" ? Verb::Accept : Verb::Refuse, args);
    }
    if (verb == "invite") {
        const auto ids = idList(rest);
        if (!allIds(ids)) return fail("invite needs user IDs");
        return ok(Verb::Invite, ids);
    }
    if (verb == "sendout" || verb == "candidate") {
        if (args.size() != 1 || !isUserId(args[0]))
            return fail(std::string(verb) + " needs a user ID");
        return ok(verb == "sendout" ? Verb::SendOut : Verb::Candidate, args);
    }
    if (verb == "choose-host") {
        if (args.size() != 1 || !(isUserId(args[0]) || args[0] == "first" || args[0] == "cancel")) {
            return fail("choose-host needs a user ID, first or cancel");
        }
        return ok(Verb::ChooseHost, args);
    }
    if (verb == "chat") {
        if (rest.empty()) return fail("chat needs a text");
        return ok(Verb::Chat, {}, std::string(rest));
    }
    if (verb == "chatto" || verb == "message" || verb == "reply") {
        const auto [to, text] = splitWord(rest);
        const auto ids = idList(to);
        const bool several = verb == "chatto";
        if (!allIds(ids) || (!several && ids.size() != 1) || text.empty()) {
            return fail(std::string(verb) +
                        (several ? " needs IDs (ID,ID) and a text" : " needs an ID and a text"));
        }
        const Verb v = verb == "chatto"    ? Verb::ChatTo
                       : verb == "message" ? Verb::Message
                                           : Verb::Reply;
        return ok(v, ids, std::string(text));
    }
    if (verb == "answer") {
        const size_t equals = rest.rfind('=');
        if (equals == std::string_view::npos || equals == 0)
            return fail("answer needs TEXT=yes|no");
        const std::string_view answer = rest.substr(equals + 1);
        if (answer != "yes" && answer != "no") return fail("answer needs TEXT=yes|no");
        return ok(Verb::Answer, {std::string(rest.substr(0, equals)), std::string(answer)});
    }
    if (verb == "speak") {
        if (rest.empty()) return fail("speak needs a WAV file");
        return ok(Verb::Speak, {std::string(rest)});
    }
    if (verb == "mute") {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
            return fail("mute needs on or off");
        return ok(Verb::Mute, args);
    }
    static const std::map<std::string_view, Verb> kBare = {
        {"leave", Verb::Leave}, {"dump", Verb::Dump}, {"quit", Verb::Quit}, {"help", Verb::Help}};
    if (const auto it = kBare.find(verb); it != kBare.end()) {
        if (!args.empty()) return fail(std::string(verb) + " takes no arguments");
        return ok(it->second);
    }
    return fail("unknown command " + std::string(verb) + " (help lists them)");
}

std::string consoleHelp() {
    return R"(commands (one per line, UTF-8):
  create NAME INTRO        create a meeting (once the start-up lock has passed: "ready")
  apply HOSTID|ROOM        apply to the room of that host, or with that name
  accept [ID]              accept the newest unanswered application or invitation (from ID)
  refuse [ID]              refuse it
  invite ID [ID...]        invite online users (host)
  sendout ID               send a member out (host)
  candidate ID             name the candidate host (host)
  choose-host ID|first|cancel   the answer of the choose-host dialog from now on
  leave                    leave the meeting
  chat TEXT                a line to the whole meeting
  chatto ID,ID TEXT        a line to chosen members
  message ID TEXT          leave a message for an online user
  reply ID TEXT            answer the last message from ID (stored if he is offline)
  answer TEXT=yes|no       answer questions containing TEXT so from now on (default yes)
  speak FILE               the microphone plays this WAV file (8 kHz, 16-bit, mono) now
  mute on|off              the microphone button
  dump                     print the tables, role and host as one JSON line
  quit                     the exit button: leave and end
)";
}

}  // namespace jov::headless
