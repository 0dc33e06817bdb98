// The owner-drawn menu: command ids reach the owner, separators cannot be chosen, the side
// strip is drawn along the left edge, and the insertion rules.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "jovmenu/jmenu.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jovmenu {
namespace {

// Every separator in the tray list carries this one command id. Insertion accepts the duplicate,
// and neither commandChosen nor TrackPopup ever reports a separator's id.
constexpr int kSeparator = 1036;
// The side bitmap is filled with this colour so the strip test can tell bitmap pixels apart from
// the extension colour, which is (10, 10, 10).
const QColor kSide(200, 40, 40);

// The solid 16×16 icon gives every test item a non-null icon, which the insertion test checks on
// the first action.
JMenuItemData item(const QString& text) {
    JMenuItemData data;
    QPixmap icon(16, 16);
    icon.fill(QColor(47, 127, 208));
    data.SetItemIcon(QIcon(icon));
    data.SetItemText(text);
    return data;
}

// Any non-zero value marks a separator. Its empty icon and text are never used, because insertion
// skips them for separators.
JMenuItemData separator() {
    JMenuItemData data;
    data.SetSeperator(1);
    return data;
}

// The tray menu's entries, in the order the shell inserts them.
void fillLikeTheTrayMenu(JMenu& menu) {
    // With a 20×40 bitmap, the menu gets a 20-pixel left margin, and the bitmap fills the bottom
    // 40 pixels of the strip.
    QPixmap side(20, 40);
    side.fill(kSide);
    // The limit of 13 matches the entry count exactly, so every insertion below succeeds, and a
    // fourteenth would be refused.
    menu.SetTotalItems(13);
    menu.SetMenuBitmap(side);
    // SetMenuBitmap has already taken 20×40 from the bitmap, because no dimension was set yet.
    // This call sets the same size explicitly.
    menu.SetBitmapDimension(QSize(20, 40));
    // A colorref keeps red in its low byte. With 0x0A in every byte, it becomes QColor(10, 10,
    // 10).
    menu.SetExtensionColor(0x0A0A0A);
    const std::pair<int, const char*> entries[] = {
        {1035, "退出"},     {kSeparator, nullptr}, {1041, " 帮助"},       {kSeparator, nullptr},
        {1042, "系统参数"}, {1043, "个人设定"},    {kSeparator, nullptr}, {1044, "历史会议"},
        {1045, "留言管理"}, {kSeparator, nullptr}, {1040, "更改用户"},    {1039, "下线"},
        {1037, "隐藏"},
    };
    // Flag 1 appends each entry, so action order equals array order. A failing ASSERT_TRUE here
    // returns only from this helper.
    for (const auto& [command, text] : entries) {
        ASSERT_TRUE(menu.InsertOwnerDrawnMenuItem(
            command, text ? item(QString::fromUtf8(text)) : separator(), 1));
    }
}

// This returns 0 while nothing is highlighted, the same value TrackPopup uses for no choice.
int activeCommand(const JMenu& menu) {
    return menu.activeAction() ? menu.activeAction()->data().toInt() : 0;
}

// The first Down highlights the first item. Return fires QMenu::triggered, which the constructor
// turns into exactly one commandChosen, and the menu then closes.
TEST(JMenu, KeysSkipSeparatorsAndTheChosenCommandReachesTheOwner) {
    JMenu menu;
    fillLikeTheTrayMenu(menu);
    QSignalSpy commands(&menu, &JMenu::commandChosen);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(activeCommand(menu), 1035);
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(activeCommand(menu), 1041);  // over the separator
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(activeCommand(menu), 1042);
    QTest::keyClick(&menu, Qt::Key_Return);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 1042);
    EXPECT_FALSE(menu.isVisible());
}

TEST(JMenu, ClickingASeparatorChoosesNothing) {
    JMenu menu;
    fillLikeTheTrayMenu(menu);
    QSignalSpy commands(&menu, &JMenu::commandChosen);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Index 1 is the first separator, since entries are appended in order after 1035.
    QAction* firstSeparator = menu.actions().at(1);
    ASSERT_TRUE(firstSeparator->isSeparator());
    // The release lands on a separator, so JMenu::mouseReleaseEvent accepts it without passing it
    // to QMenu. Nothing is triggered, and the menu stays open.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(firstSeparator).center());
    EXPECT_EQ(commands.count(), 0);
    EXPECT_TRUE(menu.isVisible());

    // The last entry, 1037, is a normal item, so the release reaches QMenu and triggers it.
    QAction* last = menu.actions().back();
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(last).center());
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 1037);
}

