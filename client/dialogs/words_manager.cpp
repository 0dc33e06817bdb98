// The message manager's rules.
#include "client/dialogs/words_manager.h"

#include <vector>

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

bool WordsManager::open() {
    CFilelog& list = archive_.correspondents();
    if (list.count() == 0) {
        prompts_.tell(gbk(texts::kNoStoredMessages));
        return false;
    }
    std::vector<CorrespondentRow> rows;
    for (list.MoveFirst(); !list.IsEOF(); list.MoveNext()) {
        rows.push_back({text::formatNumber(list.userNumber(), 8), list.nickname()});
    }
    view_.showCorrespondents(rows);
    list.MoveFirst();
    showMessagesOf(list.userNumber());
    return true;
}

void WordsManager::showMessagesOf(int32_t number) {
    messages_.Close();
    if (!messages_.Open(archive_.folder(), number)) {
        view_.showMessages({});
        view_.showText("");
        return;
    }
    std::vector<MessageRow> rows;
    for (messages_.MoveFirst(); !messages_.IsEOF(); messages_.MoveNext()) {
        const MessageRecord& m = messages_.fields;
        rows.push_back(
            {m.id, m.date, m.time,
             std::string(text::cutToBytes(m.words, 4)) + std::string(texts::kPreviewEnd)});
    }
    view_.showMessages(rows);
    showFirstText();
}

void WordsManager::showFirstText() {
    if (messages_.count() == 0) {
        view_.showText("");
        return;
    }
    messages_.MoveFirst();
    view_.showText(messages_.fields.words);
}

void WordsManager::chooseCorrespondent(size_t row) {
    view_.showMessages({});
    view_.showText("");
    CFilelog& list = archive_.correspondents();
    if (row >= list.count()) return;
    list.MoveFirst();
    list.Move(static_cast<long>(row));
    showMessagesOf(list.userNumber());
}

void WordsManager::chooseMessage(size_t row) {
    if (row >= messages_.count()) return;
    messages_.MoveFirst();
    messages_.Move(static_cast<long>(row));
    view_.showText(messages_.fields.words);
}

void WordsManager::deleteSelected() {
    const auto row = view_.selectedMessage();
    if (!row) {
        prompts_.tell(gbk(texts::kChooseMessageToDelete));
        return;
    }
    if (*row < messages_.count()) {
        messages_.MoveFirst();
        messages_.Move(static_cast<long>(*row));
        if (messages_.Delete()) view_.removeMessageRow(*row);
    }
    showFirstText();
}

void WordsManager::deleteAll() {
    view_.showMessages({});
    view_.showText("");
    while (messages_.count() > 0) {
        messages_.MoveFirst();
        if (!messages_.Delete()) break;
    }
}

}  // namespace jov::client
