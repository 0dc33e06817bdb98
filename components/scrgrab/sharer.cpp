// The sharer's links to its viewers and the rules for which picture goes to whom.
#include "sharer.h"

#include <QNetworkProxy>
#include <QTimer>

#include <algorithm>

#include "platform/log/log.h"

namespace jov::scrgrab {

namespace {

// How long a closing link may take to write out its stop frame before it is cut off.
constexpr int kClosingGraceMs = 5000;

}  // namespace

Sharer::Sharer(SharerSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), encoder_(settings_.tuning) {}

Sharer::~Sharer() = default;

// Adding an id again ends the old link with a stop frame; while sharing, the new address is
// connected at once.
void Sharer::addViewer(uint32_t id, const QHostAddress& address, quint16 port) {
    auto found = viewers_.find(id);
    if (found != viewers_.end()) closeViewer(found->second, true);
    Viewer& viewer = viewers_[id];
    viewer = Viewer{address, port, {}, {}, {}};
    if (sharing_) connectViewer(id, viewer);
}

void Sharer::removeViewer(uint32_t id) {
    auto found = viewers_.find(id);
    if (found == viewers_.end()) return;
    closeViewer(found->second, true);
    viewers_.erase(found);
}

void Sharer::start() {
    if (sharing_) return;
    sharing_ = true;
    // The first picture of a sharing must be a key frame.
    keyWanted_ = true;
    for (auto& [id, viewer] : viewers_) connectViewer(id, viewer);
}

void Sharer::stop() {
    if (!sharing_) return;
    sharing_ = false;
    for (auto& [id, viewer] : viewers_) closeViewer(viewer, true);
}

void Sharer::connectViewer(uint32_t id, Viewer& viewer) {
    // An older socket for this viewer is dropped without a stop frame before the new one is made.
    closeViewer(viewer, false);
    auto* socket = new QTcpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);  // members reach each other directly
    viewer.socket = socket;
    // A viewer only ever sends empty frames (key requests): nothing of his is buffered.
    viewer.reader = std::make_unique<FrameReader>(FrameReader::Start::frames, 0);
    viewer.state = {};
    // A failed bind is only logged; the connection is still made, from whatever address the system
    // picks.
    if (!settings_.localAddress.isNull() && !socket->bind(settings_.localAddress)) {
        logging::writef(logging::Level::warning, "scrgrab: cannot connect from %s",
                        qPrintable(settings_.localAddress.toString()));
    }
    connect(socket, &QTcpSocket::connected, this, [this, id, socket] {
        auto found = viewers_.find(id);
        // A socket replaced by a later connectViewer finds a different socket in the entry and
        // does nothing.
        if (found == viewers_.end() || found->second.socket != socket) return;
        const auto hello = encodeHello({settings_.ownId});
        socket->write(reinterpret_cast<const char*>(hello.data()), qsizetype(hello.size()));
        // The viewer counts as connected only after the hello is queued, so no picture can precede
        // it; a newcomer also makes the next picture a key frame.
        found->second.state.connected = true;
        keyWanted_ = true;
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { readFromViewer(id); });
    // A viewer that closed its window, went away or never listened: no more pictures for
    // him in this sharing.
    auto gone = [this, id, socket] {
        auto found = viewers_.find(id);
        if (found != viewers_.end() && found->second.socket == socket) {
            found->second.state.connected = false;
        }
        socket->deleteLater();
    };
    connect(socket, &QTcpSocket::disconnected, this, gone);
    // Errors that leave the socket still connected are not treated as the viewer going.
    connect(socket, &QTcpSocket::errorOccurred, this, [socket, gone](QAbstractSocket::SocketError) {
        if (socket->state() != QAbstractSocket::ConnectedState) gone();
    });
    socket->connectToHost(viewer.address, viewer.port);
}

void Sharer::closeViewer(Viewer& viewer, bool sayStop) {
    viewer.state.connected = false;
    viewer.reader.reset();
    QTcpSocket* socket = viewer.socket;
    viewer.socket = nullptr;
    if (!socket) return;
    // Cutting the signals keeps the gone and readyRead handlers from acting on a socket that is no
    // longer the viewer's.
    socket->disconnect(this);
    if (sayStop && socket->state() == QAbstractSocket::ConnectedState) {
        const auto stop = encodeFrame(FrameType::stop);
        socket->write(reinterpret_cast<const char*>(stop.data()), qsizetype(stop.size()));
        // Written out before the close; deleted once closed, or cut off if the viewer does
        // not take what is still queued for him within a few seconds.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        // disconnectFromHost may close at once when nothing is queued; otherwise the timer, bound
        // to the socket, fires only if it outlives the grace period.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            QTimer::singleShot(kClosingGraceMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
        }
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void Sharer::readFromViewer(uint32_t id) {
    auto found = viewers_.find(id);
    if (found == viewers_.end() || !found->second.socket || !found->second.reader) return;
    Viewer& viewer = found->second;
    const QByteArray bytes = viewer.socket->readAll();
    viewer.reader->append(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    while (auto frame = viewer.reader->next()) {
        // Key requests are the only frames acted on; anything else read from a viewer is ignored.
        if (frame->type == FrameType::keyRequest) {
            viewer.state.waitingForKey = true;
            keyWanted_ = true;
        }
    }
    if (viewer.reader->failed()) {
        logging::writef(logging::Level::warning, "scrgrab: viewer %u: %s", id,
                        viewer.reader->error().c_str());
        // A broken stream from the viewer closes his link without a stop frame.
        closeViewer(viewer, false);
    }
}

void Sharer::offerPicture(const QImage& picture) {
    if (!sharing_) return;
    // Nobody to send to (yet, or any more): no work for the codec.
    const bool anyone = std::any_of(viewers_.begin(), viewers_.end(),
                                    [](const auto& entry) { return entry.second.state.connected; });
    if (!anyone) return;
    // The key wish is cleared only once the encoder takes the picture, so a dropped picture leaves
    // the next one still a key frame.
    const bool key = keyWanted_;
    const bool taken =
        encoder_.submit(picture, key, this, [this](std::optional<EncodedPicture> encoded) {
            // The encoded picture may arrive after stop, so it is sent only while still sharing.
            if (encoded && sharing_) send(*encoded);
        });
    if (!taken) {
        ++picturesDropped_;
        return;
    }
    keyWanted_ = false;
}

void Sharer::send(const EncodedPicture& picture) {
    emit pictureEncoded(picture);
    for (auto& [id, viewer] : viewers_) {
        if (!viewer.state.connected || !viewer.socket) continue;
        ViewerState& state = viewer.state;
        // For example, a viewer over the backlog limit skips pictures and is marked as waiting;
        // once his backlog falls, the next non-key picture is skipped too and asks for a key
        // frame, and that key frame is the first he gets again.
        state.backlog = viewer.socket->bytesToWrite();
        if (state.backlog > settings_.backlogLimit) {
            // Behind: skip, and start again from a key frame once he has caught up.
            ++state.picturesSkipped;
            state.waitingForKey = true;
            continue;
        }
        if (state.waitingForKey && !picture.key) {
            ++state.picturesSkipped;
            keyWanted_ = true;
            continue;
        }
        viewer.socket->write(picture.frame);
        state.waitingForKey = false;
        ++state.picturesSent;
        if (picture.key) ++state.keyFramesSent;
        bytesSent_ += uint64_t(picture.frame.size());
    }
}

// A copy of the state, with the backlog read fresh from the socket rather than as of the last
// send.
std::optional<Sharer::ViewerState> Sharer::viewerState(uint32_t id) const {
    auto found = viewers_.find(id);
    if (found == viewers_.end()) return std::nullopt;
    ViewerState state = found->second.state;
    if (found->second.socket) state.backlog = found->second.socket->bytesToWrite();
    return state;
}

}  // namespace jov::scrgrab
