// Test double of the window bridge.
#include "recording_window.h"

#include <algorithm>

namespace jov::testing {

// Points the handle's user field at this object so that the static callbacks can find it again;
// the handle is valid only while this object lives.
RecordingWindow::RecordingWindow() {
    window_.user = this;
    window_.draw = &RecordingWindow::onDraw;
    window_.post = &RecordingWindow::onPost;
}

void RecordingWindow::onDraw(void* user, const JovPicture* picture, int32_t x, int32_t y,
                             int32_t width, int32_t height) {
    auto* self = static_cast<RecordingWindow*>(user);
    DrawCall call{picture->width, picture->height, x, y, width, height, {}};
    // Copies width * 3 bytes from each row and skips the rest of the stride, so padding never
    // reaches the record: a picture 2 pixels wide with stride 8 copies 6 of every 8 bytes. A
    // negative width copies nothing.
    const size_t rowBytes = static_cast<size_t>(std::max(picture->width, 0)) * 3;
    for (int32_t row = 0; row < picture->height; ++row) {
        const uint8_t* from = picture->pixels + static_cast<ptrdiff_t>(row) * picture->stride;
        call.pixels.insert(call.pixels.end(), from, from + rowBytes);
    }
    {
        // The pixel copy is done before taking the lock, which is held only for the push.
        std::lock_guard lock(self->mutex_);
        self->draws_.push_back(std::move(call));
    }
    self->changed_.notify_all();
}

void RecordingWindow::onPost(void* user, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto* self = static_cast<RecordingWindow*>(user);
    {
        std::lock_guard lock(self->mutex_);
        self->posts_.push_back({message, wparam, lparam});
    }
    self->changed_.notify_all();
}

std::vector<DrawCall> RecordingWindow::draws() const {
    std::lock_guard lock(mutex_);
    return draws_;
}

std::vector<PostCall> RecordingWindow::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

size_t RecordingWindow::drawCount() const {
    std::lock_guard lock(mutex_);
    return draws_.size();
}

size_t RecordingWindow::postCount() const {
    std::lock_guard lock(mutex_);
    return posts_.size();
}

bool RecordingWindow::waitFor(std::function<bool(const RecordingWindow&)> ready,
                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (true) {
        // The predicate runs unlocked because it usually calls drawCount or postCount, which take
        // the same non-recursive mutex.
        lock.unlock();
        const bool done = ready(*this);
        lock.lock();
        if (done) return true;
        // A spurious wake-up just loops back to another check. After the deadline, one last check
        // still counts a call that arrived at the very end.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            lock.unlock();
            return ready(*this);
        }
    }
}

}  // namespace jov::testing
