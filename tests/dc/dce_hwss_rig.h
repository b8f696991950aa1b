// A rig for the DCE hardware sequencer: a Display Core with a pool of
// recording fake blocks (timing generators, memory inputs, transforms,
// IPPs, OPPs, clock sources, audio endpoints, stream and link encoders, a
// compressor, a BIOS and a clock manager), an outgoing and a new state, and
// a live register file under the sequencer object so the blender, lock and
// pixel-rate writes can be read back.  Every fake call is one line in
// `log`, in call order.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "tests/dc/dce_tg_rig.h"
#include "tests/support/call_ref.h"

namespace dcehwss {

using namespace orv;

// The fakes are lambdas without captures, so they can't reach the fixture and write through this
// pointer instead. SetUp points it at the running test's `log` and TearDown sets it back to null,
// so it must not outlive the fixture.
inline std::vector<std::string>* g_log = nullptr;
// Drops the line when no test has a log installed, so a fake called before SetUp or after TearDown
// does nothing harmful to a vector that isn't there.
inline void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}
inline std::string n(long long v) { return std::to_string(v); }

// --- Fakes -------------------------------------------------------------------

struct FakeTg {
  // Has to stay the first member. The sequencer only sees a pointer to `base`, and `ftg` casts
  // that pointer back to the whole fake, so a field placed ahead of it would shift what the casts
  // read.
  timing_generator base{};
  bool blanked = false;
  // Result of `enable_crtc`. A test sets it to false to take the failure path; the call is logged
  // either way.
  bool enable_ok = true;
  bool left_eye = true;
  // Full copy of the last parameters given to `set_drr`, for the fields that its log line leaves
  // out.
  drr_params drr{};
  // The log line of `set_overscan_color_black` carries no colour, so a test reads the colour here.
  tg_color overscan{};
};
// Valid only for a timing generator that sits inside a FakeTg. Passing a free-standing one would
// read beyond its end.
inline FakeTg* ftg(timing_generator* t) { return reinterpret_cast<FakeTg*>(t); }
inline std::string tgn(timing_generator* t) { return "tg" + n(t->inst); }

// Laid out like FakeTg, with `base` first, because the flip-pending fake casts the mem_input
// pointer back to this type.
struct FakeMi {
  mem_input base{};
  // Set by the test alone: programming a flip doesn't raise it, and nothing lowers it, so a
  // pending flip stays pending until the test says otherwise.
  bool flip_pending = false;
};
struct FakeXfm {
  transform base{};
};
struct FakeIpp {
  input_pixel_processor base{};
  // Whole parameter block from the last prescale call; the log shows just its mode and scale.
  ipp_prescale_params prescale{};
};
struct FakeCs {
  clock_source base{};
  // Result of `program_pix_clk`, for driving the path where a clock can't be programmed. Powering
  // down reports success regardless.
  bool program_ok = true;
};

