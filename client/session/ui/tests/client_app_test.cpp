// The program from start-up to its end over real loopback sockets, against a server that is a
// script of exact bytes: a refused login and its retry question, the time-out, the conference
// window after login, and the teardown when the server closes the link or the user exits.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "client/session/protocol/protocol.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/tests/scripted_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/text/gbk.h"
#include "platform/version/version.h"

namespace jov::client {
namespace {

using testing::G;

std::string serverText(const protocol::ServerCommandBody& command) {
    return protocol::formatServerCommand(command);
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct AppFixture {
    explicit AppFixture(double timerScale = 1.0) {
        const std::filesystem::path root = folder.path().toStdString();
        const ClientAppSettings settings =
            testing::testAppSettings(root, server.port(), server.port(), timerScale);
        app = std::make_unique<CClientApp>(settings);
        app->prompts().setAnswerer([this](const ShownPrompt& prompt) {
            shown.push_back(prompt);
            if (answers.empty()) {
                return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes
                                                              : PromptAnswer::Ok;
            }
            const PromptAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    // Types the number and password and presses "登录"; waits for the login command.
    void pressLogin(const char* number, const char* password, int connection) {
        CLoginDlg* dialog = app->loginDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->numberField().setText(QString::fromLatin1(number));
        dialog->passwordField().setText(QString::fromLatin1(password));
        QTest::mouseClick(&dialog->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(server.waitForBytes(connection, 42)) << "no login command";
    }
    std::string loginCommand(int32_t number, const char* password) const {
        return protocol::login(number, password, ownLanAddress(link::localIpv4Addresses()))
            .wireBytes();
    }
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const ShownPrompt& prompt : shown) out.push_back(prompt.text);
        return out;
    }
    bool waitForEnd() {
        return QTest::qWaitFor([&] { return app->ended(); }, 20000);
    }
    // Logged in as 10003 李娜 with the conference window open.
    void logIn() {
        ASSERT_TRUE(app->InitInstance());
        pressLogin("10003", "demo", 1);
        server.send(serverText(protocol::LoginAccepted{G("李娜"), 0}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->conferenceWindow().isVisible(); }, 20000));
    }

    QTemporaryDir folder;
    testing::ScriptedServer server;
    std::unique_ptr<CClientApp> app;
    std::vector<ShownPrompt> shown;
    std::deque<PromptAnswer> answers;
};

TEST(ClientApp, WrongPasswordAskedToRetryThenTheLoginOpensTheConferenceWindow) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance());
    EXPECT_TRUE(f.app->instanceLock().held());
    EXPECT_TRUE(std::filesystem::is_directory(f.app->settings().paths.messageBoardDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(f.app->settings().paths.meetingLogDirectory()));
    ASSERT_NE(f.app->loginDialog(), nullptr);
    EXPECT_TRUE(f.app->loginDialog()->isVisible());

    f.pressLogin("10003", "wrong", 1);
    EXPECT_EQ(f.server.received(1), f.loginCommand(10003, "wrong"));
    f.app->loginDialog()->passwordField().setFocus();
    f.server.send("12");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.shown.empty(); }, 20000));
    EXPECT_EQ(f.shown[0].text, QStringLiteral("用户ID或密码有误，继续尝试吗?"));
    EXPECT_EQ(f.shown[0].caption, QStringLiteral("JOV"));
    EXPECT_EQ(f.shown[0].buttons, PromptButtons::YesNo);
    // Back to editing with the focus on the user number.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.app->session().login().state() == LoginSequence::State::Editing; }));
    EXPECT_EQ(f.app->loginDialog()->focusWidget(), &f.app->loginDialog()->numberField());

