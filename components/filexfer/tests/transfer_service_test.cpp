// Two services (and raw peers) over real loopback sockets: offers, answers, cancels, refusals
// and damaged transfers, with what each side tells its user and leaves on disk.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "messages.h"
#include "service_fixture.h"

namespace jov::filexfer::testing {
namespace {

TEST(TransferService, MultiFileOfferArrivesWithTheSameBytesAndNeverOverwrites) {
    // Distinct loopback addresses and IDs; meet makes each a member of the other.
    Endpoint a(10, "127.0.0.2"), b(20, "127.0.0.3");
    meet(a, b);
    b.answerOffers(true);
    QTemporaryDir source;
    // Three files: 3,000,000 bytes under a non-ASCII name, an empty one and a small one. Each has
    // its own seed, so their bytes differ.
    const QStringList paths = {makeFile(source.path(), "报告 final.bin", 3'000'000, 7),
                               makeFile(source.path(), "empty.txt", 0),
                               makeFile(source.path(), "a.txt", 1000, 9)};
    // A file of the same name is already there and must stay as it is.
    QDir().mkpath(b.folder.path() + "/downloads");
    // Ten different bytes under the same name as the third offered file.
    const QString existing = makeFile(b.folder.path() + "/downloads", "a.txt", 10, 3);
    const QByteArray existingHash = sha256Of(existing);

    const auto transfer = a.service.sendFiles(b.id, paths);
    ASSERT_TRUE(transfer);
    // Three ended rows on each side, done or failed; the checks below tell which.
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 3 && b.observer.ended() == 3; }));

    // gtest evaluates the streamed message only when the check fails, so front is never taken from
    // an empty list.
    EXPECT_TRUE(a.observer.failed.empty()) << a.observer.failures().front().toStdString();
    EXPECT_TRUE(b.observer.failed.empty()) << b.observer.failures().front().toStdString();
    ASSERT_EQ(b.observer.offers.size(), 1u);
    EXPECT_EQ(b.observer.offers[0].memberName, QStringLiteral("成员10"));
    EXPECT_EQ(b.observer.offers[0].files,
              (std::vector<OfferedFile>{
                  {"报告 final.bin", 3'000'000}, {"empty.txt", 0}, {"a.txt", 1000}}));
    // The incoming a.txt is numbered instead of replacing the existing one, and no .part file is
    // left over.
    EXPECT_EQ(b.savedNames(), (QStringList{"a (1).txt", "a.txt", "empty.txt", "报告 final.bin"}));
    EXPECT_EQ(sha256Of(existing), existingHash);
    const QString folder = b.folder.path() + "/downloads/";
    const QStringList savedAs = {"报告 final.bin", "empty.txt", "a (1).txt"};
    for (FileIndex i = 0; i < 3; ++i) {
        EXPECT_EQ(sha256Of(folder + savedAs[i]), sha256Of(paths[i])) << i;
        // The sending side reports each finished row with an empty path.
        EXPECT_EQ(a.observer.done.at({*transfer, i}), QString());
    }
    // Each side saw every row, and the big file's progress grew to its size on both sides.
    EXPECT_EQ(a.observer.rows.size(), 3u);
    EXPECT_EQ(b.observer.rows.size(), 3u);
    // The receiver's rows are keyed by the transfer ID its offer carried.
    const TransferId incoming = b.observer.offers[0].transfer;
    EXPECT_EQ(b.observer.done.at({incoming, 0}), folder + savedAs[0]);
    // Both sides' last report equals the full size, so the final chunk was reported too.
    EXPECT_EQ(a.observer.lastProgress.at({*transfer, 0}), 3'000'000u);
    EXPECT_EQ(b.observer.lastProgress.at({incoming, 0}), 3'000'000u);
    EXPECT_GE(b.observer.progressCount.at({incoming, 0}), 1);
}

TEST(TransferService, DeclinedOfferTellsTheSenderAndSavesNothing) {
    Endpoint a(10, "127.0.0.2"), b(20, "127.0.0.3");
    meet(a, b);
    b.answerOffers(false);
    QTemporaryDir source;
    ASSERT_TRUE(a.service.sendFiles(
        b.id, {makeFile(source.path(), "x.bin", 5000), makeFile(source.path(), "y.bin", 5000)}));
    // Declining ends every one of the sender's rows, each with the same refusal text.
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 2; }));
    EXPECT_EQ(a.observer.failures(), (std::vector<QString>(2, QStringLiteral("对方拒绝接收"))));
    // A declined offer never shows rows on the receiver.
    EXPECT_TRUE(b.observer.rows.empty());
    EXPECT_TRUE(b.savedNames().isEmpty());
}

