#pragma once
// Texts and small decisions of the shared components, so that the QML files only lay
// out and bind. QML reads it as the singleton `Widgets`.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;

class KOLVANE_APP_EXPORT Widgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY languageChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY languageChanged)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Widgets(QObject* parent);
    static Widgets* instance();
    static Widgets* create(QQmlEngine*, QJSEngine*);

    static QString errorTitle();  // "Oops" / "Hoppla"
    static QString retryLabel();  // "Try again" / "Erneut versuchen"

    // A section header's title as shown: in capitals.
    Q_INVOKABLE static QString headerTitle(const QString& title);
    // An information banner ends with a chevron only when it is tappable and has no
    // trailing component of its own.
    Q_INVOKABLE static bool bannerChevron(bool hasTrailing, bool tappable);
    // The banner's tint: its colour at the theme's banner alpha.
    Q_INVOKABLE static QColor tint(const QColor& color, qreal alpha);
    // How far a section header's trailing component keeps from its end: a text, icon or
    // spinner mirrors the title's inset, so that it ends above the cards' edge as the title
    // starts; a button brings that room in its own padding.
    Q_INVOKABLE static qreal trailingInset(const QObject* trailing, qreal leftPadding, qreal rightPadding);

signals:
    void languageChanged();
};
