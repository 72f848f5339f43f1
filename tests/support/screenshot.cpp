#include "screenshot.h"

#include <QDir>
#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "theme.h"
#include "utils/time_source.h"
#include "virtual_clock.h"
#include "widgets/hover_tip.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/tile_loader.h"

namespace Screens {

namespace {

// Narrower clickables are buttons and chips; from this width on they are rows, tiles and cards.
constexpr qreal kRowWidth = 120;
// Cards keep this far from the column's edges, and so does every text beside them.
constexpr qreal kCardMargin = 16;
// What a list's scroll bar leaves free between itself and the list's content.
constexpr qreal kBarRoom = 4;

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool hasTapHandler(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool()) return true;
    return false;
}

// What a user presses to act: a control that is pressed, a mouse area, a tap handler's item.
bool isClickable(const QQuickItem* item) {
    if (!item->isEnabled()) return false;
    if (item->inherits("QQuickAbstractButton")) return true;
    if (item->inherits("QQuickMouseArea")) return item->acceptedMouseButtons() & Qt::LeftButton;
    return hasTapHandler(item);
}

QString describe(const QQuickItem* item) {
    if (!item) return QStringLiteral("nothing");
    QString out = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    if (isText(item)) out += QStringLiteral(" \"%1\"").arg(item->property("text").toString().left(30));
    const QRectF r = sceneRect(item);
    return out + QStringLiteral(" at x %1..%2").arg(std::round(r.left())).arg(std::round(r.right()));
}

bool hasPointerHandler(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (child->inherits("QQuickPointerHandler")) return true;
    return false;
}

// Whether a press on the item stays with it. A text passes it on (it looks for links only),
// and so does an item that takes presses only for pointer handlers other than a tap handler
// (a hover handler of a badge, the drag handler of a swipe).
bool keepsPress(const QQuickItem* item) {
    if (!(item->acceptedMouseButtons() & Qt::LeftButton) || item->inherits("QQuickText")) return hasTapHandler(item);
    const bool ownHandling = item->inherits("QQuickMouseArea") || item->inherits("QQuickControl") || item->inherits("QQuickFlickable")
        || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit") || item->inherits("QQuickOverlay");
    return ownHandling || !hasPointerHandler(item) || hasTapHandler(item);
}

// The topmost item under `scene` that a press stays with, in the order the window delivers it.
QQuickItem* pressTarget(QQuickItem* item, const QPointF& scene) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const QPointF local = item->mapFromScene(scene);
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* hit = pressTarget(*it, scene)) return hit;
    if (item->contains(local) && keepsPress(item)) return item;
    return nullptr;
}

bool inOverlay(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickOverlay")) return true;
    return false;
}

bool paints(const QQuickItem* item) {
    return item && item->isVisible() && item->inherits("QQuickRectangle")
        && item->property("color").value<QColor>().alpha() > 0;
}

// Where the visible maps under `root` lie in the scene: what lies over them is exempt from
// the column's and the cards' checks.
QList<QRectF> mapRects(QQuickItem* root) {
    QList<QRectF> maps;
    const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("MapView")) maps.append(sceneRect(item));
        for (QQuickItem* child : item->childItems()) find(child);
    };
    find(root);
    return maps;
}

// A page's header or footer: a bar whose background spans the window like the page's.
bool isPageBar(const QQuickItem* item) {
    const QQuickItem* page = item->parentItem();
    if (!page || !page->inherits("QQuickPage")) return false;
    return page->property("header").value<QQuickItem*>() == item || page->property("footer").value<QQuickItem*>() == item;
}

// What shows as the row of a clickable: itself with its background, and what is painted
// around it at the same height, up to the list, page or bar that holds it.
QRectF rowRect(const QQuickItem* clickable) {
    QRectF row = sceneRect(clickable);
    if (clickable->inherits("QQuickControl"))
        if (const auto* background = clickable->property("background").value<QQuickItem*>(); background && background->isVisible())
            row |= sceneRect(background);
    const qreal height = row.height();
    for (const QQuickItem* up = clickable->parentItem(); up; up = up->parentItem()) {
        const QQuickItem* holder = up->parentItem();
        if (up->inherits("QQuickFlickable") || up->inherits("QQuickPage") || isPageBar(up)
            || (holder && holder->inherits("QQuickFlickable")))
            break;
        const QRectF rect = sceneRect(up);
        if (std::abs(rect.height() - height) > 8) break;
        const auto* background = up->inherits("QQuickControl") ? up->property("background").value<QQuickItem*>() : nullptr;
        if (paints(up) || paints(background)) row |= rect;
    }
    return row;
}

}  // namespace

