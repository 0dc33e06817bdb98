// What the admin endpoint answers: /health, /metrics (Prometheus text) and /online (who is
// online, one user a line), read from the running service on the loop's thread.
#pragma once

#include <chrono>
#include <string>

#include "server/account_store.h"
#include "server/admin_endpoint.h"
#include "server/meeting_service.h"

namespace jov::server {

// "ID NAME" per online user in login order, and " host of MEETING" or " in MEETING" for those
// in a meeting; names as UTF-8, made printable.
std::string onlineText(const ServerSnapshot& snapshot);

AdminEndpoint::Pages adminPages(const MeetingService& service, AccountStore& store,
                                std::chrono::steady_clock::time_point started);

}  // namespace jov::server
