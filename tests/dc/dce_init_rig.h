// A rig for the DCE sequencer's start, takeover, power-down and
// synchronisation operations and the per-generation tables: a `dc` on the
// timing-generator rig's register file with a pool of recording blocks
// (timing generators, memory inputs, transforms, stream encoders, clock
// sources, audio, ABM, DMCU), links with recording encoders and panel
// controls, a recording clock manager and a BIOS that records its pipe
// power-gating commands.  Every block call lands in one event list, in
// order, as "block<inst>:operation[:detail]".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "tests/dc/dce_tg_rig.h"

namespace dceinit {

using orv::u32;
using orv::u8;

// Link between the captureless fakes and the fixture that is running. It is null outside a test,
// and `ev` then discards the event.
inline std::vector<std::string>* g_events = nullptr;
inline void ev(const std::string& s) {
  if (g_events) g_events->push_back(s);
}

// --- Timing generators --------------------------------------------------------
struct FakeTg {
  orv::timing_generator base{};  // first
  // Answer of `is_counter_moving`. By default the generator looks as if it were running; false
  // lets a test present a stopped one.
  bool moving = true;
  int reset_after_waits = 0;  // did_triggered_reset_occur turns true after this many waits (-1: never)
  int waits = 0;
  // The event of `set_static_screen_control` shows the triggers but not the frame count, so both
  // are kept here.
  u32 last_triggers = 0, last_frames = 0;
  orv::drr_params drr{};
  // Group master named in the last swap lock setup; -1 means that this generator was never set up.
  int master_seen = -1;
};
// Works because `base` is the first member; only generators embedded in a FakeTg may be passed.
inline FakeTg* ftg(orv::timing_generator* tg) { return reinterpret_cast<FakeTg*>(tg); }
// Ends in a colon, so the result can serve as a prefix for `events_of` without "tg1" matching a
// "tg10".
inline std::string tgn(orv::timing_generator* tg) { return "tg" + std::to_string(tg->inst) + ":"; }

inline const orv::timing_generator_funcs kTgFuncs = [] {
  orv::timing_generator_funcs f{};
  f.disable_crtc = [](orv::timing_generator* tg) {
    ev(tgn(tg) + "disable_crtc");
    return true;
  };
  f.is_counter_moving = [](orv::timing_generator* tg) { return ftg(tg)->moving; };
  // Gives each generator its own line number, for instance 102 for instance 2, so a test can tell
  // whose position was used. The other position fields stay as the caller left them.
  f.get_position = [](orv::timing_generator* tg, orv::crtc_position* p) { p->vertical_count = 100 + tg->inst; };
  // Returns at once and counts only waits for vertical blank. A loop that waits for blank and then
  // for active therefore counts as one per frame.
  f.wait_for_state = [](orv::timing_generator* tg, orv::crtc_state s) {
    if (s == orv::CRTC_STATE_VBLANK) ftg(tg)->waits++;
  };
  f.set_blank = [](orv::timing_generator* tg, bool b) { ev(tgn(tg) + (b ? "blank" : "unblank")); };
  // Independent of the blank and unblank events, so code that waits for a generator to go blank
  // goes on immediately.
  f.is_blanked = [](orv::timing_generator*) { return true; };
  f.disable_vga = [](orv::timing_generator* tg) { ev(tgn(tg) + "disable_vga"); };
  // Ties the reset to the simulated frames: with `reset_after_waits` at 2 the answer is false
  // after 0 and 1 waits and true from the second one. At 0 it is true at once, and at -1 the
  // caller runs into its timeout.
  f.did_triggered_reset_occur = [](orv::timing_generator* tg) {
    const FakeTg* t = ftg(tg);
    return t->reset_after_waits >= 0 && t->waits >= t->reset_after_waits;
  };
  // The parameter is untyped, so the cast holds only as long as the sequencer passes a
  // dcp_gsl_params here. The master is kept in the fake as well as in the event.
  f.setup_global_swap_lock = [](orv::timing_generator* tg, const void* p) {
    const auto* gsl = static_cast<const orv::dcp_gsl_params*>(p);
    ftg(tg)->master_seen = static_cast<int>(gsl->gsl_master);
    ev(tgn(tg) + "gsl_setup:" + std::to_string(gsl->gsl_master));
  };
  // The event carries the source number given by the caller, which shows which generator the
  // others were told to follow.
  f.enable_reset_trigger = [](orv::timing_generator* tg, int src) { ev(tgn(tg) + "reset_trigger:" + std::to_string(src)); };
  // Logged under another name than `enable_reset_trigger`, so a test can tell the two kinds of
  // synchronisation apart. The trigger details are not recorded.
  f.enable_crtc_reset = [](orv::timing_generator* tg, int src, const orv::crtc_trigger_info*) {
    ev(tgn(tg) + "crtc_reset:" + std::to_string(src));
  };
  f.disable_reset_trigger = [](orv::timing_generator* tg) { ev(tgn(tg) + "reset_off"); };
  f.tear_down_global_swap_lock = [](orv::timing_generator* tg) { ev(tgn(tg) + "gsl_down"); };
  // The event has no numbers; a test reads the copied ranges from `drr`.
  f.set_drr = [](orv::timing_generator* tg, const orv::drr_params* p) {
    ftg(tg)->drr = *p;
    ev(tgn(tg) + "drr");
  };
  f.set_static_screen_control = [](orv::timing_generator* tg, u32 triggers, u32 frames) {
    ftg(tg)->last_triggers = triggers;
    ftg(tg)->last_frames = frames;
    ev(tgn(tg) + "static:" + std::to_string(triggers));
  };
  return f;
}();

// --- Memory inputs: the marks programmed ------------------------------------------
struct Marks {
  // Only the `a_mark` of each watermark set is kept, so differences in the other sets don't show.
  int nbp_a, exit_a, entry_a, urgent_a;
  u32 line_ns;
  // Tells the two programming calls apart, as both append to the same list.
  bool chroma;
};
struct FakeMi {
  orv::mem_input base{};  // first
  // One entry per programming call, in call order. They are not in the event list, so their order
  // relative to other blocks can't be checked.
  std::vector<Marks> marks;
};
inline const orv::mem_input_funcs kMiFuncs = [] {
  orv::mem_input_funcs f{};
  f.mem_input_program_display_marks = [](orv::mem_input* mi, orv::dce_watermarks nbp, orv::dce_watermarks exit,
                                         orv::dce_watermarks entry, orv::dce_watermarks urgent, u32 line) {
    reinterpret_cast<FakeMi*>(mi)->marks.push_back({nbp.a_mark, exit.a_mark, entry.a_mark, urgent.a_mark, line, false});
  };
  f.mem_input_program_chroma_display_marks = [](orv::mem_input* mi, orv::dce_watermarks nbp,
                                                orv::dce_watermarks exit, orv::dce_watermarks urgent, u32 line) {
    // The chroma call has no entry mark, so the 0 here is a filler and not a programmed value.
    reinterpret_cast<FakeMi*>(mi)->marks.push_back({nbp.a_mark, exit.a_mark, 0, urgent.a_mark, line, true});
  };
  return f;
}();

struct FakeXfm {
  orv::transform base{};
};
inline const orv::transform_funcs kXfmFuncs = [] {
  orv::transform_funcs f{};
  f.transform_reset = [](orv::transform* x) { ev("xfm" + std::to_string(x->inst) + ":reset"); };
  return f;
}();

struct FakeSe {
  orv::stream_encoder base{};
};
inline const orv::stream_encoder_funcs kSeFuncs = [] {
  orv::stream_encoder_funcs f{};
  f.dp_blank = [](orv::stream_encoder* e) { ev("se" + std::to_string(e->id) + ":dp_blank"); };
  return f;
}();

struct FakeCs {
  orv::clock_source base{};
  // Result of powering the source down. With false, the event is still recorded, which lets a test
  // check that the sequencer tried.
  bool ok = true;
};
inline const orv::clock_source_funcs kCsFuncs = [] {
  orv::clock_source_funcs f{};
  f.cs_power_down = [](orv::clock_source* cs) {
    ev("cs" + std::to_string(cs->id) + ":down");
    return reinterpret_cast<FakeCs*>(cs)->ok;
  };
  return f;
}();

struct FakeAudio {
  orv::audio base{};
};
inline const orv::audio_funcs kAudioFuncs = [] {
  orv::audio_funcs f{};
  f.hw_init = [](orv::audio* a) { ev("audio" + std::to_string(a->inst) + ":init"); };
  return f;
}();

struct FakeLinkEnc {
  orv::link_encoder base{};
  // Answer of `is_dig_enabled`; a test sets it to present a link that is already lit when the
  // driver takes over.
  bool dig_on = false;
};
inline const orv::link_encoder_funcs kLeFuncs = [] {
  orv::link_encoder_funcs f{};
  // Events name the encoder by its transmitter, which SetUp sets to the link's index: "le0"
  // belongs to the eDP link and "le1" to the DP link.
  f.hw_init = [](orv::link_encoder* e) { ev("le" + std::to_string(e->transmitter) + ":init"); };
  // Records the signal as a number and leaves `dig_on` alone, so an encoder still reports itself
  // enabled after it was switched off, unless the test clears the flag.
  f.disable_output = [](orv::link_encoder* e, orv::signal_type s) {
    ev("le" + std::to_string(e->transmitter) + ":off:" + std::to_string(static_cast<u32>(s)));
  };
  f.is_dig_enabled = [](orv::link_encoder* e) { return reinterpret_cast<FakeLinkEnc*>(e)->dig_on; };
  return f;
}();

struct FakePanel {
  orv::panel_cntl base{};
  // Backlight level that `hw_init` returns, as if read from the panel. Setting the backlight only
  // logs an event and doesn't change this value.
  u32 level = 0;
};
inline const orv::panel_cntl_funcs kPanelFuncs = [] {
  orv::panel_cntl_funcs f{};
  f.hw_init = [](orv::panel_cntl* p) {
    ev("panel" + std::to_string(p->inst) + ":init");
    return reinterpret_cast<FakePanel*>(p)->level;
  };
  f.store_backlight_level = [](orv::panel_cntl* p) { ev("panel" + std::to_string(p->inst) + ":store"); };
  f.driver_set_backlight = [](orv::panel_cntl* p, u32 level) {
    ev("panel" + std::to_string(p->inst) + ":set:" + std::to_string(level));
  };
  return f;
}();

struct FakeAbm {
  orv::abm base{};
};
inline const orv::abm_funcs kAbmFuncs = [] {
  orv::abm_funcs f{};
  // Carries the level it was given, so a test can set `level` in the panel and check that the same
  // number arrives here.
  f.abm_init = [](orv::abm*, u32 backlight) { ev("abm:init:" + std::to_string(backlight)); };
  f.set_abm_immediate_disable = [](orv::abm*, unsigned panel) {
    ev("abm:disable:" + std::to_string(panel));
    return true;
  };
  f.set_pipe = [](orv::abm*, unsigned controller, unsigned panel) {
    ev("abm:pipe:" + std::to_string(controller) + ":" + std::to_string(panel));
    return true;
  };
  // The fields follow the parameter order: level, ramp, controller, panel. Level 300 with ramp 0
  // on controller 1 and panel 0 reads "abm:level:300:0:1:0".
  f.set_backlight_level_pwm = [](orv::abm*, unsigned level, unsigned ramp, unsigned controller, unsigned panel) {
    ev("abm:level:" + std::to_string(level) + ":" + std::to_string(ramp) + ":" + std::to_string(controller) + ":" +
       std::to_string(panel));
    return true;
  };
  return f;
}();

struct FakeDmcu {
  orv::dmcu base{};
  // True by default; clearing it lets a test run the sequencer as if the microcontroller's
  // firmware weren't up.
  bool initialized = true;
};
inline const orv::dmcu_funcs kDmcuFuncs = [] {
  orv::dmcu_funcs f{};
  f.is_dmcu_initialized = [](orv::dmcu* d) { return reinterpret_cast<FakeDmcu*>(d)->initialized; };
  return f;
}();

struct FakeClk {
  orv::clk_mgr base{};
};
inline const orv::clk_mgr_funcs kClkFuncs = [] {
  orv::clk_mgr_funcs f{};
  // Only the direction is recorded. Its place in the list shows whether clocks were changed before
  // or after the pipes were programmed.
  f.update_clocks = [](orv::clk_mgr*, orv::dc_state*, bool lower) { ev(lower ? "clk:lower" : "clk:raise"); };
  return f;
}();

// Global because the BIOS hook is a plain function with no fixture to ask. SetUp sets it back to
// OK, so a failure chosen in one test doesn't leak into the next.
inline orv::bios_parser_result g_gating_result = orv::BP_RESULT_OK;
// Records the request before returning the chosen result, so failed attempts appear too. A caller
// that retries leaves one event per attempt.
inline orv::bios_parser_result fake_gating(orv::dc_bios*, u32 controller, u32 action) {
  ev("bios:gate:" + std::to_string(controller) + ":" + std::to_string(action));
  return g_gating_result;
}

class DceInitTest : public dcetg::DceRegTest {
 protected:
  static constexpr int kPipes = 4;
  std::vector<std::string> events;
  orv::dc dc{};
  orv::resource_pool pool{};
  orv::dce_hwseq hws{};
  FakeTg tgs[kPipes];
  FakeMi mis[kPipes];
  FakeXfm xfms[kPipes];
  // Fewer encoders and clock sources than pipes; the counts set in SetUp match these sizes and
  // have to follow them.
  FakeSe ses[2];
  FakeCs css[2];
  FakeCs dp_cs;
  FakeAudio audios[1];
  FakeAbm abm;
  FakeDmcu dmcu;
  FakeClk clk;
  // SetUp neither gives this a function table nor attaches it, so a test about compression does
  // both.
  orv::compressor fbc{};
  // Attached to the dc with all fields zero; a test fills in the values that its calculation
  // needs.
  orv::bw_calcs_vbios vbios{};
  // Links: an eDP link (index 0) and a DP link (index 1).
  orv::dc_link links[2]{};
  FakeLinkEnc les[2];
  FakePanel panel;
  orv::dc_sink edp_sink{};
  std::unique_ptr<orv::dc_state> current = std::make_unique<orv::dc_state>();
  // Not known to the dc until a test passes it to an operation, unlike `current`, which SetUp
  // installs.
  std::unique_ptr<orv::dc_state> next = std::make_unique<orv::dc_state>();
  orv::dc_stream_state streams[kPipes]{};

