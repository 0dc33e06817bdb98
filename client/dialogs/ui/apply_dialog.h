// CApply, "申请加入会议": the applications to join the meeting this user hosts. One is built at
// the first application and kept for the whole run; its close box only hides it.
#pragma once

#include "client/dialogs/ui/queue_dialog.h"

namespace jov::client {

class CApply : public CQueueDialog {
    Q_OBJECT

  public:
    explicit CApply(QueueActions actions);
};

}  // namespace jov::client