QString screenshotDir() {
    return QStringLiteral(KOLVANE_SCREENSHOT_DIR);
}

void addLooks() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("language");
    QTest::newRow("light de") << "light" << "de";
    QTest::newRow("dark de") << "dark" << "de";
    QTest::newRow("light en") << "light" << "en";
    QTest::newRow("dark en") << "dark" << "en";
}

void failOnQmlWarnings() {
    // The engine's warnings name their file first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc|file):/")));
}

QQuickItem* findItem(QQuickItem* root, const QString& name, bool visibleOnly) {
    if (!root) return nullptr;
    if (root->objectName() == name && (!visibleOnly || root->isVisible())) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = findItem(child, name, visibleOnly)) return hit;
    return nullptr;
}

bool waitForFrame(QQuickWindow* window, int timeoutMs) {
    if (!QTest::qWaitForWindowExposed(window, timeoutMs)) return false;
    // The frames are counted on this thread. The render thread's signal arrives queued: a spy
    // would be called on that thread, and a frame swapped while the spy goes out of scope
    // called into a destroyed object.
    QObject context;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; }, Qt::QueuedConnection);
    window->update();
    if (!QTest::qWaitFor([&frames] { return frames > 0; }, timeoutMs)) return false;
    // Let bindings and animations triggered by that frame settle into one more frame.
    QTest::qWait(50);
    const int seen = frames;
    window->update();
    QTest::qWaitFor([&frames, seen] { return frames > seen; }, 500);
    return true;
}

QImage save(QQuickWindow* window, const QString& name) {
    waitForFrame(window);
    const QImage image = window->grabWindow();
    QDir().mkpath(screenshotDir());
    // The fastest compression: a quarter larger files, half the time of the default.
    image.save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")), "PNG", 80);
    const QStringList faults = textFaults(window);
    if (faults.isEmpty()) return image;
    for (const QString& text : faults) std::fprintf(stderr, "%s: not as written: %s\n", qPrintable(name), qPrintable(text));
    return {};
}

QStringList columnFaults(QQuickWindow* window) {
    QStringList out;
    if (!window || !window->contentItem()) return out;
    QQuickItem* root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    const qreal left = Theme::columnInset(window->width());
    const qreal right = left + Theme::columnWidth(window->width());
    const auto inColumn = [&](const QRectF& r) { return r.left() >= left - 1 && r.right() <= right + 1; };
    const QRectF windowRect(0, 0, window->width(), window->height());

    const QList<QRectF> maps = mapRects(root);

    struct Row {
        QQuickItem* item;
        QRectF clip;
        bool popup;
    };
    QList<Row> rows;
    const std::function<void(QQuickItem*, QRectF, bool)> visit = [&](QQuickItem* item, QRectF clip, bool popup) {
        if (!item->isVisible() || item->opacity() <= 0.01 || item->inherits("MapView")) return;
        if (item->parent() && item->parent()->inherits("QQuickToolTip")) return;
        popup = popup || item->inherits("QQuickOverlay");
        const QRectF rect = sceneRect(item);
        // A map's own buttons and badges are drawn over it; cards over a map are content.
        if (!popup && rect.width() < kRowWidth
            && std::any_of(maps.cbegin(), maps.cend(), [&](const QRectF& map) { return map.adjusted(-1, -1, 1, 1).contains(rect); }))
            return;
        if (item->clip()) clip &= rect;
        if (clip.isEmpty()) return;
        const QRectF shown = rect & clip;
        const bool field = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        if (isText(item) && !shown.isEmpty() && (field || !item->property("text").toString().trimmed().isEmpty())
            && !inColumn(shown))
            out.append(describe(item) + QStringLiteral(" (outside the column)"));
        if (isClickable(item) && rect.width() >= kRowWidth) rows.append({item, clip, popup});
        for (QQuickItem* child : item->childItems()) visit(child, clip, popup);
    };
    visit(root, windowRect, false);

    for (const Row& row : rows) {
        const QRectF shown = rowRect(row.item) & row.clip;
        if (shown.height() < 8 || shown.width() < 16) continue;
        if (!inColumn(shown)) {
            out.append(describe(row.item) + QStringLiteral(" (row outside the column)"));
            continue;
        }
        const qreal y = shown.center().y();
        for (const qreal x : {shown.left() + 8, shown.center().x(), shown.right() - 8}) {
            QQuickItem* target = pressTarget(root, QPointF(x, y));
            if (!row.popup && inOverlay(target)) break;  // under an open popup
            if (!target || !isClickable(target)) {
                out.append(describe(row.item) + QStringLiteral(" (a press at x %1 goes to %2)").arg(std::round(x)).arg(describe(target)));
                break;
            }
        }
    }
    return out;
}

