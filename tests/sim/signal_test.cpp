// Custom signals given as text: what each item changes, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "probe.h"

namespace {

sim::Config with_signal(sim::Family family, const char* signal) {
  sim::Config config = config_of(family);
  config.signal = signal;
  return config;
}

}  // namespace

TEST(machine, a_custom_signal_sets_the_raster_it_describes) {
  const struct {
    const char* signal;
    double line_hz, field_hz;
    unsigned chars;
  } cases[] = {
      {"lines=449", 28322000.0 / 9 / 100, 28322000.0 / 9 / 100 / 449, 100},
      {"dot=25175000,char=8,lines=525", 25175000.0 / 8 / 100, 25175000.0 / 8 / 100 / 525, 100},
      {"halved,r0=0x2D", 28322000.0 / 2 / 9 / 50, 28322000.0 / 2 / 9 / 50 / 449, 50},
      {"rule=6845,r0=99", 28322000.0 / 9 / 100, 28322000.0 / 9 / 100 / 449, 100},
      {"rule=ega,r0=0x62,interlace", 28322000.0 / 9 / 100, 28322000.0 / 9 / 100 / 449.5, 100},
      {"dot=4000000000,char=1,r0=255,lines=4095", 4e9 / 260, 4e9 / 260 / 4095, 260},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const sim::Truth truth = sim::Machine(with_signal(sim::Family::vga, c.signal)).truth();
    EXPECT_DOUBLE_EQ(truth.line_hz, c.line_hz);
    EXPECT_DOUBLE_EQ(truth.field_hz, c.field_hz);
    EXPECT_EQ(truth.chars_per_line, c.chars);
  }
}

TEST(machine, a_custom_signal_chooses_the_status_port_and_its_polarities) {
  // Monochrome: CRTC and BIOS word at 0x3B4, bit 7 low during retrace.
  sim::Machine mono(with_signal(sim::Family::cga, "port=mono"));
  EXPECT_EQ(mono.bda_word(0x63), 0x3B4);
  EXPECT_EQ(mono.in(0x3DA), 0xFF);
  EXPECT_EQ(mono.in(0x3BA) & 0x80, 0x80);  // line 0: not in retrace
  mono.advance_ps(static_cast<uint64_t>(230 * 1e12 / mono.truth().line_hz));
  EXPECT_EQ(mono.in(0x3BA) & 0x80, 0x00);  // line 230 of the CGA's 224-239

  // Inverted line bit: 1 while the display is on (line 0, character 0).
  EXPECT_EQ(sim::Machine(with_signal(sim::Family::cga, "line=low")).in(0x3DA) & 0x01, 0x01);
  EXPECT_EQ(sim::Machine(with_signal(sim::Family::cga, "")).in(0x3DA) & 0x01, 0x00);
  // Frame bit high outside retrace, or never changing.
  EXPECT_EQ(sim::Machine(with_signal(sim::Family::cga, "frame=low")).in(0x3DA) & 0x08, 0x08);
  sim::Machine none(with_signal(sim::Family::cga, "frame=none,vretrace=0-16"));
  EXPECT_EQ(none.in(0x3DA) & 0x08, 0x00);
  // Bit 0 following horizontal retrace on the colour port: low at character 0.
  sim::Machine retrace(with_signal(sim::Family::cga, "linebit=hretrace,hretrace=0-10"));
  EXPECT_EQ(retrace.in(0x3DA) & 0x01, 0x01);
}

TEST(machine, a_custom_signal_that_cannot_be_is_refused) {
  for (const char* bad : {
           "bogus=1", "dot", "dot=x", "dot=0", "dot=4000000001", "char=0", "char=65", "r0=256", "r0=-1",
           "rule=mc6845", "lines=1", "lines=4096", "interlace=2", "halved=yes", "port=tv", "line=up",
           "frame=sometimes", "linebit=vretrace", "hblank=5", "hblank=10-5", "hblank=101-end", "hblank=50-101",
           "hretrace=x-9", "vblank=400-450", "vretrace=4-end", "vretrace=0-0", "r0=0x", "lines=449x",
       }) {
    EXPECT_THROW(sim::Machine(with_signal(sim::Family::vga, bad)), std::invalid_argument) << bad;
  }
}
