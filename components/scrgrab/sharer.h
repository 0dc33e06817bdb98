// The sharing side: connects to each viewer's screen port, greets it, and sends it the
// compressed pictures of the screen. One encoder serves every viewer; a viewer that joins,
// asks, or catches up after falling behind gets the next key frame. A viewer whose socket has
// more than `backlogLimit` bytes waiting is skipped, so a slow viewer never grows memory.
#pragma once

#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <optional>

#include "encoding_thread.h"
#include "wire_format.h"

namespace jov::scrgrab {

struct SharerSettings {
    uint32_t ownId = 0;
    QHostAddress localAddress;  // null: whatever the system picks
    qint64 backlogLimit = 1024 * 1024;
    wvmp4::EncoderTuning tuning = kScreenTuning;
};

class Sharer : public QObject {
    Q_OBJECT
  public:
    explicit Sharer(SharerSettings settings, QObject* parent = nullptr);
    ~Sharer() override;

    // A member to share with; connected at once while sharing. Replaces one of the same ID.
    void addViewer(uint32_t id, const QHostAddress& address, quint16 port);
    // Sends him the stop frame and closes his link.
    void removeViewer(uint32_t id);

    void start();
    void stop();
    bool sharing() const { return sharing_; }

    // A captured BGR888 picture with even sides; dropped while the previous one is still
    // being compressed.
    void offerPicture(const QImage& picture);

    struct ViewerState {
        bool connected = false;
        bool waitingForKey = true;
        qint64 backlog = 0;  // bytes handed to the socket and not yet written
        uint64_t picturesSent = 0;
        uint64_t keyFramesSent = 0;
        uint64_t picturesSkipped = 0;
    };
    std::optional<ViewerState> viewerState(uint32_t id) const;
    uint64_t picturesDropped() const { return picturesDropped_; }
    uint64_t bytesSent() const { return bytesSent_; }

  signals:
    // Every picture compressed (for measuring).
    void pictureEncoded(const jov::scrgrab::EncodedPicture& picture);

  private:
    struct Viewer {
        QHostAddress address;
        quint16 port = 0;
        QPointer<QTcpSocket> socket;
        std::unique_ptr<FrameReader> reader;
        ViewerState state;
    };
    void connectViewer(uint32_t id, Viewer& viewer);
    void closeViewer(Viewer& viewer, bool sayStop);
    void readFromViewer(uint32_t id);
    void send(const EncodedPicture& picture);

    SharerSettings settings_;
    std::map<uint32_t, Viewer> viewers_;
    bool sharing_ = false;
    bool keyWanted_ = true;
    uint64_t picturesDropped_ = 0;
    uint64_t bytesSent_ = 0;
    EncodingThread encoder_;
};

}  // namespace jov::scrgrab
