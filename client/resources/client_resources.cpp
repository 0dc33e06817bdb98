// The window client's built-in images.
#include "client/resources/client_resources.h"

#include <QFile>

namespace jov::client {

bool clientResourcesPresent() {
    return QFile::exists(QStringLiteral(":/jov/jov.png"));
}

}  // namespace jov::client
