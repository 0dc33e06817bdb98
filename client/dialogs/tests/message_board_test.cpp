// The message board's rules: the login's notice, reading and answering a message, leaving one,
// and the manager, over real files in a private folder and the core's recording fakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/dialogs/read_words.h"
#include "client/dialogs/send_words.h"
#include "client/dialogs/unread_notice.h"
#include "client/dialogs/words_manager.h"
#include "client/testing/recording_outside.h"
#include "platform/text/fields.h"

namespace jov::client {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Keeps whatever the unread notice shows. Its selection starts at row 0, so tests clear it to act
// with nothing selected.
struct RecordingNotice : UnreadNoticeView {
    void showRows(std::span<const NoticeRow> r) override { rows.assign(r.begin(), r.end()); }
    std::optional<size_t> selectedRow() const override { return selection; }
    void setViewEnabled(bool enabled) override { viewEnabled = enabled; }
    void close() override { closed = true; }
    std::vector<NoticeRow> rows;
    std::optional<size_t> selection = 0;
    bool viewEnabled = true, closed = false;
};

// One fake stands in for both the reading and the sending window. It records the shown history and
// reply date and time, and counts closes.
struct RecordingWordsWindow : ReadWordsView, SendWordsView {
    void showHistory(std::string_view text) override { history = text; }
    void showReplyMode(std::string_view d, std::string_view t) override {
        reply = {std::string(d), std::string(t)};
    }
    void close() override { ++closes; }
    std::string history;
    std::pair<std::string, std::string> reply;
    int closes = 0;
};

// Keeps its own copy of the message rows and selects row 0 whenever rows are shown, so deletions
// can be checked against this copy.
struct RecordingManager : WordsManagerView {
    void showCorrespondents(std::span<const CorrespondentRow> r) override {
        correspondents.assign(r.begin(), r.end());
    }
    void showMessages(std::span<const MessageRow> r) override {
        messages.assign(r.begin(), r.end());
        selection = messages.empty() ? std::nullopt : std::optional<size_t>(0);
    }
    void removeMessageRow(size_t row) override { messages.erase(messages.begin() + long(row)); }
    std::optional<size_t> selectedMessage() const override { return selection; }
    void showText(std::string_view t) override { text = t; }
    std::vector<CorrespondentRow> correspondents;
    std::vector<MessageRow> messages;
    std::optional<size_t> selection;
    std::string text;
};

// Each test gets a new private folder. The fixture logs in and then opens the message archive on
// that folder. TearDown closes the archive before removing the folder.
class MessageBoard : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "jov-board-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the pattern in place, so afterwards pattern names the
        // created folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        f.openWindow();  // logged in as 10003 王小明
        archive.open(folder);
    }
    void TearDown() override {
        archive.close();
        fs::remove_all(folder);
    }
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // These parts are brace-built in the member order of ReadWords::Parts. The fixture's clock
    // supplies the time used for stored replies.
    ReadWords::Parts readParts() {
        return {archive, f.core.session(), f.server, f.prompts, f.clock, f.core.readMessages()};
    }
    SendWords::Parts sendParts() { return {archive, f.core.session(), f.server, f.prompts}; }
    // A message from 10007 李四 read and closed in its window.
    void receive(const std::string& text, const std::string& time) {
        const ReceivedWords words{10007, G("      李四"), G(text), "2024-05-01", time};
        RecordingWordsWindow window;
        // The message is opened and closed without a reply, which archives it and lists its sender
        // as a correspondent.
        ReadWords read(0, words, window, readParts());
        read.open();
        read.close();
    }

    CoreFixture f;
    fs::path folder;
    MessageArchive archive;
};

