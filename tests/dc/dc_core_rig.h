// A Display Core without hardware for the core-object tests: a `dc` with a
// context, one link, a resource pool of six pipes whose blocks are dummy
// objects, and sequencer and pool tables whose slots record their calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_machine.h"

namespace dccore {

// Every recorded slot call, in order: "name" or "name:pipe-index".
inline std::vector<std::string>& calls() {
  // A static inside an inline function is one object for the whole program, so slots and tests
  // share this log whichever source file they are in.
  static std::vector<std::string> log;
  return log;
}
inline std::string joined_calls() {
  std::string s;
  for (const std::string& c : calls()) s += (s.empty() ? "" : " ") + c;
  return s;
}
// The name is copied into a string at once, so callers may pass `c_str()` of a temporary.
inline void record(const char* name, const orv::pipe_ctx* pipe = nullptr) {
  calls().push_back(pipe ? std::string(name) + ":" + std::to_string(pipe->pipe_idx) : std::string(name));
}

// Knobs the recording slots read.
struct Knobs {
  // Only the answer changes: the request is recorded before the knob is read, so a refused one
  // still appears in the log.
  bool apply_idle_result = true;
  bool smu_present = true;
  bool taps_ok[2] = {true, true};  // answers of the first and later taps requests
  int taps_asked = 0;
  orv::dc_status add_stream_result = orv::DC_OK;
  // -1 matches no pipe, so by default no flip is pending.
  int flip_pending_pipe = -1;  // update_pending_status sets the flag for this pipe
  orv::u32 vblank_counter = 0;
};
inline Knobs& knobs() {
  static Knobs k;
  return k;
}

// Sequencer slots.
inline void rec_cursor_lock(orv::dc*, orv::pipe_ctx* pipe, bool lock) { record(lock ? "lock" : "unlock", pipe); }
inline void rec_set_cursor_attribute(orv::pipe_ctx* pipe) { record("attr", pipe); }
inline void rec_set_cursor_sdr_white_level(orv::pipe_ctx* pipe) { record("white", pipe); }
inline void rec_set_cursor_position(orv::pipe_ctx* pipe) { record("pos", pipe); }
inline bool rec_apply_idle(orv::dc*, bool enable) {
  record(enable ? "idle_on" : "idle_off");
  return knobs().apply_idle_result;
}
inline void rec_idle_restore(orv::dc*) { record("z10_restore"); }
inline void rec_update_pending_status(orv::pipe_ctx* pipe) {
  record("pending", pipe);
  if (pipe->pipe_idx == knobs().flip_pending_pipe) pipe->plane_state->status.is_flip_pending = true;
}
inline void rec_send_sdp(orv::pipe_ctx* pipe, const orv::u8*, unsigned int size) {
  record(("sdp" + std::to_string(size)).c_str(), pipe);
}
inline bool rec_dmdata_done(orv::pipe_ctx* pipe) {
  record("dmdata_done", pipe);
  return true;
}
inline bool rec_warmup(orv::dc*, unsigned int num_dwb, orv::dc_writeback_info*) {
  record(("warmup" + std::to_string(num_dwb)).c_str());
  return true;
}
inline void rec_fast_transport(orv::dc_crtc_timing* timing, int max_rate) {
  record(("fast_transport" + std::to_string(max_rate) + "/" + std::to_string(timing->h_total)).c_str());
}

// Pool slots: a stream takes the first pipe without a stream, that pipe's
// timing generator and the stream encoder of the same index.
inline orv::dc_status rec_add_stream_to_ctx(orv::dc* dc, orv::dc_state* state, orv::dc_stream_state* stream) {
  record("add_stream");
  // Comes after the recording and before a pipe is touched, so a forced failure shows in the log
  // and leaves the state as it was.
  if (knobs().add_stream_result != orv::DC_OK) return knobs().add_stream_result;
  for (orv::u32 i = 0; i < dc->res_pool->pipe_count; ++i) {
    orv::pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    if (pipe->stream) continue;
    pipe->stream = stream;
    pipe->pipe_idx = static_cast<orv::u8>(i);
    pipe->stream_res.tg = dc->res_pool->timing_generators[i];
    pipe->stream_res.opp = dc->res_pool->opps[i];
    pipe->plane_res.hubp = dc->res_pool->hubps[i];
    pipe->plane_res.dpp = dc->res_pool->dpps[i];
    pipe->plane_res.ipp = dc->res_pool->ipps[i];
    pipe->stream_res.stream_enc = dc->res_pool->stream_enc[i];
    state->res_ctx.is_stream_enc_acquired[i] = true;
    return orv::DC_OK;
  }
  return orv::DC_NO_CONTROLLER_RESOURCE;
}
// A further layer takes the highest-index pipe without a stream.
inline orv::pipe_ctx* rec_acquire_idle_pipe(orv::dc_state* state, const orv::resource_pool* pool,
                                            orv::dc_stream_state* stream) {
  // Counts in a signed int because the loop ends at -1, which an unsigned index could not reach.
  // With one stream on pipe 0 of six, the layer gets pipe 5. This slot leaves no entry in the log.
  for (int i = static_cast<int>(pool->pipe_count) - 1; i >= 0; --i) {
    orv::pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    if (pipe->stream) continue;
    pipe->stream = stream;
    pipe->pipe_idx = static_cast<orv::u8>(i);
    // Only the stream, the index and the plane blocks are filled in. The pipe's stream resources,
    // such as the timing generator, are left alone.
    pipe->plane_res.hubp = pool->hubps[i];
    pipe->plane_res.dpp = pool->dpps[i];
    pipe->plane_res.ipp = pool->ipps[i];
    return pipe;
  }
  return nullptr;
}
inline orv::dc_status rec_remove_stream_from_ctx(orv::dc*, orv::dc_state*, orv::dc_stream_state*) {
  record("remove_stream");
  return orv::DC_OK;
}

// Pixel processor: answers the taps request from the knobs and asks for 4
// taps in each direction.
inline bool rec_get_taps(orv::dpp*, orv::scaler_data* data, const orv::scaling_taps*) {
  // The first request reads entry 0 and all later ones read entry 1. With {false, true} the first
  // is refused and the rest succeed. The taps are written either way.
  const bool ok = knobs().taps_ok[knobs().taps_asked > 0 ? 1 : 0];
  knobs().taps_asked++;
  data->taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false};
  return ok;
}
inline constexpr orv::dpp_funcs kDppFuncs = {.dpp_get_optimal_number_of_taps = rec_get_taps};

