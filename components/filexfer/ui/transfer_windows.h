// The windows of the component as one TransferObserver: the sending window, the questions for
// incoming offers and the receiving window, wired to a transfer service. Owns every window it
// opens (they are top-level, so they cannot be Qt children of a non-widget).
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "transfer_service.h"
#include "ui/offer_dialog.h"
#include "ui/receive_window.h"
#include "ui/send_window.h"

namespace jov::filexfer {

class TransferWindows : public QObject, public TransferObserver {
  public:
    TransferWindows(QString downloadFolder, uint64_t maxReceiveBytes, QObject* parent = nullptr);
    ~TransferWindows() override;

    // The service to act on; set once, right after both exist.
    void attach(TransferService& service);
    void showSendWindow();
    // Deletes every window now (before the application goes).
    void closeAll();

    SendWindow* sendWindow() const { return send_.get(); }
    ReceiveWindow* receiveWindow() const { return receive_.get(); }
    std::vector<OfferDialog*> openQuestions() const;

    // Called when the user changes the size limit for receiving (to keep it).
    std::function<void(uint64_t)> onLimitChanged;

    void membersChanged() override;
    void offerArrived(const OfferQuestion& question) override;
    void offerWithdrawn(TransferId transfer, const QString& why) override;
    void rowsAdded(const std::vector<FileRow>& rows) override;
    void progressed(TransferId transfer, FileIndex index, uint64_t done,
                    double bytesPerSecond) override;
    void fileDone(TransferId transfer, FileIndex index, const QString& savedPath) override;
    void fileFailed(TransferId transfer, FileIndex index, const QString& why) override;
    void notice(const QString& text) override;

  private:
    SendWindow& ensureSendWindow();
    ReceiveWindow& ensureReceiveWindow();
    void raise(QWidget& window);

    QString downloadFolder_;
    uint64_t maxReceiveBytes_;
    TransferService* service_ = nullptr;
    std::unique_ptr<SendWindow> send_;
    std::unique_ptr<ReceiveWindow> receive_;
    std::vector<std::unique_ptr<OfferDialog>> questions_;
};

}  // namespace jov::filexfer
