// jov-load: a load generator for the meeting server (protocol only, no media). Either starts
// its own jov-server (with load accounts in a temporary database) or drives a running one, and
// reports round-trip latencies, lost commands and the server's CPU time and peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process/child_process.h"
#include "tools/load/load_run.h"
#include "tools/load/process_usage.h"

namespace {

using namespace jov::load;

const char* const kUsage = R"(usage: jov-load [options]
  --server PROGRAM      start this jov-server on loopback with load accounts in a temporary
                        database (default: build/bin/jov-server beside jov-load)
  --connect HOST:PORT   drive a running server instead (its accounts from seed-load-users)
  --udp-port PORT       its UDP port (with --connect; default 6000)
  --server-pid PID      its process, for CPU and memory figures (with --connect)
  --users N             clients (default 1000)
  --first-id ID         the first load account (default 90000001)
  --password PW         the load accounts' password (default "load")
  --meeting-size M      people per meeting (default 8)
  --chat-seconds S      how long the clients chat (default 20)
  --chat-interval MS    each client's time between chat lines (default 2000)
  --list-interval MS    each client's time between member-list requests (default 5000)
  --phase-timeout S     give up when logging in or joining takes longer (default 120)
  --server-log PATH     keep the started server's log there
  --check               exit 1 unless everyone logged in and joined and nothing was lost
)";

using namespace std::chrono_literals;
using jov::process::ChildOptions;
using jov::process::ChildProcess;
using jov::process::Output;

// Room for every client socket in this process.
void raiseFileLimit(int users) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // One descriptor per client plus 256 spare; only the soft limit is raised, and never above the
    // hard limit, so with 1000 users it becomes 1256 if the hard limit allows.
    const rlim_t wanted = static_cast<rlim_t>(users) + 256;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// p50 and p99 are nearest-rank values; a record with no samples prints zeros.
void printLatency(const char* what, const LatencyRecord& record) {
    std::printf("  %-34s n=%-7zu p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, record.count(),
                record.percentile(0.50), record.percentile(0.99), record.max());
}

}  // namespace

