/*
 * Counts delays into fixed-width buckets and answers percentiles from running bucket counts. add
 * and merge keep the bucket counts, the total and the exact maximum in step, and percentileMs
 * walks the buckets from the lowest until enough delays are covered.
 */
#include "delay_histogram.h"

#include <algorithm>
#include <cmath>

#include "shared/monotonic_clock.h"

DelayHistogram::DelayHistogram() : buckets(BUCKETS, 0) {}

void DelayHistogram::add(std::int64_t ns)
{
    const std::int64_t clamped = std::max<std::int64_t>(ns, 0);
    // Negative delays count as zero. With BUCKET_NS of 10000, a delay of 25000 ns lands in bucket
    // 2, and anything from 999990000 ns up lands in the last bucket.
    const auto bucket = std::min<std::size_t>(static_cast<std::size_t>(clamped / BUCKET_NS), BUCKETS - 1);
    ++buckets[bucket];
    ++total;
    maxNs = std::max(maxNs, clamped);
}

void DelayHistogram::merge(const DelayHistogram& other)
{
    for (std::size_t i = 0; i < BUCKETS; ++i) {
        buckets[i] += other.buckets[i];
    }
    total += other.total;
    maxNs = std::max(maxNs, other.maxNs);
}

double DelayHistogram::percentileMs(double fraction) const
{
    if (total == 0) {
        return 0.0;
    }
    // For 0.99 of 250 delays, ceil(247.5) gives 248, so the first bucket whose running count
    // reaches 248 is chosen.
    const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(total)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < BUCKETS; ++i) {
        seen += buckets[i];
        if (seen >= wanted) {
            const double edgeMs = static_cast<double>((static_cast<std::int64_t>(i) + 1) * BUCKET_NS) / NS_PER_MS;
            // The edge is capped by the exact maximum: a single delay of 3000 ns reports 0.003 ms
            // rather than the bucket edge of 0.01 ms.
            return std::min(edgeMs, maxMs());
        }
    }
    return maxMs();
}

double DelayHistogram::maxMs() const
{
    return static_cast<double>(maxNs) / NS_PER_MS;
}