  void SetUp() override {
    DceRegTest::SetUp();
    g_events = &events;
    g_gating_result = orv::BP_RESULT_OK;
    bios.funcs.enable_disp_power_gating = fake_gating;
    ctx.dc = &dc;
    // Default generation. A test of another one changes this before it calls anything that chooses
    // by version.
    ctx.dce_version = orv::DCE_VERSION_11_0;
    dc.ctx = &ctx;
    dc.res_pool = &pool;
    dc.hwseq = &hws;
    dc.clk_mgr = &clk.base;
    dc.bw_vbios = &vbios;
    dc.current_state = current.get();
    // Only the context is set. Register tables and function slots stay empty until a test runs a
    // generation's setup or assigns them.
    hws.ctx = &ctx;
    clk.base.funcs = &kClkFuncs;
    clk.base.ctx = &ctx;

    pool.pipe_count = kPipes;
    pool.timing_generator_count = kPipes;
    pool.underlay_pipe_index = orv::NO_UNDERLAY_PIPE;
    // All four pipes are complete and all are counted by the pool, so walks by `pipe_count` or
    // `timing_generator_count` find no empty slot.
    for (int i = 0; i < kPipes; ++i) {
      tgs[i].base.funcs = &kTgFuncs;
      tgs[i].base.ctx = &ctx;
      tgs[i].base.inst = i;
      pool.timing_generators[i] = &tgs[i].base;
      mis[i].base.funcs = &kMiFuncs;
      mis[i].base.inst = i;
      pool.mis[i] = &mis[i].base;
      xfms[i].base.funcs = &kXfmFuncs;
      xfms[i].base.inst = i;
      pool.transforms[i] = &xfms[i].base;
    }
    for (int i = 0; i < 2; ++i) {
      ses[i].base.funcs = &kSeFuncs;
      ses[i].base.id = static_cast<orv::engine_id>(i);
      pool.stream_enc[i] = &ses[i].base;
      css[i].base.funcs = &kCsFuncs;
      css[i].base.id = i;
      pool.clock_sources[i] = &css[i].base;
    }
    pool.stream_enc_count = 2;
    pool.clk_src_count = 2;
    dp_cs.base.funcs = &kCsFuncs;
    // Apart from the ids 0 and 1 of the normal sources, so "cs9:down" can only mean the DP source.
    dp_cs.base.id = 9;
    pool.dp_clock_source = &dp_cs.base;
    audios[0].base.funcs = &kAudioFuncs;
    pool.audios[0] = &audios[0].base;
    pool.audio_count = 1;
    abm.base.funcs = &kAbmFuncs;
    dmcu.base.funcs = &kDmcuFuncs;
    pool.abm = &abm.base;
    pool.dmcu = &dmcu.base;

    for (int i = 0; i < 2; ++i) {
      les[i].base.funcs = &kLeFuncs;
      les[i].base.transmitter = static_cast<orv::transmitter>(i);
      links[i].link_enc = &les[i].base;
      links[i].ctx = &ctx;
      links[i].link_index = i;
      dc.links[i] = &links[i];
    }
    dc.link_count = 2;
    links[0].connector_signal = orv::SIGNAL_TYPE_EDP;
    links[1].connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    edp_sink.sink_signal = orv::SIGNAL_TYPE_EDP;
    // Only the eDP link has a sink and a panel control. On the DP link both stay null, which gives
    // the sequencer a link with nothing attached.
    links[0].local_sink = &edp_sink;
    panel.base.funcs = &kPanelFuncs;
    panel.base.inst = 0;
    links[0].panel_cntl = &panel.base;

    // The streams alternate between the links: 0 and 2 go to eDP, 1 and 3 to DP. Each takes its
    // signal from its connector, so the connectors have to be set first.
    for (int i = 0; i < kPipes; ++i) {
      streams[i].ctx = &ctx;
      streams[i].timing = dcetg::timing_1080p();
      streams[i].link = &links[i % 2];
      streams[i].signal = links[i % 2].connector_signal;
    }
  }
  void TearDown() override { g_events = nullptr; }

  // Puts stream `s` on pipe `p` of `state` with the pool's blocks.
  orv::pipe_ctx* place(orv::dc_state* state, int p, int s) {
    // Fills the pipe only; the stream joins the state's list through `add_stream`. No stream
    // encoder, clock source or audio is set, so tests that need them add them to the returned
    // pipe.
    orv::pipe_ctx* pipe = &state->res_ctx.pipe_ctx[p];
    pipe->stream = &streams[s];
    pipe->pipe_idx = static_cast<u8>(p);
    pipe->stream_res.tg = &tgs[p].base;
    pipe->plane_res.mi = &mis[p].base;
    pipe->plane_res.xfm = &xfms[p].base;
    pipe->stream_res.abm = &abm.base;
    return pipe;
  }
  // Doesn't look for duplicates: adding the same stream twice lists it twice.
  void add_stream(orv::dc_state* state, int s) { state->streams[state->stream_count++] = &streams[s]; }

  // The events that start with `prefix`, in order.
  std::vector<std::string> events_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  // Finds the first exact match. The result is -1 when the event is missing, so an order check
  // should also make sure that both indexes are not negative.
  int index_of(const std::string& e) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace dceinit
