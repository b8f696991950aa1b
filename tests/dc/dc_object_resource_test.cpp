// Resource mapping and validation on a fake pool of six pipes: the PHY
// clock, pipe, encoder, audio and ABM mapping, the firmware-lit pipe of a
// seamless boot, secondary pipes, clock sources and their sharing, vblank
// alignment, global, stream and plane validation and the reprogramming test.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_core_rig.h"

namespace dc_object_resource {

using namespace orv;

// Knobs of the fake layers and pool slots.
struct Knobs {
  int enc_to_give = -2;  // -2: the first free encoder; -1: none; else that index
  // Together with the next two defaults this describes a panel the firmware has already lit: the
  // DIG is on, front end C drives it and timing generator 3 feeds it. A matching eDP stream
  // therefore belongs on pipe 3.
  bool dig_enabled = true;
  engine_id dig_frontend = ENGINE_ID_DIGC;
  u32 dig_source_otg = 3;
  dc_crtc_timing hw_timing{};
  bool hw_timing_ok = true;
  u32 dp_pix_clk_100hz = 0;
  bool dp_format_ok = true;
  dc_pixel_encoding hw_encoding = PIXEL_ENCODING_RGB;
  dc_color_depth hw_depth = COLOR_DEPTH_888;
  bool ilr_required = false;
  bool accelerated = false;
  bool tg_accepts = true;
  bool enc_accepts = true;
  dc_status link_mode_result = DC_OK;
  dc_status validate_global_result = DC_OK;
  bool bandwidth_ok = true;
  // This counter and the next are written by the callbacks rather than by a test. They show that a
  // validation step ran, and how many streams it was handed.
  int patched = 0;
  int encs_assigned = 0;
};
// The callbacks are plain function pointers with no room for a context argument, so their settings
// live in this global. SetUp assigns a fresh Knobs, which keeps one test's settings out of the
// next.
Knobs k;

char* g_stream_encs = nullptr;  // the rig's encoder array (8 bytes each)
char* g_audios = nullptr;

// Encoders here are opaque 8-byte slots, so the id is the slot index recovered from the pointer: a
// slot 16 bytes past the start gives 16 / 8 = 2. The pointer has to lie in the array that SetUp
// stored in g_stream_encs.
engine_id enc_id(const stream_encoder* enc) {
  return static_cast<engine_id>((reinterpret_cast<const char*>(enc) - g_stream_encs) / 8);
}
// Same pointer arithmetic as enc_id, on the audio slots. Audio instance and encoder engine are
// thus both slot indexes, which lets the endpoint test compare them directly.
u32 audio_inst(const audio* a) { return static_cast<u32>((reinterpret_cast<const char*>(a) - g_audios) / 8); }
bool dig_enabled(link_encoder*) { return k.dig_enabled; }
engine_id dig_frontend(link_encoder*) { return k.dig_frontend; }
u32 dig_source_otg(stream_encoder*) { return k.dig_source_otg; }
bool dp_pixel_format(stream_encoder*, dc_pixel_encoding* e, dc_color_depth* d) {
  *e = k.hw_encoding;
  *d = k.hw_depth;
  // Both outputs are written even when the read-back is reported as failed, so a caller that
  // ignores the result would see a matching format.
  return k.dp_format_ok;
}
bool clk_src_pix_clk(clock_source*, u32, u32* pix) {
  *pix = k.dp_pix_clk_100hz;
  // The read succeeds whatever the knobs say. A clock mismatch is therefore produced by changing
  // the value, not by a failing call.
  return true;
}
bool ilr_required(dc_link*, const dc_crtc_timing*) { return k.ilr_required; }
bool enc_validate(link_encoder*, const dc_stream_state*) { return k.enc_accepts; }
dc_status link_mode(const dc_stream_state*, dc_link*, const dc_crtc_timing*) { return k.link_mode_result; }

constexpr dc_layer_funcs kLayers = {
    .link_validate_mode_timing = link_mode,
    .is_edp_ilr_optimization_required = ilr_required,
    .link_enc_is_dig_enabled = dig_enabled,
    .link_enc_get_dig_frontend = dig_frontend,
    .link_enc_validate_output_with_stream = enc_validate,
    .stream_enc_id = enc_id,
    .stream_enc_dig_source_otg = dig_source_otg,
    .stream_enc_dp_get_pixel_format = dp_pixel_format,
    .clock_source_get_pixel_clk_100hz = clk_src_pix_clk,
    .audio_inst = audio_inst,
};

// Picks by the knob first. A forced index is returned without looking at is_stream_enc_acquired,
// which lets a test choose an engine freely. The default of -2 scans for the first slot not yet
// acquired and gives null when they are used up.
stream_encoder* find_enc(resource_context* res_ctx, const resource_pool* pool, dc_stream_state*) {
  if (k.enc_to_give == -1) return nullptr;
  if (k.enc_to_give >= 0) return pool->stream_enc[k.enc_to_give];
  for (u32 i = 0; i < pool->stream_enc_count; ++i)
    if (!res_ctx->is_stream_enc_acquired[i]) return pool->stream_enc[i];
  return nullptr;
}
// Adapter from the pool hook to the mapper under test. Through it, dc_add_stream_to_ctx runs
// resource_map_pool_resources, and the mapper's status comes back as the result of the add.
dc_status map_stream(dc* dc, dc_state* state, dc_stream_state* stream) {
  return resource_map_pool_resources(dc, state, stream);
}
dc_status rec_validate_global(dc*, dc_state*) { return k.validate_global_result; }
bool rec_validate_bw(dc*, dc_state*, bool) { return k.bandwidth_ok; }
// Adds the number of streams passed in rather than counting calls, so one call with two streams
// gives 2.
void rec_encs_assign(dc*, dc_state*, dc_stream_state**, u8 count) { k.encs_assigned += count; }
// Counts the call and gives the plane a known swizzle, so the plane leaves here no longer marked
// DC_SW_UNKNOWN.
dc_status rec_patch(dc_plane_state* plane) {
  k.patched++;
  plane->tiling_info.gfx9.swizzle = DC_SW_LINEAR;
  return DC_OK;
}

bool tg_validate(timing_generator*, const dc_crtc_timing*) { return k.tg_accepts; }
// Copies the whole timing out and reports success separately, so a test can pair a perfectly
// matching timing with a failed read.
bool tg_hw_timing(timing_generator*, dc_crtc_timing* t) {
  *t = k.hw_timing;
  return k.hw_timing_ok;
}
// Writes a fixed set of taps and takes its verdict from the shared taps knob at index 0. Clearing
// that knob is how the global validation test makes scaling fail.
bool rec_get_taps(dpp*, scaler_data* data, const scaling_taps*) {
  data->taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false};
  return dccore::knobs().taps_ok[0];
}
constexpr timing_generator_funcs kTgFuncs = {.validate_timing = tg_validate, .get_hw_timing = tg_hw_timing};
constexpr dpp_funcs kDppFuncs = {.dpp_get_optimal_number_of_taps = rec_get_taps};

