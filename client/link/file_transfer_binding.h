// The real file-transfer component: filexfer's exports bound from its library at run time.
#pragma once

#include <memory>
#include <string_view>

#include "client/link/engine_library.h"
#include "client/link/file_transfer.h"

namespace jov::client::link {

constexpr std::string_view kFileTransferLibrary = "libfilexfer.so";

// The component, or its null form after one message through `report`.
std::unique_ptr<FileTransfer> bindFileTransfer(const ProblemReport& report,
                                               std::string_view fileName = kFileTransferLibrary);

}  // namespace jov::client::link
