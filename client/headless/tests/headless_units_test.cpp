// The headless client's pure pieces: its command language, its options, the dump of its tables
// and the lines that describe changes.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>

#include "client/headless/console_commands.h"
#include "client/headless/console_view.h"
#include "client/headless/headless_options.h"
#include "client/headless/pane_record.h"
#include "client/headless/recording_report.h"
#include "client/headless/table_dump.h"
#include "client/testing/recording_outside.h"
#include "platform/testing/qt/pattern_reading.h"
#include "platform/text/gbk.h"

namespace jov::headless {
namespace {

using client::testing::CoreFixture;

// Each case holds the command the line must yield, or nullopt when parsing must fail. Both checks
// below must agree: a parsed command comes with an empty error, and a refusal with a non-empty
// one.
TEST(ConsoleCommands, ReadsEachCommandAndRefusesWhatItCannotCarryOut) {
    struct Case {
        const char* line;
        std::optional<ConsoleCommand> expected;  // nothing: an error
    };
    // Text verbs keep the rest of the line with its ends trimmed and its inner spaces intact, so "
    // chat  大家好 ,  hello  " gives "大家好 ,  hello". IDs may be split by spaces or commas, so "invite
    // 10002 10003,10004" gives three IDs, while "0" and the nine-digit "123456789" are refused.
    // "answer a=b=yes" splits at the last '=', and only yes or no may follow it. "speak" keeps a
    // path with spaces whole.
    const Case cases[] = {
        {"create 周会 本周的计划 与 安排",
         ConsoleCommand{Verb::Create, {"周会"}, "本周的计划 与 安排"}},
        {"create 周会", std::nullopt},
        {"apply 10001", ConsoleCommand{Verb::Apply, {"10001"}, ""}},
        {"apply 周会", ConsoleCommand{Verb::Apply, {"周会"}, ""}},
        {"accept", ConsoleCommand{Verb::Accept, {}, ""}},
        {"refuse 10002", ConsoleCommand{Verb::Refuse, {"10002"}, ""}},
        {"accept 10002 10003", std::nullopt},
        {"invite 10002 10003,10004", ConsoleCommand{Verb::Invite, {"10002", "10003", "10004"}, ""}},
        {"invite 10002 abc", std::nullopt},
        {"invite 123456789", std::nullopt},
        {"invite 0", std::nullopt},
        {"sendout 10002", ConsoleCommand{Verb::SendOut, {"10002"}, ""}},
        {"candidate", std::nullopt},
        {"choose-host cancel", ConsoleCommand{Verb::ChooseHost, {"cancel"}, ""}},
        {"choose-host nobody", std::nullopt},
        {"  chat  大家好 ,  hello  ", ConsoleCommand{Verb::Chat, {}, "大家好 ,  hello"}},
        {"chat", std::nullopt},
        {"chatto 10002,10003 只给你们",
         ConsoleCommand{Verb::ChatTo, {"10002", "10003"}, "只给你们"}},
        {"chatto 10002", std::nullopt},
        {"message 10002 明天见", ConsoleCommand{Verb::Message, {"10002"}, "明天见"}},
        {"message 10002,10003 明天见", std::nullopt},
        {"reply 10001 好的", ConsoleCommand{Verb::Reply, {"10001"}, "好的"}},
        {"answer 继续尝试=no", ConsoleCommand{Verb::Answer, {"继续尝试", "no"}, ""}},
        {"answer a=b=yes", ConsoleCommand{Verb::Answer, {"a=b", "yes"}, ""}},
        {"answer 继续尝试=maybe", std::nullopt},
        {"speak /tmp/a b.wav", ConsoleCommand{Verb::Speak, {"/tmp/a b.wav"}, ""}},
        {"mute on", ConsoleCommand{Verb::Mute, {"on"}, ""}},
        {"mute", std::nullopt},
        {"leave", ConsoleCommand{Verb::Leave, {}, ""}},
        {"dump now", std::nullopt},
        {"quit\r", ConsoleCommand{Verb::Quit, {}, ""}},
        {"dance", std::nullopt},
    };
    // The line is streamed into each failure message, so a broken case names itself.
    for (const Case& c : cases) {
        const ParsedCommand parsed = parseConsoleCommand(c.line);
        EXPECT_EQ(parsed.command, c.expected) << c.line;
        EXPECT_EQ(parsed.error.empty(), c.expected.has_value()) << c.line;
    }
    // Blank lines and lines starting with '#' yield neither a command nor an error, so a script
    // can hold comments without complaints.
    for (const char* nothing : {"", "   ", "# a comment"}) {
        const ParsedCommand parsed = parseConsoleCommand(nothing);
        EXPECT_FALSE(parsed.command);
        EXPECT_TRUE(parsed.error.empty()) << nothing;
    }
}

TEST(HeadlessOptions, ReadsAScriptAndRefusesBadValues) {
    // "--password" comes twice and both values are kept in order. "--chat" and "--chat-to" both
    // add to one chat list. The "--chat-to" value is split at ':' into recipients and text.
    const std::vector<std::string> arguments = {"--server",
                                                "meet.example",
                                                "--port",
                                                "7100",
                                                "--udp-port",
                                                "6100",
                                                "--user",
                                                "10001",
                                                "--password",
                                                "wrong",
                                                "--password",
                                                "right",
                                                "--create",
                                                "周会",
                                                "--intro",
                                                "计划",
                                                "--invite",
                                                "10002,10003",
                                                "--applications",
                                                "accept",
                                                "--invitations",
                                                "refuse",
                                                "--choose-host",
                                                "10003",
                                                "--candidate",
                                                "10002",
                                                "--chat",
                                                "大家好",
                                                "--chat-to",
                                                "10002,10003:只给你们",
                                                "--stay",
                                                "2.5",
                                                "--answer",
                                                "继续尝试=no",
                                                "--no-read-messages",
                                                "--no-commands",
                                                "--timer-scale",
                                                "0.1",
                                                "--media-ports",
                                                "any",
                                                "--speak",
                                                "a.wav",
                                                "--record",
                                                "b.wav",
                                                "--camera",
                                                "synthetic:176x144@10",
                                                "--video-out",
                                                "panes"};
    const ParsedOptions parsed = parseHeadlessOptions(arguments);
    // ASSERT stops the test here, because every check below dereferences the options.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const HeadlessOptions& o = *parsed.options;
    EXPECT_EQ(o.server, "meet.example");
    EXPECT_EQ(o.tcpPort, 7100);
    EXPECT_EQ(o.udpPort, 6100);
    EXPECT_EQ(o.user, 10001);
    EXPECT_EQ(o.passwords, (std::vector<std::string>{"wrong", "right"}));
    EXPECT_EQ(o.createName, "周会");
    EXPECT_EQ(o.createIntroduction, "计划");
    EXPECT_EQ(o.invite, (std::vector<std::string>{"10002", "10003"}));
    EXPECT_EQ(o.applications, AutoAnswer::Accept);
    EXPECT_EQ(o.invitations, AutoAnswer::Refuse);
    EXPECT_EQ(o.chooseHost, "10003");
    EXPECT_EQ(o.candidate, "10002");
    // A plain "--chat" line has no recipients. The "--chat-to" line carries the IDs that stood
    // before the colon.
    EXPECT_EQ(o.chat, (std::vector<ChatLine>{{{}, "大家好"}, {{"10002", "10003"}, "只给你们"}}));
    EXPECT_EQ(o.staySeconds, 2.5);
    // "继续尝试=no" becomes a prompt rule whose answer is false.
    EXPECT_EQ(o.answers, (std::vector<PromptRule>{{"继续尝试", false}}));
    EXPECT_FALSE(o.readMessages);
    EXPECT_FALSE(o.commands);
    EXPECT_EQ(o.timerScale, 0.1);
    // "any" gives a first media port of 0.
    EXPECT_EQ(o.mediaPorts.first, 0);
    EXPECT_EQ(o.speak, "a.wav");
    EXPECT_EQ(o.record, "b.wav");
    EXPECT_EQ(o.camera, "synthetic:176x144@10");
    EXPECT_EQ(o.videoOut, "panes");

    // Each set is refused for the reason beside it, or for a bad value. "--create" with "--apply"
    // is refused together, "--intro" without "--create" is refused, a timer scale of 0 is refused,
    // port 70000 does not fit in 16 bits, an unknown option is refused, and the two camera forms
    // shown are refused.
    const std::vector<std::vector<std::string>> refused = {
        {"--password", "x"},                 // no user
        {"--user", "10001"},                 // no password
        {"--user", "0", "--password", "x"},  // user out of range
        {"--user", "100000000", "--password", "x"},
        {"--user", "1", "--password", "x", "--port", "0"},
        {"--user", "1", "--password", "x", "--applications", "maybe"},
        {"--user", "1", "--password", "x", "--chat-to", "10002"},
        {"--user", "1", "--password", "x", "--create", "a", "--apply", "10002"},
        {"--user", "1", "--password", "x", "--intro", "a"},
        {"--user", "1", "--password", "x", "--timer-scale", "0"},
        {"--user", "1", "--password", "x", "--media-ports", "70000"},
        {"--user", "1", "--password"},  // value missing
        {"--user", "1", "--password", "x", "--frobnicate", "1"},
        {"--user", "1", "--password", "x", "--camera", "synthetic:big"},
        {"--user", "1", "--password", "x", "--camera", "webcam"},
    };
    // args.back() names the failing set in the output.
    for (const auto& args : refused) {
        const ParsedOptions bad = parseHeadlessOptions(args);
        EXPECT_FALSE(bad.options) << args.back();
        EXPECT_FALSE(bad.error.empty());
    }
    // A lone start port of 20000 gives a range whose last port is 20900.
    const std::vector<std::string> ports = {"--user",        "1",    "--password", "x",
                                            "--media-ports", "20000"};
    EXPECT_EQ(parseHeadlessOptions(ports).options->mediaPorts.last, 20900);
    const std::vector<std::string> noCamera = {"--user", "1", "--password", "x", "--no-camera"};
    EXPECT_EQ(parseHeadlessOptions(noCamera).options->camera, "none");
    // Like --help, --version needs no login.
    const std::vector<std::string> version = {"--version"};
    EXPECT_TRUE(parseHeadlessOptions(version).options->version);
}

// The stamp of the picture in a pane's PNG file.
std::optional<camera::PatternStamp> stampOfFile(const std::filesystem::path& path) {
    // Decodes the test pattern drawn into the PNG. The result is nullopt when readPattern finds
    // none, so such a file never equals a stamp.
    const auto reading = jov::testing::readPattern(QImage(QString::fromStdString(path.string())));
    return reading ? std::optional(reading->stamp) : std::nullopt;
}

TEST(PaneRecord, WritesALinePerPictureAndTheLastPictureWhole) {
    // The folder is cleared first so that files from an earlier run cannot satisfy the existence
    // checks.
    const auto folder = std::filesystem::path(::testing::TempDir()) / "panes";
    std::filesystem::remove_all(folder);
    std::string problem;
    PaneRecord record(folder, problem);
    // An empty problem string means the record could open its folder.
    ASSERT_EQ(problem, "");
    // Builds a 176x144 picture of 3 bytes per pixel, stamped with the frame and the capture time
    // 1000 + frame * 100. Frame 7 gets 1700 and frame 8 gets 1800.
    const auto pattern = [](uint32_t frame) {
        client::link::HandedPicture picture{{13, 45, 128, 100}, 176, 144, {}};
        picture.bgr.resize(176 * 144 * 3);
        camera::drawTestPattern(picture.bgr, 176, 144, {frame, 1000 + frame * 100});
        return picture;
    };
    // The last argument is the time the picture was shown, which appears after "shown" in the text
    // lines.
    record.picture(10002, pattern(7), 5000);
    record.picture(10002, pattern(8), 5100);  // the PNG waits: too soon after the last
    // Sixteen by sixteen pixels at 3 bytes each make 768 bytes of one value. The buffer holds no
    // pattern, so its line reads "frame ?".
    client::link::HandedPicture noise{{157, 45, 128, 100}, 16, 16, std::vector<uint8_t>(768, 77)};
    record.picture(10004, noise, 5100);
    // Before the flush, the PNG still holds frame 7, because frame 8 came only 100 ms later.
    EXPECT_EQ(stampOfFile(folder / "10002.png"), (camera::PatternStamp{7, 1700}));
    // flushAll writes the waiting picture, so frame 8 replaces frame 7 in the PNG.
    record.flushAll();
    EXPECT_EQ(stampOfFile(folder / "10002.png"), (camera::PatternStamp{8, 1800}));
    EXPECT_TRUE(std::filesystem::exists(folder / "10004.png"));
    // No ".part" file may be left behind once the PNG is written.
    EXPECT_FALSE(std::filesystem::exists(folder / "10002.png.part"));

    // The text file has one line per picture, including the picture whose PNG waited.
    std::ifstream lines(folder / "10002.txt");
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "frame 7 captured 1700 shown 5000");
    EXPECT_EQ(second, "frame 8 captured 1800 shown 5100");
    std::ifstream other(folder / "10004.txt");
    std::getline(other, first);
    EXPECT_EQ(first, "frame ? shown 5100");
}

TEST(TableDump, ShowsTheTablesWithoutPaddingAndTheHostFirst) {
    CoreFixture f;
    f.openWindow();
    // becomeHost takes the extra members to add, here 10007 李四.
    f.becomeHost({{"10007", "李四"}});
    const Snapshot s = takeSnapshot(f.core);
    // Keys come in a fixed order and every value is a string, the role included. There are no
    // spaces, and the host leads the members.
    EXPECT_EQ(dumpJson(s),
              "{\"role\":\"2\",\"host\":\"10003\",\"hostName\":\"王小明\",\"title\":\"周会\","
              "\"online\":[[\"10003\",\"王小明\"],[\"10007\",\"李四\"],[\"10009\",\"张三\"]],"
              "\"rooms\":[[\"设计评审\",\"10011\",\"赵六\"],[\"周会\",\"10003\",\"王小明\"]],"
              "\"members\":[[\"10003\",\"王小明\"],[\"10007\",\"李四\"]],\"wired\":[]}");
    EXPECT_EQ(jsonString("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");

    // A member sees his host first.
    CoreFixture member;
    member.openWindow();
    member.becomeMember({{"10007", "李四"}});
    const Snapshot m = takeSnapshot(member.core);
    ASSERT_FALSE(m.members.empty());
    // For a member, the fixture's host 10011 赵六 comes first. The role is '3', against '2' for the
    // host above.
    EXPECT_EQ(m.members.front(), (Person{"10011", "赵六"}));
    EXPECT_EQ(m.role, '3');
}

TEST(TableDump, DescribesWhatChangedBetweenTwoSnapshots) {
    // The before snapshot has no role, host, members or wired IDs, so everything in after counts
    // as new.
    Snapshot before;
    before.online = {{"10001", "张伟"}, {"10002", "王芳"}};
    before.rooms = {{"周会", "10001", "张伟"}};
    before.title = "未在会议中";
    Snapshot after = before;
    after.role = '3';
    after.host = {"10001", "张伟"};
    after.title = "周会";
    after.online = {{"10001", "张伟"}, {"10003", "李娜"}};
    after.rooms = {{"周会", "10003", "李娜"}};
    after.members = {{"10001", "张伟"}, {"10004", "刘洋"}};
    after.wired = {"10004"};
    after.ready = true;
    // The lines follow a fixed order: role and host, title, online, rooms, members, wired, then
    // ready. Within a table, removals come before additions. Room 周会 changed its host, so it shows
    // as one removal and one addition.
    EXPECT_EQ(describeChanges(before, after), (std::vector<std::string>{
                                                  "role 3 host 10001 张伟",
                                                  "title 周会",
                                                  "online - 10002 王芳",
                                                  "online + 10003 李娜",
                                                  "room - 周会 | 10001 张伟",
                                                  "room + 周会 | 10003 李娜",
                                                  "member + 10001 张伟",
                                                  "member + 10004 刘洋",
                                                  "wired + 10004",
                                                  "ready",
                                              }));
    // Identical snapshots yield no lines.
    EXPECT_TRUE(describeChanges(after, after).empty());
    // A room that only moved in the list is no change.
    Snapshot moved = after;
    moved.rooms = {{"乙", "10005", "陈静"}, {"周会", "10003", "李娜"}};
    Snapshot reordered = moved;
    std::swap(reordered.rooms[0], reordered.rooms[1]);
    // Rooms are compared as a set, so swapping the two entries is no change.
    EXPECT_TRUE(describeChanges(moved, reordered).empty());
}

TEST(ConsoleText, ShowsGbkAsOneUtf8Line) {
    // The GBK text is read back as UTF-8. A "\r\n" break becomes " / ", and the trailing break is
    // dropped.
    EXPECT_EQ(consoleText(jov::text::utf8ToGbk(
                  "系统消息：您先前选定的会议主持候选人已经离开会议\r\n请再次选定\r\n")),
              "系统消息：您先前选定的会议主持候选人已经离开会议 / 请再次选定");
    // "\r\b" gives " / " and then a further space, which is why two spaces precede 你好.
    EXPECT_EQ(consoleText(jov::text::utf8ToGbk("ID:   10001 姓名:      张伟 给您留言\r\b你好")),
              "ID:   10001 姓名:      张伟 给您留言 /  你好");
}

TEST(RecordingReport, MeasuresTheVoiceAndItsLevel) {
    // One second of silence, twelve 40 ms blocks of a square wave at -6 dBFS, silence.
    std::vector<int16_t> samples(8000, 0);
    for (int k = 0; k < 3840; ++k) samples.push_back(k % 16 < 8 ? 16384 : -16384);
    samples.resize(16000, 0);
    const RecordingReport r = describeRecording(samples);
    EXPECT_DOUBLE_EQ(r.seconds, 2.0);
    EXPECT_DOUBLE_EQ(r.voiceSeconds, 0.48);
    EXPECT_NEAR(r.levelDbfs, -6.02, 0.01);
    EXPECT_EQ(reportLine(r), "heard 2.00 s, voice in 0.48 s, level -6.0 dBFS");
    // Eight hundred samples of value 3 last 0.10 s, and the report finds no voice in them.
    EXPECT_EQ(reportLine(describeRecording(std::vector<int16_t>(800, 3))),
              "heard 0.10 s, no voice");
}

}  // namespace
}  // namespace jov::headless
