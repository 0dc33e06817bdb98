// The conference window over a recorded core, offscreen: clicks reach the core's actions (and
// the unused buttons nothing), tabs, mute looks, the lists, the chat input, the pane menu, and
// screenshots of the window empty and in a meeting.
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "client/workspace/ui/skin_button_table.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jov::client {
namespace {

using namespace testing;

QImage rendered(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect rectOf(const CConferenceWnd& window, int index) {
    const paintkit::SkinButton& b = window.buttons().button(index);
    return QRect(b.left, b.top, b.width(), b.height());
}

QImage stripImage(const CConferenceWnd& window, int index, int image) {
    const paintkit::SkinButton& b = window.buttons().button(index);
    return window.buttonStrip()
        .toImage()
        .copy(b.imageX(image), b.sourceY, b.width(), b.height())
        .convertToFormat(QImage::Format_RGB32);
}

// Types text as key presses carrying it, one character at a time (any script).
void typeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

class ConferenceWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(buildSkinsDirectory().empty());
        w.open();
    }
    // Everything the core could have done in answer to a click since the window opened.
    size_t reactions() {
        return w.server.sent.size() + w.prompts.shown.size() + w.engines.take().size() +
               static_cast<size_t>(w.dialogs.createRuns + w.dialogs.chooseHostRuns) +
               w.dialogs.sendMessageRuns.size();
    }
    WindowCore w;
};

TEST_F(ConferenceWindow, StartsWithTheMemberListAndTheIdleLook) {
    EXPECT_EQ(w.window.size(), QSize(800, 600));
    EXPECT_EQ(w.window.currentListTab(), ListTab::Members);
    EXPECT_TRUE(w.window.memberList().isVisible());
    EXPECT_FALSE(w.window.roomList().isVisible());
    EXPECT_EQ(w.window.meetingTitle(), G("未在会议中"));
    EXPECT_EQ(w.window.videoLabel(0), G("王小明"));
    EXPECT_EQ(w.window.chatInput().geometry(), QRect(587, 396, 154, 18));
    EXPECT_EQ(w.window.chatView().geometry(), QRect(586, 310, 203, 78));
    EXPECT_EQ(w.window.speakerSlider().geometry(), QRect(605, 530, 76, 18));
    EXPECT_EQ(w.window.microphoneSlider().geometry(), QRect(711, 530, 77, 18));
    for (int tab = 16; tab <= 19; ++tab) {
        EXPECT_EQ(w.window.listOfTab(tab).geometry(), QRect(584, 55, 209, 226));
    }
}

TEST_F(ConferenceWindow, TabsShowOneListAtATime) {
    for (int tab : {18, 17, 19, 16}) {
        click(w.window, centreOf(w.window, tab));
        for (int other = 16; other <= 19; ++other) {
            EXPECT_EQ(w.window.listOfTab(other).isVisible(), other == tab) << tab << " " << other;
        }
        EXPECT_EQ(static_cast<int>(w.window.currentListTab()), tab);
        EXPECT_EQ(w.window.selectedTab(), tab);
    }
}

TEST_F(ConferenceWindow, ClicksRunTheCoresActionsAndUnusedButtonsDoNothing) {
    // The whiteboard and the buttons that are not laid out do nothing.
    click(w.window, centreOf(w.window, 28));
    for (int index = 8; index <= 15; ++index) w.window.postButtonCommand(index);
    w.window.postButtonCommand(35);
    settle();
    EXPECT_EQ(reactions(), 0u);

    // Create (21) opens the create dialog; leave a message (26) outside the online list asks
    // for a recipient; the same on the online list goes to the first user's dialog.
    click(w.window, centreOf(w.window, 21));
    EXPECT_EQ(w.dialogs.createRuns, 1);
    click(w.window, centreOf(w.window, 26));
    EXPECT_EQ(w.prompts.texts(), std::vector<std::string>{G("请先选择您要留言的对象")});
    click(w.window, centreOf(w.window, 18));
    w.window.onlineUserList().selectAndShow(1);
    click(w.window, centreOf(w.window, 26));
    ASSERT_EQ(w.dialogs.sendMessageRuns.size(), 1u);
    EXPECT_EQ(w.dialogs.sendMessageRuns[0].first, "   10007");

    // Apply (23) with the room selected sends 31 for the room's host.
    click(w.window, centreOf(w.window, 17));
    ASSERT_EQ(w.window.roomList().selectedRow(), std::optional<size_t>(0));
    w.takeSent();
    click(w.window, centreOf(w.window, 23));
    const auto sent = w.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 21), "31/   10011/   10003/");
}

