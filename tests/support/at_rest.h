#pragma once
// A window at rest draws nothing: what it draws over a stretch of real time, what keeps
// it drawing (every looping phase that ticks, every running QML animation, every turning
// spinner), and the process's CPU time, for the screen tests and the benchmarks.

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace AtRest {

// Frames the window swaps over `realMs` of real time (the events of that time processed).
int framesOver(QQuickWindow* window, int realMs);

struct Runner {
    QString what;  // "LoopPhase", the animation's or spinner's class
    QString path;  // the object names of its item and the items above it
    bool seen = false;  // its item can be seen (OnScreen)
};
// Everything in the window (its pages, tabs and popups, hidden ones too) that asks for frames.
QList<Runner> runners(QQuickWindow* window);
// The runners whose item cannot be seen, one line each; empty when the window keeps the rule.
QStringList hiddenRunners(QQuickWindow* window);
// All runners, one line each, for a failure message.
QString describe(const QList<Runner>& runners);

// CPU seconds the process has used so far, all its threads together.
double cpuSeconds();

}  // namespace AtRest
