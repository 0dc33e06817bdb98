// Sending side of a transfer.
#include "outgoing_transfer.h"

#include <QFileInfo>
#include <QNetworkProxy>

#include "messages.h"
#include "transfer_closing.h"

namespace jov::filexfer {

namespace {

// Queue more only while less than this waits in the socket: memory stays bounded and the
// receiver's pace sets ours.
constexpr qint64 kLowWater = 4 * kChunkBytes;
// Giving up on a connection that has not completed within 15 seconds.
constexpr int kConnectTimeoutMs = 15000;
// Nothing taken or said by the receiver for this long once it accepted: it is gone.
constexpr int kSilenceMs = 120000;
constexpr qint64 kReportEveryMs = 150;

}  // namespace

// One row per path, with a negative size clamped to 0. connected sends the offer, readyRead reads
// answers, bytesWritten pumps more data, and disconnected or errorOccurred fail what is still
// open.
OutgoingTransfer::OutgoingTransfer(TransferService& service, TransferId id, Member member,
                                   const QStringList& paths)
    : QObject(&service),
      service_(service),
      id_(id),
      member_(std::move(member)),
      socket_(this),
      connectTimeout_(this),
      silence_(this) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        files_.push_back({path, info.fileName(),
                          static_cast<uint64_t>(std::max<qint64>(0, info.size())), 0,
                          FileState::pending});
    }
    socket_.setProxy(QNetworkProxy::NoProxy);  // members reach each other directly
    connect(&socket_, &QTcpSocket::connected, this, &OutgoingTransfer::connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &OutgoingTransfer::readFrames);
    connect(&socket_, &QTcpSocket::bytesWritten, this, &OutgoingTransfer::pump);
    connect(&socket_, &QTcpSocket::disconnected, this, &OutgoingTransfer::lost);
    // While connecting, any error is a connect failure with Qt's text. A remote close goes through
    // lost() so frames sent with it are still read, and other errors fail the open files.
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (stage_ == Stage::connecting) {
            failAllOpen(cannotConnectText(socket_.errorString()));
        } else if (error == QAbstractSocket::RemoteHostClosedError) {
            lost();
        } else if (stage_ != Stage::finished) {
            failAllOpen(peerGoneText(false));
        }
    });
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (stage_ == Stage::sending) failAllOpen(peerGoneText(false));
    });
    // Every chunk the socket writes out restarts the silence timer, but its timeout only acts
    // while sending.
    connect(&socket_, &QTcpSocket::bytesWritten, &silence_, qOverload<>(&QTimer::start));
    connect(&socket_, &QTcpSocket::readyRead, &silence_, [this] {
        if (stage_ == Stage::sending) silence_.start();
    });
    connectTimeout_.setSingleShot(true);
    connect(&connectTimeout_, &QTimer::timeout, this, [this] {
        if (stage_ == Stage::connecting) {
            failAllOpen(cannotConnectText(QStringLiteral("连接超时")));
        }
    });
}

// Rows are shown before connecting, so the user sees the files during the connect attempt. The
// socket binds to the configured local address when one is set.
void OutgoingTransfer::start() {
    std::vector<FileRow> rows;
    for (size_t i = 0; i < files_.size(); ++i) {
        rows.push_back({id_, static_cast<FileIndex>(i), Direction::sending, member_.id,
                        member_.name, files_[i].name, files_[i].size});
    }
    service_.observer().rowsAdded(rows);
    if (!service_.settings().localAddress.isNull()) {
        socket_.bind(service_.settings().localAddress);
    }
    clock_.start();
    connectTimeout_.start(kConnectTimeoutMs);
    socket_.connectToHost(member_.address, member_.port);
}

// A connection completing after the transfer already failed is ignored. The hello goes out before
// the offer.
void OutgoingTransfer::connected() {
    connectTimeout_.stop();
    if (stage_ != Stage::connecting) return;
    stage_ = Stage::awaitingAnswer;
    Offer offer{service_.settings().ownId, {}};
    for (const File& file : files_) offer.files.push_back({file.name.toStdString(), file.size});
    write(encodeHello());
    write(encodeOffer(offer));
}

void OutgoingTransfer::write(const Bytes& bytes) {
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Everything available is fed to the reader. Messages only a sender would send are bad data, and a
// reader failure left after the loop fails the transfer too.
void OutgoingTransfer::readFrames() {
    const QByteArray bytes = socket_.readAll();
    reader_.append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<size_t>(bytes.size())));
    while (stage_ != Stage::finished) {
        auto frame = reader_.next();
        if (!frame) break;
        const auto message = decode(*frame);
        // The receiver never sends an offer or data.
        if (!message || std::holds_alternative<Offer>(*message) ||
            std::holds_alternative<DataMessage>(*message) ||
            std::holds_alternative<EndMessage>(*message)) {
            failAllOpen(badDataText());
            return;
        }
        handle(*message);
    }
    if (reader_.failed()) failAllOpen(badDataText());
}

// Accept counts only once, during the question, and starts the pump. A decline in any stage fails
// every open file, with its own text for a user refusal. A cancel fails that file and pumps so the
// next one starts. A receipt marks a fully sent file as done.
void OutgoingTransfer::handle(const Message& message) {
    if (std::holds_alternative<AcceptMessage>(message)) {
        if (stage_ != Stage::awaitingAnswer) return failAllOpen(badDataText());
        stage_ = Stage::sending;
        silence_.start();
        pump();
    } else if (const auto* decline = std::get_if<DeclineMessage>(&message)) {
        failAllOpen(decline->reason == Reason::byUser ? QStringLiteral("对方拒绝接收")
                                                      : peerReasonText(decline->reason));
    } else if (const auto* cancelled = std::get_if<CancelMessage>(&message)) {
        if (cancelled->index >= files_.size()) return failAllOpen(badDataText());
        if (isOpen(files_[cancelled->index]))
            fail(cancelled->index, peerReasonText(cancelled->reason));
        pump();
    } else if (const auto* received = std::get_if<ReceivedMessage>(&message)) {
        if (received->index >= files_.size()) return failAllOpen(badDataText());
        File& file = files_[received->index];
        if (file.state != FileState::sent) return;  // given up here meanwhile
        file.state = FileState::done;
        service_.observer().fileDone(id_, received->index, QString());
        resolved(received->index);
    }
}

