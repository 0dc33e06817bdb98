// A sharer and receivers in one process over loopback TCP, the receivers' windows replaced by
// a display that records what it is given: pictures keep coming and look like the screen,
// strangers are refused, every way a sharing ends closes the view, a viewer added midway
// starts with a key frame, and a viewer that stops reading is skipped without growing memory.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "receiver.h"
#include "sharer.h"
#include "testing/test_pictures.h"
#include "viewer_windows.h"
#include "wire_format.h"

namespace {

using namespace jov::scrgrab;
using jov::scrgrab::testing::noisePicture;
using jov::scrgrab::testing::psnrAgainst;
using jov::scrgrab::testing::textPicture;

// Every socket in these tests, listening or connecting, uses this address.
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
constexpr uint32_t kSharerId = 10011;
constexpr int kWait = 20'000;

// Stands in for the viewer windows. copy() stores a deep copy, so a recorded picture never shares
// pixel data with the image it was given.
struct RecordingDisplay : ViewerDisplay {
    struct Shown {
        uint32_t sharerId;
        QString name;
        QImage picture;
    };
    std::vector<Shown> shown;
    std::vector<uint32_t> ended;
    void showPicture(uint32_t sharerId, const QString& name, const QImage& picture) override {
        shown.push_back({sharerId, name, picture.copy()});
    }
    // Ends are appended in order. The tests compare this list with a one-element vector to show an
    // end is reported exactly once.
    void endSharing(uint32_t sharerId) override { ended.push_back(sharerId); }
};

// A member's side: a receiver listening on loopback with its recording display.
struct Viewer {
    RecordingDisplay display;
    // This member is declared after `display` because it is built holding a reference to it;
    // members are constructed in declaration order.
    Receiver receiver{display};
    // Port 0 lets the system choose a free port, which the tests read back with receiver.port().
    Viewer() { EXPECT_TRUE(receiver.listen(kLoopback, 0)); }
};

// Offers a picture every few milliseconds, as the screen capture does (faster, so the tests
// are quick; the sharer drops what comes while it is compressing).
struct Feeder {
    QTimer timer;
    int number = 0;
    // The timer's lambda holds a reference to `sharer` and to this Feeder. A Feeder must therefore
    // be destroyed before its sharer and never moved.
    Feeder(Sharer& sharer, std::function<QImage(int)> make) {
        QObject::connect(&timer, &QTimer::timeout,
                         [&sharer, make, this] { sharer.offerPicture(make(number++)); });
        timer.start(10);
    }
};

// The tests pick `address` to choose the source address the receiver sees, and `id` for the ID the
// sharer claims.
SharerSettings sharerFrom(const char* address, uint32_t id) {
    SharerSettings settings;
    settings.ownId = id;
    settings.localAddress = QHostAddress(QString::fromLatin1(address));
    return settings;
}

TEST(Sharing, PicturesKeepComingAndShowTheScreen) {
    Viewer viewer;
    viewer.receiver.addMember({kSharerId, kLoopback, QStringLiteral("王小明")});
    Sharer sharer(sharerFrom("127.0.0.1", kSharerId));
    sharer.addViewer(2, kLoopback, viewer.receiver.port());
    const QImage screen = textPicture(1280, 720, 42);
    // The same screen is offered on every tick, so the last picture shown can be compared with it.
    Feeder feeder(sharer, [&](int) { return screen; });
    sharer.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.display.shown.size() >= 5; }, kWait));
    const auto first = viewer.display.shown.front();
    EXPECT_EQ(first.sharerId, kSharerId);
    EXPECT_EQ(first.name, QStringLiteral("王小明"));
    EXPECT_EQ(first.picture.size(), QSize(1280, 720));
    EXPECT_GE(psnrAgainst(screen, viewer.display.shown.back().picture), 35.0);
    EXPECT_GE(viewer.receiver.counts().keyFrames, 1u);
    // And they go on coming.
    const size_t seen = viewer.display.shown.size();
    // Five more pictures after the first five show that the stream does not stop after the opening
    // key frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.display.shown.size() >= seen + 5; }, kWait));
    EXPECT_TRUE(viewer.display.ended.empty());
    EXPECT_EQ(viewer.receiver.counts().refused, 0u);
}

