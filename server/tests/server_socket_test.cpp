// The real jov-server over real sockets on loopback, driven by scripted protocol clients:
// the exact answers for login, lists, applications, invitations, leaving, dropped links,
// chat, stored messages, bad input, restarts and the admin commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "client/session/protocol/protocol.h"
#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "platform/version/version.h"
#include "server/testing/protocol_client.h"
#include "server/testing/server_process.h"

namespace jov::server::testing {
namespace {

namespace proto = jov::protocol;
using Commands = std::vector<std::string>;

// Expected answers are built in GBK, the encoding the server sends names and text in, so every
// comparison below is byte for byte.
std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}
// IDs are right-justified in 8 characters, so 10002 becomes three spaces followed by "10002".
std::string id8(int id) {
    return text::rightJustify(std::to_string(id), 8);
}
// Names are right-justified in 10 bytes after conversion. A two-character name takes 4 GBK bytes
// and gets 6 spaces in front.
std::string name10(std::string_view utf8) {
    return text::rightJustify(G(utf8), 10);
}
std::string port8(uint16_t port) {
    return text::formatNumber(port, 8);
}

// The four demo accounts, named below in the same order.
constexpr int A = 10001, B = 10002, C = 10003, D = 10004;
const char* const kZhang = "张伟";
const char* const kWang = "王芳";
const char* const kLi = "李娜";
const char* const kLiu = "刘洋";

// A server in demo mode (10001 张伟, 10002 王芳, 10003 李娜, 10004 刘洋; password "pw").
std::unique_ptr<ServerProcess> demoServer(std::vector<std::string> more = {}) {
    // --fast-hash keeps password checks quick, and --demo-password sets the "pw" that the enter
    // helpers log in with. Extra arguments are appended after these.
    std::vector<std::string> arguments{"--demo", "--fast-hash", "--demo-password", "pw"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ServerProcess>(arguments);
}

// A logged-in client whose window has asked for both lists and whose sockets are announced.
std::unique_ptr<ProtocolClient> enter(const ServerProcess& server, int id) {
    // Each client opens its own TCP link. The announce step then registers its media sockets
    // against the server's UDP port.
    auto client = std::make_unique<ProtocolClient>(server.tcpPort());
    EXPECT_TRUE(client->logIn(id, "pw").starts_with("11/"));
    client->announce(std::to_string(id), server.udpPort());
    return client;
}

// Clients for `ids`, each entered in turn, with the news of the later ones read away.
std::vector<std::unique_ptr<ProtocolClient>> enterAll(const ServerProcess& server,
                                                      std::vector<int> ids) {
    // Draining waits until everyone has entered, so the presence news that earlier clients
    // received about later ones is read away. Every queue is empty when the test begins.
    std::vector<std::unique_ptr<ProtocolClient>> clients;
    for (int id : ids) clients.push_back(enter(server, id));
    for (auto& client : clients) client->drain();
    return clients;
}

// `applicant` applies to `host`'s meeting and is accepted; the host's news of it is read away.
void applyAndAccept(ProtocolClient& host, int hostId, ProtocolClient& applicant, int id,
                    const char* name) {
    // Draining first makes the next reads see the application and its answers, not older news.
    host.drain();
    applicant.drain();
    applicant.send(proto::applyToJoin(std::to_string(hostId), std::to_string(id), G(name), "hi"));
    // value_or("") turns a missing answer into a failed comparison instead of an exception.
    ASSERT_EQ(host.next().value_or("").substr(0, 3), "33/");
    host.send(proto::acceptApplication(std::to_string(id), G(name)));
    ASSERT_EQ(applicant.next().value_or("").substr(0, 3), "31/");
    ASSERT_EQ(host.take(3).size(), 3u);  // the join, the notice, the endpoints
    // As his client does on 31: news of the meeting waits for this list.
    applicant.send(proto::requestMemberList(std::to_string(hostId)));
    // The member list answer starts with "24 ". Until the applicant asks for it, the host's later
    // news of the meeting is held back.
    ASSERT_EQ(applicant.next().value_or("").substr(0, 3), "24 ");
}

// A room announcement: host ID in 8, host name in 10, the room name's byte count in 3, then the
// name. The count is of bytes, so a two-character GBK room name counts 4.
std::string room276(int host, const char* hostName, const std::string& room) {
    return "276/" + id8(host) + "/" + name10(hostName) + "/" +
           text::formatNumber(static_cast<long long>(room.size()), 3) + "/" + room;
}

// A login is answered with 11, the name, and the count of waiting stored messages (the later
// stored-message test sees 1). A second login for an ID already logged in gets 13. A wrong
// password and an unknown ID both get the same 12.
TEST(ServerOverSockets, LoginAnswersListsAndPresence) {
    const auto server = demoServer();
    EXPECT_NE(server->greeting().find("DEMO MODE"), std::string::npos);
    EXPECT_NE(server->greeting().find("10001  张伟  password pw"), std::string::npos);

    ProtocolClient a(server->tcpPort());
    EXPECT_EQ(a.logIn(A, "pw"), "11/" + name10(kZhang) + "/ 0");
    ProtocolClient again(server->tcpPort());
    again.send(proto::login(A, "pw", "192.168.1.5"));
    EXPECT_EQ(again.next(), "13");
    ProtocolClient wrong(server->tcpPort());
    wrong.send(proto::login(B, "Xyzzy9", ""));
    EXPECT_EQ(wrong.next(), "12");
    wrong.send(proto::login(55555, "pw", ""));
    EXPECT_EQ(wrong.next(), "12");

    ProtocolClient b(server->tcpPort());
    b.send(proto::login(B, "pw", ""));
    EXPECT_EQ(b.next(), "11/" + name10(kWang) + "/ 0");
    // Each login sends a 99 presence line to those already online; a closed link sends them 98.
    EXPECT_EQ(a.drain(), (Commands{"99/" + id8(B) + "/" + name10(kWang)}));
    b.send(proto::requestOnlineUsers());
    // The online list is 21 and a count, then one entry per user joined by "/": the ID in 8, the
    // name in 10, then four more characters.
    EXPECT_EQ(b.next(),
              "21 2/" + id8(A) + name10(kZhang) + "6552/" + id8(B) + name10(kWang) + "6552");
    b.send(proto::requestRooms());
    // With no meetings the room list is just "22 0".
    EXPECT_EQ(b.next(), "22 0");

    b.close();
    EXPECT_EQ(a.next(), "98/" + id8(B));
    EXPECT_EQ(server->stop(), 0);
    const std::string log = server->log();
    EXPECT_NE(log.find("login 10001"), std::string::npos);
    EXPECT_NE(log.find("shutting down"), std::string::npos);
    // The refused password must not appear anywhere in the log.
    EXPECT_EQ(log.find("Xyzzy9"), std::string::npos) << "a password in the log";
}

// Seeds 150 users whose password is "load". 149 log in here, and the 100 with IDs below 20101 each
// create a meeting. The observer is the 150th user and checks how lists too long for one command
// are split.
TEST(ServerOverSockets, ListsLongerThanOneBlockArriveWhole) {
    ServerProcess server({"--fast-hash"});
    ASSERT_EQ(ServerProcess::admin(server.databasePath(),
                                   {"seed-load-users", "150", "--first-id", "20001"})
                  .exitCode,
              0);
    std::vector<std::unique_ptr<ProtocolClient>> crowd;
    for (int id = 20001; id < 20150; ++id) {
        auto client = std::make_unique<ProtocolClient>(server.tcpPort());
        client->send(proto::login(id, "load", ""));
        if (id < 20101) client->send(proto::createMeeting("x", "room" + std::to_string(id), "i"));
        crowd.push_back(std::move(client));
    }
    for (size_t k = 0; k < crowd.size(); ++k) {
        // Each of the first hundred reads its login answer and its 150; the rest read only the
        // login answer.
        ASSERT_EQ(crowd[k]->take(k < 100 ? 2 : 1).size(), k < 100 ? 2u : 1u);
    }
    ProtocolClient observer(server.tcpPort());
    observer.send(proto::login(20150, "load", ""));
    ASSERT_EQ(observer.next(), "11/    L20150/ 0");
    observer.send(proto::requestOnlineUsers());
    // The list command holds 99 users; the other 51 come as following 99 presence lines, 52
    // commands in all.
    const Commands users = observer.take(1 + 51);
    ASSERT_EQ(users.size(), 52u);
    EXPECT_EQ(users[0].substr(0, 4), "2199");
    // Four header bytes ("21" and the count 99), then 99 entries of 23 bytes each: the 8-byte ID,
    // the 10-byte name, 4 more bytes and a "/".
    EXPECT_EQ(users[0].size(), 4u + 23u * 99u);
    // Everyone once: logins finish in the order their passwords are checked.
    std::set<std::string> ids;
    const auto list = proto::parseServerCommand(users[0]);
    ASSERT_TRUE(list.has_value());
    for (const auto& user : std::get<proto::OnlineUsers>(list->body).users) ids.insert(user.id);
    for (size_t k = 1; k < users.size(); ++k) {
        ASSERT_EQ(users[k].substr(0, 3), "99/");
        ids.insert(users[k].substr(3, 8));
    }
    // The list entries and the presence lines together name all 150 users, each exactly once.
    EXPECT_EQ(ids.size(), 150u);
    observer.send(proto::requestRooms());
    // The room list holds 92 meetings and the other 8 arrive as 276 announcements, 100 hosts in
    // total.
    const Commands rooms = observer.take(1 + 8);
    ASSERT_EQ(rooms.size(), 9u);
    EXPECT_EQ(rooms[0].substr(0, 4), "2292");
    std::set<std::string> hosts;
    const auto roomList = proto::parseServerCommand(rooms[0]);
    ASSERT_TRUE(roomList.has_value());
    for (const auto& room : std::get<proto::Rooms>(roomList->body).rooms) hosts.insert(room.hostId);
    for (size_t k = 1; k < rooms.size(); ++k) {
        ASSERT_EQ(rooms[k].substr(0, 4), "276/");
        hosts.insert(rooms[k].substr(4, 8));
    }
    EXPECT_EQ(hosts.size(), 100u);
}

// Reads the whole file into a string, which is empty if the file cannot be opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerOverSockets, ApplicationAcceptedWithMemberListAndMediaEndpoints) {
    char directory[] = "/tmp/jov-state-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string stateFile = std::string(directory) + "/state";
    // --state-file makes the server write its view of who is online and in which meeting to that
    // file; it is read back at the end.
    const auto server = demoServer({"--state-file", stateFile});
    auto clients = enterAll(*server, {A, B, C});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    a->send(proto::createMeeting(G(kZhang), G("周会"), G("每周例会")));
    EXPECT_EQ(a->next(), "150");
    EXPECT_EQ(b->drain(), (Commands{room276(A, kZhang, G("周会"))}));
    EXPECT_EQ(c->drain(), (Commands{room276(A, kZhang, G("周会"))}));

    b->send(proto::applyToJoin(std::to_string(A), std::to_string(B), G(kWang),
                               G(proto::kApplyTextUtf8)));
    const std::string application = a->next().value_or("");
    // The application's own text is 12 bytes; the rest of the line is 49 bytes of fixed fields.
    ASSERT_EQ(application.size(), 49u + 12u);
    EXPECT_EQ(application.substr(0, 23), "33/" + id8(B) + "/" + name10(kWang) + "/");
    // The application time sits between bytes 33 and 44. Only its separator and leading padding
    // are checked, because the value changes from run to run.
    EXPECT_EQ(application.substr(33, 3), "/  ");  // the time, right-justified in 10
    EXPECT_EQ(application.substr(44), "/ 12/" + G(proto::kApplyTextUtf8));

    a->send(proto::acceptApplication(std::to_string(B), G(kWang)));
    // The acceptance reaches the applicant as 31 with its fields blank.
    EXPECT_EQ(b->next(), "31/        /          ");
    // The applicant's media entry as the host sees it. The number after the address is the window
    // slot the receiver gave this sender. Slot 0 pairs with the sender's announced ports 0 and 8;
    // the next test sees slot 1 with ports 1 and 9.
    const std::string bSeen = "/" + id8(B) + "/      127.0.0.1/" + port8(b->mediaPort(0)) + "/ 0/" +
                              port8(b->mediaPort(8)) + "/    7100/    7200";
    // The host hears three things: the join (283), a notice line (AA, whose 12 bytes are the
    // 4-byte name plus four GBK characters), and the newcomer's endpoints (87).
    EXPECT_EQ(a->take(3), (Commands{"283/" + id8(B) + "/" + name10(kWang),
                                    "AA 12" + G(kWang) + G("加入会议"), "87 1" + bSeen}));
    b->send(proto::requestMemberList(std::to_string(A)));
    EXPECT_EQ(b->next(), "24 1/" + id8(B) + "/" + name10(kWang));
    b->send(proto::requestMediaEndpoints(std::to_string(A)));
    EXPECT_EQ(b->next(), "87 1/" + id8(A) + "/      127.0.0.1/" + port8(a->mediaPort(0)) + "/ 0/" +
                             port8(a->mediaPort(8)) + "/    7100/    7200");
    // A user outside the meeting hears nothing of it.
    EXPECT_EQ(c->drain(), Commands{});
    // The truth as the state file tells it to end-to-end tests.
    const std::string state = readFile(stateFile);
    // The state file writes names in UTF-8 and lists each room with its host and members.
    EXPECT_NE(state.find("online 10001 张伟\nonline 10002 王芳\nonline 10003 李娜\n"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("room 10001 周会 | 张伟\nmember 10001 10002\n"), std::string::npos)
        << state;
    std::filesystem::remove_all(directory);
}

// Both acceptances arrive in one write. The first newcomer must get no news of the second until it
// has asked for its member list; after the list, that queued news follows in order.
TEST(ServerOverSockets, TwoAcceptsBackToBackReachTheFirstNewcomerAfterHisMemberList) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A, B, C});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    a->send(proto::createMeeting(G(kZhang), "M", "intro"));
    ASSERT_EQ(a->next(), "150");
    b->drain();
    c->drain();
    b->send(proto::applyToJoin(std::to_string(A), std::to_string(B), G(kWang), "hi"));
    c->send(proto::applyToJoin(std::to_string(A), std::to_string(C), G(kLi), "hi"));
    ASSERT_EQ(a->take(2).size(), 2u);
    a->sendRaw(proto::acceptApplication(std::to_string(B), G(kWang)).wireBytes() +
               proto::acceptApplication(std::to_string(C), G(kLi)).wireBytes());
    EXPECT_EQ(b->next(), "31/        /          ");
    // Both joins are done once the host has heard of the second.
    const Commands hostHeard = a->take(6);
    ASSERT_EQ(hostHeard.size(), 6u);
    EXPECT_NE(std::find(hostHeard.begin(), hostHeard.end(), "283/" + id8(C) + "/" + name10(kLi)),
              hostHeard.end());
    EXPECT_EQ(b->next(300ms), std::nullopt) << "news of the second before the first's list";

    b->send(proto::requestMemberList(std::to_string(A)));
    // The list shows only the first newcomer, and the held-back join, notice and endpoints of the
    // second follow it. The second newcomer holds window slot 1 for this receiver.
    EXPECT_EQ(b->take(4),
              (Commands{"24 1/" + id8(B) + "/" + name10(kWang), "283/" + id8(C) + "/" + name10(kLi),
                        "AA 12" + G(kLi) + G("加入会议"),
                        "87 1/" + id8(C) + "/      127.0.0.1/" + port8(c->mediaPort(1)) + "/ 1/" +
                            port8(c->mediaPort(9)) + "/    7100/    7200"}));
    EXPECT_EQ(c->next(), "31/        /          ");
    c->send(proto::requestMemberList(std::to_string(A)));
    // The second newcomer's list holds both members.
    EXPECT_EQ(c->next(), "24 2/" + id8(B) + "/" + name10(kWang) + "/" + id8(C) + "/" + name10(kLi));
}

