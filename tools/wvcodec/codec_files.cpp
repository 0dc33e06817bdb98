// Reading and writing the tool's files, and running the codec over a whole file.
#include "tools/wvcodec/codec_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "platform/audio/wav_format.h"
#include "platform/bytes/byte_order.h"

namespace jov::tools {
namespace {

using codec::kCodedFrameBytes;
using codec::kFrameSize;

// Reads the whole file. Only bad() counts as failure, because reaching end-of-file is the normal
// way the read stops.
std::optional<std::vector<uint8_t>> readBytes(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

// The comparison is case-sensitive, so "OUT.WAV" is written as raw samples.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// A WAV file is recognised by "RIFF" at bytes 0–3 and "WAVE" at bytes 8–11, never by its name. It
// is then read again through readWavFile. Anything else is taken as raw little-endian sample
// pairs.
std::optional<std::vector<int16_t>> readSpeechFile(const std::string& path, std::string& error) {
    auto bytes = readBytes(path, error);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) {
        error = path + " is empty";
        return std::nullopt;
    }
    // The size check comes first so that a file shorter than 12 bytes is never compared past its
    // end.
    const bool isWav = bytes->size() >= 12 &&
                       std::equal(bytes->begin(), bytes->begin() + 4, "RIFF") &&
                       std::equal(bytes->begin() + 8, bytes->begin() + 12, "WAVE");
    if (isWav) {
        auto wav = audio::readWavFile(path, error);
        if (!wav) return std::nullopt;
        if (wav->format.sampleRate != 8000 || wav->format.channels != 1 ||
            wav->format.bitsPerSample != 16) {
            error = path + ": the codec needs 8000 Hz mono 16-bit speech (the file has " +
                    std::to_string(wav->format.sampleRate) + " Hz, " +
                    std::to_string(wav->format.channels) + " channel(s), " +
                    std::to_string(wav->format.bitsPerSample) + " bits)";
            return std::nullopt;
        }
        if (wav->samples.empty()) {
            error = path + " holds no samples";
            return std::nullopt;
        }
        return std::move(wav->samples);
    }
    // For example, a raw file of 16001 bytes is rejected rather than having its last byte dropped.
    if (bytes->size() % 2 != 0) {
        error = path + ": odd length (" + std::to_string(bytes->size()) +
                " bytes) is not a whole number of 16-bit samples";
        return std::nullopt;
    }
    std::vector<int16_t> samples(bytes->size() / 2);
    // Bytes 2i and 2i+1 form sample i, and the cast turns 0xFFFF into -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(getLe16(*bytes, 2 * i));
    return samples;
}

bool writeSpeechFile(const std::string& path, std::span<const int16_t> samples,
                     std::string& error) {
    if (endsWith(path, ".wav"))
        return audio::writeWavFile(path, audio::WavFormat{}, samples, error);
    // Two bytes per sample, written in the same little-endian layout that readSpeechFile expects.
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        putLe16(bytes, 2 * i, static_cast<uint16_t>(samples[i]));
    return writeBytes(path, bytes, error);
}

std::optional<std::vector<uint8_t>> readCodedFile(const std::string& path, std::string& error) {
    auto bytes = readBytes(path, error);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) {
        error = path + " is empty";
        return std::nullopt;
    }
    // A trailing partial frame is rejected rather than ignored, so every byte belongs to a whole
    // frame.
    if (bytes->size() % kCodedFrameBytes != 0) {
        error = path + ": " + std::to_string(bytes->size()) + " bytes is not a whole number of " +
                std::to_string(kCodedFrameBytes) + "-byte frames";
        return std::nullopt;
    }
    return bytes;
}

// trunc replaces an existing file. Checking flush catches write errors that write() alone would
// leave unreported.
bool writeBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + path;
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Empty items, as in "", "3," or "3,,4", are rejected, as are signs, spaces and numbers too large
// for size_t, since from_chars must consume the whole item. Duplicates just mark the same frame
// again.
std::optional<std::vector<bool>> parseErasedFrames(const std::string& list, size_t frameCount,
                                                   std::string& error) {
    std::vector<bool> erased(frameCount, false);
    size_t start = 0;
    // Using <= reads the item after the last comma. For example, "3,17" with 20 frames reads "3",
    // then "17" (end clamped to 4), and start becomes 5, which ends the loop.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        size_t frame = 0;
        const auto [rest, status] = std::from_chars(item.data(), item.data() + item.size(), frame);
        if (item.empty() || status != std::errc() || rest != item.data() + item.size()) {
            error =
                "--erase: \"" + item + "\" is not a frame number (expected a list such as 3,17,18)";
            return std::nullopt;
        }
        if (frame >= frameCount) {
            error = "--erase: frame " + item + " is beyond the last frame (" +
                    std::to_string(frameCount) + " frames, counted from 0)";
            return std::nullopt;
        }
        erased[frame] = true;
        start = end + 1;
    }
    return erased;
}

std::vector<uint8_t> encodeAll(std::span<const int16_t> samples) {
    codec::Encoder encoder;
    // The frame count is rounded up, so 2.5 frames' worth of samples makes 3 coded frames.
    const size_t frames = (samples.size() + kFrameSize - 1) / kFrameSize;
    std::vector<uint8_t> bits(frames * kCodedFrameBytes);
    std::array<int16_t, kFrameSize> block{};
    for (size_t i = 0; i < frames; ++i) {
        const size_t first = i * kFrameSize;
        const size_t count = std::min<size_t>(kFrameSize, samples.size() - first);
        // Clearing the block on every frame makes the tail of the last partial frame silence
        // instead of leftover samples from the frame before. One encoder serves all frames, so its
        // state carries over from frame to frame.
        block.fill(0);
        std::copy_n(samples.begin() + static_cast<long>(first), count, block.begin());
        encoder.encode(block, std::span<uint8_t, kCodedFrameBytes>(
                                  bits.data() + i * kCodedFrameBytes, kCodedFrameBytes));
    }
    return bits;
}

std::vector<int16_t> decodeAll(std::span<const uint8_t> frames, const std::vector<bool>& erased) {
    codec::Decoder decoder;
    // Any trailing partial frame is ignored. The padded silence of the last frame is decoded too,
    // so the output is count × kFrameSize samples.
    const size_t count = frames.size() / kCodedFrameBytes;
    std::vector<int16_t> samples(count * kFrameSize);
    for (size_t i = 0; i < count; ++i) {
        decoder.decode(std::span<const uint8_t, kCodedFrameBytes>(
                           frames.data() + i * kCodedFrameBytes, kCodedFrameBytes),
                       i < erased.size() && erased[i],
                       std::span<int16_t, kFrameSize>(samples.data() + i * kFrameSize, kFrameSize));
    }
    return samples;
}

}  // namespace jov::tools
