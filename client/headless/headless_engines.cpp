// The headless client's engines: printed wiring and watched pictures.
#include "client/headless/headless_engines.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "client/link/speech_engine_binding.h"
#include "client/link/video_engine_binding.h"
#include "platform/audio/audio_device.h"
#include "platform/camera/camera.h"

namespace jov::headless {

namespace {

client::link::EngineBindings speechAndVideo(Console& console) {
    const auto report = [&console](const std::string& problem) {
        console.print("error " + problem);
    };
    client::link::EngineBindings bindings;
    bindings.speech = client::link::bindSpeechEngine(report);
    bindings.video = client::link::bindVideoEngine(report);
    return bindings;
}

// Whether the environment selects the null device there (the audio layer reads it whenever a
// device opens; main() chooses "null" unless told otherwise).
bool selectsNullDevice(const char* variable) {
    const char* setting = std::getenv(variable);
    return setting && std::string_view(setting) == "null";
}

// The speech engine's detector takes the first silence after the microphone opens for voice,
// for well under a second (its envelope starts high, then 0.5 s of hangover); after that, every
// block of silence leaves the engine as it was: nothing is coded, numbered or sent.
constexpr std::chrono::seconds kNullMicrophoneSettles{2};

std::string placeText(const client::VideoRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) +
           "," + std::to_string(r.y);
}

}  // namespace

HeadlessEngines::HeadlessEngines(client::link::MediaSocketSet& sockets, Console& console,
                                 std::optional<std::string> videoOut)
    : LinkedEngines(sockets, speechAndVideo(console)),
      console_(console),
      // Both run on engine threads: they only queue work for the program's thread.
      pictures_(
          [this] {
              QMetaObject::invokeMethod(
                  &context_, [this] { takePictures(); }, Qt::QueuedConnection);
          },
          [this](uint32_t message, uintptr_t wparam, intptr_t) {
              QMetaObject::invokeMethod(
                  &context_,
                  [this, message, wparam] {
                      if (onPost_) onPost_(message, wparam);
                  },
                  Qt::QueuedConnection);
          }) {
    if (videoOut) {
        std::string problem;
        record_.emplace(*videoOut, problem);
        if (!problem.empty()) console_.print("error video out: " + problem);
    }
}

HeadlessEngines::~HeadlessEngines() {
    stopVideo();  // no engine thread draws into the hand-over once it is gone
}

void HeadlessEngines::drawVideo(uint32_t ownId) {
    ownId_ = ownId;
    setVideoDrawing(client::link::VideoDrawing{pictures_.window(), camera::countCaptureDrivers()});
}

void HeadlessEngines::flushVideoOut() {
    if (record_) record_->flushAll();
}

// ---- speech

// Null devices run at real time, each on a thread that wakes 25 times a second, and a client
// that is not in a meeting would keep both busy for nothing: a null speaker has no member to
// play, and a null microphone, once its first silence is coded, has nothing more to send. So
// the null speaker opens with the first member wired, and both close when the last one goes
// (the microphone stays closed: what it would add is nothing). Files and sound cards are left
// open as the core opened them: a recording keeps its time line.
void HeadlessEngines::speechOpenSpeaker(int device) {
    speakerDevice_ = device;
    if (speaking_.empty() && selectsNullDevice(audio::kOutputVariable)) {
        sleepingSpeaker_ = device;
        return;
    }
    LinkedEngines::speechOpenSpeaker(device);
}

void HeadlessEngines::speechOpenMicrophone(int device, uint32_t ownId) {
    LinkedEngines::speechOpenMicrophone(device, ownId);
    if (!selectsNullDevice(audio::kInputVariable)) return;
    QTimer::singleShot(kNullMicrophoneSettles, &context_, [this] {
        microphoneSettled_ = true;
        sleepIfIdle();
    });
}

void HeadlessEngines::sleepIfIdle() {
    if (!microphoneSettled_ || !speaking_.empty() || !selectsNullDevice(audio::kInputVariable) ||
        !selectsNullDevice(audio::kOutputVariable)) {
        return;
    }
    closeDevices();  // what is closed already stays so
    sleepingSpeaker_ = speakerDevice_;
}

