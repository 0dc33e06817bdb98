// The skinned window with the default skin, offscreen: images of buttons through repaints and
// mouse events, posted button commands, dragging, tooltips, and screenshots to look at.
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "client/workspace/ui/skin_button_table.h"
#include "client/workspace/ui/skin_window.h"
#include "paintkit/bmp_slider.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/gbk.h"

namespace jov::client {
namespace {

// Returns an empty path when findSkinsDirectory finds nothing, and SetUp checks for that empty
// path so every test stops with a message instead of loading a skin from nowhere.
std::filesystem::path skinsDirectory() {
    // The build tree keeps the skins where an install does: <prefix>/share/jov/skins.
    const auto found = findSkinsDirectory(QCoreApplication::applicationDirPath().toStdString(), {});
    return found.value_or(std::filesystem::path());
}

// The button's rectangle in window coordinates, taken from its left and top and its size. The same
// rectangle crops the rendered window, so that crop lines up pixel for pixel with the crop of the
// strip.
QRect rectOf(const paintkit::SkinButton& button) {
    return QRect(button.left, button.top, button.width(), button.height());
}

// grab renders the widget into a pixmap. The conversion to RGB32 gives the window crops the same
// pixel format as the strip crops, so the QImage equality checks compare like with like.
QImage rendered(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Cuts frame `image` of button `index` out of the skin's button strip: x comes from imageX(image),
// y from sourceY, and the size is the button's size. The tests compare these crops against what
// the window draws.
QImage stripImage(const SkinWindow& window, int index, int image) {
    const paintkit::SkinButton& button = window.buttons().button(index);
    return window.buttonStrip()
        .toImage()
        .copy(button.imageX(image), button.sourceY, button.width(), button.height())
        .convertToFormat(QImage::Format_RGB32);
}

// A strip image as a disabled button shows it: washed out.
QImage washedOut(QImage image) {
    // Takes the image by value, so the caller's crop stays as it was. A white fill with alpha 150
    // is laid over the whole image.
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(255, 255, 255, 150));
    return image;
}

// Renders the whole window again on each call, so the crop shows the state left by the events sent
// just before it.
QImage buttonOnScreen(SkinWindow& window, int index) {
    return rendered(window).copy(rectOf(window.buttons().button(index)));
}

// The global position is derived from the local one with mapToGlobal, so both positions of the
// event agree. `held` is the button state after the event: LeftButton on a press, none on a
// release. sendEvent delivers the event synchronously, so its effects can be checked on the next
// line.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(widget.mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// QRect::center of the button's rectangle, a point inside the button for hover, press and tooltip
// events.
QPoint centreOf(const SkinWindow& window, int index) {
    return rectOf(window.buttons().button(index)).center();
}

class SkinWindowTest : public ::testing::Test {
  protected:
    // A fatal assertion here skips the test body. Each test therefore runs only against a freshly
    // loaded default skin, in its own window.
    void SetUp() override {
        ASSERT_FALSE(skinsDirectory().empty()) << "no skins folder beside the test program";
        ASSERT_TRUE(window.loadSkin(skinsDirectory()));
        window.show();
    }

    SkinWindow window;
};

TEST_F(SkinWindowTest, LoadsTheDefaultSkin) {
    // The sizes of the two channel images, 76x18 and 77x18, are the geometries the Screenshots
    // test gives the speaker and microphone sliders.
    EXPECT_EQ(window.skinFiles().skinName, "default");
    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.sliderChannel(1).size(), QSize(76, 18));
    EXPECT_EQ(window.sliderChannel(2).size(), QSize(77, 18));
    EXPECT_FALSE(window.sliderThumb().isNull());
}

TEST_F(SkinWindowTest, MuteLooksStayThroughRepaintsAndMouseOver) {
    for (const int index : {kSpeakerMuteButton, kMicrophoneMuteButton}) {
        SCOPED_TRACE(index);
        // Chooses the setter that matches the button being tested, so both mute buttons go through
        // the same checks.
        const auto setMuted = [&](bool muted) {
            index == kSpeakerMuteButton ? window.setSpeakerMuted(muted)
                                        : window.setMicrophoneMuted(muted);
        };
        // If the two frames were equal, the checks below could not tell the muted look from the
        // unmuted one.
        ASSERT_NE(stripImage(window, index, 0), stripImage(window, index, 1));
        EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, 0));

