// The child-process helper against small shell programs: lines read with bounded waits, a
// child that never prints or never ends does not hang the test, SIGTERM then SIGKILL, exit
// status, environment, lent descriptors, standard input and the three ways of keeping stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/child_process.h"

namespace jov::process {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the script with /bin/sh -c and otherwise keeps the default options: input from /dev/null,
// output captured, standard error to this process's own.
ChildOptions shell(const std::string& script) {
    ChildOptions options;
    options.arguments = {"/bin/sh", "-c", script};
    return options;
}

// Bounds that only a hang would break; a loaded machine stays far within them.
constexpr auto kPrompt = 5s;

// printf ends without a newline, so "last" comes only once the output ends; the next read then
// finds nothing and outputEnded() is true.
TEST(ChildProcess, ReadsLinesAndTheLastLineWithoutANewline) {
    ChildProcess child(shell("printf 'one\\ntwo\\nlast'"));
    EXPECT_EQ(child.readLine(kPrompt), "one");
    EXPECT_EQ(child.readLine(kPrompt), "two");
    EXPECT_EQ(child.readLine(kPrompt), "last");
    EXPECT_EQ(child.readLine(kPrompt), std::nullopt);
    EXPECT_TRUE(child.outputEnded());
    EXPECT_EQ(child.wait(kPrompt), 0);
}

// The first line is read and dropped, and exec sleep keeps the child running until the destructor
// stops it.
TEST(ChildProcess, FindsTheListeningLineAmongOthers) {
    ChildProcess child(
        shell("echo demo accounts; echo 'listening on 127.0.0.1 tcp 4321 udp 8765'; "
              "exec sleep 30"));
    const auto line = child.readLineStartingWith("listening on ", kPrompt);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "listening on 127.0.0.1 tcp 4321 udp 8765");
}

// The sleep that replaced the shell still holds the output pipe, so the read ends at its 300 ms
// time-out rather than at the end of output.
TEST(ChildProcess, AChildThatNeverPrintsItsLineDoesNotHangTheWait) {
    ChildProcess child(shell("echo something else; exec sleep 30"));
    const auto start = Clock::now();
    EXPECT_EQ(child.readLineStartingWith("listening on ", 300ms), std::nullopt);
    EXPECT_FALSE(child.outputEnded());
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_TRUE(child.running());
}

// The end of the output ends the wait long before 60 s, and the shell's exit code comes back
// through wait.
TEST(ChildProcess, AChildThatEndsWithoutItsLineEndsTheWaitAtOnce) {
    ChildProcess child(shell("echo starting; exit 3"));
    const auto start = Clock::now();
    EXPECT_EQ(child.readLineStartingWith("listening on ", 60s), std::nullopt);
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_TRUE(child.outputEnded());
    EXPECT_EQ(child.wait(kPrompt), 3);
}

// Three endings: still running at the time-out, an exit code, and a signal the shell sends itself,
// reported as 128 + SIGUSR1.
TEST(ChildProcess, WaitIsBoundedAndReportsTheExitStatus) {
    ChildProcess running(shell("exec sleep 30"));
    const auto start = Clock::now();
    EXPECT_EQ(running.wait(200ms), std::nullopt);
    EXPECT_LT(Clock::now() - start, kPrompt);

    ChildProcess exits(shell("exit 7"));
    EXPECT_EQ(exits.wait(kPrompt), 7);
    EXPECT_EQ(exits.exitStatus(), 7);
    EXPECT_FALSE(exits.running());

    ChildProcess signalled(shell("kill -USR1 $$"));
    EXPECT_EQ(signalled.wait(kPrompt), 128 + SIGUSR1);
}

// The trap prints and exits 5 on SIGTERM, so stop returns 5 without needing SIGKILL. The line
// printed on the way out is read afterwards.
TEST(ChildProcess, StopAsksWithSigtermFirst) {
    ChildProcess child(
        shell("trap 'echo terminated; exit 5' TERM; echo ready; "
              "while :; do sleep 0.05; done"));
    ASSERT_EQ(child.readLine(kPrompt), "ready");
    EXPECT_EQ(child.stop(kPrompt), 5);
    EXPECT_EQ(child.readLine(kPrompt), "terminated");
}

