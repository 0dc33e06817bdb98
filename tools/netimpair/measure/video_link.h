// Video over an impaired link: two wvvideo-peer processes (a sender with the synthetic camera
// and a receiver) with the relay between them, and when the receiver drew pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/netimpair/impairment_schedule.h"

namespace jov::netimpair {

struct VideoLinkReport {
    std::vector<double> shownSeconds;  // each picture drawn, on the relay's clock
    double sendingEndedSeconds = 0;    // when the sender stopped, on the same clock
    // The longest gap between pictures drawn, from the first one to the end of sending (a
    // picture that never came after a loss is a freeze to the end).
    double longestFreezeMs = 0;

    // The gap between pictures that spans the moment `seconds` (on the relay's clock), and how
    // long after that moment the next picture came; nothing when no picture came after it.
    struct Freeze {
        double gapMs = 0;
        double resumedAfterMs = 0;
    };
    std::optional<Freeze> freezeAround(double seconds) const;
};

struct VideoLinkSettings {
    double seconds = 10;  // how long the sender sends
    uint32_t rate = 15;   // frames a second
    int sizeCode = 4;     // the camera's picture size code
};

// The sender (id 1) sends to the receiver (id 2) through a relay with `conditions` both ways;
// the receiver's reports go back the same way.
std::optional<VideoLinkReport> measureVideoLink(const Conditions& conditions,
                                                const VideoLinkSettings& video, std::string& error);

}  // namespace jov::netimpair
