/*
 * Moves looping phases and paints what follows them. A LoopPhase takes its time from its own
 * Driver, on each frame, or from the StepClock shared by stepped phases; sync() decides whether
 * that clock runs, from the running flag, the host's visibility and the global frozen switch. Each
 * change of t is signalled, and a FlowLinePainter repaints on it, having found its phase through
 * the nearest FlowScope unless given one. ShimmerPainter takes t as a plain property, and
 * RoundedImage does not move at all.
 */
#include "widgets/animations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <cmath>

#include "widgets/on_screen.h"

// Solves the curve by bisection; 40 halvings leave an error in s below 1e-12. For t = 0.5, s is
// about 0.626 and the result about 0.685.
qreal easeOut(qreal t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Control points (0, 0) and (0.58, 1): find the curve parameter s with x(s) = t (x grows
    // monotonically), then read y(s).
    auto x = [](qreal s) { return 3 * (1 - s) * s * s * 0.58 + s * s * s; };
    auto y = [](qreal s) { return 3 * (1 - s) * s * s + s * s * s; };
    qreal lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const qreal s = (lo + hi) / 2;
        (x(s) < t ? lo : hi) = s;
    }
    return y((lo + hi) / 2);
}

// ---- Animations

Animations::Animations(QObject* parent) : QObject(parent) {}

Animations* Animations::instance() {
    // The application object should exist before the first call, as it becomes the owner.
    static Animations* animations = new Animations(QCoreApplication::instance());
    return animations;
}

Animations* Animations::create(QQmlEngine*, QJSEngine*) {
    Animations* animations = instance();
    // Without this the QML engine would take ownership and delete the object that C++ code still
    // uses.
    QJSEngine::setObjectOwnership(animations, QJSEngine::CppOwnership);
    return animations;
}

void Animations::setFrozen(bool frozen) {
    if (m_frozen == frozen) return;
    m_frozen = frozen;
    emit frozenChanged();
}

void Animations::setFrozenAt(qreal t) {
    t = qBound<qreal>(0, t, 1);
    if (qFuzzyCompare(m_frozenAt, t)) return;
    m_frozenAt = t;
    // Shares the signal of frozen, so phases already standing run sync() again and move to the new
    // moment.
    emit frozenChanged();
}

// ---- LoopPhase

class LoopPhase::Driver : public QAbstractAnimation {
public:
    // A loop count of -1 repeats until stopped.
    explicit Driver(LoopPhase* phase) : QAbstractAnimation(phase), m_phase(phase) { setLoopCount(-1); }
    int duration() const override { return qMax(1, m_phase->period()); }

protected:
    void updateCurrentTime(int ms) override { m_phase->setT(m_phase->at(ms)); }

private:
    LoopPhase* m_phase;
};

// The clock of the stepped phases: one timer, running while one of them runs, that moves all
// of them at once.
class LoopPhase::StepClock : public QObject {
public:
    static StepClock* instance() {
        // The application owns the clock; the QPointer clears when it is destroyed, and a later
        // call makes a new one.
        static QPointer<StepClock> clock;
        if (!clock) clock = new StepClock(QCoreApplication::instance());
        return clock;
    }
    qint64 now() const { return m_since.elapsed(); }
    void join(LoopPhase* phase) {
        m_phases.insert(phase);
        // A running timer is not restarted, so a joining phase does not delay the next tick of the
        // others.
        if (!m_timer.isActive()) m_timer.start();
    }
    void leave(LoopPhase* phase) {
        m_phases.remove(phase);
        if (m_phases.isEmpty()) m_timer.stop();
    }

private:
    explicit StepClock(QObject* parent) : QObject(parent) {
        m_since.start();
        m_timer.setInterval(kStepMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 t = now();
            // A phase may stop another on its way (a binding on t): each one still here moves.
            const QSet<LoopPhase*> phases = m_phases;
            // Walking a copy keeps the loop valid while handlers change m_phases. The check also
            // leaves out a phase destroyed during this tick, since its destructor takes it off the
            // clock.
            for (LoopPhase* phase : phases)
                if (m_phases.contains(phase)) phase->step(t);
        });
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    QSet<LoopPhase*> m_phases;
};

LoopPhase::LoopPhase(QObject* parent) : QObject(parent), m_driver(new Driver(this)) {
    connect(Animations::instance(), &Animations::frozenChanged, this, &LoopPhase::sync);
}

