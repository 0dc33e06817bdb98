// The application-queue dialog's answers: accept (35) or refuse (36) the selected application.
#pragma once

#include "client/dialogs/request_queue.h"
#include "client/session/server_sender.h"

namespace jov::client {

class ApplicationQueue : public RequestQueue {
  public:
    ApplicationQueue(QueueDialogView& dialog, Timers& timers, Prompts& prompts,
                     ServerSender& server)
        : RequestQueue(Kind::Applications, dialog, timers, prompts), server_(server) {}

    void accept();  // "接受申请", the default button
    void refuse();  // "拒绝加入", also Esc

  private:
    ServerSender& server_;
};

}  // namespace jov::client
