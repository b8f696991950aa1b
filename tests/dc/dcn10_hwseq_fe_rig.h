// A rig for the DCN 1.0 sequencer's stream and front-end operations: a
// Display Core with a pool of recording fake blocks (timing generators,
// HUBPs, DPPs, OPPs, clock sources, stream encoders, audio endpoints, an
// ABM, a DCCG and a clock manager) around a real DCN 2.0 pipe combiner and
// hub arbiter on a register file, an outgoing and a new state, and the
// sequencer object with the DCN record (IP request register live in the
// file).  Every fake call is one line in `log`, in call order.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dcn20_pixel_fixture.h"
#include "tests/support/call_ref.h"

namespace dcn10hws {

using namespace orv;

// Records hardware calls as text and builds the pipe topologies that sequencer code runs on.
// Sequencer code calls through function-pointer tables whose captureless lambdas write a line with
// note() and, where a test needs more, cast the block pointer back to its fake and store the
// arguments. Since those lambdas capture nothing, the shared state sits in globals: g_log,
// g_real_mpc and the rig's self pointer, which SetUp points at the running test and TearDown
// mostly clears. A test first fills a dc_state with place() and stack(), then calls the sequencer
// through run(), then reads the log or the stored arguments.
inline std::vector<std::string>* g_log = nullptr;
// Drops the line when g_log is null, so a fake called outside SetUp and TearDown does no harm.
inline void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}
// Widening to long long lets bools, enums and integers share one format: true prints as 1 and an
// enum as its number.
inline std::string n(long long v) { return std::to_string(v); }

// Register numbers the rig gives the sequencer record (the pools fill the
// real ones); they lie outside the blocks' ranges in the file.
inline constexpr u32 kIpRequestReg = 0x100;
// First of a run of consecutive numbers that a test hands out by counting up; the fourteen
// memory-hub registers take 0x180 to 0x18D.
inline constexpr u32 kVmRegBase = 0x180;

// --- Fakes ---------------------------------------------------------------------

struct FakeTg {
  // Must stay the first member, because ftg() casts a timing_generator pointer straight back to
  // the FakeTg around it.
  timing_generator base{};
  // Written by set_blank and returned by is_blanked, so the sequencer sees the effect of its own
  // blanking.
  bool blanked = false;
  // The answer of enable_crtc; set it to false to make the sequencer see a failed enable. The call
  // is logged either way.
  bool enable_ok = true;
  bool enabled = true;
  bool left_eye = true;
  u32 frame = 0;
  std::vector<bool> underflow;  // successive answers of the underflow query; last one repeats
  // Counts the queries answered from the vector and may run past its end; the query clamps it.
  size_t underflow_at = 0;
};
// Valid only for the base of a FakeTg; any other timing generator would be read as the wrong type.
inline FakeTg* ftg(timing_generator* t) { return reinterpret_cast<FakeTg*>(t); }
inline std::string tgn(timing_generator* t) { return "tg" + n(t->inst); }

