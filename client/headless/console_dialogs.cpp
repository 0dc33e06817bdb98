// Message boxes and side dialogs of the headless client.
#include "client/headless/console_dialogs.h"

#include "platform/text/gbk.h"

namespace jov::headless {

// Only Yes/No prompts consult the rules; any other button set is answered Ok. The rules are
// scanned from the front and the first one whose text occurs in the converted prompt text decides;
// if none matches, the answer is Yes. For example, with the rules {"leave", no} and {"meeting",
// yes}, the text "leave the meeting?" gets No. The caption is printed only when it is not empty.
client::PromptAnswer ConsolePrompts::prompt(std::string_view text, std::string_view caption,
                                            client::PromptButtons buttons) {
    const std::string shown = consoleText(text);
    client::PromptAnswer answer = client::PromptAnswer::Ok;
    if (buttons == client::PromptButtons::YesNo) {
        answer = client::PromptAnswer::Yes;
        for (const PromptRule& rule : rules_) {
            if (shown.find(rule.contains) != std::string::npos) {
                answer = rule.yes ? client::PromptAnswer::Yes : client::PromptAnswer::No;
                break;
            }
        }
    }
    const char* answered = answer == client::PromptAnswer::Ok    ? "ok"
                           : answer == client::PromptAnswer::Yes ? "yes"
                                                                 : "no";
    std::string line = "prompt ";
    if (!caption.empty()) line += "[" + text::gbkToUtf8(caption) + "] ";
    console_.print(line + shown + " -> " + answered);
    return answer;
}

void ConsoleQueueView::open(std::span<const client::QueueRow> rows, std::string_view,
                            std::string_view) {
    rows_.assign(rows.begin(), rows.end());
    // The newest row, the last one, is selected. A client that answers without selecting a row
    // therefore answers the request that has just arrived.
    selection_ = rows.empty() ? std::nullopt : std::optional<size_t>(rows.size() - 1);
    visible_ = true;
    arrived_();
}

// The size argument is ignored. Selection moves to the appended row, and the arrival hook fires as
// it does in open.
void ConsoleQueueView::append(const client::QueueRow& row, size_t) {
    rows_.push_back(row);
    selection_ = rows_.size() - 1;
    visible_ = true;
    arrived_();
}

void ConsoleQueueView::updateRow(size_t row, const client::QueueRow& contents) {
    // An index past the end is silently ignored, so a late update for a row the view no longer
    // holds changes nothing.
    if (row < rows_.size()) rows_[row] = contents;
}

}  // namespace jov::headless
