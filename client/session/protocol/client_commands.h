// Commands the client sends to the meeting server: the exact text of each and its terminator
// form. Pure formatting; GBK text in, GBK bytes out; widths count bytes and never cut a value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jov::protocol {

// How many zero bytes follow a command's text on the wire. Fixed per command.
enum class Terminator { Bare, OneZero, TwoZeros };

struct ClientCommand {
    std::string text;  // the characters, without any zero byte
    Terminator terminator = Terminator::Bare;

    // The bytes of one send: the text and 0, 1 or 2 zero bytes.
    std::string wireBytes() const;
    bool operator==(const ClientCommand&) const = default;
};

// The text the client sends with command 31.
inline constexpr std::string_view kApplyTextUtf8 = "请求加入会议";

// 11 "11/%8d/%10s/%15sv1.1", bare. 42 bytes for a password of up to 10 bytes.
ClientCommand login(int32_t userNumber, std::string_view password, std::string_view lanAddress);
// 57 "57", one zero (three bytes).
ClientCommand requestUnreadNotices();
// 86 "86/%8s/%8s/%8s", bare.
ClientCommand requestStoredMessage(std::string_view ownId, std::string_view senderId,
                                   std::string_view noticeTime);
// 73 "73/%8s/%s", two zeros.
ClientCommand leaveMessage(std::string_view recipientId, std::string_view text);
// 21 "21/%2d" with 1, two zeros.
ClientCommand requestOnlineUsers();
// 22 "22/%2d" with 1, two zeros.
ClientCommand requestRooms();
// 24 "24/1/%8s", two zeros.
ClientCommand requestMemberList(std::string_view hostId);
// 87 "87/%8s", two zeros.
ClientCommand requestMediaEndpoints(std::string_view hostId);
// 15 "15/%1d%10s/%30s/%s" with 1, bare (no slash between the 1 and the name).
ClientCommand createMeeting(std::string_view ownName, std::string_view meetingName,
                            std::string_view introduction);
// 31 "31/%8s/%8s/%10s/%s", two zeros; `text` is "请求加入会议" in GBK when sent by the client.
ClientCommand applyToJoin(std::string_view hostId, std::string_view ownId, std::string_view ownName,
                          std::string_view text);
// 35 / 36 "3x/%8s/%10s", two zeros.
ClientCommand acceptApplication(std::string_view applicantId, std::string_view applicantName);
ClientCommand refuseApplication(std::string_view applicantId, std::string_view applicantName);
// 41 "41%s/%2d": "/%8s" per invitee, then the count; two zeros.
ClientCommand invite(std::span<const std::string> inviteeIds);
// 43 "43/%8s", two zeros: accept an invitation while in no meeting.
ClientCommand acceptInvitation(std::string_view inviterId);
// 44 "44/%8s/%10s", two zeros.
ClientCommand refuseInvitation(std::string_view inviterId, std::string_view inviterName);
// 61 "61/%8s/%8s/%8s", two zeros: accept, leaving the current meeting as a member.
ClientCommand acceptInvitationLeavingMeeting(std::string_view ownId, std::string_view hostId,
                                             std::string_view inviterId);
// 62 "62/%8s/%8s/%10s/%8s", bare: accept, handing the own meeting to a successor.
ClientCommand acceptInvitationHandingOver(std::string_view ownId, std::string_view successorId,
                                          std::string_view successorName,
                                          std::string_view inviterId);
// 63 "63/%8s", bare: accept, ending the own meeting that nobody else is in.
ClientCommand acceptInvitationEndingMeeting(std::string_view inviterId);
// 51 "51/%8s", two zeros.
ClientCommand sendOut(std::string_view memberId);
// 71 "71/%8s/%10s", two zeros.
ClientCommand nameCandidateHost(std::string_view candidateId, std::string_view candidateName);
// 16 "16/%8s", bare: a host alone leaves.
ClientCommand leaveMeetingAlone(std::string_view ownId);
// 17 "17/%8s/%8s", bare: a member leaves.
ClientCommand leaveMeetingAsMember(std::string_view ownId, std::string_view hostId);
// 19 "19/%8s/%8s/%10s", bare: a host leaves and the candidate takes over.
ClientCommand leaveMeetingHandingOver(std::string_view ownId, std::string_view candidateId,
                                      std::string_view candidateName);
// 69 "69/0/%8s/%s", one zero: a chat line to the whole meeting.
ClientCommand chatToMeeting(std::string_view hostId, std::string_view text);
// 69 "69/1%s/%s%1d", one zero: "/%8s" per addressee, the text, the count (no slash before it).
ClientCommand chatToMembers(std::span<const std::string> addresseeIds, std::string_view text);
// "x", one zero (two bytes): the keep-alive.
ClientCommand keepAlive();

}  // namespace jov::protocol
