// User IDs as text.
#include "server/server_types.h"

namespace jov::server {

std::optional<UserId> userIdFrom(std::string_view text) {
    // At most eight digits keep the value within 99999999, so the sum never overflows UserId; a
    // string of only zeros is refused after the loop.
    if (text.empty() || text.size() > 8) return std::nullopt;
    UserId id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + static_cast<UserId>(c - '0');
    }
    if (id == 0) return std::nullopt;
    return id;
}

std::string idText(UserId id) {
    return std::to_string(id);
}

}  // namespace jov::server
