// The unread-message notice.
#include "client/dialogs/ui/words_notice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "client/dialogs/ui/report_list.h"
#include "client/dialogs/ui/window_text.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

QString cellText(std::string_view field) {
    return fromGbk(text::trimSpaces(field));
}

}  // namespace

CWordsNotice::CWordsNotice(const UnreadNotice::Parts& parts)
    : QDialog(nullptr), notice_(*this, parts) {
    setWindowTitle(QStringLiteral("提示"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The first column as wide as its caption plus 50 pixels, the others plus 40.
    list_ = new ReportList({{QStringLiteral("   ID   "), 50},
                            {QStringLiteral("    昵称   "), 40},
                            {QStringLiteral("   日期   "), 40},
                            {QStringLiteral("  时间  "), 40},
                            {QStringLiteral("  备注  "), 40}},
                           false, this);
    connect(list_, &ReportList::cellDoubleClicked, this, [this] { notice_.viewSelected(); });

    view_ = new QPushButton(QStringLiteral("查看"), this);
    quit_ = new QPushButton(QStringLiteral("退出"), this);
    view_->setDefault(true);
    connect(view_, &QPushButton::clicked, this, [this] { notice_.viewSelected(); });
    connect(quit_, &QPushButton::clicked, this, [this] { notice_.quit(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(view_);
    buttons->addWidget(quit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("未阅读的留言信息："), this));
    layout->addWidget(list_);
    layout->addLayout(buttons);

    int width = 4;
    for (int column = 0; column < list_->columnCount(); ++column) {
        width += list_->columnWidth(column);
    }
    list_->setMinimumWidth(width);
    resize(width + 28, 260);
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    notice_.open();
}

CWordsNotice::~CWordsNotice() = default;

void CWordsNotice::showRows(std::span<const NoticeRow> rows) {
    static const QIcon icon(QStringLiteral(":/jov/jov.png"));
    std::vector<QStringList> cells;
    std::vector<QIcon> icons;
    for (const NoticeRow& row : rows) {
        cells.push_back({cellText(row.id), cellText(row.name), cellText(row.date),
                         cellText(row.time), fromGbk(row.note)});
        icons.push_back(row.icon ? icon : QIcon());
    }
    list_->setRows(cells, icons);
    list_->selectAndShow(0);
}

std::optional<size_t> CWordsNotice::selectedRow() const {
    return list_->selectedRow();
}

void CWordsNotice::setViewEnabled(bool enabled) {
    view_->setEnabled(enabled);
    if (enabled) setEnabled(true);
}

void CWordsNotice::reject() {
    notice_.quit();
}

}  // namespace jov::client
