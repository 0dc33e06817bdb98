// Receiving side of a transfer.
#include "incoming_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "file_names.h"
#include "messages.h"
#include "transfer_closing.h"

namespace jov::filexfer {

namespace {

// An offer must arrive within this many milliseconds of the connection, or the transfer is
// finished; handle() stops the timer when the offer comes, and finish() stops it too.
constexpr int kOfferTimeoutMs = 15000;
// No byte for this long while receiving: the peer is taken for gone.
constexpr int kSilenceMs = 120000;
// Progress reports are throttled to one per 150 ms unless forced: a chunk at 0 ms is reported, one
// at 100 ms is skipped, and one at 160 ms is reported again.
constexpr qint64 kReportEveryMs = 150;
// Bytes the socket may hold before TCP's own window slows the sender down.
constexpr qint64 kSocketBuffer = 8 * kChunkBytes;

// Asks uniqueFileName for a name that no file in the folder has, checking each candidate on disk,
// and returns its full path; the check only holds at that moment, so callers retry when the name
// is taken before they use it.
QString freeNameIn(const QDir& folder, const QString& name) {
    const std::string chosen =
        uniqueFileName(name.toStdString(), [&](const std::string& candidate) {
            return QFileInfo::exists(folder.filePath(QString::fromStdString(candidate)));
        });
    return folder.filePath(QString::fromStdString(chosen));
}

}  // namespace

// The socket becomes this object's child, so it is deleted with the transfer. readyRead and
// disconnected drive all the work. The offer timer starts at once; the silence timer only gets its
// interval here and is started later by answer() and readFrames().
IncomingTransfer::IncomingTransfer(TransferService& service, TransferId id, QTcpSocket* socket)
    : QObject(&service),
      service_(service),
      id_(id),
      socket_(socket),
      peer_(socket->peerAddress()),
      offerTimeout_(this),
      silence_(this) {
    socket_->setParent(this);
    // With the read buffer capped at eight chunks, Qt stops taking bytes from the kernel once it
    // is full, so TCP flow control slows the sender rather than memory growing.
    socket_->setReadBufferSize(kSocketBuffer);
    connect(socket_, &QTcpSocket::readyRead, this, &IncomingTransfer::readFrames);
    connect(socket_, &QTcpSocket::disconnected, this, &IncomingTransfer::lost);
    offerTimeout_.setSingleShot(true);
    connect(&offerTimeout_, &QTimer::timeout, this, [this] {
        if (stage_ == Stage::awaitingOffer) finish();
    });
    offerTimeout_.start(kOfferTimeoutMs);
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (stage_ == Stage::receiving) failAllOpen(peerGoneText(active_.has_value()));
    });
    clock_.start();
    // Bytes that arrived before the socket was handed over raise no new readyRead, so they are
    // read on the next event-loop turn instead.
    if (socket_->bytesAvailable() > 0) QTimer::singleShot(0, this, &IncomingTransfer::readFrames);
}

IncomingTransfer::~IncomingTransfer() {
    // Deleting the transfer mid-file removes the partial file; once a file has been renamed,
    // active_ is empty and nothing is removed.
    discardPart();
}

void IncomingTransfer::write(const Bytes& bytes) {
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Complete frames are drained first, and at most one chunk is read from the socket only when the
// reader holds no complete frame, so the reader's buffer stays near one frame. The loop ends when
// the transfer finishes, on a bad frame, or when the socket is empty. Any read while receiving
// restarts the silence timer.
void IncomingTransfer::readFrames() {
    if (stage_ == Stage::receiving) silence_.start();
    // Bounded pieces: the reader never holds much more than one frame.
    while (stage_ != Stage::finished) {
        if (auto frame = reader_.next()) {
            auto message = decode(*frame);
            if (!message) return badFrame();
            handle(*message);
            continue;
        }
        if (reader_.failed()) return badFrame();
        const QByteArray bytes = socket_->read(kChunkBytes);
        // Socket drained: a partial frame stays in reader_ until the next readyRead.
        if (bytes.isEmpty()) return;
        reader_.append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<size_t>(bytes.size())));
    }
}

