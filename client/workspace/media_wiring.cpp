// Media wiring of meeting members.
#include "client/workspace/media_wiring.h"

#include <algorithm>

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::parseUserId;
using text::sameIdTrimmed;
using text::trimLeadingSpaces;
using text::trimSpaces;

// Four windows per row, 144 pixels apart across and 133 down. For example, window 5 is at x = 13 +
// 144·1 = 157, y = 45 + 133·1 = 178. Window 0 equals kPreviewRect.
VideoRect smallVideoWindow(int window) {
    return VideoRect{13 + 144 * (window % 4), 45 + 133 * (window / 4), 128, 100};
}

uint32_t MediaWiring::ownNumber() const {
    return parseUserId(session_.ownId);
}

void MediaWiring::startUp() {
    engines_.fileTransferInit(ownNumber(), kFileTransferPort, session_.serverAddress);
    engines_.screenCaptureInit(ownNumber(), kScreenCapturePort, session_.serverAddress);
    // The engine is marked initialised before the camera probe, so later stop and unload calls run
    // even without a camera. videoInit runs only if a driver exists, and both must succeed for the
    // device to count.
    session_.videoEngineInitialised = true;
    session_.videoDeviceAvailable =
        engines_.captureDriverCount() > 0 && engines_.videoInit(kPreviewRect);
    if (session_.videoDeviceAvailable) {
        engines_.videoSetBaseFrames(kStartFrameRate);
    } else {
        prompts_.tell(gbk(texts::kNoVideoDevice));
    }
    // The rate is reset to 5 whether or not a camera was found.
    frameRate_ = kStartFrameRate;
    // Speaker and microphone open on device 0 whatever the video outcome.
    engines_.speechOpenSpeaker(0);
    engines_.speechOpenMicrophone(0, ownNumber());
}

// The rate is kept even with no running camera, so frameRate() reports the chosen value.
void MediaWiring::changeFrameRate(int framesPerSecond) {
    frameRate_ = framesPerSecond;
    if (session_.videoEngineInitialised && session_.videoDeviceAvailable) {
        engines_.videoSetBaseFrames(framesPerSecond);
    }
}

VideoWindowEntry* MediaWiring::videoWindowOf(uint32_t memberId) {
    auto entry = std::find_if(videoWindows_.begin(), videoWindows_.end(),
                              [&](const VideoWindowEntry& e) { return e.memberId == memberId; });
    return entry == videoWindows_.end() ? nullptr : &*entry;
}

std::vector<std::string> MediaWiring::wiredIds() const {
    std::vector<std::string> ids;
    for (const auto& member : tables_.members) {
        if (member.wired) ids.emplace_back(trimSpaces(member.id));
    }
    return ids;
}

// Returns 0 when no wired record has this slot.
uint32_t MediaWiring::memberOnSocket(int socketIndex) const {
    auto member =
        std::find_if(tables_.members.begin(), tables_.members.end(),
                     [&](const MeetingMember& m) { return m.wired && m.slot == socketIndex; });
    return member == tables_.members.end() ? 0 : parseUserId(member->id);
}

void MediaWiring::addVideoAndSpeech(uint32_t id, int slot, const std::string& ip,
                                    const protocol::EndpointEntry& entry) {
    // Member slot k uses small window k + 1, leaving window 0 to the own preview. The entry starts
    // visible, and the video socket index is the slot itself.
    const VideoRect window = smallVideoWindow(slot + 1);
    videoWindows_.push_back({id, window, false});
    engines_.videoAddEndpoint(id, slot, ip, entry.videoPort, window);
}

void MediaWiring::WireMember(const protocol::EndpointEntry& entry) {
    const std::string id(trimSpaces(entry.id));
    const int slot = entry.slot;
    // Slots 0..7 put video on sockets 0..7 and speech on sockets 8..15 (slot + 8).
    if (id.empty() || slot < 0 || slot > 7) return;
    auto record = std::find_if(tables_.members.begin(), tables_.members.end(),
                               [&](const MeetingMember& m) { return sameIdTrimmed(m.id, id); });
    // Wiring is kept in the member's record: who has none (yet) is not wired.
    if (record == tables_.members.end() || record->wired) return;
    // The record is filled and marked wired before any engine call, so a repeat entry for this ID
    // stops at the check above.
    MeetingMember& member = *record;
    member.ip = trimLeadingSpaces(entry.ip);
    member.videoPort = entry.videoPort;
    member.speechPort = entry.speechPort;
    member.slot = slot;
    member.wired = true;

    const uint32_t number = parseUserId(id);
    const VideoRect window = smallVideoWindow(slot + 1);
    // The host's name comes from the meeting state, and other members' names from their records.
    const std::string name =
        sameIdTrimmed(id, meeting_.hostId()) ? meeting_.hostName() : member.name;
    engines_.fileTransferAddPoint(number, member.ip, entry.filePort, name);
    engines_.screenCaptureAddPoint(number, member.ip, entry.capturePort, name, window.x, window.y);
    // The label window is the same as the video window. For example, slot 2 gives window 3 at x =
    // 13 + 144·3 = 445, y = 45.
    display_.SetVideoLabel(slot + 1, name);
    addVideoAndSpeech(number, slot, member.ip, entry);
    engines_.speechAddEndpoint(number, member.ip, entry.speechPort, slot + 8);
}

// Runs at most once until ownVideoRunning is cleared. The flag is set even when the engine was
// never initialised, and then no start call is made.
void MediaWiring::startOwnTransmissionIfNeeded() {
    if (session_.ownVideoRunning || !session_.videoDeviceAvailable) return;
    session_.ownVideoRunning = true;
    if (session_.videoEngineInitialised) engines_.videoStartTransmission(ownNumber());
}

void MediaWiring::ReleaseMemberMedia(MeetingMember& member) {
    // Unwired records are left alone, so a second call or the own record does nothing.
    if (!member.wired) return;
    const uint32_t number = parseUserId(member.id);
    // The engines are told in the order speech, capture and file, then the window entry and the
    // video endpoint. The wired flag is cleared last, and ip, ports and slot stay in the record.
    view_.repaint();
    display_.SetVideoLabel(member.slot + 1, "");
    engines_.speechRemoveEndpoint(number);
    engines_.screenCaptureRemovePoint(number);
    engines_.fileTransferRemovePoint(number);
    // Only the first window entry for this number is dropped.
    auto entry = std::find_if(videoWindows_.begin(), videoWindows_.end(),
                              [&](const VideoWindowEntry& e) { return e.memberId == number; });
    if (entry != videoWindows_.end()) videoWindows_.erase(entry);
    engines_.videoReleaseEndpoint(number);
    member.wired = false;
}

// All window entries are cleared and every video endpoint is released, not only the own one.
void MediaWiring::stopOwnTransmission() {
    session_.ownVideoRunning = false;
    if (session_.videoEngineInitialised) engines_.videoStopTransmission(ownNumber());
    videoWindows_.clear();
    engines_.videoReleaseAll();
}

// Does the same as stopOwnTransmission. Then it unloads video only if it was initialised and
// removes every speech endpoint. The initialised flag itself is not cleared.
void MediaWiring::teardown() {
    session_.ownVideoRunning = false;
    if (session_.videoEngineInitialised) engines_.videoStopTransmission(ownNumber());
    videoWindows_.clear();
    engines_.videoReleaseAll();
    if (session_.videoEngineInitialised) engines_.videoUnload();
    engines_.speechRemoveAll();
}

}  // namespace jov::client
