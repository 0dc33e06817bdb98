// The common window of the read-message and leave-a-message dialogs: the correspondent's ID and
// nickname, the date and time, the text (at most 200 GBK bytes), the default button, "关  闭",
// and the history below a frame that the toggle shows ("留言记录 <<") or hides ("留言记录 >>").
// It opens with the history hidden; Alt+Enter anywhere in it presses the default button.
#pragma once

#include <QDialog>

#include <string_view>

class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace jov::client {

inline constexpr size_t kWordsLimit = 200;  // GBK bytes of a message

class CWordsDialog : public QDialog {
    Q_OBJECT

  public:
    ~CWordsDialog() override;

    QLabel& idField() { return *id_; }
    QLabel& nameField() { return *name_; }
    QLabel& dateField() { return *date_; }
    QLabel& timeField() { return *time_; }
    QTextEdit& textField() { return *text_; }
    QTextEdit& historyField() { return *history_; }
    QPushButton& defaultButton() { return *default_; }
    QPushButton& closeButton() { return *close_; }
    QPushButton& historyToggle() { return *toggle_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);

  protected:
    CWordsDialog(const QString& title, const QString& defaultText);
    // The fields as the core has them (GBK).
    void showFields(std::string_view id, std::string_view name, std::string_view date,
                    std::string_view time);
    void showHistoryText(std::string_view history);
    // The default button, Enter on it, or Alt+Enter.
    virtual void pressDefault() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    static bool isAltEnter(const QEvent& event);
    void toggleHistory();

    QLabel* id_;
    QLabel* name_;
    QLabel* date_;
    QLabel* time_;
    QTextEdit* text_;
    QPushButton* default_;
    QPushButton* close_;
    QPushButton* toggle_;
    QGroupBox* frame_;
    QTextEdit* history_;
    bool expanded_ = true;
};

}  // namespace jov::client
