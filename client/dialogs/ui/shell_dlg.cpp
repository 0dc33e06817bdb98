// The shell dialog and its tray menu.
#include "client/dialogs/ui/shell_dlg.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>

#include "client/dialogs/ui/about_box.h"
#include "client/workspace/texts.h"

namespace jov::client {

namespace {

// A TrayEntry pairs a command id with its label. A null text appears on the Separator entries and
// on ShowOrHide; ShowOrHide's label is chosen when the menu is built.
struct TrayEntry {
    ShellCommand command;
    const char* text;  // nullptr: a separator
};

// In the order the items are inserted; the last one's text follows the window's visibility.
constexpr TrayEntry kTrayEntries[] = {
    {ShellCommand::Exit, "退出"},
    {ShellCommand::Separator, nullptr},
    {ShellCommand::Help, " 帮助"},
    {ShellCommand::Separator, nullptr},
    {ShellCommand::SystemParameters, "系统参数"},
    {ShellCommand::Settings, "个人设定"},
    {ShellCommand::Separator, nullptr},
    {ShellCommand::History, "历史会议"},
    {ShellCommand::MessageManager, "留言管理"},
    {ShellCommand::Separator, nullptr},
    {ShellCommand::ChangeUser, "更改用户"},
    {ShellCommand::Offline, "下线"},
    {ShellCommand::ShowOrHide, nullptr},
};
// This matches the 13 entries of kTrayEntries. buildTrayMenu passes it to SetTotalItems before
// inserting anything, plus 2 when the separator and About pair are appended.
constexpr int kTrayItemCount = 13;
// These are the ShowOrHide labels. buildTrayMenu takes kHideText while the conference window is
// shown to the user, and kShowText otherwise or when there is no window.
constexpr const char* kShowText = "显示";
constexpr const char* kHideText = "隐藏";
constexpr const char* kAboutText = "关于 JOV(&A)...";
// The shell's own words where the desktop lacks what the shell counts on (a notification area,
// a program that opens pages and folders).
constexpr std::string_view kNoTrayNotice =
    "系统消息：桌面没有通知区域，托盘菜单在标题栏的右键菜单中\r\n";
// These are prefixes for the prompt shown when openUrl_ returns false. The path that could not be
// opened is appended, and the whole text then goes through gbk.
constexpr std::string_view kNoHelpOpener = "没有可以打开帮助页的程序：";
constexpr std::string_view kNoFolderOpener = "没有可以打开文件夹的程序：";
constexpr uint32_t kNoticeGrey = 0x606060;

// The path goes through std::string into QString::fromStdString, which reads it as UTF-8. The
// result becomes a local-file URL for the desktop opener.
QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

}  // namespace

// conference_ is a QPointer, so a conference window destroyed before the shell reads as null in
// every later check. The three runners default to the real desktop opener, the popup menu and
// exec; the setters replace them.
CShellDlg::CShellDlg(CConferenceWnd& conference, ShellServices services)
    : conference_(&conference), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("JOV"));
    openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The tray menu opens with its right edge at the cursor.
    runMenu_ = [](jovmenu::JMenu& menu, const QPoint& at) {
        return menu.TrackPopup(at, Qt::AlignRight);
    };
    runModal_ = [](QDialog& dialog) { dialog.exec(); };
    // An empty message-manager hook is filled with a prompt of kNoMessagesText. runCommand can
    // therefore call runMessageManager without checking it first.
    if (!services_.runMessageManager) {
        services_.runMessageManager = [this] { services_.prompts.tell(gbk(kNoMessagesText)); };
    }
}

// closeShell nulls conference_ and tray_ as it goes, so an earlier explicit call leaves nothing
// for this one to repeat.
CShellDlg::~CShellDlg() {
    closeShell();
}

// Order matters here: the tray icon must exist before the conference branch. That branch decides
// from tray_ whether hiding becomes minimising and whether the no-tray notice goes into the chat.
void CShellDlg::initialise(bool withTrayIcon) {
    const QIcon icon(QStringLiteral(":/jov/jov.png"));
    setWindowIcon(icon);
    if (withTrayIcon) {
        tray_ = new QSystemTrayIcon(icon, this);
        tray_->setToolTip(QString::fromLatin1(kTrayTip));
        connect(tray_, &QSystemTrayIcon::activated, this, &CShellDlg::onTrayActivated);
        tray_->show();
    }
    if (conference_) {
        // Without a tray icon a hidden window could not be brought back, so the hide button
        // minimises instead.
        conference_->setHideMinimises(tray_ == nullptr);
        if (tray_ == nullptr) conference_->appendChat(gbk(kNoTrayNotice), kNoticeGrey, false);
        connect(conference_, &CConferenceWnd::systemMenuRequested, this,
                &CShellDlg::showSystemMenu);
    }
}

// Disconnecting stops systemMenuRequested from reaching this dialog after the shell has ended. The
// icon is hidden before it is deleted.
void CShellDlg::closeShell() {
    if (conference_) disconnect(conference_, nullptr, this, nullptr);
    conference_ = nullptr;
    if (tray_ != nullptr) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
}

// Ignoring every close request keeps the hidden main window alive, whatever sends the request.
void CShellDlg::closeEvent(QCloseEvent* event) {
    event->ignore();  // never shown; the program ends through the teardown
}