TEST(ChildProcess, AChildThatIgnoresSigtermIsKilled) {
    // The ignored SIGTERM survives exec: sleep itself ignores it.
    ChildProcess child(shell("trap '' TERM; echo ready; exec sleep 30"));
    ASSERT_EQ(child.readLine(kPrompt), "ready");
    const auto start = Clock::now();
    // 300 ms of grace, then SIGKILL: 128 + 9.
    EXPECT_EQ(child.stop(300ms), 128 + SIGKILL);
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_FALSE(child.running());
}

TEST(ChildProcess, TheDestructorEndsAStubbornChild) {
    pid_t pid = -1;
    const auto start = Clock::now();
    {
        ChildProcess child(shell("trap '' TERM; echo ready; exec sleep 30"));
        ASSERT_EQ(child.readLine(kPrompt), "ready");
        pid = child.pid();
    }
    // Up to the default grace of 10 s before SIGKILL, well within 20 s.
    EXPECT_LT(Clock::now() - start, 20s);
    // kill with signal 0 fails once the child has been reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the child is still there";
}

TEST(ChildProcess, KillEndsItAtOnce) {
    ChildProcess child(shell("trap '' TERM; exec sleep 30"));
    child.kill();
    // kill only sends the signal; wait reaps the child and reports 128 + 9.
    EXPECT_EQ(child.wait(kPrompt), 128 + SIGKILL);
}

TEST(ChildProcess, AddsAndReplacesEnvironmentVariables) {
    ::setenv("JOV_CHILD_TEST_KEPT", "kept", 1);
    ::setenv("JOV_CHILD_TEST_REPLACED", "old", 1);
    ChildOptions options =
        shell("echo \"$JOV_CHILD_TEST_KEPT $JOV_CHILD_TEST_REPLACED $JOV_CHILD_TEST_ADDED\"");
    // The added value itself holds an '=', and it is kept whole because the name ends at the first
    // one.
    options.environment = {"JOV_CHILD_TEST_REPLACED=new", "JOV_CHILD_TEST_ADDED=a=b"};
    ChildProcess child(options);
    EXPECT_EQ(child.readLine(kPrompt), "kept new a=b");
}

