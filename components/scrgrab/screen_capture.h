// Grabs the whole primary screen through Qt a few times a second, on the thread of the
// application (where Qt allows it), scaled down to the sending size and converted to BGR888.
// On Wayland, which lets no program read the screen, or when a grab gives nothing, it says why
// and does not run.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace jov::scrgrab {

class ScreenCapture : public QObject {
    Q_OBJECT
  public:
    explicit ScreenCapture(int framesPerSecond, QObject* parent = nullptr);

    // Grabs once at once; the reason ("无法截取屏幕：...") when the screen cannot be read.
    std::optional<QString> start();
    void stop();
    bool running() const { return timer_.isActive(); }

    // One grab of the screen, ready to send; a null image when nothing came.
    static QImage grabScreen();

  signals:
    void captured(const QImage& picture);

  private:
    void grab();
    QTimer timer_;
};

}  // namespace jov::scrgrab
