// The balloon tip: its shape, the relay of the owner's events (show over a registered control,
// hide on a key or click and when the mouse leaves), registration and the failure path.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "client/dialogs/ui/balloon_tip.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jov::client {
namespace {

// Three sizes pin balloonShape's text rectangle. For 100x60 the ellipse spans x 10 to 100, and the
// pointer triangle in the left 10 pixels has its tip at (0, 20).
TEST(BalloonShape, TextRectangleCornersLieOnTheEllipse) {
    struct Case {
        int width, height;
        BalloonRect text;
    };
    for (const Case& c : {Case{100, 60, {24, 9, 86, 51}}, Case{200, 100, {38, 15, 172, 85}},
                          Case{41, 21, {15, 3, 35, 17}}}) {
        EXPECT_EQ(balloonShape(c.width, c.height).textRect, c.text) << c.width << "x" << c.height;
    }
    const BalloonShape shape = balloonShape(100, 60);
    EXPECT_EQ(shape.ellipse, (BalloonRect{10, 0, 100, 60}));
    EXPECT_EQ(shape.pointer, (std::array<BalloonPoint, 3>{{{0, 20}, {15, 25}, {15, 35}}}));
    // The default text rectangle is 62 wide: a narrower text stays on one line.
    EXPECT_TRUE(balloonTextFitsOnOneLine(61, shape.textRect));
    // The rectangle is 86 - 24 = 62 wide. A text exactly that wide no longer counts as fitting, so
    // the test is strictly narrower than the rectangle.
    EXPECT_FALSE(balloonTextFitsOnOneLine(62, shape.textRect));
}

// Each test gets a fresh 300x200 dialog with two registered line edits and one unregistered label.
// The user tip keeps the default colour, while the password tip is given 0xFF, which the tests
// expect back as QColor(255, 0, 0).
class BalloonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog.resize(300, 200);
        user.setGeometry(10, 10, 120, 24);
        password.setGeometry(10, 50, 120, 24);
        plain.setGeometry(10, 100, 120, 24);
        balloon.setErrorReporter([this](const QString& message) { errors << message; });
        // Create comes before any AddTool. Anything the balloon reports is collected in errors,
        // which later tests expect to stay empty.
        ASSERT_TRUE(balloon.Create(&dialog));
        balloon.SetFillColor(0xFFFFFF);
        ASSERT_TRUE(balloon.AddTool(&user, QStringLiteral("请输入您的用户号")));
        ASSERT_TRUE(balloon.AddTool(&password, QStringLiteral("密码"), 0xFF));
        dialog.show();
        // The window is activated because the balloon shows only while a window of the application
        // is active, as the no-active-window test checks.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // A move of the mouse to the middle of `widget`, as the window system delivers it.
    void moveOver(QWidget& widget) {
        const QPoint local = widget.rect().center();
        // The global position is kept so tests can check that the balloon's top-left corner lands
        // on it.
        cursor = widget.mapToGlobal(local);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(cursor), Qt::NoButton, {},
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    }

    QWidget dialog;
    QLineEdit user{&dialog}, password{&dialog};
    QLabel plain{QStringLiteral("说明"), &dialog};
    CBalloonTip balloon;
    QStringList errors;
    QPoint cursor;
};

// The bounding box is measured with the balloon's own font. The test fails if that font grows too
// large for the wrapped text to fit the rectangle.
TEST_F(BalloonTest, ALongChineseTipWrapsInsideTheTextRectangle) {
    // Fourteen characters take three lines of the text rectangle (62 x 42), none cut off.
    const BalloonRect r = balloonShape(100, 60).textRect;
    const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const QRect needed = QFontMetrics(balloon.font())
                             .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap,
                                           QStringLiteral("会议室名称（最长15个汉字）"));
    EXPECT_LE(needed.height(), area.height()) << balloon.font().pixelSize() << " px";
    EXPECT_LE(needed.width(), area.width());
}

