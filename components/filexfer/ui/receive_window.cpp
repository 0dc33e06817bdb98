// The receiving window.
#include "ui/receive_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTime>
#include <QUrl>
#include <QVBoxLayout>

namespace jov::filexfer {

namespace {

// Bytes per megabyte, used both to show the limit in whole megabytes and to turn the box's value
// back into bytes.
constexpr uint64_t kMegabyte = 1 << 20;
// How many notice lines are kept; older ones drop off the top.
constexpr int kMaxNoticeLines = 5;

}  // namespace

ReceiveWindow::ReceiveWindow(const QString& downloadFolder, uint64_t maxReceiveBytes,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      rows_(new TransferRowList(this)),
      notices_(new QLabel(this)),
      limit_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("接收文件"));
    notices_->setWordWrap(true);
    limit_->setRange(1, 1024 * 1024);
    limit_->setSuffix(QStringLiteral(" MB"));
    // Integer division rounds down, so 5.5 MB shows as 5, and the result is capped at the box's
    // top before the int cast. The value is set before valueChanged is connected, so filling the
    // box emits nothing.
    limit_->setValue(
        static_cast<int>(std::min<uint64_t>(maxReceiveBytes / kMegabyte, 1024 * 1024)));
    auto* open = new QPushButton(QStringLiteral("打开下载文件夹"), this);
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("每次接收的大小上限："), this));
    settings->addWidget(limit_);
    settings->addStretch(1);
    settings->addWidget(open);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("保存到：%1").arg(downloadFolder), this));
    layout->addWidget(rows_, 1);
    layout->addWidget(notices_);
    layout->addLayout(settings);
    resize(600, 360);
    connect(open, &QPushButton::clicked, this,
            [downloadFolder] { QDesktopServices::openUrl(QUrl::fromLocalFile(downloadFolder)); });
    connect(limit_, &QSpinBox::valueChanged, this, [this](int megabytes) {
        // Widened to 64 bits before multiplying, because 1,048,576 MB times 2^20 does not fit in
        // an int.
        emit maxReceiveBytesChanged(uint64_t(megabytes) * kMegabyte);
    });
}

void ReceiveWindow::addNotice(const QString& text) {
    // The label's text is the only store of past notices. SkipEmptyParts makes the first call, on
    // an empty label, start with no lines.
    QStringList lines = notices_->text().split('\n', Qt::SkipEmptyParts);
    lines << QTime::currentTime().toString(QStringLiteral("HH:mm ")) + text;
    while (lines.size() > kMaxNoticeLines) lines.removeFirst();
    notices_->setText(lines.join('\n'));
}

}  // namespace jov::filexfer