    // Yes: the link was closed, the dialog edits again; the second try is a new connection.
    f.pressLogin("10003", "demo", 2);
    EXPECT_EQ(f.server.received(2), f.loginCommand(10003, "demo"));
    f.server.send(serverText(protocol::LoginAccepted{G("李娜"), 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.app->conferenceWindow().isVisible(); }, 20000));
    EXPECT_EQ(f.app->loginDialog(), nullptr);
    EXPECT_FALSE(f.app->instanceLock().held());
    ASSERT_NE(f.app->shellDialog(), nullptr);
    EXPECT_FALSE(f.app->shellDialog()->isVisible());

    // The conference window asked for the online users; what the server tells shows up.
    ASSERT_TRUE(f.server.waitForBytes(2, 42 + 5));
    EXPECT_EQ(f.server.received(2).substr(42, 5), std::string("21/ 1"));
    f.server.send(serverText(
        protocol::OnlineUsers{{{"10003", G("李娜"), 65, 52}, {"10001", G("张伟"), 65, 52}}}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.app->conferenceWindow().onlineUserList().rowCount() == 2; }, 20000));
    EXPECT_EQ(f.app->conferenceWindow().onlineUserList().cell(1, 1), QStringLiteral("张伟"));
    EXPECT_EQ(f.app->conferenceWindow().meetingTitle(), G("未在会议中"));
    EXPECT_EQ(f.app->conferenceWindow().videoLabel(0), G("李娜"));
    EXPECT_EQ(f.app->conferenceWindow().currentListTab(), ListTab::Members);
    // Without a camera the window says so once as it starts.
    EXPECT_EQ(f.texts(), (std::vector<QString>{QStringLiteral("用户ID或密码有误，继续尝试吗?"),
                                               QStringLiteral("没有视频设备，请检查")}));

    // The start line went into the start log.
    const std::string log = fileText(f.app->settings().paths.startLogFile());
    EXPECT_TRUE(log.starts_with("today is ")) << log;
    EXPECT_TRUE(log.ends_with("\r\n"));
    EXPECT_EQ(log.size(), std::string("today is 2003:03:05:09:07:02\r\n").size());
    EXPECT_FALSE(f.app->ended());
}

// A speaker or microphone that does not open is said in the chat area, once each.
TEST(ClientApp, SoundDevicesThatDoNotOpenAreSaidInTheWindow) {
    AppFixture f;
    qputenv("JOV_AUDIO_OUTPUT", "wav:/nonexistent/heard.wav");
    qputenv("JOV_AUDIO_INPUT", "wav:/nonexistent/spoken.wav");
    f.logIn();
    qputenv("JOV_AUDIO_OUTPUT", "null");
    qputenv("JOV_AUDIO_INPUT", "null");
    const QString chat = f.app->conferenceWindow().chatView().toPlainText();
    EXPECT_EQ(chat.count(QStringLiteral("系统消息：扬声器无法打开，您听不到其他成员")), 1)
        << chat.toStdString();
    EXPECT_EQ(chat.count(QStringLiteral("系统消息：麦克风无法打开，其他成员听不到您")), 1)
        << chat.toStdString();
}

// The volume sliders set the speaker's and the microphone's volume: the start is the level as
// it is, the far left silence, the far right a quarter louder.
TEST(ClientApp, TheVolumeSlidersSetTheVolumes) {
    AppFixture f;
    f.logIn();
    using Device = link::LinkedEngines::SoundDevice;
    EXPECT_EQ(f.app->engines().volume(Device::Speaker), 100u);
    f.app->conferenceWindow().speakerSlider().setValue(40);
    f.app->conferenceWindow().microphoneSlider().setValue(100);
    EXPECT_EQ(f.app->engines().volume(Device::Speaker), 50u);
    EXPECT_EQ(f.app->engines().volume(Device::Microphone), 125u);
    f.app->conferenceWindow().speakerSlider().setValue(0);
    EXPECT_EQ(f.app->engines().volume(Device::Speaker), 0u);
}

