#pragma once

#include <cstdint>
#include <vector>

// Delays in buckets of 10 microseconds up to one second (longer ones share
// the last bucket, and the maximum is kept exactly), so that millions of
// receipts cost a fixed amount of memory.
class DelayHistogram {
public:
    DelayHistogram();

    void add(std::int64_t ns);
    void merge(const DelayHistogram& other);

    std::uint64_t count() const { return total; }

    // The upper edge of the bucket that holds the given fraction of delays, in ms.
    double percentileMs(double fraction) const;
    double maxMs() const;

private:
    static constexpr std::int64_t BUCKET_NS = 10'000;
    static constexpr std::size_t BUCKETS = 100'000;

    std::vector<std::uint64_t> buckets;
    std::uint64_t total = 0;
    std::int64_t maxNs = 0;
};
