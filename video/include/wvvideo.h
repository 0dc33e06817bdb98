/* wvvideo: the video engine. It captures the local camera, compresses each frame, sends it in
 * datagrams of at most 1016 bytes to every registered member, and for each member runs a
 * receive thread that reassembles, decompresses and draws that member's picture.
 *
 * Conventions: results are 1 for success and 0 for failure or refusal. A window is the window
 * bridge of jov_window.h (a picture is drawn stretched into a rectangle; message 2031 is posted
 * for every accepted video datagram); a null window is allowed and means "nowhere". Rectangles
 * are x, y, width, height in the window's client coordinates; a picture is drawn only while its
 * show flag is exactly 1. A socket is a POSIX UDP socket descriptor lent by the host: the
 * engine sends and receives on it from its own threads and never closes it. Addresses are IPv4
 * in network byte order (as inet_addr gives them); ports are in host byte order.
 *
 * Callbacks of a window may come from any engine thread and must not block on the host's own
 * thread, which may be waiting inside ReleaseEndpoint or ReleaseAll.
 *
 * The camera comes from the camera layer: JOV_CAMERA chooses V4L2 devices (/dev/video<n>,
 * the default), "synthetic" (a test pattern), "y4m:PATH" (a video file) or "none"; see
 * README.md.
 *
 * Outside libraries: the recorder libwvrecord.so and the screen-image library libscrgrab.so
 * are loaded when present and handed the frames; see wvvideo_hooks.h.
 *
 * No function lets a C++ exception out: what fails inside (no memory, no thread could be
 * started) gives the function's failure result and a log line (WvVideo_SetLogHandler). In C++
 * the functions are noexcept, and results that must not be dropped are [[nodiscard]]. */
#ifndef WVVIDEO_H
#define WVVIDEO_H

#include <stdint.h>

#include "jov_window.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WVVIDEO_BUILDING)
#define WVVIDEO_API __attribute__((visibility("default")))
#else
#define WVVIDEO_API
#endif

#ifdef __cplusplus
#define WVVIDEO_NODISCARD [[nodiscard]]
#define WVVIDEO_NOEXCEPT noexcept
#else
#define WVVIDEO_NODISCARD
#define WVVIDEO_NOEXCEPT
#endif

/* Registers a member under `key` (his user id) with the socket to use for him, his address
 * and port, and where to draw him. Starts his receive thread. 0 when the key is present or all
 * 16 slots are taken. */
WVVIDEO_NODISCARD WVVIDEO_API int AddEndpoint(uint32_t key, uint32_t socket, int32_t address,
                                              uint32_t port, JovWindow* window, int32_t x,
                                              int32_t y, int32_t width, int32_t height,
                                              int32_t show) WVVIDEO_NOEXCEPT;
/* Stops the member's receive thread, waits for it and forgets him. 0 for an unknown key. */
WVVIDEO_API int ReleaseEndpoint(uint32_t key) WVVIDEO_NOEXCEPT;
WVVIDEO_API void ReleaseAll(void) WVVIDEO_NOEXCEPT;
WVVIDEO_API void SetEndPointWindow(uint32_t key, JovWindow* window, int32_t x, int32_t y,
                                   int32_t width, int32_t height, int32_t show) WVVIDEO_NOEXCEPT;
/* Pause: nothing more is sent to the member. Continue: sending resumes, and the next frame
 * sent to anyone is a key frame. */
WVVIDEO_API void Pause(uint32_t key) WVVIDEO_NOEXCEPT;
WVVIDEO_API void Continue(uint32_t key) WVVIDEO_NOEXCEPT;
/* Frames sent per second (24 until called; 0 sends nothing). Also sets the key-frame interval
 * (5 x rate frames) and the report interval of the receive threads. */
WVVIDEO_API void SetBaseFrames(uint32_t frameRate) WVVIDEO_NOEXCEPT;

/* Capture front end. Size codes: 1 176x144, 3 320x240, 4 352x288, 8 640x480; any other keeps
 * the camera's own size. 1 when a camera among drivers 0 to 8 streams. `reserved` is kept and
 * has no effect. */
WVVIDEO_NODISCARD WVVIDEO_API int VFWInitVideo(JovWindow* mainWindow, int32_t x, int32_t y,
                                               int32_t width, int32_t height, int32_t sizeCode,
                                               int32_t reserved) WVVIDEO_NOEXCEPT;
/* Moves the local preview. */
WVVIDEO_API void VFWSetMainWnd(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width,
                               int32_t height) WVVIDEO_NOEXCEPT;
/* A second local view. */
WVVIDEO_API void VFWShowViewWindow(JovWindow* window, int32_t x, int32_t y, int32_t width,
                                   int32_t height, int32_t show) WVVIDEO_NOEXCEPT;
/* Nonzero stops drawing the local preview into the main window; 0 resumes it. */
WVVIDEO_API void VFWHide(int32_t flag) WVVIDEO_NOEXCEPT;
/* Starts sending the captured video with `localSourceId` (the user's own id). */
WVVIDEO_API void VFWStartTrans(uint32_t localSourceId) WVVIDEO_NOEXCEPT;
/* Stops sending and closes the compressor; the argument is not used. */
WVVIDEO_API void VFWStopTrans(uint32_t unused) WVVIDEO_NOEXCEPT;
/* Stops capture and disconnects the camera. */
WVVIDEO_API void VFWUnloadVideo(void) WVVIDEO_NOEXCEPT;

/* The second capture front end: the same as the VFW functions, but DSInitVideo takes the camera
 * by its index (the same numbering; no other camera is tried, so a bad index gives 0) and
 * forgets the second view. For each frame it draws the preview and the second view, offers
 * the frame to the screen-image hook, and only then decides by the process clock whether to
 * send it. It shares the compressor with the VFW front end; DSUnloadVideo also stops sending
 * and closes the compressor. */
WVVIDEO_NODISCARD WVVIDEO_API int DSInitVideo(JovWindow* mainWindow, int32_t x, int32_t y,
                                              int32_t width, int32_t height, int32_t sizeCode,
                                              int32_t deviceIndex) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSSetMainWnd(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width,
                              int32_t height) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSShowViewWindow(JovWindow* window, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t show) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSHide(int32_t flag) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSStartTrans(uint32_t localSourceId) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSStopTrans(uint32_t unused) WVVIDEO_NOEXCEPT;
WVVIDEO_API void DSUnloadVideo(void) WVVIDEO_NOEXCEPT;

/* InitScreen returns 1 and does nothing else; UnitScreen does nothing. */
WVVIDEO_API int InitScreen(void) WVVIDEO_NOEXCEPT;
WVVIDEO_API void UnitScreen(void) WVVIDEO_NOEXCEPT;

/* Log lines. The engine (its camera layer and its video codec driver included) reports what
 * goes wrong (a camera setting it does not understand, a failure caught at this interface)
 * as lines of text without a newline, each with a level. Without a handler they go to
 * standard error. The handler may be called from any engine thread, one call at a time, also
 * while the host is inside one of the functions above; it must not throw and must not call
 * WvVideo_SetLogHandler. A null handler restores standard error. Once the call returns, the
 * previous handler is not called any more, so its context may be freed. */
#define WVVIDEO_LOG_ERROR 0
#define WVVIDEO_LOG_WARNING 1
#define WVVIDEO_LOG_INFO 2
typedef void (*WvVideoLogHandler)(void* context, int level, const char* line);
WVVIDEO_API void WvVideo_SetLogHandler(WvVideoLogHandler handler, void* context) WVVIDEO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* WVVIDEO_H */
