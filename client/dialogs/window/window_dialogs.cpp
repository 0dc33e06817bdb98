// The side dialogs of the window client.
#include "client/dialogs/window/window_dialogs.h"

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

void WindowDialogs::runUnreadNotice(std::span<const WordsNotice> notices) {
    std::string text = gbk("您有新的留言：") + "\r\n";
    for (const WordsNotice& notice : notices) {
        text += std::string(text::trimLeadingSpaces(notice.id)) + " " +
                std::string(text::trimLeadingSpaces(notice.name)) + "  " + notice.date + " " +
                notice.time + "\r\n";
    }
    prompts_.tell(text);
}

}  // namespace jov::client
