/* wvaudio: the audio conference engine. Captures the selected microphone, sends every voiced
 * 40 ms block as an RTP datagram (version 2, payload type 18, four 10-byte coded frames, the
 * capture time in milliseconds as timestamp) to every session, and plays each session's member
 * through a playback ring of its own, all rings summed into one speaker. Functions with an int
 * result return 1 for success and 0 for failure or refusal; WvAudio_GetLastErr tells why:
 *
 *   1  the capture device list is empty, or a device name or description was asked for an
 *      index outside its list
 *   2  the play device list is empty
 *   3  a device selection named an index outside its list
 *   5  WvAudio_MettingStart while the meeting audio runs
 *   6  the sender thread could not be started
 *   7  the capture device could not be opened
 *   8  the play device could not be opened
 *   9  the encoder thread could not be started
 *
 * Nothing clears the last error; it is 0 until the first failure.
 *
 * Devices: the lists are built when the library is loaded. JOV_AUDIO_INPUT and JOV_AUDIO_OUTPUT
 * ("null", "wav:PATH", for the input also "wav-fast:PATH") replace each list by that one virtual
 * device; otherwise the lists hold the system default (index 0) and the sound cards usable for
 * 8 kHz 16-bit mono. A play device's identity is derived from its description and stays the same
 * across runs. A selection takes effect at the next start; without one the defaults are used.
 *
 * Sockets are POSIX UDP descriptors lent by the host and never closed by the engine. Addresses
 * are IPv4 in network byte order, ports in host byte order.
 *
 * No function lets a C++ exception out: what fails inside (no memory) gives the function's
 * failure result and a line on standard error. */
#ifndef WVAUDIO_H
#define WVAUDIO_H

#include <stdint.h>

#include "jov_window.h"

#if defined(__GNUC__)
#define WVAUDIO_EXPORT __attribute__((visibility("default")))
#else
#define WVAUDIO_EXPORT
#endif

#ifdef __cplusplus
#define WVAUDIO_NOEXCEPT noexcept
#else
#define WVAUDIO_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1 and the number of capture devices stored through `count` (when not null); 0, 0 stored and
 * error 1 when there is none. */
WVAUDIO_EXPORT int WvAudio_GetCaptureDevices(short* count) WVAUDIO_NOEXCEPT;
/* Selects capture device `index`; 0 and error 3 outside the list. */
WVAUDIO_EXPORT int WvAudio_SetCaptureDevice(short index) WVAUDIO_NOEXCEPT;
/* The name of capture device `index`, valid while the library is loaded; "" and error 1
 * outside the list. */
WVAUDIO_EXPORT const char* WvAudio_GetCapDevice(short index) WVAUDIO_NOEXCEPT;

/* 1 and the number of play devices; 0, 0 stored and error 2 when there is none. */
WVAUDIO_EXPORT int WvAudio_GetPlayDevices(short* count) WVAUDIO_NOEXCEPT;
/* The description of play device `index`; "" and error 1 outside the list. */
WVAUDIO_EXPORT const char* WvAudio_GetPlayDevice(short index) WVAUDIO_NOEXCEPT;
/* Selects play device `index` and keeps the window (it may be null); 0 and error 3 outside the
 * list, the window then not kept. */
WVAUDIO_EXPORT int WvAudio_SetPlayDevice(short index, JovWindow* window) WVAUDIO_NOEXCEPT;

WVAUDIO_EXPORT uint32_t WvAudio_GetLastErr(void) WVAUDIO_NOEXCEPT;

/* Nonzero (the start value): blocks without voice are not sent. */
WVAUDIO_EXPORT void WvAudio_SetSilence(int on) WVAUDIO_NOEXCEPT;
/* Nonzero: nothing is sent. Returns the previous setting. Every start clears it. */
WVAUDIO_EXPORT int WvAudio_MuteCapture(int on) WVAUDIO_NOEXCEPT;
/* Nonzero: received datagrams are counted but neither parsed nor played. Returns the previous
 * setting. Every start clears it. */
WVAUDIO_EXPORT int WvAudio_MutePlay(int on) WVAUDIO_NOEXCEPT;

/* Starts the meeting audio with the local source id (the SSRC of every datagram sent) and a
 * socket whose type of service is set (datagrams go out on each session's own socket). The
 * flow counter and both mute settings start at 0, the sequence number at a random value in
 * 0..32767. 0 with error 5, 6, 7, 8 or 9 when it cannot start; nothing is left running then. */
WVAUDIO_EXPORT int WvAudio_MettingStart(uint32_t ssrc, unsigned socket) WVAUDIO_NOEXCEPT;
/* Removes every session and stops everything; 0 when not started. */
WVAUDIO_EXPORT int WvAudio_MettingStop(void) WVAUDIO_NOEXCEPT;

/* Adds a session for the member whose datagrams carry SSRC `key`, first sent to `address` and
 * `port` on `socket`, later to wherever its datagrams come from. 0 when not started (the last
 * error unchanged) or when a session has this key, or this address and port. */
WVAUDIO_EXPORT int WvAudio_AddSession(uint32_t key, uint32_t address, unsigned port,
                                      unsigned socket) WVAUDIO_NOEXCEPT;
/* Stops and removes the first session with the key; 0 when there is none. */
WVAUDIO_EXPORT int WvAudio_RemoveSession(uint32_t key) WVAUDIO_NOEXCEPT;

/* Bytes of all datagrams received by all sessions since the start (modulo 2^32). */
WVAUDIO_EXPORT uint32_t WvAudio_Flow(void) WVAUDIO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* WVAUDIO_H */
