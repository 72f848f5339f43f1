#pragma once
// Failures of the network layer. The message is already in the user's language.

#include <QString>
#include <exception>

#include "app_export.h"
#include "l10n/l10n.h"

class KOLVANE_APP_EXPORT ApiException : public std::exception {
public:
    explicit ApiException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    QString toString() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A request refused because of throttling (429, 503, a quota answer, a blocked scope).
class KOLVANE_APP_EXPORT RateLimitException : public ApiException {
public:
    using ApiException::ApiException;
};

// The failure of every reader that meets an answer of the wrong shape (a JSON value of an
// unexpected type, a body that is not an object). Never carries the parser's own message.
inline ApiException unexpectedResponse() {
    return ApiException(pick(QStringLiteral("Unexpected response from the server."),
                             QStringLiteral("Unerwartete Antwort vom Server.")));
}
