// The DCE bandwidth model on single surfaces that take its less common
// branches: line holding, micro-tiling and rotation, compression with low
// power tiling, 16-bit pixels, no scatter-gather and synchronised displays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "tests/dc/dc_machine.h"

namespace dcecalcscases {

using orv::bw_fixed;

double v(bw_fixed f) { return static_cast<double>(f.value) / (1 << 24); }
bw_fixed fx(long double x) { return {static_cast<orv::s64>(x * (1 << 24))}; }

class DceCalcsCases : public dctest::DcMachineTest {
 protected:
  orv::bw_calcs_dceip dceip{};
  orv::bw_calcs_vbios vbios{};
  std::unique_ptr<orv::bw_calcs_data> data = std::make_unique<orv::bw_calcs_data>();

  void init(orv::u32 family, orv::u32 rev, orv::u32 vram_width) {
    orv::hw_asic_id id{};
    id.chip_family = family;
    id.hw_internal_rev = rev;
    id.vram_width = vram_width;
    machine.run_program([&] { orv::bw_calcs_init(&dceip, &vbios, id); });
    *data = {};
    data->graphics_lb_bpc = 10;
    data->underlay_lb_bpc = 8;
    data->graphics_tiling_mode = orv::bw_def_tiled;
    data->underlay_tiling_mode = orv::bw_def_array_linear_general;
    data->graphics_micro_tile_mode = orv::bw_def_display_micro_tiling;
    data->underlay_micro_tile_mode = orv::bw_def_display_micro_tiling;
    data->underlay_surface_type = orv::bw_def_444;
  }

  // Display n's graphics surface, unscaled 32-bit, at w x h with the totals
  // and pixel rate given.
  void display(int n, int w, int h, int h_total, int v_total, long double pixel_rate) {
    const int i = 4 + n;
    data->number_of_displays = static_cast<orv::u32>(n + 1);
    data->bytes_per_pixel[i] = 4;
    data->stereo_mode[i] = orv::bw_def_mono;
    data->h_total[i] = fx(h_total);
    data->v_total[i] = fx(v_total);
    data->pixel_rate[i] = fx(pixel_rate);
    data->src_width[i] = fx(w);
    data->src_height[i] = fx(h);
    data->pitch_in_pixels[i] = fx(w);
    data->h_taps[i] = data->v_taps[i] = fx(4);
    data->h_scale_ratio[i] = data->v_scale_ratio[i] = fx(1);
    data->rotation_angle[i] = fx(0);
  }
  void display_1080p() { display(0, 1920, 1080, 2200, 1125, 148.5L); }

