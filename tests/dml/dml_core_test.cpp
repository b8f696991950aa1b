// The mode library's shared layer: the instance and its project table, the
// status texts, the change test that decides when the calculations run
// again, the input fetch with its grouping of pipes into planes, the
// system-configuration step, the getters and the three shared
// calculations.  The project slots are replaced by counting stand-ins so
// that the tests see which calculation ran.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "tests/dml/dml_fixture.h"

namespace dmlcore {

using dmlfix::pipe_1080p60;
using dmlfix::ziza10_lib;
using orv::display_mode_lib;
using orv::dml_pipe_params;

// Drives the library with pipe records and checks either how often the two replaced slots ran or
// what the input fetch left in vba. Most tests start from counting_lib, edit a pipe record or the
// IP and bounding-box records, and then call a getter or dml_recalculate_params. When the library
// decides to recalculate, it calls counting_recalculate, which fetches the inputs and then writes
// markers derived from the run number and the plane index. The two counters are globals shared by
// all tests, so a test must build its instance before it counts. The last tests call the stateless
// calculations directly and need no instance.
int recalcs;
int validates;

// The stand-in performance calculation fetches the inputs and writes one
// marker per global and per-plane result the tests read back.
void counting_recalculate(display_mode_lib* lib) {
  // Counted before the markers are written, so the results carry the number of the run that made
  // them: the first run gives an urgent watermark of 11.0 and a DRAM clock change watermark of
  // 401.0.
  ++recalcs;
  orv::dml_mode_support_and_system_configuration(lib);
  // Must follow the fetch, which fills in the pixel clocks that this step adjusts. The loop below
  // also depends on the fetch for its plane count.
  orv::dml_pixel_clock_adjustment_for_ptoi(lib);
  lib->vba.UrgentWatermark = 10.0 + recalcs;
  lib->vba.DRAMClockChangeWatermark = 400.0 + recalcs;
  for (uint32_t k = 0; k < lib->vba.NumberOfActivePlanes; ++k) {
    // Plane 0 gets 100 and plane 1 gets 200, so a per-pipe getter shows which plane it looked up.
    lib->vba.DPPCLK_calculated[k] = 100.0 * (k + 1);
    lib->vba.VStartup[k] = 30 + k;
    lib->vba.ImmediateFlipBW[k] = 1.5 * (k + 1);
    lib->vba.PrefetchBandwidth[k] = 2.0 * (k + 1);
  }
}

void counting_validate(display_mode_lib* lib) {
  ++validates;
  // A fixed level that differs from the ones the tests set beforehand. It also overwrites the
  // level after each mode-support call, so a test that wants another level as input must set it
  // again.
  lib->vba.VoltageLevel = 2;
}

std::unique_ptr<display_mode_lib> counting_lib() {
  // The undefined project leaves the function slots alone, so they are still null from the zero
  // fill until the next two lines set them.
  auto lib = ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  lib->funcs.recalculate = counting_recalculate;
  lib->funcs.validate = counting_validate;
  // All tests of the binary may run in one process, so the counts left by an earlier test have to
  // be cleared here.
  recalcs = 0;
  validates = 0;
  return lib;
}

// Works on a copy and returns it, so the caller's record keeps its zero clocks. The non-zero DPP
// clock is what lets the performance calculation run; with zero, a voltage-level call only fetches
// the inputs.
dml_pipe_params with_clocks(dml_pipe_params p) {
  p.clks_cfg.dppclk_mhz = 600;
  p.clks_cfg.dispclk_mhz = 600;
  p.clks_cfg.dcfclk_mhz = 560;
  p.clks_cfg.socclk_mhz = 560;
  return p;
}

TEST(DmlCore, status_codes_have_their_texts) {
  // Codes 8, 20, 24 and -1 expect the fallback text. Known codes lie on both sides of 8 and 20, so
  // a lookup that closes up those gaps would shift the later texts.
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {
      {0, "Validation OK"}, {1, "Scale ratio/tap"}, {4, "Total vertical active bandwidth"},
      {6, "Not enough DSC Units"}, {8, "Unknown Status"}, {9, "Urgent latency"},
      {12, "Total available pipes"}, {19, "PTE buffer size"}, {20, "Unknown Status"},
      {21, "DSC input bpc"}, {22, "Prefetch support"}, {23, "Vertical ratio prefetch"},
      {24, "Unknown Status"}, {-1, "Unknown Status"},
  };
  for (const auto& c : cases) EXPECT_STREQ(orv::dml_get_status_message(c.code), c.text) << c.code;
}

TEST(DmlCore, init_copies_the_records_and_leaves_the_calculation_record) {
  auto lib = ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  const auto ip = dmlfix::ziza10_ip();
  const auto soc = dmlfix::ziza10_soc();
  // The byte comparison includes padding, which the record builders have set with memset.
  EXPECT_EQ(std::memcmp(&lib->ip, &ip, sizeof ip), 0);
  EXPECT_EQ(std::memcmp(&lib->soc, &soc, sizeof soc), 0);
  // Set between the two initialisations to show that the second one changes the project but not
  // vba. Cached inputs and results therefore outlive a re-initialisation.
  lib->vba.VoltageLevel = 3;
  orv::dml_init_instance(lib.get(), &soc, &ip, orv::DML_PROJECT_DCN10);
  EXPECT_EQ(lib->project, orv::DML_PROJECT_DCN10);
  EXPECT_EQ(lib->vba.VoltageLevel, 3u);
}

TEST(DmlCore, projects_without_calculations_leave_the_slots_as_they_are) {
  for (int32_t project : {0, 1, 8}) {
    auto lib = counting_lib();
    const auto ip = dmlfix::ziza10_ip();
    const auto soc = dmlfix::ziza10_soc();
    orv::dml_init_instance(lib.get(), &soc, &ip, static_cast<orv::dml_project>(project));
    EXPECT_EQ(lib->funcs.recalculate, counting_recalculate) << project;
    EXPECT_EQ(lib->funcs.validate, counting_validate) << project;
    // Null because the instance was zero-filled and initialising with these projects wrote nothing
    // to the slot. The two checks above show the same for slots that already held a function.
    EXPECT_EQ(lib->funcs.rq_dlg_get_dlg_reg, nullptr) << project;
  }
}

TEST(DmlCore, mode_support_runs_every_time_the_performance_calculation_once) {
  auto lib = counting_lib();
  const dml_pipe_params p = with_clocks(pipe_1080p60());
  // Both calls return the 2 written by counting_validate. The second passes an unchanged record,
  // so it validates again but does not recalculate.
  EXPECT_EQ(orv::dml_get_voltage_level(lib.get(), &p, 1), 2u);
  EXPECT_EQ(orv::dml_get_voltage_level(lib.get(), &p, 1), 2u);
  EXPECT_EQ(validates, 2);
  EXPECT_EQ(recalcs, 1);
  // The getters with the same pipes find the results current.
  EXPECT_EQ(orv::dml_get_wm_urgent(lib.get(), &p, 1), 11.0);
  EXPECT_EQ(recalcs, 1);
}

TEST(DmlCore, without_a_dpp_clock_only_the_inputs_are_fetched) {
  auto lib = counting_lib();
  dml_pipe_params p = pipe_1080p60();
  // Interlaced timing together with ptoi_supported makes the pixel-clock adjustment visible: 148.5
  // MHz becomes 297.0, while the back-end clock stays at 148.5.
  p.pipe.dest.interlaced = true;
  lib->ip.ptoi_supported = 1;
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  EXPECT_EQ(recalcs, 0);
  EXPECT_EQ(validates, 1);
  EXPECT_EQ(lib->vba.NumberOfActivePlanes, 1u);
  EXPECT_EQ(lib->vba.HActive[0], 1920u);
  // The pixel-clock adjustment ran too.
  EXPECT_EQ(lib->vba.PixelClock[0], 297.0);
  EXPECT_EQ(lib->vba.PixelClockBackEnd[0], 148.5);
}

TEST(DmlCore, any_changed_byte_recalculates_and_equal_records_do_not) {
  auto lib = counting_lib();
  dml_pipe_params p[2] = {with_clocks(pipe_1080p60()), with_clocks(pipe_1080p60())};
  p[1].pipe.dest.otg_inst = 1;
  orv::dml_get_wm_urgent(lib.get(), p, 2);
  EXPECT_EQ(recalcs, 1);
  orv::dml_get_wm_dram_clock_change(lib.get(), p, 2);
  EXPECT_EQ(recalcs, 1);

  // Re-initialising with the records the calculation last used changes nothing.
  const auto ip = lib->vba.ip;
  // vba holds its own copies of the records, apart from lib->ip and lib->soc. Handing those copies
  // back through dml_init_instance leaves both sides equal, so the count stays at 1.
  const auto soc = lib->vba.soc;
  orv::dml_init_instance(lib.get(), &soc, &ip, orv::DML_PROJECT_UNDEFINED);
  orv::dml_get_wm_urgent(lib.get(), p, 2);
  EXPECT_EQ(recalcs, 1);

  struct change {
    const char* what;
    // A plain function pointer, which the lambdas convert to because they capture nothing. The
    // count is passed by pointer so that a case can change it without touching a record.
    void (*apply)(display_mode_lib*, dml_pipe_params*, uint32_t*);
  };
  const change changes[] = {
      {"a field of the second pipe",
       [](display_mode_lib*, dml_pipe_params* q, uint32_t*) { q[1].pipe.dest.vtotal += 1; }},
      {"a hole between fields",
       [](display_mode_lib*, dml_pipe_params* q, uint32_t*) {
         // Adds the offsets of the nested records to reach the byte just after dcc. The XOR
         // changes that byte whatever it held, which shows that records are compared as raw bytes
         // and not field by field.
         auto* bytes = reinterpret_cast<unsigned char*>(&q[0]);
         bytes[offsetof(dml_pipe_params, pipe) + offsetof(orv::dml_pipe, src) +
               offsetof(orv::dml_pipe_src_params, dcc) + 1] ^= 1;
       }},
      {"the pipe count", [](display_mode_lib*, dml_pipe_params*, uint32_t* n) { *n = 1; }},
      {"the bounding box", [](display_mode_lib* l, dml_pipe_params*, uint32_t*) {
         l->soc.sr_exit_time_us = 9.0;
       }},
      {"the IP record", [](display_mode_lib* l, dml_pipe_params*, uint32_t*) {
         l->ip.max_num_dpp = 5;
       }},
  };
  // Starts at the one run made above. The changes to p and to the library pile up over the loop,
  // and only n goes back to 2. In each round the first getter must recalculate and the second must
  // not, so five changes end at 6.
  int expected = 1;
  for (const auto& c : changes) {
    uint32_t n = 2;
    c.apply(lib.get(), p, &n);
    orv::dml_get_wm_urgent(lib.get(), p, n);
    orv::dml_get_wm_urgent(lib.get(), p, n);
    EXPECT_EQ(recalcs, ++expected) << c.what;
  }
}

// A held run of getters checks its records with its first getter and again
// whenever a getter names other records (or another count); the run's
// other getters read the calculation.  After the run every getter checks.
TEST(DmlCore, a_held_run_of_getters_checks_its_first_getter_and_other_records) {
  auto lib = counting_lib();
  dml_pipe_params a[2] = {with_clocks(pipe_1080p60()), with_clocks(pipe_1080p60())};
  a[1].pipe.dest.otg_inst = 1;
  // Copied from a and then changed, so b differs from a in address and in content.
  dml_pipe_params b[2] = {a[0], a[1]};
  b[1].pipe.dest.vtotal += 1;
  orv::dml_get_wm_urgent(lib.get(), a, 2);
  // An assertion that stops the test, because each later count builds on this one.
  ASSERT_EQ(recalcs, 1);

  // Changed before the run: the first getter of the run recalculates.
  lib->soc.sr_exit_time_us = 9.0;
  {
    // The object needs a name: an unnamed temporary would be destroyed at the semicolon and end
    // the run before the first getter.
    const orv::dml_getter_hold hold(lib.get());
    // 10 + 2 comes from the second run. A result left over from the first would read 11.0.
    EXPECT_EQ(orv::dml_get_wm_urgent(lib.get(), a, 2), 12.0);
    EXPECT_EQ(recalcs, 2);
    EXPECT_EQ(orv::dml_get_wm_dram_clock_change(lib.get(), a, 2), 402.0);
    EXPECT_EQ(recalcs, 2);
    // Other records, another count, and back: each checks.
    orv::dml_get_wm_urgent(lib.get(), b, 2);
    EXPECT_EQ(recalcs, 3);
    // Same address as the call before, but one pipe instead of two, which is enough to check
    // again.
    orv::dml_get_wm_urgent(lib.get(), b, 1);
    EXPECT_EQ(recalcs, 4);
    {
      const orv::dml_getter_hold inner(lib.get());
      // The last calculation used b with one pipe, so going back to a recalculates even though a
      // was calculated earlier. Only the latest inputs are kept.
      orv::dml_get_wm_urgent(lib.get(), a, 2);
      EXPECT_EQ(recalcs, 5);
    }
    // The inner run's end keeps the outer run held.
    orv::dml_get_wm_urgent(lib.get(), a, 2);
    EXPECT_EQ(recalcs, 5);
  }
  // The depth counts nested holds, and each hold gives back its own step when it is destroyed.
  // Zero means that getters check every time again.
  EXPECT_EQ(lib->getter_run.depth, 0u);
  // Out of the run a change is seen at once.
  a[0].pipe.dest.vtotal += 1;
  // Address and count are those of the last calculation and only the content differs, so it takes
  // a comparison of the records to notice.
  orv::dml_get_wm_urgent(lib.get(), a, 2);
  EXPECT_EQ(recalcs, 6);

  // The tests' whole-record test checks every getter of a run.
  orv::dml_getters_compare_whole_records = true;
  {
    const orv::dml_getter_hold hold(lib.get());
    orv::dml_get_wm_urgent(lib.get(), a, 2);
    // Changed inside the run at the same address and count, which is the case a held getter would
    // otherwise not look at.
    a[0].pipe.dest.vstartup_start += 1;
    orv::dml_get_wm_urgent(lib.get(), a, 2);
  }
  // The switch is global, so it has to be put back or it would change how getters behave in later
  // tests.
  orv::dml_getters_compare_whole_records = false;
  // One more than before: the first getter of the run finds a unchanged since the sixth
  // calculation, and the second finds the new vstartup_start.
  EXPECT_EQ(recalcs, 7);
}

TEST(DmlCore, a_rejected_configuration_stays_cached) {
  auto lib = counting_lib();
  const dml_pipe_params p = pipe_1080p60();  // no DPP clock: not recalculated
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  // The record is cached although the performance calculation did not run. The getter below then
  // sees no change and leaves the count at 0.
  EXPECT_EQ(lib->vba.cache_num_pipes, 1u);
  EXPECT_EQ(std::memcmp(&lib->vba.cache_pipes[0], &p, sizeof p), 0);
  orv::dml_get_wm_urgent(lib.get(), &p, 1);
  EXPECT_EQ(recalcs, 0);
}

TEST(DmlCore, split_pipes_of_one_group_become_one_plane) {
  auto lib = counting_lib();
  dml_pipe_params p[4];
  for (int i = 0; i < 3; ++i) {
    // Three pieces 640 wide in group 7 add up to one plane of 3 * 640 = 1920 luma and 3 * 320 =
    // 960 chroma. The pieces lie side by side, so the height stays 1080.
    p[i] = with_clocks(dmlfix::plane_pipe(640, 1080, 2200, 1125, 148.5));
    p[i].pipe.src.is_hsplit = true;
    p[i].pipe.src.hsplit_grp = 7;
    p[i].pipe.src.viewport_width_c = 320;
    p[i].pipe.src.viewport_width_max = 0;  // no caps: the widths add up
  }
  p[3] = with_clocks(pipe_1080p60());
  // Marked as split but alone in group 2, so it forms a plane of its own with one DPP and does not
  // join the three pipes before it.
  p[3].pipe.src.is_hsplit = true;
  p[3].pipe.src.hsplit_grp = 2;
  p[3].pipe.dest.otg_inst = 1;
  orv::dml_recalculate_params(lib.get(), p, 4);
  const auto& v = lib->vba;
  EXPECT_EQ(v.NumberOfActivePlanes, 2u);
  EXPECT_EQ(v.DPPPerPlane[0], 3u);
  EXPECT_EQ(v.DPPPerPlane[1], 1u);
  EXPECT_EQ(v.ViewportWidth[0], 1920u);
  EXPECT_EQ(v.ViewportWidthChroma[0], 960u);
  EXPECT_EQ(v.ScalerRecoutWidth[0], 1920u);
  EXPECT_EQ(v.ViewportHeight[0], 1080u);
  const uint32_t planes[4] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.pipe_plane[i], planes[i]) << i;
  // Holds a plane index: plane 0 and plane 1 use different timing generators, so each refers to
  // itself.
  EXPECT_EQ(v.BlendingAndTiming[0], 0u);
  EXPECT_EQ(v.BlendingAndTiming[1], 1u);
  // Per-pipe getters give the plane's value for every pipe of it.
  EXPECT_EQ(orv::dml_get_dppclk_calculated(lib.get(), p, 4, 1), 100.0);
  EXPECT_EQ(orv::dml_get_dppclk_calculated(lib.get(), p, 4, 2), 100.0);
  EXPECT_EQ(orv::dml_get_dppclk_calculated(lib.get(), p, 4, 3), 200.0);
  EXPECT_EQ(orv::dml_get_vstartup(lib.get(), p, 4, 3), 31.0);
  // The totals add up planes, not pipes. Counting plane 0 once for each of its three pipes would
  // give 3 * 1.5 + 3.0 = 7.5 instead of 4.5.
  EXPECT_EQ(orv::dml_get_total_immediate_flip_bw(lib.get(), p, 4), 1.5 + 3.0);
  EXPECT_EQ(orv::dml_get_total_prefetch_bw(lib.get(), p, 4), 2.0 + 4.0);
  EXPECT_EQ(recalcs, 1);
}

