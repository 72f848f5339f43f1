/*
 * Supplies the shared components with their texts in the current language and with small layout
 * and colour decisions. One instance serves C++ and QML alike, and it passes the language's change
 * signal on as its own, so that bindings read the labels again.
 */
#include "widgets/widgets.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "l10n/l10n.h"

Widgets::Widgets(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &Widgets::languageChanged);
}

Widgets* Widgets::instance() {
    static Widgets* widgets = new Widgets(QCoreApplication::instance());
    return widgets;
}

Widgets* Widgets::create(QQmlEngine*, QJSEngine*) {
    Widgets* widgets = instance();
    // Without this the QML engine could delete an object that instance() goes on returning.
    QJSEngine::setObjectOwnership(widgets, QJSEngine::CppOwnership);
    return widgets;
}

QString Widgets::errorTitle() {
    return pick(QStringLiteral("Oops"), QStringLiteral("Hoppla"));
}

QString Widgets::retryLabel() {
    return pick(QStringLiteral("Try again"), QStringLiteral("Erneut versuchen"));
}

QString Widgets::headerTitle(const QString& title) {
    return title.toUpper();
}

bool Widgets::bannerChevron(bool hasTrailing, bool tappable) {
    return tappable && !hasTrailing;
}

QColor Widgets::tint(const QColor& color, qreal alpha) {
    QColor tinted = color;
    // Scales the colour's own alpha: 0.5 on a half-transparent colour gives 0.25.
    tinted.setAlphaF(float(qBound<qreal>(0, alpha, 1) * color.alphaF()));
    return tinted;
}

qreal Widgets::trailingInset(const QObject* trailing, qreal leftPadding, qreal rightPadding) {
    // Matching by class name also covers types derived from the button.
    if (!trailing || trailing->inherits("QQuickAbstractButton")) return 0;
    return qMax<qreal>(0, leftPadding - rightPadding);
}
