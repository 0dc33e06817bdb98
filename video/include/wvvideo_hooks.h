/* The functions wvvideo hands frames to in outside libraries, when those are present. The
 * engine loads libwvrecord.so (the recorder) and libscrgrab.so (the screen-image library) from
 * beside its own file, or by name through the loader's usual search; a missing library or
 * function is no error, and the frames are then simply not handed over.
 *
 *   libwvrecord.so  AddLocalVideo   every compressed local frame (key and delta alike), after
 *                                   compression and before it is sent, on the capture thread
 *                   AddRemoteVideo  every reassembled frame record of a member that reaches
 *                                   decompression, before it is decompressed, on that
 *                                   member's receive thread
 *   libscrgrab.so   InputImage      every captured camera frame, after the local preview is
 *                                   drawn, on the capture thread
 *
 * Calls may come at the same time from different threads. Results are not read. The pointers
 * are valid only during the call. The engine also looks up OpenLocalRecord, CloseLocalRecord,
 * AddLocalAudio, OpenRemoteRecord, CloseRemoteRecord and AddRemoteAudio in the recorder and
 * calls none of them. */
#ifndef WVVIDEO_HOOKS_H
#define WVVIDEO_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A bitmap information header (40 bytes, little-endian fields, no padding).
 * - Captured frames: compression 0, 24 bits per pixel, BGR; rows packed (width x 3 bytes, not
 *   padded to 4) and top row first, which the negative height says.
 * - Compressed frames: the codec's compression code, the picture's width and (positive)
 *   height, 24 bits per pixel, image size width x height x 3 (not the data's length). */
typedef struct WvBitmapInfoHeader {
    uint32_t size; /* 40 */
    int32_t width;
    int32_t height;
    uint16_t planes;   /* 1 */
    uint16_t bitCount; /* 24 */
    uint32_t compression;
    uint32_t imageSize;
    int32_t xPelsPerMeter;     /* 0 */
    int32_t yPelsPerMeter;     /* 0 */
    uint32_t coloursUsed;      /* 0 */
    uint32_t coloursImportant; /* 0 */
} WvBitmapInfoHeader;

/* `format` points at a WvBitmapInfoHeader of the compressed format; `data` and `length` are
 * the compressed frame. */
typedef void (*WvAddLocalVideoFunction)(const void* format, const void* data, uint32_t length);
/* `format` is the member's decompressor input format, or null while no key frame has opened a
 * decompressor; `key` is the member's user id. */
typedef void (*WvAddRemoteVideoFunction)(const void* format, const void* data, uint32_t length,
                                         uint32_t key);
/* `bitmapInfoHeader` points at a WvBitmapInfoHeader of the captured frame; `pixels` at its
 * width x height x 3 bytes. */
typedef void (*WvInputImageFunction)(const void* bitmapInfoHeader, const void* pixels);

#ifdef __cplusplus
}
#endif

#endif /* WVVIDEO_HOOKS_H */
