// The settings sheet.
#include "client/dialogs/ui/settings_sheet.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "client/dialogs/ui/window_text.h"
#include "client/workspace/texts.h"

namespace jov::client {

CSet::CSet(LocalSettings& settings, MessageBoxPrompts& prompts)
    : QDialog(nullptr), settings_(settings), prompts_(prompts) {
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    tabs_ = new QTabWidget(this);
    // The pages are created without a parent; addTab reparents them into the tabs.
    password_ = new CSetPassword;
    other_ = new COther(settings_, prompts_);
    tabs_->addTab(password_, QStringLiteral("口令设置"));
    tabs_->addTab(other_, QStringLiteral("其它设置"));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    // Both buttons reach this class's accept and reject, so OK runs the checks below.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSet::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    // The dialog takes the layout's size, which follows the pages' fixed 320×200.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSet::accept() {
    const QString newPassword = password_->newPasswordField().text();
    // A mismatch shows the stop notice and leaves the sheet open on the page it was on.
    if (newPassword != password_->confirmationField().text()) {
        prompts_.tellStop(gbk(kPasswordMismatch));
        return;
    }
    // Every field is checked before anything is stored, so a refusal stores nothing.
    const std::optional<int> frameRate = other_->readFrameRate();
    if (!frameRate) {
        tabs_->setCurrentWidget(other_);
        other_->frameRateField().setFocus();
        return;
    }
    // The old password field is never read; only the new password and the frame rate are stored,
    // in that order.
    settings_.storeNewPassword(toGbk(newPassword));
    settings_.storeFrameRate(*frameRate);
    QDialog::accept();
}

}  // namespace jov::client
