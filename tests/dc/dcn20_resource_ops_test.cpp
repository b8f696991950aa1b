// The DCN 2.0 resource operations on a validation state of a small pool:
// DSC acquisition with one DSC per OPP and with fewer, giving a stream its
// DSC and taking it back, an idle pipe for a further plane, the tiling of a
// plane that has none, and a head pipe's pixel-clock parameters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dc_machine.h"

namespace dcn20ops {
namespace {

using orv::u32;

// Runs the DCN 2.0 resource functions against a hand-built pool of six pipes and checks the
// pointers, flags and status codes they leave. The fixture keeps two states: `st` is the one under
// validation that the calls change, while `cur` is the committed one, reached through
// dc.current_state, where a pipe's former DSC is looked up. Tests lay out pipes in `st` with
// show() and odm(), or build a local state, and then make their calls through the machine. SetUp
// ties pool, dc and both states together, and shape() may be called again later to create a
// shortage of DSCs.
class Dcn20ResourceOps : public dctest::DcMachineTest {
 protected:
  orv::resource_caps cap{};
  orv::resource_pool pool{};
  orv::dc dc{};
  std::unique_ptr<orv::dc_state> cur = std::make_unique<orv::dc_state>();
  std::unique_ptr<orv::dc_state> st = std::make_unique<orv::dc_state>();
  orv::display_stream_compressor dscs[6]{};
  orv::hubp hubps[6]{};
  orv::input_pixel_processor ipps[6]{};
  orv::dpp dpps[6]{};
  orv::output_pixel_processor opps[6]{};
  orv::timing_generator tgs[6]{};
  orv::dc_stream_state a{}, b{};