// Timing generator: frame counter and scan-out position.
inline orv::u32 rec_vblank_counter(orv::timing_generator* tg) {
  record("vblank_counter");
  // Adding the instance lets a test tell which generator answered: a counter of 1000 on generator
  // 2 reads 1002.
  return knobs().vblank_counter + static_cast<orv::u32>(tg->inst);
}
inline void rec_scanoutpos(orv::timing_generator* tg, orv::u32* vbs, orv::u32* vbe, orv::u32* h, orv::u32* v) {
  *vbs = 1080;
  *vbe = 1125;
  *h = 10;
  *v = static_cast<orv::u32>(100 + tg->inst);
}
inline constexpr orv::timing_generator_funcs kTgFuncs = {.get_vblank_counter = rec_vblank_counter,
                                                         .get_crtc_scanoutpos = rec_scanoutpos};

inline bool rec_smu_present(orv::clk_mgr*) { return knobs().smu_present; }

// The rig's Display Core.
class CoreRig : public dctest::DcMachineTest {
 protected:
  static constexpr orv::u32 kPipes = 6;

  // googletest builds a new fixture for each test, so these start out zeroed. SetUp links them by
  // address, and they live in the fixture so that the pointers hold for the whole test.
  orv::dc dc{};
  orv::dc_context ctx{};
  orv::dc_link link{};
  orv::resource_pool pool{};
  orv::resource_funcs pool_funcs{};
  orv::resource_caps caps{};
  orv::clk_mgr clk{};
  orv::clk_mgr_funcs clk_funcs{};
  orv::timing_generator tgs[kPipes]{};
  orv::dpp dpps[kPipes]{};
  // Dummy blocks: only their addresses matter.
  char hubps[kPipes][8]{};
  char ipps[kPipes][8]{};
  char opps[kPipes][8]{};
  char stream_encs[kPipes][8]{};
  char audios[kPipes][8]{};
  char clock_sources[3][8]{};

