// The core rig with a recording hardware sequencer for the commit and update
// tests: every sequencer slot the commit and update paths call writes one
// entry to the rig's call log, the timing generators, OPPs, HUBPs, audio
// endpoints and ABM are real records whose operations record too, and the
// knobs decide what the fakes answer (blanked outputs, a failing back end,
// a bandwidth check that refuses).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dc_core_rig.h"

namespace dccommit {

using dccore::calls;
using dccore::joined_calls;
using dccore::record;

// What the commit fakes answer.
struct CommitKnobs {
  // Answer of the fake back end. A value other than DC_OK makes every commit that reaches r_apply
  // fail until the test changes it back.
  orv::dc_status apply_result = orv::DC_OK;
  bool validate_ok = true;
  int validate_calls = 0;
  bool validate_fast_seen = false;
  orv::pipe_split_policy policy_at_validate = orv::MPC_SPLIT_DYNAMIC;
  // Indexed by the timing generator's inst, which therefore has to stay below six. True means the
  // output isn't running yet, so by default no pipe counts as already running when sync groups are
  // formed.
  bool blanked[6] = {true, true, true, true, true, true};  // per OTG instance
  // The rig's own fakes don't read this. A test that wants it seen has to hang a video BIOS table
  // on the context that returns it.
  bool accelerated = false;
  bool clocks_equal = true;
  // The plane count of each pipe of the state program_front_end_for_ctx saw.
  std::string fe_planes;
};
// The fakes are plain function pointers and can't carry a fixture pointer, so their answers live
// in one static object. As it outlives a test, SetUp resets it.
inline CommitKnobs& ck() {
  static CommitKnobs k;
  return k;
}

// Joins the pipe indices in the order the sequencer received them, so a master moved to the front
// shows up in the log: pipes 1, 0 and 2 give "1,0,2". With n of zero the result is empty.
inline std::string pipes_of(orv::pipe_ctx** pipes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(pipes[i]->pipe_idx);
  return s;
}

// Sequencer slots.
inline void r_accel(orv::dc*, orv::dc_state*) { record("accel"); }
// Records before answering, so a failing back end still leaves its entry in the log.
inline orv::dc_status r_apply(orv::dc*, orv::dc_state*) {
  record("apply_ctx_to_hw");
  return ck().apply_result;
}
// The plane count becomes part of the name, which lets a test tell a teardown ("apply_surface0")
// from showing one plane ("apply_surface1").
inline void r_apply_surface(orv::dc*, const orv::dc_stream_state*, int n, orv::dc_state*) {
  record(("apply_surface" + std::to_string(n)).c_str());
}
inline void r_program_fe(orv::dc* dc, orv::dc_state* state) {
  record("program_fe");
  std::string s;
  for (orv::u32 i = 0; i < dc->res_pool->pipe_count; ++i) s += state->res_ctx.pipe_ctx[i].plane_state ? "P" : ".";
  // Each call overwrites the string, so after several calls it describes the last one. A plane on
  // pipe 0 alone of six pipes reads "P.....".
  ck().fe_planes = s;
}
inline void r_post_unlock(orv::dc*, orv::dc_state*) { record("post_unlock"); }
inline void r_lock_all(orv::dc*, orv::dc_state*, bool lock) { record(lock ? "lock_all" : "unlock_all"); }
// Passing the pipe to record adds its index to the entry, as in "pipe_lock:0", so tests can check
// which pipe was locked as well as when.
inline void r_pipe_lock(orv::dc*, orv::pipe_ctx* pipe, bool lock) { record(lock ? "pipe_lock" : "pipe_unlock", pipe); }
inline void r_mpcc_wait(orv::dc*, orv::resource_pool*, orv::pipe_ctx*) { record("mpcc_wait"); }
inline void r_prepare_bw(orv::dc*, orv::dc_state*) { record("prepare_bw"); }
inline void r_optimize_bw(orv::dc*, orv::dc_state*) { record("optimize_bw"); }
inline void r_update_addr(const orv::dc*, orv::pipe_ctx* pipe) { record("addr", pipe); }
inline void r_stereo(orv::pipe_ctx* pipe, orv::dc*) { record("stereo", pipe); }
// The group index and the pipe list are both in the entry: group 0 with pipes 0 and 2 reads
// "timing_sync0[0,2]".
inline void r_timing_sync(orv::dc*, int index, int size, orv::pipe_ctx* pipes[]) {
  record(("timing_sync" + std::to_string(index) + "[" + pipes_of(pipes, size) + "]").c_str());
}
inline void r_vblank_sync(orv::dc*, int index, int size, orv::pipe_ctx* pipes[]) {
  record(("vblank_sync" + std::to_string(index) + "[" + pipes_of(pipes, size) + "]").c_str());
}
inline void r_crtc_reset(orv::dc*, int size, orv::pipe_ctx* pipes[]) {
  record(("crtc_reset[" + pipes_of(pipes, size) + "]").c_str());
}
// Of the range, just v_total_max is logged: a maximum of 2250 on pipe 0 reads "drr2250[0]".
inline void r_drr(orv::pipe_ctx** pipes, int n, orv::dc_crtc_timing_adjust adjust) {
  record(("drr" + std::to_string(adjust.v_total_max) + "[" + pipes_of(pipes, n) + "]").c_str());
}
inline void r_static(orv::pipe_ctx** pipes, int n, const orv::dc_static_screen_params* p) {
  record(("static" + std::to_string(p->num_frames) + "[" + pipes_of(pipes, n) + "]").c_str());
}
inline void r_disable_plane(orv::dc*, orv::pipe_ctx* pipe) { record("disable_plane", pipe); }
inline void r_info_frame(orv::pipe_ctx* pipe) { record("info_frame", pipe); }
inline void r_periodic(orv::dc*, orv::pipe_ctx* pipe) { record("periodic", pipe); }
inline void r_triplebuffer(const orv::dc*, orv::pipe_ctx* pipe, bool enable) {
  record(enable ? "tribuf_on" : "tribuf_off", pipe);
}
inline void r_gsl(orv::pipe_ctx* pipe, bool immediate) { record(immediate ? "gsl_immediate" : "gsl_vsync", pipe); }
inline void r_abm_disable(orv::pipe_ctx* pipe) { record("abm_off", pipe); }

// Pool slots.
inline bool r_validate(orv::dc* dc, orv::dc_state*, bool fast) {
  record(fast ? "validate_fast" : "validate");
  ck().validate_calls++;
  // The split policy is sampled during the call because commit_minimal_transition_state changes it
  // for the validation and puts it back before it returns. Looking afterwards would show the
  // restored value.
  ck().policy_at_validate = dc->debug.pipe_split_policy;
  return ck().validate_ok;
}

// Blocks.
inline bool r_tg_blanked(orv::timing_generator* tg) { return ck().blanked[tg->inst]; }
inline void r_tg_db_on(orv::timing_generator* tg) { record(("db_lock" + std::to_string(tg->inst)).c_str()); }
inline void r_tg_db_off(orv::timing_generator* tg) { record(("db_unlock" + std::to_string(tg->inst)).c_str()); }
inline void r_tg_wait(orv::timing_generator*, orv::crtc_state state) {
  record(state == orv::CRTC_STATE_VBLANK ? "wait_vblank" : "wait_vactive");
}
inline void r_tg_trigger(orv::timing_generator* tg) { record(("trigger" + std::to_string(tg->inst)).c_str()); }
// Records nothing. What counts is that the slot is filled, since an empty align_vblanks slot tells
// the core that the generator can't align.
inline void r_tg_align(orv::timing_generator*, orv::timing_generator*, orv::u32, orv::u32, orv::u8, orv::u8) {}
// Slots not named here are null. Having no align_vblanks makes these generators fall back to
// ordinary timing synchronisation.
inline constexpr orv::timing_generator_funcs kTgFuncs = {
    .wait_for_state = r_tg_wait,
    .is_blanked = r_tg_blanked,
    .lock_doublebuffer_disable = r_tg_db_off,
    .lock_doublebuffer_enable = r_tg_db_on,
    .program_manual_trigger = r_tg_trigger,
};
// The table for generators that can align their vblanks. It has no double-buffer lock, wait or
// trigger slots, so it suits tests that call the synchronisation step directly.
inline constexpr orv::timing_generator_funcs kTgAlignFuncs = {
    .is_blanked = r_tg_blanked,
    .align_vblanks = r_tg_align,
};
inline void r_fmt(orv::output_pixel_processor* opp, orv::bit_depth_reduction_params*,
                  orv::clamping_and_pixel_encoding_params*) {
  record(("fmt" + std::to_string(opp->inst)).c_str());
}
inline constexpr orv::opp_funcs kOppFuncs = {.opp_program_fmt = r_fmt};
inline void r_az_disable(orv::audio* a) { record(("az_disable" + std::to_string(a->inst)).c_str()); }
inline constexpr orv::audio_funcs kAudioFuncs = {.az_disable = r_az_disable};
inline bool r_abm_level(orv::abm*, unsigned int level) {
  record(("abm_level" + std::to_string(level)).c_str());
  return true;
}
inline constexpr orv::abm_funcs kAbmFuncs = {.set_abm_level = r_abm_level};
inline bool r_clocks_equal(const orv::dc_clocks*, const orv::dc_clocks*) { return ck().clocks_equal; }

// Layers.
inline void r_link_enable(orv::dc_state*, orv::pipe_ctx* pipe) { record("link_enable", pipe); }
inline void r_link_disable(orv::pipe_ctx* pipe) { record("link_disable", pipe); }

// Lays the recording slots over the core rig. A test gets the DCN front-end style unless it calls
// dce_style itself.
class CommitRig : public dccore::CoreRig {
 protected:
  // The pool holds pointers into these arrays, so they're fixture members and live as long as the
  // pool does. Index, instance and pool slot are the same number.
  orv::output_pixel_processor real_opps[kPipes]{};
  orv::audio real_audios[kPipes]{};
  orv::abm abm_block{};
  // Tests fill further slots after SetUp and expect them to be called, so this object must keep
  // its address and stay alive until TearDown unhooks it.
  orv::dc_layer_funcs layers{};

