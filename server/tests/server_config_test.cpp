// The configuration file and the command line: every key with good and bad values, the errors
// an administrator sees (file:line: what), and which source wins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/config_file.h"
#include "server/log_text.h"
#include "server/server_options.h"

namespace jov::server {
namespace {

// Splits the text into entries and applies them under the file name "server.conf". Every expected
// error below therefore starts with that name and a line number counted from 1. The returned
// vector is empty when every entry was accepted.
std::vector<std::string> applyText(const std::string& text, ServerOptions& options) {
    return applyConfigEntries(splitConfigText(text), "server.conf", options);
}

// Each case is the whole text of one file. With an empty error, the text must be accepted, and the
// check, if there is one, must hold on the resulting options. Otherwise exactly one error is
// expected, and it only has to contain the fragment. So a case like "not \"9O\"" pins just the
// quoted bad value and not the start of the message.
TEST(ServerConfig, EveryKeyTakesItsValuesAndRefusesOthersWithFileAndLine) {
    struct Case {
        const char* text;
        const char* error;  // "" for none
        // Null for the error cases, and for accepted texts where nothing needs inspecting.
        bool (*check)(const ServerOptions&);
    };
    const Case cases[] = {
        {"listen = 127.0.0.1", "",
         [](const ServerOptions& o) { return o.listenAddress == "127.0.0.1"; }},
        {"listen = localhost", "server.conf:1: listen needs an IPv4 address", nullptr},
        {"tcp_port=7010", "", [](const ServerOptions& o) { return o.tcpPort == 7010; }},
        {"tcp_port = 70000",
         "server.conf:1: tcp_port needs a port number (0 to 65535) (not \"70000\")", nullptr},
        {"udp_port = -1", "server.conf:1: udp_port needs a port number", nullptr},
        {"\t udp_port =\t6010  \r", "", [](const ServerOptions& o) { return o.udpPort == 6010; }},
        {"database = /var/lib/jov/server.db", "",
         [](const ServerOptions& o) { return o.databasePath == "/var/lib/jov/server.db"; }},
        {"database =", "server.conf:1: database needs a path", nullptr},
        {"idle_timeout = 90", "",
         [](const ServerOptions& o) { return o.idleTimeoutSeconds == 90; }},
        {"idle_timeout = 0", "server.conf:1: idle_timeout needs a number of seconds (1 to 86400)",
         nullptr},
        {"idle_timeout = 9O", "not \"9O\"", nullptr},
        {"endpoint_wait_ms = 2500", "",
         [](const ServerOptions& o) { return o.endpointWaitMs == 2500; }},
        {"max_password_checks = 32", "",
         [](const ServerOptions& o) { return o.maxPasswordChecks == 32; }},
        {"max_password_checks = 0", "server.conf:1: max_password_checks needs a number", nullptr},
        {"admin_port = 7080", "", [](const ServerOptions& o) { return o.adminPort == 7080; }},
        {"admin_port = http", "server.conf:1: admin_port needs a port number", nullptr},
        {"log_level = debug", "",
         [](const ServerOptions& o) { return o.logLevel == LogLevel::Debug; }},
        {"log_level = loud", "server.conf:1: log_level needs error, warning, info or debug",
         nullptr},
        {"# a comment = not a setting\n\n   # indented comment", "",
         [](const ServerOptions& o) { return o.tcpPort == 7000 && !o.adminPort; }},
        {"\n\ntcp_port 7000", "server.conf:3: expected \"key = value\"", nullptr},
        {"= 7000", "server.conf:1: a value without a key", nullptr},
        {"TCP_PORT = 7000", "server.conf:1: \"TCP_PORT\" is not a key", nullptr},
        {"tcp-port = 7000", "server.conf:1: \"tcp-port\" is not a key", nullptr},
        {"colour = blue", "server.conf:1: unknown key colour", nullptr},
        {"state_file = /tmp/x", "server.conf:1: unknown key state_file", nullptr},  // tests only
        {"tcp_port = 1\ntcp_port = 2", "server.conf:2: tcp_port is set twice (first on line 1)",
         nullptr},
        {"listen = 1.2.3.4\x01", "server.conf:1: a control character", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh ServerOptions for each case, so a key set by one case cannot satisfy the next.
        // This also lets the "set twice" case see only its own two lines.
        ServerOptions options;
        const std::vector<std::string> errors = applyText(c.text, options);
        if (*c.error == '\0') {
            // Shows the first error, so an accepted case that was refused says why.
            EXPECT_TRUE(errors.empty()) << c.text << ": " << (errors.empty() ? "" : errors[0]);
            if (c.check) {
                EXPECT_TRUE(c.check(options)) << c.text;
            }
        } else {
            // ASSERT rather than EXPECT, so errors[0] is never read from an empty vector. The
            // first wrong count ends the whole test.
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.text << ": " << errors[0];
        }
    }
}

TEST(ServerConfig, EveryMistakeOfAFileIsReportedAtOnce) {
    ServerOptions options;
    const auto errors =
        applyText("tcp_port = x\nfine_key_unknown = 1\nlisten = 127.0.0.1\nbad", options);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].substr(0, 14), "server.conf:4:");  // splitting comes first
    EXPECT_EQ(errors[1].substr(0, 14), "server.conf:1:");
    EXPECT_EQ(errors[2].substr(0, 14), "server.conf:2:");
}

// Writes the text to server.conf inside a new directory from mkdtemp. mkdtemp fills in the XXXXXX
// in place, which is why the pattern is a writable array. The ofstream temporary is closed at the
// end of its statement, so the file is complete before any load. The destructor removes the whole
// directory.
struct ConfigFile {
    explicit ConfigFile(const std::string& text) {
        char pattern[] = "/tmp/jov-config-XXXXXX";
        directory = mkdtemp(pattern);
        path = directory + "/server.conf";
        std::ofstream(path) << text;
    }
    ~ConfigFile() { std::filesystem::remove_all(directory); }
    std::string directory, path;
};

// Takes the arguments by value so that brace lists of literals can be passed. defaultPath is the
// file that is read when no --config is given.
ParsedOptions load(std::vector<std::string> arguments, const std::string& defaultPath) {
    return loadServerOptions(arguments, defaultPath);
}

// The file sets the TCP, UDP and admin ports. --udp-port 6020 overrides only the UDP port: TCP
// 7010 and admin 7080 come from the file, and the untouched idle timeout stays at its default of
// 60. configPath records the default file because it was read.
TEST(ServerConfig, TheCommandLineWinsOverTheFileAndTheFileOverTheDefaults) {
    const ConfigFile file("tcp_port = 7010\nudp_port = 6010\nadmin_port = 7080\n");
    const ParsedOptions fromDefault = load({"--udp-port", "6020"}, file.path);
    ASSERT_TRUE(fromDefault.options) << fromDefault.error;
    EXPECT_EQ(fromDefault.options->tcpPort, 7010);
    EXPECT_EQ(fromDefault.options->udpPort, 6020);
    EXPECT_EQ(fromDefault.options->adminPort, 7080);
    EXPECT_EQ(fromDefault.options->idleTimeoutSeconds, 60);
    EXPECT_EQ(fromDefault.options->configPath, file.path);

    // --config picks the file even though the default path does not exist. The trailing bare word
    // selects the admin command.
    const ParsedOptions named = load({"--config", file.path, "list-online"}, "/nonexistent");
    ASSERT_TRUE(named.options) << named.error;
    EXPECT_EQ(named.options->adminPort, 7080);
    EXPECT_EQ(named.options->command, ServerOptions::Command::ListOnline);

    // With --no-config the default file is skipped, so the TCP port falls back to 7000 and no
    // configPath is recorded.
    const ParsedOptions none = load({"--no-config"}, file.path);
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->tcpPort, 7000);
    EXPECT_FALSE(none.options->configPath);
    // The later of --config and --no-config wins (a wrapper may put its own in front).
    EXPECT_EQ(load({"--no-config", "--config", file.path}, "").options->tcpPort, 7010);
    EXPECT_EQ(load({"--config", file.path, "--no-config"}, "").options->tcpPort, 7000);

