// Journey-planner answers: trips, departure monitor (and the run chosen from it), stop finder.
#include <QDateTime>

#include "api/efa_parse.h"
#include "fuzz_common.h"

// Each reader has its own guarded call, so a documented failure in one still lets the next read
// the same answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    const auto answer = Fuzz::object(data, size);
    if (!answer) return 0;
    static const QDateTime at(QDate(2026, 3, 2), QTime(8, 0));
    Fuzz::guarded([&] { (void)EfaParse::trips(*answer); });
    Fuzz::guarded([&] { (void)EfaParse::departures(*answer); });
    Fuzz::guarded([&] { (void)EfaParse::journey(*answer, 60200001, QStringLiteral("13A"), at, QStringLiteral("Hauptbahnhof")); });
    Fuzz::guarded([&] {
        // The same hits later serve as both text and house results, so places() meets every hit in
        // both lists.
        const QList<QJsonObject> hits = EfaParse::points(*answer);
        for (const QJsonObject& hit : hits) (void)EfaParse::toPlace(hit);
        (void)EfaParse::places(hits, hits, EfaParse::parseAddress(QStringLiteral("Favoritenstraße 12, 1040 Wien")));
    });
    return 0;
}
