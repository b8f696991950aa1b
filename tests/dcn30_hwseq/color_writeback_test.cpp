// DCN 3.0 sequencer: the plane curves on the DPP, the stream's post-blend
// shaper, 3D table and output gamma on the MPC, and the writeback routing,
// memory-hub set-up, warm-up and per-stream programming, on recording test
// doubles of the DPP, MPC, DWB and MCIF writeback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mcif_wb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "tests/dc/dc_machine.h"

namespace dcn30cw {

using orv::u32;
using orv::u64;
using Log = std::vector<std::string>;

// The doubles below are captureless lambdas stored in plain function tables, so they reach the
// running test's log through this global. It is set in SetUp and cleared in TearDown, and note()
// dereferences it unchecked, so a double may only be called between the two.
Log* g_log = nullptr;
void note(const std::string& s) { g_log->push_back(s); }
std::string num(long v) { return std::to_string(v); }

// Names of the curve records a double may be handed.
struct Curves {
  // Curves are told apart by address, never by content, so a test can prove which record was
  // handed over even when two records hold the same values.
  const orv::pwl_params* p;
  const char* name;
};
std::vector<Curves> g_curves;
// A null pointer gives "none", which the tests read as a bypass. An address missing from g_curves
// gives "other", so handing over an unexpected record fails the log comparison instead of passing
// unnoticed.
std::string which(const orv::pwl_params* p) {
  if (!p) return "none";
  for (const auto& c : g_curves)
    if (c.p == p) return c.name;
  return "other";
}

// These are the answers the doubles give for their loads. SetUp sets them back to true, so a test
// may make one load fail without affecting the next test.
bool g_gamcor_result = true, g_blnd_result = true, g_shaper_result = true;
// Any value other than -2 is granted whatever was asked: with 0 here, a request for RMU 1 is
// answered with 0, which is how the mismatch cases are made.
int g_rmu_bound = -2;  // -2: the RMU asked for
// The stream tree test sets this to move from the enable path to the update path, since it is the
// answer of is_enabled.
bool g_dwb_running = false;

// The table is value-initialised first, so a slot not assigned here is null. Tests that need a
// less capable DPP copy this table and null further slots in the copy.
const orv::dpp_funcs kDppFuncs = [] {
  orv::dpp_funcs f{};
  f.dpp_program_gamcor_lut = [](orv::dpp*, const orv::pwl_params* p) {
    note("gamcor " + which(p));
    return g_gamcor_result;
  };
  f.dpp_set_pre_degamma = [](orv::dpp*, u32 tf) { note("pre_degamma " + num(tf)); };
  f.dpp_program_blnd_lut = [](orv::dpp*, const orv::pwl_params* p) {
    note("blnd " + which(p));
    return g_blnd_result;
  };
  f.dpp_program_shaper_lut = [](orv::dpp*, const orv::pwl_params* p) {
    note("dpp_shaper " + which(p));
    return true;
  };
  // Only the presence of the table is logged, as its contents play no part in these tests.
  f.dpp_program_3dlut = [](orv::dpp*, const orv::tetrahedral_params* p) {
    note(std::string("dpp_3dlut ") + (p ? "table" : "none"));
    return true;
  };
  return f;
}();

const orv::mpc_funcs kMpcFuncs = [] {
  orv::mpc_funcs f{};
  f.set_output_gamma = [](orv::mpc*, int mpcc, const orv::pwl_params* p) {
    note("ogam " + num(mpcc) + " " + which(p));
  };
  f.set_dwb_mux = [](orv::mpc*, int dwb, int mpcc) { note("dwb_mux " + num(dwb) + " " + num(mpcc)); };
  f.disable_dwb_mux = [](orv::mpc*, int dwb) { note("dwb_mux_off " + num(dwb)); };
  f.program_shaper = [](orv::mpc*, const orv::pwl_params* p, u32 rmu) {
    note("shaper " + which(p) + " " + num(rmu));
    return g_shaper_result;
  };
  // The log shows the RMU that was asked for, while the return value may be another one. A
  // mismatch is therefore visible only to the caller and in what it prints.
  f.acquire_rmu = [](orv::mpc*, int mpcc, int rmu) {
    note("acquire " + num(mpcc) + " " + num(rmu));
    return g_rmu_bound == -2 ? rmu : g_rmu_bound;
  };
  // This load answers false, yet the tests with a good shaper load still expect true from the
  // output function. That pins the overall result to the shaper load and not to this one.
  f.program_3dlut = [](orv::mpc*, const orv::tetrahedral_params*, int rmu) {
    note("3dlut " + num(rmu));
    return false;
  };
  f.release_rmu = [](orv::mpc*, int mpcc) {
    note("release " + num(mpcc));
    return 0;
  };
  return f;
}();

const orv::dwbc_funcs kDwbFuncs = [] {
  orv::dwbc_funcs f{};
  f.enable = [](orv::dwbc*, orv::dc_dwb_params* p) {
    note("dwb enable " + num(p->dest_height));
    return true;
  };
  f.disable = [](orv::dwbc*) {
    note("dwb disable");
    return true;
  };
  f.update = [](orv::dwbc*, orv::dc_dwb_params* p) {
    note("dwb update " + num(p->dest_height));
    return true;
  };
  // Reads the global at call time, so one test can program the same stream first with capture
  // stopped and then with it running.
  f.is_enabled = [](orv::dwbc*) { return g_dwb_running; };
  return f;
}();

const orv::mcif_wb_funcs kMcifFuncs = [] {
  orv::mcif_wb_funcs f{};
  // The logged order is start address, address increment, region size and VMID, so "warmup 4096
  // 2048 2048 3" is a start of 0x1000 with increment and size both 0x800 for VMID 3.
  f.warmup_mcif = [](orv::mcif_wb*, orv::mcif_warmup_params* p) {
    note("warmup " + num(long(p->start_address.quad_part)) + " " + num(p->address_increment) + " " +
         num(p->region_size) + " " + num(p->p_vmid));
  };
  f.enable_mmhubbub = [](orv::mcif_wb*) { note("mcif enable"); };
  f.disable_mmhubbub = [](orv::mcif_wb*) { note("mcif disable"); };
  // The height comes in as a separate argument next to the buffer parameters; logging both shows
  // that it is taken from the request's dest_height.
  f.config_mcif_buf = [](orv::mcif_wb*, orv::mcif_buf_params* p, unsigned h) {
    note("mcif buf " + num(p->luma_pitch) + " " + num(h));
  };
  // time_per_pixel serves as a marker: the value 77 planted in the state's bandwidth results must
  // turn up here, which proves where the arbitration parameters came from.
  f.config_mcif_arb = [](orv::mcif_wb*, orv::mcif_arb_params* a) { note("mcif arb " + num(a->time_per_pixel)); };
  return f;
}();

// Fixture for one pipe wired to a DPP, HUBP, OPP and MPC double, with one writeback unit in the
// pool. Everything is owned by the fixture and linked by raw pointers, so a table or object
// swapped in by a test has to outlive the calls that use it.
class Dcn30ColorWb : public dctest::DcMachineTest {
 protected:
  Log log;
  orv::dc_context ctx{};
  std::unique_ptr<orv::dc> core = std::make_unique<orv::dc>();
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::resource_pool pool{};
  orv::resource_caps caps{};
  orv::dce_hwseq hws{};
  orv::dpp dpp{};
  orv::mpc mpc{};
  orv::hubp hubp{};
  orv::output_pixel_processor opp{};
  orv::dwbc dwb{};
  orv::mcif_wb mcif{};
  orv::dc_plane_state plane{};
  orv::dc_stream_state stream{};
  orv::dc_3dlut lut{};
  std::unique_ptr<orv::dc_transfer_func> in_tf = std::make_unique<orv::dc_transfer_func>();
  std::unique_ptr<orv::dc_transfer_func> blend_tf = std::make_unique<orv::dc_transfer_func>();
  std::unique_ptr<orv::dc_transfer_func> out_tf = std::make_unique<orv::dc_transfer_func>();
  std::unique_ptr<orv::dc_transfer_func> shaper_tf = std::make_unique<orv::dc_transfer_func>();
  // Points into state's own pipe array and not at a separate object, so the stream tree test finds
  // this pipe when it walks the state.
  orv::pipe_ctx* pipe = nullptr;