  void SetUp() override {
    DcMachineTest::SetUp();
    // The log and the knobs outlive the fixture. Without this reset, the calls and settings of one
    // test would carry over into the next.
    calls().clear();
    knobs() = Knobs{};
    ctx.dc = &dc;
    ctx.dce_version = orv::DCN_VERSION_2_0;
    dc.ctx = &ctx;
    link.ctx = &ctx;
    link.dc = &dc;
    // Not zero, so the stream log test can recognise it in the printed link line.
    link.link_index = 2;
    link.connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;

    pool_funcs.add_stream_to_ctx = rec_add_stream_to_ctx;
    pool_funcs.remove_stream_from_ctx = rec_remove_stream_from_ctx;
    pool_funcs.acquire_idle_pipe_for_layer = rec_acquire_idle_pipe;
    caps.num_timing_generator = kPipes;
    pool.funcs = &pool_funcs;
    pool.res_cap = &caps;
    pool.pipe_count = kPipes;
    pool.timing_generator_count = kPipes;
    pool.stream_enc_count = kPipes;
    pool.audio_count = kPipes;
    pool.clk_src_count = 2;
    pool.underlay_pipe_index = orv::NO_UNDERLAY_PIPE;
    for (orv::u32 i = 0; i < kPipes; ++i) {
      tgs[i].inst = static_cast<int>(i);
      tgs[i].funcs = &kTgFuncs;
      dpps[i].inst = static_cast<int>(i);
      dpps[i].funcs = &kDppFuncs;
      pool.timing_generators[i] = &tgs[i];
      pool.dpps[i] = &dpps[i];
      pool.hubps[i] = reinterpret_cast<orv::hubp*>(hubps[i]);
      pool.ipps[i] = reinterpret_cast<orv::input_pixel_processor*>(ipps[i]);
      pool.opps[i] = reinterpret_cast<orv::output_pixel_processor*>(opps[i]);
      pool.stream_enc[i] = reinterpret_cast<orv::stream_encoder*>(stream_encs[i]);
      pool.audios[i] = reinterpret_cast<orv::audio*>(audios[i]);
    }
    pool.clock_sources[0] = reinterpret_cast<orv::clock_source*>(clock_sources[0]);
    pool.clock_sources[1] = reinterpret_cast<orv::clock_source*>(clock_sources[1]);
    // The third block is kept out of the counted list, whose size is 2, and is reachable only as
    // the DisplayPort source.
    pool.dp_clock_source = reinterpret_cast<orv::clock_source*>(clock_sources[2]);
    dc.res_pool = &pool;

    clk_funcs.is_smu_present = rec_smu_present;
    clk.funcs = &clk_funcs;
    clk.ctx = &ctx;
    dc.clk_mgr = &clk;

    // Slots for data packets, metadata, writeback and fast transport stay null. Tests of those
    // services first see the call without a slot and then install a recorder.
    dc.hwss.cursor_lock = rec_cursor_lock;
    dc.hwss.set_cursor_attribute = rec_set_cursor_attribute;
    dc.hwss.set_cursor_sdr_white_level = rec_set_cursor_sdr_white_level;
    dc.hwss.set_cursor_position = rec_set_cursor_position;
    dc.hwss.apply_idle_power_optimizations = rec_apply_idle;
    dc.hwss.idle_state_restore = rec_idle_restore;
    dc.hwss.update_pending_status = rec_update_pending_status;
  }

  void TearDown() override {
    // Many tests never create a state. One that does may leave it in `dc.current_state`, which
    // hands it over to be released here.
    if (dc.current_state) {
      machine.run_program([this] { orv::dc_release_state(dc.current_state); });
      dc.current_state = nullptr;
    }
  }

  // A sink on the rig's link with the given signal.
  orv::dc_sink* make_sink(orv::signal_type signal) {
    const orv::dc_sink_init_data init = {.sink_signal = signal, .link = &link};
    return orv::dc_sink_create(&init);
  }

  // A stream for a new sink (the stream holds the only sink reference) with
  // a 1920x1080 timing and 1:1 composition.
  orv::dc_stream_state* make_stream(orv::signal_type signal = orv::SIGNAL_TYPE_HDMI_TYPE_A) {
    orv::dc_sink* sink = make_sink(signal);
    orv::dc_stream_state* stream = orv::dc_create_stream_for_sink(sink);
    // The stream took its own reference during creation, so this lowers the count from 2 to 1 and
    // the sink then goes away with the stream.
    orv::dc_sink_release(sink);
    set_timing(stream, 1920, 1080);
    return stream;
  }

  static void set_timing(orv::dc_stream_state* stream, int width, int height) {
    stream->timing.h_addressable = static_cast<orv::u32>(width);
    stream->timing.v_addressable = static_cast<orv::u32>(height);
    // The blanking is a fixed 280 pixels and 45 lines, so 1920x1080 gets totals of 2200 and 1125.
    // The clock doesn't follow the size: 148.5 MHz gives 60 Hz for this mode and another rate for
    // others.
    stream->timing.h_total = static_cast<orv::u32>(width + 280);
    stream->timing.v_total = static_cast<orv::u32>(height + 45);
    stream->timing.pix_clk_100hz = 1485000;
    stream->src = {0, 0, width, height};
    stream->dst = {0, 0, width, height};
  }

  // A plane of the rig's Display Core showing a width x height surface 1:1.
  orv::dc_plane_state* make_plane(int width, int height) {
    orv::dc_plane_state* plane = orv::dc_create_plane_state(&dc);
    plane->src_rect = {0, 0, width, height};
    plane->dst_rect = {0, 0, width, height};
    plane->clip_rect = {0, 0, width, height};
    plane->format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    plane->visible = true;
    return plane;
  }

  // A committed state holding `stream` (mapped by the pool slot).
  orv::dc_state* commit(orv::dc_stream_state* stream) {
    orv::dc_state* state = orv::dc_create_state(&dc);
    // EXPECT and not ASSERT, because googletest's fatal checks need a function that returns void.
    // The state is therefore installed even after a failure, and TearDown releases it.
    EXPECT_EQ(orv::dc_add_stream_to_ctx(&dc, state, stream), orv::DC_OK);
    dc.current_state = state;
    return state;
  }

  // Converted to int so that tests can compare with plain literals without a signed/unsigned
  // mismatch.
  static int refs(const orv::refcount_t& r) { return static_cast<int>(orv::refcount_read(&r)); }
};

}  // namespace dccore