// One host invites a user who refuses. The host then invites another host who has a member; that
// host accepts, handing its meeting to its member, and joins.
TEST(ServerOverSockets, InvitationsRefusedAndAcceptedByAHostWithMembers) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A, B, C, D});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    auto& d = clients[3];
    a->send(proto::createMeeting(G(kZhang), "M", "intro"));
    b->send(proto::createMeeting(G(kWang), "M0", "intro"));
    EXPECT_EQ(a->next(), "150");
    EXPECT_EQ(b->take(2), (Commands{room276(A, kZhang, "M"), "150"}));
    d->send(proto::applyToJoin(std::to_string(B), std::to_string(D), G(kLiu), "hi"));
    ASSERT_TRUE(b->next().value_or("").starts_with("33/"));
    b->send(proto::acceptApplication(std::to_string(D), G(kLiu)));
    EXPECT_EQ(b->take(3).size(), 3u);  // 283, AA, 87
    // The member reads past other news until the 31 acceptance. value_or("31/") ends the loop if
    // nothing arrives.
    for (auto line = d->next(); line.value_or("31/").substr(0, 3) != "31/";) line = d->next();
    d->send(proto::requestMemberList(std::to_string(B)));
    ASSERT_EQ(d->next().value_or("").substr(0, 3), "24 ");
    for (auto* client : {a.get(), c.get(), d.get()}) client->drain();

    const std::vector<std::string> invitee{std::to_string(C)};
    a->send(proto::invite(invitee));
    // The invitation is 43 with the inviter's ID and name, then the room name in 30 and the
    // introduction's length in 3, before the introduction itself.
    const std::string invitation = c->next().value_or("");
    EXPECT_EQ(invitation.substr(0, 23), "43/" + id8(A) + "/" + name10(kZhang) + "/");
    EXPECT_EQ(invitation.substr(44), "/" + text::rightJustify("M", 30) + "/  5/intro");
    c->send(proto::refuseInvitation(std::to_string(A), G(kZhang)));
    // A refusal reaches the inviter as 44 with the refuser's ID.
    EXPECT_EQ(a->next(), "44/" + id8(C));

    // B hosts M0 with D and hands it to D to join A's meeting.
    const std::vector<std::string> host{std::to_string(B)};
    a->send(proto::invite(host));
    ASSERT_TRUE(b->next().value_or("").starts_with("43/"));
    b->send(proto::acceptInvitationHandingOver(std::to_string(B), std::to_string(D), G(kLiu),
                                               std::to_string(A)));
    // The leaving host hears 281 for itself and for its member, its room announced again under the
    // member, and 47 for the accepted invitation.
    EXPECT_EQ(b->take(4),
              (Commands{"281/" + id8(B), "281/" + id8(D), room276(D, kLiu, "M0"), "47"}));
    // 275 tells the member that it now hosts the meeting.
    EXPECT_EQ(d->next(), "275/" + id8(B));
    // The inviting host hears 45 with both the old and the new host of the other meeting, then the
    // join notice and the endpoints of its new member.
    EXPECT_EQ(a->take(3),
              (Commands{"45//" + id8(D) + "/" + name10(kLiu) + "/" + id8(B) + "/" + name10(kWang),
                        "AA 12" + G(kWang) + G("加入会议"),
                        "87 1/" + id8(B) + "/      127.0.0.1/" + port8(b->mediaPort(0)) + "/ 0/" +
                            port8(b->mediaPort(8)) + "/    7100/    7200"}));
    // The uninvolved user sees the leave and the room's new host.
    EXPECT_EQ(c->drain(), (Commands{"281/" + id8(B), room276(D, kLiu, "M0")}));
    EXPECT_EQ(d->drain(), Commands{});
}

