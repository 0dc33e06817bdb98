// jov: the window client of the meeting system.
//   jov [--server-port PORT] [--udp-port PORT]
// The ports default to the meeting server's usual 7000 (TCP) and 6000 (UDP); they are there for
// a server that had to take other ones on this machine.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>

#include "client/session/ui/client_app.h"

namespace {

bool readPort(const QCommandLineParser& parser, const QString& option, uint16_t& port) {
    if (!parser.isSet(option)) return true;
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    if (!ok || value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jov"));
    QApplication::setApplicationDisplayName(QStringLiteral("JOV"));
    QApplication::setDesktopFileName(QStringLiteral("jov"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    // The program ends with its teardown, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("JOV meeting client"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("server-port"), QStringLiteral("TCP port of the server"),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("udp-port"), QStringLiteral("UDP port of the server"),
                      QStringLiteral("port")});
    parser.process(application);

    jov::client::ClientAppSettings settings{jov::client::AppPaths::standard(), {}};
    if (!readPort(parser, QStringLiteral("server-port"), settings.session.tcpPort) ||
        !readPort(parser, QStringLiteral("udp-port"), settings.session.udpPort)) {
        std::fprintf(stderr, "jov: a port is a number from 1 to 65535\n");
        return 2;
    }
    jov::client::CClientApp client(std::move(settings));
    if (!client.InitInstance()) return 0;
    return QApplication::exec();
}
