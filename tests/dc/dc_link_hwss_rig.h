// A rig for the link's hardware steps: the DDC/AUX rig's link with its DP
// receiver on AUX channel 0, and recording fakes for everything the steps
// drive (link encoders, the sequencer's eDP and stream slots, the DMCU's
// PHY lock, the clock manager, clock sources, DSC blocks, timing
// generators, stream encoders and audio endpoints).  Every call lands in
// one ordered log; receiver power writes are read back from the sink.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "tests/dc/ddc_aux_rig.h"

namespace linkhwss {

// Turns each call made through a driver function table into one short text line, so a test can
// compare the order and arguments of calls to quite different objects as plain strings.
// LinkHwssTest::SetUp hangs the fake tables on the link, pool, dc and pipes; a test then prepares
// pipes with stream_pipe, runs a step and reads g_log. The fakes are free functions without access
// to the fixture, so the log and g_enc2 are globals that SetUp resets before each test. Receiver
// power writes stay out of the log, so their order against logged lines cannot be read from it.
inline std::vector<std::string> g_log;
inline void note(const std::string& s) { g_log.push_back(s); }
inline std::string n(long v) { return std::to_string(v); }

// Which fake encoder a call reached: the link's own is "enc", the one the
// state assigns is "enc2".
inline orv::link_encoder* g_enc2 = nullptr;
// Anything that is not g_enc2 prints as "enc", a null or unrelated encoder included.
inline std::string who(orv::link_encoder* e) { return e == g_enc2 ? "enc2" : "enc"; }

// Four lanes at link rate 20 with clock 3 give "enc.sst 4x20 clk3"; the MST variant differs just
// in the verb, so a test can tell which of the two paths was taken.
inline void f_dp_output(orv::link_encoder* e, const orv::dc_link_settings* s, orv::u32 clk) {
  note(who(e) + ".sst " + n(s->lane_count) + "x" + n(s->link_rate) + " clk" + n(clk));
}
inline void f_mst_output(orv::link_encoder* e, const orv::dc_link_settings* s, orv::u32 clk) {
  note(who(e) + ".mst " + n(s->lane_count) + "x" + n(s->link_rate) + " clk" + n(clk));
}
inline void f_disable(orv::link_encoder* e, orv::signal_type s) { note(who(e) + ".off " + n(s)); }
// Just lane 0's voltage swing is logged; different values on other lanes, or in other fields,
// leave no mark.
inline void f_lanes(orv::link_encoder* e, const orv::link_training_settings* s) {
  note(who(e) + ".lanes vs" + n(s->lane_settings[0].VOLTAGE_SWING));
}
// For a custom pattern the size is logged but not its bytes.
inline void f_pattern(orv::link_encoder* e, const orv::encoder_set_dp_phy_pattern_param* p) {
  note(who(e) + ".pattern " + n(p->dp_phy_pattern) + " mode" + n(p->dp_panel_mode) + " size" +
       n(p->custom_pattern_size));
}
// Hooks not named here are null pointers, so a step that calls a further one without checking it
// needs a fake added to this table first.
inline constexpr orv::link_encoder_funcs kEncFuncs = {
    .enable_dp_output = f_dp_output,
    .enable_dp_mst_output = f_mst_output,
    .disable_output = f_disable,
    .dp_set_lane_settings = f_lanes,
    .dp_set_phy_pattern = f_pattern,
};

// The link argument is dropped in these three, so the log shows when panel power, hot-plug waiting
// and backlight were driven but not for which link.
inline void h_edp_power(orv::dc_link*, bool on) { note(on ? "edp_power on" : "edp_power off"); }
inline void h_edp_hpd(orv::dc_link*, bool on) { note(on ? "edp_hpd on" : "edp_hpd off"); }
inline void h_backlight(orv::dc_link*, bool on) { note(on ? "backlight on" : "backlight off"); }
inline void h_disable_stream(orv::pipe_ctx* p) { note("disable_stream " + n(p->pipe_idx)); }
inline void h_enable_stream(orv::pipe_ctx* p) { note("enable_stream " + n(p->pipe_idx)); }
inline void h_unblank(orv::pipe_ctx* p, orv::dc_link_settings* s) {
  note("unblank " + n(p->pipe_idx) + " " + n(s->lane_count) + "x" + n(s->link_rate));
}

inline bool d_lock(orv::dmcu*) { note("lock_phy"); return true; }
inline bool d_unlock(orv::dmcu*) { note("unlock_phy"); return true; }
inline constexpr orv::dmcu_funcs kDmcuFuncs = {.lock_phy = d_lock, .unlock_phy = d_unlock};

// Reads the link's current settings at the moment of the call, so the logged rate also shows
// whether they were already updated when the clock manager was told.
inline void c_rate(orv::clk_mgr*, orv::dc_link* l) { note("rate_change " + n(l->cur_link_settings.link_rate)); }
inline constexpr orv::clk_mgr_funcs kClkFuncs = {.notify_link_rate_change = c_rate};

inline bool s_program(orv::clock_source* cs, orv::pixel_clk_params* p, orv::pll_settings*) {
  note("program_pix_clk src" + n(cs->id) + " " + n(p->requested_pix_clk_100hz));
  return true;
}
inline constexpr orv::clock_source_funcs kSrcFuncs = {.program_pix_clk = s_program};

// The DSC fake answers a slice width of width / slices, 444 for RGB, and a
// fixed 1.5 bytes per pixel.
inline constexpr orv::u32 kBpp = 0x18000000;
inline void x_set_config(orv::display_stream_compressor* d, const orv::dsc_config* c, orv::dsc_optc_config* o) {
  note("dsc" + n(d->inst) + ".config w" + n(c->pic_width) + " h" + n(c->pic_height) + " slices" +
       n(c->dc_dsc_cfg.num_slices_h) + " odm" + n(c->is_odm));
  // A width of 3840 in 4 slices gives 960; zero slices give 0 instead of a division by zero.
  o->slice_width = c->dc_dsc_cfg.num_slices_h ? c->pic_width / c->dc_dsc_cfg.num_slices_h : 0;
  // In log lines this value shows up in decimal, as 402653184.
  o->bytes_per_pixel = kBpp;
  o->is_pixel_format_444 = c->pixel_encoding == orv::PIXEL_ENCODING_RGB;
}
// Writes the first and last byte of a 128-byte packet and leaves the rest as the caller had it.
// The caller's buffer must hold at least 128 bytes.
inline bool x_pps(orv::display_stream_compressor* d, const orv::dsc_config* c, orv::u8* pps) {
  note("dsc" + n(d->inst) + ".pps w" + n(c->pic_width) + " slices" + n(c->dc_dsc_cfg.num_slices_h));
  pps[0] = 0x11;
  pps[127] = 0x7F;
  return true;
}
// Logs the OPP instance, which SetUp numbers from 10, so passing a pipe index by mistake gives a
// different line.
inline void x_enable(orv::display_stream_compressor* d, int opp) { note("dsc" + n(d->inst) + ".on opp" + n(opp)); }
inline void x_disable(orv::display_stream_compressor* d) { note("dsc" + n(d->inst) + ".off"); }
inline constexpr orv::dsc_funcs kDscFuncs = {
    .dsc_set_config = x_set_config, .dsc_get_packed_pps = x_pps, .dsc_enable = x_enable, .dsc_disable = x_disable};

inline void t_dsc(orv::timing_generator* tg, orv::u32 mode, orv::u32 bpp, orv::u32 sw) {
  note("tg" + n(tg->inst) + ".dsc " + n(mode) + " " + n(bpp) + " " + n(sw));
}
inline constexpr orv::timing_generator_funcs kTgFuncs = {.set_dsc_config = t_dsc};

inline void e_dsc(orv::stream_encoder* e, orv::optc_dsc_mode mode, orv::u32 bpp, orv::u32 sw) {
  note("senc" + n(e->id) + ".dsc " + n(mode) + " " + n(bpp) + " " + n(sw));
}
// Logs the sum of the two bytes x_pps sets, 0x11 + 0x7F = 144, so "on 144" means the packet
// arrived with both ends intact. Enabling with a null packet logs "on -1", and disabling never
// looks at the pointer.
inline void e_pps(orv::stream_encoder* e, bool on, const orv::u8* pps) {
  note("senc" + n(e->id) + ".pps " + (on ? "on " + n(pps ? pps[0] + pps[127] : -1) : std::string("off")));
}
inline void e_blank(orv::stream_encoder* e) { note("senc" + n(e->id) + ".blank"); }
inline void e_mute(orv::stream_encoder* e, bool mute) { note("senc" + n(e->id) + (mute ? ".mute" : ".unmute")); }
inline constexpr orv::stream_encoder_funcs kSencFuncs = {
    .dp_blank = e_blank,
    .audio_mute_control = e_mute,
    .dp_set_dsc_config = e_dsc,
    .dp_set_dsc_pps_info_packet = e_pps,
};

inline void a_on(orv::audio* a) { note("audio" + n(a->inst) + ".on"); }
inline void a_off(orv::audio* a) { note("audio" + n(a->inst) + ".off"); }
inline constexpr orv::audio_funcs kAudioFuncs = {.az_enable = a_on, .az_disable = a_off};

// Does nothing when called; what matters to a pool using kFlexPoolFuncs is that the hook is not
// null. SetUp does not install this table, so a test that wants it must set it on the pool.
inline void r_assign(orv::dc*, orv::dc_state*, orv::dc_stream_state*[], orv::u8) {}
inline constexpr orv::resource_funcs kFlexPoolFuncs = {.link_encs_assign = r_assign};

// The DisplayPort SET_POWER register in the receiver's DPCD.
constexpr orv::u32 kSetPower = 0x600;

class LinkHwssTest : public ddcaux::DdcAuxTest {
 protected:
  orv::link_encoder enc{}, enc2{};
  orv::dmcu dmcu{};
  orv::clk_mgr clk{};
  orv::clock_source pll{}, dp_src{}, dto{};
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state stream{}, other_stream{};
  // Three of each, so stream_pipe takes indexes 0 to 2, while pipe reaches the whole pipe_ctx
  // array.
  orv::display_stream_compressor dscs[3] = {};
  orv::timing_generator tgs[3] = {};
  orv::output_pixel_processor opps[3] = {};
  orv::stream_encoder senc{};
  orv::audio aud{};

