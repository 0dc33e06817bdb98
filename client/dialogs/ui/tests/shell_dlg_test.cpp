// The shell dialog offscreen: the tray menu's entries in order with the last one following the
// conference window's visibility, its commands, and the fallback without a notification area.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

#include "client/dialogs/ui/about_box.h"
#include "client/dialogs/ui/shell_dlg.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jov::client {
namespace {

using namespace testing;

// Opens the conference window first, then builds the shell on it. The help page and the log folder
// live in a temporary folder, URL opening is recorded, and exit and settings are counted.
struct ShellFixture {
    explicit ShellFixture(bool withTray = true) {
        w.open();
        // Only the paths are set here; the help file does not exist until a test writes it.
        help = std::filesystem::path(folder.path().toStdString()) / "jov.html";
        meetlog = std::filesystem::path(folder.path().toStdString()) / "meetlog";
        // Declared after w and folder, so the shell is destroyed before the window and the folder
        // it refers to.
        shell = std::make_unique<CShellDlg>(
            w.window, ShellServices{w.prompts, help, meetlog, [this] { ++exits; },
                                    [this] { ++settings; }, nullptr});
        // Records every URL and reports it as opened; one test swaps in an opener that fails.
        shell->setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        shell->initialise(withTray);
    }

    // A fresh menu is built on each call, so its last entry reflects the window's visibility now.
    // Separators are written as "-".
    std::vector<QString> menuTexts() {
        const auto menu = shell->buildTrayMenu();
        std::vector<QString> texts;
        for (const QAction* action : menu->actions()) {
            texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }

    WindowCore w;
    QTemporaryDir folder;
    std::filesystem::path help, meetlog;
    std::unique_ptr<CShellDlg> shell;
    std::vector<QUrl> opened;
    int exits = 0, settings = 0;
};

// The tray menu's 13 entries in order, the last one reading "隐藏" or "显示" after the window's state,
// and the same toggle through a left click on the icon.
TEST(ShellDialog, TrayMenuInTableOrderWithTheLastEntryFollowingVisibility) {
    ShellFixture f;
    const std::vector<QString> visible = {
        QStringLiteral("退出"), QStringLiteral("-"),        QStringLiteral(" 帮助"),
        QStringLiteral("-"),    QStringLiteral("系统参数"), QStringLiteral("个人设定"),
        QStringLiteral("-"),    QStringLiteral("历史会议"), QStringLiteral("留言管理"),
        QStringLiteral("-"),    QStringLiteral("更改用户"), QStringLiteral("下线"),
        QStringLiteral("隐藏")};
    EXPECT_EQ(f.menuTexts(), visible);

    // Choosing the last entry hides the window; the entry then reads "显示" and shows it again.
    std::vector<int> choices = {1037, 1037};
    // Stands in for the popup: each call takes the next queued command, 1037 both times. The first
    // call hides the window, the second shows it again.
    f.shell->setMenuRunner([&](jovmenu::JMenu& menu, const QPoint&) {
        const auto actions = menu.actions();
        EXPECT_EQ(actions.size(), 13);
        const int chosen = choices.front();
        choices.erase(choices.begin());
        return chosen;
    });
    f.shell->showTrayMenu(QPoint(10, 10));
    EXPECT_FALSE(f.w.window.isVisible());
    EXPECT_EQ(f.menuTexts().back(), QStringLiteral("显示"));
    f.shell->showTrayMenu(QPoint(10, 10));
    EXPECT_TRUE(f.w.window.isVisible());
    EXPECT_EQ(f.menuTexts().back(), QStringLiteral("隐藏"));

    // A left click on the icon toggles the same way.
    ASSERT_TRUE(f.shell->hasTrayIcon());
    // The icon carries the tooltip "BriSe,JOV!".
    EXPECT_EQ(f.shell->trayIcon()->toolTip(), QStringLiteral("BriSe,JOV!"));
    // A Trigger activation is a left click; it toggles like the menu's last entry.
    emit f.shell->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(f.w.window.isVisible());
    emit f.shell->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(f.w.window.isVisible());

    // Showing a minimised window restores it.
    f.w.window.hide();
    // Minimised and then hidden, so 1037 must both show the window and restore it from minimised.
    f.w.window.showMinimized();
    f.w.window.hide();
    f.shell->runCommand(1037);
    EXPECT_TRUE(f.w.window.isVisible());
    EXPECT_FALSE(f.w.window.isMinimized());
}

// 1041 opens the help page only when it exists and 1044 opens the log folder, creating it. The
// listed unused commands do nothing, and failed openings are reported.
TEST(ShellDialog, CommandsOpenHelpAndTheLogFolderAndTheUnusedOnesDoNothing) {
    ShellFixture f;
    f.shell->runCommand(1041);  // no help page: nothing happens
    EXPECT_TRUE(f.opened.empty());
    // With the help page written, 1041 now opens it.
    std::ofstream(f.help) << "<html></html>";
    f.shell->runCommand(1041);
    f.shell->runCommand(1044);
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[0], QUrl::fromLocalFile(QString::fromStdString(f.help.string())));
    EXPECT_EQ(f.opened[1], QUrl::fromLocalFile(QString::fromStdString(f.meetlog.string())));
    // Opening the log folder creates it first.
    EXPECT_TRUE(std::filesystem::is_directory(f.meetlog));

