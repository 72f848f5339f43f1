#pragma once
// Waiting in real time for something the event loop brings about (replies of the fake server).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>

// Processes events until `pred` holds; false after `realMs` of real time.
inline bool waitFor(const std::function<bool()>& pred, int realMs = 5000) {
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    while (!pred()) {
        if (t.elapsed() > realMs) return false;
        QTest::qWait(2);
    }
    return true;
}