// The table is filled by a lambda that runs once at initialisation. `f{}` clears it first, so an
// operation that isn't assigned below stays an empty slot, and calling it without a check would
// crash the test.
inline const timing_generator_funcs kTgFuncs = [] {
  timing_generator_funcs f{};
  f.set_blank = [](timing_generator* t, bool b) {
    // Keeps the state as well as logging it, so a later `is_blanked` answers with the last value
    // set. A generator starts out unblanked.
    ftg(t)->blanked = b;
    note(tgn(t) + ".set_blank(" + n(b) + ")");
  };
  // Queries such as this one leave no log line. Polling therefore can't disturb a test that
  // compares the order or number of entries.
  f.is_blanked = [](timing_generator* t) { return ftg(t)->blanked; };
  f.disable_crtc = [](timing_generator* t) {
    note(tgn(t) + ".disable_crtc");
    return true;
  };
  f.enable_crtc = [](timing_generator* t) {
    note(tgn(t) + ".enable_crtc");
    return ftg(t)->enable_ok;
  };
  f.program_blank_color = [](timing_generator* t, const tg_color* c) {
    note(tgn(t) + ".program_blank_color(" + n(c->color_r_cr) + "," + n(c->color_g_y) + "," + n(c->color_b_cb) + ")");
  };
  // Of the timing only the active width is logged, next to the VBIOS flag; the four ints and the
  // u32 are dropped. A 1920 wide mode on generator 0 with the flag set gives
  // "tg0.program_timing(1920,1)".
  f.program_timing = [](timing_generator* t, const dc_crtc_timing* tm, int, int, int, int, u32, bool vbios) {
    note(tgn(t) + ".program_timing(" + n(tm->h_addressable) + "," + n(vbios) + ")");
  };
  // Copies the parameters rather than keeping the pointer, since the caller may have them on its
  // stack.
  f.set_drr = [](timing_generator* t, const drr_params* p) {
    ftg(t)->drr = *p;
    note(tgn(t) + ".set_drr(" + n(p->vertical_total_min) + "," + n(p->vertical_total_max) + ")");
  };
  f.set_static_screen_control = [](timing_generator* t, u32 trig, u32 frames) {
    note(tgn(t) + ".set_static_screen_control(" + n(trig) + "," + n(frames) + ")");
  };
  f.set_early_control = [](timing_generator* t, u32 v) { note(tgn(t) + ".set_early_control(" + n(v) + ")"); };
  f.set_overscan_color_black = [](timing_generator* t, const tg_color* c) {
    ftg(t)->overscan = *c;
    note(tgn(t) + ".set_overscan_color_black");
  };
  f.is_stereo_left_eye = [](timing_generator* t) { return ftg(t)->left_eye; };
  return f;
}();

inline std::string mname(mem_input* m) { return "mi" + n(m->inst); }
inline const mem_input_funcs kMiFuncs = [] {
  mem_input_funcs f{};
  // Arguments are logged in call order: horizontal, vertical, clock in kHz, stream count. For
  // example, 2200, 1125, 148500 and 1 on input 0 read "mi0.allocate(2200,1125,148500,1)".
  f.allocate_mem_input = [](mem_input* m, u32 h, u32 v, u32 khz, u32 streams) {
    note(mname(m) + ".allocate(" + n(h) + "," + n(v) + "," + n(khz) + "," + n(streams) + ")");
  };
  f.free_mem_input = [](mem_input* m, u32 streams) { note(mname(m) + ".free(" + n(streams) + ")"); };
  // Stores the address as the requested one, so code that later compares requested and current
  // addresses finds the new value. The log shows only the graphics address, as a signed decimal,
  // whatever other planes the address holds.
  f.mem_input_program_surface_flip_and_addr = [](mem_input* m, const dc_plane_address* a, bool imm) {
    m->request_address = *a;
    note(mname(m) + ".flip(" + n((long long)(a->grph.addr.quad_part)) + "," + n(imm) + ")");
    return true;
  };
  f.mem_input_program_pte_vm = [](mem_input* m, surface_pixel_format, const dc_tiling_info*, dc_rotation_angle) {
    note(mname(m) + ".pte_vm");
  };
  f.mem_input_program_surface_config = [](mem_input* m, surface_pixel_format fmt, const dc_tiling_info*,
                                          const plane_size*, dc_rotation_angle, const dc_plane_dcc_param*, bool) {
    note(mname(m) + ".surface_config(" + n(fmt) + ")");
  };
  // The cast relies on each mem_input of the rig being the first member of a FakeMi.
  f.mem_input_is_flip_pending = [](mem_input* m) { return reinterpret_cast<FakeMi*>(m)->flip_pending; };
  f.mem_input_set_blank = [](mem_input* m, bool b) { note(mname(m) + ".set_blank(" + n(b) + ")"); };
  f.mem_input_set_cursor_attributes = [](mem_input* m, const dc_cursor_attributes*) { note(mname(m) + ".cursor_attr"); };
  // Logs the two clocks from the second parameter too, so a test can check what the sequencer
  // derived from the stream and the clock setup, not just the position.
  f.mem_input_set_cursor_position = [](mem_input* m, const dc_cursor_position* p, const dc_cursor_mi_param* q) {
    note(mname(m) + ".cursor_pos(" + n(p->x) + "," + n(p->y) + "," + n(p->enable) + "," + n(q->pixel_clk_khz) + "," +
         n(q->ref_clk_khz) + ")");
  };
  return f;
}();

