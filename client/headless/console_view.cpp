// The headless client's conference window.
#include "client/headless/console_view.h"

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::headless {

using client::ListTab;

// Each call replaces the whole list. Earlier checks are dropped, because row indices may no longer
// match, and the first row is selected if there is one.
void ConsoleView::showOnlineUsers(std::span<const client::OnlineUserRow> rows) {
    online_.assign(rows.begin(), rows.end());
    onlineChecks_.clear();
    onlineSelection_ = rows.empty() ? std::nullopt : std::optional<size_t>(0);
}

// A room is selected only when the core asks for it and at least one row exists. Otherwise no room
// is selected.
void ConsoleView::showRooms(std::span<const client::RoomRow> rows, bool selectFirst) {
    rooms_.assign(rows.begin(), rows.end());
    roomSelection_ = selectFirst && !rows.empty() ? std::optional<size_t>(0) : std::nullopt;
}

void ConsoleView::showMembers(std::span<const client::MemberRow> rows) {
    members_.assign(rows.begin(), rows.end());
    // A new member list always clears the member selection. A command must select a member again
    // before it presses a member button.
    memberSelection_.reset();
}

void ConsoleView::showMuted(client::SkinButton button, bool muted) {
    const char* what = button == client::SkinButton::Microphone ? "microphone" : "speaker";
    console_.print(std::string(what) + (muted ? " muted" : " on"));
}

// The colour is ignored. Text goes through consoleText before it is printed.
void ConsoleView::appendChat(std::string_view text, uint32_t, bool bold) {
    // Bold red lines are the system's notices; every other line is chat.
    console_.print((bold ? "system " : "chat ") + consoleText(text));
}

// Returns the first row whose ID matches under sameIdTrimmed, so padded IDs in the core's rows
// still match the typed ID.
std::optional<size_t> ConsoleView::onlineRowOf(std::string_view id) const {
    for (size_t k = 0; k < online_.size(); ++k) {
        if (jov::text::sameIdTrimmed(online_[k].id, id)) return k;
    }
    return std::nullopt;
}

std::optional<size_t> ConsoleView::memberRowOf(std::string_view id) const {
    for (size_t k = 0; k < members_.size(); ++k) {
        if (jov::text::sameIdTrimmed(members_[k].id, id)) return k;
    }
    return std::nullopt;
}

// Host IDs are tried across all rooms before any name is. If one room is named "1234" and another
// room's host is 1234, "1234" finds the second room. A name is trimmed and converted from GBK to
// UTF-8, then compared exactly.
std::optional<size_t> ConsoleView::roomRowOf(std::string_view hostIdOrName) const {
    for (size_t k = 0; k < rooms_.size(); ++k) {
        if (jov::text::sameIdTrimmed(rooms_[k].hostId, hostIdOrName)) return k;
    }
    for (size_t k = 0; k < rooms_.size(); ++k) {
        if (jov::text::gbkToUtf8(jov::text::trimSpaces(rooms_[k].name)) == hostIdOrName) return k;
    }
    return std::nullopt;
}

}  // namespace jov::headless
