// The RIFF/WAVE file format for 16-bit PCM: parse a header, write one. Pure functions; the
// file devices and the tools build on them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jov::audio {

struct WavFormat {
    uint16_t channels = 1;
    uint32_t sampleRate = 8000;
    uint16_t bitsPerSample = 16;
};

struct WavLayout {
    WavFormat format;
    uint32_t dataOffset = 0;  // where the samples begin
    uint32_t dataBytes = 0;   // size of the data chunk (clipped to what the file holds)
};

constexpr size_t kWavHeaderSize = 44;

// Parses the chunks of a WAV file's beginning (`head` holds the first bytes of the file,
// `fileSize` its whole size). Fills `error` and returns nothing when it is not 16-bit PCM WAV.
std::optional<WavLayout> parseWavHeader(std::span<const uint8_t> head, uint64_t fileSize,
                                        std::string& error);

// The canonical 44-byte header for `dataBytes` bytes of PCM.
std::array<uint8_t, kWavHeaderSize> makeWavHeader(const WavFormat& format, uint32_t dataBytes);

// Whole-file helpers for tools and tests (8 kHz 16-bit mono unless the file says otherwise).
struct WavData {
    WavFormat format;
    std::vector<int16_t> samples;  // interleaved when there is more than one channel
};
std::optional<WavData> readWavFile(const std::string& path, std::string& error);
bool writeWavFile(const std::string& path, const WavFormat& format,
                  std::span<const int16_t> samples, std::string& error);

}  // namespace jov::audio