bool bios_accelerated(dc_bios*) { return k.accelerated; }
constexpr dc_vbios_funcs kBiosFuncs = {.is_accelerated_mode = bios_accelerated};

// Base fixture for the mapping and validation tests. It keeps the pool built by CoreRig but routes
// the stream, encoder and bandwidth hooks, the timing generators, the DPPs, the BIOS and the link
// layer to the callbacks above, so that the outcome of a case is decided by the knobs and by the
// pool fields a test edits.
class DcObjectResource : public dccore::CoreRig {
 protected:
  dc_bios bios{};
  // Stands in as an opaque link encoder. The callbacks above that receive a link_encoder ignore
  // the argument, so its address is enough.
  char link_enc[8]{};
  // One slot for each pipe, plus a last one that serves as the pool-wide ABM and so differs in
  // address from the others.
  char abms[kPipes + 1][8]{};

  void SetUp() override {
    // The base goes first, so the hooks assigned below have the last word over whatever it set up.
    CoreRig::SetUp();
    k = Knobs{};
    g_stream_encs = &stream_encs[0][0];
    g_audios = &audios[0][0];
    dc_set_layers(&kLayers);
    pool_funcs.add_stream_to_ctx = map_stream;
    pool_funcs.remove_stream_from_ctx = nullptr;
    pool_funcs.find_first_free_match_stream_enc_for_link = find_enc;
    pool_funcs.validate_bandwidth = rec_validate_bw;
    for (u32 i = 0; i < kPipes; ++i) {
      tgs[i].funcs = &kTgFuncs;
      dpps[i].funcs = &kDppFuncs;
    }
    bios.funcs = &kBiosFuncs;
    ctx.dc_bios = &bios;
    link.link_enc = reinterpret_cast<link_encoder*>(link_enc);
  }
  void TearDown() override {
    // The layer table is installed without naming a dc, so it would outlast this fixture unless it
    // is taken out here.
    dc_set_layers(nullptr);
    CoreRig::TearDown();
  }

  // Sets both the mode count and the speaker flags, because a stream with either of them at zero
  // gets no endpoint. The signal decides the rest: HDMI and DisplayPort qualify, eDP and
  // single-link DVI do not.
  dc_stream_state* audio_stream(signal_type signal = SIGNAL_TYPE_HDMI_TYPE_A) {
    dc_stream_state* s = make_stream(signal);
    s->audio_info.mode_count = 1;
    s->audio_info.speaker_flags = 1;
    return s;
  }
};

// The input clock is in units of 100 Hz and the result in kHz, so the plain case is a division by
// 10. HDMI then scales by colour depth relative to 8 bits, while DisplayPort ignores both depth
// and encoding. Hardware frame packing doubles the result for either signal.
TEST_F(DcObjectResource, phy_pixel_clock_from_signal_encoding_and_depth) {
  struct Case {
    signal_type signal;
    u32 pix_clk_100hz;
    dc_pixel_encoding encoding;
    dc_color_depth depth;
    dc_timing_3d_format format;
    u32 want_khz;
  };
  // At 594 MHz, 10-bit RGB gives 594000 * 30 / 24 = 742500. With 4:2:0 the clock is halved first,
  // so 12 bits give 297000 * 36 / 24 = 445500, while 4:2:2 stays at 594000 whatever the depth. At
  // 148.5 MHz, 14 bits give 148500 * 42 / 24 = 259875 and 16 bits double the clock. Six bits do
  // not lower it, and an undefined depth leaves it at 148500 even with 4:2:0.
  const Case cases[] = {
      {SIGNAL_TYPE_HDMI_TYPE_A, 5940000, PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, TIMING_3D_FORMAT_NONE, 742500},
      {SIGNAL_TYPE_HDMI_TYPE_A, 5940000, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_121212, TIMING_3D_FORMAT_NONE, 445500},
      {SIGNAL_TYPE_HDMI_TYPE_A, 5940000, PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_121212, TIMING_3D_FORMAT_NONE, 594000},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_888, TIMING_3D_FORMAT_NONE, 148500},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_666, TIMING_3D_FORMAT_NONE, 148500},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_141414, TIMING_3D_FORMAT_NONE, 259875},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_161616, TIMING_3D_FORMAT_NONE, 297000},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_UNDEFINED, TIMING_3D_FORMAT_NONE, 148500},
      {SIGNAL_TYPE_HDMI_TYPE_A, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_888, TIMING_3D_FORMAT_HW_FRAME_PACKING, 297000},
      {SIGNAL_TYPE_DISPLAY_PORT, 5940000, PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, TIMING_3D_FORMAT_NONE, 594000},
      {SIGNAL_TYPE_DISPLAY_PORT, 5940000, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_121212, TIMING_3D_FORMAT_NONE, 594000},
      {SIGNAL_TYPE_DISPLAY_PORT, 1485000, PIXEL_ENCODING_RGB, COLOR_DEPTH_888, TIMING_3D_FORMAT_HW_FRAME_PACKING, 297000},
  };
  machine.run_program([&] {
    for (const Case& c : cases) {
      dc_stream_state stream{};
      stream.signal = c.signal;
      stream.timing.pix_clk_100hz = c.pix_clk_100hz;
      stream.timing.pixel_encoding = c.encoding;
      stream.timing.display_color_depth = c.depth;
      stream.timing.timing_3d_format = c.format;
      resource_calculate_phy_pix_clk(&stream);
      EXPECT_EQ(stream.phy_pix_clk, c.want_khz) << c.signal << "/" << c.encoding << "/" << c.depth;
    }
  });
}