  void SetUp() override {
    DdcAuxTest::SetUp();
    // Cleared after the base set-up, so a test starts with an empty log whatever happened before
    // it.
    g_log.clear();
    g_enc2 = &enc2;
    enc.funcs = &kEncFuncs;
    enc2.funcs = &kEncFuncs;
    link.link_enc = &enc;
    link.connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    dmcu.funcs = &kDmcuFuncs;
    pool.dmcu = &dmcu;
    clk.funcs = &kClkFuncs;
    dc->clk_mgr = &clk;
    dc->hwss.edp_power_control = h_edp_power;
    dc->hwss.edp_wait_for_hpd_ready = h_edp_hpd;
    dc->hwss.edp_backlight_control = h_backlight;
    dc->hwss.disable_stream = h_disable_stream;
    dc->hwss.enable_stream = h_enable_stream;
    dc->hwss.unblank_stream = h_unblank;
    pll = {.funcs = &kSrcFuncs, .id = orv::CLOCK_SOURCE_ID_PLL0};
    dp_src = {.funcs = &kSrcFuncs, .id = orv::CLOCK_SOURCE_ID_EXTERNAL};
    dto = {.funcs = &kSrcFuncs, .id = orv::CLOCK_SOURCE_ID_DP_DTO};
    // Of the three clock sources this is the one the pool knows; pll and dto are ready for a test
    // to place on a pipe.
    pool.dp_clock_source = &dp_src;
    dc->current_state = state.get();
    stream.link = &link;
    stream.ctx = &ctx;
    stream.signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    // A stream that belongs to no link, for pipes that must not be taken for this link's.
    other_stream.link = nullptr;
    for (int i = 0; i < 3; ++i) {
      dscs[i] = {.funcs = &kDscFuncs, .ctx = &ctx, .inst = i};
      tgs[i] = {.funcs = &kTgFuncs, .inst = i};
      opps[i].inst = orv::u32(10 + i);
    }
    senc.funcs = &kSencFuncs;
    senc.id = orv::ENGINE_ID_DIGB;
    aud.funcs = &kAudioFuncs;
    aud.inst = 2;
    // Makes the pipe number in a log line equal to the position in pipe_ctx: "disable_stream 1" is
    // pipe_ctx[1].
    for (orv::u32 i = 0; i < orv::MAX_PIPES; ++i) state->res_ctx.pipe_ctx[i].pipe_idx = orv::u8(i);
  }

