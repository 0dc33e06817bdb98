// The settings of a jov under test: its files under a temporary folder, the skins of the build,
// null audio devices and no camera, media ports the system picks on a loopback address of the
// test process's own (for every socket of the client, the components' too), and a program that
// does not quit the test when it ends.
#pragma once

#include <cstdint>
#include <filesystem>

#include "client/session/ui/client_app.h"

namespace jov::client::testing {

ClientAppSettings testAppSettings(const std::filesystem::path& root, uint16_t tcpPort,
                                  uint16_t udpPort, double timerScale);

}  // namespace jov::client::testing
