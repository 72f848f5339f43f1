#pragma once
// Pinning from anywhere: a line screen's star, a long press on a lines-tab tile, a chip
// of the strip while editing. One toggle with one undo, so every place words it alike.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class FavoritesStore;
class QQmlEngine;
class QJSEngine;

// Pins `line` (at the end) when it is not pinned, else unpins it; a selection click, then
// a snack with "Undo" that puts the line back where it was. The undo holds the store by a
// guarded pointer only, so it is safe after the calling page has gone.
KOLVANE_APP_EXPORT void togglePinnedLine(FavoritesStore* store, const QString& line);

// QML's way in: the application's favourites store.
class KOLVANE_APP_EXPORT PinToggle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PinToggle(QObject* parent);
    static PinToggle* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void toggle(const QString& line);
};
