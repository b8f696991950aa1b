// HDMI audio clock regeneration values and the scanline pitch rule.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "sim/machine.h"
#include "include/kernel/init.h"
#include "tests/support/test_machine.h"

namespace dce_acr_test {
namespace {

// 128 fs CTS = f 1000 N, exactly.
bool exact(uint32_t clock_khz, int n, int cts, int fs) {
  // The products need 64 bits; at 600000 kHz they pass 10^12. An example from the 74250 kHz row at
  // 44.1 kHz: 128 x 44100 x 82500 and 74250000 x 6272 are both 465696000000.
  return 128ull * uint64_t(fs) * uint64_t(cts) == uint64_t(clock_khz) * 1000ull * uint64_t(n);
}

}  // namespace

TEST(Acr, table_rows_are_returned_as_they_stand_and_satisfy_the_relation) {
  orvtest::Machine m;
  m.run_kernel([] {
    ASSERT_EQ(orv::runtime_init(""), 0);
    const uint32_t clocks[] = {25175, 25200, 27000, 27027, 54000, 54054, 74176, 74250, 148352, 148500};
    for (uint32_t c : clocks) {
      // The word struct is required, because the function of the same name hides the type.
      const struct orv::zeduve_afmt_acr a = orv::zeduve_afmt_acr(c);
      EXPECT_EQ(a.clock, c);
      EXPECT_EQ(a.n_32khz, 4096) << c;
      EXPECT_EQ(a.n_48khz, 6144) << c;
      // With N = 128 fs / 1000, which is 4096 at 32 kHz and 6144 at 48 kHz, the relation reduces
      // to CTS equal to the clock in kHz.
      EXPECT_EQ(a.cts_32khz, int(c)) << c;
      EXPECT_EQ(a.cts_48khz, int(c)) << c;
      EXPECT_TRUE(exact(c, a.n_32khz, a.cts_32khz, 32000)) << c;
      EXPECT_TRUE(exact(c, a.n_48khz, a.cts_48khz, 48000)) << c;
      // The 1000/1001 clocks are nominal: their 44.1 kHz pairs are within one
      // part in a thousand of the relation.
      const double ratio = double(128 * 44100) * a.cts_44_1khz / (double(c) * 1000 * a.n_44_1khz);
      EXPECT_NEAR(ratio, 1.0, 1e-3) << c;
    }
    const struct orv::zeduve_afmt_acr r = orv::zeduve_afmt_acr(74250);
    EXPECT_EQ(r.n_44_1khz, 6272);
    EXPECT_EQ(r.cts_44_1khz, 82500);
  });
}

TEST(Acr, computed_pairs_satisfy_the_relation_and_warn_outside_the_n_range) {
  orvtest::Machine m;
  m.run_kernel([] {
    ASSERT_EQ(orv::runtime_init(""), 0);
    int cts = 0, n = 0;
    orv::zeduve_afmt_calc_cts(25000, &cts, &n, 32000);
    EXPECT_EQ(n, 4096);
    EXPECT_EQ(cts, 25000);
    const uint32_t clocks[] = {1000, 13500, 25000, 25001, 33333, 65000, 108000, 162000, 297000, 594000, 600000};
    for (uint32_t c : clocks) {
      for (int fs : {32000, 44100, 48000}) {
        // Taken before the call, so that just the lines it adds are searched for warnings.
        const size_t large = sim::Machine::current()->board_lines().size();
        orv::zeduve_afmt_calc_cts(c, &cts, &n, fs);
        EXPECT_TRUE(exact(c, n, cts, fs)) << c << " " << fs;
        EXPECT_GE(n, 128 * fs / 1000) << "at least the ideal N";
        // At 48 kHz the limits are 4096 and 20480 around the ideal 6144. A pair outside them must
        // still be exact, but it prints one warning.
        const bool in_range = n >= 128 * fs / 1500 && n <= 128 * fs / 300;
        size_t warnings = 0;
        const auto lines = sim::Machine::current()->board_lines();
        for (size_t i = large; i < lines.size(); i++)
          warnings += lines[i].find("Calculated ACR N value is too") != std::string::npos;
        EXPECT_EQ(warnings, in_range ? 0u : 1u) << c << " " << fs << " N " << n;
      }
      const struct orv::zeduve_afmt_acr a = orv::zeduve_afmt_acr(c);
      EXPECT_EQ(a.clock, c);
      EXPECT_TRUE(exact(c, a.n_44_1khz, a.cts_44_1khz, 44100));
    }
  });
}

// The width is rounded up to 256 pixels at one byte per pixel, 128 at two and 64 at three or four,
// then multiplied by the bytes: 1025 at two bytes becomes 1152 pixels, or 2304 bytes. Five bytes
// get no rounding, and a width of 0 stays 0.
TEST(Pitch, scanline_pitch_rounds_to_the_bytes_per_pixel_mask) {
  struct Case {
    int width, cpp, pitch;
  };
  const Case cases[] = {{1000, 2, 2048}, {1000, 5, 5000}, {1000, 1, 1024}, {1000, 3, 3072}, {1000, 4, 4096},
                        {1024, 4, 4096}, {1, 4, 256},     {1, 1, 256},     {0, 4, 0},       {1025, 2, 2304}};
  for (const Case& c : cases) EXPECT_EQ(orv::zeduve_align_pitch(nullptr, c.width, c.cpp, true), c.pitch) << c.width << "x" << c.cpp;
}

}  // namespace dce_acr_test
