// The 16 numbered copies of the codec library: separate files, three exports each, and
// independent state per loaded copy, equal to what the classes give on their own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/tests/speech_fixtures.h"
#include "wvcodec.h"

namespace jov::codec {
namespace {

using Frame = std::array<uint8_t, kCodedFrameBytes>;
using Block = std::array<int16_t, kFrameSize>;

// Each numbered copy is its own shared object in WVCODEC_LIBRARY_DIR, named WvCodec_<number>.so;
// the tests use numbers 1 to 16.
std::string copyPath(int number) {
    return std::string(WVCODEC_LIBRARY_DIR) + "/WvCodec_" + std::to_string(number) + ".so";
}

// One loaded copy with its three entries.
class LoadedCopy {
  public:
    // RTLD_NOW resolves every symbol when the copy loads, and RTLD_LOCAL keeps its symbols out of
    // the global scope, so two copies loaded side by side keep apart. If loading fails, the
    // failure is recorded and all three entries stay null, so loaded() returns false and the
    // callers' ASSERTs stop the test.
    explicit LoadedCopy(int number)
        : handle_(dlopen(copyPath(number).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (!handle_) return;
        init = reinterpret_cast<WvInitFunction>(dlsym(handle_, "WV_Init"));
        encoder = reinterpret_cast<WvEncoderFunction>(dlsym(handle_, "WV_Encoder"));
        decoder = reinterpret_cast<WvDecoderFunction>(dlsym(handle_, "WV_Decoder"));
        EXPECT_TRUE(init && encoder && decoder);
    }
    // Closing the handle lets a later LoadedCopy of the same number load it again, which the
    // reload check relies on once the first copy leaves its scope.
    ~LoadedCopy() {
        if (handle_) dlclose(handle_);
    }
    // Copying is deleted so that each handle is closed by one object only.
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;
    bool loaded() const { return init && encoder && decoder; }

    // The entry returns a pointer that must equal one past the tenth byte it was given; any other
    // value means it did not write exactly one whole frame.
    Frame encode(const Block& samples) {
        Frame frame{};
        EXPECT_EQ(encoder(samples.data(), frame.data()), frame.data() + kCodedFrameBytes);
        return frame;
    }
    // The entry takes the erasure flag as an int, 1 for a lost frame.
    Block decode(const Frame& frame, bool erased = false) {
        Block samples{};
        decoder(frame.data(), samples.data(), erased ? 1 : 0);
        return samples;
    }

    // The entries are public so a test can call init directly and compare entry addresses between
    // copies.
    WvInitFunction init = nullptr;
    WvEncoderFunction encoder = nullptr;
    WvDecoderFunction decoder = nullptr;

  private:
    // Stays null when dlopen failed, and the destructor then has nothing to close.
    void* handle_;
};

// The reference side uses the classes directly, with no library loaded: each Encoder or Decoder
// object holds its own state, and each copy must match one such object.
Frame encodeWith(Encoder& encoder, const Block& samples) {
    Frame frame{};
    encoder.encode(samples, frame);
    return frame;
}

Block decodeWith(Decoder& decoder, const Frame& frame, bool erased = false) {
    Block samples{};
    decoder.decode(frame, erased, samples);
    return samples;
}

// lstat does not follow links, so a symbolic link fails S_ISREG. Sixteen distinct inode numbers
// show that no two names share one file.
TEST(CodecCopies, SixteenSeparateFilesExportingOnlyTheThreeEntries) {
    std::set<ino_t> inodes;
    for (int number = 1; number <= 16; ++number) {
        struct stat info {};
        ASSERT_EQ(lstat(copyPath(number).c_str(), &info), 0) << copyPath(number);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "not a plain file: " << copyPath(number);
        inodes.insert(info.st_ino);
    }
    EXPECT_EQ(inodes.size(), 16u);

    // nm -D --defined-only lists the dynamic symbols that copy 7 defines, with each line ending in
    // the symbol's name.
    FILE* listing = popen(("nm -D --defined-only " + copyPath(7)).c_str(), "r");
    ASSERT_NE(listing, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) {
        std::string text(line);
        // The name is the last word: for "0000000000001130 T WV_Init\n", end stops on the final
        // 't' and start on the space before 'W', which yields "WV_Init".
        const auto end = text.find_last_not_of(" \n");
        const auto start = text.find_last_of(' ', end);
        exported.insert(text.substr(start + 1, end - start));
    }
    // pclose gives nm's exit status, and 0 means the listing finished without error.
    EXPECT_EQ(pclose(listing), 0);
    // Any extra defined export, or a missing one, makes this set differ.
    EXPECT_EQ(exported, (std::set<std::string>{"WV_Decoder", "WV_Encoder", "WV_Init"}));
}

TEST(CodecCopies, EncodingInOneCopyWhileDecodingInAnotherMatchesSeparateCoders) {
    const auto speech = fixtures::loadSpeechFixture("human_voice.wav");
    LoadedCopy first(1), second(2);
    ASSERT_TRUE(first.loaded() && second.loaded());
    // Different addresses for WV_Encoder show that two separate images are loaded rather than one
    // shared image.
    EXPECT_NE(first.encoder, second.encoder);
    first.init();
    second.init();

    Encoder referenceEncoder, otherEncoder;
    Decoder referenceDecoder, otherDecoder;
    for (size_t i = 0; i < 150; ++i) {
        const Block block = fixtures::blockAt(speech, i);
        // For i from 0 to 149 this walks blocks 300 down to 151, so the second stream never
        // repeats the first.
        const Block other = fixtures::blockAt(speech, 300 - i);
        // Copy 1 encodes, copy 2 decodes what copy 1 made; then both do the other job on other
        // material, which must disturb neither's state in the first job.
        const Frame frame = first.encode(block);
        // Each of the four reference objects follows one role of one copy: copy 1 encoding, copy 2
        // decoding, copy 2 encoding, and copy 1 decoding.
        ASSERT_EQ(frame, encodeWith(referenceEncoder, block)) << "frame " << i;
        ASSERT_EQ(second.decode(frame), decodeWith(referenceDecoder, frame)) << "frame " << i;
        const Frame otherFrame = second.encode(other);
        ASSERT_EQ(otherFrame, encodeWith(otherEncoder, other)) << "frame " << i;
        // Frames 0, 9, 18 and so on are passed as lost, which includes the very first frame.
        ASSERT_EQ(first.decode(otherFrame, i % 9 == 0),
                  decodeWith(otherDecoder, otherFrame, i % 9 == 0));
    }
}

TEST(CodecCopies, InitTwiceKeepsTheLoadTimeStateAndReloadingStartsOver) {
    const auto speech = fixtures::loadSpeechFixture("synthetic_english.wav");
    Encoder encoder, freshEncoder;
    Decoder decoder, freshDecoder;
    {
        LoadedCopy copy(3);
        ASSERT_TRUE(copy.loaded());
        copy.init();
        for (size_t i = 0; i < 100; ++i) {
            const Frame frame = copy.encode(fixtures::blockAt(speech, i));
            copy.decode(frame, i % 6 == 5);
            // The reference pair gets the same 100 blocks with the same lost frames, so its state
            // matches the copy's before the second init.
            decodeWith(decoder, encodeWith(encoder, fixtures::blockAt(speech, i)), i % 6 == 5);
        }
        // Init is called twice on the copy and reset twice on the references. The bit-exact match
        // that follows shows init keeps the same state that reset keeps.
        copy.init();
        copy.init();
        encoder.reset();
        decoder.reset();
        bool differsFromFresh = false;
        for (size_t i = 100; i < 200; ++i) {
            const Block block = fixtures::blockAt(speech, i);
            const Frame frame = copy.encode(block);
            ASSERT_EQ(frame, encodeWith(encoder, block)) << "frame " << i;
            ASSERT_EQ(copy.decode(frame, i % 6 == 5), decodeWith(decoder, frame, i % 6 == 5))
                << "frame " << i;
            // freshEncoder sees only blocks from 100 on, so a difference shows that the state kept
            // across init changes the bits.
            differsFromFresh = differsFromFresh || frame != encodeWith(freshEncoder, block);
        }
        EXPECT_TRUE(differsFromFresh);
    }
    // Unloaded and loaded again: the state of a fresh load.
    LoadedCopy again(3);
    ASSERT_TRUE(again.loaded());
    again.init();
    Encoder fresh;
    Decoder freshAgain;
    // A new Encoder and Decoder, starting at block 100 with no history, must match the reloaded
    // copy frame for frame.
    for (size_t i = 100; i < 150; ++i) {
        const Block block = fixtures::blockAt(speech, i);
        const Frame frame = again.encode(block);
        ASSERT_EQ(frame, encodeWith(fresh, block)) << "frame " << i;
        ASSERT_EQ(again.decode(frame), decodeWith(freshAgain, frame)) << "frame " << i;
    }
}

}  // namespace
}  // namespace jov::codec
