// The report lists of the conference window and the message board: grid lines, full-row
// selection, single selection, check boxes where the list has them, and columns as wide as
// their heading plus a margin.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QTableWidget>

#include <optional>
#include <vector>

namespace jov::client {

struct ListColumn {
    QString heading;  // as written, spaces included
    int margin;       // added to the heading's width
};

// A column's width: its heading's width in the dialog font plus the margin.
int headingWidth(const ListColumn& column);

class ReportList : public QTableWidget {
    Q_OBJECT

  public:
    ReportList(const std::vector<ListColumn>& columns, bool checkBoxes, QWidget* parent = nullptr);

    // Replaces every row; `icons` (optional) gives each row's icon in column 0.
    void setRows(const std::vector<QStringList>& rows, const std::vector<QIcon>& icons = {});
    // Row `row` becomes the selected and current row, scrolled into view.
    void selectAndShow(int row);
    std::optional<size_t> selectedRow() const;
    std::vector<size_t> checkedRows() const;
    void setChecked(int row, bool checked);
    QString cell(int row, int column) const;

  private:
    bool checkBoxes_;
};

}  // namespace jov::client
