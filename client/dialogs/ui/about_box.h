// The About box: the program's icon, name and version, and one line on what it is.
#pragma once

#include <QDialog>

namespace jov::client {

inline constexpr const char* kVersionText = "JOV 1.0 版0530v1";

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace jov::client
