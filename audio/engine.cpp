// The engine's exports in C++: device lists and selection, the start and stop sequences, the
// sessions, and the encoder and sender threads' steps.
#include "audio/engine.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <system_error>

#include "platform/log/log.h"

namespace jov::wvaudio {
namespace {

// An empty opener falls back to the audio device layer's openInput with the same device number and
// callback.
speech::InputOpener inputOrDefault(speech::InputOpener opener) {
    if (opener) return opener;
    return [](unsigned device, audio::InputCallback callback, std::string& error) {
        return audio::openInput(device, std::move(callback), error);
    };
}

speech::OutputOpener outputOrDefault(speech::OutputOpener opener) {
    if (opener) return opener;
    return [](unsigned device, audio::OutputCallback callback, std::string& error) {
        return audio::openOutput(device, std::move(callback), error);
    };
}

// The lists come from the injected function when one is given. Otherwise they come from the two
// environment variables (getenv gives null when unset) and the sound cards. This runs once, during
// construction.
DeviceLists listDevices(const std::function<DeviceLists()>& devices) {
    if (devices) return devices();
    return buildDeviceLists(std::getenv(audio::kInputVariable), std::getenv(audio::kOutputVariable),
                            audio::listSoundCards);
}

bool inRange(short index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

// Members are built in the header's declaration order, not in this list's order. So codecs_ exists
// before encoderBinding_, and sources_, captureMuted_ and silence_ exist before capture_. The
// lambdas capture this and reach sessions_, encode and encoder_ only when their threads run.
AudioEngine::AudioEngine(EngineOptions options)
    : sources_(std::move(options.sources)),
      devices_(listDevices(options.devices)),
      codecs_(std::move(options.codecDirectory)),
      encoderBinding_(codecs_),
      mixer_(outputOrDefault(std::move(options.output))),
      sender_(kMaxQueuedBlocks, [this](AudioDatagram& d) { sessions_.sendToAll(d); }),
      encoder_(kMaxQueuedBlocks, [this](CapturedBlock& b) { encode(b); }),
      capture_(inputOrDefault(std::move(options.input)), sources_.clockMs,
               {captureMuted_, silence_},
               [this](CapturedBlock b) { encoder_.post(std::move(b)); }) {
    // Construction still succeeds without an encoder; only a warning naming slot 0's file is
    // logged.
    if (!encoderBinding_.canEncode()) {
        logging::writef(logging::Level::warning,
                        "wvaudio: no encoder (%s did not load): nothing will be sent",
                        codecs_.fileName(0).c_str());
    }
}

AudioEngine::~AudioEngine() {
    stop();
}

bool AudioEngine::captureDeviceCount(short* count) {
    // The size is narrowed to short to fit the C export's count.
    const auto n = static_cast<short>(devices_.capture.size());
    if (count) *count = n;
    // An empty list still stores 0 through count and records error 1.
    if (n == 0) fail(kNoCaptureDevice);
    return n > 0;
}

bool AudioEngine::selectCaptureDevice(short index) {
    if (!inRange(index, devices_.capture.size())) {
        fail(kIndexOutOfRange);
        return false;
    }
    captureSelection_ = index;
    return true;
}

const char* AudioEngine::captureDeviceName(short index) {
    if (!inRange(index, devices_.capture.size())) {
        fail(kNoCaptureDevice);
        return "";
    }
    // The pointer is into the const device list, so it stays valid as long as the engine lives.
    return devices_.capture[static_cast<size_t>(index)].name.c_str();
}

bool AudioEngine::playDeviceCount(short* count) {
    const auto n = static_cast<short>(devices_.play.size());
    if (count) *count = n;
    if (n == 0) fail(kNoPlayDevice);
    return n > 0;
}

const char* AudioEngine::playDeviceDescription(short index) {
    if (!inRange(index, devices_.play.size())) {
        // Out of range reports code 1, the same code the header gives for capture names.
        fail(kNoCaptureDevice);
        return "";
    }
    return devices_.play[static_cast<size_t>(index)].description.c_str();
}

bool AudioEngine::selectPlayDevice(short index, JovWindow* window) {
    if (!inRange(index, devices_.play.size())) {
        fail(kIndexOutOfRange);
        return false;
    }
    playSelection_ = index;
    // The window is kept only when the index is valid.
    playWindow_ = window;
    return true;
}

const PlayDevice* AudioEngine::selectedPlayDevice() const {
    const int index = playSelection_;
    // -1 (no selection) gives null. Any other value was range-checked by selectPlayDevice.
    return index < 0 ? nullptr : &devices_.play[static_cast<size_t>(index)];
}

bool AudioEngine::start(uint32_t ssrc, int socket) {
    // controlMutex_ serialises start, stop, addSession and removeSession against each other.
    std::lock_guard lock(controlMutex_);
    if (started_) {
        fail(kAlreadyStarted);
        return false;
    }
    // Counters, ssrc_, sequence_ and the mute flags are reset before any thread starts, so the
    // encoder thread sees the new values.
    flow_ = 0;
    ssrc_ = ssrc;
    sequence_ = sources_.startSequence();
    captureMuted_ = false;
    playMuted_ = false;

    const int play = playSelection_;
    // Without a selection, number 0 is used: the system default, or the only virtual device.
    const unsigned playNumber = play < 0 ? 0 : devices_.play[static_cast<size_t>(play)].number;
    std::string error;
    if (!mixer_.open(playNumber, error)) {
        logging::writef(logging::Level::error, "wvaudio: cannot open the speaker: %s",
                        error.c_str());
        fail(kPlayDevice);
        return false;
    }

    const uint8_t typeOfService = 0xF0;
    ::setsockopt(socket, IPPROTO_IP, IP_TOS, &typeOfService, sizeof typeOfService);
    // Threads start in pipeline order: the sender before the encoder that posts to it, and the
    // encoder before the capture that posts to it. QueueWorker::start clears its queue, so
    // starting a consumer after its producer would discard entries already posted.
    try {
        sender_.start();
    } catch (const std::system_error& e) {
        logging::writef(logging::Level::error, "wvaudio: 系统音频发生错误!!!!!!!!!!! (%s)",
                        e.what());
        fail(kSenderThread);
        // Each failure path undoes what already started, in reverse order, so nothing is left
        // running and started_ stays false.
        mixer_.close();
        return false;
    }
    try {
        encoder_.start();
    } catch (const std::system_error& e) {
        logging::writef(logging::Level::error, "wvaudio: 音频发生错误!!!!!!!!!! (%s)", e.what());
        fail(kEncoderThread);
        sender_.stop();
        mixer_.close();
        return false;
    }

    const int capture = captureSelection_;
    const unsigned captureNumber =
        capture < 0 ? 0 : devices_.capture[static_cast<size_t>(capture)].number;
    bool opened = false;
    try {
        opened = capture_.open(captureNumber, error);
    } catch (...) {
        encoder_.stop();
        sender_.stop();
        mixer_.close();
        throw;
    }
    if (!opened) {
        logging::writef(logging::Level::error, "wvaudio: cannot open the microphone: %s",
                        error.c_str());
        fail(kCaptureDevice);
        encoder_.stop();
        sender_.stop();
        mixer_.close();
        return false;
    }
    started_ = true;
    return true;
}

bool AudioEngine::stop() {
    std::lock_guard lock(controlMutex_);
    if (!started_) return false;
    // Sessions go first, while the mixer and sender still exist. Capture closes before the encoder
    // stops, so no new blocks arrive, and the encoder stops before the sender it posts to.
    sessions_.removeAll();
    mixer_.close();
    capture_.close();
    encoder_.stop();  // what is still queued is discarded
    sender_.stop();
    started_ = false;
    return true;
}

bool AudioEngine::addSession(uint32_t key, uint32_t addressNetworkOrder, unsigned portHostOrder,
                             int socket) {
    std::lock_guard lock(controlMutex_);
    // The port is checked before narrowing to uint16_t, where 65536 would otherwise become port 0.
    if (!started_ || portHostOrder > 65535) return false;
    return sessions_.add({key, addressNetworkOrder, static_cast<uint16_t>(portHostOrder), socket},
                         codecs_, {flow_, playMuted_}, mixer_);
}

bool AudioEngine::removeSession(uint32_t key) {
    std::lock_guard lock(controlMutex_);
    return sessions_.remove(key);
}

void AudioEngine::encode(CapturedBlock& block) {
    const auto coded = encoderBinding_.encodeBlock(block.samples);
    // sequence_ is uint16_t and wraps from 65535 to 0. Because a rejected block takes no number,
    // the datagrams that are sent carry consecutive numbers.
    if (!coded) return;  // uses no sequence number
    // This runs on the encoder thread. post drops the oldest datagram once 25 are queued.
    sender_.post(buildAudioDatagram({sequence_++, block.timeMs, ssrc_}, *coded));
}

}  // namespace jov::wvaudio
