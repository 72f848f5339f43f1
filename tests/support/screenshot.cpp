#include "screenshot.h"

#include <QDir>
#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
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
// With `pastOverlay`, as if no popup were open: the overlay's own items are passed over.
QQuickItem* pressTarget(QQuickItem* item, const QPointF& scene, bool pastOverlay = false) {
    if (!item->isVisible() || !item->isEnabled() || (pastOverlay && item->inherits("QQuickOverlay"))) return nullptr;
    const QPointF local = item->mapFromScene(scene);
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* hit = pressTarget(*it, scene, pastOverlay)) return hit;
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

qreal shownOpacity(const QQuickItem* item) {
    qreal opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

bool inToolTip(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->parent() && item->parent()->inherits("QQuickToolTip")) return true;
    return false;
}

QString nameOf(const QQuickItem* item) {
    QString out = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    if (isText(item)) out += QStringLiteral(" \"%1\"").arg(item->property("text").toString().left(30));
    return out;
}

qreal radiusOf(const QQuickItem* rectangle) {
    return rectangle->property("radius").toReal();
}

// Whether `p` lies inside the rectangle `r` with corners rounded by `radius`.
bool inRounded(const QRectF& r, qreal radius, const QPointF& p) {
    if (!r.contains(p)) return false;
    radius = std::min(radius, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) return true;
    const qreal cx = std::clamp(p.x(), r.left() + radius, r.right() - radius);
    const qreal cy = std::clamp(p.y(), r.top() + radius, r.bottom() - radius);
    return std::hypot(p.x() - cx, p.y() - cy) <= radius;
}

// Whether a control's highlight, whose box is `box` in the scene, tints `p`: its box with its
// rounded corners (none: the circle through the box's corners), inside the rounded item it
// keeps within (its `within`, else the nearest rounded item around that clips).
bool inHighlight(const QQuickItem* highlight, const QRectF& box, const QPointF& p) {
    const qreal clipRadius = highlight->property("clipRadius").toReal();
    const bool inShape = clipRadius > 0 ? inRounded(box, clipRadius, p)
                                        : std::hypot(p.x() - box.center().x(), p.y() - box.center().y()) <=
                                              std::hypot(box.width(), box.height()) / 2;
    if (!inShape) return false;
    const QQuickItem* within = highlight->property("within").value<QQuickItem*>();
    for (const QQuickItem* around = highlight->parentItem(); !within && around; around = around->parentItem())
        if (around->clip() && radiusOf(around) > 0) within = around;
    return !within || inRounded(sceneRect(within), radiusOf(within), p);
}

// What the window shows, item by item in paint order, with the clip each is drawn in.
struct ShownItem {
    QQuickItem* item;
    QRectF rect;  // in the scene
    QRectF clip;
    bool overMap;
};

QList<ShownItem> shownItems(QQuickItem* root, const QRectF& windowRect) {
    QList<ShownItem> out;
    const QList<QRectF> maps = mapRects(root);
    const std::function<void(QQuickItem*, QRectF)> visit = [&](QQuickItem* item, QRectF clip) {
        if (!item->isVisible() || item->opacity() <= 0.01 || item->inherits("MapView")) return;
        if (item->parent() && item->parent()->inherits("QQuickToolTip")) return;
        const QRectF rect = sceneRect(item);
        if (item->clip()) clip &= rect;
        if (clip.isEmpty()) return;
        const bool overMap = std::any_of(maps.cbegin(), maps.cend(), [&](const QRectF& map) { return map.intersects(rect); });
        out.append({item, rect, clip, overMap});
        QList<QQuickItem*> children = item->childItems();
        std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        for (QQuickItem* child : children) visit(child, clip);
    };
    visit(root, windowRect);
    return out;
}

bool fills(const QQuickItem* item, qreal alpha) {
    return item && item->inherits("QQuickRectangle") && item->property("color").value<QColor>().alphaF() >= alpha;
}

