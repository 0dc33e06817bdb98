// What the conference window paints from the core's state: the meeting title, the 16 video
// labels and the enabled flags of the skin buttons (a disabled button does not act).
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "client/workspace/conference_view.h"

namespace jov::client {

class ConferenceDisplay {
  public:
    explicit ConferenceDisplay(ConferenceView& view) : view_(view) {}

    void SetMeetingTitle(std::string_view title);
    // Window 0..15; the label keeps at most 255 bytes.
    void SetVideoLabel(int window, std::string_view label);
    // The button sets of the three roles.
    void SetIdleButtons();
    void SetMemberButtons();
    void SetHostButtons();

    void setEnabled(SkinButton button, bool enabled);
    // Every button is enabled when the window is built.
    bool enabled(SkinButton button) const;

    const std::string& meetingTitle() const { return title_; }
    const std::string& videoLabel(int window) const {
        return labels_.at(static_cast<size_t>(window));
    }

  private:
    ConferenceView& view_;
    std::string title_;
    std::array<std::string, 16> labels_;
    std::map<SkinButton, bool> enabled_;
};

}  // namespace jov::client
