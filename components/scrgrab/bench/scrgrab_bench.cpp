// Capture-to-show latency and bandwidth of a shared 1280x720 screen over loopback: a sharer
// and a receiver in one offscreen application, one picture offered at a time and timed until
// the receiver shows it. Three screens: still (the same page), typing (a number changes) and
// scrolling (the page moves up a line each frame). Bandwidth is given at the capture rate of
// five pictures a second; the key frame a viewer gets on joining is reported apart.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "receiver.h"
#include "sharer.h"
#include "testing/test_pictures.h"

namespace {

using namespace jov::scrgrab;

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "scrgrab_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the program
}

struct CountingDisplay : ViewerDisplay {
    uint64_t shown = 0;
    void showPicture(uint32_t, const QString&, const QImage&) override { ++shown; }
    void endSharing(uint32_t) override {}
};

enum Screen { still, typing, scrolling };

std::vector<QImage> screens(Screen kind) {
    constexpr int kWidth = 1280, kHeight = 720;
    std::vector<QImage> pictures;
    const QImage page = jov::scrgrab::testing::textPicture(kWidth, kHeight + 16 * 32, 5);
    for (int n = 0; n < 32; ++n) {
        switch (kind) {
            case still:
                pictures.push_back(jov::scrgrab::testing::textPicture(kWidth, kHeight, 5));
                break;
            case typing:
                pictures.push_back(jov::scrgrab::testing::textPicture(kWidth, kHeight, n));
                break;
            case scrolling:
                pictures.push_back(page.copy(0, n * 16, kWidth, kHeight));
                break;
        }
    }
    return pictures;
}

void captureToShow(benchmark::State& state) {
    ensureApplication();
    const auto pictures = screens(static_cast<Screen>(state.range(0)));
    CountingDisplay display;
    Receiver receiver(display);
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    receiver.listen(loopback, 0);
    receiver.addMember({1, loopback, QStringLiteral("sharer")});
    SharerSettings settings;
    settings.ownId = 1;
    settings.localAddress = loopback;
    Sharer sharer(settings);
    uint64_t keyBytes = 0;
    QObject::connect(&sharer, &Sharer::pictureEncoded, [&](const EncodedPicture& picture) {
        if (picture.key && keyBytes == 0) keyBytes = uint64_t(picture.frame.size());
    });
    sharer.addViewer(2, loopback, receiver.port());
    sharer.start();

    // Offers one picture and waits until it is on the viewer's side.
    size_t next = 0;
    auto showOne = [&]() -> bool {
        const uint64_t before = display.shown;
        sharer.offerPicture(pictures[next++ % pictures.size()]);
        QElapsedTimer waited;
        waited.start();
        while (display.shown == before) {
            if (waited.elapsed() > 10'000) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    };
    // The viewer joins: its link, then the key frame.
    QElapsedTimer joined;
    joined.start();
    while (!sharer.viewerState(2)->connected && joined.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    if (!showOne()) {
        state.SkipWithError("the first picture never came");
        return;
    }
    const uint64_t bytesAfterKey = sharer.bytesSent();
    uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!showOne()) {
            state.SkipWithError("a picture never came");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++frames;
    }
    const double bytesPerPicture =
        frames ? double(sharer.bytesSent() - bytesAfterKey) / double(frames) : 0;
    state.counters["key_frame_KB"] = double(keyBytes) / 1000.0;
    state.counters["bytes_per_picture"] = bytesPerPicture;
    state.counters["kbit_per_s_at_5fps"] = bytesPerPicture * 8 * 5 / 1000.0;
}

BENCHMARK(captureToShow)
    ->ArgName("screen")
    ->Arg(still)
    ->Arg(typing)
    ->Arg(scrolling)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
