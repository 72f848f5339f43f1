#pragma once
// Shared helpers of the fuzz targets: a core application once, bytes as text or JSON.

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "api/api_exception.h"
#include "data/data_error.h"
#include "utils/vector_state.h"

namespace Fuzz {

inline void init() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qputenv("TZ", "Europe/Vienna");
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    clearUpperVectorState();  // every input starts as the module's threads do
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// As the HTTP gateway reads a body: malformed UTF-8 replaced, then JSON.
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs a reader; only its documented failure may leave it. Anything else is a finding.
template <typename F>
void guarded(F&& read) {
    try {
        read();
    } catch (const ReadError&) {
    } catch (const DataError&) {
    }
}

inline std::optional<QJsonObject> object(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(text(data, size).toUtf8());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace Fuzz
