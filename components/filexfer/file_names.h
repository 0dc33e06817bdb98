// Names of received files: what the peer calls a file is made safe to use as one name in the
// download folder, and a name already taken gets a number instead of being overwritten.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace jov::filexfer {

constexpr size_t kMaxSavedNameBytes = 200;
constexpr std::string_view kFallbackName = "received_file";

// UTF-8 in (invalid bytes become '_'), one safe file name out: no path separators, no "..",
// no control characters, no leading dots or spaces, at most kMaxSavedNameBytes bytes (never a
// cut character; the extension kept when short), kFallbackName when nothing is left.
std::string safeFileName(std::string_view peerName);

// `name`, or "stem (1).ext", "stem (2).ext", ... : the first that `taken` says is free.
std::string uniqueFileName(std::string_view name,
                           const std::function<bool(const std::string&)>& taken);

}  // namespace jov::filexfer
