// The DCE bandwidth model: the constant inputs per ASIC and whole runs on
// display configurations whose key quantities were worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"

namespace dcecalcs {

using orv::bw_fixed;

// Checks the bandwidth model by filling its chip records and its working record, running it, and
// comparing the fixed-point results with expected figures. The DceCalcs fixture holds the three
// records: init() fills dceip and vbios for one ASIC and resets data, display() adds a surface to
// data, and run() lets the model write its results into that same data. A test that overrides an
// input does so between init() and run(), because init() would wipe it. Two tests make allocations
// fail to see that no partial result is left behind.
double v(bw_fixed f) { return static_cast<double>(f.value) / (1 << 24); }
// Scales by 2^24, the inverse of v(), and cuts off what lies below the last fraction bit: 148.5 is
// exact, 666.66 comes out slightly low. Comparisons therefore use EXPECT_NEAR.
bw_fixed fx(long double x) { return {static_cast<orv::s64>(x * (1 << 24))}; }

// Everything in the id but these three fields is zero, so the expected results rest on family,
// revision and memory width alone.
orv::hw_asic_id asic(orv::u32 family, orv::u32 rev, orv::u32 vram_width) {
  orv::hw_asic_id a{};
  a.chip_family = family;
  a.hw_internal_rev = rev;
  a.vram_width = vram_width;
  return a;
}

// The totals include blanking, so h_total / pixel_rate is the line time in microseconds: 2200 /
// 148.5 = 14.81 for k1080p.
struct Timing {
  int width, height, h_total, v_total;
  long double pixel_rate;  // MHz
};

constexpr Timing k1080p = {1920, 1080, 2200, 1125, 148.5L};
constexpr Timing k1920x1200 = {1920, 1200, 2080, 1235, 154.0L};
constexpr Timing k2160p = {3840, 2160, 4400, 2250, 594.0L};

class DceCalcs : public dctest::DcMachineTest {
 protected:
  orv::bw_calcs_dceip dceip{};
  orv::bw_calcs_vbios vbios{};
  std::unique_ptr<orv::bw_calcs_data> data = std::make_unique<orv::bw_calcs_data>();

  // Must come before display(): it clears data, including the surfaces and the display count of an
  // earlier pass. Tests that loop over cases call it in each pass for that reason.
  void init(orv::u32 family, orv::u32 rev, orv::u32 vram_width) {
    machine.run_program([&] { orv::bw_calcs_init(&dceip, &vbios, asic(family, rev, vram_width)); });
    *data = {};
    // Defaults shared by all surfaces. A test that needs another format, such as 4:2:0 underlay,
    // overwrites them after init().
    data->graphics_lb_bpc = 10;
    data->underlay_lb_bpc = 8;
    data->graphics_tiling_mode = orv::bw_def_tiled;
    data->underlay_tiling_mode = orv::bw_def_array_linear_general;
    data->graphics_micro_tile_mode = orv::bw_def_display_micro_tiling;
    data->underlay_micro_tile_mode = orv::bw_def_display_micro_tiling;
    data->underlay_surface_type = orv::bw_def_444;
  }

  // A graphics surface for display n (surface 4 + n), unscaled.
  void display(int n, const Timing& t) {
    const int i = 4 + n;
    // The count is overwritten, not incremented, so displays have to be added as 0, 1, 2 without
    // gaps and the last call decides how many there are.
    data->number_of_displays = static_cast<orv::u32>(n + 1);
    data->bytes_per_pixel[i] = 4;
    data->stereo_mode[i] = orv::bw_def_mono;
    data->h_total[i] = orv::bw_fixed{static_cast<orv::s64>(t.h_total) << 24};
    data->v_total[i] = orv::bw_fixed{static_cast<orv::s64>(t.v_total) << 24};
    data->pixel_rate[i] = fx(t.pixel_rate);
    data->src_width[i] = orv::bw_fixed{static_cast<orv::s64>(t.width) << 24};
    data->src_height[i] = orv::bw_fixed{static_cast<orv::s64>(t.height) << 24};
    // A pitch equal to the width means no padding at the end of a source line.
    data->pitch_in_pixels[i] = data->src_width[i];
    data->h_taps[i] = data->v_taps[i] = fx(4);
    data->h_scale_ratio[i] = data->v_scale_ratio[i] = fx(1);
    data->rotation_angle[i] = fx(0);
  }

