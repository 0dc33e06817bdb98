// Capture-to-draw latency into jov's panes, and jov's CPU while it shows the members. jov
// (offscreen, no camera of its own) joins a meeting of headless members whose synthetic cameras
// take 352x288 at 15 frames a second (the engine sends what its capture size makes of them), all
// against the real server on loopback. Every picture
// the conference window takes over for painting is read back (frame number, capture time) and
// timed on the same monotonic clock.
//   build/bin/jov_pane_latency_bench [SECONDS [SENDERS...]]   (default: 15 s, 1 and 7 senders)
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "client/headless/tests/e2e/meeting_world.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/camera/camera.h"
#include "platform/testing/qt/pattern_reading.h"

namespace jov::client {
namespace {

using headless::testing::MeetingWorld;
constexpr const char* kCamera = "synthetic:352x288@15";
constexpr const char* kViewer = "10003";
// The senders: the demo accounts other than jov's, then accounts added for the run.
constexpr const char* kSenders[] = {"10001", "10002", "10004", "10005", "10006", "10007", "10008"};

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

uint32_t percentile(std::vector<uint32_t> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

bool run(size_t senders, int seconds) {
    MeetingWorld world;
    const auto added = server::testing::ServerProcess::admin(
        world.server().databasePath(),
        {"--fast-hash", "--first-id", "10005", "--password", "demo", "seed-load-users", "4"});
    if (added.exitCode != 0) {
        std::fprintf(stderr, "accounts not added: %s\n", added.output.c_str());
        return false;
    }
    world.start("10001", {"--create", "bench", "--applications", "accept", "--camera", kCamera});

    QTemporaryDir folder;
    const ClientAppSettings settings = testing::testAppSettings(
        folder.path().toStdString(), world.server().tcpPort(), world.server().udpPort(), 1.0);
    CClientApp app(settings);
    app.prompts().setAnswerer([](const ShownPrompt& prompt) {
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });
    if (!app.InitInstance()) return false;
    testing::pressLogin(app, QString::fromLatin1(kViewer), QStringLiteral("demo"));
    CConferenceWnd& window = app.conferenceWindow();
    if (!QTest::qWaitFor(
            [&] { return window.roomList().rowCount() > 0 && window.buttonEnabled(23); }, 30000)) {
        std::fprintf(stderr, "jov did not log in or lists no room\n");
        return false;
    }
    testing::click(window, testing::centreOf(window, 17));  // the rooms
    window.roomList().selectAndShow(0);
    testing::click(window, testing::centreOf(window, 23));  // apply
    for (size_t k = 1; k < senders; ++k) {
        world.start(kSenders[k], {"--apply", "10001", "--camera", kCamera});
    }
    const auto wired = [&] {
        const auto& members = app.session().core().tables().members;
        return static_cast<size_t>(std::count_if(members.begin(), members.end(),
                                                 [](const MeetingMember& m) { return m.wired; }));
    };
    if (!QTest::qWaitFor([&] { return wired() == senders; }, 60000)) {
        std::fprintf(stderr, "%zu of %zu senders wired; the host printed:\n%s\n", wired(), senders,
                     world["10001"].transcript().c_str());
        return false;
    }
    QTest::qWait(3000);  // every sender's stream is under way

    std::vector<uint32_t> latencies;
    QSize size;
    window.setPictureWatcher([&](const VideoRect&, const QImage& picture) {
        size = picture.size();
        const uint32_t now = camera::monotonicMilliseconds();
        const auto reading = jov::testing::readPattern(picture);
        if (reading) latencies.push_back(now - reading->stamp.captureMs);
    });
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    QTest::qWait(seconds * 1000);
    const double cpu = cpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    window.setPictureWatcher({});
    testing::click(window, testing::centreOf(window, 33));  // exit
    (void)QTest::qWaitFor([&] { return app.ended(); }, 30000);

    if (latencies.empty()) {
        std::printf("%zu sender(s): no pictures reached the panes\n", senders);
        return false;
    }
    // The stamp reading is part of the watcher, not of jov: a bench of the bench is not needed,
    // it costs about as much as one scaled paint.
    std::printf(
        "%zu sender(s), %d s: %zu pictures of %dx%d (%.1f a second per sender); capture to pane "
        "median %u ms, 99th percentile %u ms; jov CPU %.1f%% of one core\n",
        senders, seconds, latencies.size(), size.width(), size.height(),
        static_cast<double>(latencies.size()) / wall / static_cast<double>(senders),
        percentile(latencies, 0.5), percentile(latencies, 0.99), 100.0 * cpu / wall);
    return true;
}

}  // namespace
}  // namespace jov::client

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<size_t> runs;
    for (int k = 2; k < argc; ++k) runs.push_back(std::clamp<size_t>(std::atoi(argv[k]), 1, 7));
    if (runs.empty()) runs = {1, 7};
    bool all = true;
    for (const size_t senders : runs) all = jov::client::run(senders, seconds) && all;
    return all ? 0 : 1;
}