  void SetUp() override {
    DcMachineTest::SetUp();
    g_log = &log;
    g_gamcor_result = g_blnd_result = g_shaper_result = true;
    g_rmu_bound = -2;
    g_dwb_running = false;
    ctx.dc = core.get();
    core->ctx = &ctx;
    core->res_pool = &pool;
    core->hwseq = &hws;
    core->current_state = state.get();
    hws.ctx = &ctx;
    // Has to run after core->hwseq is linked, because it also fills the private table in hws. The
    // input tests rely on the blend and shaper slots it puts there.
    orv::dcn30_hw_sequencer_construct(core.get());
    pool.res_cap = &caps;
    caps.num_dwb = 1;
    pool.pipe_count = 6;
    pool.mpcc_count = 6;
    pool.mpc = &mpc;
    pool.dwbc[0] = &dwb;
    pool.mcif_wb[0] = &mcif;
    dpp.funcs = &kDppFuncs;
    mpc.funcs = &kMpcFuncs;
    dwb.funcs = &kDwbFuncs;
    mcif.funcs = &kMcifFuncs;
    opp.ctx = &ctx;
    // The MPC calls are expected with MPCC 2, as in "ogam 2 none", while plane_res.mpcc_inst stays
    // zero until the stream tree test sets it.
    hubp.inst = 2;
    pipe = &state->res_ctx.pipe_ctx[2];
    pipe->plane_res.dpp = &dpp;
    pipe->plane_res.hubp = &hubp;
    pipe->stream_res.opp = &opp;
    pipe->plane_state = &plane;
    pipe->stream = &stream;
    // Every curve starts as a bypass, so a test sees a curve in the log only after it has chosen a
    // type for it.
    for (auto* tf : {in_tf.get(), blend_tf.get(), out_tf.get(), shaper_tf.get()}) tf->type = orv::TF_TYPE_BYPASS;
    // Rebuilt for each test because the addresses belong to the current fixture object. The dpp
    // and mpc records are where point curves end up after conversion; the pwl records are handed
    // over directly for hardware curves.
    g_curves = {{&dpp.degamma_params, "dpp.degamma"}, {&dpp.regamma_params, "dpp.regamma"},
                {&dpp.shaper_params, "dpp.shaper"},   {&mpc.blender_params, "mpc.blender"},
                {&in_tf->pwl, "in.pwl"},              {&blend_tf->pwl, "blend.pwl"},
                {&out_tf->pwl, "out.pwl"},            {&shaper_tf->pwl, "shaper.pwl"}};
  }
  void TearDown() override { g_log = nullptr; }