inline std::string xn(transform* x) { return "xfm" + n(x->inst); }
inline const transform_funcs kXfmFuncs = [] {
  transform_funcs f{};
  f.transform_reset = [](transform* x) { note(xn(x) + ".reset"); };
  f.transform_set_scaler = [](transform* x, const scaler_data*) { note(xn(x) + ".set_scaler"); };
  f.transform_set_pixel_storage_depth = [](transform* x, lb_pixel_depth d, const bit_depth_reduction_params*) {
    note(xn(x) + ".pixel_storage_depth(" + n(d) + ")");
  };
  // The matrix entry is fixed point with 32 fraction bits, so the shift keeps only the whole part:
  // 1.0 is stored as 4294967296 and logs as 1, while 0.5 logs as 0. Only the first coefficient is
  // shown.
  f.transform_set_gamut_remap = [](transform* x, const xfm_grph_csc_adjustment* a) {
    note(xn(x) + ".gamut_remap(" + n(a->gamut_adjust_type) + "," + n((long long)(a->temperature_matrix[0].value >> 32)) + ")");
  };
  f.opp_set_csc_default = [](transform* x, const default_adjustment* a) {
    note(xn(x) + ".csc_default(" + n(a->in_color_space) + "," + n(a->out_color_space) + "," +
         n(a->csc_adjust_type) + "," + n(a->force_hw_default) + ")");
  };
  // Logs the first register value as a sample of the matrix; a change in the other entries doesn't
  // show in the log.
  f.opp_set_csc_adjustment = [](transform* x, const out_csc_color_matrix* m) {
    note(xn(x) + ".csc_adjustment(" + n(m->color_space) + "," + n(m->regval[0]) + ")");
  };
  f.opp_power_on_regamma_lut = [](transform* x, bool on) { note(xn(x) + ".regamma_power(" + n(on) + ")"); };
  // Only the point count is logged, which tells a test that a curve was built and passed, but not
  // what its values are.
  f.opp_program_regamma_pwl = [](transform* x, const pwl_params* p) {
    note(xn(x) + ".regamma_pwl(" + n(p->hw_points_num) + ")");
  };
  f.opp_set_regamma_mode = [](transform* x, u32 mode) { note(xn(x) + ".regamma_mode(" + n(mode) + ")"); };
  f.transform_set_cursor_attributes = [](transform* x, const dc_cursor_attributes*) { note(xn(x) + ".cursor_attr"); };
  return f;
}();

inline std::string ipn(input_pixel_processor* p) { return "ipp" + n(p->inst); }
inline const ipp_funcs kIppFuncs = [] {
  ipp_funcs f{};
  f.ipp_cursor_set_position = [](input_pixel_processor* p, const dc_cursor_position* c, const dc_cursor_mi_param*) {
    note(ipn(p) + ".cursor_pos(" + n(c->x) + "," + n(c->y) + "," + n(c->enable) + ")");
  };
  f.ipp_cursor_set_attributes = [](input_pixel_processor* p, const dc_cursor_attributes*) {
    note(ipn(p) + ".cursor_attr");
  };
  // Copies the block into the fake before logging, so a test can look at the bias fields as well
  // as the scale.
  f.ipp_program_prescale = [](input_pixel_processor* p, const ipp_prescale_params* s) {
    reinterpret_cast<FakeIpp*>(p)->prescale = *s;
    note(ipn(p) + ".prescale(" + n(s->mode) + "," + n(s->scale) + ")");
  };
  f.ipp_program_input_lut = [](input_pixel_processor* p, const dc_gamma*) { note(ipn(p) + ".input_lut"); };
  f.ipp_set_degamma = [](input_pixel_processor* p, ipp_degamma_mode m) { note(ipn(p) + ".degamma(" + n(m) + ")"); };
  return f;
}();

