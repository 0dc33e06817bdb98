// Blocks of whole commands under the client's 5000-byte read, and window slots per receiver.
#include "server/outbound_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/slot_table.h"

namespace jov::server {
namespace {

TEST(OutboundQueue, BlocksHoldWholeCommandsUnderTheBudget) {
    OutboundQueue queue;
    for (int k = 0; k < 300; ++k) queue.push(std::string(22, static_cast<char>('a' + k % 26)));
    size_t total = 0;
    while (!queue.empty()) {
        const std::string block = queue.takeBlock();
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), kMaxBlockBytes);
        EXPECT_EQ(block.size() % 22, 0u);
        total += block.size();
    }
    EXPECT_EQ(total, 300u * 22u);

    queue.push("12345");
    queue.push("678");
    EXPECT_EQ(queue.takeBlock(4), "");  // the first command does not fit
    EXPECT_EQ(queue.takeBlock(7), "12345");
    queue.push(std::string(kMaxBlockBytes + 1, 'x'));  // can never be delivered whole
    EXPECT_EQ(queue.takeBlock(), "678");
    EXPECT_EQ(queue.droppedCommands(), 1u);
    EXPECT_EQ(queue.memoryBytes(), 0u);
}

TEST(OutboundQueue, CountsTheMemoryItHoldsWithASharedTextCountedOnce) {
    // One broadcast in many queues: its one copy of the text is counted by none of them (it
    // is paid once per event, not once per recipient), each queue counts its entry.
    std::vector<OutboundQueue> queues(100);
    CommandText broadcast = commandText(std::string(300, 'b'));
    for (OutboundQueue& queue : queues) queue.push(broadcast);
    const size_t entry = queues.front().memoryBytes();
    EXPECT_GT(entry, 0u);
    EXPECT_LT(entry, 300u);
    for (const OutboundQueue& queue : queues) EXPECT_EQ(queue.memoryBytes(), entry);

    // A private command counts its characters; many short ones count more than their bytes.
    OutboundQueue own;
    for (int k = 0; k < 1000; ++k) own.push(std::string(20, 'x'));
    EXPECT_GT(own.memoryBytes(), 1000u * 20u * 2u);
    while (!own.empty()) own.takeBlock();
    EXPECT_EQ(own.memoryBytes(), 0u);
}

TEST(SlotTable, EachSideTakesItsLowestFreeSlotAndFreesItOnLeaving) {
    SlotTable slots;
    ASSERT_TRUE(slots.pair(1, 2));
    ASSERT_TRUE(slots.pair(1, 3));
    ASSERT_TRUE(slots.pair(2, 3));
    EXPECT_EQ(slots.slotOf(1, 3), 1);
    EXPECT_EQ(slots.slotOf(3, 1), 0);
    EXPECT_EQ(slots.slotOf(3, 2), 1);
    EXPECT_FALSE(slots.pair(2, 3));  // already paired
    slots.release(2);
    EXPECT_FALSE(slots.slotOf(1, 2));
    EXPECT_FALSE(slots.slotOf(3, 2));
    ASSERT_TRUE(slots.pair(1, 4));
    EXPECT_EQ(slots.slotOf(1, 4), 0);  // 2's slot is free again
    for (UserId peer = 5; peer < 11; ++peer) slots.pair(1, peer);
    EXPECT_EQ(slots.slotOf(1, 10), std::nullopt);  // seven slots only
}

}  // namespace
}  // namespace jov::server
