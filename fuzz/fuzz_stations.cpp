// The station file, and the look-ups a repository built from it answers.
#include "data/station_repository.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    const auto json = Fuzz::object(data, size);
    if (!json) return 0;
    Fuzz::guarded([&] {
        // A documented failure in assemble() leaves the lambda, so the look-ups run only on a
        // repository that was built.
        const auto repository = StationRepository::assemble(*json, std::nullopt, nullptr);
        (void)repository->search(QStringLiteral("prater"));
        (void)repository->search(QStringLiteral("u"));
        (void)repository->searchLines(QStringLiteral("1"));
        (void)repository->nearby(10, 48.2, 16.37);
        // These names come from the repository itself, so terminals() is asked about lines it
        // knows.
        for (const QString& line : repository->lineNames()) (void)repository->terminals(line);
    });
    return 0;
}
