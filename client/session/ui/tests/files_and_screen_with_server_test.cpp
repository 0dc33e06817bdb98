// jov's "发送文件" and "屏幕取景" through its own path: the buttons, the core's wiring from the
// server's endpoints, the bindings and the real components. jov joins a headless host on a
// loopback address of his own; the host's file and screen ends are stand-in programs of the
// components' tests on that same address (a receiver that accepts jov's offer, a sharer that
// shares a picture with jov), so what jov's components do is seen from outside.
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/headless/tests/e2e/meeting_world.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/fields.h"

namespace jov::client {
namespace {

using headless::testing::HeadlessProcess;
using headless::testing::MeetingWorld;
namespace fs = std::filesystem;

constexpr int kSendFileButton = 25;
constexpr int kScreenButton = 27;

// The visible top-level window with this title.
QWidget* windowTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

// A loopback address beside jov's own for the host: its second number moved by 64, so that
// tests running side by side never share the components' fixed ports.
std::string hostAddressBeside(const std::string& jovAddress) {
    const size_t first = jovAddress.find('.'), second = jovAddress.find('.', first + 1);
    const int middle = std::stoi(jovAddress.substr(first + 1, second - first - 1));
    return "127." + std::to_string(middle + 64) + jovAddress.substr(second);
}

// A stand-in program with its output gathered line by line.
class Peer {
  public:
    void start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }
    ~Peer() {
        process_.kill();
        process_.waitForFinished();
    }
    // The first line (read so far or arriving within 30 s) that starts with `prefix`.
    std::optional<QString> waitForLine(const QString& prefix) {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                while (process_.canReadLine()) {
                    lines_ << QString::fromUtf8(process_.readLine()).trimmed();
                }
                for (const QString& line : lines_) {
                    if (line.startsWith(prefix)) found = line;
                }
                return found.has_value();
            },
            30000);
        return found;
    }
    QString transcript() const { return lines_.join('\n'); }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
    QStringList lines_;
};

class JovFilesAndScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path root = folder_.path().toStdString();
        settings_ = testing::testAppSettings(root, world_.server().tcpPort(),
                                             world_.server().udpPort(), 0.1);
        jovAddress_ = settings_.session.mediaPorts.localAddress;
        hostAddress_ = hostAddressBeside(jovAddress_);
        host_ = &world_.start(
            "10001", {"--create", "周会", "--applications", "accept", "--address", hostAddress_});
        app_.emplace(settings_);
        app_->prompts().setAnswerer([](const ShownPrompt& prompt) {
            return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
        ASSERT_TRUE(app_->InitInstance());
        testing::pressLogin(*app_, QStringLiteral("10003"), QStringLiteral("demo"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().isVisible(); }, 30000));

        // Apply to 张伟's meeting; he lets jov in and is wired at his own address.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().buttonEnabled(23); }, 30000));
        testing::click(window(), testing::centreOf(window(), 17));
        window().roomList().selectAndShow(0);
        testing::click(window(), testing::centreOf(window(), 23));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const MeetingMember& m : app_->session().core().tables().members) {
                    if (m.wired && text::trimSpaces(m.id) == "10001") return true;
                }
                return false;
            },
            30000))
            << host_->transcript();
    }
    void TearDown() override {
        if (app_ && !app_->ended()) {
            testing::click(window(), testing::centreOf(window(), 33));
            (void)QTest::qWaitFor([&] { return app_->ended(); }, 30000);
        }
    }
    CConferenceWnd& window() { return app_->conferenceWindow(); }

    MeetingWorld world_;
    HeadlessProcess* host_ = nullptr;
    QTemporaryDir folder_;
    ClientAppSettings settings_;
    std::string jovAddress_, hostAddress_;
    std::optional<CClientApp> app_;
};

