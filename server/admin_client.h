// The commands list-online and stats: one GET to the running server's admin endpoint on
// 127.0.0.1, with a time limit, so a hung server cannot hang the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jov::server {

struct AdminReply {
    int status = 0;
    std::string body;
};

// Nothing (and `error` says why) when the endpoint cannot be reached or answers no HTTP.
std::optional<AdminReply> fetchAdminPage(uint16_t port, const std::string& path,
                                         std::string& error);

// The samples of a Prometheus text without its comment lines: what `stats` prints.
std::string metricSamples(const std::string& exposition);

}  // namespace jov::server
