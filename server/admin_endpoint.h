// The read-only HTTP endpoint for administrators on 127.0.0.1 only: /health, /metrics and
// /online, served on the server's own event loop. Requests are bounded in size, count and
// time, so a local client that sends nothing or too much costs little and blocks no one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/event_loop.h"
#include "server/server_types.h"

namespace jov::server {

struct AdminPage {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// At most this many requests are served at once; more connections are closed at once.
inline constexpr size_t kMaxAdminConnections = 16;
// A request must have arrived, and its answer left, within this.
inline constexpr auto kAdminRequestTime = std::chrono::seconds(5);

class AdminEndpoint {
  public:
    // `pages` answers a path; nothing for an unknown path (404).
    using Pages = std::function<std::optional<AdminPage>(const std::string& path)>;
    AdminEndpoint(EventLoop& loop, Pages pages, Logger log);
    ~AdminEndpoint();
    AdminEndpoint(const AdminEndpoint&) = delete;
    AdminEndpoint& operator=(const AdminEndpoint&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port); false (and a log line) when it cannot.
    bool start(uint16_t port);
    uint16_t port() const { return port_; }

  private:
    struct Request;
    void onAcceptable();
    void onEvents(int fd, uint32_t events);
    void answer(int fd, Request& request, const std::string& text);
    void finish(int fd);

    EventLoop& loop_;
    Pages pages_;
    Logger log_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::unordered_map<int, std::unique_ptr<Request>> requests_;
};

}  // namespace jov::server