// Every item gets the same icon and uses its command's number as the item id. TrackPopup's return
// value can therefore go straight to runCommand. The window's visibility is read once, at build
// time.
std::unique_ptr<jovmenu::JMenu> CShellDlg::buildTrayMenu(bool withAbout) {
    auto menu = std::make_unique<jovmenu::JMenu>();
    // The two extra slots are the separator and the About item inserted after the table.
    menu->SetTotalItems(kTrayItemCount + (withAbout ? 2 : 0));
    menu->SetMenuBitmap(QPixmap(QStringLiteral(":/jov/menu_side_tray.png")));
    menu->SetBitmapDimension(QSize(20, 239));
    menu->SetExtensionColor(0x0A0A0A);
    const QIcon icon(QStringLiteral(":/jov/menu_item.png"));
    // With no conference window, ShowOrHide reads 显示.
    const bool visible = conference_ && conference_->shownToUser();
    for (const TrayEntry& entry : kTrayEntries) {
        jovmenu::JMenuItemData item;
        item.SetItemIcon(icon);
        // Separators are inserted under the Separator id. If one is ever returned, it reaches
        // runCommand's no-op case.
        if (entry.command == ShellCommand::Separator) {
            item.SetSeperator(1);
        } else if (entry.command == ShellCommand::ShowOrHide) {
            item.SetItemText(QString::fromUtf8(visible ? kHideText : kShowText));
        } else {
            item.SetItemText(QString::fromUtf8(entry.text));
        }
        menu->InsertOwnerDrawnMenuItem(static_cast<int>(entry.command), item, 1);
    }
    if (withAbout) {
        jovmenu::JMenuItemData separator, about;
        separator.SetSeperator(1);
        about.SetItemIcon(icon);
        about.SetItemText(QString::fromUtf8(kAboutText));
        menu->InsertOwnerDrawnMenuItem(static_cast<int>(ShellCommand::Separator), separator, 1);
        menu->InsertOwnerDrawnMenuItem(static_cast<int>(ShellCommand::About), about, 1);
    }
    return menu;
}

// A fresh menu is built on each call, so the ShowOrHide text matches the moment of opening. The
// menu is destroyed when this returns.
void CShellDlg::showTrayMenu(const QPoint& at) {
    const auto menu = buildTrayMenu();
    const int chosen = runMenu_(*menu, at);
    // Zero means the menu was dismissed with nothing chosen.
    if (chosen != 0) runCommand(chosen);
}

// This is reached through the conference window's systemMenuRequested signal, connected in
// initialise.
void CShellDlg::showSystemMenu(const QPoint& at) {
    if (tray_ == nullptr) {
        // No notification area: the tray's menu is offered here, so nothing is out of reach.
        const auto menu = buildTrayMenu(true);
        const int chosen = runMenu_(*menu, at);
        if (chosen != 0) runCommand(chosen);
        return;
    }
    // With a tray icon present, the title strip offers only About, through a plain QMenu. A
    // dismissed QMenu returns null, which never equals about.
    QMenu menu;
    QAction* about = menu.addAction(QString::fromUtf8(kAboutText));
    if (menu.exec(at) == about) showAbout();
}

// A click (Trigger) toggles the window directly, and a context click opens the tray menu at the
// cursor. Every other activation reason is ignored.
void CShellDlg::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
        runCommand(static_cast<int>(ShellCommand::ShowOrHide));
    } else if (reason == QSystemTrayIcon::Context) {
        showTrayMenu(QCursor::pos());
    }
}

// The int is a menu item id. SystemParameters, ChangeUser, Offline, Unused and Separator do
// nothing. Exit and Settings run only when their hooks were supplied.
void CShellDlg::runCommand(int command) {
    switch (static_cast<ShellCommand>(command)) {
        case ShellCommand::About:
            showAbout();
            break;
        case ShellCommand::Exit:
            if (services_.userExit) services_.userExit();
            break;
        case ShellCommand::ShowOrHide:
            if (conference_) conference_->toggleShown();
            break;
        case ShellCommand::Help:
            openHelp();
            break;
        case ShellCommand::Settings:
            if (services_.runSettings) services_.runSettings();
            break;
        case ShellCommand::History:
            openMeetingLog();
            break;
        case ShellCommand::MessageManager:
            services_.runMessageManager();
            break;
        case ShellCommand::SystemParameters:
        case ShellCommand::ChangeUser:
        case ShellCommand::Offline:
        case ShellCommand::Unused:
        case ShellCommand::Separator:
            break;
    }
}

void CShellDlg::openHelp() {
    // A missing page is not reported; the program goes on.
    if (!std::filesystem::is_regular_file(services_.helpFile)) return;
    // The path is reported only when the page exists and no program would open it.
    if (!openUrl_(fileUrl(services_.helpFile))) {
        services_.prompts.tell(gbk(std::string(kNoHelpOpener) + services_.helpFile.string()));
    }
}

void CShellDlg::openMeetingLog() {
    std::error_code ignored;
    // Creating the folder first, with errors ignored, gives the opener something to show even
    // before any meeting is logged. If creation fails, the open is still tried and its failure
    // reported.
    std::filesystem::create_directories(services_.meetingLogFolder, ignored);
    if (!openUrl_(fileUrl(services_.meetingLogFolder))) {
        services_.prompts.tell(
            gbk(std::string(kNoFolderOpener) + services_.meetingLogFolder.string()));
    }
}

// The About box lives on the stack for as long as runModal_ runs. By default that is exec, which
// blocks until the box is closed.
void CShellDlg::showAbout() {
    CAboutDlg about;
    runModal_(about);
}

}  // namespace jov::client
