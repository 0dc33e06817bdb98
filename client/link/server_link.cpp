// The TCP link to the meeting server.
#include "client/link/server_link.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <array>
#include <cerrno>
#include <memory>

#include "client/session/protocol/protocol.h"

namespace jov::client::link {

int errnoOfSocketError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return ECONNREFUSED;
        case QAbstractSocket::RemoteHostClosedError:
            return ECONNRESET;
        case QAbstractSocket::NetworkError:
            return ENETDOWN;
        case QAbstractSocket::HostNotFoundError:
            return EHOSTUNREACH;
        case QAbstractSocket::SocketTimeoutError:
            return ETIMEDOUT;
        case QAbstractSocket::SocketAccessError:
            return EACCES;
        case QAbstractSocket::SocketResourceError:
            return ENOBUFS;
        default:
            return ENOTCONN;
    }
}

ServerLink::ServerLink()
    : socket_(new QTcpSocket(&context_)), connectTimer_(new QTimer(&context_)) {
    // Qt then takes at most one receive's worth from the system per notification, as a plain
    // recv of 5000 bytes would, and leaves the rest there until this block has been read.
    socket_->setReadBufferSize(static_cast<qint64>(protocol::kReceiveSize));
    // The server is reached directly, as the media are: asking the desktop's proxy settings
    // would only start a resolver thread.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connectTimer_->setSingleShot(true);
    QObject::connect(connectTimer_, &QTimer::timeout, &context_, [this] {
        socket_->abort();
        finishConnect(false);
    });
    QObject::connect(socket_, &QTcpSocket::connected, &context_, [this] { finishConnect(true); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, &context_, [this] {
        if (connecting_) finishConnect(false);
    });
    // The block is dispatched from a posted call, not inside the signal: Qt announces no new data
    // while a readyRead handler runs, and a modal dialog opened by the dispatcher (the
    // unread-message notice) must go on receiving, as it would with window messages.
    QObject::connect(socket_, &QTcpSocket::readyRead, &context_, [this] { scheduleRead(); });
    QObject::connect(socket_, &QTcpSocket::disconnected, &context_, [this] {
        if (!connected_) return;  // closed by us, or never marked connected
        // What arrived before the close is read first, as the notifications came in that order.
        while (socket_->bytesAvailable() > 0) readOnce();
        if (events_.closedByServer) events_.closedByServer();
    });
}

ServerLink::~ServerLink() {
    socket_->disconnect();
    connectTimer_->disconnect();
    socket_->abort();
}

void ServerLink::open(std::string_view serverAddress, uint16_t port) {
    if (socket_->state() != QAbstractSocket::UnconnectedState) close();
    connecting_ = true;
    connectTimer_->start(connectTimeoutMs_);
    // A local address that cannot be bound fails the connection, as an unreachable server.
    if (!localAddress_.empty() &&
        !socket_->bind(QHostAddress(QString::fromStdString(localAddress_)))) {
        finishConnect(false);
        return;
    }
    socket_->connectToHost(
        QString::fromUtf8(serverAddress.data(), static_cast<qsizetype>(serverAddress.size())),
        port);
}

void ServerLink::finishConnect(bool ok) {
    if (!connecting_) return;
    connecting_ = false;
    connectTimer_->stop();
    connected_ = ok;
    if (!ok) socket_->abort();
    if (events_.connectFinished) events_.connectFinished(ok);
}

void ServerLink::close() {
    connected_ = false;
    connecting_ = false;
    connectTimer_->stop();
    socket_->abort();
}

SendResult ServerLink::send(std::string_view bytes) {
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        return {false, errnoOfSocketError(socket_->error())};
    }
    const qint64 written = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
        return {false, errnoOfSocketError(socket_->error())};
    }
    socket_->flush();
    return {};
}

void ServerLink::readOnce() {
    readScheduled_ = false;
    std::array<char, protocol::kReceiveSize> buffer;
    const qint64 count = socket_->read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (count > 0 && events_.received) {
        events_.received(
            protocol::receivedBlock(std::string_view(buffer.data(), static_cast<size_t>(count))));
    }
    // Qt announces data once; what is still buffered gets a notification of its own.
    if (socket_->bytesAvailable() > 0) scheduleRead();
}

void ServerLink::scheduleRead() {
    if (readScheduled_) return;
    readScheduled_ = true;
    QTimer::singleShot(0, &context_, [this] {
        if (readScheduled_) readOnce();
    });
}

}  // namespace jov::client::link
