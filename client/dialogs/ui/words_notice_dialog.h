// CWordsNotice, "提示": the login's list of unread messages ("未阅读的留言信息："), one row per
// notice with its icon, "查看" (or a double click) to read one, "退出" to go on with the login.
// Above all windows and centred; the rules are the core's UnreadNotice.
#pragma once

#include <QDialog>

#include "client/dialogs/unread_notice.h"

class QPushButton;

namespace jov::client {

class ReportList;

class CWordsNotice : public QDialog, public UnreadNoticeView {
    Q_OBJECT

  public:
    explicit CWordsNotice(const UnreadNotice::Parts& parts);
    ~CWordsNotice() override;

    // The rules, which are also the link's notification window while the notice is open.
    UnreadNotice& notice() { return notice_; }

    // UnreadNoticeView.
    void showRows(std::span<const NoticeRow> rows) override;
    std::optional<size_t> selectedRow() const override;
    void setViewEnabled(bool enabled) override;
    void close() override { QDialog::accept(); }

    ReportList& list() { return *list_; }
    QPushButton& viewButton() { return *view_; }
    QPushButton& quitButton() { return *quit_; }

    // The close box and Esc: as "退出".
    void reject() override;

  private:
    ReportList* list_;
    QPushButton* view_;
    QPushButton* quit_;
    UnreadNotice notice_;
};

}  // namespace jov::client
