// The core's engine calls over the bindings, with the lent media sockets.
#include "client/link/linked_engines.h"

#include <arpa/inet.h>

#include <algorithm>

namespace jov::client::link {

namespace {

constexpr int32_t kPreviewSizeCode = 1;  // 176x144, the size of the preview pane

std::string memberText(uint32_t memberId) {
    return "member " + std::to_string(memberId);
}

}  // namespace

// Each binding not given is replaced by its null form, so every engine pointer is non-null and the
// methods below call through it without checks.
LinkedEngines::LinkedEngines(MediaSocketSet& sockets, EngineBindings bindings)
    : sockets_(sockets),
      speech_(bindings.speech ? std::move(bindings.speech) : std::make_unique<NullSpeechEngine>()),
      video_(bindings.video ? std::move(bindings.video) : std::make_unique<NullVideoEngine>()),
      fileTransfer_(bindings.fileTransfer ? std::move(bindings.fileTransfer)
                                          : std::make_unique<NullFileTransfer>()),
      screenSharing_(bindings.screenSharing ? std::move(bindings.screenSharing)
                                            : std::make_unique<NullScreenSharing>()) {}

// Without drawing this does nothing, so the shell's call and the destructor's later call do not
// act twice. Every endpoint is released before the capture is unloaded, and clearing `drawing_`
// makes later video calls skip the engine.
void LinkedEngines::stopVideo() {
    if (!drawing_) return;
    video_->releaseAll();
    video_->unloadCapture();
    drawing_.reset();
}

void LinkedEngines::refused(const std::string& why) const {
    if (onRefused_) onRefused_(why);
}

std::optional<LinkedEngines::LentSocket> LinkedEngines::lend(uint32_t memberId, std::string_view ip,
                                                             int socketIndex) {
    in_addr address{};
    const std::string dotted(ip);
    if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1) {
        refused(memberText(memberId) + ": no IPv4 address");
        return std::nullopt;
    }
    const int descriptor = sockets_.descriptor(socketIndex);
    if (descriptor < 0) {
        refused(memberText(memberId) + ": media socket " + std::to_string(socketIndex) +
                " is not bound");
        return std::nullopt;
    }
    // `s_addr` is handed on in the network byte order that inet_pton wrote.
    return LentSocket{address.s_addr, descriptor};
}

// ---- file transfer and screen capture

void LinkedEngines::fileTransferInit(uint32_t ownId, int port, std::string_view serverAddress) {
    // These eight calls only forward to the component. With the null form they do nothing.
    fileTransfer_->start(ownId, port, serverAddress);
}

void LinkedEngines::fileTransferAddPoint(uint32_t memberId, std::string_view ip, int port,
                                         std::string_view name) {
    fileTransfer_->addMember(memberId, ip, port, name);
}

void LinkedEngines::fileTransferRemovePoint(uint32_t memberId) {
    fileTransfer_->removeMember(memberId);
}

void LinkedEngines::fileTransferShow() {
    fileTransfer_->showSendWindow();
}

void LinkedEngines::screenCaptureInit(uint32_t ownId, int port, std::string_view serverAddress) {
    screenSharing_->start(ownId, port, serverAddress);
}

void LinkedEngines::screenCaptureAddPoint(uint32_t memberId, std::string_view ip, int port,
                                          std::string_view name, int x, int y) {
    screenSharing_->addMember(memberId, ip, port, name, x, y);
}

void LinkedEngines::screenCaptureRemovePoint(uint32_t memberId) {
    screenSharing_->removeMember(memberId);
}

void LinkedEngines::screenCaptureStartSend() {
    screenSharing_->startSending();
}

// ---- video

int LinkedEngines::captureDriverCount() {
    return drawing_ ? drawing_->captureDrivers : 0;
}

bool LinkedEngines::videoInit(const VideoRect& preview) {
    // The && means the engine is never asked without drawing, and the call then answers false.
    return drawing_ && video_->initCapture(drawing_->window, preview, kPreviewSizeCode);
}

void LinkedEngines::videoSetBaseFrames(int framesPerSecond) {
    // The rate is kept even without drawing, so lastBaseFrames reports it. A negative rate is
    // clamped before the unsigned cast: -5 is sent as 0, while 15 is sent as 15.
    baseFrames_ = framesPerSecond;
    if (drawing_) video_->setBaseFrames(static_cast<uint32_t>(std::max(framesPerSecond, 0)));
}

void LinkedEngines::videoAddEndpoint(uint32_t memberId, int socketIndex, std::string_view ip,
                                     int port, const VideoRect& window) {
    if (!drawing_) return;
    const auto lent = lend(memberId, ip, socketIndex);
    if (!lent) return;
    // The descriptor and address keep their bit patterns through the casts; the address stays in
    // network order.
    if (!video_->addEndpoint(memberId, static_cast<uint32_t>(lent->descriptor),
                             static_cast<int32_t>(lent->address), static_cast<uint32_t>(port),
                             drawing_->window, window, true)) {
        refused(memberText(memberId) + ": refused by the video engine");
        return;
    }
    // A member is recorded only once the engine has taken him. The set counts a repeated member
    // once, and meetingVideo notifies only on the change from no video to video.
    videoMembers_.insert(memberId);
    meetingVideo(true);
}