TEST(DmlCore, vertically_scanned_split_adds_heights) {
  auto lib = counting_lib();
  dml_pipe_params p[2];
  for (auto& q : p) {
    q = with_clocks(dmlfix::plane_pipe(1080, 960, 2200, 1125, 148.5));
    // With this scan direction the pieces add along the height: 960 + 960 = 1920, while the
    // viewport and recout widths stay at the 1080 of a single pipe. Both pipes keep group 0 from
    // the zero fill, which still joins them.
    q.pipe.src.source_scan = 1;
    q.pipe.src.is_hsplit = true;
    q.pipe.src.viewport_width_max = 0;
  }
  orv::dml_recalculate_params(lib.get(), p, 2);
  EXPECT_EQ(lib->vba.ViewportHeight[0], 1920u);
  EXPECT_EQ(lib->vba.ViewportWidth[0], 1080u);
  EXPECT_EQ(lib->vba.ScalerRecoutWidth[0], 1080u);
}

TEST(DmlCore, viewport_caps_lower_luma_and_chroma) {
  // The chroma limit follows from the luma cap and the format. A cap of 1920x1080 gives 960x540
  // for 4:2:0, 960x1080 for 4:2:2 and the full 1920x1080 for 4:4:4.
  const struct {
    orv::dml_source_format format;
    uint32_t chroma_w, chroma_h;
  } cases[] = {
      {orv::DML_SRC_420_8, 960, 540},
      {orv::DML_SRC_422_8, 960, 1080},
      {orv::DML_SRC_444_32, 1920, 1080},
  };
  for (const auto& c : cases) {
    auto lib = counting_lib();
    dml_pipe_params p = with_clocks(dmlfix::plane_pipe(2560, 1440, 2720, 1481, 241.5));
    p.pipe.src.source_format = c.format;
    // Chroma starts as large as luma, above every expected limit, so each case shows the cut.
    p.pipe.src.viewport_width_c = 2560;
    p.pipe.src.viewport_height_c = 1440;
    p.pipe.src.viewport_width_max = 1920;
    p.pipe.src.viewport_height_max = 1080;
    orv::dml_recalculate_params(lib.get(), &p, 1);
    EXPECT_EQ(lib->vba.ViewportWidth[0], 1920u) << c.format;
    EXPECT_EQ(lib->vba.ViewportHeight[0], 1080u) << c.format;
    EXPECT_EQ(lib->vba.ViewportWidthChroma[0], c.chroma_w) << c.format;
    EXPECT_EQ(lib->vba.ViewportHeightChroma[0], c.chroma_h) << c.format;
  }
  // A viewport below the caps is never raised.
  auto lib = counting_lib();
  dml_pipe_params p = with_clocks(dmlfix::plane_pipe(800, 600, 1056, 628, 40.0));
  p.pipe.src.viewport_width_max = 1920;
  p.pipe.src.viewport_height_max = 1080;
  orv::dml_recalculate_params(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.ViewportWidth[0], 800u);
  EXPECT_EQ(lib->vba.ViewportHeight[0], 600u);
  // The fixture leaves the chroma width at zero, and the cap must not lift it.
  EXPECT_EQ(lib->vba.ViewportWidthChroma[0], 0u);
}

