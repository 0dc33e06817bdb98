// The sharing side of the screen test, a program of its own on a real X server: shows a
// picture over the whole screen, shares the screen through the component's exports with one
// viewer, and stops through the control window's button when told to on its input.
//
//   screen_sharer <picture.png> <own id> <viewer address> <viewer port> <viewer id>
//
// Prints "control <x> <y> <width> <height>" (where its control window is, so the viewer can
// leave it out of a comparison) once sharing, and "stopped" after "stop" on its input.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/text/gbk.h"
#include "scrgrab.h"

namespace {

QWidget* controlWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("正在共享屏幕")) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: screen_sharer picture own-id viewer-address port viewer-id\n");
        return 2;
    }
    QPixmap picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "screen_sharer: cannot read %s\n", argv[1]);
        return 2;
    }
    QLabel wallpaper;
    wallpaper.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    wallpaper.setPixmap(picture);
    wallpaper.setGeometry(QApplication::primaryScreen()->geometry());
    wallpaper.show();

    const uint32_t ownId = uint32_t(std::stoul(argv[2]));
    const uint32_t viewerId = uint32_t(std::stoul(argv[5]));
    const std::string viewerName = jov::text::utf8ToGbk("李观看");

    // Share once the picture is on the screen.
    QTimer::singleShot(500, [&] {
        WvCapture_init(nullptr, ownId, 0, "127.0.0.1");
        WvCapture_AddPoint(viewerId, argv[3], std::stoi(argv[4]), viewerName.c_str(), 0, 0);
        WvCapture_StartSend();
        WvCapture_StartSend();  // pressed twice: still one sharing
        QWidget* control = controlWindow();
        if (!control) {
            std::printf("no control window\n");
            std::fflush(stdout);
            QApplication::exit(1);
            return;
        }
        const QRect frame = control->frameGeometry();
        std::printf("control %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
        std::fflush(stdout);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t got = read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        if (QWidget* control = controlWindow()) {
            control->findChild<QPushButton*>()->click();
        }
        std::printf("stopped\n");
        std::fflush(stdout);
    });
    return application.exec();
}