        setMuted(true);
        EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, 1));
        // Hovering and pressing an on/off button never replaces its look.
        sendMouse(window, QEvent::MouseMove, centreOf(window, index), Qt::NoButton, {});
        // A press with LeftButton held, then an immediate repaint, shows the pressed look if one
        // replaced the on frame. Frame 1 must stay instead.
        sendMouse(window, QEvent::MouseButtonPress, centreOf(window, index), Qt::LeftButton,
                  Qt::LeftButton);
        window.repaint();
        EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, 1));
        // update only schedules a paint. The next grab still draws the window at once, so the
        // check sees the state after the release.
        sendMouse(window, QEvent::MouseButtonRelease, centreOf(window, index), Qt::LeftButton, {});
        window.update();
        EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, 1));

        setMuted(false);
        EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, 0));
    }
}

TEST_F(SkinWindowTest, TabsShowTheSelectedOneOn) {
    // Selects tab 18. The loop then checks that only tab 18, among all tabs from kFirstListTab to
    // kLastListTab, shows frame 1, and every other tab shows frame 0.
    window.selectTab(18);
    for (int tab = kFirstListTab; tab <= kLastListTab; ++tab) {
        EXPECT_EQ(buttonOnScreen(window, tab), stripImage(window, tab, tab == 18 ? 1 : 0)) << tab;
    }
}

TEST_F(SkinWindowTest, HoverAndPressedImagesComeFromTheStripAndLeaveTheBackground) {
    const int index = 21;
    const QImage normal = buttonOnScreen(window, index);
    EXPECT_EQ(normal, stripImage(window, index, paintkit::kStateNormal));

    // Moving over the button changes both its image and the cursor, which turns into a pointing
    // hand.
    sendMouse(window, QEvent::MouseMove, centreOf(window, index), Qt::NoButton, {});
    EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, paintkit::kStateHover));
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);

    sendMouse(window, QEvent::MouseButtonPress, centreOf(window, index), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_EQ(buttonOnScreen(window, index), stripImage(window, index, paintkit::kStatePressed));

    // The release happens at a background point, away from the button. The button goes back to
    // exactly the image it had before the hover.
    sendMouse(window, QEvent::MouseButtonRelease, QPoint(300, 580), Qt::LeftButton, {});
    EXPECT_EQ(buttonOnScreen(window, index), normal);
}