TEST(DmlCore, interlace_doubles_ratios_or_the_pixel_clock) {
  // Exactly one side is doubled. Without ptoi_supported the vertical ratios go from 1.5 to 3.0 and
  // from 0.75 to 1.5; with it the ratios stay and the pixel clock goes from 74.25 to 148.5.
  // Doubling both would count the interlace twice.
  for (uint32_t ptoi : {0u, 1u}) {
    auto lib = counting_lib();
    lib->ip.ptoi_supported = ptoi;
    dml_pipe_params p = with_clocks(dmlfix::plane_pipe(1920, 540, 2200, 562, 74.25));
    p.pipe.dest.interlaced = true;
    p.pipe.scale_ratio_depth.vscl_ratio = 1.5;
    p.pipe.scale_ratio_depth.vscl_ratio_c = 0.75;
    orv::dml_recalculate_params(lib.get(), &p, 1);
    const auto& v = lib->vba;
    EXPECT_EQ(v.VRatio[0], ptoi ? 1.5 : 3.0) << ptoi;
    EXPECT_EQ(v.VRatioChroma[0], ptoi ? 0.75 : 1.5) << ptoi;
    EXPECT_EQ(v.PixelClock[0], ptoi ? 148.5 : 74.25) << ptoi;
    // The back-end clock keeps the record's value in both cases.
    EXPECT_EQ(v.PixelClockBackEnd[0], 74.25) << ptoi;
  }
}

