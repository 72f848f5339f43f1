// Realtime answers: monitor boards, traffic-info and news lists.
#include <QDateTime>

#include "api/realtime_parse.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    const auto answer = Fuzz::object(data, size);
    if (!answer) return 0;
    static const QDateTime now(QDate(2026, 12, 15), QTime(8, 0));
    // Ids of the recorded answers, plus ones that are never there.
    static const QList<int> ids{4939, 651, 784, 3435, 60201234, 0, -1, 4939};
    Fuzz::guarded([&] {
        for (const auto& [id, board] : RealtimeParse::monitors(*answer, ids, now)) {
            (void)id;
            for (const auto& line : board->lines) (void)line->departures.size();
        }
    });
    Fuzz::guarded([&] { (void)RealtimeParse::trafficInfos(*answer); });
    Fuzz::guarded([&] { (void)RealtimeParse::news(*answer); });
    return 0;
}
