// Shared steps of the tests of a whole jov against the real server.
#include "client/session/ui/testing/with_server.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace jov::client::testing {

using namespace std::chrono_literals;

void pressLogin(CClientApp& app, const QString& userNumber, const QString& password) {
    // Needs InitInstance to have shown the login dialog; the pointer is used without a null check.
    CLoginDlg& login = *app.loginDialog();
    login.numberField().setText(userNumber);
    login.passwordField().setText(password);
    login.serverField().setEditText(QStringLiteral("127.0.0.1"));
    QTest::mouseClick(&login.loginButton(), Qt::LeftButton);
}

std::string nextCommand(server::testing::ProtocolClient& peer, const std::string& code,
                        int timeoutMs) {
    std::string found;
    (void)QTest::qWaitFor(
        [&] {
            // Polls in 5 ms slices inside qWaitFor so that jov's event loop keeps running.
            // Commands that do not start with the code are read and dropped.
            while (auto command = peer.next(5ms)) {
                if (command->starts_with(code)) {
                    found = *command;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Stays empty when the wait times out.
    return found;
}

}  // namespace jov::client::testing
