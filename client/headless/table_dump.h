// What the headless client shows of the core's state: a snapshot of the three tables, the role
// and the host in UTF-8 without padding, the one-line machine-readable dump of it (JSON), and the
// readable lines that say what changed between two snapshots.
#pragma once

#include <string>
#include <vector>

#include "client/session/client_core.h"

namespace jov::headless {

struct Person {
    std::string id, name;
    bool operator==(const Person&) const = default;
    auto operator<=>(const Person&) const = default;
};
struct RoomView {
    std::string name, hostId, hostName;
    bool operator==(const RoomView&) const = default;
    auto operator<=>(const RoomView&) const = default;
};

struct Snapshot {
    char role = '4';
    Person host;  // empty outside a meeting
    std::string title;
    std::vector<Person> online;   // table order
    std::vector<RoomView> rooms;  // table order
    std::vector<Person> members;  // as shown: the host first, then the table's order
    std::vector<std::string> wired;
    bool ready = false;  // create or apply can be pressed
    bool operator==(const Snapshot&) const = default;
};

Snapshot takeSnapshot(client::ClientCore& core);

// {"role":"2","host":"10001","hostName":"张伟","title":"周会","online":[["10001","张伟"]],
//  "rooms":[["周会","10001","张伟"]],"members":[["10001","张伟"]],"wired":["10002"]}
std::string dumpJson(const Snapshot& snapshot);

// One readable line per change, e.g. "online + 10002 王芳", "room - 10001", "role 2 host 10001
// 张伟", "member + 10002 王芳", "ready".
std::vector<std::string> describeChanges(const Snapshot& before, const Snapshot& after);

// JSON string literal of UTF-8 text.
std::string jsonString(std::string_view utf8);

}  // namespace jov::headless
