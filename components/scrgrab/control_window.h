// The sharer's small window while his screen is shared: "正在共享屏幕" and a "停止共享" button.
#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace jov::scrgrab {

class ControlWindow : public QWidget {
  public:
    // `stop` runs when the button is pressed or the window is closed.
    explicit ControlWindow(std::function<void()> stop);
    QPushButton* stopButton() const { return stopButton_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> stop_;
    QPushButton* stopButton_;
};

}  // namespace jov::scrgrab
