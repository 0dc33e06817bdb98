// Parsing the command line and the configuration file of jov-server.
#include "server/server_options.h"

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>

#include "platform/text/number.h"

namespace jov::server {

namespace {

using text::readNumber;

// Builds a result with no options and the given message; every caller returns it at once, so
// parsing stops at the first problem it meets.
ParsedOptions fail(std::string error) {
    return ParsedOptions{std::nullopt, std::move(error)};
}

using Problem = std::optional<std::string>;

// Accepts only what readNumber accepts within 0 to 65535. Zero passes, and the usage text gives 0
// the meaning "pick a free port". The returned text has no option name because the caller puts the
// option or key in front of it.
Problem port(std::string_view text, uint16_t& out) {
    if (readNumber<uint16_t>(text, 0, 65535, out)) return std::nullopt;
    return "needs a port number (0 to 65535)";
}

// Only an empty value is refused. Any other text is stored as it is, and nothing checks whether
// the path exists.
Problem path(std::string_view text, std::optional<std::string>& out) {
    if (text.empty()) return "needs a path";
    out = std::string(text);
    return std::nullopt;
}

// A setting that takes a value, with its name on the command line and, when an administrator
// may put it in the configuration file, its key there.
struct Setting {
    // Compared with a whole argument, so "--db PATH" matches but "--db=PATH" does not and is
    // reported as an unknown option.
    const char* option;
    const char* key;  // nullptr: command line only
    // Writes the parsed value into the options and returns nullopt, or returns a message and
    // leaves the target field untouched in the cases that check before assigning.
    Problem (*apply)(std::string_view value, ServerOptions& options);
};

// The one table used by both the command line and the configuration file, so a key and its option
// always share the same checks and ranges. Entries whose key is nullptr, such as the passwords and
// --config itself, can only come from the command line.
constexpr Setting kSettings[] = {
    {"--listen", "listen",
     [](std::string_view text, ServerOptions& o) -> Problem {
         in_addr address{};
         // Copied into a std::string because inet_pton reads a NUL-terminated C string, and a
         // string_view is not guaranteed to end in one. The parsed address is thrown away and only
         // the text is kept.
         const std::string value(text);
         if (inet_pton(AF_INET, value.c_str(), &address) != 1) {
             return "needs an IPv4 address such as 0.0.0.0 or 127.0.0.1";
         }
         o.listenAddress = value;
         return std::nullopt;
     }},
    {"--tcp-port", "tcp_port",
     [](std::string_view text, ServerOptions& o) { return port(text, o.tcpPort); }},
    {"--udp-port", "udp_port",
     [](std::string_view text, ServerOptions& o) { return port(text, o.udpPort); }},
    {"--db", "database",
     [](std::string_view text, ServerOptions& o) { return path(text, o.databasePath); }},
    {"--idle-timeout", "idle_timeout",
     [](std::string_view text, ServerOptions& o) -> Problem {
         // The lower bound of 1 rules out a zero timeout; 86400 is one day in seconds.
         if (readNumber(text, 1, 86400, o.idleTimeoutSeconds)) return std::nullopt;
         return "needs a number of seconds (1 to 86400)";
     }},
    {"--endpoint-wait-ms", "endpoint_wait_ms",
     [](std::string_view text, ServerOptions& o) -> Problem {
         if (readNumber(text, 0, 600000, o.endpointWaitMs)) return std::nullopt;
         return "needs a number of milliseconds (0 to 600000)";
     }},
    {"--max-password-checks", "max_password_checks",
     [](std::string_view text, ServerOptions& o) -> Problem {
         if (readNumber(text, 1, 100000, o.maxPasswordChecks)) return std::nullopt;
         return "needs a number (1 to 100000)";
     }},
    {"--admin-port", "admin_port",
     [](std::string_view text, ServerOptions& o) -> Problem {
         // Parsed into a local first, so a bad value leaves adminPort as it was. Assigning to the
         // optional engages it, which is what turns the HTTP endpoint on; an engaged 0 means a
         // free port.
         uint16_t value = 0;
         if (const Problem problem = port(text, value)) return problem;
         o.adminPort = value;
         return std::nullopt;
     }},
    {"--log-level", "log_level",
     [](std::string_view text, ServerOptions& o) -> Problem {
         // An empty result means the text is not one of the level names that logLevelFrom knows.
         const auto level = logLevelFrom(text);
         if (!level) return "needs error, warning, info or debug";
         o.logLevel = *level;
         return std::nullopt;
     }},
    {"--demo-password", nullptr,
     [](std::string_view text, ServerOptions& o) -> Problem {
         // Any text is accepted here, the empty string included.
         o.demoPassword = std::string(text);
         return std::nullopt;
     }},
    {"--state-file", nullptr,
     [](std::string_view text, ServerOptions& o) { return path(text, o.stateFile); }},
    {"--first-id", nullptr,
     [](std::string_view text, ServerOptions& o) -> Problem {
         // The range is 1 to kMaxUserId; zero is refused.
         if (readNumber<UserId>(text, 1, kMaxUserId, o.loadFirstId)) return std::nullopt;
         return "needs a user ID (1 to 99999999)";
     }},
    {"--password", nullptr,
     [](std::string_view text, ServerOptions& o) -> Problem {
         o.loadPassword = std::string(text);
         return std::nullopt;
     }},
    {"--config", nullptr,
     [](std::string_view text, ServerOptions& o) {
         // Sets readConfig again, which undoes an earlier --no-config, so whichever of the two
         // comes later wins.
         o.readConfig = true;
         return path(text, o.configPath);
     }},
};

// Linear search that returns the first entry whose option (byKey false) or file key (byKey true)
// equals the name. Entries with a nullptr key are skipped in key mode, so for example "database"
// and "--db" find the same entry, while "demo_password" finds nothing.
const Setting* settingNamed(std::string_view name, bool byKey) {
    for (const Setting& setting : kSettings) {
        const char* own = byKey ? setting.key : setting.option;
        if (own && name == own) return &setting;
    }
    return nullptr;
}

struct CommandName {
    const char* name;
    ServerOptions::Command command;
    // Inclusive bounds on the count of words that follow the command name.
    size_t fewest, most;  // arguments
};
// For example, "add-user 5 Ann" gives two arguments, within 2 to 3, so the password is left out
// and, as the usage says, read from stdin.
constexpr CommandName kCommands[] = {
    {"add-user", ServerOptions::Command::AddUser, 2, 3},
    {"set-password", ServerOptions::Command::SetPassword, 1, 2},
    {"set-name", ServerOptions::Command::SetName, 2, 2},
    {"delete-user", ServerOptions::Command::DeleteUser, 1, 1},
    {"list-users", ServerOptions::Command::ListUsers, 0, 0},
    {"seed-load-users", ServerOptions::Command::SeedLoadUsers, 1, 1},
    {"backup", ServerOptions::Command::Backup, 1, 1},
    {"list-online", ServerOptions::Command::ListOnline, 0, 0},
    {"stats", ServerOptions::Command::Stats, 0, 0},
};

}  // namespace

// Fixed text; the options, keys and commands it lists have to be kept in step with kSettings and
// kCommands by hand.
std::string serverUsage() {
    return R"(usage: jov-server [options]                run the meeting server
       jov-server add-user ID NAME [PASSWORD]   add an account (password from stdin if omitted)
       jov-server set-password ID [PASSWORD]    change a password (from stdin if omitted)
       jov-server set-name ID NAME              change an account's name
       jov-server delete-user ID                delete an account and the messages kept for it
       jov-server list-users                    list the accounts
       jov-server seed-load-users N             add N accounts for the load generator
       jov-server backup FILE                   copy the database to FILE (safe while serving)
       jov-server list-online                   who is online (asks the running server)
       jov-server stats                         the running server's figures

options:
  --config FILE          read settings from FILE (default /etc/jov/server.conf if it
                         exists); options on the command line win over the file
  --no-config            read no configuration file
  --listen ADDRESS       IPv4 address to listen on (default 0.0.0.0)
  --tcp-port PORT        TCP port of the protocol (default 7000; 0 picks a free one)
  --udp-port PORT        UDP port of the socket announcements (default 6000; 0 picks one)
  --db PATH              the database (default $XDG_DATA_HOME/jov/server.db, or
                         ~/.local/share/jov/server.db; demo.db in demo mode)
  --admin-port PORT      serve /health, /metrics and /online over HTTP on 127.0.0.1:PORT
                         (off unless given; 0 picks a free one); list-online and stats
                         ask this port
  --log-level LEVEL      error, warning, info (default) or debug
  --demo                 demo mode: add the demo accounts if missing and print them
  --demo-password PW     the demo accounts' password (default "demo")
  --idle-timeout SEC     disconnect a client silent for this long (default 60)
  --endpoint-wait-ms MS  how long media endpoints wait for announcements (default 6000)
  --max-password-checks N  logins waiting for their password check at once; more are
                         refused at once (default 256)
  --state-file PATH      write who is online and in which meeting after every change
                         (for tests and debugging)
  --fast-hash            hash new passwords at the minimum cost: for test accounts only
  --first-id ID          seed-load-users: the first ID (default 90000001)
  --password PW          seed-load-users: the password of every load account (default "load")
  --help                 this text
  --version              the version of this build

configuration file keys (KEY = VALUE, '#' starts a comment line): listen, tcp_port, udp_port,
database, admin_port, log_level, idle_timeout, endpoint_wait_ms, max_password_checks.
SIGHUP re-reads log_level, idle_timeout and max_password_checks; the others need a restart.
The server prints "listening on ADDRESS tcp PORT udp PORT" on stdout once it is ready.
)";
}

