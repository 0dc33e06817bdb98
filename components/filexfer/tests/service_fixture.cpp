// Test support for the transfer service (see service_fixture.h).
#include "service_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <random>

namespace jov::filexfer::testing {

// Records first, so a hook already finds the offer in `offers`.
void RecordingObserver::offerArrived(const OfferQuestion& question) {
    offers.push_back(question);
    if (onOffer) onOffer(question);
}

void RecordingObserver::progressed(TransferId transfer, FileIndex index, uint64_t doneBytes,
                                   double) {
    // Keeps the newest amount and the number of reports for each row.
    lastProgress[{transfer, index}] = doneBytes;
    ++progressCount[{transfer, index}];
    if (onProgress) onProgress(transfer, index, doneBytes);
}

std::vector<QString> RecordingObserver::failures() const {
    std::vector<QString> texts;
    // Texts come out in key order, by transfer and then by file index.
    for (const auto& [key, text] : failed) texts.push_back(text);
    return texts;
}

// Members are built in declaration order, so the temporary folder and the observer exist before
// `service` takes them. Port 0 lets the system choose, and a failed listen ends the run.
Endpoint::Endpoint(uint32_t id, const char* address, uint64_t maxReceiveBytes)
    : id(id),
      address(address),
      service({id, QHostAddress(QString::fromLatin1(address)), folder.path() + "/downloads",
               maxReceiveBytes},
              observer) {
    if (!service.listen(0)) qFatal("cannot listen on %s", address);
}

QStringList Endpoint::savedNames() const {
    // Without QDir::Hidden, hidden entries are left out; the rest are sorted by name.
    return QDir(folder.path() + "/downloads").entryList(QDir::Files, QDir::Name);
}

void Endpoint::answerOffers(bool accept) {
    observer.onOffer = [this, accept](const OfferQuestion& question) {
        const TransferId transfer = question.transfer;
        // Answers on a later event-loop turn, after the service has returned from offerArrived.
        QTimer::singleShot(0, &service,
                           [this, transfer, accept] { service.answer(transfer, accept); });
    };
}

void meet(Endpoint& a, Endpoint& b) {
    a.service.addMember(b.asMember(QStringLiteral("成员%1").arg(b.id)));
    b.service.addMember(a.asMember(QStringLiteral("成员%1").arg(a.id)));
}

QString makeFile(const QString& dir, const QString& name, qint64 size, uint32_t seed) {
    const QString path = dir + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    // The same seed gives the same bytes, so files made alike hash alike.
    std::mt19937 random(seed);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        // Fills one 64 KiB block at a time, and the last block is cut to what is left. Size 0
        // writes nothing and leaves an empty file.
        for (auto& byte : block) byte = static_cast<char>(random());
        const qint64 n = std::min<qint64>(left, block.size());
        file.write(block.constData(), n);
        left -= n;
    }
    return path;
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty result, so two unreadable files would compare equal.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    // A real event loop: QTest::qWaitFor sleeps between its turns, which would pace the
    // transfers by the test's clock instead of the sockets'.
    // `done` may consume what it looks at, so it is asked once per turn and never again after.
    if (done()) return true;
    bool satisfied = false;
    QEventLoop loop;
    QTimer check;
    // Polls `done` every 2 ms. Quitting the loop on the time-out leaves `satisfied` false.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            satisfied = true;
            loop.quit();
        }
    });
    check.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return satisfied;
}

bool RawPeer::connect(const char* from, const QHostAddress& to, quint16 port) {
    // Binding to `from` fixes the source address the other side sees, which is how a raw peer
    // poses as a member's machine.
    socket_.bind(QHostAddress(QString::fromLatin1(from)));
    socket_.connectToHost(to, port);
    return socket_.waitForConnected(10000);
}

void RawPeer::send(const Bytes& bytes) {
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Flushes so the bytes leave now rather than on a later loop turn.
    socket_.flush();
}

std::optional<Message> RawPeer::receive(int timeoutMs) {
    const size_t before = frames_.size();
    waitFor(
        [&] {
            // Each turn drains the socket into the reader and takes at most one frame. Frames
            // already buffered come out on the next call without new bytes.
            const QByteArray bytes = socket_.readAll();
            reader_.append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<size_t>(bytes.size())));
            if (auto frame = reader_.next()) {
                frames_.push_back(std::move(*frame));
                return true;
            }
            // Stops early on a framing error or a closed socket, leaving no new frame.
            return reader_.failed() || socket_.state() != QAbstractSocket::ConnectedState;
        },
        timeoutMs);
    // Nothing new means a time-out, a close or bad framing.
    if (frames_.size() == before) return std::nullopt;
    return decode(frames_.back());
}

bool RawPeer::closedByPeer(int timeoutMs) {
    // True once the socket has fallen to the unconnected state.
    return waitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

}  // namespace jov::filexfer::testing