TEST_F(ConferenceWindow, PressingAndReleasingElsewhereOrOnADisabledButtonRunsNothing) {
    // Press on create, release on the background: nothing.
    const QPoint create = centreOf(w.window, 21);
    sendMouse(w.window, QEvent::MouseMove, create, Qt::NoButton, {});
    sendMouse(w.window, QEvent::MouseButtonPress, create, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.window, QEvent::MouseButtonRelease, QPoint(400, 580), Qt::LeftButton, {});
    settle();
    EXPECT_EQ(w.dialogs.createRuns, 0);

    // Apply makes create and apply wait for the start-up lock again: disabled, they show their
    // normal image under the mouse and a click runs nothing.
    w.window.roomList().selectAndShow(0);
    w.core.pressButton(SkinButton::Apply);
    w.takeSent();
    ASSERT_FALSE(w.window.buttonEnabled(21));
    const QImage normal = rendered(w.window).copy(rectOf(w.window, 21));
    click(w.window, create);
    EXPECT_EQ(w.dialogs.createRuns, 0);
    EXPECT_EQ(rendered(w.window).copy(rectOf(w.window, 21)), normal);
    EXPECT_NE(stripImage(w.window, 21, paintkit::kStateHover), normal);
}

TEST_F(ConferenceWindow, MuteButtonsToggleAndKeepTheirLookThroughRepaints) {
    for (int button : {30, 31}) {
        EXPECT_EQ(rendered(w.window).copy(rectOf(w.window, button)),
                  stripImage(w.window, button, 0));
    }
    click(w.window, centreOf(w.window, 30));
    click(w.window, centreOf(w.window, 31));
    EXPECT_EQ(w.engines.take(), std::vector<std::string>{"speechMuteMicrophone 1"});
    EXPECT_TRUE(w.window.painter().speakerMuted());
    EXPECT_TRUE(w.window.painter().microphoneMuted());
    for (int pass = 0; pass < 2; ++pass) {
        w.window.update();
        settle();
        sendMouse(w.window, QEvent::MouseMove, centreOf(w.window, 30), Qt::NoButton, {});
        for (int button : {30, 31}) {
            EXPECT_EQ(rendered(w.window).copy(rectOf(w.window, button)),
                      stripImage(w.window, button, 1))
                << button;
        }
    }
    click(w.window, centreOf(w.window, 31));
    EXPECT_EQ(w.engines.take(), std::vector<std::string>{"speechMuteMicrophone 0"});
    EXPECT_EQ(rendered(w.window).copy(rectOf(w.window, 31)), stripImage(w.window, 31, 0));
    EXPECT_EQ(rendered(w.window).copy(rectOf(w.window, 30)), stripImage(w.window, 30, 1));
}

