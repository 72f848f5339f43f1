#include "app_driver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QGuiApplication>
#include <QPointer>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QStyleHints>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "api/realtime_api.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "screenshot.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "task_outcome.h"
#include "theme.h"
#include "touch_screen.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/hover_tip.h"
#include "widgets/map/tile_loader.h"
#include "widgets/snack_host.h"

const QDateTime AppDriver::kStart(QDate(2026, 12, 15), QTime(14, 5));

namespace {

QString boxText(const QRectF& box) {
    return QStringLiteral("%1,%2 %3x%4").arg(qRound(box.x())).arg(qRound(box.y())).arg(qRound(box.width())).arg(qRound(box.height()));
}

// The item a grabber acts for: itself, or the item a pointer handler sits in.
QQuickItem* itemOf(QObject* grabber) {
    if (auto* item = qobject_cast<QQuickItem*>(grabber)) return item;
    if (auto* parent = grabber->property("parent").value<QQuickItem*>()) return parent;
    for (QObject* up = grabber->parent(); up; up = up->parent())
        if (auto* item = qobject_cast<QQuickItem*>(up)) return item;
    return nullptr;
}

// An item or handler as a message names it: its objectName, else its type, with the nearest
// named item it lies in and where it stands.
QString nameOf(QObject* object) {
    static const QRegularExpression generated(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QString name = object->objectName();
    QQuickItem* item = itemOf(object);
    if (name.isEmpty()) {
        name = QString::fromLatin1(object->metaObject()->className()).remove(generated);
        QQuickItem* up = item == object ? item->parentItem() : item;
        while (up && up->objectName().isEmpty()) up = up->parentItem();
        if (up) name += QStringLiteral(" in ") + up->objectName();
    } else if (item != object && item) {
        name += QStringLiteral(" of ") + nameOf(item);
        return name;
    }
    return item ? name + QStringLiteral(" (at ") + boxText(Screens::sceneRect(item)) + QLatin1Char(')') : name;
}

// Whether `item` lies under `target` where a press on it lands, so that the press came to
// `item` only as the target let it through: an ancestor, or drawn before the target's branch
// in a parent they share inside one page or popup.
bool under(const QQuickItem* item, const QQuickItem* target) {
    if (item->isAncestorOf(target)) return true;
    const QQuickItem* parent = item->parentItem();
    // The window's root holds the page and the popups' overlay side by side.
    if (!parent || !parent->parentItem() || parent->inherits("QQuickOverlay") || !parent->isAncestorOf(target))
        return false;
    const QQuickItem* branch = target;
    while (branch->parentItem() != parent) branch = branch->parentItem();
    QList<QQuickItem*> order = parent->childItems();
    std::stable_sort(order.begin(), order.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return order.indexOf(item) < order.indexOf(branch);
}

// Whether a grab by `item` counts as the press reaching `target` (the rule in app_driver.h).
bool reaches(const QQuickItem* item, const QQuickItem* target) {
    return item == target || target->isAncestorOf(item) || under(item, target);
}

QQuickItem* overlayOf(QQuickWindow* window) {
    // It stands beside the content, under the window's root.
    QQuickItem* root = window->contentItem();
    while (root->parentItem()) root = root->parentItem();
    for (QQuickItem* child : root->childItems())
        if (child->inherits("QQuickOverlay")) return child;
    return nullptr;
}

// A popup the overlay holds, with the item it shows in; a popup's item is its child object.
struct ShownPopup {
    QPointer<QObject> popup;
    QPointer<QQuickItem> item;
};

// The overlay and the shades it holds under modal and dimming popups.
QList<QQuickItem*> shadesOf(QQuickWindow* window) {
    QList<QQuickItem*> shades;
    if (QQuickItem* overlay = overlayOf(window)) {
        shades.append(overlay);
        for (QQuickItem* child : overlay->childItems())
            if (!child->inherits("QQuickPopupItem")) shades.append(child);
    }
    return shades;
}

QList<ShownPopup> openPopups(QQuickWindow* window) {
    QList<ShownPopup> open;
    if (QQuickItem* overlay = overlayOf(window))
        for (QQuickItem* child : overlay->childItems())
            if (QObject* popup = child->parent(); popup && popup->inherits("QQuickPopup") && popup->property("opened").toBool())
                open.append({popup, child});
    return open;
}

// What grabbed a press while it went down, on any pointing device, judged as it grabbed: a
// grabber can be gone by the time the press is over.
class GrabWatch {
public:
    // `shades`: the popups' overlay and the shades in it, as they stood before the press.
    GrabWatch(QQuickItem* target, const QList<QQuickItem*>& shades) : m_target(target), m_shades(shades) {
        QPointingDevice::primaryPointingDevice();  // the mouse Qt Test presses with, made if none is known yet
        for (const QInputDevice* device : QInputDevice::devices())
            if (auto* pointing = qobject_cast<const QPointingDevice*>(device))
                QObject::connect(pointing, &QPointingDevice::grabChanged, &m_context,
                                 [this](QObject* grabber, QPointingDevice::GrabTransition transition, const QPointerEvent*,
                                        const QEventPoint&) { grabbed(grabber, transition); });
    }

    struct Grab {
        QString name;
        bool reaches = false;
        bool overlay = false;
    };
    // The last exclusive grab, or else the passive ones; empty when nothing grabbed.
    QList<Grab> takers() const { return m_exclusive ? QList<Grab>{*m_exclusive} : m_passive; }

private:
    void grabbed(QObject* grabber, QPointingDevice::GrabTransition transition) {
        const bool exclusive = transition == QPointingDevice::GrabExclusive;
        if (!grabber || (!exclusive && transition != QPointingDevice::GrabPassive)) return;
        QQuickItem* item = itemOf(grabber);
        // The overlay holds every popup: it and the popups' shades in it are judged by what
        // the press did (pressFault). A shade is taken out of the scene as its popup closes.
        const bool overlay = item && m_shades.contains(item);
        const QString name = overlay ? QStringLiteral("the popups' shade, ") + nameOf(grabber) : nameOf(grabber);
        Grab grab{name, !overlay && item && m_target && reaches(item, m_target), overlay};
        if (exclusive) m_exclusive = grab;
        else m_passive.append(grab);
    }

    QPointer<QQuickItem> m_target;
    QList<QQuickItem*> m_shades;
    QObject m_context;
    std::optional<Grab> m_exclusive;
    QList<Grab> m_passive;
};

// Sends a press at `point` with `send` and says, when it did not reach `target`, what took it
// instead; empty when it did.
QString pressFault(QQuickWindow* window, QQuickItem* target, QPoint point, const std::function<void()>& send) {
    const QList<ShownPopup> open = openPopups(window);
    const QString aimed = nameOf(target);
    QList<GrabWatch::Grab> takers;
    {
        GrabWatch watch(target, shadesOf(window));
        send();
        takers = watch.takers();
    }
    if (takers.isEmpty()) return {};
    QStringList names;
    for (const GrabWatch::Grab& grab : takers) {
        if (grab.reaches) return {};
        if (grab.overlay) {
            // A press beside a popup that it closed; the target lies outside it.
            for (const ShownPopup& shown : open)
                if (shown.popup && !shown.popup->property("opened").toBool() &&
                    (!shown.item || !target || !shown.item->isAncestorOf(target)))
                    return {};
        }
        names.append(grab.name);
    }
    return QStringLiteral("the press at %1,%2 aimed at %3 went to %4")
        .arg(point.x()).arg(point.y()).arg(aimed, names.join(QStringLiteral(", ")));
}

// A finger down on `target`, aimed and checked as a mouse press is.
std::optional<QPoint> touchPress(QQuickWindow* window, QQuickItem* target, std::optional<QPointF> at) {
    const std::optional<QPoint> point = AppDriver::aim(window, target, at);
    if (!point) return std::nullopt;
    TouchScreen touch(window);
    TouchScreen::device();  // registered before the watch looks for it
    if (const QString fault = pressFault(window, target, *point, [&] { touch.press(*point); }); !fault.isEmpty()) {
        touch.release(*point);
        qWarning("%s", qPrintable(fault));
        return std::nullopt;
    }
    return point;
}

}  // namespace

AppDriver::AppDriver()
    : m_server(std::make_unique<FakeOperatorServer>()), m_clock(std::make_unique<ScopedVirtualClock>(kStart)) {
    if (!m_server->listen()) qFatal("the fake operator server could not listen");
    m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (m_handler)
            if (std::optional<FakeResponse> own = m_handler(r)) return own;
        if (r.path == QLatin1String("/ogd_realtime/monitor")) return FakeResponse::json(busBoardsFor(r));
        if (r.path == QLatin1String("/ogd_realtime/trafficInfoList"))
            return FakeResponse::json(R"({"data":{"trafficInfos":[]}})");
        if (r.path == QLatin1String("/ogd_realtime/newsList")) return FakeResponse::json(R"({"data":{"pois":[]}})");
        return std::nullopt;
    });
}

