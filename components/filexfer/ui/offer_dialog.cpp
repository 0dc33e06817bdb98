// The incoming offer's question.
#include "ui/offer_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "progress.h"

namespace jov::filexfer {

// The transfer id is kept so the answer and a later withdrawal can be matched to this offer; the
// file list and the headline total come from the question in one pass.
OfferDialog::OfferDialog(const OfferQuestion& question, QWidget* parent)
    : QDialog(parent),
      transfer_(question.transfer),
      text_(new QLabel(this)),
      accept_(new QPushButton(QStringLiteral("接收"), this)),
      decline_(new QPushButton(QStringLiteral("拒绝"), this)) {
    setWindowTitle(QStringLiteral("接收文件"));
    // Summed over all offered files for the headline, so files of 1 KB and 3 KB give a formatted 4
    // KB.
    uint64_t total = 0;
    auto* list = new QListWidget(this);
    for (const OfferedFile& file : question.files) {
        total += file.size;
        list->addItem(QStringLiteral("%1  (%2)")
                          .arg(QString::fromStdString(file.name),
                               QString::fromStdString(formatBytes(file.size))));
    }
    text_->setWordWrap(true);
    text_->setText(QStringLiteral("%1 要发送 %2 个文件给你，共 %3：")
                       .arg(question.memberName)
                       .arg(question.files.size())
                       .arg(QString::fromStdString(formatBytes(total))));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept_);
    buttons->addWidget(decline_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    // Being the default button, "接收" is what Enter presses.
    accept_->setDefault(true);
    resize(420, 300);
    connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
    connect(decline_, &QPushButton::clicked, this, &QDialog::reject);
}

// open_ lets answered fire at most once, whether the dialog closes by a button, by Escape or by
// the window's close box.
void OfferDialog::done(int result) {
    // Closing the question any way other than "接收" declines the offer.
    if (open_) {
        open_ = false;
        emit answered(transfer_, result == QDialog::Accepted);
    }
    QDialog::done(result);
}

void OfferDialog::withdraw(const QString& why) {
    // With open_ cleared, closing the dialog after a withdrawal emits no answer for an offer that
    // is already gone.
    open_ = false;
    text_->setText(why);
    accept_->hide();
    // The decline button stays as the only way out and still calls reject.
    decline_->setText(QStringLiteral("关闭"));
}

}  // namespace jov::filexfer
