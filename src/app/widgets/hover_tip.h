#pragma once
// The application's one way of showing a tool tip on hover: `HoverTip.text` and
// `HoverTip.hovered` attached to the item it explains (`HoverTip.hovered: hovered` on a
// control, a hover handler's `hovered` elsewhere). Like the toolkit's own attached tool tip,
// one tip per engine serves every item; unlike it, the tip
// - shows after the usual delay (the style hint for press and hold) and goes after a few
//   seconds, or at once when the pointer leaves its item;
// - shows beside its item, just below it, else above it, else at its side, taking the first
//   place where it covers none of the texts and buttons around (the least of them when
//   every place does), always inside the window;
// - shows its text as plain text, also an operator's;
// - keeps showing, with the new text, when its item's text changes while it shows (a
//   countdown's tick), and is not shown again by that.

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QQuickItem;
class HoverTipHost;

class KOLVANE_APP_EXPORT HoverTip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(HoverTip)
    QML_UNCREATABLE("HoverTip is an attached property")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The pointer rests on the item.
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    // Its tip is the one that shows (or waits out its delay to show).
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    static constexpr int kTimeoutMs = 5000;
    static constexpr qreal kGap = 4;      // between the item and its tip
    static constexpr qreal kMargin = 8;   // between the tip and the window's edges
    // Narrower than this, a clickable is a button or chip the tip must not cover; rows,
    // cards and fields are covered where they show nothing.
    static constexpr qreal kButtonWidth = 120;
    static int delayMs();

    enum class Side { Below, Above, Left, Right };
    struct Place {
        QRectF rect;  // scene coordinates
        Side side = Side::Below;
        qreal covered = 0;  // area of the obstacles it covers
    };
    // Where a tip of `tip` size shows for an item at `item`, both in scene coordinates, in a
    // window whose usable area is `bounds`, around `obstacles`.
    static Place place(const QRectF& item, const QSizeF& tip, const QRectF& bounds, const QList<QRectF>& obstacles);
    // The part of the window a tip of `tip` size can show in beside `item`: every place
    // `place` may choose lies in it.
    static QRectF reach(const QRectF& item, const QSizeF& tip, const QRectF& bounds);
    // The texts (as drawn) and buttons in `item`'s window or popup, other than the item, what
    // lies in it and what holds it, in scene coordinates, as far as they can be seen; with
    // `within`, only their parts in that rectangle of the scene.
    static QList<QRectF> obstaclesAround(const QQuickItem* item, const QRectF& within = QRectF());
    // A text item's drawn extent in its own coordinates: its glyphs, not its box.
    static QRectF drawnRect(const QQuickItem* text);

    explicit HoverTip(QQuickItem* item, QObject* parent = nullptr);
    ~HoverTip() override;
    static HoverTip* qmlAttachedProperties(QObject* object);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool showing() const;
    QQuickItem* item() const { return m_item.data(); }

signals:
    void textChanged();
    void hoveredChanged();
    void showingChanged();

private:
    friend class HoverTipHost;
    void sync();

    QPointer<QQuickItem> m_item;
    QPointer<HoverTipHost> m_host;  // the engine's tip, once this one asked for it
    QString m_text;
    bool m_hovered = false;
};