// A filled button is rounded: a button whose background is a fill of its own, not a row.
void squareButtons(const QList<ShownItem>& shown, QStringList& out) {
    for (const ShownItem& at : shown) {
        const QQuickItem* button = at.item;
        if (!button->inherits("QQuickAbstractButton") || button->inherits("QQuickItemDelegate") || button->inherits("QQuickTabButton"))
            continue;
        const auto* background = button->property("background").value<QQuickItem*>();
        if (!background || !background->isVisible() || !fills(background, 0.5) || shownOpacity(background) < 0.5
            || background->height() < 20)
            continue;
        if (radiusOf(background) < 4)
            out.append(QStringLiteral("%1 (a filled button with square corners, radius %2)").arg(nameOf(button)).arg(radiusOf(background)));
    }
}

// Inside a rounded card, nothing drawn over the card fills what its corners round off.
void tintsPastCorners(const QList<ShownItem>& shown, QStringList& out) {
    QHash<const QQuickItem*, const ShownItem*> byItem;
    for (const ShownItem& at : shown) byItem.insert(at.item, &at);
    for (const ShownItem& card : shown) {
        const QQuickItem* c = card.item;
        if (!c->inherits("QQuickRectangle") || card.rect.width() < 24 || card.rect.height() < 24) continue;
        const qreal radius = std::min(radiusOf(c), std::min(card.rect.width(), card.rect.height()) / 2);
        const QObject* border = c->property("border").value<QObject*>();
        const bool painted = fills(c, 0.01) || (border && border->property("width").toReal() > 0);
        if (radius < 4 || !painted) continue;
        // Points just inside the card's box that its rounding leaves out.
        const qreal in = std::max(0.5, radius * 0.15);
        const QRectF r = card.rect;
        const QList<QPointF> corners{{r.left() + in, r.top() + in}, {r.right() - in, r.top() + in},
                                     {r.left() + in, r.bottom() - in}, {r.right() - in, r.bottom() - in}};
        // What is drawn over the card: its own children, and the siblings after it.
        QList<const QQuickItem*> over;
        const QQuickItem* parent = c->parentItem();
        if (parent) {
            QList<QQuickItem*> siblings = parent->childItems();
            std::stable_sort(siblings.begin(), siblings.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
            const qsizetype at = siblings.indexOf(const_cast<QQuickItem*>(c));
            for (qsizetype i = at + 1; i < siblings.size(); ++i) over.append(siblings.at(i));
        }
        over.prepend(c);
        const QColor cardColor = c->property("color").value<QColor>();
        QSet<const QQuickItem*> told;
        for (const ShownItem& tint : shown) {
            const QQuickItem* t = tint.item;
            // A control's highlight tints what it would light up: the box with its rounded corners,
            // or the circle through the box's corners.
            const bool highlight = t->inherits("Highlight");
            // A piece in the card's own colour is its shape (a sheet squares its lower corners so).
            if (t == c || told.contains(t)) continue;
            if (!highlight && (!fills(t, 0.01) || t->property("color").value<QColor>() == cardColor)) continue;
            if (!std::any_of(over.cbegin(), over.cend(), [&](const QQuickItem* o) { return o == t || o->isAncestorOf(t); })) continue;
            if (!card.rect.adjusted(-1, -1, 1, 1).contains(tint.rect)) continue;
            for (const QPointF& p : corners) {
                const bool tinted = highlight ? inHighlight(t, tint.rect, p) : inRounded(tint.rect, radiusOf(t), p);
                if (inRounded(r, radius, p) || !tint.clip.contains(p) || !tinted) continue;
                out.append(QStringLiteral("%1 sticks out past the rounded corner of %2 at %3,%4")
                               .arg(nameOf(t), nameOf(c)).arg(std::round(p.x())).arg(std::round(p.y())));
                told.insert(t);
                break;
            }
        }
    }
}

const QQuickItem* popupOf(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return item;
    return nullptr;
}

// A small round mark (a dot, a remove or star mark) lies beside a text, not over its letters.
// Only what shares a layer meets: a sheet hides the page's texts under it.
void marksOverTexts(const QList<ShownItem>& shown, QStringList& out) {
    QList<const ShownItem*> marks, texts;
    for (const ShownItem& at : shown) {
        if (at.overMap) continue;
        const QQuickItem* item = at.item;
        if (isText(item)) {
            const QFont font = item->property("font").value<QFont>();
            if (!item->property("text").toString().trimmed().isEmpty() && font.family() != Theme::iconFamily()
                && shownOpacity(item) > 0.5)
                texts.append(&at);
            continue;
        }
        const qreal small = std::min(at.rect.width(), at.rect.height()), large = std::max(at.rect.width(), at.rect.height());
        if (item->inherits("QQuickRectangle") && small >= 6 && large <= 24 && radiusOf(item) >= small / 2 - 0.5
            && fills(item, 0.5) && shownOpacity(item) >= 0.5)
            marks.append(&at);
    }
    for (const ShownItem* mark : std::as_const(marks)) {
        const QRectF drawn = mark->rect & mark->clip;
        for (const ShownItem* text : std::as_const(texts)) {
            if (mark->item->isAncestorOf(text->item) || text->item->isAncestorOf(mark->item)
                || popupOf(mark->item) != popupOf(text->item))
                continue;
            const QRectF letters = text->item->mapRectToScene(HoverTip::drawnRect(text->item)) & text->clip;
            const QRectF both = drawn & letters;
            if (both.width() >= 1.5 && both.height() >= 1.5)
                out.append(QStringLiteral("%1 lies over %2").arg(nameOf(mark->item), nameOf(text->item)));
        }
    }
}

// The header of a section above the next one, or above the end of its list, has rows (or a
// word on why there are none) under it.
void emptySections(QQuickItem* root, const QList<ShownItem>& shown, QStringList& out) {
    const auto headerOf = [](QQuickItem* title) {
        for (QQuickItem* up = title->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickControl")) return up;
        return title;
    };
    QList<QQuickItem*> headers;
    for (const ShownItem& at : shown)
        if (at.item->objectName() == QLatin1String("sectionTitle") && isText(at.item)) headers.append(headerOf(at.item));
    const auto partOfHeader = [&](const QQuickItem* item) {
        return std::any_of(headers.cbegin(), headers.cend(), [&](const QQuickItem* h) { return h == item || h->isAncestorOf(item); });
    };
    for (QQuickItem* header : std::as_const(headers)) {
        // Its list: what scrolls with it, else the page or the window that holds it.
        QQuickItem* holder = root;
        QRectF view(0, 0, root->width(), root->height());
        for (QQuickItem* up = header->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickFlickable")) {
                holder = up->property("contentItem").value<QQuickItem*>();
                view = sceneRect(up);
                const qreal end = holder->mapToScene(QPointF(0, up->property("contentHeight").toReal())).y();
                view.setBottom(std::min(view.bottom(), end));
                break;
            }
            if (up->inherits("QQuickPage") || up->inherits("QQuickPopupItem")) {
                holder = up;
                view = sceneRect(up);
                break;
            }
        }
        view &= QRectF(0, 0, root->width(), root->height());
        const QRectF h = sceneRect(header);
        // Rows a list builds as they scroll into view may not be there yet below its bottom.
        if (h.bottom() > view.bottom() - 80) continue;
        qreal until = view.bottom();
        for (const QQuickItem* other : std::as_const(headers)) {
            const QRectF o = sceneRect(other);
            if (other != header && holder->isAncestorOf(other) && o.top() >= h.bottom() - 1 && o.left() < h.right() && o.right() > h.left())
                until = std::min(until, o.top());
        }
        const bool hasRows = std::any_of(shown.cbegin(), shown.cend(), [&](const ShownItem& at) {
            const QQuickItem* item = at.item;
            if (!holder->isAncestorOf(item) || partOfHeader(item) || item->isAncestorOf(header)) return false;
            const QRectF r = at.rect & at.clip;
            if (r.isEmpty() || r.top() < h.bottom() - 1 || r.top() >= until || r.right() <= h.left() || r.left() >= h.right())
                return false;
            if (isText(item)) return !item->property("text").toString().trimmed().isEmpty();
            if (item->inherits("QQuickRectangle")) {
                const QObject* border = item->property("border").value<QObject*>();
                return fills(item, 0.01) || (border && border->property("width").toReal() > 0);
            }
            return item->flags().testFlag(QQuickItem::ItemHasContents);
        });
        if (!hasRows) {
            const auto* title = Screens::findItem(header, QStringLiteral("sectionTitle"));
            out.append(QStringLiteral("section %1 has nothing under it").arg(title ? nameOf(title) : nameOf(header)));
        }
    }
}

// A pushed page keeps its way back in reach: in the window where a press reaches it, and so
// once the list it lies in is scrolled to its end.
void backOutOfReach(QQuickWindow* window, QStringList& out) {
    QQuickItem* content = window->contentItem();
    QQuickItem* navigator = Screens::findItem(content, QStringLiteral("navigator"));
    if (!navigator || navigator->property("depth").toInt() < 2) return;
    // Under an open sheet or dialog the page is not what the user reaches for.
    QQuickItem* root = content->parentItem() ? content->parentItem() : content;
    bool popupOpen = false;
    const std::function<void(QQuickItem*)> popups = [&](QQuickItem* item) {
        if (item->inherits("QQuickPopupItem") && item->isVisible()) popupOpen = true;
        for (QQuickItem* child : item->childItems()) popups(child);
    };
    popups(root);
    if (popupOpen) return;
    auto* page = navigator->property("currentItem").value<QQuickItem*>();
    QQuickItem* back = page ? Screens::findItem(page, QStringLiteral("backButton"), true) : nullptr;
    if (!back || shownOpacity(back) < 0.5) return;
    QQuickItem* scroller = nullptr;
    for (QQuickItem* up = back->parentItem(); up && up != page; up = up->parentItem())
        if (up->inherits("QQuickFlickable") && up->property("contentHeight").toReal() > up->height() + 1
            && up->property("flickableDirection").toInt() != 1 /* sideways only */)
            scroller = up;
    const qreal was = scroller ? scroller->property("contentY").toReal() : 0;
    if (scroller) {
        scroller->setProperty("contentY", scroller->property("originY").toReal() + scroller->property("contentHeight").toReal()
                                              - scroller->height());
        waitForFrame(window);
    }
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    const QQuickItem* target = pressTarget(root, centre, true);
    const bool inWindow = QRectF(0, 0, window->width(), window->height()).contains(centre);
    if (!inWindow || !target || (target != back && !back->isAncestorOf(target)))
        out.append(QStringLiteral("%1 out of reach%2 (a press goes to %3)")
                       .arg(nameOf(back), scroller ? QStringLiteral(" once its list is scrolled to the end") : QString(),
                            target ? nameOf(target) : QStringLiteral("nothing")));
    if (scroller) {
        scroller->setProperty("contentY", was);
        waitForFrame(window);
    }
}

}  // namespace

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QRect changedIn(const QImage& before, const QImage& after, int tolerance, int* count) {
    if (count) *count = 0;
    if (before.size() != after.size()) {
        if (count) *count = after.width() * after.height();
        return QRect(QPoint(0, 0), after.size());
    }
    const auto differ = [tolerance](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                         std::abs(qAlpha(a) - qAlpha(b))}) > tolerance;
    };
    QRect changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (differ(before.pixel(x, y), after.pixel(x, y))) {
                changed |= QRect(x, y, 1, 1);
                if (count) ++*count;
            }
    return changed;
}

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

