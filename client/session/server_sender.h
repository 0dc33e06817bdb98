// The client's outside towards the server link: sending bytes, the link's notification window
// and the end of the program. Implemented by the window client and the headless client.
#pragma once

#include <string_view>

#include "client/session/protocol/protocol.h"

namespace jov::client {

struct SendResult {
    bool ok = true;
    int error = 0;  // errno value when !ok
};

// Sends bytes over the TCP link in one send.
class ServerSender {
  public:
    virtual ~ServerSender() = default;
    virtual SendResult send(std::string_view bytes) = 0;
};

inline SendResult sendCommand(ServerSender& server, const protocol::ClientCommand& command) {
    return server.send(command.wireBytes());
}

// Messages posted to the link's current notification window (login dialog, unread-message
// notice or conference window).
enum class LinkNotice : int {
    LoginComplete = 2025,
    WrongIdOrPassword = 2031,
    IdInUse = 2032,
    UnreadMessagesFollow = 2033,
    RequestedMessageArrived = 2034,
};

class NotificationWindow {
  public:
    virtual ~NotificationWindow() = default;
    virtual void post(LinkNotice notice, int parameter) = 0;
};

// What the teardown asks of the shell: the link's connected mark, closing it, and ending the
// conference window and the shell dialog (which ends the program).
class ProgramControl {
  public:
    virtual ~ProgramControl() = default;
    virtual bool linkConnected() const = 0;
    virtual void closeLink() = 0;
    virtual void endProgram() = 0;
};

}  // namespace jov::client
