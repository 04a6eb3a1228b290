// The BIOS keyboard buffer filled from a script of keystrokes, the interrupt
// flag, and the script's text form.
#include <gtest/gtest.h>

#include "probe.h"

namespace {

sim::Config typing(std::vector<sim::KeyPress> keys) {
  sim::Config config;
  config.keys = std::move(keys);
  return config;
}

}  // namespace

TEST(bios_key_take, gives_the_keystrokes_in_the_order_typed) {
  sim::Machine m(typing({{1 * PS_PER_MS, 0x0231}, {2 * PS_PER_MS, 0x1E61}, {2 * PS_PER_MS, 0x011B}}));
  EXPECT_FALSE(m.bios_key_waiting());
  m.advance_ps(PS_PER_MS);
  EXPECT_TRUE(m.bios_key_waiting());
  EXPECT_TRUE(m.bios_key_waiting());  // a peek takes nothing
  EXPECT_EQ(m.keys_buffered(), 1u);
  EXPECT_EQ(m.bios_key_take(), 0x0231);
  EXPECT_FALSE(m.bios_key_waiting());
  m.advance_ps(PS_PER_MS);
  EXPECT_EQ(m.keys_buffered(), 2u);
  EXPECT_EQ(m.bios_key_take(), 0x1E61);
  EXPECT_EQ(m.bios_key_take(), 0x011B);
  EXPECT_THROW(m.bios_key_take(), sim::Fault);  // would wait for ever
}

TEST(bios_key_take, the_buffer_holds_15_keystrokes_and_drops_the_rest) {
  std::vector<sim::KeyPress> keys;
  for (uint16_t i = 0; i < 20; ++i) keys.push_back({PS_PER_MS + i, static_cast<uint16_t>(0x1000 + i)});
  keys.push_back({10 * PS_PER_MS, 0x2222});
  sim::Machine m(typing(keys));
  m.advance_ps(2 * PS_PER_MS);
  EXPECT_EQ(m.keys_buffered(), 15u);
  for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(m.bios_key_take(), 0x1000 + i);
  EXPECT_FALSE(m.bios_key_waiting());
  m.advance_ps(10 * PS_PER_MS);
  EXPECT_EQ(m.bios_key_take(), 0x2222);  // room again, so the next one is kept
}

TEST(interrupts_on, delivers_keystrokes_typed_while_interrupts_were_masked) {
  sim::Machine m(typing({{5 * PS_PER_MS, 0x1C0D}}));
  m.cli();
  EXPECT_FALSE(m.interrupts_enabled());
  m.advance_ps(10 * PS_PER_MS);
  EXPECT_EQ(m.keys_buffered(), 0u);
  m.sti();
  EXPECT_TRUE(m.interrupts_enabled());
  EXPECT_EQ(m.keys_buffered(), 1u);
  EXPECT_EQ(m.bios_key_take(), 0x1C0D);
}

TEST(interrupts_off, nested_or_unpaired_use_throws) {
  sim::Machine m(sim::Config{});
  EXPECT_THROW(m.sti(), sim::Fault);
  m.cli();
  EXPECT_THROW(m.cli(), sim::Fault);
  m.sti();
  EXPECT_THROW(m.sti(), sim::Fault);
}

TEST(parse_key_script, reads_times_and_keys) {
  const std::vector<sim::KeyPress> keys = sim::parse_key_script("40.5:8,41:4,41:esc,42.000000000001:1c0d,43:A,44:space,45::,46:comma");
  const std::vector<std::pair<uint64_t, uint16_t>> expected = {
      {40'500'000'000'000, 0x0938}, {41'000'000'000'000, 0x0534}, {41'000'000'000'000, 0x011B},
      {42'000'000'000'001, 0x1C0D}, {43'000'000'000'000, 0x1E41}, {44'000'000'000'000, 0x3920},
      {45'000'000'000'000, 0x273A}, {46'000'000'000'000, 0x332C},
  };
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].at_ps, expected[i].first) << i;
    EXPECT_EQ(keys[i].keystroke, expected[i].second) << i;
  }
  EXPECT_TRUE(sim::parse_key_script("").empty());
}

TEST(parse_key_script, refuses_what_it_cannot_read) {
  for (const char* bad : {"8", "x:8", "1:", "1:ab", "1:f1", "1:zz9z", "2:1,1:2", "1.0000000000001:1", "1:8,",
                          "-1:8", ":8", "1:\x01"}) {
    EXPECT_THROW(sim::parse_key_script(bad), std::invalid_argument) << bad;
  }
}

TEST(machine, refuses_a_key_script_out_of_time_order) {
  EXPECT_THROW(sim::Machine(typing({{2, 0x1000}, {1, 0x1000}})), std::invalid_argument);
}