// A box that a dialog asks for opens above that dialog, owned by it, with the keyboard focus,
// and offers no maximise button: "请输入会议名称" over the create-meeting dialog.
TEST(ClientApp, ABoxOpensAboveTheDialogThatAskedAndTakesTheFocus) {
    AppFixture f(0.1);
    f.logIn();
    const int create = static_cast<int>(SkinButton::CreateMeeting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.app->conferenceWindow().buttonEnabled(create); }));
    f.app->prompts().setAnswerer({});  // real boxes from here on
    QWidget* dialog = nullptr;         // compared only: it is gone when the test looks
    QWidget* boxOwner = nullptr;
    QString boxText;
    bool boxActive = false, boxMaximises = true, done = false;
    int polls = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || done) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Activation may take an event or two.
            if (!box->isActiveWindow() && ++polls < 50) return;
            boxOwner = box->parentWidget();
            boxText = box->text();
            boxActive = box->isActiveWindow() && box->focusWidget() != nullptr;
            boxMaximises = box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
            box->accept();
            return;
        }
        if (!dialog) {
            dialog = modal;
            for (auto* button : modal->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("创建会议")) {
                    // From the dialog's own loop, so that the box's loop runs inside it.
                    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
                }
            }
        } else if (boxOwner != nullptr) {
            done = true;
            modal->close();
        }
    });
    watcher.start(20);
    CConferenceWnd& window = f.app->conferenceWindow();
    testing::click(window, testing::centreOf(window, create));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(boxText, QStringLiteral("请输入会议名称"));
    EXPECT_EQ(boxOwner, dialog);
    EXPECT_TRUE(boxActive);
    EXPECT_FALSE(boxMaximises);
}

TEST(ClientApp, IdInUseAnsweredNoEndsTheProgramWithoutTeardown) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance());
    f.answers = {PromptAnswer::No};
    f.pressLogin("10003", "demo", 1);
    f.server.send("13");
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.texts(), std::vector<QString>{QStringLiteral("本ID号正在使用中，继续尝试吗?")});
    EXPECT_EQ(f.app->shellDialog(), nullptr);
    EXPECT_FALSE(f.app->conferenceWindow().isVisible());
    EXPECT_FALSE(f.app->instanceLock().held());
}

TEST(ClientApp, ALoginWithoutAnswerTimesOut) {
    AppFixture f(0.01);  // ticks of 10 ms
    ASSERT_TRUE(f.app->InitInstance());
    f.pressLogin("10003", "demo", 1);
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.texts(), std::vector<QString>{QStringLiteral("连接超时，请稍侯再连")});
    EXPECT_EQ(f.app->session().login().timeoutCounter(), 31);
    EXPECT_EQ(f.app->shellDialog(), nullptr);
}

TEST(ClientApp, CancelEndsTheProgramAtOnce) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance());
    QTest::mouseClick(&f.app->loginDialog()->exitButton(), Qt::LeftButton);
    EXPECT_TRUE(f.app->ended());
    EXPECT_TRUE(f.shown.empty());
    EXPECT_EQ(f.server.connections(), 0);
}

TEST(ClientApp, TheServerClosingTheLinkTearsDownWithTheMessage) {
    AppFixture f;
    f.logIn();
    f.shown.clear();
    QSignalSpy ended(f.app.get(), &CClientApp::programEnded);
    f.server.closeNewest();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.texts(), std::vector<QString>{QStringLiteral("您已与服务器断开连接,请重新连接")});
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(f.app->conferenceWindow().isVisible());
    EXPECT_FALSE(f.app->session().link().connected());
    EXPECT_FALSE(f.app->shellDialog()->hasTrayIcon());
}

TEST(ClientApp, TheExitButtonAndTheTraysExitTearDownWithTheMessage) {
    for (const bool fromTray : {false, true}) {
        AppFixture f;
        f.logIn();
        f.shown.clear();
        if (fromTray) {
            f.app->shellDialog()->runCommand(static_cast<int>(ShellCommand::Exit));
        } else {
            testing::click(f.app->conferenceWindow(),
                           testing::centreOf(f.app->conferenceWindow(), 33));
        }
        ASSERT_TRUE(f.waitForEnd());
        EXPECT_EQ(f.texts(),
                  std::vector<QString>{QStringLiteral("您已与服务器断开连接,请重新连接")});
        // The server sees the connection go.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.app->session().link().connected(); }));
    }
}