  // Runs the input function inside the test machine and carries its result out by reference.
  // Printed text is not returned, so tests that check messages call the driver through on_board
  // instead.
  bool input() {
    bool r = false;
    machine.run_program([&] { r = orv::dcn30_set_input_transfer_func(core.get(), pipe, &plane); });
    return r;
  }
  // Counterpart of input() for the stream side. It always passes the fixture's stream, so tests
  // steer it by changing stream, pipe and lut beforehand.
  bool output() {
    bool r = false;
    machine.run_program([&] { r = orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream); });
    return r;
  }
  // A valid post-blend table on RMU `rmu`, routed to MPCC `mpcc`.
  void valid_lut(u32 rmu, u32 mpcc) {
    // Bits 0 and 1 are the two valid bits, the RMU number starts at bit 2, and each of RMUs 0 to 2
    // has its MPCC field 4 bits further up from bit 5. For valid_lut(1, 2) this gives 3 | 4 | 2 <<
    // 9 = 0x407. RMU 3 has no routing field, so its mpcc argument is dropped and the state is 15.
    lut.state = 1u | 2u | rmu << 2 | (rmu < 3 ? mpcc << (5 + 4 * rmu) : 0);
    stream.lut3d_func = &lut;
  }
};

// --- plane curves -------------------------------------------------------------

TEST_F(Dcn30ColorWb, input_curve_by_transfer_function_type) {
  // Each row pairs a curve type with both steps it causes. PQ is handled by the pre-degamma
  // selection alone, points are first converted into dpp.degamma, and a hardware curve is passed
  // on as the plane curve's own pwl record.
  struct Case {
    const char* name;
    orv::dc_transfer_func* tf;
    orv::dc_transfer_func_type type;
    Log want;
  } cases[] = {
      {"none", nullptr, orv::TF_TYPE_BYPASS, {"pre_degamma 4", "gamcor none"}},
      {"predefined PQ", in_tf.get(), orv::TF_TYPE_PREDEFINED, {"pre_degamma 2", "gamcor none"}},
      {"points", in_tf.get(), orv::TF_TYPE_DISTRIBUTED_POINTS, {"pre_degamma 4", "gamcor dpp.degamma"}},
      {"bypass", in_tf.get(), orv::TF_TYPE_BYPASS, {"pre_degamma 4", "gamcor none"}},
      {"hardware curve", in_tf.get(), orv::TF_TYPE_HWPWL, {"pre_degamma 4", "gamcor in.pwl"}},
  };
  in_tf->tf = orv::TRANSFER_FUNCTION_PQ;
  // Without an OPP the input function stops after the gamma-correction load, which keeps the
  // expected logs down to two lines.
  pipe->stream_res.opp = nullptr;  // no blend or shaper step
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    in_tf->type = c.type;
    plane.in_transfer_func = c.tf;
    EXPECT_TRUE(input());
    EXPECT_EQ(log, c.want);
  }
  // The result is the gamma-correction load's.
  g_gamcor_result = false;
  // The last row, the hardware curve, is still set up here, so the failing answer belongs to a
  // real curve load and not to a bypass.
  EXPECT_FALSE(input());
}

TEST_F(Dcn30ColorWb, input_also_loads_blend_shaper_and_table_with_an_opp_and_keeps_its_result) {
  plane.blend_tf = blend_tf.get();
  blend_tf->type = orv::TF_TYPE_HWPWL;
  // The blend load fails, yet the call below still has to return true: the result of the blend
  // step is dropped, and only the gamma-correction load counts.
  g_blnd_result = false;
  EXPECT_TRUE(input());
  // The plane has no shaper and no table, but both loads are still issued with null, so that step
  // runs whether or not the plane brings anything to load.
  EXPECT_EQ(log, (Log{"pre_degamma 4", "gamcor none", "blnd blend.pwl", "dpp_shaper none", "dpp_3dlut none"}));
  // An OPP without a context, or no OPP: neither step.
  for (orv::dc_context* c : {static_cast<orv::dc_context*>(nullptr)}) {
    log.clear();
    // The OPP stays attached and only its context pointer is null, which is enough to leave out
    // the blend, shaper and table loads.
    opp.ctx = c;
    EXPECT_TRUE(input());
    EXPECT_EQ(log, (Log{"pre_degamma 4", "gamcor none"}));
  }
}

