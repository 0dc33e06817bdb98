// Snapshots of the core's state, their dump and their differences.
#include "client/headless/table_dump.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::headless {

namespace {

// Table fields are GBK padded with spaces; they are trimmed before conversion, so the snapshot
// holds bare UTF-8.
std::string shown(std::string_view gbk) {
    return text::gbkToUtf8(text::trimSpaces(gbk));
}

Person person(std::string_view id, std::string_view name) {
    return {shown(id), shown(name)};
}

// The vectors are taken by value, so sorting leaves the callers' order alone. set_difference
// counts duplicates: [x, x] minus [x] gives [x].
template <typename T>
std::vector<T> minus(std::vector<T> a, std::vector<T> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<T> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::string describe(const Person& p) {
    return p.id + " " + p.name;
}
std::string describe(const RoomView& r) {
    return r.name + " | " + r.hostId + " " + r.hostName;
}
std::string describe(const std::string& s) {
    return s;
}

// Removals come before additions, each in sorted order rather than table order, so the same change
// always prints the same lines.
template <typename T>
void listChanges(const char* what, const std::vector<T>& before, const std::vector<T>& after,
                 std::vector<std::string>& out) {
    for (const T& gone : minus(before, after))
        out.push_back(std::string(what) + " - " + describe(gone));
    for (const T& added : minus(after, before))
        out.push_back(std::string(what) + " + " + describe(added));
}

std::string jsonPairs(const std::vector<Person>& people) {
    std::string out = "[";
    for (size_t k = 0; k < people.size(); ++k) {
        if (k > 0) out += ",";
        out += "[" + jsonString(people[k].id) + "," + jsonString(people[k].name) + "]";
    }
    return out + "]";
}

}  // namespace

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Snapshot takeSnapshot(client::ClientCore& core) {
    Snapshot s;
    const auto& meeting = core.meetingState();
    const auto& tables = core.tables();
    s.role = static_cast<char>(meeting.role());
    if (meeting.inMeeting()) s.host = person(meeting.hostId(), meeting.hostName());
    s.title = shown(core.display().meetingTitle());
    for (const auto& user : tables.onlineUsers) s.online.push_back(person(user.id, user.name));
    for (const auto& room : tables.rooms) {
        s.rooms.push_back({shown(room.name), shown(room.hostId), shown(room.hostName)});
    }
    // The host, matched with sameId, is moved to the front and the others keep table order. If no
    // member matches, the list is in plain table order; if several match, only the first is moved.
    const auto host =
        std::find_if(tables.members.begin(), tables.members.end(),
                     [&](const auto& m) { return text::sameId(m.id, meeting.hostId()); });
    if (host != tables.members.end()) s.members.push_back(person(host->id, host->name));
    for (auto it = tables.members.begin(); it != tables.members.end(); ++it) {
        if (it != host) s.members.push_back(person(it->id, it->name));
    }
    for (const auto& id : core.media().wiredIds()) s.wired.push_back(shown(id));
    // ready is only true once the meeting's startup counter is above 5.
    s.ready = core.meeting().startupCounter() > 5;
    return s;
}

// The keys come in a fixed order, and ready is not part of the dump.
std::string dumpJson(const Snapshot& s) {
    std::string out = "{\"role\":" + jsonString(std::string(1, s.role));
    out += ",\"host\":" + jsonString(s.host.id) + ",\"hostName\":" + jsonString(s.host.name);
    out += ",\"title\":" + jsonString(s.title);
    out += ",\"online\":" + jsonPairs(s.online);
    out += ",\"rooms\":[";
    for (size_t k = 0; k < s.rooms.size(); ++k) {
        if (k > 0) out += ",";
        out += "[" + jsonString(s.rooms[k].name) + "," + jsonString(s.rooms[k].hostId) + "," +
               jsonString(s.rooms[k].hostName) + "]";
    }
    out += "],\"members\":" + jsonPairs(s.members);
    out += ",\"wired\":[";
    for (size_t k = 0; k < s.wired.size(); ++k) {
        if (k > 0) out += ",";
        out += jsonString(s.wired[k]);
    }
    return out + "]}";
}

std::vector<std::string> describeChanges(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    // Role and host changes share one line. The host part is left out when the new host ID is
    // empty, as outside a meeting.
    if (before.role != after.role || before.host != after.host) {
        std::string line = std::string("role ") + after.role;
        if (!after.host.id.empty()) line += " host " + describe(after.host);
        out.push_back(line);
    }
    if (before.title != after.title) out.push_back("title " + after.title);
    listChanges("online", before.online, after.online, out);
    listChanges("room", before.rooms, after.rooms, out);
    listChanges("member", before.members, after.members, out);
    listChanges("wired", before.wired, after.wired, out);
    // Only the change from not ready to ready is reported; losing it prints nothing.
    if (!before.ready && after.ready) out.push_back("ready");
    return out;
}

}  // namespace jov::headless