// A host sends a member out, takes it back, then names a candidate and leaves, handing the meeting
// to that candidate.
TEST(ServerOverSockets, SendOutThenTheHostLeavesToItsCandidate) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A, B, C});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    a->send(proto::createMeeting(G(kZhang), "M", "intro"));
    ASSERT_EQ(a->next(), "150");
    applyAndAccept(*a, A, *b, B, kWang);
    applyAndAccept(*a, A, *c, C, kLi);
    a->drain();
    b->drain();

    a->send(proto::sendOut(std::to_string(B)));
    // The one sent out gets 51; the host and every member left hear 271 with its ID.
    EXPECT_EQ(b->next(), "51");
    EXPECT_EQ(a->next(), "271/" + id8(B));
    EXPECT_EQ(c->drain(), (Commands{"271/" + id8(B)}));

    b->send(proto::applyToJoin(std::to_string(A), std::to_string(B), G(kWang), "hi"));
    ASSERT_TRUE(a->next().value_or("").starts_with("33/"));
    a->send(proto::acceptApplication(std::to_string(B), G(kWang)));
    EXPECT_EQ(b->next(), "31/        /          ");
    b->send(proto::requestMemberList(std::to_string(A)));
    EXPECT_EQ(b->next().value_or("").substr(0, 3), "24 ");
    a->drain();
    c->drain();
    // The candidate is named first, and the leave then names the same user.
    a->send(proto::nameCandidateHost(std::to_string(C), G(kLi)));
    a->send(proto::leaveMeetingHandingOver(std::to_string(A), std::to_string(C), G(kLi)));
    EXPECT_EQ(c->next(), "275/" + id8(A));
    // The remaining member hears 272: the new host's ID and name, then the old host's ID.
    EXPECT_EQ(b->next(), "272/" + id8(C) + "/" + name10(kLi) + "/" + id8(A));
    // The leaving host hears 281 for itself, then the room announced under the candidate.
    EXPECT_EQ(a->take(2), (Commands{"281/" + id8(A), room276(C, kLi, "M")}));
}

