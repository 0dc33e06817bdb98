// wvcodec-tool run as a program: encode and decode give what the codec classes give, bench
// prints its two lines, and bad input ends with a clear message and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/tests/speech_fixtures.h"
#include "platform/audio/wav_format.h"

namespace jov::codec {
namespace {

namespace fs = std::filesystem;

// Holds one run of the tool; exitCode stays -1 when popen fails or the process did not end with a
// normal exit, so every assertion on exit code 0 fails in those cases.
struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Appends "2>&1" so error messages land in the same string as normal output, then reads the pipe
// in 512-byte chunks until fread returns 0, which happens at end of output.
RunResult runTool(const std::string& arguments) {
    const std::string command = std::string(WVCODEC_TOOL) + " " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status; only a normal exit is turned into its exit code, and a run ended
    // by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector rather than an
// error.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name carries the process id so that test processes running at once do not
        // share files; TearDown removes it with everything inside.
        dir_ = fs::temp_directory_path() / ("wvcodec_tool_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        speech_ = fixtures::loadSpeechFixture("synthetic_english.wav");
        // 19 samples past the last whole frame, so the tool pads the last frame.
        speech_.resize(300 * kFrameSize + 19);
        // Writes the samples as headerless little-endian 16-bit PCM, low byte first: 0x1234
        // becomes 0x34, 0x12, and -2 becomes 0xFE, 0xFF because of the mask after the shift.
        std::vector<uint8_t> raw(speech_.size() * 2);
        for (size_t i = 0; i < speech_.size(); ++i) {
            raw[2 * i] = static_cast<uint8_t>(speech_[i] & 0xFF);
            raw[2 * i + 1] = static_cast<uint8_t>((speech_[i] >> 8) & 0xFF);
        }
        writeFile(path("speech.pcm"), raw);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::vector<int16_t> speech_;
};

TEST_F(ToolTest, EncodesAndDecodesLikeTheCodecClasses) {
    ASSERT_EQ(runTool("encode " + path("speech.pcm") + " " + path("speech.bit")).exitCode, 0);
    const std::vector<uint8_t> bits = readFile(path("speech.bit"));
    // Three hundred whole frames plus the 19 extra samples make 301 coded frames, each of
    // kCodedFrameBytes.
    ASSERT_EQ(bits.size(), 301 * kCodedFrameBytes);

    // A fresh Encoder fed the same blocks in order must give the tool's file byte for byte, the
    // padded frame 300 included.
    Encoder encoder;
    std::vector<uint8_t> expectedBits(bits.size());
    for (size_t i = 0; i < 301; ++i) {
        encoder.encode(fixtures::blockAt(speech_, i),
                       std::span<uint8_t, kCodedFrameBytes>(
                           expectedBits.data() + i * kCodedFrameBytes, kCodedFrameBytes));
    }
    EXPECT_EQ(bits, expectedBits);

    // Erases the first frame, a pair of neighbouring frames (7 and 8) and the last frame (300).
    const RunResult decoded =
        runTool("decode --erase 0,7,8,300 " + path("speech.bit") + " " + path("decoded.wav"));
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    std::string error;
    const auto wav = audio::readWavFile(path("decoded.wav"), error);
    ASSERT_TRUE(wav) << error;
    // The decoded file holds whole frames, 301 * kFrameSize samples, so the padding samples of the
    // last frame are not trimmed.
    ASSERT_EQ(wav->samples.size(), 301u * kFrameSize);

    // One Decoder is fed every frame in order with the same erase flags, since its output for a
    // frame may depend on the frames before it; each block must equal the matching slice of the
    // WAV.
    Decoder decoder;
    for (size_t i = 0; i < 301; ++i) {
        std::array<int16_t, kFrameSize> block{};
        // Must list the same frames as the --erase option above.
        const bool erased = i == 0 || i == 7 || i == 8 || i == 300;
        decoder.decode(std::span<const uint8_t, kCodedFrameBytes>(
                           bits.data() + i * kCodedFrameBytes, kCodedFrameBytes),
                       erased, block);
        ASSERT_TRUE(std::equal(block.begin(), block.end(),
                               wav->samples.begin() + static_cast<long>(i * kFrameSize)))
            << "frame " << i;
    }

    // Raw output is the same samples, little-endian.
    ASSERT_EQ(runTool("decode " + path("speech.bit") + " --erase 0,7,8,300 " + path("decoded.pcm"))
                  .exitCode,
              0);
    // Here --erase follows the input path, so the option is accepted in either place; the .pcm
    // output must hold exactly two bytes per sample with no header.
    const std::vector<uint8_t> raw = readFile(path("decoded.pcm"));
    ASSERT_EQ(raw.size(), wav->samples.size() * 2);
    for (size_t i = 0; i < wav->samples.size(); ++i) {
        // Rebuilds each sample from its low and high bytes and casts to int16, so the bytes 0xFE,
        // 0xFF read back as -2.
        ASSERT_EQ(static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8), wav->samples[i]) << i;
    }
}

TEST_F(ToolTest, BenchPrintsTheTwoSpeeds) {
    // Runs bench over the speech file with N = 1.
    const RunResult result = runTool("bench " + path("speech.pcm") + " 1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    double encodeSpeed = 0, decodeSpeed = 0;
    char tail = 0;
    // The format matches both lines in full; %c catches the character after the second "realtime",
    // which must be the newline, and the count of exactly two newlines shows nothing else was
    // printed on either stream.
    ASSERT_EQ(std::sscanf(result.output.c_str(), "encode: %lf x realtime\ndecode: %lf x realtime%c",
                          &encodeSpeed, &decodeSpeed, &tail),
              3)
        << result.output;
    EXPECT_EQ(tail, '\n');
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2);
    EXPECT_GT(encodeSpeed, 0);
    EXPECT_GT(decodeSpeed, 0);
}

TEST_F(ToolTest, BadInputGivesAClearErrorAndFailure) {
    // Three bytes gives an odd length; 23 bytes is not a whole number of 10-byte frames; 20 bytes
    // is two frames, numbered 0 and 1, so erasing frame 2 is out of range.
    writeFile(path("empty.pcm"), {});
    writeFile(path("odd.pcm"), {1, 2, 3});
    writeFile(path("short.bit"), std::vector<uint8_t>(23, 0));
    writeFile(path("ten.bit"), std::vector<uint8_t>(20, 0));
    std::string error;
    // The WAV is 16000 Hz, which encode must refuse because it takes only 8000 Hz mono 16-bit.
    ASSERT_TRUE(audio::writeWavFile(path("wide.wav"), {1, 16000, 16}, speech_, error));

    struct Case {
        std::string arguments;
        std::string message;
    };
    // Each case needs a non-zero exit and the given text somewhere in the combined output.
    const Case cases[] = {
        {"encode " + path("missing.pcm") + " " + path("out.bit"), "cannot open"},
        {"encode " + path("empty.pcm") + " " + path("out.bit"), "is empty"},
        {"encode " + path("odd.pcm") + " " + path("out.bit"), "odd length"},
        {"encode " + path("wide.wav") + " " + path("out.bit"), "8000 Hz mono 16-bit"},
        {"encode " + path("speech.pcm") + " " + path("no/such/dir/out.bit"), "cannot create"},
        {"decode " + path("missing.bit") + " " + path("out.pcm"), "cannot open"},
        {"decode " + path("empty.pcm") + " " + path("out.pcm"), "is empty"},
        {"decode " + path("short.bit") + " " + path("out.pcm"),
         "not a whole number of 10-byte frames"},
        {"decode --erase 1,x " + path("ten.bit") + " " + path("out.pcm"),
         "\"x\" is not a frame number"},
        {"decode --erase 2 " + path("ten.bit") + " " + path("out.pcm"), "beyond the last frame"},
        {"decode --erase 1,,2 " + path("ten.bit") + " " + path("out.pcm"), "is not a frame number"},
        {"decode " + path("ten.bit") + " " + path("out.pcm") + " --erase", "--erase needs a list"},
        {"bench " + path("speech.pcm") + " 0", "N must be a whole number"},
        {"bench " + path("odd.pcm") + " 3", "odd length"},
        {"transcode a b", "unknown command"},
        {"encode " + path("speech.pcm"), "takes two arguments"},
        {"", "usage:"},
    };
    for (const Case& c : cases) {
        const RunResult result = runTool(c.arguments);
        EXPECT_NE(result.exitCode, 0) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                    << result.output;
    }
    // No failing decode may leave its output file behind.
    EXPECT_FALSE(fs::exists(path("out.pcm")));
}

}  // namespace
}  // namespace jov::codec
