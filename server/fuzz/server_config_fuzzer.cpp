// Fuzz target: arbitrary bytes as a configuration file. Checks: no crash, every entry and
// error names a line of the text, and the settings that were taken stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/config_file.h"
#include "server/server_options.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jov::server;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigText config = splitConfigText(text);
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    for (const ConfigEntry& entry : config.entries) {
        check(entry.line >= 1 && entry.line <= lines && !entry.key.empty());
        check(entry.key.find('=') == std::string::npos);
    }
    for (const std::string& error : config.errors) check(error.starts_with("line "));
    ServerOptions options;
    const auto errors = applyConfigEntries(config, "f", options);
    check(errors.size() >= config.errors.size());
    for (const std::string& error : errors) check(error.starts_with("f:"));
    check(options.idleTimeoutSeconds >= 1 && options.idleTimeoutSeconds <= 86400);
    check(options.maxPasswordChecks >= 1 && options.maxPasswordChecks <= 100000);
    check(options.endpointWaitMs >= 0 && options.endpointWaitMs <= 600000);
    check(!options.databasePath || !options.databasePath->empty());
    return 0;
}
