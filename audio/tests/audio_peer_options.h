// How a test or a bench starts audio_peer on a UDP socket it opened for it: the socket is
// inherited, commands go in on standard input, answers come back line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/child_process.h"
#include "speech/tests/test_support.h"

namespace jov::wvaudio::testing {

inline process::ChildOptions audioPeerOptions(uint32_t id,
                                              const speech::testing::LoopbackSocket& socket,
                                              std::vector<std::string> environment) {
    process::ChildOptions o;
    o.arguments = {speech::testing::programPath("audio_peer"), "--id", std::to_string(id),
                   "--socket", std::to_string(socket.fd())};
    o.environment = std::move(environment);
    o.inheritedDescriptors = {socket.fd()};
    o.input = process::Input::pipe;
    return o;
}

}  // namespace jov::wvaudio::testing
