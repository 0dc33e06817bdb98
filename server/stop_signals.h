// SIGTERM and SIGINT as a Qt signal: the handler only writes a byte to a pipe, and the event
// loop reads it, so shutting down happens outside the signal handler.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace jov::server {

class StopSignals : public QObject {
    Q_OBJECT
  public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

  signals:
    void stopRequested(int signalNumber);

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace jov::server
