// The queue dialogs' common window.
#include "client/dialogs/ui/queue_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/dialogs/ui/window_text.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

// Each row's status image index is kept in column 0 under this role so rowImage can read it back;
// UserRole + 1 stays clear of Qt's own roles.
constexpr int kImageRole = Qt::UserRole + 1;

// List cells show the fields without the padding they arrive with.
QString cellText(std::string_view field) {
    return fromGbk(text::trimSpaces(field));
}

}  // namespace

// Built once on first call and shared by every queue dialog; the array index is the row's image
// number.
const std::array<QIcon, 3>& CQueueDialog::statusImages() {
    static const std::array<QIcon, 3> images{QIcon(QStringLiteral(":/jov/queue_unanswered.png")),
                                             QIcon(QStringLiteral(":/jov/queue_answered.png")),
                                             QIcon(QStringLiteral(":/jov/queue_timed_out.png"))};
    return images;
}

CQueueDialog::CQueueDialog(const QueueDialogTexts& texts, QueueActions actions)
    : QDialog(nullptr), actions_(std::move(actions)), hasMeetingColumn_(texts.meetingColumn >= 0) {
    setWindowTitle(texts.title);
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    // Modeless, without an owner, above all other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
    list_->setIconSize(QSize(16, 16));
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels(texts.columns);
    list_->header()->setStretchLastSection(false);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each column as wide as its caption plus 30 pixels; the meeting name wider.
    const QFontMetrics metrics = list_->header()->fontMetrics();
    for (int column = 0; column < texts.columns.size(); ++column) {
        // The meeting column is measured from column 0's caption, not its own: a 40 px caption
        // gives it 100 px, while every other column gets its own caption plus 30.
        const int width = column == texts.meetingColumn
                              ? metrics.horizontalAdvance(texts.columns[0]) + 60
                              : metrics.horizontalAdvance(texts.columns[column]) + 30;
        list_->setColumnWidth(column, width);
    }
    // The first column also holds the status image: it shows a whole 8-digit ID beside it.
    const int idWidth =
        list_->iconSize().width() + metrics.horizontalAdvance(QStringLiteral("88888888")) + 16;
    list_->setColumnWidth(0, std::max(list_->columnWidth(0), idWidth));

    remaining_ = new QLabel(this);
    content_ = new QPlainTextEdit(this);
    content_->setReadOnly(true);
    content_->setFocusPolicy(Qt::NoFocus);  // Enter and Esc reach the dialog
    // Room for three text lines plus 12 px of frame and margin.
    content_->setFixedHeight(content_->fontMetrics().lineSpacing() * 3 + 12);

    accept_ = new QPushButton(texts.acceptText, this);
    refuse_ = new QPushButton(texts.refuseText, this);
    // Enter presses accept; refuse is not auto-default, so focusing it does not turn Enter into a
    // refusal.
    accept_->setDefault(true);
    accept_->setAutoDefault(true);
    refuse_->setAutoDefault(false);
    // An unset action makes the button do nothing.
    connect(accept_, &QPushButton::clicked, this, [this] {
        if (actions_.accept) actions_.accept();
    });
    connect(refuse_, &QPushButton::clicked, this, [this] {
        if (actions_.refuse) actions_.refuse();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remaining_);
    buttons->addStretch(1);
    buttons->addWidget(accept_);
    buttons->addWidget(refuse_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(list_, 1);
    layout->addWidget(new QLabel(texts.contentLabel, this));
    layout->addWidget(content_);
    layout->addLayout(buttons);

    int listWidth = 0;
    for (int column = 0; column < texts.columns.size(); ++column) {
        listWidth += list_->columnWidth(column);
    }
    // The list's width is the sum of the column widths, plus the 12 px layout margins on each
    // side, the list frame on both sides and 4 px; the height starts at 320.
    resize(listWidth + 24 + list_->frameWidth() * 2 + 4, 320);
}

CQueueDialog::~CQueueDialog() = default;

void CQueueDialog::centreOnScreen() {
    if (const QScreen* shown = screen()) {
        // Subtracting the local centre from the screen centre puts the dialog's middle there; with
        // no screen the window stays where it is.
        move(shown->availableGeometry().center() - rect().center());
    }
}

void CQueueDialog::fillRow(QTreeWidgetItem& item, const QueueRow& row) {
    // The cell order must match the captions; the status text is converted but not trimmed.
    QStringList cells{cellText(row.id), cellText(row.name), cellText(row.date), cellText(row.time)};
    if (hasMeetingColumn_) cells << cellText(row.meeting);
    cells << fromGbk(row.statusText);
    for (int column = 0; column < cells.size(); ++column) item.setText(column, cells[column]);
    const auto& images = statusImages();
    // An image number outside 0–2, such as 3, gives no icon and stores -1, which rowImage then
    // reports.
    const bool known = row.image >= 0 && row.image < static_cast<int>(images.size());
    item.setIcon(0, known ? images[static_cast<size_t>(row.image)] : QIcon());
    item.setData(0, kImageRole, known ? row.image : -1);
}

void CQueueDialog::addRow(const QueueRow& row) {
    auto* item = new QTreeWidgetItem(list_);
    fillRow(*item, row);
}

void CQueueDialog::selectNewest() {
    const int count = list_->topLevelItemCount();
    if (count == 0) return;
    // Rows are only added at the end, so the last row is the newest.
    QTreeWidgetItem* newest = list_->topLevelItem(count - 1);
    list_->setCurrentItem(newest);
    list_->scrollToItem(newest);
}

void CQueueDialog::open(std::span<const QueueRow> rows, std::string_view remainingLabel,
                        std::string_view content) {
    // Labels and rows are filled and both buttons enabled before the window is centred and brought
    // forward, on every opening.
    remaining_->setText(fromGbk(remainingLabel));
    content_->setPlainText(fromGbkLines(content));
    relist(rows);
    accept_->setEnabled(true);
    refuse_->setEnabled(true);
    centreOnScreen();
    show();
    raise();
    activateWindow();
}

void CQueueDialog::append(const QueueRow& row, size_t /*count*/) {
    // The window is shown and raised before the row is added, so the arrival also brings it to the
    // front.
    show();
    raise();
    activateWindow();
    addRow(row);
    selectNewest();
    // The newest request, now selected, has its whole time to answer.
    accept_->setEnabled(true);
    refuse_->setEnabled(true);
}

void CQueueDialog::relist(std::span<const QueueRow> rows) {
    // Every row is rebuilt, and the selection ends on the last row.
    list_->clear();
    for (const QueueRow& row : rows) addRow(row);
    selectNewest();
}

void CQueueDialog::updateRow(size_t row, const QueueRow& contents) {
    // A row past the end is ignored.
    if (row >= static_cast<size_t>(list_->topLevelItemCount())) return;
    fillRow(*list_->topLevelItem(static_cast<int>(row)), contents);
}

std::optional<size_t> CQueueDialog::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Single selection means the front item is the only one.
    const int row = list_->indexOfTopLevelItem(selected.front());
    if (row < 0) return std::nullopt;
    return static_cast<size_t>(row);
}

void CQueueDialog::showSelection(std::string_view remainingLabel,
                                 std::optional<std::string_view> content, bool answerable) {
    remaining_->setText(fromGbk(remainingLabel));
    // With no content, the text already shown stays; `answerable` enables or disables both buttons
    // together.
    if (content) content_->setPlainText(fromGbkLines(*content));
    accept_->setEnabled(answerable);
    refuse_->setEnabled(answerable);
}

void CQueueDialog::close() {
    // Only hides: the rows and texts stay until the next open replaces them.
    hide();
}

int CQueueDialog::rowImage(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    // A row past the end has no item and reports -1.
    return item == nullptr ? -1 : item->data(0, kImageRole).toInt();
}

void CQueueDialog::keyPressEvent(QKeyEvent* event) {
    // The key is always accepted, even when refuse is disabled, so QDialog's own Esc handling
    // never calls reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc is the refuse button (only while it can act).
        if (refuse_->isEnabled()) refuse_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box, and any other reject, runs the queue's closing action; QDialog::reject is not
// called, so no rejected result is set.
void CQueueDialog::reject() {
    if (actions_.closeBox) {
        actions_.closeBox();
    } else {
        hide();
    }
}

}  // namespace jov::client