TEST_F(ConferenceWindow, ListsShowTheCoresTablesWithTheirColumnsIconsAndChecks) {
    ReportList& users = w.window.onlineUserList();
    ASSERT_EQ(users.rowCount(), 3);
    EXPECT_EQ(users.cell(1, 0), QStringLiteral("10007"));  // shown without the padding
    EXPECT_EQ(users.cell(1, 1), QStringLiteral("李四"));
    EXPECT_EQ(users.selectedRow(), std::optional<size_t>(0));
    EXPECT_EQ(users.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(users.showGrid());
    EXPECT_EQ(users.columnWidth(0), 7 * 6 + 30);  // "  ID   " in the 9-point dialog font
    EXPECT_EQ(users.columnWidth(1), 8 * 6 + 50);  // "  姓名  "
    // The header beyond the last column is painted light, like the headings.
    QHeaderView& header = *users.horizontalHeader();
    const int beyond = header.sectionViewportPosition(1) + header.sectionSize(1) + 5;
    ASSERT_LT(beyond, header.width());
    EXPECT_GT(header.grab().toImage().pixelColor(beyond, header.height() / 2).lightness(), 150);

    ReportList& rooms = w.window.roomList();
    ASSERT_EQ(rooms.rowCount(), 1);
    EXPECT_EQ(rooms.cell(0, 0), QStringLiteral("设计评审"));
    EXPECT_EQ(rooms.cell(0, 2), QStringLiteral("赵六"));
    EXPECT_FALSE(rooms.item(0, 0)->icon().isNull());
    EXPECT_FALSE(rooms.item(0, 0)->flags() & Qt::ItemIsUserCheckable);

    w.becomeHost({{"10007", "李四"}, {"10009", "张三"}});
    ReportList& members = w.window.memberList();
    ASSERT_EQ(members.rowCount(), 3);
    EXPECT_EQ(members.cell(0, 2), QStringLiteral("主持人"));
    EXPECT_EQ(members.cell(2, 1), QStringLiteral("张三"));
    EXPECT_EQ(members.cell(2, 2), QStringLiteral("成员"));
    EXPECT_EQ(members.item(0, 0)->icon().cacheKey() == members.item(1, 0)->icon().cacheKey(),
              false);
    members.setChecked(2, true);
    EXPECT_EQ(w.window.checkedMembers(), std::vector<size_t>{2});

    // A chat line to the checked member goes out on Enter in the input field.
    typeText(w.window.chatInput(), QStringLiteral("你好"));
    QTest::keyClick(&w.window.chatInput(), Qt::Key_Return);
    const auto sent = w.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::string("69/1/   10009/") + G("你好") + "1" + std::string(1, '\0'));
    EXPECT_TRUE(w.window.chatInput().text().isEmpty());
    EXPECT_TRUE(w.window.chatView().toPlainText().contains(QStringLiteral("你好")));
}

TEST_F(ConferenceWindow, ChatInputTakesAtMost150GbkBytesAndLinesKeepTheirColour) {
    QLineEdit& input = w.window.chatInput();
    typeText(input, QString(80, QChar(0x4F60)));  // 你, two bytes each
    EXPECT_EQ(input.text().size(), 75);
    input.clear();
    QTest::keyClicks(&input, QString(200, QLatin1Char('a')));
    EXPECT_EQ(input.text().size(), 150);

    w.window.appendChat(G("系统消息：有人加入\r\n"), kRed, true);
    w.window.appendChat(G("李四:好\r\n"), 0x00FF00, false);
    QTextCursor cursor(w.window.chatView().document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    const QString text = w.window.chatView().toPlainText();
    cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("李四"))) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 255, 0));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
}

// The format of the characters of the first occurrence of `needle` in the chat view.
QTextCharFormat formatOf(QTextEdit& view, const QString& needle) {
    const qsizetype at = view.toPlainText().indexOf(needle);
    EXPECT_GE(at, 0) << needle.toStdString();
    QTextCursor cursor(view.document());
    cursor.setPosition(static_cast<int>(at) + 1);
    return cursor.charFormat();
}

TEST_F(ConferenceWindow, ChatViewShowsEachKindOfLineInItsColourAndWeightAndKeepsTheEndInView) {
    w.becomeHost({{"10007", "李四"}});
    QTextEdit& view = w.window.chatView();
    // The user had selected something in the middle of an underlined line: it must not leak.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QTextCursor(view.document()).insertText(QStringLiteral("旧的一行\n"), underlined);
    QTextCursor selection(view.document());
    selection.setPosition(1);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);

    w.core.chat().setOwnColour(0x00FF8000);  // blue 255, green 128, red 0
    w.window.chatInput().setText(QStringLiteral("自己的话"));
    QTest::keyClick(&w.window.chatInput(), Qt::Key_Return);
    w.dispatch(protocol::ChatLine{G("李四:收到的话")});
    w.dispatch(protocol::SystemNotice{G("系统消息：服务器通知")});
    for (int i = 0; i < 40; ++i) w.dispatch(protocol::ChatLine{G("李四:填满")});

    struct Case {
        const char* text;
        QColor colour;
        int weight;
    };
    const Case kCases[] = {
        {"自己的话", QColor(0, 128, 255), QFont::Normal},
        {"收到的话", QColor(255, 0, 0), QFont::Normal},
        {"服务器通知", QColor(255, 0, 0), QFont::Bold},
    };
    for (const Case& c : kCases) {
        const QTextCharFormat format = formatOf(view, QString::fromUtf8(c.text));
        EXPECT_EQ(format.foreground().color(), c.colour) << c.text;
        EXPECT_EQ(format.fontWeight(), c.weight) << c.text;
        EXPECT_FALSE(format.fontUnderline()) << c.text;
    }
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("王小明:自己的话\n")));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.textCursor().position(), view.document()->characterCount() - 1);
    QScrollBar& scroll = *view.verticalScrollBar();
    EXPECT_GT(scroll.maximum(), 0);
    EXPECT_EQ(scroll.value(), scroll.maximum());
}