    // None of these commands opens anything, prompts or calls the exit or settings callback.
    for (int command : {1036, 1038, 1039, 1040, 1042}) f.shell->runCommand(command);
    EXPECT_EQ(f.opened.size(), 2u);
    EXPECT_TRUE(f.w.prompts.shown.empty());
    EXPECT_EQ(f.exits + f.settings, 0);

    // 1045 with no stored messages shows one prompt instead of the manager.
    f.shell->runCommand(1045);
    EXPECT_EQ(f.w.prompts.texts(), std::vector<std::string>{G("您现在没有留言信息")});
    // A desktop without a program to open them says so instead of doing nothing.
    f.shell->setUrlOpener([](const QUrl&) { return false; });
    // With an opener that fails, both commands prompt with the path they could not open; these
    // become the second and third prompts.
    f.shell->runCommand(1041);
    f.shell->runCommand(1044);
    ASSERT_EQ(f.w.prompts.texts().size(), 3u);
    EXPECT_EQ(f.w.prompts.texts()[1], G("没有可以打开帮助页的程序：" + f.help.string()));
    EXPECT_EQ(f.w.prompts.texts()[2], G("没有可以打开文件夹的程序：" + f.meetlog.string()));
    // 1043 calls the settings callback and 1035 the exit callback, once each.
    f.shell->runCommand(1043);
    EXPECT_EQ(f.settings, 1);
    f.shell->runCommand(1035);
    EXPECT_EQ(f.exits, 1);
}

// Without a tray, the title bar's context menu carries the tray entries plus About. Hiding then
// means minimising.
TEST(ShellDialog, WithoutANotificationAreaTheWindowMinimisesAndItsTitleOffersTheMenu) {
    ShellFixture f(false);
    ASSERT_FALSE(f.shell->hasTrayIcon());
    // Said once, where the tray menu went.
    EXPECT_EQ(
        f.w.window.chatView().toPlainText().count(QStringLiteral("托盘菜单在标题栏的右键菜单中")),
        1);
    int menus = 0;
    int about = 0;
    // The modal runner replaces the dialog's own run and counts how often About is shown.
    f.shell->setModalRunner([&](QDialog&) { ++about; });
    f.shell->setMenuRunner([&](jovmenu::JMenu& menu, const QPoint&) {
        // The tray's 13 entries, then a separator and the About entry.
        const auto actions = menu.actions();
        EXPECT_EQ(actions.size(), 15);
        EXPECT_EQ(actions.at(12)->text(), QStringLiteral("隐藏"));
        EXPECT_EQ(actions.at(14)->text(), QStringLiteral("关于 JOV(&A)..."));
        ++menus;
        return 1037;
    });
    // A mouse context-menu event at (300, 10), sent straight to the window, stands for a right
    // click on its title.
    QContextMenuEvent onTitle(QContextMenuEvent::Mouse, QPoint(300, 10),
                              f.w.window.mapToGlobal(QPoint(300, 10)));
    QApplication::sendEvent(&f.w.window, &onTitle);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(f.w.window.isMinimized());  // hidden means minimised here
    EXPECT_TRUE(f.w.window.isVisible());
    // 1037 toggles back: the minimised window is restored.
    f.shell->runCommand(1037);
    EXPECT_FALSE(f.w.window.isMinimized());
    // Command 16 is the About entry added to this menu; it runs the About box through the modal
    // runner.
    f.shell->runCommand(16);
    EXPECT_EQ(about, 1);
}

// The runner sees the About box while it would be shown: it reads the title, every label and
// button text, and saves a screenshot.
TEST(ShellDialog, AboutBox) {
    ShellFixture f;
    QString title;
    QStringList texts;
    f.shell->setModalRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            texts << button->text();
        }
        jov::testing::saveScreenshot(dialog, QStringLiteral("about_box"));
    });
    f.shell->showAbout();
    EXPECT_EQ(title, QStringLiteral("关于 JOV"));
    EXPECT_TRUE(texts.contains(QStringLiteral("JOV 1.0 版0530v1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("确定")));
}

}  // namespace
}  // namespace jov::client