TEST(DmlCore, plane_inputs_follow_the_pipe_record) {
  auto lib = counting_lib();
  dml_pipe_params p[2] = {with_clocks(pipe_1080p60()), with_clocks(pipe_1080p60())};
  // lb_depth is a code, not a bit count: 6 gives 36 bits per pixel and 2 gives 18.
  p[0].pipe.scale_ratio_depth.lb_depth = 6;
  p[0].pipe.src.cur0_bpp = 3;
  // A second cursor counts once it has a width, so plane 0 reports two cursors and plane 1 reports
  // one.
  p[0].pipe.src.cur1_src_width = 64;
  p[0].pipe.src.cur1_bpp = 2;
  p[0].pipe.src.dcc_use_global = true;
  p[0].dout.dsc_enable = 1;
  p[0].dout.output_bpp = 12;
  p[0].pipe.src.immediate_flip = true;
  p[1].pipe.scale_ratio_depth.lb_depth = 2;
  p[1].pipe.src.dcc = true;
  p[1].dout.dsc_input_bpc = 10;
  // Settings such as this one and the two flip and startup flags are per pipe in the record but
  // global in vba, so a single pipe is enough to change the value for the whole configuration.
  p[1].pipe.src.unbounded_req_mode = false;
  p[1].pipe.dest.use_maximum_vstartup = true;
  lib->ip.maximum_dsc_bits_per_component = 12;
  lib->ip.dcc_supported = 0;
  orv::dml_recalculate_params(lib.get(), p, 2);
  const auto& v = lib->vba;
  EXPECT_EQ(v.LBBitPerPixel[0], 36u);
  EXPECT_EQ(v.LBBitPerPixel[1], 18u);
  // The cursor field is a code as well: 3 gives 0 and 2 gives 64.
  EXPECT_EQ(v.CursorBPP[0][0], 0u);
  EXPECT_EQ(v.CursorBPP[0][1], 64u);
  EXPECT_EQ(v.NumberOfCursors[0], 2u);
  EXPECT_EQ(v.NumberOfCursors[1], 1u);
  EXPECT_FALSE(v.DCCEnable[0]);  // the engine has no DCC
  // With DSC enabled the 12 bits per pixel are handed on as the forced link rate and OutputBpp
  // stays 0. Plane 1 has no DSC and keeps its 24.
  EXPECT_EQ(v.OutputBpp[0], 0.0);
  EXPECT_EQ(v.ForcedOutputLinkBPP[0], 12.0);
  EXPECT_EQ(v.OutputBpp[1], 24.0);
  EXPECT_EQ(v.DSCInputBitPerComponent[0], 12u);
  EXPECT_EQ(v.DSCInputBitPerComponent[1], 10u);
  EXPECT_TRUE(v.ImmediateFlipSupport);
  EXPECT_EQ(v.ImmediateFlipRequirement[0], 1u);
  EXPECT_EQ(v.ImmediateFlipRequirement[1], 0u);
  EXPECT_EQ(v.UseUnboundedRequesting, 2u);
  EXPECT_TRUE(v.UseMaximumVStartup);
  EXPECT_EQ(v.BlendingAndTiming[1], 0u);  // same timing generator as plane 0
  EXPECT_EQ(v.DPPCLK[1], 600.0);

  lib->ip.is_line_buffer_bpp_fixed = 1;
  lib->ip.line_buffer_fixed_bpp = 48;
  lib->ip.dcc_supported = 1;
  // v is a reference into the instance, so the checks below read the new fetch. The fixed 48 bits
  // now replace both depth codes, and the unchanged DCC requests of both pipes take effect, one
  // through dcc_use_global and one through dcc.
  orv::dml_recalculate_params(lib.get(), p, 2);
  EXPECT_EQ(v.LBBitPerPixel[0], 48u);
  EXPECT_EQ(v.LBBitPerPixel[1], 48u);
  EXPECT_TRUE(v.DCCEnable[0]);
  EXPECT_TRUE(v.DCCEnable[1]);
}

