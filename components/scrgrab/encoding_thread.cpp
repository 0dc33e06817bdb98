// The encoding thread: an encoder per picture size, reopened when the screen's size changes.
#include "encoding_thread.h"

#include <QMetaObject>

#include <pthread.h>

#include <vector>

#include "wire_format.h"

namespace jov::scrgrab {

// Used only on the encoding thread: the current encoder and an output buffer reused from one
// picture to the next.
struct EncodingThread::Codec {
    std::unique_ptr<wvmp4::H264Encoder> encoder;
    std::vector<uint8_t> out;

    std::optional<EncodedPicture> encode(const QImage& picture, bool key,
                                         wvmp4::EncoderTuning tuning) {
        const int32_t width = picture.width();
        const int32_t height = picture.height();
        // A refused size or any format other than BGR888 gives nothing, just as a codec failure
        // does.
        if (!isUsablePictureSize(width, height) || picture.format() != QImage::Format_BGR888) {
            return std::nullopt;
        }
        // A new encoder is opened for a new size, and its first picture is always made a key
        // frame.
        if (!encoder || encoder->width() != width || encoder->height() != height) {
            encoder = wvmp4::H264Encoder::open(width, height, tuning);
            if (!encoder) return std::nullopt;
            key = true;
        }
        if (key || !encoder->inSequence()) encoder->beginSequence();
        // The compressed data is capped so that the picture header plus payload fit within
        // kMaxPayload.
        out.resize(kMaxPayload - kPictureHeadSize);
        wvmp4::H264Encoder::Output output;
        if (!encoder->compress(picture.constBits(), static_cast<int32_t>(picture.bytesPerLine()),
                               out.data(), static_cast<int32_t>(out.size()), output)) {
            encoder.reset();  // start over with a key frame next time
            return std::nullopt;
        }
        // The header carries width, height and the codec's key flag in front of the first
        // output.length bytes.
        const auto frame =
            encodePicture({width, height, output.key},
                          std::span<const uint8_t>(out.data(), static_cast<size_t>(output.length)));
        return EncodedPicture{
            QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())),
            output.key, width, height};
    }
};

EncodingThread::EncodingThread(wvmp4::EncoderTuning tuning)
    : tuning_(tuning), codec_(std::make_unique<Codec>()), thread_([this] { run(); }) {}

EncodingThread::~EncodingThread() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();  // the picture under way, if any, is finished first
}

bool EncodingThread::submit(QImage picture, bool key, QObject* context,
                            std::function<void(std::optional<EncodedPicture>)> done) {
    // busy_ is read and written only on the owner's thread (here and in the queued reply), so it
    // needs no lock; while it is set at most one job exists.
    if (busy_) return false;
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        job_ = Job{std::move(picture), key, context, std::move(done)};
    }
    wake_.notify_one();
    return true;
}

void EncodingThread::run() {
    pthread_setname_np(pthread_self(), "scrgrab encoder");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wakes; ending_ is checked first, so a job
            // waiting at destruction is dropped rather than encoded.
            wake_.wait(lock, [this] { return ending_ || job_.has_value(); });
            if (ending_) return;
            job = std::move(*job_);
            job_.reset();
        }
        // Encoding runs outside the lock, so the destructor can set ending_ while a picture is
        // being compressed.
        auto result = codec_->encode(job.picture, job.key, tuning_);
        // The context owns this object, whose destructor waits for the thread: it is alive
        // here, and a reply still queued when it goes is discarded with it.
        QMetaObject::invokeMethod(
            job.context,
            [this, result = std::move(result), done = std::move(job.done)]() mutable {
                // busy_ is cleared before `done` runs, so `done` may submit the next picture at
                // once.
                busy_ = false;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    }
}

}  // namespace jov::scrgrab
