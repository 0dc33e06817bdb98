// Text at the Qt boundary: the core keeps GBK bytes, widgets show Unicode, and input fields are
// limited in GBK bytes (a Chinese character takes two).
#pragma once

#include <QString>
#include <QValidator>

#include <string>
#include <string_view>

namespace jov::client {

QString fromGbk(std::string_view gbk);
std::string toGbk(const QString& text);
// Message-box and status texts use "\r\n" line breaks; widgets want "\n".
QString fromGbkLines(std::string_view gbk);
// The length of `text` in GBK bytes.
size_t gbkSize(const QString& text);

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

}  // namespace jov::client
