#pragma once
// Screen tests drive the whole application as a user would: started on a fresh preferences
// file in a temporary folder, against the fake operator server and on a clock that stands
// still until the test moves it; items are found by their objectName, then clicked, typed
// into and waited for.
//
// Aiming. Qt Quick's layouts place their children while the next frame is prepared (the
// polish step), not when a child is shown: an item shown a moment ago still stands at its
// column's origin at its implicit size, over what the user sees there. So every click, tap,
// hover, press and drag of the driver first waits for the window's pending polish
// (Screens::waitForLayout) and only then works out where to aim: at what the next frame shows.
//
// A press must reach its target, or the click (tap, press, drag) returns false at once,
// after saying which item or handler took the press and where the target stood. What took
// it is the last item to grab it exclusively, or else any that grabbed it passively; a
// pointer handler (a TapHandler's passive grab) stands for the item it sits in. The press
// reached its target when that is
//  - the target, or an item inside it (a button's label, a delegate's row);
//  - an item under the target, that the press came to because the target let it through:
//    one of its ancestors (the control around a label, a list or flickable that takes
//    presses on what it holds), or an item drawn before the target's branch in a parent
//    they share inside one page or popup (a MouseArea under a Label);
// or when nothing grabbed it: nothing over the target took it and the target takes none (a
// label on no control, a disabled button). An item drawn over the target fails: a banner
// not yet placed, a snack bar, another page. The overlay of popups, an ancestor of
// everything in a popup, counts only where the press closed a popup that was open and the
// target lies outside that popup: a press beside a sheet, on the page under its shade, to
// close it. A shade still fading out, or a press that lands beside a sheet still coming in,
// fails.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "app.h"
#include "fake_server.h"

class QGeoPositionInfoSource;
class QQuickItem;
class QQuickWindow;
class ScopedVirtualClock;
class VirtualClock;

// How a drag of the driver moves: `steps` even moves, `delayMs` apart (-1: Qt Test's own
// pace), then let go where it ends unless `release` is false (the test lets go itself).
struct DragMoves {
    int steps = 12;
    int delayMs = -1;
    bool release = true;
};

class AppDriver {
public:
    // The fixed time every start begins at: a Tuesday afternoon.
    static const QDateTime kStart;

    // Starts the fake operator server and installs the fixed clock. The server answers
    // monitor requests with one bus departure per asked station and the notice lists as
    // empty, unless the test's handler (setHandler) answers first.
    AppDriver();
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    FakeOperatorServer& server() { return *m_server; }
    VirtualClock& clock();
    // The test's own answers, asked first; returning nothing leaves a request to the driver's.
    void setHandler(std::function<std::optional<FakeResponse>(const FakeRequest&)> handler) {
        m_handler = std::move(handler);
    }

    // Writes a fresh preferences file holding the theme mode ("light" or "dark") and the
    // language, points the application's hosts at the fake server, sets the clock back to
    // kStart and starts the application (`options` gives the rest; its preferences path is
    // replaced, an empty rail data folder becomes the test data's, and without a position
    // source the application has none, so that no test reaches a system bus by chance),
    // then waits for the first frame. False when start-up failed.
    bool start(const QString& mode, const QString& language, AppOptions options = {});
    // Ends the application and puts back what it changed process-wide (theme, language,
    // snack bar, the hosts). Safe to call when nothing runs.
    void stop();

    Application* app() const { return m_app.get(); }
    QQuickWindow* window() const { return m_window; }
    // The preferences file of the latest start.
    QString preferencesPath() const { return m_prefsPath; }

    // The first visible item named `name`, in the window or its overlay (sheets, dialogs,
    // popups); null when there is none.
    QQuickItem* item(const QString& name) const;
    // The same, hidden items included.
    QQuickItem* anyItem(const QString& name) const;
    // Clicks the middle of the visible item named `name`; false when there is none, or as
    // click(window, target) is.
    bool click(const QString& name) const;
    bool click(QQuickItem* target) const { return click(m_window, target); }
    // Where a press on `target` goes, once the window's pending layout ran: `at` in its own
    // coordinates, or its middle; nothing when it is gone, hidden or that point outside the
    // window. Work out points from items through it, not from their boxes as they stand.
    std::optional<QPoint> aim(QQuickItem* target, std::optional<QPointF> at = {}) const {
        return aim(m_window, target, at);
    }
    static std::optional<QPoint> aim(QQuickWindow* window, QQuickItem* target, std::optional<QPointF> at = {});
    // Presses the mouse on `at` in `target`'s own coordinates (its middle when not given) and
    // holds it there, aimed and checked as a click's press (see Aiming above): the point
    // pressed in the window, or nothing when the press did not reach `target` (then it was
    // let go again) or `target` is null, hidden or that point outside the window.
    std::optional<QPoint> press(QQuickItem* target, std::optional<QPointF> at = {}) const {
        return press(m_window, target, at);
    }
    // A mouse drag by `by` from a press as press() makes it: the point pressed, or nothing.
    std::optional<QPoint> drag(QQuickItem* target, QPoint by, DragMoves moves = {}, std::optional<QPointF> at = {}) const;
    // A finger on a touch screen: a tap on the middle of `target` (false as click() is), and
    // a slow drag by `by` from `at` in `target` (its middle when not given), let go there, its
    // touch checked as a click's press: the point touched, or nothing.
    bool touchTap(QQuickItem* target) const;
    std::optional<QPoint> touchDrag(QQuickItem* target, QPoint by, int steps = 12, std::optional<QPointF> at = {}) const;
    // Scrolls the flickable `list` so that `target` stands `above` below the top of its view
    // (or as near as the list's ends allow) and waits until it stays there, a frame drawn;
    // false when either is gone or it never came to rest. A list builds and measures the rows
    // it scrolls to as it lays out, which moves its content height and the target after the
    // scroll, so the place is worked out again after every layout until it holds.
    bool scrollTo(QQuickItem* list, QQuickItem* target, qreal above) const;
    // Gives the item named `name` the keyboard focus and types `text` into it; false when
    // there is no such item.
    bool typeInto(const QString& name, const QString& text) const;
    void type(const QString& text) const { type(m_window, text); }

