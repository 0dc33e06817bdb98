// The component as one object: the receiver with its viewer windows, and the sharer with the
// screen capture and its control window. The exports create one with qApp as its parent.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "control_window.h"
#include "receiver.h"
#include "screen_capture.h"
#include "sharer.h"
#include "viewer_windows.h"

class QMessageBox;

namespace jov::scrgrab {

struct ScreenShareSettings {
    uint32_t ownId = 0;
    quint16 port = 0;
    QHostAddress localAddress;  // null: listen on every address, connect from any
};

class ScreenShare : public QObject {
  public:
    ScreenShare(const ScreenShareSettings& settings, QObject* parent);
    ~ScreenShare() override;

    bool listening() const { return listening_; }
    quint16 port() const { return receiver_.port(); }

    // False for an address that is not IPv4 text or a port out of range.
    bool addMember(uint32_t id, const QString& address, int port, const QString& name);
    void removeMember(uint32_t id);
    // Starts capturing and sending, or says why the screen cannot be shared; nothing while
    // sharing already.
    bool startSending();
    void stopSending();
    bool sending() const { return sharer_.sharing(); }

    Sharer& sharer() { return sharer_; }
    Receiver& receiver() { return receiver_; }
    ViewerWindows& viewers() { return viewers_; }
    ControlWindow* controlWindow() const { return control_; }
    // The last "无法截取屏幕：..." said, shown in a message box.
    const QString& lastMessage() const { return lastMessage_; }

    // Closes every window of the component (the application is quitting).
    void closeWindows();

  private:
    void say(const QString& message);

    ViewerWindows viewers_;
    Receiver receiver_;
    Sharer sharer_;
    ScreenCapture capture_;
    bool listening_ = false;
    QPointer<ControlWindow> control_;
    QPointer<QMessageBox> message_;
    QString lastMessage_;
};

}  // namespace jov::scrgrab