// Built once by a lambda that is called on the spot. The table starts value-initialised, so an
// operation not assigned here stays empty.
inline const timing_generator_funcs kTgFuncs = [] {
  timing_generator_funcs f{};
  f.enable_optc_clock = [](timing_generator* t, bool on) { note(tgn(t) + ".optc_clock(" + n(on) + ")"); };
  // Of the whole timing, only h_addressable reaches the log; a change in another timing field does
  // not show in this line.
  f.program_timing = [](timing_generator* t, const dc_crtc_timing* tm, int vr, int vs, int vu, int vw, u32 sig,
                        bool vb) {
    note(tgn(t) + ".program_timing(" + n(tm->h_addressable) + "," + n(vr) + "," + n(vs) + "," + n(vu) + "," + n(vw) +
         "," + n(sig) + "," + n(vb) + ")");
  };
  f.program_global_sync = [](timing_generator* t, int vr, int vs, int vu, int vw) {
    note(tgn(t) + ".global_sync(" + n(vr) + "," + n(vs) + "," + n(vu) + "," + n(vw) + ")");
  };
  f.set_vtg_params = [](timing_generator* t, const dc_crtc_timing*, bool fp2) {
    note(tgn(t) + ".vtg_params(" + n(fp2) + ")");
  };
  f.program_blank_color = [](timing_generator* t, const tg_color* c) {
    note(tgn(t) + ".blank_color(" + n(c->color_r_cr) + "," + n(c->color_g_y) + "," + n(c->color_b_cb) + ")");
  };
  // State queries such as this one write no log line, so a test that compares the whole log sees
  // operations and not the polling between them.
  f.is_blanked = [](timing_generator* t) { return ftg(t)->blanked; };
  f.set_blank = [](timing_generator* t, bool b) {
    ftg(t)->blanked = b;
    note(tgn(t) + ".set_blank(" + n(b) + ")");
  };
  f.enable_crtc = [](timing_generator* t) {
    note(tgn(t) + ".enable_crtc");
    return ftg(t)->enable_ok;
  };
  f.disable_crtc = [](timing_generator* t) {
    note(tgn(t) + ".disable_crtc");
    return true;
  };
  // A null parameter block is legal and logs as "none", which separates switching variable refresh
  // off from programming it.
  f.set_drr = [](timing_generator* t, const drr_params* p) { note(tgn(t) + ".set_drr(" + (p ? "params" : "none") + ")"); };
  f.wait_for_state = [](timing_generator* t, crtc_state s) { note(tgn(t) + ".wait(" + n(s) + ")"); };
  f.is_optc_underflow_occurred = [](timing_generator* t) {
    FakeTg* g = ftg(t);
    // Must come before the clamp: with an empty vector, size() - 1 would wrap to a huge index.
    if (g->underflow.empty()) return false;
    // With answers {true, false} the queries return true, false, false and so on, as the index
    // stops at the last entry.
    const bool v = g->underflow[std::min(g->underflow_at, g->underflow.size() - 1)];
    ++g->underflow_at;
    return v;
  };
  // Logs the clear but leaves the scripted answers alone, so a test decides by itself what the
  // next query says.
  f.clear_optc_underflow = [](timing_generator* t) { note(tgn(t) + ".clear_underflow"); };
  f.set_blank_data_double_buffer = [](timing_generator* t, bool e) { note(tgn(t) + ".blank_db(" + n(e) + ")"); };
  f.lock = [](timing_generator* t) { note(tgn(t) + ".lock"); };
  f.unlock = [](timing_generator* t) { note(tgn(t) + ".unlock"); };
  f.is_tg_enabled = [](timing_generator* t) { return ftg(t)->enabled; };
  f.is_stereo_left_eye = [](timing_generator* t) { return ftg(t)->left_eye; };
  f.get_vblank_counter = [](timing_generator* t) { return ftg(t)->frame; };
  return f;
}();

// Keeps a copy of the last address, aperture, context and size it was given, for fields that the
// log line does not carry. The base must stay first for fhp().
struct FakeHubp {
  hubp base{};
  bool flip_pending = false;
  dc_plane_address flipped{};
  vm_system_aperture_param apt{};
  vm_context0_param vm0{};
  plane_size size{};
};
inline FakeHubp* fhp(hubp* h) { return reinterpret_cast<FakeHubp*>(h); }
inline std::string hpn(hubp* h) { return "hubp" + n(h->inst); }

