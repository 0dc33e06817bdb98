// Formatting of the client's commands, one function per command.
#include "client/session/protocol/client_commands.h"

#include "platform/text/fields.h"

namespace jov::protocol {

using text::formatNumber;
using text::rightJustify;

namespace {

// Every builder goes through here, so each command's text always travels with the terminator fixed
// for that command rather than one picked by the caller.
ClientCommand make(std::string text, Terminator terminator) {
    return ClientCommand{std::move(text), terminator};
}

// "/%8s" for every ID of a list.
std::string idList(std::span<const std::string> ids) {
    // Each ID adds a slash and an 8-wide field, with nothing else between entries; two IDs give
    // "/" + field + "/" + field. An empty span gives an empty string, so invite and chatToMembers
    // then carry only their count.
    std::string out;
    for (const auto& id : ids) out += "/" + rightJustify(id, 8);
    return out;
}

}  // namespace

// Zero bytes are added only here, never to `text`. Bare adds none, OneZero one, TwoZeros two. For
// example, keepAlive's "x" with OneZero becomes two bytes.
std::string ClientCommand::wireBytes() const {
    std::string out = text;
    if (terminator == Terminator::OneZero) out.push_back('\0');
    if (terminator == Terminator::TwoZeros) out.append(2, '\0');
    return out;
}

// Slashes separate the fields except before the version tag, which follows the 15-wide address
// directly. Traced: 3 ("11/") + 8 + 1 + 10 + 1 + 15 + 4 ("v1.1") = 42 bytes when every value fits
// its width.
ClientCommand login(int32_t userNumber, std::string_view password, std::string_view lanAddress) {
    return make("11/" + formatNumber(userNumber, 8) + "/" + rightJustify(password, 10) + "/" +
                    rightJustify(lanAddress, 15) + "v1.1",
                Terminator::Bare);
}

ClientCommand requestUnreadNotices() {
    return make("57", Terminator::OneZero);
}

// Three 9-byte groups (slash plus 8-wide field) follow the code, so with values of up to 8 bytes
// the text is 2 + 27 = 29 bytes, sent with no zero.
ClientCommand requestStoredMessage(std::string_view ownId, std::string_view senderId,
                                   std::string_view noticeTime) {
    return make("86/" + rightJustify(ownId, 8) + "/" + rightJustify(senderId, 8) + "/" +
                    rightJustify(noticeTime, 8),
                Terminator::Bare);
}

ClientCommand leaveMessage(std::string_view recipientId, std::string_view text) {
    // The message text is copied byte for byte, without padding or cutting. The two zeros come
    // after it.
    return make("73/" + rightJustify(recipientId, 8) + "/" + std::string(text),
                Terminator::TwoZeros);
}

ClientCommand requestOnlineUsers() {
    // The argument is the constant 1 for both list requests, so this command and requestRooms
    // differ only in their code.
    return make("21/" + formatNumber(1, 2), Terminator::TwoZeros);
}

ClientCommand requestRooms() {
    return make("22/" + formatNumber(1, 2), Terminator::TwoZeros);
}

ClientCommand requestMemberList(std::string_view hostId) {
    // Here the 1 is literal text, not a formatNumber field, so the result is always "24/1/" plus
    // the 8-wide host ID.
    return make("24/1/" + rightJustify(hostId, 8), Terminator::TwoZeros);
}

ClientCommand requestMediaEndpoints(std::string_view hostId) {
    return make("87/" + rightJustify(hostId, 8), Terminator::TwoZeros);
}

ClientCommand createMeeting(std::string_view ownName, std::string_view meetingName,
                            std::string_view introduction) {
    // No slash comes between the literal "15/1" and the 10-wide name, so the name starts at byte
    // 4. The introduction is appended unpadded, and since the command is bare, its last byte ends
    // the command.
    return make("15/1" + rightJustify(ownName, 10) + "/" + rightJustify(meetingName, 30) + "/" +
                    std::string(introduction),
                Terminator::Bare);
}

ClientCommand applyToJoin(std::string_view hostId, std::string_view ownId, std::string_view ownName,
                          std::string_view text) {
    // `text` is copied byte for byte and nothing is converted. The header's kApplyTextUtf8 is
    // UTF-8, while the header says GBK is sent.
    return make("31/" + rightJustify(hostId, 8) + "/" + rightJustify(ownId, 8) + "/" +
                    rightJustify(ownName, 10) + "/" + std::string(text),
                Terminator::TwoZeros);
}

ClientCommand acceptApplication(std::string_view applicantId, std::string_view applicantName) {
    // Same layout as refuseApplication. Only the code differs (35 here, 36 there).
    return make("35/" + rightJustify(applicantId, 8) + "/" + rightJustify(applicantName, 10),
                Terminator::TwoZeros);
}

ClientCommand refuseApplication(std::string_view applicantId, std::string_view applicantName) {
    return make("36/" + rightJustify(applicantId, 8) + "/" + rightJustify(applicantName, 10),
                Terminator::TwoZeros);
}

ClientCommand invite(std::span<const std::string> inviteeIds) {
    // The count follows the ID list after a slash. Traced for three invitees with IDs of up to 8
    // bytes: 2 + 3 × 9 + 1 + 2 = 32 bytes, then two zeros.
    return make("41" + idList(inviteeIds) + "/" +
                    formatNumber(static_cast<long long>(inviteeIds.size()), 2),
                Terminator::TwoZeros);
}

ClientCommand acceptInvitation(std::string_view inviterId) {
    return make("43/" + rightJustify(inviterId, 8), Terminator::TwoZeros);
}

ClientCommand refuseInvitation(std::string_view inviterId, std::string_view inviterName) {
    return make("44/" + rightJustify(inviterId, 8) + "/" + rightJustify(inviterName, 10),
                Terminator::TwoZeros);
}

ClientCommand acceptInvitationLeavingMeeting(std::string_view ownId, std::string_view hostId,
                                             std::string_view inviterId) {
    return make("61/" + rightJustify(ownId, 8) + "/" + rightJustify(hostId, 8) + "/" +
                    rightJustify(inviterId, 8),
                Terminator::TwoZeros);
}

ClientCommand acceptInvitationHandingOver(std::string_view ownId, std::string_view successorId,
                                          std::string_view successorName,
                                          std::string_view inviterId) {
    // Of the three accept-while-engaged variants, only 61 is sent with two zeros. This one and 63
    // are bare.
    return make("62/" + rightJustify(ownId, 8) + "/" + rightJustify(successorId, 8) + "/" +
                    rightJustify(successorName, 10) + "/" + rightJustify(inviterId, 8),
                Terminator::Bare);
}

ClientCommand acceptInvitationEndingMeeting(std::string_view inviterId) {
    return make("63/" + rightJustify(inviterId, 8), Terminator::Bare);
}

ClientCommand sendOut(std::string_view memberId) {
    return make("51/" + rightJustify(memberId, 8), Terminator::TwoZeros);
}

ClientCommand nameCandidateHost(std::string_view candidateId, std::string_view candidateName) {
    return make("71/" + rightJustify(candidateId, 8) + "/" + rightJustify(candidateName, 10),
                Terminator::TwoZeros);
}

ClientCommand leaveMeetingAlone(std::string_view ownId) {
    // All three leave commands (16, 17, 19) are sent bare, unlike most meeting commands, which use
    // two zeros.
    return make("16/" + rightJustify(ownId, 8), Terminator::Bare);
}

ClientCommand leaveMeetingAsMember(std::string_view ownId, std::string_view hostId) {
    return make("17/" + rightJustify(ownId, 8) + "/" + rightJustify(hostId, 8), Terminator::Bare);
}

ClientCommand leaveMeetingHandingOver(std::string_view ownId, std::string_view candidateId,
                                      std::string_view candidateName) {
    return make("19/" + rightJustify(ownId, 8) + "/" + rightJustify(candidateId, 8) + "/" +
                    rightJustify(candidateName, 10),
                Terminator::Bare);
}

ClientCommand chatToMeeting(std::string_view hostId, std::string_view text) {
    // The 0 after the code selects whole-meeting chat, against the 1 of chatToMembers. The text is
    // appended unpadded.
    return make("69/0/" + rightJustify(hostId, 8) + "/" + std::string(text), Terminator::OneZero);
}

ClientCommand chatToMembers(std::span<const std::string> addresseeIds, std::string_view text) {
    // The count is written with std::to_string directly after the text, with no slash or width.
    // With 3 addressees and text "hi", the command ends in "/hi3". Ten or more addressees give a
    // count of several digits.
    return make("69/1" + idList(addresseeIds) + "/" + std::string(text) +
                    std::to_string(addresseeIds.size()),
                Terminator::OneZero);
}

ClientCommand keepAlive() {
    return make("x", Terminator::OneZero);
}

}  // namespace jov::protocol