TEST(DmlCore, virtual_memory_requests_and_page_table_overrides) {
  auto lib = counting_lib();
  dml_pipe_params p[2] = {with_clocks(pipe_1080p60()), with_clocks(pipe_1080p60())};
  p[0].pipe.src.vm = true;
  p[0].pipe.src.gpuvm_levels_force_en = true;
  p[0].pipe.src.gpuvm_levels_force = 2;
  p[1].pipe.src.gpuvm_levels_force_en = true;
  p[1].pipe.src.gpuvm_levels_force = 3;
  p[1].pipe.src.hostvm_levels_force = 1;  // not enabled: ignored
  orv::dml_recalculate_params(lib.get(), p, 2);
  auto& v = lib->vba;
  EXPECT_FALSE(v.GPUVMEnable);  // the engine's GPU VM is off
  EXPECT_FALSE(v.HostVMEnable);
  // The pipes force 2 and 3 levels and the result is 3, which also replaces the IP record's
  // maximum of 4. The host VM keeps its 4 because its force flag is not set.
  EXPECT_EQ(v.OverrideGPUVMPageTableLevels, 3u);
  EXPECT_EQ(v.GPUVMMaxPageTableLevels, 3u);
  EXPECT_EQ(v.OverrideHostVMPageTableLevels, 0u);
  EXPECT_EQ(v.HostVMMaxNonCachedPageTableLevels, 4u);

  // The pipe records stay as they are, so the engine's enable flags alone turn both settings on.
  lib->ip.gpuvm_enable = true;
  lib->ip.hostvm_enable = true;
  orv::dml_recalculate_params(lib.get(), p, 2);
  EXPECT_TRUE(v.GPUVMEnable);
  EXPECT_TRUE(v.HostVMEnable);
}