    // The default file is optional; a file asked for by name is not.
    EXPECT_TRUE(load({}, file.directory + "/missing.conf").options);
    const ParsedOptions missing = load({"--config", file.directory + "/missing.conf"}, "");
    EXPECT_FALSE(missing.options);
    EXPECT_NE(missing.error.find("cannot read the configuration file"), std::string::npos);
}

TEST(ServerConfig, ABadFileStopsTheStartWithEachErrorNamingTheFile) {
    const ConfigFile file("# jov\nidle_timeout = forever\nadmin_port = 99999\n");
    const ParsedOptions parsed = load({}, file.path);
    ASSERT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(file.path + ":2: idle_timeout"), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("\n" + file.path + ":3: admin_port"), std::string::npos)
        << parsed.error;
    // A mistake on the command line is reported before the file is read.
    EXPECT_EQ(load({"--tcp-port"}, file.path).error, "--tcp-port needs a value");
}

// Reads the shipped packaging/server.conf from the source tree and pins its values. This keeps
// that file parseable and its settings as expected.
TEST(ServerConfig, TheInstalledConfigurationReadsAsDocumented) {
    const std::string path = std::string(JOV_SOURCE_DIR) + "/packaging/server.conf";
    const ParsedOptions parsed = load({"--config", path}, "");
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->listenAddress, "0.0.0.0");
    EXPECT_EQ(parsed.options->tcpPort, 7000);
    EXPECT_EQ(parsed.options->udpPort, 6000);
    EXPECT_EQ(parsed.options->databasePath, "/var/lib/jov/server.db");
    EXPECT_EQ(parsed.options->adminPort, 7080);
    EXPECT_EQ(parsed.options->idleTimeoutSeconds, 60);
}

