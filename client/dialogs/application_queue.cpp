// Answers to applications. The meeting state is not touched here: the server's follow-up
// commands move it.
#include "client/dialogs/application_queue.h"

#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"

namespace jov::client {

void ApplicationQueue::accept() {
    const auto record = selectedForAnswer(texts::kChooseApplicationToAccept);
    if (!record) return;
    sendCommand(server_, protocol::acceptApplication(record->id, record->name));
    markAnswered(record->serial);
}

void ApplicationQueue::refuse() {
    const auto record = selectedForAnswer(texts::kChooseApplicationToRefuse);
    if (!record) return;
    sendCommand(server_, protocol::refuseApplication(record->id, record->name));
    markAnswered(record->serial);
}

}  // namespace jov::client
