// The server's side of the client commands: splitting a byte stream of commands sent back to
// back (bare, one zero or two zeros after each) and reading each command's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jov::protocol {

// A command whose end is a zero byte (free text at the end) that has no zero byte within this
// many bytes is garbage; it bounds what a reader must hold for one command.
inline constexpr size_t kMaxClientCommandBytes = 1024;

enum class FrameKind {
    Command,  // the text of one command, without its zero bytes
    Garbage,  // bytes that start no known command, up to the next zero byte or the end
};

struct ClientFrame {
    FrameKind kind;
    std::string_view bytes;
    bool operator==(const ClientFrame&) const = default;
};

struct ClientStreamSplit {
    std::vector<ClientFrame> frames;
    // Bytes used up by the frames and the zero bytes between them. Bytes after this start a
    // command that has not fully arrived: keep them and call again with more bytes after them.
    size_t consumed = 0;
    bool operator==(const ClientStreamSplit&) const = default;
};

// Splits bytes received from one client into commands. Each command's end follows from its
// code: fixed-length commands by their length (then up to two zero bytes are skipped); 31, 41,
// 69 and 73 at their zero byte. 15 is sent bare with free text at its end: it ends at the end of
// `bytes` (so a reader splits each read as it comes, keeping only an unconsumed tail), or, when
// a zero byte follows, the zero byte belongs to a command sent right after it, which is split
// off the end of the text (the shortest introduction after which the rest reads as a command
// sent with zero bytes, such as the keep-alive). Zero bytes between commands are skipped.
ClientStreamSplit splitClientCommands(std::string_view bytes);

// Fields of each command. IDs, names and other fixed-width fields are given with their padding
// spaces removed on the left; free text is given as sent.
// 11
struct LoginRequest {
    int32_t userNumber;
    std::string password, lanAddress, version;
    bool operator==(const LoginRequest&) const = default;
};
// 57
struct UnreadNoticesRequest {
    bool operator==(const UnreadNoticesRequest&) const = default;
};
// 86
struct StoredMessageRequest {
    std::string ownId, senderId, noticeTime;
    bool operator==(const StoredMessageRequest&) const = default;
};
// 73
struct LeaveMessageRequest {
    std::string recipientId, text;
    bool operator==(const LeaveMessageRequest&) const = default;
};
// 21
struct OnlineUsersRequest {
    int32_t value;
    bool operator==(const OnlineUsersRequest&) const = default;
};
// 22
struct RoomsRequest {
    int32_t value;
    bool operator==(const RoomsRequest&) const = default;
};
// 24
struct MemberListRequest {
    std::string hostId;
    bool operator==(const MemberListRequest&) const = default;
};
// 87
struct MediaEndpointsRequest {
    std::string hostId;
    bool operator==(const MediaEndpointsRequest&) const = default;
};
// 15
struct CreateMeetingRequest {
    int32_t value;
    std::string ownName, meetingName, introduction;
    bool operator==(const CreateMeetingRequest&) const = default;
};
// 31
struct ApplyRequest {
    std::string hostId, ownId, ownName, text;
    bool operator==(const ApplyRequest&) const = default;
};
// 35 (accepted) and 36
struct ApplicationAnswer {
    bool accepted;
    std::string applicantId, applicantName;
    bool operator==(const ApplicationAnswer&) const = default;
};
// 41
struct InviteRequest {
    std::vector<std::string> inviteeIds;
    int32_t count;
    bool operator==(const InviteRequest&) const = default;
};
// 43
struct AcceptInvitationRequest {
    std::string inviterId;
    bool operator==(const AcceptInvitationRequest&) const = default;
};
// 44
struct RefuseInvitationRequest {
    std::string inviterId, inviterName;
    bool operator==(const RefuseInvitationRequest&) const = default;
};
// 61
struct AcceptLeavingMeetingRequest {
    std::string ownId, hostId, inviterId;
    bool operator==(const AcceptLeavingMeetingRequest&) const = default;
};
// 62
struct AcceptHandingOverRequest {
    std::string ownId, successorId, successorName, inviterId;
    bool operator==(const AcceptHandingOverRequest&) const = default;
};
// 63
struct AcceptEndingMeetingRequest {
    std::string inviterId;
    bool operator==(const AcceptEndingMeetingRequest&) const = default;
};
// 51
struct SendOutRequest {
    std::string memberId;
    bool operator==(const SendOutRequest&) const = default;
};
// 71
struct CandidateHostRequest {
    std::string candidateId, candidateName;
    bool operator==(const CandidateHostRequest&) const = default;
};
// 16
struct LeaveAloneRequest {
    std::string ownId;
    bool operator==(const LeaveAloneRequest&) const = default;
};
// 17
struct LeaveAsMemberRequest {
    std::string ownId, hostId;
    bool operator==(const LeaveAsMemberRequest&) const = default;
};
// 19
struct LeaveHandingOverRequest {
    std::string ownId, candidateId, candidateName;
    bool operator==(const LeaveHandingOverRequest&) const = default;
};
// 69: "69/0" to the whole meeting (hostId), "69/1" to chosen members (addresseeIds)
struct ChatRequest {
    bool toChosenMembers;
    std::string hostId;
    std::vector<std::string> addresseeIds;
    std::string text;
    bool operator==(const ChatRequest&) const = default;
};
// x
struct KeepAliveRequest {
    bool operator==(const KeepAliveRequest&) const = default;
};

using ClientRequest =
    std::variant<LoginRequest, UnreadNoticesRequest, StoredMessageRequest, LeaveMessageRequest,
                 OnlineUsersRequest, RoomsRequest, MemberListRequest, MediaEndpointsRequest,
                 CreateMeetingRequest, ApplyRequest, ApplicationAnswer, InviteRequest,
                 AcceptInvitationRequest, RefuseInvitationRequest, AcceptLeavingMeetingRequest,
                 AcceptHandingOverRequest, AcceptEndingMeetingRequest, SendOutRequest,
                 CandidateHostRequest, LeaveAloneRequest, LeaveAsMemberRequest,
                 LeaveHandingOverRequest, ChatRequest, KeepAliveRequest>;

// Reads one command's text (a Command frame). Nothing when the text does not have the layout
// of its code (wrong length, separators where fields should be, an unknown code).
std::optional<ClientRequest> parseClientCommand(std::string_view text);

}  // namespace jov::protocol
