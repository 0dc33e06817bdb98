// The admin endpoint's request heads (outside input: anyone on the machine can send them) and
// the metrics text.
#include <gtest/gtest.h>

#include "server/admin_client.h"
#include "server/http_request.h"
#include "server/service_metrics.h"

namespace jov::server {
namespace {

using Status = RequestHead::Status;

// Each raw text read as a request head must give the listed status, path and HEAD flag.
TEST(AdminHttp, RequestHeadsAreReadOrRefused) {
    struct Case {
        std::string received;
        Status status;
        const char* path;
        bool headOnly;
    };
    // Bytes after the blank line are ignored, a query string is cut from the path, and bare LF
    // line ends are accepted. A head without its blank line is Incomplete. The path must start
    // with '/' and have no space, only HTTP/1.0 and 1.1 are taken, and control or non-ASCII bytes
    // make it Bad. Going over kMaxRequestHeadBytes gives TooLarge, whether or not the head has
    // ended.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", Status::Complete, "/metrics", false},
        {"GET /health HTTP/1.0\n\n", Status::Complete, "/health", false},
        {"HEAD /health HTTP/1.1\r\n\r\n", Status::Complete, "/health", true},
        {"GET /metrics?name[]=x HTTP/1.1\r\n\r\nleftover", Status::Complete, "/metrics", false},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n", Status::Incomplete, "", false},
        {"", Status::Incomplete, "", false},
        {"POST /metrics HTTP/1.1\r\n\r\n", Status::MethodNotAllowed, "", false},
        {"GET metrics HTTP/1.1\r\n\r\n", Status::Bad, "", false},
        {"GET /a b HTTP/1.1\r\n\r\n", Status::Bad, "", false},
        {"GET /metrics HTTP/2\r\n\r\n", Status::Bad, "", false},
        {"GET /metrics\r\n\r\n", Status::Bad, "", false},
        {"GET /m\x01tr HTTP/1.1\r\n\r\n", Status::Bad, "", false},
        {"G\xc3\xa9T / HTTP/1.1\r\n\r\n", Status::Bad, "", false},
        {"\r\n\r\n", Status::Bad, "", false},
        {"GET /" + std::string(kMaxRequestHeadBytes, 'a'), Status::TooLarge, "", false},
        {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHeadBytes, 'a') + "\r\n\r\n",
         Status::TooLarge, "", false},
    };
    for (const Case& c : cases) {
        const RequestHead head = readRequestHead(c.received);
        // Only the first 40 bytes go into failure messages, which keeps the oversized cases
        // readable.
        EXPECT_EQ(head.status, c.status) << c.received.substr(0, 40);
        EXPECT_EQ(head.path, c.path) << c.received.substr(0, 40);
        EXPECT_EQ(head.headOnly, c.headOnly) << c.received.substr(0, 40);
    }
}

TEST(AdminHttp, AnswersCarryTheirLengthAndCloseTheConnection) {
    // Content-Length is the body's byte count: "ok\n" is 3.
    EXPECT_EQ(httpAnswer(200, "text/plain", "ok\n"),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\nok\n");
    // HEAD: the length of the body that GET would send, and no body.
    EXPECT_EQ(httpAnswer(404, "text/plain", "not found\n", true),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
}

TEST(AdminMetrics, TheHistogramIsCumulativeAndTheTextHasEveryFamily) {
    ServiceCounters counters;
    counters.loginsRefused = 3;
    using std::chrono::microseconds;
    for (const auto took :
         {microseconds(20), microseconds(300), microseconds(300), microseconds(1'000'000)}) {
        // Four samples: 20 us, 300 us twice, and 1 s.
        counters.commandLatency.record(took);
    }
    // Each bucket counts the samples at or below its bound. 20 us lands in bucket 0 (50 us), and
    // the two 300 us samples bring bucket 3 (500 us) to 3. The 1 s sample lies beyond bucket 9
    // (250 ms), so that bucket still reads 3 and the sample shows only in the count.
    const auto& buckets = counters.commandLatency.cumulative();
    EXPECT_EQ(buckets[0], 1u);  // <= 50 us
    EXPECT_EQ(buckets[3], 3u);  // <= 500 us
    EXPECT_EQ(buckets[9], 3u);  // <= 250 ms
    EXPECT_EQ(counters.commandLatency.count(), 4u);
    // 0.00002 + 0.0003 + 0.0003 + 1 = 1.00062 seconds.
    EXPECT_NEAR(counters.commandLatency.sumSeconds(), 1.00062, 1e-9);

    MetricsFigures figures;
    figures.usersOnline = 12;
    figures.meetings = 2;
    figures.messagesStored = 40;
    figures.queuedBytes = 512;
    const std::string text = prometheusText(figures, counters);
    // A leading "\n" makes sure the sample starts its own line. le="5e-05" is the 50 us bound, and
    // the +Inf bucket must equal the count of 4.
    for (const char* line :
         {"# TYPE jov_users_online gauge\njov_users_online 12\n", "\njov_meetings 2\n",
          "\njov_messages_stored 40\n", "\njov_queued_bytes 512\n",
          "# TYPE jov_logins_refused_total counter\njov_logins_refused_total 3\n",
          "# TYPE jov_command_seconds histogram\n", "jov_command_seconds_bucket{le=\"5e-05\"} 1\n",
          "jov_command_seconds_bucket{le=\"+Inf\"} 4\n", "jov_command_seconds_count 4\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // What `stats` prints: the samples alone.
    const std::string samples = metricSamples(text);
    EXPECT_EQ(samples.find('#'), std::string::npos);
    EXPECT_EQ(samples.substr(0, 19), "jov_users_online 12");
}

}  // namespace
}  // namespace jov::server
