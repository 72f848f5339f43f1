// The child of the preference crash test: loads the file, then writes preferences from step
// FIRST on for ever, printing each step once its write has completed.
// Usage: preference_writer FILE FIRST
#include <QCoreApplication>
#include <cstdio>

#include "preference_steps.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QCoreApplication app(argc, argv);
    PreferenceStore store(QString::fromLocal8Bit(argv[1]));
    if (!store.load()) return 3;
    for (qint64 step = QByteArray(argv[2]).toLongLong();; ++step) {
        if (!PreferenceSteps::apply(store, step)) return 4;
        std::printf("%lld\n", static_cast<long long>(step));
        std::fflush(stdout);
    }
}