TEST_F(DcObjectResource, streams_take_the_first_free_pipe_and_an_encoder_and_audio) {
  // One endpoint for two audio-capable streams forces the second one to go without.
  pool.audio_count = 1;
  machine.run_program([&] {
    dc_stream_state* a = audio_stream();
    dc_stream_state* b = audio_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_state* state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, a), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, b), DC_OK);

    const pipe_ctx& p0 = state->res_ctx.pipe_ctx[0];
    const pipe_ctx& p1 = state->res_ctx.pipe_ctx[1];
    EXPECT_EQ(p0.stream, a);
    EXPECT_EQ(p1.stream, b);
    // The blocks of a pipe share its index: the second stream lands on pipe 1 and with it gets
    // timing generator, DPP, MPCC and OPP 1. The encoder is also number 1, but for another reason:
    // find_enc skips slot 0, which the first stream has acquired.
    EXPECT_EQ(p1.stream_res.tg, &tgs[1]);
    EXPECT_EQ(p1.plane_res.dpp, &dpps[1]);
    EXPECT_EQ(p1.plane_res.mpcc_inst, 1);
    EXPECT_EQ(p1.pipe_idx, 1);
    EXPECT_EQ(p1.stream_res.opp, pool.opps[1]);
    EXPECT_EQ(p1.stream_res.stream_enc, pool.stream_enc[1]);
    EXPECT_TRUE(state->res_ctx.is_stream_enc_acquired[0]);
    EXPECT_TRUE(state->res_ctx.is_stream_enc_acquired[1]);
    // One endpoint: the second audio-capable stream has none and still maps.
    EXPECT_EQ(p0.stream_res.audio, pool.audios[0]);
    EXPECT_EQ(p1.stream_res.audio, nullptr);
    EXPECT_EQ(state->stream_status[0].audio_inst, 0);
    // An instance of -1 tells "no endpoint" apart from endpoint 0, which the first stream holds.
    EXPECT_EQ(state->stream_status[1].audio_inst, -1);
    EXPECT_EQ(state->stream_status[1].primary_otg_inst, 1);
    EXPECT_EQ(state->stream_status[1].stream_enc_inst, 1);
    // The test does not compute this clock itself. Mapping the stream fills it in as a side
    // effect.
    EXPECT_EQ(a->phy_pix_clk, 148500u);
    // The state is released before the test drops its own stream references. Those references keep
    // a stream usable after a state is gone, which other tests here rely on when they add the same
    // stream to a new state.
    dc_release_state(state);
    dc_stream_release(a);
    dc_stream_release(b);
  });
}

// Three conditions have to hold together: a signal that carries audio, a nonzero mode count along
// with nonzero speaker flags, and a converter that does not disable audio. Apart from the two
// accepted cases, each case breaks just one of them.
TEST_F(DcObjectResource, audio_only_for_audio_capable_streams_with_modes) {
  machine.run_program([&] {
    struct Case {
      signal_type signal;
      u32 modes, flags;
      bool converter_off, want;
    };
    const Case cases[] = {
        {SIGNAL_TYPE_HDMI_TYPE_A, 1, 1, false, true},  {SIGNAL_TYPE_DISPLAY_PORT_MST, 1, 1, false, true},
        {SIGNAL_TYPE_EDP, 1, 1, false, false},         {SIGNAL_TYPE_DVI_SINGLE_LINK, 1, 1, false, false},
        {SIGNAL_TYPE_HDMI_TYPE_A, 0, 1, false, false}, {SIGNAL_TYPE_HDMI_TYPE_A, 1, 0, false, false},
        {SIGNAL_TYPE_HDMI_TYPE_A, 1, 1, true, false},
    };
    for (const Case& c : cases) {
      dc_stream_state* s = make_stream(c.signal);
      s->audio_info.mode_count = c.modes;
      s->audio_info.speaker_flags = c.flags;
      s->converter_disable_audio = c.converter_off;
      // A new state for each case starts with no endpoint acquired, so a granted endpoint is
      // number 0 and its acquired flag can be checked at a fixed index.
      dc_state* state = dc_create_state(&dc);
      ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_OK);
      EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream_res.audio != nullptr, c.want) << c.signal;
      EXPECT_EQ(state->res_ctx.is_audio_acquired[0], c.want);
      dc_release_state(state);
      dc_stream_release(s);
    }
  });
}

TEST_F(DcObjectResource, audio_endpoint_follows_the_encoder_engine) {
  // With four endpoints, encoder 5 has no endpoint of its own and falls back to the first free
  // one, 0. Encoder 2 with endpoint 2 taken also gets 0, and encoder 0 with endpoint 0 taken moves
  // on to 1.
  pool.audio_count = 4;
  machine.run_program([&] {
    struct Case {
      int encoder;
      int taken_audio;  // -1: none taken before
      int want;
    };
    // Endpoint of the encoder's engine when free; else the first free one.
    const Case cases[] = {{2, -1, 2}, {3, -1, 3}, {5, -1, 0}, {2, 2, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
      dc_stream_state* s = audio_stream();
      dc_state* state = dc_create_state(&dc);
      // Marking the endpoint directly, instead of mapping another stream, leaves pipe 0 free for
      // the stream under test.
      if (c.taken_audio >= 0) state->res_ctx.is_audio_acquired[c.taken_audio] = true;
      k.enc_to_give = c.encoder;
      ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_OK);
      EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream_res.audio, pool.audios[c.want]) << c.encoder << "/" << c.taken_audio;
      EXPECT_EQ(state->stream_status[0].audio_inst, c.want);
      dc_release_state(state);
      dc_stream_release(s);
    }
  });
}

// Each case removes one resource, expects the matching status and then puts the resource back,
// because the cases share the pool and the stream s. A state in which mapping has failed is
// released rather than reused.
TEST_F(DcObjectResource, mapping_failures_report_their_status) {
  machine.run_program([&] {
    // No stream encoder.
    dc_stream_state* s = make_stream();
    dc_state* state = dc_create_state(&dc);
    k.enc_to_give = -1;
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_NO_STREAM_ENC_RESOURCE);
    dc_release_state(state);
    k.enc_to_give = -2;

    // No free pipe: two pipes, three streams.
    pool.pipe_count = 2;
    state = dc_create_state(&dc);
    dc_stream_state* more[2] = {make_stream(), make_stream()};
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, more[0]), DC_OK);
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, more[1]), DC_OK);
    // The two earlier streams hold pipes 0 and 1. An encoder would still be available, so the
    // status names the controller.
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_NO_CONTROLLER_RESOURCE);
    dc_release_state(state);
    pool.pipe_count = kPipes;

    // A pipe without a timing generator.
    pool.timing_generators[0] = nullptr;
    state = dc_create_state(&dc);
    // Pipe 0 is chosen because no stream occupies it, and its missing timing generator then fails
    // the mapping. The mapper does not go on to pipe 1, although that one is complete.
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_NO_CONTROLLER_RESOURCE);
    dc_release_state(state);
    pool.timing_generators[0] = &tgs[0];

    // A stream the state does not hold.
    state = dc_create_state(&dc);
    const std::string board = [&] {
      const size_t before = machine.board().size();
      // Calls the mapper directly, since dc_add_stream_to_ctx would first enter the stream into
      // the state. Cutting the log at its earlier length leaves just the text printed by this
      // call.
      EXPECT_EQ(resource_map_pool_resources(&dc, state, s), DC_ERROR_UNEXPECTED);
      return machine.board().substr(before);
    }();
    EXPECT_NE(board.find("not found in new ctx!"), std::string::npos);
    dc_release_state(state);
    dc_stream_release(s);
    dc_stream_release(more[0]);
    dc_stream_release(more[1]);
  });
}

