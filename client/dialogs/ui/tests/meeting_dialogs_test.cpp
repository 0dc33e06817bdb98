// The meeting dialogs over the real client core with recording outsides: the create-meeting
// dialog's limits, reminders and balloon; the choose-host dialog's first line and reminder; the
// application and invitation dialogs' columns, rows, countdown, Enter and Esc, and their lives;
// and the core's message boxes as the window shows them. Screenshots of each dialog.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "client/dialogs/ui/choose_host_dialog.h"
#include "client/dialogs/ui/create_meeting_dialog.h"
#include "client/dialogs/ui/message_box_prompts.h"
#include "client/dialogs/ui/window_dialogs.h"
#include "client/session/protocol/protocol.h"
#include "client/testing/recording_outside.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/gbk.h"

namespace jov::client {
namespace {

using testing::G;

// The real core with the window client's side dialogs; every other outside records.
struct DialogCore {
    // attachQueues ties the dialogs to the core's application and invitation queues. Dispatched
    // applications and invitations then open or fill the queue dialogs.
    DialogCore() { dialogs.attachQueues(core.applications(), core.invitations()); }

    void dispatch(const protocol::ServerCommandBody& command) {
        core.DispatchServerText(protocol::formatServerCommand(command));
    }
    // Logged in as 10003 王小明 with the conference window started.
    void logIn() {
        // The login is set before LoginAccepted. An unread count of 0 means no notice dialog, and
        // the sent list is cleared afterwards.
        core.setLogin(10003, "127.0.0.1", "");
        dispatch(protocol::LoginAccepted{G("王小明"), 0});
        core.startConferenceWindow();
        server.sent.clear();
    }
    // The date and time are fixed so rows can be compared exactly. Names and texts go through G
    // before dispatch.
    void apply(const std::string& id, const std::string& name) {
        dispatch(protocol::Application{id, G(name), "2024-05-01", "12:30:05", G("请求加入会议")});
    }
    void invite(const std::string& id, const std::string& name, const std::string& meeting,
                const std::string& introduction) {
        dispatch(protocol::Invitation{id, G(name), "2024-05-01", "12:30:05", G(meeting),
                                      G(introduction)});
    }
    std::vector<std::string> takeSent() { return std::exchange(server.sent, {}); }

    testing::RecordingServer server;
    testing::RecordingNotices notices;
    testing::RecordingView view;
    testing::ScriptedPrompts prompts;
    WindowDialogs dialogs{prompts};
    testing::RecordingEngines engines;
    testing::ManualTimers timers;
    testing::RecordingProgram program;
    testing::FixedClock clock;
    ClientCore core{
        Outside{server, notices, view, prompts, dialogs, engines, timers, program, clock}};
};

// The loop stops at once for a row that does not exist, so such a row yields an empty list.
QStringList rowTexts(QTreeWidget& list, int row) {
    QStringList cells;
    const QTreeWidgetItem* item = list.topLevelItem(row);
    for (int column = 0; item != nullptr && column < list.columnCount(); ++column) {
        cells << item->text(column);
    }
    return cells;
}

void pressKey(QWidget& dialog, Qt::Key key) {
    QTest::keyClick(&dialog, key);
}

// Types `text` one character at a time, as a keyboard with an input method does.
void typeText(QWidget& field, const QString& text) {
    // Each character is sent as a press and release carrying only text, with Key_unknown. The
    // field's byte limit is therefore applied character by character as typing proceeds.
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &release);
    }
}

// The window's close box (QueueDialogView's close is the core's closing of the view).
void pressCloseBox(QWidget& dialog) {
    dialog.close();
}

// In GBK each Chinese character takes two bytes. Fourteen take 28, the fifteenth would make 30,
// and even a one-byte "a" (29) is refused, so the name holds 28 bytes. For the introduction, 49
// characters are 98 bytes: of the pasted four, only 议 fits to reach 100.
TEST(CreateMeetingDialog, FieldsAreLimitedInGbkBytes) {
    testing::ScriptedPrompts prompts;
    CCreateMeeting dialog(prompts);
    dialog.show();
    // 14 Chinese characters are 28 bytes; the 15th cannot be typed.
    typeText(dialog.nameField(), QStringLiteral("一二三四五六七八九十一二三四五"));
    EXPECT_EQ(dialog.nameField().text(), QStringLiteral("一二三四五六七八九十一二三四"));
    typeText(dialog.nameField(), QStringLiteral("a"));
    EXPECT_EQ(dialog.nameField().text().size(), 14);
    // 50 Chinese characters fill the introduction's 100 bytes; what is pasted past them goes.
    dialog.introductionField().insertPlainText(QString(49, QChar(0x4F1A)));
    dialog.introductionField().insertPlainText(QStringLiteral("议室名称"));
    EXPECT_EQ(dialog.introductionText().size(), 100u);
    EXPECT_EQ(dialog.introductionField().toPlainText(), QString(49, QChar(0x4F1A)) + "议");
}

