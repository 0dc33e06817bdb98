// The engine's process-wide objects, created in this order when the library is loaded: the
// codec seats, the capture (which takes the first seat for its encoder), the playback and the
// endpoint table.
#pragma once

#include <string>

#include "speech/capture.h"
#include "speech/codec_loader.h"
#include "speech/endpoint_table.h"
#include "speech/playback.h"

namespace jov::speech {

struct EngineOptions {
    std::string codecDirectory;  // empty: the copies beside the engine library
    InputOpener input;           // empty: the audio layer as the environment selects it
    OutputOpener output;
    CaptureSources sources = realCaptureSources();
};

class SpeechEngine {
  public:
    explicit SpeechEngine(EngineOptions options = {});
    // Stops the devices and the receive threads before anything goes away: no thread of ours
    // may outlive the code it runs in when the library is unloaded.
    ~SpeechEngine();

    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    CodecSlotTable& codecs() { return codecs_; }
    SpeechCapture& capture() { return capture_; }
    SpeechPlayback& playback() { return playback_; }
    SpeechEndpointTable& endpoints() { return endpoints_; }

  private:
    CodecSlotTable codecs_;
    SpeechCapture capture_;
    SpeechPlayback playback_;
    SpeechEndpointTable endpoints_;
};

}  // namespace jov::speech