TEST(Sharing, OnlyAMemberFromHisOwnAddressIsShown) {
    struct Case {
        const char* name;
        const char* from;
        uint32_t sharerId;
        bool shown;
    };
    // The viewer knows member 10011 at 127.0.0.1 and member 10012 at 127.0.0.3.
    const Case cases[] = {
        {"the member", "127.0.0.1", kSharerId, true},
        {"a stranger's address", "127.0.0.2", kSharerId, false},
        {"another member's number", "127.0.0.1", 10012, false},
        {"a number nobody has", "127.0.0.1", 777, false},
        {"number 0", "127.0.0.3", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh viewer and sharer, so the counts start at zero.
        Viewer viewer;
        viewer.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});
        viewer.receiver.addMember({10012, QHostAddress(QStringLiteral("127.0.0.3")), "b"});
        Sharer sharer(sharerFrom(c.from, c.sharerId));
        sharer.addViewer(2, kLoopback, viewer.receiver.port());
        Feeder feeder(sharer, [](int n) { return textPicture(320, 240, n); });
        sharer.start();
        // The wait ends on either outcome, so a refused case does not wait out the full timeout.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !viewer.display.shown.empty() || viewer.receiver.counts().refused > 0; },
            kWait));
        EXPECT_EQ(!viewer.display.shown.empty(), c.shown);
        EXPECT_EQ(viewer.receiver.counts().refused, c.shown ? 0u : 1u);
        // The sharer learns it: his link is closed.
        if (!c.shown) {
            // viewerState(2) always has a value here, because viewer 2 was added above.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sharer.viewerState(2)->connected; }, kWait));
        }
    }
}

TEST(Sharing, EveryWayASharingEndsClosesTheView) {
    enum class End { stopped, sharerGone, viewerRemoved, memberRemoved };
    const std::pair<const char*, End> cases[] = {
        {"the sharer stops", End::stopped},
        {"the sharer's program goes", End::sharerGone},
        {"the sharer removes the viewer", End::viewerRemoved},
        {"the viewer removes the member", End::memberRemoved},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        Viewer viewer;
        viewer.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});
        // Both are held in unique_ptr so the sharerGone case can destroy them partway through the
        // loop body.
        auto sharer = std::make_unique<Sharer>(sharerFrom("127.0.0.1", kSharerId));
        sharer->addViewer(2, kLoopback, viewer.receiver.port());
        auto feeder =
            std::make_unique<Feeder>(*sharer, [](int n) { return textPicture(320, 240, n); });
        sharer->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.display.shown.empty(); }, kWait));
        switch (end) {
            case End::stopped:
                sharer->stop();
                break;
            case End::sharerGone:
                // The feeder goes first because its timer still refers to the sharer.
                feeder.reset();
                sharer.reset();
                break;
            case End::viewerRemoved:
                sharer->removeViewer(2);
                break;
            case End::memberRemoved:
                viewer.receiver.removeMember(kSharerId);
                break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.display.ended.empty(); }, kWait));
        EXPECT_EQ(viewer.display.ended, std::vector<uint32_t>{kSharerId});
        const size_t shown = viewer.display.shown.size();
        // A further 300 ms with no new picture shows that nothing arrives after the end.
        QTest::qWait(300);
        EXPECT_EQ(viewer.display.shown.size(), shown) << "a picture after the end";
    }
}