// The fakes here need no state of their own, so the pool uses plain output_pixel_processor objects
// with no wrapper and no cast.
inline const opp_funcs kOppFuncs = [] {
  opp_funcs f{};
  f.opp_set_dyn_expansion = [](output_pixel_processor* o, dc_color_space cs, u32 depth, u32 sig) {
    note("opp" + n(o->inst) + ".dyn_expansion(" + n(cs) + "," + n(depth) + "," + n(sig) + ")");
  };
  f.opp_program_fmt = [](output_pixel_processor* o, bit_depth_reduction_params*, clamping_and_pixel_encoding_params*) {
    note("opp" + n(o->inst) + ".program_fmt");
  };
  return f;
}();

inline const clock_source_funcs kCsFuncs = [] {
  clock_source_funcs f{};
  f.cs_power_down = [](clock_source* c) {
    note("cs" + n(c->id) + ".power_down");
    return true;
  };
  // Neither the pixel clock parameters nor the PLL settings are logged. The entry proves which
  // source was programmed and when, not the rate.
  f.program_pix_clk = [](clock_source* c, pixel_clk_params*, pll_settings*) {
    note("cs" + n(c->id) + ".program_pix_clk");
    return reinterpret_cast<FakeCs*>(c)->program_ok;
  };
  return f;
}();

inline const audio_funcs kAudioFuncs = [] {
  audio_funcs f{};
  f.az_enable = [](audio* a) { note("az" + n(a->inst) + ".enable"); };
  f.az_disable = [](audio* a) { note("az" + n(a->inst) + ".disable"); };
  f.az_configure = [](audio* a, signal_type s, const audio_crtc_info*, const audio_info*) {
    note("az" + n(a->inst) + ".configure(" + n(s) + ")");
  };
  // Mixes units as the structures do: the pixel clock is in 100 Hz steps and the DP source clock
  // in kHz. A 148.5 MHz pixel clock therefore logs as 1485000, whereas a 600 MHz source logs as
  // 600000.
  f.wall_dto_setup = [](audio* a, signal_type s, const audio_crtc_info* c, const audio_pll_info* p) {
    note("az" + n(a->inst) + ".wall_dto(" + n(s) + "," + n(c->requested_pixel_clock_100Hz) + "," +
         n(p->audio_dto_source) + "," + n(p->dp_dto_source_clock_in_khz) + ")");
  };
  return f;
}();

inline std::string sen(stream_encoder* e) { return "se" + n(e->id); }
inline const stream_encoder_funcs kSeFuncs = [] {
  stream_encoder_funcs f{};
  f.update_hdmi_info_packets = [](stream_encoder* e, const encoder_info_frame*) { note(sen(e) + ".hdmi_info"); };
  f.stop_hdmi_info_packets = [](stream_encoder* e) { note(sen(e) + ".stop_hdmi_info"); };
  f.update_dp_info_packets = [](stream_encoder* e, const encoder_info_frame*) { note(sen(e) + ".dp_info"); };
  f.stop_dp_info_packets = [](stream_encoder* e) { note(sen(e) + ".stop_dp_info"); };
  f.dp_blank = [](stream_encoder* e) { note(sen(e) + ".dp_blank"); };
  // Shows the link rate as its enumerator's number, followed by the active width, so a test sees
  // both that the link settings and that the timing reached the encoder.
  f.dp_unblank = [](stream_encoder* e, const encoder_unblank_param* p) {
    note(sen(e) + ".dp_unblank(" + n(p->link_settings.link_rate) + "," + n(p->timing.h_addressable) + ")");
  };
  f.audio_mute_control = [](stream_encoder* e, bool m) { note(sen(e) + ".mute(" + n(m) + ")"); };
  // The number is the audio endpoint handed over by the caller. In this rig it can be matched with
  // the "az" entries, whose names come from the same instance numbers.
  f.dp_audio_setup = [](stream_encoder* e, unsigned az, audio_info*) { note(sen(e) + ".dp_audio_setup(" + n(az) + ")"); };
  f.dp_audio_enable = [](stream_encoder* e) { note(sen(e) + ".dp_audio_enable"); };
  f.dp_audio_disable = [](stream_encoder* e) { note(sen(e) + ".dp_audio_disable"); };
  f.hdmi_audio_setup = [](stream_encoder* e, unsigned az, audio_info*, audio_crtc_info* c) {
    note(sen(e) + ".hdmi_audio_setup(" + n(az) + "," + n(c->h_active) + ")");
  };
  f.hdmi_audio_disable = [](stream_encoder* e) { note(sen(e) + ".hdmi_audio_disable"); };
  f.set_avmute = [](stream_encoder* e, bool m) { note(sen(e) + ".avmute(" + n(m) + ")"); };
  f.dig_connect_to_otg = [](stream_encoder* e, int tg) { note(sen(e) + ".connect_otg(" + n(tg) + ")"); };
  f.hdmi_reset_stream_attribute = [](stream_encoder* e) { note(sen(e) + ".hdmi_reset"); };
  return f;
}();