LoopPhase::~LoopPhase() {
    // The shared clock holds plain pointers: a running phase must leave it before it goes.
    stop();
}

LoopPhase* LoopPhase::still(qreal t, QObject* parent) {
    auto* phase = new LoopPhase(parent);
    // Set directly, because setRunning(), setHost(), setElapsed() and sync() turn away once this
    // flag is set.
    phase->m_still = true;
    phase->m_t = t;
    return phase;
}

void LoopPhase::setPeriod(int ms) {
    // Zero and negative periods are ignored. A stepped run keeps its origin, so t can jump: 900 ms
    // into a period of 1000 is 0.9, but with a period of 600 the next step gives 300 / 600 = 0.5.
    if (m_period == ms || ms <= 0) return;
    m_period = ms;
    emit periodChanged();
}

void LoopPhase::setRunning(bool running) {
    if (m_running == running || m_still) return;
    m_running = running;
    if (!running && m_resetOnStop) setT(0);
    if (running) {
        // A new run starts at 0; one held out of sight goes on when it is seen again.
        stop();
        // Needed here as well as in start(): out of sight, sync() starts nothing, and the old t
        // would stay.
        setT(0);
    }
    sync();
    // Comes after sync(), so handlers find ticking() up to date.
    emit runningChanged();
}

void LoopPhase::setResetOnStop(bool reset) {
    if (m_resetOnStop == reset) return;
    m_resetOnStop = reset;
    emit resetOnStopChanged();
}

void LoopPhase::setStepped(bool stepped) {
    if (m_stepped == stepped) return;
    // A run goes on from where it stands on the other clock.
    const Run was = run();
    // Taken from t, which both clocks share: 0.25 of 1600 ms is 400 ms. It must be read before
    // start() puts t back to 0.
    const qint64 ms = qRound64(m_t * qMax(1, m_period));
    stop();
    m_stepped = stepped;
    if (was != Run::stopped) {
        // The order matters: setElapsed() moves a clock only when a run exists, and pause() then
        // stores the position just set.
        start();
        setElapsed(ms);
        if (was == Run::paused) pause();
    }
    sync();
    emit steppedChanged();
}

void LoopPhase::setHost(QQuickItem* item) {
    if (m_still) return;
    // The old watcher reports on the old item; sync() makes a new one if the phase is running.
    delete m_screen;
    m_screen = nullptr;
    m_host = item;
    m_hosted = true;
    // Kept apart from m_host, which clears when the item is destroyed: a phase that lost its host
    // must not pass for one that never had any and so counts as seen.
    m_hasHost = item != nullptr;
    sync();
}

void LoopPhase::componentComplete() {
    // An earlier setHost() call wins, even one with null.
    if (!m_hosted) setHost(OnScreen::itemOf(parent()));
}

void LoopPhase::setElapsed(qint64 ms) {
    if (m_still) return;
    // A run goes on from there.
    const qint64 into = ms % qMax(1, m_period);
    if (!m_stepped && m_driver->state() != QAbstractAnimation::Stopped) m_driver->setCurrentTime(int(into));
    // Moves the origin back. With a period of 1000 and the clock at 5000, 2300 ms gives into = 300
    // and an origin of 4700; a step at 5050 then yields t = 0.35.
    if (m_stepped && m_steppedRun == Run::running) m_origin = StepClock::instance()->now() - into;
    if (m_stepped && m_steppedRun == Run::paused) m_held = into;
    setT(at(ms));
}

// Wraps to 0 and never reaches 1: with a period of 1000, 999 ms gives 0.999 and 1000 ms gives 0.
// Expects ms of 0 or more.
qreal LoopPhase::at(qint64 ms) const {
    const int period = qMax(1, m_period);
    return qreal(ms % period) / period;
}

void LoopPhase::setT(qreal t) {
    if (m_t == t) return;
    m_t = t;
    emit tChanged();
}

LoopPhase::Run LoopPhase::run() const {
    if (m_stepped) return m_steppedRun;
    switch (m_driver->state()) {
    case QAbstractAnimation::Running: return Run::running;
    case QAbstractAnimation::Paused: return Run::paused;
    case QAbstractAnimation::Stopped: break;
    }
    return Run::stopped;
}