TEST(TransferService, CancelMidwayFromEitherSideRemovesThePartialFile) {
    struct Case {
        const char* name;
        bool senderCancels;
        QString senderSees;
        QString receiverSees;
    };
    // Each side sees its own wording for a cancel it made and the peer wording for one the other
    // made.
    const Case cases[] = {
        {"sender cancels", true, ownReasonText(Reason::byUser), peerReasonText(Reason::byUser)},
        {"receiver cancels", false, peerReasonText(Reason::byUser), ownReasonText(Reason::byUser)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endpoint a(10, "127.0.0.2"), b(20, "127.0.0.3");
        meet(a, b);
        b.answerOffers(true);
        QTemporaryDir source;
        const auto transfer =
            a.service.sendFiles(b.id, {makeFile(source.path(), "big.bin", 48 << 20)});
        ASSERT_TRUE(transfer);
        // Cancel once the receiver holds some bytes; the event loop moves at most a few
        // buffers per turn, so 48 MB are far from done by then.
        bool asked = false;
        b.observer.onProgress = [&](TransferId incoming, FileIndex index, uint64_t done) {
            // Acts once, on the first report that has bytes in it.
            if (asked || done == 0) return;
            asked = true;
            // While receiving, exactly one .part file sits in the download folder.
            EXPECT_EQ(
                QDir(b.folder.path() + "/downloads").entryList({"*.part"}, QDir::Files).size(), 1);
            // The cancel runs on a later loop turn rather than inside the progress callback.
            QTimer::singleShot(0, [&, incoming, index] {
                if (c.senderCancels) {
                    a.service.cancel(*transfer, index);
                } else {
                    b.service.cancel(incoming, index);
                }
            });
        };
        ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1 && b.observer.ended() == 1; }));
        EXPECT_EQ(a.observer.failures(), std::vector<QString>{c.senderSees});
        EXPECT_EQ(b.observer.failures(), std::vector<QString>{c.receiverSees});
        // An empty list means the .part file is gone and nothing was kept.
        EXPECT_TRUE(b.savedNames().isEmpty()) << b.savedNames().join(",").toStdString();
    }
}

TEST(TransferService, ConnectionsFromNonMembersAreRefusedWithoutAQuestion) {
    struct Case {
        const char* name;
        bool receiverKnowsTheAddress;  // as member 31, while the sender says he is 30
        QString senderSees;
        size_t receiverNotices;
    };
    // An unknown address is cut off before any answer and leaves no notice. A known address
    // claiming another ID is declined as not a member and noted once.
    const Case cases[] = {
        {"unknown address", false, closedBeforeAnswerText(), 0},
        {"known address, another member's ID", true, peerReasonText(Reason::notMember), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endpoint stranger(30, "127.0.0.4"), b(20, "127.0.0.3");
        stranger.service.addMember(b.asMember("B"));
        if (c.receiverKnowsTheAddress) {
            Member other = stranger.asMember("someone else");
            other.id = 31;
            b.service.addMember(other);
        }
        b.answerOffers(true);
        QTemporaryDir source;
        ASSERT_TRUE(stranger.service.sendFiles(b.id, {makeFile(source.path(), "x.bin", 100)}));
        ASSERT_TRUE(waitFor([&] { return stranger.observer.ended() == 1; }));
        EXPECT_EQ(stranger.observer.failures(), std::vector<QString>{c.senderSees});
        // Neither case reaches a question to the user.
        EXPECT_TRUE(b.observer.offers.empty());
        EXPECT_EQ(b.observer.notices.size(), c.receiverNotices);
        EXPECT_TRUE(b.savedNames().isEmpty());
    }
}

TEST(TransferService, AMemberGetsOnlyAFewConnectionsAtATime) {
    Endpoint b(20, "127.0.0.3");
    b.service.addMember({10, QHostAddress("127.0.0.2"), 7100, "A"});
    std::vector<std::unique_ptr<RawPeer>> peers;
    // One connection more than the cap, all from member 10's address.
    for (size_t i = 0; i <= kMaxIncomingPerMember; ++i) {
        peers.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(
            peers.back()->connect("127.0.0.2", QHostAddress("127.0.0.3"), b.service.port()));
    }
    // The service closes the extra connection even though TCP accepted it.
    EXPECT_TRUE(peers.back()->closedByPeer());
    // The first connection stays open for at least 200 ms.
    EXPECT_FALSE(peers.front()->closedByPeer(200));
}

TEST(TransferService, UnreachableMemberIsSaidSo) {
    Endpoint a(10, "127.0.0.2");
    Member gone{20, QHostAddress("127.0.0.9"), 1, "B"};  // nobody listens on port 1
    a.service.addMember(gone);
    QTemporaryDir source;
    ASSERT_TRUE(a.service.sendFiles(20, {makeFile(source.path(), "x.bin", 100)}));
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1; }));
    // Compared by prefix with an empty argument, so whatever follows is not checked.
    EXPECT_TRUE(a.observer.failures()[0].startsWith(cannotConnectText("")))
        << a.observer.failures()[0].toStdString();
    // A member ID the service does not know starts no transfer.
    EXPECT_FALSE(a.service.sendFiles(99, {makeFile(source.path(), "y.bin", 1)}));
}

