// The command line of jov-server: run the server (the default) or one admin command, and the
// settings for either. Most settings can also come from the configuration file
// (config_file.h); the command line wins over the file, the file over the built-in defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/config_file.h"
#include "server/log_text.h"
#include "server/server_types.h"

namespace jov::server {

struct ServerOptions {
    enum class Command {
        Serve,
        AddUser,
        SetPassword,
        SetName,
        DeleteUser,
        ListUsers,
        SeedLoadUsers,
        Backup,
        ListOnline,
        Stats,
        Help,
        Version
    };
    Command command = Command::Serve;
    std::vector<std::string> arguments;  // the admin command's own arguments

    std::string listenAddress = "0.0.0.0";
    uint16_t tcpPort = 7000;  // 0: any free port (printed at start)
    uint16_t udpPort = 6000;
    std::optional<std::string> databasePath;
    bool demo = false;
    std::string demoPassword = "demo";
    bool fastHash = false;      // tests only: new password hashes at the minimum cost
    int endpointWaitMs = 6000;  // how long an 87 waits for socket announcements
    int idleTimeoutSeconds = 60;
    int maxPasswordChecks = 256;  // logins waiting for their password check; more are refused
    std::optional<std::string> stateFile;  // tests and debugging: the truth, after every change
    UserId loadFirstId = 90000001;
    std::string loadPassword = "load";
    // The read-only HTTP endpoint on 127.0.0.1 (health, metrics, who is online): off unless
    // given; 0 picks a free port (printed at start).
    std::optional<uint16_t> adminPort;
    LogLevel logLevel = LogLevel::Info;
    std::optional<std::string> configPath;  // the file these options were read from, if any
    bool readConfig = true;                 // false after --no-config (the later of the two wins)
};

struct ParsedOptions {
    std::optional<ServerOptions> options;
    std::string error;  // when there are no options; may hold several lines
};

// The command line alone, on top of `base` (the defaults, or what a configuration file set).
ParsedOptions parseServerOptions(std::span<const std::string> arguments, ServerOptions base = {});

// Configuration entries on top of `options`; the errors name `fileName` and the line.
std::vector<std::string> applyConfigEntries(const ConfigText& config, const std::string& fileName,
                                            ServerOptions& options);

// The whole start: the configuration file the command line names (--config FILE), or none
// (--no-config), or `defaultConfigPath` when that file exists; then the command line over it.
// A file that was asked for and cannot be read is an error.
ParsedOptions loadServerOptions(std::span<const std::string> arguments,
                                const std::string& defaultConfigPath = kDefaultConfigPath);

std::string serverUsage();

}  // namespace jov::server
