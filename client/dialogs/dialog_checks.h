// The checks of the create-meeting and choose-host dialogs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/dialogs/side_dialogs.h"
#include "client/workspace/session_state.h"

namespace jov::client {

inline constexpr size_t kMeetingNameLimit = 28;    // bytes
inline constexpr size_t kIntroductionLimit = 100;  // bytes

enum class CreateMeetingProblem {
    None,
    FieldTooLong,         // the fields are cleared and shown empty again
    NameMissing,          // "请输入会议名称", caption "NOTICE"; the dialog stays
    IntroductionMissing,  // "请输入会议简介", caption "NOTICE"; the dialog stays
};

// The OK button of the create-meeting dialog.
CreateMeetingProblem checkCreateMeeting(std::string_view name, std::string_view introduction);
// The message of a problem (GBK), empty for None and FieldTooLong.
std::string createMeetingMessage(CreateMeetingProblem problem);

// The choose-host dialog's lines: every member's name in table order, with the own entry's
// index (IDs compared without leading spaces).
struct ChooseHostList {
    std::vector<ChooseHostLine> lines;
    std::optional<size_t> ownIndex;
};
ChooseHostList chooseHostList(std::span<const MeetingMember> members, std::string_view ownId);

// The OK button: the selected member, or nothing when no line or the own line is selected
// (then the dialog shows "请选择你要选定的主持人", caption "NOTICE", and stays).
std::optional<ChooseHostLine> pickNewHost(std::span<const ChooseHostLine> lines,
                                          std::optional<size_t> ownIndex,
                                          std::optional<size_t> selected);
// The reminder shown when pickNewHost gives nothing (GBK).
std::string pickNewHostReminder();

}  // namespace jov::client
