// The camera layer: one interface for every capture backend (V4L2 devices, the synthetic
// camera, a Y4M file), chosen by the JOV_CAMERA setting. Frames are 24-bit BGR, top row first, rows
// packed (width * 3 bytes), each with its capture time on the system-wide monotonic millisecond
// clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace jov::camera {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct Frame {
    const uint8_t* bgr = nullptr;
    size_t bytes = 0;
    Size size;
    uint32_t captureMs = 0;
};

using FrameCallback = std::function<void(const Frame&)>;

class Camera {
  public:
    virtual ~Camera() = default;
    // The format in force.
    virtual Size size() const = 0;
    // Asks for another size; false when the device refuses it (size() stays what is in force).
    virtual bool requestSize(Size size) = 0;
    // Asks for a time between frames; false when refused.
    virtual bool requestFrameInterval(uint32_t microseconds) = 0;
    // Starts delivering frames on a thread of the camera's own; false when streaming fails.
    virtual bool start(FrameCallback onFrame) = 0;
    // Stops streaming; no callback runs once it returns. Safe to call when not started.
    virtual void stop() = 0;
};

// Which backend JOV_CAMERA asks for.
struct CameraSetting {
    enum class Kind { devices, synthetic, file, none };
    Kind kind = Kind::devices;
    Size syntheticSize{320, 240};  // the synthetic camera's own size, kept for "other" sizes
    uint32_t syntheticFps = 30;
    std::string filePath;  // the Y4M file of the file camera
};

// Parses a JOV_CAMERA value: unset or empty or "v4l2" (devices /dev/video<n>), "none",
// "synthetic", "synthetic:WxH", "synthetic:WxH@FPS" or "y4m:PATH". Nothing for anything else.
std::optional<CameraSetting> parseCameraSetting(const char* value);

// Connects capture driver number n as the setting says; null when there is none.
std::unique_ptr<Camera> connectCamera(int driverNumber);
std::unique_ptr<Camera> connectCamera(int driverNumber, const CameraSetting& setting);

// The description of capture driver n (0 to 9) as the setting says, nothing when there is none:
// a V4L2 device that captures video (its card name), or the one virtual camera as driver 0.
std::optional<std::string> describeCaptureDriver(int driverNumber, const CameraSetting& setting);
// How many of drivers 0 to 9 exist under JOV_CAMERA (0 for a setting that is none or invalid).
int countCaptureDrivers();
int countCaptureDrivers(const CameraSetting& setting);
inline constexpr int kCaptureDriverSlots = 10;

// Milliseconds on the system-wide monotonic clock (the same in every process), truncated.
uint32_t monotonicMilliseconds();

std::unique_ptr<Camera> openSyntheticCamera(Size size, uint32_t fps);
std::unique_ptr<Camera> openV4l2Camera(int driverNumber);
// The card name of /dev/video<n> when it is a device that captures video.
std::optional<std::string> describeV4l2Device(int driverNumber);
// Null when the file cannot be read or is no 4:2:0 Y4M stream.
std::unique_ptr<Camera> openY4mCamera(const std::string& path);

}  // namespace jov::camera
