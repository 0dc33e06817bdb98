// The recording fakes and the core fixture.
#include "client/testing/recording_outside.h"

#include "client/session/protocol/protocol.h"
#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::client::testing {

// Tests build names and server text with this so their bytes match the GBK text the core is fed
// and sends, and the assertions compare like with like.
std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

// Appends `zeros` NUL bytes to the text; for example withZeros("150", 2) gives the five bytes
// "150\0\0".
std::string withZeros(std::string_view text, int zeros) {
    return std::string(text) + std::string(static_cast<size_t>(zeros), '\0');
}

// Each send is kept as its own string, in order, and every call reports the same nextResult, so a
// test sets nextResult before the step whose send should fail.
SendResult RecordingServer::send(std::string_view bytes) {
    sent.emplace_back(bytes);
    return nextResult;
}

// With no rows the selection is empty, so selectedOnlineUser then reports none.
void RecordingView::showOnlineUsers(std::span<const OnlineUserRow> rows) {
    onlineUsers.assign(rows.begin(), rows.end());
    onlineUserChecks.clear();
    onlineUserSelection = rows.empty() ? std::nullopt : std::optional<size_t>(0);
}

// Row 0 is selected only when both selectFirst holds and there is at least one row; selectFirst
// with an empty list leaves selectedRoom empty.
void RecordingView::showRooms(std::span<const RoomRow> rows, bool selectFirst) {
    rooms.assign(rows.begin(), rows.end());
    roomSelection = selectFirst && !rows.empty() ? std::optional<size_t>(0) : std::nullopt;
}

// The member selection is always dropped; unlike the other two lists, no row is ever selected
// here.
void RecordingView::showMembers(std::span<const MemberRow> rows) {
    members.assign(rows.begin(), rows.end());
    memberSelection.reset();
}

// `at` throws std::out_of_range for a window outside the 16 slots (a negative one becomes a huge
// index after the cast), so a bad index fails the test.
void RecordingView::showVideoLabel(int window, std::string_view label) {
    labels.at(static_cast<size_t>(window)) = label;
}

// The bold flag is how a test tells AppendSystemText lines (bold) from AppendChatText lines.
void RecordingView::appendChat(std::string_view text, uint32_t colour, bool bold) {
    chat.push_back({std::string(text), colour, bold});
}

