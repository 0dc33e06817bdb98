// Create-meeting and choose-host checks.
#include "client/dialogs/dialog_checks.h"

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

CreateMeetingProblem checkCreateMeeting(std::string_view name, std::string_view introduction) {
    // Lengths are counted in bytes and checked before emptiness. So a 29-byte name with an empty
    // introduction gives FieldTooLong, not IntroductionMissing.
    if (name.size() > kMeetingNameLimit || introduction.size() > kIntroductionLimit) {
        return CreateMeetingProblem::FieldTooLong;
    }
    // When both fields are empty, the missing name is reported, not the introduction.
    if (name.empty()) return CreateMeetingProblem::NameMissing;
    if (introduction.empty()) return CreateMeetingProblem::IntroductionMissing;
    return CreateMeetingProblem::None;
}

std::string createMeetingMessage(CreateMeetingProblem problem) {
    switch (problem) {
        case CreateMeetingProblem::NameMissing:
            return gbk(texts::kEnterMeetingName);
        case CreateMeetingProblem::IntroductionMissing:
            return gbk(texts::kEnterIntroduction);
        // None and FieldTooLong fall here and give an empty message.
        default:
            return {};
    }
}

ChooseHostList chooseHostList(std::span<const MeetingMember> members, std::string_view ownId) {
    ChooseHostList list;
    for (size_t i = 0; i < members.size(); ++i) {
        // If several members match ownId, the last match is kept as ownIndex. Every member, the
        // own entry included, is still listed.
        if (text::sameId(members[i].id, ownId)) list.ownIndex = i;
        list.lines.push_back({members[i].id, members[i].name});
    }
    return list;
}

std::optional<ChooseHostLine> pickNewHost(std::span<const ChooseHostLine> lines,
                                          std::optional<size_t> ownIndex,
                                          std::optional<size_t> selected) {
    // `selected == ownIndex` compares the two optionals. With no own entry (ownIndex empty), any
    // in-range selection differs from it and is returned. An index past the end gives nothing.
    if (!selected || *selected >= lines.size() || selected == ownIndex) return std::nullopt;
    return lines[*selected];
}

}  // namespace jov::client

namespace jov::client {

std::string pickNewHostReminder() {
    return gbk(texts::kChooseNewHost);
}

}  // namespace jov::client