  void SetUp() override {
    CoreRig::SetUp();
    // Happens once per test, not per run_program call. A test that loops over cases has to set
    // each knob it changes again for every case.
    ck() = CommitKnobs{};
    for (orv::u32 i = 0; i < kPipes; ++i) {
      tgs[i].funcs = &kTgFuncs;
      real_opps[i].inst = i;
      real_opps[i].funcs = &kOppFuncs;
      pool.opps[i] = &real_opps[i];
      real_audios[i].inst = i;
      real_audios[i].funcs = &kAudioFuncs;
      pool.audios[i] = &real_audios[i];
    }
    abm_block.funcs = &kAbmFuncs;
    pool_funcs.validate_bandwidth = r_validate;
    dc.caps.max_optimizable_video_width = orv::DC_DEFAULT_MAX_OPTIMIZABLE_VIDEO_WIDTH;

    dc.hwss.enable_accelerated_mode = r_accel;
    dc.hwss.apply_ctx_to_hw = r_apply;
    dc.hwss.post_unlock_program_front_end = r_post_unlock;
    dc.hwss.pipe_control_lock = r_pipe_lock;
    dc.hwss.wait_for_mpcc_disconnect = r_mpcc_wait;
    dc.hwss.prepare_bandwidth = r_prepare_bw;
    dc.hwss.optimize_bandwidth = r_optimize_bw;
    dc.hwss.update_plane_addr = r_update_addr;
    dc.hwss.enable_timing_synchronization = r_timing_sync;
    dc.hwss.enable_per_frame_crtc_position_reset = r_crtc_reset;
    dc.hwss.set_drr = r_drr;
    dc.hwss.set_static_screen_control = r_static;
    dc.hwss.disable_plane = r_disable_plane;
    dc.hwss.update_info_frame = r_info_frame;
    dc.hwss.set_abm_immediate_disable = r_abm_disable;
    // Fills the three slots that depend on the front-end style, which the list above leaves out.
    dcn_style();

    layers.core_link_enable_stream = r_link_enable;
    layers.core_link_disable_stream = r_link_disable;
    orv::dc_set_layers(&layers);
  }

