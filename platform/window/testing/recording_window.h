// A window bridge for tests: records every draw and post, thread-safe, and lets a test wait for
// a call instead of sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "jov_window.h"

namespace jov::testing {

struct DrawCall {
    int32_t pictureWidth, pictureHeight;
    int32_t x, y, width, height;
    std::vector<uint8_t> pixels;  // the picture's rows, packed (width * 3 bytes each)
};

struct PostCall {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

class RecordingWindow {
  public:
    RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    // The handle to give an engine.
    JovWindow* handle() { return &window_; }

    std::vector<DrawCall> draws() const;
    std::vector<PostCall> posts() const;
    size_t drawCount() const;
    size_t postCount() const;

    // Waits until `ready` holds over the recorded calls, or the time-out passes.
    bool waitFor(std::function<bool(const RecordingWindow&)> ready,
                 std::chrono::milliseconds timeout);

  private:
    static void onDraw(void* user, const JovPicture* picture, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    static void onPost(void* user, uint32_t message, uintptr_t wparam, intptr_t lparam);

    JovWindow window_{};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DrawCall> draws_;
    std::vector<PostCall> posts_;
};

}  // namespace jov::testing
