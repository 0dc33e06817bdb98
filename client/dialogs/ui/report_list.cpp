// Report lists.
#include "client/dialogs/ui/report_list.h"

#include <QHeaderView>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

namespace {
constexpr int kRowHeight = 20;
// The dialog font (9 points) gives a half-width character 6 pixels and a Chinese one 12.
constexpr int kPixelsPerGbkByte = 6;
}  // namespace

int headingWidth(const ListColumn& column) {
    return static_cast<int>(gbkSize(column.heading)) * kPixelsPerGbkByte + column.margin;
}

ReportList::ReportList(const std::vector<ListColumn>& columns, bool checkBoxes, QWidget* parent)
    : QTableWidget(0, static_cast<int>(columns.size()), parent), checkBoxes_(checkBoxes) {
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // The header beyond the last column is painted like the headings (its empty area takes
    // the window colour, which the skin window makes dark).
    QPalette header = horizontalHeader()->palette();
    header.setColor(QPalette::Window, header.color(QPalette::Button));
    horizontalHeader()->setPalette(header);
    QStringList headings;
    for (const ListColumn& column : columns) headings << column.heading;
    setHorizontalHeaderLabels(headings);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        setColumnWidth(i, headingWidth(columns[static_cast<size_t>(i)]));
    }
}

void ReportList::setRows(const std::vector<QStringList>& rows, const std::vector<QIcon>& icons) {
    // Old items are deleted before the row count changes, so every setRows starts from empty
    // cells.
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const QStringList& cells = rows[static_cast<size_t>(row)];
        for (int column = 0; column < columnCount(); ++column) {
            // A row shorter than the columns gets empty cells; extra strings beyond the last
            // column are ignored.
            auto* item = new QTableWidgetItem(column < cells.size() ? cells[column] : QString());
            // The flags leave out ItemIsEditable, so cells cannot be edited even if the edit
            // triggers change.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (column == 0) {
                // Only column 0 can carry a check box and an icon; every new row starts unchecked,
                // and rows past the end of `icons` get no icon.
                if (checkBoxes_) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
                if (static_cast<size_t>(row) < icons.size()) {
                    item->setIcon(icons[static_cast<size_t>(row)]);
                }
            }
            setItem(row, column, item);
        }
    }
}

void ReportList::selectAndShow(int row) {
    // A row outside the table is ignored.
    if (row < 0 || row >= rowCount()) return;
    setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(item(row, 0));
}

std::optional<size_t> ReportList::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // With single selection there is at most one selected row.
    return static_cast<size_t>(rows.first().row());
}

std::vector<size_t> ReportList::checkedRows() const {
    std::vector<size_t> checked;
    // A list without check boxes always reports none checked.
    if (!checkBoxes_) return checked;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* first = item(row, 0);
        if (first != nullptr && first->checkState() == Qt::Checked) {
            checked.push_back(static_cast<size_t>(row));
        }
    }
    return checked;
}

void ReportList::setChecked(int row, bool checked) {
    // Rows outside the table, or a list without check boxes, are left alone.
    if (QTableWidgetItem* first = item(row, 0); first != nullptr && checkBoxes_) {
        first->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

QString ReportList::cell(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    // A missing cell reads as an empty string.
    return it == nullptr ? QString() : it->text();
}

}  // namespace jov::client
