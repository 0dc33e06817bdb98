// The real video engine: wvvideo's exports bound from its library at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "client/link/engine_library.h"
#include "client/link/video_engine.h"

namespace jov::client::link {

constexpr std::string_view kVideoEngineLibrary = "libwvvideo.so";

// The engine bound from `fileName` (found as libraryCandidates says), or nothing with `problem`
// naming the library, the path or export, and the loader's reason.
std::unique_ptr<VideoEngine> loadVideoEngine(std::string& problem,
                                             std::string_view fileName = kVideoEngineLibrary);

// The engine, or its null form after one message through `report`.
std::unique_ptr<VideoEngine> bindVideoEngine(const ProblemReport& report,
                                             std::string_view fileName = kVideoEngineLibrary);

}  // namespace jov::client::link
