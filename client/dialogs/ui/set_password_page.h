// The settings sheet's "口令设置" page: the old password (never read), the new one and its
// confirmation, all hidden as they are typed.
#pragma once

#include <QLineEdit>
#include <QWidget>

namespace jov::client {

class CSetPassword : public QWidget {
    Q_OBJECT

  public:
    explicit CSetPassword(QWidget* parent = nullptr);

    QLineEdit& oldPasswordField() { return *oldPassword_; }
    QLineEdit& newPasswordField() { return *newPassword_; }
    QLineEdit& confirmationField() { return *confirmation_; }

  private:
    QLineEdit* oldPassword_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
};

}  // namespace jov::client
