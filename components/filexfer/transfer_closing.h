// The end of a transfer's connection, shared by both directions: what is queued (a last cancel
// or receipt) still goes out, then the transfer is handed back to the service to be deleted.
#pragma once

#include <QTcpSocket>
#include <QTimer>

#include "transfer_service.h"

namespace jov::filexfer {

inline void closeThenFinish(QTcpSocket& socket, QObject& transfer, TransferService& service) {
    socket.disconnectFromHost();
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        service.finished(&transfer);
        return;
    }
    QObject::connect(&socket, &QTcpSocket::disconnected, &transfer,
                     [&] { service.finished(&transfer); });
    // A peer that never reads must not keep us forever.
    QTimer::singleShot(5000, &transfer, [&] {
        socket.abort();
        service.finished(&transfer);
    });
}

}  // namespace jov::filexfer
