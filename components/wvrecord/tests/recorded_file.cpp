// Demuxing and decoding a recording.
#include "recorded_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <span>

#include "av_handles.h"
#include "platform/camera/test_pattern.h"

namespace jov::wvrecord::testing {
namespace {

uint32_t patternNumber(const AVFrame& frame) {
    const int width = frame.width, height = frame.height;
    // The picture is converted to BGR24 at its own size for the pattern reader. A context that
    // cannot be made, or a picture with no readable stamp, gives 0.
    std::vector<uint8_t> bgr(static_cast<size_t>(width * height * 3));
    SwsContext* scaler =
        sws_getContext(width, height, static_cast<AVPixelFormat>(frame.format), width, height,
                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return 0;
    uint8_t* planes[1] = {bgr.data()};
    const int strides[1] = {width * 3};
    sws_scale(scaler, frame.data, frame.linesize, 0, height, planes, strides);
    sws_freeContext(scaler);
    const auto stamp = camera::readTestPattern(bgr, width, height);
    return stamp ? stamp->frameNumber : 0;
}

struct TrackDecoder {
    CodecHandle codec;
    RecordedTrack track;

    void drain(AVFrame* frame) {
        // This takes every picture the decoder has ready, unreferencing the frame each time so it
        // can be filled again.
        while (avcodec_receive_frame(codec.get(), frame) == 0) {
            track.numbers.push_back(patternNumber(*frame));
            av_frame_unref(frame);
        }
    }
};

}  // namespace

std::optional<std::vector<RecordedTrack>> readRecording(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    // Any failure to open the file, read its streams or set up a decoder returns nothing rather
    // than a partial list.
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    InputHandle input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return std::nullopt;
    // There is one decoder per stream, indexed like the streams, so a packet's stream_index
    // selects its decoder.
    std::vector<TrackDecoder> decoders(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) return std::nullopt;
        decoders[i].codec.reset(avcodec_alloc_context3(codec));
        if (avcodec_parameters_to_context(decoders[i].codec.get(), parameters) < 0 ||
            avcodec_open2(decoders[i].codec.get(), codec, nullptr) < 0) {
            return std::nullopt;
        }
        // Width and height come from the container's codec parameters, not from decoded pictures.
        decoders[i].track.width = parameters->width;
        decoders[i].track.height = parameters->height;
        if (const AVDictionaryEntry* title =
                av_dict_get(input->streams[i]->metadata, "title", nullptr, 0)) {
            decoders[i].track.title = title->value;
        }
    }
    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        auto& decoder = decoders[static_cast<size_t>(packet->stream_index)];
        // Every packet is counted, but the key flag is taken from the first packet only.
        if (decoder.track.packets++ == 0) {
            decoder.track.firstPacketKey = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        }
        const AVRational base = input->streams[packet->stream_index]->time_base;
        // Times are rescaled from the stream's time base to milliseconds, rounding to the nearest.
        // For example, pts 3000 in a 1/90000 base gives 33.
        decoder.track.timesMs.push_back(av_rescale_q(packet->pts, base, {1, 1000}));
        // A packet the decoder refuses is not decoded. Pictures that are already ready then come
        // out at the next accepted packet or at the flush.
        if (avcodec_send_packet(decoder.codec.get(), packet.get()) == 0) {
            decoder.drain(frame.get());
        }
        av_packet_unref(packet.get());
    }
    std::vector<RecordedTrack> tracks;
    for (auto& decoder : decoders) {
        // A null packet starts draining, so pictures the decoder still holds back are collected
        // before the track is returned.
        avcodec_send_packet(decoder.codec.get(), nullptr);
        decoder.drain(frame.get());
        tracks.push_back(std::move(decoder.track));
    }
    return tracks;
}

std::vector<std::filesystem::path> recordingFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".mkv") files.push_back(entry.path());
    }
    // Shorter names first: the first part, then "第2段" before "第12段".
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const auto nameA = a.filename().string(), nameB = b.filename().string();
        return std::pair(nameA.size(), nameA) < std::pair(nameB.size(), nameB);
    });
    return files;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wvrecord-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder. On failure path_ stays empty and
    // the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing inside a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace jov::wvrecord::testing