TEST_F(DcObjectResource, embedded_streams_get_an_abm) {
  machine.run_program([&] {
    for (u32 i = 0; i < kPipes; ++i) pool.multiple_abms[i] = reinterpret_cast<abm*>(abms[i]);
    dc_stream_state* edp = make_stream(SIGNAL_TYPE_EDP);
    dc_stream_state* hdmi = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_state* state = dc_create_state(&dc);
    // HDMI is added first to push the eDP stream onto pipe 1. That way the expected ABM shows that
    // the pipe index selects it, not the order among embedded streams.
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, hdmi), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, edp), DC_OK);
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream_res.abm, nullptr);
    EXPECT_EQ(state->res_ctx.pipe_ctx[1].stream_res.abm, pool.multiple_abms[1]);
    dc_release_state(state);

    // The per-pipe ABMs are still set at this point, so the result shows that a pool-wide ABM
    // takes precedence over them.
    pool.abm = reinterpret_cast<abm*>(abms[kPipes]);
    state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, edp), DC_OK);
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream_res.abm, pool.abm);
    dc_release_state(state);
    dc_stream_release(edp);
    dc_stream_release(hdmi);
  });
}

// Starts from a state in which the hardware read-back agrees with the eDP stream in every respect
// the mapper compares, so an unmodified run keeps the firmware's pipe. Tests then spoil one thing
// at a time and call map_edp() to see where the stream ends up.
class DcObjectSeamless : public DcObjectResource {
 protected:
  dc_stream_state* edp = nullptr;
  void SetUp() override {
    DcObjectResource::SetUp();
    dc.config.allow_seamless_boot_optimization = true;
    link.connector_signal = SIGNAL_TYPE_EDP;
    machine.run_program([&] { edp = make_stream(SIGNAL_TYPE_EDP); });
    // Depth and encoding have to agree with the defaults of hw_depth and hw_encoding, and they are
    // set before the timing is copied into the knobs so that both sides hold the same values.
    edp->timing.display_color_depth = COLOR_DEPTH_888;
    edp->timing.pixel_encoding = PIXEL_ENCODING_RGB;
    k.hw_timing = edp->timing;
    // The pixel clock is compared against the clock source's reading, not against the timing
    // generator's, so it needs its own knob.
    k.dp_pix_clk_100hz = edp->timing.pix_clk_100hz;
  }
  void TearDown() override {
    machine.run_program([&] { dc_stream_release(edp); });
    DcObjectResource::TearDown();
  }
  // The pipe the stream maps onto, and whether the boot flag stayed.
  int map_edp() {
    int pipe = -1;
    machine.run_program([&] {
      // Mapping sets this flag on the stream itself, which outlives the state. Without the reset,
      // a result from an earlier call could be mistaken for this one's.
      edp->apply_seamless_boot_optimization = false;
      dc_state* state = dc_create_state(&dc);
      EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, edp), DC_OK);
      // The index is read while the state still exists, because the pipe found here is part of it.
      pipe = resource_get_head_pipe_for_stream(&state->res_ctx, edp)->pipe_idx;
      dc_release_state(state);
    });
    return pipe;
  }
};

TEST_F(DcObjectSeamless, a_matching_firmware_timing_keeps_its_pipe) {
  // Pipe 3 comes from dig_source_otg. An ordinary mapping into an empty state would have given
  // pipe 0.
  EXPECT_EQ(map_edp(), 3);
  EXPECT_TRUE(edp->apply_seamless_boot_optimization);
}

// Runs the mapping once for each broken precondition. A refusal is no error: the add still
// succeeds, but the stream goes to pipe 0 and its flag stays clear.
TEST_F(DcObjectSeamless, any_mismatch_maps_onto_the_first_free_pipe) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer and receive what
    // they may change as arguments: the knobs, the dc and the stream.
    void (*spoil)(Knobs&, orv::dc&, dc_stream_state*);
  };
  const Case cases[] = {
      {"h_total", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_total++; }},
      {"h_border_left", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_border_left++; }},
      {"h_addressable", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_addressable++; }},
      {"h_border_right", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_border_right++; }},
      {"h_front_porch", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_front_porch++; }},
      {"h_sync_width", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.h_sync_width++; }},
      {"v_total", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_total++; }},
      {"v_border_top", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_border_top++; }},
      {"v_addressable", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_addressable++; }},
      {"v_border_bottom", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_border_bottom++; }},
      {"v_front_porch", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_front_porch++; }},
      {"v_sync_width", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing.v_sync_width++; }},
      {"no hw timing", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_timing_ok = false; }},
      {"dsc", [](Knobs&, orv::dc&, dc_stream_state* s) { s->timing.flags.DSC = 1; }},
      {"pixel clock", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dp_pix_clk_100hz++; }},
      {"depth", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_depth = COLOR_DEPTH_101010; }},
      {"encoding", [](Knobs& k, orv::dc&, dc_stream_state*) { k.hw_encoding = PIXEL_ENCODING_YCBCR444; }},
      {"no format read-back", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dp_format_ok = false; }},
      {"vsc colorimetry", [](Knobs&, orv::dc&, dc_stream_state* s) { s->sink->is_vsc_sdp_colorimetry_supported = true; }},
      {"ilr", [](Knobs& k, orv::dc&, dc_stream_state*) { k.ilr_required = true; }},
      {"dig off", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dig_enabled = false; }},
      {"no front end", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dig_frontend = ENGINE_ID_UNKNOWN; }},
      {"no such encoder", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dig_frontend = ENGINE_ID_DIGG; }},
      {"otg out of range", [](Knobs& k, orv::dc&, dc_stream_state*) { k.dig_source_otg = 6; }},
      {"accelerated", [](Knobs& k, orv::dc&, dc_stream_state*) { k.accelerated = true; }},
      {"not allowed", [](Knobs&, orv::dc& d, dc_stream_state*) { d.config.allow_seamless_boot_optimization = false; }},
  };
  for (const Case& c : cases) {
    // A case may change the knobs, the stream's timing, its sink or the dc config. All four are
    // restored after the run, otherwise a later case would be refused because of an earlier one.
    const Knobs saved = k;
    const dc_crtc_timing timing = edp->timing;
    c.spoil(k, dc, edp);
    EXPECT_EQ(map_edp(), 0) << c.what;
    EXPECT_FALSE(edp->apply_seamless_boot_optimization) << c.what;
    k = saved;
    edp->timing = timing;
    edp->sink->is_vsc_sdp_colorimetry_supported = false;
    dc.config.allow_seamless_boot_optimization = true;
  }
  // Not an eDP sink.
  edp->sink->sink_signal = SIGNAL_TYPE_DISPLAY_PORT;
  EXPECT_EQ(map_edp(), 0);
}

