// The committed speech recordings of the codec tests (8 kHz mono WAV), cut into frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec_types.h"

namespace jov::codec::fixtures {

// The names of the speech fixtures: a human voice, synthesized English and Mandarin.
const std::vector<std::string>& speechFixtureNames();

// The samples of a fixture in codec/tests/data; a test fails (and gets an empty vector) when
// the file cannot be read.
std::vector<int16_t> loadSpeechFixture(const std::string& name);
std::string fixturePath(const std::string& name);

// Frame `index` of `samples` (zero beyond the end).
std::array<int16_t, kFrameSize> blockAt(const std::vector<int16_t>& samples, size_t index);

}  // namespace jov::codec::fixtures
