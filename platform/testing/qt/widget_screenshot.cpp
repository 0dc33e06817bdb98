// Screenshots of widgets for tests, written as PNG under the build directory.
#include "platform/testing/qt/widget_screenshot.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace jov::testing {

QString screenshotDirectory() {
    const QString directory = QStringLiteral(JOV_SCREENSHOT_DIR);
    QDir().mkpath(directory);
    return directory;
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QString path = QDir(screenshotDirectory()).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

QString saveScreenshot(QWidget& widget, const QString& name) {
    return saveScreenshot(widget.grab().toImage(), name);
}

}  // namespace jov::testing