bool waitForTiles(QQuickWindow* window, int timeoutMs) {
    QList<QPointer<TileLayer>> layers;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (auto* layer = qobject_cast<TileLayer*>(item)) layers.append(layer);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    const auto all = [&](bool (TileLayer::*test)() const) {
        return std::all_of(layers.cbegin(), layers.cend(), [test](const QPointer<TileLayer>& l) { return !l || (l.data()->*test)(); });
    };
    const auto any = [&](bool (TileLayer::*test)() const) {
        return std::any_of(layers.cbegin(), layers.cend(), [test](const QPointer<TileLayer>& l) { return l && (l.data()->*test)(); });
    };
    const auto sizes = [&] {
        QList<QSizeF> out;
        for (const QPointer<TileLayer>& l : std::as_const(layers)) out.append(l ? l->size() : QSizeF());
        return out;
    };
    visit(window->contentItem());
    if (layers.isEmpty()) return true;
    bool ok = true;
    // Layouts give the maps their new sizes over the next frames: until a frame changes none.
    for (int round = 0; round < 10; ++round) {
        if (!waitForFrame(window, timeoutMs)) return false;
        layers.clear();
        visit(window->contentItem());
        const QList<QSizeF> before = sizes();
        // Tiles come while some are asked for or on their way; a retry waits for the clock,
        // which stands still.
        ok = QTest::qWaitFor([&] {
            const TileLoader* loader = TileLoader::sharedIfMade();
            return all(&TileLayer::coversView) || (!any(&TileLayer::refreshPending) && (!loader || !loader->busy()));
        }, timeoutMs) && all(&TileLayer::coversView);
        // New tiles fade in on the application's clock.
        auto* clock = dynamic_cast<VirtualClock*>(&timeSource());
        if (clock && any(&TileLayer::fadingIn)) clock->advance(TileLayer::kFadeMs);
        if (!waitForFrame(window, timeoutMs)) return false;
        if (sizes() == before) break;
    }
    return ok;
}

