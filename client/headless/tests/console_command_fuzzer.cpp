// Fuzz target: arbitrary bytes as a command line of the headless client, and as its options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/headless/console_commands.h"
#include "client/headless/headless_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto parsed = jov::headless::parseConsoleCommand(input);
    if (parsed.command && parsed.command->verb == jov::headless::Verb::Invite &&
        parsed.command->words.empty()) {
        __builtin_trap();  // an invitation always names someone
    }
    // The same bytes cut at zero bytes as a command line.
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t k = 0; k <= input.size(); ++k) {
        if (k == input.size() || input[k] == '\0') {
            arguments.push_back(input.substr(start, k - start));
            start = k + 1;
        }
    }
    jov::headless::parseHeadlessOptions(arguments);
    return 0;
}
