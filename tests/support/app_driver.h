#pragma once
// Screen tests drive the whole application as a user would: started on a fresh preferences
// file with a theme and a language, items found by their objectName, clicks and typing.

#include <QPoint>
#include <QString>
#include <memory>

#include "app.h"

class QQuickItem;
class QQuickWindow;
class QTemporaryDir;

namespace AppDriver {

// Writes a fresh prefs-<mode>-<language>.json into `dir` holding the theme mode ("light" or
// "dark") and the language, then starts the application on it (`options` gives the rest; its
// preferences path is replaced, an empty rail data folder becomes the test data's) and waits
// for the first frame. Null when start-up failed.
std::unique_ptr<Application> start(const QTemporaryDir& dir, const QString& mode, const QString& language,
                                   AppOptions options = {});

// The first item named `name` in the tree under `root`, depth first; null when there is none
// or `root` is null. With `visibleOnly`, hidden items of that name are passed over.
QQuickItem* find(QQuickItem* root, const QString& name, bool visibleOnly = false);
QPoint centre(QQuickItem* item);
// Clicks the middle of `target`; false when it is null or hidden.
bool click(QQuickWindow* window, QQuickItem* target);
// Types plain ASCII text into the focused item, key by key.
void type(QQuickWindow* window, const QString& text);

}  // namespace AppDriver
