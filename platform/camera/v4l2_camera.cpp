// Capture from /dev/video<n> through libv4l2, which converts whatever the device delivers into
// 24-bit BGR. Memory-mapped streaming; the capture thread runs at the device's pace and waits
// for a frame 60 ms at a time so that stop() is prompt.
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera.h"
#include "capture_thread.h"

namespace jov::camera {
namespace {

// Repeats a libv4l2 ioctl for as long as a signal interrupts it, so callers see either success or
// a real failure with errno from the last attempt.
int ioctlRetry(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// The mutex guards size_, stride_, mappings_ and thread_, but the capture thread reads stride_ and
// mappings_ without it. That holds because requestSize refuses and start returns false while
// thread_ is set, and stop unmaps only after the thread is gone.
class V4l2Camera final : public Camera {
  public:
    explicit V4l2Camera(int fd) : fd_(fd) {}
    // Stopping first ends the polling and unmaps the buffers before the descriptor they belong to
    // is closed.
    ~V4l2Camera() override {
        stop();
        v4l2_close(fd_);
    }

    // Puts the device into BGR at its current size; false when it cannot deliver BGR.
    bool setUp() {
        v4l2_capability capability{};
        if (ioctlRetry(fd_, VIDIOC_QUERYCAP, &capability) < 0) return false;
        // When the driver sets V4L2_CAP_DEVICE_CAPS, device_caps describes this node alone;
        // otherwise only the whole-device field is there.
        const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                                  ? capability.device_caps
                                  : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return false;
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (ioctlRetry(fd_, VIDIOC_G_FMT, &format) < 0) return false;
        return applyFormat(format.fmt.pix.width, format.fmt.pix.height);
    }

    Size size() const override {
        std::lock_guard lock(mutex_);
        return size_;
    }

    // True only when the device took exactly the size asked for. An adjusted size is kept and
    // reported by size(), with false returned.
    bool requestSize(Size size) override {
        std::lock_guard lock(mutex_);
        if (thread_) return false;
        const Size before = size_;
        const bool ok =
            applyFormat(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
        if (ok && size_ == size) return true;
        // Refused or adjusted: keep whatever the device has in force now.
        if (!ok) size_ = before;
        return false;
    }

    // The interval is sent as microseconds / 1000000 seconds per frame, e.g. 33333 for about 30
    // frames a second; true only says the driver accepted the request, which it may round.
    bool requestFrameInterval(uint32_t microseconds) override {
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parameters.parm.capture.timeperframe.numerator = microseconds;
        parameters.parm.capture.timeperframe.denominator = 1000000;
        return ioctlRetry(fd_, VIDIOC_S_PARM, &parameters) == 0;
    }

    bool start(FrameCallback onFrame) override {
        std::lock_guard lock(mutex_);
        if (thread_ || !onFrame) return false;
        if (!mapBuffers()) {
            unmapBuffers();
            return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (ioctlRetry(fd_, VIDIOC_STREAMON, &type) < 0) {
            unmapBuffers();
            return false;
        }
        // The thread gets its own copy of the size and a packed buffer of width * 3 * height
        // bytes, e.g. 921600 for 640 x 480, reused for every frame.
        const Size size = size_;
        try {
            std::vector<uint8_t> packed(static_cast<size_t>(size.width) * 3 *
                                        static_cast<size_t>(size.height));
            // A zero period runs steps back to back; the pace comes from poll in captureOne.
            thread_ = std::make_unique<CaptureThread>(
                std::chrono::nanoseconds::zero(),
                [this, onFrame = std::move(onFrame), size, packed = std::move(packed)]() mutable {
                    return captureOne(onFrame, size, packed);
                });
        } catch (...) {  // no memory or no thread: the device must not stream into our buffers
            // A partial mapping also leaves buffers in mappings_, which is why each failure path
            // unmaps.
            ioctlRetry(fd_, VIDIOC_STREAMOFF, &type);
            unmapBuffers();
            throw;
        }
        return true;
    }

    void stop() override {
        std::unique_ptr<CaptureThread> thread;
        {
            std::lock_guard lock(mutex_);
            thread = std::move(thread_);
        }
        if (!thread) return;
        thread.reset();  // outside the lock: a frame callback may ask for the size
        // Streaming stops and the buffers go only once the thread has been destroyed, so no step
        // is left reading a mapping.
        std::lock_guard lock(mutex_);
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ioctlRetry(fd_, VIDIOC_STREAMOFF, &type);
        unmapBuffers();
    }

  private:
    struct Mapping {
        void* start = MAP_FAILED;
        size_t length = 0;
    };

    // The driver may change the width and height, which are read back from its reply. If it
    // refuses outright, the format in force is accepted instead, but only when it is already BGR.
    // size_ and stride_ change only on success; a zero bytesperline means packed rows, e.g. a
    // stride of 1920 for 640 pixels.
    bool applyFormat(uint32_t width, uint32_t height) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = width;
        format.fmt.pix.height = height;
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (ioctlRetry(fd_, VIDIOC_S_FMT, &format) < 0) {
            format = {};
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (ioctlRetry(fd_, VIDIOC_G_FMT, &format) < 0) return false;
        }
        if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return false;
        size_ = {static_cast<int32_t>(format.fmt.pix.width),
                 static_cast<int32_t>(format.fmt.pix.height)};
        stride_ =
            format.fmt.pix.bytesperline ? format.fmt.pix.bytesperline : format.fmt.pix.width * 3;
        return true;
    }

    // Asks for four buffers; the driver may grant another count, zero being a failure. Each
    // granted buffer is mapped and queued for the device to fill.
    bool mapBuffers() {
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (ioctlRetry(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) return false;
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (ioctlRetry(fd_, VIDIOC_QUERYBUF, &buffer) < 0) return false;
            Mapping mapping;
            mapping.length = buffer.length;
            mapping.start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED,
                                      fd_, buffer.m.offset);
            if (mapping.start == MAP_FAILED) return false;
            mappings_.push_back(mapping);
            if (ioctlRetry(fd_, VIDIOC_QBUF, &buffer) < 0) return false;
        }
        return true;
    }

    // A request for zero buffers, count being left at 0, hands the driver's buffers back so the
    // next start can ask again.
    void unmapBuffers() {
        for (auto& mapping : mappings_) v4l2_munmap(mapping.start, mapping.length);
        mappings_.clear();
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        ioctlRetry(fd_, VIDIOC_REQBUFS, &release);
    }

    // Waits up to 60 ms for a frame and hands it on; false once the device has gone.
    bool captureOne(const FrameCallback& onFrame, Size size, std::vector<uint8_t>& packed) {
        const size_t rowBytes = static_cast<size_t>(size.width) * 3;
        pollfd waiting{fd_, POLLIN, 0};
        // The 60 ms bound lets stop() end the thread promptly even when frames come seconds apart.
        const int ready = poll(&waiting, 1, 60);
        // A timeout or an interrupted wait returns true so the thread waits again; any other poll
        // error ends the thread.
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) return true;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        // The descriptor is non-blocking, so EAGAIN only means no buffer was ready yet; any other
        // error ends the thread.
        if (ioctlRetry(fd_, VIDIOC_DQBUF, &buffer) < 0) return errno == EAGAIN;
        const uint32_t captureMs = monotonicMilliseconds();
        // The last row needs only its own pixels, not a whole stride.
        const size_t need =
            static_cast<size_t>(stride_) * static_cast<size_t>(size.height - 1) + rowBytes;
        // A frame with an unknown index or too few bytes is dropped, but its buffer is still
        // queued again below.
        if (buffer.index < mappings_.size() && buffer.bytesused >= need &&
            mappings_[buffer.index].length >= need) {
            const Mapping& mapping = mappings_[buffer.index];
            const auto* from = static_cast<const uint8_t*>(mapping.start);
            for (int32_t row = 0; row < size.height; ++row) {
                std::memcpy(packed.data() + static_cast<size_t>(row) * rowBytes,
                            from + static_cast<size_t>(row) * stride_, rowBytes);
            }
            // The frame points into packed, which the next capture overwrites.
            onFrame(Frame{packed.data(), packed.size(), size, captureMs});
        }
        // Requeuing keeps the driver supplied with buffers to fill.
        ioctlRetry(fd_, VIDIOC_QBUF, &buffer);
        return true;
    }

    const int fd_;
    mutable std::mutex mutex_;
    Size size_;
    uint32_t stride_ = 0;
    std::vector<Mapping> mappings_;
    std::unique_ptr<CaptureThread> thread_;
};

}  // namespace

// Nothing for a negative number, a node that cannot be opened or queried, or one without video
// capture; streaming is not required here as it is in setUp. The card name ends at its first NUL
// or at the field's full length.
std::optional<std::string> describeV4l2Device(int driverNumber) {
    if (driverNumber < 0) return std::nullopt;
    const std::string path = "/dev/video" + std::to_string(driverNumber);
    // The plain device: asking what it is needs none of libv4l2's conversions.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability capability{};
    int result;
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &capability);
    } while (result == -1 && errno == EINTR);
    ::close(fd);
    if (result < 0) return std::nullopt;
    const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                              ? capability.device_caps
                              : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return std::nullopt;
    const auto* card = reinterpret_cast<const char*>(capability.card);
    return std::string(card, ::strnlen(card, sizeof capability.card));
}

// O_NONBLOCK is what lets captureOne treat EAGAIN from dequeuing as no frame yet. When setUp
// fails, destroying the camera closes the descriptor.
std::unique_ptr<Camera> openV4l2Camera(int driverNumber) {
    if (driverNumber < 0) return nullptr;
    const std::string path = "/dev/video" + std::to_string(driverNumber);
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return nullptr;
    auto camera = std::make_unique<V4l2Camera>(fd);
    if (!camera->setUp()) return nullptr;
    return camera;
}

}  // namespace jov::camera
