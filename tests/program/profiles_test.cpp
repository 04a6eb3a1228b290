#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace sim {

// Names in test listings instead of the bytes of the value.
void PrintTo(const Profile& profile, std::ostream* os) {
  *os << family_name(profile.family) << " mode " << std::hex << int{profile.mode};
}
void PrintTo(Family family, std::ostream* os) { *os << family_name(family); }

}  // namespace sim

namespace {

bool has_vertical_retrace_bit(const sim::Profile& profile) {
  // An MDA has no vertical retrace bit at 0x3BA; neither has a VGA in a
  // monochrome mode, where 0x3BA answers as 0x3DA does.
  if (profile.family == sim::Family::mda) return false;
  if (profile.family != sim::Family::vga) return true;
  return sim::Machine(machine_config(profile.family, profile.mode)).bda_word(0x63) == 0x3D4;
}

// The result lines of one measured mode against the simulator's truth.
void expect_true_values(const std::string& out, const sim::Profile& profile) {
  SCOPED_TRACE(std::string(sim::family_name(profile.family)) + " mode " +
               std::to_string(profile.mode) + "\n" + out);
  EXPECT_LT(relative_error(value_of(out, "Horizontal frequency"), profile.line_hz), 2e-5);
  EXPECT_LT(relative_error(value_of(out, "Vertikal   frequency"), profile.frame_hz), 2e-5);
  EXPECT_LT(relative_error(value_of(out, "Object     frequency"), profile.char_hz), 1e-4);
  EXPECT_NE(out.find("Objects per line " + std::to_string(profile.chars) + ".\n"),
            std::string::npos);
  EXPECT_NE(out.find("Scan lines " + std::to_string(profile.lines) + " non interlaced.\n"),
            std::string::npos);
  // The whole timing as the BIOS programs the mode, after the geometry.
  EXPECT_NE(out.find(" non interlaced.\n" + sim::timing_line(profile.timing)), std::string::npos);
}

const sim::Profile* find_profile(sim::Family family, int mode) {
  for (const sim::Profile& profile : sim::profiles()) {
    if (profile.family == family && profile.mode == mode) return &profile;
  }
  return nullptr;
}

std::string profile_name(const testing::TestParamInfo<sim::Profile>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_mode_%02X", sim::family_name(info.param.family),
                info.param.mode);
  return name;
}

class every_profile : public testing::TestWithParam<sim::Profile> {};

}  // namespace

TEST_P(every_profile, auto_run_gives_the_true_values_and_leaves_registers_0_and_11_as_found) {
  const sim::Profile& profile = GetParam();
  const uint8_t retrace_end = sim::Machine(machine_config(profile.family, profile.mode)).crtc_register(0x11);
  ProgramRun run = run_program(machine_config(profile.family, profile.mode), {"auto"});
  if (has_vertical_retrace_bit(profile)) {
    EXPECT_EQ(run.status, 0) << run.output.err;
    expect_true_values(run.output.out, profile);
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.out, "");
    EXPECT_NE(run.output.err.find("RASTIMER: status port 3BAh bit 7 (vertical retrace) did not "
                                  "change; run ended.\n"),
              std::string::npos)
        << run.output.err;
  }
  EXPECT_EQ(run.machine->crtc_register(0x00), profile.r0);
  EXPECT_EQ(run.machine->crtc_register(0x11), retrace_end);
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
  EXPECT_TRUE(run.machine->interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(simulated_pc, every_profile, testing::ValuesIn(sim::profiles()),
                         profile_name);

class every_family : public testing::TestWithParam<sim::Family> {};

TEST_P(every_family, sweep_of_all_modes_measures_each_as_alone) {
  sim::Family family = GetParam();
  ProgramRun run = run_program(machine_config(family), {"0", "14"});

  // Split standard output at the Videomode lines.
  std::vector<std::pair<int, std::string>> measured;
  for (const std::string& line : lines_of(run.output.out)) {
    if (line.rfind("Videomode ", 0) == 0) {
      measured.push_back({std::stoi(line.substr(10), nullptr, 16), ""});
    } else {
      ASSERT_FALSE(measured.empty()) << line;
      measured.back().second += line;
    }
  }
  bool all_measurable = true;
  size_t supported = 0;
  for (const sim::Profile& profile : sim::profiles()) supported += profile.family == family;
  EXPECT_EQ(measured.size(), supported);
  for (const auto& [mode, out] : measured) {
    const sim::Profile* profile = find_profile(family, mode);
    ASSERT_NE(profile, nullptr) << mode;
    if (has_vertical_retrace_bit(*profile)) {
      expect_true_values(out, *profile);
    } else {
      EXPECT_EQ(out, "") << mode;
      all_measurable = false;
    }
  }
  EXPECT_EQ(run.status, all_measurable ? 0 : 2);
  EXPECT_EQ(run.machine->video_mode(), sim::mode_supported(family, 3) ? 3 : 7);
}

INSTANTIATE_TEST_SUITE_P(simulated_pc, every_family,
                         testing::ValuesIn(sim::ALL_FAMILIES),
                         [](const testing::TestParamInfo<sim::Family>& family) {
                           return std::string(sim::family_name(family.param));
                         });
