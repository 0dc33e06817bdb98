// One offer from a member, from its hello to the last file: checked against the members and
// the limits, put to the user, then each file written to a "*.part" file, hashed on the way,
// and renamed to a name that overwrites nothing only once its hash matches.
#pragma once

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <vector>

#include "progress.h"
#include "transfer_service.h"
#include "wire_format.h"

namespace jov::filexfer {

class IncomingTransfer : public QObject {
  public:
    // Takes the socket over (it becomes a child).
    IncomingTransfer(TransferService& service, TransferId id, QTcpSocket* socket);
    ~IncomingTransfer() override;

    const QHostAddress& peer() const { return peer_; }
    void answer(bool accept);
    void cancel(FileIndex index);

  private:
    enum class Stage { awaitingOffer, awaitingAnswer, receiving, finished };
    enum class FileState { pending, active, done, failed };
    struct File {
        QString name;  // safe
        uint64_t size = 0;
        uint64_t received = 0;
        FileState state = FileState::pending;
    };

    void readFrames();
    void handle(Message& message);
    void offered(const Offer& offer);
    void refuse(Reason reason, uint64_t total);
    void data(const DataMessage& data);
    void end(const EndMessage& end);
    bool openPart(FileIndex index);
    void discardPart();
    void fail(FileIndex index, const QString& why);
    void failAllOpen(const QString& why);
    void resolved();
    void badFrame();
    void protocolError();
    void lost();
    void finish();
    void reportProgress(FileIndex index, bool force);
    void write(const Bytes& bytes);
    bool isOpen(const File& file) const {
        return file.state == FileState::pending || file.state == FileState::active;
    }

    TransferService& service_;
    TransferId id_;
    QTcpSocket* socket_;
    QHostAddress peer_;
    Member member_;
    Stage stage_ = Stage::awaitingOffer;
    QTimer offerTimeout_;
    QTimer silence_;  // while receiving: a peer that sends nothing for long is gone
    FrameReader reader_{true};
    std::vector<File> files_;
    std::optional<FileIndex> active_;
    QFile part_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QElapsedTimer clock_;
    qint64 lastReport_ = -1;
    RateMeter meter_;
    uint64_t totalReceived_ = 0;
};

}  // namespace jov::filexfer
