// Fuzz target: arbitrary received blocks dispatched on a populated client (a host with members,
// wired media, rooms, online users, queued applications and invitations). Checks that nothing
// crashes or reads out of bounds and that no table grows beyond what the block could add.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/testing/recording_outside.h"

namespace {

using jov::client::testing::CoreFixture;

void populate(CoreFixture& f) {
    f.openWindow();
    f.becomeHost({{"10007", "Li"}, {"10009", "Zhang"}});
    f.dispatch(
        "87 2/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200"
        "/   10009/    192.168.1.9/    6102/ 2/    6110/    7100/    7200");
    f.dispatch("33/   10021/      Zhou/2024-05-01/  12:30:05/  4/join");
    f.dispatch(
        "43/   10022/       Sun/2024-05-01/  12:30:05/                        Review/"
        "  5/intro");
    f.view.onlineUserChecks = {0, 2};
    f.dialogs.applications.selection = 0;
    f.dialogs.invitations.selection = 0;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CoreFixture f;
    populate(f);
    const auto& tables = f.core.tables();
    const size_t users = tables.onlineUsers.size();
    const size_t rooms = tables.rooms.size();
    const size_t members = tables.members.size();
    const size_t notices = f.core.unreadNotices().size();
    check(members == 3 && f.core.media().wiredIds().size() == 2);  // the state is populated

    f.core.DispatchServerText(std::string_view(reinterpret_cast<const char*>(data), size));

    // Every row a block adds costs it at least two bytes.
    check(tables.onlineUsers.size() <= users + size / 2);
    check(tables.rooms.size() <= rooms + size / 2);
    check(tables.members.size() <= members + size / 2);
    check(f.core.unreadNotices().size() <= notices + size / 2);
    check(f.core.applications().records().size() <= 50);
    check(f.core.invitations().records().size() <= 50);
    check(f.core.sentInvitations().entries().size() <= 50);
    check(f.core.media().wiredIds().size() <= tables.members.size() + 1 + size / 64);
    check(f.core.media().videoWindows().size() <= f.core.media().wiredIds().size() + size / 64);
    // The core must stay usable: a button and a tick after any block.
    f.core.onTimer(jov::client::TimerId::ApplicationQueue);
    f.core.sendChat("hi", std::vector<std::string>{"   10007"});
    return 0;
}