// Links closed by destroying the client stand in for dead processes. The meeting's members hear
// 273 for a lost member, and a user outside hears only 98.
TEST(ServerOverSockets, AClientKilledMidMeeting) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A, B, C, D});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    auto& d = clients[3];
    a->send(proto::createMeeting(G(kZhang), "M", "intro"));
    ASSERT_EQ(a->next(), "150");
    applyAndAccept(*a, A, *b, B, kWang);
    applyAndAccept(*a, A, *c, C, kLi);
    for (auto* client : {a.get(), b.get(), d.get()}) client->drain();

    b.reset();  // the member's process dies: its socket closes
    EXPECT_EQ(a->next(), "273/" + id8(B));
    EXPECT_EQ(c->next(), "273/" + id8(B));
    EXPECT_EQ(d->next(), "98/" + id8(B));

    a->send(proto::nameCandidateHost(std::to_string(C), G(kLi)));
    a->drain();
    a.reset();  // the host's process dies
    // When the host's link dies after naming a candidate, the candidate hears 277. The user
    // outside hears 287 and the room announced again under the candidate.
    EXPECT_EQ(c->next(), "277/" + id8(A));
    EXPECT_EQ(d->take(2), (Commands{"287/" + id8(A), room276(C, kLi, "M")}));
}

