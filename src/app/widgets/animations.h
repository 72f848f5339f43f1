#pragma once
// Looping phases for the live feel of the components, one per scope, and the painters that
// follow them. Every phase honours the global `Animations.frozen` switch, so screenshots
// show one fixed moment.

#include <QAbstractAnimation>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;
class OnScreen;

// The CSS "ease-out" curve (cubic Bézier 0, 0, 0.58, 1) at t in 0..1.
KOLVANE_APP_EXPORT qreal easeOut(qreal t);

class KOLVANE_APP_EXPORT Animations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // While set, every running phase stands at `frozenAt`.
    Q_PROPERTY(bool frozen READ frozen WRITE setFrozen NOTIFY frozenChanged)
    Q_PROPERTY(qreal frozenAt READ frozenAt WRITE setFrozenAt NOTIFY frozenChanged)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Animations(QObject* parent);
    static Animations* instance();
    static Animations* create(QQmlEngine*, QJSEngine*);

    bool frozen() const { return m_frozen; }
    void setFrozen(bool frozen);
    qreal frozenAt() const { return m_frozenAt; }
    void setFrozenAt(qreal t);

    Q_INVOKABLE static qreal ease(qreal t) { return easeOut(t); }

signals:
    void frozenChanged();

private:
    bool m_frozen = false;
    qreal m_frozenAt = 0.5;
};

// A value t running from 0 to 1 over `period` and restarting at 0, while `running`.
// Stopping keeps t where it is, or with `resetOnStop` puts it back to 0. It ticks only while
// its item is on screen (OnScreen): declared in QML, the item it sits in; out of sight it
// holds where it is and goes on from there when it is seen again.
//
// A phase moves in steps of kStepMs on one clock that every `stepped` phase shares, so that
// the breathing dots of a screen at rest cost the window one frame per step, all of them in
// it, not a frame per vsync; not stepped it moves on every frame (the loading sheen and the
// logo, which go once their load ends).
class KOLVANE_APP_EXPORT LoopPhase : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool resetOnStop READ resetOnStop WRITE setResetOnStop NOTIFY resetOnStopChanged)
    Q_PROPERTY(bool stepped READ stepped WRITE setStepped NOTIFY steppedChanged)
    Q_PROPERTY(qreal t READ t NOTIFY tChanged)
    // easeOut(t).
    Q_PROPERTY(qreal eased READ eased NOTIFY tChanged)
    // Running, and its item on screen: the frames it asks for.
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
public:
    // 20 steps a second: a 1600 ms breath in 32 steps, each well under a pixel.
    static constexpr int kStepMs = 50;

    explicit LoopPhase(QObject* parent = nullptr);
    ~LoopPhase() override;

    // A phase that never moves and stands at `t`.
    static LoopPhase* still(qreal t, QObject* parent = nullptr);

    int period() const { return m_period; }
    void setPeriod(int ms);
    bool running() const { return m_running; }
    void setRunning(bool running);
    bool resetOnStop() const { return m_resetOnStop; }
    void setResetOnStop(bool reset);
    bool stepped() const { return m_stepped; }
    void setStepped(bool stepped);
    qreal t() const { return m_t; }
    qreal eased() const { return easeOut(m_t); }
    bool ticking() const { return m_ticking; }

    // The item whose being on screen lets the phase tick; none: it ticks while running.
    void setHost(QQuickItem* item);

    // Tests and the driver: the phase at `ms` into the current run.
    void setElapsed(qint64 ms);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void periodChanged();
    void runningChanged();
    void resetOnStopChanged();
    void steppedChanged();
    void tChanged();
    void tickingChanged();

private:
    class Driver;
    class StepClock;
    enum class Run { stopped, paused, running };
    void sync();
    void setT(qreal t);
    // The run on whichever clock the phase follows.
    Run run() const;
    void start();
    void pause();
    void resume();
    void stop();
    void step(qint64 now);
    qreal at(qint64 ms) const;

    int m_period = 1000;
    bool m_stepped = true;
    // Stepped: the run, the shared clock's time at which it stood at 0, and where it stands
    // while paused.
    Run m_steppedRun = Run::stopped;
    qint64 m_origin = 0;
    qint64 m_held = 0;
    bool m_running = false;
    bool m_resetOnStop = false;
    bool m_still = false;
    bool m_ticking = false;
    qreal m_t = 0;
    Driver* m_driver = nullptr;
    // Follows its host only once it is asked to run: a phase that never runs (the pulse of
    // a tile without a notice) costs nothing.
    QPointer<QQuickItem> m_host;
    bool m_hosted = false;   // told its host (or none)
    bool m_hasHost = false;  // and it was an item
    OnScreen* m_screen = nullptr;
};

