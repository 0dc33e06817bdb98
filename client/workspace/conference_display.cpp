// Title, labels and button sets.
#include "client/workspace/conference_display.h"

#include "platform/text/fields.h"

namespace jov::client {

// The title is kept so that meetingTitle() returns what was last painted.
void ConferenceDisplay::SetMeetingTitle(std::string_view title) {
    title_ = title;
    view_.showMeetingTitle(title_);
}

// A window outside 0..15 is ignored without notice. The stored copy is cut to 255 bytes first, and
// the view gets that stored copy, so the view and videoLabel() always agree.
void ConferenceDisplay::SetVideoLabel(int window, std::string_view label) {
    if (window < 0 || window >= static_cast<int>(labels_.size())) return;
    labels_[static_cast<size_t>(window)] = text::cutToBytes(label, 255);
    view_.showVideoLabel(window, labels_[static_cast<size_t>(window)]);
}

void ConferenceDisplay::SetIdleButtons() {
    setEnabled(SkinButton::SendChat, false);
    setEnabled(SkinButton::CreateMeeting, true);
    setEnabled(SkinButton::SendOut, false);
    setEnabled(SkinButton::Apply, true);
    setEnabled(SkinButton::LeaveMeeting, false);
}

void ConferenceDisplay::SetMemberButtons() {
    setEnabled(SkinButton::SendChat, true);
    setEnabled(SkinButton::CreateMeeting, false);
    setEnabled(SkinButton::SendOut, false);
    setEnabled(SkinButton::Apply, true);
    setEnabled(SkinButton::LeaveMeeting, true);
}

// The host set also turns CandidateHost on. The idle and member sets leave that flag as it was.
void ConferenceDisplay::SetHostButtons() {
    setEnabled(SkinButton::SendChat, true);
    setEnabled(SkinButton::CreateMeeting, false);
    setEnabled(SkinButton::SendOut, true);
    setEnabled(SkinButton::Apply, true);
    setEnabled(SkinButton::LeaveMeeting, true);
    setEnabled(SkinButton::CandidateHost, true);
}

// The flag is recorded before painting, and the action guards read this map, not the view.
void ConferenceDisplay::setEnabled(SkinButton button, bool enabled) {
    enabled_[button] = enabled;
    view_.setButtonEnabled(button, enabled);
}

// A button that was never set has no map entry and counts as enabled.
bool ConferenceDisplay::enabled(SkinButton button) const {
    auto it = enabled_.find(button);
    return it == enabled_.end() || it->second;
}

}  // namespace jov::client
