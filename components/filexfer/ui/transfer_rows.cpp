// Progress rows.
#include "ui/transfer_rows.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QVBoxLayout>

#include "progress.h"

namespace jov::filexfer {

// The size is kept so setProgress can turn bytes done into a percent. The status starts as a
// waiting text that depends on the direction.
TransferRow::TransferRow(const FileRow& row, QWidget* parent)
    : QWidget(parent),
      size_(row.size),
      speed_(new QLabel(this)),
      timeLeft_(new QLabel(this)),
      status_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    const QString direction =
        row.direction == Direction::sending ? QStringLiteral("发给 %1") : QStringLiteral("来自 %1");
    auto* name = new QLabel(row.fileName, this);
    name->setToolTip(row.fileName);
    name->setMinimumWidth(160);
    layout->addWidget(name, 0, 0);
    layout->addWidget(new QLabel(direction.arg(row.memberName), this), 0, 1);
    layout->addWidget(new QLabel(QString::fromStdString(formatBytes(row.size)), this), 0, 2);
    layout->addWidget(bar_, 1, 0);
    layout->addWidget(speed_, 1, 1);
    layout->addWidget(timeLeft_, 1, 2);
    // The cancel button spans both upper rows at the right, and the status text spans the whole
    // third row.
    layout->addWidget(cancel_, 0, 3, 2, 1);
    layout->addWidget(status_, 2, 0, 1, 4);
    layout->setColumnStretch(0, 1);
    // The bar counts percent rather than bytes, so 64-bit sizes never have to fit its int range.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    status_->setWordWrap(true);
    status_->setText(row.direction == Direction::sending ? QStringLiteral("等待对方接收…")
                                                         : QStringLiteral("等待数据…"));
    speed_->setMinimumWidth(90);
    timeLeft_->setMinimumWidth(90);
    // The row's own signal has no arguments; TransferRowList adds the transfer and file index.
    connect(cancel_, &QPushButton::clicked, this, &TransferRow::cancelRequested);
}

void TransferRow::setProgress(uint64_t done, double bytesPerSecond) {
    // A row whose cancel button end() disabled ignores late progress, so a done or failed status
    // is not overwritten.
    if (finished()) return;
    // Integer percent: 512 of 2048 bytes gives 51200 / 2048 = 25. An empty file shows 100 at once
    // instead of dividing by zero.
    bar_->setValue(size_ == 0 ? 100 : static_cast<int>(done * 100 / size_));
    speed_->setText(QString::fromStdString(formatSpeed(bytesPerSecond)));
    timeLeft_->setText(QStringLiteral("剩余 %1").arg(
        QString::fromStdString(formatDuration(secondsLeft(done, size_, bytesPerSecond)))));
    status_->setText(QStringLiteral("传输中"));
}

void TransferRow::setDone(const QString& savedPath) {
    bar_->setValue(100);
    // An empty path marks a sent file. A received file shows only its saved name, with the full
    // path in the tooltip.
    end(savedPath.isEmpty() ? QStringLiteral("已发送")
                            : QStringLiteral("已保存为 %1").arg(QFileInfo(savedPath).fileName()));
    status_->setToolTip(savedPath);
}

void TransferRow::setFailed(const QString& why) {
    // The bar is left where it stopped, so the percent reached stays visible.
    end(why);
}

void TransferRow::end(const QString& status) {
    status_->setText(status);
    timeLeft_->clear();
    speed_->clear();
    // finished() reads the cancel button's enabled state, so this marks the row as ended.
    cancel_->setEnabled(false);
}

// content_ has no parent until setWidget. Its layout ends in a stretch that keeps the rows packed
// at the top.
TransferRowList::TransferRowList(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    setWidget(content_);  // takes ownership
    // Lets content_ follow the viewport's width.
    setWidgetResizable(true);
    setMinimumHeight(120);
}

void TransferRowList::addRows(const std::vector<FileRow>& rows) {
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    for (const FileRow& row : rows) {
        auto* widget = new TransferRow(row, content_);
        // count() - 1 is the stretch's position, so new rows go just above it, in arrival order.
        layout->insertWidget(layout->count() - 1, widget);  // above the stretch
        // Keyed by transfer and file index, the pair carried by every later update.
        rows_[{row.transfer, row.index}] = widget;
        connect(widget, &TransferRow::cancelRequested, this,
                [this, transfer = row.transfer, index = row.index] {
                    emit cancelRequested(transfer, index);
                });
    }
}

TransferRow* TransferRowList::row(TransferId transfer, FileIndex index) const {
    const auto found = rows_.find({transfer, index});
    return found == rows_.end() ? nullptr : found->second;
}

bool TransferRowList::setProgress(TransferId transfer, FileIndex index, uint64_t done,
                                  double bytesPerSecond) {
    TransferRow* found = row(transfer, index);
    if (found) found->setProgress(done, bytesPerSecond);
    // Returning false lets TransferWindows try the other window's list.
    return found != nullptr;
}

bool TransferRowList::setDone(TransferId transfer, FileIndex index, const QString& savedPath) {
    TransferRow* found = row(transfer, index);
    if (found) found->setDone(savedPath);
    return found != nullptr;
}

bool TransferRowList::setFailed(TransferId transfer, FileIndex index, const QString& why) {
    TransferRow* found = row(transfer, index);
    if (found) found->setFailed(why);
    return found != nullptr;
}

}  // namespace jov::filexfer