QStringList cardFaults(QQuickWindow* window) {
    QStringList out;
    if (!window || !window->contentItem()) return out;
    QQuickItem* root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    const qreal left = Theme::columnInset(window->width()) + kCardMargin;
    const qreal right = Theme::columnInset(window->width()) + Theme::columnWidth(window->width()) - kCardMargin;
    const QList<QRectF> maps = mapRects(root);
    const std::function<void(QQuickItem*, QRectF)> visit = [&](QQuickItem* item, QRectF clip) {
        if (!item->isVisible() || item->opacity() <= 0.01 || item->inherits("MapView") || isPageBar(item)) return;
        if (item->parent() && item->parent()->inherits("QQuickToolTip")) return;
        const QRectF rect = sceneRect(item);
        if (item->clip()) clip &= rect;
        if (clip.isEmpty()) return;
        if (isText(item) && !item->property("text").toString().trimmed().isEmpty()) {
            const QRectF drawn = item->mapRectToScene(HoverTip::drawnRect(item)) & clip;
            if (item->objectName() == QLatin1String("sectionTitle") && !drawn.isEmpty() && std::abs(drawn.left() - (left + 4)) > 1)
                out.append(QStringLiteral("section \"%1\" starts at x %2 (not just inside the cards at %3)")
                               .arg(item->property("text").toString().left(30)).arg(std::round(drawn.left())).arg(left));
            const bool overMap = std::any_of(maps.cbegin(), maps.cend(), [&](const QRectF& map) { return map.intersects(drawn); });
            if (!drawn.isEmpty() && !overMap && (drawn.left() < left - 1 || drawn.right() > right + 1))
                out.append(QStringLiteral("%1 \"%2\" drawn at x %3..%4 (outside the cards' %5..%6)")
                               .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName(),
                                    item->property("text").toString().left(30))
                               .arg(std::round(drawn.left())).arg(std::round(drawn.right())).arg(left).arg(right));
        }
        for (QQuickItem* child : item->childItems()) visit(child, clip);
    };
    visit(root, QRectF(0, 0, window->width(), window->height()));

    // A list's scroll bar, where it shows when the pointer comes near, lies beside what the
    // list shows, with some room, not over or against its cards, tiles or texts.
    const std::function<void(QQuickItem*)> bars = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickScrollBar") && item->property("orientation").toInt() == Qt::Vertical
            && item->property("size").toReal() < 1) {
            const QRectF barRect = sceneRect(item);
            const QRectF bar = barRect.adjusted(-kBarRoom, 0, 0, 0);
            QQuickItem* list = item->parentItem();
            const std::function<void(QQuickItem*, QRectF)> under = [&](QQuickItem* at, QRectF clip) {
                if (!at->isVisible() || at->opacity() <= 0.01 || at == item) return;
                const QRectF rect = sceneRect(at);
                if (at->clip()) clip &= rect;
                if (clip.isEmpty()) return;
                const QRectF shown = (isText(at) ? at->mapRectToScene(HoverTip::drawnRect(at)) : rect) & clip;
                const bool content = (isText(at) && !at->property("text").toString().trimmed().isEmpty()) || paints(at);
                const bool overMap = std::any_of(maps.cbegin(), maps.cend(), [&](const QRectF& map) { return map.contains(rect); });
                if (content && !overMap && at != list && rect.width() < window->width() - 1 && shown.intersects(bar))
                    out.append(QStringLiteral("the scroll bar at x %4..%5 lies over or against %1 at x %2..%3")
                                   .arg(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName())
                                   .arg(std::round(shown.left())).arg(std::round(shown.right())).arg(barRect.left()).arg(barRect.right()));
                for (QQuickItem* child : at->childItems()) under(child, clip);
            };
            if (list) under(list, sceneRect(list));
        }
        for (QQuickItem* child : item->childItems()) bars(child);
    };
    bars(root);
    return out;
}

bool saveSizes(QQuickWindow* window, const QString& name) {
    const auto resize = [window](int width, int height) {
        window->resize(width, height);
        return QTest::qWaitFor([&] { return window->width() == width && window->height() == height; }, 5000);
    };
    // A map shows the tiles of the view it has at the size of the shot. Where they cannot come
    // (no tile server) the shot is taken as it is.
    const auto resizeForShot = [&](int width, int height) { return resize(width, height) && (waitForTiles(window), true); };
    bool ok = resizeForShot(kDefaultWidth, kDefaultHeight) && !save(window, name).isNull();
    const QStringList narrow = cardFaults(window);
    for (const QString& fault : narrow) std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(fault));
    ok = ok && narrow.isEmpty();
    const QString wide = name + QStringLiteral("_1280");
    if (!resizeForShot(kWideWidth, kWideHeight)) {
        std::fprintf(stderr, "%s: the window did not take 1280 x 1000\n", qPrintable(wide));
        return false;
    }
    ok = !save(window, wide).isNull() && ok;
    const QStringList faults = columnFaults(window) + cardFaults(window);
    for (const QString& fault : faults) std::fprintf(stderr, "%s: %s\n", qPrintable(wide), qPrintable(fault));
    ok = resize(kDefaultWidth, kDefaultHeight) && waitForFrame(window) && ok;
    return ok && faults.isEmpty();
}

QStringList textFaults(QQuickWindow* window) {
    QStringList out;
    const QStringList own{Theme::textFamily(), Theme::iconFamily()};
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        const QString shown = text ? item->property("text").toString() : QString();
        if (!shown.trimmed().isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            const QString family = QFontInfo(font).family();
            if (!own.contains(family)) out.append(QStringLiteral("%1 (%2)").arg(shown.left(40), family));
            if (font.capitalization() != QFont::MixedCase) out.append(QStringLiteral("%1 (case)").arg(shown.left(40)));
        }
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    if (window && window->contentItem()) visit(window->contentItem());
    return out;
}

}  // namespace Screens
