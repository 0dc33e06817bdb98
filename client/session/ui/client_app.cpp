// The application object's start-up and end.
#include "client/session/ui/client_app.h"

#include <QAbstractSlider>
#include <QCoreApplication>

#include <cstdio>
#include <utility>

#include "client/dialogs/ui/settings_sheet.h"

#include "client/link/file_transfer_binding.h"
#include "client/link/recorder_binding.h"
#include "client/link/screen_sharing_binding.h"
#include "client/link/speech_engine_binding.h"
#include "client/link/video_engine_binding.h"
#include "client/workspace/texts.h"
#include "platform/camera/camera.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

void reportOnStderr(const std::string& problem) {
    std::fprintf(stderr, "jov: %s\n", problem.c_str());
}

// Both engines and both components are loaded at start; one that cannot be is said once and
// left out.
link::EngineBindings windowClientEngines() {
    link::EngineBindings bindings;
    bindings.speech = link::bindSpeechEngine(reportOnStderr);
    bindings.video = link::bindVideoEngine(reportOnStderr);
    bindings.fileTransfer = link::bindFileTransfer(reportOnStderr);
    bindings.screenSharing = link::bindScreenSharing(reportOnStderr);
    return bindings;
}

}  // namespace

CClientApp::CClientApp(ClientAppSettings settings)
    : settings_(std::move(settings)),
      instance_(settings_.paths.instanceLockFile()),
      conference_(std::make_unique<CConferenceWnd>()),
      engines_(sockets_, windowClientEngines()) {
    session_ = std::make_unique<link::ClientSession>(
        link::ShellParts{*conference_, prompts_, dialogs_, engines_, clock_, sockets_},
        settings_.session);
    conference_->attach(session_->core());
    ClientCore& core = session_->core();
    dialogs_.attachQueues(core.applications(), core.invitations());
    dialogs_.attachBoard(
        BoardParts{core.archive(), core.session(), session_->link(), clock_, core.readMessages(),
                   core.unreadNotices(), [this] { return session_->notificationWindow(); },
                   [this](NotificationWindow* window) { session_->setNotificationWindow(window); },
                   session_->loginWindow()});
    prompts_.setOwner(conference_.get());
    engines_.setOnRefused(reportOnStderr);
    // The volume sliders set the speaker's and the microphone's volume, the start position
    // being the level as it is; the engine keeps them for the run.
    for (const auto device : {link::LinkedEngines::SoundDevice::Speaker,
                              link::LinkedEngines::SoundDevice::Microphone}) {
        QAbstractSlider& slider = device == link::LinkedEngines::SoundDevice::Speaker
                                      ? conference_->speakerSlider()
                                      : conference_->microphoneSlider();
        QObject::connect(&slider, &QAbstractSlider::valueChanged, conference_.get(),
                         [this, device](int value) {
                             engines_.setVolume(device, static_cast<unsigned>(value) * 100 /
                                                            CConferenceWnd::kVolumeSliderStart);
                         });
    }
    // A sound device that does not open is said once in the chat area, not only on stderr.
    engines_.setOnSoundDeviceMissing([this](link::LinkedEngines::SoundDevice device) {
        const bool speaker = device == link::LinkedEngines::SoundDevice::Speaker;
        if (std::exchange(speaker ? speakerMissingTold_ : microphoneMissingTold_, true)) return;
        session_->core().chat().AppendSystemText(
            gbk(speaker ? texts::kNoSpeaker : texts::kNoMicrophone));
    });
    // The speaker button mutes what the speaker plays, not only its look.
    conference_->painter().setVolumeObserver([this](paintkit::VolumeChannel channel, bool muted) {
        if (channel == paintkit::VolumeChannel::Speaker) engines_.muteSpeaker(muted);
    });
    // The meeting's recording, in the meeting-log folder while the meeting's video runs and the
    // user's setting (the window's bottom strip) is on. A recording that ends by itself (its
    // file reached the cap) turns the setting off.
    recorder_ = link::bindRecorder(reportOnStderr);
    recording_ = std::make_unique<link::RecordingSwitch>(
        *recorder_, settings_.paths.meetingLogDirectory().string(),
        [this](std::function<void()> work) {
            QMetaObject::invokeMethod(conference_.get(), std::move(work), Qt::QueuedConnection);
        },
        [this](bool recording) {
            conference_->recordingStrip().showRecording(recording);
            if (!recording_->wanted()) {
                conference_->recordingStrip().showWanted(false);
                localSettings_.storeRecordMeetings(false);
            }
        });
    QObject::connect(&conference_->recordingStrip(), &RecordingStrip::wantedChanged,
                     conference_.get(),
                     [this](bool wanted) { localSettings_.storeRecordMeetings(wanted); });
    engines_.setOnMeetingVideo([this](bool running) { recording_->setMeetingMedia(running); });
    localSettings_.setOnRecordingChanged([this](bool record) { recording_->setWanted(record); });
    // The settings take effect in the core: the own chat lines' colour, and the frame rate
    // for the video engine.
    localSettings_.setEffects(
        {[this](uint32_t colour) { session_->core().chat().setOwnColour(colour); },
         [this](int framesPerSecond) {
             session_->core().media().changeFrameRate(framesPerSecond);
         }});
    session_->setOnLoginEnd([this](LoginEnd how) { onLoginEnd(how); });
    session_->setOnEndProgram([this] { endProgram(); });
    session_->setAfterEvent([this] { afterEvent(); });
}

