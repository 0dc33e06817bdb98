// Binding and calling the outside libraries' hooks.
#include "outside_hooks.h"

namespace jov::video {
namespace {

constexpr uint32_t kHeaderSize = 40;
// The outside libraries read this struct as 40 packed bytes, so any padding in the layout fails
// the build.
static_assert(sizeof(WvBitmapInfoHeader) == kHeaderSize);

WvBitmapInfoHeader bgrHeader(int32_t width, int32_t height, uint32_t compression) {
    WvBitmapInfoHeader header{};
    header.size = kHeaderSize;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = 24;
    header.compression = compression;
    // The absolute height keeps the size positive for a top-row-first header: width 176 and height
    // -144 give 176 x 144 x 3 = 76032.
    header.imageSize =
        static_cast<uint32_t>(width) * static_cast<uint32_t>(height < 0 ? -height : height) * 3;
    return header;
}

}  // namespace

WvBitmapInfoHeader captureFormatHeader(const CaptureFormat& format) {
    // The negative height marks rows top row first, and compression 0 marks plain BGR pixels.
    return bgrHeader(format.width, -format.height, 0);
}

WvBitmapInfoHeader compressedFormatHeader(const Wvmp4Format& format) {
    return bgrHeader(format.width, format.height, format.compression);
}

HookLibraryFiles HookLibraryFiles::besideEngine() {
    // Each name falls back to the bare file name, left to the loader's search, when no such file
    // sits beside the engine.
    return {jov::video::besideEngine("libwvrecord.so"), jov::video::besideEngine("libscrgrab.so")};
}

RecorderHooks::RecorderHooks(const std::string& file) : library_(file) {
    addLocalVideo_ = library_.find<WvAddLocalVideoFunction>("AddLocalVideo");
    addRemoteVideo_ = library_.find<WvAddRemoteVideoFunction>("AddRemoteVideo");
    // The order of these names fixes which otherEntries_ slot each address lands in; the array has
    // six slots, and the loop runs to its size.
    const char* const others[] = {"OpenLocalRecord",  "CloseLocalRecord",  "AddLocalAudio",
                                  "OpenRemoteRecord", "CloseRemoteRecord", "AddRemoteAudio"};
    for (size_t k = 0; k < otherEntries_.size(); ++k) {
        otherEntries_[k] = library_.find<void*>(others[k]);
    }
}

void RecorderHooks::addLocalVideo(const WvBitmapInfoHeader& format,
                                  std::span<const uint8_t> data) const {
    // A missing library or symbol leaves the pointer null and makes this call do nothing. The
    // length is narrowed to 32 bits.
    if (addLocalVideo_) addLocalVideo_(&format, data.data(), static_cast<uint32_t>(data.size()));
}

void RecorderHooks::addRemoteVideo(const WvBitmapInfoHeader* format, std::span<const uint8_t> data,
                                   uint32_t key) const {
    if (addRemoteVideo_) {
        // `format` is passed on as it is, null included.
        addRemoteVideo_(format, data.data(), static_cast<uint32_t>(data.size()), key);
    }
}

ScreenImageHook::ScreenImageHook(const std::string& file) : library_(file) {
    inputImage_ = library_.find<WvInputImageFunction>("InputImage");
}

void ScreenImageHook::offer(const WvBitmapInfoHeader& format, const uint8_t* pixels) const {
    // No length is passed; the header's width and height tell the library how many pixel bytes it
    // may read.
    if (inputImage_) inputImage_(&format, pixels);
}

}  // namespace jov::video
