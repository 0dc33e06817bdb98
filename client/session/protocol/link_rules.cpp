// The link rules without a socket.
#include "client/session/protocol/link_rules.h"

#include <algorithm>
#include <cerrno>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::protocol {

std::array<uint8_t, kAnnouncementSize> portAnnouncement(std::string_view ownId, int socketIndex) {
    // For ID "12345" and index 3, the 8-wide ID fills bytes 0..7 and the 2-wide index fills bytes
    // 8..9.
    const std::string text = text::rightJustify(ownId, 8) + text::formatNumber(socketIndex, 2);
    std::array<uint8_t, kAnnouncementSize> out{};
    // The value-initialised array leaves bytes 10..19 zero. The copy stops at 10 bytes, so a
    // longer text never writes past them.
    std::copy_n(text.begin(), std::min<size_t>(text.size(), 10), out.begin());
    return out;
}

std::optional<PortAnnouncement> readPortAnnouncement(std::span<const uint8_t> datagram) {
    if (datagram.size() != kAnnouncementSize) return std::nullopt;
    // Only the first 10 bytes are read; the trailing 10 bytes are never inspected.
    const std::string_view bytes(reinterpret_cast<const char*>(datagram.data()), 10);
    const std::string_view id = text::trimSpaces(bytes.substr(0, 8));
    const std::string_view index = bytes.substr(8, 2);
    if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Spaces are accepted so that a right-justified index such as " 7" passes. An index of two
    // spaces is still rejected by the emptiness check below, whatever parseDecimal returns for it.
    if (index.find_first_not_of(" 0123456789") != std::string_view::npos) return std::nullopt;
    const int socketIndex = text::parseDecimal(index);
    if (text::trimSpaces(index).empty() || socketIndex < 0 || socketIndex >= kMediaSocketCount) {
        return std::nullopt;
    }
    return PortAnnouncement{std::string(id), socketIndex};
}

std::string portBindFailureMessage(int port) {
    return text::formatPrintf(
        text::utf8ToGbk("绑定端口%5d出错!如您已运行KUP，请将KUP退出！").c_str(), port);
}

std::array<std::optional<int>, kMediaSocketCount> bindMediaSockets(
    const std::function<bool(int socketIndex, int port)>& tryBind,
    const std::function<void(int port)>& reportFailure) {
    return bindMediaSockets(kFirstMediaPort, kLastMediaPort, tryBind, reportFailure);
}

std::array<std::optional<int>, kMediaSocketCount> bindMediaSockets(
    int firstPort, int lastPort, const std::function<bool(int socketIndex, int port)>& tryBind,
    const std::function<void(int port)>& reportFailure) {
    std::array<std::optional<int>, kMediaSocketCount> bound{};
    int port = firstPort;
    for (int j = 0; j < kMediaSocketCount; ++j) {
        bool ok = false;
        do {
            ok = tryBind(j, port);
            if (ok) {
                // On success the port is recorded and the loop ends. The ++port after the loop
                // then moves the next socket on: 6100 bound for socket 0 means socket 1 starts at
                // 6101.
                bound[static_cast<size_t>(j)] = port;
            } else {
                // Each failed port is reported and the search moves one port on. If 6101 fails for
                // socket 1, 6102 is tried, and on success socket 2 starts at 6103.
                reportFailure(port);
                ++port;
            }
        } while (!ok && port <= lastPort);
        ++port;
    }
    return bound;
}

bool keepAliveFailureEndsSession(int error) {
    // Any other errno, such as EAGAIN, returns false and leaves the session running.
    return error == ENETDOWN || error == ECONNRESET || error == ECONNREFUSED ||
           error == EHOSTDOWN || error == EPIPE;
}

std::string_view receivedBlock(std::string_view read) {
    // substr clamps to the read's size. A 6000-byte read with no zero byte yields its first 5000
    // bytes. If find returns npos, the whole block is kept.
    const std::string_view block = read.substr(0, kReceiveSize);
    return block.substr(0, block.find('\0'));
}

}  // namespace jov::protocol
