// Where the kernel can do it (root, network namespaces, sch_netem): the speech case of the relay
// test with the kernel's own loss instead of the relay's, on the loopback of a network namespace
// of this test's own. Elsewhere it skips and says which of the three is missing.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/netimpair/measure/speech_link.h"

namespace jov::netimpair {
namespace {

// Runs a command through the shell; its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, std::strerror(errno)};
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
    return {::pclose(pipe), output};
}

TEST(NetemLink, SpeechAtTenPercentKernelLossStaysIntelligible) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace and netem";
    // gtest_discover_tests runs each case in a process of its own: the namespace ends with it.
    if (::unshare(CLONE_NEWNET) != 0) {
        GTEST_SKIP() << "no network namespace here: " << std::strerror(errno);
    }
    const auto up = run("ip link set lo up");
    ASSERT_EQ(up.first, 0) << up.second;
    // netem at first without loss: the clean call goes through the same queue.
    const auto netem = run("tc qdisc add dev lo root netem loss 0%");
    if (netem.first != 0) GTEST_SKIP() << "the kernel has no netem (sch_netem): " << netem.second;
    std::string error;
    const auto voice = recordedVoice(1, 0, error);
    ASSERT_TRUE(voice) << error;
    const auto clean = measureSpeechDirect(*voice, error);
    ASSERT_TRUE(clean) << error;
    const auto loss = run("tc qdisc change dev lo root netem loss 10%");
    ASSERT_EQ(loss.first, 0) << loss.second;
    const auto lost = measureSpeechDirect(*voice, error);
    ASSERT_TRUE(lost) << error;

    EXPECT_GE(clean->heard, clean->pieces.size() * 8 / 10) << "the clean link lost speech";
    EXPECT_GE(lost->heard, lost->pieces.size() / 2);
    EXPECT_LT(clean->segmentalDb - lost->segmentalDb, 6.0)
        << "clean " << clean->segmentalDb << " dB, 10 % loss " << lost->segmentalDb << " dB";
}

}  // namespace
}  // namespace jov::netimpair
