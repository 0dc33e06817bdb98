// The sharer's control window: a label and one button, kept above other windows so it stays
// at hand while the user works in them.
#include "control_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace jov::scrgrab {

ControlWindow::ControlWindow(std::function<void()> stop)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), stop_(std::move(stop)) {
    setWindowTitle(QStringLiteral("正在共享屏幕"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("正在共享屏幕"), this));
    stopButton_ = new QPushButton(QStringLiteral("停止共享"), this);
    layout->addWidget(stopButton_);
    connect(stopButton_, &QPushButton::clicked, this, [this] { close(); });
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    if (stop_) {
        auto stop = std::move(stop_);
        stop_ = nullptr;
        stop();
    }
    event->accept();
}

}  // namespace jov::scrgrab
