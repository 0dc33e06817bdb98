// Recording fakes of every interface the client core speaks through, and a fixture that wires
// them to a ClientCore. They record calls and answer from scripts; they hold no rule.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/session/client_core.h"

namespace jov::client::testing {

// GBK bytes of a UTF-8 literal.
std::string G(std::string_view utf8);
// The text of a command as sent with its terminator form.
std::string withZeros(std::string_view text, int zeros);

class RecordingServer : public ServerSender {
  public:
    SendResult send(std::string_view bytes) override;
    std::vector<std::string> sent;
    SendResult nextResult;  // what every send reports
};

class RecordingNotices : public NotificationWindow {
  public:
    void post(LinkNotice notice, int parameter) override { posted.emplace_back(notice, parameter); }
    std::vector<std::pair<LinkNotice, int>> posted;
};

class RecordingView : public ConferenceView {
  public:
    struct ChatEntry {
        std::string text;
        uint32_t colour;
        bool bold;
        bool operator==(const ChatEntry&) const = default;
    };

    void showOnlineUsers(std::span<const OnlineUserRow> rows) override;
    void showRooms(std::span<const RoomRow> rows, bool selectFirst) override;
    void showMembers(std::span<const MemberRow> rows) override;
    std::optional<size_t> selectedOnlineUser() const override { return onlineUserSelection; }
    std::vector<size_t> checkedOnlineUsers() const override { return onlineUserChecks; }
    std::optional<size_t> selectedRoom() const override { return roomSelection; }
    std::optional<size_t> selectedMember() const override { return memberSelection; }
    ListTab currentListTab() const override { return tab; }
    void setButtonEnabled(SkinButton button, bool enabled) override { buttons[button] = enabled; }
    void showMuted(SkinButton button, bool on) override { muted[button] = on; }
    void showMeetingTitle(std::string_view text) override { title = text; }
    void showVideoLabel(int window, std::string_view label) override;
    void appendChat(std::string_view text, uint32_t colour, bool bold) override;
    void clearChatInput() override { ++inputClears; }
    void repaint() override { ++repaints; }
    int displayColourDepth() const override { return colourDepth; }
    void beep(int frequencyHz, int milliseconds) override {
        beeps.emplace_back(frequencyHz, milliseconds);
    }

    // A list rebuilt clears its check boxes and selection, as a list view does; the online
    // users' first row is selected, the rooms' when asked.
    std::vector<OnlineUserRow> onlineUsers;
    std::vector<RoomRow> rooms;
    std::vector<MemberRow> members;
    std::optional<size_t> onlineUserSelection, roomSelection, memberSelection;
    std::vector<size_t> onlineUserChecks;
    ListTab tab = ListTab::Members;
    std::map<SkinButton, bool> buttons;
    std::map<SkinButton, bool> muted;
    std::string title;
    std::array<std::string, 16> labels;
    std::vector<ChatEntry> chat;
    int inputClears = 0;
    int repaints = 0;
    int colourDepth = 32;
    std::vector<std::pair<int, int>> beeps;  // pitch (Hz) and length (ms)
};

class ScriptedPrompts : public Prompts {
  public:
    struct Shown {
        std::string text, caption;
        PromptButtons buttons;
    };
    PromptAnswer prompt(std::string_view text, std::string_view caption,
                        PromptButtons buttons) override;
    std::vector<Shown> shown;
    std::deque<PromptAnswer> answers;  // Yes or Ok when empty
    std::vector<std::string> texts() const;
};

class RecordingQueueView : public QueueDialogView {
  public:
    void open(std::span<const QueueRow> rows, std::string_view remainingLabel,
              std::string_view content) override;
    void append(const QueueRow& row, size_t count) override;
    void relist(std::span<const QueueRow> rows) override;
    void updateRow(size_t row, const QueueRow& contents) override;
    std::optional<size_t> selectedRow() const override { return selection; }
    void showSelection(std::string_view remainingLabel, std::optional<std::string_view> content,
                       bool answerable) override;
    void close() override;

    std::vector<QueueRow> rows;
    std::optional<size_t> selection;
    std::string label, content;
    bool answerable = true;
    bool visible = false;
    int opens = 0, closes = 0;
    std::vector<size_t> notifiedCounts;  // 2028 / 2029
};

class RecordingDialogs : public SideDialogs {
  public:
    QueueDialogView& applicationQueue() override { return applications; }
    QueueDialogView& invitationQueue() override { return invitations; }
    std::optional<CreateMeetingInput> runCreateMeeting() override;
    ChooseHostResult runChooseHost(std::span<const ChooseHostLine> members,
                                   std::optional<size_t> ownIndex) override;
    void runSendMessage(std::string_view id, std::string_view name) override;
    void openReadMessage(size_t slot, const ReceivedWords& words) override;
    void runUnreadNotice(std::span<const WordsNotice> notices) override;

