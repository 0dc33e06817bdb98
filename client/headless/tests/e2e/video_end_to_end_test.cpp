// Video through whole meetings: headless members with synthetic cameras, each writing what his
// panes show. Every member sees every other member's pattern (frames counting up, the picture
// close to what the camera took), a member who joins late gets pictures and is seen, and a
// member who leaves frees his pane everywhere.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "client/headless/tests/e2e/meeting_world.h"
#include "platform/testing/qt/pattern_reading.h"

namespace jov::headless::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCamera = "synthetic:176x144@10";

// One line of a pane's record: "frame N captured MS shown MS".
struct PaneLine {
    uint32_t frame = 0, captured = 0, shown = 0;
};

std::vector<PaneLine> paneLines(const fs::path& file) {
    std::vector<PaneLine> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, captured, shown;
        PaneLine read;
        if (words >> frame >> read.frame >> captured >> read.captured >> shown >> read.shown &&
            frame == "frame") {
            lines.push_back(read);
        }
    }
    return lines;
}

// How close the pane's last picture is to the camera's own frame of the same number; nothing
// when the file is no picture of the pattern.
std::optional<double> psnrOfPicture(const fs::path& file) {
    const auto reading = jov::testing::readPattern(QImage(QString::fromStdString(file.string())));
    return reading ? std::optional(reading->psnr) : std::nullopt;
}

class VideoEndToEnd : public ::testing::Test {
  protected:
    // A member with the synthetic camera whose panes are written to his own folder.
    HeadlessProcess& start(const std::string& id, std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--camera", kCamera, "--video-out", out(id).string()});
        return world.start(id, extra);
    }
    fs::path out(const std::string& viewer) const {
        return fs::path(folder_.path().toStdString()) / viewer;
    }
    void join(const std::string& who) {
        HeadlessProcess& member = start(who, {"--apply", "10001"});
        ASSERT_TRUE(member.waitForPrefix("role 3 host 10001")) << member.transcript();
        ASSERT_TRUE(world.everyoneAgrees(who + " joined"));
    }
    // `viewer` has shown at least three pictures of `member`, in order of their frames, and the
    // last he kept is the member's pattern at 30 dB or better.
    void seesPictures(const std::string& viewer, const std::string& member) {
        const fs::path lines = out(viewer) / (member + ".txt");
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (paneLines(lines).size() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);  // the viewer's record grows as pictures come
        }
        const auto shown = paneLines(lines);
        ASSERT_GE(shown.size(), 3u) << viewer << " shows no pictures of " << member << "\n"
                                    << world[viewer].transcript();
        for (size_t k = 1; k < shown.size(); ++k) {
            EXPECT_GT(shown[k].frame, shown[k - 1].frame) << viewer << " of " << member;
            EXPECT_GE(shown[k].shown, shown[k].captured) << viewer << " of " << member;
        }
        // The picture file follows the lines by at most half a second.
        std::optional<double> quality;
        for (int tries = 0; tries < 20 && !quality; ++tries) {
            quality = psnrOfPicture(out(viewer) / (member + ".png"));
            if (!quality) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(quality) << viewer << " kept no picture of " << member;
        EXPECT_GE(*quality, 30.0) << viewer << " of " << member;
    }

    QTemporaryDir folder_;
    MeetingWorld world;
};

TEST_F(VideoEndToEnd, TwoMembersSeeEachOther) {
    HeadlessProcess& zhang = start("10001", {"--create", "周会", "--applications", "accept"});
    EXPECT_TRUE(zhang.waitForPrefix("video preview first picture 176x144")) << zhang.transcript();
    join("10002");
    EXPECT_TRUE(zhang.waitForPrefix("video first picture 10002 176x144")) << zhang.transcript();
    EXPECT_TRUE(world["10002"].waitForPrefix("video first picture 10001 176x144"))
        << world["10002"].transcript();
    seesPictures("10001", "10002");
    seesPictures("10002", "10001");
    seesPictures("10001", "10001");  // the own preview
}

TEST_F(VideoEndToEnd, ALateMemberGetsPicturesAndALeavingMemberFreesHisPane) {
    start("10001", {"--create", "周会", "--applications", "accept"});
    join("10002");
    join("10003");
    join("10004");  // late: the others have been sending for a while
    for (const std::string viewer : {"10001", "10002", "10003", "10004"}) {
        for (const std::string member : {"10001", "10002", "10003", "10004"}) {
            if (viewer != member) seesPictures(viewer, member);
        }
    }

    std::map<std::string, size_t> from;
    for (const std::string viewer : {"10001", "10002", "10003"})
        from[viewer] = world[viewer].mark();
    world["10004"].send("leave");
    ASSERT_TRUE(world["10004"].waitForPrefix("video - all")) << world["10004"].transcript();
    ASSERT_TRUE(world.everyoneAgrees("10004 left"));
    for (const std::string viewer : {"10001", "10002", "10003"}) {
        EXPECT_TRUE(world[viewer].waitForPrefix("video - 10004", from[viewer]))
            << world[viewer].transcript();
    }
    // No picture of him is shown any more: his pane's record stops growing.
    const size_t shown = paneLines(out("10001") / "10004.txt").size();
    std::this_thread::sleep_for(1s);  // several of his frame intervals
    EXPECT_EQ(paneLines(out("10001") / "10004.txt").size(), shown);
    seesPictures("10001", "10003");  // the others still are
}

}  // namespace
}  // namespace jov::headless::testing
