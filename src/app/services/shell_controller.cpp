/*
 * Holds the selected tab index within the valid range: a bad starting index becomes Route, a bad
 * request is ignored.
 */
#include "services/shell_controller.h"

namespace {
bool isTab(int index) {
    return index >= 0 && index < ShellController::kTabCount;
}
}  // namespace

ShellController::ShellController(int index, QObject* parent)
    : QObject(parent), m_index(isTab(index) ? index : Route) {}

void ShellController::go(int index) {
    if (!isTab(index) || index == m_index) return;
    m_index = index;
    emit indexChanged();
}
