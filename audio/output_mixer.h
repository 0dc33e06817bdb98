// The one output stream of the engine: each output buffer is the sum, with saturation, of the
// segment under the play position of every playing session ring. Opened when a meeting starts,
// closed when it ends; rings are added and removed while it plays.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "audio/playback_ring.h"
#include "speech/mixing.h"
#include "speech/playback.h"

namespace jov::wvaudio {

class OutputMixer {
  public:
    explicit OutputMixer(speech::OutputOpener opener);
    ~OutputMixer();

    // Opens the output device; false with a reason in `error` when it cannot be opened.
    bool open(unsigned device, std::string& error);
    void close();  // returns once no output buffer is being filled any more
    bool isOpen() const;

    void add(PlaybackRing* ring);
    void remove(PlaybackRing* ring);  // once it returns, the ring is not touched any more

    // Fills one output buffer (the output device's thread; public for tests).
    void fillBuffer(std::span<int16_t> buffer);

  private:
    const speech::OutputOpener opener_;
    const speech::Saturation saturation_;
    mutable std::mutex deviceMutex_;  // open and close
    std::unique_ptr<audio::AudioOutput> device_;
    mutable std::mutex ringsMutex_;
    std::vector<PlaybackRing*> rings_;
};

}  // namespace jov::wvaudio
