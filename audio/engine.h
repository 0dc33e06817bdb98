// The engine's process-wide state, created when the library is loaded: the device lists and
// selections, the last error, the flags, the encoder, the capture, the encoder and sender
// threads, the output mixer and the session list. Each export is one call into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "audio/audio_capture.h"
#include "audio/device_catalog.h"
#include "audio/output_mixer.h"
#include "audio/queue_worker.h"
#include "audio/rtp_packet.h"
#include "audio/session_list.h"
#include "jov_window.h"
#include "speech/capture.h"
#include "speech/codec_loader.h"
#include "speech/playback.h"

namespace jov::wvaudio {

// The codes WvAudio_GetLastErr reports.
enum ErrorCode : uint32_t {
    kNoCaptureDevice = 1,  // also: a name asked for outside the list
    kNoPlayDevice = 2,
    kIndexOutOfRange = 3,
    kAlreadyStarted = 5,
    kSenderThread = 6,
    kCaptureDevice = 7,
    kPlayDevice = 8,
    kEncoderThread = 9,
};

// One second of 40 ms blocks or datagrams may wait between two threads; more drops the oldest.
constexpr size_t kMaxQueuedBlocks = 25;

struct EngineOptions {
    std::string codecDirectory;            // empty: the copies beside the library
    speech::InputOpener input;             // empty: the audio layer as the environment says
    speech::OutputOpener output;           //
    std::function<DeviceLists()> devices;  // empty: environment and sound cards
    speech::CaptureSources sources = speech::realCaptureSources();
};

class AudioEngine {
  public:
    explicit AudioEngine(EngineOptions options = {});
    ~AudioEngine();  // ends a running meeting: no thread of ours outlives the library

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    bool captureDeviceCount(short* count);
    bool selectCaptureDevice(short index);
    const char* captureDeviceName(short index);
    bool playDeviceCount(short* count);
    const char* playDeviceDescription(short index);
    bool selectPlayDevice(short index, JovWindow* window);
    uint32_t lastError() const { return lastError_; }

    void setSilence(bool on) { silence_ = on; }
    bool muteCapture(bool on) { return captureMuted_.exchange(on); }
    bool mutePlay(bool on) { return playMuted_.exchange(on); }

    bool start(uint32_t ssrc, int socket);
    bool stop();
    // A port above 65535 is refused like a duplicate.
    bool addSession(uint32_t key, uint32_t addressNetworkOrder, unsigned portHostOrder, int socket);
    bool removeSession(uint32_t key);
    uint32_t flow() const { return flow_; }

    // For tests and the bench.
    bool started() const { return started_; }
    const DeviceLists& devices() const { return devices_; }
    const PlayDevice* selectedPlayDevice() const;
    JovWindow* playWindow() const { return playWindow_; }
    SessionList& sessions() { return sessions_; }
    size_t droppedBlocks() const { return encoder_.dropped() + sender_.dropped(); }
    int encoderSlot() const { return encoderBinding_.slot(); }

  private:
    void fail(ErrorCode code) { lastError_ = code; }
    void encode(CapturedBlock& block);

    const speech::CaptureSources sources_;
    const DeviceLists devices_;
    speech::CodecSlotTable codecs_;
    speech::CodecBinding encoderBinding_;  // the encoder thread's alone while running

    std::mutex controlMutex_;  // the exports that change the meeting, one at a time
    std::atomic<uint32_t> lastError_{0};
    std::atomic<int> captureSelection_{-1};  // index into the capture list, -1: none
    std::atomic<int> playSelection_{-1};
    std::atomic<JovWindow*> playWindow_{nullptr};
    std::atomic<bool> started_{false};
    std::atomic<bool> captureMuted_{false};
    std::atomic<bool> playMuted_{false};
    std::atomic<bool> silence_{true};
    std::atomic<uint32_t> flow_{0};
    uint32_t ssrc_ = 0;      // set before the encoder thread starts
    uint16_t sequence_ = 0;  // the encoder thread's while running

    // Built in this order, destroyed in reverse: the mixer outlives the sessions whose rings
    // it plays, the sessions the sender that walks them, the sender the encoder that feeds it,
    // the encoder the capture that feeds it.
    OutputMixer mixer_;
    SessionList sessions_;
    QueueWorker<AudioDatagram> sender_;
    QueueWorker<CapturedBlock> encoder_;
    AudioCapture capture_;
};

}  // namespace jov::wvaudio
