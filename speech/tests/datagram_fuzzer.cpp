// Fuzz target for the receiving side: arbitrary datagrams of any length and in any order, mixed
// with 42 ms ticks, mute changes and speaker refills, through one endpoint's receive path with a
// codec copy loaded and the playback open.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "speech/codec_loader.h"
#include "speech/playback.h"
#include "speech/speech_endpoint.h"
#include "speech/tests/test_support.h"

namespace {

using namespace jov::speech;

class IdleOutput : public jov::audio::AudioOutput {};

struct World {
    testing::CodecCopies copies{1, 2};
    CodecSlotTable codecs{copies.directory()};
    SpeechPlayback playback{[](unsigned, jov::audio::OutputCallback, std::string&) {
        return std::make_unique<IdleOutput>();
    }};
    World() { playback.open(0); }
};

World& world() {
    static World instance;
    return instance;
}

}  // namespace

// The input is a list of records: one operation byte, then for a datagram a length byte and
// that many bytes (cut short at the end of the input).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    SpeechEndpoint endpoint({1000, htonl(INADDR_LOOPBACK), 6100, -1, nullptr, 3}, w.playback);
    endpoint.acquireDecoder(w.codecs);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t at = 0;
    while (at < size) {
        const uint8_t operation = data[at++];
        switch (operation % 8) {
            case 0:
                endpoint.tick();
                break;
            case 1:
                endpoint.setMute((operation & 0x80) != 0, w.codecs);
                break;
            case 2: {
                std::vector<int16_t> buffer(320);
                w.playback.fillBuffer(buffer);
                break;
            }
            default: {
                const size_t length = at < size ? data[at++] : 0;
                const size_t take = std::min(length, size - at);
                from.sin_port = htons(operation);
                endpoint.processDatagram({data + at, take}, from);
                at += take;
            }
        }
    }
    endpoint.tick();
    return 0;
}
