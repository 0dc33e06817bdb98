/* wvspeech: the speech engine. Captures the microphone, sends 40 ms coded blocks to every
 * member as UDP datagrams on sockets the host lends, receives, decodes and mixes the members
 * into the speaker. Every function with an int result returns 1 for success and 0 for failure
 * or refusal.
 *
 * Window arguments are window bridges (jov_window.h) and may be null; level notices arrive
 * through their `post` callback as message 1524 with (mean absolute sample value of a 40 ms
 * block, 0 for the local microphone or the member's key).
 *
 * Devices: device 0 is the system default. The environment variables JOV_AUDIO_INPUT and
 * JOV_AUDIO_OUTPUT select virtual devices instead ("null", "wav:PATH", for the input also
 * "wav-fast:PATH").
 *
 * No function lets a C++ exception out: what fails inside (no memory, no thread could be
 * started) gives the function's failure result and a log line (WvSpeech_SetLogHandler). In C++
 * the functions are noexcept, and results that must not be dropped are [[nodiscard]]. */
#ifndef WVSPEECH_H
#define WVSPEECH_H

#include <stdint.h>

#include "jov_window.h"

#if defined(__GNUC__)
#define WVSPEECH_EXPORT __attribute__((visibility("default")))
#else
#define WVSPEECH_EXPORT
#endif

#ifdef __cplusplus
#define WVSPEECH_NODISCARD [[nodiscard]]
#define WVSPEECH_NOEXCEPT noexcept
#else
#define WVSPEECH_NODISCARD
#define WVSPEECH_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The speaker: opened once; 0 when already open or the device fails. */
WVSPEECH_NODISCARD WVSPEECH_EXPORT int OpenSpk(unsigned device) WVSPEECH_NOEXCEPT;
/* Closes the speaker and empties every member's queue. */
WVSPEECH_EXPORT void CloseSpk(void) WVSPEECH_NOEXCEPT;
/* Nonzero: the speaker plays silence. */
WVSPEECH_EXPORT void MuteSpk(int on) WVSPEECH_NOEXCEPT;

/* The microphone: opened once with the local user's id, written into every datagram. */
WVSPEECH_NODISCARD WVSPEECH_EXPORT int OpenMic(unsigned device, uint32_t sourceId,
                                               JovWindow* window) WVSPEECH_NOEXCEPT;
WVSPEECH_EXPORT void CloseMic(void) WVSPEECH_NOEXCEPT;
/* Nonzero: nothing is sent and the level notices report 0. */
WVSPEECH_EXPORT void MuteMic(int on) WVSPEECH_NOEXCEPT;

/* Volumes in percent of the level as it is (100 at start; kept across opens, up to 400): what
 * the speaker plays, and what the microphone hears before anything else looks at it. */
WVSPEECH_EXPORT void SetSpkVolume(unsigned percent) WVSPEECH_NOEXCEPT;
WVSPEECH_EXPORT void SetMicVolume(unsigned percent) WVSPEECH_NOEXCEPT;

/* Adds a member: key (user id), IPv4 address in network byte order, port in host byte order,
 * the host's UDP socket descriptor (never closed by the engine), a window for the member's
 * level notices. 0 for a key already present and for a full table (12 members). */
WVSPEECH_NODISCARD WVSPEECH_EXPORT int AddEndPoint(uint32_t key, uint32_t address, unsigned port,
                                                   unsigned socket,
                                                   JovWindow* window) WVSPEECH_NOEXCEPT;
/* Removes the first member with the key; 0 when none has it. */
WVSPEECH_EXPORT int RemoveEnPoint(uint32_t key) WVSPEECH_NOEXCEPT;
/* Removes every member. */
WVSPEECH_EXPORT void MoveAllEndPoint(void) WVSPEECH_NOEXCEPT;
/* Nonzero: nothing is sent to the member(s) with this key. */
WVSPEECH_EXPORT void Pause(uint32_t key, int on) WVSPEECH_NOEXCEPT;
/* Nonzero: the member(s) with this key are not played. */
WVSPEECH_EXPORT void Mute(uint32_t key, int on) WVSPEECH_NOEXCEPT;

/* Log lines. The engine reports what goes wrong (a device that cannot be opened, a failure
 * caught at this interface) as lines of text without a newline, each with a level. Without a
 * handler they go to standard error. The handler may be called from any engine thread, one
 * call at a time, also while the host is inside one of the functions above; it must not throw
 * and must not call WvSpeech_SetLogHandler. A null handler restores standard error. Once the
 * call returns, the previous handler is not called any more, so its context may be freed. */
#define WVSPEECH_LOG_ERROR 0
#define WVSPEECH_LOG_WARNING 1
#define WVSPEECH_LOG_INFO 2
typedef void (*WvSpeechLogHandler)(void* context, int level, const char* line);
WVSPEECH_EXPORT void WvSpeech_SetLogHandler(WvSpeechLogHandler handler,
                                            void* context) WVSPEECH_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* WVSPEECH_H */
