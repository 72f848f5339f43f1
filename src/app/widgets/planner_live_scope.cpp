/*
 * Keeps watch() and unwatch() calls on the planner controller in pairs. Activity, completion and
 * destruction all lead here, and m_watching records whether this scope still owes an unwatch().
 */
#include "widgets/planner_live_scope.h"

#include "app_scope.h"

PlannerLiveScope::PlannerLiveScope(QQuickItem* parent) : QQuickItem(parent) {}

PlannerLiveScope::~PlannerLiveScope() {
    if (m_watching && m_controller) m_controller->unwatch();
}

void PlannerLiveScope::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    emit activeChanged();
    // Before completion only the wish is stored; componentComplete() then acts on it once.
    if (isComponentComplete()) sync();
}

void PlannerLiveScope::componentComplete() {
    QQuickItem::componentComplete();
    sync();
}

PlannerController* PlannerLiveScope::controller() {
    if (!m_controller) {
        if (AppScope* scope = AppScope::current())
            m_controller = qobject_cast<PlannerController*>(scope->lookup(QStringLiteral("PlannerController")));
    }
    return m_controller;
}

void PlannerLiveScope::sync() {
    if (m_active && !m_watching) {
        if (PlannerController* c = controller()) {
            c->watch();
            // Set only once a controller was found, so without one a later activation tries again.
            m_watching = true;
        }
    } else if (!m_active && m_watching) {
        if (m_controller) m_controller->unwatch();
        m_watching = false;
    }
}