TEST(ServerOverSockets, ChatToTheMeetingAndToChosenMembers) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A, B, C});
    auto& a = clients[0];
    auto& b = clients[1];
    auto& c = clients[2];
    a->send(proto::createMeeting(G(kZhang), "M", "intro"));
    ASSERT_EQ(a->next(), "150");
    applyAndAccept(*a, A, *b, B, kWang);
    applyAndAccept(*a, A, *c, C, kLi);
    a->drain();
    b->drain();

    // A meeting chat line reaches every other member as 69 and a byte count. Here that is 11: the
    // 4-byte name, ":" and 6 bytes of text.
    b->send(proto::chatToMeeting(std::to_string(A), G("大家好")));
    const std::string line = "69 11" + G(kWang) + ":" + G("大家好");
    EXPECT_EQ(a->next(), line);
    EXPECT_EQ(c->next(), line);
    const std::vector<std::string> chosen{std::to_string(C)};
    b->send(proto::chatToMembers(chosen, G("悄悄话")));
    // A private line reaches only the chosen member. Its 17 bytes are the name (4), a 7-byte
    // phrase with its colon, and the text (6).
    EXPECT_EQ(c->next(), "69 17" + G(kWang) + G("对你说:") + G("悄悄话"));
    EXPECT_EQ(a->drain(), Commands{});
    EXPECT_EQ(b->drain(), Commands{});
}

