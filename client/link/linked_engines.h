// The client's calls into the engines and components (the core's MediaEngines) over their
// bindings, with the media sockets lent by descriptor. A binding not given is its null form.
// Video reaches its engine only while the shell draws it (setVideoDrawing); until then the
// client reports no capture driver, so the core starts no camera.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "client/link/file_transfer.h"
#include "client/link/media_socket_set.h"
#include "client/link/screen_sharing.h"
#include "client/link/speech_engine.h"
#include "client/link/video_engine.h"
#include "client/workspace/media_engines.h"
#include "jov_window.h"

namespace jov::client::link {

struct EngineBindings {
    std::unique_ptr<SpeechEngine> speech;
    std::unique_ptr<VideoEngine> video;
    std::unique_ptr<FileTransfer> fileTransfer;
    std::unique_ptr<ScreenSharing> screenSharing;
};

// What the shell gives when it draws video: the window bridge the engine draws the pictures
// into and posts its notices to, and how many capture drivers it offers the core.
struct VideoDrawing {
    JovWindow* window = nullptr;
    int captureDrivers = 0;
};

class LinkedEngines : public MediaEngines {
  public:
    LinkedEngines(MediaSocketSet& sockets, EngineBindings bindings);
    // Video that is still drawn stops here when the program's teardown has not stopped it.
    ~LinkedEngines() override { stopVideo(); }
    LinkedEngines(const LinkedEngines&) = delete;
    LinkedEngines& operator=(const LinkedEngines&) = delete;

    // File transfer (WvFile_*) and screen capture (WvCapture_*).
    void fileTransferInit(uint32_t ownId, int port, std::string_view serverAddress) override;
    void fileTransferAddPoint(uint32_t memberId, std::string_view ip, int port,
                              std::string_view name) override;
    void fileTransferRemovePoint(uint32_t memberId) override;
    void fileTransferShow() override;
    void screenCaptureInit(uint32_t ownId, int port, std::string_view serverAddress) override;
    void screenCaptureAddPoint(uint32_t memberId, std::string_view ip, int port,
                               std::string_view name, int x, int y) override;
    void screenCaptureRemovePoint(uint32_t memberId) override;
    void screenCaptureStartSend() override;

    // Video. Without drawing: no capture driver, no call reaches the engine, and the frame rate
    // asked for is only kept. Drawing is given before the conference window starts (the core
    // asks for the capture drivers once, at its start-up) and stays while members are wired.
    void setVideoDrawing(std::optional<VideoDrawing> drawing) { drawing_ = drawing; }
    // Video still drawn stops (every endpoint released, capture unloaded) and drawing is taken
    // away: a shell calls it before its window bridge goes.
    void stopVideo();
    bool videoDrawn() const { return drawing_.has_value(); }
    int captureDriverCount() override;
    bool videoInit(const VideoRect& preview) override;
    void videoSetBaseFrames(int framesPerSecond) override;
    int lastBaseFrames() const { return baseFrames_; }
    // The member's address must be a dotted IPv4 address and the socket bound; otherwise the
    // call is not made (and `onRefused` hears why), as when the engine refuses him.
    void videoAddEndpoint(uint32_t memberId, int socketIndex, std::string_view ip, int port,
                          const VideoRect& window) override;
    void videoStartTransmission(uint32_t ownId) override;
    void videoStopTransmission(uint32_t ownId) override;
    void videoSetEndpointWindow(uint32_t memberId, const VideoRect& window, bool show) override;
    void videoSetMainWindow(const VideoRect& window) override;
    void videoReleaseEndpoint(uint32_t memberId) override;
    void videoReleaseAll() override;
    void videoUnload() override;

    // Speech engine (OpenSpk, OpenMic, AddEndPoint, RemoveEnPoint, MoveAllEndPoint, MuteMic).
    // A device that does not open is told through `onRefused`.
    void speechOpenSpeaker(int device) override;
    void speechOpenMicrophone(int device, uint32_t ownId) override;
    // The member's address must be a dotted IPv4 address and the socket bound; otherwise the
    // call is not made (and `onRefused` hears why), as when the engine refuses him.
    void speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                           int socketIndex) override;
    void speechRemoveEndpoint(uint32_t memberId) override;
    void speechRemoveAll() override;
    void speechMuteMicrophone(bool muted) override;

    // The speaker button: what the speaker plays is muted (MuteSpk).
    void muteSpeaker(bool muted);
    // The volume sliders: the speaker's or the microphone's volume in percent of the level as
    // it is (the engine keeps it across opens).
    enum class SoundDevice { Speaker, Microphone };
    void setVolume(SoundDevice device, unsigned percent);
    unsigned volume(SoundDevice device) const {
        return device == SoundDevice::Speaker ? speakerVolume_ : microphoneVolume_;
    }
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
    // Told, besides `onRefused`, when the speaker or the microphone did not open, so that a
    // shell can say so to the user.
    void setOnSoundDeviceMissing(std::function<void(SoundDevice)> onMissing) {
        onSoundDeviceMissing_ = std::move(onMissing);
    }
    // Told when the meeting's video begins (the engine took the first member) and ends (all
    // members released, or the capture unloaded): while it runs, the meeting may be recorded.
    void setOnMeetingVideo(std::function<void(bool running)> onMeetingVideo) {
        onMeetingVideo_ = std::move(onMeetingVideo);
    }

  protected:
    MediaSocketSet& sockets() { return sockets_; }

  private:
    // A member's address and lent socket as the engines take them.
    struct LentSocket {
        uint32_t address;  // network byte order
        int descriptor;
    };
    std::optional<LentSocket> lend(uint32_t memberId, std::string_view ip, int socketIndex);
    void refused(const std::string& why) const;
    void meetingVideo(bool running);

    MediaSocketSet& sockets_;
    std::unique_ptr<SpeechEngine> speech_;
    std::unique_ptr<VideoEngine> video_;
    std::unique_ptr<FileTransfer> fileTransfer_;
    std::unique_ptr<ScreenSharing> screenSharing_;
    std::optional<VideoDrawing> drawing_;
    std::function<void(const std::string&)> onRefused_;
    std::function<void(SoundDevice)> onSoundDeviceMissing_;
    std::function<void(bool)> onMeetingVideo_;
    bool meetingVideo_ = false;
    std::set<uint32_t> videoMembers_;  // members the video engine took and still has
    bool microphoneMuted_ = false;
    int baseFrames_ = 0;  // nothing asked for yet
    unsigned speakerVolume_ = 100, microphoneVolume_ = 100;
};

}  // namespace jov::client::link
