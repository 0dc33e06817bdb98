// The application object: the start-up sequence (single instance, working folders, the login
// dialog, then the hidden shell dialog with the conference window) and the end of the program,
// which every way out reaches: a cancelled login directly, everything else through the core's
// one teardown (the exit button, the tray's exit, the server closing the link, a failed
// keep-alive).
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "client/dialogs/local_settings.h"
#include "client/dialogs/start_log.h"
#include "client/dialogs/ui/message_box_prompts.h"
#include "client/dialogs/ui/shell_dlg.h"
#include "client/dialogs/ui/window_dialogs.h"
#include "client/link/client_session.h"
#include "client/link/linked_engines.h"
#include "client/link/recorder.h"
#include "client/link/recording_switch.h"
#include "client/session/ui/app_paths.h"
#include "client/session/ui/login_dialog.h"
#include "client/session/ui/single_instance.h"
#include "client/workspace/ui/conference_wnd.h"

namespace jov::client {

struct ClientAppSettings {
    AppPaths paths;
    link::SessionSettings session;
    // The event loop ends with the program (tests keep it and look at what is left).
    bool quitWhenEnded = true;
};

class CClientApp : public QObject {
    Q_OBJECT

  public:
    explicit CClientApp(ClientAppSettings settings);
    ~CClientApp() override;

    // The start-up up to the login dialog. False when the program is to end at once: another
    // copy is starting or logging in (nothing is shown then).
    bool InitInstance();
    bool ended() const { return ended_; }

    MessageBoxPrompts& prompts() { return prompts_; }
    WindowDialogs& dialogs() { return dialogs_; }
    link::ClientSession& session() { return *session_; }
    CLoginDlg* loginDialog() { return login_; }
    CConferenceWnd& conferenceWindow() { return *conference_; }
    CShellDlg* shellDialog() { return shell_.get(); }
    LocalSettings& localSettings() { return localSettings_; }
    link::LinkedEngines& engines() { return engines_; }
    const SingleInstance& instanceLock() const { return instance_; }
    const ClientAppSettings& settings() const { return settings_; }

  signals:
    void programEnded();

  private:
    bool pressLogin(const LoginDialogFields& fields);
    void onLoginEnd(LoginEnd how);
    void runSettingsSheet();
    void openConferenceWindow();
    void afterEvent();
    void endProgram();

    ClientAppSettings settings_;
    SingleInstance instance_;
    MessageBoxPrompts prompts_;
    WindowDialogs dialogs_{prompts_};
    std::unique_ptr<CConferenceWnd> conference_;
    SystemClock clock_;
    link::MediaSocketSet sockets_;
    link::LinkedEngines engines_;
    std::unique_ptr<link::ClientSession> session_;
    LocalSettings localSettings_;
    // The meeting's recording: gone before the window and the engines it reports to.
    std::unique_ptr<link::Recorder> recorder_;
    std::unique_ptr<link::RecordingSwitch> recording_;
    QPointer<CLoginDlg> login_;
    LoginSequence::State lastLoginState_ = LoginSequence::State::Editing;
    std::unique_ptr<CShellDlg> shell_;
    StartLog startLog_;
    bool ended_ = false;
    bool speakerMissingTold_ = false, microphoneMissingTold_ = false;
};

}  // namespace jov::client
