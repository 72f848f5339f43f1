/*
 * Returns one general message, in English or German by way of pick().
 */
#include "utils/read_error.h"

#include "l10n/l10n.h"

ReadError wrongShape() {
    return ReadError(pick(QStringLiteral("Unexpected response from the server."),
                          QStringLiteral("Unerwartete Antwort vom Server.")));
}
