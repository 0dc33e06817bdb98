/* The meeting recorder: writes the meeting's video, as the video engine hands it over, into
 * Matroska files without re-encoding. Nothing is recorded until the client calls
 * OpenLocalRecord; until then the engine's frames are dropped at once.
 *
 * Files: one per meeting in the folder given, named by the local date and time at which the
 * recording began ("会议 2026-12-14 20-05-33.mkv"; an existing file is never overwritten, the
 * name then gets " (2)", " (3)", ...). One H.264 video track per member: the own picture and
 * every member's key. A track begins at its first key frame that carries its parameter sets;
 * earlier frames are dropped. Matroska declares its tracks in the file's header, so the file
 * is begun a few seconds after the first track appears (WvRecordOptions.gatherMs), with every
 * track known by then; a member whose first key frame comes later, or a picture that changes
 * size, ends that file and the recording goes on in the next part ("会议 ... 第2段.mkv"), which
 * declares all current tracks and begins each with its frames since its last key frame.
 * Times are milliseconds of a steady clock, each part starting near 0. Clusters are closed at
 * least every second and written out at once, so a crash loses about the last second.
 *
 * Threads: AddLocalVideo and AddRemoteVideo may be called from any threads at the same time;
 * they copy the frame into a bounded queue and return. A writer thread does all the file work;
 * when the disk falls behind, frames are dropped (and counted) rather than held, and the
 * member's track then waits for its next key frame. Open and close from one thread. */
#ifndef WVRECORD_H
#define WVRECORD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WVRECORD_BUILDING)
#define WVRECORD_API __attribute__((visibility("default")))
#else
#define WVRECORD_API
#endif

#ifdef __cplusplus
#define WVRECORD_NOEXCEPT noexcept
#else
#define WVRECORD_NOEXCEPT
#endif

/* Why a recording ended by itself. */
enum {
    WVRECORD_RUNNING = 0,
    WVRECORD_STOPPED_SIZE_LIMIT = 1,   /* a file reached maxFileBytes */
    WVRECORD_STOPPED_WRITE_FAILED = 2, /* the folder could not be written (disk full, gone) */
};

/* Called once, on the recorder's writer thread, when a recording ends by itself; the caller
 * still calls CloseLocalRecord. Must not call the recorder's functions. */
typedef void (*WvRecordStopHandler)(void* context, int reason);

typedef struct WvRecordOptions {
    uint64_t maxFileBytes;         /* 0: 2 GiB. A file stops short of it and the recording ends. */
    uint32_t gatherMs;             /* 0: 6000. How long after the first track the file is begun. */
    WvRecordStopHandler onStopped; /* may be null */
    void* context;
} WvRecordOptions;

typedef struct WvRecordSummary {
    uint32_t files;         /* files begun */
    uint32_t framesWritten; /* frames in the files */
    uint32_t framesDropped; /* frames the queue had no room for (the disk was slow) */
    uint32_t framesSkipped; /* frames that could not be recorded: before a track's first key
                               frame, after a drop until the next, damaged or unknown data */
    int stopReason;         /* WVRECORD_RUNNING when it was closed by CloseLocalRecord */
} WvRecordSummary;

/* Begins recording into `folderUtf8` (created when missing). `options` may be null for the
 * defaults. Returns 1 when recording, 0 when the folder cannot be used or a recording is
 * already open. */
WVRECORD_API int OpenLocalRecord(const char* folderUtf8,
                                 const WvRecordOptions* options) WVRECORD_NOEXCEPT;
/* Ends the recording: writes what is queued, finishes the file and fills `summary` (may be
 * null). Returns 1 when a recording was open, else 0. */
WVRECORD_API int CloseLocalRecord(WvRecordSummary* summary) WVRECORD_NOEXCEPT;

/* Every member is recorded while a recording is open. CloseRemoteRecord(key) leaves that
 * member out from then on (his frames are dropped, his track is not carried into later
 * parts); OpenRemoteRecord(key) takes him in again from his next key frame. Both hold across
 * recordings. OpenRemoteRecord returns 1. */
WVRECORD_API int OpenRemoteRecord(uint32_t key) WVRECORD_NOEXCEPT;
WVRECORD_API void CloseRemoteRecord(uint32_t key) WVRECORD_NOEXCEPT;

/* The video engine's hooks (see wvvideo_hooks.h): `format` points at a 40-byte bitmap
 * information header of the compressed format (for a member, null until his first key
 * frame opened a decompressor), `data` at one compressed H.264 frame (Annex-B). */
WVRECORD_API void AddLocalVideo(const void* format, const void* data,
                                uint32_t length) WVRECORD_NOEXCEPT;
WVRECORD_API void AddRemoteVideo(const void* format, const void* data, uint32_t length,
                                 uint32_t key) WVRECORD_NOEXCEPT;

/* Sound is not recorded: both accept their arguments and ignore them. */
WVRECORD_API void AddLocalAudio(const void* format, const void* data,
                                uint32_t length) WVRECORD_NOEXCEPT;
WVRECORD_API void AddRemoteAudio(const void* format, const void* data, uint32_t length,
                                 uint32_t key) WVRECORD_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* WVRECORD_H */