// A message left for a user who is offline is stored. On login the count shows 1, the notice list
// gives its time, and fetching it by that time returns it once and then 66. While the recipient is
// online, a message arrives at once as 82.
TEST(ServerOverSockets, StoredMessagesReachTheirRecipient) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A});
    auto& a = clients[0];
    a->send(proto::leaveMessage(std::to_string(C), G("明天见")));
    a->drain();

    ProtocolClient c(server->tcpPort());
    c.send(proto::login(C, "pw", ""));
    EXPECT_EQ(c.next(), "11/" + name10(kLi) + "/ 1");
    c.send(proto::requestUnreadNotices());
    const std::string notices = c.next().value_or("");
    // One notice: 5 header bytes and a 39-byte entry. The sender's ID ends at byte 14, the name
    // takes the next 10, another 10-byte field follows, and the 8-byte time starts at byte 34.
    ASSERT_EQ(notices.size(), 5u + 39u);
    EXPECT_EQ(notices.substr(0, 14), "57 1//" + id8(A));
    EXPECT_EQ(notices.substr(14, 10), name10(kZhang));
    const std::string time = notices.substr(34, 8);
    c.send(proto::requestStoredMessage(std::to_string(C), std::to_string(A), time));
    // 65 carries the sender, the field from the notice, the time, the text length in 3 (6 bytes
    // here) and the text.
    EXPECT_EQ(c.next(),
              "65" + id8(A) + name10(kZhang) + notices.substr(24, 10) + time + "  6" + G("明天见"));
    c.send(proto::requestStoredMessage(std::to_string(C), std::to_string(A), time));
    EXPECT_EQ(c.next(), "66");

    a->send(proto::leaveMessage(std::to_string(C), "now"));
    const std::string online = c.next().value_or("");
    EXPECT_EQ(online.substr(0, 20), "82" + id8(A) + name10(kZhang));
    EXPECT_EQ(online.substr(38), "  3now");
}

