// The device lists: the environment's virtual devices, the default and the sound cards, and
// the play devices' identities.
#include "audio/device_catalog.h"

#include <gtest/gtest.h>

namespace jov::wvaudio {
namespace {

// Stands in for the card enumeration handed to buildDeviceLists: a true argument yields the
// capture cards, false the play cards, which share one name on cards 1 and 3 so the tests can see
// how a repeated name is told apart.
std::vector<SoundCard> twoCardsEachWay(bool input) {
    if (input) return {{"ALSA: USB headset", 2}, {"ALSA: Webcam", 4}};
    return {{"ALSA: HDMI", 1}, {"ALSA: HDMI", 3}};
}

TEST(DeviceCatalog, ListsFollowTheSettings) {
    struct Case {
        const char* name;
        const char* input;
        const char* output;
        std::vector<std::string> capture;
        std::vector<unsigned> captureNumbers;
        std::vector<std::string> play;
    };
    // In the unset case the default comes first under number 0, each card keeps the number the
    // enumeration gave it (2 and 4), and the second card named "ALSA: HDMI" is described with a "
    // #2" suffix.
    const Case cases[] = {
        {"unset: the default, then the cards under the layer's numbers",
         nullptr,
         nullptr,
         {"System default microphone", "ALSA: USB headset", "ALSA: Webcam"},
         {0, 2, 4},
         {"System default speaker", "ALSA: HDMI", "ALSA: HDMI #2"}},
        {"virtual devices stand alone",
         "wav:/tmp/in.wav",
         "null",
         {"JOV_AUDIO_INPUT=wav:/tmp/in.wav"},
         {0},
         {"JOV_AUDIO_OUTPUT=null"}},
        {"an invalid setting lists nothing", "speaker", "wav-fast:/x.wav", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const DeviceLists lists = buildDeviceLists(c.input, c.output, twoCardsEachWay);
        std::vector<std::string> capture, play;
        std::vector<unsigned> numbers;
        for (const auto& d : lists.capture) {
            capture.push_back(d.name);
            numbers.push_back(d.number);
        }
        for (const auto& d : lists.play) play.push_back(d.description);
        EXPECT_EQ(capture, c.capture) << c.name;
        EXPECT_EQ(numbers, c.captureNumbers) << c.name;
        EXPECT_EQ(play, c.play) << c.name;
    }
}

// Building the lists twice checks that identities are reproducible, equal deviceIdentity of the
// description alone, and are never the all-zero value.
TEST(DeviceCatalog, IdentityDependsOnTheDescriptionAloneAndTellsCardsApart) {
    const auto first = buildDeviceLists(nullptr, nullptr, twoCardsEachWay);
    const auto again = buildDeviceLists(nullptr, nullptr, twoCardsEachWay);
    ASSERT_EQ(first.play.size(), 3u);
    for (size_t i = 0; i < first.play.size(); ++i) {
        EXPECT_EQ(first.play[i].identity, again.play[i].identity);
        EXPECT_EQ(first.play[i].identity, deviceIdentity(first.play[i].description));
        EXPECT_NE(first.play[i].identity, DeviceIdentity{}) << "all zero means none selected";
    }
    // Entries 1 and 2 come from cards with the same name, so only the " #2" suffix in the second
    // description gives them different identities.
    EXPECT_NE(first.play[1].identity, first.play[2].identity) << "two cards of one name";
    // FNV-1a of "jov-output:" + "" and of "" + ":jov-output", big-endian.
    const DeviceIdentity empty = deviceIdentity("");
    // Compares the first eight bytes of the identity with the last eight; the two hashes must
    // differ even when the description adds nothing.
    EXPECT_NE(std::vector<uint8_t>(empty.begin(), empty.begin() + 8),
              std::vector<uint8_t>(empty.begin() + 8, empty.end()));
}

}  // namespace
}  // namespace jov::wvaudio
