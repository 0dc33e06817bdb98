// The real speech engine: wvspeech's exports bound from its library at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "client/link/engine_library.h"
#include "client/link/speech_engine.h"

namespace jov::client::link {

constexpr std::string_view kSpeechEngineLibrary = "libwvspeech.so";

// The engine bound from `fileName` (found as libraryCandidates says), or nothing with `problem`
// naming the library, the path or export, and the loader's reason.
std::unique_ptr<SpeechEngine> loadSpeechEngine(std::string& problem,
                                               std::string_view fileName = kSpeechEngineLibrary);

// The engine, or its null form after one message through `report`.
std::unique_ptr<SpeechEngine> bindSpeechEngine(const ProblemReport& report,
                                               std::string_view fileName = kSpeechEngineLibrary);

}  // namespace jov::client::link