CClientApp::~CClientApp() {
    // The read-message windows work on the core: they go before it.
    dialogs_.closeReadWindows();
    if (login_) delete login_;
    shell_.reset();
}

bool CClientApp::InitInstance() {
    if (!instance_.acquire()) return false;  // silently: another copy is starting
    createWorkingDirectories(settings_.paths);
    // Open before the login completes: a message read from the login's notice is archived
    // and its writer listed.
    session_->core().archive().open(settings_.paths.messageBoardDirectory());
    login_ = new CLoginDlg(
        LoginDialogActions{[this](const LoginDialogFields& fields) { return pressLogin(fields); },
                           [this] { session_->login().cancel(); }});
    login_->show();
    login_->activateWindow();
    return true;
}

bool CClientApp::pressLogin(const LoginDialogFields& fields) {
    LoginSequence& login = session_->login();
    const bool pressed =
        login.press(LoginFields{fields.userNumber, fields.password, fields.serverAddress});
    lastLoginState_ = login.state();
    // Only refused checks leave the dialog editing without a connection under way.
    return pressed || login.state() != LoginSequence::State::Editing;
}

void CClientApp::afterEvent() {
    if (!login_) return;
    const LoginSequence::State state = session_->login().state();
    // Back to editing after a retry question: the user number has the focus.
    if (state == LoginSequence::State::Editing && lastLoginState_ != state) login_->editAgain();
    lastLoginState_ = state;
}

void CClientApp::onLoginEnd(LoginEnd how) {
    // The lock is held only while starting and logging in.
    instance_.release();
    if (login_) {
        login_->hide();
        login_->deleteLater();
        login_ = nullptr;
    }
    if (how != LoginEnd::Ok) {
        endProgram();  // no teardown: nothing was started
        return;
    }
    shell_ = std::make_unique<CShellDlg>(
        *conference_,
        ShellServices{prompts_, settings_.paths.helpFile.value_or(std::filesystem::path()),
                      settings_.paths.meetingLogDirectory(),
                      [this] { session_->core().userExit(); }, [this] { runSettingsSheet(); },
                      [this] { dialogs_.runMessageManager(); }});
    openConferenceWindow();
    shell_->initialise();
}

void CClientApp::runSettingsSheet() {
    CSet sheet(localSettings_, prompts_);
    sheet.exec();
}

void CClientApp::openConferenceWindow() {
    conference_->setUp(settings_.paths.skinsDirectory.value_or(std::filesystem::path()));
    conference_->show();
    // The panes show video: the core counts the capture drivers at its start-up.
    engines_.setVideoDrawing(
        link::VideoDrawing{conference_->videoWindow(), camera::countCaptureDrivers()});
    session_->startConferenceWindow();
    const SessionState& own = session_->core().session();
    conference_->setBanner(gbk("当前用户：") + std::string(text::trimSpaces(own.ownName)) + " (" +
                           std::string(text::trimSpaces(own.ownId)) + ")");
    conference_->selectStartTabs();
    writeStartLine(startLog_, settings_.paths.startLogFile(), localNow(), prompts_);
}

void CClientApp::endProgram() {
    if (ended_) return;
    ended_ = true;
    dialogs_.closeReadWindows();
    session_->core().archive().close();
    recording_->setMeetingMedia(false);  // the file finished before the program goes
    engines_.closeDevices();
    conference_->hide();
    if (shell_) shell_->closeShell();
    if (login_) login_->hide();
    emit programEnded();
    if (settings_.quitWhenEnded) QCoreApplication::quit();
}

}  // namespace jov::client