// Checks only whether parsing succeeds. Each admin command must get exactly its own arguments:
// set-name needs an ID and a name, delete-user an ID, backup a path, and stats nothing.
// --admin-port accepts 0, --listen refuses a word that is not an address, and --log-level takes
// only the four level names.
TEST(ServerCommandLine, AdminCommandsTakeTheirArguments) {
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
    };
    const Case cases[] = {
        {{"set-name", "10001", "张三"}, true},
        {{"set-name", "10001"}, false},
        {{"delete-user", "10001"}, true},
        {{"delete-user"}, false},
        {{"backup", "/tmp/x.db"}, true},
        {{"backup"}, false},
        {{"list-online"}, true},
        {{"stats", "extra"}, false},
        {{"--log-level", "warning"}, true},
        {{"--log-level", "quiet"}, false},
        {{"--admin-port", "0"}, true},
        {{"--listen", "any"}, false},
    };
    for (const Case& c : cases) {
        // The first argument names the failing case.
        EXPECT_EQ(parseServerOptions(c.arguments).options.has_value(), c.ok) << c.arguments[0];
    }
}

// Journal lines begin with a syslog priority in angle brackets: 3 for error, 4 for warning, 6 for
// info, 7 for debug. Only error and warning add a level word. Other lines carry a 19-character
// time before the space instead.
TEST(ServerLog, JournalLinesCarryTheirPriorityAndOthersTheirTime) {
    struct Case {
        LogLevel level;
        bool journal;
        const char* expected;
    };
    const Case cases[] = {
        {LogLevel::Error, true, "<3>jov-server: error: disk full\n"},
        {LogLevel::Warning, true, "<4>jov-server: warning: disk full\n"},
        {LogLevel::Info, true, "<6>jov-server: disk full\n"},
        {LogLevel::Debug, true, "<7>jov-server: disk full\n"},
        {LogLevel::Error, false, " jov-server: error: disk full\n"},
        {LogLevel::Info, false, " jov-server: disk full\n"},
    };
    for (const Case& c : cases) {
        const std::string line = formatLogLine(c.level, "disk full", c.journal);
        if (c.journal) {
            EXPECT_EQ(line, c.expected);
        } else {
            // "2024-05-01 12:00:00" in front.
            ASSERT_EQ(line.size(), 19 + std::string(c.expected).size());
            // Everything after the 19 time characters must match exactly.
            EXPECT_EQ(line.substr(19), c.expected);
            // Position 4 is the dash after a four-digit year.
            EXPECT_EQ(line[4], '-');
        }
    }
}

}  // namespace
}  // namespace jov::server
