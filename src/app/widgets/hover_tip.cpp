#include "widgets/hover_tip.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStyleHints>
#include <QTransform>
#include <array>
#include <functional>
#include <iterator>
#include <optional>

Q_LOGGING_CATEGORY(lcHoverTip, "kolvane.hovertip")

namespace {

const char* const kPopupUrl = "qrc:/qt/qml/Kolvane/widgets/HoverTipPopup.qml";

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// A toolkit class by its meta-object, once the toolkit has registered it: a look at an item
// compares pointers, not names.
class Kind {
public:
    explicit Kind(const char* name) : m_name(name), m_pointer(QByteArray(name) + '*') {}
    bool of(const QObject* object) const {
        const QMetaObject* type = meta();
        return type ? object->metaObject()->inherits(type) : object->inherits(m_name);
    }
    const QMetaObject* meta() const {
        if (!m_meta) m_meta = QMetaType::fromName(m_pointer).metaObject();
        return m_meta;
    }

private:
    const char* m_name;
    QByteArray m_pointer;
    mutable const QMetaObject* m_meta = nullptr;
};

const Kind& buttonKind() {
    static const Kind kind("QQuickAbstractButton");
    return kind;
}

// What a text shows and where, through the properties of its class, each looked up once.
struct TextReader {
    explicit TextReader(const QMetaObject* type) {
        const auto at = [type](const char* name) { return type->property(type->indexOfProperty(name)); };
        text = at("text");
        left = at("leftPadding");
        right = at("rightPadding");
        top = at("topPadding");
        bottom = at("bottomPadding");
        contentWidth = at("contentWidth");
        contentHeight = at("contentHeight");
        hAlign = at("effectiveHorizontalAlignment");
        if (!hAlign.isValid()) hAlign = at("horizontalAlignment");
        vAlign = at("verticalAlignment");
    }
    QMetaProperty text, left, right, top, bottom, contentWidth, contentHeight, hAlign, vAlign;
};

// The texts' classes: whether an item is one, and its class's reader (none before the
// toolkit has registered the classes).
struct TextClass {
    bool text = false;
    const TextReader* reader = nullptr;
};

TextClass textClassOf(const QQuickItem* item) {
    static const Kind kinds[] = {Kind("QQuickText"), Kind("QQuickTextInput"), Kind("QQuickTextEdit")};
    static std::optional<TextReader> readers[std::size(kinds)];
    for (size_t i = 0; i < std::size(kinds); ++i) {
        if (!kinds[i].of(item)) continue;
        const QMetaObject* type = kinds[i].meta();
        if (type && !readers[i]) readers[i].emplace(type);
        return {true, type ? &*readers[i] : nullptr};
    }
    return {};
}

bool hasTransforms(const QQuickItem* item) {
    QQmlListProperty<QQuickTransform> list = const_cast<QQuickItem*>(item)->transform();
    return list.count && list.count(&list) > 0;
}

// From an item to its parent: mostly its position alone.
QTransform toParent(const QQuickItem* item) {
    if (item->scale() == 1 && item->rotation() == 0 && !hasTransforms(item)) return QTransform::fromTranslate(item->x(), item->y());
    return item->itemTransform(item->parentItem(), nullptr);
}

qreal area(const QRectF& r) { return r.isEmpty() ? 0 : r.width() * r.height(); }

}  // namespace