inline const hubp_funcs kHubpFuncs = [] {
  hubp_funcs f{};
  f.hubp_clk_cntl = [](hubp* h, bool on) { note(hpn(h) + ".clk(" + n(on) + ")"); };
  f.hubp_vtg_sel = [](hubp* h, u32 otg) { note(hpn(h) + ".vtg_sel(" + n(otg) + ")"); };
  // The register sets are not recorded; the line proves that the call happened and when, not what
  // it programmed.
  f.hubp_setup = [](hubp* h, const dml_dlg_regs*, const dml_ttu_regs*, const dml_rq_regs*,
                    const dml_pipe_dest_params*) { note(hpn(h) + ".setup"); };
  f.hubp_setup_interdependent = [](hubp* h, const dml_dlg_regs*, const dml_ttu_regs*) {
    note(hpn(h) + ".setup_interdependent");
  };
  f.mem_program_viewport = [](hubp* h, const rect* v, const rect*) {
    note(hpn(h) + ".viewport(" + n(v->width) + "x" + n(v->height) + ")");
  };
  // The log prints grph.addr whatever the address type, so stereo tests read the copy in flipped
  // for the other eye. An address of 0x100000 shows as 1048576.
  f.hubp_program_surface_flip_and_addr = [](hubp* h, const dc_plane_address* a, bool imm) {
    fhp(h)->flipped = *a;
    note(hpn(h) + ".flip(" + n((long long)a->grph.addr.quad_part) + "," + n(imm) + ")");
    return true;
  };
  f.hubp_program_surface_config = [](hubp* h, surface_pixel_format fmt, const dc_tiling_info*, const plane_size* ps,
                                     dc_rotation_angle, const dc_plane_dcc_param*, bool mirror, unsigned int compat) {
    // The caller's size may differ from the plane's own, so the copy shows what really reached the
    // HUBP.
    fhp(h)->size = *ps;
    note(hpn(h) + ".surface_config(" + n(fmt) + "," + n(mirror) + "," + n(compat) + ")");
  };
  f.set_blank = [](hubp* h, bool b) { note(hpn(h) + ".set_blank(" + n(b) + ")"); };
  // Logged under a different name from set_blank, so a test can tell which of the two blanking
  // paths was taken.
  f.hubp_set_blank_bit = [](hubp* h, bool b) { note(hpn(h) + ".blank_bit(" + n(b) + ")"); };
  f.hubp_quiesce = [](hubp* h) { note(hpn(h) + ".quiesce"); };
  f.hubp_is_flip_pending = [](hubp* h) { return fhp(h)->flip_pending; };
  f.hubp_set_vm_system_aperture_settings = [](hubp* h, const vm_system_aperture_param* a) {
    fhp(h)->apt = *a;
    note(hpn(h) + ".vm_aperture");
  };
  f.hubp_set_vm_context0_settings = [](hubp* h, const vm_context0_param* v) {
    fhp(h)->vm0 = *v;
    note(hpn(h) + ".vm_context0");
  };
  f.hubp_set_interrupt_bit = [](hubp* h) { note(hpn(h) + ".interrupt_bit"); };
  return f;
}();

// Holds the last matrix, scaler data and multiplier passed in. As with the other fakes, the base
// must stay first so that fdp() can cast back.
struct FakeDpp {
  dpp base{};
  xfm_grph_csc_adjustment gamut{};
  u16 csc[12] = {};
  scaler_data scl{};
  u32 hdr_mult = 0;
};
inline FakeDpp* fdp(dpp* d) { return reinterpret_cast<FakeDpp*>(d); }
inline std::string dpn(dpp* d) { return "dpp" + n(d->inst); }

inline const dpp_funcs kDppFuncs = [] {
  dpp_funcs f{};
  f.dpp_dppclk_control = [](dpp* d, bool div, bool on) { note(dpn(d) + ".dppclk(" + n(div) + "," + n(on) + ")"); };
  // The last number tells whether a 2-bit alpha table was passed, not what is in it.
  f.dpp_setup = [](dpp* d, surface_pixel_format fmt, expansion_mode m, dc_csc_transform, dc_color_space cs,
                   const cnv_alpha_2bit_lut* lut) {
    note(dpn(d) + ".setup(" + n(fmt) + "," + n(m) + "," + n(cs) + "," + n(lut != nullptr) + ")");
  };
  f.dpp_program_bias_and_scale = [](dpp* d, const dc_bias_and_scale*) { note(dpn(d) + ".bias_scale"); };
  // The log shows alpha enable and line-buffer depth, as in "scaler(0,8)"; the full structure
  // stays in scl.
  f.dpp_set_scaler = [](dpp* d, const scaler_data* s) {
    fdp(d)->scl = *s;
    note(dpn(d) + ".scaler(" + n(s->lb_params.alpha_en) + "," + n(s->lb_params.depth) + ")");
  };
  f.dpp_set_gamut_remap = [](dpp* d, const xfm_grph_csc_adjustment* a) {
    fdp(d)->gamut = *a;
    note(dpn(d) + ".gamut(" + n(a->gamut_adjust_type) + ")");
  };
  // Expects at least twelve entries, three rows of four. The log prints entries 3, 7 and 11, the
  // offset that ends each row; the rest can be read from csc.
  f.dpp_set_output_csc_adjustment = [](dpp* d, const u16* m) {
    std::copy(m, m + 12, fdp(d)->csc);
    note(dpn(d) + ".csc(" + n(m[3]) + "," + n(m[7]) + "," + n(m[11]) + ")");
  };
  f.dpp_set_output_csc_default = [](dpp* d, dc_color_space cs) { note(dpn(d) + ".csc_default(" + n(cs) + ")"); };
  // The second number is 1 when a curve was passed, so "regamma(3,1)" is mode 3 with a curve and
  // "regamma(0,0)" is mode 0 without one.
  f.dpp_set_regamma_mode = [](dpp* d, const pwl_params* p, opp_regamma m) {
    note(dpn(d) + ".regamma(" + n(m) + "," + n(p != nullptr) + ")");
  };
  f.dpp_set_degamma = [](dpp* d, ipp_degamma_mode m) { note(dpn(d) + ".degamma(" + n(m) + ")"); };
  f.dpp_program_degamma_pwl = [](dpp* d, const pwl_params*) { note(dpn(d) + ".degamma_pwl"); };
  f.dpp_program_input_lut = [](dpp* d, const dc_gamma*) { note(dpn(d) + ".input_lut"); };
  // The value is kept out of the log line, so exact log comparisons do not depend on it; tests
  // read hdr_mult instead.
  f.dpp_set_hdr_multiplier = [](dpp* d, u32 m) {
    fdp(d)->hdr_mult = m;
    note(dpn(d) + ".hdr_mult");
  };
  f.dpp_reset = [](dpp* d) { note(dpn(d) + ".reset"); };
  return f;
}();

