// Fuzz target: arbitrary bytes from several clients into the server's command handling (the
// per-connection input, the splitter and reader, and the state machine) on a state with users
// online and a meeting under way, interleaved with dropped links, announcements and time.
// Checks: no crash, the state stays bounded, and every server command it forms is one the
// client reads back whole with exactly its length and fits one block.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "client/session/protocol/protocol.h"
#include "server/account_store.h"
#include "server/client_input.h"
#include "server/outbound_queue.h"
#include "server/server_state.h"
#include "server/tests/fake_clock.h"

namespace {

using namespace jov::server;
namespace proto = jov::protocol;

constexpr int kSessions = 6;
constexpr UserId kFirstUser = 10001;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkCommand(const std::string& text) {
    check(!text.empty() && text.size() <= kMaxBlockBytes);
    const auto parsed = proto::parseServerCommand(text);
    check(parsed.has_value() && parsed->length == text.size());
}

void checkDeliveries(const Deliveries& deliveries) {
    for (const Delivery& delivery : deliveries) {
        if (!delivery.source) {
            checkCommand(delivery.text());
            continue;
        }
        for (const std::string* next; (next = delivery.source->peek()) != nullptr;) {
            checkCommand(*next);
            delivery.source->advance();
        }
    }
}

struct Harness {
    Harness() : store(":memory:") {
        for (int k = 0; k < kSessions + 2; ++k) {
            // The check below compares the password with the stored text: no hashing here.
            store.addAccount(
                {kFirstUser + static_cast<UserId>(k), "user" + std::to_string(k), "pw"});
        }
        state = std::make_unique<ServerState>(
            store, clock, Logger{}, ServerState::Settings{},
            [](const std::string& hash, std::string_view password) { return hash == password; });
        for (int k = 0; k < kSessions; ++k) {
            connect(k);
            run(k, proto::login(static_cast<int32_t>(kFirstUser) + k, "pw", ""));
            run(k, proto::requestOnlineUsers());
            run(k, proto::requestRooms());
        }
        run(0, proto::createMeeting("user0", "room", "intro"));
        for (int k = 1; k <= 2; ++k) {
            run(k, proto::applyToJoin("10001", std::to_string(kFirstUser + k), "u", "hi"));
            run(0, proto::acceptApplication(std::to_string(kFirstUser + k), "u"));
        }
    }
    void connect(int k) {
        const SessionId session = nextSession++;
        sessions[k] = session;
        inputs[k] = ClientInput();
        state->open(session, "127.0.0.1");
    }
    void run(int k, const proto::ClientCommand& command) { feed(k, command.wireBytes()); }
    void feed(int k, std::string_view bytes) {
        inputs[k].feed(bytes,
                       [&](const std::optional<proto::ClientRequest>& request, std::string_view) {
                           if (request) checkDeliveries(state->handle(sessions[k], *request));
                           return true;
                       });
        check(inputs[k].pendingBytes() <= proto::kMaxClientCommandBytes);
    }

    testing::FakeClock clock;
    AccountStore store;
    std::unique_ptr<ServerState> state;
    std::map<int, SessionId> sessions;
    std::map<int, ClientInput> inputs;
    SessionId nextSession = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness h;
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at++];
        const int k = op % kSessions;
        switch ((op / kSessions) % 4) {
            case 0:
            case 1: {  // a read of up to 255 bytes on connection k
                size_t length = 0;
                if (at < size) {
                    length = data[at];
                    ++at;
                    length = std::min(length, size - at);
                }
                h.feed(k, std::string_view(reinterpret_cast<const char*>(data + at), length));
                at += length;
                break;
            }
            case 2:  // the link drops and the client comes back
                checkDeliveries(h.state->close(h.sessions[k]));
                h.connect(k);
                break;
            default: {  // an announcement, then time passes
                if (size - at >= proto::kAnnouncementSize) {
                    if (const auto a = proto::readPortAnnouncement(
                            std::span<const uint8_t>(data + at, proto::kAnnouncementSize))) {
                        checkDeliveries(h.state->announce(*a, k % 2 ? "127.0.0.1" : "10.0.0.1",
                                                          static_cast<uint16_t>(op)));
                    }
                    at += proto::kAnnouncementSize;
                }
                h.clock.advance(std::chrono::seconds(3));
                checkDeliveries(h.state->expireWaits());
                break;
            }
        }
    }
    const ServerSnapshot snapshot = h.state->snapshot();
    check(h.state->sessionCount() == kSessions);
    check(snapshot.online.size() <= kSessions);
    check(snapshot.rooms.size() <= snapshot.online.size());
    size_t inMeetings = 0;
    for (const auto& room : snapshot.rooms) {
        check(room.members.size() + 1 <= kMaxMeetingPeople);
        inMeetings += room.members.size() + 1;
    }
    check(inMeetings <= snapshot.online.size());
    return 0;
}