    RecordingQueueView applications, invitations;
    std::optional<CreateMeetingInput> createAnswer;  // nothing: cancel
    int createRuns = 0;
    ChooseHostResult chooseHostAnswer{ChooseHostOutcome::Cancelled, {}, {}};
    std::vector<ChooseHostLine> chooseHostLines;
    std::optional<size_t> chooseHostOwnIndex;
    int chooseHostRuns = 0;
    std::vector<std::pair<std::string, std::string>> sendMessageRuns;
    std::vector<std::pair<size_t, ReceivedWords>> readMessages;
    std::vector<std::vector<WordsNotice>> unreadNoticeRuns;
    std::function<void()> duringUnreadNotice;  // runs while the modal notice is up
};

// Records engine calls as readable lines, e.g. "videoAddEndpoint 10007 socket 2 1.2.3.4:6100
// 445,45 128x100".
class RecordingEngines : public MediaEngines {
  public:
    void fileTransferInit(uint32_t ownId, int port, std::string_view server) override;
    void fileTransferAddPoint(uint32_t id, std::string_view ip, int port,
                              std::string_view name) override;
    void fileTransferRemovePoint(uint32_t id) override;
    void fileTransferShow() override;
    void screenCaptureInit(uint32_t ownId, int port, std::string_view server) override;
    void screenCaptureAddPoint(uint32_t id, std::string_view ip, int port, std::string_view name,
                               int x, int y) override;
    void screenCaptureRemovePoint(uint32_t id) override;
    void screenCaptureStartSend() override;
    int captureDriverCount() override { return drivers; }
    bool videoInit(const VideoRect& preview) override;
    void videoSetBaseFrames(int framesPerSecond) override;
    void videoAddEndpoint(uint32_t id, int socketIndex, std::string_view ip, int port,
                          const VideoRect& window) override;
    void videoStartTransmission(uint32_t ownId) override;
    void videoStopTransmission(uint32_t ownId) override;
    void videoSetEndpointWindow(uint32_t id, const VideoRect& window, bool show) override;
    void videoSetMainWindow(const VideoRect& window) override;
    void videoReleaseEndpoint(uint32_t id) override;
    void videoReleaseAll() override;
    void videoUnload() override;
    void speechOpenSpeaker(int device) override;
    void speechOpenMicrophone(int device, uint32_t ownId) override;
    void speechAddEndpoint(uint32_t id, std::string_view ip, int port, int socketIndex) override;
    void speechRemoveEndpoint(uint32_t id) override;
    void speechRemoveAll() override;
    void speechMuteMicrophone(bool muted) override;

    std::vector<std::string> calls;
    int drivers = 1;
    bool videoInitResult = true;
    // The calls recorded since the last take.
    std::vector<std::string> take();

  private:
    void record(std::string line) { calls.push_back(std::move(line)); }
    size_t taken_ = 0;
};

class ManualTimers : public Timers {
  public:
    void start(TimerId timer, int periodMs) override { running[timer] = periodMs; }
    void stop(TimerId timer) override { running.erase(timer); }
    bool isRunning(TimerId timer) const { return running.contains(timer); }
    std::map<TimerId, int> running;
};

class RecordingProgram : public ProgramControl {
  public:
    bool linkConnected() const override { return connected; }
    void closeLink() override {
        connected = false;
        ++closes;
    }
    void endProgram() override { ++ends; }
    bool connected = true;
    int closes = 0, ends = 0;
};

class FixedClock : public Clock {
  public:
    SteadyTime now() const override { return {}; }
    std::string date() const override { return "2024-05-01"; }
    std::string time() const override { return "12:30:05"; }
};

// The core with every fake, and helpers that bring it into a state through server commands.
struct CoreFixture {
    CoreFixture();

    RecordingServer server;
    RecordingNotices notices;
    RecordingView view;
    ScriptedPrompts prompts;
    RecordingDialogs dialogs;
    RecordingEngines engines;
    ManualTimers timers;
    RecordingProgram program;
    FixedClock clock;
    ClientCore core;

    // The server's block, written from UTF-8 text (names become GBK).
    void dispatch(std::string_view utf8Block);
    // What was sent since the last call, each send as its bytes.
    std::vector<std::string> takeSent();
    std::vector<std::string> promptTexts() const { return prompts.texts(); }
    Role role() const { return core.meetingState().role(); }
    bool enabled(SkinButton button) const;

    // Logged in as 10003 "王小明" with the conference window open, the start-up lock passed,
    // three online users (10003 王小明, 10007 李四, 10009 张三) and one room of host 10011.
    void openWindow();
    // Then host of "周会" (150), with `members` (IDs with names) joined by invitation (41).
    void becomeHost(const std::vector<std::pair<std::string, std::string>>& members = {});
    // Or member of the room of 10011 "赵六" with the given other members (31, 24, 87).
    void becomeMember(const std::vector<std::pair<std::string, std::string>>& others = {});
};

}  // namespace jov::client::testing