void HeadlessEngines::speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                                        int socketIndex) {
    console_.print("speech + " + std::to_string(memberId) + " " + std::string(ip) + ":" +
                   std::to_string(port) + " socket " + std::to_string(socketIndex));
    if (sleepingSpeaker_) LinkedEngines::speechOpenSpeaker(*std::exchange(sleepingSpeaker_, {}));
    speaking_.insert(memberId);
    LinkedEngines::speechAddEndpoint(memberId, ip, port, socketIndex);
    if (onWired_) onWired_();
}

void HeadlessEngines::speechRemoveEndpoint(uint32_t memberId) {
    console_.print("speech - " + std::to_string(memberId));
    LinkedEngines::speechRemoveEndpoint(memberId);
    speaking_.erase(memberId);
    sleepIfIdle();
}

void HeadlessEngines::speechRemoveAll() {
    console_.print("speech - all");
    LinkedEngines::speechRemoveAll();
    speaking_.clear();
    sleepIfIdle();
}

// ---- video

bool HeadlessEngines::videoInit(const client::VideoRect& preview) {
    const bool started = LinkedEngines::videoInit(preview);
    if (started) panes_[ownId_] = Pane{preview};
    console_.print(started ? "video preview " + placeText(preview) : "video no camera");
    return started;
}

void HeadlessEngines::videoAddEndpoint(uint32_t memberId, int socketIndex, std::string_view ip,
                                       int port, const client::VideoRect& window) {
    console_.print("video + " + std::to_string(memberId) + " " + std::string(ip) + ":" +
                   std::to_string(port) + " socket " + std::to_string(socketIndex));
    panes_[memberId] = Pane{window};
    LinkedEngines::videoAddEndpoint(memberId, socketIndex, ip, port, window);
}

void HeadlessEngines::videoSetEndpointWindow(uint32_t memberId, const client::VideoRect& window,
                                             bool show) {
    const auto pane = panes_.find(memberId);
    if (pane != panes_.end()) {
        pane->second.place = window;
        pane->second.shown = show;
        console_.print("video " + std::to_string(memberId) + (show ? " shown " : " hidden ") +
                       placeText(window));
    }
    LinkedEngines::videoSetEndpointWindow(memberId, window, show);
}

void HeadlessEngines::videoReleaseEndpoint(uint32_t memberId) {
    console_.print("video - " + std::to_string(memberId));
    LinkedEngines::videoReleaseEndpoint(memberId);
    forgetPane(memberId);
}

void HeadlessEngines::videoReleaseAll() {
    console_.print("video - all");
    LinkedEngines::videoReleaseAll();
    for (auto pane = panes_.begin(); pane != panes_.end();) {
        const uint32_t id = (pane++)->first;
        if (id != ownId_) forgetPane(id);
    }
}

void HeadlessEngines::forgetPane(uint32_t memberId) {
    if (record_) record_->flush(memberId);
    panes_.erase(memberId);
}

void HeadlessEngines::takePictures() {
    const uint32_t now = camera::monotonicMilliseconds();
    for (const client::link::HandedPicture& picture : pictures_.take()) {
        // A picture drawn where no pane is any more (released, moved or hidden since) is dropped.
        const auto pane = std::find_if(panes_.begin(), panes_.end(), [&](const auto& p) {
            return p.second.shown && p.second.place == picture.place;
        });
        if (pane == panes_.end()) continue;
        const uint32_t id = pane->first;
        if (!std::exchange(pane->second.pictured, true)) {
            const std::string size =
                std::to_string(picture.width) + "x" + std::to_string(picture.height);
            console_.print(id == ownId_ ? "video preview first picture " + size
                                        : "video first picture " + std::to_string(id) + " " + size);
        }
        if (record_) record_->picture(id, picture, now);
    }
}

}  // namespace jov::headless