// Reading a stored message and then losing the link must not lose it: the second login fetches it
// again.
TEST(ServerOverSockets, AStoredMessageSurvivesALinkLostRightAfterItWasSent) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A});
    clients[0]->send(proto::leaveMessage(std::to_string(C), G("明天见")));
    clients[0]->drain();
    std::string time;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ProtocolClient c(server->tcpPort());
        std::optional<std::string> answer;
        // answer starts empty, which value_or treats as 13, so the first login always runs. After
        // that it retries up to 50 times while the previous link is still seen as logged in.
        for (int tries = 0; tries < 50 && answer.value_or("13") == "13"; ++tries) {
            if (answer) std::this_thread::sleep_for(50ms);  // the old link is still closing
            c.send(proto::login(C, "pw", ""));
            answer = c.next();
        }
        EXPECT_EQ(answer, "11/" + name10(kLi) + "/ 1") << "attempt " << attempt;
        c.send(proto::requestUnreadNotices());
        time = c.next().value_or("").substr(34, 8);
        c.send(proto::requestStoredMessage(std::to_string(C), std::to_string(A), time));
        EXPECT_EQ(c.next().value_or("").substr(0, 10), "65" + id8(A));
    }  // the link drops before the client sends anything else
}

// Each createMeeting is split at a different byte inside its first 46. The server must keep the
// first piece and join it with the rest rather than read a partial command. Leaving alone after
// each one lets the next create succeed.
TEST(ServerOverSockets, ACreateMeetingCutBeforeItsIntroductionIsWaitedFor) {
    const auto server = demoServer();
    auto clients = enterAll(*server, {A});
    auto& a = clients[0];
    for (size_t cut : {1u, 2u, 3u, 30u, 45u}) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const std::string name = "M" + std::to_string(cut);
        const std::string bytes = proto::createMeeting(G(kZhang), name, G("简介")).wireBytes();
        // Guarantees that the second piece is never empty, even for the cut at 45.
        ASSERT_GT(bytes.size(), 46u);
        a->sendRaw(bytes.substr(0, cut));
        std::this_thread::sleep_for(100ms);  // the server reads the first piece on its own
        a->sendRaw(bytes.substr(cut));
        EXPECT_EQ(a->next(), "150");
        a->send(proto::leaveMeetingAlone(std::to_string(A)));
        EXPECT_EQ(a->drain(), Commands{});
    }
    // No cut may be logged as an unreadable command.
    EXPECT_EQ(server->log().find("unreadable command"), std::string::npos) << server->log();
}

