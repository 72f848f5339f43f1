#pragma once
// A window at rest draws nothing: what it draws over a stretch of real time, what keeps
// it drawing (every looping phase that ticks, every running QML animation, every turning
// spinner), and the process's CPU time, for the screen tests and the benchmarks.

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace AtRest {

// Frames the window swaps over `realMs` of real time (the events of that time processed, the
// process otherwise asleep).
int framesOver(QQuickWindow* window, int realMs);

struct Runner {
    QString what;  // "LoopPhase", the animation's, spinner's or progress bar's class
    QString path;  // the object names of its item and the items above it
    bool seen = false;  // its item can be seen (OnScreen)
    // Measured here: some of its item lies within every scrolling view above it and within
    // the window.
    bool inView = false;
};
// Everything in the window (its pages, tabs and popups, hidden ones too) that asks for frames:
// a looping phase that ticks, a running animation, a turning spinner, a progress bar that
// runs without a value.
QList<Runner> runners(QQuickWindow* window);
// The runners whose item cannot be seen (by OnScreen, or lying outside a view above it or
// outside the window), one line each; empty when the window keeps the rule.
QStringList hiddenRunners(QQuickWindow* window);
// What is asked to run and would be seen but for where it lies: the looping phases that are
// running, and the progress bars without a value, whose items are visible but out of view
// (below the fold of a list, in its cache, outside the window), one line each.
QStringList heldOutOfView(QQuickWindow* window);
// All runners, one line each, for a failure message.
QString describe(const QList<Runner>& runners);

// CPU seconds the process has used so far, all its threads together.
double cpuSeconds();

}  // namespace AtRest
