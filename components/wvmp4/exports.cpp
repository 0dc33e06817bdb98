// The driver's C functions: each one a thin call into the encoder or decoder classes, behind
// the C boundary's guard: an exception inside becomes the failure result and a log line.
#include <strings.h>

#include <cstring>
#include <memory>

#include "h264_decoder.h"
#include "h264_encoder.h"
#include "include/wvmp4.h"
#include "platform/log/export_guard.h"

extern "C" {
#include <libavutil/log.h>
}

// Opaque handle behind the C type Wvmp4Compressor. Wvmp4_OpenCompressor creates it only around a
// non-null encoder, and Wvmp4_CloseCompressor deletes it, which also destroys the encoder it owns.
struct Wvmp4Compressor {
    std::unique_ptr<jov::wvmp4::H264Encoder> encoder;
};

// Opaque handle behind the C type Wvmp4Decompressor, built the same way: it exists only with a
// non-null decoder and owns it until Wvmp4_CloseDecompressor.
struct Wvmp4Decompressor {
    std::unique_ptr<jov::wvmp4::H264Decoder> decoder;
};

namespace {

using jov::logging::guardExport;

// Written into Wvmp4Format::compression by Wvmp4_GetCompressedFormat. Wvmp4_OpenDecompressor
// requires the same value, so a decompressor only accepts formats this driver produces.
constexpr uint32_t kH264 = 0x34363248;  // "H264", first character lowest

// The match ignores case, so "VIDC"/"DIV4" also open. A null name is refused before strcasecmp,
// which must not be given null.
bool isThisDriver(const char* type, const char* handler) {
    if (!type || !handler) return false;
    return strcasecmp(type, "vidc") == 0 && strcasecmp(handler, "div4") == 0;
}

// A function-local static is initialised once, even if threads race on the first call. The comma
// expression lowers the log level as a side effect and gives the static a value, so the level is
// set once per process.
void quietLibraries() {
    // Damaged input is expected on a lossy network; the decoder must not flood stderr.
    static const bool done = (av_log_set_level(AV_LOG_FATAL), true);
    (void)done;
}

}  // namespace

extern "C" {

Wvmp4Compressor* Wvmp4_OpenCompressor(const char* type, const char* handler, int32_t width,
                                      int32_t height) noexcept {
    // The lambda needs its explicit return type because it returns both nullptr and a new pointer.
    // guardExport turns any exception into the null failure value.
    return guardExport("wvmp4: OpenCompressor", nullptr, [&]() -> Wvmp4Compressor* {
        if (!isThisDriver(type, handler)) return nullptr;
        quietLibraries();
        // H264Encoder::open checks the size: width and height of at least 16, and an area no
        // larger than WVMP4_MAX_PIXELS. For example, 2048x1088 is 2228224 pixels, over 2088960, so
        // it gives null.
        auto encoder = jov::wvmp4::H264Encoder::open(width, height);
        if (!encoder) return nullptr;
        return new Wvmp4Compressor{std::move(encoder)};
    });
}

// Not guarded, because it only reads fields. A null argument leaves *format untouched.
void Wvmp4_GetCompressedFormat(const Wvmp4Compressor* compressor, Wvmp4Format* format) noexcept {
    if (!compressor || !format) return;
    format->width = compressor->encoder->width();
    format->height = compressor->encoder->height();
    // The reported size is the requested one, not the even size the codec is opened with.
    format->compression = kH264;
}

// The result does not depend on the picture size; a null handle gives 0.
int32_t Wvmp4_MaxCompressedSize(const Wvmp4Compressor* compressor) noexcept {
    return compressor ? WVMP4_MAX_FRAME_BYTES : 0;
}

int Wvmp4_BeginSequence(Wvmp4Compressor* compressor) noexcept {
    return guardExport("wvmp4: BeginSequence", 0, [&] {
        if (!compressor) return 0;
        compressor->encoder->beginSequence();
        return 1;
    });
}

void Wvmp4_EndSequence(Wvmp4Compressor* compressor) noexcept {
    // The void form of guardExport: an exception is only logged.
    guardExport("wvmp4: EndSequence", [&] {
        if (compressor) compressor->encoder->endSequence();
    });
}

int Wvmp4_Compress(Wvmp4Compressor* compressor, const uint8_t* bgr, int32_t stride, uint8_t* out,
                   int32_t capacity, int32_t* length, int* key) noexcept {
    return guardExport("wvmp4: Compress", 0, [&] {
        // Any null pointer fails without writing *length or *key.
        if (!compressor || !bgr || !out || !length || !key) return 0;
        jov::wvmp4::H264Encoder::Output result;
        // The outputs are written only after a successful compress, so a failure leaves the
        // caller's values as they were.
        if (!compressor->encoder->compress(bgr, stride, out, capacity, result)) return 0;
        *length = result.length;
        *key = result.key ? 1 : 0;
        return 1;
    });
}

void Wvmp4_CloseCompressor(Wvmp4Compressor* compressor) noexcept {
    // Deleting null does nothing, so closing a null handle is harmless.
    guardExport("wvmp4: CloseCompressor", [&] { delete compressor; });
}

Wvmp4Decompressor* Wvmp4_OpenDecompressor(const char* type, const char* handler,
                                          const Wvmp4Format* input) noexcept {
    return guardExport("wvmp4: OpenDecompressor", nullptr, [&]() -> Wvmp4Decompressor* {
        // The compression code is checked here because H264Decoder::open only sees the size.
        if (!isThisDriver(type, handler) || !input || input->compression != kH264) return nullptr;
        quietLibraries();
        auto decoder = jov::wvmp4::H264Decoder::open(input->width, input->height);
        if (!decoder) return nullptr;
        return new Wvmp4Decompressor{std::move(decoder)};
    });
}

int Wvmp4_Decompress(Wvmp4Decompressor* decompressor, const uint8_t* data, int32_t length,
                     uint8_t* bgr, int32_t stride) noexcept {
    return guardExport("wvmp4: Decompress", 0, [&] {
        if (!decompressor || !data || !bgr) return 0;
        // A length of zero or less fails inside decompress before any copy.
        return decompressor->decoder->decompress(data, length, bgr, stride) ? 1 : 0;
    });
}

void Wvmp4_CloseDecompressor(Wvmp4Decompressor* decompressor) noexcept {
    guardExport("wvmp4: CloseDecompressor", [&] { delete decompressor; });
}

void Wvmp4_SetLogHandler(Wvmp4LogHandler handler, void* context) noexcept {
    // Not wrapped in guardExport; the handler and context go straight to the logging layer.
    jov::logging::setHandler(handler, context);
}

}  // extern "C"