// One tip per engine, shared by every item that has one, and which item it serves.
class HoverTipHost : public QObject {
    Q_OBJECT
public:
    static HoverTipHost* of(QQmlEngine* engine, bool make) {
        if (!engine) return nullptr;
        if (auto* host = engine->findChild<HoverTipHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
        return make ? new HoverTipHost(engine) : nullptr;
    }

    bool serves(const HoverTip* tip) const { return m_owner == tip; }
    bool popupVisible() const { return m_popup && m_popup->property("visible").toBool(); }

    void want(HoverTip* tip) {
        if (!m_popup) return;
        if (m_owner == tip) {
            // A new text (a countdown's tick) shows where the tip is, placed for its new size
            // among what lay around when it opened; one that went stays gone.
            m_popup->setProperty("text", tip->text());
            if (popupVisible()) placeFor(tip, false);
            return;
        }
        const QPointer<HoverTip> before = m_owner;
        const bool moving = popupVisible();
        m_owner = tip;
        m_popup->setProperty("text", tip->text());
        m_popup->setProperty("parent", QVariant::fromValue(tip->item()));
        // From one tip straight to the next, as desktops do; otherwise after the usual delay.
        m_popup->setProperty("delay", moving ? 0 : HoverTip::delayMs());
        if (moving) {
            placeFor(tip, true);
            // Its time starts again for the new item.
            m_popup->setProperty("timeout", -1);
        }
        m_popup->setProperty("timeout", HoverTip::kTimeoutMs);
        QMetaObject::invokeMethod(m_popup, "open");
        if (before) emit before->showingChanged();
        emit tip->showingChanged();
    }

    void drop(HoverTip* tip) {
        if (m_owner != tip || !m_popup) return;
        m_owner = nullptr;
        QMetaObject::invokeMethod(m_popup, "close");
        emit tip->showingChanged();
    }

private:
    explicit HoverTipHost(QQmlEngine* engine) : QObject(engine) {
        QQmlComponent component(engine, QUrl(QString::fromLatin1(kPopupUrl)));
        m_popup = component.create(engine->rootContext());
        if (!m_popup) {
            qCWarning(lcHoverTip) << "the tool tip could not be made:" << component.errorString();
            return;
        }
        QQmlEngine::setObjectOwnership(m_popup, QQmlEngine::CppOwnership);
        m_popup->setParent(this);
        connect(m_popup, SIGNAL(aboutToShow()), this, SLOT(aboutToShow()));
        connect(m_popup, SIGNAL(visibleChanged()), this, SLOT(visibleChanged()));
    }

    // `lookAround`: what lies around the item is looked at again (as the tip opens); else the
    // tip is placed among what was there then.
    void placeFor(HoverTip* tip, bool lookAround) {
        QQuickItem* item = tip ? tip->item() : nullptr;
        const QQuickWindow* window = item ? item->window() : nullptr;
        if (!window) return;
        const QSizeF size(m_popup->property("width").toReal(), m_popup->property("height").toReal());
        const QRectF bounds = QRectF(0, 0, window->width(), window->height())
                                  .adjusted(HoverTip::kMargin, HoverTip::kMargin, -HoverTip::kMargin, -HoverTip::kMargin);
        const QRectF at = sceneRect(item);
        // Only what a tip beside the item could cover is looked at, for a tip somewhat larger
        // than this one, so that a tick's longer text seldom needs another look.
        if (lookAround || m_around != item || !m_reach.contains(HoverTip::reach(at, size, bounds))) {
            m_reach = HoverTip::reach(at, size * 1.5, bounds);
            m_obstacles = HoverTip::obstaclesAround(item, m_reach);
            m_around = item;
        }
        const HoverTip::Place place = HoverTip::place(at, size, bounds, m_obstacles);
        const QPointF local = item->mapFromScene(place.rect.topLeft());
        m_popup->setProperty("x", local.x());
        m_popup->setProperty("y", local.y());
    }

private slots:
    void aboutToShow() { placeFor(m_owner, true); }
    // Gone by its time-out, Escape or a press elsewhere, it stays gone while the pointer stays
    // on its item: only a new hover opens it again.
    void visibleChanged() {
        if (m_owner) emit m_owner->showingChanged();
    }

private:
    QObject* m_popup = nullptr;
    QPointer<HoverTip> m_owner;
    // What the tip was last placed among, around which item, and in which part of the window.
    QList<QRectF> m_obstacles;
    QPointer<QQuickItem> m_around;
    QRectF m_reach;
};

int HoverTip::delayMs() { return QGuiApplication::styleHints()->mousePressAndHoldInterval(); }

namespace {

struct Candidate {
    HoverTip::Side side;
    QRectF rect;
    bool fits;
};

// The places beside an item in the order they are tried, and last the place used when none
// fits: below, kept in the window.
std::array<Candidate, 5> candidates(const QRectF& item, const QSizeF& tip, const QRectF& bounds) {
    using Side = HoverTip::Side;
    const qreal w = tip.width(), h = tip.height(), gap = HoverTip::kGap;
    const auto clampX = [&](qreal x) { return qMax(bounds.left(), qMin(x, bounds.right() - w)); };
    const auto clampY = [&](qreal y) { return qMax(bounds.top(), qMin(y, bounds.bottom() - h)); };
    const QRectF below(clampX(item.center().x() - w / 2), item.bottom() + gap, w, h);
    const QRectF above(clampX(item.center().x() - w / 2), item.top() - gap - h, w, h);
    const QRectF left(item.left() - gap - w, clampY(item.center().y() - h / 2), w, h);
    const QRectF right(item.right() + gap, clampY(item.center().y() - h / 2), w, h);
    return {{{Side::Below, below, below.bottom() <= bounds.bottom()},
             {Side::Above, above, above.top() >= bounds.top()},
             {Side::Left, left, left.left() >= bounds.left()},
             {Side::Right, right, right.right() <= bounds.right()},
             {Side::Below, QRectF(below.x(), clampY(item.bottom() + gap), w, h), true}}};
}

}  // namespace

HoverTip::Place HoverTip::place(const QRectF& item, const QSizeF& tip, const QRectF& bounds, const QList<QRectF>& obstacles) {
    const auto places = candidates(item, tip, bounds);
    const auto coveredAt = [&](const QRectF& r) {
        qreal covered = 0;
        for (const QRectF& o : obstacles) covered += area(r & o);
        return covered;
    };
    std::optional<Place> best;
    for (size_t i = 0; i + 1 < places.size(); ++i) {
        const Candidate& c = places[i];
        if (!c.fits) continue;
        const qreal covered = coveredAt(c.rect);
        if (covered <= 0) return {c.rect, c.side, 0};
        if (!best || covered < best->covered) best = Place{c.rect, c.side, covered};
    }
    if (best) return *best;
    const Candidate& last = places.back();
    return {last.rect, last.side, coveredAt(last.rect)};
}

QRectF HoverTip::reach(const QRectF& item, const QSizeF& tip, const QRectF& bounds) {
    QRectF out;
    for (const Candidate& c : candidates(item, tip, bounds)) out |= c.rect;
    return out;
}

QRectF HoverTip::drawnRect(const QQuickItem* text) {
    const qreal width = text->width(), height = text->height();
    // An item of a class not registered yet is read by the names of its own class.
    std::optional<TextReader> own;
    const TextReader* r = textClassOf(text).reader;
    if (!r) r = &own.emplace(text->metaObject());
    const qreal left = r->left.read(text).toReal(), right = r->right.read(text).toReal();
    const qreal top = r->top.read(text).toReal(), bottom = r->bottom.read(text).toReal();
    const qreal cw = r->contentWidth.read(text).toReal(), ch = r->contentHeight.read(text).toReal();
    const int halign = r->hAlign.read(text).toInt();
    const int valign = r->vAlign.read(text).toInt();
    qreal x = left;
    if (halign & Qt::AlignRight) x = width - right - cw;
    else if (halign & Qt::AlignHCenter) x = left + (width - left - right - cw) / 2;
    qreal y = top;
    if (valign & Qt::AlignBottom) y = height - bottom - ch;
    else if (valign & Qt::AlignVCenter) y = top + (height - top - bottom - ch) / 2;
    return QRectF(x, y, cw, ch);
}

QList<QRectF> HoverTip::obstaclesAround(const QQuickItem* item, const QRectF& within) {
    QList<QRectF> out;
    if (!item || !item->window()) return out;
    // A sheet's or dialog's own content, else the window's: what a popup covers is not seen.
    const QQuickItem* root = item->window()->contentItem();
    QSet<const QQuickItem*> holders;
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        holders.insert(up);
        if (up->inherits("QQuickPopupItem")) root = up;
    }
    // Each item's place from its parent's, so that no item walks up to the window again.
    const std::function<void(const QQuickItem*, const QTransform&, QRectF)> walk = [&](const QQuickItem* at,
                                                                                       const QTransform& toScene, QRectF clip) {
        if (at == item || !at->isVisible() || at->opacity() <= 0.01) return;
        const QRectF rect = toScene.mapRect(QRectF(0, 0, at->width(), at->height()));
        if (at->clip()) clip &= rect;
        if (clip.isEmpty()) return;
        if (!holders.contains(at)) {
            QRectF shown;
            if (const TextClass kind = textClassOf(at); kind.text) {
                // Its letters lie in its box, or as far past it as its text is wider or taller:
                // a text wholly elsewhere is not read.
                const qreal dx = qMax<qreal>(0, at->implicitWidth() - at->width());
                const qreal dy = qMax<qreal>(0, at->implicitHeight() - at->height());
                const QRectF reach = toScene.mapRect(QRectF(-dx, -dy, at->width() + 2 * dx, at->height() + 2 * dy));
                const QVariant text = !reach.intersects(clip) ? QVariant()
                                      : kind.reader          ? kind.reader->text.read(at)
                                                             : at->property("text");
                if (!text.toString().trimmed().isEmpty()) shown = toScene.mapRect(drawnRect(at)) & clip;
            } else if (rect.width() < kButtonWidth && buttonKind().of(at)) {
                shown = rect & clip;
            }
            if (!shown.isEmpty()) out.append(shown);
        }
        for (const QQuickItem* child : at->childItems()) walk(child, toParent(child) * toScene, clip);
    };
    walk(root, root->itemTransform(nullptr, nullptr), within.isNull() ? sceneRect(root) : sceneRect(root) & within);
    return out;
}

HoverTip::HoverTip(QQuickItem* item, QObject* parent) : QObject(parent), m_item(item) {
    if (item) connect(item, &QQuickItem::visibleChanged, this, &HoverTip::sync);
}

HoverTip::~HoverTip() {
    if (m_host) m_host->drop(this);
}

HoverTip* HoverTip::qmlAttachedProperties(QObject* object) {
    QQuickItem* item = nullptr;
    for (QObject* at = object; at && !item; at = at->parent()) item = qobject_cast<QQuickItem*>(at);
    return new HoverTip(item, object);
}

void HoverTip::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    emit textChanged();
    sync();
}

void HoverTip::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    emit hoveredChanged();
    sync();
}

bool HoverTip::showing() const { return m_host && m_host->serves(this) && m_host->popupVisible(); }

void HoverTip::sync() {
    const bool wanted = m_hovered && !m_text.isEmpty() && m_item && m_item->isVisible() && m_item->window();
    if (!m_host && wanted) m_host = HoverTipHost::of(qmlEngine(m_item), true);
    if (!m_host) return;
    if (wanted)
        m_host->want(this);
    else
        m_host->drop(this);
}

#include "hover_tip.moc"