// Each case gets fresh prompts and a fresh dialog. Return in the name field presses the default
// button. A reminder is shown, in GBK and with caption NOTICE, for the first empty field only. The
// dialog stays visible exactly when nothing was entered, and line breaks come back as CRLF in GBK.
TEST(CreateMeetingDialog, RemindersKeepTheDialogOpenUntilBothFieldsAreFilled) {
    struct Case {
        QString name, introduction;
        std::vector<std::string> reminders;  // shown, caption NOTICE
        std::optional<CreateMeetingInput> entered;
    };
    const Case cases[] = {
        {"", "", {"请输入会议名称"}, std::nullopt},
        {"", QStringLiteral("本周计划"), {"请输入会议名称"}, std::nullopt},
        {QStringLiteral("周会"), "", {"请输入会议简介"}, std::nullopt},
        // Line breaks alone are an introduction.
        {QStringLiteral("周会"), "\n\n", {}, CreateMeetingInput{G("周会"), "\r\n\r\n"}},
        {QStringLiteral("周会"),
         QStringLiteral("本周\n计划"),
         {},
         CreateMeetingInput{G("周会"), G("本周\r\n计划")}},
    };
    for (const Case& c : cases) {
        testing::ScriptedPrompts prompts;
        CCreateMeeting dialog(prompts);
        dialog.show();
        dialog.nameField().setText(c.name);
        dialog.introductionField().setPlainText(c.introduction);
        pressKey(dialog.nameField(), Qt::Key_Return);  // the default button
        std::vector<std::string> reminders;
        for (const auto& shown : prompts.shown) {
            EXPECT_EQ(shown.caption, "NOTICE");
            reminders.push_back(text::gbkToUtf8(shown.text));
        }
        EXPECT_EQ(reminders, c.reminders) << c.name.toStdString();
        // The dialog closes only when both fields were accepted.
        EXPECT_EQ(dialog.isVisible(), !c.entered) << c.name.toStdString();
        ASSERT_EQ(dialog.entered().has_value(), c.entered.has_value());
        if (c.entered) {
            EXPECT_EQ(dialog.entered()->name, c.entered->name);
            EXPECT_EQ(dialog.entered()->introduction, c.entered->introduction);
        }
    }
}

// The dialog opens with focus in the name field. The introduction's tip shows first, and the first
// move onto the name hides it; only the second move shows the name's tip on white.
TEST(CreateMeetingDialog, BalloonOverTheNameOnWhiteGoesOnAKey) {
    testing::ScriptedPrompts prompts;
    CCreateMeeting dialog(prompts);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("创建会议"));
    EXPECT_EQ(QApplication::focusWidget(), &dialog.nameField());

    // This repeats the fixture's move helper without recording the cursor.
    const auto moveOver = [](QWidget& widget) {
        const QPoint local = widget.rect().center();
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(widget.mapToGlobal(local)),
                         Qt::NoButton, {}, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    };
    moveOver(dialog.introductionField());
    EXPECT_EQ(dialog.balloon().currentText(), QStringLiteral("会议简介（最长30个汉字）"));
    moveOver(dialog.nameField());  // leaving the introduction hides its tip first
    moveOver(dialog.nameField());
    ASSERT_TRUE(dialog.balloon().isVisible());
    EXPECT_EQ(dialog.balloon().currentText(), QStringLiteral("会议室名称（最长15个汉字）"));
    EXPECT_EQ(dialog.balloon().fillColor(), QColor(Qt::white));

    // The dialog with its balloon, as the user sees them.
    QImage picture = dialog.grab().toImage();
    {
        // The dialog's grab leaves out the balloon, its own window, so the balloon is painted on
        // top. It is translated into dialog coordinates and clipped to the balloon's region, so
        // only its shape shows.
        QPainter painter(&picture);
        const QPoint at = dialog.balloon().pos() - dialog.pos();
        painter.setClipRegion(dialog.balloon().balloonRegion().translated(at));
        painter.drawPixmap(at, dialog.balloon().grab());
    }
    jov::testing::saveScreenshot(picture, QStringLiteral("create_meeting_dialog"));

    // Any key in the field hides the balloon.
    QTest::keyClick(&dialog.nameField(), Qt::Key_A);
    EXPECT_FALSE(dialog.balloon().isVisible());
}

