// Clients around a server state.
#include "server/tests/world.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/outbound_queue.h"
#include "server/password_hash.h"

namespace jov::server::testing {

namespace proto = jov::protocol;

// Eight characters hold any ID of up to eight digits.
std::string paddedId(UserId id) {
    return text::rightJustify(std::to_string(id), 8);
}

// An in-memory store and the test clock back the server state; its log lines are kept in log_.
World::World(ClientFactory factory)
    : factory_(std::move(factory)),
      store_(":memory:"),
      state_(
          store_, clock_, [this](const std::string& line) { log_.push_back(line); },
          ServerState::Settings{}) {
    // Started before any account is added, since addAccount hashes passwords.
    startPasswordHashing();
}

void World::addAccount(UserId id, std::string_view utf8Name) {
    // The password is the ID's decimal text, hashed at the fast cost.
    store_.addAccount(
        Account{id, text::utf8ToGbk(utf8Name), hashPassword(std::to_string(id), HashCost::Fast)});
}

uint16_t World::portOf(UserId user, int index) {
    // Each user has 16 ports from 20000 + (user % 1000) * 16; for 10002, index 3 gives 20035 and
    // index 11 gives 20043.
    return static_cast<uint16_t>(20000 + (user % 1000) * 16 + index);
}

WorldClient& World::logIn(UserId id) {
    // Session numbers only increase, so a user who logs in again gets a new session.
    if (clients_.count(id) != 0) throw std::logic_error("already connected");
    const SessionId session = nextSession_++;
    state_.open(session, "127.0.0.1");
    auto& connection = clients_[id] = Connection{session, factory_(id), {}};
    connection.client->startLogin(std::to_string(id));
    // The login exchange settles before the sockets are announced.
    pump();
    for (int index = 0; index < 16; ++index) {
        // Sixteen sockets per user: mismatches expects indexes 0 to 7 as video and 8 to 15 as
        // speech (slot and slot + 8).
        deliver(state_.announce({std::to_string(id), index}, "127.0.0.1", portOf(id, index)));
    }
    pump();
    return *connection.client;
}

void World::disconnect(UserId id) {
    const SessionId session = clients_.at(id).session;
    // The client is removed first, so the close's deliveries reach only the remaining clients; one
    // addressed to the closed session would make deliver throw.
    clients_.erase(id);
    deliver(state_.close(session));
    pump();
}

void World::advance(std::chrono::milliseconds by) {
    clock_.advance(by);
    // Moving the clock lets the server expire waits that are now due, and their deliveries are
    // exchanged at once.
    deliver(state_.expireWaits());
    pump();
}

void World::deliver(const Deliveries& deliveries) {
    // Grouping by session keeps each client's order, but clients are served in session order
    // rather than in the order of the deliveries.
    std::map<SessionId, OutboundQueue> queues;
    for (const Delivery& delivery : deliveries) queues[delivery.to].push(delivery);
    for (auto& [session, queue] : queues) {
        const auto to = std::find_if(clients_.begin(), clients_.end(), [&](const auto& entry) {
            return entry.second.session == session;
        });
        if (to == clients_.end()) throw std::logic_error("a delivery to a closed session");
        while (!queue.empty()) {
            const std::string block = queue.takeBlock();
            // Every taken block must be non-empty and no larger than kMaxBlockBytes, or the test
            // stops with an exception.
            if (block.empty() || block.size() > kMaxBlockBytes) {
                throw std::logic_error("a command that fits no block");
            }
            to->second.client->receiveBlock(block);
        }
    }
}

void World::pump() {
    // Repeats until a round finds no client with bytes to send; 1000 rounds without quiet are
    // taken as an endless exchange.
    for (int round = 0; round < 1000; ++round) {
        bool any = false;
        for (auto& [id, connection] : clients_) {
            for (const std::string& bytes : connection.client->takeSentBytes()) {
                any = true;
                // Through the server's own reader, one send as one read.
                Deliveries out;
                // One reader per connection, so each client's sends are read as one stream of
                // requests.
                connection.input.feed(bytes, [&](const auto& request, std::string_view raw) {
                    if (!request)
                        throw std::logic_error("the server cannot read " + std::string(raw));
                    const Deliveries answer = state_.handle(connection.session, *request);
                    out.insert(out.end(), answer.begin(), answer.end());
                    return true;
                });
                // A send's answers are delivered before the next send is read, and bytes they
                // provoke are taken in this round or the next.
                deliver(out);
            }
        }
        if (!any) return;
    }
    throw std::logic_error("clients and server keep talking");
}

// ---- the invariant

namespace {

std::string trimmed(std::string_view s) {
    // Server names are compared without surrounding spaces, so client tables are expected to hold
    // them trimmed.
    return std::string(text::trimSpaces(s));
}

std::string show(const std::vector<TableUser>& rows) {
    std::string out;
    for (const auto& row : rows) out += row.id + ":" + text::gbkToUtf8(row.name) + " ";
    return out;
}

}  // namespace

std::vector<std::string> World::mismatches() const {
    std::vector<std::string> out;
    // The online list is compared as a vector, so clients must keep the server's order; rooms are
    // a multiset of name|host|host name, so their order is free but duplicates count.
    const ServerSnapshot truth = state_.snapshot();
    std::vector<TableUser> onlineTruth;
    for (const auto& user : truth.online)
        onlineTruth.push_back({std::to_string(user.id), trimmed(user.name)});
    std::multiset<std::string> roomsTruth;
    for (const auto& room : truth.rooms) {
        roomsTruth.insert(trimmed(room.name) + "|" + std::to_string(room.host) + "|" +
                          trimmed(room.hostName));
    }
    const auto nameOf = [&](UserId id) {
        for (const auto& user : truth.online) {
            if (user.id == id) return trimmed(user.name);
        }
        return std::string();
    };
    std::map<UserId, ClientTables> tables;
    for (const auto& [id, connection] : clients_) tables[id] = connection.client->tables();

    for (const auto& [id, c] : tables) {
        const std::string who = "client " + std::to_string(id) + ": ";
        // Dropped commands are reported even for clients whose window is not open.
        for (const auto& drop : c.drops) out.push_back(who + "dropped " + drop);
        if (!c.windowOpen) continue;

        if (c.online != onlineTruth) {
            out.push_back(who + "online " + show(c.online) + "!= truth " + show(onlineTruth));
        }
        std::multiset<std::string> rooms;
        for (const auto& room : c.rooms)
            rooms.insert(room.name + "|" + room.hostId + "|" + room.hostName);
        if (rooms != roomsTruth) {
            std::string have, want;
            for (const auto& r : rooms) have += text::gbkToUtf8(r) + " ";
            for (const auto& r : roomsTruth) want += text::gbkToUtf8(r) + " ";
            out.push_back(who + "rooms " + have + "!= truth " + want);
        }

        // Role, host and members against the meeting he is in.
        const ServerSnapshot::Room* meeting = nullptr;
        // A user found in several rooms is checked against the last one.
        for (const auto& room : truth.rooms) {
            if (room.host == id ||
                std::find(room.members.begin(), room.members.end(), id) != room.members.end()) {
                meeting = &room;
            }
        }
        const char role = meeting == nullptr ? '4' : meeting->host == id ? '2' : '3';
        if (c.role != role) out.push_back(who + "role " + c.role + " != truth " + role);
        std::vector<TableUser> membersTruth;
        if (meeting != nullptr) {
            if (c.hostId != std::to_string(meeting->host)) {
                out.push_back(who + "host " + c.hostId + " != truth " +
                              std::to_string(meeting->host));
            }
            // Expected members are the host first, then the members in the server's order.
            membersTruth.push_back({std::to_string(meeting->host), trimmed(meeting->hostName)});
            for (UserId m : meeting->members)
                membersTruth.push_back({std::to_string(m), nameOf(m)});
        }
        if (c.members != membersTruth) {
            out.push_back(who + "members " + show(c.members) + "!= truth " + show(membersTruth));
        }

        // Media: every other member wired once, slots distinct, ports of the matching sockets.
        if (meeting == nullptr) continue;
        std::set<int> slots;
        for (const auto& [peerText, wiring] : c.wired) {
            // Peers are keyed by decimal ID text, converted back to look up the peer's tables.
            const UserId peer = static_cast<UserId>(std::stoul(peerText));
            const auto other = tables.find(peer);
            if (other == tables.end()) {
                out.push_back(who + "wired " + peerText + " who is gone");
                continue;
            }
            // Slots must be distinct within one client and lie in 0 to 6.
            if (!slots.insert(wiring.slot).second || wiring.slot < 0 || wiring.slot > 6) {
                out.push_back(who + "slot " + std::to_string(wiring.slot) + " twice or invalid");
            }
            const auto back = other->second.wired.find(std::to_string(id));
            // Ports are checked only when both sides have wired each other.
            if (back == other->second.wired.end()) continue;  // checked from his side
            if (wiring.videoPort != portOf(peer, back->second.slot) ||
                wiring.speechPort != portOf(peer, back->second.slot + 8)) {
                out.push_back(who + "ports of " + peerText + " do not match his slot for me");
            }
        }
        // Counting the host, a member has members.size() others and so does the host, so the wired
        // count must equal members.size() in both roles.
        if (c.wired.size() != meeting->members.size()) {
            out.push_back(who + "wired " + std::to_string(c.wired.size()) + " of " +
                          std::to_string(meeting->members.size()) + " other members");
        }
    }
    return out;
}

}  // namespace jov::server::testing