TEST_F(DcObjectSeamless, a_busy_firmware_pipe_falls_back_and_clears_the_flag) {
  machine.run_program([&] {
    dc_state* state = dc_create_state(&dc);
    state->res_ctx.pipe_ctx[3].stream = edp;  // taken by another stream of this state
    edp->apply_seamless_boot_optimization = false;
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, edp), DC_OK);
    // The firmware pipe is occupied, so the stream takes the first free one. The flag has to be
    // clear as well, since the stream no longer continues what the firmware lit.
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream, edp);
    EXPECT_FALSE(edp->apply_seamless_boot_optimization);
    // The entry on pipe 3 was written by hand and not by an add, so it is also removed by hand
    // before the state is released.
    state->res_ctx.pipe_ctx[3].stream = nullptr;
    dc_release_state(state);
  });
}

TEST_F(DcObjectSeamless, ilr_optimisation_says_why_it_refuses) {
  k.ilr_required = true;
  // Asks the timing check directly, without a state or a mapping. Everything else matches in this
  // fixture, so the link rate is the sole reason for the refusal and for the message.
  const std::string board = on_board([&] { EXPECT_FALSE(dc_validate_seamless_boot_timing(&dc, edp->sink, &edp->timing)); });
  EXPECT_NE(board.find("Seamless boot disabled to optimize eDP link rate\n"), std::string::npos);
}

// The mirror of pipe i among six is 5 - i, so primary 1 prefers pipe 4 and primary 0 prefers pipe
// 5. If the mirror is busy, the search runs from the highest index down and takes the first pipe
// without a stream.
TEST_F(DcObjectResource, secondary_pipe_prefers_the_mirror_index) {
  resource_context res{};
  pipe_ctx primary{};
  primary.pipe_idx = 1;
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, &primary), &res.pipe_ctx[4]);
  // The context starts zeroed, so the 4 was written by the search: it fills in the index of the
  // pipe it returns.
  EXPECT_EQ(res.pipe_ctx[4].pipe_idx, 4);
  // A pipe counts as busy when its stream pointer is not null. The value 1 is a marker and does
  // not point to a stream.
  res.pipe_ctx[4].stream = reinterpret_cast<dc_stream_state*>(1);
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, &primary), &res.pipe_ctx[5]);
  primary.pipe_idx = 0;  // its mirror (5) is free
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, &primary), &res.pipe_ctx[5]);
  // Without a primary there is no mirror to prefer, and the downward search finds pipe 5 at once.
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, nullptr), &res.pipe_ctx[5]);
  for (u32 i = 0; i < kPipes; ++i) res.pipe_ctx[i].stream = reinterpret_cast<dc_stream_state*>(1);
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, &primary), nullptr);
  res.pipe_ctx[0].stream = nullptr;
  // Pipe 0 is the last one tried and is returned even though the primary passed in carries the
  // same index. What counts is whether the pipe in this context has a stream.
  EXPECT_EQ(find_idle_secondary_pipe(&res, &pool, &primary), &res.pipe_ctx[0]);
}

TEST_F(DcObjectResource, clock_sources_by_signal_sharing_and_free_plls) {
  machine.run_program([&] {
    dc_stream_state* dp = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_stream_state* h1 = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_stream_state* h2 = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_stream_state* h3 = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    h3->timing.h_total += 8;  // not synchronizable with the others
    dc_stream_state* dvi = make_stream(SIGNAL_TYPE_DVI_DUAL_LINK);
    dc_state* state = dc_create_state(&dc);
    for (dc_stream_state* s : {dp, h1, h2, h3}) ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_OK);
    for (dc_stream_state* s : {dp, h1, h2, h3}) resource_calculate_phy_pix_clk(s);

    resource_context* res = &state->res_ctx;
    EXPECT_EQ(resource_map_clock_resources(&dc, state, dp), DC_OK);
    // DisplayPort uses the dedicated clock source, which has a reference count of its own, so both
    // PLLs remain for the other signals.
    EXPECT_EQ(res->pipe_ctx[0].clock_source, pool.dp_clock_source);
    EXPECT_EQ(res->dp_clock_source_ref_count, 1);
    EXPECT_EQ(resource_map_clock_resources(&dc, state, h1), DC_OK);
    EXPECT_EQ(res->pipe_ctx[1].clock_source, pool.clock_sources[0]);
    EXPECT_EQ(resource_map_clock_resources(&dc, state, h2), DC_OK);  // shares with h1
    EXPECT_EQ(res->pipe_ctx[2].clock_source, pool.clock_sources[0]);
    // Sharing raises the count instead of taking another PLL, so PLL 0 stays in use until both
    // streams have let go of it.
    EXPECT_EQ(res->clock_source_ref_count[0], 2);
    EXPECT_EQ(resource_map_clock_resources(&dc, state, h3), DC_OK);  // a PLL of its own
    EXPECT_EQ(res->pipe_ctx[3].clock_source, pool.clock_sources[1]);
    // PLL 0 is held by h1 and h2 and PLL 1 by h3, which exhausts the pool. Running out is reported
    // as null.
    EXPECT_EQ(dc_resource_find_first_free_pll(res, &pool), nullptr);

    // HDMI never shares with dual-link DVI; with every PLL used: no clock source.
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, dvi), DC_OK);
    // Copying the timing of h1 removes every timing difference, so the signal is what keeps the
    // two from sharing.
    dvi->timing = h1->timing;
    dvi->signal = SIGNAL_TYPE_DVI_DUAL_LINK;
    resource_calculate_phy_pix_clk(dvi);
    EXPECT_EQ(resource_map_clock_resources(&dc, state, dvi), DC_NO_CLOCK_SOURCE_RESOURCE);

    // Without PLL sharing a synchronizable stream takes a free PLL.
    res->clock_source_ref_count[1] = 0;
    dc.config.disable_disp_pll_sharing = true;
    res->pipe_ctx[2].clock_source = nullptr;
    EXPECT_EQ(resource_map_clock_resources(&dc, state, h2), DC_OK);
    // PLL 0 still serves h1 with the same timing, so with sharing allowed h2 would have gone back
    // to it. The config switch sends it to the freed PLL 1 instead.
    EXPECT_EQ(res->pipe_ctx[2].clock_source, pool.clock_sources[1]);
    EXPECT_EQ(resource_get_clock_source_reference(res, &pool, pool.clock_sources[1]), 1);
    dc_release_state(state);
    for (dc_stream_state* s : {dp, h1, h2, h3, dvi}) dc_stream_release(s);
  });
}