// Each message kind is accepted in one stage only: an offer while awaiting it, data and end while
// receiving. Anything out of order is a protocol error, which fails every open file.
void IncomingTransfer::handle(Message& message) {
    if (const auto* offer = std::get_if<Offer>(&message)) {
        if (stage_ != Stage::awaitingOffer) return protocolError();
        offerTimeout_.stop();
        offered(*offer);
    } else if (const auto* chunk = std::get_if<DataMessage>(&message)) {
        if (stage_ != Stage::receiving) return protocolError();
        data(*chunk);
    } else if (const auto* last = std::get_if<EndMessage>(&message)) {
        if (stage_ != Stage::receiving) return protocolError();
        end(*last);
    } else if (const auto* cancelled = std::get_if<CancelMessage>(&message)) {
        // A cancel before the offer, or one naming a file that was never offered, is a protocol
        // error.
        if (stage_ == Stage::awaitingOffer || cancelled->index >= files_.size()) {
            return protocolError();
        }
        File& file = files_[cancelled->index];
        // A cancel for a file that is already done or failed changes nothing.
        if (!isOpen(file)) return;
        if (stage_ == Stage::awaitingAnswer) {
            // Given up before the question was answered: it will not come.
            file.state = FileState::failed;
            // No fileFailed is sent here because no rows exist yet; answer() reports these files
            // after adding the rows. Once every file is withdrawn, the whole question is
            // withdrawn.
            if (std::none_of(files_.begin(), files_.end(),
                             [this](const File& f) { return isOpen(f); })) {
                service_.observer().offerWithdrawn(id_, peerReasonText(cancelled->reason));
                finish();
            }
            return;
        }
        fail(cancelled->index, peerReasonText(cancelled->reason));
    } else {
        protocolError();  // accept, decline and receipts only ever come from the receiver
    }
}

// Sizes are summed with saturation: with sizes UINT64_MAX-5 and 10, adding the second would wrap,
// so the total becomes UINT64_MAX, which fails the size limit. The checks run in order:
// membership, then size limit, then free space. Only after all pass does the user get asked.
void IncomingTransfer::offered(const Offer& offer) {
    uint64_t total = 0;
    for (const OfferedFile& file : offer.files) {
        // Sizes near 2^64 would wrap the sum; anything over the limit is refused anyway.
        total = file.size > UINT64_MAX - total ? UINT64_MAX : total + file.size;
    }
    // This runs before member_ is set, so refuse() falls back to the peer address when member_'s
    // name is empty.
    const auto member = service_.memberAt(offer.senderId, peer_);
    if (!member) return refuse(Reason::notMember, total);
    member_ = *member;
    for (const OfferedFile& file : offer.files) {
        files_.push_back(
            {QString::fromStdString(safeFileName(file.name)), file.size, 0, FileState::pending});
    }
    const ServiceSettings& settings = service_.settings();
    if (total > settings.maxReceiveBytes) return refuse(Reason::tooLarge, total);
    // The folder is created first so QStorageInfo can measure its volume; a storage that cannot be
    // measured is refused as noSpace.
    QDir().mkpath(settings.downloadFolder);
    const QStorageInfo storage(settings.downloadFolder);
    if (!storage.isValid() || static_cast<uint64_t>(storage.bytesAvailable()) < total) {
        return refuse(Reason::noSpace, total);
    }
    stage_ = Stage::awaitingAnswer;
    OfferQuestion question{id_, member_.id, member_.name, {}};
    for (const File& file : files_) question.files.push_back({file.name.toStdString(), file.size});
    service_.observer().offerArrived(question);
}

// The decline is queued before finish() starts closing the socket, and the user is told which rule
// refused the offer.
void IncomingTransfer::refuse(Reason reason, uint64_t total) {
    write(encodeDecline(reason));
    const QString who = member_.name.isEmpty() ? peer_.toString() : member_.name;
    service_.observer().notice(
        refusedOfferText(who, reason, total, service_.settings().maxReceiveBytes));
    finish();
}

// Ignored unless a question is open, for example when answered twice or after the offer was
// withdrawn. Accepting switches to receiving, adds a row for every offered file, then reports the
// files the sender gave up during the question. resolved() finishes the transfer if no file is
// left open.
void IncomingTransfer::answer(bool accept) {
    if (stage_ != Stage::awaitingAnswer) return;
    if (!accept) {
        write(encodeDecline(Reason::byUser));
        finish();
        return;
    }
    write(encodeAccept());
    stage_ = Stage::receiving;
    silence_.start();
    std::vector<FileRow> rows;
    for (size_t i = 0; i < files_.size(); ++i) {
        rows.push_back({id_, static_cast<FileIndex>(i), Direction::receiving, member_.id,
                        member_.name, files_[i].name, files_[i].size});
    }
    service_.observer().rowsAdded(rows);
    // Files the sender gave up while the question was open.
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].state == FileState::failed) {
            service_.observer().fileFailed(id_, static_cast<FileIndex>(i),
                                           peerReasonText(Reason::byUser));
        }
    }
    resolved();
}

