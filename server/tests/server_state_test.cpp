// The server's answers, command by command and recipient by recipient, for the paths of the
// meeting life cycle, the lists, stored messages, chat, media endpoints and bad input.
#include "server/server_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "client/session/protocol/protocol.h"
#include "platform/text/gbk.h"
#include "server/password_hash.h"
#include "server/tests/fake_clock.h"

namespace jov::server::testing {
namespace {

namespace proto = jov::protocol;
using Sent = std::map<UserId, std::vector<std::string>>;

// Tests compare raw bytes, so any non-ASCII text in an expected line must first be converted from
// UTF-8 to GBK here to match what the server sends.
std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

// Each account's password is "pw" followed by its decimal ID. For example, A's is "pw10001". The
// constructor builds these passwords, and enter logs in with them.
constexpr UserId A = 10001, B = 10002, C = 10003, D = 10004, E = 10005;
const std::map<UserId, const char*> kNames = {
    {A, "Zhang"}, {B, "Wang"}, {C, "Li"}, {D, "Liu"}, {E, "Chen"}};

// A server state with the five accounts above; each user has one session whose number is his
// ID.
class Bench {
  public:
    // Hashing is started before any account is added, because each addAccount takes a hash made by
    // hashPassword. The Fast cost keeps the setup of every Bench short.
    Bench() {
        startPasswordHashing();
        for (const auto& [id, name] : kNames) {
            store.addAccount({id, name, hashPassword("pw" + std::to_string(id), HashCost::Fast)});
        }
    }

    // The command goes through its wire bytes, the splitter and the parser before it reaches
    // handle. Every test therefore also checks that the builder's output reads back as exactly one
    // frame and one request. The EXPECTs name the failing command by its text.
    Sent send(UserId from, const proto::ClientCommand& command) {
        const std::string bytes = command.wireBytes();
        const auto split = proto::splitClientCommands(bytes);
        EXPECT_EQ(split.frames.size(), 1u) << command.text;
        const auto request = proto::parseClientCommand(split.frames.at(0).bytes);
        EXPECT_TRUE(request.has_value()) << command.text;
        return grouped(state.handle(from, *request));
    }
    // Recipients become map keys, and each recipient's lines keep the order the deliveries came
    // in. A plain delivery adds its own text, while one with a source is drained on the spot.
    static Sent grouped(const Deliveries& deliveries) {
        Sent out;
        for (const auto& d : deliveries) {
            auto& lines = out[static_cast<UserId>(d.to)];
            if (!d.source) {
                lines.push_back(d.text());
                continue;
            }
            // A list's tail, read now as a connection would read it.
            for (const std::string* next; (next = d.source->peek()) != nullptr;) {
                lines.push_back(*next);
                d.source->advance();
            }
        }
        return out;
    }
    // Connects and logs in; a ready user has asked for both lists, as his window does.
    void enter(UserId user, bool ready = true) {
        state.open(user, "127.0.0.1");
        send(user, proto::login(static_cast<int32_t>(user), "pw" + std::to_string(user), ""));
        if (ready) {
            send(user, proto::requestOnlineUsers());
            send(user, proto::requestRooms());
        }
    }
    // The creator name passed is the host's own entry in kNames, and the introduction is always
    // "intro".
    void create(UserId host, const char* name) {
        send(host, proto::createMeeting(kNames.at(host), name, "intro"));
    }
    // Applies and is accepted; his client then asks for the member list, as it does on 31.
    void joinByApplication(UserId user, UserId host, bool asksForMembers = true) {
        send(user,
             proto::applyToJoin(std::to_string(host), std::to_string(user), kNames.at(user), "hi"));
        send(host, proto::acceptApplication(std::to_string(user), kNames.at(user)));
        if (asksForMembers) send(user, proto::requestMemberList(std::to_string(host)));
    }
    void invite(UserId host, UserId user) {
        const std::vector<std::string> ids{std::to_string(user)};
        send(host, proto::invite(ids));
    }
    // Announces the 16 sockets of `user`: socket s on port (user - 10000) * 100 + s.
    Sent announceAll(UserId user) {
        Deliveries out;
        for (int s = 0; s < 16; ++s) {
            for (auto& d : state.announce({std::to_string(user), s}, "127.0.0.1",
                                          static_cast<uint16_t>(user - 10000) * 100 + s)) {
                out.push_back(d);
            }
        }
        return grouped(out);
    }

