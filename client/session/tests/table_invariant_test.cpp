// The real client core in the server's test world: its tables, role, host and media wiring equal
// the server's truth after every step of the scripted paths and the random sequences.
#include <gtest/gtest.h>

#include "client/session/tests/core_client.h"
#include "server/tests/table_scenarios.h"

namespace jov::server::testing {
namespace {

TEST(TableInvariant, ScriptedPathsWithTheClientCore) {
    runScripts<CoreClient>();
}

TEST(TableInvariant, RoomListsLongerThanOneBlockReachLateComers) {
    auto holder = makeWorld<CoreClient>(120);
    World& world = *holder;
    for (UserId u = kFirst; u < kFirst + 119; ++u) {
        world.logIn(u);
        ASSERT_TRUE(world.act(
            u, [&](CoreClient& c) { return c.create(G("会议" + std::to_string(u)), G("简介")); }));
    }
    const ClientTables late = world.logIn(kFirst + 119).tables();
    EXPECT_EQ(late.online.size(), 120u);
    EXPECT_EQ(late.rooms.size(), 119u);
    for (const auto& mismatch : world.mismatches()) ADD_FAILURE() << mismatch;
}

TEST(TableInvariant, RandomSequencesWithTheClientCore) {
    runRandomSequences<CoreClient>(40, 400);
}

}  // namespace
}  // namespace jov::server::testing
