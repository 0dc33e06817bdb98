// Loopback throughput of one file, MB/s as the user would see it (offer, answer, data, hash
// check and rename included): between two services in one process (one thread does both
// ends' work), and to a receiver in its own process (as between two clients).
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include "platform/process/child_process.h"
#include "tests/service_fixture.h"

namespace jov::filexfer::testing {
namespace {

// One QCoreApplication for the whole run, made on the first call; argc and argv are static because
// Qt keeps references to them for the application's lifetime.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "filexfer_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Waits for the one file of `transfer` to end; true when it arrived.
bool sentWell(Endpoint& sender, std::optional<TransferId> transfer) {
    if (!transfer) return false;
    // Row 0 of the transfer: one file is sent, so its row alone decides the result; a failed row
    // ends the wait early and returns false.
    const RowKey row{*transfer, 0};
    waitFor([&] { return sender.observer.done.count(row) + sender.observer.failed.count(row) > 0; },
            120000);
    return sender.observer.done.count(row) > 0;
}

void LoopbackTransfer(benchmark::State& state) {
    application();
    // The argument is in MiB: 16 << 20 = 16777216 bytes.
    const qint64 size = state.range(0) << 20;
    Endpoint a(10, "127.0.0.2"), b(20, "127.0.0.3");
    meet(a, b);
    b.answerOffers(true);
    QTemporaryDir source;
    const QString path = makeFile(source.path(), "payload.bin", size);
    for (auto _ : state) {
        const auto transfer = a.service.sendFiles(b.id, {path});
        if (!sentWell(a, transfer)) {
            state.SkipWithError("transfer failed");
            break;
        }
        // Received copies are removed outside the timed part, so each iteration starts with the
        // downloads folder cleared of earlier copies.
        state.PauseTiming();
        for (const QString& name : b.savedNames()) {
            QFile::remove(b.folder.path() + "/downloads/" + name);
        }
        state.ResumeTiming();
    }
    // Reported throughput is iterations times file size over real time, as UseRealTime is set.
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(LoopbackTransfer)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoopbackToAnotherProcess(benchmark::State& state) {
    using namespace std::chrono_literals;
    application();
    const qint64 size = state.range(0) << 20;
    QTemporaryDir folder;
    process::ChildOptions options;
    // The last two arguments match the sender created below, id 10 at 127.0.0.2.
    options.arguments = {FILEXFER_RECEIVER, "127.0.0.3", folder.path().toStdString(), "10",
                         "127.0.0.2"};
    process::ChildProcess receiver(std::move(options));
    // Waits up to 10 s for a line beginning "listening "; substr(10) drops that prefix, and stoi
    // reads the port that follows, which addMember then uses for member 20.
    const auto listening = receiver.readLineStartingWith("listening ", 10s);
    if (!listening) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    Endpoint a(10, "127.0.0.2");
    a.service.addMember({20, QHostAddress("127.0.0.3"),
                         static_cast<quint16>(std::stoi(listening->substr(10))), "receiver"});
    QTemporaryDir source;
    const QString path = makeFile(source.path(), "payload.bin", size);
    for (auto _ : state) {
        const auto transfer = a.service.sendFiles(20, {path});
        if (!sentWell(a, transfer)) {
            state.SkipWithError("transfer failed");
            break;
        }
        state.PauseTiming();
        // The receiver saves straight into folder, so every file there is removed between
        // iterations.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
            QFile::remove(folder.path() + "/" + name);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(LoopbackToAnotherProcess)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace jov::filexfer::testing