TEST(ChooseHostDialog, TheOwnLineOnlyRemindsAndEscCancels) {
    const std::vector<ChooseHostLine> members = {
        {"   10003", G("王小明")}, {"   10007", G("李四")}, {"   10009", G("张三")}};
    testing::ScriptedPrompts prompts;
    {
        // The third argument 0 marks the user's own line, which is also the line selected at
        // first.
        CChooseHost dialog(prompts, members, 0);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("当前与会名单"));
        ASSERT_EQ(dialog.memberList().count(), 3);
        EXPECT_EQ(dialog.memberList().item(1)->text(), QStringLiteral("李四"));
        EXPECT_EQ(dialog.memberList().currentRow(), 0);  // even though it is the user himself
        jov::testing::saveScreenshot(dialog, QStringLiteral("choose_host_dialog"));

        // Choosing one's own line only shows the reminder, and the dialog stays open.
        dialog.chooseButton().click();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, G("请选择你要选定的主持人"));
        EXPECT_EQ(prompts.shown[0].caption, "NOTICE");
        EXPECT_TRUE(dialog.isVisible());

        dialog.memberList().setCurrentRow(2);
        // Return chooses row 2 and closes the dialog. The outcome keeps the id as listed, padding
        // included.
        pressKey(dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        const ChooseHostResult chosen = dialog.outcome();
        EXPECT_EQ(chosen.outcome, ChooseHostOutcome::Chosen);
        EXPECT_EQ(chosen.id, "   10009");
        EXPECT_EQ(chosen.name, G("张三"));
    }
    // A second dialog checks that Esc cancels even with another member selected.
    CChooseHost dialog(prompts, members, 0);
    dialog.show();
    dialog.memberList().setCurrentRow(1);
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.outcome().outcome, ChooseHostOutcome::Cancelled);
}

TEST(ApplicationDialog, ListsAnswersWithEnterAndEscAndIsKeptWhenClosed) {
    DialogCore f;
    f.logIn();
    // No application dialog exists before the first application arrives.
    EXPECT_EQ(f.dialogs.applyDialog(), nullptr);
    f.apply("10007", "李四");
    CQueueDialog* dialog = f.dialogs.applyDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("申请加入会议"));
    // It is a top-level window, kept on top, without modality and without a parent.
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), nullptr);

    QTreeWidget& list = dialog->list();
    const QStringList captions = {"   ID   ", "    姓名   ", "   日期   ", "  时间  ", "  备注  "};
    ASSERT_EQ(list.columnCount(), captions.size());
    const QFontMetrics metrics = list.header()->fontMetrics();
    for (int column = 0; column < captions.size(); ++column) {
        EXPECT_EQ(list.headerItem()->text(column), captions[column]);
        // Each column is its caption's advance plus 30. The first column is also at least 16 plus
        // the width of eight digits, enough for a whole ID beside the status image.
        const int width = metrics.horizontalAdvance(captions[column]) + 30;
        if (column == 0) {
            // Wider where needed to show a whole ID beside the status image.
            EXPECT_GE(list.columnWidth(column), width);
            EXPECT_GE(list.columnWidth(column), 16 + metrics.horizontalAdvance("88888888"));
        } else {
            EXPECT_EQ(list.columnWidth(column), width);
        }
    }
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"10007", QStringLiteral("李四"), "2024-05-01",
                                              "12:30:05", QStringLiteral("未处理")}));
    EXPECT_EQ(dialog->rowImage(0), 0);
    // Each application starts a 25-second countdown, driven by the ApplicationQueue timer.
    EXPECT_EQ(dialog->remainingLabel().text(), QStringLiteral("剩余处理时间：25秒"));
    EXPECT_EQ(dialog->contentText().toPlainText(), QStringLiteral("请求加入会议"));
    EXPECT_TRUE(f.timers.isRunning(TimerId::ApplicationQueue));

    // A second application is appended and selected; the first keeps counting.
    f.core.onTimer(TimerId::ApplicationQueue);
    f.apply("10009", "张三");
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(dialog->selectedRow(), 1u);
    jov::testing::saveScreenshot(*dialog, QStringLiteral("apply_dialog"));

    // Esc refuses the selected one, Enter accepts the other.
    pressKey(*dialog, Qt::Key_Escape);
    list.setCurrentItem(list.topLevelItem(0));
    pressKey(*dialog, Qt::Key_Return);
    // The refusal of 张三, sent on Esc, comes first; the acceptance of 李四 follows on Enter.
    EXPECT_EQ(f.takeSent(),
              (std::vector<std::string>{testing::withZeros("36/   10009/" + G("      张三"), 2),
                                        testing::withZeros("35/   10007/" + G("      李四"), 2)}));
    // Status cells update on the next tick. With every row answered, the selected row shows image
    // 1 and both answer buttons are grey.
    f.core.onTimer(TimerId::ApplicationQueue);
    EXPECT_EQ(rowTexts(list, 0).last(), QStringLiteral("已处理"));
    EXPECT_EQ(rowTexts(list, 1).last(), QStringLiteral("已处理"));
    EXPECT_EQ(dialog->rowImage(0), 1);
    EXPECT_FALSE(dialog->acceptButton().isEnabled());
    EXPECT_FALSE(dialog->refuseButton().isEnabled());
    // Answering shows no prompt.
    EXPECT_TRUE(f.prompts.shown.empty());

    // The close box hides the dialog and stops its countdown; the next application shows the
    // same dialog again with every row.
    pressCloseBox(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(f.timers.isRunning(TimerId::ApplicationQueue));
    f.apply("10011", "赵六");
    // The closed dialog is kept and shown again with the same pointer, its countdown restarted.
    EXPECT_EQ(f.dialogs.applyDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list.topLevelItemCount(), 3);
    EXPECT_TRUE(f.timers.isRunning(TimerId::ApplicationQueue));
}

