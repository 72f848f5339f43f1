#pragma once
// A value that could not be read: a JSON member of another type than its readers expect, a body
// that is not an object, a stored entry of the wrong form. Its message is already in the user's
// language. The network layer's failures build on it.

#include <QByteArray>
#include <QString>
#include <exception>

#include "app_export.h"

class KOLVANE_APP_EXPORT ReadError : public std::exception {
public:
    explicit ReadError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    QString toString() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The failure of every reader that meets a value of the wrong shape. Never carries the
// reader's own detail.
KOLVANE_APP_EXPORT ReadError wrongShape();