TEST(DmlCore, bounding_box_inputs_and_clock_state_lookup) {
  auto lib = counting_lib();
  auto& v = lib->vba;
  dml_pipe_params p = pipe_1080p60();
  // Level 3 is a state number of the box.
  v.VoltageLevel = 3;
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  // (validate stand-in sets the level to 2 after the fetch)
  EXPECT_EQ(v.DCFCLK, 1000.0);
  EXPECT_EQ(v.DRAMSpeed, 16000.0);
  EXPECT_EQ(v.DCFCLKPerState[5], 1200.0);  // the state after the last is read
  EXPECT_EQ(v.MaxDispclk[0], 513.0);
  EXPECT_EQ(v.MaxDSCCLK[3], 367.0);
  EXPECT_EQ(v.ReturnBusWidth, 64.0);
  EXPECT_EQ(v.NumberOfChannels, 16.0);
  EXPECT_FALSE(v.DummyPStateCheck);
  EXPECT_TRUE(v.DRAMClockChangeSupportsVActive);
  EXPECT_EQ(v.MaxHSCLRatio, 8.0);
  // The IP record counts kilobytes and vba counts bytes.
  EXPECT_EQ(v.WritebackInterfaceLumaBufferSize, 12u * 1024);
  EXPECT_TRUE(v.WritebackLumaAndChromaScalingSupported);

  // No clock state carries the level: the entry after the last valid one.
  for (int i = 0; i < 6; ++i) lib->soc.clock_limits[i].state = 10 + i;
  // Entries 4 and 5 have the same 1200 MHz in the fixture, so the last one needs a value of its
  // own to show which entry was read.
  lib->soc.clock_limits[5].dcfclk_mhz = 1234;
  v.VoltageLevel = 1;
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  EXPECT_EQ(v.DCFCLK, 1234.0);

  // The dummy latency equal to the real one, and the active-region switch refused.
  lib->soc.dummy_pstate_latency_us = 404.0;
  // The refusal has no effect while the dummy latency equals the real 404 us, so support stays
  // true. Once the dummy latency is back at 5 us, the same flag turns it off.
  lib->soc.disable_dram_clock_change_vactive_support = true;
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  EXPECT_TRUE(v.DummyPStateCheck);
  EXPECT_TRUE(v.DRAMClockChangeSupportsVActive);
  lib->soc.dummy_pstate_latency_us = 5.0;
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  EXPECT_FALSE(v.DRAMClockChangeSupportsVActive);
}