  void TearDown() override {
    // The state is owned by this fixture's unique_ptr, so dc lets go of it before the base class
    // tears down.
    dc->current_state = nullptr;
    DdcAuxTest::TearDown();
  }

  orv::pipe_ctx& pipe(int i) { return state->res_ctx.pipe_ctx[i]; }

  // Pipe i carries `stream` with its DSC block, timing generator, OPP and
  // (for the head) the stream encoder.
  orv::pipe_ctx& stream_pipe(int i) {
    orv::pipe_ctx& p = pipe(i);
    p.stream = &stream;
    p.stream_res.dsc = &dscs[i];
    p.stream_res.tg = &tgs[i];
    p.stream_res.opp = &opps[i];
    // The same encoder is set for whichever index is passed, so "senc" lines do not tell pipes
    // apart.
    p.stream_res.stream_enc = &senc;
    return p;
  }

  // Receiver power writes, in order.
  std::vector<int> power_writes() const {
    // Takes native AUX writes that start exactly at SET_POWER and carry data, keeping the first
    // byte of each. Writing 1 (normal operation) and then 2 (power down) gives {1, 2}. A longer
    // write that starts at a lower address and runs across the register is not collected.
    std::vector<int> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && t.address == kSetPower && !t.data.empty()) out.push_back(t.data[0]);
    return out;
  }
};

}  // namespace linkhwss
