// Failure texts (Chinese, as the rest of the client).
#include "messages.h"

#include "progress.h"

namespace jov::filexfer {

// Each listed reason gets its own text; any value the switch does not name falls through to the
// generic text after it.
QString peerReasonText(Reason reason) {
    switch (reason) {
        case Reason::byUser:
            return QStringLiteral("对方取消了传输");
        case Reason::tooLarge:
            return QStringLiteral("文件超过对方的接收大小上限，对方已拒绝");
        case Reason::noSpace:
            return QStringLiteral("对方磁盘空间不足，对方已拒绝");
        case Reason::notMember:
            return QStringLiteral("对方不认为你是会议成员，拒绝了连接");
        case Reason::badOffer:
            return QStringLiteral("文件信息不合规，对方已拒绝");
        case Reason::writeFailed:
            return QStringLiteral("对方写入文件失败（磁盘已满？）");
        case Reason::readFailed:
            return QStringLiteral("对方读取文件失败，传输中止");
        case Reason::hashMismatch:
            return QStringLiteral("对方校验失败，文件未保存");
    }
    return QStringLiteral("对方中止了传输");
}

// Reasons this side can give itself have their own wording; any other reason reuses the peer
// wording.
QString ownReasonText(Reason reason) {
    switch (reason) {
        case Reason::byUser:
            return QStringLiteral("已取消");
        case Reason::writeFailed:
            return QStringLiteral("写入文件失败（磁盘已满？），未完成的文件已删除");
        case Reason::readFailed:
            return QStringLiteral("读取文件失败，传输中止");
        case Reason::hashMismatch:
            return QStringLiteral("校验失败，文件已删除");
        default:
            return peerReasonText(reason);
    }
}

// partialRemoved is true when a file was active at the disconnect and its partial file is deleted,
// and the text says so.
QString peerGoneText(bool partialRemoved) {
    return partialRemoved ? QStringLiteral("对方已断开连接，未完成的文件已删除")
                          : QStringLiteral("对方已断开连接");
}

QString cannotConnectText(const QString& detail) {
    return QStringLiteral("无法连接对方：%1").arg(detail);
}

QString closedBeforeAnswerText() {
    return QStringLiteral("对方关闭了连接（不接受来自本机的文件）");
}

QString badDataText() {
    return QStringLiteral("对方发来的数据有误，传输中止");
}

// The total is always formatted, but the limit appears only for tooLarge. notMember names only who
// connected, and badOffer and every other reason get the generic refusal. memberName may be a peer
// address when the member is unknown.
QString refusedOfferText(const QString& memberName, Reason reason, uint64_t totalBytes,
                         uint64_t limitBytes) {
    const QString total = QString::fromStdString(formatBytes(totalBytes));
    switch (reason) {
        case Reason::tooLarge:
            return QStringLiteral("%1 发来的文件共 %2，超过接收上限 %3，已拒绝")
                .arg(memberName, total, QString::fromStdString(formatBytes(limitBytes)));
        case Reason::noSpace:
            return QStringLiteral("%1 发来的文件共 %2，下载文件夹所在磁盘空间不足，已拒绝")
                .arg(memberName, total);
        case Reason::notMember:
            return QStringLiteral("来自 %1 的连接自称另一位成员，已拒绝").arg(memberName);
        default:
            return QStringLiteral("%1 发来的文件信息不合规，已拒绝").arg(memberName);
    }
}

}  // namespace jov::filexfer