// The label is not registered, so moving over it shows nothing. Over the user field a 100x60
// balloon appears with its top-left at the cursor, in black text.
TEST_F(BalloonTest, ShowsOverARegisteredControlAtTheCursor) {
    moveOver(plain);
    EXPECT_FALSE(balloon.isVisible());
    moveOver(user);
    ASSERT_TRUE(balloon.isVisible());
    EXPECT_TRUE(balloon.showing());
    EXPECT_EQ(balloon.currentTool(), &user);
    EXPECT_EQ(balloon.currentText(), QStringLiteral("请输入您的用户号"));
    EXPECT_EQ(balloon.textColor(), QColor(Qt::black));
    EXPECT_EQ(balloon.geometry(), QRect(cursor, QSize(100, 60)));

    moveOver(password);  // another control: this tip goes first
    EXPECT_FALSE(balloon.isVisible());
    // The second move over the same control shows that control's tip.
    moveOver(password);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.currentText(), QStringLiteral("密码"));
    EXPECT_EQ(balloon.textColor(), QColor(255, 0, 0));
    EXPECT_TRUE(errors.isEmpty());
}

// After a key or a click the balloon is hidden, but showing() stays true, so moves over the same
// control do not reopen it. Only moving onto another widget clears showing(). The second round,
// with the same fixture, also proves that state was reset.
TEST_F(BalloonTest, AKeyOrAClickHidesItUntilTheMouseLeavesAndComesBack) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        moveOver(user);
        ASSERT_TRUE(balloon.isVisible());
        if (byKey) {
            QTest::keyClick(&user, Qt::Key_A);
        } else {
            QTest::mouseClick(&user, Qt::LeftButton);
        }
        EXPECT_FALSE(balloon.isVisible());
        EXPECT_TRUE(balloon.showing());
        moveOver(user);
        EXPECT_FALSE(balloon.isVisible());  // still over the same control
        moveOver(plain);
        EXPECT_FALSE(balloon.showing());
    }
}

// A Leave event on the control clears both visibility and the showing state at once.
TEST_F(BalloonTest, LeavingTheControlHidesIt) {
    moveOver(user);
    ASSERT_TRUE(balloon.isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&user, &leave);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_FALSE(balloon.showing());
}

// AddTool returns false for a control already registered, and the first text and colour are kept.
TEST_F(BalloonTest, RegisteringTwiceKeepsTheFirstText) {
    EXPECT_FALSE(balloon.AddTool(&user, QStringLiteral("另一个说明"), 0xFF0000));
    moveOver(user);
    EXPECT_EQ(balloon.currentText(), QStringLiteral("请输入您的用户号"));
    EXPECT_EQ(balloon.textColor(), QColor(Qt::black));
}

TEST_F(BalloonTest, NothingShowsWhileNoWindowOfTheApplicationIsActive) {
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    moveOver(user);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_FALSE(balloon.showing());
}

// The region is in the balloon's own coordinates. (2, 21) falls in the pointer triangle, while (2,
// 30) lies below it, left of the ellipse.
TEST_F(BalloonTest, PaintsTheBalloonInItsShape) {
    const QRegion region = balloon.balloonRegion();
    EXPECT_TRUE(region.contains(QPoint(50, 30)));
    EXPECT_TRUE(region.contains(QPoint(2, 21)));  // the pointer
    EXPECT_FALSE(region.contains(QPoint(2, 30)));
    EXPECT_FALSE(region.contains(QPoint(12, 2)));  // outside the ellipse's corner
    moveOver(user);
    const QImage image = balloon.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 3), QColor(Qt::white));   // fill, above the text
    // The blue frame is two pixels wide at the ellipse's left end, x 10 and 11, with fill from x
    // 12.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(0, 0, 255));  // frame at the ellipse's left end
    EXPECT_EQ(image.pixelColor(11, 30), QColor(0, 0, 255));  // two pixels wide at the side
    EXPECT_EQ(image.pixelColor(12, 30), QColor(Qt::white));
    // saveScreenshot returns the path it wrote, so an empty result means the picture was not
    // saved.
    EXPECT_FALSE(testing::saveScreenshot(image, QStringLiteral("balloon_tip")).isEmpty());
}

TEST(BalloonCreate, AShapeThatCannotBeMadeIsReported) {
    QWidget owner;
    CBalloonTip balloon;
    QStringList errors;
    balloon.setErrorReporter([&](const QString& message) { errors << message; });
    // Create returns false and the reporter receives exactly one message.
    EXPECT_FALSE(balloon.Create(&owner, QSize(10, 60)));  // no room for the ellipse
    EXPECT_EQ(errors, QStringList{QStringLiteral("ERROR in Combining Region")});
}

}  // namespace
}  // namespace jov::client
