// The conference window of the headless client: it keeps the rows the core shows, takes the
// selection and check boxes the commands set before pressing a button, and prints the chat.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "client/headless/console.h"
#include "client/workspace/conference_view.h"

namespace jov::headless {

class ConsoleView : public client::ConferenceView {
  public:
    explicit ConsoleView(Console& console) : console_(console) {}

    void showOnlineUsers(std::span<const client::OnlineUserRow> rows) override;
    void showRooms(std::span<const client::RoomRow> rows, bool selectFirst) override;
    void showMembers(std::span<const client::MemberRow> rows) override;
    std::optional<size_t> selectedOnlineUser() const override { return onlineSelection_; }
    std::vector<size_t> checkedOnlineUsers() const override { return onlineChecks_; }
    std::optional<size_t> selectedRoom() const override { return roomSelection_; }
    std::optional<size_t> selectedMember() const override { return memberSelection_; }
    client::ListTab currentListTab() const override { return tab_; }
    void setButtonEnabled(client::SkinButton, bool) override {}
    void showMuted(client::SkinButton button, bool muted) override;
    void showMeetingTitle(std::string_view) override {}
    void showVideoLabel(int, std::string_view) override {}
    void appendChat(std::string_view text, uint32_t colour, bool bold) override;
    void clearChatInput() override {}
    void repaint() override {}
    int displayColourDepth() const override { return 24; }

    // The rows as last shown, and the row of an ID (padding ignored) or a room name.
    const std::vector<client::OnlineUserRow>& onlineUsers() const { return online_; }
    const std::vector<client::RoomRow>& rooms() const { return rooms_; }
    const std::vector<client::MemberRow>& members() const { return members_; }
    std::optional<size_t> onlineRowOf(std::string_view id) const;
    std::optional<size_t> memberRowOf(std::string_view id) const;
    // A room by its host's ID or its name (UTF-8).
    std::optional<size_t> roomRowOf(std::string_view hostIdOrName) const;

    // What the user does with the lists before pressing a button.
    void selectOnlineUser(std::optional<size_t> row) { onlineSelection_ = row; }
    void checkOnlineUsers(std::vector<size_t> rows) { onlineChecks_ = std::move(rows); }
    void selectRoom(std::optional<size_t> row) { roomSelection_ = row; }
    void selectMember(std::optional<size_t> row) { memberSelection_ = row; }
    void showTab(client::ListTab tab) { tab_ = tab; }

  private:
    Console& console_;
    std::vector<client::OnlineUserRow> online_;
    std::vector<client::RoomRow> rooms_;
    std::vector<client::MemberRow> members_;
    std::optional<size_t> onlineSelection_, roomSelection_, memberSelection_;
    std::vector<size_t> onlineChecks_;
    client::ListTab tab_ = client::ListTab::Members;
};

}  // namespace jov::headless