TEST(ChildProcess, LentDescriptorsKeepTheirNumberAndNoOthersLeak) {
    int lent[2], kept[2];
    // Both pipes are close-on-exec, and only lent[1] is listed for the child. The shell's
    // 2>/dev/null hides its error about the descriptor it does not have.
    ASSERT_EQ(::pipe2(lent, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(kept, O_CLOEXEC), 0);
    ChildOptions options = shell("echo lent >&" + std::to_string(lent[1]) + "; echo leaked >&" +
                                 std::to_string(kept[1]) + " 2>/dev/null; true");
    options.inheritedDescriptors = {lent[1]};
    {
        ChildProcess child(options);
        EXPECT_EQ(child.wait(kPrompt), 0);
    }
    ::close(lent[1]);
    ::close(kept[1]);
    char buffer[64] = {};
    // Once the child has ended and this process has closed its write ends, the lent pipe holds the
    // 5 bytes "lent\n".
    EXPECT_EQ(::read(lent[0], buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "lent\n");
    // No writer is left and nothing was written, so read reports end of file at once.
    EXPECT_EQ(::read(kept[0], buffer, sizeof buffer), 0);  // nothing: it was closed at exec
    ::close(lent[0]);
    ::close(kept[0]);
}

TEST(ChildProcess, WritesToItsInputAndSurvivesAChildThatHasGone) {
    ChildOptions options = shell("read line; echo \"got $line\"");
    options.input = Input::pipe;
    ChildProcess child(options);
    EXPECT_TRUE(child.write("hello\n"));
    EXPECT_EQ(child.readLine(kPrompt), "got hello");
    EXPECT_EQ(child.wait(kPrompt), 0);
    // Its end of the pipe is closed: the write fails, and no SIGPIPE ends this test.
    EXPECT_FALSE(child.write(std::string(100000, 'x')));
    // The input is already closed, so false comes at once.
    EXPECT_FALSE(child.write("more\n"));
}

TEST(ChildProcess, ClosingTheInputIsTheEndOfItsInput) {
    // cat ends only when its input does, so "done" can come only after closeInput.
    ChildOptions options = shell("cat; echo done");
    options.input = Input::pipe;
    ChildProcess child(options);
    EXPECT_TRUE(child.write("a\n"));
    EXPECT_EQ(child.readLine(kPrompt), "a");
    child.closeInput();
    EXPECT_EQ(child.readLine(kPrompt), "done");
    EXPECT_EQ(child.wait(kPrompt), 0);
}

TEST(ChildProcess, InputIsEmptyUnlessAsked) {
    // With the default input, /dev/null, cat reads end of input at once.
    ChildProcess child(shell("cat; echo end"));
    EXPECT_EQ(child.readLine(kPrompt), "end");
}

TEST(ChildProcess, KeepsStandardErrorAsAsked) {
    {
        ChildOptions options = shell("echo out; echo oops >&2");
        options.error = Output::capture();
        ChildProcess child(options);
        EXPECT_EQ(child.wait(kPrompt), 0);
        // wait first: the output waits in the pipe after the child has ended, and readAll still
        // gets it.
        EXPECT_EQ(child.readAll(kPrompt), "out\n");
        EXPECT_EQ(child.errorText(), "oops\n");
    }
    {
        ChildOptions options = shell("echo out; echo oops >&2");
        options.error = Output::sameAsStandardOutput();
        ChildProcess child(options);
        // Standard error shares the output pipe, so both lines come through readAll in the order
        // written.
        EXPECT_EQ(child.readAll(kPrompt), "out\noops\n");
        // Nothing was captured to a file, so the text is empty.
        EXPECT_EQ(child.errorText(), "");
    }
    {
        const auto path = std::filesystem::temp_directory_path() /
                          ("jov_child_truncate_" + std::to_string(::getpid()) + ".log");
        std::ofstream(path) << "before\n";
        ChildOptions options = shell("echo again >&2");
        // truncate true opens the file with O_TRUNC, so "before" is gone.
        options.error = Output::file(path.string(), true);
        {
            ChildProcess child(options);
            EXPECT_EQ(child.wait(kPrompt), 0);
        }
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        EXPECT_EQ(text.str(), "again\n");
        std::filesystem::remove(path);
    }
}

TEST(ChildProcess, AppendsToAnErrorFile) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("jov_child_append_" + std::to_string(::getpid()) + ".log");
    std::ofstream(path) << "before\n";
    ChildOptions options = shell("echo oops >&2");
    // truncate defaults to false, so the file is opened with O_APPEND and "before" stays in front.
    options.error = Output::file(path.string());
    {
        ChildProcess child(options);
        EXPECT_EQ(child.wait(kPrompt), 0);
    }
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "before\noops\n");
    std::filesystem::remove(path);
}

TEST(ChildProcess, OutputCanGoNowhere) {
    ChildOptions options = shell("echo out");
    // No pipe is made, so the output counts as ended from the start and readLine returns at once.
    options.output = Output::nowhere();
    ChildProcess child(options);
    EXPECT_EQ(child.readLine(kPrompt), std::nullopt);
    EXPECT_TRUE(child.outputEnded());
    EXPECT_EQ(child.wait(kPrompt), 0);
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
    ChildOptions options;
    options.arguments = {"/nonexistent/jov-program"};
    // The missing program is reported by posix_spawn as runtime_error; empty arguments are refused
    // before any descriptor is made.
    EXPECT_THROW(ChildProcess{options}, std::runtime_error);
    EXPECT_THROW(ChildProcess{ChildOptions{}}, std::invalid_argument);
}

}  // namespace
}  // namespace jov::process