TEST_F(Dcn30ColorWb, input_skips_the_blend_and_shaper_steps_a_dpp_cannot_take) {
  // A static local can be used in a lambda without a capture, which keeps the lambdas convertible
  // to function pointers. It is assigned on each run because the fixture, and with it the log, is
  // new every time.
  static Log* slot_log;
  slot_log = &log;
  // Replaces the slot the constructor filled. Seeing "hws blend" in the log shows that the input
  // function goes through the private table and does not call the DCN 3.0 step directly.
  hws.funcs.set_blend_lut = [](orv::pipe_ctx*, const orv::dc_plane_state*) {
    slot_log->push_back("hws blend");
    return true;
  };
  hws.funcs.set_shaper_3dlut = [](orv::pipe_ctx*, const orv::dc_plane_state*) {
    slot_log->push_back("hws shaper");
    return true;
  };
  EXPECT_TRUE(input());
  EXPECT_EQ(log, (Log{"pre_degamma 4", "gamcor none", "hws blend", "hws shaper"}));
  // The blend step needs only the blend slot, but the shaper step needs both the shaper and the 3D
  // table slot: taking away either one leaves just "hws blend".
  const struct {
    bool blnd, shaper, table;
    Log want;
  } cases[] = {{false, true, true, {"hws shaper"}}, {true, false, true, {"hws blend"}}, {true, true, false, {"hws blend"}}};
  for (const auto& c : cases) {
    log.clear();
    // A fresh copy per row, so a slot nulled for one row is back for the next. dpp.funcs points at
    // this loop-local copy, which is why the shared table is put back after the loop.
    orv::dpp_funcs f = kDppFuncs;
    if (!c.blnd) f.dpp_program_blnd_lut = nullptr;
    if (!c.shaper) f.dpp_program_shaper_lut = nullptr;
    if (!c.table) f.dpp_program_3dlut = nullptr;
    dpp.funcs = &f;
    EXPECT_TRUE(input());
    Log want = {"pre_degamma 4", "gamcor none"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(log, want);
  }
  dpp.funcs = &kDppFuncs;
}

TEST_F(Dcn30ColorWb, input_without_a_dpp_or_plane_fails_untouched) {
  // Starts as true so that the check for false can only pass if the call really returned false.
  bool r = true;
  // Called directly because input() always passes the fixture's plane and so cannot supply a null
  // one.
  machine.run_program([&] { r = orv::dcn30_set_input_transfer_func(core.get(), pipe, nullptr); });
  EXPECT_FALSE(r);
  pipe->plane_res.dpp = nullptr;
  EXPECT_FALSE(input());
  // The log is not cleared between the two calls, so this covers the null plane as well as the
  // missing DPP.
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn30ColorWb, blend_curve_passes_the_regamma_record_even_when_conversion_fails) {
  // Only point and hardware curves reach the DPP as a record; a missing or predefined curve is
  // loaded as none. The test supplies no points, and dpp.regamma is still passed for that row.
  struct Case {
    orv::dc_transfer_func* tf;
    orv::dc_transfer_func_type type;
    const char* want;
  } cases[] = {{nullptr, orv::TF_TYPE_BYPASS, "blnd none"},
               {blend_tf.get(), orv::TF_TYPE_PREDEFINED, "blnd none"},
               {blend_tf.get(), orv::TF_TYPE_DISTRIBUTED_POINTS, "blnd dpp.regamma"},
               {blend_tf.get(), orv::TF_TYPE_HWPWL, "blnd blend.pwl"}};
  for (const Case& c : cases) {
    log.clear();
    blend_tf->type = c.type;
    plane.blend_tf = c.tf;
    bool r = false;
    // The load succeeds for the first three rows and fails for the hardware curve, so the final
    // check sees both answers passed through.
    g_blnd_result = c.type != orv::TF_TYPE_HWPWL;
    // Called directly because the input function drops this result, which would hide a failed
    // blend load.
    machine.run_program([&] { r = orv::dcn30_set_blend_lut(pipe, &plane); });
    EXPECT_EQ(log, Log{c.want});
    EXPECT_EQ(r, g_blnd_result);
  }
}

// --- stream curves ------------------------------------------------------------

TEST_F(Dcn30ColorWb, a_secondary_pipe_only_bypasses_its_output_gamma) {
  // A non-null top_pipe is what makes the pipe secondary. The valid table and the hardware curve
  // set below are bait: neither an RMU call nor out.pwl may appear in the log.
  orv::pipe_ctx top{};
  pipe->top_pipe = &top;
  valid_lut(1, 2);
  stream.out_transfer_func = out_tf.get();
  out_tf->type = orv::TF_TYPE_HWPWL;
  EXPECT_FALSE(output());
  EXPECT_EQ(log, Log{"ogam 2 none"});
}

TEST_F(Dcn30ColorWb, output_gamma_by_transfer_function_type_after_releasing_the_rmu) {
  // No row has a 3D table, so each log starts with "release 2" before its gamma line. Here a
  // predefined curve is not converted; it gives none, as a bypass does.
  struct Case {
    const char* name;
    orv::dc_transfer_func* tf;
    orv::dc_transfer_func_type type;
    const char* gamma;
  } cases[] = {
      {"none", nullptr, orv::TF_TYPE_BYPASS, "ogam 2 none"},
      {"predefined", out_tf.get(), orv::TF_TYPE_PREDEFINED, "ogam 2 none"},
      {"bypass", out_tf.get(), orv::TF_TYPE_BYPASS, "ogam 2 none"},
      {"points", out_tf.get(), orv::TF_TYPE_DISTRIBUTED_POINTS, "ogam 2 mpc.blender"},
      {"hardware curve", out_tf.get(), orv::TF_TYPE_HWPWL, "ogam 2 out.pwl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    out_tf->type = c.type;
    stream.out_transfer_func = c.tf;
    const std::string out = on_board([&] {
      // The result reports whether a post-blend shaper was loaded, not whether the gamma was, so
      // it is false even for the rows that load a curve.
      EXPECT_FALSE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream));
    });
    EXPECT_EQ(log, (Log{"release 2", c.gamma}));
    // Only the row with a predefined curve may print the function's trace; the row without a curve
    // must stay silent although it gives the same gamma line.
    EXPECT_EQ(out.find("dcn30_set_output_transfer_func():") != std::string::npos,
              c.type == orv::TF_TYPE_PREDEFINED && c.tf) << out;
  }
}

