// Line buffers, DMIF buffers and watermarks of DCE 8 against a reference
// of the 20.12 fixed-point formulas written out here on their own: the
// formula functions over a grid of inputs, the line-buffer split at its
// boundaries, the watermark registers of both clock levels, saturation,
// the priority message, the DRAM channel codes, and the CRTCs without a
// clock or without heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "sim/gpu/display/dce_scanout.h"
#include "tests/dce/bandwidth_reference.h"
#include "tests/dce/dce_fixture.h"

namespace dce_bandwidth_test {
namespace {

namespace d = orv::regs::dce8;

using namespace dce_bw_ref;

// Checks the bandwidth code at two levels: pure functions against the reference, and register
// programming on a simulated board. The board tests give a CRTC a mode, set clocks and the channel
// map, call the driver, then read back registers, CRTC fields and console lines. Board state
// persists within a test, so flags, clocks and the debug mask are set before a call and message
// counts are taken as differences or running totals. Register numbers count 32-bit words, hence
// the factor 4 in each peek, poke and write hook.
TEST(DceBandwidth, formulas_match_the_reference_over_a_grid) {
  const u32 clocks[] = {25175, 65000, 148500, 297000, 594000};
  const u32 sclks[] = {30000, 800000, 1050000};
  const u32 yclks[] = {150000, 1000000, 1500000};   // above 1048575 kHz a 20.12 value wraps
  const u32 vscs[] = {fx(1), fx(1) + 1, fx(2), fx(2) + 1, fx(1) / 2};
  int cases = 0;
  for (u32 disp : clocks)
    for (u32 sclk : sclks)
      for (u32 yclk : yclks)
        for (u32 vsc : vscs)
          for (u32 heads : {1u, 2u, 6u})
            for (u32 vtaps : {1u, 2u, 3u, 5u})
              for (bool interlaced : {false, true}) {
                Ref r{2, yclk, sclk, disp, 1920, 0, 0, interlaced, vsc, heads, 4, 5120, vtaps};
                r.active = u32((u64)1920 * 1000000 / disp);
                r.blank = u32((u64)2200 * 1000000 / disp) - r.active;
                const orv::dce8_wm_params w = r.params();
                SCOPED_TRACE(testing::Message() << "disp " << disp << " sclk " << sclk << " yclk " << yclk << " vsc "
                                                << vsc << " heads " << heads << " vtaps " << vtaps);
                ASSERT_EQ(orv::dce_v8_0_available_bandwidth(&w), r.available());
                ASSERT_EQ(orv::dce_v8_0_average_bandwidth(&w), r.average());
                ASSERT_EQ(orv::dce_v8_0_latency_watermark(&w), r.watermark());
                ASSERT_EQ(orv::dce_v8_0_average_bandwidth_vs_dram_bandwidth_for_display(&w), r.fits_display_dram());
                ASSERT_EQ(orv::dce_v8_0_average_bandwidth_vs_available_bandwidth(&w), r.fits_available());
                ASSERT_EQ(orv::dce_v8_0_check_latency_hiding(&w), r.hides_latency());
                ++cases;
              }
  EXPECT_GT(cases, 0);
}

TEST(DceBandwidth, fixed_point_operations_round_to_nearest_and_keep_32_bits) {
  struct Row {
    const char* what;
    u32 a, b, mul, div;
  };
  const Row rows[] = {
      {"3/4096 x 0.5 rounds up", 3, 2048, 2, 6},
      {"1.5 x 1.5", 6144, 6144, 9216, 4096},
      {"7 and 10", fx(7), fx(10), 286720, 2867},
      {"1 and 3", fx(1), fx(3), 12288, 1365},
      {"2 and 3, the quotient rounds up", fx(2), fx(3), 24576, 2731},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Results are raw 20.12 values: 2 / 3 is 2730.67 / 4096 and must come out as 2731, where
    // truncation would give 2730.
    EXPECT_EQ(orv::dfixed_mul({r.a}, {r.b}), r.mul);
    EXPECT_EQ(orv::dfixed_div({r.a}, {r.b}), r.div);
  }
  // const keeps the low 32 bits: 1048576 << 12 is 2^32.
  EXPECT_EQ(orv::dfixed_init(1048576).full, 0u);
  // 4095 is the largest fraction, so this shows that truncation drops it and does not round up to
  // 78.
  EXPECT_EQ(orv::dfixed_trunc({fx(77) + 4095}), 77u);
}

// --- The update on the board --------------------------------------------------------

// A CRTC record of the board with a mode: enabled or not.
void give_mode(orv::zeduve_crtc* zc, bool enabled, int clock, int h, int htotal, bool interlaced = false) {
  // Resets the mode as a whole, so nothing of an earlier row stays. It also sets a scale of 1 and
  // no scaler; a test that wants scaling has to write vsc and rmx_type after this call.
  zc->base.enabled = enabled;
  zc->base.mode = {};
  zc->base.mode.clock = clock;
  zc->base.mode.crtc_h_display = static_cast<orv::u16>(h);
  zc->base.mode.crtc_h_total = static_cast<orv::u16>(htotal);
  zc->base.mode.flags = interlaced ? orv::DRM_MODE_FLAG_INTERLACE : 0;
  zc->vsc.full = fx(1);
  zc->rmx_type = orv::RMX_OFF;
}

// The split changes at widths of 1920 and 2560, and each boundary is tested from both sides. From
// 4096 on the largest split is still used, but the driver reports that the mode is too big. The
// APU flag halves the DMIF buffers from 4 to 2 without touching the line buffer, and a disabled
// CRTC gets size 0 and no buffers.
TEST(DceBandwidth, line_buffer_split_by_width) {
  struct Row {
    bool enabled;
    int h;
    bool apu;
    u32 config, buffers, lb;
    bool too_big;
  };
  const Row rows[] = {
      {true, 1919, false, 1, 2, 3840, false}, {true, 1920, false, 2, 2, 5120, false},
      {true, 2559, false, 2, 2, 5120, false}, {true, 2560, false, 0, 4, 8192, false},
      {true, 2560, true, 0, 2, 8192, false},  {true, 4095, false, 0, 4, 8192, false},
      {true, 4096, false, 0, 4, 8192, true},  {true, 4096, true, 0, 2, 8192, true},
      {false, 1920, false, 1, 0, 0, false},
  };
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    orv::zeduve_crtc* zc = a->mode_info.crtcs[2];
    const u32 flags = a->flags;
    // The message is a KMS debug print, so both the category mask and the console level have to
    // let it through. Both are put back at the end.
    orv::drm_debug_mask = orv::DRM_UT_KMS;
    orv::console_set_level(7);
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "h " << r.h << " enabled " << r.enabled << " apu " << r.apu);
      // Console lines pile up over the rows, so each row compares with the count from before its
      // call.
      const size_t before = b.lines_with("Mode too big for LB!").size();
      a->flags = r.apu ? flags | orv::ZEDUVE_IS_APU : flags & ~orv::ZEDUVE_IS_APU;
      give_mode(zc, r.enabled, 148500, r.h, r.h + 280);
      EXPECT_EQ(orv::dce_v8_0_line_buffer_adjust(a, zc, &zc->base.mode), r.lb);
      EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmLB_MEMORY_CTRL + d::CRTC_OFFSETS[2])), r.config << 20 | 0x6B0);
      // The DMIF registers of neighbouring pipes lie 8 words apart, so pipe 2 is at 16. Bit 0x10
      // comes from the simulated hardware once the allocation is complete; the next test, where it
      // never completes, reads the bare count.
      EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmPIPE0_DMIF_BUFFER_CONTROL + 16)), r.buffers | 0x10);
      EXPECT_EQ(b.lines_with("Mode too big for LB!").size() - before, r.too_big ? 1u : 0u);
    }
    a->flags = flags;
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
  });
}

