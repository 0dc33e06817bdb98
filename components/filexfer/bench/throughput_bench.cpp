// Loopback throughput of one file between two services in one process: MB/s as the user would
// see it (offer, answer, data, hash check and rename included).
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include "tests/service_fixture.h"

namespace jov::filexfer::testing {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "filexfer_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void LoopbackTransfer(benchmark::State& state) {
    application();
    const qint64 size = state.range(0) << 20;
    Endpoint a(10, "127.0.0.2"), b(20, "127.0.0.3");
    meet(a, b);
    b.answerOffers(true);
    QTemporaryDir source;
    const QString path = makeFile(source.path(), "payload.bin", size);
    for (auto _ : state) {
        const auto transfer = a.service.sendFiles(b.id, {path});
        if (!transfer ||
            !waitFor(
                [&] {
                    return a.observer.done.count({*transfer, 0}) > 0 ||
                           a.observer.failed.count({*transfer, 0}) > 0;
                },
                120000) ||
            a.observer.failed.count({*transfer, 0}) > 0) {
            state.SkipWithError("transfer failed");
            break;
        }
        state.PauseTiming();
        for (const QString& name : b.savedNames())
            QFile::remove(b.folder.path() + "/downloads/" + name);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(LoopbackTransfer)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace jov::filexfer::testing
