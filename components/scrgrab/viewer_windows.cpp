// Viewer windows: thin widgets around the last picture received.
#include "viewer_windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "fit_size.h"

namespace jov::scrgrab {

ViewerWindow::ViewerWindow(const QString& sharerName, std::function<void()> closedByUser)
    : closedByUser_(std::move(closedByUser)) {
    setWindowTitle(sharerName + QStringLiteral(" 的屏幕共享"));
    // paintEvent fills the whole window black before drawing, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 90);
}

void ViewerWindow::setPicture(const QImage& picture) {
    picture_ = picture;
    // update() only schedules a repaint; paintEvent draws from the stored copy.
    update();
}

void ViewerWindow::closeQuietly() {
    // With the callback cleared, closeEvent does not report this close to the receiver.
    closedByUser_ = nullptr;
    close();
}

void ViewerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    // Everything outside the fitted rectangle stays black.
    const Rect fit = fitInside({picture_.width(), picture_.height()}, {width(), height()});
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(fit.x, fit.y, fit.width, fit.height), picture_);
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    if (closedByUser_) {
        // The callback is taken out and cleared before it runs, so a second close event never
        // calls it again; a moved-from std::function is not guaranteed empty, hence the explicit
        // nullptr.
        auto tell = std::move(closedByUser_);
        closedByUser_ = nullptr;
        tell();
    }
    event->accept();
}

ViewerWindows::ViewerWindows(QObject* parent) : QObject(parent) {}

void deleteWindow(QWidget* window) {
    // A null window is skipped, as happens in closeAll for a window that already deleted itself.
    if (window && !QCoreApplication::closingDown()) delete window;
}

ViewerWindows::~ViewerWindows() {
    closeAll();
}

void ViewerWindows::closeAll() {
    // Windows closed by the user deleted themselves (WA_DeleteOnClose), leaving a null QPointer
    // here.
    for (auto& [id, window] : windows_) deleteWindow(window.data());
    windows_.clear();
}

ViewerWindow* ViewerWindows::window(uint32_t sharerId) const {
    auto found = windows_.find(sharerId);
    // Also null when the stored window has been deleted.
    return found == windows_.end() ? nullptr : found->second.data();
}

void ViewerWindows::showPicture(uint32_t sharerId, const QString& sharerName,
                                const QImage& picture) {
    ViewerWindow* window = this->window(sharerId);
    if (!window) {
        // receiver_ is a QPointer, so a close after the receiver is gone is not reported.
        window = new ViewerWindow(sharerName, [this, sharerId] {
            if (receiver_) receiver_->closeSharing(sharerId);
        });
        // A window the user closes deletes itself and its QPointer goes null, so that sharer's
        // next picture opens a fresh window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        windows_[sharerId] = window;
        // A first size that shows the picture whole on this screen, in the screen's middle
        // (where a window manager would put it, it may reach past the screen's edge).
        QSize size = picture.size();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            // Four fifths of the usable area, for example 1536x832 when 1920x1040 is available.
            const QSize room = screen->availableGeometry().size() * 8 / 10;
            const Rect fit =
                fitInside({size.width(), size.height()}, {room.width(), room.height()});
            // The size only ever shrinks: a picture that fits the room keeps its own size.
            if (fit.width < size.width()) size = QSize(fit.width, fit.height);
        }
        window->resize(size);
        if (screen) {
            QRect place(QPoint(), size);
            place.moveCenter(screen->availableGeometry().center());
            window->move(place.topLeft());
        }
        window->show();
    }
    window->setPicture(picture);
}

void ViewerWindows::endSharing(uint32_t sharerId) {
    auto found = windows_.find(sharerId);
    if (found == windows_.end()) return;
    // Closed quietly, so an end that came from the sharer is not reported back as a user close.
    if (found->second) found->second->closeQuietly();
    // The entry goes even when its window was already gone.
    windows_.erase(found);
}

}  // namespace jov::scrgrab
