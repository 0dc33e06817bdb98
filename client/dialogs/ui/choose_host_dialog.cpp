// The choose-host dialog.
#include "client/dialogs/ui/choose_host_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "client/dialogs/dialog_checks.h"
#include "client/dialogs/ui/window_text.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// The span is copied into members_, so the caller's table need not outlive the dialog.
CChooseHost::CChooseHost(Prompts& prompts, std::span<const ChooseHostLine> members,
                         std::optional<size_t> ownIndex, QWidget* parent)
    : QDialog(parent),
      prompts_(prompts),
      members_(members.begin(), members.end()),
      ownIndex_(ownIndex) {
    setWindowTitle(QStringLiteral("当前与会名单"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // It is run from the invitation dialog, which stays above other windows: so does this one,
    // or it would open behind it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    list_ = new QListWidget(this);  // unsorted: table order
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the shown text is trimmed and converted from GBK, and members_ keeps the raw lines.
    // Because the list is unsorted, a row number is also the index into members_ that pickNewHost
    // receives.
    for (const ChooseHostLine& member : members_) {
        list_->addItem(fromGbk(text::trimSpaces(member.name)));
    }
    // With no members there is no current row, so pressing the button passes no selection.
    if (list_->count() > 0) list_->setCurrentRow(0);

    choose_ = new QPushButton(QStringLiteral("选定为主持人"), this);
    choose_->setDefault(true);
    choose_->setAutoDefault(true);
    connect(choose_, &QPushButton::clicked, this, &CChooseHost::pressChoose);
    // A double-click runs the same check as the button, so it can also bring the reminder instead
    // of closing.
    connect(list_, &QListWidget::itemDoubleClicked, this, &CChooseHost::pressChoose);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(choose_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(240, 260);
    // The dialog is centred on its screen's available area at its 240x260 size; when no screen is
    // known it stays where Qt puts it.
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    list_->setFocus();
}

CChooseHost::~CChooseHost() = default;

void CChooseHost::pressChoose() {
    std::optional<size_t> selected;
    // A row counts only when it is both current and selected, so a current row that has been
    // deselected passes no selection.
    if (list_->currentRow() >= 0 && list_->currentItem() != nullptr &&
        list_->currentItem()->isSelected()) {
        selected = static_cast<size_t>(list_->currentRow());
    }
    chosen_ = pickNewHost(members_, ownIndex_, selected);
    // With no selection, or with the user's own line selected, pickNewHost gives nothing: the
    // reminder is shown and the dialog stays open.
    if (!chosen_) {
        prompts_.tell(pickNewHostReminder(), texts::kCaptionNotice);
        return;
    }
    accept();
}

ChooseHostResult CChooseHost::outcome() const {
    // Any end other than an accepted choice reports Cancelled with an empty id and name.
    if (QDialog::result() != Accepted || !chosen_) return {ChooseHostOutcome::Cancelled, {}, {}};
    return {ChooseHostOutcome::Chosen, chosen_->id, chosen_->name};
}

}  // namespace jov::client