void LoopPhase::start() {
    if (!m_stepped) {
        m_driver->start();
        return;
    }
    StepClock* clock = StepClock::instance();
    m_origin = clock->now();
    m_steppedRun = Run::running;
    clock->join(this);
    // The shared clock reports nothing until its next tick, so t is reset here.
    setT(0);
}

void LoopPhase::pause() {
    if (!m_stepped) {
        m_driver->pause();
        return;
    }
    StepClock* clock = StepClock::instance();
    // May span several periods; at() wraps it later.
    m_held = clock->now() - m_origin;
    m_steppedRun = Run::paused;
    clock->leave(this);
}

void LoopPhase::resume() {
    if (!m_stepped) {
        m_driver->resume();
        return;
    }
    StepClock* clock = StepClock::instance();
    // Shifts the origin by the time spent paused: held at 300 and resumed at 9000, the origin is
    // 8700, and a step at 9050 stands at 350 ms.
    m_origin = clock->now() - m_held;
    m_steppedRun = Run::running;
    clock->join(this);
}

// Stops both clocks whichever is in use, and leaves t alone. A paused phase has already left the
// shared clock, so just a running one has to leave.
void LoopPhase::stop() {
    m_driver->stop();
    if (m_steppedRun == Run::running) StepClock::instance()->leave(this);
    m_steppedRun = Run::stopped;
}

void LoopPhase::step(qint64 now) {
    if (m_steppedRun == Run::running) setT(at(now - m_origin));
}

// Brings the clock in line with the current state; it may be called at any time, and repeating it
// changes nothing. The order of the cases sets their priority: not running, then out of sight,
// then frozen. A hidden phase therefore takes on frozenAt when it is next seen.
void LoopPhase::sync() {
    if (m_still) return;
    Animations* a = Animations::instance();
    // The watcher is made at the first run with a host and then kept through stops.
    if (m_running && !m_screen && m_host) {
        m_screen = new OnScreen(m_host, this);
        connect(m_screen, &OnScreen::shownChanged, this, &LoopPhase::sync);
    }
    const bool seen = !m_hasHost || (m_screen && m_screen->shown());
    const Run now = run();
    if (!m_running) {
        stop();
    } else if (!seen) {
        // A run that has not started stays stopped while hidden and begins at 0 once seen.
        if (now == Run::running) pause();
    } else if (a->frozen()) {
        // Stopped, not paused: after the freeze the phase starts again from 0 instead of going on
        // from frozenAt.
        stop();
        setT(a->frozenAt());
    } else if (now == Run::paused) {
        resume();
    } else if (now == Run::stopped) {
        start();
    }
    // Read back from the clock after the changes above, so the signal tells of real transitions
    // alone.
    const bool ticking = run() == Run::running;
    if (ticking == m_ticking) return;
    m_ticking = ticking;
    emit tickingChanged();
}

// ---- FlowScope

FlowScope::FlowScope(QQuickItem* parent) : QQuickItem(parent), m_animation(new LoopPhase(this)) {
    m_animation->setPeriod(1400);
    // The scope is its own phase's host, so the flow pauses while the scope is out of sight.
    m_animation->setHost(this);
    m_animation->setRunning(true);
}

int FlowScope::duration() const {
    return m_animation->period();
}

void FlowScope::setDuration(int ms) {
    if (ms == m_animation->period()) return;
    m_animation->setPeriod(ms);
    emit durationChanged();
}

LoopPhase* FlowScope::of(const QQuickItem* item) {
    // The search starts at the parent: a scope passed in does not find itself.
    for (const QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (auto* scope = qobject_cast<const FlowScope*>(up)) return scope->animation();
    }
    // One standing phase serves all items without a scope. At t = 1 the pattern has moved by one
    // whole step, which looks the same as no shift.
    static LoopPhase* standing = LoopPhase::still(1, QCoreApplication::instance());
    return standing;
}

// ---- FlowLinePainter

namespace {
// fmod keeps the sign of a; this gives 0 up to m, so -5 with m = 12 becomes 7.
qreal positiveMod(qreal a, qreal m) {
    const qreal r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}
}  // namespace

