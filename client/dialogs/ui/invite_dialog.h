// CInvite, "邀请加入会议": the invitations to join other hosts' meetings. Built anew for the
// first invitation after each close; it lists the whole invitation table.
#pragma once

#include "client/dialogs/ui/queue_dialog.h"

namespace jov::client {

class CInvite : public CQueueDialog {
    Q_OBJECT

  public:
    explicit CInvite(QueueActions actions);
};

}  // namespace jov::client