TEST_F(Dcn30ColorWb, a_valid_post_blend_table_with_its_shaper_bypasses_the_output_gamma) {
  valid_lut(1, 2);
  stream.func_shaper = shaper_tf.get();
  shaper_tf->type = orv::TF_TYPE_DISTRIBUTED_POINTS;
  stream.out_transfer_func = out_tf.get();
  out_tf->type = orv::TF_TYPE_HWPWL;
  const std::string out = on_board([&] { EXPECT_TRUE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream)); });
  // The RMU has to be acquired before anything is loaded into it. The stream's point curve is
  // converted into the DPP's shaper record although the load goes to the MPC, and out_tf is
  // ignored in favour of none.
  EXPECT_EQ(log, (Log{"acquire 2 1", "3dlut 1", "shaper dpp.shaper 1", "ogam 2 none"}));
  EXPECT_EQ(out.find("dcn30_set_mpc_shaper_3dlut"), std::string::npos) << out;
}

TEST_F(Dcn30ColorWb, a_shaper_that_is_not_a_curve_loads_as_none) {
  valid_lut(1, 2);
  stream.func_shaper = shaper_tf.get();
  for (auto t : {orv::TF_TYPE_PREDEFINED, orv::TF_TYPE_BYPASS}) {
    log.clear();
    shaper_tf->type = t;
    // Loading none is still a successful shaper load, so the table counts as active and the result
    // is true.
    EXPECT_TRUE(output());
    // Entries 0 and 1 are the acquire and the table load, which leaves the shaper load at index 2.
    EXPECT_EQ(log[2], "shaper none 1") << t;
  }
}

TEST_F(Dcn30ColorWb, a_failed_shaper_load_programs_the_output_curve_and_keeps_the_rmu) {
  valid_lut(0, 2);
  stream.func_shaper = shaper_tf.get();
  shaper_tf->type = orv::TF_TYPE_HWPWL;
  stream.out_transfer_func = out_tf.get();
  out_tf->type = orv::TF_TYPE_HWPWL;
  g_shaper_result = false;
  EXPECT_FALSE(output());
  // When the shaper load fails, the output curve is programmed as if there were no table, but no
  // release follows, so the RMU stays with MPCC 2.
  EXPECT_EQ(log, (Log{"acquire 2 0", "3dlut 0", "shaper shaper.pwl 0", "ogam 2 out.pwl"}));
}

TEST_F(Dcn30ColorWb, a_table_needs_both_the_data_and_the_rmu_valid_bits) {
  // Each state lacks at least one of the two valid bits, while the RMU field still names RMU 1.
  // The table must then be treated as absent, which shows as a release in place of an acquire.
  for (u32 state : {0x1u, 0x2u, 0x0u}) {
    log.clear();
    lut.state = state | (1u << 2);
    stream.lut3d_func = &lut;
    EXPECT_FALSE(output());
    EXPECT_EQ(log, (Log{"release 2", "ogam 2 none"})) << state;
  }
}