TEST_F(ConferenceWindow, FrameRateShortcutKeepsTheInputAndSendsNothing) {
    w.becomeHost({{"10007", "李四"}});
    w.server.sent.clear();
    w.engines.take();
    const QString before = w.window.chatView().toPlainText();
    w.window.chatInput().setText(QStringLiteral("f12"));
    QTest::keyClick(&w.window.chatInput(), Qt::Key_Return);
    EXPECT_EQ(w.window.chatInput().text(), QStringLiteral("f12"));
    EXPECT_TRUE(w.server.sent.empty());
    EXPECT_EQ(w.window.chatView().toPlainText(), before);
    EXPECT_EQ(w.engines.take(), std::vector<std::string>{"videoSetBaseFrames 12"});
}

TEST_F(ConferenceWindow, PaneMenuOpensOverShownPanesAndRunsItsCommand) {
    std::vector<int> menus;
    int choice = 0;
    w.window.setMenuRunner([&](jovmenu::JMenu& menu, const QPoint&) {
        menus.push_back(static_cast<int>(menu.actions().size()));
        return choice;
    });
    click(w.window, centreOf(w.window, 3));  // nobody shown there
    EXPECT_TRUE(menus.empty());

    w.becomeMember({{"10007", "李四"}});  // 赵六 in pane 1, 李四 in pane 2
    choice = static_cast<int>(PaneCommand::Enlarge);
    click(w.window, centreOf(w.window, 2));
    EXPECT_EQ(menus, std::vector<int>{6});
    EXPECT_EQ(w.engines.take(),
              std::vector<std::string>{"videoSetEndpointWindow 10007 11,311 276x230 shown"});
    ASSERT_NE(w.window.panes(), nullptr);
    EXPECT_EQ(w.window.panes()->leftPane(), 2);
}

// A picture of one flat colour as an engine draws it.
struct FlatPicture {
    FlatPicture(int32_t width, int32_t height, QColor colour)
        : bgr(static_cast<size_t>(width * height)), picture{nullptr, width, height, width * 3} {
        for (auto& pixel : bgr) {
            pixel = {static_cast<uint8_t>(colour.blue()), static_cast<uint8_t>(colour.green()),
                     static_cast<uint8_t>(colour.red())};
        }
        picture.pixels = bgr.front().data();
    }
    std::vector<std::array<uint8_t, 3>> bgr;
    JovPicture picture;
};

// Draws as an engine does: from a thread of its own.
void drawFromEngine(CConferenceWnd& window, const FlatPicture& p, const VideoRect& place) {
    std::thread([&] {
        jovWindowDraw(window.videoWindow(), &p.picture, place.x, place.y, place.width,
                      place.height);
    }).join();
    settle();
}

QColor colourAt(QWidget& widget, const VideoRect& place) {
    return rendered(widget).pixelColor(place.x + place.width / 2, place.y + place.height / 2);
}

