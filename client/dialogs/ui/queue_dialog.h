// The common window of the two queue dialogs (applications and invitations): a list of requests
// with their status images, the remaining-time label, the content text, and the accept and
// refuse buttons. It shows what the core's queue tells it and hands the user's answers back;
// the countdown and every rule stay in the core.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>

#include <array>
#include <functional>

#include "client/dialogs/side_dialogs.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace jov::client {

// What the user's answers do: the core queue's entry points.
struct QueueActions {
    std::function<void()> accept;    // the default button and Enter
    std::function<void()> refuse;    // the refuse button and Esc
    std::function<void()> closeBox;  // the close box: the queue's closing action
};

// The texts that make one queue dialog out of the common window.
struct QueueDialogTexts {
    QString title;
    QStringList columns;     // captions, the status column last
    int meetingColumn = -1;  // as wide as "   ID   " plus 60 pixels; -1: none
    QString contentLabel;
    QString acceptText, refuseText;
};

class CQueueDialog : public QDialog, public QueueDialogView {
    Q_OBJECT

  public:
    CQueueDialog(const QueueDialogTexts& texts, QueueActions actions);
    ~CQueueDialog() override;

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

    // The controls, for tests.
    QTreeWidget& list() { return *list_; }
    QLabel& remainingLabel() { return *remaining_; }
    QPlainTextEdit& contentText() { return *content_; }
    QPushButton& acceptButton() { return *accept_; }
    QPushButton& refuseButton() { return *refuse_; }
    // A row's status image as the list shows it (0, 1 or 2; -1 for none).
    int rowImage(int row) const;
    // The list's image list in row-image order: unanswered, answered, timed out.
    static const std::array<QIcon, 3>& statusImages();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // the close box (Esc refuses instead)

  private:
    void fillRow(QTreeWidgetItem& item, const QueueRow& row);
    void addRow(const QueueRow& row);
    void selectNewest();
    void centreOnScreen();

    QueueActions actions_;
    bool hasMeetingColumn_;
    QTreeWidget* list_;
    QLabel* remaining_;
    QPlainTextEdit* content_;
    QPushButton* accept_;
    QPushButton* refuse_;
};

}  // namespace jov::client