FlowLinePainter::Shape FlowLinePainter::shape(const Params& p) {
    Shape out;
    const qreal x = p.width / 2;
    const qreal top = p.drawTop ? 0 : p.height / 2;
    const qreal bottom = p.drawBottom ? p.height : p.height / 2;
    // With both halves off, top equals bottom and nothing is drawn.
    if (!(top < bottom)) return out;
    if (p.dashed) {
        const qreal d = p.flowing ? kDotStep * p.t : 0;
        // offset places the row along the whole line, so the pattern runs on across rows. At
        // offset 0 and t = 0.25, d = 3 and the first g is -9; that dot falls above the top and is
        // dropped, and the next ones sit at y = 5, 17, 29, three below their places at t = 0.
        const qreal phase = p.offset + top - d;
        for (qreal g = top - positiveMod(phase, kDotStep); g < bottom; g += kDotStep) {
            if (g + 2 >= top) out.dots << QPointF(x, g + 2);
        }
        return out;
    }
    out.stroke = QLineF(x, top, x, bottom);
    if (!p.flowing) return out;
    const qreal e = kDashStep * p.t;
    // Starts at the last dash beginning at or above the top, as it may reach into the row. With
    // offset 30, height 40 and t = 0.5, k0 = 0 gives a = -19, which ends too early and is dropped;
    // then come 3..9 and 25..31, and 47 ends the loop.
    const qreal k0 = std::floor((p.offset + top - e) / kDashStep);
    for (qreal k = k0;; k += 1) {
        const qreal a = k * kDashStep + e - p.offset;
        if (!(a < bottom)) break;
        // A dash across a row border is cut here; the next row, given a matching offset, draws the
        // rest.
        const qreal from = qMax(a, top), to = qMin(a + kDashLength, bottom);
        if (to > from) out.dashes << QLineF(x, from, x, to);
    }
    return out;
}

void FlowLinePainter::paintShape(QPainter* painter, const Params& p, const QColor& color) {
    const Shape s = shape(p);
    painter->setRenderHint(QPainter::Antialiasing);
    if (!s.dots.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        const qreal r = p.lineWidth / 2.4;
        for (const QPointF& c : s.dots) painter->drawEllipse(c, r, r);
        return;
    }
    if (s.stroke.isNull()) return;
    // Flat caps end the line exactly at the row's edge, so neighbouring rows do not overlap.
    QPen pen(color, p.lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(pen);
    painter->drawLine(s.stroke);
    // Round caps add half the pen width at each end: for a line width of 4, one unit beyond each
    // dash.
    QPen dash(QColor(255, 255, 255, 128), p.lineWidth * 0.5, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(dash);
    for (const QLineF& l : s.dashes) painter->drawLine(l);
}

FlowLinePainter::FlowLinePainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &FlowLinePainter::changed, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

LoopPhase* FlowLinePainter::animation() const {
    return m_explicit ? m_explicit.data() : m_followed.data();
}

void FlowLinePainter::setAnimation(LoopPhase* animation) {
    if (m_explicit == animation) return;
    m_explicit = animation;
    // Null hands the choice back to the nearest scope.
    follow(animation ? animation : FlowScope::of(this));
}

void FlowLinePainter::follow(LoopPhase* phase) {
    // Repeated lookups that find the same connected phase end here, without a signal or repaint.
    if (m_followed == phase && m_tick) return;
    disconnect(m_tick);
    m_followed = phase;
    if (phase) m_tick = connect(phase, &LoopPhase::tChanged, this, [this] { update(); });
    emit animationChanged();
    update();
}

void FlowLinePainter::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    // The scene change matters too: when an ancestor is moved into a window, this item's own
    // parent stays the same though a new scope may now be above it.
    if (!m_explicit && (change == ItemParentHasChanged || change == ItemSceneChange)) follow(FlowScope::of(this));
}

void FlowLinePainter::componentComplete() {
    QQuickPaintedItem::componentComplete();
    if (!m_explicit) follow(FlowScope::of(this));
}

// Each setter takes the type of its Params field and signals real changes, which the constructor
// ties to a repaint.
#define FLOW_SETTER(Name, field)                  \
    void FlowLinePainter::Name(decltype(field) v) { \
        if (field == v) return;                   \
        field = v;                                \
        emit changed();                           \
    }
FLOW_SETTER(setLineWidth, m_p.lineWidth)
FLOW_SETTER(setDashed, m_p.dashed)
FLOW_SETTER(setDrawTop, m_p.drawTop)
FLOW_SETTER(setDrawBottom, m_p.drawBottom)
FLOW_SETTER(setFlowing, m_p.flowing)
FLOW_SETTER(setOffset, m_p.offset)
#undef FLOW_SETTER

void FlowLinePainter::setColor(const QColor& c) {
    if (m_color == c) return;
    m_color = c;
    emit changed();
}

void FlowLinePainter::paint(QPainter* painter) {
    // Works on a copy: size and t belong to this one paint, not to the stored settings.
    Params p = m_p;
    p.width = width();
    p.height = height();
    LoopPhase* phase = animation();
    // A destroyed phase clears both pointers, and the line then stands as at t = 1.
    p.t = phase ? phase->t() : 1;
    paintShape(painter, p, m_color);
}

// ---- ShimmerPainter

QColor ShimmerPainter::base(bool dark) {
    return QColor::fromRgba(dark ? 0xFF26282E : 0xFFE9EBF0);
}

QColor ShimmerPainter::highlight(bool dark) {
    return QColor::fromRgba(dark ? 0xFF34363E : 0xFFF8F9FB);
}

ShimmerPainter::ShimmerPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ShimmerPainter::changed, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ShimmerPainter::setSource(QQuickItem* source) {
    if (m_source == source) return;
    // Changes inside the source are not watched; they show at the next repaint, such as the one
    // each new t brings.
    m_source = source;
    emit changed();
}

void ShimmerPainter::setT(qreal t) {
    if (m_t == t) return;
    m_t = t;
    emit changed();
}

void ShimmerPainter::setDark(bool dark) {
    if (m_dark == dark) return;
    m_dark = dark;
    emit changed();
}

namespace {
void collectBoxes(QQuickItem* item, QQuickItem* into, QList<std::pair<QRectF, qreal>>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() && child->opacity() > 0) continue;
        // Matched by class name, which also covers QML types derived from Rectangle; the radius is
        // read as a property for the same reason.
        if (child->inherits("QQuickRectangle")) {
            const QRectF r = child->mapRectToItem(into, QRectF(0, 0, child->width(), child->height()));
            out.append({r, child->property("radius").toReal()});
        }
        collectBoxes(child, into, out);
    }
}
}  // namespace

