// The server's truth as text.
#include "server/state_dump.h"

#include "platform/text/gbk.h"

namespace jov::server {

// Writes the version line, then one line per online user, then each room followed by its member
// lines, in the snapshot's order; names are converted from GBK to UTF-8 and IDs are written by
// idText.
std::string describeSnapshot(const ServerSnapshot& snapshot, uint64_t version) {
    std::string out = "version " + std::to_string(version) + "\n";
    for (const auto& user : snapshot.online) {
        out += "online " + idText(user.id) + " " + text::gbkToUtf8(user.name) + "\n";
    }
    for (const auto& room : snapshot.rooms) {
        out += "room " + idText(room.host) + " " + text::gbkToUtf8(room.name) + " | " +
               text::gbkToUtf8(room.hostName) + "\n";
        for (UserId member : room.members) {
            out += "member " + idText(room.host) + " " + idText(member) + "\n";
        }
    }
    return out;
}

}  // namespace jov::server
