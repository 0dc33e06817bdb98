// The test world's scenarios for the table invariant: every client's tables of online users,
// rooms and members (and its role, host and media wiring) equal the server's truth after every
// step of scripted paths through the meeting life cycle and of long random sequences of what
// users can do. Written once for any kind of test-world client (the client model here, the
// real client core beside the client's tests).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/tests/world.h"

namespace jov::server::testing {

// Scripts write names in UTF-8, but clients and the server's store work in GBK, the same
// conversion World::addAccount applies to account names.
inline std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

// Account k gets kNames[k % 10], so with the twelve users of the random sequences 10011 and 10012
// share names with 10001 and 10002.
inline constexpr const char* kNames[] = {"张伟", "王芳", "李娜", "刘洋", "陈静",
                                         "杨帆", "赵磊", "黄敏", "周杰", "吴霞"};
// makeWorld and randomAction both map index k to kFirst + k, so account creation and the random
// choice of user must stay on the same base.
inline constexpr UserId kFirst = 10001;

// Builds a fresh world with `accounts` consecutive accounts whose factory creates one Client per
// logged-in user; the constructor argument is chosen at compile time from what Client accepts.
template <typename Client>
std::unique_ptr<World> makeWorld(int accounts) {
    auto world = std::make_unique<World>([](UserId id) -> std::unique_ptr<WorldClient> {
        // The client model knows its user by the padded ID, the client core by the number.
        if constexpr (std::is_constructible_v<Client, UserId>) {
            return std::make_unique<Client>(id);
        } else {
            // paddedId right-justifies the decimal ID in 8 characters, so 10001 becomes three pad
            // characters followed by "10001".
            return std::make_unique<Client>(paddedId(id));
        }
    });
    for (int k = 0; k < accounts; ++k)
        world->addAccount(kFirst + static_cast<UserId>(k), kNames[k % 10]);
    return world;
}

// The index in the client's room table of the room hosted by `host`.
inline size_t roomOf(const WorldClient& c, UserId host) {
    // The client table holds the plain decimal ID, hence the comparison with std::to_string; when
    // no row matches, the result is rooms.size(), one past the last index.
    const auto rooms = c.tables().rooms;
    for (size_t k = 0; k < rooms.size(); ++k) {
        if (rooms[k].hostId == std::to_string(host)) return k;
    }
    return rooms.size();
}

template <typename Client>
struct Step {
    // Label printed with any failure that follows this step.
    const char* what;
    std::function<bool(World&)> run;  // false: the action was not possible (a broken script)
};

// ASSERT_TRUE returns from this function, so an impossible step ends the script; mismatches only
// add failures, so every mismatch after a step is listed and later steps still run.
template <typename Client>
void runScript(World& world, const std::vector<Step<Client>>& steps) {
    for (const auto& step : steps) {
        ASSERT_TRUE(step.run(world)) << "step not possible: " << step.what;
        for (const auto& mismatch : world.mismatches()) {
            ADD_FAILURE() << "after '" << step.what << "': " << mismatch;
        }
    }
}

// Shorthands for the scripts. A, B, ... are 10001, 10002, ...
constexpr UserId A = 10001, B = 10002, C = 10003, D = 10004, E = 10005, F = 10006;

// Each factory captures its arguments by value, because the lambdas run after the factory returns;
// each returns whether the action could be done.
template <typename Client>
struct Steps {
    using S = Step<Client>;
    static S login(UserId u) {
        // logIn already pumps the exchange, so the open window here means the login completed.
        return {"login", [u](World& w) { return w.logIn(u).tables().windowOpen; }};
    }
    static S create(UserId u, const char* name) {
        return {"create", [u, name](World& w) {
                    // Besides the action being possible, the creator must end with role '2', which
                    // World::mismatches treats as host.
                    return w.act(u, [&](Client& c) { return c.create(G(name), G("简介")); }) &&
                           w.client(u).tables().role == '2';
                }};
    }
    // `u` applies to the room of `host`, who accepts or refuses.
    static S application(UserId u, UserId host, bool accept = true) {
        return {"apply and answer", [u, host, accept](World& w) {
                    // The applicant picks the room by its host in his own room table.
                    if (!w.act(u, [&](Client& c) { return c.apply(roomOf(c, host)); }))
                        return false;
                    // The host answers the last entry of his queue and the step fails if the queue
                    // is empty.
                    const size_t pending = w.client<Client>(host).answerableApplications();
                    return pending > 0 && w.act(host, [&](Client& c) {
                        return c.answerApplication(pending - 1, accept);
                    });
                }};
    }
    // `host` invites `u`, who accepts (43, 61, 62 or 63 as his client decides).
    static S invitation(UserId u, UserId host, size_t chosenMember = 1) {
        return {"invite and accept", [u, host, chosenMember](World& w) {
                    // A single ID is invited; the invitee then accepts the last invitation in his
                    // queue with `chosenMember`.
                    if (!w.act(host, [&](Client& c) { return c.invite({std::to_string(u)}); })) {
                        return false;
                    }
                    const size_t pending = w.client<Client>(u).answerableInvitations();
                    return pending > 0 && w.act(u, [&](Client& c) {
                        return c.acceptInvitation(pending - 1, chosenMember);
                    });
                }};
    }
    static S candidate(UserId host, UserId member) {
        return {"name candidate", [host, member](World& w) {
                    return w.act(host, [&](Client& c) {
                        // The member index is looked up in the host's own member table.
                        return c.nameCandidate(c.memberIndexOf(std::to_string(member)));
                    });
                }};
    }
    static S leave(UserId u) {
        return {"leave",
                [u](World& w) { return w.act(u, [](Client& c) { return c.leaveMeeting(); }); }};
    }
    static S sendOut(UserId host, UserId member) {
        return {"send out", [host, member](World& w) {
                    return w.act(host, [&](Client& c) {
                        return c.sendOut(c.memberIndexOf(std::to_string(member)));
                    });
                }};
    }
    static S drop(UserId u) {
        return {"disconnect", [u](World& w) {
                    // clients_.at in World::disconnect throws for a user who is not connected;
                    // otherwise the step always succeeds.
                    w.disconnect(u);
                    return true;
                }};
    }
};

template <typename Client>
struct Script {
    const char* name;
    // Must cover the highest of A to F the steps use, since accounts start at kFirst.
    int accounts;
    std::vector<Step<Client>> steps;
};

template <typename Client>
std::vector<Script<Client>> scripts() {
    using S = Steps<Client>;
    return {
        {"create, apply, accept, refuse",
         4,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::create(A, "周会"),
          S::application(B, A), S::application(C, A, false), S::application(C, A)}},
        {"apply from inside another meeting, as member, host alone and host with members",
         6,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::login(E), S::login(F),
          S::create(A, "甲"), S::create(B, "乙"), S::application(C, A), S::application(C, B),
          S::create(D, "丁"), S::application(D, B), S::application(E, A), S::application(A, B)}},
        {"invitation from no meeting, as member (61), as host alone (63)",
         5,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::login(E), S::create(A, "甲"),
          S::create(B, "乙"), S::invitation(C, A), S::invitation(C, B), S::create(D, "丁"),
          S::invitation(D, A)}},
        {"invitation to a host with members: candidate set, choose-host dialog (62)",
         6,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::login(E), S::login(F),
          S::create(A, "甲"), S::create(B, "乙"), S::application(C, B), S::application(D, B),
          S::candidate(B, D), S::invitation(B, A), S::create(E, "戊"), S::application(F, E),
          S::invitation(E, A, 1)}},
        {"send out, leave as member, host alone, host with candidate",
         4,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::create(A, "甲"),
          S::application(B, A), S::application(C, A), S::sendOut(A, B), S::leave(C),
          S::application(B, A), S::application(C, A), S::candidate(A, C), S::leave(A), S::leave(B),
          S::leave(C)}},
        {"a member, a host alone and a host with members disconnect",
         5,
         {S::login(A), S::login(B), S::login(C), S::login(D), S::login(E), S::create(A, "甲"),
          S::application(B, A), S::application(C, A), S::drop(B), S::create(D, "丁"), S::drop(D),
          S::candidate(A, C), S::drop(A), S::login(B), S::login(D), S::application(B, C),
          S::drop(C)}},
        {"late comers see meetings built before their window",
         4,
         {S::login(A), S::login(B), S::create(A, "甲"), S::application(B, A), S::login(C),
          S::application(C, A), S::login(D)}},
    };
}

