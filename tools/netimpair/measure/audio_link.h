// Speech over the meeting audio engine through the relay: two audio_peer processes (A talks
// from a WAV file, B's speaker goes to one), scored as the speech engine's link is.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "tools/netimpair/measure/speech_link.h"

namespace jov::netimpair {

// audio_peer prints no device start times: the microphone's and the speaker's are taken as the
// moments the peers answered "ready", so delays here carry an error of a few tens of
// milliseconds (the same in every piece of one run; growth is still seen).
std::optional<SpeechLinkReport> measureAudioLink(const Conditions& conditions,
                                                 std::span<const int16_t> speech,
                                                 std::string& error);

}  // namespace jov::netimpair
