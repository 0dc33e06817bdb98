// The guard of the libraries' C boundaries: results pass through, exceptions become the
// failure result and one error line, and the guard itself never throws.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/log/export_guard.h"
#include "platform/log/tests/collected_lines.h"

namespace jov::logging {
namespace {

using testing::CollectingHandler;

// Both overloads stay noexcept even when the body throws, so no exception can leave the guard for
// the C frame above it.
static_assert(noexcept(guardExport("x", 0, []() -> int { throw 1; })));
static_assert(noexcept(guardExport("x", [] { throw 1; })));

// Values of any result type come back unchanged, a body without a result still runs, and a call
// that does not throw logs nothing.
TEST(ExportGuard, ResultsPassThrough) {
    CollectingHandler collected;
    // Static, so the lambda can return its address without capturing anything.
    static int object = 0;
    EXPECT_EQ(guardExport("lib: Open", 0, [] { return 1; }), 1);
    EXPECT_EQ(guardExport("lib: Find", static_cast<int*>(nullptr), [] { return &object; }),
              &object);
    bool ran = false;
    guardExport("lib: Close", [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(collected.count(), 0u);
}

// Four kinds of exception: a standard one, one carrying an error code, a non-class value and one
// from the overload without a result. Each gives its failure result and one line at level 0, the
// number of Level::error.
TEST(ExportGuard, ExceptionsBecomeTheFailureResultAndALine) {
    CollectingHandler collected;
    EXPECT_EQ(guardExport("lib: Open", 0, []() -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(guardExport("lib: Start", -1,
                          []() -> int {
                              throw std::system_error(
                                  std::make_error_code(std::errc::resource_unavailable_try_again),
                                  "thread");
                          }),
              -1);
    EXPECT_EQ(guardExport("lib: Find", static_cast<int*>(nullptr), []() -> int* { throw 42; }),
              nullptr);
    guardExport("lib: Close", [] { throw std::logic_error("broken"); });

    const auto lines = collected.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "lib: Open failed: std::bad_alloc");
    // What std::system_error reports holds "thread" followed by text of its own, so only the start
    // is compared.
    EXPECT_TRUE(lines[1].text.starts_with("lib: Start failed: thread")) << lines[1].text;
    EXPECT_EQ(lines[2].text, "lib: Find failed: an unknown exception");
    EXPECT_EQ(lines[3].text, "lib: Close failed: broken");
    for (const auto& line : lines) EXPECT_EQ(line.level, 0);
}

}  // namespace
}  // namespace jov::logging
