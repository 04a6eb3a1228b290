// A poll of the status port is answered from a cache while the status holds.
// Two machines run in lock step through the same accesses: one polls through
// the cache, the other steps its clock by nothing before each read, which
// empties the cache, so that each of its reads asks the raster afresh. Every
// read must give the same byte at the same picosecond, across register 0x00
// written every other line for eight fields (the line after a write is laid out
// anew), delayed writes and faults that start and end mid-frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/bios_modes.h"
#include "sim/machine.h"

namespace {

constexpr uint64_t PS_PER_MS = 1'000'000'000;

struct Pair {
  sim::Machine cached, fresh;
  uint16_t base;

  explicit Pair(const sim::Config& config) : cached(config), fresh(config) {
    base = cached.bda_word(0x63);
    fresh.bda_word(0x63);
  }
  void out(uint16_t port, uint8_t value) {
    cached.out(port, value);
    fresh.out(port, value);
  }
  void write_crtc(uint8_t index, uint8_t value) {
    out(base, index);
    out(static_cast<uint16_t>(base + 1), value);
  }
  // False at the first read that differs.
  bool poll(unsigned reads) {
    const uint16_t status = static_cast<uint16_t>(base + 6);
    for (unsigned i = 0; i < reads; ++i) {
      const uint8_t a = cached.in(status);
      fresh.advance_ps(0);
      const uint8_t b = fresh.in(status);
      if (a != b || cached.now_ps() != fresh.now_ps()) {
        ADD_FAILURE() << "read " << i << " at " << fresh.now_ps() << " ps: cached " << int{a} << ", fresh "
                      << int{b};
        return false;
      }
    }
    return true;
  }
};

TEST(status_cache, a_cached_poll_reads_what_a_fresh_read_gives) {
  struct Case {
    const char* name;
    uint64_t r0_delay_ps;
    sim::FaultWindow sim::Faults::*fault;
  };
  const sim::FaultWindow mid_frame{5 * PS_PER_MS, 12 * PS_PER_MS};
  const Case cases[] = {
      {"register 0x00 at once", 0, nullptr},
      {"register 0x00 5 ms late", 5 * PS_PER_MS, nullptr},
      {"line bit stuck mid-frame", 0, &sim::Faults::line_bit_stuck},
      {"frame bit stuck mid-frame", 0, &sim::Faults::frame_bit_stuck},
      {"status toggling mid-frame", 0, &sim::Faults::status_toggle},
  };
  for (sim::Family family : sim::ALL_FAMILIES) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sim::family_name(family)) + ", " + c.name);
      sim::Config config;
      config.family = family;
      config.r0_delay_ps = c.r0_delay_ps;
      if (c.fault != nullptr) config.faults = sim::only(c.fault, mid_frame);
      Pair pair(config);
      const sim::Truth truth = pair.cached.truth();
      const uint8_t r0 = pair.cached.bios_crtc_register(0x00);
      if (traits(family).protect_lock) {
        pair.write_crtc(0x11, static_cast<uint8_t>(pair.cached.crtc_register(0x11) & 0x7F));
      }
      // A write every other line, one read later in the line each time, so
      // that over eight fields the writes fall at every place of every line.
      const unsigned reads_between = static_cast<unsigned>(2e6 / truth.line_hz) + 1;
      const unsigned writes = static_cast<unsigned>(4 * truth.lines_per_field);
      bool same = true;
      for (unsigned write = 0; write < writes && same; ++write) {
        pair.write_crtc(0x00, write % 2 == 0 ? static_cast<uint8_t>(r0 - 14) : r0);
        same = pair.poll(reads_between);
      }
    }
  }
}

}  // namespace

namespace {

// The raster's own promise, to the picosecond: the status it gives at t
// holds up to the picosecond before the time it gives with it, which may lie
// in the next line where the status does not change at the line's end.
TEST(raster_status_at, the_status_holds_up_to_the_picosecond_before_its_valid_until) {
  for (const sim::BiosMode& mode : sim::bios_modes()) {
    SCOPED_TRACE(std::string(sim::family_name(mode.family)) + " mode " + std::to_string(mode.mode));
    sim::Raster walk;
    walk.start(mode.signal, 0);
    // Every change over a little more than one frame.
    const uint64_t frame_ps = static_cast<uint64_t>(2.1e12 / sim::line_hz(mode.signal) * mode.signal.lines);
    uint64_t t = 0;
    while (t < frame_ps) {
      uint64_t until = 0;
      const uint8_t status = walk.status_at(t, &until);
      ASSERT_GT(until, t);
      sim::Raster fresh;
      fresh.start(mode.signal, 0);
      uint64_t ignored = 0;
      ASSERT_EQ(fresh.status_at(until - 1, &ignored), status) << "at " << until - 1 << " ps";
      t = until;
    }
  }
}

}  // namespace
