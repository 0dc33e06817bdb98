// The real recorder: wvrecord's exports bound from its library at run time, or the null form
// when it is absent (nothing is then recorded).
#pragma once

#include <memory>
#include <string_view>

#include "client/link/engine_library.h"
#include "client/link/recorder.h"

namespace jov::client::link {

constexpr std::string_view kRecorderLibrary = "libwvrecord.so";

// The recorder, or its null form after one message through `report`.
std::unique_ptr<Recorder> bindRecorder(const ProblemReport& report,
                                       std::string_view fileName = kRecorderLibrary);

}  // namespace jov::client::link