// A free name with ".part" appended is opened with NewOnly, so an existing file is never
// truncated. If another file takes the name between the check and the open, the open fails and a
// new name is tried, up to three times. On success the hash restarts and the file becomes the
// active one.
bool IncomingTransfer::openPart(FileIndex index) {
    const QDir folder(service_.settings().downloadFolder);
    for (int attempt = 0; attempt < 3; ++attempt) {
        part_.setFileName(freeNameIn(folder, files_[index].name + QStringLiteral(".part")));
        if (part_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            hash_.reset();
            files_[index].state = FileState::active;
            active_ = index;
            return true;
        }
    }
    return false;
}

// Closes and deletes the partial file of the active file; does nothing when no file is active.
void IncomingTransfer::discardPart() {
    if (!active_) return;
    part_.close();
    part_.remove();
    active_.reset();
}

// The first chunk of a pending file opens its partial file, and only one file may be active at a
// time. Each chunk is written, then hashed; a short write cancels the file toward the sender and
// fails it here.
void IncomingTransfer::data(const DataMessage& chunk) {
    if (chunk.index >= files_.size()) return protocolError();
    File& file = files_[chunk.index];
    if (file.state == FileState::failed) return;  // given up here; its bytes were under way
    if (file.state == FileState::done) return protocolError();
    if (file.state == FileState::pending) {
        if (active_) return protocolError();  // files come one after the other
        if (!openPart(chunk.index)) {
            write(encodeCancel(chunk.index, Reason::writeFailed));
            return fail(chunk.index, ownReasonText(Reason::writeFailed));
        }
    }
    // A chunk may not run past the offered size: with size 100 and 90 received, a 20-byte chunk is
    // rejected. received never exceeds size, so the subtraction cannot wrap.
    if (chunk.bytes.size() > file.size - file.received) return protocolError();
    const auto written = part_.write(reinterpret_cast<const char*>(chunk.bytes.data()),
                                     static_cast<qint64>(chunk.bytes.size()));
    if (written != static_cast<qint64>(chunk.bytes.size())) {
        write(encodeCancel(chunk.index, Reason::writeFailed));
        return fail(chunk.index, ownReasonText(Reason::writeFailed));
    }
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(chunk.bytes.data()),
                                 static_cast<qsizetype>(chunk.bytes.size())));
    file.received += chunk.bytes.size();
    totalReceived_ += chunk.bytes.size();
    reportProgress(chunk.index, false);
}

