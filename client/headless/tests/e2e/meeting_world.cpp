// The meeting world of the end-to-end tests.
#include "client/headless/tests/e2e/meeting_world.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace jov::headless::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::string show(const std::vector<std::pair<std::string, std::string>>& people) {
    std::string out = "[";
    for (const auto& [id, name] : people) out += " " + id + " " + name;
    return out + " ]";
}

// Takes its own copy and sorts it, so lists that differ only in order print the same, while a
// repeated item still prints twice: [b, a, a] gives "[ a a b ]".
std::string show(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    std::string out = "[";
    for (const auto& item : items) out += " " + item;
    return out + " ]";
}

}  // namespace

// Any ID outside the four demo accounts gets an empty name, so `start` labels that process with
// just its label and a trailing space.
std::string demoName(const std::string& id) {
    static const std::map<std::string, std::string> kNames = {
        {"10001", "张伟"}, {"10002", "王芳"}, {"10003", "李娜"}, {"10004", "刘洋"}};
    const auto it = kNames.find(id);
    return it == kNames.end() ? std::string() : it->second;
}

// Each line reads as "kind id rest". The result is nullopt if the file cannot be opened, a room
// line has no " | ", a member line comes before its host's room line, or no version line appears.
// Lines of any other kind are skipped.
std::optional<Truth> parseTruth(const std::string& stateFile) {
    std::ifstream in(stateFile);
    if (!in) return std::nullopt;
    Truth truth;
    bool versioned = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, id;
        words >> kind >> id;
        std::string rest;
        std::getline(words, rest);
        // getline after >> keeps the space that followed the id; only that one space is dropped,
        // so any further leading spaces stay part of the value.
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        if (kind == "version") {
            versioned = true;
        } else if (kind == "online") {
            truth.online.emplace_back(id, rest);
        } else if (kind == "room") {
            // Splits at the last " | ", so a room name that itself holds " | " stays whole. "room
            // 10001 周会 | 张伟" gives name 周会, host 10001, host name 张伟.
            const size_t bar = rest.rfind(" | ");
            if (bar == std::string::npos) return std::nullopt;
            truth.rooms.push_back({rest.substr(0, bar), id, rest.substr(bar + 3), {}});
        } else if (kind == "member") {
            // A member line's id is the host's ID, not the member's; the member is in `rest`.
            auto room = std::find_if(truth.rooms.begin(), truth.rooms.end(),
                                     [&](const Truth::Room& r) { return r.host == id; });
            if (room == truth.rooms.end()) return std::nullopt;
            room->members.push_back(rest);
        }
    }
    if (!versioned) return std::nullopt;  // caught while it was being written
    return truth;
}

std::vector<std::string> disagreements(const Truth& truth, const ClientState& c,
                                       const std::string& id) {
    std::vector<std::string> out;
    if (c.online != truth.online) {
        out.push_back("online " + show(c.online) + " != truth " + show(truth.online));
    }
    std::vector<std::string> rooms;
    for (const auto& room : truth.rooms)
        rooms.push_back(room.name + "|" + room.host + "|" + room.hostName);
    // Multisets make the order of rooms irrelevant but still count duplicates, so a room listed
    // twice by the client is a disagreement.
    if (std::multiset<std::string>(c.rooms.begin(), c.rooms.end()) !=
        std::multiset<std::string>(rooms.begin(), rooms.end())) {
        out.push_back("rooms " + show(c.rooms) + " != truth " + show(rooms));
    }
    const Truth::Room* meeting = nullptr;
    // If the id turns up in more than one room, the last one wins. The role then follows: "4" in
    // no room, "2" as host, "3" as member.
    for (const auto& room : truth.rooms) {
        if (room.host == id ||
            std::find(room.members.begin(), room.members.end(), id) != room.members.end()) {
            meeting = &room;
        }
    }
    const std::string role = meeting == nullptr ? "4" : meeting->host == id ? "2" : "3";
    if (c.role != role) out.push_back("role " + c.role + " != truth " + role);
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<std::string> others;
    if (meeting != nullptr) {
        if (c.host != meeting->host) out.push_back("host " + c.host + " != truth " + meeting->host);
        members.emplace_back(meeting->host, meeting->hostName);
        if (meeting->host != id) others.push_back(meeting->host);
        for (const auto& member : meeting->members) {
            std::string name;
            // A member's name comes from the online list; a member who is not online gets an empty
            // name.
            for (const auto& [onlineId, onlineName] : truth.online) {
                if (onlineId == member) name = onlineName;
            }
            members.emplace_back(member, name);
            if (member != id) others.push_back(member);
        }
    }
    if (c.members != members) {
        out.push_back("members " + show(c.members) + " != truth " + show(members));
    }
    // Both sides go through the sorting `show`, so the wiring order does not matter, but wiring
    // someone twice or wiring oneself shows as a difference.
    if (show(c.wired) != show(others)) {
        out.push_back("wired " + show(c.wired) + " != the other members " + show(others));
    }
    return out;
}

