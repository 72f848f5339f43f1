#include "widgets/on_screen.h"

#include <QHash>
#include <QMetaType>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTransform>

#include "services/app_lifecycle.h"

namespace {

bool scrolls(const QQuickItem* item) {
    // By the class's meta-object once the toolkit has registered it: no name compared per item.
    static const QMetaObject* flickable = nullptr;
    if (!flickable) flickable = QMetaType::fromName("QQuickFlickable*").metaObject();
    return flickable ? item->metaObject()->inherits(flickable) : item->inherits("QQuickFlickable");
}

// The item, its window and the application allow it to be seen (where it lies aside).
bool showable(const QQuickItem* item) {
    if (!item || !item->isVisible()) return false;  // isVisible: the item and all above it
    const QQuickWindow* window = item->window();
    if (!window || !window->isVisible() || window->visibility() == QWindow::Minimized) return false;
    return !AppLifecycle::instance().paused();
}

QList<QQuickTransform*> transformsOf(QQuickItem* item) {
    QQmlListProperty<QQuickTransform> list = item->transform();
    QList<QQuickTransform*> out;
    const qsizetype count = list.count && list.at ? list.count(&list) : 0;
    for (qsizetype i = 0; i < count; ++i)
        if (QQuickTransform* transform = list.at(&list, i)) out << transform;
    return out;
}

// Whether the item is neither scaled nor turned nor transformed otherwise: where it lies in its
// parent is then its position.
bool plain(QQuickItem* item) {
    if (item->scale() != 1 || item->rotation() != 0) return false;
    QQmlListProperty<QQuickTransform> list = item->transform();
    return !list.count || list.count(&list) == 0;
}

// A view moves its content as it scrolls and leaves it mostly unscaled and unturned, so where
// the content lies in the view is its position; a content item scaled or turned is mapped in full.
QTransform contentToView(QQuickItem* content, QQuickItem* view, bool contentPlain) {
    if (contentPlain) return QTransform::fromTranslate(content->x(), content->y());
    return content->itemTransform(view, nullptr);
}

}  // namespace

// One per scrolling view that has an OnScreen below it: follows the view's scrolling and size
// and tells those below it, once each.
class OnScreenWatch : public QObject {
    Q_OBJECT
public:
    static OnScreenWatch* find(const QQuickItem* view) { return watches().value(view); }
    static OnScreenWatch* of(QQuickItem* view) {
        if (OnScreenWatch* watch = find(view)) return watch;
        return new OnScreenWatch(view);
    }
    static QQuickItem* contentOf(const QQuickItem* view) {
        if (const OnScreenWatch* watch = find(view)) return watch->m_content;
        return view->property("contentItem").value<QQuickItem*>();
    }

    QQuickItem* content() const { return m_content; }
    void add(OnScreen* screen) { m_members.append(screen); }
    void remove(OnScreen* screen) {
        // Mostly the latest ones go first.
        const qsizetype at = m_members.lastIndexOf(screen);
        if (at < 0) return;
        if (m_telling) {
            m_members[at] = nullptr;
            m_holes = true;
        } else {
            m_members.removeAt(at);
        }
    }

    ~OnScreenWatch() override { watches().remove(m_view); }

private slots:
    // What is told may end or add others below the view (an animation that stops, a row
    // that is built), or end the view: those that go are skipped, those that come are told too.
    void scrolled() {
        const QPointer<OnScreenWatch> alive(this);
        ++m_telling;
        for (qsizetype i = 0; i < m_members.size(); ++i) {
            if (OnScreen* screen = m_members.at(i)) screen->update();
            if (!alive) return;
        }
        if (--m_telling == 0 && m_holes) {
            m_members.removeAll(nullptr);
            m_holes = false;
        }
    }

private:
    explicit OnScreenWatch(QQuickItem* view)
        : QObject(view), m_view(view), m_content(view->property("contentItem").value<QQuickItem*>()) {
        watches().insert(view, this);
        connect(view, SIGNAL(contentXChanged()), this, SLOT(scrolled()));
        connect(view, SIGNAL(contentYChanged()), this, SLOT(scrolled()));
        connect(view, &QQuickItem::widthChanged, this, &OnScreenWatch::scrolled);
        connect(view, &QQuickItem::heightChanged, this, &OnScreenWatch::scrolled);
    }
    // Kept for the process: a view may outlive the statics at exit.
    static QHash<const QQuickItem*, OnScreenWatch*>& watches() {
        static auto* all = new QHash<const QQuickItem*, OnScreenWatch*>;
        return *all;
    }

