// One offer of files to one member, from connecting to the last receipt: the files are read in
// chunks only as fast as the socket takes them, hashed on the way, and each ends with its hash.
#pragma once

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "progress.h"
#include "transfer_service.h"
#include "wire_format.h"

namespace jov::filexfer {

class OutgoingTransfer : public QObject {
  public:
    OutgoingTransfer(TransferService& service, TransferId id, Member member,
                     const QStringList& paths);

    void start();
    void cancel(FileIndex index);

  private:
    enum class Stage { connecting, awaitingAnswer, sending, finished };
    enum class FileState { pending, active, sent, done, failed };
    struct File {
        QString path;
        QString name;
        uint64_t size = 0;
        uint64_t sent = 0;
        FileState state = FileState::pending;
    };

    void connected();
    void readFrames();
    void handle(const Message& message);
    void pump();
    // Reads and queues the active file's next chunk; false when it cannot be read.
    bool sendChunk(FileIndex index);
    void fail(FileIndex index, const QString& why);
    void failAllOpen(const QString& why);
    void resolved(FileIndex index);
    void lost();
    void reportProgress(FileIndex index, bool force);
    void write(const Bytes& bytes);
    bool isOpen(const File& file) const {
        return file.state != FileState::done && file.state != FileState::failed;
    }

    TransferService& service_;
    TransferId id_;
    Member member_;
    std::vector<File> files_;
    Stage stage_ = Stage::connecting;
    QTcpSocket socket_;
    QTimer connectTimeout_;
    QTimer silence_;  // once accepted: a receiver that takes nothing for long is gone
    FrameReader reader_{false};
    std::optional<FileIndex> active_;
    QFile input_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QElapsedTimer clock_;
    qint64 lastReport_ = -1;
    RateMeter meter_;
    uint64_t totalSent_ = 0;
};

}  // namespace jov::filexfer
