#pragma once
// Screen tests: show real QML in a real window (under Xvfb in CI) and save what it shows
// to build/screenshots/ so that people can look at it.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace Screens {

// The first item named `name` in the tree under `root`, depth first (a list's rows are no
// child objects, so findChild misses them); null when there is none or `root` is null. With
// `visibleOnly`, hidden items of that name are passed over.
QQuickItem* findItem(QQuickItem* root, const QString& name, bool visibleOnly = false);

// The item's own box in the window's coordinates.
QRectF sceneRect(const QQuickItem* item);
// The bounding box of the pixels in which two images differ, a channel of theirs by more than
// `tolerance` (0: by anything), and in `count` how many they are; the whole of `after` when
// the sizes differ.
QRect changedIn(const QImage& before, const QImage& after, int tolerance = 0, int* count = nullptr);
// Waits until the window is exposed and has rendered a frame after all pending changes.
bool waitForFrame(QQuickWindow* window, int timeoutMs = 5000);
// Until the window's pending polish has run. Layouts place their children only then, while
// the next frame is prepared: an item shown a moment ago still stands at its column's origin
// at its implicit size, so whatever aims at an item waits for this first. True at once when
// nothing waits to be polished; false when the polish did not come within `timeoutMs`.
bool waitForLayout(QQuickWindow* window, int timeoutMs = 5000);
// Grabs the window and writes build/screenshots/<name>.png; returns the image, or a null
// image (after saving, and saying which) when a visible text is not drawn as written
// (textFaults).
QImage save(QQuickWindow* window, const QString& name);
// The visible texts of the window, its popups included, that are not drawn as written: in a
// family other than the application's text family or its icon font ("text (family)"), or
// with their letters' case changed by the font, as the style does on buttons ("text (case)").
QStringList textFaults(QQuickWindow* window);
// At a window wider than the readable column: its visible texts, fields and rows that lie
// outside the centred column, and the rows that a press misses somewhere across their visible
// width, as "what (why)". A row is a clickable item (a control that is pressed, a mouse area,
// an item with a tap handler) at least 120 px wide, with whatever it paints of the same
// height around it. Maps, what is drawn over them, page bars' backgrounds and tool tips are
// exempt.
QStringList columnFaults(QQuickWindow* window);
// Until the maps shown in the window have the tiles of their views (or these failed) and
// they have faded in, moving a virtual clock on by the fade; false when tiles are still
// missing after `timeoutMs`, or when none are on their way (a server that is down, retries
// waiting for the clock).
bool waitForTiles(QQuickWindow* window, int timeoutMs = 15000);

// At any size: the visible texts drawn outside the cards' column (the readable column less
// the cards' 16 px margins), the section titles that do not start just inside the cards, and
// the lists' scroll bars that lie over or against what their list shows, as "what (why)".
// Maps, what is drawn over them, page bars and tool tips are exempt.
QStringList cardFaults(QQuickWindow* window);
// At any size: the slips of a layout that a user notices, as "what (why)": a filled button
// with square corners, a tint that sticks out past the rounded corner of the card it lies in,
// a small round mark over a text, a section title with nothing under it before the next one,
// and a page whose way back goes out of reach once its list is scrolled to the end (the lists
// are scrolled there and back for it). Maps, what is drawn over them and tool tips are exempt.
QStringList layoutFaults(QQuickWindow* window);
// The window's default size and the maximised desktop size its screens are shot at.
inline constexpr int kDefaultWidth = 430, kDefaultHeight = 900, kWideWidth = 1280, kWideHeight = 1000;
// Saves <name> at the default size and <name>_1280 at 1280 x 1000, with the cards' and the
// layout's checks at both and the column's at the wide one, and gives the window its default
// size back. False, after saving and saying which, when a shot has a text, card, layout or
// column fault.
bool saveSizes(QQuickWindow* window, const QString& name);
QString screenshotDir();
// Test data of the columns "mode" and "language": light and dark, in German and English.
void addLooks();
// Fails the running test function at every warning the QML engine logs (a script error, a
// binding loop, an image that cannot be opened): a screen must show without any. Call it
// inside the test function, before the QML loads; it holds until the function ends.
void failOnQmlWarnings();

}  // namespace Screens
