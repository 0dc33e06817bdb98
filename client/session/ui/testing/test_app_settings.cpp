// The settings of a jov under test.
#include "client/session/ui/testing/test_app_settings.h"

#include <QCoreApplication>

#include <unistd.h>

#include <string>

#include "client/workspace/ui/tests/window_core.h"

namespace jov::client::testing {

namespace {

// A loopback address of this test process's own, made from its process number: the file and
// screen components listen on fixed ports, so tests running side by side must not share one.
std::string ownLoopbackAddress() {
    const auto pid = static_cast<uint32_t>(::getpid());
    return "127." + std::to_string(2 + ((pid >> 16) & 0x3F)) + "." +
           std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(pid & 0xFF);
}

}  // namespace

ClientAppSettings testAppSettings(const std::filesystem::path& root, uint16_t tcpPort,
                                  uint16_t udpPort, double timerScale) {
    qputenv("JOV_AUDIO_INPUT", "null");
    qputenv("JOV_AUDIO_OUTPUT", "null");
    qputenv("JOV_CAMERA", "none");  // a camera of the machine's would make the run its own
    ClientAppSettings settings;
    settings.paths.programDirectory = QCoreApplication::applicationDirPath().toStdString();
    settings.paths.dataDirectory = root / "data";
    settings.paths.runtimeDirectory = root / "run";
    settings.paths.skinsDirectory = buildSkinsDirectory();
    settings.session.tcpPort = tcpPort;
    settings.session.udpPort = udpPort;
    settings.session.mediaPorts = {0, 0, ownLoopbackAddress()};
    qputenv("JOV_LOCAL_ADDRESS", settings.session.mediaPorts.localAddress.c_str());
    settings.session.timerScale = timerScale;
    settings.quitWhenEnded = false;
    return settings;
}

}  // namespace jov::client::testing
