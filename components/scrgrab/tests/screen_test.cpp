// Screen sharing on a real X server: Xvfb runs a sharer program that shows a known picture
// over its whole screen and shares it; this process is the viewer (offscreen), with the
// component's own receiver and windows. The viewer window's picture must match the known one,
// keep coming, and close when the sharer presses "停止共享".
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/process/child_process.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "screen_share.h"
#include "testing/test_pictures.h"

namespace {

using namespace std::chrono_literals;
using jov::process::ChildOptions;
using jov::process::ChildProcess;
using jov::process::Output;
using namespace jov::scrgrab;

constexpr uint32_t kSharerId = 10021;
constexpr uint32_t kViewerId = 10022;

// An X server of its own on a free display number, gone with this object.
struct Xvfb {
    std::unique_ptr<ChildProcess> server;
    std::string display;

    bool start(QSize size) {
        ChildOptions options;
        const std::string screen =
            std::to_string(size.width()) + "x" + std::to_string(size.height()) + "x24";
        options.arguments = {"/usr/bin/Xvfb", "-displayfd", "1",  "-screen", "0",
                             screen,          "-nolisten",  "tcp"};
        options.output = Output::capture();
        options.error = Output::nowhere();
        server = std::make_unique<ChildProcess>(options);
        const auto number = server->readLine(20s);
        if (!number || number->empty()) return false;
        display = ":" + *number;
        return true;
    }
};

// One sharing on an X server with a screen of `screen` pixels, seen at `seen` pixels.
void shareAndWatch(QSize screen, QSize seen, const QString& screenshot) {
    Xvfb x;
    ASSERT_TRUE(x.start(screen)) << "Xvfb did not start";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage known = jov::scrgrab::testing::textPicture(screen.width(), screen.height(), 73);
    const QString picturePath = folder.filePath(QStringLiteral("screen.png"));
    ASSERT_TRUE(known.save(picturePath));

    ScreenShare viewer({kViewerId, 0, QHostAddress(QStringLiteral("127.0.0.1"))}, nullptr);
    ASSERT_TRUE(viewer.listening());
    viewer.addMember(kSharerId, QStringLiteral("127.0.0.1"), 7200, QStringLiteral("张共享"));

    ChildOptions options;
    options.arguments = {SCREEN_SHARER_PROGRAM,         picturePath.toStdString(),
                         std::to_string(kSharerId),     "127.0.0.1",
                         std::to_string(viewer.port()), std::to_string(kViewerId)};
    // Qt's X11 platform keeps D-Bus connections that the D-Bus library never frees; in a
    // sanitizer build the leak checker is told so, and still checks everything else.
    const QString suppressions = folder.filePath(QStringLiteral("lsan.supp"));
    {
        QFile file(suppressions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:libdbus-1.so\n");
    }
    options.environment = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display,
                           "LSAN_OPTIONS=suppressions=" + suppressions.toStdString()};
    options.input = jov::process::Input::pipe;
    ChildProcess sharer(options);
    const auto control = sharer.readLineStartingWith("control ", 30s);
    ASSERT_TRUE(control.has_value()) << "the sharer did not start sharing: " << sharer.readAll(1s);
    QRect controlRect;
    {
        std::istringstream fields(control->substr(8));
        int left, top, width, height;
        fields >> left >> top >> width >> height;
        controlRect = QRect(left, top, width, height);
    }

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer.viewers().window(kSharerId) != nullptr; }, 30'000));
    ViewerWindow* window = viewer.viewers().window(kSharerId);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("张共享 的屏幕共享"));
    EXPECT_TRUE(window->isVisible());
    // Frames keep coming: the screen is grabbed five times a second, still or not.
    const uint64_t first = viewer.receiver().counts().pictures;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer.receiver().counts().pictures >= first + 5; }, 30'000));

    // What he sees is the known picture, except where the sharer's own control window sits.
    QImage picture = window->picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), seen);
    // Scaled as the sharer scales a screen larger than the largest picture sent.
    QImage reference = known.scaled(seen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
    const QRect hidden(controlRect.x() * seen.width() / screen.width(),
                       controlRect.y() * seen.height() / screen.height(),
                       controlRect.width() * seen.width() / screen.width() + 2,
                       controlRect.height() * seen.height() / screen.height() + 2);
    {
        QPainter painter(&picture);
        painter.drawImage(hidden, reference, hidden);
    }
    const double quality = jov::scrgrab::testing::psnrAgainst(reference, picture);
    EXPECT_GE(quality, 30.0) << "control window at " << control->substr(8);
    std::printf("screen test: %dx%d seen at %dx%d, %.1f dB\n", screen.width(), screen.height(),
                seen.width(), seen.height(), quality);

    // The window scales the picture keeping its aspect when the user resizes it.
    window->resize(800, 600);
    QTest::qWait(300);
    EXPECT_FALSE(jov::testing::saveScreenshot(*window, screenshot).isEmpty());

    ASSERT_TRUE(sharer.write("stop\n"));
    ASSERT_TRUE(sharer.readLineStartingWith("stopped", 10s).has_value());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return viewer.viewers().window(kSharerId) == nullptr; }, 10'000));
    sharer.closeInput();
    EXPECT_EQ(sharer.wait(10s), 0);
}

TEST(ScreenSharing, AViewerSeesTheSharersScreenUntilHeStops) {
    if (!QFile::exists(QStringLiteral("/usr/bin/Xvfb"))) {
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): no X server to share";
    }
    struct Case {
        QSize screen, seen;
        const char* screenshot;
    };
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, "scrgrab_viewer"},
        {{2560, 1440}, {1920, 1080}, "scrgrab_viewer_scaled"},  // sent at most full HD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.width() << "x" << c.screen.height());
        shareAndWatch(c.screen, c.seen, QString::fromLatin1(c.screenshot));
    }
}

}  // namespace