// A hand-made peer at A's address, member 10 of B.
struct RawFixture {
    explicit RawFixture(uint64_t limit = kDefaultMaxReceiveBytes) : b(20, "127.0.0.3", limit) {
        b.service.addMember({10, QHostAddress("127.0.0.2"), 7100, "A"});
        b.answerOffers(true);
    }
    bool offer(const Offer& offer) {
        if (!peer.connect("127.0.0.2", QHostAddress("127.0.0.3"), b.service.port())) return false;
        // Hello first, then the offer, on the same connection.
        peer.send(encodeHello());
        peer.send(encodeOffer(offer));
        return true;
    }
    void sendFile(FileIndex index, const QByteArray& bytes, bool corruptHash = false) {
        // The whole content goes in one data frame, followed by its end frame carrying the
        // SHA-256.
        peer.send(encodeData(index, std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              static_cast<size_t>(bytes.size()))));
        QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        // Flipping one bit of the first byte gives a hash that cannot match the data.
        if (corruptHash) digest[0] = static_cast<char>(digest[0] ^ 1);
        std::array<uint8_t, kHashBytes> hash{};
        std::copy(digest.begin(), digest.end(), hash.begin());
        peer.send(encodeEnd(index, hash));
    }
    // Hidden entries are listed too, so a file written beside `downloads` would show.
    QStringList everythingInFolder() const {
        return QDir(b.folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    Endpoint b;
    RawPeer peer;
};

TEST(TransferService, HostileNameIsSavedInsideTheDownloadFolder) {
    RawFixture f;
    // Both names try to leave the folder; each file is sent whole at its offered size.
    ASSERT_TRUE(f.offer({10, {{"../../evil.sh", 5}, {"/etc/passwd", 3}}}));
    const auto accepted = f.peer.receive();
    ASSERT_TRUE(accepted && std::holds_alternative<AcceptMessage>(*accepted));
    f.sendFile(0, "hello");
    f.sendFile(1, "abc");
    // One receipt comes back per file, in index order.
    for (FileIndex i = 0; i < 2; ++i) {
        const auto receipt = f.peer.receive();
        ASSERT_TRUE(receipt && std::holds_alternative<ReceivedMessage>(*receipt));
        EXPECT_EQ(std::get<ReceivedMessage>(*receipt).index, i);
    }
    EXPECT_EQ(f.b.savedNames(), (QStringList{"___evil.sh", "_etc_passwd"}));
    // Nothing landed beside the download folder.
    EXPECT_EQ(f.everythingInFolder(), QStringList{"downloads"});
}

TEST(TransferService, OffersOverALimitAreDeclinedOnBothSides) {
    struct Case {
        const char* name;
        uint64_t limit;
        std::vector<OfferedFile> files;
        Reason reason;
        const char* noticeStart;
    };
    // One file more than the per-offer cap.
    const std::vector<OfferedFile> tooMany(kMaxFilesPerOffer + 1, {"f", 1});
    // 1 << 20 is 1,048,576 bytes, under the 1,200,000 offered. UINT64_MAX plus 2 wraps to 1 in 64
    // bits, yet it is still declined as no space. Well-formed offers are noted under the member's
    // name "A", malformed ones under the address.
    const Case cases[] = {
        {"over the setting", 1 << 20, {{"a", 600'000}, {"b", 600'000}}, Reason::tooLarge, "A "},
        {"sizes that wrap around",
         UINT64_MAX,
         {{"a", UINT64_MAX}, {"b", 2}},
         Reason::noSpace,
         "A "},
        {"more than the disk holds", UINT64_MAX, {{"a", uint64_t(1) << 60}}, Reason::noSpace, "A "},
        {"too many files", UINT64_MAX, tooMany, Reason::badOffer, "127.0.0.2 "},
        {"name too long",
         UINT64_MAX,
         {{std::string(kMaxOfferedNameBytes + 1, 'n'), 1}},
         Reason::badOffer,
         "127.0.0.2 "},
        {"header over its limit", UINT64_MAX,
         std::vector<OfferedFile>(10, {std::string(900, 'n'), 1}), Reason::badOffer, "127.0.0.2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFixture f(c.limit);
        ASSERT_TRUE(f.offer({10, c.files}));
        const auto answer = f.peer.receive();
        // The receiver declines with a reason and then closes the connection.
        ASSERT_TRUE(answer && std::holds_alternative<DeclineMessage>(*answer));
        EXPECT_EQ(std::get<DeclineMessage>(*answer).reason, c.reason);
        EXPECT_TRUE(f.peer.closedByPeer());
        // The user is never asked; a single notice tells of it.
        EXPECT_TRUE(f.b.observer.offers.empty());
        ASSERT_EQ(f.b.observer.notices.size(), 1u);
        EXPECT_TRUE(f.b.observer.notices[0].startsWith(c.noticeStart))
            << f.b.observer.notices[0].toStdString();
    }
}

TEST(TransferService, DamagedOrBrokenOffTransfersLeaveNoFile) {
    struct Case {
        const char* name;
        std::function<void(RawFixture&)> damage;
        QString receiverSees;
        std::optional<Reason> senderTold;
    };
    // 60,000 bytes against an offer of 50,000, so the 50,000-byte prefix fits exactly and the
    // whole is too much.
    const QByteArray bytes(60'000, 'x');
    // Only the wrong hash is sent back to the sender as a cancel. A cut connection, an oversized
    // file and an unreadable frame are shown locally, so no message is awaited for them.
    const Case cases[] = {
        {"hash does not match", [&](RawFixture& f) { f.sendFile(0, bytes.left(50'000), true); },
         ownReasonText(Reason::hashMismatch), Reason::hashMismatch},
        {"peer gone midway",
         [&](RawFixture& f) {
             f.peer.send(
                 encodeData(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), 1000)));
             // The pause lets the service read the 1000 bytes before the connection drops.
             QTest::qWait(100);
             f.peer.abort();
         },
         peerGoneText(true), std::nullopt},
        {"more bytes than offered", [&](RawFixture& f) { f.sendFile(0, bytes.left(60'000)); },
         badDataText(), std::nullopt},
        {"garbage frame",
         [&](RawFixture& f) {
             f.peer.send({0xEE, 0, 0, 0, 0});
         },
         badDataText(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFixture f;
        ASSERT_TRUE(f.offer({10, {{"data.bin", 50'000}}}));
        // The first reply is the acceptance.
        ASSERT_TRUE(f.peer.receive());  // accepted
        c.damage(f);
        ASSERT_TRUE(waitFor([&] { return f.b.observer.ended() == 1; }));
        EXPECT_EQ(f.b.observer.failures(), std::vector<QString>{c.receiverSees});
        if (c.senderTold) {
            const auto told = f.peer.receive();
            ASSERT_TRUE(told && std::holds_alternative<CancelMessage>(*told));
            EXPECT_EQ(std::get<CancelMessage>(*told).reason, *c.senderTold);
        }
        // Every damage case removes its partial file.
        EXPECT_TRUE(f.b.savedNames().isEmpty()) << f.b.savedNames().join(",").toStdString();
    }
}

TEST(TransferService, MembersComeAndGo) {
    Endpoint a(10, "127.0.0.2");
    a.service.addMember({20, QHostAddress("127.0.0.3"), 7100, "B"});
    a.service.addMember({21, QHostAddress("127.0.0.4"), 7100, "C"});
    a.service.removeMember(20);
    // Removing an unknown ID is ignored: two adds and one removal give three changes.
    a.service.removeMember(99);
    EXPECT_EQ(a.observer.memberChanges, 3);
    ASSERT_EQ(a.service.members().size(), 1u);
    EXPECT_EQ(a.service.members().begin()->second.name, "C");
}

}  // namespace
}  // namespace jov::filexfer::testing
