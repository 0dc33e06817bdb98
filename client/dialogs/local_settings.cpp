// The run's settings and the checks of their fields.
#include "client/dialogs/local_settings.h"

#include <charconv>
#include <cstring>

#include "platform/text/fields.h"

namespace jov::client {

// Zeroes the bytes before clear, which keeps the capacity, so the old text does not remain in the
// buffer.
void SecretText::wipe() {
    // explicit_bzero is not removed by the optimiser as a dead store would be.
    if (!text_.empty()) explicit_bzero(text_.data(), text_.size());
    text_.clear();
}

void SecretText::assign(std::string_view text) {
    wipe();
    // Asks to release the zeroed buffer, so the new text can go into freshly sized storage.
    text_.shrink_to_fit();
    text_.assign(text);
}

bool SecretText::matches(std::string_view text) const {
    return text_ == text;
}

void LocalSettings::storeFrameRate(int framesPerSecond) {
    // Unchanged values fire nothing. A change fires frameRateChanged only when one is set.
    if (framesPerSecond == frameRate_) return;
    frameRate_ = framesPerSecond;
    if (effects_.frameRateChanged) effects_.frameRateChanged(framesPerSecond);
}

void LocalSettings::storeRecordMeetings(bool record) {
    if (record == recordMeetings_) return;
    recordMeetings_ = record;
    if (recordingChanged_) recordingChanged_(record);
}

void LocalSettings::setChatColour(uint32_t colour) {
    // No equality check: every call fires chatColourChanged, even with the same colour.
    chatColour_ = colour;
    if (effects_.chatColourChanged) effects_.chatColourChanged(colour);
}

std::string chatColourMessage(uint32_t colour) {
    // Red is the low byte, green the next and blue the third. For example, 0x00FF8040 gives red
    // 64, green 128 and blue 255.
    return text::formatPrintf("thie red is :%i green:%i blue:%i", static_cast<int>(colour & 0xFF),
                              static_cast<int>((colour >> 8) & 0xFF),
                              static_cast<int>((colour >> 16) & 0xFF));
}

std::optional<int> parseFrameRateField(std::string_view text) {
    // Only spaces and tabs are trimmed. " +25 " becomes "25" and parses to 25.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // Only one '+' is dropped. "++5" fails, and "+-5" reaches from_chars as "-5", which is
    // rejected as negative.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing junk ("25x"), a value out of int range, or a negative value gives nothing. "-0"
    // parses as 0 and is accepted.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace jov::client
