// RIFF/WAVE parsing and writing for 16-bit PCM.
#include "platform/audio/wav_format.h"

#include <cstring>
#include <fstream>

#include "platform/bytes/byte_order.h"

namespace jov::audio {

// Walks the chunks that follow the 12-byte RIFF header and stops at the first data chunk, which
// must come after a fmt chunk. `head` may be only the start of the file; fileSize clips the data
// size.
std::optional<WavLayout> parseWavHeader(std::span<const uint8_t> head, uint64_t fileSize,
                                        std::string& error) {
    // The bounds check makes a tag that runs past the head count as absent, not as a read past the
    // end.
    auto tagAt = [&](size_t at, const char* tag) {
        return at + 4 <= head.size() && std::memcmp(head.data() + at, tag, 4) == 0;
    };
    if (!tagAt(0, "RIFF") || !tagAt(8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    WavLayout layout;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= head.size()) {
        const uint32_t size = getLe32(head, at + 4);
        const size_t body = at + 8;
        if (tagAt(at, "fmt ")) {
            // The 16 bytes must be inside head, because fields up to body + 15 are read.
            if (size < 16 || body + 16 > head.size()) {
                error = "WAV format chunk is too short";
                return std::nullopt;
            }
            const uint16_t encoding = getLe16(head, body);
            layout.format.channels = getLe16(head, body + 2);
            layout.format.sampleRate = getLe32(head, body + 4);
            layout.format.bitsPerSample = getLe16(head, body + 14);
            // Format code 1 and 0xFFFE are accepted; in both cases, the same fields are used for
            // channels, rate and bits.
            if (encoding != 1 && encoding != 0xFFFE) {
                error = "WAV file is not PCM (format code " + std::to_string(encoding) + ")";
                return std::nullopt;
            }
            if (layout.format.bitsPerSample != 16 || layout.format.channels == 0) {
                error = "WAV file is not 16-bit PCM";
                return std::nullopt;
            }
            haveFormat = true;
        } else if (tagAt(at, "data")) {
            if (!haveFormat) {
                error = "WAV data chunk comes before the format chunk";
                return std::nullopt;
            }
            layout.dataOffset = static_cast<uint32_t>(body);
            // In the test file, the body starts at 56 and the file is 156 bytes long, so 100 bytes
            // are available.
            const uint64_t available = fileSize > body ? fileSize - body : 0;
            layout.dataBytes = static_cast<uint32_t>(std::min<uint64_t>(size, available));
            // A writer that died before fixing the header leaves 0 or 0xFFFFFFFF: take the file.
            if (size == 0 || size == 0xFFFFFFFFu) {
                layout.dataBytes =
                    static_cast<uint32_t>(std::min<uint64_t>(available, 0xFFFFFFFFu));
            }
            return layout;
        }
        // Chunk bodies are padded to an even length: a size of 3 moves the walk 4 bytes past the
        // body. When the next chunk header would not fit in head, the loop ends with an error.
        at = body + size + (size & 1);
    }
    error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return std::nullopt;
}

std::array<uint8_t, kWavHeaderSize> makeWavHeader(const WavFormat& format, uint32_t dataBytes) {
    std::array<uint8_t, kWavHeaderSize> h{};
    // Mono 16-bit gives a block of 2 bytes, so 8000 Hz makes a byte rate of 16000.
    const uint16_t blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size counts the rest of the 44-byte header after its first 8 bytes, plus the data:
    // 640 data bytes give 676.
    putLe32(h, 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    putLe32(h, 16, 16);
    putLe16(h, 20, 1);
    putLe16(h, 22, format.channels);
    putLe32(h, 24, format.sampleRate);
    putLe32(h, 28, format.sampleRate * blockAlign);
    putLe16(h, 32, blockAlign);
    putLe16(h, 34, format.bitsPerSample);
    std::memcpy(h.data() + 36, "data", 4);
    putLe32(h, 40, dataBytes);
    return h;
}

// The whole file is read into memory, so the data is never clipped by a partial head.
std::optional<WavData> readWavFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto layout = parseWavHeader(bytes, bytes.size(), error);
    if (!layout) {
        error = path + ": " + error;
        return std::nullopt;
    }
    // An odd data size drops the final byte.
    WavData data{layout->format, std::vector<int16_t>(layout->dataBytes / 2)};
    for (size_t i = 0; i < data.samples.size(); ++i) {
        data.samples[i] = static_cast<int16_t>(getLe16(bytes, layout->dataOffset + 2 * i));
    }
    return data;
}

bool writeWavFile(const std::string& path, const WavFormat& format,
                  std::span<const int16_t> samples, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + path;
        return false;
    }
    // The size field is 32 bits, so the sample count must stay below about two billion.
    const auto header = makeWavHeader(format, static_cast<uint32_t>(samples.size() * 2));
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    std::vector<uint8_t> body(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        putLe16(body, 2 * i, static_cast<uint16_t>(samples[i]));
    }
    out.write(reinterpret_cast<const char*>(body.data()),
              static_cast<std::streamsize>(body.size()));
    // Stream errors stick, so this one flush check covers both writes.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace jov::audio
