// A client's bytes turned into commands.
#include "server/client_input.h"

namespace jov::server {

namespace proto = jov::protocol;

void ClientInput::feed(std::string_view read, const OnCommand& onCommand) {
    pending_.append(read);
    const proto::ClientStreamSplit split = proto::splitClientCommands(pending_);
    for (const proto::ClientFrame& frame : split.frames) {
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
