// Wiring of the component's parts and the windows the user sees.
#include "screen_share.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "control_window.h"
#include "platform/log/log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace jov::scrgrab {

ScreenShare::ScreenShare(const ScreenShareSettings& settings, QObject* parent)
    : QObject(parent),
      viewers_(this),
      receiver_(viewers_, this),
      sharer_(SharerSettings{settings.ownId, settings.localAddress}, this),
      capture_(kScreenTuning.framesPerSecond, this) {
    // A damaged stream is a peer's problem, not a reason to fill the user's terminal.
    av_log_set_level(AV_LOG_FATAL);
    viewers_.setReceiver(&receiver_);
    listening_ = receiver_.listen(settings.localAddress, settings.port);
    if (!listening_) {
        logging::writef(logging::Level::error, "scrgrab: cannot listen on port %u",
                        unsigned(settings.port));
    }
    connect(&capture_, &ScreenCapture::captured, &sharer_, &Sharer::offerPicture);
    // The windows must go while the application can still take them down (see deleteWindow).
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &ScreenShare::closeWindows);
    }
}

ScreenShare::~ScreenShare() {
    closeWindows();
}

void ScreenShare::closeWindows() {
    deleteWindow(control_.data());
    deleteWindow(message_.data());
    viewers_.closeAll();
}

bool ScreenShare::addMember(uint32_t id, const QString& address, int port, const QString& name) {
    const QHostAddress host(address);
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol || port <= 0 ||
        port > 65535) {
        return false;
    }
    receiver_.addMember({id, host, name});
    sharer_.addViewer(id, host, quint16(port));
    return true;
}

void ScreenShare::removeMember(uint32_t id) {
    sharer_.removeViewer(id);
    receiver_.removeMember(id);
}

bool ScreenShare::startSending() {
    if (sharer_.sharing()) return true;
    sharer_.start();
    if (auto problem = capture_.start()) {
        sharer_.stop();  // nothing was sent yet: the links were still being made
        say(*problem);
        return false;
    }
    auto* control = new ControlWindow([this] { stopSending(); });
    control_ = control;
    control->adjustSize();
    // In a corner, where it hides the least of what is shared.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        control->move(room.right() - control->frameGeometry().width() - 16, room.top() + 16);
    }
    control->show();
    return true;
}

void ScreenShare::stopSending() {
    capture_.stop();
    sharer_.stop();
    if (control_) {
        ControlWindow* control = control_;
        control_ = nullptr;
        control->hide();
        control->deleteLater();  // may be the caller (its button or close)
    }
}

void ScreenShare::say(const QString& message) {
    lastMessage_ = message;
    logging::write(logging::Level::warning, message.toStdString());
    delete message_.data();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("屏幕共享"), message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    message_ = box;
    box->open();
}

}  // namespace jov::scrgrab
