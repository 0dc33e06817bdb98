// The command line of jov-server: run the server (the default) or one admin command, and the
// settings for either.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/server_types.h"

namespace jov::server {

struct ServerOptions {
    enum class Command { Serve, AddUser, SetPassword, ListUsers, SeedLoadUsers, Help, Version };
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
};

struct ParsedOptions {
    std::optional<ServerOptions> options;
    std::string error;  // when there are no options
};

ParsedOptions parseServerOptions(std::span<const std::string> arguments);

std::string serverUsage();

}  // namespace jov::server
