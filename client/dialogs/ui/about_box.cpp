// The About box.
#include "client/dialogs/ui/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/version/version.h"

namespace jov::client {

// The icon is drawn at 48x48 and spans both text rows on the left; the version sits above the
// description on the right, and the OK button runs across the bottom row.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于 JOV"));
    const QIcon icon(QStringLiteral(":/jov/jov.png"));
    setWindowIcon(icon);

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(48, 48));
    auto* version = new QLabel(QString::fromUtf8(kVersionText), this);
    // The box's own text stays as it always read; the build's version follows the description.
    auto* about = new QLabel(QStringLiteral("多方音视频会议客户端\n构建版本 %1")
                                 .arg(QString::fromLatin1(jov::kBuildVersion)),
                             this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // Only acceptance is connected here, because Esc and the close box already reject through
    // QDialog's own handling.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setHorizontalSpacing(16);
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(about, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // The size is fixed at the layout's hint, widened to at least 300 pixels. For example, a hint
    // of 260x120 becomes 300x120, while a wider hint is kept as it is.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

}  // namespace jov::client
