// Routing between the service and the windows.
#include "ui/transfer_windows.h"

#include <QApplication>

namespace jov::filexfer {

// Nothing is created here; windows open when first needed. The folder and limit are kept to build
// the receive window.
TransferWindows::TransferWindows(QString downloadFolder, uint64_t maxReceiveBytes, QObject* parent)
    : QObject(parent),
      downloadFolder_(std::move(downloadFolder)),
      maxReceiveBytes_(maxReceiveBytes) {}

TransferWindows::~TransferWindows() {
    closeAll();
}

void TransferWindows::closeAll() {
    // The question dialogs are destroyed before the two windows, and each reset deletes its window
    // at once.
    questions_.clear();
    send_.reset();
    receive_.reset();
}

void TransferWindows::attach(TransferService& service) {
    // Only the pointer is stored. Every handler checks it, so events before attach still update
    // the windows but reach no service.
    service_ = &service;
}

void TransferWindows::raise(QWidget& window) {
    // A window shown for the first time opens over the window the user works in (the
    // conference window), not wherever the window manager puts new windows.
    if (!window.isVisible() && !window.testAttribute(Qt::WA_Moved)) {
        // The check against this window itself avoids centring a window on itself.
        if (const QWidget* active = QApplication::activeWindow(); active && active != &window) {
            // adjustSize runs first so that frameGeometry has the size the window will be shown
            // with.
            window.adjustSize();
            QRect place = window.frameGeometry();
            place.moveCenter(active->frameGeometry().center());
            window.move(place.topLeft());
        }
    }
    // This runs on every call, so a hidden or buried window comes to the front each time.
    window.show();
    window.raise();
    window.activateWindow();
}

SendWindow& TransferWindows::ensureSendWindow() {
    if (!send_) {
        // A top-level window with no parent; send_ owns it.
        send_ = std::make_unique<SendWindow>();
        // Members known now are listed at once; later changes arrive through membersChanged.
        if (service_) send_->setMembers(service_->members());
        connect(send_.get(), &SendWindow::sendRequested, this,
                [this](const std::vector<uint32_t>& members, const QStringList& files) {
                    if (!service_) return;
                    // One sendFiles call per checked member, each with the whole file list, so two
                    // members give two calls.
                    for (uint32_t id : members) service_->sendFiles(id, files);
                });
        connect(&send_->rows(), &TransferRowList::cancelRequested, this,
                [this](TransferId transfer, FileIndex index) {
                    if (service_) service_->cancel(transfer, index);
                });
    }
    return *send_;
}

ReceiveWindow& TransferWindows::ensureReceiveWindow() {
    if (!receive_) {
        receive_ = std::make_unique<ReceiveWindow>(downloadFolder_, maxReceiveBytes_);
        connect(&receive_->rows(), &TransferRowList::cancelRequested, this,
                [this](TransferId transfer, FileIndex index) {
                    if (service_) service_->cancel(transfer, index);
                });
        // The new limit is kept in maxReceiveBytes_, so a window recreated after closeAll starts
        // with it. It is also passed to the service and to onLimitChanged.
        connect(receive_.get(), &ReceiveWindow::maxReceiveBytesChanged, this,
                [this](uint64_t bytes) {
                    maxReceiveBytes_ = bytes;
                    if (service_) service_->setMaxReceiveBytes(bytes);
                    if (onLimitChanged) onLimitChanged(bytes);
                });
    }
    return *receive_;
}

void TransferWindows::showSendWindow() {
    raise(ensureSendWindow());
}

// Lists only questions still on screen; answered ones stay hidden in questions_ until the next
// offer arrives.
std::vector<OfferDialog*> TransferWindows::openQuestions() const {
    std::vector<OfferDialog*> open;
    for (const auto& question : questions_) {
        if (question->isVisible()) open.push_back(question.get());
    }
    return open;
}

void TransferWindows::membersChanged() {
    // There is nothing to refresh when the send window was never opened.
    if (send_ && service_) send_->setMembers(service_->members());
}

void TransferWindows::offerArrived(const OfferQuestion& question) {
    // Questions answered earlier are dropped here rather than from their own signal.
    std::erase_if(questions_, [](const auto& dialog) { return !dialog->isVisible(); });
    auto dialog = std::make_unique<OfferDialog>(question);
    // The handler only passes the answer on. Removing the dialog here would destroy it while its
    // done() still has to call QDialog::done.
    connect(dialog.get(), &OfferDialog::answered, this, [this](TransferId transfer, bool accept) {
        if (service_) service_->answer(transfer, accept);
    });
    raise(*dialog);
    questions_.push_back(std::move(dialog));
}

void TransferWindows::offerWithdrawn(TransferId transfer, const QString& why) {
    // Every question with that transfer id is withdrawn; one already answered and hidden gets the
    // new text but stays hidden.
    for (const auto& dialog : questions_) {
        if (dialog->transfer() == transfer) dialog->withdraw(why);
    }
}

void TransferWindows::rowsAdded(const std::vector<FileRow>& rows) {
    if (rows.empty()) return;
    // All rows of one call are taken to share the first row's direction. Sending rows appear
    // without raising the window, while receiving rows bring the receive window forward.
    if (rows.front().direction == Direction::sending) {
        ensureSendWindow().rows().addRows(rows);
    } else {
        ReceiveWindow& window = ensureReceiveWindow();
        window.rows().addRows(rows);
        raise(window);
    }
}

void TransferWindows::progressed(TransferId transfer, FileIndex index, uint64_t done,
                                 double bytesPerSecond) {
    // The send list is tried first and the receive list only when the send list has no such row.
    // Updates for a row in neither list are dropped.
    if (send_ && send_->rows().setProgress(transfer, index, done, bytesPerSecond)) return;
    if (receive_) receive_->rows().setProgress(transfer, index, done, bytesPerSecond);
}

void TransferWindows::fileDone(TransferId transfer, FileIndex index, const QString& savedPath) {
    if (send_ && send_->rows().setDone(transfer, index, savedPath)) return;
    if (receive_) receive_->rows().setDone(transfer, index, savedPath);
}

void TransferWindows::fileFailed(TransferId transfer, FileIndex index, const QString& why) {
    if (send_ && send_->rows().setFailed(transfer, index, why)) return;
    if (receive_) receive_->rows().setFailed(transfer, index, why);
}

void TransferWindows::notice(const QString& text) {
    // A notice opens the receive window if needed and raises it.
    ReceiveWindow& window = ensureReceiveWindow();
    window.addNotice(text);
    raise(window);
}

}  // namespace jov::filexfer
