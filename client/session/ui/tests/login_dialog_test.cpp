// The login dialog's controls offscreen: texts, the server list, input limits, the fields handed
// to the login rules, the reset after refused checks, the balloon tips, and a screenshot.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "client/session/ui/login_dialog.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/gbk.h"

namespace jov::client {
namespace {

// Wraps CLoginDlg so its two actions leave traces: every login press is recorded in order and
// every cancel is counted. The dialog is declared last, so the fields the lambdas touch through
// `this` are built before it and still exist while it is torn down.
struct Dialog {
    Dialog()
        : dialog(LoginDialogActions{[this](const LoginDialogFields& f) {
                                        pressed.push_back(f);
                                        // Setting `accept` to false makes the login action refuse,
                                        // which is what triggers the field reset checked in the
                                        // second test.
                                        return accept;
                                    },
                                    [this] { ++cancels; }}) {}
    std::vector<LoginDialogFields> pressed;
    bool accept = true;
    int cancels = 0;
    CLoginDlg dialog;
};

TEST(LoginDialog, ControlsAndTheirStartingValues) {
    Dialog d;
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("用户登录"));
    EXPECT_EQ(d.dialog.numberField().text(), QStringLiteral("10003"));
    EXPECT_EQ(d.dialog.passwordField().echoMode(), QLineEdit::Password);
    // ASSERT rather than EXPECT, so the item reads below are never made on a list that is too
    // short.
    ASSERT_EQ(d.dialog.serverField().count(), 2);
    EXPECT_EQ(d.dialog.serverField().itemText(0), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(d.dialog.serverField().currentIndex(), 0);
    EXPECT_TRUE(d.dialog.serverField().isEditable());
    ASSERT_EQ(d.dialog.bandwidthField().count(), 2);
    EXPECT_EQ(d.dialog.bandwidthField().itemText(0), QStringLiteral("xDSL或局域网"));
    EXPECT_EQ(d.dialog.bandwidthField().itemText(1), QStringLiteral("MODEM拨号上网"));
    EXPECT_TRUE(d.dialog.statusLine().text().isEmpty());
    EXPECT_EQ(d.dialog.loginButton().text(), QStringLiteral("登录"));
    EXPECT_EQ(d.dialog.exitButton().text(), QStringLiteral("退出"));
    EXPECT_EQ(d.dialog.registerButton().text(), QStringLiteral("在线注册"));
    EXPECT_TRUE(d.dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(LoginDialog, FieldsGoToTheLoginRulesAndRefusedChecksResetThem) {
    Dialog d;
    d.dialog.show();
    d.dialog.numberField().clear();
    // The letters are dropped, so the 1234 expected below is the first four digits typed.
    QTest::keyClicks(&d.dialog.numberField(), QStringLiteral("12ab34"));  // digits only
    // Each character goes in as a key press carrying its text, so the Chinese characters reach the
    // field. Counted in GBK, "密码" takes 2 bytes per character, 4 in all. Six digits bring that to
    // 10 bytes, so "78" is cut and "密码123456" remains.
    for (const QChar c : QStringLiteral("密码12345678")) {                // 10 bytes are kept
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&d.dialog.passwordField(), &press);
    }
    d.dialog.serverField().setEditText(QStringLiteral("  192.168.1.9 "));
    QTest::mouseClick(&d.dialog.loginButton(), Qt::LeftButton);
    ASSERT_EQ(d.pressed.size(), 1u);
    EXPECT_EQ(d.pressed[0].userNumber, 1234);
    EXPECT_EQ(d.pressed[0].password, text::utf8ToGbk("密码123456"));
    EXPECT_EQ(d.pressed[0].serverAddress, "192.168.1.9");

    // 0, 100000000 and a number too long for any integer all reach the checks; refused, the
    // fields show 0 and an empty password.
    d.accept = false;
    // These are the values 0, nine digits, and ten digits (beyond a 32-bit int's 2147483647). Each
    // press is still passed to the action, adding pressed[1] to pressed[3], before the refusal
    // resets the fields.
    for (const char* typed : {"0", "100000000", "9999999999"}) {
        d.dialog.numberField().setText(QString::fromLatin1(typed));
        d.dialog.passwordField().setText(QStringLiteral("x"));
        QTest::mouseClick(&d.dialog.loginButton(), Qt::LeftButton);
        EXPECT_EQ(d.dialog.numberField().text(), QStringLiteral("0")) << typed;
        EXPECT_TRUE(d.dialog.passwordField().text().isEmpty());
    }
    EXPECT_EQ(d.pressed[1].userNumber, 0);
    EXPECT_EQ(d.pressed[2].userNumber, 100000000);
    // Only a lower bound is checked, because the ten-digit text has no exact expected number.
    EXPECT_GT(d.pressed[3].userNumber, 99999999);

    // Enter presses "登录"; Esc and "退出" go to the rules, which end the dialog.
    QTest::keyClick(&d.dialog.numberField(), Qt::Key_Return);
    // `accept` is still false, and Enter adds the fifth press.
    EXPECT_EQ(d.pressed.size(), 5u);
    QTest::keyClick(&d.dialog, Qt::Key_Escape);
    QTest::mouseClick(&d.dialog.exitButton(), Qt::LeftButton);
    EXPECT_EQ(d.cancels, 2);
    // The cancel action here only counts, so the dialog stays open: ending it is up to the action.
    EXPECT_TRUE(d.dialog.isVisible());
}

TEST(LoginDialog, BalloonTipsOverTheThreeFieldsOnWhite) {
    Dialog d;
    d.dialog.show();
    d.dialog.activateWindow();
    QApplication::setActiveWindow(&d.dialog);
    EXPECT_EQ(d.dialog.balloon().fillColor(), QColor(Qt::white));
    const struct {
        QWidget* control;
        QString text;
    } cases[] = {
        {&d.dialog.numberField(), QStringLiteral("用户注册ID号（数字）")},
        {&d.dialog.passwordField(), QStringLiteral("ID号所对应的口令")},
        {&d.dialog.serverField(), QStringLiteral("所要登录的SERVER")},
    };
    for (const auto& c : cases) {
        // The centre of the control's own rect is inside the control. Its global position comes
        // from mapToGlobal, so both event positions agree.
        const QPoint inside = c.control->rect().center();
        QMouseEvent move(QEvent::MouseMove, QPointF(inside),
                         QPointF(c.control->mapToGlobal(inside)), Qt::NoButton, {}, Qt::NoModifier);
        QApplication::sendEvent(c.control, &move);
        EXPECT_TRUE(d.dialog.balloon().showing()) << c.text.toStdString();
        EXPECT_EQ(d.dialog.balloon().currentText(), c.text);
        // Leaving over the dialog's background hides it.
        const QPoint outside(2, 2);
        QMouseEvent away(QEvent::MouseMove, QPointF(outside),
                         QPointF(d.dialog.mapToGlobal(outside)), Qt::NoButton, {}, Qt::NoModifier);
        QApplication::sendEvent(&d.dialog, &away);
        EXPECT_FALSE(d.dialog.balloon().showing());
    }
}

TEST(LoginDialog, Screenshot) {
    Dialog d;
    d.dialog.show();
    d.dialog.passwordField().setText(QStringLiteral("demo"));
    // A non-empty result means the screenshot was saved; the password shows as masked characters.
    EXPECT_FALSE(testing::saveScreenshot(d.dialog, QStringLiteral("login_dialog")).isEmpty());
}

}  // namespace
}  // namespace jov::client