AppDriver::~AppDriver() {
    stop();
    m_clock.reset();
}

VirtualClock& AppDriver::clock() { return m_clock->clock; }

bool AppDriver::start(const QString& mode, const QString& language, AppOptions options) {
    stop();
    m_prefsPath = m_dir.filePath(QStringLiteral("prefs-%1-%2-%3.json").arg(mode, language).arg(++m_starts));
    QFile::remove(m_prefsPath);
    {
        PreferenceStore store(m_prefsPath);
        store.load();
        SettingsStore settings(&store);
        settings.setThemeMode(mode == QLatin1String("dark") ? SettingsStore::ThemeMode::Dark
                                                           : SettingsStore::ThemeMode::Light);
        settings.setLanguageCode(language);
    }
    m_realtimeUrl = qgetenv("KOLVANE_REALTIME_URL");
    m_routingUrl = qgetenv("KOLVANE_ROUTING_URL");
    qputenv("KOLVANE_REALTIME_URL", m_server->baseUrl().toUtf8());
    qputenv("KOLVANE_ROUTING_URL", m_server->baseUrl().toUtf8());
    clock().setNow(kStart);

    Screens::failOnQmlWarnings();
    options.preferencesPath = m_prefsPath;
    if (options.railDataFolder.isEmpty()) options.railDataFolder = Fixtures::railData();
    if (!options.positionSource) options.positionSource = [](QObject*) -> QGeoPositionInfoSource* { return nullptr; };
    m_app = std::make_unique<Application>(std::move(options));
    auto out = TaskTest::start(m_app->start());
    TaskTest::settle(out);
    if (!out->value.value_or(false) || !m_app->window() || !Screens::waitForFrame(m_app->window())) {
        stop();
        return false;
    }
    m_window = m_app->window();
    // The disruption feed and the location source start once the TLS library has loaded on
    // a worker, in real time: a test that moved the clock before that would run past them.
    if (!waitFor([this] { return m_app->frameReady(); }, 10000)) {
        stop();
        return false;
    }
    return true;
}