  void run() {
    machine.run_program([&] { orv::calculate_bandwidth(&dceip, &vbios, data.get()); });
  }
};

struct Case {
  const char* what;
  std::function<void(orv::bw_calcs_data&)> change;
  std::function<void(const orv::bw_calcs_data&)> check;
};

TEST_F(DceCalcsCases, one_1080p_surface_on_deduzuv_10_in_each_branch) {
  const Case cases[] = {
      {"upscaled, 2 taps, 8-bit line buffer: lines held from the partitions",
       [](orv::bw_calcs_data& d) {
         d.v_scale_ratio[4] = fx(0.75L);
         d.v_taps[4] = fx(2);
         d.graphics_lb_bpc = 8;
       },
       // (10 - 1 + 30720 / 4 / 1920) / 0.75 lines of 2200 / 148.5 us, less 3 us.
       [](const orv::bw_calcs_data& d) { EXPECT_NEAR(v(d.minimum_latency_hiding[4]), 253.79, 0.01); }},
      {"upscaled, 2 taps, 10-bit line buffer: lines held from the buffer",
       [](orv::bw_calcs_data& d) {
         d.v_scale_ratio[4] = fx(0.75L);
         d.v_taps[4] = fx(2);
       },
       // (4 + 1 + prefetch) / 0.75 lines.
       [](const orv::bw_calcs_data& d) { EXPECT_NEAR(v(d.minimum_latency_hiding[4]), 115.52, 0.01); }},
      {"graphics rotated micro-tiling at 0 degrees is orthogonal",
       [](orv::bw_calcs_data& d) { d.graphics_micro_tile_mode = orv::bw_def_rotated_micro_tiling; },
       [](const orv::bw_calcs_data& d) {
         EXPECT_TRUE(d.orthogonal_rotation[4]);
         EXPECT_NEAR(v(d.bytes_per_request[4]), 32, 1e-9);
         EXPECT_NEAR(v(d.useful_bytes_per_request[4]), 16, 1e-9);
       }},
      {"graphics rotated micro-tiling at 90 degrees is not",
       [](orv::bw_calcs_data& d) {
         d.graphics_micro_tile_mode = orv::bw_def_rotated_micro_tiling;
         d.rotation_angle[4] = fx(90);
       },
       [](const orv::bw_calcs_data& d) {
         EXPECT_FALSE(d.orthogonal_rotation[4]);
         EXPECT_NEAR(v(d.useful_bytes_per_request[4]), 64, 1e-9);
         EXPECT_NEAR(v(d.source_width_pixels[4]), 1080, 1e-9);  // width and height swap
       }},
      {"graphics display micro-tiling at 270 degrees is orthogonal",
       [](orv::bw_calcs_data& d) { d.rotation_angle[4] = fx(270); },
       [](const orv::bw_calcs_data& d) { EXPECT_TRUE(d.orthogonal_rotation[4]); }},
      {"compression with low-power tiling reads one channel at full efficiency",
       [](orv::bw_calcs_data& d) { d.fbc_en[4] = d.lpt_en[4] = true; },
       [](const orv::bw_calcs_data& d) {
         EXPECT_NEAR(v(d.compression_rate[4]), 4, 1e-9);
         EXPECT_TRUE(d.access_one_channel_only[4]);
         EXPECT_EQ(d.number_of_dram_channels, 1u);
         EXPECT_NEAR(v(d.dram_efficiency), 1, 1e-9);
         EXPECT_NEAR(v(d.data_buffer_size[4]), 49152, 1e-9);  // 127 chunks, capped at 4 x 12288
       }},
      {"compression alone keeps the board's channels",
       [](orv::bw_calcs_data& d) { d.fbc_en[4] = true; },
       [](const orv::bw_calcs_data& d) {
         EXPECT_FALSE(d.access_one_channel_only[4]);
         EXPECT_EQ(d.number_of_dram_channels, 8u);
         EXPECT_NEAR(v(d.dram_efficiency), 0.8, 1e-6);
       }},
      {"16-bit pixels fill a data FIFO entry with 32 pixels",
       [](orv::bw_calcs_data& d) { d.bytes_per_pixel[4] = 2; },
       [](const orv::bw_calcs_data& d) {
         EXPECT_NEAR(v(d.pixels_per_data_fifo_entry[4]), 32, 1e-9);
         // The FIFO term (dispclk x 1.15 / 32) is below the read request bandwidth.
         EXPECT_LT(v(d.dispclk) * 1.15 / 32, v(d.total_read_request_bandwidth));
         EXPECT_NEAR(v(d.sclk_deep_sleep), v(d.total_read_request_bandwidth), 1e-6);
       }},
  };
  for (const Case& c : cases) {
    init(130, 80, 256);
    display_1080p();
    c.change(*data);
    run();
    SCOPED_TRACE(c.what);
    c.check(*data);
  }
}

TEST_F(DceCalcsCases, graphics_line_buffer_partitions_by_chip) {
  // Without multi-line prefetching (the first two chips) a graphics
  // surface uses at most 7 line-buffer partitions, otherwise 10.  A narrow
  // surface would fill more.
  struct chip_case {
    orv::u32 family, rev;
    double max;
  };
  const chip_case cases[] = {{135, 1, 7}, {135, 97, 7}, {130, 80, 10}, {141, 0, 10}};
  for (const chip_case& c : cases) {
    init(c.family, c.rev, 256);
    display(0, 256, 256, 2200, 1125, 148.5L);
    run();
    EXPECT_NEAR(v(data->lb_partitions_max[4]), c.max, 1e-9) << c.family << " " << c.rev;
    EXPECT_NEAR(v(data->lb_partitions[4]), c.max, 1e-9) << c.family << " " << c.rev;
  }
}

TEST_F(DceCalcsCases, only_the_top_system_clock_carries_several_4k_displays_on_zozedez) {
  // Two or three 4K60 displays need the highest level and get the high
  // system clock; four need more than it gives.
  struct sclk_case {
    int displays;
    bool ok;
  };
  const sclk_case cases[] = {{2, true}, {3, true}, {4, false}};
  for (const sclk_case& c : cases) {
    init(135, 1, 2048);
    for (int n = 0; n < c.displays; ++n) display(n, 3840, 2160, 4400, 2250, 594.0L);
    run();
    EXPECT_EQ(data->sclk_level, 7u) << c.displays;
    EXPECT_EQ(data->sclk_level_outcome,
              static_cast<orv::u32>(c.ok ? orv::bw_def_ok : orv::bw_def_exceeded_allowed_maximum_sclk))
        << c.displays;
    if (c.ok) EXPECT_EQ(data->required_sclk.value, vbios.high_sclk.value) << c.displays;
  }
}

TEST_F(DceCalcsCases, displays_without_margin_allow_the_memory_state_change_only_when_aligned) {
  // A 1080p display with margin and two 4K displays without: unsynchronised
  // only one of those aligns, so the change waits although the smallest
  // margin of the others is positive; synchronised, both align.
  for (bool sync : {false, true}) {
    init(141, 0, 2048);
    display(0, 1920, 1080, 2200, 1125, 148.5L);
    for (int n = 1; n < 3; ++n) display(n, 3840, 2160, 4400, 2250, 594.0L);
    data->display_synchronization_enabled = sync;
    run();
    ASSERT_EQ(data->number_of_displays_enabled_with_margin, 1u);
    EXPECT_GT(v(data->min_dram_speed_change_margin[2][7]), 0.0);
    EXPECT_EQ(data->number_of_aligned_displays_with_no_margin, sync ? 2u : 1u);
    EXPECT_EQ(data->nbp_state_change_enable, sync) << sync;
  }
}

TEST_F(DceCalcsCases, an_underlay_plane_holds_lines_from_its_buffer) {
  init(130, 80, 256);
  display_1080p();
  data->d0_underlay_mode = orv::bw_def_underlay_only;
  data->underlay_surface_type = orv::bw_def_420;
  for (int i : {0, 1}) {
    data->src_width[i] = fx(1920);
    data->src_height[i] = fx(1080);
    data->pitch_in_pixels[i] = fx(1920);
    data->h_scale_ratio[i] = data->v_scale_ratio[i] = fx(1);
    data->h_taps[i] = data->v_taps[i] = fx(2);
    data->stereo_mode[i] = orv::bw_def_mono;
  }
  run();
  // (19456 / 1 / 1920 + 1 + prefetch) lines of 2200 / 148.5 us, less 3 us.
  EXPECT_NEAR(v(data->minimum_latency_hiding[0]), 176.75, 0.01);
}

TEST_F(DceCalcsCases, without_scatter_gather_a_page_opens_per_memory_chunk) {
  init(141, 0, 2048);  // Zeda 10: no scatter-gather
  display_1080p();
  run();
  EXPECT_FALSE(data->scatter_gather_enable_for_pipe[4]);
  EXPECT_NEAR(v(data->bytes_per_page_close_open), 256 * 2 * 4, 1e-9);
  EXPECT_NEAR(v(data->scatter_gather_total_pte_requests), 0, 1e-9);
}

// Zeda 10 tracks compression chunks on the first display's pipe: without
// compression that pipe may take 127 DMIF chunks when its surface is tiled,
// 15 when it is linear; the other pipes always 15.
TEST_F(DceCalcsCases, the_chunk_tracking_pipe_takes_127_chunks_only_when_tiled) {
  struct Row {
    orv::u32 tiling;
    long double first, second;
  } rows[] = {{orv::bw_def_tiled, 127, 15}, {orv::bw_def_array_linear_general, 15, 15}};
  for (const Row& r : rows) {
    init(141, 0, 2048);   // Zeda 10
    display_1080p();
    data->graphics_tiling_mode = r.tiling;
    run();
    EXPECT_NEAR(v(data->max_chunks_non_fbc_mode[4]), r.first, 1e-9) << r.tiling;
    EXPECT_NEAR(v(data->max_chunks_non_fbc_mode[5]), r.second, 1e-9) << r.tiling;
  }
}

TEST_F(DceCalcsCases, synchronised_identical_displays_without_margin_align) {
  for (bool sync : {false, true}) {
    init(141, 0, 2048);
    for (int n = 0; n < 3; ++n) display(n, 3840, 2160, 4400, 2250, 594.0L);
    data->display_synchronization_enabled = sync;
    run();
    ASSERT_EQ(data->number_of_displays_enabled_with_margin, 0u);
    EXPECT_EQ(data->number_of_aligned_displays_with_no_margin, sync ? 3u : 1u);
    EXPECT_FALSE(data->nbp_state_change_enable);
  }
}

}  // namespace dcecalcscases