template <typename Client>
void runScripts() {
    // Each script runs in its own world, which lives until runScript returns; SCOPED_TRACE adds
    // the script's name to every failure inside.
    for (const auto& script : scripts<Client>()) {
        SCOPED_TRACE(script.name);
        runScript(*makeWorld<Client>(script.accounts), script.steps);
    }
}

// What a user can do at one moment, picked at random. Returns a description.
template <typename Client>
std::string randomAction(World& world, std::mt19937& rng, int users) {
    // The user is one of the `users` accounts from kFirst on, chosen as rng() % users.
    const UserId u = kFirst + static_cast<UserId>(rng() % static_cast<unsigned>(users));
    // The max with 1 keeps pick(0) at 0 instead of dividing by zero, so actions on empty tables
    // still get index 0.
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
    const std::string who = std::to_string(u) + " ";
    // An offline user's only action is to log in, which makes early steps mostly logins.
    if (!world.online(u)) {
        world.logIn(u);
        return who + "logs in";
    }
    Client& c = world.client<Client>(u);
    // A copy taken before acting, so every index below comes from the tables the user saw at that
    // moment.
    const ClientTables t = c.tables();
    // Requests waiting in the queue dialogs are answered first, most of the time.
    if (c.answerableApplications() > 0 && rng() % 3 != 0) {
        const size_t index = pick(c.answerableApplications());
        // Accepts three times in four.
        const bool accept = rng() % 4 != 0;
        // Whether the action was possible is ignored here: random actions may be refused, and only
        // the invariant afterwards is checked.
        world.act(u, [&](Client& m) { return m.answerApplication(index, accept); });
        return who + (accept ? "accepts" : "refuses") + " application " + std::to_string(index);
    }
    if (c.answerableInvitations() > 0 && rng() % 3 != 0) {
        const size_t index = pick(c.answerableInvitations());
        // One invitation in four is refused.
        if (rng() % 4 == 0) {
            world.act(u, [&](Client& m) { return m.refuseInvitation(index); });
            return who + "refuses invitation " + std::to_string(index);
        }
        // The index is drawn from the user's own member table, or 0 when it is empty.
        const size_t chosen = pick(t.members.size());
        world.act(u, [&](Client& m) { return m.acceptInvitation(index, chosen); });
        return who + "accepts invitation " + std::to_string(index);
    }
    // Out of 16: create 2, apply 4, invite 3, send out 1, name candidate 2, chat 1; case 13
    // disconnects one time in three and otherwise falls through, so leaving takes 15 and 16 plus
    // two thirds of 13.
    switch (rng() % 16) {
        case 0:
        case 1: {
            // Only six room names are drawn, so duplicate names occur; rooms are compared as a
            // multiset for that reason.
            const std::string name = "会" + std::to_string(rng() % 6);
            world.act(u, [&](Client& m) { return m.create(G(name), G("简介")); });
            return who + "creates " + name;
        }
        case 2:
        case 3:
        case 4:
        case 5: {
            const size_t room = pick(t.rooms.size());
            world.act(u, [&](Client& m) { return m.apply(room); });
            return who + "applies to room " + std::to_string(room);
        }
        case 6:
        case 7:
        case 8: {
            std::vector<std::string> ids;
            const size_t count = 1 + pick(3);
            // IDs are drawn with repetition from the online table, so a list can repeat an ID or
            // include the inviter.
            for (size_t k = 0; k < count && !t.online.empty(); ++k) {
                ids.push_back(t.online[pick(t.online.size())].id);
            }
            // In one invite out of three, the sent invitations are expired first.
            const bool expire = rng() % 3 == 0;
            world.act(u, [&](Client& m) {
                if (expire) m.expireSentInvitations();
                return m.invite(ids);
            });
            return who + "invites " + std::to_string(ids.size());
        }
        case 9: {
            const size_t index = pick(t.members.size());
            world.act(u, [&](Client& m) { return m.sendOut(index); });
            return who + "sends out member " + std::to_string(index);
        }
        case 10:
        case 11: {
            const size_t index = pick(t.members.size());
            world.act(u, [&](Client& m) { return m.nameCandidate(index); });
            return who + "names candidate " + std::to_string(index);
        }
        case 12:
            world.act(u, [](Client& m) { return m.chatToAll(G("大家好")); });
            return who + "chats";
        case 13:
            if (rng() % 3 == 0) {
                world.disconnect(u);
                return who + "disconnects";
            }
            // Reached when case 13 does not disconnect.
            [[fallthrough]];
        default:
            world.act(u, [](Client& m) { return m.leaveMeeting(); });
            return who + "leaves";
    }
}

// Seeds run from 1 to `seeds`, and each gets a fresh world of twelve users, so a failing seed
// replays the same sequence; the test uses 40 seeds of 400 steps.
template <typename Client>
void runRandomSequences(unsigned seeds, int steps) {
    constexpr int kUsers = 12;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        auto holder = makeWorld<Client>(kUsers);
        World& world = *holder;
        std::mt19937 rng(seed);
        std::vector<std::string> history;
        for (int step = 0; step < steps; ++step) {
            history.push_back(randomAction<Client>(world, rng, kUsers));
            const auto mismatches = world.mismatches();
            // The whole history up to this step is printed so the sequence can be followed.
            if (!mismatches.empty()) {
                std::string trail;
                for (const auto& line : history) trail += "  " + line + "\n";
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << mismatches.front()
                              << "\n"
                              << mismatches.size() << " mismatches after:\n"
                              << trail;
                // Stops this seed at its first mismatch, since later steps would build on a broken
                // state; the next seed still runs.
                break;
            }
        }
    }
}

}  // namespace jov::server::testing
