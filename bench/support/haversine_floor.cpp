// The bare distance pass of the nearby benchmarks in a process of its own that links neither
// Qt nor the module, so nothing has touched the vector registers' upper halves: the floor of
// this machine for that pass. Reads "<count> <toLat> <toLon> <passes>" and then count
// "<lat> <lon>" pairs from standard input; prints the median time of one pass in nanoseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "utils/geo.h"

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
        const auto t0 = std::chrono::steady_clock::now();
        double sum = 0;
        for (const LatLon& p : points) sum += haversine(p.lat, p.lon, toLat, toLon);
        const auto t1 = std::chrono::steady_clock::now();
        sink = sink + sum;
        times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}