TEST_F(DcObjectResource, dp_streams_share_a_pll_only_at_8_bpc) {
  machine.run_program([&] {
    dc_stream_state* hdmi = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_stream_state* dp = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_state* state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, hdmi), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, dp), DC_OK);
    resource_context* res = &state->res_ctx;
    // Pipe 0 is the one pipe with a clock source, so the search for pipe 1 either finds this PLL
    // or nothing.
    res->pipe_ctx[0].clock_source = pool.clock_sources[0];
    struct Case {
      dc_color_depth a, b;
      bool share_disabled;
      bool want;
    };
    // Sharing needs 8 bits on both sides and the capability switch left open. Equal depths do not
    // suffice, as the 10-bit pair shows.
    const Case cases[] = {{COLOR_DEPTH_888, COLOR_DEPTH_888, false, true},
                          {COLOR_DEPTH_888, COLOR_DEPTH_888, true, false},
                          {COLOR_DEPTH_101010, COLOR_DEPTH_101010, false, false},
                          {COLOR_DEPTH_888, COLOR_DEPTH_101010, false, false}};
    for (const Case& c : cases) {
      hdmi->clamping.c_depth = c.a;
      dp->clamping.c_depth = c.b;
      dc.caps.disable_dp_clk_share = c.share_disabled;
      EXPECT_EQ(resource_find_used_clk_src_for_sharing(res, &res->pipe_ctx[1]) == pool.clock_sources[0], c.want)
          << c.a << "/" << c.b << "/" << c.share_disabled;
    }
    // A DP pipe's clock source is never shared.
    res->pipe_ctx[1].clock_source = pool.dp_clock_source;
    dp->clamping.c_depth = hdmi->clamping.c_depth = COLOR_DEPTH_888;
    dc.caps.disable_dp_clk_share = false;
    res->pipe_ctx[0].clock_source = nullptr;
    // The roles are swapped: pipe 1 now owns the DP clock source and pipe 0 looks for a partner.
    // Depth and capability are set back to the accepted combination, so the refusal comes from the
    // kind of clock source.
    EXPECT_EQ(resource_find_used_clk_src_for_sharing(res, &res->pipe_ctx[0]), nullptr);
    dc_release_state(state);
    dc_stream_release(hdmi);
    dc_stream_release(dp);
  });
}

TEST_F(DcObjectResource, vblank_alignment_needs_config_dp_and_at_most_60hz) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_stream_state* b = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    for (dc_stream_state* s : {a, b}) {
      s->timing.vblank_synchronizable = 1;
      s->timing.h_total = 2200;
      s->timing.v_total = 1125;
      // The refresh rate is the pixel clock over the frame size: 148500000 / (2200 * 1125) = 60.
      s->timing.pix_clk_100hz = 1485000;  // 60 Hz
    }
    dc.config.vblank_alignment_dto_params = 1;
    dc.config.vblank_alignment_max_frame_time_diff = 50;
    EXPECT_TRUE(resource_are_vblanks_synchronizable(a, b));

    // 30 Hz against 60 Hz: one frame of b is half of a's, matched at base rate 20... or 5.
    b->timing.pix_clk_100hz = 742500;
    EXPECT_TRUE(resource_are_vblanks_synchronizable(a, b));
    // Slightly off: beyond the allowed difference.
    b->timing.pix_clk_100hz = 1485000 + 1485000 / 100;
    // One percent is about 100 parts in 10000, twice the 50 allowed by the config. The check
    // below, at a tenth of a percent, stays well within it.
    EXPECT_FALSE(resource_are_vblanks_synchronizable(a, b));
    b->timing.pix_clk_100hz = 1485000 + 1485000 / 1000;  // 0.1 %: 10 of 10000
    EXPECT_TRUE(resource_are_vblanks_synchronizable(a, b));
    b->timing.pix_clk_100hz = 1485000;

    struct Case {
      const char* what;
      void (*spoil)(orv::dc&, dc_stream_state*);
    };
    // The starting point is two identical 60 Hz DisplayPort streams, which are accepted, so each
    // entry is refused for the one thing it changes. Doubling the clock gives 120 Hz, above the
    // limit. A v_total of zero leaves no frame size to divide by and has to be refused too.
    const Case cases[] = {
        {"120 Hz", [](orv::dc&, dc_stream_state* s) { s->timing.pix_clk_100hz = 2970000; }},
        {"no dto params", [](orv::dc& d, dc_stream_state*) { d.config.vblank_alignment_dto_params = 0; }},
        {"no max diff", [](orv::dc& d, dc_stream_state*) { d.config.vblank_alignment_max_frame_time_diff = 0; }},
        {"hdmi", [](orv::dc&, dc_stream_state* s) { s->signal = SIGNAL_TYPE_HDMI_TYPE_A; }},
        {"pclk", [](orv::dc&, dc_stream_state* s) { s->has_non_synchronizable_pclk = true; }},
        {"flag", [](orv::dc&, dc_stream_state* s) { s->timing.vblank_synchronizable = 0; }},
        {"zero total", [](orv::dc&, dc_stream_state* s) { s->timing.v_total = 0; }},
    };
    for (const Case& c : cases) {
      const dc_stream_state saved = *b;
      const dc_config config = dc.config;
      c.spoil(dc, b);
      EXPECT_FALSE(resource_are_vblanks_synchronizable(a, b)) << c.what;
      // The spoiled stream is passed in either position, so a check made on just the first
      // argument would show up here.
      EXPECT_FALSE(resource_are_vblanks_synchronizable(b, a)) << c.what;
      // Puts back the fields the cases may touch, one by one, instead of assigning the whole saved
      // stream over a live object.
      b->timing = saved.timing;
      b->signal = saved.signal;
      b->has_non_synchronizable_pclk = false;
      dc.config = config;
    }
    dc_stream_release(a);
    dc_stream_release(b);
  });
}