inline const opp_funcs kOppFuncs = [] {
  opp_funcs f{};
  f.opp_pipe_clock_control = [](output_pixel_processor* o, bool on) {
    note("opp" + n(o->inst) + ".pipe_clock(" + n(on) + ")");
  };
  return f;
}();

struct FakeCs {
  clock_source base{};
  // The answer of program_pix_clk; false makes the sequencer see a pixel clock that could not be
  // set.
  bool program_ok = true;
};
inline const clock_source_funcs kCsFuncs = [] {
  clock_source_funcs f{};
  f.program_pix_clk = [](clock_source* c, pixel_clk_params*, pll_settings*) {
    note("cs" + n(c->id) + ".program_pix_clk");
    return reinterpret_cast<FakeCs*>(c)->program_ok;
  };
  f.cs_power_down = [](clock_source* c) {
    note("cs" + n(c->id) + ".power_down");
    return true;
  };
  return f;
}();

// Last parameters given to dp_unblank. SetUp does not reset it, so it means something only after
// an unblank in the same test.
inline encoder_unblank_param g_unblank{};
inline const stream_encoder_funcs kSeFuncs = [] {
  stream_encoder_funcs f{};
  f.dp_unblank = [](stream_encoder* e, const encoder_unblank_param* p) {
    g_unblank = *p;
    note("se" + n(e->id) + ".dp_unblank(" + n(p->link_settings.link_rate) + "," + n(p->timing.pix_clk_100hz) + ")");
  };
  // Logs the first byte of the message and its size, so the message must hold at least one byte.
  f.send_immediate_sdp_message = [](stream_encoder* e, const u8* m, unsigned int size) {
    note("se" + n(e->id) + ".sdp(" + n(m[0]) + "," + n(size) + ")");
  };
  return f;
}();

inline const audio_funcs kAudioFuncs = [] {
  audio_funcs f{};
  f.az_disable = [](audio* a) { note("az" + n(a->inst) + ".disable"); };
  return f;
}();

inline const abm_funcs kAbmFuncs = [] {
  abm_funcs f{};
  f.set_abm_level = [](abm*, unsigned int level) {
    note("abm.level(" + n(level) + ")");
    return true;
  };
  return f;
}();

inline const dccg_funcs kDccgFuncs = [] {
  dccg_funcs f{};
  f.update_dpp_dto = [](dccg*, int inst, int khz) { note("dccg.dpp_dto(" + n(inst) + "," + n(khz) + ")"); };
  return f;
}();

inline const clk_mgr_funcs kClkFuncs = [] {
  clk_mgr_funcs f{};
  // The clock is taken from the state that was passed in, which lets a test see whether the
  // outgoing or the new state was used.
  f.update_clocks = [](clk_mgr*, dc_state* st, bool lower) {
    note("clk.update(" + n(lower) + "," + n(st->bw_ctx.bw.dcn.clk.phyclk_khz) + ")");
  };
  return f;
}();

