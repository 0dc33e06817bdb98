// The viewer's server socket and its links, one per sharer.
#include "receiver.h"

#include <QNetworkProxy>
#include <QTimer>

#include "platform/log/log.h"

namespace jov::scrgrab {

namespace {

// A peer that connects and says nothing holds a socket; it gets this long for its hello.
constexpr int kHelloWaitMs = 10'000;
// Bounds what Qt buffers for a link; the frame reader holds at most one frame more.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Compares with Qt's tolerant conversion, so an IPv4 address and the same address in IPv4-mapped
// IPv6 form count as one; the server's peer addresses and the members' addresses may come in
// either form.
bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

}  // namespace

Receiver::Receiver(ViewerDisplay& display, QObject* parent)
    : QObject(parent), display_(display), server_(this) {
    server_.setProxy(QNetworkProxy::NoProxy);  // members reach each other directly
    connect(&server_, &QTcpServer::newConnection, this, &Receiver::accept);
}

// Cuts the sockets' signals to this object first: the sockets are its children and go with it, and
// no signal they emit while being torn down should reach read or drop once the maps are gone.
Receiver::~Receiver() {
    for (auto& [socket, link] : links_) {
        if (link->socket) link->socket->disconnect(this);
    }
}

// Falls back to every IPv4 address for a null address; false when the server cannot listen, for
// example when the port is already taken.
bool Receiver::listen(const QHostAddress& address, quint16 port) {
    return server_.listen(address.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : address, port);
}

// A second call with the same id replaces the member's address and name; links already open are
// not checked again.
void Receiver::addMember(const Member& member) {
    members_[member.id] = member;
}

// The member goes first, so memberAt can no longer match him, and only then his link.
void Receiver::removeMember(uint32_t id) {
    members_.erase(id);
    closeSharing(id);
}

// Stops at the first match: read keeps at most one link per sharer, dropping the older one when a
// second hello with the same id is accepted.
void Receiver::closeSharing(uint32_t sharerId) {
    for (auto& [socket, link] : links_) {
        if (link->sharerId == sharerId) {
            drop(socket, true);
            return;
        }
    }
}

// An id of 0 matches any member at the address, which is how accept checks a connection before its
// hello; otherwise both the address and the id must match.
const Member* Receiver::memberAt(const QHostAddress& address, uint32_t id) const {
    for (const auto& [memberId, member] : members_) {
        if (sameAddress(member.address, address) && (id == 0 || memberId == id)) return &member;
    }
    return nullptr;
}

// Takes every pending connection in one call. Only the address is checked here; the user number is
// checked when the hello arrives.
void Receiver::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        if (!memberAt(socket->peerAddress(), 0)) {
            ++counts_.refused;
            logging::writef(logging::Level::warning,
                            "scrgrab: refused a screen from %s, not a member's address",
                            qPrintable(socket->peerAddress().toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Once this much is buffered Qt stops reading the socket, so a fast sender is held back by
        // TCP instead of growing memory.
        socket->setReadBufferSize(kReadBufferBytes);
        auto link = std::make_unique<Link>();
        link->socket = socket;
        links_[socket] = std::move(link);
        // The lambdas keep a raw pointer; read and drop look it up in links_ first, so a call for
        // a link already dropped does nothing.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket, true); });
        // The socket is the timer's context, so a link dropped within the wait cancels it; a link
        // still without a hello after 10 seconds is dropped and counted as refused.
        QTimer::singleShot(kHelloWaitMs, socket, [this, socket] {
            auto found = links_.find(socket);
            if (found != links_.end() && !found->second->reader.hello()) {
                ++counts_.refused;
                drop(socket, false);
            }
        });
    }
}

void Receiver::read(QTcpSocket* socket) {
    auto found = links_.find(socket);
    if (found == links_.end()) return;
    Link& link = *found->second;
    // Frame by frame as they complete, so the reader never holds more than one.
    while (socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(64 * 1024);
        link.reader.append(
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        // The hello is taken once: a sharerId of 0 means none accepted yet, which is also why a
        // hello carrying user number 0 is refused.
        if (link.sharerId == 0 && link.reader.hello()) {
            const uint32_t id = link.reader.hello()->sharerId;
            const Member* member = id == 0 ? nullptr : memberAt(socket->peerAddress(), id);
            if (!member) {
                ++counts_.refused;
                logging::writef(logging::Level::warning,
                                "scrgrab: refused a screen from %s: user %u is not that member",
                                qPrintable(socket->peerAddress().toString()), id);
                drop(socket, false);
                return;
            }
            // One stream per sharer: a new one replaces an old one.
            for (auto& [other, otherLink] : links_) {
                if (other != socket && otherLink->sharerId == id) {
                    drop(other, false);
                    break;
                }
            }
            link.sharerId = id;
        }
        // handle can drop the link, which destroys the Link the reference points to, so the loop
        // leaves as soon as the socket is gone from links_.
        while (auto frame = link.reader.next()) {
            handle(link, *frame);
            if (links_.find(socket) == links_.end()) return;  // the frame ended the link
        }
        // A broken stream before the hello counts as a refused connection; after it, it ends the
        // view.
        if (link.reader.failed()) {
            if (link.sharerId == 0) ++counts_.refused;
            logging::writef(logging::Level::warning, "scrgrab: screen from %s: %s",
                            qPrintable(socket->peerAddress().toString()),
                            link.reader.error().c_str());
            drop(socket, true);
            return;
        }
    }
}

void Receiver::handle(Link& link, const Frame& frame) {
    QTcpSocket* socket = link.socket;
    if (frame.type == FrameType::stop) {
        drop(socket, true);
        return;
    }
    // Stop ends the view; any other type that is not a picture is ignored.
    if (frame.type != FrameType::picture) return;  // a key request is the viewer's to send
    const auto outcome = link.decoder.decode(frame.payload);
    if (outcome == PictureDecoder::Outcome::damaged) {
        logging::writef(logging::Level::warning, "scrgrab: unusable picture from user %u",
                        link.sharerId);
        drop(socket, true);
        return;
    }
    // Asks for a key frame once, then waits; keyAsked is cleared only when a key picture is shown,
    // so a run of undecodable frames sends one request, not one per frame.
    if (outcome == PictureDecoder::Outcome::needKey) {
        if (!link.keyAsked) {
            link.keyAsked = true;
            ++counts_.keyRequests;
            const auto request = encodeFrame(FrameType::keyRequest);
            socket->write(reinterpret_cast<const char*>(request.data()), qsizetype(request.size()));
        }
        return;
    }
    // Decoding the head again cannot fail here: decode returns picture only after the same
    // payload's head was read.
    const bool key = decodePicture(frame.payload)->head.key;
    if (key) {
        ++counts_.keyFrames;
        link.keyAsked = false;
    }
    ++counts_.pictures;
    auto member = members_.find(link.sharerId);
    // The window title gets an empty name when no member entry is found for the sharer.
    const QString name = member != members_.end() ? member->second.name : QString();
    display_.showPicture(link.sharerId, name, link.decoder.picture());
}

// The link is erased before the abort, and the socket's signals are cut, so a disconnected signal
// raised by the abort cannot call drop a second time; deleteLater because this can run inside one
// of this socket's own signals. Only a link that got past its hello has a view to end.
void Receiver::drop(QTcpSocket* socket, bool endView) {
    auto found = links_.find(socket);
    if (found == links_.end()) return;
    const uint32_t sharerId = found->second->sharerId;
    links_.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (endView && sharerId != 0) display_.endSharing(sharerId);
}

}  // namespace jov::scrgrab
