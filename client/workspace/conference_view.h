// What the core shows in the conference window and reads back from it: the three list views
// with their selection and check boxes, the buttons' enabled flags, the meeting title, the video
// labels and the chat. Implemented by the window client (Qt) and the headless client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client {

// Skin buttons whose flags or actions the core handles (index = the skin's button index).
enum class SkinButton : int {
    SendChat = 20,
    CreateMeeting = 21,
    SendOut = 22,
    Apply = 23,
    LeaveMeeting = 24,
    SendFile = 25,
    LeaveMessage = 26,
    ScreenCapture = 27,
    CandidateHost = 29,
    Speaker = 30,
    Microphone = 31,
    Invite = 34,
};

// The list tabs (skin buttons 16 to 19).
enum class ListTab : int { Members = 16, Rooms = 17, OnlineUsers = 18, Registered = 19 };

struct OnlineUserRow {
    std::string id, name;
    bool operator==(const OnlineUserRow&) const = default;
};
struct RoomRow {
    std::string name, hostId, hostName;
    bool operator==(const RoomRow&) const = default;
};
struct MemberRow {
    std::string id, name, role;  // role: "主持人" or "成员"
    int icon;                    // 0 host, 1 member
    bool operator==(const MemberRow&) const = default;
};

inline constexpr uint32_t kRed = 0x0000FF;  // the colour value 255

class ConferenceView {
  public:
    virtual ~ConferenceView() = default;

    // Each call replaces the whole list. Online users: row 0 is selected, focused and scrolled
    // into view. Rooms: row 0 is selected and focused when `selectFirst`.
    virtual void showOnlineUsers(std::span<const OnlineUserRow> rows) = 0;
    virtual void showRooms(std::span<const RoomRow> rows, bool selectFirst) = 0;
    virtual void showMembers(std::span<const MemberRow> rows) = 0;

    // The user's choices, as row indices of the rows last shown.
    virtual std::optional<size_t> selectedOnlineUser() const = 0;
    virtual std::vector<size_t> checkedOnlineUsers() const = 0;
    virtual std::optional<size_t> selectedRoom() const = 0;
    virtual std::optional<size_t> selectedMember() const = 0;
    virtual ListTab currentListTab() const = 0;

    virtual void setButtonEnabled(SkinButton button, bool enabled) = 0;
    // The on/off look of the speaker and microphone buttons.
    virtual void showMuted(SkinButton button, bool muted) = 0;
    virtual void showMeetingTitle(std::string_view title) = 0;
    // Label of small video window 0..15.
    virtual void showVideoLabel(int window, std::string_view label) = 0;
    // Appends to the chat view in a colour (0x00BBGGRR), bold or regular.
    virtual void appendChat(std::string_view text, uint32_t colour, bool bold) = 0;
    virtual void clearChatInput() = 0;
    virtual void repaint() = 0;
    // A tone of the given pitch and length; a view without sound stays silent.
    virtual void beep(int /*frequencyHz*/, int /*milliseconds*/) {}
    // Bits per pixel of the display (screen sharing needs 24 or more).
    virtual int displayColourDepth() const = 0;
};

}  // namespace jov::client
