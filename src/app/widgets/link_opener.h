#pragma once
// Opens web and mail links in the system's default handler, never inside the application.
// Only https, http and mailto links are handed on: a file, custom-scheme or script link
// from a data file must not start a local program. Anything refused, or declined by the
// system, shows the one plain failure message.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;

class KOLVANE_APP_EXPORT LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Hands a link to the system; true when the system took it.
    using Launcher = std::function<bool(const QUrl& url)>;

    static LinkOpener* instance();
    static LinkOpener* create(QQmlEngine*, QJSEngine*);

    // The link when it may be opened: a valid https or http link with a host, or a mailto
    // link with an address; nothing otherwise.
    static std::optional<QUrl> parse(const QString& address);
    static QString failureText();

    // Opens the address; a refused or declined link shows failureText() as a plain
    // message. True when the link was opened.
    Q_INVOKABLE static bool open(const QString& address);

    // Replaces the system's handler (tests); an empty launcher restores it.
    static void setLauncher(Launcher launcher);

private:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit LinkOpener(QObject* parent) : QObject(parent) {}
};
