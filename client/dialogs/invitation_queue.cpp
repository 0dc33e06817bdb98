// Answers to invitations. Every modal question may let server commands run in between, so the
// invitation is copied and found again by its serial, and no table reference is held across.
#include "client/dialogs/invitation_queue.h"

#include "client/dialogs/dialog_checks.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::sameId;

void InvitationQueue::refuseRecord(const RequestRecord& invitation) {
    sendCommand(p_.server, protocol::refuseInvitation(invitation.id, invitation.name));
    markAnswered(invitation.serial);
}

void InvitationQueue::refuse() {
    const auto invitation = selectedForAnswer(texts::kChooseInvitationToRefuse);
    if (invitation) refuseRecord(*invitation);
}

// The user leaves his meeting on his side.
void InvitationQueue::leaveLocally() {
    p_.directory.ClearMeeting();
    p_.directory.emptyMemberView();
    p_.session.role = Role::None;
    p_.display.SetIdleButtons();
}

// The user ends the meeting he hosts on his side.
void InvitationQueue::endLocally() {
    leaveLocally();
    p_.applications.close();
    p_.meeting.candidate().set = false;
}

void InvitationQueue::adopt(const RequestRecord& invitation) {
    p_.session.hostId = invitation.id;
    p_.session.hostName = invitation.name;
    p_.session.meetingName = invitation.meeting;
    p_.session.meetingIntroduction = invitation.content;
    p_.display.SetMeetingTitle(invitation.meeting);
    markAnswered(invitation.serial);
}

void InvitationQueue::finishHosting(const RequestRecord& invitation) {
    adopt(invitation);
    p_.sentInvitations.clear();
}

void InvitationQueue::accept() {
    const auto selected = selectedForAnswer(texts::kChooseInvitationToAccept);
    if (!selected) return;
    const RequestRecord invitation = *selected;
    auto& session = p_.session;

    if (sameId(invitation.id, session.hostId)) {  // already in the inviter's meeting
        markAnswered(invitation.serial);
        return;
    }
    if (session.role == Role::None) {
        sendCommand(p_.server, protocol::acceptInvitation(invitation.id));
        adopt(invitation);
        return;
    }
    if (!prompts().askYesNo(gbk(texts::kLeaveForInvitation), texts::kCaptionInvitation)) {
        refuseRecord(invitation);
        return;
    }
    if (session.role == Role::Member) {
        const std::string formerHost = session.hostId;
        leaveLocally();
        sendCommand(p_.server, protocol::acceptInvitationLeavingMeeting(session.ownId, formerHost,
                                                                        invitation.id));
        adopt(invitation);
        return;
    }
    // The user hosts his meeting.
    auto endAlone = [&] {
        endLocally();
        sendCommand(p_.server, protocol::acceptInvitationEndingMeeting(invitation.id));
        p_.directory.RemoveRoom(session.ownId);
        finishHosting(invitation);
    };
    if (p_.directory.tables().members.size() <= 1) {
        endAlone();
        return;
    }
    if (!prompts().askYesNo(gbk(texts::kLeaveWithMembers), texts::kCaptionNotice)) {
        refuseRecord(invitation);
        return;
    }
    if (p_.meeting.candidate().set) {
        const CandidateHost successor = p_.meeting.candidate();
        endLocally();
        sendCommand(p_.server, protocol::acceptInvitationHandingOver(
                                   session.ownId, successor.id, successor.name, invitation.id));
        finishHosting(invitation);
        return;
    }
    const ChooseHostList list = chooseHostList(p_.directory.tables().members, session.ownId);
    const ChooseHostResult chosen = p_.dialogs.runChooseHost(list.lines, list.ownIndex);
    switch (chosen.outcome) {
        case ChooseHostOutcome::Chosen:
            endLocally();
            sendCommand(p_.server, protocol::acceptInvitationHandingOver(
                                       session.ownId, chosen.id, chosen.name, invitation.id));
            p_.directory.ChangeRoomHost(session.ownId, chosen.id, chosen.name);
            finishHosting(invitation);
            break;
        case ChooseHostOutcome::Cancelled:
            refuseRecord(invitation);
            break;
        case ChooseHostOutcome::Failed:
            endAlone();
            break;
    }
}

}  // namespace jov::client
