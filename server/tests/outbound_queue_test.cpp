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

// The order a client reads, block after block.
std::string drained(OutboundQueue& queue) {
    std::string all;
    while (!queue.empty()) all += queue.takeBlock(12);
    return all;
}

TEST(OutboundQueue, AChatLinePassesNewsButNothingElse) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Lane>> pushed;
        const char* read;
    };
    const Case cases[] = {
        {"chat passes the news before it",
         {{"n1", Lane::News}, {"n2", Lane::News}, {"c1", Lane::Chat}, {"c2", Lane::Chat}},
         "c1c2n1n2"},
        {"chat stays behind a command that changes a table, and so does later chat",
         {{"n1", Lane::News},
          {"j1", Lane::InOrder},
          {"c1", Lane::Chat},
          {"n2", Lane::News},
          {"c2", Lane::Chat}},
         "n1j1c1n2c2"},
        {"a command after a passing chat line stays after it",
         {{"n1", Lane::News}, {"c1", Lane::Chat}, {"j1", Lane::InOrder}, {"c2", Lane::Chat}},
         "c1n1j1c2"},
        {"news keeps its order among itself and behind earlier commands",
         {{"j1", Lane::InOrder}, {"n1", Lane::News}, {"n2", Lane::News}},
         "j1n1n2"},
    };
    for (const Case& c : cases) {
        OutboundQueue queue;
        for (const auto& [text, lane] : c.pushed) queue.push(commandText(text), lane);
        EXPECT_EQ(drained(queue), c.read) << c.name;
        EXPECT_EQ(queue.memoryBytes(), 0u) << c.name;
    }
}

// Counts "t0", "t1", ... up to `count`, as a list's tail would give its entries.
class CountingSource final : public CommandSource {
  public:
    explicit CountingSource(int count) : count_(count) {}
    const std::string* peek() override {
        if (next_ >= count_) return nullptr;
        text_ = "t" + std::to_string(next_);
        return &text_;
    }
    void advance() override { ++next_; }
    int read() const { return next_; }

  private:
    int count_, next_ = 0;
    std::string text_;
};

TEST(OutboundQueue, ASourceIsReadOnlyAsBlocksHaveRoomAndInItsPlace) {
    OutboundQueue queue;
    auto source = std::make_shared<CountingSource>(1000);
    queue.push(commandText("a"), Lane::InOrder);
    queue.push(source);
    queue.push(commandText("z"), Lane::InOrder);
    const size_t memory = queue.memoryBytes();
    EXPECT_LT(memory, 300u);  // a thousand commands waiting cost one entry

    EXPECT_EQ(queue.takeBlock(10), "at0t1t2t3");  // 1 + 4 * 2 bytes: the next does not fit
    EXPECT_EQ(source->read(), 4);
    std::string rest;
    while (!queue.empty()) rest += queue.takeBlock();
    EXPECT_EQ(rest.substr(0, 6), "t4t5t6");
    EXPECT_EQ(rest.substr(rest.size() - 5), "t999z");
    EXPECT_EQ(queue.memoryBytes(), 0u);

    // A source that has run dry before its turn leaves no entry and no empty block behind.
    queue.push(std::make_shared<CountingSource>(0));
    EXPECT_EQ(queue.frontBytes(), 0u);
    EXPECT_TRUE(queue.empty());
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