// A zero-byte file gets no data frames, so its partial file is opened here; a pending file that is
// not empty, or one arriving while another is active, is a protocol error. The file must be
// complete, its SHA-256 must match, and the flush must succeed before it is renamed.
void IncomingTransfer::end(const EndMessage& last) {
    if (last.index >= files_.size()) return protocolError();
    File& file = files_[last.index];
    if (file.state == FileState::failed) return;
    if (file.state == FileState::done) return protocolError();
    if (file.state == FileState::pending) {
        if (active_ || file.size != 0) return protocolError();
        if (!openPart(last.index)) {
            write(encodeCancel(last.index, Reason::writeFailed));
            return fail(last.index, ownReasonText(Reason::writeFailed));
        }
    }
    if (file.received != file.size) return protocolError();
    const QByteArray digest = hash_.result();
    // The four-iterator std::equal also fails when the lengths differ.
    if (!std::equal(last.hash.begin(), last.hash.end(), digest.begin(), digest.end(),
                    [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
        write(encodeCancel(last.index, Reason::hashMismatch));
        return fail(last.index, ownReasonText(Reason::hashMismatch));
    }
    if (!part_.flush() || part_.error() != QFileDevice::NoError) {
        write(encodeCancel(last.index, Reason::writeFailed));
        return fail(last.index, ownReasonText(Reason::writeFailed));
    }
    part_.close();
    // rename() never replaces a file; one that appeared meanwhile makes us pick again.
    const QDir folder(service_.settings().downloadFolder);
    QString saved;
    // At most three names are tried; the loop stops after the first rename that succeeds.
    for (int attempt = 0; attempt < 3 && saved.isEmpty(); ++attempt) {
        const QString candidate = freeNameIn(folder, file.name);
        if (part_.rename(candidate)) saved = candidate;
    }
    if (saved.isEmpty()) {
        write(encodeCancel(last.index, Reason::writeFailed));
        return fail(last.index, ownReasonText(Reason::writeFailed));
    }
    // Cleared only after the rename, so discardPart() will never delete a saved file.
    active_.reset();
    file.state = FileState::done;
    // Forced, so the final count is shown even inside the throttle window.
    reportProgress(last.index, true);
    // The receipt tells the sender the file is saved; the observer gets the saved path.
    write(encodeReceived(last.index));
    service_.observer().fileDone(id_, last.index, saved);
    resolved();
}

// The first report always goes out because lastReport_ starts at -1. The meter is fed the total
// across all files, while the per-file count is what gets reported.
void IncomingTransfer::reportProgress(FileIndex index, bool force) {
    const qint64 now = clock_.elapsed();
    if (!force && lastReport_ >= 0 && now - lastReport_ < kReportEveryMs) return;
    lastReport_ = now;
    meter_.record(std::chrono::milliseconds(now), totalReceived_);
    service_.observer().progressed(id_, index, files_[index].received, meter_.bytesPerSecond());
}

// A user cancel counts only while receiving and only for an open file; the sender is told first,
// then the file is failed here.
void IncomingTransfer::cancel(FileIndex index) {
    if (stage_ != Stage::receiving || index >= files_.size() || !isOpen(files_[index])) return;
    write(encodeCancel(index, Reason::byUser));
    fail(index, ownReasonText(Reason::byUser));
}

// Does nothing for a file that is already closed. It deletes the partial file if this file is the
// active one, and resolved() may then finish the transfer.
void IncomingTransfer::fail(FileIndex index, const QString& why) {
    File& file = files_[index];
    if (!isOpen(file)) return;
    if (active_ == index) discardPart();
    file.state = FileState::failed;
    service_.observer().fileFailed(id_, index, why);
    resolved();
}

// While the question is open, the whole offer is withdrawn with no per-file failures, since no
// rows exist. While receiving, each open file is failed, and the loop stops once the last failure
// finishes the transfer through resolved(). In other stages the transfer is finished directly.
void IncomingTransfer::failAllOpen(const QString& why) {
    if (stage_ == Stage::awaitingAnswer) {
        service_.observer().offerWithdrawn(id_, why);
        finish();
        return;
    }
    for (size_t i = 0; i < files_.size() && stage_ == Stage::receiving; ++i) {
        fail(static_cast<FileIndex>(i), why);
    }
    if (stage_ != Stage::finished) finish();
}

// Only while receiving: the transfer finishes once no file is pending or active.
void IncomingTransfer::resolved() {
    if (stage_ != Stage::receiving) return;
    if (std::none_of(files_.begin(), files_.end(), [this](const File& f) { return isOpen(f); })) {
        finish();
    }
}

void IncomingTransfer::badFrame() {
    // A member's first frame that is no acceptable offer (too many files, names too long, too
    // big a header) is declined as such; a stranger's bytes before that are just dropped.
    if (stage_ == Stage::awaitingOffer && reader_.pastHello()) return refuse(Reason::badOffer, 0);
    protocolError();
}

void IncomingTransfer::protocolError() {
    failAllOpen(badDataText());
}

// Frames that arrived together with the close, such as a final end, are handled before anything is
// failed.
void IncomingTransfer::lost() {
    if (stage_ == Stage::finished) return;
    if (socket_->bytesAvailable() > 0) readFrames();
    if (stage_ == Stage::finished) return;
    // While the question is open, a disconnect is shown as the sender withdrawing; otherwise the
    // text says whether a partial file was deleted.
    failAllOpen(stage_ == Stage::awaitingAnswer ? QStringLiteral("对方已取消发送")
                                                : peerGoneText(active_.has_value()));
}

// Runs at most once. It stops both timers and deletes any unfinished partial file before
// closeThenFinish takes over the socket.
void IncomingTransfer::finish() {
    if (stage_ == Stage::finished) return;
    stage_ = Stage::finished;
    offerTimeout_.stop();
    silence_.stop();
    discardPart();
    closeThenFinish(*socket_, *this, service_);
}

}  // namespace jov::filexfer
