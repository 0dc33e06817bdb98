// Announced media sockets.
#include "server/endpoint_book.h"

namespace jov::server {

bool EndpointBook::record(UserId user, int index, MediaEndpoint endpoint) {
    if (index < 0 || index >= kMediaSockets) return false;
    // operator[] creates the user's row of 16 empty slots on the first announcement.
    auto& slot = sockets_[user][static_cast<size_t>(index)];
    // An empty slot never equals an endpoint, so a socket's first announcement always counts as a
    // change, while a repeat of the same address and port does not.
    if (slot == endpoint) return false;
    slot = std::move(endpoint);
    return true;
}

void EndpointBook::forget(UserId user) {
    sockets_.erase(user);
}

std::optional<MediaEndpoint> EndpointBook::find(UserId user, int index) const {
    const auto found = sockets_.find(user);
    if (found == sockets_.end() || index < 0 || index >= kMediaSockets) return std::nullopt;
    return found->second[static_cast<size_t>(index)];
}

std::optional<std::string> EndpointBook::addressOf(UserId user) const {
    const auto found = sockets_.find(user);
    if (found == sockets_.end()) return std::nullopt;
    for (const auto& socket : found->second) {
        // Returns the first announced socket in index order, so video sockets come before speech.
        if (socket) return socket->address;
    }
    return std::nullopt;
}

}  // namespace jov::server