void AppDriver::stop() {
    SnackHost::instance()->reset();
    const bool ran = m_app != nullptr;
    m_app.reset();
    m_window = nullptr;
    if (!ran) return;
    qputenv("KOLVANE_REALTIME_URL", m_realtimeUrl);
    qputenv("KOLVANE_ROUTING_URL", m_routingUrl);
    Theme::instance()->setMode(QStringLiteral("system"));
    useLanguage(QStringLiteral("de"));
}

QGeoPositionInfoSource* AppDriver::platformPositionSource(QObject* parent) {
    // Inside a Qt Test program Qt's positioning offers only the plug-ins made for its own
    // tests; the platform's come back once it no longer knows it runs in one.
    qunsetenv("QT_QTESTLIB_RUNNING");
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

QQuickItem* AppDriver::item(const QString& name) const {
    if (!m_window) return nullptr;
    // Popups live in the window's overlay, beside the content.
    QQuickItem* root = m_window->contentItem();
    return find(root->parentItem() ? root->parentItem() : root, name, true);
}

QQuickItem* AppDriver::anyItem(const QString& name) const {
    if (!m_window) return nullptr;
    QQuickItem* root = m_window->contentItem();
    return find(root->parentItem() ? root->parentItem() : root, name, false);
}

bool AppDriver::click(const QString& name) const { return m_window && click(m_window, item(name)); }

bool AppDriver::touchTap(QQuickItem* target) const {
    const std::optional<QPoint> at = touchPress(m_window, target, std::nullopt);
    if (!at) return false;
    TouchScreen(m_window).release(*at);
    return true;
}

std::optional<QPoint> AppDriver::touchDrag(QQuickItem* target, QPoint by, int steps, std::optional<QPointF> at) const {
    const std::optional<QPoint> from = touchPress(m_window, target, at);
    if (!from) return std::nullopt;
    TouchScreen(m_window).slide(*from, by, steps);
    return from;
}

std::optional<QPoint> AppDriver::drag(QQuickItem* target, QPoint by, DragMoves moves, std::optional<QPointF> at) const {
    const std::optional<QPoint> from = press(target, at);
    if (!from) return std::nullopt;
    for (int i = 1; i <= moves.steps; ++i) QTest::mouseMove(m_window, *from + by * i / moves.steps, moves.delayMs);
    if (moves.release) QTest::mouseRelease(m_window, Qt::LeftButton, {}, *from + by);
    return from;
}

bool AppDriver::typeInto(const QString& name, const QString& text) const {
    QQuickItem* field = item(name);
    if (!field) return false;
    field->forceActiveFocus();
    type(text);
    return true;
}

bool AppDriver::waitFor(const std::function<bool()>& pred, int realMs) { return ::waitFor(pred, realMs); }

bool AppDriver::waitForItem(const QString& name, int realMs) const {
    return waitFor([&] { return item(name) != nullptr; }, realMs);
}

int AppDriver::depth() const {
    QQuickItem* navigator = anyItem(QStringLiteral("navigator"));
    return navigator ? navigator->property("depth").toInt() : 0;
}

bool AppDriver::settled() const {
    QQuickItem* navigator = anyItem(QStringLiteral("navigator"));
    return navigator && !navigator->property("busy").toBool();
}

bool AppDriver::waitSettled(int realMs) const {
    return waitFor([&] { return settled(); }, realMs);
}

void AppDriver::advance(qint64 ms) { clock().advance(ms); }

bool AppDriver::advanceUntil(const std::function<bool()>& pred, qint64 maxMs, qint64 stepMs) {
    RealtimeApi* realtime = m_app ? m_app->realtime() : nullptr;
    const JsonClient* client = m_app ? m_app->json() : nullptr;
    for (qint64 moved = 0;; moved += stepMs) {
        // An answer on its way, of either interface or of the tile server, arrives before
        // time moves past its time-out: on a loaded machine the local server can take longer
        // than a step.
        const TileLoader* tiles = TileLoader::sharedIfMade();
        waitFor([&] {
            return pred() || ((!realtime || !realtime->loading()) && (!client || client->inFlight() == 0) &&
                              (!tiles || tiles->inFlight() == 0));
        });
        QCoreApplication::processEvents();
        if (pred()) return true;
        if (moved >= maxMs) return false;
        clock().advance(stepMs);
    }
}

QImage AppDriver::save(const QString& name) const {
    if (!m_window || !Screens::waitForFrame(m_window)) return {};
    return Screens::save(m_window, name);
}

bool AppDriver::saveSizes(const QString& name) const {
    return m_window && Screens::saveSizes(m_window, name);
}

QQuickItem* AppDriver::find(QQuickItem* root, const QString& name, bool visibleOnly) {
    return Screens::findItem(root, name, visibleOnly);
}

QPoint AppDriver::centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool AppDriver::inWindow(QQuickWindow* window, QQuickItem* item) {
    return QRect(QPoint(0, 0), window->size()).contains(centre(item));
}

std::optional<QPoint> AppDriver::aim(QQuickWindow* window, QQuickItem* target, std::optional<QPointF> at) {
    if (!window || !target || !target->isVisible()) return std::nullopt;
    const QPointer<QQuickItem> guard(target);
    if (!Screens::waitForLayout(window)) {
        qWarning("the window's pending layout did not run: nothing aimed at %s", qPrintable(nameOf(target)));
        return std::nullopt;
    }
    if (!guard || !target->isVisible()) return std::nullopt;
    const QPoint point = at ? target->mapToScene(*at).toPoint() : centre(target);
    // A user cannot press what lies outside the window: scroll it into view first.
    if (!QRect(QPoint(0, 0), window->size()).contains(point)) return std::nullopt;
    return point;
}

bool AppDriver::scrollTo(QQuickItem* list, QQuickItem* target, qreal above) const {
    const QPointer<QQuickItem> listGuard(list), targetGuard(target);
    for (int round = 0; round < 50; ++round) {
        if (!m_window || !Screens::waitForLayout(m_window)) return false;
        if (!listGuard || !targetGuard) return false;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        if (!content) return false;
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal top = list->property("originY").toReal();
        const qreal bottom = top + std::max(0.0, list->property("contentHeight").toReal() - list->height());
        const qreal want = std::clamp(y - above, top, bottom);
        if (round > 0 && std::abs(list->property("contentY").toReal() - want) < 0.5)
            return Screens::waitForFrame(m_window);
        list->setProperty("contentY", want);
    }
    qWarning("%s never came to rest in %s", qPrintable(nameOf(target)), qPrintable(nameOf(list)));
    return false;
}

bool AppDriver::click(QQuickWindow* window, QQuickItem* target) {
    const std::optional<QPoint> at = press(window, target);
    if (!at) return false;
    QTest::mouseRelease(window, Qt::LeftButton, {}, *at);
    return true;
}

std::optional<QPoint> AppDriver::press(QQuickWindow* window, QQuickItem* target, std::optional<QPointF> at) {
    const std::optional<QPoint> point = aim(window, target, at);
    if (!point) return std::nullopt;
    const QString fault =
        pressFault(window, target, *point, [&] { QTest::mousePress(window, Qt::LeftButton, {}, *point); });
    if (!fault.isEmpty()) {
        QTest::mouseRelease(window, Qt::LeftButton, {}, *point);
        qWarning("%s", qPrintable(fault));
        return std::nullopt;
    }
    return point;
}

void AppDriver::type(QQuickWindow* window, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A letter outside the basic plane is one key of two code units.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString letter = text.mid(i, units);
        i += units - 1;
        // Qt names the keys of Latin-1 letters by their capitals; others have no key of their own.
        const char16_t upper = letter.size() == 1 ? letter.at(0).toUpper().unicode() : 0;
        Qt::Key key = Qt::Key_unknown;
        if (upper == u' ') key = Qt::Key_Space;
        else if (upper > 0x20 && upper < 0x7f) key = Qt::Key(upper);
        else if (upper >= 0xa0 && upper <= 0xff) key = Qt::Key(upper);
        QTest::sendKeyEvent(QTest::Press, window, key, letter, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, key, letter, Qt::NoModifier);
    }
}

