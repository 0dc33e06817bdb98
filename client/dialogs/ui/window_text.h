// Text at the Qt boundary: the core keeps GBK bytes, widgets show Unicode, and input fields are
// limited in GBK bytes (a Chinese character takes two).
#pragma once

#include <QObject>
#include <QString>
#include <QValidator>

#include <string>
#include <string_view>

class QTextEdit;

namespace jov::client {

QString fromGbk(std::string_view gbk);
std::string toGbk(const QString& text);
// Message-box and status texts use "\r\n" line breaks; widgets want "\n".
QString fromGbkLines(std::string_view gbk);
// The length of `text` in GBK bytes.
size_t gbkSize(const QString& text);
// Text the core wrote for a history or a message box, for a widget: line breaks "\r\n" (or
// "\r") become "\n", and the character 8 that some stored lines carry is not shown.
QString fromGbkShown(std::string_view gbk);
// A multi-line field's text as the core takes it: GBK, line breaks "\r\n".
std::string gbkLines(const QTextEdit& edit);

// Accepts input of at most `limit` GBK bytes; longer input is refused as it is typed.
class GbkByteLimit : public QValidator {
  public:
    explicit GbkByteLimit(size_t limit, QObject* parent = nullptr)
        : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int& position) const override;
    size_t limit() const { return limit_; }

  private:
    size_t limit_;
};

// Keeps a multi-line field within `limit` GBK bytes (counted as gbkLines counts them): what is
// typed or pasted past the limit is taken back from before the cursor. A rich edit has no
// validator, so this watches its changes. Owned by the field.
class GbkTextLimit : public QObject {
  public:
    GbkTextLimit(QTextEdit* edit, size_t limit);

  private:
    void enforce();

    QTextEdit* edit_;
    size_t limit_;
    bool enforcing_ = false;
};

}  // namespace jov::client
