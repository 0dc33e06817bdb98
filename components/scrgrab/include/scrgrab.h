/* scrgrab: sharing the user's screen with the members of a meeting. The client calls the
 * WvCapture_ functions on its user-interface thread (a Qt application must exist); every
 * result is ignored by the client. Text arguments are zero-terminated GBK text.
 *
 * JOV_LOCAL_ADDRESS, when set in the environment, is the dotted IPv4 address the component
 * listens on and connects from (several clients on one machine each take their own loopback
 * address); unset, it listens on every address. */
#ifndef SCRGRAB_H
#define SCRGRAB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SCRGRAB_BUILDING)
#define SCRGRAB_API __attribute__((visibility("default")))
#else
#define SCRGRAB_API
#endif

/* Once, at start-up: the conference window (the client's window handle; may be null), the own
 * user number, the port to listen on and the server's address text. Returns 1 when the
 * component listens, 0 otherwise. */
SCRGRAB_API int WvCapture_init(void* window, uint32_t ownId, int port, const char* serverAddress);
/* A member to share with: user number, IP address text, screen-sharing port, name, and the
 * corner of his video pane in the conference window. */
SCRGRAB_API int WvCapture_AddPoint(uint32_t memberId, const char* ip, int port, const char* name,
                                   int x, int y);
SCRGRAB_API int WvCapture_RemovePoint(uint32_t memberId);
/* Starts sharing the user's screen with the members added and not removed. */
SCRGRAB_API int WvCapture_StartSend(void);
/* The video engine's screen-image hook: every captured camera frame (a bitmap information
 * header and the frame's pixels), from the engine's capture thread. The screen, not the camera,
 * is what gets shared, so the call is accepted and ignored: it does no work, reads neither
 * pointer, and is safe from any thread at any time. */
SCRGRAB_API void InputImage(const void* bitmapInfoHeader, const void* pixels);

#ifdef __cplusplus
}
#endif

#endif /* SCRGRAB_H */
