// The controls' hover and press highlights as a user meets them on a scaled desktop. Every
// kind of control (tool button, round button, list row, tile, card, map button, text button,
// switch) is hovered, then held down, then left, in the real application at 1.25, 1.5 and 2
// and at 144 dpi set as a HiDPI desktop sets it (Xft.dpi), once drawn by the software
// renderer and once by OpenGL. Each run is a process of its own on an X server of its own,
// large enough for the window at its scale, and writes what it grabbed. Compared:
// - within a run: what hovering or holding changes lies on the control (its shadow's reach
//   included), and once the pointer has left, nothing of it stays;
// - across the renderers at the same scale: the software renderer changes the same pixels
//   as OpenGL (their masks differ by at most a band along the edges), each by as much (the
//   mean change over the pixels both change).
// The shots go to build/screenshots/highlights_<scale>_<control>.png: a row per renderer of
// the control at rest, hovered, held and left.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app_driver.h"
#include "app_scope.h"
#include "fake_position_source.h"
#include "app.h"
#include "models/trip.h"
#include "screen_tiles.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "widgets/animations.h"
#include "widgets/highlight.h"
#include "x_display.h"

namespace {

constexpr int kKarlsplatz = 60200657;
constexpr double kFixLat = 48.2085, kFixLon = 16.3730;  // by Stephansplatz
// The states of a control that a run grabs, in order.
const QStringList kStates{QStringLiteral("rest"), QStringLiteral("hover"), QStringLiteral("held"),
                          QStringLiteral("left")};
// Around a control in its shots, and how far its own shadow reaches (logical pixels).
constexpr int kMargin = 24;
constexpr int kShadowReach = 14;
// A pixel changed: its largest channel moved by more than this.
constexpr int kChanged = 6;

int channelDelta(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QList<Highlight*> highlights(QQuickItem* root) {
    QList<Highlight*> out;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (auto* h = qobject_cast<Highlight*>(at)) out.append(h);
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    if (root) walk(root);
    return out;
}

// What a run grabbed of one control, a crop per state.
struct Shot {
    QList<QImage> states;
};

QString shotsFolder() { return qEnvironmentVariable("KOLVANE_HIGHLIGHT_SHOTS"); }

}  // namespace

class TestHighlights : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    FakePositionSource* m_source = nullptr;

    QQuickWindow* window() const { return m_driver.window(); }
    // The window's items, its overlay's included.
    QQuickItem* scene() const {
        QQuickItem* content = window()->contentItem();
        return content->parentItem() ? content->parentItem() : content;
    }
    QQuickItem* item(const QString& name) const { return m_driver.item(name); }

    // Until `holds` is true of every highlight in the window.
    bool everyHighlight(const std::function<bool(const Highlight*)>& holds) {
        return AppDriver::waitFor([&] {
            const QList<Highlight*> all = highlights(scene());
            return std::all_of(all.cbegin(), all.cend(), holds);
        });
    }
    // Until no highlight moves (its fade done, its wave grown or gone) and a frame shows it.
    bool still() {
        return everyHighlight([](const Highlight* h) { return !h->moving(); }) && Screens::waitForFrame(window());
    }