    // Members are constructed in declaration order, so clock, store and logs exist before state
    // takes references to them. Moving state above them would hand it unbuilt objects.
    FakeClock clock;
    AccountStore store{":memory:"};
    // Every line the state logs is kept here. Tests check these lines for leaked passwords and
    // count the incomplete-endpoints notice.
    std::vector<std::string> logs;
    ServerState state{store, clock, [this](const std::string& line) { logs.push_back(line); },
                      ServerState::Settings{}};
};

// TEST_F bodies can call enter, send and the other helpers directly. The table-driven tests
// instead build a fresh Bench for each case.
class ServerStateTest : public ::testing::Test, public Bench {};

// This is the 31 that B receives when accepted by application in the join cases, with both the ID
// and name fields blank. When B hosted a meeting with D, the same command carries D's ID and name
// instead.
const std::string kBlankSuccessor = "31/        /          ";

// Session 99 logs in as C and gets 11 with C's name and 0. A, who is ready, is told of C; B, who
// is not ready, is not. A second login of the same account on session 98 gets 13. Each bad login
// on 98 gets 12: a wrong password, an unknown ID, or ID 0 with an empty password.
TEST_F(ServerStateTest, LoginAnswersAndPresence) {
    enter(A);
    enter(B, false);  // logged in, window not open yet: no presence updates
    state.open(99, "127.0.0.1");
    EXPECT_EQ(grouped(state.handle(99, proto::LoginRequest{10003, "pw10003", "", "v1.1"})),
              (Sent{{99, {"11/        Li/ 0"}}, {A, {"99/   10003/        Li"}}}));
    state.open(98, "127.0.0.1");
    EXPECT_EQ(grouped(state.handle(98, proto::LoginRequest{10003, "pw10003", "", "v1.1"})),
              (Sent{{98, {"13"}}}));
    for (const auto& wrong : {proto::LoginRequest{10004, "nope", "", "v1.1"},
                              proto::LoginRequest{77777, "pw77777", "", "v1.1"},
                              proto::LoginRequest{0, "", "", "v1.1"}}) {
        EXPECT_EQ(grouped(state.handle(98, wrong)), (Sent{{98, {"12"}}}));
    }
    // The online list holds everyone logged in, the asker too, in login order.
    EXPECT_EQ(
        send(B, proto::requestOnlineUsers()),
        (Sent{{B, {"21 3/   10001     Zhang6552/   10002      Wang6552/   10003        Li6552"}}}));
    EXPECT_EQ(send(B, proto::requestRooms()), (Sent{{B, {"22 0"}}}));
    // Every test password starts with "pw1000", so no log line may contain it.
    for (const auto& line : logs) EXPECT_EQ(line.find("pw1000"), std::string::npos) << line;
}

// 150 users log in, and the first 100 of them each create a room. The online list returns a 21
// block counting 99 users of 23 bytes each after a 4-byte header. The remaining 51 users, 20100 to
// 20150, follow as single 99 commands. The room list puts 92 rooms in its 22 block, under 5000
// bytes, and sends the other 8 as single 276 commands starting at 20093.
TEST_F(ServerStateTest, ListsLongerThanOneBlockContinueAsSingleCommands) {
    for (UserId id = 20001; id <= 20150; ++id) {
        store.addAccount({id, "u" + std::to_string(id), hashPassword("pw", HashCost::Fast)});
        state.open(id, "127.0.0.1");
        state.handle(id, proto::LoginRequest{static_cast<int32_t>(id), "pw", "", "v1.1"});
        // Only IDs up to 20100 create a meeting, giving exactly 100 rooms. The command is built as
        // text and parsed, so the builder and parser are exercised here too.
        if (id <= 20100)
            state.handle(id, proto::parseClientCommand(
                                 proto::createMeeting("x", "room" + std::to_string(id), "i").text)
                                 .value());
    }
    const Sent users = grouped(state.handle(20150, proto::OnlineUsersRequest{1}));
    const auto& u = users.at(20150);
    ASSERT_EQ(u.size(), 1u + 51u);
    EXPECT_EQ(u[0].substr(0, 4), "2199");
    EXPECT_EQ(u[0].size(), 4u + 23u * 99u);
    EXPECT_EQ(u[1], "99/   20100/    u20100");
    EXPECT_EQ(u.back(), "99/   20150/    u20150");

    const Sent rooms = grouped(state.handle(20150, proto::RoomsRequest{1}));
    const auto& r = rooms.at(20150);
    ASSERT_EQ(r.size(), 1u + 8u);
    EXPECT_EQ(r[0].substr(0, 4), "2292");
    EXPECT_LT(r[0].size(), 5000u);
    EXPECT_EQ(r[1], "276/   20093/    u20093/  9/room20093");
}

// Users 20001 to 20150 log in. The list asked for by 20150 is a 21 block plus one delivery whose
// source yields the other 51 lines later.
TEST_F(ServerStateTest, AnOnlineListsTailIsReadFromWhoIsOnlineWhenItsTurnComes) {
    for (UserId id = 20001; id <= 20151; ++id) {
        store.addAccount({id, "u" + std::to_string(id), hashPassword("pw", HashCost::Fast)});
    }
    const auto logIn = [&](UserId id) {
        state.open(id, "127.0.0.1");
        return state.handle(id, proto::LoginRequest{static_cast<int32_t>(id), "pw", "", "v1.1"});
    };
    for (UserId id = 20001; id <= 20150; ++id) logIn(id);
    const Deliveries list = state.handle(20150, proto::OnlineUsersRequest{1});
    ASSERT_EQ(list.size(), 2u);  // the first 99 in the 21, the other 51 as one tail
    ASSERT_TRUE(list[1].source);

    // Before the tail is read, one user in it leaves and another logs in: he is told both
    // as they happen, and the tail lists neither, so nobody is listed twice or left behind.
    EXPECT_EQ(grouped(state.close(20120)).at(20150), std::vector<std::string>{"98/   20120"});
    EXPECT_EQ(grouped(logIn(20151)).at(20150), std::vector<std::string>{"99/   20151/    u20151"});
    // Draining the tail only now means it reflects who is online at this moment. 20120, who left,
    // is dropped, and 20151, who was announced directly, is not added. That leaves 51 - 1 = 50
    // lines.
    const auto tail = grouped({list[1]}).at(20150);
    ASSERT_EQ(tail.size(), 50u);
    EXPECT_EQ(tail.front(), "99/   20100/    u20100");
    EXPECT_EQ(std::count(tail.begin(), tail.end(), "99/   20120/    u20120"), 0);
    EXPECT_EQ(tail.back(), "99/   20150/    u20150");
}

// The creator gets 150, and only ready users outside the meeting get the new room as 276. C,
// logged in but not ready, gets nothing.
TEST_F(ServerStateTest, CreatingAMeetingOpensItsRoomForEveryoneElse) {
    enter(A);
    enter(B);
    enter(C, false);
    EXPECT_EQ(send(A, proto::createMeeting("Zhang", G("周会"), "intro")),
              (Sent{{A, {"150"}}, {B, {"276/   10001/     Zhang/  4/" + G("周会")}}}));
    // The same name, padded differently, is taken; a creator already in a meeting is ignored.
    EXPECT_EQ(send(B, proto::createMeeting("Wang", "  " + G("周会"), "x")), (Sent{{B, {"151"}}}));
    EXPECT_EQ(send(A, proto::createMeeting("Zhang", "other", "x")), Sent{});
}

// The setup runs after A has created "M". act returns only what its last step sends, so the
// expected map lists just that step's deliveries.
struct JoinCase {
    const char* name;
    std::function<void(Bench&)> setup;  // A hosts "M"; B is the one who joins
    std::function<Sent(Bench&)> act;
    Sent expected;
};

// Each case starts from a new Bench with A to D ready and A hosting "M". The cases vary where B
// was before joining: nowhere, a member of C's meeting, hosting alone, or hosting with D. The
// number in "AA 12Wang" is the byte count that follows it: "Wang" is 4 bytes and the four GBK
// characters are 8.
TEST(ServerState, JoiningTellsEachClientWhatItsReactionsNeed) {
    const std::string joined = "AA 12Wang" + G("加入会议");
    // What the application itself sends is discarded, and only the acceptance's deliveries are
    // compared.
    const auto apply = [](Bench& t) {
        t.send(B, proto::applyToJoin("10001", "10002", "Wang", "hi"));
        return t.send(A, proto::acceptApplication("10002", "Wang"));
    };
    // B is a member of C's "M0", so his move to A's meeting gives C a 271 for B.
    const auto memberOfC = [](Bench& t) {
        t.create(C, "M0");
        t.joinByApplication(B, C);
    };
    const auto hostAlone = [](Bench& t) { t.create(B, "M0"); };
    // D becomes a member of B's "M0". B's leaving then hands "M0" to D: D gets 275, and outsider C
    // sees B's room removed (281) and D's room listed (276).
    const auto hostWithD = [](Bench& t) {
        t.create(B, "M0");
        t.joinByApplication(D, B);
    };
    const JoinCase cases[] = {
        {"application from no meeting",
         [](Bench&) {},
         apply,
         {{B, {kBlankSuccessor}}, {A, {"283/   10002/      Wang", joined}}}},
        {"application from another meeting's members",
         memberOfC,
         apply,
         {{C, {"271/   10002"}}, {B, {kBlankSuccessor}}, {A, {"283/   10002/      Wang", joined}}}},
        {"application of a host alone",
         hostAlone,
         apply,
         {{C, {"281/   10002"}},
          {D, {"281/   10002"}},
          {B, {kBlankSuccessor}},
          {A, {"284/   10002/      Wang", joined}}}},
        {"application of a host with members",
         hostWithD,
         apply,
         {{D, {"275/   10002"}},
          {C, {"281/   10002", "276/   10004/       Liu/  2/M0"}},
          {B, {"31/   10004/       Liu"}},
          {A, {"285/   10004/       Liu/   10002/      Wang", joined}}}},
        {"invitation accepted from no meeting (43)",
         [](Bench&) {},
         [](Bench& t) {
             t.invite(A, B);
             return t.send(B, proto::acceptInvitation("10001"));
         },
         {{B, {"47"}}, {A, {"41/   10002/      Wang", joined}}}},
        {"invitation accepted by a member (61)",
         memberOfC,
         [](Bench& t) {
             t.invite(A, B);
             return t.send(B, proto::acceptInvitationLeavingMeeting("10002", "10003", "10001"));
         },
         {{C, {"271/   10002"}}, {B, {"47"}}, {A, {"41/   10002/      Wang", joined}}}},
        {"invitation accepted by a host alone (63)",
         hostAlone,
         [](Bench& t) {
             t.invite(A, B);
             return t.send(B, proto::acceptInvitationEndingMeeting("10001"));
         },
         {{C, {"281/   10002"}},
          {D, {"281/   10002"}},
          {B, {"47"}},
          {A, {"41/   10002/      Wang", joined}}}},
        {"invitation accepted by a host with members (62)",
         hostWithD,
         [](Bench& t) {
             t.invite(A, B);
             // B hands "M0" to D before entering A's meeting. As an outsider at that moment, B
             // also sees both room changes before his 47.
             return t.send(B, proto::acceptInvitationHandingOver("10002", "10004", "Liu", "10001"));
         },
         {{D, {"275/   10002"}},
          {C, {"281/   10002", "276/   10004/       Liu/  2/M0"}},
          {B, {"281/   10002", "281/   10004", "276/   10004/       Liu/  2/M0", "47"}},
          {A, {"45//   10004/       Liu/   10002/      Wang", joined}}}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        for (UserId u : {A, B, C, D}) t.enter(u);
        t.create(A, "M");
        c.setup(t);
        EXPECT_EQ(c.act(t), c.expected);
    }
}

// Each case decides how B joins, what others do before B's member-list request, and whether that
// request ever arrives. expected lists only what reaches B after the join's own reply.
struct HeldNewsCase {
    const char* name;
    std::function<void(Bench&)> joinB;      // A hosts "M"; B joins it and has not asked for 24 yet
    std::function<void(Bench&)> meanwhile;  // what happens before B's 24 arrives
    bool asks;                              // B asks for 24 (or his wait runs out)
    std::vector<std::string> expected;      // what B receives after the join's own 31 or 47
};

// Every user announces all sockets, so endpoint notices (87) can go out at once. News of other
// members' moves is held for B until his member list has gone out. If he never asks, it is
// released when his wait expires.
TEST(ServerState, ANewcomersMemberListComesBeforeNewsOfLaterJoiners) {
    const std::string listOfB = "24 1/   10002/      Wang";
    const std::string cJoined = "AA 10Li" + G("加入会议");
    // C pairs socket 1 with socket 1 + 8 for B, giving ports 3 * 100 + 1 = 301 and 309.
    const std::string bSeesC =
        "87 1/   10003/      127.0.0.1/     301/ 1/     309/    7100/    7200";
    const auto byApplication = [](Bench& t) { t.joinByApplication(B, A, false); };
    const auto byInvitation = [](Bench& t) {
        t.invite(A, B);
        t.send(B, proto::acceptInvitation("10001"));
    };
    const auto cJoins = [](Bench& t) { t.joinByApplication(C, A); };
    const HeldNewsCase cases[] = {
        {"accepted, then another accepted",
         byApplication,
         cJoins,
         true,
         {listOfB, "283/   10003/        Li", cJoined, bSeesC}},
        {"invited, then another invited",
         byInvitation,
         [](Bench& t) {
             t.invite(A, C);
             t.send(C, proto::acceptInvitation("10001"));
         },
         true,
         {listOfB, "41/   10003/        Li", cJoined, bSeesC}},
        {"accepted, another accepted and gone again",
         byApplication,
         [&](Bench& t) {
             cJoins(t);
             // C leaves only after B's news is already held. B still gets C's arrival first and
             // then the 271 for C's departure, in the order they happened.
             t.send(C, proto::leaveMeetingAsMember("10003", "10001"));
         },
         true,
         {listOfB, "283/   10003/        Li", cJoined, bSeesC, "271/   10003"}},
        {"accepted, then sent out",
         byApplication,
         [](Bench& t) { t.send(A, proto::sendOut("10002")); },
         true,
         {listOfB, "51"}},
        {"accepted, never asks: the news goes out when the wait runs out",
         byApplication,
         cJoins,
         false,
         {"283/   10003/        Li", cJoined, bSeesC}},
    };
    for (const HeldNewsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        for (UserId u : {A, B, C, D}) {
            t.enter(u);
            t.announceAll(u);
        }
        t.create(A, "M");
        c.joinB(t);
        Deliveries after;
        const auto collect = [&](const Deliveries& more) {
            after.insert(after.end(), more.begin(), more.end());
        };
        c.meanwhile(t);
        // Before the clock moves, expireWaits must release nothing. An empty collection at this
        // point shows that no news reached B ahead of his list.
        collect(t.state.expireWaits());
        EXPECT_TRUE(after.empty()) << "news for B before his member list";
        if (c.asks) {
            const auto request = proto::parseClientCommand(proto::requestMemberList("10001").text);
            collect(t.state.handle(B, request.value()));
        } else {
            // Eleven seconds on the fake clock is long enough for B's wait to expire, so
            // expireWaits then releases the held news without any list.
            t.clock.advance(std::chrono::seconds(11));
            collect(t.state.expireWaits());
        }
        // operator[] yields an empty vector when B received nothing, so a case with no deliveries
        // fails on content rather than throwing.
        EXPECT_EQ(Bench::grouped(after)[B], c.expected);
    }
}

struct LeaveCase {
    const char* name;
    std::function<Sent(Bench&)> act;  // A hosts "M" with B and C; D is outside
    Sent expected;
};

// B is accepted before C, which makes B the first member in every case. A later case relies on
// this when the named successor is not a member.
TEST(ServerState, LeavingAndGoingOfflineTellEachClientWhatItsReactionsNeed) {
    const LeaveCase cases[] = {
        {"member leaves (17)",
         [](Bench& t) { return t.send(B, proto::leaveMeetingAsMember("10002", "10001")); },
         {{A, {"271/   10002"}}, {C, {"271/   10002"}}}},
        {"host sends a member out (51)",
         [](Bench& t) { return t.send(A, proto::sendOut("10002")); },
         {{B, {"51"}}, {A, {"271/   10002"}}, {C, {"271/   10002"}}}},
        {"host leaves, the candidate takes over (19)",
         [](Bench& t) {
             t.send(A, proto::nameCandidateHost("10003", "Li"));
             return t.send(A, proto::leaveMeetingHandingOver("10001", "10003", "Li"));
         },
         {{C, {"275/   10001"}},
          {B, {"272/   10003/        Li/   10001"}},
          {A, {"281/   10001", "276/   10003/        Li/  1/M"}},
          {D, {"281/   10001", "276/   10003/        Li/  1/M"}}}},
        {"host leaves naming someone who is not a member: the first member takes over",
         [](Bench& t) {
             // D is outside "M", so the hand-over falls to B, the earliest member. C gets 272
             // naming B, and A and D see the room relisted under B.
             return t.send(A, proto::leaveMeetingHandingOver("10001", "10004", "Liu"));
         },
         {{B, {"275/   10001"}},
          {C, {"272/   10002/      Wang/   10001"}},
          {A, {"281/   10001", "276/   10002/      Wang/  1/M"}},
          {D, {"281/   10001", "276/   10002/      Wang/  1/M"}}}},
        {"a member's connection drops",
         [](Bench& t) { return Bench::grouped(t.state.close(B)); },
         {{A, {"273/   10002"}}, {C, {"273/   10002"}}, {D, {"98/   10002"}}}},
        {"the host's connection drops, the candidate takes over",
         [](Bench& t) {
             t.send(A, proto::nameCandidateHost("10003", "Li"));
             return Bench::grouped(t.state.close(A));
         },
         {{C, {"277/   10001"}},
          {B, {"274/   10003/        Li/   10001"}},
          {D, {"287/   10001", "276/   10003/        Li/  1/M"}}}},
        {"a host alone leaves (16) and another drops",
         [](Bench& t) {
             t.send(B, proto::leaveMeetingAsMember("10002", "10001"));
             t.send(C, proto::leaveMeetingAsMember("10003", "10001"));
             t.create(D, "M2");
             Sent sent = t.send(A, proto::leaveMeetingAlone("10001"));
             // The lines produced by D's drop are appended after those of A's departure for each
             // user, so the expected order is 281, then 287.
             for (auto& [user, commands] : Bench::grouped(t.state.close(D))) {
                 for (auto& command : commands) sent[user].push_back(command);
             }
             return sent;
         },
         {{B, {"281/   10001", "287/   10004"}},
          {C, {"281/   10001", "287/   10004"}},
          {D, {"281/   10001"}},
          {A, {"287/   10004"}}}},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        for (UserId u : {A, B, C, D}) t.enter(u);
        t.create(A, "M");
        t.joinByApplication(B, A);
        t.joinByApplication(C, A);
        EXPECT_EQ(c.act(t), c.expected);
        // In every case at most one room may remain, so no departure may leave a stale room
        // behind.
        const auto truth = t.state.snapshot();
        EXPECT_LE(truth.rooms.size(), 1u);
    }
}

TEST_F(ServerStateTest, ApplicationsAndInvitationsThatCannotGoAheadAreRefused) {
    for (UserId u : {A, B, C, D, E}) enter(u);
    create(A, "M");
    // Applying to someone who hosts nothing, refusing, answering what was never asked.
    EXPECT_EQ(send(B, proto::applyToJoin("10003", "10002", "Wang", "hi")), (Sent{{B, {"32"}}}));
    send(B, proto::applyToJoin("10001", "10002", "Wang", "hi"));
    EXPECT_EQ(send(A, proto::refuseApplication("10002", "Wang")), (Sent{{B, {"32"}}}));
    // Once refused, the same application cannot be accepted. C, who is not the host, accepting it
    // also produces nothing.
    EXPECT_EQ(send(A, proto::acceptApplication("10002", "Wang")), Sent{});
    EXPECT_EQ(send(C, proto::acceptApplication("10002", "Wang")), Sent{});
    // An invitation refused, then accepted after the host has left: the client left its own
    // meeting already and learns that it is in none.
    invite(A, B);
    EXPECT_EQ(send(B, proto::refuseInvitation("10001", "Zhang")), (Sent{{A, {"44/   10002"}}}));
    invite(A, C);
    send(A, proto::leaveMeetingAlone("10001"));
    // A left after inviting C, so C's late acceptance is answered with 32.
    EXPECT_EQ(send(C, proto::acceptInvitation("10001")), (Sent{{C, {"32"}}}));
    // An applicant whose host leaves hears that the application is over.
    create(D, "N");
    send(E, proto::applyToJoin("10004", "10005", "Chen", "hi"));
    // E's pending application to D ends with 32, and then, as an outsider, E sees D's room
    // removed.
    EXPECT_EQ(send(D, proto::leaveMeetingAlone("10004"))[E],
              (std::vector<std::string>{"32", "281/   10004"}));
}

TEST_F(ServerStateTest, ChatGoesToTheOtherMembersOrTheChosenOnesOnly) {
    for (UserId u : {A, B, C, D}) enter(u);
    create(A, "M");
    joinByApplication(B, A);
    joinByApplication(C, A);
    EXPECT_EQ(send(B, proto::chatToMeeting("10001", G("大家好"))),
              (Sent{{A, {"69 11Wang:" + G("大家好")}}, {C, {"69 11Wang:" + G("大家好")}}}));
    // The chosen list includes D, who is outside the meeting, and B himself, the sender. Only C,
    // the one other member in it, receives the line.
    const std::vector<std::string> chosen{"10003", "10004", "10002"};
    EXPECT_EQ(send(B, proto::chatToMembers(chosen, "psst")),
              (Sent{{C, {"69 15Wang" + G("对你说:") + "psst"}}}));
    // D is not in "M", so chat addressed to it goes nowhere.
    EXPECT_EQ(send(D, proto::chatToMeeting("10001", "hello?")), Sent{});
}

// Messages to C, who is offline, produce no delivery and are stored. B, online, gets his at once
// as 82. An ID with no account is dropped silently.
TEST_F(ServerStateTest, StoredMessagesWaitForAnOfflineRecipient) {
    enter(A);
    enter(B);
    EXPECT_EQ(send(A, proto::leaveMessage("10003", G("明天见"))), Sent{});
    send(A, proto::leaveMessage("10003", "second"));
    EXPECT_EQ(send(A, proto::leaveMessage("10002", "now")),
              (Sent{{B, {"82   10001     Zhang2024-05-0112:34:56  3now"}}}));
    EXPECT_EQ(send(A, proto::leaveMessage("55555", "nobody")), Sent{});

    state.open(C, "127.0.0.1");
    EXPECT_EQ(send(C, proto::login(10003, "pw10003", "")).at(C),
              (std::vector<std::string>{"11/        Li/ 2"}));
    const std::string notice = "/   10001     Zhang2024-05-0112:34:56 0";
    EXPECT_EQ(send(C, proto::requestUnreadNotices()), (Sent{{C, {"57 2/" + notice + notice}}}));
    EXPECT_EQ(send(C, proto::requestStoredMessage("10003", "10001", "12:34:56")),
              (Sent{{C, {"65   10001     Zhang2024-05-0112:34:56  6" + G("明天见")}}}));
    // The first message goes once the next command arrives, so this second read returns the other
    // message. The read after that finds none and gets 66.
    EXPECT_EQ(
        send(C, proto::requestStoredMessage("10003", "10001", "12:34:56")).at(C).at(0).substr(0, 2),
        "65");
    EXPECT_EQ(send(C, proto::requestStoredMessage("10003", "10001", "12:34:56")),
              (Sent{{C, {"66"}}}));
    EXPECT_EQ(send(C, proto::requestUnreadNotices()), (Sent{{C, {"58"}}}));
    EXPECT_EQ(store.countMessages(C), 0);
}

// A stored message is removed only when the reader's next command shows the previous answer
// arrived. A closed link alone does not remove it.
TEST_F(ServerStateTest, AStoredMessageStaysUntilItsReaderMovesOn) {
    enter(A);
    send(A, proto::leaveMessage("10003", "kept"));
    send(A, proto::leaveMessage("10003", "also kept"));
    const auto readFirst = [&](UserId session) {
        state.open(session, "127.0.0.1");
        EXPECT_EQ(grouped(state.handle(session, proto::LoginRequest{10003, "pw10003", "", ""}))
                      .at(session),
                  (std::vector<std::string>{"11/        Li/ 2"}));
        const auto request = proto::parseClientCommand(
            proto::requestStoredMessage("10003", "10001", "12:34:56").text);
        return grouped(state.handle(session, request.value()));
    };
    const std::string first = "65   10001     Zhang2024-05-0112:34:56  4kept";
    // The link drops after the 65 left: the message is still there at the next login.
    EXPECT_EQ(readFirst(71), (Sent{{71, {first}}}));
    state.close(71);
    // Session 71 closed right after receiving the 65, so both messages are still stored.
    EXPECT_EQ(store.countMessages(C), 2);
    EXPECT_EQ(readFirst(72), (Sent{{72, {first}}}));
    // Any next command, the keep-alive too, says the client has it.
    state.handle(72, proto::KeepAliveRequest{});
    EXPECT_EQ(store.countMessages(C), 1);
}

// A and B announce before the meeting, while C announces late and, later, not at all. This
// exercises immediate answers, answers that wait for an announcement, and answers released when
// their wait expires.
TEST_F(ServerStateTest, MediaEndpointsPairMatchingSocketsAndWaitForAnnouncements) {
    for (UserId u : {A, B, C}) enter(u);
    announceAll(A);
    announceAll(B);
    create(A, "M");
    // A is told about B at once: B's slot for A is 0, so B's sockets 0 and 8.
    const Sent joined = [&] {
        send(B, proto::applyToJoin("10001", "10002", "Wang", "hi"));
        return send(A, proto::acceptApplication("10002", "Wang"));
    }();
    const std::string aSeesB =
        "87 1/   10002/      127.0.0.1/     200/ 0/     208/    7100/    7200";
    EXPECT_EQ(joined.at(A).back(), aSeesB);
    send(B, proto::requestMemberList("10001"));
    EXPECT_EQ(
        send(B, proto::requestMediaEndpoints("10001")),
        (Sent{{B, {"87 1/   10001/      127.0.0.1/     100/ 0/     108/    7100/    7200"}}}));

    // C has not announced: the answers about him wait, and go out when he does.
    send(C, proto::applyToJoin("10001", "10003", "Li", "hi"));
    // A gets only 283 and the AA line, with no 87, because C has not announced any socket.
    EXPECT_EQ(send(A, proto::acceptApplication("10003", "Li")).at(A).size(), 2u);  // 283, AA
    send(C, proto::requestMemberList("10001"));
    EXPECT_TRUE(state.hasWaits());
    // Someone else's address cannot announce for C.
    EXPECT_EQ(grouped(state.announce({"10003", 0}, "10.9.9.9", 1)), Sent{});
    EXPECT_EQ(
        announceAll(C),
        (Sent{{A, {"87 1/   10003/      127.0.0.1/     300/ 1/     308/    7100/    7200"}},
              {B, {"87 1/   10003/      127.0.0.1/     301/ 1/     309/    7100/    7200"}}}));
    // C's request now lists both other members at once, each with the pair of ports chosen for C.
    EXPECT_EQ(send(C, proto::requestMediaEndpoints("10001")),
              (Sent{{C,
                     {"87 2/   10001/      127.0.0.1/     101/ 0/     109/    7100/    7200"
                      "/   10002/      127.0.0.1/     201/ 1/     209/    7100/    7200"}}}));

    // An answer still waiting when its time runs out goes with what is known.
    send(C, proto::leaveMeetingAsMember("10003", "10001"));
    state.close(C);
    enter(C);
    send(C, proto::applyToJoin("10001", "10003", "Li", "hi"));
    send(A, proto::acceptApplication("10003", "Li"));
    // With no time passed, the new wait about C is still open and nothing goes out.
    EXPECT_EQ(grouped(state.expireWaits()), Sent{});
    clock.advance(std::chrono::seconds(7));
    // After seven seconds B's answer about C is sent anyway, with 0 in both port fields because C
    // never announced in this session.
    EXPECT_EQ(grouped(state.expireWaits()).at(B).at(0),
              "87 1/   10003/      127.0.0.1/       0/ 1/       0/    7100/    7200");
}

TEST_F(ServerStateTest, AFloodOfMediaEndpointRequestsWaitsOnceAndLogsOnce) {
    for (UserId u : {A, B, C}) enter(u);
    announceAll(A);
    announceAll(B);
    create(A, "M");
    joinByApplication(B, A);
    joinByApplication(C, A);  // C never announces: whatever asks about him waits
    logs.clear();
    // Each of B's 1000 requests waits on C and sends nothing, yet together they must come to a
    // single pending answer.
    for (int k = 0; k < 1000; ++k) {
        EXPECT_EQ(send(B, proto::requestMediaEndpoints("10001")), Sent{});
    }
    clock.advance(std::chrono::seconds(7));
    const Sent expired = grouped(state.expireWaits());
    ASSERT_EQ(expired.count(B), 1u);
    EXPECT_EQ(expired.at(B).size(), 1u) << "one answer for the whole flood";
    // The lone answer lists both A and C, whatever is known about C at expiry.
    EXPECT_EQ(expired.at(B).at(0).substr(0, 4), "87 2");
    EXPECT_FALSE(state.hasWaits());
    const auto incomplete = std::count_if(logs.begin(), logs.end(), [](const std::string& line) {
        return line.find("before every socket was announced") != std::string::npos;
    });
    // Exactly one log line reports the incomplete answer, however many requests were folded into
    // it.
    EXPECT_EQ(incomplete, 1);
}

// Session 50 never logged in, so list, creation, message and notice requests all go unanswered.
TEST_F(ServerStateTest, CommandsOutOfPlaceChangeNothing) {
    state.open(50, "127.0.0.1");
    for (const auto& command :
         {proto::requestOnlineUsers(), proto::createMeeting("x", "y", "z"),
          proto::leaveMessage("10001", "spam"), proto::requestUnreadNotices()}) {
        EXPECT_EQ(send(50, command), Sent{}) << command.text;
    }
    enter(A);
    // A is logged in but in no meeting, so every meeting command, including chat and sending out,
    // is ignored.
    for (const auto& command :
         {proto::requestMemberList("10001"), proto::requestMediaEndpoints("10001"),
          proto::leaveMeetingAlone("10001"), proto::sendOut("10002"),
          proto::nameCandidateHost("10002", "x"), proto::refuseInvitation("10002", "x"),
          proto::chatToMeeting("10001", "x")}) {
        EXPECT_EQ(send(A, command), Sent{}) << command.text;
    }
    // Afterwards only A is online and no room exists. A has no stored message, so session 50's
    // leaveMessage was not kept.
    EXPECT_EQ(state.snapshot().online.size(), 1u);
    EXPECT_TRUE(state.snapshot().rooms.empty());
    EXPECT_EQ(store.countMessages(A), 0);
}

}  // namespace
}  // namespace jov::server::testing
