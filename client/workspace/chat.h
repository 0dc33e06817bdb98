// The in-meeting chat: sending a line to the whole meeting or to the checked members, the "f"
// frame-rate shortcut, and appending lines to the chat view.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/session/server_sender.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/directory.h"
#include "client/workspace/media_engines.h"
#include "client/workspace/session_state.h"

namespace jov::client {

inline constexpr size_t kChatInputLimit = 150;  // bytes

class Chat {
  public:
    Chat(SessionState& session, Directory& directory, ConferenceView& view, ServerSender& server,
         MediaEngines& engines)
        : session_(session),
          directory_(directory),
          view_(view),
          server_(server),
          engines_(engines) {}

    // The send button (20) or Enter, with the input field's text.
    void send(std::string_view input);

    void AppendChatText(std::string_view text, uint32_t colour);
    void AppendSystemText(std::string_view text, uint32_t colour = kRed);

    // The own chat colour (0x00BBGGRR), black at start.
    void setOwnColour(uint32_t colour) { ownColour_ = colour; }
    uint32_t ownColour() const { return ownColour_; }

  private:
    SessionState& session_;
    Directory& directory_;
    ConferenceView& view_;
    ServerSender& server_;
    MediaEngines& engines_;
    uint32_t ownColour_ = 0;
};

}  // namespace jov::client
