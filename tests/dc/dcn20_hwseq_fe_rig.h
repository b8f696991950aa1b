// A rig for the DCN 2.0 sequencer's stream and front-end operations on
// test doubles: every block operation and sequencer slot they call records
// one line in `log`, in call order ("tg0.enable_crtc", "opp1.dpg(3,0,960,1080)",
// "hws.blank(0,1)"), and the doubles answer from fields a test sets.  The
// operations run on a bare simulated machine so their waits take virtual
// time and their debug lines reach the board.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_internal.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace dcn20hwss {

using namespace orv;

// Recording doubles stand in for the display blocks and sequencer slots, so a test can check which
// calls an operation makes, with which arguments and in what order. The doubles are plain
// functions in constant tables and have no fixture to reach, so they share two global pointers,
// `g_log` for the lines and `g_ans` for their answers. Rig::SetUp aims both at its own members and
// fills the blocks, tables and states. A test then wires pipes, calls run() to clear the log and
// execute an operation on the machine, and inspects the lines with logged(), count() and at().
// TearDown clears the pointers again.
inline std::vector<std::string>* g_log = nullptr;
// Does nothing without a log, so purely recording doubles may run outside a fixture. `g_ans` has
// no such guard: a double that answers from it needs the fixture's SetUp first.
inline void rec(const std::string& s) {
  if (g_log) g_log->push_back(s);
}
// Bools come out as 0 or 1, which is why expected lines read "clk(1)" and not "clk(true)". Wider
// values are cast to int by the callers; 64-bit addresses go through std::to_string directly so
// they are not cut.
inline std::string I(int v) { return std::to_string(v); }

// What the doubles answer.
struct Answers {
  // Result of cs_program; false lets a test follow the path where the pixel clock cannot be
  // programmed.
  bool pix_clk_ok = true;
  bool enable_crtc_ok = true;
  int blanked_after = 0;       // dpg_is_blanked turns true after this many polls; -1 never
  // One count shared by all OPPs. Neither this nor `flip_polls` is reset by Rig::run(), so a test
  // with several runs has to allow for earlier polls or clear them.
  int dpg_polls = 0;
  int flip_pending_polls[MAX_PIPES] = {};  // hubp_is_flip_pending: true this many times
  // Counted per HUBP, indexed by its `inst`, so each pipe can have its own delay.
  int flip_polls[MAX_PIPES] = {};
  bool insert_fails = false;
  mpcc* found_mpcc = nullptr;  // get_mpcc_for_dpp
  int vupdate_offset = 0;
  u32 vblank_counter = 0;
};
inline Answers* g_ans = nullptr;

