// Wiring meeting members to the engines: start-up of the engines, WireMember for each entry of
// an endpoint list, ReleaseMemberMedia, the own video transmission, and the media part of the
// teardown. Which socket carries whom and where each member's video appears live here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "client/workspace/conference_display.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/media_engines.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/prompts.h"
#include "client/workspace/session_state.h"

namespace jov::client {

inline constexpr int kFileTransferPort = 7100;
inline constexpr int kScreenCapturePort = 7200;
inline constexpr int kStartFrameRate = 5;
inline constexpr VideoRect kPreviewRect{13, 45, 128, 100};

// Small video window 0..7: 128 by 100 at x = 13 + 144 (k mod 4), y = 45 + 133 (k div 4).
VideoRect smallVideoWindow(int window);

struct VideoWindowEntry {
    uint32_t memberId;
    VideoRect rect;
    bool hidden = false;
};

class MediaWiring {
  public:
    MediaWiring(SessionState& session, const MeetingState& meeting, DirectoryTables& tables,
                ConferenceDisplay& display, ConferenceView& view, MediaEngines& engines,
                Prompts& prompts)
        : session_(session),
          meeting_(meeting),
          tables_(tables),
          display_(display),
          view_(view),
          engines_(engines),
          prompts_(prompts) {}

    // Conference window start-up: file transfer, screen capture, the camera, speaker and
    // microphone.
    void startUp();
    // One entry of an endpoint list (87). A member is wired once, and his record keeps his
    // endpoint and slot while he is; entries for an ID without a record that is not wired yet,
    // or with a slot outside 0..7, are skipped.
    void WireMember(const protocol::EndpointEntry& entry);
    // After all entries: the own video starts once per meeting when there is a camera.
    void startOwnTransmissionIfNeeded();
    void ReleaseMemberMedia(MeetingMember& member);
    void stopOwnTransmission();
    // The media part of the teardown: stop and release video, unload it, remove all speech.
    void teardown();

    // The wired members' IDs (spaces removed at both ends), in the member table's order.
    std::vector<std::string> wiredIds() const;
    const std::vector<VideoWindowEntry>& videoWindows() const { return videoWindows_; }
    // The first video window entry of the member, nothing when he has none.
    VideoWindowEntry* videoWindowOf(uint32_t memberId);
    // The number of the wired member whose video arrives on socket 0..7; 0 for none.
    uint32_t memberOnSocket(int socketIndex) const;
    // The frame-rate setting, 5 from start-up.
    int frameRate() const { return frameRate_; }
    // A frame rate chosen in the settings: kept, and given to the video engine at once when
    // it is running with a camera (otherwise it would only take effect at the next start).
    void changeFrameRate(int framesPerSecond);

  private:
    uint32_t ownNumber() const;
    void addVideoAndSpeech(uint32_t id, int slot, const std::string& ip,
                           const protocol::EndpointEntry& entry);

    SessionState& session_;
    const MeetingState& meeting_;
    DirectoryTables& tables_;
    ConferenceDisplay& display_;
    ConferenceView& view_;
    MediaEngines& engines_;
    Prompts& prompts_;
    std::vector<VideoWindowEntry> videoWindows_;
    int frameRate_ = kStartFrameRate;
};

}  // namespace jov::client
