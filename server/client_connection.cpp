// One client's TCP connection.
#include "server/client_connection.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include "server/log_text.h"

namespace jov::server {

namespace proto = jov::protocol;
// Pacing the blocks goes by the real time, whatever clock the time-outs use.
using RealClock = std::chrono::steady_clock;

namespace {

// Reads larger than this are taken in turns; with the leftover of an unfinished command this
// bounds what one connection holds.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// A client that does not read its commands is dropped before it holds this much.
constexpr size_t kMaxQueuedBytes = 1024 * 1024;
// Unreadable commands forgiven at once, and regained per minute.
constexpr double kGarbageAllowance = 10;
constexpr double kGarbagePerMinute = 10;
// After a block has left the socket, the client gets this long to read it before the next.
constexpr auto kBlockGap = std::chrono::milliseconds(20);
constexpr int kPollMs = 5;  // how often waiting commands look whether they may go
// A client whose waiting commands have not moved for this long has stopped reading.
constexpr auto kStalledOutput = std::chrono::seconds(30);

}  // namespace

ClientConnection::ClientConnection(QTcpSocket* socket, SessionId session, Events events,
                                   const Clock& clock, QObject* parent)
    : QObject(parent),
      socket_(socket),
      session_(session),
      events_(std::move(events)),
      clock_(clock),
      connectedAt_(clock.now()),
      lastHeard_(connectedAt_),
      outputMoved_(connectedAt_),
      garbageAllowance_(kGarbageAllowance),
      garbageChecked_(RealClock::now()) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBufferBytes);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QHostAddress address = socket_->peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    peer_ = isV4 ? QHostAddress(v4).toString().toStdString() : address.toString().toStdString();
    paceTimer_.setSingleShot(true);
    connect(&paceTimer_, &QTimer::timeout, this, &ClientConnection::pump);
    connect(socket_, &QTcpSocket::readyRead, this, &ClientConnection::onReadable);
    connect(socket_, &QTcpSocket::disconnected, this, [this] { drop("closed by the client"); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            drop("socket error: " + socket_->errorString().toStdString());
        }
    });
}

ClientConnection::~ClientConnection() = default;

void ClientConnection::drop(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    paceTimer_.stop();
    socket_->disconnect(this);
    socket_->abort();
    if (events_.closed) events_.closed(session_, reason);
}

// ---- reading

void ClientConnection::onReadable() {
    while (!closed_ && socket_->bytesAvailable() > 0) {
        const QByteArray read = socket_->read(kReadBufferBytes);
        if (read.isEmpty()) break;
        input_.feed(std::string_view(read.constData(), static_cast<size_t>(read.size())),
                    [this](const std::optional<proto::ClientRequest>& request,
                           std::string_view raw) { return handleCommand(request, raw); });
    }
}

bool ClientConnection::handleCommand(const std::optional<proto::ClientRequest>& request,
                                     std::string_view raw) {
    if (closed_) return false;
    if (!request) {
        const auto now = RealClock::now();
        const double minutes = std::chrono::duration<double>(now - garbageChecked_).count() / 60;
        garbageChecked_ = now;
        garbageAllowance_ =
            std::min(kGarbageAllowance, garbageAllowance_ + minutes * kGarbagePerMinute) - 1;
        if (events_.log) {
            events_.log("session " + std::to_string(session_) + " from " + peer_ +
                        ": unreadable command dropped: '" + printable(raw.substr(0, 40)) + "'");
        }
        if (garbageAllowance_ < 0) drop("too many unreadable commands");
        return !closed_;
    }
    lastHeard_ = clock_.now();
    if (held_) {
        if (heldRequests_.size() >= 64) {
            drop("too many commands while its login is checked");
            return false;
        }
        heldRequests_.push_back(*request);
        return true;
    }
    if (events_.request) events_.request(session_, *request);
    return !closed_;
}

void ClientConnection::release() {
    held_ = false;
    while (!closed_ && !held_ && !heldRequests_.empty()) {
        const proto::ClientRequest request = std::move(heldRequests_.front());
        heldRequests_.pop_front();
        if (events_.request) events_.request(session_, request);
    }
}

// ---- writing

bool ClientConnection::outputStalled(SteadyTime now) const {
    return !closed_ && !queue_.empty() && now - outputMoved_ > kStalledOutput;
}

void ClientConnection::send(std::string command) {
    if (closed_) return;
    if (queue_.empty()) outputMoved_ = clock_.now();
    queue_.push(std::move(command));
    if (queue_.bytes() > kMaxQueuedBytes) {
        drop("does not read what it is sent");
        return;
    }
    pumpSoon();
}

void ClientConnection::pumpSoon() {
    // Commands from all the events of one turn of the event loop go out in one write: a
    // burst of logins costs each client one write, not one per login.
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pumpScheduled_ = false;
            if (!closed_) pump();
        },
        Qt::QueuedConnection);
}

size_t ClientConnection::unsentBytes() const {
    int unsent = 0;
    if (ioctl(static_cast<int>(socket_->socketDescriptor()), SIOCOUTQ, &unsent) != 0) unsent = 0;
    return static_cast<size_t>(socket_->bytesToWrite()) + static_cast<size_t>(std::max(unsent, 0));
}

void ClientConnection::refreshQuiet() {
    if (bytesSinceQuiet_ == 0 || RealClock::now() - lastWrite_ < kBlockGap) return;
    if (unsentBytes() == 0) bytesSinceQuiet_ = 0;
}

void ClientConnection::pump() {
    if (closed_ || queue_.empty()) return;
    refreshQuiet();
    bool wrote = false;
    while (!queue_.empty()) {
        // What was written since the client last had time to read may still be waiting in
        // one read together with this block: together they stay under 5000 bytes.
        const std::string block = queue_.takeBlock(kMaxBlockBytes - bytesSinceQuiet_);
        if (block.empty()) break;
        socket_->write(block.data(), static_cast<qint64>(block.size()));
        bytesSinceQuiet_ += block.size();
        wrote = true;
    }
    if (wrote) {
        socket_->flush();
        lastWrite_ = RealClock::now();
        outputMoved_ = clock_.now();
    }
    if (!queue_.empty() && !paceTimer_.isActive()) paceTimer_.start(kPollMs);
}

}  // namespace jov::server
