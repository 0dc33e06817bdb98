// The queue dialogs as the core holds them: one view per queue that lasts the whole run and
// builds its dialog when the core opens it. The application view builds its CApply once and
// keeps it (closing hides it); the invitation view builds a new CInvite for each opening and
// lets the old one go when it is closed.
#pragma once

#include <QPointer>

#include <memory>

#include "client/dialogs/ui/apply_dialog.h"
#include "client/dialogs/ui/invite_dialog.h"

namespace jov::client {

class QueueWindow : public QueueDialogView {
  public:
    enum class Kind { Applications, Invitations };
    explicit QueueWindow(Kind kind) : kind_(kind) {}
    ~QueueWindow() override;
    QueueWindow(const QueueWindow&) = delete;
    QueueWindow& operator=(const QueueWindow&) = delete;

    // What the dialogs' buttons do (set before the first request arrives).
    void setActions(QueueActions actions) { actions_ = std::move(actions); }

    // The dialog built last, or none (never built; or an invitation dialog that was closed).
    CQueueDialog* dialog() const { return dialog_; }

    // QueueDialogView.
    void open(std::span<const QueueRow> rows, std::string_view remainingLabel,
              std::string_view content) override;
    void append(const QueueRow& row, size_t count) override;
    void relist(std::span<const QueueRow> rows) override;
    void updateRow(size_t row, const QueueRow& contents) override;
    std::optional<size_t> selectedRow() const override;
    void showSelection(std::string_view remainingLabel, std::optional<std::string_view> content,
                       bool answerable) override;
    void close() override;

  private:
    Kind kind_;
    QueueActions actions_;
    QPointer<CQueueDialog> dialog_;
};

}  // namespace jov::client
