// Backend selection by the JOV_CAMERA setting, and the capture clock.
#include "camera.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/log/log.h"

namespace jov::camera {
namespace {

// Reads at most six leading digits, so the value stays below 1000000 and cannot overflow, and
// removes them from the caller's view so parsing carries on after them. For example, "640x480"
// gives 640 and leaves "x480". It returns nothing and leaves the text untouched when the first
// character is not a digit. A seventh digit stays in the text, where the caller's next check
// rejects it.
std::optional<uint32_t> parseNumber(std::string_view& text) {
    uint32_t value = 0;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 6) {
        value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

}  // namespace

// The order of the checks matters. Only null, empty or exactly "v4l2" give the default setting
// (devices). "none" is checked next, then the "y4m:" prefix, and anything left must start with
// "synthetic".
std::optional<CameraSetting> parseCameraSetting(const char* value) {
    CameraSetting setting;
    if (!value || !*value || std::strcmp(value, "v4l2") == 0) return setting;
    std::string_view text(value);
    if (text == "none") {
        setting.kind = CameraSetting::Kind::none;
        return setting;
    }
    constexpr std::string_view kFile = "y4m:";
    // A bare "y4m:" fails the length test and falls through to the synthetic check, which rejects
    // it, so a file setting always has a non-empty path.
    if (text.starts_with(kFile) && text.size() > kFile.size()) {
        setting.kind = CameraSetting::Kind::file;
        setting.filePath = std::string(text.substr(kFile.size()));
        return setting;
    }
    constexpr std::string_view kSynthetic = "synthetic";
    // "synthetics" passes this prefix test and is then rejected at the ':' check below.
    if (!text.starts_with(kSynthetic)) return std::nullopt;
    setting.kind = CameraSetting::Kind::synthetic;
    text.remove_prefix(kSynthetic.size());
    if (text.empty()) return setting;
    if (text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    auto width = parseNumber(text);
    // Example: "synthetic:640x480@15" gives width 640 and leaves "x480@15". The 'x' (either case)
    // is dropped, the height 480 is read, and "@15" is left.
    if (!width || text.empty() || (text.front() != 'x' && text.front() != 'X')) return std::nullopt;
    text.remove_prefix(1);
    auto height = parseNumber(text);
    if (!height) return std::nullopt;
    setting.syntheticSize = {static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
    // The rate part is optional but must use up the rest of the text exactly: "@30fps" leaves
    // "fps" and is rejected, and so are 0 and anything above 1000.
    if (!text.empty()) {
        if (text.front() != '@') return std::nullopt;
        text.remove_prefix(1);
        auto fps = parseNumber(text);
        if (!fps || !text.empty() || *fps == 0 || *fps > 1000) return std::nullopt;
        setting.syntheticFps = *fps;
    }
    // The size range is checked only after the whole text has parsed. It uses the same 16 to 4096
    // limits that SyntheticCamera::requestSize applies.
    if (*width < 16 || *height < 16 || *width > 4096 || *height > 4096) return std::nullopt;
    return setting;
}

std::unique_ptr<Camera> connectCamera(int driverNumber, const CameraSetting& setting) {
    switch (setting.kind) {
        case CameraSetting::Kind::none:
            return nullptr;
        case CameraSetting::Kind::synthetic:
            // One synthetic camera, as driver 0, like a machine with one camera.
            if (driverNumber != 0) return nullptr;
            return openSyntheticCamera(setting.syntheticSize, setting.syntheticFps);
        case CameraSetting::Kind::file:
            if (driverNumber != 0) return nullptr;
            return openY4mCamera(setting.filePath);
        case CameraSetting::Kind::devices:
            return openV4l2Camera(driverNumber);
    }
    // Reached only when the kind holds a value outside the enum's four.
    return nullptr;
}

// Branches exactly as connectCamera does, so a driver that has a description is one that
// connectCamera would try to open.
std::optional<std::string> describeCaptureDriver(int driverNumber, const CameraSetting& setting) {
    switch (setting.kind) {
        case CameraSetting::Kind::none:
            return std::nullopt;
        case CameraSetting::Kind::synthetic:
            if (driverNumber != 0) return std::nullopt;
            return "synthetic camera";
        case CameraSetting::Kind::file:
            if (driverNumber != 0) return std::nullopt;
            return "video file " + setting.filePath;
        case CameraSetting::Kind::devices:
            return describeV4l2Device(driverNumber);
    }
    return std::nullopt;
}

// Probes each slot through describeCaptureDriver. The synthetic and file settings count 1 (slot 0
// only), none counts 0, and devices counts the V4L2 slots that describe themselves.
int countCaptureDrivers(const CameraSetting& setting) {
    int count = 0;
    for (int driver = 0; driver < kCaptureDriverSlots; ++driver) {
        if (describeCaptureDriver(driver, setting)) ++count;
    }
    return count;
}

namespace {

// The setting of JOV_CAMERA; a value that is none is said once in the log.
std::optional<CameraSetting> settingFromEnvironment() {
    // The variable is read again on every call, but the once_flag logs the warning only for the
    // first invalid value seen in the process.
    const char* value = std::getenv("JOV_CAMERA");
    auto setting = parseCameraSetting(value);
    if (!setting) {
        static std::once_flag told;
        std::call_once(told, [value] {
            logging::writef(logging::Level::warning,
                            "camera: JOV_CAMERA=\"%s\" is not a camera setting; no camera", value);
        });
    }
    return setting;
}

}  // namespace

int countCaptureDrivers() {
    const auto setting = settingFromEnvironment();
    return setting ? countCaptureDrivers(*setting) : 0;
}

std::unique_ptr<Camera> connectCamera(int driverNumber) {
    const auto setting = settingFromEnvironment();
    return setting ? connectCamera(driverNumber, *setting) : nullptr;
}

// The millisecond count is cut to 32 bits, so it wraps roughly every 49.7 days; code that compares
// times must allow for the wrap.
uint32_t monotonicMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace jov::camera
