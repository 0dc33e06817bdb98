// The file-sending window.
#include "ui/send_window.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include <set>

#include "progress.h"

namespace jov::filexfer {

namespace {

// Both roles are Qt::UserRole, but they are used on different lists: members_ holds ids and files_
// holds absolute paths.
constexpr int kMemberRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole;

// Returns the carried URLs that are local regular files. Folders, remote URLs and a null or
// URL-less payload give an empty list.
QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

}  // namespace

SendWindow::SendWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      members_(new QListWidget(this)),
      files_(new QListWidget(this)),
      add_(new QPushButton(QStringLiteral("添加文件…"), this)),
      remove_(new QPushButton(QStringLiteral("移除"), this)),
      send_(new QPushButton(QStringLiteral("发送"), this)),
      hint_(new QLabel(this)),
      rows_(new TransferRowList(this)) {
    setWindowTitle(QStringLiteral("发送文件"));
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);
    // ExtendedSelection lets removeChosen drop several files at once.
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* top = new QHBoxLayout;
    auto* memberColumn = new QVBoxLayout;
    memberColumn->addWidget(new QLabel(QStringLiteral("发送给："), this));
    memberColumn->addWidget(members_);
    auto* fileColumn = new QVBoxLayout;
    fileColumn->addWidget(new QLabel(QStringLiteral("要发送的文件（可拖放到此窗口）："), this));
    fileColumn->addWidget(files_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(send_);
    fileColumn->addLayout(buttons);
    top->addLayout(memberColumn, 1);
    top->addLayout(fileColumn, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(hint_);
    layout->addWidget(new QLabel(QStringLiteral("传输："), this));
    layout->addWidget(rows_, 2);
    resize(640, 480);

    connect(add_, &QPushButton::clicked, this, &SendWindow::chooseFiles);
    connect(remove_, &QPushButton::clicked, this, &SendWindow::removeChosen);
    connect(send_, &QPushButton::clicked, this, &SendWindow::send);
    // Checking or unchecking a member emits itemChanged, which decides again whether "发送" can be
    // enabled.
    connect(members_, &QListWidget::itemChanged, this, &SendWindow::updateButtons);
    connect(files_, &QListWidget::itemSelectionChanged, this, &SendWindow::updateButtons);
    // Sets the first disabled state and shows the no-members hint while the list is still empty.
    updateButtons();
}

void SendWindow::setMembers(const std::map<uint32_t, Member>& members) {
    // The checked ids are read before clear() so they can be restored on the rebuilt items.
    const std::vector<uint32_t> checked = checkedMembers();
    // Blocks itemChanged while the items are rebuilt, so updateButtons runs once at the end
    // instead of once per item.
    const QSignalBlocker blocker(members_);
    members_->clear();
    for (const auto& [id, member] : members) {
        auto* item = new QListWidgetItem(member.name, members_);
        item->setData(kMemberRole, id);
        // Without ItemIsSelectable a member can only be checked, not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool wasChecked = std::find(checked.begin(), checked.end(), id) != checked.end();
        // With one member there is nobody else to choose.
        item->setCheckState(wasChecked || members.size() == 1 ? Qt::Checked : Qt::Unchecked);
    }
    updateButtons();
}

void SendWindow::setMemberChecked(uint32_t id, bool checked) {
    // setCheckState emits itemChanged here, so the buttons follow the change.
    for (int i = 0; i < members_->count(); ++i) {
        QListWidgetItem* item = members_->item(i);
        if (item->data(kMemberRole).toUInt() == id) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void SendWindow::addFiles(const QStringList& paths) {
    // Snapshot of the paths already listed. They are compared by absolute path, so two spellings
    // of the same file match.
    const QStringList listed = files();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || listed.contains(info.absoluteFilePath())) continue;
        // Once kMaxFilesPerOffer items are listed, the remaining paths are dropped and a hint says
        // so; the hint stays until send() clears it.
        if (static_cast<size_t>(files_->count()) >= kMaxFilesPerOffer) {
            hint_->setText(QStringLiteral("一次最多发送 %1 个文件").arg(kMaxFilesPerOffer));
            break;
        }
        auto* item = new QListWidgetItem(
            QStringLiteral("%1  (%2)")
                .arg(info.fileName(), QString::fromStdString(formatBytes(info.size()))),
            files_);
        // The absolute path, not the shown name, is what files() returns and what is sent.
        item->setData(kPathRole, info.absoluteFilePath());
        item->setToolTip(info.absoluteFilePath());
    }
    updateButtons();
}

std::vector<uint32_t> SendWindow::checkedMembers() const {
    std::vector<uint32_t> ids;
    for (int i = 0; i < members_->count(); ++i) {
        const QListWidgetItem* item = members_->item(i);
        if (item->checkState() == Qt::Checked) ids.push_back(item->data(kMemberRole).toUInt());
    }
    return ids;
}

QStringList SendWindow::files() const {
    QStringList paths;
    for (int i = 0; i < files_->count(); ++i) paths << files_->item(i)->data(kPathRole).toString();
    return paths;
}

void SendWindow::chooseFiles() {
    // A cancelled file dialog returns an empty list, which adds nothing.
    addFiles(
        QFileDialog::getOpenFileNames(this, QStringLiteral("选择要发送的文件"), QDir::homePath()));
}

void SendWindow::removeChosen() {
    // Deleting an item also removes it from its QListWidget.
    qDeleteAll(files_->selectedItems());
    updateButtons();
}

void SendWindow::send() {
    const auto members = checkedMembers();
    const QStringList paths = files();
    // Even if called with the button disabled, nothing happens without at least one member and one
    // file.
    if (members.empty() || paths.isEmpty()) return;
    // The list is emptied before the signal is emitted; its paths were already copied into paths.
    files_->clear();
    hint_->clear();
    updateButtons();
    emit sendRequested(members, paths);
}

void SendWindow::updateButtons() {
    remove_->setEnabled(!files_->selectedItems().isEmpty());
    send_->setEnabled(files_->count() > 0 && !checkedMembers().empty());
    const QString nobody = QStringLiteral("会议中没有可以接收文件的成员");
    // The no-members hint is cleared only when it is the current text, so another hint, such as
    // the file-count limit, is left in place.
    if (members_->count() == 0) {
        hint_->setText(nobody);
    } else if (hint_->text() == nobody) {
        hint_->clear();
    }
}

void SendWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Leaving the event unaccepted refuses the drop when no local file is carried.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void SendWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    addFiles(paths);
    // The drop is accepted only after files were added; a payload with no local file is ignored.
    event->acceptProposedAction();
}

}  // namespace jov::filexfer
