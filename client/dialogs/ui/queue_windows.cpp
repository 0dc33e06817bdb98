// The queue dialogs' lives.
#include "client/dialogs/ui/queue_windows.h"

namespace jov::client {

QueueWindow::~QueueWindow() {
    // QPointer turns null once the dialog is gone, and deleting null does nothing.
    delete dialog_.data();
}

void QueueWindow::open(std::span<const QueueRow> rows, std::string_view remainingLabel,
                       std::string_view content) {
    // The dialog is built on the first open with the actions as set at that time; an application
    // dialog stays built, so later opens reuse it.
    if (!dialog_) {
        if (kind_ == Kind::Applications) {
            dialog_ = new CApply(actions_);
        } else {
            dialog_ = new CInvite(actions_);
        }
    }
    dialog_->open(rows, remainingLabel, content);
}

void QueueWindow::append(const QueueRow& row, size_t count) {
    // Before any open, or after an invitation dialog is closed, updates are dropped and
    // selectedRow gives nothing.
    if (dialog_) dialog_->append(row, count);
}

void QueueWindow::relist(std::span<const QueueRow> rows) {
    if (dialog_) dialog_->relist(rows);
}

void QueueWindow::updateRow(size_t row, const QueueRow& contents) {
    if (dialog_) dialog_->updateRow(row, contents);
}

std::optional<size_t> QueueWindow::selectedRow() const {
    return dialog_ ? dialog_->selectedRow() : std::nullopt;
}

void QueueWindow::showSelection(std::string_view remainingLabel,
                                std::optional<std::string_view> content, bool answerable) {
    if (dialog_) dialog_->showSelection(remainingLabel, content, answerable);
}

void QueueWindow::close() {
    if (!dialog_) return;
    dialog_->close();
    if (kind_ == Kind::Invitations) {
        // Closing may come from the dialog's own close box: it goes once that event is over.
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
}

}  // namespace jov::client