// --- timing generator
inline void tg_odm_combine(timing_generator* tg, int* opp, int n, const dc_crtc_timing*) {
  std::string s = "tg" + I(tg->inst) + ".odm_combine(";
  // The OPP numbers appear in the order given, so left and right halves swapped show up in the
  // log: OPPs 0 and 1 on generator 0 give "tg0.odm_combine(0,1)".
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + I(opp[i]);
  rec(s + ")");
}
inline void tg_odm_bypass(timing_generator* tg, const dc_crtc_timing*) { rec("tg" + I(tg->inst) + ".odm_bypass"); }
inline void tg_optc_clock(timing_generator* tg, bool on) { rec("tg" + I(tg->inst) + ".optc_clock(" + I(on) + ")"); }
inline void tg_program_timing(timing_generator* tg, const dc_crtc_timing*, int a, int b, int c, int d, u32 sig, bool vb) {
  rec("tg" + I(tg->inst) + ".timing(" + I(a) + "," + I(b) + "," + I(c) + "," + I(d) + "," + I(int(sig)) + "," +
      I(vb) + ")");
}
inline bool tg_enable_crtc(timing_generator* tg) {
  rec("tg" + I(tg->inst) + ".enable_crtc");
  // The call is logged before the answer, so a failing enable still leaves its line.
  return g_ans->enable_crtc_ok;
}
inline bool tg_disable_crtc(timing_generator* tg) {
  rec("tg" + I(tg->inst) + ".disable_crtc");
  return true;
}
inline void tg_drr(timing_generator* tg, const drr_params* p) {
  // Null parameters are valid and logged as "(none)", which keeps a call that passes no range
  // apart from one that passes zeros.
  rec("tg" + I(tg->inst) + ".drr" +
      (p ? "(" + I(int(p->vertical_total_min)) + "," + I(int(p->vertical_total_max)) + "," +
               I(int(p->vertical_total_mid)) + "," + I(int(p->vertical_total_mid_frame_num)) + ")"
         : "(none)"));
}
inline void tg_static(timing_generator* tg, u32 ev, u32 n) {
  rec("tg" + I(tg->inst) + ".static(" + I(int(ev)) + "," + I(int(n)) + ")");
}
inline void tg_early(timing_generator* tg, u32 v) { rec("tg" + I(tg->inst) + ".early(" + I(int(v)) + ")"); }
inline void tg_vint2(timing_generator* tg, u32 v) { rec("tg" + I(tg->inst) + ".vint2(" + I(int(v)) + ")"); }
inline void tg_global_sync(timing_generator* tg, int a, int b, int c, int d) {
  rec("tg" + I(tg->inst) + ".global_sync(" + I(a) + "," + I(b) + "," + I(c) + "," + I(d) + ")");
}
inline void tg_wait_state(timing_generator* tg, crtc_state s) {
  // Returns at once instead of waiting. Every state other than vblank is logged as
  // ".wait_vactive".
  rec("tg" + I(tg->inst) + (s == CRTC_STATE_VBLANK ? ".wait_vblank" : ".wait_vactive"));
}
inline void tg_vtg_params(timing_generator* tg, const dc_crtc_timing*, bool fp2) {
  rec("tg" + I(tg->inst) + ".vtg_params(" + I(fp2) + ")");
}
// The plain lock and the triple-buffer lock leave different lines, so a test can tell that a lock
// is released by its matching unlock.
inline void tg_lock(timing_generator* tg) { rec("tg" + I(tg->inst) + ".lock"); }
inline void tg_unlock(timing_generator* tg) { rec("tg" + I(tg->inst) + ".unlock"); }
inline void tg_tb_lock(timing_generator* tg) { rec("tg" + I(tg->inst) + ".tb_lock"); }
inline void tg_tb_unlock(timing_generator* tg) { rec("tg" + I(tg->inst) + ".tb_unlock"); }
inline void tg_set_gsl(timing_generator* tg, const gsl_params* p) {
  // The three group enables are printed side by side without separators: group 1 enabled with this
  // generator as master gives "gsl(010,1)".
  rec("tg" + I(tg->inst) + ".gsl(" + I(p->gsl0_en) + I(p->gsl1_en) + I(p->gsl2_en) + "," + I(p->gsl_master_en) + ")");
}
inline void tg_gsl_source(timing_generator* tg, int g, u32 sig) {
  rec("tg" + I(tg->inst) + ".gsl_source(" + I(g) + "," + I(int(sig)) + ")");
}
// Not logged, and the value stays as the test set it, so code that waits for the counter to move
// will not see it advance by itself.
inline u32 tg_vblank_counter(timing_generator*) { return g_ans->vblank_counter; }

// Built by a lambda because the table is const and its slots are assigned by name. Slots not
// assigned stay null from `f{}`, so an operation that starts calling another slot needs a double
// added here. The other tables below follow the same pattern.
inline const timing_generator_funcs kTgFuncs = [] {
  timing_generator_funcs f{};
  f.set_odm_combine = tg_odm_combine;
  f.set_odm_bypass = tg_odm_bypass;
  f.enable_optc_clock = tg_optc_clock;
  f.program_timing = tg_program_timing;
  f.enable_crtc = tg_enable_crtc;
  f.disable_crtc = tg_disable_crtc;
  f.set_drr = tg_drr;
  f.set_static_screen_control = tg_static;
  f.set_early_control = tg_early;
  f.setup_vertical_interrupt2 = tg_vint2;
  f.program_global_sync = tg_global_sync;
  f.wait_for_state = tg_wait_state;
  f.set_vtg_params = tg_vtg_params;
  f.lock = tg_lock;
  f.unlock = tg_unlock;
  f.triplebuffer_lock = tg_tb_lock;
  f.triplebuffer_unlock = tg_tb_unlock;
  f.set_gsl = tg_set_gsl;
  f.set_gsl_source_select = tg_gsl_source;
  f.get_vblank_counter = tg_vblank_counter;
  return f;
}();

// --- OPP
inline void opp_clock(output_pixel_processor* o, bool on) { rec("opp" + I(int(o->inst)) + ".clock(" + I(on) + ")"); }
inline void opp_dpg(output_pixel_processor* o, u32 pat, u32 cs, u32, const tg_color*, int w, int h, int off) {
  // Logs `pat`, `cs`, `w`, `h` and `off`, in that order; the unnamed u32 and the colour are left
  // out. A second 960-pixel half could read "opp1.dpg(3,0,960,1080,960)".
  rec("opp" + I(int(o->inst)) + ".dpg(" + I(int(pat)) + "," + I(int(cs)) + "," + I(w) + "," + I(h) + "," + I(off) +
      ")");
}
inline bool opp_dpg_blanked(output_pixel_processor*) {
  // Polls are counted but not logged, so the length of a wait loop does not disturb comparisons of
  // the whole log.
  ++g_ans->dpg_polls;
  // The count already includes this poll. With `blanked_after` = 2, polls 1 and 2 return false and
  // poll 3 returns true; 0 is blanked at the first poll, and a negative value never is, which
  // drives the caller into its timeout.
  return g_ans->blanked_after >= 0 && g_ans->dpg_polls > g_ans->blanked_after;
}
inline void opp_dyn(output_pixel_processor* o, dc_color_space cs, u32, u32) {
  rec("opp" + I(int(o->inst)) + ".dyn_expansion(" + I(int(cs)) + ")");
}
inline void opp_fmt(output_pixel_processor* o, bit_depth_reduction_params*, clamping_and_pixel_encoding_params*) {
  rec("opp" + I(int(o->inst)) + ".fmt");
}
inline const opp_funcs kOppFuncs = [] {
  opp_funcs f{};
  f.opp_pipe_clock_control = opp_clock;
  f.opp_set_disp_pattern_generator = opp_dpg;
  f.dpg_is_blanked = opp_dpg_blanked;
  f.opp_set_dyn_expansion = opp_dyn;
  f.opp_program_fmt = opp_fmt;
  return f;
}();

