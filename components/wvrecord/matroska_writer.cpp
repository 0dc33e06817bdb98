// libavformat's Matroska muxer. Frames go in as Annex-B with Annex-B codec data; the muxer
// turns both into the length-prefixed form Matroska's H.264 tracks use.
#include "matroska_writer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <string>

namespace jov::wvrecord {
namespace {

// Each stream asks for this base; write rescales ms into whatever base the stream has once the
// header is written.
constexpr AVRational kMilliseconds{1, 1000};

// Declares one H.264 stream; the codec data is copied into zeroed storage with libavcodec's
// padding and is freed with the context.
bool addTrack(AVFormatContext* context, const TrackFormat& format) {
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream) return false;
    stream->time_base = kMilliseconds;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    parameters->width = format.size.width;
    parameters->height = format.size.height;
    const size_t size = format.parameterSets.size();
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata) return false;
    std::memcpy(parameters->extradata, format.parameterSets.data(), size);
    parameters->extradata_size = static_cast<int>(size);
    // An empty name leaves the track untitled.
    if (!format.name.empty()) av_dict_set(&stream->metadata, "title", format.name.c_str(), 0);
    return true;
}

}  // namespace

std::unique_ptr<MatroskaWriter> MatroskaWriter::open(const std::string& path,
                                                     std::span<const TrackFormat> tracks,
                                                     uint32_t clusterBytes) {
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "matroska", nullptr) < 0 || !context) {
        return nullptr;
    }
    // From here the writer owns the context, so every early return frees it through the
    // destructor; finished_ is still true, so no trailer is written without a header.
    auto writer = std::make_unique<MatroskaWriter>(Key{}, context, path.empty());
    for (const auto& track : tracks) {
        if (!addTrack(context, track)) return nullptr;
    }
    // An empty path uses a dynamic memory buffer, and nothing reaches the disk.
    const int opened = writer->inMemory_ ? avio_open_dyn_buf(&context->pb)
                                         : avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) return nullptr;
    AVDictionary* options = nullptr;
    // A cluster closes after 1000 ms or clusterBytes, whichever comes first, which bounds what a
    // crash loses and what one open cluster holds.
    av_dict_set(&options, "cluster_time_limit", "1000", 0);
    av_dict_set(&options, "cluster_size_limit", std::to_string(clusterBytes).c_str(), 0);
    const int written = avformat_write_header(context, &options);
    // av_dict_free also frees any options the muxer did not consume.
    av_dict_free(&options);
    if (written < 0) return nullptr;
    // Only now is there a header, so only now does finish have a trailer to write.
    writer->finished_ = false;
    avio_flush(context->pb);
    return writer;
}

MatroskaWriter::~MatroskaWriter() {
    finish();
    release();
}

bool MatroskaWriter::write(size_t track, std::span<const uint8_t> frame, int64_t ms, bool key) {
    if (finished_ || track >= context_->nb_streams) return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    bool ok = av_new_packet(packet, static_cast<int>(frame.size())) == 0;
    if (ok) {
        std::memcpy(packet->data, frame.data(), frame.size());
        packet->stream_index = static_cast<int>(track);
        // pts equals dts because frames are written in the order given, with no reordering
        // declared.
        packet->pts = packet->dts =
            av_rescale_q(ms, kMilliseconds, context_->streams[track]->time_base);
        if (key) packet->flags |= AV_PKT_FLAG_KEY;
        // av_write_frame is used rather than the interleaving call: the caller's time order is
        // written as it stands.
        ok = av_write_frame(context_, packet) >= 0;
        if (ok) {
            // Flushing after each frame puts every closed cluster on disk; pb->error catches write
            // errors met during the flush.
            avio_flush(context_->pb);
            ok = context_->pb->error == 0;
        }
    }
    av_packet_free(&packet);
    return ok;
}

uint64_t MatroskaWriter::bytesWritten() const {
    // The output position excludes what the muxer still holds in the open cluster; a negative
    // error reads as 0.
    const int64_t position = avio_tell(context_->pb);
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

bool MatroskaWriter::finish() {
    // Repeated calls are harmless: the destructor calls finish again after an explicit one, and a
    // writer without a header never gets a trailer.
    if (finished_) return true;
    finished_ = true;
    bool ok = av_write_trailer(context_) >= 0;
    avio_flush(context_->pb);
    // Both the trailer's result and any I/O error from the flush decide the result.
    ok = ok && context_->pb->error == 0;
    return ok;
}

void MatroskaWriter::release() {
    if (!context_) return;
    if (context_->pb) {
        // A memory buffer must be closed with avio_close_dyn_buf, and the caller frees its
        // contents.
        if (inMemory_) {
            uint8_t* buffer = nullptr;
            avio_close_dyn_buf(context_->pb, &buffer);
            av_free(buffer);
            context_->pb = nullptr;
        } else {
            avio_closep(&context_->pb);
        }
    }
    // This also frees the streams and their codec data.
    avformat_free_context(context_);
    context_ = nullptr;
}

bool muxerAcceptsTrack(const TrackFormat& track) {
    // An in-memory file with only this track runs the muxer's header handling on its parameter
    // sets; the writer is destroyed at once, and its trailer goes only to memory.
    return MatroskaWriter::open("", std::span(&track, 1), 1 << 16) != nullptr;
}

}  // namespace jov::wvrecord
