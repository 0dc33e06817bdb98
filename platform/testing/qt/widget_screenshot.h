// Saves a widget as it is painted into a PNG file under the build directory's screenshots/
// folder, so a test leaves pictures of windows for people to look at.
#pragma once

#include <QString>

class QImage;
class QWidget;

namespace jov::testing {

// The folder the screenshots go to (created when missing).
QString screenshotDirectory();

// Renders `widget` (shown or not) and writes <screenshotDirectory>/<name>.png; returns the
// file's path, or an empty string when it could not be written.
QString saveScreenshot(QWidget& widget, const QString& name);

// Writes an image the same way.
QString saveScreenshot(const QImage& image, const QString& name);

}  // namespace jov::testing