// --- HUBP
inline std::string H(const hubp* h) { return "hubp" + I(h->inst); }
inline void hubp_clk(hubp* h, bool on) { rec(H(h) + ".clk(" + I(on) + ")"); }
inline void hubp_init_(hubp* h) { rec(H(h) + ".init"); }
inline void hubp_aperture(hubp* h, const vm_system_aperture_param* a) {
  // Dereferences `a`, so a null aperture is not accepted here. The bounds are printed in decimal,
  // not hex.
  rec(H(h) + ".aperture(" + std::to_string(a->sys_low.quad_part) + "," + std::to_string(a->sys_high.quad_part) + ")");
}
inline void hubp_irq(hubp* h) { rec(H(h) + ".irq_bit"); }
inline void hubp_vtg(hubp* h, u32 otg) { rec(H(h) + ".vtg(" + I(int(otg)) + ")"); }
inline void hubp_setup_(hubp* h, const dml_dlg_regs*, const dml_ttu_regs*, const dml_rq_regs*,
                        const dml_pipe_dest_params*) {
  rec(H(h) + ".setup");
}
inline void hubp_interdep(hubp* h, const dml_dlg_regs*, const dml_ttu_regs*) { rec(H(h) + ".interdependent"); }
// Only the size of the first rectangle is logged; its position and the second rectangle are
// dropped, so tests cannot see them through this line.
inline void hubp_viewport(hubp* h, const rect* v, const rect*) {
  rec(H(h) + ".viewport(" + I(v->width) + "x" + I(v->height) + ")");
}
inline void hubp_surface(hubp* h, surface_pixel_format fmt, const dc_tiling_info*, const plane_size* ps,
                         dc_rotation_angle, const dc_plane_dcc_param*, bool mirror, unsigned int) {
  rec(H(h) + ".surface(" + I(int(fmt)) + "," + I(ps->surface_size.width) + "x" + I(ps->surface_size.height) + "," +
      I(mirror) + ")");
}
inline bool hubp_flip(hubp* h, const dc_plane_address* a, bool imm) {
  // The address is decimal: 0x100000 is logged as 1048576. A flip does not make hubp_pending()
  // report true; that depends only on the counts in the answers.
  rec(H(h) + ".flip(" + std::to_string(a->grph.addr.quad_part) + "," + I(imm) + ")");
  return true;
}
inline bool hubp_pending(hubp* h) {
  ++g_ans->flip_polls[h->inst];
  // With `flip_pending_polls` = 3 the first three polls say pending and the fourth says done. The
  // default 0 is never pending.
  return g_ans->flip_polls[h->inst] <= g_ans->flip_pending_polls[h->inst];
}
inline void hubp_blank(hubp* h, bool b) { rec(H(h) + ".blank(" + I(b) + ")"); }
inline void hubp_tb(hubp* h, bool e) { rec(H(h) + ".triple(" + I(e) + ")"); }
inline void hubp_gsl(hubp* h, bool e) { rec(H(h) + ".flip_gsl(" + I(e) + ")"); }
inline const hubp_funcs kHubpFuncs = [] {
  hubp_funcs f{};
  f.hubp_clk_cntl = hubp_clk;
  f.hubp_init = hubp_init_;
  f.hubp_set_vm_system_aperture_settings = hubp_aperture;
  f.hubp_set_interrupt_bit = hubp_irq;
  f.hubp_vtg_sel = hubp_vtg;
  f.hubp_setup = hubp_setup_;
  f.hubp_setup_interdependent = hubp_interdep;
  f.mem_program_viewport = hubp_viewport;
  f.hubp_program_surface_config = hubp_surface;
  f.hubp_program_surface_flip_and_addr = hubp_flip;
  f.hubp_is_flip_pending = hubp_pending;
  f.set_blank = hubp_blank;
  f.hubp_enable_triple_buffer = hubp_tb;
  f.hubp_set_flip_control_surface_gsl = hubp_gsl;
  return f;
}();

