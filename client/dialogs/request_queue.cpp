// Queue dialog logic shared by applications and invitations.
#include "client/dialogs/request_queue.h"

#include <algorithm>

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

// The interval handed to timers_.start. tick counts down one second each time it is called.
constexpr int kOneSecond = 1000;

// The fallback empty text is reached only by a value outside the three statuses.
std::string statusText(RequestStatus status) {
    switch (status) {
        case RequestStatus::Unanswered:
            return gbk(texts::kStatusUnanswered);
        case RequestStatus::Answered:
            return gbk(texts::kStatusAnswered);
        case RequestStatus::TimedOut:
            return gbk(texts::kStatusTimedOut);
    }
    return {};
}

}  // namespace

// Each kind runs its own timer id, so the two queues count down apart from each other.
RequestQueue::RequestQueue(Kind kind, QueueDialogView& dialog, Timers& timers, Prompts& prompts)
    : kind_(kind),
      dialog_(dialog),
      timers_(timers),
      prompts_(prompts),
      timer_(kind == Kind::Applications ? TimerId::ApplicationQueue : TimerId::InvitationQueue) {}

QueueRow RequestQueue::rowOf(const RequestRecord& record, bool refreshed) const {
    // The image is the status's value: 0 unanswered, 1 answered, 2 timed out.
    int image = static_cast<int>(record.status);
    // A refreshed invitation row always shows image 1.
    if (refreshed && kind_ == Kind::Invitations) image = 1;
    return QueueRow{record.id,
                    record.name,
                    record.date,
                    record.time,
                    kind_ == Kind::Invitations ? record.meeting : std::string(),
                    statusText(record.status),
                    image};
}

// Rows follow the order of records_, none of them refreshed.
std::vector<QueueRow> RequestQueue::rows() const {
    std::vector<QueueRow> out;
    for (const auto& record : records_) out.push_back(rowOf(record, false));
    return out;
}

std::string RequestQueue::remainingLabel(int seconds) const {
    return text::formatPrintf(gbk(texts::kRemainingFormat).c_str(), seconds);
}

// When full, the first record with no time left, answered or timed out, is removed. Its
// shownFinal_ entry goes too, so both vectors stay index-aligned. If all 50 are still counting,
// the new request is dropped.
void RequestQueue::arrive(RequestRecord record) {
    if (records_.size() >= kCapacity) {
        auto finished = std::find_if(records_.begin(), records_.end(),
                                     [](const RequestRecord& r) { return r.remaining <= 0; });
        if (finished == records_.end()) return;
        shownFinal_.erase(shownFinal_.begin() + (finished - records_.begin()));
        records_.erase(finished);
        // Removing a record shifts the later row indices, so the dialog is listed again.
        if (exists_) dialog_.relist(rows());
    }
    // The status, time left and serial passed in by the caller are always overwritten.
    record.status = RequestStatus::Unanswered;
    record.remaining = kSecondsToAnswer;
    // Serials start at 1 and only grow, so a serial still names its record after removals shift
    // the indices.
    record.serial = nextSerial_++;
    records_.push_back(std::move(record));
    shownFinal_.push_back(RequestStatus::Unanswered);
    const RequestRecord& newest = records_.back();
    // Only the first arrival, or the first after an invitation dialog closed, builds the dialog.
    // Applications keep exists_ true after close, so append shows the hidden dialog again.
    if (!exists_) {
        exists_ = true;
        dialog_.open(rows(), remainingLabel(newest.remaining), newest.content);
    } else {
        dialog_.append(rowOf(newest, false), records_.size());
    }
    // The timer is started again on every arrival.
    timers_.start(timer_, kOneSecond);
}

// A record that reaches zero while unanswered becomes TimedOut. Answered records already have zero
// time left and are not counted down.
void RequestQueue::tick() {
    for (size_t i = 0; i < records_.size(); ++i) {
        auto& record = records_[i];
        if (record.remaining > 0) {
            --record.remaining;
            if (record.remaining == 0 && record.status == RequestStatus::Unanswered) {
                record.status = RequestStatus::TimedOut;
            }
        }
        // Each finished row is updated once per new status. A record timing out on this tick shows
        // TimedOut against an Unanswered entry, so its row is refreshed once and then recorded.
        if (record.remaining <= 0 && shownFinal_[i] != record.status) {
            dialog_.updateRow(i, rowOf(record, true));
            shownFinal_[i] = record.status;
        }
    }
    if (records_.empty()) return;
    // With no row selected, the first row is followed.
    const size_t selected = dialog_.selectedRow().value_or(0);
    if (selected >= records_.size()) return;
    const auto& record = records_[selected];
    std::optional<std::string_view> content;
    // The application dialog keeps the text it was built with.
    if (kind_ == Kind::Invitations) content = record.content;
    // Accept and refuse stay enabled only while the selected request has time left.
    dialog_.showSelection(remainingLabel(record.remaining), content, record.remaining > 0);
}

// Does nothing unless the dialog exists. Otherwise the countdown stops until the next arrival
// starts it again.
void RequestQueue::close() {
    if (!exists_) return;
    timers_.stop(timer_);
    dialog_.close();
    // The application dialog is only hidden; the invitation dialog is gone.
    if (kind_ == Kind::Invitations) exists_ = false;
}

// A selected request with no time left returns nothing and shows no reminder.
std::optional<RequestRecord> RequestQueue::selectedForAnswer(std::string_view reminder) {
    const auto row = dialog_.selectedRow();
    if (!row || *row >= records_.size()) {
        prompts_.tell(gbk(reminder));
        return std::nullopt;
    }
    const auto& record = records_[*row];
    // Only a request with time left can be answered (its buttons are disabled otherwise).
    if (record.remaining <= 0) return std::nullopt;
    return record;
}

// The record is found by serial, not index. Setting its time to zero makes the next tick refresh
// its row and lets it make room later.
void RequestQueue::markAnswered(uint64_t serial) {
    for (auto& record : records_) {
        if (record.serial == serial) {
            record.status = RequestStatus::Answered;
            record.remaining = 0;
        }
    }
}

}  // namespace jov::client
