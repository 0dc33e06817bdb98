// Answers to invitations. Every modal question may let server commands run in between, so the
// invitation is copied and found again by its serial, and no table reference is held across.
#include "client/dialogs/invitation_queue.h"

#include "client/dialogs/dialog_checks.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::sameId;

// Sends the refusal and marks the invitation answered. refuse and every declining branch of accept
// use it.
void InvitationQueue::refuseRecord(const RequestRecord& invitation) {
    sendCommand(p_.server, protocol::refuseInvitation(invitation.id, invitation.name));
    markAnswered(invitation.serial);
}

void InvitationQueue::refuse() {
    const auto invitation = selectedForAnswer(texts::kChooseInvitationToRefuse);
    if (invitation) refuseRecord(*invitation);
}

// Moves the local state into the inviter's meeting. Every caller sends its command to the server
// first.
void InvitationQueue::adopt(const RequestRecord& invitation) {
    p_.state.acceptInvitation(invitation.id, invitation.name, invitation.meeting,
                              invitation.content);
    p_.display.SetMeetingTitle(invitation.meeting);
    markAnswered(invitation.serial);
}

void InvitationQueue::accept() {
    const auto selected = selectedForAnswer(texts::kChooseInvitationToAccept);
    if (!selected) return;
    // A copy, because the questions below can let server commands change the queue's table while
    // they are open.
    const RequestRecord invitation = *selected;
    const std::string& ownId = p_.session.ownId;

    // The inviter already hosts the meeting the user is in, so the invitation is only marked
    // answered and nothing is sent.
    if (sameId(invitation.id, p_.state.hostId())) {  // already in the inviter's meeting
        markAnswered(invitation.serial);
        return;
    }
    if (!p_.state.inMeeting()) {
        sendCommand(p_.server, protocol::acceptInvitation(invitation.id));
        adopt(invitation);
        return;
    }
    // Only a user already in a meeting gets this question; declining it refuses the invitation.
    if (!prompts().askYesNo(gbk(texts::kLeaveForInvitation), texts::kCaptionInvitation)) {
        refuseRecord(invitation);
        return;
    }
    if (!p_.state.hosting()) {
        // Read before leaveLocally, so the command names the host the user is leaving.
        const std::string formerHost = p_.state.hostId();
        p_.meeting.leaveLocally();
        sendCommand(p_.server,
                    protocol::acceptInvitationLeavingMeeting(ownId, formerHost, invitation.id));
        adopt(invitation);
        return;
    }
    // The user hosts his meeting.
    auto endAlone = [&] {
        p_.meeting.leaveLocally();
        sendCommand(p_.server, protocol::acceptInvitationEndingMeeting(invitation.id));
        p_.directory.RemoveRoom(ownId);
        adopt(invitation);
    };
    // With at most one member (the host himself), nobody needs a successor, so the second question
    // is skipped.
    if (p_.directory.tables().members.size() <= 1) {
        endAlone();
        return;
    }
    if (!prompts().askYesNo(gbk(texts::kLeaveWithMembers), texts::kCaptionNotice)) {
        refuseRecord(invitation);
        return;
    }
    // A candidate set earlier takes over without the choose-host dialog. Unlike the Chosen branch,
    // the directory's room host is not changed here.
    if (p_.state.candidate().set) {
        const CandidateHost successor = p_.state.candidate();
        p_.meeting.leaveLocally();
        sendCommand(p_.server, protocol::acceptInvitationHandingOver(
                                   ownId, successor.id, successor.name, invitation.id));
        adopt(invitation);
        return;
    }
    // Built from the members as they are now, after any commands that ran during the questions.
    const ChooseHostList list = chooseHostList(p_.directory.tables().members, ownId);
    const ChooseHostResult chosen = p_.dialogs.runChooseHost(list.lines, list.ownIndex);
    switch (chosen.outcome) {
        case ChooseHostOutcome::Chosen:
            p_.meeting.leaveLocally();
            sendCommand(p_.server, protocol::acceptInvitationHandingOver(
                                       ownId, chosen.id, chosen.name, invitation.id));
            p_.directory.ChangeRoomHost(ownId, chosen.id, chosen.name);
            adopt(invitation);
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