bool AppDriver::hover(QQuickItem* target) const {
    const std::optional<QPoint> at = aim(m_window, target, std::nullopt);
    if (!at) return false;
    QTest::mouseMove(m_window, *at);
    return true;
}

QRectF AppDriver::toolTip() const {
    QQuickItem* box = item(QStringLiteral("hoverTip"));
    if (!box || box->opacity() <= 0) return {};
    return Screens::sceneRect(box);
}

QString AppDriver::toolTipText() const {
    QQuickItem* text = item(QStringLiteral("hoverTipText"));
    return text && !toolTip().isEmpty() ? text->property("text").toString() : QString();
}

QRectF AppDriver::hoverForTip(QQuickItem* target) const {
    if (!hover(target)) return {};
    const int delay = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    if (!waitFor([this] { return !toolTip().isEmpty(); }, delay + 2000)) return {};
    // Its box stands where it shows once it is in.
    waitFor([this] { return item(QStringLiteral("hoverTip"))->opacity() >= 1; }, 1000);
    return toolTip();
}

QStringList AppDriver::coveredBy(const QRectF& rect, const QList<QQuickItem*>& items) {
    QStringList out;
    for (const QQuickItem* at : items) {
        if (!at || !at->isVisible()) continue;
        const bool text = at->inherits("QQuickText") || at->inherits("QQuickTextInput");
        const QRectF box = text ? HoverTip::drawnRect(at) : QRectF(0, 0, at->width(), at->height());
        if (rect.intersects(at->mapRectToScene(box)))
            out << (at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    }
    return out;
}

QString AppDriver::tipFault(QQuickItem* target, const QList<QQuickItem*>& neighbours, bool rest) const {
    if (!m_window || !target) return QStringLiteral("no target");
    const QString name = target->objectName();
    const auto away = [this] { QTest::mouseMove(m_window, QPoint(2, m_window->height() - 2)); };
    away();
    if (!waitFor([this] { return toolTip().isEmpty(); })) return QStringLiteral("another tip stays");
    QElapsedTimer hovered;
    hovered.start();
    const QRectF tip = hoverForTip(target);
    if (tip.isEmpty()) return name + QStringLiteral(": no tip came");
    if (hovered.elapsed() < QGuiApplication::styleHints()->mousePressAndHoldInterval() - 50)
        return name + QStringLiteral(": its tip came before the delay");
    if (!QRectF(0, 0, m_window->width(), m_window->height()).contains(tip))
        return name + QStringLiteral(": its tip reaches out of the window");
    QList<QQuickItem*> items = neighbours;
    items.prepend(target);
    if (const QStringList covered = coveredBy(tip, items); !covered.isEmpty())
        return name + QStringLiteral(": its tip covers ") + covered.join(QStringLiteral(", "));
    away();
    if (!waitFor([this] { return toolTip().isEmpty(); }, 1000)) return name + QStringLiteral(": its tip stays when the pointer leaves");
    if (!rest) return {};
    if (hoverForTip(target).isEmpty()) return name + QStringLiteral(": no tip came again");
    QElapsedTimer shown;
    shown.start();
    if (!waitFor([this] { return toolTip().isEmpty(); }, HoverTip::kTimeoutMs + 3000))
        return name + QStringLiteral(": its tip stays while the pointer rests");
    if (shown.elapsed() < HoverTip::kTimeoutMs - 500) return name + QStringLiteral(": its tip went too soon");
    away();
    return {};
}

QList<QQuickItem*> AppDriver::allItems(const QString& name) const {
    QList<QQuickItem*> found;
    if (!m_window) return found;
    const bool prefix = name.endsWith(QLatin1Char('*'));
    const QString stem = prefix ? name.chopped(1) : name;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (prefix ? at->objectName().startsWith(stem) : at->objectName() == name) found.append(at);
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    QQuickItem* root = m_window->contentItem();
    walk(root->parentItem() ? root->parentItem() : root);
    return found;
}

int AppDriver::itemsBuiltDuring(const QString& name, const std::function<void()>& step) const {
    return itemsBuiltDuring(QStringList{name}, step);
}

int AppDriver::itemsBuiltDuring(const QStringList& names, const std::function<void()>& step) const {
    // A mark rather than pointers: a new item can be allocated where a destroyed one was.
    static const char* const kMark = "_kolvaneSeen";
    for (const QString& name : names)
        for (QQuickItem* item : allItems(name)) item->setProperty(kMark, true);
    step();
    int built = 0;
    for (const QString& name : names)
        for (QQuickItem* item : allItems(name)) built += item->property(kMark).toBool() ? 0 : 1;
    return built;
}

bool AppDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    if (!m_window) return false;
    if (!m_window->isActive()) {
        m_window->requestActivate();
        if (!waitFor([this] { return m_window->isActive(); })) return false;
    }
    QTest::keyClick(m_window, key, modifiers);
    return true;
}
