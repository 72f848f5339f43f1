/*
 * Pins or unpins a line in one tap and offers a way back. QML enters through the singleton, which
 * looks up the current scope's store on each call and hands it to the free function; without a
 * scope the store is null and nothing happens.
 */
#include "widgets/pin_toggle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

#include "app_scope.h"
#include "l10n/l10n.h"
#include "services/favorites_store.h"
#include "widgets/haptics.h"
#include "widgets/snack_host.h"

void togglePinnedLine(FavoritesStore* store, const QString& line) {
    if (!store || line.trimmed().isEmpty()) return;
    Haptics::instance()->selectionClick();
    // Unpinning doubles as the test: a negative result means the line was not pinned, otherwise it
    // is the old position. Unpinned from 2, the undo pins it at 2 again.
    const int old = store->unpinLine(line);
    if (old < 0) store->pinLine(line);
    const QString text =
        old < 0 ? line + pick(QStringLiteral(" is now at the top of Lines"), QStringLiteral(" steht jetzt oben unter Linien"))
                : line + pick(QStringLiteral(" unpinned"), QStringLiteral(" gelöst"));
    QPointer<FavoritesStore> guard(store);
    showUndoSnack(text, [guard, line, old] {
        if (!guard) return;
        if (old < 0) guard->unpinLine(line);
        else guard->pinLine(line, old);
    });
}

PinToggle::PinToggle(QObject* parent) : QObject(parent) {}

PinToggle* PinToggle::create(QQmlEngine*, QJSEngine*) {
    static PinToggle* toggle = new PinToggle(QCoreApplication::instance());
    QQmlEngine::setObjectOwnership(toggle, QQmlEngine::CppOwnership);
    return toggle;
}

void PinToggle::toggle(const QString& line) {
    AppScope* scope = AppScope::current();
    togglePinnedLine(scope ? scope->favorites() : nullptr, line);
}
