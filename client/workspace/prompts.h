// Message boxes and questions. A modal call: it returns when the user has answered.
#pragma once

#include <string_view>

namespace jov::client {

enum class PromptButtons { Ok, YesNo };
enum class PromptAnswer { Ok, Yes, No };

class Prompts {
  public:
    virtual ~Prompts() = default;
    // An empty caption means the application's name.
    virtual PromptAnswer prompt(std::string_view text, std::string_view caption,
                                PromptButtons buttons) = 0;

    void tell(std::string_view text, std::string_view caption = {}) {
        prompt(text, caption, PromptButtons::Ok);
    }
    bool askYesNo(std::string_view text, std::string_view caption) {
        return prompt(text, caption, PromptButtons::YesNo) == PromptAnswer::Yes;
    }
};

}  // namespace jov::client
