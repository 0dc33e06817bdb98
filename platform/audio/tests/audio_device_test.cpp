// The audio device layer: selection by name, the WAV-file microphone (content, pacing, end,
// refusals), the WAV-file speaker (start silence, order, header), the null devices.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/sample_gain.h"
#include "platform/audio/wav_format.h"
#include "platform/bytes/byte_order.h"

namespace jov::audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One row of the selection table: the setting text, whether it is asked for as an input, whether
// it is accepted, and, if so, the expected backend, path and fast flag.
struct SelectionCase {
    const char* text;
    bool forInput;
    bool ok;
    Backend backend;
    const char* path;
    bool fast;
};

TEST(DeviceSelection, ParsesTheSettingAndRefusesWhatItDoesNotKnow) {
    // "wav-fast" is accepted only for an input, so the same prefix given for an output is refused.
    // Case matters, as "NULL" shows, and "wav:" with no path is refused.
    const SelectionCase cases[] = {
        {"", true, true, Backend::PortAudio, "", false},
        {"portaudio", false, true, Backend::PortAudio, "", false},
        {"null", true, true, Backend::Null, "", false},
        {"wav:/tmp/a b.wav", false, true, Backend::WavFile, "/tmp/a b.wav", false},
        {"wav-fast:in.wav", true, true, Backend::WavFile, "in.wav", true},
        {"wav-fast:out.wav", false, false, Backend::PortAudio, "", false},
        {"wav:", true, false, Backend::PortAudio, "", false},
        {"alsa", true, false, Backend::PortAudio, "", false},
        {"NULL", true, false, Backend::PortAudio, "", false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = parseDeviceSelection(c.text, c.forInput, error);
        // The text is streamed after each assertion so that a failure names the row that caused
        // it.
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        // A refusal must always come with a reason; the other fields of a refused row are not
        // checked.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(s->backend, c.backend) << c.text;
        EXPECT_EQ(s->path, c.path) << c.text;
        EXPECT_EQ(s->asFastAsConsumed, c.fast) << c.text;
    }
}

// A unique directory made by mkdtemp from the XXXXXX pattern; it is removed with all its contents
// when the test ends.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "jov_audio_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    // Passing an empty name gives the directory itself, which the PortAudio tests use as HOME.
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Collects buffers from any device thread and lets the test wait for a count.
template <typename Sample>
class Collector {
  public:
    // Device callbacks run on their own threads, so every access to the buffers and times goes
    // through the mutex. Each buffer is copied at once, because the span is only valid during the
    // callback.
    void add(std::span<Sample> buffer) {
        std::lock_guard lock(mutex_);
        buffers_.emplace_back(buffer.begin(), buffer.end());
        times_.push_back(std::chrono::steady_clock::now());
        changed_.notify_all();
    }
    // Gives false if the count is not reached within the timeout, so a stalled device fails the
    // test instead of hanging it.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return buffers_.size() >= count; });
    }
    // These accessors return copies, so the test can inspect them while the device is still
    // adding.
    std::vector<std::vector<int16_t>> buffers() {
        std::lock_guard lock(mutex_);
        return buffers_;
    }
    std::vector<std::chrono::steady_clock::time_point> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<int16_t>> buffers_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// Gives distinct values per index, -3000, -2993, …, up to 3993 for 1000 samples, all inside 16
// bits, so any reordering, loss or padding shows up in a comparison.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 7 - 3000);
    return s;
}