// --- DPP
inline std::string D(const dpp* d) { return "dpp" + I(d->inst); }
inline void dpp_clk(dpp* d, bool div, bool en) { rec(D(d) + ".dppclk(" + I(div) + "," + I(en) + ")"); }
inline void dpp_setup_(dpp* d, surface_pixel_format fmt, expansion_mode m, dc_csc_transform, dc_color_space cs,
                       const cnv_alpha_2bit_lut*) {
  rec(D(d) + ".setup(" + I(int(fmt)) + "," + I(int(m)) + "," + I(int(cs)) + ")");
}
// Of the whole scaler data only the alpha enable is logged, so changed ratios or taps leave the
// same line.
inline void dpp_scaler(dpp* d, const scaler_data* s) { rec(D(d) + ".scaler(alpha=" + I(s->lb_params.alpha_en) + ")"); }
inline void dpp_degamma(dpp* d, ipp_degamma_mode m) { rec(D(d) + ".degamma(" + I(int(m)) + ")"); }
// For this and the other table loads only the presence of the table is logged, 1 for a curve and 0
// for null; the contents are not compared.
inline void dpp_degamma_pwl(dpp* d, const pwl_params* p) { rec(D(d) + ".degamma_pwl(" + I(p != nullptr) + ")"); }
inline bool dpp_blnd(dpp* d, const pwl_params* p) {
  rec(D(d) + ".blnd_lut(" + I(p != nullptr) + ")");
  return true;
}
inline bool dpp_shaper(dpp* d, const pwl_params* p) {
  rec(D(d) + ".shaper(" + I(p != nullptr) + ")");
  return true;
}
inline bool dpp_3dlut(dpp* d, const tetrahedral_params* p) {
  rec(D(d) + ".3dlut(" + I(p != nullptr) + ")");
  // Reports success only when a table was given, unlike the blend and shaper doubles, which return
  // true even for null.
  return p != nullptr;
}
inline const dpp_funcs kDppFuncs = [] {
  dpp_funcs f{};
  f.dpp_dppclk_control = dpp_clk;
  f.dpp_setup = dpp_setup_;
  f.dpp_set_scaler = dpp_scaler;
  f.dpp_set_degamma = dpp_degamma;
  f.dpp_program_degamma_pwl = dpp_degamma_pwl;
  f.dpp_program_blnd_lut = dpp_blnd;
  f.dpp_program_shaper_lut = dpp_shaper;
  f.dpp_program_3dlut = dpp_3dlut;
  return f;
}();

// --- MPC
inline mpcc* mpc_insert(mpc* m, mpc_tree* t, mpcc_blnd_cfg* c, mpcc_sm_cfg*, mpcc*, int dpp_id, int mpcc_id) {
  // The log names the blocks and the blend settings; the stereo settings and the MPCC to insert
  // above are not recorded.
  rec("mpc.insert(opp" + I(t->opp_id) + ",dpp" + I(dpp_id) + ",mpcc" + I(mpcc_id) + ",mode" + I(int(c->alpha_mode)) +
      ",pm" + I(c->pre_multiplied_alpha) + ",gain" + I(c->global_gain) + ",ga" + I(c->global_alpha) + ")");
  // Hands out the array entry without linking it into the tree, so `opp_list` stays as the test
  // left it. `mpcc_id` is used as an index unchecked and must be below MAX_MPCC.
  return g_ans->insert_fails ? nullptr : &m->mpcc_array[mpcc_id];
}
// Reads the number from the entry itself, which is why SetUp numbers the array; the tree is not
// changed.
inline void mpc_remove(mpc*, mpc_tree* t, mpcc* c) { rec("mpc.remove(opp" + I(t->opp_id) + ",mpcc" + I(c->mpcc_id) + ")"); }
inline void mpc_blend(mpc*, mpcc_blnd_cfg* c, int id) {
  rec("mpc.blend(mpcc" + I(id) + ",mode" + I(int(c->alpha_mode)) + ",pm" + I(c->pre_multiplied_alpha) + ")");
}
// Ignores both arguments and gives the same answer for every DPP, null by default. A test that
// needs a plane to be found already connected has to set `found_mpcc`.
inline mpcc* mpc_get(mpc_tree*, int) { return g_ans->found_mpcc; }
inline void mpc_idle(mpc*, int id) { rec("mpc.assert_idle(" + I(id) + ")"); }
inline void mpc_idle_before(mpc*, int id) { rec("mpc.idle_before_connect(" + I(id) + ")"); }
inline void mpc_ocsc(mpc*, int opp, const u16*, mpc_output_csc_mode m) {
  // The matrix pointer is not recorded; the differing names "ocsc" and "ocsc_default" tell a
  // custom matrix from one chosen by colour space.
  rec("mpc.ocsc(opp" + I(opp) + "," + I(int(m)) + ")");
}
inline void mpc_ocsc_def(mpc*, int opp, dc_color_space cs, mpc_output_csc_mode m) {
  rec("mpc.ocsc_default(opp" + I(opp) + "," + I(int(cs)) + "," + I(int(m)) + ")");
}
inline void mpc_gamma(mpc*, int id, const pwl_params* p) { rec("mpc.ogam(" + I(id) + "," + I(p != nullptr) + ")"); }
inline void mpc_ogam_power(mpc*, int id, bool on) { rec("mpc.ogam_power(" + I(id) + "," + I(on) + ")"); }
inline const mpc_funcs kMpcFuncs = [] {
  mpc_funcs f{};
  f.insert_plane = mpc_insert;
  f.remove_mpcc = mpc_remove;
  f.update_blending = mpc_blend;
  f.get_mpcc_for_dpp = mpc_get;
  f.assert_idle_mpcc = mpc_idle;
  f.assert_mpcc_idle_before_connect = mpc_idle_before;
  f.set_output_csc = mpc_ocsc;
  f.set_ocsc_default = mpc_ocsc_def;
  f.set_output_gamma = mpc_gamma;
  f.power_on_ogam_lut = mpc_ogam_power;
  return f;
}();

