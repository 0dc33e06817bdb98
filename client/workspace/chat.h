// The in-meeting chat: sending a line to the whole meeting or to chosen members, the "f"
// frame-rate shortcut, and appending lines to the chat view.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client/session/server_sender.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/directory.h"
#include "client/workspace/media_engines.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/session_state.h"

namespace jov::client {

inline constexpr size_t kChatInputLimit = 150;  // bytes

class Chat {
  public:
    Chat(const SessionState& session, const MeetingState& meeting, Directory& directory,
         ConferenceView& view, ServerSender& server, MediaEngines& engines)
        : session_(session),
          meeting_(meeting),
          directory_(directory),
          view_(view),
          server_(server),
          engines_(engines) {}

    // The send button (20) or Enter, with the input field's text and the IDs of the members the
    // user chose (none: the whole meeting). IDs that name no other member of the meeting are
    // passed over; when none is left, nothing is sent.
    void send(std::string_view input, std::span<const std::string> recipients);

    void AppendChatText(std::string_view text, uint32_t colour);
    void AppendSystemText(std::string_view text, uint32_t colour = kRed);

    // The own chat colour (0x00BBGGRR), black at start.
    void setOwnColour(uint32_t colour) { ownColour_ = colour; }
    uint32_t ownColour() const { return ownColour_; }

  private:
    const SessionState& session_;
    const MeetingState& meeting_;
    Directory& directory_;
    ConferenceView& view_;
    ServerSender& server_;
    MediaEngines& engines_;
    uint32_t ownColour_ = 0;
};

}  // namespace jov::client