MeetingWorld::MeetingWorld() {
    // mkdtemp fills in the XXXXXX in place, hence a writable array instead of a string literal.
    char pattern[] = "/tmp/jov-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
    directory_ = pattern;
    stateFile_ = directory_ + "/state";
    server_ = std::make_unique<server::testing::ServerProcess>(std::vector<std::string>{
        "--demo", "--fast-hash", "--state-file", stateFile_, "--idle-timeout", "30"});
}

MeetingWorld::~MeetingWorld() {
    // Clients go before the server, and the directory, which holds the state file, goes last;
    // errors from removing it are ignored.
    clients_.clear();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::string> MeetingWorld::clientOptions(const std::string& id) const {
    return {"--port",        std::to_string(server_->tcpPort()),
            "--udp-port",    std::to_string(server_->udpPort()),
            "--user",        id,
            "--media-ports", "any",
            "--timer-scale", "0.2"};
}

HeadlessProcess& MeetingWorld::start(const std::string& id, const std::vector<std::string>& extra,
                                     bool waitReady, const std::vector<std::string>& environment,
                                     std::string label) {
    std::vector<std::string> arguments = clientOptions(id);
    // The default "--password demo" is added only when `extra` has no --password of its own.
    // `extra` goes last, so its options follow the world's.
    if (std::none_of(extra.begin(), extra.end(),
                     [](const std::string& a) { return a == "--password"; })) {
        arguments.insert(arguments.end(), {"--password", "demo"});
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (label.empty()) label = id;
    Client& client = clients_[label];
    // Reusing a label ends the earlier process first; the map entry itself is kept and refilled.
    client.process.reset();  // one of the same label that ended
    client.id = id;
    client.process =
        std::make_unique<HeadlessProcess>(label + " " + demoName(id), arguments, environment);
    if (waitReady) {
        // A missing "ready" within 30 s is a nonfatal failure; the process is returned either way.
        EXPECT_TRUE(client.process->waitForPrefix("ready", 0, 30s))
            << client.process->transcript() << serverLog();
    }
    return *client.process;
}

::testing::AssertionResult MeetingWorld::everyoneAgrees(const std::string& step) {
    // Each round rereads the state file and dumps every client; the first round with no
    // disagreements succeeds. An unreadable or half-written state file counts as a disagreement
    // and is tried again.
    const auto deadline = Clock::now() + 20s;
    std::vector<std::string> last;
    while (Clock::now() < deadline) {
        last.clear();
        const auto truth = parseTruth(stateFile_);
        if (!truth) {
            last.push_back("the server's state file cannot be read");
        } else {
            // Clients are checked in the map's sorted label order, and every disagreement in a
            // round is collected rather than stopping at the first.
            for (auto& [label, client] : clients_) {
                const auto state = client.process->dump();
                if (!state) {
                    last.push_back(label + ": no dump");
                    continue;
                }
                for (const auto& d : disagreements(*truth, *state, client.id)) {
                    last.push_back(label + ": " + d);
                }
            }
        }
        if (last.empty()) return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(50ms);  // polling interval, not a wait for an outcome
    }
    // On timeout the failure reports only the last round's disagreements, then every transcript,
    // the raw state file and the server log.
    auto failure = ::testing::AssertionFailure() << "after " << step << ":\n";
    for (const auto& d : last) failure << "  " << d << "\n";
    for (auto& [label, client] : clients_) failure << client.process->transcript();
    std::ifstream state(stateFile_);
    failure << "---- server truth:\n" << std::string(std::istreambuf_iterator<char>(state), {});
    failure << "---- server log:\n" << serverLog();
    return failure;
}

}  // namespace jov::headless::testing
