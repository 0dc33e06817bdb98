// jov: the window client of the meeting system.
//   jov [--server-port PORT] [--udp-port PORT] [--address A]
// The ports default to the meeting server's usual 7000 (TCP) and 6000 (UDP); they are there for
// a server that had to take other ones on this machine. --address gives every socket of the
// client one local address (the file-transfer and screen-sharing components hear it through
// JOV_LOCAL_ADDRESS, as their fixed ports leave one client per address).
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/session/ui/client_app.h"
#include "client/session/ui/program_options.h"
#include "platform/version/version.h"

int main(int argc, char** argv) {
    using namespace jov::client;
    // Answered before Qt starts: Qt without a display ends the program with its own text.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedProgramOptions parsed = parseProgramOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "jov: %s\n(--help tells the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(programUsage().c_str(), stdout);
        return 0;
    }
    if (parsed.options->version) {
        std::printf("jov %s\n", jov::kBuildVersion);
        return 0;
    }
    if (!hasDesktop(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                    std::getenv("QT_QPA_PLATFORM"))) {
        std::fprintf(stderr, "jov: %s\n", kNoDesktop);
        return 1;
    }

    if (!parsed.options->localAddress.empty()) {
        ::setenv("JOV_LOCAL_ADDRESS", parsed.options->localAddress.c_str(), 1);
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jov"));
    QApplication::setApplicationDisplayName(QStringLiteral("JOV"));
    QApplication::setDesktopFileName(QStringLiteral("jov"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    // The program ends with its teardown, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    ClientAppSettings settings{AppPaths::standard(), {}};
    if (parsed.options->tcpPort) settings.session.tcpPort = *parsed.options->tcpPort;
    if (parsed.options->udpPort) settings.session.udpPort = *parsed.options->udpPort;
    settings.session.mediaPorts.localAddress = parsed.options->localAddress;
    CClientApp client(std::move(settings));
    if (!client.InitInstance()) return 0;
    return QApplication::exec();
}
