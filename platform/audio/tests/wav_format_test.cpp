// The WAV header bytes, the chunk walk, and the refusals with their reasons.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/audio/wav_format.h"

namespace jov::audio {
namespace {

// The header for 640 data bytes must match this byte table exactly. Parsing it back must find the
// data at offset 44 and count all 640 bytes.
TEST(WavFormat, CanonicalHeaderBytes) {
    const auto h = makeWavHeader({1, 8000, 16}, 640);
    const std::array<uint8_t, 44> expected{
        'R', 'I', 'F', 'F', 0xA4, 0x02, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
        ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x40, 0x1F, 0,    0,   0x80, 0x3E,
        0,   0,   2,   0,   16,   0,    'd', 'a', 't', 'a',  0x80, 0x02, 0,   0};
    EXPECT_EQ(h, expected);
    std::string error;
    auto layout = parseWavHeader(h, 44 + 640, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->dataOffset, 44u);
    EXPECT_EQ(layout->dataBytes, 640u);
    EXPECT_EQ(layout->format.sampleRate, 8000u);
}

// A LIST chunk is placed between the fmt and data chunks.
TEST(WavFormat, SkipsOtherChunksAndClipsToTheFile) {
    auto canonical = makeWavHeader({1, 8000, 16}, 1000);
    // The first 36 canonical bytes are the RIFF header and the fmt chunk.
    std::vector<uint8_t> file(canonical.begin(), canonical.begin() + 36);
    // The declared size is 3, but the parser advances by 4, so the chunk takes 12 bytes in all.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
    file.insert(file.end(), std::begin(list), std::end(list));
    file.insert(file.end(), canonical.begin() + 36, canonical.end());
    file.insert(file.end(), 100, uint8_t{0});  // the data chunk says 1000, the file holds 100
    std::string error;
    auto layout = parseWavHeader(file, file.size(), error);
    ASSERT_TRUE(layout) << error;
    // 36 bytes, plus 12 for LIST, plus 8 for the data chunk header, gives 56.
    EXPECT_EQ(layout->dataOffset, 56u);
    // The data size is clipped to what the file actually holds after offset 56.
    EXPECT_EQ(layout->dataBytes, 100u);
}

TEST(WavFormat, RefusesWhatIsNotSixteenBitPcm) {
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        const char* reason;
    };
    // The offsets are where makeWavHeader puts the RIFF tag (0), the format code (20) and the bits
    // per sample (34). Code 3 is refused as not PCM, and 8 bits is refused as not 16-bit.
    const Case cases[] = {
        {"not RIFF", 0, 'X', "not a RIFF/WAVE file"},
        {"float samples", 20, 3, "not PCM"},
        {"8-bit samples", 34, 8, "not 16-bit PCM"},
    };
    for (const auto& c : cases) {
        auto h = makeWavHeader({1, 8000, 16}, 0);
        h[c.offset] = c.value;
        std::string error;
        EXPECT_FALSE(parseWavHeader(h, h.size(), error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// The samples include both 16-bit extremes and -1, which tests the sign handling through the
// unsigned little-endian storage.
TEST(WavFormat, FileRoundTrip) {
    const auto path = (std::filesystem::temp_directory_path() / "jov_wav_roundtrip.wav").string();
    const std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 1234};
    std::string error;
    ASSERT_TRUE(writeWavFile(path, {1, 8000, 16}, samples, error)) << error;
    auto data = readWavFile(path, error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->samples, samples);
    std::remove(path.c_str());
    // Once the file has been removed, reading it must fail with "cannot open".
    EXPECT_FALSE(readWavFile(path, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace jov::audio
