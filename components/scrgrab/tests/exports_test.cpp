// The exports as the client calls them, in one offscreen application: calls before start-up
// and with bad arguments are harmless, and a component that lists itself as a member shares
// its (offscreen) screen with itself: the viewer window is named in the member's GBK name,
// a second StartSend changes nothing, and removing the member closes the view.
#include <QApplication>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "platform/text/gbk.h"
#include "scrgrab.h"

namespace {

constexpr uint32_t kOwnId = 10031;

QList<QWidget*> windowsTitled(const QString& title) {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) found.append(widget);
    }
    return found;
}

quint16 freePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    return probe.serverPort();
}

TEST(Exports, HarmlessBeforeStartUpAndWithBadArguments) {
    // Before WvCapture_init (this test runs first in this program).
    EXPECT_EQ(WvCapture_AddPoint(1, "127.0.0.1", 7200, "a", 0, 0), 0);
    EXPECT_EQ(WvCapture_RemovePoint(1), 0);
    EXPECT_EQ(WvCapture_StartSend(), 0);
    InputImage(nullptr, nullptr);
    const uint8_t header[40] = {40};
    const uint8_t pixels[16 * 16 * 3] = {};
    InputImage(header, pixels);
    EXPECT_TRUE(windowsTitled(QStringLiteral("正在共享屏幕")).isEmpty());
}

TEST(Exports, AMemberSeesTheSharedScreenUntilRemoved) {
    qputenv("JOV_LOCAL_ADDRESS", "127.0.0.1");
    const quint16 port = freePort();
    ASSERT_EQ(WvCapture_init(nullptr, kOwnId, port, "127.0.0.1"), 1);
    EXPECT_EQ(WvCapture_init(nullptr, kOwnId, port, "127.0.0.1"), 0) << "only once";

    struct Bad {
        const char* ip;
        int port;
    };
    for (const Bad& bad : {Bad{nullptr, port}, Bad{"not an address", port}, Bad{"::1", port},
                           Bad{"127.0.0.1", 0}, Bad{"127.0.0.1", 70000}}) {
        EXPECT_EQ(WvCapture_AddPoint(kOwnId, bad.ip, bad.port, "x", 0, 0), 0);
    }
    EXPECT_EQ(WvCapture_RemovePoint(424242), 1);  // unknown: nothing to do

    const std::string name = jov::text::utf8ToGbk("自己");
    ASSERT_EQ(WvCapture_AddPoint(kOwnId, "127.0.0.1", port, name.c_str(), 10, 20), 1);
    ASSERT_EQ(WvCapture_StartSend(), 1);
    ASSERT_EQ(WvCapture_StartSend(), 1);
    EXPECT_EQ(windowsTitled(QStringLiteral("正在共享屏幕")).size(), 1);

    const QString title = QStringLiteral("自己 的屏幕共享");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowsTitled(title).size() == 1; }, 20'000));

    EXPECT_EQ(WvCapture_RemovePoint(kOwnId), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowsTitled(title).isEmpty(); }, 10'000));

    // The control window's button ends the sharing; a later StartSend starts a new one.
    QList<QWidget*> control = windowsTitled(QStringLiteral("正在共享屏幕"));
    ASSERT_EQ(control.size(), 1);
    control.front()->findChild<QPushButton*>()->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return windowsTitled(QStringLiteral("正在共享屏幕")).isEmpty(); }, 5'000));
    ASSERT_EQ(WvCapture_AddPoint(kOwnId, "127.0.0.1", port, name.c_str(), 10, 20), 1);
    ASSERT_EQ(WvCapture_StartSend(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowsTitled(title).size() == 1; }, 20'000));

    // The client quits through its event loop: every window goes before the application.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QTest::qWait(50);  // deferred deletions
    EXPECT_TRUE(windowsTitled(title).isEmpty());
    EXPECT_TRUE(windowsTitled(QStringLiteral("正在共享屏幕")).isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

}  // namespace
