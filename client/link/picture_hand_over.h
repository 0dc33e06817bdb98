// The window bridge of a shell that shows video. Engine threads draw into it; the shell's own
// thread takes the pictures. Per place only the newest picture waits (an older one is replaced
// and counted), so an engine never waits for the shell and nothing queues without bound; the
// shell is woken once per batch, not once per picture.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "client/workspace/media_engines.h"
#include "jov_window.h"

namespace jov::client::link {

// A picture as an engine drew it: 24-bit BGR, top row first, rows packed, and the place in the
// window it was drawn into.
struct HandedPicture {
    VideoRect place;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

class PictureHandOver {
  public:
    // `wake` is called on an engine thread when the first picture of a batch waits: it must only
    // arrange for take() to run on the shell's thread. `onPost` gets the engines' posted
    // messages on their threads, likewise.
    using Wake = std::function<void()>;
    using Post = std::function<void(uint32_t message, uintptr_t wparam, intptr_t lparam)>;
    explicit PictureHandOver(Wake wake, Post onPost = {});
    PictureHandOver(const PictureHandOver&) = delete;
    PictureHandOver& operator=(const PictureHandOver&) = delete;

    // The handle to give the engines. It lives as long as this object.
    JovWindow* window() { return &window_; }

    // The pictures waiting, one per place, in the order their places were first drawn; the next
    // picture wakes the shell again.
    std::vector<HandedPicture> take();
    // Pictures replaced before the shell took them.
    uint64_t replaced() const;

    // At most this many places wait at once; a picture for a further place is dropped (engines
    // draw into at most 17 places: the preview and 16 members).
    static constexpr size_t kPlaceLimit = 32;

  private:
    static void onDraw(void* user, const JovPicture* picture, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    static void onPostMessage(void* user, uint32_t message, uintptr_t wparam, intptr_t lparam);

    Wake wake_;
    Post post_;
    JovWindow window_{};
    mutable std::mutex mutex_;
    std::vector<HandedPicture> waiting_;
    bool woken_ = false;
    uint64_t replaced_ = 0;
};

}  // namespace jov::client::link