void LinkedEngines::videoStartTransmission(uint32_t ownId) {
    if (drawing_) video_->startTransmission(ownId);
}

void LinkedEngines::videoStopTransmission(uint32_t) {
    if (drawing_) video_->stopTransmission();
}

void LinkedEngines::videoSetEndpointWindow(uint32_t memberId, const VideoRect& window, bool show) {
    if (drawing_) video_->setEndpointWindow(memberId, drawing_->window, window, show);
}

void LinkedEngines::videoSetMainWindow(const VideoRect& window) {
    if (drawing_) video_->setMainWindow(drawing_->window, window);
}

void LinkedEngines::videoReleaseEndpoint(uint32_t memberId) {
    // False for a member the engine never took, which was told when it refused him.
    if (drawing_) video_->releaseEndpoint(memberId);
    // The notice of the video's end comes only when the last member taken leaves. With {3, 7}
    // recorded, releasing 3 leaves {7} and no notice is sent; releasing 7 empties the set and
    // `false` is sent. Releasing a member never taken changes nothing.
    if (videoMembers_.erase(memberId) != 0 && videoMembers_.empty()) meetingVideo(false);
}

void LinkedEngines::videoReleaseAll() {
    if (drawing_) video_->releaseAll();
    // The record is cleared even without drawing, and meetingVideo sends nothing when the video
    // was not running.
    videoMembers_.clear();
    meetingVideo(false);
}

void LinkedEngines::videoUnload() {
    if (drawing_) video_->unloadCapture();
    videoMembers_.clear();
    meetingVideo(false);
}

void LinkedEngines::meetingVideo(bool running) {
    // This guard makes each notice fire only on a change, so repeated releases or adds are not
    // reported twice.
    if (running == meetingVideo_) return;
    meetingVideo_ = running;
    if (onMeetingVideo_) onMeetingVideo_(running);
}

// ---- speech

void LinkedEngines::speechOpenSpeaker(int device) {
    // A failed open is told twice: as text through `onRefused`, and as the device through
    // `onSoundDeviceMissing` for the shell.
    if (!speech_->openSpeaker(static_cast<unsigned>(device))) {
        refused("the speech engine did not open the speaker (device " + std::to_string(device) +
                ")");
        if (onSoundDeviceMissing_) onSoundDeviceMissing_(SoundDevice::Speaker);
    }
}

void LinkedEngines::speechOpenMicrophone(int device, uint32_t ownId) {
    if (!speech_->openMicrophone(static_cast<unsigned>(device), ownId, nullptr)) {
        refused("the speech engine did not open the microphone (device " + std::to_string(device) +
                ")");
        if (onSoundDeviceMissing_) onSoundDeviceMissing_(SoundDevice::Microphone);
    }
}

// The microphone is closed first so that the open reads its device setting anew. A failure is only
// returned to the caller; nothing is reported through `onRefused`.
bool LinkedEngines::reopenMicrophone(int device, uint32_t ownId) {
    speech_->closeMicrophone();
    const bool opened = speech_->openMicrophone(static_cast<unsigned>(device), ownId, nullptr);
    if (microphoneMuted_) speech_->muteMicrophone(true);  // opening clears the engine's mute
    return opened;
}

void LinkedEngines::closeDevices() {
    // The microphone is closed before the speaker.
    speech_->closeMicrophone();
    speech_->closeSpeaker();
}

void LinkedEngines::speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                                      int socketIndex) {
    const auto lent = lend(memberId, ip, socketIndex);
    if (!lent) return;
    // Unlike the video engine, the speech engine takes the address as the unsigned value itself.
    if (!speech_->addEndpoint(memberId, lent->address, static_cast<unsigned>(port),
                              static_cast<unsigned>(lent->descriptor), nullptr)) {
        refused(memberText(memberId) + ": refused by the speech engine");
    }
}

void LinkedEngines::speechRemoveEndpoint(uint32_t memberId) {
    // False for a member the engine never took, which was told when it refused him.
    speech_->removeEndpoint(memberId);
}

void LinkedEngines::speechRemoveAll() {
    speech_->removeAllEndpoints();
}

void LinkedEngines::speechMuteMicrophone(bool muted) {
    // The mute is remembered so that reopenMicrophone can apply it again after the engine's open
    // clears it.
    microphoneMuted_ = muted;
    speech_->muteMicrophone(muted);
}

void LinkedEngines::setVolume(SoundDevice device, unsigned percent) {
    if (device == SoundDevice::Speaker) {
        // The percent is stored and passed on unchecked; volume() returns the stored value, not
        // the engine's.
        speakerVolume_ = percent;
        speech_->setSpeakerVolume(percent);
    } else {
        microphoneVolume_ = percent;
        speech_->setMicrophoneVolume(percent);
    }
}

void LinkedEngines::muteSpeaker(bool muted) {
    // Unlike the microphone's mute, the speaker's mute is not remembered here.
    speech_->muteSpeaker(muted);
}

}  // namespace jov::client::link
