// A client's bytes turned into commands.
#include "server/client_input.h"

namespace jov::server {

namespace proto = jov::protocol;

namespace {

// A create-meeting command ends at the end of its read, but one cut by the network before its
// fixed part (up to the introduction's first byte) cannot be one the client meant to send.
constexpr size_t kCreateMeetingFixedBytes = 46;

bool isCutCreateMeeting(const proto::ClientFrame& frame, std::string_view all) {
    return frame.kind == proto::FrameKind::Command && frame.bytes.starts_with("15") &&
           frame.bytes.size() < kCreateMeetingFixedBytes &&
           frame.bytes.data() + frame.bytes.size() == all.data() + all.size();
}

}  // namespace

void ClientInput::feed(std::string_view read, const OnCommand& onCommand) {
    pending_.append(read);
    const proto::ClientStreamSplit split = proto::splitClientCommands(pending_);
    for (const proto::ClientFrame& frame : split.frames) {
        if (isCutCreateMeeting(frame, pending_)) {
            // Kept, with nothing after it, until the rest arrives.
            pending_.erase(0, static_cast<size_t>(frame.bytes.data() - pending_.data()));
            return;
        }
        std::optional<proto::ClientRequest> request;
        if (frame.kind == proto::FrameKind::Command)
            request = proto::parseClientCommand(frame.bytes);
        if (!onCommand(request, frame.bytes)) {
            pending_.clear();
            return;
        }
    }
    pending_.erase(0, split.consumed);
}

}  // namespace jov::server