// --- HUBBUB
inline void hub_sr(hubbub*, bool a) { rec("hubbub.self_refresh(" + I(a) + ")"); }
inline void hub_wa(hubbub*) { rec("hubbub.wa_147"); }
inline const hubbub_funcs kHubFuncs = [] {
  hubbub_funcs f{};
  f.set_self_refresh_allowed = hub_sr;
  f.apply_DEDCN21_147_wa = hub_wa;
  return f;
}();

// --- encoders, clock source, ABM, audio
inline void se_odm(stream_encoder*, bool on) { rec("se.odm(" + I(on) + ")"); }
inline void se_unblank(stream_encoder*, const encoder_unblank_param* p) {
  // The clock is logged in its 100 Hz units, so the rig's default timing shows as 1485000.
  rec("se.unblank(" + I(p->opp_cnt) + "," + I(int(p->timing.pix_clk_100hz)) + "," + I(int(p->link_settings.link_rate)) +
      ")");
}
inline void se_audio(stream_encoder*) { rec("se.dp_audio_enable"); }
inline const stream_encoder_funcs kSeFuncs = [] {
  stream_encoder_funcs f{};
  f.dp_set_odm_combine = se_odm;
  f.dp_unblank = se_unblank;
  f.dp_audio_enable = se_audio;
  return f;
}();
inline void le_connect(link_encoder*, engine_id e, bool c) { rec("le.connect(" + I(int(e)) + "," + I(c) + ")"); }
inline const link_encoder_funcs kLeFuncs = [] {
  link_encoder_funcs f{};
  f.connect_dig_be_to_fe = le_connect;
  return f;
}();
inline bool cs_program(clock_source*, pixel_clk_params*, pll_settings*) {
  rec("cs.program");
  // Other than this answer the clock source has no state: powering it down does not make a later
  // program call fail.
  return g_ans->pix_clk_ok;
}
inline bool cs_down(clock_source*) {
  rec("cs.power_down");
  return true;
}
inline const clock_source_funcs kCsFuncs = [] {
  clock_source_funcs f{};
  f.program_pix_clk = cs_program;
  f.cs_power_down = cs_down;
  return f;
}();
inline bool abm_level(abm*, unsigned int l) {
  rec("abm.level(" + I(int(l)) + ")");
  return true;
}
inline const abm_funcs kAbmFuncs = [] {
  abm_funcs f{};
  f.set_abm_level = abm_level;
  return f;
}();
inline void az_off(audio*) { rec("az.disable"); }
inline const audio_funcs kAzFuncs = [] {
  audio_funcs f{};
  f.az_disable = az_off;
  return f;
}();

