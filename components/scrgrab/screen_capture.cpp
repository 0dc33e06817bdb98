// Screen grabs through QScreen; the scaling keeps text readable (smooth filtering).
#include "screen_capture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "fit_size.h"

namespace jov::scrgrab {

ScreenCapture::ScreenCapture(int framesPerSecond, QObject* parent) : QObject(parent), timer_(this) {
    // The rate is clamped to at least one frame a second; 15 frames a second gives a 66 ms
    // interval.
    timer_.setInterval(1000 / std::max(framesPerSecond, 1));
    connect(&timer_, &QTimer::timeout, this, &ScreenCapture::grab);
}

QImage ScreenCapture::grabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Window id 0 grabs the whole primary screen rather than one window.
    QImage image = screen->grabWindow(0).toImage();
    if (image.isNull()) return {};
    // With the default 1920×1080 limit, a 2560×1440 screen is sent at 1920×1080; a 1365×768 screen
    // is not scaled down but loses one column to the even width, so the scaling below squeezes it
    // by that pixel.
    const auto size = sendingSize({image.width(), image.height()});
    if (!size) return {};
    if (size->width != image.width() || size->height != image.height()) {
        image = image.scaled(size->width, size->height, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_BGR888);
}

std::optional<QString> ScreenCapture::start() {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return QStringLiteral(
            "无法截取屏幕：Wayland 桌面不允许程序读取屏幕，请在 X11 会话中共享屏幕。");
    }
    const QImage first = grabScreen();
    if (first.isNull()) {
        return QStringLiteral("无法截取屏幕：截取到的画面是空的。");
    }
    timer_.start();
    // The first grab goes out at once instead of after the first interval.
    emit captured(first);
    return std::nullopt;
}

void ScreenCapture::stop() {
    timer_.stop();
}

void ScreenCapture::grab() {
    const QImage picture = grabScreen();
    if (!picture.isNull()) emit captured(picture);
}

}  // namespace jov::scrgrab
