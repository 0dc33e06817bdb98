// The shell dialog: the program's hidden main window. It owns the notification-area icon with
// its menu (show or hide the conference window, help, the meeting-log folder, the message
// manager, the settings, exit) and the About box. Where the desktop has no notification area,
// the same menu opens from the conference window's title strip.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

#include "client/workspace/prompts.h"
#include "client/workspace/ui/conference_wnd.h"
#include "jovmenu/jmenu.h"

namespace jov::client {

// Commands of the tray menu.
enum class ShellCommand : int {
    About = 16,  // the system menu's entry
    Exit = 1035,
    Separator = 1036,
    ShowOrHide = 1037,
    Unused = 1038,
    Offline = 1039,
    ChangeUser = 1040,
    Help = 1041,
    SystemParameters = 1042,
    Settings = 1043,
    History = 1044,
    MessageManager = 1045,
};

inline constexpr const char* kTrayTip = "BriSe,JOV!";
inline constexpr const char* kNoMessagesText = "您现在没有留言信息";

// What the shell reaches outside itself.
struct ShellServices {
    Prompts& prompts;
    std::filesystem::path helpFile;          // the HTML help page
    std::filesystem::path meetingLogFolder;  // "meetlog"
    std::function<void()> userExit;          // the user-requested exit of the program
    // The settings sheet (nothing until it exists) and the message manager (by default the
    // "no messages" notice).
    std::function<void()> runSettings;
    std::function<void()> runMessageManager;
};

class CShellDlg : public QDialog {
    Q_OBJECT

  public:
    CShellDlg(CConferenceWnd& conference, ShellServices services);
    ~CShellDlg() override;

    // Initialisation: the icon, and the tray icon where a notification area exists (otherwise
    // the conference window's hide button minimises and its title strip offers the menu).
    void initialise() { initialise(QSystemTrayIcon::isSystemTrayAvailable()); }
    void initialise(bool withTrayIcon);
    bool hasTrayIcon() const { return tray_ != nullptr; }
    QSystemTrayIcon* trayIcon() { return tray_; }

    // The tray menu as it is shown now: 13 items in table order, the last one "隐藏" while the
    // conference window is visible and "显示" otherwise. Where it stands in for the tray, a
    // separator and the About entry follow.
    std::unique_ptr<jovmenu::JMenu> buildTrayMenu(bool withAbout = false);
    // Shows the tray menu at a screen position and runs the chosen command.
    void showTrayMenu(const QPoint& at);
    void runCommand(int command);
    // The About box (the system menu's entry).
    void showAbout();

    // The end of the program: the conference window is forgotten, the tray icon goes.
    void closeShell();

    void setMenuRunner(MenuRunner runner) { runMenu_ = std::move(runner); }
    // Opens a file or folder with the desktop's program for it; tests watch instead.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // Runs a modal dialog; tests look at it instead.
    void setModalRunner(std::function<void(QDialog&)> runner) { runModal_ = std::move(runner); }

  protected:
    void reject() override {}  // Esc and the cancel button do nothing
    void closeEvent(QCloseEvent* event) override;

  private:
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void showSystemMenu(const QPoint& at);
    void openHelp();
    void openMeetingLog();

    QPointer<CConferenceWnd> conference_;
    ShellServices services_;
    QSystemTrayIcon* tray_ = nullptr;
    MenuRunner runMenu_;
    std::function<bool(const QUrl&)> openUrl_;
    std::function<void(QDialog&)> runModal_;
};

}  // namespace jov::client