// One left-to-right pass on top of `base`. Each setting overwrites whatever was there before, so a
// later option beats an earlier one, and the command line beats the values loaded from the file.
ParsedOptions parseServerOptions(std::span<const std::string> arguments, ServerOptions base) {
    ServerOptions options = std::move(base);
    const CommandName* command = nullptr;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& arg = arguments[k];
        // These only set options.command, and the loop continues. Whichever of --help, --version
        // or a command word comes last decides the command, and the argument count check still
        // runs for a command word.
        if (arg == "--help" || arg == "-h") {
            options.command = ServerOptions::Command::Help;
        } else if (arg == "--version") {
            options.command = ServerOptions::Command::Version;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--fast-hash") {
            options.fastHash = true;
        } else if (arg == "--no-config") {
            options.configPath.reset();
            options.readConfig = false;
        } else if (const Setting* setting = settingNamed(arg, false)) {
            // The value is always the next word, even one starting with "--". For example, "--db
            // --demo" stores "--demo" as the database path.
            if (k + 1 >= arguments.size()) return fail(arg + " needs a value");
            // ++k consumes the value, so the loop does not look at it again.
            if (const Problem problem = setting->apply(arguments[++k], options)) {
                return fail(arg + " " + *problem);
            }
        } else if (arg.starts_with("--")) {
            return fail("unknown option " + arg);
        } else if (!command) {
            for (const CommandName& known : kCommands) {
                // There is no break, but the names are distinct, so at most one entry matches.
                if (arg == known.name) command = &known;
            }
            if (!command) return fail("unknown command " + arg);
            options.command = command->command;
        } else {
            options.arguments.push_back(arg);
        }
    }
    // Counted after the loop, so arguments and options can appear in any order.
    const size_t count = options.arguments.size();
    if (command && (count < command->fewest || count > command->most)) {
        return fail(std::string("wrong number of arguments for ") + command->name);
    }
    // Serving, which is the state when no command word was given, takes no positional arguments.
    if (!command && count != 0) return fail("wrong number of arguments");
    return ParsedOptions{options, {}};
}

