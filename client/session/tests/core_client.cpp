// The real client core as a test-world client.
#include "client/session/tests/core_client.h"

#include <algorithm>

#include "client/session/protocol/protocol.h"
#include "platform/text/fields.h"

namespace jov::server::testing {

using client::SkinButton;
using client::TimerId;
using text::trimSpaces;

namespace {

// Copies the trimmed view into an owned string, so comparisons and stored table fields do not
// depend on the source buffer.
std::string trimmed(std::string_view s) {
    return std::string(trimSpaces(s));
}

}  // namespace

CoreClient::CoreClient(UserId id) : id_(id) {}

// The login bytes are held in `pending_` instead of going through the fixture's sender, so
// `takeSentBytes` hands them out ahead of anything the core sent.
void CoreClient::startLogin(std::string_view password) {
    f_.core.setLogin(static_cast<int32_t>(id_), "127.0.0.1", "");
    pending_.push_back(protocol::login(static_cast<int32_t>(id_), password, "").wireBytes());
}

// A moved-from vector has no guaranteed contents, so it is cleared to leave `pending_` empty for
// the next call.
std::vector<std::string> CoreClient::takeSentBytes() {
    std::vector<std::string> out = std::move(pending_);
    pending_.clear();
    for (auto& bytes : f_.takeSent()) out.push_back(std::move(bytes));
    return out;
}

// Posted notices are never cleared here, so a LoginComplete from an earlier block still matches.
// The open-window check stops the window from starting twice. The six lock ticks then enable
// create and apply, as the core's start-up test shows.
void CoreClient::receiveBlock(std::string_view block) {
    f_.core.DispatchServerText(block);
    // The login dialog ends with OK (2025): the shell opens the conference window.
    const bool complete = std::any_of(
        f_.notices.posted.begin(), f_.notices.posted.end(),
        [](const auto& notice) { return notice.first == client::LinkNotice::LoginComplete; });
    if (complete && !f_.core.conferenceWindowOpen()) {
        f_.core.startConferenceWindow();
        for (int tick = 0; tick < 6; ++tick) f_.core.onTimer(TimerId::StartupLock);
    }
}

// The core's table and meeting accessors are used through a const_cast, and every id and name is
// trimmed before it goes into the snapshot.
ClientTables CoreClient::tables() const {
    ClientTables t;
    auto& core = const_cast<client::ClientCore&>(f_.core);
    const client::MeetingState& meeting = core.meetingState();
    const client::DirectoryTables& tables = core.tables();
    t.windowOpen = core.conferenceWindowOpen();
    t.role = static_cast<char>(meeting.role());
    t.hostId = trimmed(meeting.hostId());
    for (const auto& user : tables.onlineUsers)
        t.online.push_back({trimmed(user.id), trimmed(user.name)});
    for (const auto& room : tables.rooms) {
        t.rooms.push_back({trimmed(room.name), trimmed(room.hostId), trimmed(room.hostName)});
    }
    for (const auto& member : tables.members) {
        if (trimmed(member.id) == t.hostId) {
            // The host's row is put first and carries the meeting's host name rather than the
            // table's. All other members keep table order.
            t.members.insert(t.members.begin(), {t.hostId, trimmed(meeting.hostName())});
        } else {
            t.members.push_back({trimmed(member.id), trimmed(member.name)});
        }
        // Only wired members get an entry, keyed by trimmed id, with their video port, slot and
        // speech port.
        if (member.wired) {
            t.wired[trimmed(member.id)] =
                TableWiring{member.videoPort, member.slot, member.speechPort};
        }
    }
    return t;
}

// Each loop stops as soon as its timer is no longer running, with at most 12 ticks each.
// StartupLock is run out before CreateWait.
void CoreClient::passTime() {
    for (int tick = 0; tick < 12 && f_.timers.isRunning(TimerId::StartupLock); ++tick) {
        f_.core.onTimer(TimerId::StartupLock);
    }
    for (int tick = 0; tick < 12 && f_.timers.isRunning(TimerId::CreateWait); ++tick) {
        f_.core.onTimer(TimerId::CreateWait);
    }
}

// Returns false only when the button is still disabled after time has passed. The dialog's answer
// is set before the press, because the press reads it. True does not mean the server accepted.
bool CoreClient::create(std::string_view meetingName, std::string_view introduction) {
    passTime();
    if (!f_.enabled(SkinButton::CreateMeeting)) return false;
    f_.dialogs.createAnswer =
        client::CreateMeetingInput{std::string(meetingName), std::string(introduction)};
    f_.core.pressButton(SkinButton::CreateMeeting);
    return true;
}

bool CoreClient::apply(size_t roomIndex) {
    passTime();
    // The room index is checked against the core's room table before it becomes the view's
    // selection.
    if (!f_.enabled(SkinButton::Apply) || roomIndex >= f_.core.tables().rooms.size()) return false;
    f_.view.roomSelection = roomIndex;
    f_.core.pressButton(SkinButton::Apply);
    return true;
}

// Returns record positions, not answerable counts. Example: statuses [answered, unanswered with 3
// left, unanswered with 0 left, unanswered with 5 left] give rows {1, 3}, so answer index 1
// selects record 3.
std::vector<size_t> CoreClient::answerable(const client::RequestQueue& queue) const {
    std::vector<size_t> rows;
    const auto& records = queue.records();
    for (size_t k = 0; k < records.size(); ++k) {
        if (records[k].status == client::RequestStatus::Unanswered && records[k].remaining > 0) {
            rows.push_back(k);
        }
    }
    return rows;
}

size_t CoreClient::memberIndexOf(std::string_view id) const {
    const auto& members = const_cast<client::ClientCore&>(f_.core).tables().members;
    for (size_t k = 0; k < members.size(); ++k) {
        if (trimmed(members[k].id) == trimmed(id)) return k;
    }
    // Returns the table's size when no member matches.
    return members.size();
}

size_t CoreClient::answerableApplications() const {
    return answerable(const_cast<client::ClientCore&>(f_.core).applications()).size();
}

size_t CoreClient::answerableInvitations() const {
    return answerable(const_cast<client::ClientCore&>(f_.core).invitations()).size();
}

bool CoreClient::answerApplication(size_t index, bool accept) {
    const auto rows = answerable(f_.core.applications());
    if (index >= rows.size()) return false;
    // The queue dialog's selection must be set before accept or refuse, which act on the selected
    // record.
    f_.dialogs.applications.selection = rows[index];
    if (accept) {
        f_.core.applications().accept();
    } else {
        f_.core.applications().refuse();
    }
    return true;
}

// Each id checks every online row whose trimmed id matches. The result is true only if the press
// added bytes to the server's sent list.
bool CoreClient::invite(const std::vector<std::string>& ids) {
    f_.view.onlineUserChecks.clear();
    const auto& online = f_.core.tables().onlineUsers;
    for (const auto& id : ids) {
        for (size_t k = 0; k < online.size(); ++k) {
            if (trimmed(online[k].id) == trimmed(id)) f_.view.onlineUserChecks.push_back(k);
        }
    }
    const size_t before = f_.server.sent.size();
    f_.core.pressButton(SkinButton::Invite);
    return f_.server.sent.size() > before;
}

bool CoreClient::acceptInvitation(size_t index, size_t chosenMember) {
    const auto rows = answerable(f_.core.invitations());
    if (index >= rows.size()) return false;
    f_.dialogs.invitations.selection = rows[index];
    const auto& members = f_.core.tables().members;
    const std::string own = trimmed(f_.core.session().ownId);
    // If the chosen row is out of range or is the user's own, it falls back: to row 1 when row 0
    // is the user, otherwise to row 0. Example: members [self, A] with chosen 0 gives 1.
    if (chosenMember >= members.size() || trimmed(members[chosenMember].id) == own) {
        chosenMember = !members.empty() && trimmed(members[0].id) == own ? 1 : 0;
    }
    // When even the fallback row does not exist, for example when the user is the only member, no
    // choose-host answer is prepared.
    if (chosenMember < members.size()) {
        f_.dialogs.chooseHostAnswer =
            client::ChooseHostResult{client::ChooseHostOutcome::Chosen, members[chosenMember].id,
                                     members[chosenMember].name};
    }
    f_.core.invitations().accept();
    return true;
}

bool CoreClient::refuseInvitation(size_t index) {
    const auto rows = answerable(f_.core.invitations());
    if (index >= rows.size()) return false;
    f_.dialogs.invitations.selection = rows[index];
    f_.core.invitations().refuse();
    return true;
}

// Success here, and in the three actions below, means only that the server's sent list grew during
// the call.
bool CoreClient::sendOut(size_t memberIndex) {
    f_.view.memberSelection = memberIndex;
    const size_t before = f_.server.sent.size();
    f_.core.pressButton(SkinButton::SendOut);
    return f_.server.sent.size() > before;
}

bool CoreClient::nameCandidate(size_t memberIndex) {
    f_.view.memberSelection = memberIndex;
    const size_t before = f_.server.sent.size();
    f_.core.pressButton(SkinButton::CandidateHost);
    return f_.server.sent.size() > before;
}

bool CoreClient::leaveMeeting() {
    const size_t before = f_.server.sent.size();
    f_.core.pressButton(SkinButton::LeaveMeeting);
    return f_.server.sent.size() > before;
}

bool CoreClient::chatToAll(std::string_view text) {
    const size_t before = f_.server.sent.size();
    f_.core.sendChat(text);
    return f_.server.sent.size() > before;
}

void CoreClient::expireSentInvitations() {
    // 26 countdown ticks at the 2000 interval started at start-up come to 52000, one tick past
    // 50000.
    for (int tick = 0; tick < 26; ++tick) f_.core.onTimer(TimerId::InvitationCountdown);
}

}  // namespace jov::server::testing