  void SetUp() override {
    DcMachineTest::SetUp();
    shape(6, 6);
    pool.pipe_count = 6;
    for (int i = 0; i < 6; ++i) {
      dscs[i].inst = i;
      // Reversed numbering makes the two indices differ on every pipe: pipe 4 carries DPP instance
      // 1, so an MPCC number taken from the pipe index would show up as 4.
      dpps[i].inst = 5 - i;  // the MPCC follows the DPP's instance, not the pipe's
      tgs[i].inst = i;
      pool.hubps[i] = &hubps[i];
      pool.ipps[i] = &ipps[i];
      pool.dpps[i] = &dpps[i];
      pool.opps[i] = &opps[i];
      pool.timing_generators[i] = &tgs[i];
      // Both states start out zeroed, so without this every pipe in them would claim to be pipe 0.
      st->res_ctx.pipe_ctx[i].pipe_idx = static_cast<orv::u8>(i);
      cur->res_ctx.pipe_ctx[i].pipe_idx = static_cast<orv::u8>(i);
    }
    pool.res_cap = &cap;
    dc.res_pool = &pool;
    dc.current_state = cur.get();
  }
  // The pool's DSC and OPP counts.
  void shape(int num_dsc, int num_opp) {
    cap.num_dsc = num_dsc;
    cap.num_opp = num_opp;
    // Slots past the count are cleared too: after shape(3, 6) entries 3 to 5 are null instead of
    // still pointing to blocks outside the count.
    for (int i = 0; i < 6; ++i) pool.dscs[i] = i < num_dsc ? &dscs[i] : nullptr;
  }
  orv::pipe_ctx& pipe(int i) { return st->res_ctx.pipe_ctx[i]; }
  // Turns a null pointer into -1, the number the case table uses for "none", so a mismatch prints
  // as two indices and not as two addresses.
  int dsc_index(const orv::display_stream_compressor* d) const { return d ? d->inst : -1; }
  // Pipe `i` shows `s` with timing generator `tg`.
  void show(int i, orv::dc_stream_state* s, int tg) {
    pipe(i).stream = s;
    pipe(i).stream_res.tg = &tgs[tg];
    // The OPP follows the timing generator and not the pipe: show(2, &a, 1) gives pipe 2 both
    // tgs[1] and opps[1]. ODM links, top_pipe and any DSC are left as they were.
    pipe(i).stream_res.opp = &opps[tg];
  }
  // Sets both directions of one link. A longer chain needs one call for each neighbouring pair.
  void odm(int head, int next) {
    pipe(head).next_odm_pipe = &pipe(next);
    pipe(next).prev_odm_pipe = &pipe(head);
  }
};

// Equal DSC and OPP counts select a fixed pairing, in which pipe 2 gets DSC 2 even if its flag is
// already set. With fewer DSCs the pipe's former DSC is preferred while free, and then the lowest
// free one is taken: with mask 1 and no former DSC, pipe 4 gets DSC 1.
TEST_F(Dcn20ResourceOps, dsc_acquisition_with_one_dsc_per_opp_and_with_fewer) {
  struct Case {
    const char* name;
    int num_dsc, num_opp;
    u32 acquired;  // bit mask before
    int old_dsc;   // the DSC the committed state's pipe had, -1 none
    int pipe;
    int want;      // -1 none
  } cases[] = {
      {"own dsc", 6, 6, 0, -1, 2, 2},
      {"own dsc even when taken", 6, 6, 1u << 2, -1, 2, 2},
      {"own dsc, not the old one", 6, 6, 0, 4, 2, 2},
      {"pipe past the dscs", 5, 5, 0, -1, 5, -1},
      {"old dsc kept while free", 3, 6, 0, 2, 0, 2},
      {"old dsc taken: lowest free", 3, 6, 1u << 2, 2, 0, 0},
      {"lowest free", 3, 6, 1u << 0, -1, 4, 1},
      {"none free", 3, 6, 7, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shape(c.num_dsc, c.num_opp);
    orv::resource_context ctx{};
    // Bit i of the mask becomes flag i, so mask 7 takes DSCs 0 to 2, which is the whole of a
    // three-DSC pool.
    for (int i = 0; i < 6; ++i) ctx.is_dsc_acquired[i] = (c.acquired >> i) & 1;
    // Assigned for every row, null included, so that a former DSC an earlier row gave the same
    // pipe does not carry over.
    cur->res_ctx.pipe_ctx[c.pipe].stream_res.dsc = c.old_dsc >= 0 ? &dscs[c.old_dsc] : nullptr;
    orv::display_stream_compressor* got = nullptr;
    machine.run_program([&] { orv::dcn20_acquire_dsc(&dc, &ctx, &got, c.pipe); });
    EXPECT_EQ(dsc_index(got), c.want);
    if (c.want >= 0) EXPECT_TRUE(ctx.is_dsc_acquired[c.want]);
    // Only the flag of the DSC handed out may change. When none is expected, `want` is -1 and
    // matches no index, so all six flags are compared.
    for (int i = 0; i < 6; ++i)
      if (i != c.want) EXPECT_EQ(ctx.is_dsc_acquired[i], static_cast<bool>((c.acquired >> i) & 1)) << i;
  }
}

TEST_F(Dcn20ResourceOps, a_dsc_pointer_already_set_warns_once_and_is_replaced) {
  orv::display_stream_compressor* got = &dscs[5];
  orv::resource_context ctx{};
  const std::string board = on_board([&] {
    orv::dcn20_acquire_dsc(&dc, &ctx, &got, 1);
    // Put back to DSC 5 so that the final check covers the second call too. Left at DSC 1, the
    // pointer would look right even if that call had done nothing.
    got = &dscs[5];
    orv::dcn20_acquire_dsc(&dc, &ctx, &got, 1);
  });
  EXPECT_EQ(got, &dscs[1]);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  // An index outside the pipes leaves the pointer empty.
  got = nullptr;
  machine.run_program([&] { orv::dcn20_acquire_dsc(&dc, &ctx, &got, 6); });
  EXPECT_EQ(got, nullptr);
}

// Two calls cover the two ODM pipes, and the third finds no pipe still lacking a DSC. That call
// and the one for a stream on no pipe also return DC_OK, so the status alone does not tell a
// caller that a DSC was assigned.
TEST_F(Dcn20ResourceOps, a_stream_gets_a_dsc_for_its_first_pipe_without_one) {
  show(1, &a, 1);
  show(3, &a, 3);
  odm(1, 3);
  show(0, &b, 0);
  orv::dc_status r1{}, r2{}, r3{}, none{};
  // Has the same contents as `a` and `b`, so only its address tells it apart from the streams that
  // are shown.
  orv::dc_stream_state absent{};
  machine.run_program([&] {
    r1 = orv::dcn20_add_dsc_to_stream_resource(&dc, st.get(), &a);
    r2 = orv::dcn20_add_dsc_to_stream_resource(&dc, st.get(), &a);
    r3 = orv::dcn20_add_dsc_to_stream_resource(&dc, st.get(), &a);  // every pipe has one
    none = orv::dcn20_add_dsc_to_stream_resource(&dc, st.get(), &absent);
  });
  EXPECT_EQ(r1, orv::DC_OK);
  EXPECT_EQ(r2, orv::DC_OK);
  EXPECT_EQ(r3, orv::DC_OK);
  EXPECT_EQ(none, orv::DC_OK);
  EXPECT_EQ(dsc_index(pipe(1).stream_res.dsc), 1);
  EXPECT_EQ(dsc_index(pipe(3).stream_res.dsc), 3);
  EXPECT_EQ(pipe(0).stream_res.dsc, nullptr);

  // With every DSC of a smaller pool taken the stream gets none.
  shape(2, 6);
  orv::dc_state full{};
  // These two flags cover the whole two-DSC pool, and the committed state's pipe 4 has no former
  // DSC to fall back on.
  full.res_ctx.is_dsc_acquired[0] = full.res_ctx.is_dsc_acquired[1] = true;
  full.res_ctx.pipe_ctx[4].stream = &b;
  orv::dc_status r{};
  machine.run_program([&] { r = orv::dcn20_add_dsc_to_stream_resource(&dc, &full, &b); });
  EXPECT_EQ(r, orv::DC_NO_DSC_RESOURCE);
  EXPECT_EQ(full.res_ctx.pipe_ctx[4].stream_res.dsc, nullptr);
}

TEST_F(Dcn20ResourceOps, removing_a_stream_releases_the_dscs_of_its_odm_pipes) {
  show(1, &a, 1);
  show(3, &a, 3);
  odm(1, 3);
  show(2, &a, 1);  // an MPC split of pipe 1: its DSC is not the stream's
  pipe(2).top_pipe = &pipe(1);
  pipe(1).stream_res.dsc = &dscs[1];
  pipe(3).stream_res.dsc = &dscs[3];
  pipe(2).stream_res.dsc = &dscs[2];
  // The DSC pointers above were set by hand and not by dcn20_acquire_dsc, so the flags must be
  // raised to match; otherwise the checks that they are cleared would pass without any release.
  for (int i : {1, 2, 3}) st->res_ctx.is_dsc_acquired[i] = true;
  orv::dc_status r{}, gone{};
  orv::dc_stream_state absent{};
  machine.run_program([&] {
    r = orv::dcn20_remove_stream_from_ctx(&dc, st.get(), &a);
    gone = orv::dcn20_remove_stream_from_ctx(&dc, st.get(), &absent);
  });
  EXPECT_EQ(r, orv::DC_OK);
  // Unlike adding a DSC, removing a stream that has no pipe is reported as an error.
  EXPECT_EQ(gone, orv::DC_ERROR_UNEXPECTED);
  EXPECT_EQ(pipe(1).stream_res.dsc, nullptr);
  EXPECT_EQ(pipe(3).stream_res.dsc, nullptr);
  EXPECT_FALSE(st->res_ctx.is_dsc_acquired[1]);
  EXPECT_FALSE(st->res_ctx.is_dsc_acquired[3]);
  EXPECT_EQ(pipe(2).stream_res.dsc, &dscs[2]);
  EXPECT_TRUE(st->res_ctx.is_dsc_acquired[2]);
}

TEST_F(Dcn20ResourceOps, an_idle_pipe_for_a_layer_takes_the_head_pipes_back_end_and_its_own_front_end) {
  show(1, &a, 1);
  orv::pipe_ctx* idle = nullptr;
  machine.run_program([&] { idle = orv::dcn20_acquire_idle_pipe_for_layer(st.get(), &pool, &a); });
  // Mirrored means counted from the other end of the pool: 6 - 1 - 1 = 4.
  ASSERT_EQ(idle, &pipe(4));  // the mirror of pipe 1
  EXPECT_EQ(idle->stream, &a);
  EXPECT_EQ(idle->stream_res.tg, &tgs[1]);
  EXPECT_EQ(idle->stream_res.opp, &opps[1]);
  EXPECT_EQ(idle->plane_res.hubp, &hubps[4]);
  EXPECT_EQ(idle->plane_res.ipp, &ipps[4]);
  EXPECT_EQ(idle->plane_res.dpp, &dpps[4]);
  EXPECT_EQ(idle->plane_res.mpcc_inst, 1);  // DPP 4's instance

  // Every pipe busy: none.
  for (int i = 0; i < 6; ++i) pipe(i).stream = &a;
  // A non-null start value, never dereferenced, so the check below shows that the call really
  // returned null.
  orv::pipe_ctx* none = reinterpret_cast<orv::pipe_ctx*>(1);
  machine.run_program([&] { none = orv::dcn20_acquire_idle_pipe_for_layer(st.get(), &pool, &a); });
  EXPECT_EQ(none, nullptr);
}

// Two different streams fail in turn but only one warning is printed, so the warning is limited
// for the call site and not for each stream.
TEST_F(Dcn20ResourceOps, a_stream_without_a_head_pipe_warns_once_and_gets_no_pipe) {
  std::vector<orv::pipe_ctx*> got;
  const std::string board = on_board([&] {
    got.push_back(orv::dcn20_acquire_idle_pipe_for_layer(st.get(), &pool, &a));
    got.push_back(orv::dcn20_acquire_idle_pipe_for_layer(st.get(), &pool, &b));
  });
  EXPECT_EQ(got[0], nullptr);
  EXPECT_EQ(got[1], nullptr);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  EXPECT_EQ(pipe(5).stream, nullptr);
}

// A pixel of 64 bits takes swizzle 10, while 32 and 16 bits both take 9. Only the format is set
// beforehand, so the value checked has to come from the call.
TEST_F(Dcn20ResourceOps, a_plane_of_unknown_tiling_gets_the_swizzle_of_its_pixel_size) {
  struct Case {
    orv::surface_pixel_format f;
    u32 swizzle;
  } cases[] = {{orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 9},
               {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, 10},
               {orv::SURFACE_PIXEL_FORMAT_GRPH_RGB565, 9}};
  for (const Case& c : cases) {
    orv::dc_plane_state plane{};
    plane.format = c.f;
    orv::dc_status r{};
    machine.run_program([&] { r = orv::dcn20_patch_unknown_plane_state(&plane); });
    EXPECT_EQ(r, orv::DC_OK);
    EXPECT_EQ(static_cast<u32>(plane.tiling_info.gfx9.swizzle), c.swizzle) << c.f;
  }
}

// A clock source whose divider callback records each request. The callback must convert to a plain
// function pointer, so the lambda cannot capture and reaches the log through `self`. The latest
// log constructed receives the calls, hence one log at a time, and it must outlive them.
struct DividerLog {
  orv::clock_source cs{};
  orv::clock_source_funcs funcs{};
  std::vector<orv::pixel_clk_params> seen;
  static DividerLog* self;
  DividerLog() {
    self = this;
    funcs.get_pix_clk_dividers = [](orv::clock_source*, orv::pixel_clk_params* p, orv::pll_settings* s) {
      self->seen.push_back(*p);
      // Echoing the requested clock as the actual one lets the test see that the head pipe's own
      // pll_settings was passed in and filled.
      s->actual_pix_clk_100hz = p->requested_pix_clk_100hz;
      return 0u;
    };
    cs.funcs = &funcs;
  }
};
DividerLog* DividerLog::self = nullptr;

// Clocks are in units of 100 Hz, so 1485000 is 148.5 MHz. Four ODM pipes at 4:2:0 give 1485000 / 4
// = 371250, the two reductions not being multiplied. Frame packing at 4:2:0 halves and doubles,
// which ends at 1485000 again.
TEST_F(Dcn20ResourceOps, head_pipe_pixel_clock_parameters) {
  struct Case {
    const char* name;
    orv::dc_pixel_encoding enc;
    orv::dc_timing_3d_format fmt;
    int odm_pipes;
    u32 want_100hz;
    orv::dc_color_depth want_depth;
  } cases[] = {
      {"rgb", orv::PIXEL_ENCODING_RGB, orv::TIMING_3D_FORMAT_NONE, 1, 1485000, orv::COLOR_DEPTH_101010},
      {"4:2:2 keeps the clock at 8 bits", orv::PIXEL_ENCODING_YCBCR422, orv::TIMING_3D_FORMAT_NONE, 1, 1485000,
       orv::COLOR_DEPTH_888},
      {"4:2:0 halves", orv::PIXEL_ENCODING_YCBCR420, orv::TIMING_3D_FORMAT_NONE, 1, 742500, orv::COLOR_DEPTH_101010},
      {"two odm pipes halve", orv::PIXEL_ENCODING_RGB, orv::TIMING_3D_FORMAT_NONE, 2, 742500, orv::COLOR_DEPTH_101010},
      {"four odm pipes quarter", orv::PIXEL_ENCODING_RGB, orv::TIMING_3D_FORMAT_NONE, 4, 371250,
       orv::COLOR_DEPTH_101010},
      {"four odm pipes at 4:2:0 quarter once", orv::PIXEL_ENCODING_YCBCR420, orv::TIMING_3D_FORMAT_NONE, 4, 371250,
       orv::COLOR_DEPTH_101010},
      {"frame packing doubles", orv::PIXEL_ENCODING_RGB, orv::TIMING_3D_FORMAT_HW_FRAME_PACKING, 1, 2970000,
       orv::COLOR_DEPTH_101010},
      {"4:2:0 frame packing", orv::PIXEL_ENCODING_YCBCR420, orv::TIMING_3D_FORMAT_HW_FRAME_PACKING, 1, 1485000,
       orv::COLOR_DEPTH_101010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DividerLog log;
    orv::dc_state s{};
    orv::dc_stream_state stream{};
    stream.signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    stream.timing.pix_clk_100hz = 1485000;
    stream.timing.pixel_encoding = c.enc;
    stream.timing.display_color_depth = orv::COLOR_DEPTH_101010;
    stream.timing.timing_3d_format = c.fmt;
    // Starts at a value other than the expected full range, so the check below proves that the
    // call rewrites it.
    stream.clamping.clamping_level = orv::CLAMPING_LIMITED_RANGE_8BPC;
    const int head = 2;
    for (int k = 0; k < c.odm_pipes; ++k) {
      orv::pipe_ctx& p = s.res_ctx.pipe_ctx[head + k];
      p.stream = &stream;
      p.pipe_idx = static_cast<orv::u8>(head + k);
      // The first pipe keeps a null prev_odm_pipe, which makes it the head. With head 2 and four
      // pipes the chain is 2, 3, 4, 5, the last index of the pool.
      if (k) {
        p.prev_odm_pipe = &s.res_ctx.pipe_ctx[head + k - 1];
        s.res_ctx.pipe_ctx[head + k - 1].next_odm_pipe = &p;
      }
    }
    orv::pipe_ctx& hp = s.res_ctx.pipe_ctx[head];
    // Instance 3 on pipe 2 keeps the two numbers apart: controller_id is the timing generator's
    // instance plus one, 4, where the pipe index would give 3.
    hp.stream_res.tg = &tgs[3];
    hp.clock_source = &log.cs;
    orv::dc_status r{};
    machine.run_program([&] { r = orv::dcn20_build_mapped_resource(&dc, &s, &stream); });
    EXPECT_EQ(r, orv::DC_OK);
    const orv::pixel_clk_params& p = hp.stream_res.pix_clk_params;
    EXPECT_EQ(p.requested_pix_clk_100hz, c.want_100hz);
    EXPECT_EQ(p.color_depth, c.want_depth);
    EXPECT_EQ(p.pixel_encoding, c.enc);
    EXPECT_EQ(p.controller_id, 4u);
    EXPECT_EQ(p.requested_sym_clk, 162000u);
    EXPECT_EQ(p.signal_type, orv::SIGNAL_TYPE_HDMI_TYPE_A);
    EXPECT_EQ(p.flags.ENABLE_SS, 0);
    EXPECT_EQ(p.flags.DISPLAY_BLANKED, 1);
    // The dividers are asked for once per stream, even when four ODM pipes show it.
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].requested_pix_clk_100hz, c.want_100hz);
    EXPECT_EQ(hp.pll_settings.actual_pix_clk_100hz, c.want_100hz);
    EXPECT_EQ(stream.clamping.clamping_level, orv::CLAMPING_FULL_RANGE);
    // The clamping depth stays at the stream's 10 bits in the 4:2:2 case too, although the clock
    // parameters there drop to 8.
    EXPECT_EQ(stream.clamping.c_depth, static_cast<u32>(orv::COLOR_DEPTH_101010));
    EXPECT_EQ(stream.clamping.pixel_encoding, static_cast<u32>(c.enc));
  }
  // A stream with no pipe in the state.
  orv::dc_state s{};
  orv::dc_status r{};
  machine.run_program([&] { r = orv::dcn20_build_mapped_resource(&dc, &s, &a); });
  EXPECT_EQ(r, orv::DC_ERROR_UNEXPECTED);
}

}  // namespace
}  // namespace dcn20ops
