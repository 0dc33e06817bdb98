// The receiving window ("接收文件"): progress rows of what members send, notices of offers
// refused by a rule, the size limit for receiving, and the download folder.
#pragma once

#include <QLabel>
#include <QSpinBox>
#include <QWidget>

#include <cstdint>

#include "ui/transfer_rows.h"

namespace jov::filexfer {

class ReceiveWindow : public QWidget {
    Q_OBJECT
  public:
    ReceiveWindow(const QString& downloadFolder, uint64_t maxReceiveBytes,
                  QWidget* parent = nullptr);

    TransferRowList& rows() { return *rows_; }
    void addNotice(const QString& text);
    QString notices() const { return notices_->text(); }
    QSpinBox& limitBox() { return *limit_; }

  signals:
    void maxReceiveBytesChanged(uint64_t bytes);

  private:
    TransferRowList* rows_;
    QLabel* notices_;
    QSpinBox* limit_;
};

}  // namespace jov::filexfer
