// The question put to the user when a member offers files: who, which files and how big,
// "接收" or "拒绝". It does not block: the answer comes back as a signal.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "transfer_observer.h"

namespace jov::filexfer {

class OfferDialog : public QDialog {
    Q_OBJECT
  public:
    explicit OfferDialog(const OfferQuestion& question, QWidget* parent = nullptr);

    TransferId transfer() const { return transfer_; }
    // The sender gave up: say why and leave only "关闭".
    void withdraw(const QString& why);

    QPushButton& acceptButton() { return *accept_; }
    QPushButton& declineButton() { return *decline_; }

  signals:
    void answered(TransferId transfer, bool accept);

  protected:
    void done(int result) override;

  private:
    TransferId transfer_;
    bool open_ = true;
    QLabel* text_;
    QPushButton* accept_;
    QPushButton* decline_;
};

}  // namespace jov::filexfer