TEST_F(DcObjectResource, global_validation_steps_and_their_results) {
  // These three hooks are optional steps of global validation and are installed in this test
  // alone. The other global validation test here runs without assigning them.
  pool_funcs.validate_global = rec_validate_global;
  pool_funcs.link_encs_assign = rec_encs_assign;
  pool_funcs.patch_unknown_plane_state = rec_patch;
  machine.run_program([&] {
    // A null state is answered with a status and is not dereferenced.
    EXPECT_EQ(dc_validate_global_state(&dc, nullptr, false), DC_ERROR_UNEXPECTED);

    dc_stream_state* dp = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_stream_state* hdmi = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    hdmi->timing.h_total += 4;  // not synchronizable with the DP stream
    dc_plane_state* plane = make_plane(1920, 1080);
    // The unknown swizzle is what makes validation call the patch hook for this plane.
    plane->tiling_info.gfx9.swizzle = DC_SW_UNKNOWN;
    dc_state* state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, dp), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, hdmi), DC_OK);
    ASSERT_TRUE(dc_add_plane_to_context(&dc, dp, plane, state));
    // Gives the DP pipe a PLL by hand, with a count to match, so that the move to the DP clock
    // source and the drop of the count to 0 can both be seen.
    state->res_ctx.pipe_ctx[0].clock_source = pool.clock_sources[0];
    state->res_ctx.clock_source_ref_count[0] = 1;

    EXPECT_EQ(dc_validate_global_state(&dc, state, true), DC_OK);
    EXPECT_EQ(k.encs_assigned, 2);
    EXPECT_EQ(k.patched, 1);
    // The DP stream without a synchronizable non-DP partner moves to the DP clock source.
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].clock_source, pool.dp_clock_source);
    EXPECT_EQ(state->res_ctx.clock_source_ref_count[0], 0);
    EXPECT_EQ(state->res_ctx.dp_clock_source_ref_count, 1);
    // The viewport is not set by the test. Validation builds the scaling parameters of the pipe
    // from the plane, which is 1920 wide.
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].plane_res.scl_data.viewport.width, 1920);

    // From here on one step fails at a time, and the previous knob is put back first. Each status
    // can then be traced to its own step.
    k.validate_global_result = DC_FAIL_UNSUPPORTED_1;
    EXPECT_EQ(dc_validate_global_state(&dc, state, false), DC_FAIL_UNSUPPORTED_1);
    k.validate_global_result = DC_OK;
    k.bandwidth_ok = false;
    EXPECT_EQ(dc_validate_global_state(&dc, state, false), DC_FAIL_BANDWIDTH_VALIDATE);
    k.bandwidth_ok = true;
    dccore::knobs().taps_ok[0] = false;
    dccore::knobs().taps_ok[1] = false;
    EXPECT_EQ(dc_validate_global_state(&dc, state, false), DC_FAIL_SCALING);

    dc_release_state(state);
    dc_plane_state_release(plane);
    dc_stream_release(dp);
    dc_stream_release(hdmi);
  });
}

TEST_F(DcObjectResource, a_dp_stream_with_a_synchronizable_hdmi_partner_keeps_its_clock) {
  machine.run_program([&] {
    dc_stream_state* dp = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
    dc_stream_state* hdmi = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_state* state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, dp), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, hdmi), DC_OK);
    // With equal PHY clocks and the unmodified timings the two streams can be synchronized. The
    // HDMI stream is then a non-DP partner that justifies keeping the DP stream on the shared PLL.
    dp->phy_pix_clk = hdmi->phy_pix_clk;
    state->res_ctx.pipe_ctx[0].clock_source = pool.clock_sources[0];
    EXPECT_EQ(dc_validate_global_state(&dc, state, false), DC_OK);
    // In the preceding test a difference of 4 in h_total was enough to move the DP pipe away from
    // this same PLL.
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].clock_source, pool.clock_sources[0]);
    dc_release_state(state);
    dc_stream_release(dp);
    dc_stream_release(hdmi);
  });
}

// The knobs are failed from the last check to the first and are not put back. Each new status
// therefore shows that its check runs ahead of those already failing: timing generator, then
// encoder, then link.
TEST_F(DcObjectResource, stream_validation_checks_timing_encoder_then_link) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    EXPECT_EQ(dc_validate_stream(&dc, s), DC_OK);
    // Validation computes the PHY clock itself, so the stream needs no mapping before it.
    EXPECT_EQ(s->phy_pix_clk, 148500u);
    k.link_mode_result = DC_EXCEED_DONGLE_CAP;
    EXPECT_EQ(dc_validate_stream(&dc, s), DC_EXCEED_DONGLE_CAP);
    k.enc_accepts = false;
    EXPECT_EQ(dc_validate_stream(&dc, s), DC_FAIL_ENC_VALIDATE);
    k.tg_accepts = false;
    EXPECT_EQ(dc_validate_stream(&dc, s), DC_FAIL_CONTROLLER_VALIDATE);
    dc_stream_release(s);
  });
}

dc_status plane_says_no(const dc_plane_state*, dc_caps*) { return DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED; }

// Without a hook in the pool there is nothing to object and the answer is DC_OK. With one, its
// status is passed through unchanged. The null plane is harmless here because the hook ignores its
// arguments.
TEST_F(DcObjectResource, plane_validation_is_the_pools_or_ok) {
  EXPECT_EQ(dc_validate_plane(&dc, nullptr), DC_OK);
  pool_funcs.validate_plane = plane_says_no;
  EXPECT_EQ(dc_validate_plane(&dc, nullptr), DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED);
}