TEST(Sharing, AViewerAddedMidwayStartsWithAKeyFrame) {
    Viewer early, late;
    early.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});
    late.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});
    Sharer sharer(sharerFrom("127.0.0.1", kSharerId));
    sharer.addViewer(2, kLoopback, early.receiver.port());
    Feeder feeder(sharer, [](int n) { return textPicture(640, 360, n); });
    sharer.start();
    // Eight pictures put the early viewer well past its opening key frame before the second viewer
    // joins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.display.shown.size() >= 8; }, kWait));
    const uint64_t earlyKeys = early.receiver.counts().keyFrames;

    sharer.addViewer(3, kLoopback, late.receiver.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.display.shown.size() >= 5; }, kWait));
    // His first frame was a key frame: he never had to ask for one.
    EXPECT_GE(late.receiver.counts().keyFrames, 1u);
    // No key requests means the late viewer's key frame came from the sharer when he joined.
    EXPECT_EQ(late.receiver.counts().keyRequests, 0u);
    EXPECT_GE(sharer.viewerState(3)->keyFramesSent, 1u);
    // The bound is loose because the feeder draws a new number each tick, while the reference
    // shows number 0.
    EXPECT_GE(psnrAgainst(textPicture(640, 360, 0), late.display.shown.back().picture), 15.0);
    // The early viewer saw the key frame that the late one caused, and kept going.
    EXPECT_GT(early.receiver.counts().keyFrames, earlyKeys);
    // 13 is the 8 pictures seen before plus the 5 the late viewer waited for.
    EXPECT_GE(early.display.shown.size(), 13u);
}

TEST(Sharing, AViewerThatStopsReadingIsSkippedAndRejoinsWithAKeyFrame) {
    // A peer that accepts and then reads nothing: Qt's buffer of 64 KiB fills, then the
    // kernel's, then the sharer's socket would grow without the backlog limit.
    QTcpServer stalled;
    ASSERT_TRUE(stalled.listen(kLoopback, 0));
    QTcpSocket* peer = nullptr;
    QObject::connect(&stalled, &QTcpServer::newConnection, [&] {
        peer = stalled.nextPendingConnection();
        // Qt's read buffer is capped so the socket stops draining the kernel. The kernel buffers
        // then fill, and the sharer's backlog for this viewer grows.
        peer->setReadBufferSize(64 * 1024);
    });
    Viewer steady;
    steady.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});

    SharerSettings settings = sharerFrom("127.0.0.1", kSharerId);
    // This is a quarter of the default limit, so skipping starts sooner.
    settings.backlogLimit = 256 * 1024;
    Sharer sharer(settings);
    sharer.addViewer(2, kLoopback, stalled.serverPort());
    sharer.addViewer(3, kLoopback, steady.receiver.port());
    qint64 largestFrame = 0;
    QObject::connect(&sharer, &Sharer::pictureEncoded, [&](const EncodedPicture& picture) {
        largestFrame = std::max(largestFrame, qint64(picture.frame.size()));
    });
    // Noise seeded afresh each tick compresses badly, so frames are large and the backlog fills
    // quickly.
    Feeder feeder(sharer, [](int n) { return noisePicture(640, 360, uint32_t(n)); });
    sharer.start();

    qint64 worstBacklog = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto state = sharer.viewerState(2);
            // The backlog is sampled on every poll, so the worst value seen is kept rather than
            // only the last.
            worstBacklog = std::max(worstBacklog, state->backlog);
            return state->picturesSkipped >= 5;
        },
        60'000));
    // At most one frame over the limit is ever queued for him.
    EXPECT_LE(worstBacklog, settings.backlogLimit + largestFrame);
    const size_t steadyBefore = steady.display.shown.size();
    // The steady viewer keeps receiving while the stalled one is skipped.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return steady.display.shown.size() >= steadyBefore + 3; }, kWait));

    // He reads again: everything queued drains, then a key frame starts him afresh; it is
    // the first key frame beyond those sent before he caught up.
    ASSERT_NE(peer, nullptr);
    const uint64_t keysBefore = sharer.viewerState(2)->keyFramesSent;
    // The sharer's stream opens with a hello before any pictures, so the reader starts there.
    FrameReader reader(FrameReader::Start::hello);
    uint64_t keysRead = 0;
    // Zero removes the cap, so Qt reads everything that arrives.
    peer->setReadBufferSize(0);
    QObject::connect(peer, &QTcpSocket::readyRead, [&] {
        const QByteArray bytes = peer->readAll();
        reader.append(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())));
        while (auto frame = reader.next()) {
            auto picture = decodePicture(frame->payload);
            if (picture && picture->head.key) ++keysRead;
        }
    });
    // The bytes already buffered in `peer` announced themselves before this handler was connected.
    // Emitting readyRead by hand makes the handler read them.
    emit peer->readyRead();
    // keysRead counts every key frame since the stream began, including those queued before the
    // stall. Exceeding keysBefore therefore means a new key frame reached him.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keysRead > keysBefore; }, 60'000));
    EXPECT_FALSE(reader.failed()) << reader.error();
    EXPECT_EQ(reader.hello()->sharerId, kSharerId);
}

