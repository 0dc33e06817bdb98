// Loading numbered codec copies with dlopen and running them over 40 ms blocks.
#include "speech/codec_loader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace jov::speech {

namespace {

// The directory of the library (or program) that this loader is linked into.
std::string ownDirectory() {
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

CodecSlotTable::CodecSlotTable(std::string directory) : directory_(std::move(directory)) {
    free_.fill(true);
}

std::string CodecSlotTable::fileName(int slot) const {
    const std::string name = "WvCodec_" + std::to_string(slot + 1) + ".so";
    if (!directory_.empty()) return directory_ + "/" + name;
    // Beside the engine first, by its own path: the dynamic loader's RUNPATH search depends on
    // which object calls dlopen, and a sanitizer's interceptor becomes that caller.
    const std::string beside = ownDirectory() + "/" + name;
    return exists(beside) ? beside : name;
}

int CodecSlotTable::firstFree() const {
    for (int s = 0; s < kSlotCount; ++s) {
        if (free_[s]) return s;
    }
    return -1;
}

bool CodecSlotTable::isFree(int slot) const {
    return free_.at(static_cast<size_t>(slot));
}
void CodecSlotTable::markTaken(int slot) {
    free_.at(static_cast<size_t>(slot)) = false;
}
void CodecSlotTable::markFree(int slot) {
    free_.at(static_cast<size_t>(slot)) = true;
}

CodecBinding::CodecBinding(CodecSlotTable& table) : table_(table) {
    const int slot = table.firstFree();
    if (slot < 0) return;
    slot_ = slot;
    // RTLD_LOCAL keeps the copies' identical symbol names apart.
    library_ = ::dlopen(table.fileName(slot).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    init_ = reinterpret_cast<WvInitFunction>(::dlsym(library_, "WV_Init"));
    encoder_ = reinterpret_cast<WvEncoderFunction>(::dlsym(library_, "WV_Encoder"));
    decoder_ = reinterpret_cast<WvDecoderFunction>(::dlsym(library_, "WV_Decoder"));
    if (init_) {
        init_();
        table.markTaken(slot);
    }
}

CodecBinding::~CodecBinding() {
    if (library_) ::dlclose(library_);
    if (slot_ >= 0 && slot_ < CodecSlotTable::kSlotCount && init_) table_.markFree(slot_);
}

std::optional<CodedBlock> CodecBinding::encodeBlock(std::span<const int16_t> samples) {
    if (samples.size() != kBlockSamples || !encoder_) return std::nullopt;
    CodedBlock coded{};
    for (size_t f = 0; f < kBlockSamples / kFrameSamples; ++f) {
        encoder_(samples.data() + f * kFrameSamples, coded.data() + f * kCodedFrameBytes);
    }
    return coded;
}

std::optional<std::vector<int16_t>> CodecBinding::decodeBlock(std::span<const uint8_t> coded,
                                                              int erasure) {
    if (coded.size() != kCodedBlockBytes || !decoder_) return std::nullopt;
    std::vector<int16_t> samples(kBlockSamples);
    for (size_t f = 0; f < kBlockSamples / kFrameSamples; ++f) {
        decoder_(coded.data() + f * kCodedFrameBytes, samples.data() + f * kFrameSamples, erasure);
    }
    return samples;
}

}  // namespace jov::speech
