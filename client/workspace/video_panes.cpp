// The video panes' menu commands.
#include "client/workspace/video_panes.h"

#include <algorithm>

#include "platform/text/fields.h"

namespace jov::client {

void VideoPanes::freeLargePositions() {
    // -1 marks a large position as free.
    left_ = right_ = -1;
}

bool VideoPanes::offersMenu(int window) const {
    // Pane 0 always offers the menu. Any other pane offers it only if some wired member has slot +
    // 1 equal to it: a member in slot 2 is shown in pane 3.
    if (window == 0) return true;
    return std::any_of(tables_.members.begin(), tables_.members.end(),
                       [&](const MeetingMember& m) { return m.wired && m.slot + 1 == window; });
}

// Enlarge and Reset act on the pane last passed to select.
void VideoPanes::run(PaneCommand command) {
    switch (command) {
        case PaneCommand::Pause:
            prompts_.tell("Pause");
            break;
        case PaneCommand::Enlarge:
            enlarge(selected_);
            break;
        case PaneCommand::Reset:
            reset(selected_);
            break;
        case PaneCommand::SendFile:
            // Sending a file needs a meeting with at least two members. Otherwise the command does
            // nothing.
            if (meeting_.inMeeting() && tables_.members.size() >= 2) {
                engines_.fileTransferShow();
            }
            break;
    }
}

bool VideoPanes::isPaneMessage(uint32_t message) {
    return message == static_cast<uint32_t>(PaneMessage::HideMemberVideo) ||
           message == static_cast<uint32_t>(PaneMessage::ShowMemberVideo);
}

void VideoPanes::onPaneMessage(uint32_t message, uintptr_t memberId) {
    // Values that do not fit in 32 bits are dropped before any beep.
    if (memberId > UINT32_MAX) return;  // no user's number
    const auto id = static_cast<uint32_t>(memberId);
    if (message == static_cast<uint32_t>(PaneMessage::HideMemberVideo)) {
        setMemberVideoHidden(id, true);
    } else if (message == static_cast<uint32_t>(PaneMessage::ShowMemberVideo)) {
        // The beep comes before the lookup, so showing beeps even for an ID that matches no
        // member.
        view_.beep(800, 200);
        setMemberVideoHidden(id, false);
    }
}

void VideoPanes::setMemberVideoHidden(uint32_t memberId, bool hidden) {
    // The ID must match a meeting member, compared as a parsed user ID, and also have a video
    // window entry. Otherwise nothing changes.
    const bool member =
        std::any_of(tables_.members.begin(), tables_.members.end(),
                    [&](const MeetingMember& m) { return text::parseUserId(m.id) == memberId; });
    VideoWindowEntry* entry = member ? media_.videoWindowOf(memberId) : nullptr;
    if (entry == nullptr) return;
    // The hidden flag is kept on the entry, so a later move passes the same visibility to the
    // engine.
    entry->hidden = hidden;
    engines_.videoSetEndpointWindow(memberId, entry->rect, !hidden);
}

VideoRect VideoPanes::placeOf(int window) const {
    if (window == left_) return kLeftLargePane;
    if (window == right_) return kRightLargePane;
    return smallVideoWindow(window);
}

void VideoPanes::enlarge(int window) {
    // A pane that already holds a large position stays there. The left position fills first, then
    // the right one.
    if (window == left_ || window == right_) return;
    if (left_ < 0) {
        left_ = window;
        move(window, kLeftLargePane);
    } else if (right_ < 0) {
        right_ = window;
        move(window, kRightLargePane);
    } else if (alternate_) {
        move(left_, smallVideoWindow(left_));
        left_ = window;
        move(window, kLeftLargePane);
        alternate_ = !alternate_;
    } else {
        move(right_, smallVideoWindow(right_));
        right_ = window;
        move(window, kRightLargePane);
        alternate_ = !alternate_;
    }
    view_.repaint();
}

void VideoPanes::reset(int window) {
    if (window != left_ && window != right_) return;  // also when both positions are free
    move(window, smallVideoWindow(window));
    if (window == left_) left_ = -1;
    if (window == right_) right_ = -1;
    view_.repaint();
}

// Pane 0 is the own preview: the engine is told only once it is initialised, but preview_ always
// records the place.
void VideoPanes::move(int window, const VideoRect& place) {
    if (window == 0) {
        if (session_.videoEngineInitialised) engines_.videoSetMainWindow(place);
        preview_ = place;
        return;
    }
    // Pane n shows the member on socket n - 1. A member of 0 means no member, and the move is
    // skipped.
    const uint32_t member = media_.memberOnSocket(window - 1);
    if (VideoWindowEntry* entry = member != 0 ? media_.videoWindowOf(member) : nullptr) {
        entry->rect = place;
        engines_.videoSetEndpointWindow(member, place, !entry->hidden);
    }
}

}  // namespace jov::client