// Collects every error instead of stopping at the first, and applies the entries in file order, so
// a key that appears twice ends with its last valid value. Entries are applied even when other
// lines are bad; loadServerOptions discards the options in that case.
std::vector<std::string> applyConfigEntries(const ConfigText& config, const std::string& fileName,
                                            ServerOptions& options) {
    std::vector<std::string> errors;
    for (const std::string& error : config.errors)
        errors.push_back(fileName + ":" + error.substr(5));
    for (const ConfigEntry& entry : config.entries) {
        // For example "/etc/jov/server.conf:12: ", so each message starts with the file and the
        // entry's line.
        const std::string where = fileName + ":" + std::to_string(entry.line) + ": ";
        const Setting* setting = settingNamed(entry.key, true);
        if (!setting) {
            errors.push_back(where + "unknown key " + entry.key);
        } else if (const Problem problem = setting->apply(entry.value, options)) {
            // The quoted value is cut to 60 characters so a long line cannot swamp the message,
            // for example: tcp_port needs a port number (0 to 65535) (not "70000").
            errors.push_back(where + entry.key + " " + *problem + " (not \"" +
                             entry.value.substr(0, 60) + "\")");
        }
    }
    return errors;
}

ParsedOptions loadServerOptions(std::span<const std::string> arguments,
                                const std::string& defaultConfigPath) {
    // The command line alone first: it says which file to read, and its own mistakes come
    // before the file's.
    ParsedOptions alone = parseServerOptions(arguments);
    // Command-line errors are returned before any file is touched.
    if (!alone.options) return alone;
    // Looks for the literal word anywhere in the arguments. If a --config FILE came after it,
    // configPath is set, and that file is read below anyway.
    const bool noConfig =
        std::find(arguments.begin(), arguments.end(), "--no-config") != arguments.end();
    std::optional<std::string> file = alone.options->configPath;
    // The default file is considered only when neither --config nor --no-config leaves a path to
    // use.
    if (!file && !noConfig) {
        // An existing default file that cannot be read is an error, not a silent default.
        std::error_code unknown;  // a folder we may not look into: as if there were no file
        if (std::filesystem::exists(defaultConfigPath, unknown)) file = defaultConfigPath;
    }
    // With no file, the first parse, which applied the command line over the built-in defaults, is
    // the final result.
    if (!file) return alone;

    std::ifstream in(*file, std::ios::binary);
    if (!in) return fail("cannot read the configuration file " + *file);
    std::string text;
    // Reads one byte more than the limit so that an oversized file can be told apart from one of
    // exactly the limit. With a limit of 100, for example, getting 101 bytes means too large.
    text.resize(kMaxConfigBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount gives the bytes actually read, so a short file shrinks the buffer to its true length.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxConfigBytes) return fail(*file + ": larger than a configuration file");

    // Starts from the built-in defaults rather than from the first parse, so the file's values go
    // under the command line, not over it.
    ServerOptions base;
    const std::vector<std::string> errors = applyConfigEntries(splitConfigText(text), *file, base);
    if (!errors.empty()) {
        std::string joined;
        // One message per line, newline-separated, with no trailing newline.
        for (const std::string& error : errors) joined += (joined.empty() ? "" : "\n") + error;
        return fail(joined);
    }
    // Records the file actually read, whether named with --config or found as the default.
    base.configPath = file;
    // Applies the whole command line again, this time over the file's values, which is how the
    // command line wins.
    return parseServerOptions(arguments, std::move(base));
}

}  // namespace jov::server