    const QQuickItem* m_view;
    QQuickItem* m_content;
    QList<OnScreen*> m_members;
    int m_telling = 0;
    bool m_holes = false;
};

// The way from an item up through the views that scroll above it to the window. Each step
// keeps the transform from the step below into the view's content (or into the view, for
// a part of it that does not scroll); the view's scrolling is read when the way is walked.
struct OnScreen::Path {
    struct Step {
        QQuickItem* view = nullptr;
        QQuickItem* content = nullptr;  // the view's content item, when the way passes through it
        QTransform into;
        QPointer<OnScreenWatch> watch;  // for an OnScreen's own way
        bool contentPlain = true;       // the content item neither scaled, turned nor transformed
    };
    QList<Step> steps;
    QTransform toScene;  // from the last view, or from the item below none
    bool measured = false;

    // The views above `item` as they are now, for one look.
    void chart(const QQuickItem* item) {
        for (const QQuickItem* at = item; at; at = at->parentItem()) {
            QQuickItem* parent = at->parentItem();
            if (!parent || !scrolls(parent)) continue;
            QQuickItem* content = OnScreenWatch::contentOf(parent);
            steps.append({parent, content == at ? content : nullptr, {}, {}});
        }
    }
    void measure(const QQuickItem* item) {
        const QQuickItem* from = item;
        for (Step& step : steps) {
            step.into = from->itemTransform(step.content ? step.content : step.view, nullptr);
            step.contentPlain = !step.content || plain(step.content);
            from = step.view;
        }
        toScene = from->itemTransform(nullptr, nullptr);
        measured = true;
    }
    bool within(const QQuickItem* item) const {
        // A point-sized item (a pulse before its content is laid out) still has a place.
        QRectF shown(0, 0, qMax<qreal>(item->width(), 1), qMax<qreal>(item->height(), 1));
        for (const Step& step : steps) {
            const QTransform t =
                step.content ? step.into * contentToView(step.content, step.view, step.contentPlain) : step.into;
            shown = t.mapRect(shown) & QRectF(0, 0, step.view->width(), step.view->height());
            if (shown.isEmpty()) return false;
        }
        const QQuickWindow* window = item->window();
        if (!window) return false;
        return !(toScene.mapRect(shown) & QRectF(0, 0, window->width(), window->height())).isEmpty();
    }
};

OnScreen::OnScreen(QQuickItem* item, QObject* parent) : QObject(parent), m_item(item), m_path(std::make_unique<Path>()) {
    connect(&AppLifecycle::instance(), &AppLifecycle::pausedChanged, this, &OnScreen::update);
    if (item) {
        // Emitted for every item below one whose visibility changed, not only for the item itself.
        connect(item, &QQuickItem::visibleChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::widthChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::heightChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            followWindow(window);
            moved();
        });
        connect(item, &QObject::destroyed, this, &OnScreen::update);
        followWindow(item->window());
        followAncestors();
    }
    m_shown = seen();
}

OnScreen::~OnScreen() { unfollowViews(); }

QQuickItem* OnScreen::itemOf(QObject* object) {
    for (QObject* at = object; at; at = at->parent())
        if (auto* item = qobject_cast<QQuickItem*>(at)) return item;
    return nullptr;
}

OnScreen* OnScreen::qmlAttachedProperties(QObject* object) {
    return new OnScreen(itemOf(object), object);
}

