// GBK text at the Qt boundary.
#include "client/dialogs/ui/window_text.h"

#include "platform/text/gbk.h"

namespace jov::client {

QString fromGbk(std::string_view gbk) {
    return QString::fromStdString(text::gbkToUtf8(gbk));
}

std::string toGbk(const QString& text) {
    return text::utf8ToGbk(text.toStdString());
}

QString fromGbkLines(std::string_view gbk) {
    QString text = fromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

size_t gbkSize(const QString& text) {
    return toGbk(text).size();
}

QValidator::State GbkByteLimit::validate(QString& input, int& /*position*/) const {
    return gbkSize(input) <= limit_ ? Acceptable : Invalid;
}

}  // namespace jov::client