TEST(Sharing, ClosingTheViewerWindowByHandEndsOnlyThatViewersLink) {
    // Real windows (offscreen) on one side, a recording display on the other.
    ViewerWindows windows;
    // The receiver is built on the windows, and setReceiver gives the windows the way back.
    // Closing a window relies on that link to end the sharer's connection.
    Receiver withWindows(windows);
    windows.setReceiver(&withWindows);
    ASSERT_TRUE(withWindows.listen(kLoopback, 0));
    withWindows.addMember({kSharerId, kLoopback, QStringLiteral("王小明")});
    Viewer other;
    other.receiver.addMember({kSharerId, kLoopback, QStringLiteral("王小明")});

    Sharer sharer(sharerFrom("127.0.0.1", kSharerId));
    sharer.addViewer(2, kLoopback, withWindows.port());
    sharer.addViewer(3, kLoopback, other.receiver.port());
    Feeder feeder(sharer, [](int n) { return textPicture(640, 360, n); });
    sharer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.window(kSharerId) != nullptr; }, kWait));
    ViewerWindow* window = windows.window(kSharerId);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("王小明 的屏幕共享"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->picture().isNull(); }, kWait));
    EXPECT_EQ(window->picture().size(), QSize(640, 360));

    window->close();
    // The window is gone at once after close(). The link, by contrast, closes over the event loop,
    // so it is waited for.
    EXPECT_EQ(windows.window(kSharerId), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sharer.viewerState(2)->connected; }, kWait));
    const size_t shown = other.display.shown.size();
    // The other viewer keeps getting pictures from the same sharer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.display.shown.size() >= shown + 3; }, kWait));
    EXPECT_TRUE(sharer.viewerState(3)->connected);
    EXPECT_EQ(windows.window(kSharerId), nullptr) << "no window comes back on its own";
}