TEST(DmlCore, system_configuration_takes_clocks_and_return_bandwidth) {
  auto lib = counting_lib();
  auto& v = lib->vba;
  v.ReturnBWPerState[2][0] = 1000.0;
  v.ReturnBWPerState[2][1] = 2000.0;
  v.FabricAndDRAMBandwidthPerState[2] = 76.0;
  // Selects the second index of ReturnBWPerState, so the level's bandwidth is 2000 and not 1000.
  v.maxMpcComb = 1;
  dml_pipe_params p = with_clocks(pipe_1080p60());
  p.clks_cfg.voltage = 2;
  orv::dml_recalculate_params(lib.get(), &p, 1);
  EXPECT_EQ(v.VoltageLevel, 2u);
  EXPECT_EQ(v.ReturnBW, 2000.0);
  EXPECT_EQ(v.FabricAndDRAMBandwidth, 76.0);
  // Taken from the pipe's own clocks, although the box lists 875 for level 2.
  EXPECT_EQ(v.DCFCLK, 560.0);
  EXPECT_EQ(v.DISPCLK, 600.0);

  // A zero at the selected index makes the step fall back to index 0, which gives 1000. Likewise a
  // zero display clock in the pipe record falls back to the box.
  v.ReturnBWPerState[2][1] = 0.0;
  p.clks_cfg.dispclk_mhz = 0.0;
  orv::dml_recalculate_params(lib.get(), &p, 1);
  EXPECT_EQ(v.ReturnBW, 1000.0);
  EXPECT_EQ(v.DISPCLK, 734.0);  // the level's display clock
}

