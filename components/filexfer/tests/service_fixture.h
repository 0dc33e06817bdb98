// Test support: an observer that records what a service tells it, an endpoint (a service with
// its own loopback address and download folder), files with known content, and a raw peer
// that speaks the wire by hand.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "transfer_service.h"
#include "wire_format.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace jov::filexfer::testing {

using RowKey = std::pair<TransferId, FileIndex>;

class RecordingObserver : public TransferObserver {
  public:
    void membersChanged() override { ++memberChanges; }
    void offerArrived(const OfferQuestion& question) override;
    void offerWithdrawn(TransferId transfer, const QString& why) override {
        withdrawn.emplace_back(transfer, why);
    }
    void rowsAdded(const std::vector<FileRow>& added) override {
        rows.insert(rows.end(), added.begin(), added.end());
    }
    void progressed(TransferId transfer, FileIndex index, uint64_t done, double) override;
    void fileDone(TransferId transfer, FileIndex index, const QString& savedPath) override {
        done[{transfer, index}] = savedPath;
    }
    void fileFailed(TransferId transfer, FileIndex index, const QString& why) override {
        failed[{transfer, index}] = why;
    }
    void notice(const QString& text) override { notices.push_back(text); }

    // How many rows have ended, either way.
    size_t ended() const { return done.size() + failed.size(); }
    std::vector<QString> failures() const;

    // Called for every offer (after it is recorded); tests answer from here.
    std::function<void(const OfferQuestion&)> onOffer;
    // Called for every progress report.
    std::function<void(TransferId, FileIndex, uint64_t)> onProgress;

    int memberChanges = 0;
    std::vector<OfferQuestion> offers;
    std::vector<std::pair<TransferId, QString>> withdrawn;
    std::vector<FileRow> rows;
    std::map<RowKey, uint64_t> lastProgress;
    std::map<RowKey, int> progressCount;
    std::map<RowKey, QString> done;
    std::map<RowKey, QString> failed;
    std::vector<QString> notices;
};

// A service on its own loopback address (127.0.0.x) with an empty download folder.
struct Endpoint {
    explicit Endpoint(uint32_t id, const char* address,
                      uint64_t maxReceiveBytes = kDefaultMaxReceiveBytes);

    Member asMember(const QString& name) const {
        return {id, QHostAddress(QString::fromLatin1(address)), service.port(), name};
    }
    // Files in the download folder, by name, without hidden ones.
    QStringList savedNames() const;
    // Answers every offer with `accept` (from the event loop, as a user would).
    void answerOffers(bool accept);

    uint32_t id;
    const char* address;
    QTemporaryDir folder;
    RecordingObserver observer;
    TransferService service;
};

// Both know each other as members.
void meet(Endpoint& a, Endpoint& b);

// A file of `size` pseudo-random bytes (seeded) in `dir`; returns its path.
QString makeFile(const QString& dir, const QString& name, qint64 size, uint32_t seed = 1);
QByteArray sha256Of(const QString& path);

// Waits (running the event loop) until `done` holds or the time-out passes.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// Speaks the wire by hand from a chosen loopback address.
class RawPeer {
  public:
    bool connect(const char* from, const QHostAddress& to, quint16 port);
    void send(const Bytes& bytes);
    // The next message from the other side, or nothing within the time-out / on close.
    std::optional<Message> receive(int timeoutMs = 10000);
    bool closedByPeer(int timeoutMs = 10000);
    void abort() { socket_.abort(); }

  private:
    QTcpSocket socket_;
    FrameReader reader_{false};
    std::deque<Frame> frames_;  // decoded messages point into them
};

}  // namespace jov::filexfer::testing
