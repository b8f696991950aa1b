// The DCE bandwidth validation entry: pipes of a validation state in, the
// verdict, clocks and four marks of every watermark out.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"

namespace dcecalcsentry {

// Written into the marks before a run, so a mark that still holds it was not touched by bw_calcs.
// Zero would not do, because pipes without a display are given marks of 0.
constexpr int kSentinel = -7;

// Owns what one pipe shows. The pipe contexts hold raw pointers to these objects, so they must
// live as long as the fixture's pipes.
struct Display {
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  std::unique_ptr<orv::dc_plane_state> plane = std::make_unique<orv::dc_plane_state>();
};

// A test calls init, then show for each pipe in use, then run, and reads out. Pipes, streams and
// the dc configuration carry over from one init to the next within a test; only the model inputs,
// the links and the marks are set afresh.
class DceCalcsEntry : public dctest::DcMachineTest {
 protected:
  orv::bw_calcs_dceip dceip{};
  orv::bw_calcs_vbios vbios{};
  std::unique_ptr<orv::dc> dc = std::make_unique<orv::dc>();
  orv::dc_context ctx{};
  // The trailing parentheses zero the array, so a pipe that show has not touched has a null stream
  // and counts as inactive. The size must match the count of 6 that is passed to bw_calcs.
  std::unique_ptr<orv::pipe_ctx[]> pipes{new orv::pipe_ctx[6]()};
  Display displays[6];
  orv::bw_calcs_output out{};

  void init(orv::u32 family, orv::u32 rev, orv::u32 vram_width) {
    orv::hw_asic_id id{};
    id.chip_family = family;
    id.hw_internal_rev = rev;
    id.vram_width = vram_width;
    machine.run_program([&] { orv::bw_calcs_init(&dceip, &vbios, id); });
    // bw_calcs is passed ctx and not dc, so configuration set on dc reaches it through this link.
    ctx.dc = dc.get();
    dc->ctx = &ctx;
    // The arrays decay to pointers in this list, so the loop writes into out itself and not into
    // copies.
    for (auto* marks : {out.urgent_wm_ns, out.stutter_exit_wm_ns, out.stutter_entry_wm_ns, out.nbp_state_change_wm_ns})
      for (int k = 0; k < 6; ++k) marks[k] = {kSentinel, kSentinel, kSentinel, kSentinel};
  }

  // Pipe p shows a 1080p60 stream, with a full-screen 32-bit plane or none.
  // (Or a 2160p60 one with `uhd`.)
  void show(int p, bool with_plane, bool uhd = false) {
    orv::dc_stream_state& s = *displays[p].stream;
    const int w = uhd ? 3840 : 1920, h = uhd ? 2160 : 1080;
    s.timing.h_total = uhd ? 4400 : 2200;
    s.timing.v_total = uhd ? 2250 : 1125;
    s.timing.h_addressable = static_cast<orv::u32>(w);
    s.timing.v_addressable = static_cast<orv::u32>(h);
    s.timing.v_front_porch = 4;
    // In units of 100 Hz: 1485000 is 148.5 MHz, and 148500000 / (2200 x 1125) gives 60 frames a
    // second. The 2160p totals give the same rate from 594 MHz.
    s.timing.pix_clk_100hz = uhd ? 5940000 : 1485000;
    s.src = {0, 0, w, h};
    s.dst = {0, 0, w, h};
    orv::pipe_ctx& pipe = pipes[p];
    pipe.stream = &s;
    // Without a plane, the pipe's plane_state is left as it was, so a pipe that had one must be
    // cleared by the caller first.
    if (with_plane) {
      orv::dc_plane_state& pl = *displays[p].plane;
      pl.format = static_cast<orv::surface_pixel_format>(10);  // a 32-bit format
      pl.rotation = orv::ROTATION_ANGLE_0;
      pl.visible = true;
      pipe.plane_state = &pl;
      orv::scaler_data& scl = pipe.plane_res.scl_data;
      scl.viewport = {0, 0, w, h};
      scl.taps.h_taps = scl.taps.v_taps = 1;
      scl.ratios.horz = scl.ratios.vert = orv::dc_fixpt_one;
    }
  }