TEST_F(SkinWindowTest, AClickPostsTheCommandOfAnEnabledButtonOnly) {
    // The spy records each buttonCommand emission with the button index as its first argument.
    QSignalSpy commands(&window, &SkinWindow::buttonCommand);
    // Button 22 is disabled, so of the three clicks below only those on 21 and 28 may produce
    // commands.
    window.setButtonEnabled(22, false);
    for (const int index : {22, 21, 28}) {
        sendMouse(window, QEvent::MouseMove, centreOf(window, index), Qt::NoButton, {});
        sendMouse(window, QEvent::MouseButtonPress, centreOf(window, index), Qt::LeftButton,
                  Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, centreOf(window, index), Qt::LeftButton, {});
    }
    // The clicks post their commands instead of emitting them. Nothing arrives until the event
    // loop runs.
    EXPECT_EQ(commands.count(), 0);  // posted, not called
    QCoreApplication::processEvents();
    // Two commands arrive, in click order, and none comes from the disabled button 22.
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[0][0].toInt(), 21);
    EXPECT_EQ(commands[1][0].toInt(), 28);
    // The disabled button showed nothing either: only its washed-out normal image.
    EXPECT_EQ(buttonOnScreen(window, 22),
              washedOut(stripImage(window, 22, paintkit::kStateNormal)));

    // Disabling a button under the mouse takes its hover image away.
    sendMouse(window, QEvent::MouseMove, centreOf(window, 23), Qt::NoButton, {});
    EXPECT_EQ(buttonOnScreen(window, 23), stripImage(window, 23, paintkit::kStateHover));
    window.setButtonEnabled(23, false);
    EXPECT_EQ(buttonOnScreen(window, 23),
              washedOut(stripImage(window, 23, paintkit::kStateNormal)));

    // The window's own posts arrive in order, after the caller returns.
    window.postButtonCommand(17);
    window.postButtonCommand(16);
    EXPECT_EQ(commands.count(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(commands.count(), 4);
    EXPECT_EQ(commands[2][0].toInt(), 17);
    EXPECT_EQ(commands[3][0].toInt(), 16);
}

// The window follows the mouse from the first move over the background with the button held,
// also when the press was on a button that the mouse then left.
TEST_F(SkinWindowTest, DraggingTheBackgroundMovesTheWindow) {
    // The local position is computed from the global one with mapFromGlobal at sending time. After
    // the window has moved, the same global point maps to a new local point, as it does for a real
    // mouse during a drag.
    const auto sendGlobal = [&](QEvent::Type type, QPoint global, Qt::MouseButton button,
                                Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(window.mapFromGlobal(global)), QPointF(global), button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    // One press lands on the background, the other on button 28. Both cases must end with the same
    // window position.
    for (const QPoint pressAt : {QPoint(400, 580), centreOf(window, 28)}) {
        SCOPED_TRACE(pressAt.x());
        // Puts the window back at (100, 100), since the first case leaves it at (130, 120).
        window.move(100, 100);
        const QPoint start = window.mapToGlobal(pressAt);
        const QPoint background = window.mapToGlobal(QPoint(400, 580));
        sendGlobal(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The first move over the background with the button held starts the drag. The next move
        // of +30, +20 then shifts the window from (100, 100) to (130, 120).
        sendGlobal(QEvent::MouseMove, background, Qt::NoButton, Qt::LeftButton);
        sendGlobal(QEvent::MouseMove, background + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        sendGlobal(QEvent::MouseButtonRelease, background + QPoint(30, 20), Qt::LeftButton, {});
        EXPECT_EQ(window.pos(), QPoint(130, 120));
        // Without the button held, moves drag nothing.
        sendGlobal(QEvent::MouseMove, background + QPoint(60, 40), Qt::NoButton, {});
        EXPECT_EQ(window.pos(), QPoint(130, 120));
    }
}

TEST_F(SkinWindowTest, TooltipsNameTheButtons) {
    struct Case {
        QPoint at;
        QString text;
    };
    // Each case pairs a point with the expected tooltip text. An empty text means no tooltip is
    // expected, as at the background point (300, 580).
    const Case cases[] = {
        {centreOf(window, 5), QStringLiteral("频道5")},
        {centreOf(window, 29), QStringLiteral("候选主持人")},
        {QPoint(300, 580), QString()},
    };
    for (const Case& c : cases) {
        QHelpEvent help(QEvent::ToolTip, c.at, window.mapToGlobal(c.at));
        QApplication::sendEvent(&window, &help);
        // The help event is accepted only over a button that has a tooltip. Only then is
        // QToolTip's current text compared.
        EXPECT_EQ(help.isAccepted(), !c.text.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(QToolTip::text(), c.text);
        }
    }
}

TEST_F(SkinWindowTest, TextsAreDrawnInTheirPlaces) {
    const QImage before = rendered(window);
    // The setters take GBK-encoded text, so the UTF-8 literals are converted first.
    window.setMeetingTitle(text::utf8ToGbk("项目周例会"));
    window.setVideoLabel(0, text::utf8ToGbk("张伟"));
    const QImage after = rendered(window);
    // Compares the same area in the renders before and after the texts are set.
    const auto changed = [&](const QRect& area) { return before.copy(area) != after.copy(area); };
    EXPECT_TRUE(changed(QRect(kTitleX, kTitleY, kTitleWidth, kTitleHeight)));
    EXPECT_TRUE(changed(videoCaptionRect(0)));
    // Only the caption of pane 0 was set. Pane 1's caption and the area at (584, 55, 209, 226),
    // which the Screenshots test fills with the member list, stay unchanged.
    EXPECT_FALSE(changed(videoCaptionRect(1)));
    EXPECT_FALSE(changed(QRect(584, 55, 209, 226)));
}

// Pictures for people: the bare skinned window, and the same window dressed with stand-ins
// for the conference window's controls at their places.
TEST_F(SkinWindowTest, Screenshots) {
    window.setMeetingTitle(text::utf8ToGbk("项目周例会"));
    window.setBanner(text::utf8ToGbk("欢迎使用 JOV 视频会议"));
    const char* names[] = {"我（本机）", "张伟", "李娜", "王强", "刘洋", "陈静", "杨帆", "赵磊"};
    for (int pane = 0; pane < 8; ++pane) {
        window.setVideoLabel(pane, text::utf8ToGbk(names[pane]));
    }
    // Hovering button 25 and muting the microphone make the picture show a hover image and an on
    // image. The check only requires saveScreenshot to return a non-empty result.
    sendMouse(window, QEvent::MouseMove, centreOf(window, 25), Qt::NoButton, {});
    window.setMicrophoneMuted(true);
    EXPECT_FALSE(testing::saveScreenshot(window, QStringLiteral("skin_window")).isEmpty());

    // These controls are children of the window but live on the stack. They are destroyed at the
    // end of the test body, before the fixture's window, and QObject's destructor removes each one
    // from its parent, so the window never deletes them a second time.
    QTreeWidget members(&window);
    members.setGeometry(584, 55, 209, 226);
    members.setHeaderLabels({QStringLiteral("ID"), QStringLiteral("姓名"), QStringLiteral("角色")});
    members.setRootIsDecorated(false);
    members.header()->resizeSection(0, 70);
    members.header()->resizeSection(1, 70);
    for (const auto& [id, name, role] :
         {std::tuple{"10001", "张伟", "主持人"}, std::tuple{"10002", "李娜", "成员"},
          std::tuple{"10003", "王强", "成员"}}) {
        // addTopLevelItem takes ownership of the item allocated with new.
        members.addTopLevelItem(new QTreeWidgetItem(
            {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(role)}));
    }
    QTextEdit chat(&window);
    chat.setGeometry(586, 310, 203, 78);
    chat.setHtml(QStringLiteral(
        "张伟:大家好，会议开始了<br><b style='color:red'>系统消息：王强加入会议</b>"));
    QLineEdit input(&window);
    input.setGeometry(587, 396, 154, 18);
    input.setFrame(false);
    paintkit::CBmpSlider speaker(&window), microphone(&window);
    // The sliders use the skin's channel and thumb images. Their geometries match the channel
    // sizes checked in LoadsTheDefaultSkin.
    speaker.Initialize(window.sliderChannel(1), window.sliderThumb());
    microphone.Initialize(window.sliderChannel(2), window.sliderThumb());
    speaker.setGeometry(605, 530, 76, 18);
    microphone.setGeometry(711, 530, 77, 18);
    speaker.setValue(70);
    microphone.setValue(40);
    // Children added to a window that is already shown stay hidden until show is called on each of
    // them.
    for (QWidget* control :
         std::initializer_list<QWidget*>{&members, &chat, &input, &speaker, &microphone}) {
        control->show();
    }
    EXPECT_FALSE(
        testing::saveScreenshot(window, QStringLiteral("skin_window_with_controls")).isEmpty());
}

}  // namespace
}  // namespace jov::client
