// The bare distance pass of the nearby benchmarks in a process of its own that links neither
// Qt nor the module, so nothing has touched the vector registers' upper halves: the floor of
// this machine for that pass. Reads "<count> <toLat> <toLon> <passes>" and then count
// "<lat> <lon>" pairs from standard input; prints the median thread CPU time of one pass in
// nanoseconds.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "utils/geo.h"

static double threadNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

int main() {
    long count = 0, passes = 0;
    double toLat = 0, toLon = 0;
    if (std::scanf("%ld %lf %lf %ld", &count, &toLat, &toLon, &passes) != 4 || count <= 0 || passes <= 0) return 1;
    std::vector<LatLon> points(static_cast<size_t>(count));
    for (LatLon& p : points)
        if (std::scanf("%lf %lf", &p.lat, &p.lon) != 2) return 1;
    std::vector<double> times;
    times.reserve(size_t(passes));
    volatile double sink = 0;
    for (long i = 0; i < passes; ++i) {
        const double t0 = threadNs();
        double sum = 0;
        for (const LatLon& p : points) sum += haversine(p.lat, p.lon, toLat, toLon);
        const double t1 = threadNs();
        sink = sink + sum;
        times.push_back(t1 - t0);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}