// --- sequencer slots
inline void s_blank(dc*, pipe_ctx* p, bool b) { rec("hws.blank(" + I(p->pipe_idx) + "," + I(b) + ")"); }
inline void s_abm_off(pipe_ctx* p) { rec("abm_off(" + I(p->pipe_idx) + ")"); }
inline void s_set_pipe(pipe_ctx* p) { rec("set_pipe(" + I(p->pipe_idx) + ")"); }
inline void s_info(pipe_ctx* p) { rec("info_frame(" + I(p->pipe_idx) + ")"); }
inline void s_dmdata(pipe_ctx* p) { rec("dmdata(" + I(p->pipe_idx) + ")"); }
inline void s_backlight(dc_link*, bool on) { rec("backlight(" + I(on) + ")"); }
inline void s_dsc_pg(dce_hwseq*, unsigned int inst, bool on) { rec("dsc_pg(" + I(int(inst)) + "," + I(on) + ")"); }
inline void s_stream_gating(dc*, pipe_ctx* p) { rec("stream_gating(" + I(p->pipe_idx) + ")"); }
// A query, so it returns the test's value and leaves no line.
inline int s_vupdate(pipe_ctx*) { return g_ans->vupdate_offset; }
inline void s_disconnect(dc*, pipe_ctx* p) { rec("disconnect(" + I(p->pipe_idx) + ")"); }
inline void s_update_odm(dc*, dc_state*, pipe_ctx* p) { rec("update_odm(" + I(p->pipe_idx) + ")"); }
inline void s_vupdate_irq(dc*, pipe_ctx* p) { rec("vupdate_irq(" + I(p->pipe_idx) + ")"); }
inline void s_hdr(pipe_ctx* p) { rec("hdr(" + I(p->pipe_idx) + ")"); }
// Always reports success, as does s_out_tf.
inline bool s_in_tf(dc*, pipe_ctx* p, const dc_plane_state*) {
  rec("in_tf(" + I(p->pipe_idx) + ")");
  return true;
}
inline bool s_out_tf(dc*, pipe_ctx* p, const dc_stream_state*) {
  rec("out_tf(" + I(p->pipe_idx) + ")");
  return true;
}
inline void s_update_mpcc(dc*, pipe_ctx* p) { rec("update_mpcc(" + I(p->pipe_idx) + ")"); }
inline void s_plane_addr(const dc*, pipe_ctx* p) { rec("plane_addr(" + I(p->pipe_idx) + ")"); }
inline void s_gamut(pipe_ctx* p) { rec("gamut(" + I(p->pipe_idx) + ")"); }
inline void s_ocsc(dc*, pipe_ctx* p, dc_color_space cs, u16*, int opp) {
  // Logs the OPP number passed in, not the one wired to the pipe, so a wrong argument is visible.
  rec("ocsc(" + I(p->pipe_idx) + "," + I(int(cs)) + ",opp" + I(opp) + ")");
}
inline void s_cursor_pos(pipe_ctx* p) { rec("cursor_pos(" + I(p->pipe_idx) + ")"); }
inline void s_cursor_attr(pipe_ctx* p) { rec("cursor_attr(" + I(p->pipe_idx) + ")"); }
inline void s_disable_plane(dc*, pipe_ctx* p) { rec("disable_plane(" + I(p->pipe_idx) + ")"); }
inline void s_wait_blank(output_pixel_processor* o) { rec("wait_blank(opp" + I(int(o->inst)) + ")"); }
inline void s_mpcc_wait(dc*, resource_pool*, pipe_ctx* p) { rec("mpcc_wait(" + I(p->pipe_idx) + ")"); }
inline void s_flip_gsl(pipe_ctx* p, bool f) { rec("flip_gsl(" + I(p->pipe_idx) + "," + I(f) + ")"); }
inline void s_power_down(dc*, dpp* d, hubp* h) { rec("power_down(dpp" + I(d->inst) + ",hubp" + I(h->inst) + ")"); }
// SetUp does not install this slot, nor s_program_pipe and s_triple; a test that wants one of them
// recorded assigns it itself.
inline void s_shaper_slot(pipe_ctx* p) { rec("shaper_slot(" + I(p->pipe_idx) + ")"); }
inline void s_pattern(const dc* dc, pipe_ctx* p, u32 pat, u32 cs, dc_color_depth d, const tg_color* c, int w, int h,
                      int off) {
  // The one slot that forwards to the sequencer's own operation instead of recording. The lines
  // seen in the log are therefore those of the OPP doubles it reaches, with the sizes and offsets
  // it worked out for each.
  dcn20_set_disp_pattern_generator(dc, p, pat, cs, d, c, w, h, off);
}
inline void s_program_pipe(dc*, pipe_ctx* p, dc_state*) { rec("program_pipe(" + I(p->pipe_idx) + ")"); }
inline void s_triple(const dc*, pipe_ctx* p, bool e) { rec("triple(" + I(p->pipe_idx) + "," + I(e) + ")"); }