// "发送文件" opens the component's window offering the host; a file dropped on it and sent
// reaches the host's address, where it is accepted and arrives whole.
TEST_F(JovFilesAndScreen, AFileSentFromTheConferenceWindowArrivesWhole) {
    QTemporaryDir received;
    Peer receiver;
    receiver.start(QStringLiteral(FILEXFER_RECEIVER),
                   {QString::fromStdString(hostAddress_ + ":7100"), received.path(),
                    QStringLiteral("10003"), QString::fromStdString(jovAddress_)});
    ASSERT_TRUE(receiver.waitForLine(QStringLiteral("listening")));

    QByteArray content(3'000'000, '\0');
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = char((i * 7919) >> 5);
    const QString path = QDir(folder_.path()).filePath(QStringLiteral("会议纪要.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    testing::click(window(), testing::centreOf(window(), kSendFileButton));
    QWidget* sending = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sending = windowTitled(QStringLiteral("发送文件"))) != nullptr; }, 10000));
    // The host is on offer, by his name.
    QListWidget* members = sending->findChild<QListWidget*>();
    ASSERT_NE(members, nullptr);
    const auto offered = members->findItems(QStringLiteral("张伟"), Qt::MatchContains);
    ASSERT_EQ(offered.size(), 1);
    offered.front()->setCheckState(Qt::Checked);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPointF centre = QRectF(sending->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sending, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sending, &drop);
    QPushButton* send = nullptr;
    for (QPushButton* button : sending->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("发送")) send = button;
    }
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(send->isEnabled());
    jov::testing::saveScreenshot(*sending, QStringLiteral("jov_send_file_window"));
    send->click();

    const auto done = receiver.waitForLine(QStringLiteral("done"));
    ASSERT_TRUE(done) << receiver.transcript().toStdString();
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(done->endsWith(expected)) << done->toStdString();
    EXPECT_TRUE(done->contains(QStringLiteral("会议纪要.bin"))) << done->toStdString();
}

// A member's shared screen opens a viewer in jov named after him, which closes when he stops;
// jov's own "屏幕取景" starts sharing (its control window) until the user stops it.
TEST_F(JovFilesAndScreen, ScreensAreSharedBothWays) {
    QImage picture(640, 360, QImage::Format_RGB888);
    picture.fill(QColor(30, 90, 160));
    const QString picturePath = QDir(folder_.path()).filePath(QStringLiteral("screen.png"));
    ASSERT_TRUE(picture.save(picturePath));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("JOV_LOCAL_ADDRESS"), QString::fromStdString(hostAddress_));
    Peer sharer;
    sharer.start(QStringLiteral(SCREEN_SHARER),
                 {picturePath, QStringLiteral("10001"), QString::fromStdString(jovAddress_),
                  QStringLiteral("7200"), QStringLiteral("10003")},
                 environment);
    ASSERT_TRUE(sharer.waitForLine(QStringLiteral("control"))) << sharer.transcript().toStdString();

    QWidget* viewer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (viewer = windowTitled(QStringLiteral("张伟 的屏幕共享"))) != nullptr; },
        30000));
    jov::testing::saveScreenshot(*viewer, QStringLiteral("jov_screen_viewer"));
    // The picture shown is the sharer's: its middle has his colour.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = viewer->grab().toImage();
            const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            return std::abs(middle.red() - 30) < 12 && std::abs(middle.green() - 90) < 12 &&
                   std::abs(middle.blue() - 160) < 12;
        },
        30000));

    sharer.process().write("stop\n");
    ASSERT_TRUE(sharer.waitForLine(QStringLiteral("stopped")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return windowTitled(QStringLiteral("张伟 的屏幕共享")) == nullptr; }, 30000));

    testing::click(window(), testing::centreOf(window(), kScreenButton));
    QWidget* control = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (control = windowTitled(QStringLiteral("正在共享屏幕"))) != nullptr; },
        10000));
    QPushButton* stop = control->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    stop->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return windowTitled(QStringLiteral("正在共享屏幕")) == nullptr; }, 10000));
}

}  // namespace
}  // namespace jov::client
