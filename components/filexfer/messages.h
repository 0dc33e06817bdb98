// The texts users read when a transfer does not go as planned.
#pragma once

#include <QString>

#include <cstdint>

#include "wire_format.h"

namespace jov::filexfer {

// Why the peer refused an offer or gave up a file, as this side shows it.
QString peerReasonText(Reason reason);
// Why this side gave up a file, as this side shows it.
QString ownReasonText(Reason reason);

QString peerGoneText(bool partialRemoved);
QString cannotConnectText(const QString& detail);
QString closedBeforeAnswerText();
QString badDataText();
// The offer a rule refused on this side: who sent it and why.
QString refusedOfferText(const QString& memberName, Reason reason, uint64_t totalBytes,
                         uint64_t limitBytes);

}  // namespace jov::filexfer