// Every prompt is recorded first, then answered from the scripted queue in FIFO order. For
// example, with answers {No}, the first prompt gets No and a later YesNo prompt gets the fallback
// Yes.
PromptAnswer ScriptedPrompts::prompt(std::string_view text, std::string_view caption,
                                     PromptButtons buttons) {
    shown.push_back({std::string(text), std::string(caption), buttons});
    if (!answers.empty()) {
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

// Only the texts, in the order shown, for comparison with a list of expected messages.
std::vector<std::string> ScriptedPrompts::texts() const {
    std::vector<std::string> out;
    for (const auto& s : shown) out.push_back(s.text);
    return out;
}

// The last row becomes the selection: three rows select index 2. Each call counts as one open and
// makes the dialog visible.
void RecordingQueueView::open(std::span<const QueueRow> list, std::string_view remainingLabel,
                              std::string_view text) {
    rows.assign(list.begin(), list.end());
    selection = rows.empty() ? std::nullopt : std::optional<size_t>(rows.size() - 1);
    label = remainingLabel;
    content = text;
    visible = true;
    ++opens;
}

// The appended row becomes the selection without counting an open, so a test can tell a reopen
// from an append; the reported count is kept in notifiedCounts.
void RecordingQueueView::append(const QueueRow& row, size_t count) {
    rows.push_back(row);
    selection = rows.size() - 1;
    visible = true;
    notifiedCounts.push_back(count);
}

// Only the rows and the selection change here; visibility, label and content stay as they were.
void RecordingQueueView::relist(std::span<const QueueRow> list) {
    rows.assign(list.begin(), list.end());
    selection.reset();
}

// `at` throws when `row` is not below rows.size().
void RecordingQueueView::updateRow(size_t row, const QueueRow& contents) {
    rows.at(row) = contents;
}

// The content changes only when text is given, while the label and answerable are always
// overwritten.
void RecordingQueueView::showSelection(std::string_view remainingLabel,
                                       std::optional<std::string_view> text, bool canAnswer) {
    label = remainingLabel;
    if (text) content = *text;
    answerable = canAnswer;
}

// Rows and selection are kept after closing, so a test can still inspect them.
void RecordingQueueView::close() {
    visible = false;
    ++closes;
}

// Each run is counted and answered with createAnswer; leaving it empty makes the core see a
// cancelled dialog.
std::optional<CreateMeetingInput> RecordingDialogs::runCreateMeeting() {
    ++createRuns;
    return createAnswer;
}

// The lines and own index offered are kept for the test to check; the answer is the scripted
// chooseHostAnswer, Cancelled unless a test sets it.
ChooseHostResult RecordingDialogs::runChooseHost(std::span<const ChooseHostLine> members,
                                                 std::optional<size_t> ownIndex) {
    ++chooseHostRuns;
    chooseHostLines.assign(members.begin(), members.end());
    chooseHostOwnIndex = ownIndex;
    return chooseHostAnswer;
}

void RecordingDialogs::runSendMessage(std::string_view id, std::string_view name) {
    sendMessageRuns.emplace_back(id, name);
}

void RecordingDialogs::openReadMessage(size_t slot, const ReceivedWords& words) {
    readMessages.emplace_back(slot, words);
}

// The hook runs after the notices are recorded, so a test can act while the modal notice is still
// up, for example dispatching server text from inside it.
void RecordingDialogs::runUnreadNotice(std::span<const WordsNotice> notices) {
    unreadNoticeRuns.emplace_back(notices.begin(), notices.end());
    if (duringUnreadNotice) duringUnreadNotice();
}

namespace {
// Formats as "x,y WxH"; a rect at 445,45 of 128 by 100 gives "445,45 128x100".
std::string rect(const VideoRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}
std::string at(std::string_view ip, int port) {
    return std::string(ip) + ":" + std::to_string(port);
}
}  // namespace

// Each engine method records one line made of its name and its arguments, so tests compare
// readable strings.
void RecordingEngines::fileTransferInit(uint32_t ownId, int port, std::string_view server) {
    record("fileTransferInit " + std::to_string(ownId) + " " + std::to_string(port) + " " +
           std::string(server));
}
void RecordingEngines::fileTransferAddPoint(uint32_t id, std::string_view ip, int port,
                                            std::string_view name) {
    record("fileTransferAddPoint " + std::to_string(id) + " " + at(ip, port) + " " +
           std::string(name));
}
void RecordingEngines::fileTransferRemovePoint(uint32_t id) {
    record("fileTransferRemovePoint " + std::to_string(id));
}
void RecordingEngines::fileTransferShow() {
    record("fileTransferShow");
}
void RecordingEngines::screenCaptureInit(uint32_t ownId, int port, std::string_view server) {
    record("screenCaptureInit " + std::to_string(ownId) + " " + std::to_string(port) + " " +
           std::string(server));
}
void RecordingEngines::screenCaptureAddPoint(uint32_t id, std::string_view ip, int port,
                                             std::string_view name, int x, int y) {
    record("screenCaptureAddPoint " + std::to_string(id) + " " + at(ip, port) + " " +
           std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
}
void RecordingEngines::screenCaptureRemovePoint(uint32_t id) {
    record("screenCaptureRemovePoint " + std::to_string(id));
}
void RecordingEngines::screenCaptureStartSend() {
    record("screenCaptureStartSend");
}
// The result is whatever the test put in videoInitResult, so a failed video start can be scripted.
bool RecordingEngines::videoInit(const VideoRect& preview) {
    record("videoInit " + rect(preview));
    return videoInitResult;
}
void RecordingEngines::videoSetBaseFrames(int framesPerSecond) {
    record("videoSetBaseFrames " + std::to_string(framesPerSecond));
}
void RecordingEngines::videoAddEndpoint(uint32_t id, int socketIndex, std::string_view ip, int port,
                                        const VideoRect& window) {
    record("videoAddEndpoint " + std::to_string(id) + " socket " + std::to_string(socketIndex) +
           " " + at(ip, port) + " " + rect(window));
}
void RecordingEngines::videoStartTransmission(uint32_t ownId) {
    record("videoStartTransmission " + std::to_string(ownId));
}
void RecordingEngines::videoStopTransmission(uint32_t ownId) {
    record("videoStopTransmission " + std::to_string(ownId));
}
// The show flag is written as the word "shown" or "hidden".
void RecordingEngines::videoSetEndpointWindow(uint32_t id, const VideoRect& window, bool show) {
    record("videoSetEndpointWindow " + std::to_string(id) + " " + rect(window) +
           (show ? " shown" : " hidden"));
}
void RecordingEngines::videoSetMainWindow(const VideoRect& window) {
    record("videoSetMainWindow " + rect(window));
}
void RecordingEngines::videoReleaseEndpoint(uint32_t id) {
    record("videoReleaseEndpoint " + std::to_string(id));
}
void RecordingEngines::videoReleaseAll() {
    record("videoReleaseAll");
}
void RecordingEngines::videoUnload() {
    record("videoUnload");
}
void RecordingEngines::speechOpenSpeaker(int device) {
    record("speechOpenSpeaker " + std::to_string(device));
}
void RecordingEngines::speechOpenMicrophone(int device, uint32_t ownId) {
    record("speechOpenMicrophone " + std::to_string(device) + " " + std::to_string(ownId));
}
void RecordingEngines::speechAddEndpoint(uint32_t id, std::string_view ip, int port,
                                         int socketIndex) {
    record("speechAddEndpoint " + std::to_string(id) + " " + at(ip, port) + " socket " +
           std::to_string(socketIndex));
}
void RecordingEngines::speechRemoveEndpoint(uint32_t id) {
    record("speechRemoveEndpoint " + std::to_string(id));
}
void RecordingEngines::speechRemoveAll() {
    record("speechRemoveAll");
}
void RecordingEngines::speechMuteMicrophone(bool muted) {
    record(std::string("speechMuteMicrophone ") + (muted ? "1" : "0"));
}

// `calls` keeps the whole history while taken_ marks how far the last take reached. After five
// calls take returns all five; after two more it returns just those two.
std::vector<std::string> RecordingEngines::take() {
    std::vector<std::string> out(calls.begin() + static_cast<long>(taken_), calls.end());
    taken_ = calls.size();
    return out;
}

// Members are constructed in declaration order and core is declared last, so every fake exists
// before the core is given references to it.
CoreFixture::CoreFixture()
    : core(Outside{server, notices, view, prompts, dialogs, engines, timers, program, clock}) {}

// The whole block is converted to GBK, not only the names, before the core parses it.
void CoreFixture::dispatch(std::string_view utf8Block) {
    core.DispatchServerText(G(utf8Block));
}

// A moved-from vector is valid but unspecified, so it is cleared to make the next take start
// empty.
std::vector<std::string> CoreFixture::takeSent() {
    std::vector<std::string> out = std::move(server.sent);
    server.sent.clear();
    return out;
}

// This reads the core's own display state, not the buttons map the view recorded.
bool CoreFixture::enabled(SkinButton button) const {
    return core.display().enabled(button);
}

namespace {
std::string command(const protocol::ServerCommandBody& body) {
    return protocol::formatServerCommand(body);
}
}  // namespace

// setLogin comes first so the login reply and the later lists belong to user 10003. After the
// window starts, six StartupLock ticks pass the start-up lock.
void CoreFixture::openWindow() {
    core.setLogin(10003, "192.168.1.1", "192.168.1.5");
    core.DispatchServerText(command(protocol::LoginAccepted{G("王小明"), 0}));
    core.startConferenceWindow();
    for (int tick = 0; tick < 6; ++tick) core.onTimer(TimerId::StartupLock);
    core.DispatchServerText(command(protocol::OnlineUsers{{{"10003", G("王小明"), 65, 52},
                                                           {"10007", G("李四"), 65, 52},
                                                           {"10009", G("张三"), 65, 52}}}));
    core.DispatchServerText(command(protocol::Rooms{{{G("设计评审"), "10011", "  ", G("赵六")}}}));
    // Everything the set-up produced is dropped so a test sees only its own effects; the view's
    // lists are kept because tests read them.
    takeSent();
    engines.take();
    prompts.shown.clear();
    notices.posted.clear();
}

// Expects openWindow to have run. The create dialog's answer is scripted before the button press,
// then "150" is fed as the server's reply and one invitee-joined command per member follows.
void CoreFixture::becomeHost(const std::vector<std::pair<std::string, std::string>>& members) {
    dialogs.createAnswer = CreateMeetingInput{G("周会"), G("本周计划")};
    core.pressButton(SkinButton::CreateMeeting);
    core.DispatchServerText("150");
    for (const auto& [id, name] : members) {
        core.DispatchServerText(command(protocol::InviteeJoined{id, G(name), false}));
    }
    takeSent();
    engines.take();
}

void CoreFixture::becomeMember(const std::vector<std::pair<std::string, std::string>>& others) {
    // The selection is set before Apply because the core reads the selected room from the view.
    view.roomSelection = 0;  // the room of 10011
    core.pressButton(SkinButton::Apply);
    core.DispatchServerText(command(protocol::ApplicationAccepted{"", ""}));
    // The members list puts the own entry 10003 first, then the others in the order given.
    std::vector<protocol::MemberEntry> entries = {{"10003", G("王小明")}};
    for (const auto& [id, name] : others) entries.push_back({id, G(name)});
    core.DispatchServerText(command(protocol::Members{entries}));
    takeSent();
    engines.take();
}

}  // namespace jov::client::testing