TEST(ApplicationDialog, AnUnansweredRequestTimesOutWithGreyButtons) {
    DialogCore f;
    f.logIn();
    f.apply("10007", "李四");
    CQueueDialog& dialog = *f.dialogs.applyDialog();
    // Twenty-four ticks take 25 down to 1 second, and a single digit is padded with a space. The
    // twenty-fifth tick times the request out, with status 处理超时 and image 2.
    for (int tick = 0; tick < 24; ++tick) f.core.onTimer(TimerId::ApplicationQueue);
    EXPECT_EQ(dialog.remainingLabel().text(), QStringLiteral("剩余处理时间： 1秒"));
    EXPECT_EQ(rowTexts(dialog.list(), 0).last(), QStringLiteral("未处理"));
    EXPECT_TRUE(dialog.acceptButton().isEnabled());

    f.core.onTimer(TimerId::ApplicationQueue);
    EXPECT_EQ(dialog.remainingLabel().text(), QStringLiteral("剩余处理时间： 0秒"));
    EXPECT_EQ(rowTexts(dialog.list(), 0).last(), QStringLiteral("处理超时"));
    EXPECT_EQ(dialog.rowImage(0), 2);
    EXPECT_FALSE(dialog.acceptButton().isEnabled());
    EXPECT_FALSE(dialog.refuseButton().isEnabled());
    // Neither Enter nor Esc answers it any more.
    pressKey(dialog, Qt::Key_Return);
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_TRUE(f.takeSent().empty());
    // The dialog stays open after a timeout.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(InvitationDialog, FollowsTheSelectionAndIsBuiltAnewAfterClosing) {
    DialogCore f;
    f.logIn();
    f.invite("10011", "赵六", "设计评审", "评审新版界面");
    QPointer<CQueueDialog> first = f.dialogs.inviteDialog();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("邀请加入会议"));
    QTreeWidget& list = first->list();
    // The invitation list has six columns. The meeting-name column is as wide as the ID caption
    // plus 60.
    ASSERT_EQ(list.columnCount(), 6);
    EXPECT_EQ(list.headerItem()->text(4), QStringLiteral("     会议名称      "));
    const QFontMetrics metrics = list.header()->fontMetrics();
    EXPECT_EQ(list.columnWidth(4), metrics.horizontalAdvance(QStringLiteral("   ID   ")) + 60);
    EXPECT_EQ(first->contentText().toPlainText(), QStringLiteral("评审新版界面"));

    // Arriving while open: the meeting-name cell shows the meeting.
    f.invite("10009", "张三", "周会", "本周计划");
    EXPECT_EQ(rowTexts(list, 1),
              (QStringList{"10009", QStringLiteral("张三"), "2024-05-01", "12:30:05",
                           QStringLiteral("周会"), QStringLiteral("未处理")}));
    // The content text follows the selection only on a queue tick. The new row is selected at
    // once, but the introduction changes only after the tick.
    EXPECT_EQ(first->contentText().toPlainText(), QStringLiteral("评审新版界面"));
    f.core.onTimer(TimerId::InvitationQueue);
    EXPECT_EQ(first->contentText().toPlainText(), QStringLiteral("本周计划"));
    list.setCurrentItem(list.topLevelItem(0));
    f.core.onTimer(TimerId::InvitationQueue);
    EXPECT_EQ(first->contentText().toPlainText(), QStringLiteral("评审新版界面"));
    // Two ticks have passed since the first invitation, so 25 becomes 23 seconds.
    EXPECT_EQ(first->remainingLabel().text(), QStringLiteral("剩余处理时间：23秒"));
    jov::testing::saveScreenshot(*first, QStringLiteral("invite_dialog"));

    // Accepting from no meeting joins the inviter's meeting.
    first->acceptButton().click();
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{testing::withZeros("43/   10011", 2)}));
    // Joining sets the view's title to the inviter's meeting name.
    EXPECT_EQ(f.view.title, G("设计评审"));

    // The close box: the dialog goes, and the next invitation builds a new one with every row.
    pressCloseBox(*first);
    // Flushing the deferred deletes lets the closed dialog really be destroyed, so the QPointer
    // turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(f.dialogs.inviteDialog(), nullptr);
    f.invite("10007", "李四", "例会", "例行");
    CQueueDialog* second = f.dialogs.inviteDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // The new dialog is filled with all three invitations and selects the newest, row 2.
    EXPECT_EQ(second->list().topLevelItemCount(), 3);
    EXPECT_EQ(second->selectedRow(), 2u);
}

