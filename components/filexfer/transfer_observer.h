// What the transfer service tells the windows (or a test): offers to answer, the rows of each
// transfer, their progress and how each file ended. Calls come on the service's thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "wire_format.h"

namespace jov::filexfer {

using TransferId = uint64_t;

enum class Direction { sending, receiving };

// One file of one transfer with one member: a progress row.
struct FileRow {
    TransferId transfer = 0;
    FileIndex index = 0;
    Direction direction = Direction::sending;
    uint32_t memberId = 0;
    QString memberName;
    QString fileName;  // receiving: the safe name it is saved under (before numbering)
    uint64_t size = 0;
};

// An offer waiting for the user's answer (TransferService::answer).
struct OfferQuestion {
    TransferId transfer = 0;
    uint32_t memberId = 0;
    QString memberName;
    std::vector<OfferedFile> files;  // names already made safe
};

class TransferObserver {
  public:
    virtual ~TransferObserver() = default;

    virtual void membersChanged() = 0;
    virtual void offerArrived(const OfferQuestion& question) = 0;
    // The sender gave up or went away before the offer was answered.
    virtual void offerWithdrawn(TransferId transfer, const QString& why) = 0;
    // Sending: as soon as the files are offered; receiving: once the offer is accepted.
    virtual void rowsAdded(const std::vector<FileRow>& rows) = 0;
    virtual void progressed(TransferId transfer, FileIndex index, uint64_t done,
                            double bytesPerSecond) = 0;
    // Receiving: `savedPath` is where the file now is; sending: empty.
    virtual void fileDone(TransferId transfer, FileIndex index, const QString& savedPath) = 0;
    virtual void fileFailed(TransferId transfer, FileIndex index, const QString& why) = 0;
    // Something the user should know that has no row (an offer refused by a rule).
    virtual void notice(const QString& text) = 0;
};

}  // namespace jov::filexfer
