// A log handler for tests: keeps every line it receives with its level.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.h"

namespace jov::logging::testing {

struct Line {
    int level;
    std::string text;
};

class CollectedLines {
  public:
    static void handle(void* context, int level, const char* line) {
        auto* self = static_cast<CollectedLines*>(context);
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({level, line});
    }
    std::vector<Line> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t count() { return lines().size(); }

  private:
    std::mutex mutex_;
    std::vector<Line> lines_;
};

// Collects this copy's lines while it lives; standard error again afterwards.
class CollectingHandler : public CollectedLines {
  public:
    CollectingHandler() { setHandler(&CollectedLines::handle, static_cast<CollectedLines*>(this)); }
    ~CollectingHandler() { setHandler(nullptr, nullptr); }
    CollectingHandler(const CollectingHandler&) = delete;
    CollectingHandler& operator=(const CollectingHandler&) = delete;
};

}  // namespace jov::logging::testing
