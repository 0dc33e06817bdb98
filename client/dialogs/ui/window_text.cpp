// GBK text at the Qt boundary.
#include "client/dialogs/ui/window_text.h"

#include <QTextCursor>
#include <QTextEdit>

#include "platform/text/gbk.h"

namespace jov::client {

// Decodes through a UTF-8 std::string, which QString::fromStdString reads as UTF-8.
QString fromGbk(std::string_view gbk) {
    return QString::fromStdString(text::gbkToUtf8(gbk));
}

std::string toGbk(const QString& text) {
    return text::utf8ToGbk(text.toStdString());
}

// "\r\n" is replaced before lone "\r". In the other order "a\r\nb" would become "a\n\nb" instead
// of "a\nb".
QString fromGbkLines(std::string_view gbk) {
    QString text = fromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Counted on the encoded bytes: "中a" is 3, two bytes for the character and one for the letter.
size_t gbkSize(const QString& text) {
    return toGbk(text).size();
}

// Bytes 8 are removed before decoding; the line breaks are then handled by fromGbkLines.
QString fromGbkShown(std::string_view gbk) {
    std::string shown(gbk);
    std::erase(shown, '\b');
    return fromGbkLines(shown);
}

// Breaks are first normalised to "\n", so an existing "\r\n" is not turned into "\r\r\n".
std::string gbkLines(const QTextEdit& edit) {
    QString text = edit.toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toGbk(text);
}

// Parented to the edit, so it is deleted along with the field.
GbkTextLimit::GbkTextLimit(QTextEdit* edit, size_t limit)
    : QObject(edit), edit_(edit), limit_(limit) {
    connect(edit, &QTextEdit::textChanged, this, &GbkTextLimit::enforce);
}

void GbkTextLimit::enforce() {
    // Each deletion below emits textChanged again. enforcing_ makes that nested call return at
    // once.
    if (enforcing_ || gbkLines(*edit_).size() <= limit_) return;
    enforcing_ = true;
    QTextCursor cursor = edit_->textCursor();
    while (gbkLines(*edit_).size() > limit_) {
        // With nothing before the cursor, deletion goes on from the end. For example, with limit
        // 4, "abcdef" and the cursor at 0, "ef" is removed and "abcd" stays.
        if (cursor.position() == 0) cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
    }
    edit_->setTextCursor(cursor);
    enforcing_ = false;
}

// Invalid refuses the edit that would pass the limit; the cursor position plays no part.
QValidator::State GbkByteLimit::validate(QString& input, int& /*position*/) const {
    return gbkSize(input) <= limit_ ? Acceptable : Invalid;
}

}  // namespace jov::client
