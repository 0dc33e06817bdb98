// jov-headless: the meeting client without a window, for scripted meetings, demos and tests.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "client/headless/headless_client.h"
#include "platform/version/version.h"

int main(int argc, char** argv) {
    using namespace jov::headless;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseHeadlessOptions(arguments);
    if (!parsed.options) {
        std::cerr << "jov-headless: " << parsed.error << "\n(--help tells the options)\n";
        return 2;
    }
    const HeadlessOptions& options = *parsed.options;
    if (options.help) {
        std::cout << headlessUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "jov-headless " << jov::kBuildVersion << "\n";
        return 0;
    }
    // The speech engine's devices: files or nothing, never the sound card unless asked for.
    if (options.record) {
        ::setenv("JOV_AUDIO_OUTPUT", ("wav:" + *options.record).c_str(), 1);
    } else {
        ::setenv("JOV_AUDIO_OUTPUT", "null", 0);
    }
    ::setenv("JOV_AUDIO_INPUT", "null", 0);
    // Likewise the camera: none unless asked for.
    if (options.camera) {
        ::setenv("JOV_CAMERA", options.camera->c_str(), 1);
    } else {
        ::setenv("JOV_CAMERA", "none", 0);
    }
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    Console console(std::cout);
    HeadlessClient client(options, console);
    client.start([](int status) { QCoreApplication::exit(status); });
    return QCoreApplication::exec();
}
