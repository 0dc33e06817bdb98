// The admin endpoint's pages.
#include "server/admin_pages.h"

#include <unordered_map>

#include "server/log_text.h"

namespace jov::server {

std::string onlineText(const ServerSnapshot& snapshot) {
    // Where each user is, by ID. Entries are written room by room with members after the host, so
    // a later entry replaces an earlier one: a host also listed among the members shows as " in".
    std::unordered_map<UserId, std::string> where;
    for (const ServerSnapshot::Room& room : snapshot.rooms) {
        const std::string title = "\"" + printable(room.name) + "\"";
        where[room.host] = " host of " + title;
        for (const UserId member : room.members) where[member] = " in " + title;
    }
    std::string out;
    // Users come in snapshot.online order; one in no room gets only ID and name.
    for (const ServerSnapshot::User& user : snapshot.online) {
        out += std::to_string(user.id) + " " + printable(user.name);
        if (const auto found = where.find(user.id); found != where.end()) out += found->second;
        out += "\n";
    }
    return out;
}

AdminEndpoint::Pages adminPages(const MeetingService& service, AccountStore& store,
                                std::chrono::steady_clock::time_point started) {
    // Captures service and store by reference: both must outlive the returned function and the
    // endpoint that calls it.
    return [&service, &store, started](const std::string& path) -> std::optional<AdminPage> {
        if (path == "/health") return AdminPage{200, "text/plain; charset=utf-8", "ok\n"};
        if (path == "/online") {
            return AdminPage{200, "text/plain; charset=utf-8", onlineText(service.snapshot())};
        }
        if (path != "/metrics") return std::nullopt;
        // One snapshot feeds both counts taken from it, so users and meetings belong to the same
        // moment.
        const ServerSnapshot snapshot = service.snapshot();
        MetricsFigures figures;
        figures.usersOnline = snapshot.online.size();
        figures.meetings = snapshot.rooms.size();
        figures.connections = service.connectionCount();
        figures.messagesStored = store.countAllMessages();
        figures.queuedBytes = service.queuedBytes();
        // Uptime comes from a steady clock, so changes of the wall clock do not move it.
        figures.uptimeSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return AdminPage{200, "text/plain; version=0.0.4; charset=utf-8",
                         prometheusText(figures, service.counters())};
    };
}

}  // namespace jov::server
