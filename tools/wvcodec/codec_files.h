// The files of wvcodec-tool: speech as raw 8 kHz 16-bit little-endian mono (or WAV), coded
// speech as 10-byte frames back to back, and the list of frames to treat as lost.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jov::tools {

// Raw samples, or a WAV file (recognised by its header), which must be 8 kHz mono 16-bit.
std::optional<std::vector<int16_t>> readSpeechFile(const std::string& path, std::string& error);
// A WAV file when the name ends in ".wav", raw samples otherwise.
bool writeSpeechFile(const std::string& path, std::span<const int16_t> samples, std::string& error);

// Coded frames: a non-empty whole number of 10-byte frames.
std::optional<std::vector<uint8_t>> readCodedFile(const std::string& path, std::string& error);
bool writeBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// "3,17,18": frame numbers counted from 0, each below `frameCount`.
std::optional<std::vector<bool>> parseErasedFrames(const std::string& list, size_t frameCount,
                                                   std::string& error);

// The whole file through a fresh encoder (the last frame padded with silence), or through a
// fresh decoder with the given frames lost.
std::vector<uint8_t> encodeAll(std::span<const int16_t> samples);
std::vector<int16_t> decodeAll(std::span<const uint8_t> frames, const std::vector<bool>& erased);

}  // namespace jov::tools
