#include "widgets/hover_tip.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <functional>

Q_LOGGING_CATEGORY(lcHoverTip, "kolvane.hovertip")

namespace {

const char* const kPopupUrl = "qrc:/qt/qml/Kolvane/widgets/HoverTipPopup.qml";

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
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
            // A new text (a countdown's tick) shows where the tip is; one that went stays gone.
            m_popup->setProperty("text", tip->text());
            if (popupVisible()) placeFor(tip);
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
            placeFor(tip);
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

    void placeFor(HoverTip* tip) {
        QQuickItem* item = tip ? tip->item() : nullptr;
        const QQuickWindow* window = item ? item->window() : nullptr;
        if (!window) return;
        const QSizeF size(m_popup->property("width").toReal(), m_popup->property("height").toReal());
        const QRectF bounds = QRectF(0, 0, window->width(), window->height())
                                  .adjusted(HoverTip::kMargin, HoverTip::kMargin, -HoverTip::kMargin, -HoverTip::kMargin);
        const HoverTip::Place place = HoverTip::place(sceneRect(item), size, bounds, HoverTip::obstaclesAround(item));
        const QPointF local = item->mapFromScene(place.rect.topLeft());
        m_popup->setProperty("x", local.x());
        m_popup->setProperty("y", local.y());
    }

private slots:
    void aboutToShow() { placeFor(m_owner); }
    // Gone by its time-out, Escape or a press elsewhere, it stays gone while the pointer stays
    // on its item: only a new hover opens it again.
    void visibleChanged() {
        if (m_owner) emit m_owner->showingChanged();
    }

private:
    QObject* m_popup = nullptr;
    QPointer<HoverTip> m_owner;
};

int HoverTip::delayMs() { return QGuiApplication::styleHints()->mousePressAndHoldInterval(); }

HoverTip::Place HoverTip::place(const QRectF& item, const QSizeF& tip, const QRectF& bounds, const QList<QRectF>& obstacles) {
    const qreal w = tip.width(), h = tip.height();
    const auto clampX = [&](qreal x) { return qMax(bounds.left(), qMin(x, bounds.right() - w)); };
    const auto clampY = [&](qreal y) { return qMax(bounds.top(), qMin(y, bounds.bottom() - h)); };
    std::optional<Place> best;
    for (const Side side : {Side::Below, Side::Above, Side::Left, Side::Right}) {
        QRectF r;
        bool fits = false;
        switch (side) {
        case Side::Below:
            r = QRectF(clampX(item.center().x() - w / 2), item.bottom() + kGap, w, h);
            fits = r.bottom() <= bounds.bottom();
            break;
        case Side::Above:
            r = QRectF(clampX(item.center().x() - w / 2), item.top() - kGap - h, w, h);
            fits = r.top() >= bounds.top();
            break;
        case Side::Left:
            r = QRectF(item.left() - kGap - w, clampY(item.center().y() - h / 2), w, h);
            fits = r.left() >= bounds.left();
            break;
        case Side::Right:
            r = QRectF(item.right() + kGap, clampY(item.center().y() - h / 2), w, h);
            fits = r.right() <= bounds.right();
            break;
        }
        if (!fits) continue;
        qreal covered = 0;
        for (const QRectF& o : obstacles) covered += area(r & o);
        if (covered <= 0) return {r, side, 0};
        if (!best || covered < best->covered) best = Place{r, side, covered};
    }
    if (best) return *best;
    // Room on no side: below, kept in the window.
    const QRectF r(clampX(item.center().x() - w / 2), clampY(item.bottom() + kGap), w, h);
    qreal covered = 0;
    for (const QRectF& o : obstacles) covered += area(r & o);
    return {r, Side::Below, covered};
}

QRectF HoverTip::drawnRect(const QQuickItem* text) {
    const qreal width = text->width(), height = text->height();
    const qreal left = text->property("leftPadding").toReal(), right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal(), bottom = text->property("bottomPadding").toReal();
    const qreal cw = text->property("contentWidth").toReal(), ch = text->property("contentHeight").toReal();
    QVariant h = text->property("effectiveHorizontalAlignment");
    if (!h.isValid()) h = text->property("horizontalAlignment");
    const int halign = h.toInt();
    const int valign = text->property("verticalAlignment").toInt();
    qreal x = left;
    if (halign & Qt::AlignRight) x = width - right - cw;
    else if (halign & Qt::AlignHCenter) x = left + (width - left - right - cw) / 2;
    qreal y = top;
    if (valign & Qt::AlignBottom) y = height - bottom - ch;
    else if (valign & Qt::AlignVCenter) y = top + (height - top - bottom - ch) / 2;
    return QRectF(x, y, cw, ch);
}

QList<QRectF> HoverTip::obstaclesAround(const QQuickItem* item) {
    QList<QRectF> out;
    if (!item || !item->window()) return out;
    // A sheet's or dialog's own content, else the window's: what a popup covers is not seen.
    const QQuickItem* root = item->window()->contentItem();
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickPopupItem")) root = up;
    const std::function<void(const QQuickItem*, QRectF)> walk = [&](const QQuickItem* at, QRectF clip) {
        if (at == item || !at->isVisible() || at->opacity() <= 0.01) return;
        const QRectF rect = sceneRect(at);
        if (at->clip()) clip &= rect;
        if (clip.isEmpty()) return;
        if (!at->isAncestorOf(item)) {
            QRectF shown;
            if (isText(at)) {
                if (!at->property("text").toString().trimmed().isEmpty()) shown = at->mapRectToScene(drawnRect(at)) & clip;
            } else if (at->inherits("QQuickAbstractButton") && rect.width() < kButtonWidth) {
                shown = rect & clip;
            }
            if (!shown.isEmpty()) out.append(shown);
        }
        for (const QQuickItem* child : at->childItems()) walk(child, clip);
    };
    walk(root, sceneRect(root));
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
