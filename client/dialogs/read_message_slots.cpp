// Read-message slots.
#include "client/dialogs/read_message_slots.h"

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// Free slots are searched from index 0 upward, so a message takes the lowest free one. With slots
// 0 and 1 held, it lands in slot 2.
void ReadMessageSlots::arrive(const protocol::StoredMessage& message) {
    for (size_t i = 0; i < kSlots; ++i) {
        if (slots_[i]) continue;
        slots_[i] = ReceivedWords{text::parseDecimal(message.senderId), message.senderName,
                                  message.text, message.date, message.time};
        // The window gets its own copy, which stays valid even if the slot is reset while
        // openReadMessage runs.
        const ReceivedWords words = *slots_[i];
        dialogs_.openReadMessage(i, words);
        return;
    }
    // Reached only when all ten slots are held. No slot is taken, and the sender's ID, name and
    // text go into one prompt.
    prompts_.tell(text::formatPrintf(gbk(texts::kMessageBoxFormat).c_str(),
                                     message.senderId.c_str(), message.senderName.c_str(),
                                     message.text.c_str()));
}

// An index of kSlots or more is ignored, and freeing a slot that is already free changes nothing.
void ReadMessageSlots::closed(size_t slot) {
    if (slot < kSlots) slots_[slot].reset();
}

}  // namespace jov::client
