// The application dialog's texts.
#include "client/dialogs/ui/apply_dialog.h"

namespace jov::client {

namespace {

// There are five columns and no meeting-name column, so meetingColumn keeps the default that
// QueueDialogTexts gives it; the padding spaces stay as part of each header text.
QueueDialogTexts applyTexts() {
    QueueDialogTexts texts;
    texts.title = QStringLiteral("申请加入会议");
    texts.columns = {QStringLiteral("   ID   "), QStringLiteral("    姓名   "),
                     QStringLiteral("   日期   "), QStringLiteral("  时间  "),
                     QStringLiteral("  备注  ")};
    texts.contentLabel = QStringLiteral("申请内容：");
    texts.acceptText = QStringLiteral("接受申请");
    texts.refuseText = QStringLiteral("拒绝加入");
    return texts;
}

}  // namespace

// The texts are built in full before the base constructor takes them.
CApply::CApply(QueueActions actions) : CQueueDialog(applyTexts(), std::move(actions)) {}

}  // namespace jov::client