TEST_F(ConferenceWindow, PanesShowWhatTheEngineDrawsWhereVideoIsShownAndNowhereElse) {
    w.becomeMember({{"10007", "李四"}});  // 赵六 in pane 1, 李四 in pane 2
    const VideoRect pane2 = smallVideoWindow(2);
    const QColor background = colourAt(w.window, pane2);
    const FlatPicture red(176, 144, Qt::red), blue(176, 144, Qt::blue);
    drawFromEngine(w.window, red, pane2);
    EXPECT_EQ(colourAt(w.window, pane2), QColor(Qt::red));  // stretched over the pane
    ASSERT_TRUE(w.window.pictureAt(pane2));
    EXPECT_EQ(w.window.pictureAt(pane2)->size(), QSize(176, 144));
    drawFromEngine(w.window, blue, smallVideoWindow(6));  // nobody is shown there
    EXPECT_EQ(w.window.pictureAt(smallVideoWindow(6)), std::nullopt);

    // The engine is told to hide 李四 (1236) and show him again (1237).
    jovWindowPost(w.window.videoWindow(), 1236, 10007, 0);
    jovWindowPost(w.window.videoWindow(), kVideoDatagramMessage, 0, 0);  // ignored
    settle();
    EXPECT_EQ(w.engines.take(),
              std::vector<std::string>{"videoSetEndpointWindow 10007 301,45 128x100 hidden"});
    EXPECT_EQ(colourAt(w.window, pane2), background);
    jovWindowPost(w.window.videoWindow(), 1237, 10007, 0);
    settle();
    drawFromEngine(w.window, blue, pane2);
    EXPECT_EQ(colourAt(w.window, pane2), QColor(Qt::blue));

    // Enlarged, his picture shows in the large place; he leaves and his pane is empty again.
    w.window.setMenuRunner(
        [](jovmenu::JMenu&, const QPoint&) { return static_cast<int>(PaneCommand::Enlarge); });
    click(w.window, centreOf(w.window, 2));
    drawFromEngine(w.window, red, kLeftLargePane);
    EXPECT_EQ(colourAt(w.window, kLeftLargePane), QColor(Qt::red));
    EXPECT_EQ(w.window.pictureAt(pane2), std::nullopt);
    w.dispatch(protocol::MemberLeft{"10007", false});
    settle();
    EXPECT_EQ(w.window.pictureAt(kLeftLargePane), std::nullopt);
    EXPECT_NE(colourAt(w.window, kLeftLargePane), QColor(Qt::red));
}

TEST_F(ConferenceWindow, HideButtonHidesAndEnterOrEscapeNeverCloseIt) {
    QTest::keyClick(&w.window, Qt::Key_Escape);
    w.window.close();
    EXPECT_TRUE(w.window.isVisible());
    click(w.window, centreOf(w.window, 32));
    EXPECT_FALSE(w.window.isVisible());
    w.window.toggleShown();
    EXPECT_TRUE(w.window.isVisible());
}

TEST_F(ConferenceWindow, ExitButtonRunsTheTeardown) {
    click(w.window, centreOf(w.window, 33));
    EXPECT_EQ(w.program.closes, 1);
    EXPECT_EQ(w.program.ends, 1);
    EXPECT_EQ(w.prompts.texts(), std::vector<std::string>{G("您已与服务器断开连接,请重新连接")});
}

// A skin named in skinx.ini that is not there: the first skin folder is used; no skins at all:
// the window keeps its size and paints plain colours.
TEST(ConferenceWindowSkin, FallsBackToTheFirstSkinFolderOrToPlainColours) {
    QTemporaryDir folder;
    const std::filesystem::path skins = std::filesystem::path(folder.path().toStdString());
    std::filesystem::copy(buildSkinsDirectory() / "default", skins / "aqua");
    std::filesystem::create_directory(skins / ".hidden");
    std::ofstream(skins / "skinx.ini") << "[skin]\nskin=missing\n";

    CConferenceWnd window;
    window.setUp(skins);
    EXPECT_EQ(window.skinFiles().skinName, "aqua");
    EXPECT_FALSE(window.buttonStrip().isNull());
    EXPECT_EQ(window.size(), QSize(800, 600));

    CConferenceWnd bare;
    bare.setUp(skins / "nothing-here");
    EXPECT_EQ(bare.size(), QSize(800, 600));
    EXPECT_FALSE(bare.grab().isNull());
    EXPECT_TRUE(bare.memberList().isVisibleTo(&bare));
}

// Pictures for people: the window just opened, and in a meeting with a chat going on.
// The darkest pixel of a skin button as the window shows it: its label's ink.
int darkestInk(CConferenceWnd& window, int button) {
    const paintkit::SkinButton& b = window.buttons().button(button);
    const QImage shown = rendered(window);
    int darkest = 255;
    for (int y = b.top; y < b.bottom; ++y) {
        for (int x = b.left; x < b.right; ++x) {
            darkest = std::min(darkest, shown.pixelColor(x, y).lightness());
        }
    }
    return darkest;
}

