// The system's own texts used by the client core, in UTF-8 as written here; `gbk` gives the
// bytes that go on the wire, into views and into message boxes.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/gbk.h"

namespace jov::client {

inline std::string gbk(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

namespace texts {

// Captions of message boxes; an empty caption means the application's name.
inline constexpr std::string_view kCaptionNotice = "NOTICE";
inline constexpr std::string_view kCaptionInvitation = "BRISEN";

inline constexpr std::string_view kNotInMeeting = "未在会议中";
inline constexpr std::string_view kHostRole = "主持人";
inline constexpr std::string_view kMemberRole = "成员";

// Meeting life cycle.
inline constexpr std::string_view kChooseRoom = "请选择你要加入的会议室";
inline constexpr std::string_view kAlreadyInMeeting = "您已在本会议中";
inline constexpr std::string_view kTooManyInvitees = "邀请人数超过限制人！";
inline constexpr std::string_view kChooseInvitees = "请先选择被邀请人！";
inline constexpr std::string_view kAlreadyInvited = "被邀人已在您的邀请名单中或已在会议中！";
inline constexpr std::string_view kChooseMemberToSendOut = "请选择您要请出的人";
inline constexpr std::string_view kCannotSendOutSelf = "不能请出自己";
inline constexpr std::string_view kChooseCandidate = "请选择你要设定的后选主持人";
inline constexpr std::string_view kLeaveWithMembers = "现在在会议中还有其他成员，确定要退出吗?";
inline constexpr std::string_view kNameCandidateFirst = "请先设定候选主持人";
inline constexpr std::string_view kChooseMessageRecipient = "请选择您要留言的对象";
inline constexpr std::string_view kNoMessageToSelf = "不能给自己留言";
inline constexpr std::string_view kShowOnlineUsersFirst = "请先选择您要留言的对象";
inline constexpr std::string_view kScreenDepthTooLow =
    "屏幕取景要求屏幕颜色为24位以上，请设置您的屏幕颜色";

// System lines of the chat view.
inline constexpr std::string_view kCreateRefused = "系统消息：不能创建该会议（有同名会议存在）\r\n";
inline constexpr std::string_view kNoCandidateYet = "系统消息：尚未选定会议候选主持人\r\n";
inline constexpr std::string_view kCandidateLeft =
    "系统消息：您先前选定的会议主持候选人已经离开会议\r\n请再次选定会议主持候选人\r\n";
inline constexpr std::string_view kBecameHost = "会议消息：你已成为会议主持人\r\n";
inline constexpr std::string_view kApplicationRefused = "系统消息：现在无法加入所申请的会议\r\n";
inline constexpr std::string_view kSentOut = "系统消息：您已被主持人请出会议\r\n";
inline constexpr std::string_view kSystemNoticeFormat = "系统消息：%s\r\n";
// Said once in the chat area when a sound device does not open (the window client's own).
inline constexpr std::string_view kNoSpeaker = "系统消息：扬声器无法打开，您听不到其他成员\r\n";
inline constexpr std::string_view kNoMicrophone = "系统消息：麦克风无法打开，其他成员听不到您\r\n";
inline constexpr std::string_view kChatToMembersFormat = "对%s说:%s\r\n";
inline constexpr std::string_view kChatToMeetingFormat = "%s:%s\r\n";

// Media, link and program.
inline constexpr std::string_view kNoVideoDevice = "没有视频设备，请检查";
inline constexpr std::string_view kDisconnected = "您已与服务器断开连接,请重新连接";
inline constexpr std::string_view kMessageBoxFormat = "ID:%8s 姓名:%10s 给您留言\r\b%s";

// Queue dialogs.
inline constexpr std::string_view kStatusUnanswered = "未处理";
inline constexpr std::string_view kStatusAnswered = "已处理";
inline constexpr std::string_view kStatusTimedOut = "处理超时";
inline constexpr std::string_view kRemainingFormat = "剩余处理时间：%2d秒";
inline constexpr std::string_view kChooseApplicationToAccept = "请选择您要接受的申请";
inline constexpr std::string_view kChooseApplicationToRefuse = "请选择您要拒绝的申请";
inline constexpr std::string_view kChooseInvitationToAccept = "请选择您要接受的邀请";
inline constexpr std::string_view kChooseInvitationToRefuse = "请选择您要拒绝的邀请";
inline constexpr std::string_view kLeaveForInvitation = "您现在在会议中，确认要退出当前会议吗？";

// Message board.
inline constexpr std::string_view kChooseNoticeToView = "对不起，请您先选择您要查看哪条信息";
inline constexpr std::string_view kNoticeNote = "有留言";
inline constexpr std::string_view kEmptyMessage = "不能发送空信息!";
inline constexpr std::string_view kCaptionEmptyMessage = "Kup";
inline constexpr std::string_view kNoStoredMessages = "您现在没有留言信息";
inline constexpr std::string_view kChooseMessageToDelete = "请先选择要删除的信息";
// History lines (date, time, writer's ID, text); the read window's stored ones differ from the
// others in where the character 8 stands.
inline constexpr std::string_view kReadHistoryFormat = "%s %s %s\r\b\n%s\r\n";
inline constexpr std::string_view kHistoryFormat = "%s %s %s\r\n\b%s\r\n";
inline constexpr std::string_view kPreviewEnd = "...";

// Create-meeting and choose-host dialogs.
inline constexpr std::string_view kEnterMeetingName = "请输入会议名称";
inline constexpr std::string_view kEnterIntroduction = "请输入会议简介";
inline constexpr std::string_view kChooseNewHost = "请选择你要选定的主持人";

}  // namespace texts
}  // namespace jov::client