TEST(DceBandwidth, dmif_allocation_that_never_completes_is_waited_for_once) {
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    orv::zeduve_crtc* zc = a->mode_info.crtcs[0];
    give_mode(zc, true, 148500, 1920, 2200);
    b.gpu->dce_scanout()->dmif_never_completes = true;
    const uint64_t start = b.machine->now_ns();
    EXPECT_EQ(orv::dce_v8_0_line_buffer_adjust(a, zc, &zc->base.mode), 5120u);
    const uint64_t waited = b.machine->now_ns() - start;
    EXPECT_EQ(b.gpu->regs().peek(4 * d::mmPIPE0_DMIF_BUFFER_CONTROL), 2u);
    // The wait lasts at least the device timeout, and the upper bound of three timeouts leaves no
    // room for repeated waiting. The line-buffer size is returned as usual even though the
    // allocation did not finish.
    EXPECT_GE(waited, uint64_t(a->usec_timeout) * 1000);
    EXPECT_LT(waited, uint64_t(a->usec_timeout) * 1000 * 3);
    b.gpu->dce_scanout()->dmif_never_completes = false;
  });
}

// Both watermark sets as they reach the urgency register, with the set the
// mask control selected at the time.
struct UrgencyWrite {
  // The set is read from the mask control at the moment of the write, since both sets go through
  // the same urgency register and the selection is gone afterwards.
  u32 set, value;
};

