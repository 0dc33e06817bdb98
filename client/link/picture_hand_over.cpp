// Pictures handed from engine threads to the shell's thread.
#include "client/link/picture_hand_over.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace jov::client::link {

// The engines call back through window_ with this object as their user pointer, so the draw and
// post trampolines below reach the right instance; window() is therefore valid only as long as
// this object exists.
PictureHandOver::PictureHandOver(Wake wake, Post onPost)
    : wake_(std::move(wake)), post_(std::move(onPost)) {
    window_.user = this;
    window_.draw = &PictureHandOver::onDraw;
    window_.post = &PictureHandOver::onPostMessage;
}

void PictureHandOver::onDraw(void* user, const JovPicture* picture, int32_t x, int32_t y,
                             int32_t width, int32_t height) {
    auto& self = *static_cast<PictureHandOver*>(user);
    // A missing or malformed picture is dropped without being counted or waking the shell. Each
    // row needs at least width * 3 bytes of BGR, so a 640-pixel-wide picture needs a stride of at
    // least 1920.
    if (picture == nullptr || picture->pixels == nullptr || picture->width <= 0 ||
        picture->height <= 0 || picture->stride < picture->width * 3) {
        return;
    }
    // The copy is made before the lock, so the shell's take() never waits for it.
    HandedPicture handed{{x, y, width, height}, picture->width, picture->height, {}};
    // Row padding is dropped, so rows end up packed. For example, 640x480 with a stride of 1924
    // copies 1920 bytes per row into 921600 bytes.
    const size_t row = static_cast<size_t>(picture->width) * 3;
    handed.bgr.resize(row * static_cast<size_t>(picture->height));
    for (int32_t r = 0; r < picture->height; ++r) {
        std::memcpy(handed.bgr.data() + row * static_cast<size_t>(r),
                    picture->pixels + static_cast<ptrdiff_t>(picture->stride) * r, row);
    }
    bool wake = false;
    {
        std::lock_guard lock(self.mutex_);
        // Places are matched by their whole rectangle. A newer picture takes the waiting one's
        // slot, which keeps the order in which places were first drawn.
        auto same = std::find_if(self.waiting_.begin(), self.waiting_.end(),
                                 [&](const HandedPicture& p) { return p.place == handed.place; });
        if (same != self.waiting_.end()) {
            *same = std::move(handed);
            ++self.replaced_;
        } else if (self.waiting_.size() < kPlaceLimit) {
            self.waiting_.push_back(std::move(handed));
        } else {
            ++self.replaced_;
            return;
        }
        // Only the first picture after a take() wakes the shell. Later ones ride along in the same
        // batch.
        wake = !self.woken_;
        self.woken_ = true;
    }
    // Calling wake outside the lock means a wake that leads straight to take() does not lock the
    // non-recursive mutex twice.
    if (wake && self.wake_) self.wake_();
}

void PictureHandOver::onPostMessage(void* user, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam) {
    auto& self = *static_cast<PictureHandOver*>(user);
    // Posted messages pass through unchanged on the engine's thread. Without a handler they are
    // dropped.
    if (self.post_) self.post_(message, wparam, lparam);
}

std::vector<HandedPicture> PictureHandOver::take() {
    std::lock_guard lock(mutex_);
    // Clearing woken_ under the same lock as the swap means the very next draw wakes the shell
    // again, and waiting_ is left empty.
    woken_ = false;
    return std::exchange(waiting_, {});
}

uint64_t PictureHandOver::replaced() const {
    std::lock_guard lock(mutex_);
    return replaced_;
}

}  // namespace jov::client::link
