// jov-server: the meeting server (TCP 7000, UDP 6000) and its admin commands.
#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/version/version.h"
#include "server/account_store.h"
#include "server/admin_commands.h"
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
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int serve(const ServerOptions& options, AccountStore& store, const std::string& databasePath) {
    raiseFileLimit();
    EventLoop loop;
    // Before any thread starts, so that every thread leaves these signals to the loop.
    StopSignals stopSignals(loop, [&](int signalNumber) {
        writeLogLine("signal " + std::to_string(signalNumber) + ": shutting down");
        loop.quit();
    });
    if (options.demo && !seedDemoAccounts(store, options.demoPassword,
                                          options.fastHash ? HashCost::Fast : HashCost::Interactive,
                                          std::cout, std::cerr)) {
        return 1;
    }
    jov::SystemClock clock;
    MeetingService service(loop, options, store, clock, writeLogLine);
    if (!service.start()) return 1;
    writeLogLine("database " + databasePath + (options.demo ? " (demo mode)" : ""));
    std::cout << "listening on " << options.listenAddress << " tcp " << service.tcpPort() << " udp "
              << service.udpPort() << std::endl;
    loop.run();
    service.stop();
    writeLogLine("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseServerOptions(arguments);
    if (!parsed.options) {
        std::cerr << "jov-server: " << parsed.error << "\n" << serverUsage();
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
    if (!startPasswordHashing()) {
        std::cerr << "jov-server: libsodium cannot start\n";
        return 1;
    }
    try {
        const std::string path = options.databasePath.value_or(
            defaultDatabasePath(options.demo ? "demo.db" : "server.db"));
        AccountStore store(path, writeLogLine);
        if (options.command != ServerOptions::Command::Serve) {
            return runAdminCommand(options, store, std::cin, std::cout, std::cerr);
        }
        return serve(options, store, path);
    } catch (const std::exception& error) {
        std::cerr << "jov-server: " << error.what() << "\n";
        return 1;
    }
}
