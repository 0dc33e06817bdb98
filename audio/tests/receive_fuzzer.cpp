// Fuzz target for the receiving side: arbitrary datagrams of any length, cut or whole, in any
// order, mixed with 42 ms ticks and play-mute changes, through one session's receive path with a
// codec copy loaded.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "audio/audio_session.h"
#include "speech/tests/test_support.h"

namespace {

using namespace jov::wvaudio;

struct World {
    jov::speech::testing::CodecCopies copies{1};
    jov::speech::CodecSlotTable codecs{copies.directory()};
    std::atomic<uint32_t> flow{0};
    std::atomic<bool> playMuted{false};
};

World& world() {
    static World instance;
    return instance;
}

}  // namespace

// Records: one operation byte, then for a datagram a length byte and that many bytes (cut
// short at the end of the input). The session's key is 0x01020304.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    w.playMuted = false;
    AudioSession session({0x01020304, htonl(INADDR_LOOPBACK), 6100, -1}, w.codecs,
                         {w.flow, w.playMuted});
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t at = 0;
    while (at < size) {
        const uint8_t operation = data[at++];
        switch (operation % 8) {
            case 0:
                session.tick();
                break;
            case 1:
                w.playMuted = (operation & 0x80) != 0;
                break;
            default: {
                const size_t length = at < size ? data[at++] : 0;
                const size_t take = std::min(length, size - at);
                from.sin_port = htons(operation);
                // Operation 7: as if the datagram had been longer than the receive buffer.
                const size_t whole = operation % 8 == 7 ? kReceiveBufferBytes + take : take;
                session.onReceived({data + at, take}, whole, from);
                at += take;
            }
        }
    }
    session.tick();
    return 0;
}