    // Processes events until `pred` holds; false after `realMs` of real time.
    static bool waitFor(const std::function<bool()>& pred, int realMs = 5000);
    // Until a visible item named `name` exists.
    bool waitForItem(const QString& name, int realMs = 5000) const;
    // Until the page navigator has no transition running.
    bool waitSettled(int realMs = 5000) const;
    int depth() const;
    bool settled() const;
    // Moves the fixed clock by `ms` (timers due on the way fire).
    void advance(qint64 ms);
    // Moves the clock in steps of `stepMs`, letting the fake server's answers arrive before
    // each step, until `pred` holds; false when `maxMs` passed first.
    bool advanceUntil(const std::function<bool()>& pred, qint64 maxMs, qint64 stepMs = 250);
    // Waits for a rendered frame and writes build/screenshots/<name>.png.
    QImage save(const QString& name) const;
    // Saves <name> at 430 x 900 and <name>_1280 at 1280 x 1000 with the readable column's
    // check (Screens::saveSizes); false at a fault.
    bool saveSizes(const QString& name) const;

    // The platform's default position source, for the tests of the platform's own one.
    static QGeoPositionInfoSource* platformPositionSource(QObject* parent);

    // Free helpers, also for the galleries, which load their own QML.
    // The first item named `name` in the tree under `root`, depth first; null when there is
    // none or `root` is null. With `visibleOnly`, hidden items of that name are passed over.
    static QQuickItem* find(QQuickItem* root, const QString& name, bool visibleOnly = false);
    static QPoint centre(QQuickItem* item);
    // Whether the item's centre lies in the window, where a user could press it.
    static bool inWindow(QQuickWindow* window, QQuickItem* item);
    // Clicks the middle of `target` once the window's pending layout ran; false when it is
    // null, hidden or outside the window, or when the press did not reach it (see Aiming).
    static bool click(QQuickWindow* window, QQuickItem* target);
    // press() in any window.
    static std::optional<QPoint> press(QQuickWindow* window, QQuickItem* target, std::optional<QPointF> at = {});
    // Types `text` into the focused item, key by key, each key carrying its text, so any
    // letter arrives ("ß", umlauts, capitals, spaces).
    static void type(QQuickWindow* window, const QString& text);

    // Moves the pointer onto the middle of `target` once the window's pending layout ran, as a
    // user resting it there; false when the target is null, hidden or its middle outside the
    // window.
    bool hover(QQuickItem* target) const;
    // The tool tip that shows: its box in scene coordinates, or an empty rectangle.
    QRectF toolTip() const;
    // The text of the tool tip that shows, or an empty text.
    QString toolTipText() const;
    // Hovers `target` and waits out the tip's delay (the tips' timers are real ones): the
    // tip's box, or an empty rectangle when none came.
    QRectF hoverForTip(QQuickItem* target) const;
    // The names (or classes) of `items` that `rect` covers (a text where its letters are),
    // the empty list when none.
    static QStringList coveredBy(const QRectF& rect, const QList<QQuickItem*>& items);
    // Hovers `target` and checks its tool tip as a user meets it: it comes after the delay,
    // inside the window, beside the target, over neither the target nor any of `neighbours`,
    // and goes as soon as the pointer moves off. With `rest`, it is hovered once more and
    // must go by itself after its time-out while the pointer rests. Empty when all holds;
    // else what did not.
    QString tipFault(QQuickItem* target, const QList<QQuickItem*>& neighbours, bool rest = false) const;

    // Every item named `name` in the window or its overlay, hidden ones too; a name ending
    // in '*' stands for every name that begins with what comes before it.
    QList<QQuickItem*> allItems(const QString& name) const;
    // Runs `step` and counts the items named `name` it built anew: 0 when every such item
    // after it was there before (a recompute that kept its rows kept their delegates).
    // Destroyed ones are not counted; compare allItems(name).size() for those.
    int itemsBuiltDuring(const QString& name, const std::function<void()>& step) const;
    // The same over several names at once.
    int itemsBuiltDuring(const QStringList& names, const std::function<void()>& step) const;
    // Presses `key` as a user does, in the focused window: window shortcuts (the refresh
    // key, ...) only match while their window has the focus, which under Xvfb, with no
    // window manager, nothing gives it; so the window is activated first. False when it
    // could not be.
    bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::function<std::optional<FakeResponse>(const FakeRequest&)> m_handler;
    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<Application> m_app;
    QQuickWindow* m_window = nullptr;
    QString m_prefsPath;
    QByteArray m_realtimeUrl;  // the hosts before start
    QByteArray m_routingUrl;
    int m_starts = 0;
};
