// The invitation dialog's texts.
#include "client/dialogs/ui/invite_dialog.h"

namespace jov::client {

namespace {

// There are six columns. columns[4] is the "会议名称" header, which is the one meetingColumn names by
// its zero-based index.
QueueDialogTexts inviteTexts() {
    QueueDialogTexts texts;
    texts.title = QStringLiteral("邀请加入会议");
    texts.columns = {QStringLiteral("   ID   "),
                     QStringLiteral("    姓名   "),
                     QStringLiteral("   日期   "),
                     QStringLiteral("  时间  "),
                     QStringLiteral("     会议名称      "),
                     QStringLiteral("  备注  ")};
    texts.meetingColumn = 4;
    texts.contentLabel = QStringLiteral("会议内容：");
    texts.acceptText = QStringLiteral("接受邀请");
    texts.refuseText = QStringLiteral("拒绝加入");
    return texts;
}

}  // namespace

// The queue dialog is the same one CApply uses, and only the texts differ; the actions are moved
// into the base.
CInvite::CInvite(QueueActions actions) : CQueueDialog(inviteTexts(), std::move(actions)) {}

}  // namespace jov::client
