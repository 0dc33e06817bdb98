// What the tests of a whole jov against the real server share: typing the login and pressing
// its button, and reading a scripted peer's commands without blocking jov's event loop.
#pragma once

#include <QString>

#include <string>

#include "client/session/ui/client_app.h"
#include "server/testing/protocol_client.h"

namespace jov::client::testing {

// The login dialog of a started jov filled in (server 127.0.0.1) and its button pressed.
void pressLogin(CClientApp& app, const QString& userNumber, const QString& password);

// The peer's next command that starts with `code`, or an empty text when none came in time.
std::string nextCommand(server::testing::ProtocolClient& peer, const std::string& code,
                        int timeoutMs = 30000);

}  // namespace jov::client::testing
