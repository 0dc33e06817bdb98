// Compresses the sharer's pictures on a thread of its own, so that the user's interface never
// waits for the codec. One picture at a time: while one is being compressed the next offered
// is refused, and the caller drops it rather than queueing it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "components/wvmp4/h264_encoder.h"

namespace jov::scrgrab {

// What text on a screen needs: a budget far over a camera frame's, a few frames a second and
// a fine quality; still pictures cost almost nothing after their key frame.
constexpr wvmp4::EncoderTuning kScreenTuning{2'000'000, 5, 16};

struct EncodedPicture {
    QByteArray frame;  // the whole picture frame as it goes on the wire
    bool key = false;
    int32_t width = 0;
    int32_t height = 0;
};

class EncodingThread {
  public:
    explicit EncodingThread(wvmp4::EncoderTuning tuning = kScreenTuning);
    // Waits for the picture under way, if any.
    ~EncodingThread();
    EncodingThread(const EncodingThread&) = delete;
    EncodingThread& operator=(const EncodingThread&) = delete;

    // On the owner's thread: compresses a BGR888 picture with even sides (a key frame when
    // `key`, or when the size changed) and calls `done` on `context`'s thread with the result,
    // or with nothing when the codec failed. False, and nothing happens, while busy.
    // `context` must own this object (or outlive it).
    bool submit(QImage picture, bool key, QObject* context,
                std::function<void(std::optional<EncodedPicture>)> done);
    bool busy() const { return busy_; }

  private:
    struct Codec;  // used on the thread only
    struct Job {
        QImage picture;
        bool key = false;
        QObject* context = nullptr;
        std::function<void(std::optional<EncodedPicture>)> done;
    };
    void run();

    wvmp4::EncoderTuning tuning_;
    std::unique_ptr<Codec> codec_;
    bool busy_ = false;  // on the owner's thread: a picture is on its way or its reply is
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;  // guarded by mutex_
    bool ending_ = false;     // guarded by mutex_
    // A plain thread, joined at the end: joining waits until the thread has wholly gone,
    // thread-local clean-up included, so nothing of it is left when the owner goes.
    std::thread thread_;
};

}  // namespace jov::scrgrab
