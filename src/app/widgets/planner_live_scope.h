#pragma once
// The small item through which a screen watches the planner controller, so that the
// controller's live refresh runs while the screen is shown.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "services/planner_controller.h"

// Watches the planner controller while `active`: the live refresh runs as long as one
// scope is active. Its children are shown as they are.
class KOLVANE_APP_EXPORT PlannerLiveScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit PlannerLiveScope(QQuickItem* parent = nullptr);
    ~PlannerLiveScope() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    bool watching() const { return m_watching; }
    // The controller to watch instead of the scope's (tests).
    void setController(PlannerController* controller) { m_controller = controller; }

signals:
    void activeChanged();

protected:
    void componentComplete() override;

private:
    void sync();
    PlannerController* controller();

    bool m_active = false;
    bool m_watching = false;
    QPointer<PlannerController> m_controller;
};