  bool run() {
    bool ok = false;
    machine.run_program([&] { ok = orv::bw_calcs(&ctx, &dceip, &vbios, pipes.get(), 6, &out); });
    return ok;
  }
};

TEST_F(DceCalcsEntry, no_active_pipe_is_supported_with_every_flag_set) {
  init(130, 80, 256);
  EXPECT_TRUE(run());
  EXPECT_TRUE(out.nbp_state_change_enable && out.cpuc_state_change_enable && out.cpup_state_change_enable &&
              out.stutter_mode_enable);
  EXPECT_EQ(out.dispclk_khz, 0);
  EXPECT_EQ(out.sclk_khz, 0);
  // With no stream at all the marks stay untouched, whereas one active display makes the idle
  // pipes' marks 0.
  EXPECT_EQ(out.urgent_wm_ns[0].a_mark, kSentinel);
}

TEST_F(DceCalcsEntry, one_1080p_display_fills_every_mark_and_restores_the_clock_levels) {
  init(130, 80, 256);
  // The runs for the later marks work with raised clock levels in vbios, so the copy shows that
  // they are put back; otherwise the next validation would start from the raised levels.
  const orv::bw_calcs_vbios before = vbios;
  show(0, true);
  EXPECT_TRUE(run());
  EXPECT_EQ(memcmp(&vbios, &before, sizeof vbios), 0);
  // The 148500 kHz pixel clock plus 5 percent.
  EXPECT_EQ(out.dispclk_khz, 155925);
  EXPECT_EQ(out.sclk_khz, 300000);
  EXPECT_EQ(out.yclk_khz, 1000000);  // the low DRAM level
  for (const orv::dce_watermarks& m : {out.urgent_wm_ns[0], out.stutter_exit_wm_ns[0], out.stutter_entry_wm_ns[0],
                                       out.nbp_state_change_wm_ns[0]}) {
    for (int mark : {m.a_mark, m.b_mark, m.c_mark, m.d_mark}) {
      EXPECT_NE(mark, kSentinel);
      EXPECT_GT(mark, 0);
    }
  }
  EXPECT_NEAR(out.urgent_wm_ns[0].a_mark, 19700, 10);
  // The later runs raise the lowest levels: the watermarks can only shrink.
  EXPECT_LE(out.urgent_wm_ns[0].d_mark, out.urgent_wm_ns[0].a_mark);
  // Output pipes without a display take the model's idle surfaces.
  EXPECT_EQ(out.urgent_wm_ns[1].a_mark, 0);
}

TEST_F(DceCalcsEntry, a_stream_without_a_plane_enters_unscaled_and_frame_packing_doubles_the_pixel_rate) {
  init(130, 80, 256);
  show(0, true);
  ASSERT_TRUE(run());
  const orv::bw_calcs_output with_plane = out;

  init(130, 80, 256);
  // Drops the plane left by the first show, which show(0, false) would keep.
  pipes[0] = orv::pipe_ctx{};
  show(0, false);
  ASSERT_TRUE(run());
  EXPECT_EQ(out.dispclk_khz, with_plane.dispclk_khz);
  EXPECT_EQ(out.urgent_wm_ns[0].a_mark, with_plane.urgent_wm_ns[0].a_mark);

  init(130, 80, 256);
  // Pipe 0 still points at this stream, so changing its timing is enough and no new show is
  // needed.
  displays[0].stream->timing.timing_3d_format = orv::TIMING_3D_FORMAT_HW_FRAME_PACKING;
  ASSERT_TRUE(run());
  EXPECT_NEAR(out.dispclk_khz, 2 * 155925, 2);
}

TEST_F(DceCalcsEntry, zozedez_writes_only_the_first_and_last_marks) {
  init(135, 0, 128);
  show(0, true);
  EXPECT_TRUE(run());
  EXPECT_NE(out.urgent_wm_ns[0].a_mark, kSentinel);
  EXPECT_EQ(out.urgent_wm_ns[0].b_mark, kSentinel);
  EXPECT_EQ(out.urgent_wm_ns[0].c_mark, kSentinel);
  EXPECT_NE(out.urgent_wm_ns[0].d_mark, kSentinel);
}

TEST_F(DceCalcsEntry, the_highest_system_clock_passes_only_in_whole_megahertz) {
  // Two 2160p displays need more than Zozedez's middle system clocks.
  for (long double high : {626.09L, 627.0L}) {
    init(135, 0, 128);
    // Must follow init, which fills vbios again. The value has 24 fractional bits, and adding 0.5
    // makes the truncating cast round to nearest.
    vbios.high_sclk = {static_cast<orv::s64>(high * (1 << 24) + 0.5L)};
    for (int p = 0; p < 2; ++p) show(p, true, true);
    const bool ok = run();
    // Confirms that the run asked for the highest clock before the verdict is judged. At 626.09
    // MHz the request is about 626090 kHz, above the whole-megahertz 626000, while 627 MHz gives
    // exactly 627000.
    ASSERT_EQ(out.sclk_khz / 1000, static_cast<int>(high)) << (double)high;
    EXPECT_EQ(ok, high == 627.0L) << out.sclk_khz;
  }
}

TEST_F(DceCalcsEntry, displays_are_in_sync_only_when_allowed_and_alike) {
  init(130, 80, 256);
  show(0, true);
  show(1, true);
  run();
  EXPECT_FALSE(out.all_displays_in_sync);  // not allowed by the configuration
  dc->config.multi_mon_pp_mclk_switch = true;
  run();
  EXPECT_TRUE(out.all_displays_in_sync);
  // Everything else in the two streams stays equal, so one line of front porch is enough to break
  // the sync.
  displays[1].stream->timing.v_front_porch = 5;
  run();
  EXPECT_FALSE(out.all_displays_in_sync);
}

TEST_F(DceCalcsEntry, a_validation_without_memory_fails_and_leaves_the_output) {
  init(130, 80, 256);
  show(0, true);
  // Starts as true so that a false result can only come from the call.
  bool ok = true;
  machine.run_program([&] {
    // Makes the very next allocation fail. It is set right before the call, inside the program, so
    // that no other allocation uses up the count.
    orv::slab_fail_at = orv::slab_allocations + 1;
    ok = orv::bw_calcs(&ctx, &dceip, &vbios, pipes.get(), 6, &out);
    // Turned off again at once, or the setting would outlive this call and could reach later
    // allocations.
    orv::slab_fail_at = 0;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(out.urgent_wm_ns[0].a_mark, kSentinel);
}

struct SyncCase {
  const char* what;
  void (*change)(orv::dc_stream_state&);
  bool synchronizable;
};

// The test picks the DisplayPort row by its index, 7, so new rows belong after it or that index
// must change too.
const SyncCase kSyncCases[] = {
    {"same", [](orv::dc_stream_state&) {}, true},
    {"h_total", [](orv::dc_stream_state& s) { s.timing.h_total++; }, false},
    {"v_addressable", [](orv::dc_stream_state& s) { s.timing.v_addressable++; }, false},
    {"pixel clock", [](orv::dc_stream_state& s) { s.timing.pix_clk_100hz++; }, false},
    {"clamping depth", [](orv::dc_stream_state& s) { s.clamping.c_depth = 3; }, false},
    {"phy clock", [](orv::dc_stream_state& s) { s.phy_pix_clk = 1; }, false},
    {"ignore msa", [](orv::dc_stream_state& s) { s.ignore_msa_timing_param = true; }, false},
    {"phy clock on DP",
     [](orv::dc_stream_state& s) { s.phy_pix_clk = 1; },
     true},  // both streams DisplayPort below
};

TEST(DcResourceSync, streams_synchronise_on_equal_timing_fields) {
  for (size_t c = 0; c < sizeof kSyncCases / sizeof kSyncCases[0]; ++c) {
    auto a = std::make_unique<orv::dc_stream_state>();
    auto b = std::make_unique<orv::dc_stream_state>();
    a->timing.h_total = b->timing.h_total = 2200;
    a->timing.pix_clk_100hz = b->timing.pix_clk_100hz = 1485000;
    // Rows 5 and 7 make the same phy clock change with opposite results: the difference is ignored
    // when both signals are DisplayPort.
    if (c == 7) a->signal = b->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    // Only b is changed, so the row's field is the sole difference between the two streams.
    kSyncCases[c].change(*b);
    EXPECT_EQ(orv::resource_are_streams_timing_synchronizable(a.get(), b.get()), kSyncCases[c].synchronizable)
        << kSyncCases[c].what;
  }
}

}  // namespace dcecalcsentry