TEST(Sharing, AMemberWhoseStreamIsDamagedIsCutOff) {
    using Bytes = std::vector<uint8_t>;
    // `a` is taken by value, so appending to it returns the concatenation without changing the
    // caller's bytes.
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes hello = encodeHello({kSharerId});
    struct Case {
        const char* name;
        Bytes stream;
        // Only a stream without the right start is counted as refused. The other malformed cases
        // pass the hello and are cut off afterwards.
        bool refused;     // before the hello was accepted
        bool asksForKey;  // undecodable, not malformed: the link stays and asks again
    };
    const Case cases[] = {
        {"not our magic", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}, true, false},
        {"a frame of 2 GiB announced", join(hello, {1, 0x7F, 0xFF, 0xFF, 0xFF}), false, false},
        {"an unknown frame", join(hello, {9, 0, 0, 0, 0}), false, false},
        {"a picture of 4000x4000", join(hello, encodePicture({4000, 4000, true}, Bytes(64, 0))),
         false, false},
        {"a key frame of garbage", join(hello, encodePicture({640, 360, true}, Bytes(4000, 0x47))),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer viewer;
        viewer.receiver.addMember({kSharerId, kLoopback, QStringLiteral("a")});
        QTcpSocket peer;
        peer.bind(kLoopback);
        peer.connectToHost(kLoopback, viewer.receiver.port());
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(reinterpret_cast<const char*>(c.stream.data()), qsizetype(c.stream.size()));
        bool closed = false;
        // Connecting after the write cannot miss the disconnect, because it is delivered through
        // the event loop, which first runs inside qWaitFor.
        QObject::connect(&peer, &QTcpSocket::disconnected, [&] { closed = true; });
        if (c.asksForKey) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return peer.bytesAvailable() > 0; }, kWait));
            // The receiver sends no hello of its own, so its replies are read as bare frames.
            FrameReader reader(FrameReader::Start::frames);
            const QByteArray answer = peer.readAll();
            reader.append(
                std::span(reinterpret_cast<const uint8_t*>(answer.data()), size_t(answer.size())));
            const auto frame = reader.next();
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->type, FrameType::keyRequest);
            EXPECT_EQ(viewer.receiver.counts().keyRequests, 1u);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, kWait));
        }
        EXPECT_EQ(viewer.receiver.counts().refused, c.refused ? 1u : 0u);
        // In no case does the damaged stream reach the display.
        EXPECT_TRUE(viewer.display.shown.empty());
    }
}

TEST(Sharing, AViewerThatAsksGetsAKeyFrame) {
    // A viewer of our own making: counts key and other frames, and asks once.
    QTcpServer server;
    ASSERT_TRUE(server.listen(kLoopback, 0));
    QTcpSocket* link = nullptr;
    FrameReader reader(FrameReader::Start::hello);
    // -1 marks "not yet": deltasWhenAsked is the delta count when the request was sent, and
    // deltasAtSecondKey is the count when the second key frame arrived.
    int keys = 0, deltas = 0, deltasWhenAsked = -1, deltasAtSecondKey = -1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        link = server.nextPendingConnection();
        QObject::connect(link, &QTcpSocket::readyRead, [&] {
            const QByteArray bytes = link->readAll();
            reader.append(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())));
            while (auto frame = reader.next()) {
                const auto picture = decodePicture(frame->payload);
                // Inside this lambda, a failing ASSERT only returns from the lambda; the test goes
                // on and fails later at its waits.
                ASSERT_TRUE(picture.has_value());
                picture->head.key ? ++keys : ++deltas;
                if (keys == 2 && deltasAtSecondKey < 0) deltasAtSecondKey = deltas;
            }
            // The request is sent once, after five deltas. That puts it well after the opening key
            // frame.
            if (deltas >= 5 && deltasWhenAsked < 0) {
                deltasWhenAsked = deltas;
                const auto request = encodeFrame(FrameType::keyRequest);
                link->write(reinterpret_cast<const char*>(request.data()),
                            qsizetype(request.size()));
            }
        });
    });
    Sharer sharer(sharerFrom("127.0.0.1", kSharerId));
    sharer.addViewer(2, kLoopback, server.serverPort());
    Feeder feeder(sharer, [](int n) { return textPicture(320, 240, n); });
    sharer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys >= 2; }, kWait));
    EXPECT_GE(deltasWhenAsked, 5);
    // Exactly two keys: the opening one, plus the one asked for, within the wait.
    EXPECT_EQ(keys, 2) << "one to start, one asked for";
    // The codec's own key frames come hundreds of frames apart; this one came at once (what
    // was already under way may come first).
    EXPECT_LE(deltasAtSecondKey - deltasWhenAsked, 30);
    // The reader would fail on any malformed frame, so this checks that the whole stream read so
    // far was well formed.
    EXPECT_FALSE(reader.failed()) << reader.error();
}

}  // namespace