// The file holds 1000 samples. Buffers 0 to 2 are whole (960 samples), and the fourth holds the
// last 40 followed by zeros. Running as fast as consumed, the input then stops instead of sending
// silence.
TEST(WavFileInput, DeliversTheFileInBuffersThenEndsWhenRunAsFastAsConsumed) {
    TempDir dir;
    const auto samples = ramp(1000);
    std::string error;
    ASSERT_TRUE(writeWavFile(dir.file("in.wav"), {1, 8000, 16}, samples, error)) << error;

    Collector<const int16_t> got;
    auto input = openInput(
        {Backend::WavFile, dir.file("in.wav"), true}, 0,
        [&](std::span<const int16_t> b) { got.add(b); }, error);
    ASSERT_TRUE(input) << error;
    ASSERT_TRUE(got.waitFor(4));
    // The 50 ms wait gives a fifth buffer time to arrive; there should be none.
    std::this_thread::sleep_for(50ms);  // a fifth buffer would have come by now
    input.reset();

    const auto buffers = got.buffers();
    ASSERT_EQ(buffers.size(), 4u);  // 1000 samples: three whole buffers and one padded
    std::vector<int16_t> joined;
    for (const auto& b : buffers) {
        ASSERT_EQ(b.size(), kBufferSamples);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), joined.begin()));
    // Everything after sample 1000 is the zero padding of the last buffer.
    EXPECT_TRUE(std::all_of(joined.begin() + 1000, joined.end(), [](int16_t s) { return s == 0; }));
}

// Exactly one buffer of audio (320 samples); the input is not fast, so it keeps running after the
// file and sends silent buffers.
TEST(WavFileInput, PacesAtRealTimeAndGoesOnWithSilenceAfterTheEnd) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(writeWavFile(dir.file("in.wav"), {1, 8000, 16}, ramp(320), error)) << error;

    Collector<const int16_t> got;
    const auto opened = std::chrono::steady_clock::now();
    auto input = openInput(
        {Backend::WavFile, dir.file("in.wav"), false}, 0,
        [&](std::span<const int16_t> b) { got.add(b); }, error);
    ASSERT_TRUE(input) << error;
    // Five buffers take about 200 ms at 40 ms each.
    ASSERT_TRUE(got.waitFor(5));
    input.reset();

    const auto buffers = got.buffers();
    const auto times = got.times();
    EXPECT_EQ(buffers[0], ramp(320));
    for (size_t i = 1; i < buffers.size(); ++i) {
        EXPECT_EQ(buffers[i], std::vector<int16_t>(kBufferSamples, 0)) << i;
    }
    // Never faster than real time: buffer k is recorded by 40 ms * (k + 1) after the open.
    for (size_t k = 0; k < times.size(); ++k) {
        // Buffer k must arrive no sooner than 40 ms times (k + 1), minus 1 ms of slack. This shows
        // that a period passes before each buffer, the first one included.
        EXPECT_GE(times[k] - opened, 40ms * static_cast<int>(k + 1) - 1ms) << k;
    }
}

