// The unread-message notice's rules.
#include "client/dialogs/unread_notice.h"

#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"

namespace jov::client {

void UnreadNotice::showRows(bool iconForAll) {
    std::vector<NoticeRow> rows;
    for (const WordsNotice& n : p_.notices) {
        rows.push_back(
            {n.id, n.name, n.date, n.time, gbk(texts::kNoticeNote), iconForAll || n.flag == 0});
    }
    view_.showRows(rows);
}

void UnreadNotice::open() {
    showRows(true);
}

void UnreadNotice::viewSelected() {
    const auto row = view_.selectedRow();
    if (!row || *row >= p_.notices.size()) {
        p_.prompts.tell(gbk(texts::kChooseNoticeToView));
        return;
    }
    asked_ = row;
    const WordsNotice& notice = p_.notices[*row];
    sendCommand(p_.server,
                protocol::requestStoredMessage(p_.session.ownId, notice.id, notice.time));
    view_.setViewEnabled(false);
}

void UnreadNotice::quit() {
    p_.topLevel.post(LinkNotice::LoginComplete, 0);
    view_.close();
}

void UnreadNotice::post(LinkNotice notice, int parameter) {
    if (notice != LinkNotice::RequestedMessageArrived) return;
    view_.setViewEnabled(true);
    if (parameter == 1) {
        if (asked_ && *asked_ < p_.notices.size()) {
            p_.notices.erase(p_.notices.begin() + static_cast<long>(*asked_));
        }
        asked_.reset();
        showRows(false);
    } else if (parameter == 2) {
        quit();
    }
}

}  // namespace jov::client