inline const dc_layer_funcs kLayers = [] {
  dc_layer_funcs f{};
  f.core_link_disable_stream = [](pipe_ctx* p) { note("link.disable(" + n(p->pipe_idx) + ")"); };
  return f;
}();

// The real MPC's operations, with the calls the sequencer makes logged.
inline const mpc_funcs* g_real_mpc = nullptr;
// Starts from a copy of the real table, so operations not replaced below go directly to the real
// combiner. The real table is also kept in a global because the wrappers cannot capture it; it
// must outlive their use.
inline mpc_funcs make_logged_mpc(const mpc_funcs* real) {
  g_real_mpc = real;
  mpc_funcs f = *real;
  f.insert_plane = [](mpc* m, mpc_tree* t, mpcc_blnd_cfg* c, mpcc_sm_cfg* sm, mpcc* above, int dpp_id, int id) {
    // Order of the numbers: DPP, MPCC, alpha mode, global alpha, global gain, pre-multiplied.
    // "mpc.insert(2,2,2,255,255,0)" is DPP 2 on MPCC 2 in mode 2 at full alpha and gain.
    note("mpc.insert(" + n(dpp_id) + "," + n(id) + "," + n(c->alpha_mode) + "," + n(c->global_alpha) + "," +
         n(c->global_gain) + "," + n(c->pre_multiplied_alpha) + ")");
    return g_real_mpc->insert_plane(m, t, c, sm, above, dpp_id, id);
  };
  f.remove_mpcc = [](mpc* m, mpc_tree* t, mpcc* c) {
    // Logged before forwarding, so the id is read while the node is still as the caller passed it.
    note("mpc.remove(" + n(c->mpcc_id) + ")");
    g_real_mpc->remove_mpcc(m, t, c);
  };
  f.update_blending = [](mpc* m, mpcc_blnd_cfg* c, int id) {
    note("mpc.blending(" + n(id) + "," + n(c->alpha_mode) + "," + n(c->global_alpha) + ")");
    g_real_mpc->update_blending(m, c, id);
  };
  // This check and the two operations below it log without forwarding, so they leave the register
  // file and the combiner's state unchanged.
  f.assert_idle_mpcc = [](mpc*, int id) { note("mpc.assert_idle(" + n(id) + ")"); };
  f.assert_mpcc_idle_before_connect = [](mpc*, int id) { note("mpc.idle_before_connect(" + n(id) + ")"); };
  f.set_bg_color = [](mpc*, tg_color* c, int id) {
    note("mpc.bg(" + n(id) + "," + n(c->color_r_cr) + "," + n(c->color_g_y) + "," + n(c->color_b_cb) + ")");
  };
  return f;
}

// --- The rig -------------------------------------------------------------------

class Dcn10HwseqRig : public pixtest::PixTest {
 protected:
  static constexpr int kPipes = 4;
  std::vector<std::string> log;
  std::unique_ptr<dc> dcp = std::make_unique<dc>();
  // Initialised from dcp, so it has to be declared after it: members are initialised in
  // declaration order.
  dc* d = dcp.get();
  std::unique_ptr<resource_pool> pool = std::make_unique<resource_pool>();
  std::unique_ptr<dc_state> cur = std::make_unique<dc_state>();
  // Nothing in the dc points to this state; tests pass it explicitly, while cur is what
  // d->current_state refers to.
  std::unique_ptr<dc_state> next = std::make_unique<dc_state>();
  dce_hwseq hws{};
  dcn_hwseq_reg_record hregs{};
  dcn_hwseq_field_shift hshift{};
  dcn_hwseq_field_mask hmask{};
  FakeTg tg[kPipes];
  FakeHubp hp[kPipes];
  FakeDpp dp[kPipes];
  // The trailing parentheses value-initialise the array, so each OPP starts with an empty blending
  // tree.
  std::unique_ptr<output_pixel_processor[]> opp{new output_pixel_processor[kPipes]()};
  stream_encoder se[kPipes] = {};
  audio az[kPipes] = {};
  FakeCs cs[kPipes];
  abm abm_obj{};
  dccg dccg_obj{};
  clk_mgr clk{};
  dc_link link[kPipes] = {};
  dc_sink sink[kPipes] = {};
  dcn_mpc_registers mpc_regs{};
  dcn10_mpc mpc_obj{};
  // Lives in the rig because the combiner points at it after SetUp. A test can replace an entry
  // here and the sequencer picks it up at the next call.
  mpc_funcs mpc_logged{};
  dcn_hubbub_registers hub_regs{};
  dcn_hubbub_shift hub_shift{};
  dcn_hubbub_mask hub_mask{};
  dcn20_hubbub hub{};
  hubbub_funcs hub_logged{};
  // What the program_watermarks stub returns.
  bool wm_later = false;
  std::unique_ptr<dc_stream_state[]> streams{new dc_stream_state[kPipes]()};
  std::unique_ptr<dc_plane_state[]> planes{new dc_plane_state[kPipes]()};