TEST(WavFileInput, RefusesOtherFormatsAndMissingFilesWithAReason) {
    TempDir dir;
    std::string error;
    // 44.1 kHz stereo is still 16-bit PCM, so the header parses; it is the device's own format
    // check that refuses it.
    ASSERT_TRUE(writeWavFile(dir.file("cd.wav"), {2, 44100, 16}, ramp(400), error));
    const auto noop = [](std::span<const int16_t>) {};

    error.clear();
    EXPECT_FALSE(openInput({Backend::WavFile, dir.file("cd.wav"), false}, 0, noop, error));
    // The reason names both the rate found in the file and the format the device needs.
    EXPECT_NE(error.find("44100 Hz"), std::string::npos) << error;
    EXPECT_NE(error.find("8000 Hz 16-bit mono"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(openInput({Backend::WavFile, dir.file("none.wav"), false}, 0, noop, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// The speaker records the three silent buffers it starts with, then each refill in order.
TEST(WavFileOutput, StartsWithThreeSilentBuffersThenWritesEachRefillInOrder) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    std::string error;
    // The refill callback is the only code that touches `next`, so the recorded samples after the
    // silence must run 1, 2, 3, … with no gaps across buffers.
    int16_t next = 1;
    Collector<int16_t> refills;
    auto output = openOutput(
        {Backend::WavFile, path, false}, 0,
        [&](std::span<int16_t> b) {
            EXPECT_EQ(b.size(), kBufferSamples);
            for (auto& s : b) s = next++;
            refills.add(b);
        },
        error);
    ASSERT_TRUE(output) << error;
    // Waiting for three refills makes sure the header below has been rewritten at least that many
    // times.
    ASSERT_TRUE(refills.waitFor(3));

    // While the device runs, the header already describes whole buffers that the file holds
    // (the data of the next buffer may be on its way).
    {
        std::ifstream in(path, std::ios::binary);
        std::array<uint8_t, kWavHeaderSize> header{};
        in.read(reinterpret_cast<char*>(header.data()), header.size());
        // The header bytes at offsets 4 and 40 hold the RIFF size and the data size.
        const uint32_t dataBytes = getLe32(header, 40);
        EXPECT_EQ(getLe32(header, 4), 36 + dataBytes);
        // The data size is rewritten only after a whole buffer has been written, so it is always a
        // multiple of one buffer's bytes.
        EXPECT_EQ(dataBytes % (2 * kBufferSamples), 0u);
        EXPECT_GE(dataBytes, 3 * 2 * kBufferSamples);
        // The file may be longer than the header says, because a buffer's samples are written
        // before the header counts them.
        EXPECT_LE(kWavHeaderSize + dataBytes, fs::file_size(path));
    }

    // Destroying the output stops its thread, so the refill count read next is final.
    output.reset();
    const size_t refilled = refills.buffers().size();
    auto wav = readWavFile(path, error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->format.sampleRate, 8000u);
    EXPECT_EQ(wav->format.channels, 1);
    ASSERT_EQ(wav->samples.size(), (3 + refilled) * kBufferSamples);
    for (size_t i = 0; i < wav->samples.size(); ++i) {
        // The first three buffers are silence; after them, sample i holds the refill counter,
        // which started at 1.
        const int16_t expected =
            i < 3 * kBufferSamples ? 0 : static_cast<int16_t>(i - 3 * kBufferSamples + 1);
        ASSERT_EQ(wav->samples[i], expected) << i;
    }
}

// Only the recorded buffers can be checked for silence; the null output's refills are just
// counted.
TEST(NullDevices, RecordSilenceAndAskForRefills) {
    std::string error;
    Collector<const int16_t> recorded;
    Collector<int16_t> refills;
    auto input = openInput(
        {Backend::Null, "", false}, 0, [&](std::span<const int16_t> b) { recorded.add(b); }, error);
    auto output = openOutput(
        {Backend::Null, "", false}, 0, [&](std::span<int16_t> b) { refills.add(b); }, error);
    ASSERT_TRUE(input && output) << error;
    EXPECT_TRUE(recorded.waitFor(2));
    EXPECT_TRUE(refills.waitFor(2));
    input.reset();
    output.reset();
    for (const auto& b : recorded.buffers()) {
        EXPECT_EQ(b, std::vector<int16_t>(kBufferSamples, 0));
    }
}

// The overloads without a selection read the two environment variables.
TEST(DeviceSelection, TheEnvironmentChoosesTheBackend) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(writeWavFile(dir.file("in.wav"), {1, 8000, 16}, ramp(320), error));
    ::setenv(kInputVariable, ("wav-fast:" + dir.file("in.wav")).c_str(), 1);
    ::setenv(kOutputVariable, "speaker", 1);

    Collector<const int16_t> got;
    auto input = openInput(
        0, [&](std::span<const int16_t> b) { got.add(b); }, error);
    ASSERT_TRUE(input) << error;
    EXPECT_TRUE(got.waitFor(1));
    // "wav-fast:" in the variable gives the file's content as the first buffer.
    EXPECT_EQ(got.buffers()[0], ramp(320));

    // "speaker" is not a known setting, so the output is refused, and the reason names the
    // variable that held it.
    EXPECT_FALSE(openOutput(
        0, [](std::span<int16_t>) {}, error));
    EXPECT_NE(error.find(kOutputVariable), std::string::npos) << error;
    ::unsetenv(kInputVariable);
    ::unsetenv(kOutputVariable);
}

// PortAudio against ALSA's null plugin, made the default through a private configuration, so
// that the real backend runs on machines without a sound card.
TEST(PortAudioDevices, OpenTheDefaultDevicesAndCycleBuffers) {
    // ALSA reads ~/.asoundrc, so pointing HOME at this directory replaces the default device with
    // ALSA's null plugin for this process.
    TempDir home;
    {
        std::ofstream rc(home.file(".asoundrc"));
        rc << "pcm.!default { type null }\n";
    }
    ::setenv("HOME", home.file("").c_str(), 1);
    std::string error;
    Collector<const int16_t> recorded;
    Collector<int16_t> refills;
    auto input = openInput(
        {Backend::PortAudio, "", false}, 0, [&](std::span<const int16_t> b) { recorded.add(b); },
        error);
    ASSERT_TRUE(input) << error;
    auto output = openOutput(
        {Backend::PortAudio, "", false}, 0, [&](std::span<int16_t> b) { refills.add(b); }, error);
    ASSERT_TRUE(output) << error;
    EXPECT_TRUE(recorded.waitFor(3));
    EXPECT_TRUE(refills.waitFor(3));
    // The output is closed before the input, the reverse of the order they were opened in.
    output.reset();
    input.reset();
    for (const auto& b : recorded.buffers()) EXPECT_EQ(b.size(), kBufferSamples);
    for (const auto& b : refills.buffers()) EXPECT_EQ(b.size(), kBufferSamples);

    // Device index 7 does not exist, so the open is refused and the error names the index.
    EXPECT_FALSE(openInput(
        {Backend::PortAudio, "", false}, 7, [](auto) {}, error));
    EXPECT_NE(error.find("no input device 7"), std::string::npos) << error;
}

TEST(SampleGain, ScalesByThePercentAndClipsInsteadOfWrapping) {
    struct Case {
        unsigned percent;
        std::vector<int16_t> in, out;
    };
    // 50 percent truncates 3 to 1. At 200 percent, both signs clip. 1000 percent is capped at 400,
    // so 1000 becomes 4000.
    const Case cases[] = {
        {100, {1, -32768, 32767}, {1, -32768, 32767}},
        {50, {1000, -1001, 3}, {500, -500, 1}},
        {0, {1000, -1000}, {0, 0}},
        {200, {20000, -20000, 100}, {32767, -32768, 200}},
        {1000, {1000}, {4000}},  // counts as the largest volume, 400
    };
    for (const Case& c : cases) {
        std::vector<int16_t> samples = c.in;
        applyGain(samples, c.percent);
        EXPECT_EQ(samples, c.out) << c.percent;
    }
}

// A default device that does not exist: the open fails with our own words, and the sound
// libraries add none of theirs on standard error.
TEST(PortAudioDevices, NoSoundCardIsOneErrorNotTheLibrariesChatter) {
    TempDir home;
    {
        std::ofstream rc(home.file(".asoundrc"));
        // Both the PCM and the control default point at card 99, which the test expects to be
        // absent.
        rc << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    }
    ::setenv("HOME", home.file("").c_str(), 1);
    const std::string said = home.file("stderr.txt");
    // stdio's buffer is flushed before the redirection, so earlier output is not counted, and
    // flushed again after the opens, so their output is.
    std::fflush(stderr);
    // The saved descriptor puts standard error back once the opens are done.
    const int saved = ::dup(STDERR_FILENO);
    // Descriptor 2 is pointed at this file, so writes from inside the sound libraries are caught
    // as well as writes through stdio.
    const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    std::string error;
    auto output = openOutput(
        {Backend::PortAudio, "", false}, 0, [](std::span<int16_t>) {}, error);
    auto input = openInput(
        {Backend::PortAudio, "", false}, 0, [](std::span<const int16_t>) {}, error);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    // Both opens must fail. `error` holds the reason from the later one, the input.
    EXPECT_FALSE(output);
    EXPECT_FALSE(input);
    EXPECT_FALSE(error.empty());
    std::ifstream in(said);
    const std::string chatter((std::istreambuf_iterator<char>(in)), {});
    // An empty file means nothing at all reached standard error during the two opens.
    EXPECT_EQ(chatter, "");
}

}  // namespace
}  // namespace jov::audio
