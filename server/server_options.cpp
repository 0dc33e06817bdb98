// Parsing the command line of jov-server.
#include "server/server_options.h"

#include "platform/text/number.h"

namespace jov::server {

namespace {

using text::readNumber;

ParsedOptions fail(std::string error) {
    return ParsedOptions{std::nullopt, std::move(error)};
}

}  // namespace

std::string serverUsage() {
    return R"(usage: jov-server [options]                run the meeting server
       jov-server add-user ID NAME [PASSWORD]   add an account (password from stdin if omitted)
       jov-server set-password ID [PASSWORD]    change a password (from stdin if omitted)
       jov-server list-users                    list the accounts
       jov-server seed-load-users N             add N accounts for the load generator

options:
  --listen ADDRESS       IPv4 address to listen on (default 0.0.0.0)
  --tcp-port PORT        TCP port of the protocol (default 7000; 0 picks a free one)
  --udp-port PORT        UDP port of the socket announcements (default 6000; 0 picks one)
  --db PATH              the database (default $XDG_DATA_HOME/jov/server.db, or
                         ~/.local/share/jov/server.db; demo.db in demo mode)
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
The server prints "listening on ADDRESS tcp PORT udp PORT" on stdout once it is ready.
)";
}

ParsedOptions parseServerOptions(std::span<const std::string> arguments) {
    ServerOptions options;
    bool commandSeen = false;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& arg = arguments[k];
        const auto value = [&](std::string& out) {
            if (k + 1 >= arguments.size()) return false;
            out = arguments[++k];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.command = ServerOptions::Command::Help;
        } else if (arg == "--version") {
            options.command = ServerOptions::Command::Version;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--fast-hash") {
            options.fastHash = true;
        } else if (arg == "--listen") {
            if (!value(options.listenAddress)) return fail("--listen needs an address");
        } else if (arg == "--tcp-port" || arg == "--udp-port") {
            uint16_t port = 0;
            if (!value(text) || !readNumber<uint16_t>(text, 0, 65535, port)) {
                return fail(arg + " needs a port number (0 to 65535)");
            }
            (arg == "--tcp-port" ? options.tcpPort : options.udpPort) = port;
        } else if (arg == "--db") {
            if (!value(text) || text.empty()) return fail("--db needs a path");
            options.databasePath = text;
        } else if (arg == "--demo-password") {
            if (!value(options.demoPassword)) return fail("--demo-password needs a password");
        } else if (arg == "--idle-timeout") {
            if (!value(text) || !readNumber(text, 1, 86400, options.idleTimeoutSeconds)) {
                return fail("--idle-timeout needs a number of seconds (1 to 86400)");
            }
        } else if (arg == "--endpoint-wait-ms") {
            if (!value(text) || !readNumber(text, 0, 600000, options.endpointWaitMs)) {
                return fail("--endpoint-wait-ms needs a number of milliseconds");
            }
        } else if (arg == "--max-password-checks") {
            if (!value(text) || !readNumber(text, 1, 100000, options.maxPasswordChecks)) {
                return fail("--max-password-checks needs a number (1 to 100000)");
            }
        } else if (arg == "--state-file") {
            if (!value(text) || text.empty()) return fail("--state-file needs a path");
            options.stateFile = text;
        } else if (arg == "--first-id") {
            if (!value(text) || !readNumber<UserId>(text, 1, kMaxUserId, options.loadFirstId)) {
                return fail("--first-id needs a user ID (1 to 99999999)");
            }
        } else if (arg == "--password") {
            if (!value(options.loadPassword)) return fail("--password needs a password");
        } else if (arg.starts_with("--")) {
            return fail("unknown option " + arg);
        } else if (!commandSeen) {
            commandSeen = true;
            using C = ServerOptions::Command;
            if (arg == "add-user") {
                options.command = C::AddUser;
            } else if (arg == "set-password") {
                options.command = C::SetPassword;
            } else if (arg == "list-users") {
                options.command = C::ListUsers;
            } else if (arg == "seed-load-users") {
                options.command = C::SeedLoadUsers;
            } else {
                return fail("unknown command " + arg);
            }
        } else {
            options.arguments.push_back(arg);
        }
    }
    using C = ServerOptions::Command;
    const size_t count = options.arguments.size();
    if ((options.command == C::AddUser && (count < 2 || count > 3)) ||
        (options.command == C::SetPassword && (count < 1 || count > 2)) ||
        (options.command == C::SeedLoadUsers && count != 1) ||
        ((options.command == C::ListUsers || options.command == C::Serve) && count != 0)) {
        return fail("wrong number of arguments");
    }
    return ParsedOptions{options, {}};
}

}  // namespace jov::server