TEST_F(ConferenceWindow, ADisabledButtonLooksOff) {
    const int leave = static_cast<int>(SkinButton::LeaveMeeting);
    ASSERT_FALSE(w.window.buttonEnabled(leave));  // not in a meeting
    const int off = darkestInk(w.window, leave);
    w.window.setButtonEnabled(SkinButton::LeaveMeeting, true);
    settle();
    const int on = darkestInk(w.window, leave);
    EXPECT_GT(off, on + 60);  // a pale label
    w.window.setButtonEnabled(SkinButton::LeaveMeeting, false);
    settle();
    EXPECT_EQ(darkestInk(w.window, leave), off);
}

TEST_F(ConferenceWindow, Screenshots) {
    click(w.window, centreOf(w.window, 18));
    sendMouse(w.window, QEvent::MouseMove, QPoint(400, 580), Qt::NoButton, {});
    settle();
    EXPECT_FALSE(jov::testing::saveScreenshot(w.window, QStringLiteral("conference_window_empty"))
                     .isEmpty());

    w.becomeMember({{"10007", "李四"}, {"10009", "张三"}});
    click(w.window, centreOf(w.window, 16));
    w.window.memberList().setChecked(2, true);
    w.dispatch(protocol::ChatLine{G("赵六:大家好，今天讨论设计方案")});
    w.window.appendChat(G("王小明:收到，马上开始\r\n"), 0, false);
    w.dispatch(protocol::SystemNotice{G("张三进入会议")});
    click(w.window, centreOf(w.window, 31));
    sendMouse(w.window, QEvent::MouseMove, centreOf(w.window, 25), Qt::NoButton, {});
    settle();
    EXPECT_FALSE(jov::testing::saveScreenshot(w.window, QStringLiteral("conference_window_meeting"))
                     .isEmpty());
}

}  // namespace
}  // namespace jov::client

namespace jov::client {
namespace {

using testing::click;
using testing::settle;
using testing::WindowCore;

// The recording strip in the bottom strip: the setting tells the user's choice, the indicator
// shows only while recording, and neither covers a control of the fixed layout.
TEST(ConferenceWindowRecording, TheSettingAndTheIndicatorSitInTheBottomStrip) {
    WindowCore w;
    w.open();
    RecordingStrip& strip = w.window.recordingStrip();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_FALSE(strip.setting().isChecked());  // off at start
    EXPECT_FALSE(strip.indicator().isVisible());
    ASSERT_GT(w.window.buttons().count(), 0);
    for (int button = 0; button < w.window.buttons().count(); ++button) {
        EXPECT_FALSE(strip.geometry().intersects(rectOf(w.window, button)))
            << "over button " << button;
    }
    // Nor the user banner, painted from (kBannerX, kBannerY) in a box 300 pixels wide.
    EXPECT_FALSE(strip.geometry().intersects(QRect(kBannerX, kBannerY, 300, 24)));
    for (const QWidget* control : w.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != &strip && control->isVisible()) {
            EXPECT_FALSE(strip.geometry().intersects(control->geometry()));
        }
    }
    EXPECT_TRUE(w.window.rect().contains(strip.geometry()));

    std::vector<bool> wanted;
    QObject::connect(&strip, &RecordingStrip::wantedChanged,
                     [&](bool on) { wanted.push_back(on); });
    click(strip.setting(), QPoint(8, strip.setting().height() / 2));
    EXPECT_EQ(wanted, (std::vector<bool>{true}));
    strip.showRecording(true);
    settle();
    EXPECT_TRUE(strip.indicator().isVisible());
    EXPECT_EQ(strip.indicator().text(), QStringLiteral("● 录制中"));
    w.becomeMember({{"10007", "李四"}, {"10009", "张三"}});
    settle();
    EXPECT_FALSE(
        jov::testing::saveScreenshot(w.window, QStringLiteral("conference_window_recording"))
            .isEmpty());

    // The recording ended by itself: the mark goes without a second wantedChanged.
    strip.showRecording(false);
    strip.showWanted(false);
    settle();
    EXPECT_FALSE(strip.indicator().isVisible());
    EXPECT_FALSE(strip.setting().isChecked());
    EXPECT_EQ(wanted.size(), 1u);
}

}  // namespace
}  // namespace jov::client