// Runs one flow phase (1400 ms) for everything inside it, so route lines drawn row by row
// move in step.
class KOLVANE_APP_EXPORT FlowScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(LoopPhase* animation READ animation CONSTANT)
public:
    explicit FlowScope(QQuickItem* parent = nullptr);

    int duration() const;
    void setDuration(int ms);
    LoopPhase* animation() const { return m_animation; }

    // The phase of the nearest scope above `item`; without one, a phase standing at 1.
    static LoopPhase* of(const QQuickItem* item);

signals:
    void durationChanged();

private:
    LoopPhase* m_animation;
};

// The vertical route line through one row, solid with flowing white dashes or dotted.
class KOLVANE_APP_EXPORT FlowLinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // Set explicitly, or found from the nearest FlowScope.
    Q_PROPERTY(LoopPhase* animation READ animation WRITE setAnimation NOTIFY animationChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY changed)
    Q_PROPERTY(bool drawTop READ drawTop WRITE setDrawTop NOTIFY changed)
    Q_PROPERTY(bool drawBottom READ drawBottom WRITE setDrawBottom NOTIFY changed)
    Q_PROPERTY(bool flowing READ flowing WRITE setFlowing NOTIFY changed)
    Q_PROPERTY(qreal offset READ offset WRITE setOffset NOTIFY changed)
public:
    static constexpr qreal kDotStep = 12, kDashStep = 22, kDashLength = 6;

    struct Shape {
        QList<QPointF> dots;    // centres, radius lineWidth / 2.4
        QLineF stroke;          // the solid line; null when dotted or nothing
        QList<QLineF> dashes;   // white dashes over the solid line
    };
    struct Params {
        qreal width = 0, height = 0, lineWidth = 4;
        bool dashed = false, drawTop = true, drawBottom = true, flowing = true;
        qreal offset = 0, t = 1;
    };
    // What one row paints; empty when the line has no length.
    static Shape shape(const Params& p);
    static void paintShape(QPainter* painter, const Params& p, const QColor& color);

    explicit FlowLinePainter(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    LoopPhase* animation() const;
    void setAnimation(LoopPhase* animation);
    qreal lineWidth() const { return m_p.lineWidth; }
    void setLineWidth(qreal w);
    bool dashed() const { return m_p.dashed; }
    void setDashed(bool v);
    bool drawTop() const { return m_p.drawTop; }
    void setDrawTop(bool v);
    bool drawBottom() const { return m_p.drawBottom; }
    void setDrawBottom(bool v);
    bool flowing() const { return m_p.flowing; }
    void setFlowing(bool v);
    qreal offset() const { return m_p.offset; }
    void setOffset(qreal v);

    void paint(QPainter* painter) override;

signals:
    void changed();
    void animationChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    void follow(LoopPhase* phase);
    QColor m_color = Qt::black;
    Params m_p;
    QPointer<LoopPhase> m_explicit;
    QPointer<LoopPhase> m_followed;
    QMetaObject::Connection m_tick;
};

// The moving sheen over loading placeholders: fills the rectangles of `source` (keeping
// their shapes) with the gradient base, highlight, base at phase t.
class KOLVANE_APP_EXPORT ShimmerPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
public:
    static QColor base(bool dark);
    static QColor highlight(bool dark);
    // The gradient's start and end in box coordinates (-1 left edge, +1 right edge).
    static std::pair<qreal, qreal> band(qreal t) { return {3 * t - 1.5, 3 * t - 0.5}; }

    explicit ShimmerPainter(QQuickItem* parent = nullptr);
    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    qreal t() const { return m_t; }
    void setT(qreal t);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QPointer<QQuickItem> m_source;
    qreal m_t = 0;
    bool m_dark = false;
};

// An image from the resources clipped to rounded corners (the logo).
class KOLVANE_APP_EXPORT RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    explicit RoundedImage(QQuickItem* parent = nullptr);
    QString source() const { return m_source; }
    void setSource(const QString& source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    bool loaded() const { return !m_image.isNull(); }
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString m_source;
    qreal m_radius = 0;
    QImage m_image;
};