inline const link_encoder_funcs kLeFuncs = [] {
  link_encoder_funcs f{};
  // The entry has no instance number because every link of the rig shares one link encoder. Use
  // the engine id to tell the streams apart.
  f.connect_dig_be_to_fe = [](link_encoder*, engine_id eng, bool c) {
    note("le.connect(" + n(eng) + "," + n(c) + ")");
  };
  return f;
}();

inline const compressor_funcs kFbcFuncs = [] {
  compressor_funcs f{};
  f.enable_fbc = [](compressor*, const compressor_params* p) {
    note("fbc.enable(" + n(p->inst) + "," + n(p->source_view_width) + "," + n(p->source_view_height) + ")");
  };
  f.disable_fbc = [](compressor*) { note("fbc.disable"); };
  f.set_fbc_invalidation_triggers = [](compressor*, u32 t) { note("fbc.triggers(" + n(t) + ")"); };
  // Logs the address held by the compressor itself, not one from the parameters, so a test has to
  // set `compr_surface_address` to see a value of its own.
  f.program_compressed_surface_address_and_pitch = [](compressor* c, const compressor_params*) {
    note("fbc.address(" + n((long long)(c->compr_surface_address.quad_part)) + ")");
  };
  return f;
}();

inline const clk_mgr_funcs kClkFuncs = [] {
  clk_mgr_funcs f{};
  // A constant that isn't logged, which makes the values that the sequencer computes from it
  // predictable.
  f.get_dp_ref_clk_frequency = [](clk_mgr*) { return 600000; };
  f.enable_pme_wa = [](clk_mgr*) { note("clk.pme_wa"); };
  return f;
}();

// Stands in for the link layer, so enabling or disabling a stream's link ends at a log line and no
// link training runs. The pipe index names the stream's pipe.
inline const dc_layer_funcs kLayers = [] {
  dc_layer_funcs f{};
  f.core_link_enable_stream = [](dc_state*, pipe_ctx* p) { note("link.enable(" + n(p->pipe_idx) + ")"); };
  f.core_link_disable_stream = [](pipe_ctx* p) { note("link.disable(" + n(p->pipe_idx) + ")"); };
  return f;
}();

// --- The rig -------------------------------------------------------------------