int main(int argc, char** argv) {
    LoadSettings settings;
    // The default server sits beside this program's path as it was invoked, so a build tree works
    // without installing anything.
    std::string serverProgram =
        (std::filesystem::path(argv[0]).parent_path() / "jov-server").string();
    std::optional<pid_t> serverPid;
    bool spawn = true;
    bool check = false;
    std::string serverLog = "/dev/null";
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // Consumes the next argument as the option's value; an option given last exits with status
        // 2 and the usage.
        const auto value = [&]() -> std::string {
            if (k + 1 >= argc) {
                std::cerr << "jov-load: " << arg << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++k];
        };
        if (arg == "--server") {
            serverProgram = value();
        } else if (arg == "--connect") {
            const std::string target = value();
            // Splits at the last colon; the host part must be a dotted IPv4 address, which the
            // load run checks when it starts.
            const size_t colon = target.rfind(':');
            settings.host = target.substr(0, colon);
            settings.tcpPort = static_cast<uint16_t>(std::stoi(target.substr(colon + 1)));
            spawn = false;
        } else if (arg == "--udp-port") {
            settings.udpPort = static_cast<uint16_t>(std::stoi(value()));
        } else if (arg == "--server-pid") {
            serverPid = std::stoi(value());
        } else if (arg == "--users") {
            settings.users = std::stoi(value());
        } else if (arg == "--first-id") {
            settings.firstId = static_cast<uint32_t>(std::stoul(value()));
        } else if (arg == "--password") {
            settings.password = value();
        } else if (arg == "--meeting-size") {
            settings.meetingSize = std::stoi(value());
        } else if (arg == "--chat-seconds") {
            settings.chatSeconds = std::stoi(value());
        } else if (arg == "--chat-interval") {
            settings.chatIntervalMs = std::stoi(value());
        } else if (arg == "--list-interval") {
            settings.memberListIntervalMs = std::stoi(value());
        } else if (arg == "--phase-timeout") {
            settings.phaseTimeoutSeconds = std::stoi(value());
        } else if (arg == "--server-log") {
            serverLog = value();
        } else if (arg == "--check") {
            check = true;
        } else {
            // Any unknown option prints the usage on stdout, and only --help exits with 0.
            std::cout << kUsage;
            return arg == "--help" ? 0 : 2;
        }
    }
    // The intervals are later used as divisors when first chat and list times are spread, so
    // values below 1 are refused here.
    if (settings.users < 1 || settings.meetingSize < 2 || settings.meetingSize > 8 ||
        settings.chatIntervalMs < 1 || settings.memberListIntervalMs < 1 ||
        settings.phaseTimeoutSeconds < 1) {
        std::cerr << "jov-load: users >= 1, meeting size 2 to 8, intervals >= 1 ms, phase "
                     "timeout >= 1 s\n";
        return 2;
    }
    raiseFileLimit(settings.users);

    std::string directory;
    std::optional<ChildProcess> server;
    if (spawn) {
        char pattern[] = "/tmp/jov-load-XXXXXX";
        // A private directory holds the throwaway database; it is removed once the started server
        // has stopped.
        directory = mkdtemp(pattern);
        const std::string db = directory + "/server.db";
        try {
            ChildOptions seeding;
            // --no-config: an installed service's configuration is not this server's.
            seeding.arguments = {serverProgram,
                                 "--no-config",
                                 "--db",
                                 db,
                                 "seed-load-users",
                                 std::to_string(settings.users),
                                 "--first-id",
                                 std::to_string(settings.firstId),
                                 "--password",
                                 settings.password};
            seeding.output = Output::parentStream();
            seeding.error = Output::nowhere();
            // The accounts are seeded by a separate blocking run of the same program before the
            // server starts; anything but exit status 0 within ten minutes stops jov-load with
            // status 1.
            ChildProcess seeder(std::move(seeding));
            // Generous: the largest count with cheap hashes takes well under this.
            const auto seeded = seeder.wait(10min);
            if (seeded != 0) {
                std::cerr << "jov-load: cannot seed the load accounts with " << serverProgram
                          << "\n";
                return 1;
            }
            // Port 0 for TCP and UDP lets the system pick free ports, so runs cannot collide over
            // ports; the real numbers are read back from the server's output.
            ChildOptions serving;
            // Every load client logs in at once, and the load accounts' hashes are cheap: the
            // queue of password checks may hold them all rather than refuse the burst's tail.
            serving.arguments = {serverProgram,
                                 "--no-config",
                                 "--db",
                                 db,
                                 "--listen",
                                 "127.0.0.1",
                                 "--tcp-port",
                                 "0",
                                 "--udp-port",
                                 "0",
                                 "--max-password-checks",
                                 std::to_string(std::max(settings.users, 256))};
            // stderr goes to the chosen log, which is /dev/null unless --server-log is given.
            serving.error = Output::file(serverLog, true);
            server.emplace(std::move(serving));
        } catch (const std::runtime_error& error) {
            std::cerr << "jov-load: " << error.what() << "\n";
            return 1;
        }
        unsigned tcp = 0, udp = 0;
        // The server must print a line like "listening on ADDRESS tcp P udp Q" within 30 s, where
        // %*s skips the address; if no such line arrives, tcp stays 0 and the run stops with
        // status 1.
        if (const auto line = server->readLineStartingWith("listening on ", 30s)) {
            std::sscanf(line->c_str(), "listening on %*s tcp %u udp %u", &tcp, &udp);
        }
        if (tcp == 0) {
            std::cerr << "jov-load: the server did not start\n";
            return 1;
        }
        settings.tcpPort = static_cast<uint16_t>(tcp);
        settings.udpPort = static_cast<uint16_t>(udp);
        // The started server is measured exactly as a process named by --server-pid would be.
        serverPid = server->pid();
    }

    std::printf("jov-load: %d users in meetings of %d, chat every %d ms for %d s\n", settings.users,
                settings.meetingSize, settings.chatIntervalMs, settings.chatSeconds);
    std::map<std::string, ProcessUsage> usageAt;
    std::map<std::string, std::chrono::steady_clock::time_point> timeAt;
    std::vector<std::string> phases;
    // Each phase callback records the order of phases, the time each began and, when a server
    // process is known, its CPU and memory at that moment; consecutive snapshots make the
    // per-phase table below.
    const LoadReport report = runLoad(settings, [&](const std::string& phase) {
        phases.push_back(phase);
        timeAt[phase] = std::chrono::steady_clock::now();
        if (serverPid) {
            if (const auto usage = readProcessUsage(*serverPid)) usageAt[phase] = *usage;
        }
    });

    std::printf("\nclients: %d connected, %d logged in, %d meetings, %d members joined%s\n",
                report.connected, report.loggedIn, report.meetingsOpened, report.membersJoined,
                report.timedOut ? "  (TIMED OUT)" : "");
    std::printf("latency:\n");
    printLatency("login (11 -> 11)", report.login);
    printLatency("join (31 -> 33/35 -> 31 -> 24 -> 87)", report.joining);
    printLatency("chat line to each other member", report.chat);
    printLatency("member list (24 -> 24)", report.memberList);
    // One delivery is expected per other member of the sender's meeting; duplicates are counted
    // apart, so they do not hide losses.
    const long lostChats = report.chatsExpected - report.chatsReceived;
    const long lostLists = report.memberListsSent - report.memberListsAnswered;
    std::printf(
        "commands: %ld chat lines sent, %ld deliveries expected, %ld lost, %ld duplicated; "
        "%ld member lists asked, %ld unanswered\n",
        report.chatsSent, report.chatsExpected, lostChats, report.chatDuplicates,
        report.memberListsSent, lostLists);
    std::printf(
        "errors: %ld refusals, %ld unreadable, %ld links closed by the server, %ld connection "
        "attempts made again\n",
        report.refusals, report.protocolErrors, report.closedByServer, report.connectRetries);
    if (const auto own = readProcessUsage(getpid())) {
        std::printf("jov-load itself: %.2f s CPU\n", own->cpuSeconds);
    }
    // A row covers one phase up to the start of the next and appears only when both snapshots
    // exist; for example 3 s of CPU over 10 s of wall time prints 30 % of one core.
    if (serverPid && usageAt.count("connect") && usageAt.count("done")) {
        std::printf("server (pid %d):\n", *serverPid);
        for (size_t k = 0; k + 1 < phases.size(); ++k) {
            const auto& from = phases[k];
            const auto& to = phases[k + 1];
            if (!usageAt.count(from) || !usageAt.count(to)) continue;
            const double cpu = usageAt[to].cpuSeconds - usageAt[from].cpuSeconds;
            const double wall = std::chrono::duration<double>(timeAt[to] - timeAt[from]).count();
            std::printf("  %-9s %6.1f s wall, %6.2f s CPU (%5.1f %% of one core)\n", from.c_str(),
                        wall, cpu, wall > 0 ? 100 * cpu / wall : 0.0);
        }
        // Memory comes from the "done" snapshot, taken before the load run closes its client
        // sockets.
        std::printf("  resident memory %ld kB now, %ld kB at peak\n", usageAt["done"].residentKb,
                    usageAt["done"].peakResidentKb);
    }
    // Only a server this program started is stopped, with 30 s allowed, and its database directory
    // is removed afterwards.
    if (server) {
        const int code = server->stop(30s);
        std::filesystem::remove_all(directory);
        if (code != 0) std::printf("the server exited with %d\n", code);
    }
    // Hosts open meetings instead of joining, so the expected joins are users minus meetings: 1000
    // users in meetings of 8 open 125 meetings, leaving 875 joins.
    const bool complete = !report.timedOut && report.loggedIn == settings.users &&
                          report.membersJoined == settings.users - report.meetingsOpened &&
                          lostChats == 0 && lostLists == 0 && report.protocolErrors == 0 &&
                          report.closedByServer == 0 && report.refusals == 0;
    std::printf("%s\n", complete ? "complete: no lost command" : "INCOMPLETE");
    // Without --check the exit status is 0 even when the run was incomplete.
    return check && !complete ? 1 : 0;
}
