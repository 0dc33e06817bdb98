// Writes the seed inputs of the receive-path fuzz target: real compressed frames of the
// synthetic pattern, fragmented as a sender would, in order, reordered, with a fragment
// missing, with a size change, and with hostile key records.
//   make-receive-corpus DIR
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fragmentation.h"
#include "frame_record.h"
#include "platform/camera/test_pattern.h"
#include "video_compressor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace jov::video;

constexpr uint32_t kKey = 10007;

// One fuzz input: each datagram is preceded by its length in 2 little-endian bytes, the form the
// receive-path fuzz target splits on.
struct Stream {
    Bytes input;
    // Starts at 1 and rises by one for each record that addRecord adds.
    uint16_t frame = 1;
    void add(std::span<const uint8_t> datagram) {
        // Low byte first, so a datagram of 1016 bytes is written as 0xF8 0x03.
        input.push_back(static_cast<uint8_t>(datagram.size()));
        input.push_back(static_cast<uint8_t>(datagram.size() >> 8));
        input.insert(input.end(), datagram.begin(), datagram.end());
    }
    // The datagrams of one record; `skip` leaves one fragment out, `reverse` turns the order.
    void addRecord(const Bytes& record, int skip = -1, bool reverse = false) {
        const size_t count = fragmentCount(record.size());
        std::vector<Bytes> datagrams;
        for (size_t i = 0; i < count; ++i) {
            std::array<uint8_t, kMaxDatagramBytes> d{};
            const size_t n =
                buildFragmentDatagram(record, i, count, {false, frame, 5u * frame, kKey, 0, 0}, d);
            // The left-out fragment is still built, so the others keep their indices and the
            // count.
            if (static_cast<int>(i) != skip) datagrams.emplace_back(d.begin(), d.begin() + n);
        }
        // Only the sending order changes; each fragment still carries its own index.
        if (reverse) std::reverse(datagrams.begin(), datagrams.end());
        for (const auto& d : datagrams) add(d);
        // This advances even for a damaged record, so the next record always has a new frame
        // number.
        ++frame;
    }
};

std::vector<Bytes> records(int32_t width, int32_t height, int frames) {
    VideoCompressor compressor;
    compressor.open({width, height});
    std::vector<Bytes> out;
    // Three bytes per pixel: 176 x 144 gives 76032 bytes.
    Bytes picture(static_cast<size_t>(width * height * 3));
    for (int n = 0; n < frames; ++n) {
        jov::camera::drawTestPattern(picture, width, height, {static_cast<uint32_t>(n), 0});
        // Only the first picture is forced to start a sequence, and only it is wrapped in a key
        // record below; the rest become delta records.
        if (n == 0) compressor.restartSequence();
        auto compressed = compressor.compress(picture);
        // A picture the compressor returns nothing for is skipped, so the result can hold fewer
        // than `frames` records.
        if (!compressed) continue;
        const auto& f = compressor.outputFormat();
        out.push_back(n == 0 ? buildKeyRecord({static_cast<uint16_t>(f.width),
                                               static_cast<uint16_t>(f.height), f.compression},
                                              compressed->data)
                             : buildDeltaRecord(compressed->data));
    }
    return out;
}

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-receive-corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Two picture sizes let the damaged stream change size partway through.
    const auto small = records(176, 144, 4);
    const auto large = records(352, 288, 2);

    Stream inOrder;
    for (const auto& r : small) inOrder.addRecord(r);
    write(dir + "/in_order", inOrder.input);

    Stream damaged;
    // The first record comes in reverse order, the second without fragment 0, the third intact,
    // then the two large records as the size change.
    damaged.addRecord(small[0], -1, true);
    damaged.addRecord(small[1], 0);
    damaged.addRecord(small[2]);
    damaged.addRecord(large[0]);
    damaged.addRecord(large[1]);
    write(dir + "/reordered_lost_resized", damaged.input);

    Stream hostile;
    // This copies the first small key record, whose head holds width little-endian at byte 2 and
    // height at byte 4.
    Bytes huge = small[0];
    huge[2] = huge[3] = huge[4] = huge[5] = 0xFF;  // 65535 x 65535
    hostile.addRecord(huge);
    Bytes odd = small[0];
    odd[2] = 17;  // 17 x 144: not what the stream says
    // Byte 3 is the width's high byte, so clearing it leaves a width of exactly 17.
    odd[3] = 0;
    hostile.addRecord(odd);
    hostile.addRecord(Bytes(small[1].begin(), small[1].begin() + 11));         // short key record
    // Added through add, not addRecord, so it reaches the receive path as a single datagram of its
    // own.
    hostile.add(Bytes{0x0A, 0x48, 0, 0, 0, 0, 0, 0, 0x17, 0x27, 0, 0, 1, 0});  // a report
    write(dir + "/hostile", hostile.input);
    return 0;
}