class HwssRig : public dcetg::DceRegTest {
 protected:
  std::vector<std::string> log;
  std::unique_ptr<dc> dcp = std::make_unique<dc>();
  // Initialised from `dcp`, so it has to be declared after it: members are initialised in
  // declaration order. The same object is reached through both, and `dcp` owns it.
  dc* d = dcp.get();
  std::unique_ptr<resource_pool> pool = std::make_unique<resource_pool>();
  // The outgoing state. SetUp stores its address in the dc, so a test that replaces this object
  // must also set `current_state` again.
  std::unique_ptr<dc_state> cur = std::make_unique<dc_state>();
  std::unique_ptr<dc_state> next = std::make_unique<dc_state>();
  dce_hwseq hws{};
  FakeTg tg[MAX_PIPES];
  FakeMi mi[MAX_PIPES];
  FakeXfm xfm[MAX_PIPES];
  FakeIpp ipp[MAX_PIPES];
  // Pointers into `opp_store`, filled by SetUp; the array owns nothing.
  output_pixel_processor* opp[MAX_PIPES] = {};
  std::unique_ptr<output_pixel_processor[]> opp_store{new output_pixel_processor[MAX_PIPES]()};
  stream_encoder se[MAX_PIPES] = {};
  audio az[MAX_PIPES] = {};
  // The size matches `clk_src_count` and the modulo in `place`. Change the three together.
  FakeCs pll[3];
  FakeCs dto;
  // Shared by all links, so state a test sets on it is seen through each of them.
  link_encoder le{};
  dc_link link[MAX_PIPES] = {};
  dc_sink sink[MAX_PIPES] = {};
  // Eight streams and planes are available, but `place` also uses the stream number to index
  // `link` and `sink`, which have MAX_PIPES entries. The smaller size is the limit there.
  std::unique_ptr<dc_stream_state[]> streams{new dc_stream_state[8]()};
  std::unique_ptr<dc_plane_state[]> planes{new dc_plane_state[8]()};
  // SetUp gives it a function table but doesn't attach it to the dc or the pool. A test that wants
  // compression has to do that itself.
  compressor fbc{};
  dcetg::FakeBios* fb = &bios;
  dc_vbios_funcs* bf = &bios.funcs;
  clk_mgr clk{};