    // Grabs `control` at rest, hovered, held and left, with the pointer resting at `aside`
    // between them, writes the crops and checks where they differ. Held: pressed at `at` in its
    // own coordinates, or its middle.
    void shoot(const QString& name, QQuickItem* control, bool hovers = true, std::optional<QPointF> at = {}) {
        QVERIFY2(control, qPrintable(name + QStringLiteral(": not on screen")));
        QVERIFY2(AppDriver::inWindow(window(), control), qPrintable(name + QStringLiteral(": outside the window")));
        const QPoint aside(2, window()->height() / 2);
        QTest::mouseMove(window(), aside);
        QVERIFY(still());
        const qreal ratio = window()->effectiveDevicePixelRatio();
        const QRectF box = control->mapRectToScene(control->boundingRect());
        const QRect crop = QRectF(box.adjusted(-kMargin, -kMargin, kMargin, kMargin).topLeft() * ratio,
                                  box.adjusted(-kMargin, -kMargin, kMargin, kMargin).bottomRight() * ratio)
                               .toAlignedRect()
                               .intersected(QRect(QPoint(0, 0), window()->size() * ratio));
        QList<QImage> grabs;
        const auto grab = [&] { grabs.append(window()->grabWindow().copy(crop).convertToFormat(QImage::Format_RGB32)); };
        grab();
        QVERIFY(m_driver.hover(control));
        QVERIFY(still());
        grab();
        const std::optional<QPoint> middle = m_driver.press(control, at);
        QVERIFY2(middle, qPrintable(name + QStringLiteral(": the press did not reach it")));
        QVERIFY(still());
        grab();
        // The press ends without a click, as when a list takes it over: nothing opens, toggles
        // or scrolls. Then the pointer moves off.
        QQuickItem* grabber = window()->mouseGrabberItem();
        QVERIFY2(grabber, qPrintable(name + QStringLiteral(": nothing took the press")));
        grabber->ungrabMouse();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, *middle);
        QTest::mouseMove(window(), aside);
        QVERIFY(everyHighlight([](const Highlight* h) { return !h->showing(); }));
        QVERIFY(still());
        grab();

        const QRect own = QRectF(box.topLeft() * ratio, box.bottomRight() * ratio).toAlignedRect().translated(-crop.topLeft());
        const QDir out(shotsFolder());
        for (int s = 0; s < grabs.size(); ++s) QVERIFY(grabs[s].save(out.filePath(QStringLiteral("%1_%2.png").arg(name, kStates[s]))));

