// The recording hook library.
#include "recording_hooks.h"

#include <cstring>
#include <mutex>

#include "wvvideo_hooks.h"

namespace jov::video::testing {
namespace {

// The hooks may be called from engine threads while a test reads. hookCalls therefore copies the
// list under the lock, so the caller holds no lock while iterating.
std::mutex mutex;
std::vector<HookCall> calls;

// A null pointer gives an empty vector, which is how HookCall marks a null format.
std::vector<uint8_t> copy(const void* bytes, size_t length) {
    if (!bytes) return {};
    const auto* begin = static_cast<const uint8_t*>(bytes);
    return std::vector<uint8_t>(begin, begin + length);
}

void add(HookCall call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
}

}  // namespace

std::vector<HookCall> hookCalls() {
    std::lock_guard lock(mutex);
    return calls;
}

void clearHookCalls() {
    std::lock_guard lock(mutex);
    calls.clear();
}

void markHookCall(const std::string& mark) {
    add({mark, {}, {}, 0});
}

}  // namespace jov::video::testing

using jov::video::testing::add;
using jov::video::testing::copy;

extern "C" {

void InputImage(const void* bitmapInfoHeader, const void* pixels) {
    // Only the first 16 bytes of the pixels are kept, enough to tell pictures apart without
    // copying whole images.
    add({"InputImage", copy(bitmapInfoHeader, sizeof(WvBitmapInfoHeader)), copy(pixels, 16), 0});
}

void AddLocalVideo(const void* format, const void* data, uint32_t length) {
    add({"AddLocalVideo", copy(format, sizeof(WvBitmapInfoHeader)), copy(data, length), 0});
}

void AddRemoteVideo(const void* format, const void* data, uint32_t length, uint32_t key) {
    add({"AddRemoteVideo", copy(format, sizeof(WvBitmapInfoHeader)), copy(data, length), key});
}

}  // extern "C"
