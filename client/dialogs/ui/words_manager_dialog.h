// CWordsManager, "留言管理器": the correspondents ("好友列表："), the chosen one's archived
// messages ("留言信息：") and the full text of the chosen message ("留言内容："), with
// "删除当前留言", "删除所有留言" and "退出". Modal; the rules are the core's WordsManager.
#pragma once

#include <QDialog>

#include "client/dialogs/words_manager.h"

class QPushButton;
class QTextEdit;

namespace jov::client {

class ReportList;

class CWordsManager : public QDialog, public WordsManagerView {
    Q_OBJECT

  public:
    CWordsManager(MessageArchive& archive, Prompts& prompts);
    ~CWordsManager() override;

    // False when there is nothing to manage (the user has been told): do not show it then.
    bool hasMessages() const { return opened_; }
    WordsManager& rules() { return rules_; }

    // WordsManagerView.
    void showCorrespondents(std::span<const CorrespondentRow> rows) override;
    void showMessages(std::span<const MessageRow> rows) override;
    void removeMessageRow(size_t row) override;
    std::optional<size_t> selectedMessage() const override;
    void showText(std::string_view text) override;

    ReportList& correspondents() { return *correspondents_; }
    ReportList& messages() { return *messages_; }
    QTextEdit& textField() { return *text_; }
    QPushButton& deleteButton() { return *deleteOne_; }
    QPushButton& deleteAllButton() { return *deleteAll_; }

    // "退出", the close box and Esc: the message file is closed.
    void reject() override;

  private:
    ReportList* correspondents_;
    ReportList* messages_;
    QTextEdit* text_;
    QPushButton* deleteOne_;
    QPushButton* deleteAll_;
    QPushButton* quit_;
    WordsManager rules_;
    bool opened_ = false;
    bool filling_ = false;  // rows being replaced: their selection changes are not the user's
};

}  // namespace jov::client