// The notice lists the unread senders and asks for the selected sender's message. It re-enables
// viewing when that message arrives. When a value of 2 is posted, it completes the login and
// closes.
TEST_F(MessageBoard, TheNoticeAsksForOneMessageAtATimeAndCompletesTheLogin) {
    std::vector<WordsNotice> notices = {
        {"   10007", G("      李四"), "2024-05-01", "12:30:05", 0},
        {"   10009", G("      张三"), "2024-05-02", "08:00:00", 1},
    };
    RecordingNotice view;
    RecordingNotices login;
    UnreadNotice notice(view, {notices, f.core.session(), f.server, f.prompts, login});
    notice.open();
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1], (NoticeRow{"   10009", G("      张三"), "2024-05-02", "08:00:00",
                                       G("有留言"), true}));

    view.selection.reset();
    // With no row selected, the notice only prompts, and nothing goes to the server.
    notice.viewSelected();
    EXPECT_EQ(f.promptTexts(), std::vector<std::string>{G("对不起，请您先选择您要查看哪条信息")});
    EXPECT_TRUE(f.takeSent().empty());

    view.selection = 0;
    notice.viewSelected();
    // The request carries the user's own ID, the sender's ID and the selected row's time.
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{"86/   10003/   10007/12:30:05"});
    // Viewing stays disabled until the requested message arrives.
    EXPECT_FALSE(view.viewEnabled);
    notice.post(LinkNotice::RequestedMessageArrived, 1);  // 65 or 66 arrived
    EXPECT_TRUE(view.viewEnabled);
    // The viewed sender's row is gone, and only 10009 remains.
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].id, "   10009");
    EXPECT_FALSE(view.rows[0].icon);  // rebuilt rows show the icon only for flag 0
    EXPECT_TRUE(login.posted.empty());

    notice.post(LinkNotice::RequestedMessageArrived, 2);  // acts as "退出"
    EXPECT_EQ(login.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::LoginComplete, 0}}));
    EXPECT_TRUE(view.closed);
}

// Reading a second message from 10007 archives it behind the first and shows the history newest
// first. Pressing Reply twice starts a reply and rejects empty text. The third press sends the
// reply and stores it as a third record.
TEST_F(MessageBoard, AReadMessageIsArchivedOnTopOfItsHistoryAndAnswered) {
    receive("第一条", "12:30:05");
    const ReceivedWords words{10007, G("      李四"), G("第二条"), "2024-05-02", "09:00:00"};
    RecordingWordsWindow window;
    ReadWords read(3, words, window, readParts());
    read.open();
    // The newest entry is joined to its text by "\r\n\b", while the older archived one uses
    // "\r\b\n", exactly as these expected bytes have it.
    EXPECT_EQ(window.history, "2024-05-02 09:00:00 10007\r\n\b" + G("第二条") + "\r\n" +
                                  "2024-05-01 12:30:05 10007\r\b\n" + G("第一条") + "\r\n");

    read.pressReply("");  // the first press starts the reply
    EXPECT_EQ(window.reply, (std::pair<std::string, std::string>{"2024-05-01", "12:30:05"}));
    EXPECT_TRUE(f.takeSent().empty());
    // A second press with empty text only prompts, with the caption "Kup", and sends nothing.
    read.pressReply("");
    ASSERT_EQ(f.prompts.shown.size(), 1u);
    EXPECT_EQ(f.prompts.shown[0].text, G("不能发送空信息!"));
    EXPECT_EQ(f.prompts.shown[0].caption, "Kup");
    read.pressReply(G("好的"));
    // Sending a reply goes to the sender and closes the window once.
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{withZeros("73/   10007/" + G("好的"), 2)});
    EXPECT_EQ(window.closes, 1);

    // File 10007 holds the first message, the second message and the reply, in the order they were
    // stored.
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 10007));
    ASSERT_EQ(file.count(), 3u);
    file.Move(1);
    EXPECT_EQ(file.fields,
              (MessageRecord{"2024-05-02", "10007", G("      李四"), "09:00:00", G("第二条")}));
    file.MoveNext();  // the reply: the own ID as held, the answered sender's nickname
    EXPECT_EQ(file.fields,
              (MessageRecord{"2024-05-01", "   10003", G("      李四"), "12:30:05", G("好的")}));
    // The sender is listed once, with his nickname as first met (leading blanks removed).
    CFilelog& list = archive.correspondents();
    EXPECT_EQ(list.count(), 1u);
    list.MoveFirst();
    EXPECT_EQ(list.nickname(), G("李四"));
}

