// The run's settings: which changes go on, the colour notice, the frame-rate field's check.
#include <gtest/gtest.h>

#include "client/dialogs/local_settings.h"

namespace jov::client {
namespace {

// The constructor's callbacks come in this order: chat colour, then frame rate. Storing 5 matches
// the default frame rate and storing 12 twice changes it only once, so one rate goes out. Each
// colour choice goes out, even when it repeats.
TEST(LocalSettings, OnlyAChangedFrameRateGoesOnAndEveryChosenColourDoes) {
    std::vector<int> rates;
    std::vector<uint32_t> colours;
    LocalSettings settings(
        {[&](uint32_t c) { colours.push_back(c); }, [&](int rate) { rates.push_back(rate); }});
    EXPECT_EQ(settings.frameRate(), 5);
    EXPECT_EQ(settings.chatColour(), 0u);
    settings.storeFrameRate(5);
    settings.storeFrameRate(12);
    settings.storeFrameRate(12);
    settings.setChatColour(0x0000FF);
    settings.setChatColour(0x0000FF);  // chosen again: still the user's choice
    EXPECT_EQ(rates, std::vector<int>{12});
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x0000FF, 0x0000FF}));
    EXPECT_EQ(settings.frameRate(), 12);
}

// From the starting value false, storing false, true, true, false changes the value only at the
// second and fourth store, so exactly true then false are reported.
TEST(LocalSettings, RecordingIsOffAtStartAndOnlyAChangeGoesOn) {
    std::vector<bool> changes;
    LocalSettings settings;
    settings.setOnRecordingChanged([&](bool record) { changes.push_back(record); });
    EXPECT_FALSE(settings.recordMeetings());
    for (const bool record : {false, true, true, false}) settings.storeRecordMeetings(record);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(settings.recordMeetings());
}

// Storing an empty password clears the kept one, so the old text no longer matches.
TEST(LocalSettings, TheNewPasswordIsKeptAndReplaced) {
    LocalSettings settings;
    EXPECT_TRUE(settings.newPassword().empty());
    settings.storeNewPassword("first secret");
    EXPECT_TRUE(settings.newPassword().matches("first secret"));
    settings.storeNewPassword("");
    EXPECT_TRUE(settings.newPassword().empty());
    EXPECT_FALSE(settings.newPassword().matches("first secret"));
}

// The lowest byte is red, the next green, then blue. 0x00804020 gives red 0x20 = 32, green 0x40 =
// 64 and blue 0x80 = 128. The top byte is ignored, as 0xFFFFFFFF still gives 255 for each.
TEST(LocalSettings, ColourNoticeNamesRedGreenBlueFromTheLowByteUp) {
    EXPECT_EQ(chatColourMessage(0), "thie red is :0 green:0 blue:0");
    EXPECT_EQ(chatColourMessage(0x00804020), "thie red is :32 green:64 blue:128");
    EXPECT_EQ(chatColourMessage(0xFFFFFFFF), "thie red is :255 green:255 blue:255");
}

// Blanks around the number and a leading plus are accepted. Empty or blank text, letters, trailing
// units, inner blanks, a minus sign, a bare plus, decimals and values past the int maximum
// (2147483648) all give no rate.
TEST(LocalSettings, FrameRateFieldTakesNonNegativeIntegersOnly) {
    struct Case {
        const char* text;
        std::optional<int> rate;
    };
    const Case kCases[] = {
        {"5", 5},
        {" 12 ", 12},
        {"+7", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"12fps", std::nullopt},
        {"1 2", std::nullopt},
        {"-3", std::nullopt},
        {"2147483648", std::nullopt},
        {"+", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(parseFrameRateField(c.text), c.rate) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace jov::client