// Fixture that owns every block, state and table the sequencer operations touch. All links between
// them are raw pointers into its members, so nothing here may be copied, and a replaced state or
// pool has to be linked to `d` again.
class Rig : public dctest::DcMachineTest {
 public:
  std::vector<std::string> log;
  Answers ans;
  std::unique_ptr<dc> dcp = std::make_unique<dc>();
  dc* d = dcp.get();
  dc_context ctx{};
  std::unique_ptr<resource_pool> pool = std::make_unique<resource_pool>();
  std::unique_ptr<dc_state> cur = std::make_unique<dc_state>();
  std::unique_ptr<dc_state> nu = std::make_unique<dc_state>();
  dce_hwseq hws{};
  timing_generator tg[MAX_PIPES] = {};
  // The trailing parentheses value-initialise the array, so fields the rig does not set start at
  // zero; plain `new T[n]` could leave them undefined. `dp`, `streams` and `planes` rely on the
  // same form.
  std::unique_ptr<output_pixel_processor[]> opp{new output_pixel_processor[MAX_PIPES]()};
  hubp hp[MAX_PIPES] = {};
  std::unique_ptr<dpp[]> dp{new dpp[MAX_PIPES]()};
  std::unique_ptr<mpc> mp = std::make_unique<mpc>();
  hubbub hub{};
  display_stream_compressor dsc[MAX_PIPES] = {};
  stream_encoder se{};
  link_encoder le{};
  clock_source cs{};
  abm ab{};
  audio az{};
  std::unique_ptr<dc_link> link = std::make_unique<dc_link>();
  dc_sink sink{};
  std::unique_ptr<dc_stream_state[]> streams{new dc_stream_state[2]()};
  std::unique_ptr<dc_plane_state[]> planes{new dc_plane_state[4]()};
  // Shorthand for the first stream; it has to stay declared after `streams`, from which it is
  // initialised.
  dc_stream_state* stream = &streams[0];

  void SetUp() override {
    DcMachineTest::SetUp();
    g_log = &log;
    g_ans = &ans;
    ctx.dc = d;
    d->ctx = &ctx;
    d->res_pool = pool.get();
    d->current_state = cur.get();
    d->hwseq = &hws;
    hws.ctx = &ctx;
    // Operations that loop over the pool see four pipes, although the loop below fills all
    // MAX_PIPES entries. A test can therefore raise the count up to MAX_PIPES without wiring more
    // blocks.
    pool->pipe_count = 4;
    pool->mpc = mp.get();
    pool->hubbub = &hub;
    mp->funcs = &kMpcFuncs;
    // mpc_remove() logs this number, and it has to match the index that mpc_insert() uses.
    for (int i = 0; i < MAX_MPCC; ++i) mp->mpcc_array[i].mpcc_id = i;
    hub.funcs = &kHubFuncs;
    for (int i = 0; i < int(MAX_PIPES); ++i) {
      tg[i].funcs = &kTgFuncs;
      tg[i].inst = i;
      opp[i].funcs = &kOppFuncs;
      opp[i].inst = u32(i);
      // The tree's OPP number is what insert and remove lines print, so without it every tree
      // would show as opp0.
      opp[i].mpc_tree_params.opp_id = i;
      hp[i].funcs = &kHubpFuncs;
      hp[i].inst = i;
      // Zero would already name OPP 0 and MPCC 0, so both ids start at another value and a test
      // can see when they are set.
      hp[i].opp_id = 0xf;
      hp[i].mpcc_id = 0xf;
      dp[i].funcs = &kDppFuncs;
      dp[i].inst = i;
      dsc[i].inst = i;
      pool->timing_generators[i] = &tg[i];
      pool->opps[i] = &opp[i];
      pool->hubps[i] = &hp[i];
      pool->dpps[i] = &dp[i];
      // Slot doubles print this index, so it is set in both states. A test that replaces a state
      // with a new one gets zeros and has to number the pipes again.
      cur->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
      nu->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
    }
    se.funcs = &kSeFuncs;
    se.id = ENGINE_ID_DIGB;
    le.funcs = &kLeFuncs;
    cs.funcs = &kCsFuncs;
    ab.funcs = &kAbmFuncs;
    az.funcs = &kAzFuncs;
    link->dc = d;
    link->link_enc = &le;
    for (int i = 0; i < 2; ++i) {
      dc_stream_state& s = streams[i];
      // Both streams share one link and get the same timing, so they differ only by address until
      // a test changes one.
      s.link = link.get();
      s.signal = SIGNAL_TYPE_DISPLAY_PORT;
      s.timing.h_total = 2200;
      s.timing.h_addressable = 1920;
      s.timing.v_total = 1125;
      s.timing.v_addressable = 1080;
      s.timing.pix_clk_100hz = 1485000;
      s.timing.display_color_depth = COLOR_DEPTH_888;
      s.output_color_space = COLOR_SPACE_SRGB;
    }
    for (int i = 0; i < 4; ++i) {
      // Address, size and rectangles stay zero; a test that looks at them fills them in.
      planes[i].visible = true;
      planes[i].format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    }

    // Sequencer slots the operations call, each a recording double.
    hws.funcs.blank_pixel_data = s_blank;
    hws.funcs.edp_backlight_control = s_backlight;
    hws.funcs.dsc_pg_control = s_dsc_pg;
    hws.funcs.enable_stream_gating = s_stream_gating;
    hws.funcs.plane_atomic_disconnect = s_disconnect;
    hws.funcs.update_odm = s_update_odm;
    hws.funcs.setup_vupdate_interrupt = s_vupdate_irq;
    hws.funcs.set_hdr_multiplier = s_hdr;
    hws.funcs.set_input_transfer_func = s_in_tf;
    hws.funcs.set_output_transfer_func = s_out_tf;
    hws.funcs.update_mpcc = s_update_mpcc;
    hws.funcs.update_plane_addr = s_plane_addr;
    hws.funcs.wait_for_blank_complete = s_wait_blank;
    hws.funcs.plane_atomic_power_down = s_power_down;
    d->hwss.set_abm_immediate_disable = s_abm_off;
    d->hwss.set_pipe = s_set_pipe;
    d->hwss.update_info_frame = s_info;
    d->hwss.program_dmdata_engine = s_dmdata;
    d->hwss.get_vupdate_offset_from_vsync = s_vupdate;
    // The slot that forwards, so blanking through it ends in "dpg" lines of the OPPs rather than
    // in a line of its own.
    d->hwss.set_disp_pattern_generator = s_pattern;
    d->hwss.program_gamut_remap = s_gamut;
    d->hwss.program_output_csc = s_ocsc;
    d->hwss.set_cursor_position = s_cursor_pos;
    d->hwss.set_cursor_attribute = s_cursor_attr;
    d->hwss.disable_plane = s_disable_plane;
    d->hwss.wait_for_mpcc_disconnect = s_mpcc_wait;
    d->hwss.set_flip_control_gsl = s_flip_gsl;
  }
  void TearDown() override {
    // Both targets are members of this fixture and die with it; clearing the pointers keeps a
    // later stray call from writing into freed memory.
    g_log = nullptr;
    g_ans = nullptr;
  }