// Writes while fewer than kLowWater bytes wait in the socket: with three chunks queued, one more
// is written. When no file is active it opens the next pending one; a file that cannot be opened
// is cancelled and skipped. bytesWritten calls this again as the socket drains.
void OutgoingTransfer::pump() {
    if (stage_ != Stage::sending) return;
    while (stage_ == Stage::sending && socket_.bytesToWrite() < kLowWater) {
        if (!active_) {
            const auto next = std::find_if(files_.begin(), files_.end(), [](const File& f) {
                return f.state == FileState::pending;
            });
            if (next == files_.end()) return;  // everything sent; receipts will follow
            const auto index = static_cast<FileIndex>(next - files_.begin());
            input_.setFileName(next->path);
            if (!input_.open(QIODevice::ReadOnly)) {
                write(encodeCancel(index, Reason::readFailed));
                fail(index, ownReasonText(Reason::readFailed));
                continue;
            }
            hash_.reset();
            next->state = FileState::active;
            active_ = index;
        }
        if (!sendChunk(*active_)) {
            const FileIndex index = *active_;
            write(encodeCancel(index, Reason::readFailed));
            fail(index, ownReasonText(Reason::readFailed));
        }
    }
}

// Reads up to one chunk, hashes it, and sends it. Once all offered bytes are sent, it sends the
// end frame with the digest and marks the file sent, waiting for its receipt. A zero-byte file
// sends its end frame on the first call. Returns false when a read yields nothing.
bool OutgoingTransfer::sendChunk(FileIndex index) {
    File& file = files_[index];
    const uint64_t left = file.size - file.sent;
    if (left > 0) {
        char chunk[kChunkBytes];
        const qint64 wanted = static_cast<qint64>(std::min<uint64_t>(left, kChunkBytes));
        const qint64 got = input_.read(chunk, wanted);
        if (got <= 0) return false;  // shrunk or unreadable: the offered size cannot be kept
        hash_.addData(QByteArrayView(chunk, got));
        write(encodeData(
            index, std::span(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(got))));
        file.sent += static_cast<uint64_t>(got);
        totalSent_ += static_cast<uint64_t>(got);
    }
    if (file.sent == file.size) {
        const QByteArray digest = hash_.result();
        std::array<uint8_t, kHashBytes> hash{};
        std::copy(digest.begin(), digest.end(), hash.begin());
        write(encodeEnd(index, hash));
        input_.close();
        file.state = FileState::sent;
        active_.reset();
    }
    // Forced when the file is completed, so its final count is always reported.
    reportProgress(index, file.state == FileState::sent);
    return true;
}

void OutgoingTransfer::reportProgress(FileIndex index, bool force) {
    const qint64 now = clock_.elapsed();
    if (!force && lastReport_ >= 0 && now - lastReport_ < kReportEveryMs) return;
    lastReport_ = now;
    meter_.record(std::chrono::milliseconds(now), totalSent_);
    service_.observer().progressed(id_, index, files_[index].sent, meter_.bytesPerSecond());
}

// The receiver is told only when connected; while still connecting, the file is failed here alone.
// pump() then moves on to the next file.
void OutgoingTransfer::cancel(FileIndex index) {
    if (index >= files_.size() || !isOpen(files_[index])) return;
    if (stage_ == Stage::sending || stage_ == Stage::awaitingAnswer) {
        write(encodeCancel(index, Reason::byUser));
    }
    fail(index, ownReasonText(Reason::byUser));
    pump();
}

// Does nothing for a closed file. It closes the input if this file is active, then lets resolved()
// decide whether the transfer is over.
void OutgoingTransfer::fail(FileIndex index, const QString& why) {
    File& file = files_[index];
    if (!isOpen(file)) return;
    if (active_ == index) {
        input_.close();
        active_.reset();
    }
    file.state = FileState::failed;
    service_.observer().fileFailed(id_, index, why);
    resolved(index);
}

// Once isOpen holds for no file, the stage becomes finished, the timers stop, and the socket is
// handed to closeThenFinish; this runs at most once.
void OutgoingTransfer::resolved(FileIndex) {
    if (stage_ == Stage::finished) return;
    if (std::any_of(files_.begin(), files_.end(), [this](const File& f) { return isOpen(f); })) {
        return;
    }
    stage_ = Stage::finished;
    connectTimeout_.stop();
    silence_.stop();
    closeThenFinish(socket_, *this, service_);
}

// Stops as soon as a failure finishes the transfer.
void OutgoingTransfer::failAllOpen(const QString& why) {
    for (size_t i = 0; i < files_.size() && stage_ != Stage::finished; ++i) {
        fail(static_cast<FileIndex>(i), why);
    }
}

void OutgoingTransfer::lost() {
    if (stage_ == Stage::finished) return;
    // Frames that came with the close (a decline, a last receipt) still count.
    if (socket_.bytesAvailable() > 0) readFrames();
    if (stage_ == Stage::finished) return;
    // A close before any answer is shown as the receiver not accepting files from this machine.
    failAllOpen(stage_ == Stage::awaitingAnswer ? closedBeforeAnswerText() : peerGoneText(false));
}

}  // namespace jov::filexfer