  void TearDown() override {
    // The layer table is a member of this fixture, so the global pointer to it is cleared before
    // the fixture goes away.
    orv::dc_set_layers(nullptr);
    CoreRig::TearDown();
  }

  // All front ends at once under one lock of the state.
  void dcn_style() {
    // The style is chosen by which slots are null, so both functions set all three. Leaving the
    // per-stream slot filled would offer the core two ways to program the front ends.
    dc.hwss.apply_ctx_for_surface = nullptr;
    dc.hwss.program_front_end_for_ctx = r_program_fe;
    dc.hwss.interdependent_update_lock = r_lock_all;
  }
  // One stream at a time under the head pipes' locks.
  void dce_style() {
    dc.hwss.apply_ctx_for_surface = r_apply_surface;
    dc.hwss.program_front_end_for_ctx = nullptr;
    dc.hwss.interdependent_update_lock = nullptr;
  }

  // A new state with the streams, each showing the planes given for it.
  orv::dc_state* state_of(std::initializer_list<orv::dc_stream_state*> streams,
                          std::initializer_list<std::pair<orv::dc_stream_state*, orv::dc_plane_state*>> planes = {}) {
    // The caller owns the one reference of the new state and either releases it or hands it to
    // make_current.
    orv::dc_state* state = orv::dc_create_state(&dc);
    for (orv::dc_stream_state* s : streams) EXPECT_EQ(orv::dc_add_stream_to_ctx(&dc, state, s), orv::DC_OK);
    // Planes come after all streams because a plane is attached to a stream that the state already
    // holds.
    for (auto& [s, p] : planes) EXPECT_TRUE(orv::dc_add_plane_to_context(&dc, s, p, state));
    return state;
  }
  // Installs `state` as the current one (the dc takes over the reference).
  void make_current(orv::dc_state* state) {
    // The old state's reference is dropped first, so `state` must come with a reference of its
    // own. The caller must not release that one afterwards.
    if (dc.current_state) orv::dc_release_state(dc.current_state);
    dc.current_state = state;
  }
  static std::string names() { return joined_calls(); }
};

}  // namespace dccommit
