// The real place picker page on a page navigator, left without a choice in every way a user
// can (back or Escape pop it, the frame goes back to its first page, the window goes): whoever waits
// for the picker hears "nothing", and no waiting coroutine is left behind.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "app_qml.h"
#include "screens/route/place_search.h"
#include "screens/route/route_screen.h"
#include "task_outcome.h"
#include "wait.h"

namespace {

const QByteArray kFrame = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 700; visible: true
    StackView { id: navigator; objectName: "navigator"; anchors.fill: parent; initialItem: Item {} }
    // Back (the button and Escape) and back to the first page, as the frame does them.
    function back() { navigator.pop() }
    function home() { navigator.pop(null) }
}
)";

}  // namespace

class TestPlacePickerExit : public QObject {
    Q_OBJECT
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_navigator = nullptr;

    void openFrame() {
        QQmlComponent component(m_engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/Frame.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_navigator = m_window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        QVERIFY(m_navigator);
    }
    int depth() const { return m_navigator->property("depth").toInt(); }
    QQuickItem* picker() const {
        return m_navigator->property("currentItem").value<QQuickItem*>();
    }
    // Waits for the picker on top, its push transition done.
    bool pickerOpen() const {
        return waitFor([this] {
            return depth() == 2 && picker() && picker()->objectName() == QLatin1String("placeSearchPage") &&
                   !m_navigator->property("busy").toBool();
        });
    }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void init() {
        m_engine = std::make_unique<QQmlEngine>();
        kolvanePrepareEngine(m_engine.get());
        openFrame();
    }
    void cleanup() {
        m_window.reset();
        m_engine.reset();
    }

    void leftWithoutChoiceAnswersNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("back or Escape") << QStringLiteral("pop");
        QTest::newRow("back to the first page") << QStringLiteral("home");
        QTest::newRow("window closed") << QStringLiteral("window");
    }
    void leftWithoutChoiceAnswersNothing() {
        QFETCH(QString, how);
        // Many openings, as a user opening and leaving the picker all day: each one ends.
        for (int i = 0; i < 20; ++i) {
            if (!m_window) openFrame();
            auto out = TaskTest::start(PlaceSearchScreen::pick(m_navigator, QStringLiteral("Start")));
            QVERIFY(pickerOpen());
            QPointer<QQuickItem> page = picker();
            QVERIFY(!out->done);
            if (how == QLatin1String("pop")) QMetaObject::invokeMethod(m_window.get(), "back");
            else if (how == QLatin1String("home")) QMetaObject::invokeMethod(m_window.get(), "home");
            else m_window.reset();
            QVERIFY(waitFor([&] { return out->done && page.isNull(); }));
            QVERIFY(!out->value.value_or(std::optional<Place>()).has_value());
        }
    }

    // The picker answered and goes before the turn that hands the answer over (its window
    // closes, the application quits): the caller gets the answer as the picker goes, without
    // that turn, and no waiting frame is left behind.
    void answerReachesTheCallerAsThePickerGoes() {
        auto out = TaskTest::start(PlaceSearchScreen::pick(m_navigator, QStringLiteral("Start")));
        QVERIFY(pickerOpen());
        auto* model = picker()->property("model").value<PlaceSearchModel*>();
        QVERIFY(model);
        int current = -1;
        const QList<KeyedRow>& rows = model->rows()->rows();
        for (int row = 0; row < rows.size(); ++row)
            if (rows.at(row).values.value(QStringLiteral("kind")) == QLatin1String("current")) current = row;
        QVERIFY(current >= 0);
        model->choose(current);
        QVERIFY(model->done());
        QPointer<PlaceSearchModel> gone(model);
        m_window.reset();
        m_engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QVERIFY(out->done);
        QVERIFY(out->value && out->value->has_value());
        QVERIFY(**out->value == PlaceSearchModel::currentLocation());
    }

    // The route tab's own wait on the picker ends too, with the tab unchanged.
    void routeTabPickEnds() {
        RouteScreenModel model;
        model.setContext(m_navigator);
        auto out = TaskTest::start(model.pickPlace(false));
        QVERIFY(pickerOpen());
        QMetaObject::invokeMethod(m_window.get(), "back");
        QVERIFY(waitFor([&] { return out->done; }));
        QVERIFY(out->succeeded);
        QCOMPARE(depth(), 1);
    }
};

QTEST_MAIN(TestPlacePickerExit)
#include "test_place_picker_exit.moc"
