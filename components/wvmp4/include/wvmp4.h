/* The video codec driver: H.264 compression and decompression of 24-bit BGR pictures, opened
 * by type "vidc" and handler "div4". Every compressed frame fits the engine's frame record
 * (at most WVMP4_MAX_FRAME_BYTES bytes); a sequence begins with a key frame that carries
 * everything a decompressor needs, so decompression may start at any key frame.
 * All functions return 1 for success and 0 for failure unless stated otherwise.
 *
 * No function lets a C++ exception out: what fails inside (no memory, a codec library that
 * throws) gives the function's failure result and a log line (Wvmp4_SetLogHandler). In C++ the
 * functions are noexcept, and results that must not be dropped are [[nodiscard]]. */
#ifndef WVMP4_H
#define WVMP4_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WVMP4_BUILDING)
#define WVMP4_API __attribute__((visibility("default")))
#else
#define WVMP4_API
#endif

#ifdef __cplusplus
#define WVMP4_NODISCARD [[nodiscard]]
#define WVMP4_NOEXCEPT noexcept
#else
#define WVMP4_NODISCARD
#define WVMP4_NOEXCEPT
#endif

/* The largest compressed frame the driver hands out: a 25000-byte frame record less its
 * 12-byte key head. */
#define WVMP4_MAX_FRAME_BYTES 24988

/* The largest picture (width * height) a compressor or decompressor accepts, 1920 x 1088;
 * larger announcements are refused so that a peer cannot make a receiver allocate without
 * bound (a decoder holds several reference pictures of the announced size). */
#define WVMP4_MAX_PIXELS (1920 * 1088)

/* A compressed format: picture size and the four-character compression code, stored with
 * its first character in the lowest byte ("H264" is 0x34363248). */
typedef struct Wvmp4Format {
    int32_t width;
    int32_t height;
    uint32_t compression;
} Wvmp4Format;

typedef struct Wvmp4Compressor Wvmp4Compressor;
typedef struct Wvmp4Decompressor Wvmp4Decompressor;

/* Opens a compressor for BGR pictures of the given size, or returns null when the type or
 * handler is not this driver's or the size is unusable. */
WVMP4_NODISCARD WVMP4_API Wvmp4Compressor* Wvmp4_OpenCompressor(const char* type,
                                                                const char* handler, int32_t width,
                                                                int32_t height) WVMP4_NOEXCEPT;
/* The compressed format this compressor produces. */
WVMP4_API void Wvmp4_GetCompressedFormat(const Wvmp4Compressor* compressor,
                                         Wvmp4Format* format) WVMP4_NOEXCEPT;
/* The largest number of bytes one compressed frame can take. */
WVMP4_NODISCARD WVMP4_API int32_t Wvmp4_MaxCompressedSize(const Wvmp4Compressor* compressor)
    WVMP4_NOEXCEPT;
/* Starts a sequence: the next compressed frame is a key frame. */
WVMP4_NODISCARD WVMP4_API int Wvmp4_BeginSequence(Wvmp4Compressor* compressor) WVMP4_NOEXCEPT;
/* Ends the running sequence, if any. */
WVMP4_API void Wvmp4_EndSequence(Wvmp4Compressor* compressor) WVMP4_NOEXCEPT;
/* Compresses one picture (top row first, `stride` bytes per row) into `out`. Sets `length`
 * and `key` (1 for a key frame). Fails outside a sequence or when `capacity` is too small. */
WVMP4_NODISCARD WVMP4_API int Wvmp4_Compress(Wvmp4Compressor* compressor, const uint8_t* bgr,
                                             int32_t stride, uint8_t* out, int32_t capacity,
                                             int32_t* length, int* key) WVMP4_NOEXCEPT;
WVMP4_API void Wvmp4_CloseCompressor(Wvmp4Compressor* compressor) WVMP4_NOEXCEPT;

/* Opens a decompressor for the given compressed format; null when the type, handler,
 * compression code or size is not acceptable. Output pictures have the format's size. */
WVMP4_NODISCARD WVMP4_API Wvmp4Decompressor* Wvmp4_OpenDecompressor(
    const char* type, const char* handler, const Wvmp4Format* input) WVMP4_NOEXCEPT;
/* Decompresses one frame into `bgr` (format width x height, top row first, `stride` bytes per
 * row). Fails when the data gives no picture (damaged data, no key frame seen yet). */
WVMP4_NODISCARD WVMP4_API int Wvmp4_Decompress(Wvmp4Decompressor* decompressor, const uint8_t* data,
                                               int32_t length, uint8_t* bgr,
                                               int32_t stride) WVMP4_NOEXCEPT;
WVMP4_API void Wvmp4_CloseDecompressor(Wvmp4Decompressor* decompressor) WVMP4_NOEXCEPT;

/* Log lines. The driver reports what goes wrong (a failure caught at this interface) as lines
 * of text without a newline, each with a level (0 error, 1 warning, 2 information). Without
 * a handler they go to standard error; wvvideo sets one that passes them on to its own log.
 * The handler may be called from any thread, one call at a time; it must not throw and must
 * not call Wvmp4_SetLogHandler. A null handler restores standard error. Once the call
 * returns, the previous handler is not called any more. */
typedef void (*Wvmp4LogHandler)(void* context, int level, const char* line);
WVMP4_API void Wvmp4_SetLogHandler(Wvmp4LogHandler handler, void* context) WVMP4_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* WVMP4_H */
