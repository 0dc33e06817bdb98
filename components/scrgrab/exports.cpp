// The component's C functions: each one call into the process-wide ScreenShare, behind the C
// boundary's guard. The object is a child of qApp, so it goes with the application; the
// QPointer notices that and later calls do nothing.
#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <cstdlib>

#include "include/scrgrab.h"
#include "platform/log/export_guard.h"
#include "platform/text/gbk.h"
#include "screen_share.h"

namespace {

using jov::logging::guardExport;
using jov::scrgrab::ScreenShare;

QPointer<ScreenShare>& instance() {
    static QPointer<ScreenShare> share;
    return share;
}

// A member's name for the screen; the client's fixed-width name fields come padded with spaces.
QString fromGbk(const char* text) {
    return text ? QString::fromStdString(jov::text::gbkToUtf8(text)).trimmed() : QString();
}

QHostAddress localAddress() {
    const char* text = std::getenv("JOV_LOCAL_ADDRESS");
    return text && *text ? QHostAddress(QString::fromLatin1(text)) : QHostAddress();
}

}  // namespace

extern "C" {

int WvCapture_init(void* /*window*/, uint32_t ownId, int port, const char* /*serverAddress*/) {
    return guardExport("scrgrab: WvCapture_init", 0, [&] {
        if (!qApp || instance() || port < 0 || port > 65535) return 0;
        ScreenShare* share = new ScreenShare({ownId, quint16(port), localAddress()}, qApp);
        instance() = share;
        return share->listening() ? 1 : 0;
    });
}

int WvCapture_AddPoint(uint32_t memberId, const char* ip, int port, const char* name, int /*x*/,
                       int /*y*/) {
    return guardExport("scrgrab: WvCapture_AddPoint", 0, [&] {
        if (!instance() || !ip) return 0;
        return instance()->addMember(memberId, QString::fromLatin1(ip), port, fromGbk(name)) ? 1
                                                                                             : 0;
    });
}

int WvCapture_RemovePoint(uint32_t memberId) {
    return guardExport("scrgrab: WvCapture_RemovePoint", 0, [&] {
        if (!instance()) return 0;
        instance()->removeMember(memberId);
        return 1;
    });
}

int WvCapture_StartSend(void) {
    return guardExport("scrgrab: WvCapture_StartSend", 0, [&] {
        if (!instance()) return 0;
        return instance()->startSending() ? 1 : 0;
    });
}

void InputImage(const void* /*bitmapInfoHeader*/, const void* /*pixels*/) {
    // The camera's frames are not what is shared: the screen is grabbed on its own.
}

}  // extern "C"