// The sender number 0 opens no message file and lists no correspondent. The folder keeps only the
// correspondents list the archive created.
TEST_F(MessageBoard, AnIdThatIsNoNumberNamesNoFileAndNoCorrespondent) {
    // What the dispatcher makes of a hostile sender ID ("../x", "abc"): the number 0.
    const ReceivedWords words{text::parseDecimal("../x"), G("      某人"), "hi", "2024-05-01",
                              "12:30:05"};
    RecordingWordsWindow window;
    ReadWords read(0, words, window, readParts());
    read.open();
    read.close();
    EXPECT_EQ(archive.correspondents().count(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(folder / "wordslist"));
}

// Only opening and closing a send window lists 10009 and creates its empty message file. Sending
// then rejects empty text and stores "hello" with the clock's date and time. A later window for
// the unpadded "10009" shows that record and does not list the recipient twice.
TEST_F(MessageBoard, LeavingAMessageListsTheRecipientEvenWhenNothingIsSent) {
    RecordingWordsWindow window;
    {
        SendWords unsent("   10009", G("      张三"), f.clock, window, sendParts());
        unsent.open();
        unsent.close();
    }
    EXPECT_EQ(archive.correspondents().count(), 1u);
    EXPECT_EQ(bytesOf("10009"), "");

    SendWords send("   10009", G("      张三"), f.clock, window, sendParts());
    send.open();
    // send returns false on empty text after a "Kup" prompt, and true once the message has gone
    // out.
    EXPECT_FALSE(send.send(""));
    EXPECT_EQ(f.prompts.shown.back().caption, "Kup");
    EXPECT_TRUE(send.send("hello"));
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{withZeros("73/   10009/hello", 2)});
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 10009));
    EXPECT_EQ(file.fields,
              (MessageRecord{"2024-05-01", "   10003", G("      张三"), "12:30:05", "hello"}));

    // "10009" without its padding still finds the same message file and correspondent.
    SendWords again("10009", G("      张三"), f.clock, window, sendParts());
    again.open();
    EXPECT_EQ(window.history, "2024-05-01 12:30:05    10003\r\n\bhello\r\n");
    EXPECT_EQ(archive.correspondents().count(), 1u);
}

// With no messages, the manager refuses to open. Otherwise it lists correspondents in the order
// they were added, shows the first sender's messages with shortened previews, and deletes one
// message or all of them while keeping the correspondent.
TEST_F(MessageBoard, TheManagerListsPreviewsAndDeletes) {
    RecordingManager view;
    {
        // With an empty archive, open() returns false and shows the no-messages prompt.
        WordsManager empty(archive, f.prompts, view);
        EXPECT_FALSE(empty.open());
        EXPECT_EQ(f.promptTexts(), std::vector<std::string>{G("您现在没有留言信息")});
    }
    receive("你好吗", "12:00:00");
    receive("abc你", "12:01:00");
    receive("third", "12:02:00");
    RecordingWordsWindow window;
    SendWords other("10009", G("张三"), f.clock, window, sendParts());
    other.open();
    other.close();

    WordsManager manager(archive, f.prompts, view);
    ASSERT_TRUE(manager.open());
    // IDs are shown padded to eight characters, and nicknames without their leading blanks.
    EXPECT_EQ(view.correspondents,
              (std::vector<CorrespondentRow>{{"   10007", G("李四")}, {"   10009", G("张三")}}));
    ASSERT_EQ(view.messages.size(), 3u);
    // A preview is a shortened start of the text with "..." appended. The first row shows the full
    // text of message 0.
    EXPECT_EQ(view.messages[0], (MessageRow{"10007", "2024-05-01", "12:00:00", G("你好...")}));
    EXPECT_EQ(view.messages[1].preview, "abc...");  // never half a character
    EXPECT_EQ(view.text, G("你好吗"));
    manager.chooseMessage(2);
    EXPECT_EQ(view.text, "third");

    view.selection = 1;
    // Deleting row 1 removes "abc你" from both the view and the file. The shown text returns to the
    // first message. Two 250-byte records make the 500 bytes left.
    manager.deleteSelected();
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1].preview, "thir...");
    EXPECT_EQ(view.text, G("你好吗"));
    EXPECT_EQ(bytesOf("10007").size(), 500u);

    // Deleting with no row selected only prompts.
    view.selection.reset();
    manager.deleteSelected();
    EXPECT_EQ(f.promptTexts().back(), G("请先选择要删除的信息"));

    // Correspondent 1 (10009) has no messages, so the message list is emptied.
    manager.chooseCorrespondent(1);
    EXPECT_TRUE(view.messages.empty());
    manager.chooseCorrespondent(0);
    // deleteAll empties the selected correspondent's file, but the correspondent stays listed.
    manager.deleteAll();
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(bytesOf("10007"), "");
    EXPECT_EQ(archive.correspondents().count(), 2u);  // the correspondent stays
}

}  // namespace
}  // namespace jov::client