// TrackPopup blocks in exec's own event loop. The keys are therefore sent from a zero-delay timer
// that fires inside that loop, with the list copied into the lambda. Down, Down, Return picks
// 1041, and Escape makes exec return null, which gives 0.
TEST(JMenu, TrackPopupReturnsTheChoiceOrNothing) {
    for (const auto& [keys, expected] :
         {std::pair{QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 1041},
          std::pair{QList<int>{Qt::Key_Down, Qt::Key_Escape}, 0}}) {
        JMenu menu;
        fillLikeTheTrayMenu(menu);
        QTimer::singleShot(0, &menu, [&menu, keys = keys] {
            for (const int key : keys) {
                QTest::keyClick(&menu, static_cast<Qt::Key>(key));
            }
        });
        EXPECT_EQ(menu.TrackPopup(QPoint(300, 300), Qt::AlignRight), expected);
    }
}

// With a limit of 3, the third item goes first because of flag 0, and the fourth is refused once
// actions().size() reaches 3. The resulting order is 3, 1, 2.
TEST(JMenu, InsertionFollowsTheFlagAndTheTotal) {
    JMenu menu;
    menu.SetTotalItems(3);
    EXPECT_TRUE(menu.InsertOwnerDrawnMenuItem(1, item(QStringLiteral("一")), 1));
    EXPECT_TRUE(menu.InsertOwnerDrawnMenuItem(2, item(QStringLiteral("二")), 1));
    EXPECT_TRUE(menu.InsertOwnerDrawnMenuItem(3, item(QStringLiteral("三")), 0));
    EXPECT_FALSE(menu.InsertOwnerDrawnMenuItem(4, item(QStringLiteral("四")), 1));
    QList<int> order;
    for (const QAction* action : menu.actions()) {
        order << action->data().toInt();
    }
    EXPECT_EQ(order, (QList<int>{3, 1, 2}));
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("三"));
    EXPECT_FALSE(menu.actions().front()->icon().isNull());
}

// A height above 60 makes the menu taller than the 40-pixel bitmap, so y = 5 shows the extension
// colour. x = 10 lies inside the 20-pixel strip.
TEST(JMenu, SideStripRunsAlongTheLeftEdge) {
    JMenu menu;
    fillLikeTheTrayMenu(menu);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage image = menu.grab().toImage();
    ASSERT_GT(image.height(), 60);
    EXPECT_EQ(image.pixelColor(10, image.height() - 5), kSide);  // the bitmap at the bottom
    EXPECT_EQ(image.pixelColor(10, 5), QColor(10, 10, 10));      // extension colour above it
    for (const QAction* action : menu.actions()) {
        // actionGeometry takes a non-const pointer. Items begin at the contents margin, which
        // equals the strip width.
        EXPECT_GE(menu.actionGeometry(const_cast<QAction*>(action)).left(), 20);  // items beside it
    }
    menu.close();
}

// A picture of the tray menu with the client's own side strip and item icon.
TEST(JMenu, TrayMenuScreenshot) {
    const QString images = QStringLiteral(JOV_CLIENT_IMAGES);
    const QPixmap side(images + QStringLiteral("/menu_side_tray.png"));
    const QPixmap icon(images + QStringLiteral("/menu_item.png"));
    ASSERT_FALSE(side.isNull());
    ASSERT_FALSE(icon.isNull());
    JMenu menu;
    menu.SetTotalItems(13);
    menu.SetMenuBitmap(side);
    // The 20×239 target overrides the image's own size, and drawPixmap scales the bitmap into that
    // rectangle.
    menu.SetBitmapDimension(QSize(20, 239));
    menu.SetExtensionColor(0x0A0A0A);
    // Empty strings mark separators and get kSeparator. The other items share command 1000, since
    // this test chooses nothing.
    for (const char* text : {"退出", "", " 帮助", "", "系统参数", "个人设定", "", "历史会议",
                             "留言管理", "", "更改用户", "下线", "隐藏"}) {
        JMenuItemData data;
        data.SetItemIcon(QIcon(icon));
        data.SetItemText(QString::fromUtf8(text));
        data.SetSeperator(*text == '\0' ? 1 : 0);
        menu.InsertOwnerDrawnMenuItem(*text == '\0' ? kSeparator : 1000, data, 1);
    }
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(jov::testing::saveScreenshot(menu, QStringLiteral("jmenu_tray")).isEmpty());
    menu.close();
}

}  // namespace
}  // namespace jovmenu