// One mode with its clocks. The two memory and engine clocks are in units of 10 kHz, as the power
// manager keeps them, and are multiplied by 10 for the reference, which works in kHz.
struct WatermarkRow {
  const char* name;
  int clock, h, htotal;
  bool interlaced;
  u32 vsc;
  int rmx;
  u32 heads;
  u32 sclk_10khz, mclk_10khz;
  u32 chmap_code;
  u32 line_time;   // expected; the watermarks come from the reference
};

TEST(DceBandwidth, watermark_registers_of_both_levels_match_the_reference) {
  const WatermarkRow rows[] = {
      {"1080p60, one head", 148500, 1920, 2200, false, fx(1), orv::RMX_OFF, 1, 80000, 100000, 2, 14814},
      {"1024x768, six heads", 65000, 1024, 1344, false, fx(1), orv::RMX_OFF, 6, 80000, 100000, 1, 20676},
      {"memory clock past the 20.12 range", 148500, 1920, 2200, false, fx(1), orv::RMX_OFF, 2, 80000, 150000, 3,
       14814},
      {"interlaced, scaled 2:1", 74250, 1920, 2200, true, fx(2), orv::RMX_FULL, 1, 30000, 15000, 0, 29629},
      {"4K at 297 MHz", 297000, 3840, 4400, false, fx(1), orv::RMX_OFF, 1, 30000, 15000, 8, 14814},
      {"1 MHz pixel clock saturates", 1000, 640, 800, false, fx(1), orv::RMX_OFF, 1, 80000, 100000, 2, 65535},
  };
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    // The board's power manager runs; these rows are the watermarks without it.
    a->dpm_enabled = false;
    orv::zeduve_crtc* zc = a->mode_info.crtcs[1];
    std::vector<UrgencyWrite> writes;
    const u32 mask = 4 * (d::mmDPG_WATERMARK_MASK_CONTROL + d::CRTC_OFFSETS[1]);
    // The field in bits 8 and 9, which selects the set, starts at zero here. The driver changes it
    // to 1 and then 2 and must restore it, so the whole value is compared again after the update.
    b.gpu->regs().poke(mask, 0xABCD00FF);   // bits outside the set field survive
    b.gpu->regs().on_write(4 * (d::mmDPG_PIPE_URGENCY_CONTROL + d::CRTC_OFFSETS[1]),
                           [&](uint32_t, uint32_t v, uint32_t) {
                             writes.push_back({(b.gpu->regs().peek(mask) >> 8) & 3, v});
                           });
    for (const WatermarkRow& r : rows) {
      SCOPED_TRACE(r.name);
      writes.clear();
      a->pm.current_sclk = r.sclk_10khz;
      a->pm.current_mclk = r.mclk_10khz;
      b.gpu->regs().poke(4 * d::mmMC_SHARED_CHMAP, r.chmap_code << 12);
      give_mode(zc, true, r.clock, r.h, r.htotal, r.interlaced);
      // Has to follow give_mode, which sets the scale back to 1 and the scaler to off.
      zc->vsc.full = r.vsc;
      zc->rmx_type = r.rmx;
      orv::dce_v8_0_program_watermarks(a, zc, 5120, r.heads);

      // Indexed by the channel map code, so code 2 means 4 channels and code 8 means 16.
      const u32 channels[] = {1, 2, 4, 8, 3, 6, 10, 12, 16};
      Ref ref{channels[r.chmap_code], 0, 0, u32(r.clock), u32(r.h), 0, 0, r.interlaced, r.vsc, r.heads, 4, 5120,
              r.rmx ? 2u : 1u};
      ref.active = u32((u64)r.h * 1000000 / u32(r.clock));
      // The row gives the line time, 14814 ns for 2200 pixels at 148500 kHz; with 12929 ns active
      // that leaves 1885 blank.
      ref.blank = r.line_time - ref.active;
      ref.yclk = r.mclk_10khz * 10;
      ref.sclk = r.sclk_10khz * 10;
      // The watermark has the low 16 bits of the register and the line time the high 16, so both
      // stop at 65535. In the 1 MHz row a line of 800 pixels takes 800000 ns and is held to that
      // limit.
      const u32 wm = std::min(ref.watermark(), 65535u);

      ASSERT_EQ(writes.size(), 2u);
      EXPECT_EQ(writes[0].set, 1u);
      EXPECT_EQ(writes[1].set, 2u);
      EXPECT_EQ(writes[0].value, wm | r.line_time << 16);
      EXPECT_EQ(writes[1].value, wm | r.line_time << 16);   // without DPM both levels use the current clocks
      EXPECT_EQ(b.gpu->regs().peek(mask), 0xABCD00FFu);
      EXPECT_EQ(zc->line_time, r.line_time);
      EXPECT_EQ(zc->wm_high, wm);
      EXPECT_EQ(zc->wm_low, wm);
      // The line-buffer size divided by the width, rounded up: 5120 / 1920 gives 3 lines.
      EXPECT_EQ(zc->lb_vblank_lead_lines, (5120u + u32(r.h) - 1) / u32(r.h));
    }
  });
}

