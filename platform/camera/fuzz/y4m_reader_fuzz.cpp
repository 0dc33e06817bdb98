// Fuzz target: arbitrary bytes as a Y4M file for the file camera's reader.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/camera/y4m_reader.h"

// Opens the bytes as an in-memory stream. After a successful open it reads at most four frames and
// traps when any picture is not width * height * 3 bytes, so a wrongly sized BGR result shows up
// as a fuzzer crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    jov::camera::Y4mReader reader;
    if (!reader.open(in)) return 0;
    std::vector<uint8_t> picture;
    for (int frame = 0; frame < 4 && reader.readFrame(in, picture); ++frame) {
        if (picture.size() != static_cast<size_t>(reader.format().width) *
                                  static_cast<size_t>(reader.format().height) * 3) {
            __builtin_trap();
        }
    }
    return 0;
}