bool OnScreen::inView(const QQuickItem* item) {
    if (!item) return false;
    Path path;
    path.chart(item);
    path.measure(item);
    return path.within(item);
}

bool OnScreen::isShown(const QQuickItem* item) { return showable(item) && inView(item); }

QQuickItem* OnScreen::item() const { return m_item.data(); }

void OnScreen::followWindow(QQuickWindow* window) {
    disconnect(m_windowConnection);
    for (const QMetaObject::Connection& c : std::as_const(m_windowSize)) disconnect(c);
    m_windowSize.clear();
    if (!window) return;
    m_windowConnection = connect(window, &QWindow::visibilityChanged, this, &OnScreen::update);
    m_windowSize << connect(window, &QWindow::widthChanged, this, &OnScreen::update)
                 << connect(window, &QWindow::heightChanged, this, &OnScreen::update);
}

void OnScreen::unfollowViews() {
    for (const Path::Step& step : std::as_const(m_path->steps))
        if (step.watch) step.watch->remove(this);
    m_path->steps.clear();
    m_path->measured = false;
}

// Where the item lies changes with its own place, scale, turn and transforms and those of every
// item above it, and with the scrolling and size of the views above it (their watchers tell). A
// new parent anywhere above starts over. Qt tells no change of an item's list of transforms,
// only the changes of the transforms in it (a Translate's offset, a Rotation's angle); those
// that are destroyed leave the list and are told too.
void OnScreen::followAncestors() {
    for (const QMetaObject::Connection& c : std::as_const(m_ancestors)) disconnect(c);
    m_ancestors.clear();
    unfollowViews();
    const auto refollow = [this] {
        followAncestors();
        update();
    };
    for (QQuickItem* at = m_item.data(); at; at = at->parentItem()) {
        m_ancestors << connect(at, &QQuickItem::parentChanged, this, refollow);
        QQuickItem* parent = at->parentItem();
        OnScreenWatch* watch = parent && scrolls(parent) ? OnScreenWatch::of(parent) : nullptr;
        // A view's content moves as it scrolls; the view's watcher follows that.
        const bool content = watch && watch->content() == at;
        if (!content) {
            m_ancestors << connect(at, &QQuickItem::xChanged, this, &OnScreen::moved)
                        << connect(at, &QQuickItem::yChanged, this, &OnScreen::moved);
        }
        followTransforms(at);
        if (watch) {
            watch->add(this);
            m_path->steps.append({parent, content ? at : nullptr, {}, watch});
        }
    }
}

void OnScreen::followTransforms(QQuickItem* item) {
    m_ancestors << connect(item, &QQuickItem::scaleChanged, this, &OnScreen::moved)
                << connect(item, &QQuickItem::rotationChanged, this, &OnScreen::moved)
                << connect(item, &QQuickItem::transformOriginChanged, this, &OnScreen::moved);
    const QList<QQuickTransform*> transforms = transformsOf(item);
    if (transforms.isEmpty()) return;
    static const QMetaMethod movedSlot = staticMetaObject.method(staticMetaObject.indexOfSlot("moved()"));
    // Every signal a kind of transform adds is the notice of one of its properties.
    const int own = QQuickTransform::staticMetaObject.methodCount();
    for (QQuickTransform* transform : transforms) {
        const QMetaObject* meta = transform->metaObject();
        for (int i = own; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) m_ancestors << connect(transform, method, this, movedSlot);
        }
        m_ancestors << connect(transform, &QObject::destroyed, this, &OnScreen::moved);
    }
}

// Something on the way up moved: the way is measured again at the next look.
void OnScreen::moved() {
    m_path->measured = false;
    update();
}

bool OnScreen::seen() {
    const QQuickItem* item = m_item.data();
    if (!showable(item)) return false;
    if (!m_path->measured) m_path->measure(item);
    return m_path->within(item);
}

void OnScreen::update() {
    const bool shown = seen();
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}

#include "on_screen.moc"