// With dynamic power management, set A takes the highest and set B the
// lowest clocks of the power manager.
orv::u32 test_sclk(void*, bool low) { return low ? 30000 : 80000; }
// In units of 10 kHz, like the stored current clocks: the low value of 15000 is the 150000 kHz
// given to the reference below.
orv::u32 test_mclk(void*, bool low) { return low ? 15000 : 100000; }
constexpr orv::zeduve_pm_funcs kTestPm = {.get_sclk = test_sclk, .get_mclk = test_mclk};

TEST(DceBandwidth, dynamic_power_management_gives_set_b_the_lowest_clocks) {
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    orv::zeduve_crtc* zc = a->mode_info.crtcs[0];
    std::vector<u32> writes;
    b.gpu->regs().on_write(4 * d::mmDPG_PIPE_URGENCY_CONTROL, [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
    b.gpu->regs().poke(4 * d::mmMC_SHARED_CHMAP, 1u << 12);   // 2 channels
    // The board's own function table is kept and put back once the watermarks are programmed,
    // along with dynamic power management being switched off.
    const orv::zeduve_pm_funcs* saved = a->pp_funcs;
    a->pp_funcs = &kTestPm;
    a->dpm_enabled = true;
    give_mode(zc, true, 148500, 1920, 2200);
    orv::dce_v8_0_program_watermarks(a, zc, 5120, 2);
    a->dpm_enabled = false;
    a->pp_funcs = saved;

    Ref ref{2, 1000000, 800000, 148500, 1920, 0, 0, false, fx(1), 2, 4, 5120, 1};
    ref.active = 1920u * 1000000 / 148500;
    ref.blank = 14814 - ref.active;
    const u32 high = std::min(ref.watermark(), 65535u);
    // Just the two clocks change between the levels; mode, heads and channels stay the same.
    ref.yclk = 150000;
    ref.sclk = 300000;
    const u32 low = std::min(ref.watermark(), 65535u);
    // If both levels gave the same number, the checks below could not tell the sets apart or
    // notice a swapped order.
    ASSERT_NE(high, low);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], high | 14814u << 16);
    EXPECT_EQ(writes[1], low | 14814u << 16);
    EXPECT_EQ(zc->wm_high, high);
    EXPECT_EQ(zc->wm_low, low);
  });
}

