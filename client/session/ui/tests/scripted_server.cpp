// A scripted meeting server on loopback.
#include "client/session/ui/tests/scripted_server.h"

#include <QTest>

namespace jov::client::testing {

ScriptedServer::ScriptedServer() {
    // Port 0 lets the system choose a free loopback port, which port() reports.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        // The loop takes every waiting connection, because one signal may stand for several.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // The socket's position is captured, so its bytes go to its own buffer; received_
            // grows in step with sockets_.
            const size_t index = sockets_.size();
            sockets_.push_back(socket);
            received_.emplace_back();
            QObject::connect(socket, &QTcpSocket::readyRead,
                             [this, socket, index] { received_[index] += socket->readAll(); });
        }
    });
}

bool ScriptedServer::waitForConnections(int count) {
    return QTest::qWaitFor([&] { return connections() >= count; }, 20000);
}

bool ScriptedServer::waitForBytes(int connection, size_t bytes) {
    return QTest::qWaitFor(
        [&] {
            // The connection count is checked first, so connection - 1 is a valid index before
            // received_ is read.
            return connections() >= connection &&
                   static_cast<size_t>(received_[static_cast<size_t>(connection - 1)].size()) >=
                       bytes;
        },
        20000);
}

std::string ScriptedServer::received(int connection) const {
    // at() throws when connection n has not been made.
    const QByteArray& bytes = received_.at(static_cast<size_t>(connection - 1));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void ScriptedServer::send(const std::string& bytes) {
    // At least one connection must exist.
    QTcpSocket* socket = sockets_.back();
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket->flush();
}

void ScriptedServer::closeNewest() {
    sockets_.back()->disconnectFromHost();
}

}  // namespace jov::client::testing