TEST_F(Dcn30ColorWb, a_routing_mismatch_is_traced_and_the_load_goes_on) {
  // Two separate checks can each print one trace: the table's routing against the pipe's MPCC 2,
  // and the granted RMU against the one asked for. The last row fails both, as the projected MPCC
  // is 0 and RMU 1 is granted for 3, hence two traces.
  struct Case {
    u32 rmu;
    u32 routed;
    int bound;
    int traces;
  } cases[] = {
      {2, 2, -2, 0},  // RMU 2's field routes MPCC 2
      {2, 5, -2, 1},  // routed to another MPCC
      {1, 2, 0, 1},   // granted another RMU
      {3, 0, -2, 1},  // no such RMU: the projected MPCC is 0
      {3, 0, 1, 2},
  };
  for (const Case& c : cases) {
    log.clear();
    valid_lut(c.rmu, c.routed);
    g_rmu_bound = c.bound;
    const std::string out = on_board([&] { EXPECT_TRUE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream)); });
    EXPECT_EQ(dctest::count_of(out, "dcn30_set_mpc_shaper_3dlut():"), c.traces) << c.rmu << " " << c.routed << out;
    // The request always uses the RMU number in the table's state, even for RMU 3, and true is
    // returned however many traces were printed.
    EXPECT_EQ(log[0], "acquire 2 " + num(c.rmu));
  }
}

TEST_F(Dcn30ColorWb, an_mpc_without_output_gamma_reports_the_error) {
  // A copy with only the output gamma slot removed, so the RMU steps keep working and the missing
  // slot is the only difference.
  orv::mpc_funcs no_ogam = kMpcFuncs;
  no_ogam.set_output_gamma = nullptr;
  mpc.funcs = &no_ogam;
  const std::string want = "set_output_gamma function pointer is NULL.";
  std::string out = on_board([&] { EXPECT_FALSE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream)); });
  EXPECT_NE(out.find("dcn30_set_output_transfer_func: " + want), std::string::npos) << out;
  // The release comes before the missing slot is noticed, so it is still logged.
  EXPECT_EQ(log, Log{"release 2"});
  // A loaded shaper is still reported.
  valid_lut(0, 2);
  out = on_board([&] { EXPECT_TRUE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream)); });
  // A secondary pipe reports it too.
  orv::pipe_ctx top{};
  // The secondary path programs a bypass through the same slot, so it meets the missing pointer
  // too, this time without any RMU step before it.
  pipe->top_pipe = &top;
  out = on_board([&] { EXPECT_FALSE(orv::dcn30_set_output_transfer_func(core.get(), pipe, &stream)); });
  EXPECT_NE(out.find(want), std::string::npos) << out;
}

// --- writeback ----------------------------------------------------------------

class Dcn30Wb : public Dcn30ColorWb {
 protected:
  // The numbers are chosen to be recognisable in the log: MPCC 4, height 480, pitch 2560 and
  // arbitration value 77 each differ, so a mixed-up argument shows at once.
  orv::dc_writeback_info wb{};
  void SetUp() override {
    Dcn30ColorWb::SetUp();
    wb.wb_enabled = true;
    wb.dwb_pipe_inst = 0;
    wb.mpcc_inst = 4;
    wb.dwb_params.dest_height = 480;
    wb.mcif_buf_params.luma_pitch = 2560;
    // Entry 0 matches dwb_pipe_inst 0. The arbitration values come from the state passed to the
    // call, not from the request.
    state->bw_ctx.bw.dcn.mcif_wb_arb[0].time_per_pixel = 77;
  }
};

TEST_F(Dcn30Wb, enable_routes_the_mpcc_then_sets_up_the_memory_hub_and_starts_capture) {
  machine.run_program([&] { orv::dcn30_enable_writeback(core.get(), &wb, state.get()); });
  // Capture starts last, once its source and the memory hub behind it are ready; starting it
  // earlier would let frames run into an unconfigured path.
  EXPECT_EQ(log, (Log{"dwb_mux 0 4", "mcif buf 2560 480", "mcif arb 77", "mcif enable", "dwb enable 480"}));
  log.clear();
  machine.run_program([&] { orv::dcn30_update_writeback(core.get(), &wb, state.get()); });
  // An update repeats the routing, buffer and arbitration steps but does not enable the memory hub
  // again, and it ends in the DWB's update in place of its enable.
  EXPECT_EQ(log, (Log{"dwb_mux 0 4", "mcif buf 2560 480", "mcif arb 77", "dwb update 480"}));
}

