// The headless client's output: one readable UTF-8 line per event on stdout, flushed at once so
// that a program reading it sees every line as it happens.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace jov::headless {

class Console {
  public:
    explicit Console(std::ostream& out) : out_(out) {}
    void print(std::string_view line) { out_ << line << std::endl; }

  private:
    std::ostream& out_;
};

// GBK text from the core as one line of UTF-8: padding kept, line breaks shown as " / ".
std::string consoleText(std::string_view gbk);

}  // namespace jov::headless