  // Pipe i of a state carrying `s` on the blocks of index `blk` (i by default).
  pipe_ctx* wire(dc_state* st, int i, dc_stream_state* s, int blk = -1) {
    // A separate block index lets two pipes use swapped or shared blocks: wire(st, 1, s, 3) gives
    // pipe 1 the generator, OPP, HUBP and DPP of index 3.
    if (blk < 0) blk = i;
    pipe_ctx* p = &st->res_ctx.pipe_ctx[i];
    p->stream = s;
    p->stream_res.tg = &tg[blk];
    p->stream_res.opp = &opp[blk];
    // There is a single stream encoder and a single clock source, shared by all pipes, so their
    // lines carry no number.
    p->stream_res.stream_enc = &se;
    p->clock_source = &cs;
    p->plane_res.hubp = &hp[blk];
    p->plane_res.dpp = &dp[blk];
    // Only the viewport and the line buffer depth are set; recout, ratios and taps keep what the
    // state had, and `plane_state` is left to the test.
    p->plane_res.scl_data.viewport = {0, 0, 1920, 1080};
    p->plane_res.scl_data.lb_params.depth = LB_PIXEL_DEPTH_36BPP;
    return p;
  }
  // Sets both directions, since code may walk the chain either way. Longer chains are built
  // pairwise: odm(a, b), then odm(b, c). Both pipes should belong to the same state.
  static void odm(pipe_ctx* a, pipe_ctx* b) {
    a->next_odm_pipe = b;
    b->prev_odm_pipe = a;
  }
  // The same two-way link for planes layered on one output; the first argument is the upper pipe,
  // whose `top_pipe` is left unchanged.
  static void stack(pipe_ctx* top, pipe_ctx* bottom) {
    top->bottom_pipe = bottom;
    bottom->top_pipe = top;
  }
  // Gives the pipe of the new state whether or not wire() has filled it; cp() does the same for
  // the current one.
  pipe_ctx* np(int i) { return &nu->res_ctx.pipe_ctx[i]; }
  pipe_ctx* cp(int i) { return &cur->res_ctx.pipe_ctx[i]; }

  // Runs fn on the machine with a fresh log; returns the board text.
  std::string run(orvtest::CallRef<void()> fn) {
    // Cleared before the call, so the log holds just this run. The answers and their poll counters
    // are kept from earlier runs.
    log.clear();
    return on_board(fn);
  }
  std::string joined() const {
    std::string out;
    // Every line ends in ";", the last one too, so an expected string looks like
    // "tg0.lock;tg0.unlock;" and an empty log gives an empty string.
    for (const auto& s : log) out += s + ";";
    return out;
  }
  // Matches a whole line, arguments included: "tg0.lock" is not found by asking for "lock".
  bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  int count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }
  int at(const std::string& s) const {
    auto it = std::find(log.begin(), log.end(), s);
    // Position of the first match, or -1 if there is none. Since -1 is below every real position,
    // a test of order such as at(a) < at(b) should also check that `a` was logged.
    return it == log.end() ? -1 : int(it - log.begin());
  }
};

}  // namespace dcn20hwss
