// The password page, laid out as a fixed dialog page.
#include "client/dialogs/ui/set_password_page.h"

#include <QGroupBox>
#include <QLabel>

namespace jov::client {

namespace {

// The label sits 3 px lower than its field to line up with the field's text; both belong to the
// group box, and only the field is returned.
QLineEdit* addPasswordRow(QWidget& group, const char* label, int y) {
    auto* text = new QLabel(QString::fromUtf8(label), &group);
    text->setGeometry(20, y + 3, 70, 20);
    auto* field = new QLineEdit(&group);
    field->setEchoMode(QLineEdit::Password);
    field->setGeometry(95, y, 160, 24);
    return field;
}

}  // namespace

CSetPassword::CSetPassword(QWidget* parent) : QWidget(parent) {
    setFixedSize(320, 200);
    auto* group = new QGroupBox(QStringLiteral("设置口令"), this);
    group->setGeometry(12, 12, 296, 150);
    // The rows are 40 px apart, at 30, 70 and 110, inside the 150 px high group.
    oldPassword_ = addPasswordRow(*group, "旧口令", 30);
    newPassword_ = addPasswordRow(*group, "新口令", 70);
    confirmation_ = addPasswordRow(*group, "再次确认", 110);
}

}  // namespace jov::client
