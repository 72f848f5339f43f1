/*
 * The widget operations are coroutines that finish without suspending; the working part reads
 * station ids and ride links from URLs.
 */
#include "services/widget_sync.h"

#include <QRegularExpression>
#include <QUrlQuery>

QCoro::Task<> WidgetSync::init() {
    co_return;
}

QCoro::Task<> WidgetSync::refresh(std::chrono::milliseconds) {
    co_return;
}

void WidgetSync::pushPins() {}

QCoro::Task<std::optional<QUrl>> WidgetSync::initialLaunch() {
    co_return std::nullopt;
}

std::optional<int> WidgetSync::divaOf(const QUrl& link) {
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("diva"))) return std::nullopt;
    // Full decoding comes before the digit check, so "%34%32" is read as "42".
    const QString text = query.queryItemValue(QStringLiteral("diva"), QUrl::FullyDecoded);
    // Digits only, with an optional sign: "12a" and " 42" are not station ids.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // The pattern sets no length limit; a number too large for int, such as 3000000000, ends here.
    if (!ok) return std::nullopt;
    return value;
}

bool WidgetSync::isRide(const QUrl& link) {
    return link.host() == QLatin1String("ride");
}
