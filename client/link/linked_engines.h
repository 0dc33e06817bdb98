// The client's calls into the engines: the speech engine for real, through its C exports, with
// the media sockets lent by descriptor; the video engine, file transfer and screen capture as
// hooks that do nothing here and report no capture driver (so the core never starts video). The
// window client overrides those hooks when it has the video engine and the sharing components.
#pragma once

#include <functional>
#include <string>

#include "client/link/media_socket_set.h"
#include "client/workspace/media_engines.h"

namespace jov::client::link {

class LinkedEngines : public MediaEngines {
  public:
    explicit LinkedEngines(MediaSocketSet& sockets) : sockets_(sockets) {}

    // File transfer and screen capture: no such components here.
    void fileTransferInit(uint32_t, int, std::string_view) override {}
    void fileTransferAddPoint(uint32_t, std::string_view, int, std::string_view) override {}
    void fileTransferRemovePoint(uint32_t) override {}
    void fileTransferShow() override {}
    void screenCaptureInit(uint32_t, int, std::string_view) override {}
    void screenCaptureAddPoint(uint32_t, std::string_view, int, std::string_view, int,
                               int) override {}
    void screenCaptureRemovePoint(uint32_t) override {}
    void screenCaptureStartSend() override {}

    // Video: no capture driver, so the core calls none of the others but the releases.
    int captureDriverCount() override { return 0; }
    bool videoInit(const VideoRect&) override { return false; }
    // Kept, so the rate asked for is known when no video engine takes it.
    void videoSetBaseFrames(int framesPerSecond) override { baseFrames_ = framesPerSecond; }
    int lastBaseFrames() const { return baseFrames_; }
    void videoAddEndpoint(uint32_t, int, std::string_view, int, const VideoRect&) override {}
    void videoStartTransmission(uint32_t) override {}
    void videoStopTransmission(uint32_t) override {}
    void videoSetEndpointWindow(uint32_t, const VideoRect&, bool) override {}
    void videoSetMainWindow(const VideoRect&) override {}
    void videoReleaseEndpoint(uint32_t) override {}
    void videoReleaseAll() override {}
    void videoUnload() override {}

    // Speech engine (OpenSpk, OpenMic, AddEndPoint, RemoveEnPoint, MoveAllEndPoint, MuteMic).
    void speechOpenSpeaker(int device) override;
    void speechOpenMicrophone(int device, uint32_t ownId) override;
    // The member's address must be a dotted IPv4 address and the socket bound; otherwise the
    // call is not made (and `onRefused` hears why).
    void speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                           int socketIndex) override;
    void speechRemoveEndpoint(uint32_t memberId) override;
    void speechRemoveAll() override;
    void speechMuteMicrophone(bool muted) override;

    // Closes and opens the microphone again: the audio layer reads its device setting anew
    // (the headless client switches to a WAV file this way when it starts to speak). A muted
    // microphone stays muted.
    bool reopenMicrophone(int device, uint32_t ownId);
    // Closes the microphone and the speaker (CloseMic, CloseSpk) when the program ends, so that
    // a file device is complete before the process goes.
    void closeDevices();

    void setOnRefused(std::function<void(const std::string&)> onRefused) {
        onRefused_ = std::move(onRefused);
    }

  protected:
    MediaSocketSet& sockets() { return sockets_; }

  private:
    MediaSocketSet& sockets_;
    std::function<void(const std::string&)> onRefused_;
    bool microphoneMuted_ = false;
    int baseFrames_ = 0;  // nothing asked for yet
};

}  // namespace jov::client::link