// The core's prompts as real message boxes: text, caption (the application's name when none
// is given) and the buttons, answered by clicking.
TEST(MessageBoxPrompts, ShowTheCoresTextsAndCaptions) {
    // Each case runs a real QMessageBox through MessageBoxPrompts. The zero-delay timer fires once
    // prompt's modal loop is running; it reads the active modal box, records its title, text and
    // buttons, and clicks one. An empty caption gives the title JOV.
    struct Case {
        std::string text, caption;
        PromptButtons buttons;
        bool clickYes;
        QString title;
        PromptAnswer answer;
    };
    const Case cases[] = {
        {G("请先设定候选主持人"), "NOTICE", PromptButtons::Ok, false, "NOTICE", PromptAnswer::Ok},
        {G("您现在在会议中，确认要退出当前会议吗？"), "BRISEN", PromptButtons::YesNo, false,
         "BRISEN", PromptAnswer::No},
        {G("现在在会议中还有其他成员，确定要退出吗?"), "NOTICE", PromptButtons::YesNo, true,
         "NOTICE", PromptAnswer::Yes},
        {G("请选择您要接受的申请"), "", PromptButtons::Ok, false, "JOV", PromptAnswer::Ok},
        {G("系统消息\r\n第二行"), "", PromptButtons::Ok, false, "JOV", PromptAnswer::Ok},
    };
    MessageBoxPrompts prompts;
    for (const Case& c : cases) {
        QString title, text;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            // The first button is the default choice. For Yes/No boxes, the button labelled 是(&Y)
            // or 否(&N) is chosen instead, as the case says.
            QAbstractButton* press = box->buttons().front();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == (c.clickYes ? "是(&Y)" : "否(&N)")) press = button;
            }
            press->click();
        });
        const PromptAnswer answer = prompts.prompt(c.text, c.caption, c.buttons);
        EXPECT_EQ(title, c.title);
        // The text is compared after GBK-to-UTF-8 conversion, with CRLF turned into LF, the way
        // the box displays it.
        EXPECT_EQ(text, QString::fromStdString(text::gbkToUtf8(c.text)).replace("\r\n", "\n"));
        EXPECT_EQ(answer, c.answer) << title.toStdString();
        // Sorting makes the comparison independent of the order in which the box lists its
        // buttons.
        buttons.sort();
        EXPECT_EQ(buttons, c.buttons == PromptButtons::Ok
                               ? QStringList{QStringLiteral("确定")}
                               : (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}))
            << title.toStdString();
    }
}

}  // namespace
}  // namespace jov::client
