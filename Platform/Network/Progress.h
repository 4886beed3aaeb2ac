#pragma once

#include <atomic>
#include <cstdint>

namespace net {

// Progress of one transfer, readable from any thread. The total is -1 while
// unknown.
class Progress {
public:
    std::int64_t totalUnitCount() const { return total_; }
    std::int64_t completedUnitCount() const { return completed_; }
    void setTotalUnitCount(std::int64_t total) { total_ = total; }
    void setCompletedUnitCount(std::int64_t completed) { completed_ = completed; }
    // completed / total, 0 while the total is unknown or zero.
    double fractionCompleted() const {
        auto total = total_.load();
        return total > 0 ? static_cast<double>(completed_.load()) / static_cast<double>(total) : 0.0;
    }

private:
    std::atomic<std::int64_t> total_{-1};
    std::atomic<std::int64_t> completed_{0};
};

} // namespace net
