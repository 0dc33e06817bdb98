// The codec loader against numbered copies of a stand-in codec: seats handed out lowest first,
// a missing copy, a full table, independent state per copy, and the 40 ms block routines.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "speech/codec_loader.h"
#include "speech/tests/test_support.h"

namespace jov::speech {
namespace {

using testing::CodecCopies;

// How often the loaded copy of slot s was initialised (the copy must be loaded).
int initCountOf(const CodecSlotTable& table, int slot) {
    void* handle = ::dlopen(table.fileName(slot).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1;
    auto count = reinterpret_cast<int (*)()>(::dlsym(handle, "TestCodec_InitCount"));
    const int n = count ? count() : -1;
    ::dlclose(handle);
    return n;
}

TEST(CodecLoader, HandsOutTheLowestFreeSeatAndTakesItBackOnRelease) {
    const auto copies = CodecCopies::all16();
    CodecSlotTable table(copies.directory());
    auto a = std::make_unique<CodecBinding>(table);
    auto b = std::make_unique<CodecBinding>(table);
    auto c = std::make_unique<CodecBinding>(table);
    EXPECT_EQ(a->slot(), 0);
    EXPECT_EQ(b->slot(), 1);
    EXPECT_EQ(c->slot(), 2);
    EXPECT_EQ(initCountOf(table, 1), 1);  // WV_Init once per loaded copy

    b.reset();
    EXPECT_TRUE(table.isFree(1));
    EXPECT_EQ(initCountOf(table, 1), -1);  // the copy is unloaded
    CodecBinding d(table);
    EXPECT_EQ(d.slot(), 1);
    EXPECT_EQ(initCountOf(table, 1), 1);  // loaded afresh
    EXPECT_EQ(table.fileName(15), copies.directory() + "/WvCodec_16.so");
}

TEST(CodecLoader, AMissingCopyLeavesTheBindingEmptyAndItsSeatFree) {
    CodecCopies copies({1, 3});  // WvCodec_2.so is missing
    CodecSlotTable table(copies.directory());
    CodecBinding encoder(table);
    auto first = std::make_unique<CodecBinding>(table);
    EXPECT_EQ(first->slot(), 1);
    EXPECT_FALSE(first->canDecode());
    EXPECT_FALSE(first->decodeBlock(std::vector<uint8_t>(40)));
    EXPECT_TRUE(table.isFree(1));
    auto second = std::make_unique<CodecBinding>(table);
    EXPECT_EQ(second->slot(), 1);  // tries WvCodec_2.so again
    EXPECT_FALSE(second->canDecode());

    // Once the copy exists, the next binding gets the seat; releasing the empty bindings that
    // also carried number 2 must not free the seat under it.
    copies.add(2);
    CodecBinding third(table);
    EXPECT_EQ(third.slot(), 1);
    EXPECT_TRUE(third.canDecode());
    first.reset();
    second.reset();
    EXPECT_FALSE(table.isFree(1));
    CodecBinding fourth(table);
    EXPECT_EQ(fourth.slot(), 2);
}

TEST(CodecLoader, WithEverySeatTakenTheBindingIsEmpty) {
    const auto copies = CodecCopies::all16();
    CodecSlotTable table(copies.directory());
    std::vector<std::unique_ptr<CodecBinding>> held;
    for (int i = 0; i < CodecSlotTable::kSlotCount; ++i) {
        held.push_back(std::make_unique<CodecBinding>(table));
        EXPECT_EQ(held.back()->slot(), i);
    }
    CodecBinding extra(table);
    EXPECT_EQ(extra.slot(), -1);
    EXPECT_FALSE(extra.canEncode());
    EXPECT_FALSE(extra.canDecode());
    EXPECT_FALSE(extra.encodeBlock(std::vector<int16_t>(320)));
}

TEST(CodecLoader, BlocksAreFourFramesInOrderAndOtherLengthsGiveNothing) {
    const auto copies = CodecCopies::all16();
    CodecSlotTable table(copies.directory());
    CodecBinding encoder(table);
    CodecBinding decoder(table);

    std::vector<int16_t> block(320);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(1000 * (i / 80 + 1));
    const auto coded = encoder.encodeBlock(block);
    ASSERT_TRUE(coded);
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ((*coded)[10 * f] | ((*coded)[10 * f + 1] << 8), 1000 * static_cast<int>(f + 1));
        EXPECT_EQ((*coded)[10 * f + 2], f);  // this copy's own frame count
    }
    const auto decoded = decoder.decodeBlock(*coded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, block);

    EXPECT_FALSE(encoder.encodeBlock(std::vector<int16_t>(319)));
    EXPECT_FALSE(encoder.encodeBlock(std::vector<int16_t>(321)));
    EXPECT_FALSE(decoder.decodeBlock(std::vector<uint8_t>(39)));
    EXPECT_FALSE(decoder.decodeBlock(std::vector<uint8_t>(41)));

    // Each copy keeps its own state: a second encoder starts counting at 0.
    CodecBinding other(table);
    EXPECT_EQ((*other.encodeBlock(block))[2], 0);
    EXPECT_EQ((*encoder.encodeBlock(block))[2], 4);
}

}  // namespace
}  // namespace jov::speech
