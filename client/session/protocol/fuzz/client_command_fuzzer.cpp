// Fuzz target: arbitrary bytes from a client, split into commands and read, as the meeting
// server does. Checks the splitter's promises on every input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/session/protocol/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto split = jov::protocol::splitClientCommands(bytes);
    if (split.consumed > bytes.size()) std::abort();
    size_t framed = 0;
    for (const auto& frame : split.frames) {
        if (frame.bytes.empty()) std::abort();
        framed += frame.bytes.size();
        if (frame.kind == jov::protocol::FrameKind::Command) {
            if (frame.bytes.size() > jov::protocol::kMaxClientCommandBytes) std::abort();
            (void)jov::protocol::parseClientCommand(frame.bytes);
        }
    }
    if (framed > split.consumed) std::abort();
    // What is left over must be shorter than the longest command a reader waits for.
    if (bytes.size() - split.consumed > jov::protocol::kMaxClientCommandBytes) std::abort();
    return 0;
}
