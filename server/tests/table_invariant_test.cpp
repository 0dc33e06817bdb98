// Every client's tables of online users, rooms and members (and its role, host and media
// wiring) equal the server's truth after every step: scripted paths through the meeting life
// cycle, then long random sequences of what users can do.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/tests/world.h"

namespace jov::server::testing {
namespace {

std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

const char* const kNames[] = {"张伟", "王芳", "李娜", "刘洋", "陈静",
                              "杨帆", "赵磊", "黄敏", "周杰", "吴霞"};
constexpr UserId kFirst = 10001;

void addAccounts(World& world, int count) {
    for (int k = 0; k < count; ++k) world.addAccount(kFirst + static_cast<UserId>(k), kNames[k % 10]);
}

// The index in `c`'s room table of the room hosted by `host`.
size_t roomOf(const ModelClient& c, UserId host) {
    for (size_t k = 0; k < c.rooms().size(); ++k) {
        if (text::trimSpaces(c.rooms()[k].hostId) == std::to_string(host)) return k;
    }
    return c.rooms().size();
}

size_t memberIndex(const ModelClient& c, UserId id) {
    const auto view = c.memberView();
    for (size_t k = 0; k < view.size(); ++k) {
        if (text::trimSpaces(view[k].id) == std::to_string(id)) return k;
    }
    return view.size();
}

struct Step {
    const char* what;
    std::function<bool(World&)> run;  // false: the action was not possible (a broken script)
};

// Runs the steps and checks the invariant after each.
void runScript(World& world, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        ASSERT_TRUE(step.run(world)) << "step not possible: " << step.what;
        for (const auto& mismatch : world.mismatches()) {
            ADD_FAILURE() << "after '" << step.what << "': " << mismatch;
        }
    }
}

// Shorthands for the scripts. A, B, ... are 10001, 10002, ...
constexpr UserId A = 10001, B = 10002, C = 10003, D = 10004, E = 10005, F = 10006;

Step login(UserId u) {
    return {"login", [u](World& w) { return w.logIn(u).windowOpen(); }};
}
Step create(UserId u, const char* name) {
    return {"create", [u, name](World& w) {
                return w.act(u, [&](ModelClient& c) { return c.create(G(name), G("简介")); }) &&
                       w.client(u).role() == '2';
            }};
}
// `u` applies to the room of `host`, who accepts.
Step joinByApplication(UserId u, UserId host) {
    return {"apply and accept", [u, host](World& w) {
                if (!w.act(u, [&](ModelClient& c) { return c.apply(roomOf(c, host)); })) {
                    return false;
                }
                const size_t pending = w.client(host).applications().size();
                return pending > 0 && w.act(host, [&](ModelClient& c) {
                           return c.answerApplication(pending - 1, true);
                       });
            }};
}
Step refuseApplication(UserId u, UserId host) {
    return {"apply and refuse", [u, host](World& w) {
                w.act(u, [&](ModelClient& c) { return c.apply(roomOf(c, host)); });
                const size_t pending = w.client(host).applications().size();
                return pending > 0 && w.act(host, [&](ModelClient& c) {
                           return c.answerApplication(pending - 1, false);
                       });
            }};
}
// `host` invites `u`, who accepts (43, 61, 62 or 63 as his client decides).
Step joinByInvitation(UserId u, UserId host, size_t chosenMember = 1) {
    return {"invite and accept", [u, host, chosenMember](World& w) {
                if (!w.act(host, [&](ModelClient& c) {
                        return c.invite({std::to_string(u)});
                    })) {
                    return false;
                }
                const size_t pending = w.client(u).invitations().size();
                return pending > 0 && w.act(u, [&](ModelClient& c) {
                           return c.acceptInvitation(pending - 1, chosenMember);
                       });
            }};
}
Step candidate(UserId host, UserId member) {
    return {"name candidate", [host, member](World& w) {
                return w.act(host, [&](ModelClient& c) {
                    return c.nameCandidate(memberIndex(c, member));
                });
            }};
}
Step leave(UserId u) {
    return {"leave", [u](World& w) { return w.act(u, [](ModelClient& c) { return c.leaveMeeting(); }); }};
}
Step sendOut(UserId host, UserId member) {
    return {"send out", [host, member](World& w) {
                return w.act(host, [&](ModelClient& c) { return c.sendOut(memberIndex(c, member)); });
            }};
}
Step drop(UserId u) {
    return {"disconnect", [u](World& w) {
                w.disconnect(u);
                return true;
            }};
}

struct Script {
    const char* name;
    int accounts;
    std::vector<Step> steps;
};

TEST(TableInvariant, ScriptedPathsKeepEveryClientEqualToTheTruth) {
    const Script scripts[] = {
        {"create, apply, accept, refuse", 4,
         {login(A), login(B), login(C), login(D), create(A, "周会"), joinByApplication(B, A),
          refuseApplication(C, A), joinByApplication(C, A)}},
        {"apply from inside another meeting, as member, host alone and host with members", 6,
         {login(A), login(B), login(C), login(D), login(E), login(F), create(A, "甲"),
          create(B, "乙"), joinByApplication(C, A), joinByApplication(C, B),
          create(D, "丁"), joinByApplication(D, B), joinByApplication(E, A),
          joinByApplication(A, B)}},
        {"invitation from no meeting, as member (61), as host alone (63)", 5,
         {login(A), login(B), login(C), login(D), login(E), create(A, "甲"), create(B, "乙"),
          joinByInvitation(C, A), joinByInvitation(C, B), create(D, "丁"),
          joinByInvitation(D, A)}},
        {"invitation to a host with members: candidate set, choose-host dialog (62)", 6,
         {login(A), login(B), login(C), login(D), login(E), login(F), create(A, "甲"),
          create(B, "乙"), joinByApplication(C, B), joinByApplication(D, B), candidate(B, D),
          joinByInvitation(B, A), create(E, "戊"), joinByApplication(F, E),
          joinByInvitation(E, A, 1)}},
        {"send out, leave as member, host alone, host with candidate", 4,
         {login(A), login(B), login(C), login(D), create(A, "甲"), joinByApplication(B, A),
          joinByApplication(C, A), sendOut(A, B), leave(C), joinByApplication(B, A),
          joinByApplication(C, A), candidate(A, C), leave(A), leave(B), leave(C)}},
        {"a member, a host alone and a host with members disconnect", 5,
         {login(A), login(B), login(C), login(D), login(E), create(A, "甲"),
          joinByApplication(B, A), joinByApplication(C, A), drop(B), create(D, "丁"), drop(D),
          candidate(A, C), drop(A), login(B), login(D), joinByApplication(B, C), drop(C)}},
        {"late comers see meetings built before their window", 4,
         {login(A), login(B), create(A, "甲"), joinByApplication(B, A), login(C),
          joinByApplication(C, A), login(D)}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        World world;
        addAccounts(world, script.accounts);
        runScript(world, script.steps);
    }
}

TEST(TableInvariant, RoomListsLongerThanOneBlockReachLateComers) {
    World world;
    addAccounts(world, 120);
    for (UserId u = kFirst; u < kFirst + 119; ++u) {
        world.logIn(u);
        ASSERT_TRUE(world.act(u, [&](ModelClient& c) {
            return c.create(G("会议" + std::to_string(u)), G("简介"));
        }));
    }
    const ModelClient& late = world.logIn(kFirst + 119);
    EXPECT_EQ(late.online().size(), 120u);
    EXPECT_EQ(late.rooms().size(), 119u);
    for (const auto& mismatch : world.mismatches()) ADD_FAILURE() << mismatch;
}

// What a user can do at one moment, picked at random. Returns a description.
std::string randomAction(World& world, std::mt19937& rng, int users) {
    const UserId u = kFirst + static_cast<UserId>(rng() % static_cast<unsigned>(users));
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
    const std::string who = std::to_string(u) + " ";
    if (!world.online(u)) {
        world.logIn(u);
        return who + "logs in";
    }
    ModelClient& c = world.client(u);
    // Requests waiting in the queue dialogs are answered first, most of the time.
    if (!c.applications().empty() && rng() % 3 != 0) {
        const size_t index = pick(c.applications().size());
        const bool accept = rng() % 4 != 0;
        world.act(u, [&](ModelClient& m) { return m.answerApplication(index, accept); });
        return who + (accept ? "accepts" : "refuses") + " application " + std::to_string(index);
    }
    if (!c.invitations().empty() && rng() % 3 != 0) {
        const size_t index = pick(c.invitations().size());
        if (rng() % 4 == 0) {
            world.act(u, [&](ModelClient& m) { return m.refuseInvitation(index); });
            return who + "refuses invitation " + std::to_string(index);
        }
        const size_t chosen = pick(c.memberTable().size());
        world.act(u, [&](ModelClient& m) { return m.acceptInvitation(index, chosen); });
        return who + "accepts invitation " + std::to_string(index);
    }
    switch (rng() % 16) {
        case 0:
        case 1: {
            const std::string name = "会" + std::to_string(rng() % 6);
            world.act(u, [&](ModelClient& m) { return m.create(G(name), G("简介")); });
            return who + "creates " + name;
        }
        case 2:
        case 3:
        case 4:
        case 5: {
            const size_t room = pick(c.rooms().size());
            world.act(u, [&](ModelClient& m) { return m.apply(room); });
            return who + "applies to room " + std::to_string(room);
        }
        case 6:
        case 7:
        case 8: {
            std::vector<std::string> ids;
            const size_t count = 1 + pick(3);
            for (size_t k = 0; k < count && !c.online().empty(); ++k) {
                ids.push_back(c.online()[pick(c.online().size())].id);
            }
            world.act(u, [&](ModelClient& m) {
                if (rng() % 3 == 0) m.expireSentInvitations();
                return m.invite(ids);
            });
            return who + "invites " + std::to_string(ids.size());
        }
        case 9: {
            const size_t index = pick(c.memberView().size());
            world.act(u, [&](ModelClient& m) { return m.sendOut(index); });
            return who + "sends out member " + std::to_string(index);
        }
        case 10:
        case 11: {
            const size_t index = pick(c.memberView().size());
            world.act(u, [&](ModelClient& m) { return m.nameCandidate(index); });
            return who + "names candidate " + std::to_string(index);
        }
        case 12:
            world.act(u, [](ModelClient& m) { return m.chatToAll(G("大家好")); });
            return who + "chats";
        case 13:
            if (rng() % 3 == 0) {
                world.disconnect(u);
                return who + "disconnects";
            }
            [[fallthrough]];
        default:
            world.act(u, [](ModelClient& m) { return m.leaveMeeting(); });
            return who + "leaves";
    }
}

TEST(TableInvariant, RandomSequencesKeepEveryClientEqualToTheTruth) {
    constexpr int kUsers = 12;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        World world;
        addAccounts(world, kUsers);
        std::mt19937 rng(seed);
        std::vector<std::string> history;
        for (int step = 0; step < 400; ++step) {
            history.push_back(randomAction(world, rng, kUsers));
            const auto mismatches = world.mismatches();
            if (!mismatches.empty()) {
                std::string trail;
                for (const auto& line : history) trail += "  " + line + "\n";
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << mismatches.front()
                              << "\n" << mismatches.size() << " mismatches after:\n" << trail;
                break;
            }
        }
    }
}

}  // namespace
}  // namespace jov::server::testing