  void SetUp() override {
    // The base comes first because the lines below build on its context, BIOS and register file.
    DceRegTest::SetUp();
    g_log = &log;
    // Installed outside the fixture's own objects, which is why TearDown has to take it out again.
    dc_set_layers(&kLayers);
    ctx.dc = d;
    d->ctx = &ctx;
    d->res_pool = pool.get();
    d->current_state = cur.get();
    d->hwseq = &hws;
    d->clk_mgr = &clk;
    clk.funcs = &kClkFuncs;
    cur->clk_mgr = &clk;
    next->clk_mgr = &clk;
    hws.ctx = &ctx;
    // The register and mask tables are the DCE 11.2 ones, although the operations below are the
    // dce110 ones. Tests that read a register back have to use the 11.2 layout. Shifts and masks
    // describe the same fields, so they must be swapped as a pair.
    hws.regs = &kDce112HwseqRegs;
    hws.shifts = &kDceHwseqShift;
    hws.masks = &kDce112HwseqMask;
    // Slots that get a dce110 function run the real code under test, while slots that get a lambda
    // cut it off at a log line. Replacing one kind with the other changes what the entries of a
    // test cover.
    hws.funcs.reset_hw_ctx_wrap = dce110_reset_hw_ctx_wrap;
    hws.funcs.enable_stream_timing = dce110_enable_stream_timing;
    hws.funcs.set_input_transfer_func = dce110_set_input_transfer_func;
    hws.funcs.set_output_transfer_func = dce110_set_output_transfer_func;
    hws.funcs.update_plane_addr = dce110_update_plane_addr;
    // Reports success for each request, so the sequencer carries on as if the pipe had changed its
    // power state. Both pipe id and gating action appear in the log.
    hws.funcs.enable_display_power_gating = [](dc*, u8 id, dc_bios*, u32 g) {
      note("power_gating(" + n(id) + "," + n(g) + ")");
      return true;
    };
    hws.funcs.edp_backlight_control = [](dc_link*, bool on) { note("backlight(" + n(on) + ")"); };
    d->hwss.apply_ctx_to_hw = dce110_apply_ctx_to_hw;
    d->hwss.disable_plane = [](dc*, pipe_ctx* p) { note("disable_plane(" + n(p->pipe_idx) + ")"); };
    d->hwss.update_plane_addr = dce110_update_plane_addr;
    d->hwss.update_info_frame = dce110_update_info_frame;
    d->hwss.disable_audio_stream = dce110_disable_audio_stream;
    d->hwss.set_abm_immediate_disable = [](pipe_ctx* p) { note("abm_disable(" + n(p->pipe_idx) + ")"); };
    // The rest of the DCE 11.0 functions go where the generation tables put
    // them (they must fit the slots).
    hw_sequencer_funcs& h = d->hwss;
    h.apply_ctx_for_surface = dce110_apply_ctx_for_surface;
    h.post_unlock_program_front_end = dce110_post_unlock_program_front_end;
    h.wait_for_mpcc_disconnect = dce110_wait_for_mpcc_disconnect;
    h.update_pending_status = dce110_update_pending_status;
    // Both lock slots share one function, so a cursor lock writes the same registers as a pipe
    // lock, and these can be read back from the register file.
    h.pipe_control_lock = dce_pipe_control_lock;
    h.cursor_lock = dce_pipe_control_lock;
    h.enable_stream = dce110_enable_stream;
    h.disable_stream = dce110_disable_stream;
    h.blank_stream = dce110_blank_stream;
    h.unblank_stream = dce110_unblank_stream;
    h.set_avmute = dce110_set_avmute;
    h.set_cursor_position = dce110_set_cursor_position;
    h.set_cursor_attribute = dce110_set_cursor_attribute;
    h.program_gamut_remap = dce110_program_gamut_remap;
    h.program_output_csc = dce110_program_output_csc;
    h.enable_audio_stream = dce110_enable_audio_stream;
    bf->set_scratch_critical_state = [](dc_bios*, bool s) { note("bios.critical(" + n(s) + ")"); };

    // Fewer than the blocks filled in below, which go up to MAX_PIPES. Code that walks the pool by
    // `pipe_count` stops after pipe 2, even though later blocks are usable through a pipe context.
    pool->pipe_count = 3;
    pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
    pool->clk_src_count = 3;
    pool->audio_count = MAX_PIPES;
    for (int i = 0; i < MAX_PIPES; ++i) {
      tg[i].base.funcs = &kTgFuncs;
      tg[i].base.inst = i;
      tg[i].base.ctx = &ctx;
      mi[i].base.funcs = &kMiFuncs;
      mi[i].base.inst = i;
      xfm[i].base.funcs = &kXfmFuncs;
      xfm[i].base.inst = i;
      ipp[i].base.funcs = &kIppFuncs;
      ipp[i].base.inst = unsigned(i);
      opp[i] = &opp_store[i];
      opp[i]->funcs = &kOppFuncs;
      opp[i]->inst = u32(i);
      se[i].funcs = &kSeFuncs;
      // Takes the same number as the index, so "se1" in the log is the encoder that `place` gives
      // to pipe 1.
      se[i].id = engine_id(i);
      az[i].funcs = &kAudioFuncs;
      az[i].inst = unsigned(i);
      // Only transforms, timing generators and audio endpoints are registered in the pool here.
      // Memory inputs, IPPs, OPPs and stream encoders reach the sequencer through the pipe
      // contexts that `place` fills.
      pool->transforms[i] = &xfm[i].base;
      pool->timing_generators[i] = &tg[i].base;
      pool->audios[i] = &az[i];
      link[i].dc = d;
      link[i].link_enc = &le;
      // Together with the lane count, this makes each link look as if it already had working
      // settings before the test begins.
      link[i].link_state_valid = true;
      link[i].cur_link_settings.lane_count = dc_lane_count(4);
      link[i].local_sink = &sink[i];
    }
    for (int i = 0; i < 3; ++i) {
      pll[i].base.funcs = &kCsFuncs;
      // Log entries print this id and not the array index, so expected strings should be built
      // from CLOCK_SOURCE_ID_PLL0 + i.
      pll[i].base.id = CLOCK_SOURCE_ID_PLL0 + u32(i);
      pool->clock_sources[i] = &pll[i].base;
    }
    // Kept out of `clock_sources`, so walking that array by `clk_src_count` doesn't meet it. It is
    // reached by `dp_clock_source` and by the DP pipes that `place` sets up.
    dto.base.funcs = &kCsFuncs;
    dto.base.id = CLOCK_SOURCE_ID_DP_DTO;
    dto.base.dp_clk_src = true;
    pool->dp_clock_source = &dto.base;
    le.funcs = &kLeFuncs;
    fbc.funcs = &kFbcFuncs;
    // Gives usable defaults to all eight, so a test changes only what it is about. No plane is
    // tied to a pipe here or in `place`; a test that needs one sets the pipe's plane state itself.
    for (int i = 0; i < 8; ++i) {
      streams[i].ctx = &ctx;
      streams[i].timing = dcetg::timing_1080p();
      streams[i].timing.display_color_depth = COLOR_DEPTH_888;
      planes[i].visible = true;
      planes[i].format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    }
  }