void ShimmerPainter::paint(QPainter* painter) {
    if (!m_source) return;
    QList<std::pair<QRectF, qreal>> boxes;
    collectBoxes(m_source, this, boxes);
    const QRectF box = m_source->mapRectToItem(this, QRectF(0, 0, m_source->width(), m_source->height()));
    const auto [from, to] = band(m_t);
    // Maps -1..1 onto the source's width. At t = 0.5 the band is 0..1, so in a box 200 wide at x =
    // 0 it spans 100..200 with the highlight at 150.
    auto toPx = [&](qreal u) { return box.left() + (u + 1) / 2 * box.width(); };
    // One gradient spans the whole source, so the sheen crosses all boxes as a single band.
    QLinearGradient gradient(QPointF(toPx(from), box.center().y()), QPointF(toPx(to), box.center().y()));
    gradient.setColorAt(0.1, base(m_dark));
    gradient.setColorAt(0.5, highlight(m_dark));
    gradient.setColorAt(0.9, base(m_dark));
    // Beyond the band the end colour, base, carries on.
    gradient.setSpread(QGradient::PadSpread);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    for (const auto& [r, radius] : boxes) painter->drawRoundedRect(r, radius, radius);
}

// ---- RoundedImage

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &RoundedImage::changed, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void RoundedImage::setSource(const QString& source) {
    if (m_source == source) return;
    m_source = source;
    QString path = source;
    // Keeps the colon: "qrc:/a.png" becomes ":/a.png". A bare "a.png" gets the same prefix, while
    // a leading slash means a file on disk.
    if (path.startsWith(QLatin1String("qrc:"))) path = path.mid(3);
    else if (!path.startsWith(QLatin1Char(':')) && !path.startsWith(QLatin1Char('/')))
        path = QStringLiteral(":/") + path;
    // Loaded at once in this call; a failed load leaves a null image, so loaded() is false and
    // paint() draws nothing.
    m_image = QImage(path);
    emit changed();
}

void RoundedImage::setRadius(qreal r) {
    if (m_radius == r) return;
    m_radius = r;
    emit changed();
}

void RoundedImage::paint(QPainter* painter) {
    if (m_image.isNull()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const QRectF box(0, 0, width(), height());
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setClipPath(clip);
    // Stretches the image to the item's box; its aspect ratio is not kept.
    painter->drawImage(box, m_image);
}
