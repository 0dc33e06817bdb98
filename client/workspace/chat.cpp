// Chat sending and the chat view.
#include "client/workspace/chat.h"

#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::formatPrintf;
using text::rightJustify;
using text::sameId;

// Checks run in this order. Outside a meeting nothing happens and the input stays. Input over
// kChatInputLimit bytes only clears the field. Empty input does nothing. A leading 'f' sets the
// frame rate and returns before anything is sent or shown.
void Chat::send(std::string_view input, std::span<const std::string> recipients) {
    if (!meeting_.inMeeting()) return;
    if (input.size() > kChatInputLimit) {  // the field check fails
        view_.clearChatInput();
        return;
    }
    if (input.empty()) return;
    // substr(1, 2) takes at most the two characters after 'f', so "f25" sets 25 frames and "f125"
    // sets 12.
    if (input.front() == 'f') {
        // The frame-rate shortcut: nothing is sent or shown and the input stays.
        engines_.videoSetBaseFrames(text::parseDecimal(input.substr(1, 2)));
        return;
    }
    const std::string line(input);
    if (!recipients.empty()) {
        std::vector<std::string> ids;
        std::string names;
        // IDs that match no meeting member, or match the own ID, are skipped. Each kept name is
        // right-justified to width 8 and followed by a space for the shown line.
        for (const std::string& id : recipients) {
            const MeetingMember* member = directory_.findMember(id);
            if (member == nullptr || sameId(member->id, session_.ownId)) continue;
            ids.push_back(member->id);
            names += rightJustify(member->name, 8) + " ";
        }
        // When every recipient was filtered out, nothing is sent or shown, but the input is still
        // cleared below.
        if (!ids.empty()) {
            sendCommand(server_, protocol::chatToMembers(ids, line));
            AppendChatText(
                formatPrintf(gbk(texts::kChatToMembersFormat).c_str(), names.c_str(), line.c_str()),
                ownColour_);
        }
    } else {
        // A line for the whole meeting is addressed by the host's ID.
        sendCommand(server_, protocol::chatToMeeting(meeting_.hostId(), line));
        AppendChatText(formatPrintf(gbk(texts::kChatToMeetingFormat).c_str(),
                                    session_.ownName.c_str(), line.c_str()),
                       ownColour_);
    }
    view_.clearChatInput();
}

// Ordinary lines are not bold; AppendSystemText differs only by passing bold.
void Chat::AppendChatText(std::string_view text, uint32_t colour) {
    view_.appendChat(text, colour, false);
}

void Chat::AppendSystemText(std::string_view text, uint32_t colour) {
    view_.appendChat(text, colour, true);
}

}  // namespace jov::client