TEST_F(DcObjectResource, reprogramming_follows_what_the_back_end_uses) {
  machine.run_program([&] {
    dc_stream_state* old_stream = make_stream();
    // The copy has equal contents at a different address, so the comparison has to look at the
    // fields and cannot stop at the pointers.
    dc_stream_state* copy = dc_copy_stream(old_stream);
    // A link without valid state would ask for reprogramming by itself and hide the effect of the
    // individual changes below.
    old_stream->link->link_state_valid = true;
    pipe_ctx o{}, n{};
    o.stream = old_stream;
    n.stream = copy;
    EXPECT_FALSE(pipe_need_reprogram(&o, &n));
    pipe_ctx empty{};
    // An old pipe without a stream has nothing to compare with, and the answer is no.
    EXPECT_FALSE(pipe_need_reprogram(&empty, &n));

    // Supplies addresses that differ from the real blocks. The comparison is by pointer, so their
    // contents do not matter.
    char blocks[4][8];
    struct Case {
      const char* what;
      void (*change)(pipe_ctx&, dc_stream_state*, char (*)[8]);
    };
    const Case cases[] = {
        {"signal", [](pipe_ctx&, dc_stream_state* s, char (*)[8]) { s->signal = SIGNAL_TYPE_DISPLAY_PORT; }},
        {"sink", [](pipe_ctx&, dc_stream_state* s, char (*b)[8]) { s->sink = reinterpret_cast<dc_sink*>(b[0]); }},
        {"audio", [](pipe_ctx& p, dc_stream_state*, char (*b)[8]) { p.stream_res.audio = reinterpret_cast<audio*>(b[0]); }},
        {"clock", [](pipe_ctx& p, dc_stream_state*, char (*b)[8]) { p.clock_source = reinterpret_cast<clock_source*>(b[0]); }},
        {"encoder", [](pipe_ctx& p, dc_stream_state*, char (*b)[8]) { p.stream_res.stream_enc = reinterpret_cast<stream_encoder*>(b[1]); }},
        {"colour space", [](pipe_ctx&, dc_stream_state* s, char (*)[8]) { s->output_color_space = COLOR_SPACE_YCBCR709; }},
        {"timing", [](pipe_ctx&, dc_stream_state* s, char (*)[8]) { s->timing.v_front_porch++; }},
        {"dpms", [](pipe_ctx&, dc_stream_state* s, char (*)[8]) { s->dpms_off = true; }},
        {"dsc", [](pipe_ctx& p, dc_stream_state*, char (*b)[8]) { p.stream_res.dsc = reinterpret_cast<display_stream_compressor*>(b[2]); }},
        {"link encoder", [](pipe_ctx&, dc_stream_state* s, char (*b)[8]) { s->link_enc = reinterpret_cast<link_encoder*>(b[3]); }},
    };
    for (const Case& c : cases) {
      // Stream and pipe are saved as a whole, because a case may change either. Restoring the
      // stream also brings back its real sink pointer, so that the dummy address is gone by the
      // time the copy is released.
      const dc_stream_state saved = *copy;
      const pipe_ctx saved_pipe = n;
      c.change(n, copy, blocks);
      EXPECT_TRUE(pipe_need_reprogram(&o, &n)) << c.what;
      *copy = saved;
      n = saved_pipe;
    }
    // The clock source alone counts only between different streams.
    o.stream = n.stream = old_stream;
    n.clock_source = reinterpret_cast<clock_source*>(blocks[0]);
    EXPECT_FALSE(pipe_need_reprogram(&o, &n));
    // A link that lost its state needs the stream again unless it is off.
    n.clock_source = nullptr;
    // Both pipes now hold the same stream and the same clock source, so the lost link state is the
    // one reason left to reprogram. Switching the stream off removes that reason as well.
    old_stream->link->link_state_valid = false;
    EXPECT_TRUE(pipe_need_reprogram(&o, &n));
    old_stream->dpms_off = true;
    EXPECT_FALSE(pipe_need_reprogram(&o, &n));
    dc_stream_release(copy);
    dc_stream_release(old_stream);
  });
}

// Stands for the blending registers. rec_read_mpcc ignores the index it is given and returns this
// same state for any MPCC.
mpcc_state g_mpcc_state{};
void rec_read_mpcc(mpc*, int, mpcc_state* s) { *s = g_mpcc_state; }
constexpr mpc_funcs kMpcFuncs = {.read_mpcc_state = rec_read_mpcc};

TEST_F(DcObjectSeamless, blending_state_is_taken_from_the_hardware_within_bounds) {
  mpc blender{};
  blender.funcs = &kMpcFuncs;
  // Here 0xF marks entries that nothing has filled in yet. It lies outside the six blocks, so a
  // value taken over from the hardware can be told apart from an untouched one.
  for (int i = 0; i < MAX_MPCC; ++i) blender.mpcc_array[i] = {.mpcc_id = i, .dpp_id = 0xF};
  pool.mpc = &blender;
  output_pixel_processor opp3{};
  opp3.mpc_tree_params.opp_id = 0xF;
  pool.opps[3] = &opp3;

  // Values the hardware reports outside the blocks are not taken over.
  g_mpcc_state = {.opp_id = 6, .dpp_id = 6, .bot_mpcc_id = 6};
  // There are six blocks, numbered 0 to 5, so 6 is the first value out of range and 5 below is the
  // last valid one. The stream keeps the firmware pipe in both runs: bad blending values are
  // dropped without giving up the seamless boot.
  EXPECT_EQ(map_edp(), 3);
  EXPECT_EQ(blender.mpcc_array[3].dpp_id, 0xF);
  EXPECT_EQ(blender.mpcc_array[3].mpcc_bot, nullptr);
  EXPECT_EQ(opp3.mpc_tree_params.opp_id, 0xF);

  g_mpcc_state = {.opp_id = 5, .dpp_id = 5, .bot_mpcc_id = 5};
  EXPECT_EQ(map_edp(), 3);
  EXPECT_EQ(blender.mpcc_array[3].dpp_id, 5);
  // The hardware reports the lower layer as a number, and the mapper turns it into a pointer into
  // the array. This is why the bound has to be checked first.
  EXPECT_EQ(blender.mpcc_array[3].mpcc_bot, &blender.mpcc_array[5]);
  EXPECT_EQ(opp3.mpc_tree_params.opp_id, 5);
  // The blender is local to this test, while TearDown runs after the body has ended, so the pool
  // must not keep pointing to it.
  pool.mpc = nullptr;
}

TEST_F(DcObjectSeamless, the_firmware_pipe_may_be_pipe_zero) {
  k.dig_source_otg = 0;
  EXPECT_EQ(map_edp(), 0);
  // Pipe 0 is also where the fallback would put the stream, so the index alone proves nothing
  // here. The flag shows that the firmware pipe was recognized, and that index 0 is not taken for
  // "none found".
  EXPECT_TRUE(edp->apply_seamless_boot_optimization);
}

TEST_F(DcObjectResource, a_link_without_encoder_fails_stream_validation) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream(SIGNAL_TYPE_HDMI_TYPE_A);
    // The encoder knob still accepts, so the failure comes from the missing encoder itself and is
    // reported with the same status as a refusal.
    link.link_enc = nullptr;
    EXPECT_EQ(dc_validate_stream(&dc, s), DC_FAIL_ENC_VALIDATE);
    dc_stream_release(s);
  });
}

}  // namespace dc_object_resource
