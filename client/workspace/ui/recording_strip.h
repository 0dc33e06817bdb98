// The meeting's recording in the conference window's bottom strip, where the fixed layout
// leaves room (right of the user banner, below the volume row): the setting "录制会议"
// (off at start; the user's choice) and, while a recording runs, the red "● 录制中".
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace jov::client {

inline constexpr const char* kRecordSetting = "录制会议";
inline constexpr const char* kRecordingNow = "● 录制中";

class RecordingStrip : public QWidget {
    Q_OBJECT

  public:
    // Its place in the window (window coordinates).
    static const QRect kArea;

    explicit RecordingStrip(QWidget* parent);

    QCheckBox& setting() { return *setting_; }
    QLabel& indicator() { return *indicator_; }

    // Shows or hides "● 录制中".
    void showRecording(bool recording);
    // Sets the check mark without telling wantedChanged: for a setting that changed elsewhere
    // (a recording that reached its cap turns it off).
    void showWanted(bool wanted);

  signals:
    // The user turned the setting on or off.
    void wantedChanged(bool wanted);

  private:
    QCheckBox* setting_ = nullptr;
    QLabel* indicator_ = nullptr;
};

}  // namespace jov::client