  // Gives the captureless hub stub a way to the running fixture, in order to read wm_later.
  static inline Dcn10HwseqRig* self = nullptr;

  void SetUp() override {
    PixTest::SetUp();
    self = this;
    g_log = &log;
    // Process-wide hook, so TearDown has to take it out again.
    dc_set_layers(&kLayers);
    ctx.dc = d;
    d->ctx = &ctx;
    d->res_pool = pool.get();
    d->current_state = cur.get();
    d->hwseq = &hws;
    d->clk_mgr = &clk;
    clk.funcs = &kClkFuncs;
    clk.ctx = &ctx;

    // With shift 0 and mask 1, the values written to this register are plain 1 and 0, which the
    // tests compare directly.
    hregs.DC_IP_REQUEST_CNTL = kIpRequestReg;
    hshift.IP_REQUEST_EN = 0;
    hmask.IP_REQUEST_EN = 1;
    hws.ctx = &ctx;
    // The sequencer object holds pointers to the DCE types, so the DCN records go in through
    // casts; they serve code that casts them back to the DCN types.
    hws.regs = reinterpret_cast<const dce_hwseq_registers*>(&hregs);
    hws.shifts = reinterpret_cast<const dce_hwseq_shift*>(&hshift);
    hws.masks = reinterpret_cast<const dce_hwseq_mask*>(&hmask);
    hwseq_private_funcs& p = hws.funcs;
    // These entries are the real DCN 1.0 functions, so a nested call through the table still runs
    // sequencer code and ends in the fakes.
    p.update_mpcc = dcn10_update_mpcc;
    p.update_plane_addr = dcn10_update_plane_addr;
    p.set_input_transfer_func = dcn10_set_input_transfer_func;
    p.set_output_transfer_func = dcn10_set_output_transfer_func;
    p.set_hdr_multiplier = dcn10_set_hdr_multiplier;
    p.blank_pixel_data = dcn10_blank_pixel_data;
    p.plane_atomic_disable = dcn10_plane_atomic_disable;
    p.plane_atomic_power_down = dcn10_plane_atomic_power_down;
    p.program_pipe = dcn10_program_pipe;
    // From here on the entries are stubs: power gating, the p-state check, the interrupt setup and
    // the backlight leave a log line and change no state.
    p.dpp_pg_control = [](dce_hwseq*, unsigned int i, bool on) { note("dpp_pg(" + n(i) + "," + n(on) + ")"); };
    p.hubp_pg_control = [](dce_hwseq*, unsigned int i, bool on) { note("hubp_pg(" + n(i) + "," + n(on) + ")"); };
    p.verify_allow_pstate_change_high = [](dc*) { note("verify"); };
    p.setup_vupdate_interrupt = [](dc*, pipe_ctx* q) { note("vupdate_irq(" + n(q->pipe_idx) + ")"); };
    p.edp_backlight_control = [](dc_link*, bool on) { note("backlight(" + n(on) + ")"); };

    hw_sequencer_funcs& h = d->hwss;
    h.wait_for_mpcc_disconnect = dcn10_wait_for_mpcc_disconnect;
    h.pipe_control_lock = dcn10_pipe_control_lock;
    h.update_visual_confirm_color = dcn10_update_visual_confirm_color;
    h.program_gamut_remap = dcn10_program_gamut_remap;
    h.program_output_csc = dcn10_program_output_csc;
    h.disable_plane = dcn10_disable_plane;
    h.update_plane_addr = dcn10_update_plane_addr;
    h.optimize_bandwidth = [](dc*, dc_state*) { note("optimize_bandwidth"); };
    h.set_cursor_position = [](pipe_ctx* q) { note("cursor_pos(" + n(q->pipe_idx) + ")"); };
    h.set_cursor_attribute = [](pipe_ctx* q) { note("cursor_attr(" + n(q->pipe_idx) + ")"); };
    h.disable_audio_stream = [](pipe_ctx* q) { note("audio_off(" + n(q->pipe_idx) + ")"); };
    h.set_abm_immediate_disable = [](pipe_ctx* q) { note("abm_off(" + n(q->pipe_idx) + ")"); };
    h.set_pipe = [](pipe_ctx* q) { note("set_pipe(" + n(q->pipe_idx) + ")"); };

    dcn20_mpc_regs_init(&mpc_regs, pixtest::kSeg, 6, 6);
    dcn20_mpc_construct(&mpc_obj, &ctx, &mpc_regs, &dcn20_mpc_fields, 6);
    // Has to follow the constructor, which installs the table being copied. The combiner is then
    // switched to the logging copy.
    mpc_logged = make_logged_mpc(mpc_obj.base.funcs);
    mpc_obj.base.funcs = &mpc_logged;
    pool->mpc = &mpc_obj.base;

    dcn20_hubbub_regs_init(&hub_regs, pixtest::kSeg);
    dcn20_hubbub_shift_mask_init(&hub_shift, &hub_mask);
    hubbub2_construct(&hub, &ctx, &hub_regs, &hub_shift, &hub_mask);
    // Same scheme as the combiner: copy the constructed table, replace three operations, then
    // point the hub at the copy. The other operations stay real.
    hub_logged = *hub.hb.base.funcs;
    hub_logged.program_watermarks = [](hubbub*, const dcn_watermark_set*, unsigned int mhz, bool lower) {
      note("wm(" + n(mhz) + "," + n(lower) + ")");
      return self->wm_later;
    };
    hub_logged.set_self_refresh_allowed = [](hubbub*, bool allow) { note("sr_allowed(" + n(allow) + ")"); };
    hub_logged.update_dchub = [](hubbub*, dchub_init_data*) { note("update_dchub"); };
    hub.hb.base.funcs = &hub_logged;
    pool->hubbub = &hub.hb.base;
    // In kHz, so 100 MHz; the watermark stub logs its clock argument in MHz.
    pool->ref_clocks.dchub_ref_clock_inKhz = 100000;

    // The ABM and the DCCG get their tables here but are not attached to the pool. A test that
    // wants the DCCG sets pool->dccg, and one without it runs the path for a missing DCCG.
    abm_obj.funcs = &kAbmFuncs;
    dccg_obj.funcs = &kDccgFuncs;
    pool->pipe_count = kPipes;
    pool->timing_generator_count = kPipes;
    for (int i = 0; i < kPipes; ++i) {
      tg[i].base.funcs = &kTgFuncs;
      tg[i].base.inst = i;
      tg[i].base.ctx = &ctx;
      hp[i].base.funcs = &kHubpFuncs;
      hp[i].base.inst = i;
      // Each HUBP starts detached and power gated, so a test can see a first programming fill in
      // the ids and clear the flag.
      hp[i].base.opp_id = int(OPP_ID_INVALID);
      hp[i].base.mpcc_id = int(MPCC_ID_INVALID);
      hp[i].base.power_gated = true;
      dp[i].base.funcs = &kDppFuncs;
      dp[i].base.inst = i;
      opp[i].funcs = &kOppFuncs;
      opp[i].inst = u32(i);
      // The tree carries the same index as its OPP, which ties MPCC trees to pipes one to one
      // until stack() shares them.
      opp[i].mpc_tree_params.opp_id = i;
      se[i].funcs = &kSeFuncs;
      se[i].id = engine_id(i);
      az[i].funcs = &kAudioFuncs;
      az[i].inst = unsigned(i);
      cs[i].base.funcs = &kCsFuncs;
      cs[i].base.id = clock_source_id(CLOCK_SOURCE_ID_PLL0 + u32(i));
      pool->timing_generators[i] = &tg[i].base;
      pool->hubps[i] = &hp[i].base;
      pool->dpps[i] = &dp[i].base;
      pool->opps[i] = &opp[i];
      pool->audios[i] = &az[i];
      link[i].dc = d;
      link[i].link_state_valid = true;
      link[i].local_sink = &sink[i];
      streams[i].ctx = &ctx;
      streams[i].link = &link[i];
      streams[i].timing.h_addressable = 1920;
      streams[i].timing.v_addressable = 1080;
      // In units of 100 Hz: 1485000 is 148.5 MHz.
      streams[i].timing.pix_clk_100hz = 1485000;
      streams[i].output_color_space = COLOR_SPACE_SRGB;
      planes[i].ctx = &ctx;
      planes[i].visible = true;
      planes[i].format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    }
    pool->audio_count = kPipes;
  }