TEST(ServerOverSockets, BadInputAndSilentClientsDoNotDisturbOthers) {
    // The idle timeout is 3 seconds, so the timeout checks finish well within the test's 30-second
    // bound.
    const auto server = demoServer({"--idle-timeout", "3"});
    auto clients = enterAll(*server, {A, B});
    auto& a = clients[0];
    auto& b = clients[1];
    ProtocolClient silent(server->tcpPort());  // logs in, then never speaks again
    EXPECT_TRUE(silent.logIn(C, "pw").starts_with("11/"));
    a->drain();
    b->drain();
    ProtocolClient stranger(server->tcpPort());  // keeps the link alive, never logs in

    ProtocolClient flooder(server->tcpPort());
    // Junk, an overlong chat command and twenty broken commands from one link make the server
    // close it.
    flooder.sendRaw(std::string("zz junk\0", 8));
    flooder.sendRaw("73/   10001/" + std::string(3000, 'a'));
    for (int k = 0; k < 20; ++k) flooder.sendRaw(std::string("35/bad/\0\0", 9));
    EXPECT_TRUE(flooder.closedByServer());

    // A logged-in client that sends one bad command is only told nothing.
    a->sendRaw(std::string("69/7/nonsense\0", 14));
    a->sendRaw("87/" + std::string(500, '9') + std::string(2, '\0'));
    a->send(proto::leaveMessage(std::to_string(B), "still here"));
    // The sender's message still arrives, so its two bad commands did not cost it the link.
    EXPECT_EQ(b->next().value_or("").substr(0, 10), "82" + id8(A));

    // The silent and the stranger go after the time-out; the others keep theirs alive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool silentGone = false, strangerGone = false;
    // Every 250 ms the others send keep-alives, up to 30 s. The stranger is dropped anyway because
    // it never logged in.
    while (!(silentGone && strangerGone) && std::chrono::steady_clock::now() < deadline) {
        a->send(proto::keepAlive());
        b->send(proto::keepAlive());
        stranger.send(proto::keepAlive());
        silentGone = silentGone || silent.closedByServer(std::chrono::milliseconds(250));
        strangerGone = strangerGone || stranger.closedByServer(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(silentGone);
    EXPECT_TRUE(strangerGone);
    // Only the silent user was logged in, so its 98 is the only news; the stranger leaves no
    // presence trace.
    EXPECT_EQ(a->drain(), (Commands{"98/" + id8(C)}));
    EXPECT_EQ(b->drain(), (Commands{"98/" + id8(C)}));
    const std::string log = server->log();
    EXPECT_NE(log.find("too many unreadable commands"), std::string::npos);
    EXPECT_NE(log.find("silent for too long"), std::string::npos);
    EXPECT_NE(log.find("did not log in in time"), std::string::npos);
    // The whole server log is printed only when something above failed.
    if (HasFailure()) ADD_FAILURE() << log;
}

// Users added through the admin command, one with the password on standard input and one with it
// as an argument, and a message left between them must still be there after a restart on the same
// database.
TEST(ServerOverSockets, AccountsAndStoredMessagesSurviveARestart) {
    char directory[] = "/tmp/jov-restart-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string database = std::string(directory) + "/server.db";
    {
        ServerProcess first({"--fast-hash"}, database);
        EXPECT_EQ(
            ServerProcess::admin(database, {"--fast-hash", "add-user", "10009", "周杰"}, "s3cret\n")
                .exitCode,
            0);
        ProtocolClient z(first.tcpPort());
        EXPECT_EQ(z.logIn(10009, "s3cret"), "11/" + name10("周杰") + "/ 0");
        ASSERT_EQ(ServerProcess::admin(database, {"--fast-hash", "add-user", "10010", "吴霞", "pw"})
                      .exitCode,
                  0);
        z.send(proto::leaveMessage("10010", G("留言")));
        z.drain();
        // Stopping must end the server with exit code 0.
        EXPECT_EQ(first.stop(), 0);
    }
    // Started without --fast-hash, this server must still accept the password stored by the first.
    ServerProcess second({}, database);
    ProtocolClient w(second.tcpPort());
    w.send(proto::login(10010, "pw", ""));
    EXPECT_EQ(w.next(), "11/" + name10("吴霞") + "/ 1");
    std::filesystem::remove_all(directory);
}

TEST(ServerOverSockets, AdminCommandsCheckWhatTheyStore) {
    ServerProcess server({"--fast-hash"});
    const std::string db = server.databasePath();
    // The table shows the exit codes: 0 for success, 1 when the stored state refuses (an ID that
    // exists already, a missing user), and 2 for a bad command or a bad value.
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        const char* output;
    };
    const std::string versionLine = std::string("jov-server ") + jov::kBuildVersion + "\n";
    const Case cases[] = {
        {{"--fast-hash", "add-user", "10009", "周杰"}, "s3cret\n", 0, "added user 10009"},
        {{"add-user", "10009", "again", "x"}, "", 1, "exists already"},
        {{"add-user", "0", "x", "y"}, "", 2, "1 to 99999999"},
        {{"add-user", "10010", "名字太长了太长", "y"}, "", 2, "longer than 10"},
        {{"add-user", "10010", "ok", " lead"}, "", 2, "begins with a space"},
        {{"--fast-hash", "set-password", "10009"}, "n3w\n", 0, "changed"},
        {{"set-password", "4242", "x"}, "", 1, "no user 4242"},
        {{"list-users"}, "", 0, "10009 周杰"},
        {{"frobnicate"}, "", 2, "unknown command"},
        {{"--help"}, "", 0, "add-user ID NAME"},
        {{"--version"}, "", 0, versionLine.c_str()},
    };
    for (const Case& c : cases) {
        const AdminResult result = ServerProcess::admin(db, c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        // The expected text only has to appear somewhere in the output.
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    }
    ProtocolClient z(server.tcpPort());
    // The password changed by the admin command takes effect for a login on the running server.
    EXPECT_EQ(z.logIn(10009, "n3w"), "11/" + name10("周杰") + "/ 0");
}

}  // namespace
}  // namespace jov::server::testing
