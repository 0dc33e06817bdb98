// The real screen-sharing component: scrgrab's exports bound from its library at run time.
#pragma once

#include <memory>
#include <string_view>

#include "client/link/engine_library.h"
#include "client/link/screen_sharing.h"

namespace jov::client::link {

constexpr std::string_view kScreenSharingLibrary = "libscrgrab.so";

// The component, or its null form after one message through `report`.
std::unique_ptr<ScreenSharing> bindScreenSharing(const ProblemReport& report,
                                                 std::string_view fileName = kScreenSharingLibrary);

}  // namespace jov::client::link