  void TearDown() override {
    // The globals are cleared while the members still exist; g_log would otherwise dangle once the
    // fixture is destroyed.
    dc_set_layers(nullptr);
    g_log = nullptr;
    self = nullptr;
    PixTest::TearDown();
  }

  // Puts stream `s` on pipe `i` of `st` with that pipe's blocks, and plane
  // `pl` (or none) on it.
  pipe_ctx* place(dc_state* st, int i, int s, int pl = -1, signal_type sig = SIGNAL_TYPE_HDMI_TYPE_A) {
    dc_stream_state* stream = &streams[s];
    // Signal is a property of the stream, so placing the same stream on a second pipe with another
    // signal changes it for the first pipe too.
    stream->signal = sig;
    sink[s].sink_signal = sig;
    pipe_ctx* p = &st->res_ctx.pipe_ctx[i];
    // Only the fields assigned here are set. Links such as bottom_pipe from an earlier placement
    // remain, so a test that changes topology takes a fresh state first.
    p->stream = stream;
    p->pipe_idx = u8(i);
    p->stream_res.tg = &tg[i].base;
    p->stream_res.opp = &opp[i];
    p->stream_res.stream_enc = &se[i];
    p->plane_res.hubp = &hp[i].base;
    p->plane_res.dpp = &dp[i].base;
    p->plane_res.mpcc_inst = u8(i);
    p->clock_source = &cs[i].base;
    p->plane_state = pl >= 0 ? &planes[pl] : nullptr;
    // A stream that spans several pipes is listed once. Placing stream 0 on pipes 0 and 1 leaves
    // stream_count at 1, with plane_count as set by the first placement.
    bool in_list = false;
    for (int k = 0; k < st->stream_count; ++k) in_list |= st->streams[k] == stream;
    if (!in_list) {
      // Written before the increment below, so that status and stream share one index.
      st->stream_status[st->stream_count].plane_count = pl >= 0 ? 1 : 0;
      st->streams[st->stream_count++] = stream;
    }
    return p;
  }
  // Joins pipe `below` under pipe `above` on the same stream's blending tree.
  static void stack(pipe_ctx* above, pipe_ctx* below) {
    // Call it after both pipes are placed, since place() would give the lower pipe its own timing
    // generator and OPP again. The lower pipe keeps its own HUBP, DPP and MPCC.
    above->bottom_pipe = below;
    below->top_pipe = above;
    below->stream_res.tg = above->stream_res.tg;
    below->stream_res.opp = above->stream_res.opp;
  }