TEST_F(Dcn30Wb, enable_warms_the_memory_up_first_in_the_emulation_environments) {
  wb.mcif_warmup_params.p_vmid = 3;
  wb.mcif_warmup_params.start_address.quad_part = 0x1000;
  wb.mcif_warmup_params.region_size = 0x800;
  for (u32 env : {0u, 1u, 2u, 3u}) {
    log.clear();
    ctx.dce_environment = env;
    machine.run_program([&] { orv::dcn30_enable_writeback(core.get(), &wb, state.get()); });
    // Environments 1 and 2 warm up before the mux is set; in 0 and 3 the first entry is the mux.
    // The start 0x1000 prints as 4096, and the size 0x800 as 2048 for both increment and region.
    EXPECT_EQ(log.front() == "warmup 4096 2048 2048 3", env == 1 || env == 2) << env;
    EXPECT_EQ(log.back(), "dwb enable 480");
  }
}

TEST_F(Dcn30Wb, disable_stops_capture_then_the_memory_hub_then_the_mux) {
  machine.run_program([&] { orv::dcn30_disable_writeback(core.get(), 0); });
  // The order is enable's in reverse: the producer stops first, so nothing is still writing when
  // the memory hub and then the routing are taken away.
  EXPECT_EQ(log, (Log{"dwb disable", "mcif disable", "dwb_mux_off 0"}));
}

TEST_F(Dcn30Wb, an_instance_past_the_pool_touches_no_unit_the_pool_lacks) {
  wb.dwb_pipe_inst = 1;
  // With this count, instance 1 passes a check against num_dwb alone, so the functions also have
  // to respect the length of the pool's arrays.
  caps.num_dwb = 2;  // more than the pool's arrays hold
  machine.run_program([&] {
    orv::dcn30_enable_writeback(core.get(), &wb, state.get());
    orv::dcn30_update_writeback(core.get(), &wb, state.get());
    orv::dcn30_disable_writeback(core.get(), 1);
  });
  // Only the MPC, which bounds its own instances, is told.
  EXPECT_EQ(log, (Log{"dwb_mux 1 4", "dwb_mux 1 4", "dwb_mux_off 1"}));
}

TEST_F(Dcn30Wb, warmup_of_one_region_issues_one_request) {
  wb.mcif_warmup_params.p_vmid = 5;
  wb.mcif_warmup_params.start_address.quad_part = 0x20000;
  // This increment must not be used: for a single region the whole size serves as the increment,
  // so the log shows 16384 twice and never 0x99.
  wb.mcif_warmup_params.address_increment = 0x99;
  wb.mcif_warmup_params.region_size = 0x4000;
  bool r = false;
  machine.run_program([&] { r = orv::dcn30_mmhubbub_warmup(core.get(), 1, &wb); });
  EXPECT_TRUE(r);
  EXPECT_EQ(log, Log{"warmup 131072 16384 16384 5"});
}

TEST_F(Dcn30Wb, warmup_needs_both_start_and_size_for_the_one_region) {
  // Each row leaves out one half of the region. Either gap makes the call fall back to the
  // request's four buffers, and it still succeeds.
  const struct {
    long start;
    u32 size;
  } cases[] = {{0x20000, 0}, {0, 0x4000}};
  for (const auto& c : cases) {
    log.clear();
    wb.mcif_warmup_params.p_vmid = 5;
    wb.mcif_warmup_params.start_address.quad_part = c.start;
    wb.mcif_warmup_params.region_size = c.size;
    // Differs from p_vmid, so the 6 in the log shows that the buffer path was taken and not the
    // region path.
    wb.mcif_buf_params.vmid = 6;
    bool r = false;
    machine.run_program([&] { r = orv::dcn30_mmhubbub_warmup(core.get(), 1, &wb); });
    EXPECT_TRUE(r);
    ASSERT_EQ(log.size(), 4u) << c.start;  // the per-buffer walk
    // Start and increment are zero because the test sets neither buffer addresses nor a page size.
    // The region is pitch times height, 2560 * 480 = 1228800.
    EXPECT_EQ(log[0], "warmup 0 0 " + num(2560 * 480) + " 6");
  }
}