  void run() {
    machine.run_program([&] { orv::calculate_bandwidth(&dceip, &vbios, data.get()); });
  }
};

// The rows sit on both sides of each revision boundary: in family 130 the steps are at 80, 90, 100
// and 110, with 79 still invalid. Family 135 is Rerado from 97 to 254 and falls back to Zozedez at
// 255.
TEST_F(DceCalcs, the_version_follows_family_and_revision) {
  struct Case {
    orv::u32 family, rev;
    orv::bw_calcs_version version;
  };
  const Case cases[] = {
      {135, 96, orv::BW_CALCS_VERSION_ZOZEDEZ},   {135, 97, orv::BW_CALCS_VERSION_RERADO},
      {135, 254, orv::BW_CALCS_VERSION_RERADO},   {135, 255, orv::BW_CALCS_VERSION_ZOZEDEZ},
      {130, 79, orv::BW_CALCS_VERSION_INVALID},   {130, 80, orv::BW_CALCS_VERSION_DEDUZUV10},
      {130, 89, orv::BW_CALCS_VERSION_DEDUZUV10}, {130, 90, orv::BW_CALCS_VERSION_DEDUZUV11},
      {130, 99, orv::BW_CALCS_VERSION_DEDUZUV11}, {130, 100, orv::BW_CALCS_VERSION_DEDUZUV12},
      {130, 109, orv::BW_CALCS_VERSION_DEDUZUV12}, {130, 110, orv::BW_CALCS_VERSION_ZEDAM},
      {130, 200, orv::BW_CALCS_VERSION_ZEDAM},    {141, 0, orv::BW_CALCS_VERSION_ZEDA10},
      {142, 0, orv::BW_CALCS_VERSION_INVALID},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orv::bw_calcs_version_from_asic_id(asic(c.family, c.rev, 256)), c.version) << c.family << "/" << c.rev;
}

TEST_F(DceCalcs, init_fills_the_chip_columns_and_the_channel_count) {
  struct Case {
    orv::u32 family, rev, width, channels, graphics_pipes;
    long double low_yclk, high_sclk, exit_latency;
  };
  // The channel count is the memory width divided by a channel width that depends on the chip: 256
  // bits give 4 channels of 64 on family 135, 8 of 32 on Deduzuv and ZedaM, and 2 of 128 on Zeda
  // 10.
  const Case cases[] = {
      {135, 0, 256, 4, 3, 666.66L, 626.09L, 15.3L},   // Zozedez
      {135, 100, 256, 4, 2, 1333, 800, 15.8L},        // Rerado
      {130, 80, 256, 8, 6, 1000, 1154, 5},            // Deduzuv 10
      {130, 110, 256, 8, 6, 1000, 1154, 5},           // ZedaM
      {141, 0, 256, 2, 6, 1000, 776, 7.5L},           // Zeda 10
      {130, 80, 200, 6, 6, 1000, 1154, 5},            // 200 / 32, rounded down
  };
  for (const Case& c : cases) {
    init(c.family, c.rev, c.width);
    EXPECT_EQ(vbios.number_of_dram_channels, c.channels) << c.family << "/" << c.rev;
    EXPECT_EQ(dceip.number_of_graphics_pipes, c.graphics_pipes);
    EXPECT_NEAR(v(vbios.low_yclk), static_cast<double>(c.low_yclk), 1e-6);
    EXPECT_NEAR(v(vbios.high_sclk), static_cast<double>(c.high_sclk), 1e-6);
    EXPECT_NEAR(v(vbios.stutter_self_refresh_exit_latency), static_cast<double>(c.exit_latency), 1e-6);
  }
  // An unknown revision leaves everything zero but the version.
  init(130, 79, 256);
  // The records still held the values of the last row, so comparing them whole with zeroed ones
  // shows that old values are cleared as well.
  orv::bw_calcs_dceip zero_dceip{};
  orv::bw_calcs_vbios zero_vbios{};
  EXPECT_EQ(memcmp(&dceip, &zero_dceip, sizeof dceip), 0);
  EXPECT_EQ(memcmp(&vbios, &zero_vbios, sizeof vbios), 0);
}

// Asks for a different chip than the one already loaded, so a partly copied result would show up
// as a changed dceip.
TEST_F(DceCalcs, init_without_memory_keeps_the_callers_records) {
  init(130, 80, 256);
  const orv::bw_calcs_dceip before = dceip;
  for (int fail = 1; fail <= 2; ++fail) {
    machine.run_program([&] {
      // Aims the failure at the first and then the second allocation made from here on. The
      // setting is cleared again within the same program run.
      orv::slab_fail_at = orv::slab_allocations + static_cast<orv::u64>(fail);
      orv::bw_calcs_init(&dceip, &vbios, asic(141, 0, 2048));
      orv::slab_fail_at = 0;
    });
    EXPECT_EQ(memcmp(&dceip, &before, sizeof dceip), 0) << fail;
  }
}

// Follows one surface from its geometry through bandwidth, latency hiding and clock choice to the
// watermarks, so the first failing line tells which stage went off.
TEST_F(DceCalcs, one_1080p_display_on_deduzuv_10) {
  init(130, 80, 256);
  display(0, k1080p);
  run();
  const orv::bw_calcs_data& d = *data;
  EXPECT_NEAR(v(d.source_width_rounded_up_to_chunks[4]), 1920, 1e-6);
  EXPECT_NEAR(v(d.lb_partitions[4]), 10, 1e-6);  // 12, clamped
  EXPECT_NEAR(v(d.useful_bytes_per_request[4]), 64, 1e-6);
  EXPECT_NEAR(v(d.lines_interleaved_in_mem_access[4]), 2, 1e-6);
  EXPECT_NEAR(v(d.latency_hiding_lines[4]), 2, 1e-6);
  // A line is 1920 x 4 = 7680 bytes or 120 requests of 64 bytes, and 120 / 14.81 us gives 8.1
  // requests per us. Times 64 bytes that is the 518.4 below.
  EXPECT_NEAR(v(d.request_bandwidth[4]), 8.1, 1e-4);
  EXPECT_NEAR(v(d.display_bandwidth[4]), 518.4, 1e-3);
  EXPECT_NEAR(v(d.data_buffer_size[4]), 30720, 1e-6);
  // The time the buffer lasts at that bandwidth: 30720 / 518.4 = 59.259.
  EXPECT_NEAR(v(d.min_dmif_size_in_time), 59.259, 1e-3);
  EXPECT_NEAR(v(d.dmif_total_page_close_open_time), 1.176, 1e-4);
  EXPECT_NEAR(v(d.total_dmifmc_urgent_latency), 3, 1e-6);
  EXPECT_NEAR(v(d.dmif_burst_time[0][0]), 3.3333, 1e-3);
  // The visible part of the line: 1920 / 148.5.
  EXPECT_NEAR(v(d.active_time[4]), 12.929, 1e-3);
  EXPECT_NEAR(v(d.minimum_latency_hiding[4]), 189.59, 1e-2);
  // On this chip the cursor sets no tighter bound, in contrast to the Zozedez tests further down.
  EXPECT_NEAR(v(d.minimum_latency_hiding_with_cursor[4]), v(d.minimum_latency_hiding[4]), 1e-9);
  EXPECT_EQ(d.y_clk_level, 0u);
  EXPECT_EQ(d.sclk_level, 0u);
  EXPECT_NEAR(v(d.required_sclk), 300, 1e-6);
  // The pixel rate plus 5 percent: 148.5 x 1.05. The other display clock checks follow the same
  // factor.
  EXPECT_NEAR(v(d.dispclk), 155.925, 1e-3);
  EXPECT_NEAR(v(d.sclk_deep_sleep), 11.207, 1e-3);
  // The stutter watermarks lie 2 above this one, which is the exit latency of 5 from the chip
  // table less the urgent latency of 3.
  EXPECT_NEAR(v(d.urgent_watermark[4]), 19.70, 1e-2);
  EXPECT_NEAR(v(d.stutter_exit_watermark[4]), 21.70, 1e-2);
  EXPECT_NEAR(v(d.stutter_entry_watermark[4]), 21.70, 1e-2);
  EXPECT_NEAR(v(d.nbp_state_change_watermark[4]), 61.26, 1e-2);
  EXPECT_TRUE(d.cpup_state_change_enable);
  EXPECT_TRUE(d.cpuc_state_change_enable);
  EXPECT_TRUE(d.nbp_state_change_enable);
  EXPECT_TRUE(d.stutter_mode_enable);
}

TEST_F(DceCalcs, the_cursor_bounds_latency_hiding_where_it_is_not_gated) {
  init(135, 0, 128);  // Zozedez
  display(0, k1080p);
  display(1, k1920x1200);
  run();
  const orv::bw_calcs_data& d = *data;
  // Three cursor lines of 2200 / 148.5 each, about 44.4 us. Both the minimum and the maximum with
  // cursor collapse to this value, so it is the smallest bound.
  EXPECT_NEAR(v(d.cursor_latency_hiding[4]), 3 * 2200 / 148.5, 1e-3);
  EXPECT_NEAR(v(d.minimum_latency_hiding_with_cursor[4]), v(d.cursor_latency_hiding[4]), 1e-9);
  EXPECT_NEAR(v(d.maximum_latency_hiding_with_cursor[4]), v(d.cursor_latency_hiding[4]), 1e-9);
  EXPECT_EQ(d.y_clk_level, 0u);
  EXPECT_EQ(d.sclk_level, 0u);
  EXPECT_NEAR(v(d.required_sclk), 200, 1e-6);
  // The faster of the two displays decides: 154 x 1.05, not 148.5 x 1.05.
  EXPECT_NEAR(v(d.dispclk), 161.7, 1e-3);
  for (int i : {4, 5}) {
    // The distance is what remains of the 15.3 exit latency expected for this chip in the init
    // table, and it is the same for both displays although their timings differ.
    EXPECT_NEAR(v(d.stutter_exit_watermark[i]) - v(d.urgent_watermark[i]), 11.3, 1e-4);
    EXPECT_NEAR(v(d.stutter_entry_watermark[i]) - v(d.urgent_watermark[i]), 11.3, 1e-4);
  }
}

TEST_F(DceCalcs, a_downscale_above_2_to_1_leaves_the_cursor_one_line_of_four) {
  // The cursor buffer's 4 lines less 3 above a 2:1 vertical downscale, less
  // 1 up to it, each source line taking line time / ratio.
  struct Case {
    long double ratio;
    int lines;
  };
  const Case cases[] = {{2.5L, 1}, {2, 3}};
  for (const Case& c : cases) {
    init(135, 0, 128);  // Zozedez
    display(0, k1080p);
    // Set after display(), which would put the ratio back to 1.
    data->v_scale_ratio[4] = fx(c.ratio);
    data->v_taps[4] = fx(6);
    run();
    const orv::bw_calcs_data& d = *data;
    // The expected times divide by the ratio, so this first makes sure that the model kept it as
    // given. At 2.5 one line gives 14.81 / 2.5 = 5.93 us, at exactly 2 three lines give 22.2 us.
    ASSERT_NEAR(v(d.vsr[4]), static_cast<double>(c.ratio), 1e-6);
    EXPECT_NEAR(v(d.cursor_latency_hiding[4]), c.lines * 2200 / 148.5 / static_cast<double>(c.ratio), 1e-3)
        << static_cast<double>(c.ratio);
    EXPECT_NEAR(v(d.minimum_latency_hiding_with_cursor[4]), v(d.cursor_latency_hiding[4]), 1e-9);
  }
}

// A load where the lowest clock levels still suffice but switching the memory clock while
// displaying is ruled out, so the level and the enable flag have to be read separately.
TEST_F(DceCalcs, three_2160p_displays_on_zeda_10_keep_the_memory_clock) {
  init(141, 0, 2048);
  for (int n = 0; n < 3; ++n) display(n, k2160p);
  run();
  const orv::bw_calcs_data& d = *data;
  EXPECT_EQ(d.y_clk_level, 0u);
  EXPECT_EQ(d.sclk_level, 0u);
  EXPECT_NEAR(v(d.dispclk), 623.7, 1e-3);
  EXPECT_FALSE(d.nbp_state_change_enable);
  for (int i = 4; i < 7; ++i) EXPECT_NEAR(v(d.nbp_state_change_watermark[i]), 131000, 1e-6) << i;
  // Identical displays without synchronisation align with themselves only.
  EXPECT_LE(d.number_of_aligned_displays_with_no_margin, 1u);
}

TEST_F(DceCalcs, page_open_close_beyond_the_urgent_latency_fails_the_system_clock) {
  init(130, 80, 256);
  // Has to follow init(), which fills vbios from the chip table.
  vbios.trc = fx(20000);  // every page open/close costs 20 ms
  display(0, k1080p);
  run();
  EXPECT_LT(v(data->required_dmifmc_urgent_latency_for_page_close_open), 3);
  // The failure is reported through this value: 9999 lies above high_sclk, while the two levels
  // still hold ordinary indices. A caller has to compare the clock, not the levels.
  EXPECT_NEAR(v(data->required_sclk), 9999, 1e-6);
  EXPECT_EQ(data->y_clk_level, 2u);
  EXPECT_EQ(data->sclk_level, 7u);
  EXPECT_GT(v(data->required_sclk), v(vbios.high_sclk));
}

TEST_F(DceCalcs, geometry_of_chroma_planes_interlace_and_filter_start) {
  init(130, 80, 256);
  display(0, k1080p);
  data->d0_underlay_mode = orv::bw_def_underlay_only;
  // With 4:2:0 surface 0 carries luma and surface 1 chroma. Both get the full luma size as input,
  // and the model halves surface 1 itself: 1920 x 1080 becomes 960 x 540 and its ratios drop from
  // 1 to 0.5.
  data->underlay_surface_type = orv::bw_def_420;
  for (int i : {0, 1}) {
    data->src_width[i] = fx(1920);
    data->src_height[i] = fx(1080);
    data->pitch_in_pixels[i] = fx(1920);
    data->h_scale_ratio[i] = data->v_scale_ratio[i] = fx(1);
    data->h_taps[i] = data->v_taps[i] = fx(2);
    data->stereo_mode[i] = orv::bw_def_mono;
    data->rotation_angle[i] = fx(0);
  }
  run();
  EXPECT_FALSE(data->enable[4]);  // underlay only: the graphics plane is off
  EXPECT_TRUE(data->enable[0] && data->enable[1]);
  EXPECT_NEAR(v(data->source_width_pixels[1]), 960, 1e-6);
  EXPECT_NEAR(v(data->source_height_rounded_up_to_chunks[1]), 540, 1e-6);
  EXPECT_NEAR(v(data->hsr[1]), 0.5, 1e-6);
  EXPECT_NEAR(v(data->vsr[1]), 0.5, 1e-6);
  EXPECT_NEAR(v(data->source_width_pixels[0]), 1920, 1e-6);

  // Interlaced and unscaled: the vertical ratio doubles, the taps stay, and
  // the filter start decides how far ahead the source is read.
  struct Case {
    long double v_taps, v_filter_init, first_pixels;
  };
  // The expected starts equal (taps + 4) / 2 rounded down: 2 taps give 3, 6 give 5, and 1 gives
  // 2.5, cut to 2. A start of 5 needs four whole source lines in advance, 3 needs 512 pixels and 2
  // needs none.
  const Case cases[] = {{2, 3, 512}, {6, 5, 4 * 1920}, {1, 2, 0}};
  for (const Case& c : cases) {
    init(130, 80, 256);
    display(0, k1080p);
    data->interlace_mode[4] = true;
    data->v_taps[4] = fx(c.v_taps);
    run();
    EXPECT_NEAR(v(data->vsr[4]), 2, 1e-6);
    EXPECT_NEAR(v(data->v_filter_init[4]), static_cast<double>(c.v_filter_init), 1e-6) << (double)c.v_taps;
    EXPECT_NEAR(v(data->src_pixels_for_first_output_pixel[4]), static_cast<double>(c.first_pixels), 1e-6);
  }
}

TEST_F(DceCalcs, a_run_without_memory_computes_nothing) {
  init(130, 80, 256);
  display(0, k1080p);
  // data is cleared once before the loop and not between passes, so a single pass that got as far
  // as the display clock would leave a nonzero value for the check.
  for (int fail = 1; fail <= 4; ++fail) {
    machine.run_program([&] {
      orv::slab_fail_at = orv::slab_allocations + static_cast<orv::u64>(fail);
      orv::calculate_bandwidth(&dceip, &vbios, data.get());
      orv::slab_fail_at = 0;
    });
    EXPECT_EQ(data->dispclk.value, 0) << fail;
  }
}

}  // namespace dcecalcs
