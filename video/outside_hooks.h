// The engine's hooks into its outside libraries (include/wvvideo_hooks.h): the recorder's
// AddLocalVideo and AddRemoteVideo and the screen-image library's InputImage, each bound from
// one handle of its library and simply not called when absent; and the bitmap headers that
// describe the frames handed over.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "outside_library.h"
#include "video_compressor.h"
#include "wvmp4.h"
#include "wvvideo_hooks.h"

namespace jov::video {

// The header of a captured frame: BGR, rows packed, top row first (negative height).
WvBitmapInfoHeader captureFormatHeader(const CaptureFormat& format);
// The header of a compressed format, as a receiver builds it from a key record.
WvBitmapInfoHeader compressedFormatHeader(const Wvmp4Format& format);

// Which files the hooks come from; an empty name binds nothing.
struct HookLibraryFiles {
    std::string recorder;
    std::string screenImage;
    // The engine library's own: libwvrecord.so and libscrgrab.so, beside it or by name.
    static HookLibraryFiles besideEngine();
};

// One handle of the recorder library. The engine holds one for its local frames, every
// endpoint one of its own for its member's records.
class RecorderHooks {
  public:
    RecorderHooks() = default;
    explicit RecorderHooks(const std::string& file);

    void addLocalVideo(const WvBitmapInfoHeader& format, std::span<const uint8_t> data) const;
    // `format` is null while the member's decompressor is closed.
    void addRemoteVideo(const WvBitmapInfoHeader* format, std::span<const uint8_t> data,
                        uint32_t key) const;

  private:
    OutsideLibrary library_;
    WvAddLocalVideoFunction addLocalVideo_ = nullptr;
    WvAddRemoteVideoFunction addRemoteVideo_ = nullptr;
    // Looked up with the others, called by nothing yet: opening and closing a recording and
    // the audio entries belong to whoever drives the recorder.
    std::array<void*, 6> otherEntries_{};
};

// One handle of the screen-image library, held by each capture front end.
class ScreenImageHook {
  public:
    ScreenImageHook() = default;
    explicit ScreenImageHook(const std::string& file);

    void offer(const WvBitmapInfoHeader& format, const uint8_t* pixels) const;

  private:
    OutsideLibrary library_;
    WvInputImageFunction inputImage_ = nullptr;
};

}  // namespace jov::video
