// A transfer between two processes: this one sends, filexfer_receiver receives and prints what
// it saved and the saved file's hash.
#include <QDir>

#include <gtest/gtest.h>

#include "messages.h"
#include "platform/process/child_process.h"
#include "service_fixture.h"

namespace jov::filexfer::testing {
namespace {

using namespace std::chrono_literals;

struct Receiver {
    // Any `extra` arguments go after the five fixed ones; the write-failure test passes
    // {"1000000"} here.
    explicit Receiver(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {FILEXFER_RECEIVER, "127.0.0.3",
                                              folder.path().toStdString(), "10", "127.0.0.2"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        process::ChildOptions options;
        options.arguments = arguments;
        process.emplace(std::move(options));
        // Waits up to 10 s for the line that reports the listening port. substr(10) skips exactly
        // the ten characters of "listening ", so "listening 40123" gives 40123. With no such line,
        // port stays 0, and each test asserts on that before going on.
        const auto line = process->readLineStartingWith("listening ", 10s);
        if (line) port = static_cast<quint16>(std::stoi(line->substr(10)));
    }
    // Declared before `process`, so the folder is destroyed only after the child process object is
    // gone.
    QTemporaryDir folder;
    std::optional<process::ChildProcess> process;
    quint16 port = 0;
};

TEST(TwoProcesses, FiftyMegabytesArriveWithTheirHash) {
    Receiver receiver;
    ASSERT_NE(receiver.port, 0);
    Endpoint a(10, "127.0.0.2");
    a.service.addMember({20, QHostAddress("127.0.0.3"), receiver.port, "receiver"});
    QTemporaryDir source;
    // 50 << 20 is 52,428,800 bytes; 11 is passed to makeFile alongside the name and size.
    const QString path = makeFile(source.path(), "big.bin", 50 << 20, 11);
    ASSERT_TRUE(a.service.sendFiles(20, {path}));
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1; }, 120000));
    // If the file did not arrive, the message shows the first failure text the sender recorded.
    ASSERT_EQ(a.observer.done.size(), 1u) << a.observer.failures()[0].toStdString();

    // The receiver's report for file index 0, the only file, has the form "done 0 <saved path>
    // <hex SHA-256>".
    const auto done = receiver.process->readLineStartingWith("done 0 ", 10s);
    ASSERT_TRUE(done);
    const QString saved = receiver.folder.path() + "/big.bin";
    EXPECT_EQ(*done, "done 0 " + saved.toStdString() + " " + sha256Of(path).toHex().toStdString());
    EXPECT_EQ(QDir(receiver.folder.path()).entryList(QDir::Files), QStringList{"big.bin"});
    // The key {1, 0} is transfer 1, the first ID the sending service hands out, and file 0; the
    // last progress must equal the full 50 MiB.
    EXPECT_EQ(a.observer.lastProgress.at({1, 0}), uint64_t(50) << 20);
}

TEST(TwoProcesses, AWriteFailureAtTheReceiverRemovesThePartAndTellsTheSender) {
    Receiver receiver({"1000000"});  // no file of that process may grow past 1 MB
    ASSERT_NE(receiver.port, 0);
    Endpoint a(10, "127.0.0.2");
    a.service.addMember({20, QHostAddress("127.0.0.3"), receiver.port, "receiver"});
    QTemporaryDir source;
    // 3 << 20 is 3,145,728 bytes, past the 1,000,000-byte cap, so the receiver's write fails
    // partway through.
    ASSERT_TRUE(a.service.sendFiles(20, {makeFile(source.path(), "big.bin", 3 << 20)}));
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1; }, 60000));
    // The same Reason is worded two ways: the sender gets the peer's wording, and the receiver
    // prints its own.
    EXPECT_EQ(a.observer.failures(), std::vector<QString>{peerReasonText(Reason::writeFailed)});
    const auto failed = receiver.process->readLineStartingWith("failed 0 ", 10s);
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "failed 0 " + ownReasonText(Reason::writeFailed).toStdString());
    // The folder is empty, so the partly written file was removed and not left under any name.
    EXPECT_TRUE(QDir(receiver.folder.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace jov::filexfer::testing
