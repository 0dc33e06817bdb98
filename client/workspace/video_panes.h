// The video panes' context menu: which pane offers it, and its commands: pause, enlarge a pane
// into one of the two large positions, reset it to its small place, send a file. The window
// shows the menu; the rules and the engine calls are here.
#pragma once

#include <cstdint>

#include "client/workspace/conference_view.h"
#include "client/workspace/media_engines.h"
#include "client/workspace/media_wiring.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/prompts.h"
#include "client/workspace/session_state.h"

namespace jov::client {

// The two large positions below the small panes.
inline constexpr VideoRect kLeftLargePane{11, 311, 276, 230};
inline constexpr VideoRect kRightLargePane{301, 311, 276, 230};

// Commands of the pane menu.
enum class PaneCommand : int { Pause = 1046, Enlarge = 1047, Reset = 1048, SendFile = 1049 };

// Messages to the conference window about a member's video, the member's ID in the first
// parameter: hide it, show it again. The video engine's notice of every datagram it takes is
// ignored.
enum class PaneMessage : uint32_t { HideMemberVideo = 1236, ShowMemberVideo = 1237 };
inline constexpr uint32_t kVideoDatagramMessage = 2031;

class VideoPanes {
  public:
    VideoPanes(const SessionState& session, const MeetingState& meeting,
               const DirectoryTables& tables, MediaWiring& media, MediaEngines& engines,
               ConferenceView& view, Prompts& prompts)
        : session_(session),
          meeting_(meeting),
          tables_(tables),
          media_(media),
          engines_(engines),
          view_(view),
          prompts_(prompts) {}

    // Both large positions free (the window's start-up).
    void freeLargePositions();
    // Whether pane `window` (0 to 7) offers the menu: the own preview, or a pane that shows a
    // member (some member's slot + 1).
    bool offersMenu(int window) const;
    // The menu opened over pane `window`: it becomes the selected pane.
    void select(int window) { selected_ = window; }
    int selected() const { return selected_; }
    void run(PaneCommand command);

    // Whether a message posted to the conference window is one of PaneMessage.
    static bool isPaneMessage(uint32_t message);
    // A PaneMessage about a member of the meeting whose video is shown somewhere: his picture is
    // hidden or shown again where it is (showing beeps first, also for an unknown ID).
    void onPaneMessage(uint32_t message, uintptr_t memberId);

    int leftPane() const { return left_; }
    int rightPane() const { return right_; }
    // Where pane `window` is now shown.
    VideoRect placeOf(int window) const;
    const VideoRect& previewRect() const { return preview_; }

  private:
    void enlarge(int window);
    void reset(int window);
    void move(int window, const VideoRect& place);
    void setMemberVideoHidden(uint32_t memberId, bool hidden);

    const SessionState& session_;
    const MeetingState& meeting_;
    const DirectoryTables& tables_;
    MediaWiring& media_;
    MediaEngines& engines_;
    ConferenceView& view_;
    Prompts& prompts_;
    int selected_ = 0;
    int left_ = -1, right_ = -1;
    bool alternate_ = true;  // set: the next enlargement replaces the left position
    VideoRect preview_ = kPreviewRect;
};

}  // namespace jov::client