TEST(ClientApp, OnlyOneCopyStartsOrLogsInAtATime) {
    AppFixture first;
    ASSERT_TRUE(first.app->InitInstance());
    {
        AppFixture second;
        auto paths = first.app->settings().paths;
        ClientAppSettings settings = second.app->settings();
        settings.paths.runtimeDirectory = paths.runtimeDirectory;
        CClientApp copy(settings);
        EXPECT_FALSE(copy.InitInstance());
        EXPECT_EQ(copy.loginDialog(), nullptr);
    }
    QTest::mouseClick(&first.app->loginDialog()->exitButton(), Qt::LeftButton);
    ASSERT_TRUE(first.app->ended());
    ClientAppSettings settings = first.app->settings();
    CClientApp later(settings);
    EXPECT_TRUE(later.InitInstance());
}

}  // namespace
}  // namespace jov::client

namespace jov::client {
namespace {

// The program itself: a second copy started while the first one shows its login dialog ends at
// once, with status 0.
TEST(JovProgram, ASecondCopyEndsSilentlyWhileTheFirstShowsItsLoginDialog) {
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    QDir().mkpath(folder.filePath(QStringLiteral("run")));
    QFile::setPermissions(folder.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);  // as the desktop makes it
    const QString lock = folder.filePath(QStringLiteral("run/jov-single-instance.lock"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(JOV_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lock); }, 20000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(JOV_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("data/jov/meetlog"))));

    first.kill();
    first.waitForFinished();
}

// Without a desktop jov says so and ends with status 1; --help and --version work anywhere, and
// a bad option is refused before Qt starts.
TEST(JovProgram, ItsCommandLineIsAnsweredWithoutADisplay) {
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        bare.remove(QString::fromLatin1(name));
    }
    struct Case {
        QStringList arguments;
        int status;
        const char* output;  // the start of what it prints (stdout and stderr together)
    };
    const std::string versionLine = std::string("jov ") + jov::kBuildVersion + "\n";
    const Case cases[] = {
        {{}, 1, "jov: needs a graphical desktop: DISPLAY or WAYLAND_DISPLAY\n"},
        {{QStringLiteral("--help")}, 0, "usage: jov [options]"},
        {{QStringLiteral("--version")}, 0, versionLine.c_str()},
        {{QStringLiteral("--server-port=7100"), QStringLiteral("-h")}, 0, "usage: jov"},
        {{QStringLiteral("--udp-port"), QStringLiteral("0")}, 2, "jov: --udp-port needs a port"},
        {{QStringLiteral("--colour")}, 2, "jov: unknown option --colour"},
        {{QStringLiteral("--address=127.0.0.2"), QStringLiteral("--help")}, 0, "usage: jov"},
        {{QStringLiteral("--address"), QStringLiteral("localhost")},
         2,
         "jov: --address needs a dotted IPv4 address"},
    };
    for (const Case& c : cases) {
        QProcess jov;
        jov.setProcessEnvironment(bare);
        jov.setProcessChannelMode(QProcess::MergedChannels);
        jov.start(QStringLiteral(JOV_PROGRAM), c.arguments);
        ASSERT_TRUE(jov.waitForFinished(20000));
        const QByteArray printed = jov.readAll();
        EXPECT_EQ(jov.exitStatus(), QProcess::NormalExit) << printed.constData();
        EXPECT_EQ(jov.exitCode(), c.status) << printed.constData();
        EXPECT_TRUE(printed.startsWith(c.output)) << printed.constData();
    }
}

}  // namespace
}  // namespace jov::client