TEST(DmlCore, block_sizes_of_256_byte_requests) {
  const struct {
    int32_t format, tiling;
    uint32_t bpp_y, bpp_c;
    // Height comes before width, in the order of the output arguments. For tiled surfaces height *
    // width * bytes per pixel is 256, as in 8 * 16 * 2; linear ones are one line high, as in 1 *
    // 64 * 4.
    uint32_t hy, wy, hc, wc;
  } cases[] = {
      {orv::DML_SRC_420_8, 9, 1, 2, 16, 16, 8, 16},
      {orv::DML_SRC_420_10, 9, 2, 4, 8, 16, 8, 8},
      {orv::DML_SRC_420_8, 0, 1, 2, 1, 256, 1, 128},
      {orv::DML_SRC_444_32, 0, 4, 0, 1, 64, 0, 0},
      {orv::DML_SRC_444_32, 9, 4, 0, 8, 8, 0, 0},
      {orv::DML_SRC_444_16, 9, 2, 0, 8, 16, 0, 0},
      {orv::DML_SRC_444_64, 9, 8, 0, 4, 8, 0, 0},
      {orv::DML_SRC_444_8, 9, 1, 0, 16, 16, 0, 0},
  };
  for (const auto& c : cases) {
    // Seeded with 99 so that the zeros expected for formats without chroma prove that the function
    // wrote them.
    uint32_t hy = 99, wy = 99, hc = 99, wc = 99;
    EXPECT_TRUE(orv::dml_calculate_256b_block_sizes(c.format, c.tiling, c.bpp_y, c.bpp_c, &hy,
                                                    &wy, &hc, &wc));
    EXPECT_EQ(hy, c.hy) << c.format << "/" << c.tiling;
    EXPECT_EQ(wy, c.wy) << c.format << "/" << c.tiling;
    EXPECT_EQ(hc, c.hc) << c.format << "/" << c.tiling;
    EXPECT_EQ(wc, c.wc) << c.format << "/" << c.tiling;
  }
}

TEST(DmlCore, prefetch_mode_range_by_policy) {
  const struct {
    int32_t policy;
    uint32_t lo, hi;
    // The function returns true for a policy it does not know, but still writes the full range 0
    // to 2, so the outputs are usable either way.
    bool invalid;
  } cases[] = {{0, 0, 2, false}, {1, 0, 0, false}, {2, 1, 1, false},
               {3, 2, 2, false}, {7, 0, 2, true},  {-1, 0, 2, true}};
  for (const auto& c : cases) {
    uint32_t lo = 9, hi = 9;
    EXPECT_EQ(orv::dml_calculate_min_and_max_prefetch_mode(c.policy, &lo, &hi), c.invalid);
    EXPECT_EQ(lo, c.lo) << c.policy;
    EXPECT_EQ(hi, c.hi) << c.policy;
  }
}

TEST(DmlCore, writeback_display_clock) {
  // 1080p writeback at 148.5 MHz, vertical ratio 0.5, four luma taps each way:
  // r = 2, q = 480; line term (4 * 2 * 480 + 480 + 2 * (1 + 4)) / 2200 =
  // 4330 / 2200; width term 2 * 1920 / 2200; tap term 1.
  const double luma_line = 4330.0 / 2200.0;
  // Only the line factor passes through single precision here, while the 4:2:0 results below are
  // rounded as a whole product. The casts have to match, since the comparison is exact.
  const double luma = 1.01 * 148.5 * static_cast<double>(static_cast<float>(luma_line));
  EXPECT_EQ(orv::dml_calculate_writeback_dispclk(1, 148.5, 1.0, 0.5, 4, 4, 100, 100, 1920, 2200,
                                                 960),
            luma);
  // The line term 1.968 beats the width term 3840 / 2200 = 1.745 and the tap term 1, and 149.985 *
  // 1.96818 gives the value.
  EXPECT_NEAR(luma, 295.1977, 1e-3);
  // 4:2:0 output: chroma taps 8 wide give the tap term ceil(8 / 2) / 2 = 2,
  // above the chroma line term (4 * 1 * 480 + 1 + 5) / 2200.
  EXPECT_EQ(orv::dml_calculate_writeback_dispclk(0, 148.5, 1.0, 0.5, 4, 4, 8, 4, 1920, 2200, 960),
            static_cast<double>(static_cast<float>(1.01 * 148.5 * 2)));
  // With narrow chroma taps the luma clock wins again.
  EXPECT_EQ(orv::dml_calculate_writeback_dispclk(0, 148.5, 1.0, 0.5, 4, 4, 2, 2, 1920, 2200, 960),
            static_cast<double>(static_cast<float>(luma)));
}

}  // namespace dmlcore
