// The video engine as the client calls it (the exports of wvvideo's endpoints and of its capture
// front end, named after what they do), and its null form: no camera, every member refused.
// Rectangles are in the window's client coordinates; a picture is drawn only while shown.
#pragma once

#include <cstdint>

#include "client/workspace/media_engines.h"
#include "jov_window.h"

namespace jov::client::link {

class VideoEngine {
  public:
    virtual ~VideoEngine() = default;

    // AddEndpoint: the member's key (user ID), the lent socket's descriptor, his IPv4 address
    // in network byte order and port in host byte order, where to draw him. Starts his receive
    // thread. False for a key already present or when all 16 slots are taken.
    [[nodiscard]] virtual bool addEndpoint(uint32_t key, uint32_t socket, int32_t address,
                                           uint32_t port, JovWindow* window, const VideoRect& place,
                                           bool show) = 0;
    // ReleaseEndpoint: waits for the member's receive thread; false for an unknown key.
    virtual bool releaseEndpoint(uint32_t key) = 0;
    virtual void releaseAll() = 0;  // ReleaseAll
    virtual void setEndpointWindow(uint32_t key, JovWindow* window, const VideoRect& place,
                                   bool show) = 0;  // SetEndPointWindow
    virtual void pause(uint32_t key) = 0;           // Pause: nothing more is sent to the member
    virtual void resume(uint32_t key) = 0;          // Continue: sending resumes with a key frame
    virtual void setBaseFrames(uint32_t framesPerSecond) = 0;  // SetBaseFrames

    // VFWInitVideo with a size code (1 176x144, 3 320x240, 4 352x288, 8 640x480): true when a
    // camera streams, its preview drawn into `mainWindow`.
    [[nodiscard]] virtual bool initCapture(JovWindow* mainWindow, const VideoRect& preview,
                                           int32_t sizeCode) = 0;
    virtual void setMainWindow(JovWindow* mainWindow,
                               const VideoRect& preview) = 0;  // VFWSetMainWnd
    virtual void showViewWindow(JovWindow* window, const VideoRect& place,
                                bool show) = 0;          // VFWShowViewWindow
    virtual void hidePreview(bool hidden) = 0;           // VFWHide
    virtual void startTransmission(uint32_t ownId) = 0;  // VFWStartTrans
    virtual void stopTransmission() = 0;                 // VFWStopTrans
    virtual void unloadCapture() = 0;                    // VFWUnloadVideo
};

class NullVideoEngine final : public VideoEngine {
  public:
    bool addEndpoint(uint32_t, uint32_t, int32_t, uint32_t, JovWindow*, const VideoRect&,
                     bool) override {
        return false;
    }
    bool releaseEndpoint(uint32_t) override { return false; }
    void releaseAll() override {}
    void setEndpointWindow(uint32_t, JovWindow*, const VideoRect&, bool) override {}
    void pause(uint32_t) override {}
    void resume(uint32_t) override {}
    void setBaseFrames(uint32_t) override {}
    bool initCapture(JovWindow*, const VideoRect&, int32_t) override { return false; }
    void setMainWindow(JovWindow*, const VideoRect&) override {}
    void showViewWindow(JovWindow*, const VideoRect&, bool) override {}
    void hidePreview(bool) override {}
    void startTransmission(uint32_t) override {}
    void stopTransmission() override {}
    void unloadCapture() override {}
};

}  // namespace jov::client::link
