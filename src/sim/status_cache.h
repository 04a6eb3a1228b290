// The status port's value between two changes, as the inline body of a port
// read (src/hw/sim/pc_hw_inline.h) sees it: a poll of the status port is a
// compare, a decrement and a load, with no call, while the value holds.
//
// The machine hands out a number of reads instead of a time until which the
// value holds: each read costs the same io_ps, so the n-th read from now
// happens n * io_ps later, and the machine's clock is the time of the last
// hand-out plus the reads taken since, times io_ps (Machine::sync_clock).
#pragma once

#include <cstdint>

namespace sim {

struct StatusCache {
  // Reads of port that still give value. It goes below 0 only in the read
  // that finds it at 0, which then asks the machine (Machine::in_slow).
  int64_t reads_left = 0;
  uint16_t port = 0;
  uint8_t value = 0;
};

// The cache of the machine attached for the run: a global object, so that a
// cached read needs no pointer. With none attached it gives no read, and
// every read takes the slow path.
extern StatusCache attached_status;

// A machine's cache, in the machine or, while it is attached, moved to
// attached_status. A copy of a machine gets a cache of its own.
class StatusCacheSlot {
 public:
  StatusCacheSlot() = default;
  StatusCacheSlot(const StatusCacheSlot& other) : own_(*other.cache_) {}
  StatusCacheSlot& operator=(const StatusCacheSlot& other) {
    *cache_ = *other.cache_;
    return *this;
  }
  StatusCache* operator->() const { return cache_; }
  StatusCache& operator*() const { return *cache_; }
  // Moves the cache to *place, or back into the machine with nullptr; the
  // place it leaves then gives no read.
  void move_to(StatusCache* place) {
    if (place == nullptr) place = &own_;
    *place = *cache_;
    *cache_ = StatusCache{};
    cache_ = place;
  }

 private:
  StatusCache own_;
  StatusCache* cache_ = &own_;
};

// One read of the status port from the cache; false when the machine must
// answer.
inline bool cached_status_read(StatusCache& cache, uint16_t port, uint8_t* value) {
  if (port != cache.port || --cache.reads_left < 0) return false;
  *value = cache.value;
  return true;
}

}  // namespace sim
