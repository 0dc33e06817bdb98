// The progress rows of transfers: file, member, a progress bar, speed, time left, a status
// text and a cancel button per file, in a scrolling list. Shared by the sending and the
// receiving window.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include "transfer_observer.h"

namespace jov::filexfer {

class TransferRow : public QWidget {
    Q_OBJECT
  public:
    TransferRow(const FileRow& row, QWidget* parent);

    void setProgress(uint64_t done, double bytesPerSecond);
    void setDone(const QString& savedPath);
    void setFailed(const QString& why);

    QString statusText() const { return status_->text(); }
    bool finished() const { return !cancel_->isEnabled(); }
    int percent() const { return bar_->value(); }
    QPushButton* cancelButton() const { return cancel_; }

  signals:
    void cancelRequested();

  private:
    void end(const QString& status);

    uint64_t size_;
    QLabel* speed_;
    QLabel* timeLeft_;
    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

class TransferRowList : public QScrollArea {
    Q_OBJECT
  public:
    explicit TransferRowList(QWidget* parent);

    void addRows(const std::vector<FileRow>& rows);
    // Each returns false when the row is not in this list.
    bool setProgress(TransferId transfer, FileIndex index, uint64_t done, double bytesPerSecond);
    bool setDone(TransferId transfer, FileIndex index, const QString& savedPath);
    bool setFailed(TransferId transfer, FileIndex index, const QString& why);

    TransferRow* row(TransferId transfer, FileIndex index) const;
    size_t count() const { return rows_.size(); }

  signals:
    void cancelRequested(TransferId transfer, FileIndex index);

  private:
    QWidget* content_;
    std::map<std::pair<TransferId, FileIndex>, TransferRow*> rows_;  // owned by content_
};

}  // namespace jov::filexfer
