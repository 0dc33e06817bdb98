// The codec loader: the codec keeps its state in static storage, so every encoder and decoder
// is a separately loaded numbered copy, WvCodec_1.so ... WvCodec_16.so. Each engine hands the
// numbers out like seats from its own CodecSlotTable; a CodecBinding holds one seat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wvcodec.h"

namespace jov::speech {

constexpr size_t kBlockSamples = 320;    // 40 ms, four codec frames
constexpr size_t kCodedBlockBytes = 40;  // four 10-byte frames
constexpr size_t kFrameSamples = 80;
constexpr size_t kCodedFrameBytes = 10;

using CodedBlock = std::array<uint8_t, kCodedBlockBytes>;

class CodecSlotTable {
  public:
    static constexpr int kSlotCount = 16;

    // Copies are loaded from `directory` when one is given; otherwise from beside the library
    // this loader is linked into, and failing that by bare name through the usual search
    // (the engine library also carries RUNPATH $ORIGIN).
    explicit CodecSlotTable(std::string directory = {});

    // The file to load for slot s: "WvCodec_<s + 1>.so", with the directory it is taken from.
    std::string fileName(int slot) const;
    int firstFree() const;  // -1 when all are taken
    bool isFree(int slot) const;
    void markTaken(int slot);
    void markFree(int slot);

  private:
    std::string directory_;
    std::array<bool, kSlotCount> free_;
};

class CodecBinding {
  public:
    // Acquire: the lowest free slot's copy is loaded and its three entries looked up one by one;
    // only a found WV_Init is called and takes the slot. With no free slot the binding is empty.
    explicit CodecBinding(CodecSlotTable& table);
    // Release: unloads the copy (a later load starts from fresh codec state), frees the slot.
    ~CodecBinding();

    CodecBinding(const CodecBinding&) = delete;
    CodecBinding& operator=(const CodecBinding&) = delete;

    int slot() const { return slot_; }  // -1 when no slot was free
    bool canEncode() const { return encoder_ != nullptr; }
    bool canDecode() const { return decoder_ != nullptr; }

    // 320 samples into four frames; nothing for any other length or without an encoder entry.
    std::optional<CodedBlock> encodeBlock(std::span<const int16_t> samples);
    // 40 bytes into 320 samples; nothing for any other length or without a decoder entry.
    std::optional<std::vector<int16_t>> decodeBlock(std::span<const uint8_t> coded,
                                                    int erasure = 0);

  private:
    CodecSlotTable& table_;
    int slot_ = -1;
    void* library_ = nullptr;
    WvInitFunction init_ = nullptr;
    WvEncoderFunction encoder_ = nullptr;
    WvDecoderFunction decoder_ = nullptr;
};

}  // namespace jov::speech