        // Within this run: the changes keep to the control and its shadow, and none stays.
        const QRect reach = own.adjusted(-kShadowReach * ratio, -kShadowReach * ratio, kShadowReach * ratio, kShadowReach * ratio);
        for (int s : {1, 2}) {
            int count = 0;
            const QRect changed = Screens::changedIn(grabs[0], grabs[s], kChanged, &count);
            // A card or a row lights up only under the finger.
            if (s == 1 && !hovers) {
                QVERIFY2(count == 0, qPrintable(QStringLiteral("%1: lit up on hover").arg(name)));
                continue;
            }
            QVERIFY2(count > 0, qPrintable(QStringLiteral("%1 %2: nothing lit up").arg(name, kStates[s])));
            QVERIFY2(reach.contains(changed),
                     qPrintable(QStringLiteral("%1 %2: changed %3,%4 %5x%6 beyond the control at %7,%8 %9x%10")
                                    .arg(name, kStates[s]).arg(changed.x()).arg(changed.y()).arg(changed.width())
                                    .arg(changed.height()).arg(own.x()).arg(own.y()).arg(own.width()).arg(own.height())));
        }
        int stayed = 0;
        Screens::changedIn(grabs[0], grabs[3], kChanged, &stayed);
        QVERIFY2(stayed == 0, qPrintable(QStringLiteral("%1: %2 pixels stay lit after the pointer left").arg(name).arg(stayed)));

    }

    // One run: every kind of control in the application, in the look `look` ("light de").
    void shootAll(const QString& look) {
        const QStringList parts = look.split(QLatin1Char(' '));
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        QVERIFY(m_driver.start(parts.value(0), parts.value(1), options));
        // Pulses and sheens stand still, so that the shots of a control differ by its highlight alone.
        Animations::instance()->setFrozen(true);
        FavoritesStore* store = m_driver.app()->scope()->favorites();
        store->addFavorite(kKarlsplatz);
        store->setWork(Place::station(kKarlsplatz, QStringLiteral("Karlsplatz"), 48.2003, 16.3699));

        // The favourites: the bar's tool buttons, a station's card, the shortcut tiles, the home row.
        QVERIFY(m_driver.click(QStringLiteral("navTab3")));
        QVERIFY(m_driver.advanceUntil([&] { return item(QStringLiteral("quickAction1")) && item(QStringLiteral("homeRow")); }, 5000));
        QVERIFY(m_driver.waitSettled());
        shoot(QStringLiteral("toolButton"), item(QStringLiteral("favoritesAdd")));
        shoot(QStringLiteral("toolButtonSettings"), item(QStringLiteral("favoritesSettings")));
        QQuickItem* card = item(QStringLiteral("fav-%1").arg(kKarlsplatz));
        // Pressed on its title, as its middle holds a departure's row, which is a control of its own.
        shoot(QStringLiteral("card"), card ? AppDriver::find(card, QStringLiteral("cardArea"), true) : nullptr, false,
              QPointF(100, 20));
        shoot(QStringLiteral("tile"), item(QStringLiteral("quickAction0")));
        shoot(QStringLiteral("tileAccent"), item(QStringLiteral("quickAction1")));
        QQuickItem* list = item(QStringLiteral("favoritesList"));
        QVERIFY(list);
        QQuickItem* home = item(QStringLiteral("homeRow"));
        QVERIFY(home);
        // Scrolled into view above the tab bar.
        QVERIFY(m_driver.scrollTo(list, home, 200));
        shoot(QStringLiteral("listRow"), home);
        shoot(QStringLiteral("listRowLast"), item(QStringLiteral("settingsRow")));

        // The route tab: its round swap button and the time row.
        QVERIFY(m_driver.click(QStringLiteral("navTab1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("swapButton")));
        QVERIFY(m_driver.waitSettled());
        shoot(QStringLiteral("roundButton"), item(QStringLiteral("swapButton")));
        shoot(QStringLiteral("row"), item(QStringLiteral("timeRow")), false);

        // The nearby tab on its map around a fix: the map's buttons, then its list's.
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(kFixLat, kFixLon);
        QVERIFY(AppDriver::waitFor([&] { return m_driver.app()->scope()->location()->hasFix(); }));
        QVERIFY(m_driver.click(QStringLiteral("navTab0")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("nearbyMap")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(Screens::waitForTiles(window()));
        shoot(QStringLiteral("mapButton"), item(QStringLiteral("mapAttributionBadge")));
        shoot(QStringLiteral("mapRoundButton"), item(QStringLiteral("locateButton")));
        shoot(QStringLiteral("modeButton"), item(QStringLiteral("modeButton")));

        // The settings: a text button and a switch.
        QVERIFY(m_driver.click(QStringLiteral("navTab3")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("favoritesSettings")));
        QVERIFY(m_driver.click(QStringLiteral("favoritesSettings")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("addPinButton")));
        QVERIFY(m_driver.waitSettled());
        shoot(QStringLiteral("textButton"), item(QStringLiteral("addPinButton")));
        shoot(QStringLiteral("switch"), item(QStringLiteral("liveActivitySwitch")));
    }

    // A run of this program on `display`, in `renderer`'s way, writing to `folder`.
    static bool run(const XDisplay& display, const QStringList& environment, const QString& look,
                    const QString& folder, QString* output) {
        QProcess child;
        QProcessEnvironment env = childEnvironment(display.environment(),
                                                   {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_SCALE_FACTOR",
                                                    "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING"},
                                                   environment);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KOLVANE_HIGHLIGHT_SHOTS"), folder);
        env.insert(QStringLiteral("KOLVANE_HIGHLIGHT_LOOK"), look);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("shootControls")});
        const bool done = child.waitForFinished(240'000);
        *output = QString::fromLocal8Bit(child.readAll());
        return done && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    static std::optional<Shot> read(const QString& folder, const QString& name) {
        Shot shot;
        for (const QString& state : kStates) {
            QImage image(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(name, state)));
            if (image.isNull()) return std::nullopt;
            shot.states.append(image.convertToFormat(QImage::Format_RGB32));
        }
        return shot;
    }

    // Empty when the software renderer's change from rest to `state` matches OpenGL's; else how not.
    static QString compare(const Shot& software, const Shot& opengl, int state, qreal ratio) {
        const QImage& sr = software.states[0];
        const QImage& ss = software.states[state];
        const QImage& gr = opengl.states[0];
        const QImage& gs = opengl.states[state];
        if (sr.size() != gr.size()) return QStringLiteral("the shots differ in size");
        int both = 0, either = 0, onlyOne = 0;
        double sumSoftware[3] = {0, 0, 0}, sumOpenGl[3] = {0, 0, 0};
        // A pixel changed in one renderer and not the other counts only away from the edges of
        // what the other changed: anti-aliasing there differs by a pixel or two.
        const int band = qCeil(1.5 * ratio);
        const auto changedNear = [&](const QImage& rest, const QImage& lit, int x, int y) {
            for (int dy = -band; dy <= band; ++dy)
                for (int dx = -band; dx <= band; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < rest.width() && py < rest.height() &&
                        channelDelta(rest.pixel(px, py), lit.pixel(px, py)) > kChanged)
                        return true;
                }
            return false;
        };
        for (int y = 0; y < sr.height(); ++y)
            for (int x = 0; x < sr.width(); ++x) {
                const bool s = channelDelta(sr.pixel(x, y), ss.pixel(x, y)) > kChanged;
                const bool g = channelDelta(gr.pixel(x, y), gs.pixel(x, y)) > kChanged;
                if (!s && !g) continue;
                ++either;
                if (s && g) {
                    ++both;
                    const QRgb a = sr.pixel(x, y), b = ss.pixel(x, y), c = gr.pixel(x, y), d = gs.pixel(x, y);
                    sumSoftware[0] += qRed(b) - qRed(a);
                    sumSoftware[1] += qGreen(b) - qGreen(a);
                    sumSoftware[2] += qBlue(b) - qBlue(a);
                    sumOpenGl[0] += qRed(d) - qRed(c);
                    sumOpenGl[1] += qGreen(d) - qGreen(c);
                    sumOpenGl[2] += qBlue(d) - qBlue(c);
                } else if (s ? !changedNear(gr, gs, x, y) : !changedNear(sr, ss, x, y)) {
                    ++onlyOne;
                }
            }
        if (either == 0) return state == 1 ? QString() : QStringLiteral("neither changed");
        if (onlyOne > either / 50)
            return QStringLiteral("%1 of %2 changed pixels changed in one renderer only").arg(onlyOne).arg(either);
        for (int c = 0; c < 3; ++c) {
            const double delta = std::abs(sumSoftware[c] - sumOpenGl[c]) / std::max(1, both);
            if (delta > 3) return QStringLiteral("changed by %1 more in one renderer (channel %2)").arg(delta).arg(c);
        }
        return {};
    }

    // The shots of both renderers side by side: a row each, at rest, hovered, held, left.
    static void keep(const QString& scale, const QString& name, const Shot& software, const Shot& opengl) {
        const QSize cell = software.states[0].size();
        QImage sheet(cell.width() * 4 + 3 * 4, cell.height() * 2 + 4, QImage::Format_RGB32);
        sheet.fill(Qt::magenta);
        QPainter painter(&sheet);
        for (int s = 0; s < 4; ++s) {
            painter.drawImage(s * (cell.width() + 4), 0, software.states[s]);
            painter.drawImage(s * (cell.width() + 4), cell.height() + 4, opengl.states[s]);
        }
        painter.end();
        sheet.save(QDir(Screens::screenshotDir()).filePath(QStringLiteral("highlights_%1_%2.png").arg(scale, name)));
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        if (shotsFolder().isEmpty()) return;
        QVERIFY(m_tiles.start());
        QVERIFY(m_tiles.begin());
        // The tips wait longer than a run: none shows over a control's neighbours.
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(600'000);
    }
    void cleanupTestCase() {
        m_driver.stop();
        if (!shotsFolder().isEmpty()) m_tiles.end();
    }

    // The run of one renderer at one scale, as its own process (below).
    void shootControls() {
        if (shotsFolder().isEmpty()) QSKIP("a run of the comparison below");
        const QString wanted = qEnvironmentVariable("KOLVANE_HIGHLIGHT_RENDERER");
        shootAll(qEnvironmentVariable("KOLVANE_HIGHLIGHT_LOOK"));
        if (QTest::currentTestFailed()) return;
        const auto api = window()->rendererInterface()->graphicsApi();
        QCOMPARE(api == QSGRendererInterface::Software ? QStringLiteral("software") : QStringLiteral("opengl"), wanted);
    }

    void softwareDrawsAsOpenGl_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("resources");
        QTest::addColumn<QString>("look");
        QTest::newRow("1.25") << "1.25" << QStringList{"QT_SCALE_FACTOR=1.25"} << QByteArray() << "light en";
        QTest::newRow("1.5") << "1.5" << QStringList{"QT_SCALE_FACTOR=1.5"} << QByteArray() << "light de";
        QTest::newRow("2") << "2" << QStringList{"QT_SCALE_FACTOR=2"} << QByteArray() << "dark en";
        QTest::newRow("Xft.dpi 144") << "xft144" << QStringList{} << QByteArray("Xft.dpi:\t144\n") << "dark de";
    }
    void softwareDrawsAsOpenGl() {
        if (!shotsFolder().isEmpty()) QSKIP("inside a run");
        QFETCH(QString, scale);
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, resources);
        QFETCH(QString, look);
        // Room for the window at twice its size, on servers of their own; both runs at once.
        XDisplay softwareDisplay(QStringLiteral("2000x2000"));
        XDisplay openGlDisplay(QStringLiteral("2000x2000"));
        QVERIFY2(softwareDisplay.start() && openGlDisplay.start(), "Xvfb did not start");
        if (!resources.isEmpty()) QVERIFY(softwareDisplay.setResources(resources) && openGlDisplay.setResources(resources));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString softwareFolder = folder.filePath(QStringLiteral("software"));
        const QString openGlFolder = folder.filePath(QStringLiteral("opengl"));
        QVERIFY(QDir().mkpath(softwareFolder) && QDir().mkpath(openGlFolder));
        QString softwareOut, openGlOut;
        bool softwareDone = false, openGlDone = false;
        std::thread other([&] {
            openGlDone = run(openGlDisplay, environment + QStringList{"QSG_RHI_BACKEND=opengl", "KOLVANE_HIGHLIGHT_RENDERER=opengl"},
                             look, openGlFolder, &openGlOut);
        });
        softwareDone = run(softwareDisplay, environment + QStringList{"QT_QUICK_BACKEND=software", "KOLVANE_HIGHLIGHT_RENDERER=software"},
                           look, softwareFolder, &softwareOut);
        other.join();
        QVERIFY2(softwareDone, qPrintable(QStringLiteral("the software renderer's run failed:\n") + softwareOut));
        QVERIFY2(openGlDone, qPrintable(QStringLiteral("OpenGL's run failed:\n") + openGlOut));

        const qreal ratio = scale == QLatin1String("xft144") ? 1.5 : scale.toDouble();
        QStringList faults;
        const QString restShots = QStringLiteral("_rest.png");
        const QStringList names = QDir(softwareFolder).entryList({QLatin1Char('*') + restShots}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 12);
        for (QString name : names) {
            name.chop(restShots.size());
            const std::optional<Shot> software = read(softwareFolder, name);
            const std::optional<Shot> opengl = read(openGlFolder, name);
            QVERIFY2(software && opengl, qPrintable(name + QStringLiteral(": shots missing")));
            QCOMPARE(software->states[0].size(), opengl->states[0].size());
            keep(scale, name, *software, *opengl);
            for (int state : {1, 2})
                if (const QString fault = compare(*software, *opengl, state, ratio); !fault.isEmpty())
                    faults << QStringLiteral("%1 %2: %3").arg(name, kStates[state], fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestHighlights)
#include "test_highlights.moc"
