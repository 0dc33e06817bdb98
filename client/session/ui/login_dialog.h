// The login dialog "用户登录": user number, password, server address (a list whose first entry
// is this machine), bandwidth, a status line, and the balloon tips over the three fields. It
// hands the fields to the login rules and shows what they decide; it holds no rule itself.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "client/dialogs/ui/balloon_tip.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace jov::client {

// The server list: the LAN server (this machine, so that a first try with a local server
// works), then the public one.
inline constexpr const char* kDefaultLanServer = "127.0.0.1";
inline constexpr const char* kDefaultPublicServer = "jov.example.net";
inline constexpr int kInitialUserNumber = 10003;
inline constexpr size_t kPasswordLimit = 10;

// The fields as the login rules take them: the number as typed (0 when it is no number),
// password and server address in GBK.
struct LoginDialogFields {
    int64_t userNumber;
    std::string password, serverAddress;
};

struct LoginDialogActions {
    // "登录": false when the fields failed their checks; the dialog then shows the number 0
    // and an empty password.
    std::function<bool(const LoginDialogFields&)> login;
    // "退出".
    std::function<void()> cancel;
};

class CLoginDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CLoginDlg(LoginDialogActions actions, QWidget* parent = nullptr);
    ~CLoginDlg() override;

    LoginDialogFields fields() const;
    // After a retry question answered Yes: editing again, the focus on the user number.
    void editAgain();

    QLineEdit& numberField() { return *number_; }
    QLineEdit& passwordField() { return *password_; }
    QComboBox& serverField() { return *server_; }
    QComboBox& bandwidthField() { return *bandwidth_; }
    QLabel& statusLine() { return *status_; }
    QPushButton& loginButton() { return *login_; }
    QPushButton& exitButton() { return *exit_; }
    QPushButton& registerButton() { return *register_; }
    CBalloonTip& balloon() { return balloon_; }

  protected:
    void reject() override;  // Esc and "退出": the login rules end the dialog

  private:
    void pressLogin();

    LoginDialogActions actions_;
    QLineEdit* number_;
    QLineEdit* password_;
    QComboBox* server_;
    QComboBox* bandwidth_;
    QLabel* status_;
    QPushButton* login_;
    QPushButton* exit_;
    QPushButton* register_;
    CBalloonTip balloon_;
};

}  // namespace jov::client
