// The C exports: one process-wide component (service and windows), created by WvFile_init with
// the application as its Qt parent, so it never outlives the QApplication.
#include "filexfer.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <string_view>

#include "platform/text/gbk.h"
#include "transfer_service.h"
#include "ui/transfer_windows.h"

namespace jov::filexfer {
namespace {

// The receive limit lives in the component's own settings file (organisation "jov",
// application "filexfer"), key receive/maxBytes, in bytes.
uint64_t storedMaxReceiveBytes() {
    QSettings settings(QStringLiteral("jov"), QStringLiteral("filexfer"));
    bool ok = false;
    const qulonglong stored = settings.value(QStringLiteral("receive/maxBytes")).toULongLong(&ok);
    return ok && stored > 0 ? stored : kDefaultMaxReceiveBytes;
}

void storeMaxReceiveBytes(uint64_t bytes) {
    QSettings(QStringLiteral("jov"), QStringLiteral("filexfer"))
        .setValue(QStringLiteral("receive/maxBytes"), static_cast<qulonglong>(bytes));
}

QString downloadFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Downloads");
    return folder;
}

QHostAddress localAddress() {
    const QByteArray text = qgetenv("JOV_LOCAL_ADDRESS");
    if (text.isEmpty()) return {};
    QHostAddress address;
    if (!address.setAddress(QString::fromLatin1(text)) ||
        address.protocol() != QAbstractSocket::IPv4Protocol) {
        qWarning("filexfer: JOV_LOCAL_ADDRESS \"%s\" is not an IPv4 address; using any",
                 text.constData());
        return {};
    }
    return address;
}

// A member's name for the screen; the client's fixed-width name fields come padded with spaces.
QString fromGbk(const char* text) {
    return text ? QString::fromStdString(jov::text::gbkToUtf8(text)).trimmed() : QString();
}

class Component : public QObject {
  public:
    Component(uint32_t ownId, QObject* parent)
        : QObject(parent),
          windows_(downloadFolder(), storedMaxReceiveBytes(), this),
          service_({ownId, localAddress(), downloadFolder(), storedMaxReceiveBytes()}, windows_,
                   this) {
        windows_.attach(service_);
        windows_.onLimitChanged = storeMaxReceiveBytes;
        // Top-level windows must go while the application still has its windowing system.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { windows_.closeAll(); });
    }

    TransferService& service() { return service_; }
    TransferWindows& windows() { return windows_; }
    bool listening = false;

  private:
    TransferWindows windows_;
    TransferService service_;  // after the windows: it goes first and tells them nothing
};

QPointer<Component> component;

// Called by the QApplication's destructor before it takes the windowing system down: the
// component's top-level windows must go while it is still there.
void deleteComponent() {
    delete component.data();
}

// The library unloaded while the application still runs: nothing of ours may stay behind.
struct UnloadGuard {
    ~UnloadGuard() {
        if (component) {
            qRemovePostRoutine(deleteComponent);
            deleteComponent();
        }
    }
} unloadGuard;

}  // namespace
}  // namespace jov::filexfer

using jov::filexfer::component;
using jov::filexfer::fromGbk;

extern "C" {

FILEXFER_API int WvFile_init(uint32_t ownId, int port, const char* /*serverAddress*/) {
    if (component) return component->listening ? 1 : 0;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || port <= 0 || port > 65535) {
        return 0;
    }
    component = new jov::filexfer::Component(ownId, qApp);  // owned by the application
    qAddPostRoutine(jov::filexfer::deleteComponent);
    component->listening = component->service().listen(static_cast<quint16>(port));
    if (!component->listening) {
        qWarning("filexfer: cannot listen on port %d", port);
    }
    return component->listening ? 1 : 0;
}

FILEXFER_API int WvFile_AddPoint(uint32_t memberId, const char* ip, int port, const char* name) {
    if (!component || !ip || port <= 0 || port > 65535) return 0;
    QHostAddress address;
    if (!address.setAddress(QString::fromLatin1(ip))) return 0;
    component->service().addMember({memberId, address, static_cast<quint16>(port), fromGbk(name)});
    return 1;
}

FILEXFER_API int WvFile_RemovePoint(uint32_t memberId) {
    if (!component) return 0;
    component->service().removeMember(memberId);
    return 1;
}

FILEXFER_API int WvFile_SHOW(void) {
    if (!component) return 0;
    component->windows().showSendWindow();
    return 1;
}

}  // extern "C"