bool waitForLayout(QQuickWindow* window, int timeoutMs) {
    if (!window || !QQuickTest::qIsPolishScheduled(window)) return true;
    // One polish pass places everything that was pending when it began; an animation that
    // asks for a polish every frame would keep the list from ever running empty.
    QObject context;
    bool polished = false;
    QObject::connect(window, &QQuickWindow::afterAnimating, &context, [&polished] { polished = true; });
    return QTest::qWaitFor([&] { return polished || !QQuickTest::qIsPolishScheduled(window); }, timeoutMs);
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

QStringList layoutFaults(QQuickWindow* window) {
    QStringList out;
    if (!window || !window->contentItem()) return out;
    QQuickItem* root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    const QList<ShownItem> shown = shownItems(root, QRectF(0, 0, window->width(), window->height()));
    squareButtons(shown, out);
    tintsPastCorners(shown, out);
    marksOverTexts(shown, out);
    emptySections(root, shown, out);
    backOutOfReach(window, out);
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
    const QStringList narrow = cardFaults(window) + layoutFaults(window);
    for (const QString& fault : narrow) std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(fault));
    ok = ok && narrow.isEmpty();
    const QString wide = name + QStringLiteral("_1280");
    if (!resizeForShot(kWideWidth, kWideHeight)) {
        std::fprintf(stderr, "%s: the window did not take 1280 x 1000\n", qPrintable(wide));
        return false;
    }
    ok = !save(window, wide).isNull() && ok;
    const QStringList faults = columnFaults(window) + cardFaults(window) + layoutFaults(window);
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
