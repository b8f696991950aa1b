// DCN 3.1 VStartup adjustment: the margin the largest VStartup gives and
// where it is added, the next frame's earliest start line and whether
// VReady falls at or after VSync, in progressive and interlaced timing.
#include "tests/dml3x_perf/perf_rig.h"

namespace perfvstartup {

// 1080p60 (2200 x 1125, front porch 4 lines, line time 14.81 us); VStartup
// 30 of at most 40 lines; set-up time 10 us; no writeback delay.
std::unique_ptr<orv::display_mode_lib> one_plane() {
  auto lib = perfrig::lib_with_planes(1, 148.5);
  lib->project = orv::DML_PROJECT_DCN31;
  orv::dml_vba_vars& v = lib->vba;
  v.VTotal[0] = 1125;
  v.VActive[0] = 1080;
  v.VFrontPorch[0] = 4;
  v.MaxVStartupLines[0] = 40;
  v.VStartup[0] = 30;
  v.TSetup[0] = 10;
  v.MinTTUVBlank[0] = 5;
  v.Tdmdl[0] = 2;
  v.Tdmdl_vm[0] = 1;
  return lib;
}

constexpr double kLineTime = 2200 / 148.5;

TEST(Dml31VStartup, margin_raises_the_times_and_dynamic_metadata_vm_only_with_both_flags) {
  const struct {
    bool dm, dm_vm;
    bool vm_grows;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    auto lib = one_plane();
    orv::dml_vba_vars& v = lib->vba;
    v.DynamicMetadataEnable[0] = c.dm;
    v.DynamicMetadataVMEnabled = c.dm_vm;
    orv::dml31_perf_vstartup_adjust(lib.get());
    const double margin = 10 * kLineTime;
    EXPECT_NEAR(v.MinTTUVBlank[0], 5 + margin, 1e-9);
    EXPECT_NEAR(v.Tdmdl[0], 2 + margin, 1e-9);
    EXPECT_NEAR(v.Tdmdl_vm[0], c.vm_grows ? 1 + margin : 1, 1e-9) << c.dm << c.dm_vm;
    EXPECT_EQ(v.VStartup[0], 40u);
  }
}

TEST(Dml31VStartup, vstartup_at_its_largest_keeps_the_times) {
  auto lib = one_plane();
  orv::dml_vba_vars& v = lib->vba;
  v.VStartup[0] = 40;
  orv::dml31_perf_vstartup_adjust(lib.get());
  EXPECT_EQ(v.MinTTUVBlank[0], 5);
  EXPECT_EQ(v.Tdmdl[0], 2);
  EXPECT_EQ(v.VStartup[0], 40u);
}

TEST(Dml31VStartup, next_start_line_and_vready_after_vsync) {
  // Progressive: next start = 1125 - 4 + 1 writeback line + floor(4 x 10 /
  // 14.81) / 4 = 1122.5 -> 1122; room = 1125 - 1080 - 4 - 40 = 1 line.
  // Interlaced (no progressive-to-interlace unit): VStartup 80, total
  // floor(1121 / 2) = 560, next start 557; room (1125 - 1000 - 4 - 80) / 2
  // -> 20 lines with 1000 active lines, negative with 1080.
  const struct {
    const char* what;
    bool interlace, ptoi;
    uint32_t vactive;
    double writeback_delay_us;
    double offsets_pix;  // VUpdate offset + width + VReady offset
    uint32_t expect_next_start, expect_vstartup;
    bool expect_after_vsync;
  } cases[] = {
      {"progressive, one line fits", false, false, 1080, 0, 2200, 1122, 40, true},
      {"progressive, past one line", false, false, 1080, 0, 2201, 1122, 40, false},
      {"progressive, writeback 3 lines", false, false, 1080, 2.5 * kLineTime, 0, 1124, 40, true},
      {"progressive, no room", false, false, 1100, 0, 0, 1122, 40, false},
      {"interlace, 20 lines", true, false, 1000, 0, 20 * 2200, 557, 80, true},
      {"interlace, past 20 lines", true, false, 1000, 0, 20 * 2200 + 1, 557, 80, false},
      {"interlace, negative room", true, false, 1080, 0, 0, 557, 80, false},
      {"interlace through the OPP unit", true, true, 1080, 0, 2200, 1122, 40, true},
  };
  for (const auto& c : cases) {
    auto lib = one_plane();
    orv::dml_vba_vars& v = lib->vba;
    v.Interlace[0] = c.interlace;
    v.ProgressiveToInterlaceUnitInOPP = c.ptoi;
    v.VActive[0] = c.vactive;
    v.WritebackDelay[v.VoltageLevel][0] = c.writeback_delay_us;
    v.VUpdateOffsetPix[0] = static_cast<uint32_t>(c.offsets_pix) / 2;
    v.VUpdateWidthPix[0] = c.offsets_pix - v.VUpdateOffsetPix[0] - 1;
    v.VReadyOffsetPix[0] = 1;
    orv::dml31_perf_vstartup_adjust(lib.get());
    EXPECT_EQ(v.MIN_DST_Y_NEXT_START[0], c.expect_next_start) << c.what;
    EXPECT_EQ(v.VStartup[0], c.expect_vstartup) << c.what;
    EXPECT_EQ(v.VREADY_AT_OR_AFTER_VSYNC[0], c.expect_after_vsync) << c.what;
  }
}

TEST(Dml31VStartup, level_past_the_states_and_inactive_planes) {
  auto lib = one_plane();
  orv::dml_vba_vars& v = lib->vba;
  // No state supported the configuration: the last state's writeback delay
  // (2.5 lines, so 3 lines) is the one read.
  v.VoltageLevel = orv::DML_MAX_STATES;
  v.WritebackDelay[orv::DML_MAX_STATES - 1][0] = 2.5 * kLineTime;
  v.MaxVStartupLines[1] = 40;
  v.VStartup[1] = 30;
  v.MinTTUVBlank[1] = 5;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  orv::dml31_perf_vstartup_adjust(lib.get());
  EXPECT_EQ(v.MIN_DST_Y_NEXT_START[0], 1124u);
  EXPECT_EQ(v.VStartup[1], 30u);
  EXPECT_EQ(v.MinTTUVBlank[1], 5);
}

}  // namespace perfvstartup
