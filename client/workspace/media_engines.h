// The calls the client makes into the speech and video engines and the file-transfer and
// screen-capture libraries. Member IDs are numbers; addresses are dotted text (the implementation
// converts them for the engines); sockets are given by their index 0..15 in the conference
// window's media socket set, and the conference window is the implementation's own.
#pragma once

#include <cstdint>
#include <string_view>

namespace jov::client {

struct VideoRect {
    int x, y, width, height;
    bool operator==(const VideoRect&) const = default;
};

class MediaEngines {
  public:
    virtual ~MediaEngines() = default;

    // File transfer: WvFile_init, WvFile_AddPoint, WvFile_RemovePoint, WvFile_SHOW.
    virtual void fileTransferInit(uint32_t ownId, int port, std::string_view serverAddress) = 0;
    virtual void fileTransferAddPoint(uint32_t memberId, std::string_view ip, int port,
                                      std::string_view name) = 0;
    virtual void fileTransferRemovePoint(uint32_t memberId) = 0;
    virtual void fileTransferShow() = 0;

    // Screen capture: WvCapture_init, WvCapture_AddPoint, WvCapture_RemovePoint,
    // WvCapture_StartSend.
    virtual void screenCaptureInit(uint32_t ownId, int port, std::string_view serverAddress) = 0;
    virtual void screenCaptureAddPoint(uint32_t memberId, std::string_view ip, int port,
                                       std::string_view name, int x, int y) = 0;
    virtual void screenCaptureRemovePoint(uint32_t memberId) = 0;
    virtual void screenCaptureStartSend() = 0;

    // Video engine.
    virtual int captureDriverCount() = 0;                      // drivers 0..9 that exist
    virtual bool videoInit(const VideoRect& preview) = 0;      // VFWInitVideo(window, rect, 1, 0)
    virtual void videoSetBaseFrames(int framesPerSecond) = 0;  // SetBaseFrames
    virtual void videoAddEndpoint(uint32_t memberId, int socketIndex, std::string_view ip, int port,
                                  const VideoRect& window) = 0;  // AddEndpoint, show 1
    virtual void videoStartTransmission(uint32_t ownId) = 0;     // VFWStartTrans
    virtual void videoStopTransmission(uint32_t ownId) = 0;      // VFWStopTrans
    virtual void videoSetEndpointWindow(uint32_t memberId, const VideoRect& window,
                                        bool show) = 0;            // SetEndPointWindow
    virtual void videoSetMainWindow(const VideoRect& window) = 0;  // VFWSetMainWnd
    virtual void videoReleaseEndpoint(uint32_t memberId) = 0;      // ReleaseEndpoint
    virtual void videoReleaseAll() = 0;                            // ReleaseAll
    virtual void videoUnload() = 0;                                // VFWUnloadVideo

    // Speech engine.
    virtual void speechOpenSpeaker(int device) = 0;                     // OpenSpk
    virtual void speechOpenMicrophone(int device, uint32_t ownId) = 0;  // OpenMic, no window
    virtual void speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                                   int socketIndex) = 0;       // AddEndPoint, no window
    virtual void speechRemoveEndpoint(uint32_t memberId) = 0;  // RemoveEnPoint
    virtual void speechRemoveAll() = 0;                        // MoveAllEndPoint
    virtual void speechMuteMicrophone(bool muted) = 0;         // MuteMic
};

}  // namespace jov::client
