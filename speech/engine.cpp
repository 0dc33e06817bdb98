// Wiring of the engine's objects.
#include "speech/engine.h"

namespace jov::speech {
namespace {

// An empty opener falls back to the platform audio layer; a given opener, such as a test's, is
// used as it is.
InputOpener inputOrDefault(InputOpener opener) {
    if (opener) return opener;
    return [](unsigned device, audio::InputCallback callback, std::string& error) {
        return audio::openInput(device, std::move(callback), error);
    };
}

OutputOpener outputOrDefault(OutputOpener opener) {
    if (opener) return opener;
    return [](unsigned device, audio::OutputCallback callback, std::string& error) {
        return audio::openOutput(device, std::move(callback), error);
    };
}

}  // namespace

// Members are built in declaration order: codecs_ comes first because capture_ and endpoints_ hold
// references to it, and capture_'s encoder takes the lowest free seat. The send lambda reaches
// endpoints_ only when a buffer arrives, which needs open() after construction.
SpeechEngine::SpeechEngine(EngineOptions options)
    : codecs_(std::move(options.codecDirectory)),
      capture_(
          codecs_, inputOrDefault(std::move(options.input)),
          [this](std::span<const uint8_t> datagram) { endpoints_.sendToAll(datagram); },
          std::move(options.sources)),
      playback_(outputOrDefault(std::move(options.output))),
      endpoints_(codecs_, playback_) {}

SpeechEngine::~SpeechEngine() {
    // The devices are closed first, so no audio callback is running while the endpoints and their
    // receive threads are removed.
    capture_.close();
    playback_.close();
    endpoints_.removeAll();
}

}  // namespace jov::speech
