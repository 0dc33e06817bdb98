// The message manager.
#include "client/dialogs/ui/words_manager_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/dialogs/ui/report_list.h"
#include "client/dialogs/ui/window_text.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

QString cellText(std::string_view field) {
    return fromGbk(text::trimSpaces(field));
}

int listWidth(const ReportList& list) {
    int width = 4;
    for (int column = 0; column < list.columnCount(); ++column) width += list.columnWidth(column);
    return width;
}

}  // namespace

CWordsManager::CWordsManager(MessageArchive& archive, Prompts& prompts)
    : QDialog(nullptr), rules_(archive, prompts, *this) {
    setWindowTitle(QStringLiteral("留言管理器"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // Each column as wide as its caption plus 40 pixels.
    correspondents_ = new ReportList(
        {{QStringLiteral("  ID  "), 40}, {QStringLiteral("    昵称   "), 40}}, false, this);
    messages_ = new ReportList({{QStringLiteral("   ID    "), 40},
                                {QStringLiteral("   日期   "), 40},
                                {QStringLiteral("  时间  "), 40},
                                {QStringLiteral("  备注  "), 40}},
                               false, this);
    correspondents_->setMinimumWidth(listWidth(*correspondents_));
    messages_->setMinimumWidth(listWidth(*messages_));
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 4 + 12);
    connect(correspondents_, &ReportList::currentCellChanged, this,
            [this](int row, int, int previous, int) {
                if (filling_ || row < 0 || row == previous) return;
                setEnabled(false);
                rules_.chooseCorrespondent(static_cast<size_t>(row));
                setEnabled(true);
            });
    connect(messages_, &ReportList::currentCellChanged, this,
            [this](int row, int, int previous, int) {
                if (filling_ || row < 0 || row == previous) return;
                rules_.chooseMessage(static_cast<size_t>(row));
            });

    deleteOne_ = new QPushButton(QStringLiteral("删除当前留言"), this);
    deleteAll_ = new QPushButton(QStringLiteral("删除所有留言"), this);
    quit_ = new QPushButton(QStringLiteral("退出"), this);
    quit_->setDefault(true);
    connect(deleteOne_, &QPushButton::clicked, this, [this] { rules_.deleteSelected(); });
    connect(deleteAll_, &QPushButton::clicked, this, [this] { rules_.deleteAll(); });
    connect(quit_, &QPushButton::clicked, this, &CWordsManager::reject);

    auto* lists = new QGridLayout;
    lists->setHorizontalSpacing(12);
    lists->setVerticalSpacing(4);
    lists->addWidget(new QLabel(QStringLiteral("好友列表："), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("留言信息："), this), 0, 1);
    lists->addWidget(correspondents_, 1, 0);
    lists->addWidget(messages_, 1, 1);
    lists->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteOne_);
    buttons->addWidget(deleteAll_);
    buttons->addStretch(1);
    buttons->addWidget(quit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addLayout(lists);
    layout->addWidget(new QLabel(QStringLiteral("留言内容："), this));
    layout->addWidget(text_);
    layout->addLayout(buttons);
    resize(listWidth(*correspondents_) + listWidth(*messages_) + 44, 380);
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    opened_ = rules_.open();
}

CWordsManager::~CWordsManager() {
    rules_.close();
}

void CWordsManager::showCorrespondents(std::span<const CorrespondentRow> rows) {
    std::vector<QStringList> cells;
    for (const CorrespondentRow& row : rows) {
        cells.push_back({cellText(row.id), cellText(row.name)});
    }
    filling_ = true;
    correspondents_->setRows(cells);
    correspondents_->selectAndShow(0);
    filling_ = false;
}

void CWordsManager::showMessages(std::span<const MessageRow> rows) {
    std::vector<QStringList> cells;
    for (const MessageRow& row : rows) {
        cells.push_back(
            {cellText(row.id), cellText(row.date), cellText(row.time), fromGbk(row.preview)});
    }
    filling_ = true;
    messages_->setRows(cells);
    messages_->selectAndShow(0);
    filling_ = false;
}

void CWordsManager::removeMessageRow(size_t row) {
    filling_ = true;
    messages_->removeRow(static_cast<int>(row));
    messages_->clearSelection();
    filling_ = false;
}

std::optional<size_t> CWordsManager::selectedMessage() const {
    return messages_->selectedRow();
}

void CWordsManager::showText(std::string_view text) {
    text_->setPlainText(fromGbkShown(text));
}

void CWordsManager::reject() {
    rules_.close();
    QDialog::reject();
}

}  // namespace jov::client
