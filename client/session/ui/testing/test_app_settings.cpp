// The settings of a jov under test.
#include "client/session/ui/testing/test_app_settings.h"

#include <QCoreApplication>

#include "client/workspace/ui/tests/window_core.h"

namespace jov::client::testing {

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
    settings.session.mediaPorts = {0, 0, {}};
    settings.session.timerScale = timerScale;
    settings.quitWhenEnded = false;
    return settings;
}

}  // namespace jov::client::testing