TEST(DceBandwidth, high_priority_prints_once_per_level_and_zero_clocks_cap_the_watermarks) {
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    // Both levels from the current clocks: the power manager is left out.
    a->dpm_enabled = false;
    orv::zeduve_crtc* zc = a->mode_info.crtcs[0];
    orv::drm_debug_mask = orv::DRM_UT_KMS;
    orv::console_set_level(7);
    a->pm.current_sclk = 80000;
    a->pm.current_mclk = 100000;
    b.gpu->regs().poke(4 * d::mmMC_SHARED_CHMAP, 2u << 12);   // 4 channels
    give_mode(zc, true, 65000, 1024, 1344);
    // Every check passes for this mode; priority 2 still forces high.
    a->mode_info.disp_priority = 0;
    orv::dce_v8_0_program_watermarks(a, zc, 5120, 1);
    EXPECT_EQ(b.lines_with("force priority to high").size(), 0u);
    a->mode_info.disp_priority = 2;
    orv::dce_v8_0_program_watermarks(a, zc, 5120, 1);
    // One line for each of the two watermark levels. The first update, at priority 0, printed
    // none, so the count comes from this call alone.
    EXPECT_EQ(b.lines_with("force priority to high").size(), 2u);
    a->mode_info.disp_priority = 0;

    // No engine clock: nothing to divide by.
    a->pm.current_sclk = 0;
    orv::dce_v8_0_program_watermarks(a, zc, 5120, 1);
    EXPECT_EQ(zc->wm_high, 65535u);
    EXPECT_EQ(zc->wm_low, 65535u);
    EXPECT_EQ(b.lines_with("zero clock in bandwidth update").size(), 1u);
    // A mode without a pixel clock.
    a->pm.current_sclk = 80000;
    give_mode(zc, true, 0, 1920, 2200);
    orv::dce_v8_0_program_watermarks(a, zc, 5120, 1);
    EXPECT_EQ(zc->wm_high, 65535u);
    // The count runs on from the step before, so 2 means one new message.
    EXPECT_EQ(b.lines_with("zero clock in bandwidth update").size(), 2u);
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
  });
}

TEST(DceBandwidth, update_without_enabled_crtcs_writes_zeros_everywhere) {
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    orv::zeduve_device* a = b.adev();
    for (int i = 0; i < a->mode_info.num_crtc; i++) {
      give_mode(a->mode_info.crtcs[i], false, 148500, 1920, 2200);
      // Stale values on purpose: 7 here and all ones in the register show that the update really
      // writes zeros and does not just skip disabled CRTCs.
      a->mode_info.crtcs[i]->wm_high = 7;
      b.gpu->regs().poke(4 * (d::mmDPG_PIPE_URGENCY_CONTROL + d::CRTC_OFFSETS[i]), 0xFFFFFFFF);
    }
    orv::dce_v8_0_bandwidth_update(a);
    for (int i = 0; i < a->mode_info.num_crtc; i++) {
      SCOPED_TRACE(i);
      orv::zeduve_crtc* zc = a->mode_info.crtcs[i];
      EXPECT_EQ(zc->wm_high, 0u);
      EXPECT_EQ(zc->wm_low, 0u);
      EXPECT_EQ(zc->line_time, 0u);
      EXPECT_EQ(zc->lb_vblank_lead_lines, 0u);
      EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmDPG_PIPE_URGENCY_CONTROL + d::CRTC_OFFSETS[i])), 0u);
      // Masked to the buffer count, because the completion bit 0x10 may be set as well.
      EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmPIPE0_DMIF_BUFFER_CONTROL + 8 * u32(i))) & 0xF, 0u);
    }
  });
  // A disabled CRTC must get its zeros without passing through the zero clock case, which would
  // print a message and set the maximum watermark.
  EXPECT_EQ(b.lines_with("zero clock").size(), 0u);
}

TEST(DceBandwidth, dram_channels_from_the_channel_map_code) {
  // Codes 0 to 8 have their own counts, which do not rise evenly; code 4 means 3 channels. Codes 9
  // to 15 fall back to one channel.
  const u32 expected[16] = {1, 2, 4, 8, 3, 6, 10, 12, 16, 1, 1, 1, 1, 1, 1, 1};
  dce::Board b(orv::CHIP_ZUVADIV);
  b.run([&] {
    for (u32 code = 0; code < 16; code++) {
      // The code sits in bits 12 to 15. The other bits are all ones, so a read that did not mask
      // them off would give a wrong code.
      b.gpu->regs().poke(4 * d::mmMC_SHARED_CHMAP, code << 12 | 0xFFFF0FFF);
      EXPECT_EQ(orv::dce_v8_0_dram_channels(b.adev()), expected[code]) << code;
    }
  });
}

}  // namespace
}  // namespace dce_bandwidth_test