  void TearDown() override {
    // The global pointers are cleared before the base is torn down and the members are destroyed.
    // Anything the base still triggers is then dropped instead of being written to a dying log.
    dc_set_layers(nullptr);
    g_log = nullptr;
    DceRegTest::TearDown();
  }

  // Puts stream `s` on pipe `i` of `st` with that pipe's blocks.
  pipe_ctx* place(dc_state* st, int i, int s, signal_type sig, bool with_audio = false) {
    // `s` picks the stream, link and sink together, while `i` picks the pipe and its blocks, so
    // the two numbers may differ.
    dc_stream_state* stream = &streams[s];
    // Stream, sink and connector get the same signal so that checks on one agree with the others.
    // They are shared by both states: placing stream 0 as HDMI in `next` also changes what a pipe
    // of `cur` holding stream 0 sees.
    stream->signal = sig;
    stream->link = &link[s];
    sink[s].sink_signal = sig;
    link[s].connector_signal = sig;
    pipe_ctx* p = &st->res_ctx.pipe_ctx[i];
    p->stream = stream;
    p->pipe_idx = u8(i);
    p->stream_res.tg = &tg[i].base;
    p->stream_res.opp = opp[i];
    p->stream_res.stream_enc = &se[i];
    p->stream_res.audio = with_audio ? &az[i] : nullptr;
    // Copied at this moment. A test that wants another pixel clock has to change the stream's
    // timing before calling `place`, or update both.
    p->stream_res.pix_clk_params.requested_pix_clk_100hz = stream->timing.pix_clk_100hz;
    p->plane_res.mi = &mi[i].base;
    p->plane_res.xfm = &xfm[i].base;
    p->plane_res.ipp = &ipp[i].base;
    // DP signals all use the one DTO source. Others take a PLL by pipe number, so pipe 4 gets 4 %
    // 3 = 1 and shares PLL 1 with pipe 1.
    p->clock_source = dc_is_dp_signal(sig) ? &dto.base : &pll[i % 3].base;
    // A stream shown by several pipes must be listed once. Placing stream 0 on pipes 0 and 1 of an
    // empty state leaves `stream_count` at 1, with both pipes pointing at it.
    bool in_list = false;
    for (int k = 0; k < st->stream_count; ++k) in_list |= st->streams[k] == stream;
    if (!in_list) st->streams[st->stream_count++] = stream;
    return p;
  }

  // A fresh new state on the rig's clock manager.
  void fresh_next() {
    // Frees the previous state. Pipe pointers that `place` returned for it become invalid, and so
    // does `current_state` if the test had moved the dc on to it.
    next = std::make_unique<dc_state>();
    next->clk_mgr = &clk;
  }

  // Each entry ends in a semicolon, the last one included, so two entries give "a;b;" and an empty
  // log gives an empty string.
  std::string joined() const {
    std::string out;
    for (const auto& s : log) out += s + ";";
    return out;
  }
  // Compares whole entries, arguments included; use `starting_with` when the arguments don't
  // matter.
  bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  int count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }
  // Position of the first entry, or -1.
  int at(const std::string& s) const {
    // Meant for order checks such as at(x) < at(y). A missing entry yields -1, which is less than
    // any position, so the presence of x has to be checked as well.
    auto it = std::find(log.begin(), log.end(), s);
    return it == log.end() ? -1 : int(it - log.begin());
  }
  // Matches at the start of the entry only. End a block name with its dot, as in "se1.", so that a
  // longer number can't match too.
  std::vector<std::string> starting_with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

}  // namespace dcehwss
