// The user's settings for this run: the new password, the video frame rate, the colour of the
// user's own chat lines and whether meetings are recorded. They live in memory only: nothing is
// written to a file, and the next start begins again from the defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/workspace/media_wiring.h"

namespace jov::client {

// A password held in memory: wiped when it is replaced or dropped, and never printed (there is
// no way to read it back as text, only to compare).
class SecretText {
  public:
    SecretText() = default;
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void assign(std::string_view text);
    bool matches(std::string_view text) const;
    bool empty() const { return text_.empty(); }

  private:
    void wipe();
    std::string text_;
};

class LocalSettings {
  public:
    // What a change sets going elsewhere: the colour of the own chat lines, the video engine's
    // frame rate.
    struct Effects {
        std::function<void(uint32_t colour)> chatColourChanged;
        std::function<void(int framesPerSecond)> frameRateChanged;
    };

    LocalSettings() = default;
    explicit LocalSettings(Effects effects) : effects_(std::move(effects)) {}
    LocalSettings(const LocalSettings&) = delete;
    LocalSettings& operator=(const LocalSettings&) = delete;

    void setEffects(Effects effects) { effects_ = std::move(effects); }

    // Checked twice in the settings sheet and kept; nothing in the system sends or stores it.
    const SecretText& newPassword() const { return newPassword_; }
    void storeNewPassword(std::string_view password) { newPassword_.assign(password); }

    // 5, the rate the video engine is started with. A different one is passed on.
    int frameRate() const { return frameRate_; }
    void storeFrameRate(int framesPerSecond);

    // 0x00BBGGRR, black at start; takes effect at once.
    uint32_t chatColour() const { return chatColour_; }
    void setChatColour(uint32_t colour);

    // Off at start: a meeting is recorded only when the user asks for it. A change is passed on
    // to `recordingChanged`.
    bool recordMeetings() const { return recordMeetings_; }
    void storeRecordMeetings(bool record);
    void setOnRecordingChanged(std::function<void(bool record)> recordingChanged) {
        recordingChanged_ = std::move(recordingChanged);
    }

  private:
    Effects effects_;
    SecretText newPassword_;
    int frameRate_ = kStartFrameRate;
    uint32_t chatColour_ = 0;
    bool recordMeetings_ = false;
    std::function<void(bool)> recordingChanged_;
};

// The notice after the colour choice, with the components of `colour` (0x00BBGGRR).
std::string chatColourMessage(uint32_t colour);

// The frame-rate field's check: an integer, optionally signed and surrounded by spaces, that
// is not negative (the engine takes the rate as an unsigned number) and fits an int.
std::optional<int> parseFrameRateField(std::string_view text);

}  // namespace jov::client
