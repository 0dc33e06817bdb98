// The queue dialogs' countdown, rows, status texts and answers to applications.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"
#include "platform/text/fields.h"

namespace jov::client {
namespace {

using namespace testing;

// Builds an application message from "Zhou". The length field is the content's byte count written
// three wide, so "join" is sent with length 4.
std::string application(const std::string& id, const std::string& content) {
    return "33/" + id + "/      Zhou/2024-05-01/  12:30:05/" +
           text::formatNumber(static_cast<long long>(content.size()), 3) + "/" + content;
}

// Logged in and hosting, so that incoming applications reach the applications dialog.
struct QueueFixture : CoreFixture {
    QueueFixture() {
        openWindow();
        becomeHost();
    }
    // One timer event per second of the countdown.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) core.onTimer(TimerId::ApplicationQueue);
    }
};

// The countdown starts at 25 seconds. After 24 ticks, 1 second remains and the row can still be
// answered. The 25th tick marks it timed out with image 2 and makes it unanswerable.
TEST(RequestQueue, AnUnansweredRequestTimesOutAfter25Seconds) {
    QueueFixture f;
    f.dispatch(application("   10021", "join"));
    auto& dialog = f.dialogs.applications;
    ASSERT_EQ(dialog.opens, 1);
    EXPECT_EQ(dialog.label, G("剩余处理时间：25秒"));
    EXPECT_EQ(dialog.content, "join");
    EXPECT_EQ(dialog.rows[0],
              (QueueRow{"   10021", "      Zhou", "2024-05-01", "  12:30:05", "", G("未处理"), 0}));
    EXPECT_TRUE(f.timers.isRunning(TimerId::ApplicationQueue));

    f.ticks(24);
    EXPECT_EQ(dialog.label, G("剩余处理时间： 1秒"));
    EXPECT_EQ(dialog.rows[0].statusText, G("未处理"));
    EXPECT_TRUE(dialog.answerable);
    f.ticks(1);
    EXPECT_EQ(dialog.label, G("剩余处理时间： 0秒"));
    EXPECT_EQ(dialog.rows[0].statusText, G("处理超时"));
    EXPECT_EQ(dialog.rows[0].image, 2);
    EXPECT_FALSE(dialog.answerable);

    f.core.applications().accept();  // no time left: nothing is sent
    EXPECT_TRUE(f.takeSent().empty());
}

// A second application is added to the open dialog and selected. Answering one row marks it
// answered with image 1, while the other keeps counting: it arrived 5 ticks later and has seen 2
// ticks, so 23 seconds remain.
TEST(RequestQueue, AnsweringOneLeavesTheOthersCounting) {
    QueueFixture f;
    f.dispatch(application("   10021", "first"));
    f.ticks(5);
    f.dispatch(application("   10022", "second"));
    auto& dialog = f.dialogs.applications;
    EXPECT_EQ(dialog.opens, 1);
    EXPECT_EQ(dialog.notifiedCounts, (std::vector<size_t>{2}));
    EXPECT_EQ(dialog.selection, 1u);

    dialog.selection = 0;
    f.core.applications().accept();
    // Accepting answers with a 35 message to the applicant and refusing with a 36 message.
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("35/   10021/      Zhou", 2)}));
    f.ticks(1);
    EXPECT_EQ(dialog.rows[0].statusText, G("已处理"));
    EXPECT_EQ(dialog.rows[0].image, 1);
    EXPECT_FALSE(dialog.answerable);
    EXPECT_EQ(dialog.content, "first");  // the application dialog keeps its first text

    dialog.selection = 1;
    f.ticks(1);
    EXPECT_EQ(dialog.label, G("剩余处理时间：23秒"));
    EXPECT_TRUE(dialog.answerable);
    f.core.applications().refuse();
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("36/   10022/      Zhou", 2)}));

    dialog.selection.reset();
    f.core.applications().accept();
    f.core.applications().refuse();
    EXPECT_EQ(f.promptTexts(),
              (std::vector<std::string>{G("请选择您要接受的申请"), G("请选择您要拒绝的申请")}));
}

// Closing hides the dialog and stops its timer. The next application shows the same dialog again
// with both rows, without opening it anew, and restarts the timer.
TEST(RequestQueue, ClosedApplicationDialogIsShownAgainWithItsRows) {
    QueueFixture f;
    f.dispatch(application("   10021", "first"));
    f.core.applications().close();
    auto& dialog = f.dialogs.applications;
    EXPECT_FALSE(dialog.visible);
    EXPECT_FALSE(f.timers.isRunning(TimerId::ApplicationQueue));
    f.dispatch(application("   10022", "second"));
    EXPECT_TRUE(dialog.visible);
    EXPECT_EQ(dialog.opens, 1);
    EXPECT_EQ(dialog.rows.size(), 2u);
    EXPECT_TRUE(f.timers.isRunning(TimerId::ApplicationQueue));
}

// The table holds 50 records. A 51st arrival is dropped while all 50 are waiting. Once the first
// has been answered, the next arrival removes that answered record and is appended last.
TEST(RequestQueue, AFullTableMakesRoomFromFinishedRequests) {
    QueueFixture f;
    // formatNumber(20000 + i, 8) gives eight-wide IDs such as "   20000".
    for (int i = 0; i < 50; ++i) f.dispatch(application(text::formatNumber(20000 + i, 8), "x"));
    auto& dialog = f.dialogs.applications;
    f.dispatch(application("   30000", "while all wait"));
    EXPECT_EQ(f.core.applications().records().size(), 50u);
    EXPECT_EQ(f.core.applications().records().back().id, "   20049");

    dialog.selection = 0;
    f.core.applications().accept();
    f.dispatch(application("   30001", "after one answer"));
    const auto& records = f.core.applications().records();
    ASSERT_EQ(records.size(), 50u);
    EXPECT_EQ(records.front().id, "   20001");
    EXPECT_EQ(records.back().id, "   30001");
    EXPECT_EQ(dialog.rows.size(), 50u);
    EXPECT_EQ(dialog.rows.back().id, "   30001");
}

}  // namespace
}  // namespace jov::client
