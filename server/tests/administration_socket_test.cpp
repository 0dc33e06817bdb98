// Administering the real server: the admin endpoint read by a real Prometheus parser and by
// list-online and stats, a backup taken while clients chat, set-name and delete-user, and
// SIGHUP re-reading the configuration file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "client/session/protocol/protocol.h"
#include "platform/process/child_process.h"
#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/account_store.h"
#include "server/admin_client.h"
#include "server/testing/protocol_client.h"
#include "server/testing/server_process.h"

namespace jov::server::testing {
namespace {

namespace proto = jov::protocol;
// Account ids that log in with "pw" on a --demo server.
constexpr int A = 10001, B = 10002, C = 10003;

// The protocol carries text in GBK, so strings written in UTF-8 are converted first.
std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

// Demo accounts, fast hashing and the password "pw" that enter() uses. Extra arguments are
// appended after these defaults.
std::unique_ptr<ServerProcess> demoServer(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"--demo", "--fast-hash", "--demo-password", "pw"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ServerProcess>(arguments);
}

// Reads the admin port from the greeting line. It gives 0 when that line is absent, which the
// tests assert against.
uint16_t adminPortOf(const ServerProcess& server) {
    unsigned port = 0;
    const size_t at = server.greeting().find("admin endpoint on 127.0.0.1 port ");
    if (at != std::string::npos) {
        std::sscanf(server.greeting().c_str() + at, "admin endpoint on 127.0.0.1 port %u", &port);
    }
    return static_cast<uint16_t>(port);
}

// Logs in as `id` and expects the answer to start with "11/", the login-accepted code.
std::unique_ptr<ProtocolClient> enter(const ServerProcess& server, int id) {
    auto client = std::make_unique<ProtocolClient>(server.tcpPort());
    EXPECT_TRUE(client->logIn(id, "pw").starts_with("11/"));
    return client;
}

// Sends `request` to the admin endpoint on a plain socket and returns all it answers.
std::string exchange(uint16_t port, const std::string& request) {
    // A plain socket lets the test send malformed or oversized heads exactly as written.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A 20 s receive timeout makes a server that never closes fail the test instead of hanging it.
    const timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
        char buffer[4096];
        ssize_t got = 0;
        // Reads until the server closes the connection (recv returns 0), fails, or times out.
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return answer;
}

// The samples of a metrics text as Python's prometheus_client reads them ("name{labels}" ->
// value); nothing when that parser is not installed.
std::optional<std::map<std::string, double>> parsedByPrometheusClient(const std::string& text) {
    // Prints one line per sample as "name{k=v,...} value", with the labels sorted and unquoted.
    // The +Inf bucket therefore reads jov_command_seconds_bucket{le=+Inf}.
    const char* script =
        "import sys\n"
        "from prometheus_client.parser import text_string_to_metric_families\n"
        "for family in text_string_to_metric_families(sys.stdin.read()):\n"
        "    for s in family.samples:\n"
        "        labels = ','.join(k + '=' + v for k, v in sorted(s.labels.items()))\n"
        "        print(s.name + ('{' + labels + '}' if labels else ''), repr(float(s.value)))\n";
    process::ChildOptions options;
    options.arguments = {"/usr/bin/python3", "-c", script};
    options.input = process::Input::pipe;
    // Standard error is merged into the output so the missing-module message can be recognised
    // below.
    options.error = process::Output::sameAsStandardOutput();
    if (!std::filesystem::exists("/usr/bin/python3")) return std::nullopt;
    process::ChildProcess python(std::move(options));
    python.write(text);
    python.closeInput();
    const std::string output = python.readAll(60s);
    // A wait that times out counts as a failed run through value_or(1).
    if (python.wait(10s).value_or(1) != 0) {
        if (output.find("No module named 'prometheus_client'") != std::string::npos) {
            return std::nullopt;
        }
        ADD_FAILURE() << "the Prometheus parser refused the text:\n" << output << "\n" << text;
        // The failure is already recorded. An empty map, rather than nullopt, keeps the caller
        // from skipping the test.
        return std::map<std::string, double>{};
    }
    std::map<std::string, double> samples;
    char name[256];
    double value = 0;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        // %255s stops at the first space, which the script prints only between name and value.
        // Lines that do not give both fields are ignored.
        if (std::sscanf(output.c_str() + start, "%255s %lf", name, &value) == 2) {
            samples[name] = value;
        }
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return samples;
}

// Fetches a page, checks its status, and returns the body, or an empty string when the fetch
// failed.
std::string get(uint16_t port, const std::string& path, int expectedStatus = 200) {
    std::string error;
    const auto reply = fetchAdminPage(port, path, error);
    EXPECT_TRUE(reply) << error;
    if (!reply) return {};
    EXPECT_EQ(reply->status, expectedStatus) << path;
    return reply->body;
}

TEST(Administration, TheEndpointTellsHealthFiguresAndWhoIsOnline) {
    // Port 0 lets the server pick the admin port, which it then prints in its greeting.
    const auto server = demoServer({"--admin-port", "0"});
    const uint16_t port = adminPortOf(*server);
    ASSERT_NE(port, 0) << server->greeting();
    auto a = enter(*server, A);
    auto b = enter(*server, B);
    // Drains what the logins brought, so the next line read is the answer to the create command.
    a->drain();
    a->send(proto::createMeeting(G("张伟"), "Weekly", "intro"));
    ASSERT_EQ(a->next(), "150");
    // C is not logged in, so this message is stored and jov_messages_stored reads 1.
    a->send(proto::leaveMessage(std::to_string(C), G("明天见")));
    a->drain();
    // A wrong password for C makes the one refused login. Waiting for its answer below makes sure
    // it is counted before the metrics are read.
    ProtocolClient wrong(server->tcpPort());
    wrong.send(proto::login(C, "not-pw", ""));
    ASSERT_TRUE(wrong.next());
    // A local client that connects and says nothing holds up no one.
    ProtocolClient silent(port);

    EXPECT_EQ(get(port, "/health"), "ok\n");
    const std::string metrics = get(port, "/metrics");
    const auto samples = parsedByPrometheusClient(metrics);
    if (!samples) {
        GTEST_SKIP() << "python3-prometheus-client is missing (scripts/install-deps installs it)";
    }
    EXPECT_EQ(samples->at("jov_users_online"), 2);
    // Three connections: a, b and wrong on the protocol port. The silent client is on the admin
    // port.
    EXPECT_EQ(samples->at("jov_connections"), 3);
    EXPECT_EQ(samples->at("jov_meetings"), 1);
    EXPECT_EQ(samples->at("jov_messages_stored"), 1);
    EXPECT_EQ(samples->at("jov_logins_refused_total"), 1);
    EXPECT_GE(samples->at("jov_command_seconds_count"), 3);  // the lists, 9, 50
    // The histogram is cumulative, so the +Inf bucket equals the total count.
    EXPECT_EQ(samples->at("jov_command_seconds_bucket{le=+Inf}"),
              samples->at("jov_command_seconds_count"));
    EXPECT_GE(samples->at("jov_queued_bytes"), 0);

    // /online gives one line per user: the id, the name in UTF-8, and for a host the name of his
    // meeting.
    EXPECT_EQ(get(port, "/online"), "10001 张伟 host of \"Weekly\"\n10002 王芳\n");
    get(port, "/nothing-here", 404);

    const std::string portText = std::to_string(port);
    const AdminResult online =
        ServerProcess::admin(server->databasePath(), {"--admin-port", portText, "list-online"});
    EXPECT_EQ(online.exitCode, 0);
    EXPECT_EQ(online.output, "10001 张伟 host of \"Weekly\"\n10002 王芳\n");
    const AdminResult stats =
        ServerProcess::admin(server->databasePath(), {"--admin-port", portText, "stats"});
    EXPECT_EQ(stats.exitCode, 0);
    EXPECT_NE(stats.output.find("jov_users_online 2\n"), std::string::npos) << stats.output;
    EXPECT_EQ(stats.output.find("# "), std::string::npos);
    // Without --admin-port the stats command exits with 2 and names admin_port in its message.
    const AdminResult noPort = ServerProcess::admin(server->databasePath(), {"stats"});
    EXPECT_EQ(noPort.exitCode, 2);
    EXPECT_NE(noPort.output.find("admin_port"), std::string::npos);
}

TEST(Administration, TheEndpointAnswersBadRequestsAndOnlyOnLoopback) {
    const auto server = demoServer({"--admin-port", "0"});
    const uint16_t port = adminPortOf(*server);
    struct Case {
        std::string request;
        const char* statusLine;
    };
    // 5000 bytes with no line end go past the head limit, so they get 431. HEAD gets the status
    // line of GET.
    const Case cases[] = {
        {"POST /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 "},
        {"GET metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
        {"GET /" + std::string(5000, 'x'), "HTTP/1.1 431 "},
        {"HEAD /health HTTP/1.1\r\n\r\n", "HTTP/1.1 200 "},
    };
    for (const Case& c : cases) {
        const std::string answer = exchange(port, c.request);
        EXPECT_TRUE(answer.starts_with(c.statusLine)) << c.request.substr(0, 30) << ": " << answer;
    }
    // The endpoint is bound to 127.0.0.1 whatever the protocol listens on.
    std::ifstream tcp("/proc/net/tcp");
    std::string table((std::istreambuf_iterator<char>(tcp)), std::istreambuf_iterator<char>());
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X 00000000:0000 0A", port);
    EXPECT_NE(table.find(local), std::string::npos);
}

TEST(Administration, ABackupTakenWhileClientsChatHoldsEveryAccountAndMessage) {
    const auto server = demoServer();
    const std::string db = server->databasePath();
    // Adds 300 accounts numbered from 20001. With the demo accounts this makes the 304 counted
    // below.
    ASSERT_EQ(ServerProcess::admin(db, {"--first-id", "20001", "seed-load-users", "300"}).exitCode,
              0);
    auto a = enter(*server, A);
    auto b = enter(*server, B);
    a->drain();
    a->send(proto::createMeeting(G("张伟"), "M", "intro"));
    ASSERT_EQ(a->next(), "150");

    const std::string directory = std::filesystem::path(db).parent_path();
    const std::string copy = directory + "/copy.db";
    std::atomic<bool> done{false};
    AdminResult backup{};
    // The backup runs on another thread so the clients keep writing while it is taken.
    std::thread admin([&] {
        backup = ServerProcess::admin(db, {"backup", copy});
        done = true;
    });
    // Stored messages are written to the database while the copy is taken.
    int sent = 0;
    // Keeps chatting until the backup has finished and at least 20 rounds have run. Each round
    // stores two messages: a sends to a seeded user picked by sent % 300, and b sends to C.
    while (!done || sent < 20) {
        a->send(
            proto::leaveMessage(std::to_string(20001 + sent % 300), "m" + std::to_string(sent)));
        b->send(proto::leaveMessage(std::to_string(C), "to C " + std::to_string(sent)));
        a->drain();
        ++sent;
    }
    admin.join();
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    // The copy must grant nothing to other users.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // The live database is opened next to the running server to compare the two.
    AccountStore live(db);
    AccountStore copied(copy);
    EXPECT_EQ(copied.listAccounts(), live.listAccounts());
    EXPECT_EQ(copied.listAccounts().size(), 304u);
    ASSERT_TRUE(copied.findAccount(A));
    EXPECT_FALSE(copied.findAccount(A)->passwordHash.empty());
    // The copy is one moment of the live database: its messages are the first ones stored.
    const auto liveToC = live.oldestMessages(C, 1000);
    const auto copiedToC = copied.oldestMessages(C, 1000);
    ASSERT_LE(copiedToC.size(), liveToC.size());
    for (size_t k = 0; k < copiedToC.size(); ++k) EXPECT_EQ(copiedToC[k], liveToC[k]);

    // With the clients quiet, a second backup is the database, message for message.
    a->drain();
    b->drain();
    ASSERT_EQ(ServerProcess::admin(db, {"backup", copy}).exitCode, 0);
    AccountStore again(copy);
    EXPECT_EQ(again.countAllMessages(), live.countAllMessages());
    EXPECT_EQ(again.oldestMessages(C, 1000), live.oldestMessages(C, 1000));
    EXPECT_EQ(again.oldestMessages(20001, 1000), live.oldestMessages(20001, 1000));

    // A destination in a directory that does not exist makes the backup exit with 1 and a message
    // starting "backup: ".
    const AdminResult nowhere = ServerProcess::admin(db, {"backup", directory + "/no/such/x.db"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.output.find("backup: "), std::string::npos);
}

TEST(Administration, SetNameAndDeleteUserChangeTheAccounts) {
    // No --demo: the only accounts are those the cases add.
    ServerProcess server({"--fast-hash"});
    const std::string db = server.databasePath();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;
    };
    // The cases run in order and build on one another; 10010 is deleted once, then reported
    // missing. Seven Chinese characters make 14 GBK bytes, over the limit of 10. Bad input exits
    // with 2 and an unknown user with 1.
    const Case cases[] = {
        {{"--fast-hash", "add-user", "10009", "周杰", "pw"}, 0, "added user 10009"},
        {{"--fast-hash", "add-user", "10010", "吴霞", "pw"}, 0, "added user 10010"},
        {{"set-name", "10009", "周杰伦"}, 0, "name of user 10009 is now 周杰伦"},
        {{"set-name", "10009", "名字太长了太长"}, 2, "longer than 10"},
        {{"set-name", "4242", "x"}, 1, "no user 4242"},
        {{"set-name", "x", "y"}, 2, "1 to 99999999"},
        {{"delete-user", "10010"}, 0, "deleted user 10010"},
        {{"delete-user", "10010"}, 1, "no user 10010"},
        {{"list-users"}, 0, "10009 周杰伦\n"},
    };
    for (const Case& c : cases) {
        const AdminResult result = ServerProcess::admin(db, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    }
    EXPECT_EQ(ServerProcess::admin(db, {"list-users"}).output, "10009 周杰伦\n");
    // The new name is what the server answers a login with; the deleted account logs in no more.
    ProtocolClient z(server.tcpPort());
    // The login answer is "11/" followed by the name right-justified in 10 GBK bytes, so 3 + 10 =
    // 13 characters are compared.
    EXPECT_EQ(z.logIn(10009, "pw").substr(0, 13), "11/" + text::rightJustify(G("周杰伦"), 10));
    ProtocolClient gone(server.tcpPort());
    gone.send(proto::login(10010, "pw", ""));
    // The deleted account gets no login-accepted answer, whether the server answers at all or not.
    EXPECT_FALSE(gone.next().value_or("").starts_with("11/"));
}

TEST(Administration, SighupRereadsWhatCanChangeAndKeepsTheRest) {
    // The process id in the name keeps test runs in parallel from sharing a directory.
    const std::string directory =
        std::filesystem::temp_directory_path() / ("jov-hup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string config = directory + "/server.conf";
    std::ofstream(config) << "idle_timeout = 60\nlog_level = info\n";
    auto server = demoServer({"--config", config});
    auto a = enter(*server, A);

    // Polls the server's stderr at most 300 times at 20 ms (6 s) for `text`.
    const auto waitForLog = [&](const std::string& text) {
        for (int k = 0; k < 300 && server->log().find(text) == std::string::npos; ++k) {
            std::this_thread::sleep_for(20ms);
        }
        return server->log().find(text) != std::string::npos;
    };
    // Two settings that reload, one that needs a restart, and tcp_port, which the command line
    // overrides.
    std::ofstream(config, std::ios::trunc)
        << "idle_timeout = 2\nlog_level = warning\nendpoint_wait_ms = 100\ntcp_port = 1234\n";
    ASSERT_EQ(::kill(server->pid(), SIGHUP), 0);
    EXPECT_TRUE(waitForLog("reload: log_level, idle_timeout now warning, 2 s")) << server->log();
    EXPECT_TRUE(waitForLog("warning: reload: endpoint_wait_ms changes only with a restart"));
    // The command line (here --tcp-port 0) still wins over the file.
    EXPECT_EQ(server->log().find("reload: tcp_port"), std::string::npos);
    // The new time-out applies to the client already connected, and the server keeps serving.
    EXPECT_TRUE(a->closedByServer(20s));
    auto b = enter(*server, B);

    std::ofstream(config, std::ios::trunc) << "idle_timeout = none\n";
    ASSERT_EQ(::kill(server->pid(), SIGHUP), 0);
    EXPECT_TRUE(waitForLog(config + ":1: idle_timeout needs"));
    EXPECT_TRUE(waitForLog("reload: nothing changed")) << server->log();
    // A SIGTERM stop after the reloads still ends with exit code 0.
    EXPECT_EQ(server->stop(), 0);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace jov::server::testing
