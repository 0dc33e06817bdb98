// jov-server: the meeting server (TCP 7000, UDP 6000) and its admin commands.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/version/version.h"
#include "server/account_store.h"
#include "server/admin_client.h"
#include "server/admin_commands.h"
#include "server/admin_endpoint.h"
#include "server/admin_pages.h"
#include "server/data_location.h"
#include "server/event_loop.h"
#include "server/log_text.h"
#include "server/meeting_service.h"
#include "server/password_hash.h"
#include "server/server_options.h"
#include "server/stop_signals.h"

namespace {

using namespace jov::server;

// Every client holds a socket: allow as many open files as the system lets this user have.
void raiseFileLimit() {
    rlimit limit{};
    // Only the soft limit is raised, to the hard one; a failure is ignored and the server runs
    // with the old limit.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// SIGHUP: the configuration file and the command line again; what can change while clients
// are connected changes, the rest waits for a restart and says so.
void reload(std::span<const std::string> arguments, ServerOptions& running,
            MeetingService& service) {
    // The same arguments kept from startup are parsed again, so the configuration file is reread
    // from the path they name.
    const ParsedOptions fresh = loadServerOptions(arguments);
    // A file that fails to parse leaves every running setting as it was.
    if (!fresh.options) {
        writeLogLine(LogLevel::Error, "reload: nothing changed: " + fresh.error);
        return;
    }
    const ServerOptions& next = *fresh.options;
    std::vector<std::string> changed, needRestart;
    // Works for plain and optional fields alike through !=; an unset admin port that becomes set
    // counts as changed.
    const auto note = [](std::vector<std::string>& list, const char* key, const auto& before,
                         const auto& after) {
        if (before != after) list.push_back(key);
    };
    note(changed, "log_level", running.logLevel, next.logLevel);
    note(changed, "idle_timeout", running.idleTimeoutSeconds, next.idleTimeoutSeconds);
    note(changed, "max_password_checks", running.maxPasswordChecks, next.maxPasswordChecks);
    note(needRestart, "listen", running.listenAddress, next.listenAddress);
    note(needRestart, "tcp_port", running.tcpPort, next.tcpPort);
    note(needRestart, "udp_port", running.udpPort, next.udpPort);
    note(needRestart, "database", running.databasePath, next.databasePath);
    note(needRestart, "admin_port", running.adminPort, next.adminPort);
    note(needRestart, "endpoint_wait_ms", running.endpointWaitMs, next.endpointWaitMs);
    // The service gets the new idle timeout and check bound before anything is logged.
    service.reload(next.idleTimeoutSeconds, next.maxPasswordChecks);
    // The summary is written at the more talkative of the two levels, so that a change to a
    // quieter level is still reported.
    setLogLevel(std::max(running.logLevel, next.logLevel));
    // Only the three settings that apply live are copied; the others keep their startup values, so
    // each later reload warns about them again until a restart.
    running.logLevel = next.logLevel;
    running.idleTimeoutSeconds = next.idleTimeoutSeconds;
    running.maxPasswordChecks = next.maxPasswordChecks;
    std::string line = "reload: ";
    if (changed.empty()) line += "nothing to change";
    // For example, a changed log level and idle timeout give "reload: log_level, idle_timeout now
    // debug, 60 s, 10 checks".
    for (size_t k = 0; k < changed.size(); ++k) line += (k ? ", " : "") + changed[k];
    if (!changed.empty()) {
        line += " now " + std::string(logLevelName(running.logLevel)) + ", " +
                std::to_string(running.idleTimeoutSeconds) + " s, " +
                std::to_string(running.maxPasswordChecks) + " checks";
    }
    writeLogLine(line);
    for (const std::string& key : needRestart) {
        writeLogLine(LogLevel::Warning, "reload: " + key + " changes only with a restart");
    }
    // Only after the summary and warnings are written does the new level take effect.
    setLogLevel(running.logLevel);
}

int serve(std::span<const std::string> arguments, ServerOptions options, AccountStore& store,
          const std::string& databasePath) {
    raiseFileLimit();
    EventLoop loop;
    // Stays null until the service has started, so a SIGHUP arriving earlier is ignored instead of
    // reaching a service that does not exist.
    MeetingService* running = nullptr;
    // Before any thread starts, so that every thread leaves these signals to the loop.
    StopSignals signals(
        loop,
        [&](int signalNumber) {
            writeLogLine("signal " + std::to_string(signalNumber) + ": shutting down");
            // quit() only sets a flag, so run() returns after the current turn ends, and shutdown
            // continues below on the loop's thread.
            loop.quit();
        },
        [&] {
            if (running) reload(arguments, options, *running);
        });
    // Demo accounts are added before the service opens its ports; if seeding fails, the server
    // exits with 1 and never listens.
    if (options.demo && !seedDemoAccounts(store, options.demoPassword,
                                          options.fastHash ? HashCost::Fast : HashCost::Interactive,
                                          std::cout, std::cerr)) {
        return 1;
    }
    jov::SystemClock clock;
    MeetingService service(loop, options, store, clock,
                           [](const std::string& line) { writeLogLine(line); });
    if (!service.start()) return 1;
    // Set only once start() has succeeded, so reload never sees a half-started service.
    running = &service;
    std::optional<AdminEndpoint> admin;
    if (options.adminPort) {
        // The endpoint exists only when an admin port is configured, and its pages get the start
        // time taken here.
        admin.emplace(loop, adminPages(service, store, std::chrono::steady_clock::now()),
                      [](const std::string& line) { writeLogLine(LogLevel::Error, line); });
        if (!admin->start(*options.adminPort)) return 1;
        // Before the "listening" line: whoever waits for that line can read this one too.
        std::cout << "admin endpoint on 127.0.0.1 port " << admin->port() << std::endl;
    }
    writeLogLine("database " + databasePath + (options.demo ? " (demo mode)" : "") +
                 (options.configPath ? ", settings from " + *options.configPath : ""));
    // Printed last before the loop runs, once both ports and the admin endpoint are open.
    std::cout << "listening on " << options.listenAddress << " tcp " << service.tcpPort() << " udp "
              << service.udpPort() << std::endl;
    loop.run();
    // Teardown runs in reverse: the endpoint goes first, then reload is cut off, then the service
    // stops.
    admin.reset();
    running = nullptr;
    service.stop();
    writeLogLine("stopped");
    return 0;
}

// list-online and stats: ask the running server.
int askRunningServer(const ServerOptions& options) {
    // Exit code 2 means the invocation cannot work as given; 1 means a failure while trying.
    if (!options.adminPort) {
        std::cerr << "jov-server: no admin port: set admin_port in the configuration file or "
                     "give --admin-port\n";
        return 2;
    }
    const bool online = options.command == ServerOptions::Command::ListOnline;
    std::string error;
    // list-online reads /online; the only other command that reaches here, stats, reads /metrics.
    const auto reply = fetchAdminPage(*options.adminPort, online ? "/online" : "/metrics", error);
    // An answer other than 200 is a failure just like no answer, and its status is reported.
    if (!reply || reply->status != 200) {
        std::cerr << "jov-server: "
                  << (reply ? "the admin endpoint answered " + std::to_string(reply->status)
                            : error)
                  << "\n";
        return 1;
    }
    std::cout << (online ? reply->body : metricSamples(reply->body));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is left out; the same list is kept for reloads.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = loadServerOptions(arguments);
    if (!parsed.options) {
        std::cerr << "jov-server: " << parsed.error << "\n"
                  << "run \"jov-server --help\" for the options and the configuration keys\n";
        return 2;
    }
    const ServerOptions& options = *parsed.options;
    if (options.command == ServerOptions::Command::Help) {
        std::cout << serverUsage();
        return 0;
    }
    if (options.command == ServerOptions::Command::Version) {
        std::cout << "jov-server " << jov::kBuildVersion << "\n";
        return 0;
    }
    // Set before any command runs, so the log lines of admin commands and of serving follow the
    // chosen level.
    setLogLevel(options.logLevel);
    if (options.command == ServerOptions::Command::ListOnline ||
        options.command == ServerOptions::Command::Stats) {
        return askRunningServer(options);
    }
    // Hashing is started before the store opens, because both admin commands and serving may hash
    // passwords.
    if (!startPasswordHashing()) {
        std::cerr << "jov-server: libsodium cannot start\n";
        return 1;
    }
    try {
        // Without a configured path, the file name depends on demo mode, so demo accounts never
        // mix with the real database.
        const std::string path = options.databasePath.value_or(
            defaultDatabasePath(options.demo ? "demo.db" : "server.db"));
        // The store may start a thread: it must leave the loop's signals to the loop.
        if (options.command == ServerOptions::Command::Serve) blockStopSignals();
        AccountStore store(path,
                           [](const std::string& line) { writeLogLine(LogLevel::Error, line); });
        if (options.command != ServerOptions::Command::Serve) {
            return runAdminCommand(options, store, std::cin, std::cout, std::cerr);
        }
        return serve(arguments, options, store, path);
    } catch (const std::exception& error) {
        // Any exception from opening the store, from an admin command or from serving ends here
        // with exit code 1.
        std::cerr << "jov-server: " << error.what() << "\n";
        return 1;
    }
}