TEST_F(Dcn30Wb, warmup_without_a_vmid_issues_none) {
  // The region is complete, so the missing p_vmid is the only reason for the call to fail.
  wb.mcif_warmup_params.start_address.quad_part = 0x20000;
  wb.mcif_warmup_params.region_size = 0x4000;
  bool r = true;
  machine.run_program([&] { r = orv::dcn30_mmhubbub_warmup(core.get(), 1, &wb); });
  EXPECT_FALSE(r);
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn30Wb, warmup_per_buffer_walks_four_buffers_of_each_request) {
  orv::dc_writeback_info reqs[2] = {wb, wb};
  // A non-zero p_vmid gets past the first check. It is not the VMID used for the buffers, which
  // come out with 7 and 8.
  for (auto& r : reqs) r.mcif_warmup_params.p_vmid = 1;
  for (int b = 0; b < 4; ++b) {
    reqs[0].mcif_buf_params.luma_address[b] = 0x1000u * (b + 1);
    reqs[1].mcif_buf_params.luma_address[b] = 0x10000u * (b + 1);
  }
  reqs[0].mcif_buf_params.vmid = 7;
  reqs[1].mcif_buf_params.vmid = 8;
  // Gives the second request its own region size, 2560 * 10 = 25600, so the size is seen to be
  // worked out per request.
  reqs[1].dwb_params.dest_height = 10;
  // The page size becomes the address increment of every buffer warm-up, the second number in the
  // lines below.
  core->dml.soc.vmm_page_size_bytes = 4096;
  bool r = false;
  machine.run_program([&] { r = orv::dcn30_mmhubbub_warmup(core.get(), 2, reqs); });
  EXPECT_TRUE(r);
  const std::string region0 = num(2560 * 480), region1 = num(2560 * 10);
  EXPECT_EQ(log, (Log{"warmup 4096 4096 " + region0 + " 7", "warmup 8192 4096 " + region0 + " 7",
                      "warmup 12288 4096 " + region0 + " 7", "warmup 16384 4096 " + region0 + " 7",
                      "warmup 65536 4096 " + region1 + " 8", "warmup 131072 4096 " + region1 + " 8",
                      "warmup 196608 4096 " + region1 + " 8", "warmup 262144 4096 " + region1 + " 8"}));
  // A request without a buffer VMID stops the walk; earlier ones stay warm.
  log.clear();
  // The first request still issues its four warm-ups before the second one is found without a
  // VMID, so a false result does not mean that nothing was done.
  reqs[1].mcif_buf_params.vmid = 0;
  machine.run_program([&] { r = orv::dcn30_mmhubbub_warmup(core.get(), 2, reqs); });
  EXPECT_FALSE(r);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(Dcn30Wb, stream_tree_enables_from_the_source_plane_pipe_or_disables) {
  orv::dc_plane_state other{};
  state->streams[0] = &stream;
  state->stream_count = 1;
  // The plane is on pipe 2 with MPCC 3 and on pipe 4 with MPCC 5. The first match wins, so the mux
  // must be set to 3.
  pipe->plane_res.mpcc_inst = 3;
  state->res_ctx.pipe_ctx[4].plane_state = &plane;  // a later pipe of the same plane
  state->res_ctx.pipe_ctx[4].plane_res.mpcc_inst = 5;
  wb.writeback_source_plane = &plane;
  // Left at 0 so that a 3 in the log can only have come from the pipe that shows the source plane.
  wb.mpcc_inst = 0;
  stream.num_wb_info = 1;
  stream.writeback_info[0] = wb;
  // Clears the log on each run, so every expectation below covers one pass over the stream's
  // current requests.
  auto program = [&] {
    log.clear();
    machine.run_program([&] { orv::dcn30_program_all_writeback_pipes_in_tree(core.get(), &stream, state.get()); });
  };
  program();
  EXPECT_EQ(log, (Log{"dwb_mux 0 3", "mcif buf 2560 480", "mcif arb 77", "mcif enable", "dwb enable 480"}));
  EXPECT_EQ(stream.writeback_info[0].mpcc_inst, 0u);  // works on a copy

  // With the DWB already running, the same request has to be updated and not enabled a second
  // time.
  g_dwb_running = true;
  program();
  EXPECT_EQ(log.back(), "dwb update 480");

  // The source plane is on no pipe of the state.
  stream.writeback_info[0].writeback_source_plane = &other;
  program();
  EXPECT_EQ(log, (Log{"dwb disable", "mcif disable", "dwb_mux_off 0"}));
  // A request without a source plane never matches an empty pipe.
  stream.writeback_info[0].writeback_source_plane = nullptr;
  // Empty pipes have a null plane_state, so a plain pointer comparison would match this request to
  // the first empty pipe and route its MPCC.
  program();
  EXPECT_EQ(log, (Log{"dwb disable", "mcif disable", "dwb_mux_off 0"}));

  // Not enabled.
  stream.writeback_info[0].writeback_source_plane = &plane;
  stream.writeback_info[0].wb_enabled = false;
  program();
  EXPECT_EQ(log, (Log{"dwb disable", "mcif disable", "dwb_mux_off 0"}));

  // The plane only on a pipe past the pool's pipe count.
  stream.writeback_info[0].wb_enabled = true;
  // Only pipes 0 to 3 are searched now. Pipe 2 loses its plane below and pipe 4 is out of range,
  // so the request counts as having no source and is disabled.
  pool.pipe_count = 4;
  pipe->plane_state = nullptr;  // pipe 4, the first past the count, keeps the plane
  program();
  EXPECT_EQ(log, (Log{"dwb disable", "mcif disable", "dwb_mux_off 0"}));

  // No request.
  stream.num_wb_info = 0;
  program();
  // Without any request nothing is disabled either: the walk covers the stream's requests, not the
  // pool's writeback units.
  EXPECT_TRUE(log.empty());

  // No stream at all: warned about and left alone.
  machine.run_program([&] { orv::dcn30_program_all_writeback_pipes_in_tree(core.get(), nullptr, state.get()); });
  EXPECT_TRUE(log.empty());
}

}  // namespace dcn30cw
