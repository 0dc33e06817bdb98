// The relay between two video peers, and the freezes in what the receiver drew.
#include "video_link.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/process/child_process.h"
#include "tools/netimpair/udp_relay.h"

namespace jov::netimpair {

using namespace std::chrono_literals;

// Finds the first picture drawn strictly after `seconds` with upper_bound; with no such picture
// there is no freeze to report. The gap starts at the picture before it, or at `seconds` itself
// when no picture came earlier. For example, with pictures at 4.0, 4.1 and 6.5 s and `seconds` =
// 5.0, the gap is 2400 ms and the picture resumed after 1500 ms.
std::optional<VideoLinkReport::Freeze> VideoLinkReport::freezeAround(double seconds) const {
    const auto next = std::upper_bound(shownSeconds.begin(), shownSeconds.end(), seconds);
    if (next == shownSeconds.end()) return std::nullopt;
    const double before = next == shownSeconds.begin() ? seconds : *(next - 1);
    return Freeze{(*next - before) * 1000, (*next - seconds) * 1000};
}

std::optional<VideoLinkReport> measureVideoLink(const Conditions& conditions,
                                                const VideoLinkSettings& video,
                                                std::string& error) {
    // Both peers share the program, the rate and the synthetic camera; only the role arguments
    // given here differ.
    const auto peer = [&](std::vector<std::string> arguments) {
        process::ChildOptions options;
        options.arguments = {WVVIDEO_PEER_PATH, "--rate", std::to_string(video.rate)};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = {"JOV_CAMERA=synthetic"};
        return options;
    };
    // The receiver starts first, because the sender needs the receiver's port to aim the relay at.
    // The receiver is told to run 1.5 s longer than the sender sends.
    process::ChildProcess receiver(peer({"--id", "2", "--listen", "1", "--shown-times", "--seconds",
                                         std::to_string(video.seconds + 1.5)}));
    // The port follows the 9 characters of "socket 1 ", hence substr(9) below.
    const auto socket = receiver.readLineStartingWith("socket 1 ", 30s);
    if (!socket || !receiver.readLineStartingWith("ready", 30s)) {
        error = "the receiving peer did not start";
        return std::nullopt;
    }
    // Only member B's port is set and memberA is left empty, so the relay must learn A from the
    // sender's first datagram.
    RelaySettings settings;
    settings.memberB = Address{};
    settings.memberB->port = static_cast<uint16_t>(std::stoul(socket->substr(9)));
    settings.impairBothWays(conditions);
    const auto relay = UdpRelay::start(settings, error);
    if (!relay) return std::nullopt;
    // The relay's clock in the peer's milliseconds (steady clock, as the camera stamps them).
    const auto relayStartMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(relay->started().time_since_epoch())
            .count());

    // The sender's launch time on the relay's clock; adding the sending length gives
    // sendingEndedSeconds.
    const double senderStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - relay->started()).count();
    process::ChildProcess sender(
        peer({"--id", "1", "--send", "--size", std::to_string(video.sizeCode), "--member",
              "2:" + std::to_string(relay->portA()), "--seconds", std::to_string(video.seconds)}));
    const auto timeout = std::chrono::seconds(static_cast<int>(video.seconds) + 60);
    const auto shown = receiver.readLineStartingWith("shown_ms", timeout);
    if (sender.wait(timeout) != 0 || receiver.wait(timeout) != 0 || !shown) {
        error = "the video peers did not run to their end";
        return std::nullopt;
    }
    VideoLinkReport report;
    // The 8 characters of "shown_ms" are skipped; the rest is a list of steady-clock millisecond
    // stamps.
    std::istringstream times(shown->substr(8));
    // The subtraction wraps in uint32 and the cast back to int32 makes it signed. A stamp of 999
    // against a relay start of 1000 comes out as -1 ms (-0.001 s), not about 4.29e6 s.
    for (uint32_t ms = 0; times >> ms;) {
        report.shownSeconds.push_back(static_cast<int32_t>(ms - relayStartMs) / 1000.0);
    }
    report.sendingEndedSeconds = senderStart + video.seconds;
    // Each gap runs to the next picture, and the last one runs to the end of sending. For pictures
    // at 1.0, 1.1 and 3.0 s with sending ended at 10.0 s, the gaps are 100, 1900 and 7000 ms, so
    // the longest is 7000 ms. With no pictures the loop does nothing and the freeze stays 0.
    for (size_t i = 1; i <= report.shownSeconds.size(); ++i) {
        const double next = i < report.shownSeconds.size()
                                ? report.shownSeconds[i]
                                : std::max(report.sendingEndedSeconds, report.shownSeconds[i - 1]);
        report.longestFreezeMs =
            std::max(report.longestFreezeMs, (next - report.shownSeconds[i - 1]) * 1000);
    }
    return report;
}

}  // namespace jov::netimpair