  // Fresh outgoing and new states.
  void fresh_cur() {
    // Frees the old state, so d->current_state has to be pointed at the new one straight away.
    cur = std::make_unique<dc_state>();
    d->current_state = cur.get();
  }
  // Pipe pointers taken from the old state are dead after this. Streams and planes belong to the
  // rig and keep their settings.
  void fresh_next() { next = std::make_unique<dc_state>(); }

  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  std::string joined() const {
    std::string out;
    for (const auto& s : log) out += s + ";";
    return out;
  }
  // Compares whole lines, so the arguments must match as well as the name.
  bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  int count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }
  // Index of the first match, or -1 when the line is absent; later repeats are not looked at.
  int at(const std::string& s) const {
    auto it = std::find(log.begin(), log.end(), s);
    return it == log.end() ? -1 : int(it - log.begin());
  }
  // Matches at the start of the line, so "tg" gathers the lines of every timing generator in log
  // order.
  std::vector<std::string> starting_with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  // Walks the tree from the top through mpcc_bot and joins the ids: "10" is MPCC 1 above MPCC 0,
  // and an empty tree gives an empty string.
  std::string tree_of(int o) const {
    std::string s;
    for (mpcc* m = opp[o].mpc_tree_params.opp_list; m; m = m->mpcc_bot) s += std::to_string(m->mpcc_id);
    return s;
  }
};

}  // namespace dcn10hws
