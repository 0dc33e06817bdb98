// The recording strip.
#include "client/workspace/ui/recording_strip.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

namespace jov::client {

// Right of the user banner's 300-pixel box, below the volume row.
const QRect RecordingStrip::kArea(620, 556, 176, 22);

RecordingStrip::RecordingStrip(QWidget* parent) : QWidget(parent) {
    // The check box starts unchecked and the indicator hidden, so nothing shows a recording until
    // showRecording(true).
    setting_ = new QCheckBox(QString::fromUtf8(kRecordSetting), this);
    setting_->setToolTip(QStringLiteral("把本次会议的视频保存到\"历史会议\"目录"));
    indicator_ = new QLabel(QString::fromUtf8(kRecordingNow), this);
    QPalette red = indicator_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD0, 0x10, 0x10));
    indicator_->setPalette(red);
    QFont bold = indicator_->font();
    bold.setBold(true);
    indicator_->setFont(bold);
    indicator_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the indicator and the check box to the strip's right end.
    layout->addStretch();
    layout->addWidget(indicator_);
    layout->addSpacing(8);
    layout->addWidget(setting_);
    setGeometry(kArea);
    // toggled also fires on a setChecked from code, which is why showWanted blocks the check box's
    // signals.
    connect(setting_, &QCheckBox::toggled, this, &RecordingStrip::wantedChanged);
}

void RecordingStrip::showRecording(bool recording) {
    // Only the indicator's visibility changes; the check box keeps whatever state it has.
    indicator_->setVisible(recording);
}

void RecordingStrip::showWanted(bool wanted) {
    const QSignalBlocker quiet(setting_);  // not the user's change
    setting_->setChecked(wanted);
}

}  // namespace jov::client
