// The ZuveDaza module: refresh ranges into vertical totals, frame insertion
// and fixed refresh on the flip path, the static ramp, and the info packet.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"
#include "tests/dc/dc_machine.h"

namespace zuvedaza {

using namespace orv;

// Drives the module through its public calls on hand-built streams and compares the results with
// numbers worked out from one raster and its pixel clock. The fixture creates a module on the
// simulated machine and leaves it in g_mod; Module picks it up, and Flips and Packet build on that
// by turning a config into a mod_vrr_params. That structure is the shared state: a build fills it,
// preflip and vertical update calls change it, the packet builder takes it as input. So a build
// comes before those calls. Refreshes are in microhertz: 40 * kHz stands for 40 Hz.
constexpr u32 kHz = 1000000;

// 2200 x 1125 totals; the pixel clock sets the nominal refresh.
std::unique_ptr<dc_stream_state> stream_at(u32 pix_clk_100hz, signal_type signal = SIGNAL_TYPE_HDMI_TYPE_A) {
  // make_unique value-initializes the stream, and just the timing totals, the pixel clock and the
  // signal are then set. A test that needs the desktop flag, an output rate or adjusted totals
  // sets them on the returned stream.
  auto s = std::make_unique<dc_stream_state>();
  s->timing.h_total = 2200;
  s->timing.v_total = 1125;
  s->timing.pix_clk_100hz = pix_clk_100hz;
  s->signal = signal;
  return s;
}
// One hertz of this raster costs 2200 x 1125 = 2475000 pixels, or 24750 in units of 100 Hz. So
// 143.9 x 24750 = 3561525, and the constants below follow in the same way.
constexpr u32 k143_9Hz = 3561525;  // exactly 143.9 Hz
constexpr u32 k59_96Hz = 1484010;
constexpr u32 k59_94Hz = 1483515;
constexpr u32 k60Hz = 1485000;

// The module of the running test; the module itself only allocates and
// frees, so only that runs on the machine.
mod_zuvedaza* g_mod;
dc* const kFakeDc = reinterpret_cast<dc*>(0x1000);  // stored, never read

class ZuveDaza : public dctest::DcMachineTest {
 protected:
  // The base SetUp runs first because run_program needs its machine. If the assertion fails, gtest
  // skips the test body but still calls TearDown, which then hands a null g_mod to destroy.
  void SetUp() override {
    DcMachineTest::SetUp();
    // The lambda captures nothing and returns its result through g_mod. Test bodies later call the
    // module directly, outside run_program.
    machine.run_program([] { g_mod = mod_zuvedaza_create(kFakeDc); });
    ASSERT_NE(g_mod, nullptr);
  }
  void TearDown() override {
    machine.run_program([] { mod_zuvedaza_destroy(g_mod); });
    g_mod = nullptr;
  }
};

// Copies g_mod when it is constructed, so it has to be created inside a test body, after SetUp. It
// does not own the module; TearDown destroys it.
struct Module {
  mod_zuvedaza* mod = g_mod;
};

// Takes whole hertz and scales to microhertz in 32 bits, so an argument above 4294 would wrap. The
// fixed target and the ramping flag stay zero, and callers that need them set them on the returned
// copy.
mod_zuvedaza_config config(mod_vrr_state state, u32 min_hz, u32 max_hz, bool btr = false) {
  mod_zuvedaza_config c{};
  c.state = state;
  c.vsif_supported = true;
  c.btr = btr;
  c.min_refresh_in_uhz = min_hz * kHz;
  c.max_refresh_in_uhz = max_hz * kHz;
  return c;
}

TEST_F(ZuveDaza, create_needs_a_display_core_and_destroy_takes_null) {
  machine.run_program([] {
    EXPECT_EQ(mod_zuvedaza_create(nullptr), nullptr);
    // There is nothing to compare here: the call passes by returning.
    mod_zuvedaza_destroy(nullptr);
  });
}

TEST_F(ZuveDaza, refresh_conversions) {
  auto s = stream_at(k143_9Hz);
  // This call reads the stream's clock in units of 100 Hz, while the next one takes its clock in
  // hertz: 148500000 / (1125 x 2200) = 60 Hz.
  EXPECT_EQ(mod_zuvedaza_nominal_refresh(s.get()), 143900000u);
  EXPECT_EQ(mod_zuvedaza_refresh_from_timing(1125, 2200, 148500000), 60000000u);
  // A vertical total of zero would be part of the divisor, so the answer is 0 instead of a
  // division.
  EXPECT_EQ(mod_zuvedaza_refresh_from_timing(0, 2200, 148500000), 0u);
  // 356152500 / (2200 x 40) is 4047.2 lines. At 200 Hz the same division gives about 809, which is
  // below the 1125 lines of the timing and is raised to them.
  EXPECT_EQ(vrr_v_total_from_refresh(s.get(), 40 * kHz), 4047u);
  EXPECT_EQ(vrr_v_total_from_refresh(s.get(), 200 * kHz), 1125u) << "never below the timing's v total";
}

TEST_F(ZuveDaza, a_range_above_the_nominal_refresh_is_cut_to_it) {
  Module m;
  auto s = stream_at(k143_9Hz);
  mod_vrr_params vrr{};
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 40, 144);
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_TRUE(vrr.supported);
  EXPECT_EQ(vrr.state, VRR_STATE_ACTIVE_VARIABLE);
  EXPECT_EQ(vrr.max_refresh_in_uhz, 143900000u);
  EXPECT_EQ(vrr.min_refresh_in_uhz, 40 * kHz);
  // Durations are the inverse of refreshes, so the ends swap: the 40 Hz minimum gives the longest
  // frame, 25000 us, and the 143.9 Hz maximum the shortest, 6949.27 us cut to 6949.
  EXPECT_EQ(vrr.max_duration_in_us, 25000u);
  EXPECT_EQ(vrr.min_duration_in_us, 6949u);
  EXPECT_EQ(vrr.adjust.v_total_min, 1125u);
  EXPECT_EQ(vrr.adjust.v_total_max, 4047u);
  EXPECT_EQ(vrr.btr.mid_point_in_us, (6949u + 25000u) / 2);
}

// With a maximum cut to 59.96 Hz, a minimum of 30 Hz would miss a factor of two by a hair, and
// frame insertion needs that factor. Half the nominal, 29.98 Hz, restores it. The comparison uses
// the nominal rounded to a tenth of a hertz.
TEST_F(ZuveDaza, a_range_of_twice_the_rounded_nominal_starts_at_half_the_nominal) {
  struct Case {
    u32 pix;
    u32 expect_min;
  } cases[] = {
      {k59_96Hz, 29980000},  // 59.96 rounds to 60.0 Hz: min follows the nominal
      {k59_94Hz, 30 * kHz},  // 59.94 rounds to 59.9 Hz: min stays
  };
  for (const Case& k : cases) {
    Module m;
    auto s = stream_at(k.pix);
    mod_vrr_params vrr{};
    mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 30, 60);
    mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
    EXPECT_EQ(vrr.min_refresh_in_uhz, k.expect_min) << k.pix;
  }
}

// The width check looks at the range after it was asked for as variable: 59 - 50 = 9 Hz turns the
// state inactive, 10 Hz is enough. Support is a separate result, lost just in the unsupported row;
// even a state value outside the enumeration ends as supported and inactive.
TEST_F(ZuveDaza, states_and_their_vertical_totals) {
  struct Case {
    const char* name;
    mod_vrr_state state;
    u32 min_hz, max_hz;
    mod_vrr_state expect_state;
    bool supported;
  } cases[] = {
      {"range of 9 Hz", VRR_STATE_ACTIVE_VARIABLE, 50, 59, VRR_STATE_INACTIVE, true},
      {"range of 10 Hz", VRR_STATE_ACTIVE_VARIABLE, 50, 60, VRR_STATE_ACTIVE_VARIABLE, true},
      {"disabled", VRR_STATE_DISABLED, 40, 60, VRR_STATE_DISABLED, true},
      {"inactive", VRR_STATE_INACTIVE, 40, 60, VRR_STATE_INACTIVE, true},
      {"unsupported", VRR_STATE_UNSUPPORTED, 40, 60, VRR_STATE_UNSUPPORTED, false},
      {"unknown state", static_cast<mod_vrr_state>(9), 40, 60, VRR_STATE_INACTIVE, true},
  };
  for (const Case& k : cases) {
    Module m;
    auto s = stream_at(k60Hz);
    mod_vrr_params vrr{};
    // The 7 is a marker that no row expects, so finding 1125 proves that the build wrote both
    // totals, even for disabled and unsupported states.
    vrr.adjust.v_total_min = vrr.adjust.v_total_max = 7;
    mod_zuvedaza_config c = config(k.state, k.min_hz, k.max_hz);
    mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
    EXPECT_EQ(vrr.state, k.expect_state) << k.name;
    EXPECT_EQ(vrr.supported, k.supported) << k.name;
    const bool variable = k.expect_state == VRR_STATE_ACTIVE_VARIABLE;
    EXPECT_EQ(vrr.adjust.v_total_min, 1125u) << k.name;
    // The one row that stays variable has a minimum of 50 Hz, hence the literal: 148500000 / (2200
    // x 50) = 1350 lines. The other rows pin both totals to the nominal 1125.
    EXPECT_EQ(vrr.adjust.v_total_max, variable ? vrr_v_total_from_refresh(s.get(), 50 * kHz) : 1125u) << k.name;
  }
}

TEST_F(ZuveDaza, an_unchanged_config_keeps_the_running_state) {
  Module m;
  auto s = stream_at(k143_9Hz);
  mod_vrr_params vrr{};
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 40, 144, true);
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  // Set by hand to stand for a running insertion. The second build with an equal config must keep
  // it, and the third, with its minimum moved by 1 Hz, must start over and clear it.
  vrr.btr.btr_active = true;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_TRUE(vrr.btr.btr_active);
  c.min_refresh_in_uhz = 41 * kHz;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_FALSE(vrr.btr.btr_active);
  EXPECT_EQ(vrr.min_refresh_in_uhz, 41 * kHz);

  // In fixed refresh a new target alone is a change.
  c = config(VRR_STATE_ACTIVE_FIXED, 40, 144);
  c.fixed_refresh_in_uhz = 48 * kHz;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  // The same trick with a total: 7 survives a repeated build, which shows that the call returned
  // without recomputing anything.
  vrr.adjust.v_total_min = 7;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_EQ(vrr.adjust.v_total_min, 7u);
  // The range and the state are equal to the last build, so the target is the sole difference that
  // can trigger the new computation.
  c.fixed_refresh_in_uhz = 60 * kHz;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_EQ(vrr.fixed.target_refresh_in_uhz, 60 * kHz);
  EXPECT_EQ(vrr.adjust.v_total_min, vrr_v_total_from_refresh(s.get(), 60 * kHz));
}

TEST_F(ZuveDaza, frame_insertion_needs_a_range_of_twice_its_low_end) {
  Module m;
  auto s = stream_at(k143_9Hz);
  mod_vrr_params vrr{};
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 40, 144, true);
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_TRUE(vrr.btr.btr_enabled);
  // The margin is the slack between the longest frame and two of the shortest, 25000 - 13898 =
  // 11102 us, held to 2500. Both thresholds of the engagement test further down derive from it.
  EXPECT_EQ(vrr.btr.margin_in_us, 2500u) << "25000 - 2 x 6949 is capped";
  c = config(VRR_STATE_ACTIVE_VARIABLE, 80, 144, true);
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  EXPECT_FALSE(vrr.btr.btr_enabled) << "143.9 < 2 x 80";
}

TEST_F(ZuveDaza, vertical_position_comes_from_the_streams_pipe) {
  // A Display Core whose current state holds the stream on pipe 2, with an
  // encoder, and a sequencer that reads the position back.
  auto state = std::make_unique<dc_state>();
  auto core = std::make_unique<dc>();
  auto s = stream_at(1485000);
  // Static, because the hook below is a plain function pointer: its lambda cannot capture, but it
  // may name a static object.
  static const crtc_position kPos = {.vertical_count = 123, .horizontal_count = 7, .nominal_vcount = 1100};
  core->current_state = state.get();
  core->hwss.get_position = +[](pipe_ctx**, int, crtc_position* p) { *p = kPos; };
  state->res_ctx.pipe_ctx[2].stream = s.get();
  // No encoder lives at this address. The pointer just has to be non-null, and the hook installed
  // above ignores the pipe it is given.
  state->res_ctx.pipe_ctx[2].stream_res.stream_enc = reinterpret_cast<stream_encoder*>(0x2000);
  // Creates its own module instead of using g_mod, since the fixture's module holds a display core
  // address with no object behind it, and this query has to read the core's current state.
  machine.run_program([&] {
    mod_zuvedaza* mod = mod_zuvedaza_create(core.get());
    ASSERT_NE(mod, nullptr);
    unsigned int nom = 0, pos = 0;
    EXPECT_TRUE(mod_zuvedaza_read_v_position(mod, s.get(), &nom, &pos));
    EXPECT_EQ(nom, 1100u);
    EXPECT_EQ(pos, 123u);
    // A stream on no pipe, or no module, answers false.
    auto other = stream_at(1485000);
    // This stream has the same timing as the one on pipe 2, so the lookup has to go by the stream
    // itself and not by its contents.
    EXPECT_FALSE(mod_zuvedaza_read_v_position(mod, other.get(), &nom, &pos));
    EXPECT_FALSE(mod_zuvedaza_read_v_position(nullptr, s.get(), &nom, &pos));
    mod_zuvedaza_destroy(mod);
  });
}

// The nominal refresh is rounded to whole hertz while the two caps are truncated. So 144.4 Hz
// counts as 144 and still fits a cap of 144, and 40.9 Hz counts as 40, which leaves exactly the
// required 10 Hz below a nominal of 50. A nominal above the maximum cap is refused, not reduced.
TEST_F(ZuveDaza, range_valid) {
  struct Case {
    u32 min, max, nominal;
    bool valid;
  } cases[] = {
      {40 * kHz, 144 * kHz, 144400000, true},
      {40 * kHz, 144 * kHz, 120400000, true},  // the cap's maximum falls to the nominal
      {40 * kHz, 120 * kHz, 144 * kHz, false},
      {40 * kHz, 144 * kHz, 39 * kHz, false},   // nominal below the range
      {40 * kHz, 144 * kHz, 49400000, false},   // 9 Hz of range
      {40 * kHz, 144 * kHz, 49500000, true},    // rounds to 50: 10 Hz
      {40900000, 144 * kHz, 50 * kHz, true},    // the cap truncates to 40 Hz
  };
  for (const Case& k : cases)
    EXPECT_EQ(mod_zuvedaza_range_valid(k.min, k.max, k.nominal), k.valid) << k.min << " " << k.max << " " << k.nominal;
}

// A plane and a stream with a built 40 to 144 Hz range, for the flip path. The vrr member lives
// across flips, so counters and active flags accumulate from one call to the next; a test reads as
// one continuous history, and its order of flips matters.
struct Flips {
  Module m;
  std::unique_ptr<dc_stream_state> s = stream_at(k143_9Hz);
  dc_plane_state plane{};
  mod_vrr_params vrr{};
  explicit Flips(bool btr) {
    mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 40, 144, btr);
    mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  }
  void flip(u32 render_us, int times = 1) {
    for (int i = 0; i < times; ++i) {
      // Rewritten before each call, so the module sees a render time of exactly render_us whatever
      // the previous flip left in the plane.
      plane.time.prev_update_time_in_us = 1000000;
      mod_zuvedaza_handle_preflip(m.mod, &plane, s.get(), 1000000 + render_us, &vrr);
    }
  }
};

// With insertion off, slow flips lead to fixed refresh. Both limits are strict: a flip counts as
// slow above 25000 us and as fast below 24390 us, which is the duration of 41 Hz, 1 Hz over the
// range's low end. Entry takes a sixth slow flip, exit an eleventh fast one.
TEST_F(ZuveDaza, slow_renders_enter_fixed_refresh_and_fast_ones_leave_it) {
  Flips f(false);
  f.flip(25000, 20);  // the maximum duration itself is in the dead band
  EXPECT_FALSE(f.vrr.fixed.fixed_active);
  EXPECT_EQ(f.vrr.fixed.frame_counter, 0u);
  f.flip(25001, 5);
  EXPECT_FALSE(f.vrr.fixed.fixed_active) << "five slow flips are not enough";
  f.flip(24390);  // from the exit duration up: nothing changes
  EXPECT_EQ(f.vrr.fixed.frame_counter, 5u);
  // The flip in the dead band kept the count at 5, so this is the sixth slow flip and it switches.
  // Fixed refresh then runs at the range's maximum, with both totals at 1125.
  f.flip(25001);
  ASSERT_TRUE(f.vrr.fixed.fixed_active);
  EXPECT_EQ(f.vrr.fixed.target_refresh_in_uhz, 143900000u);
  EXPECT_EQ(f.vrr.adjust.v_total_min, 1125u);
  EXPECT_EQ(f.vrr.adjust.v_total_max, 1125u);

  f.flip(24389, 10);
  EXPECT_TRUE(f.vrr.fixed.fixed_active) << "ten fast flips are not enough";
  f.flip(25001);  // a slow one resets the count while fixed
  f.flip(24389, 10);
  EXPECT_TRUE(f.vrr.fixed.fixed_active);
  // The eleventh fast flip since the reset. Without the slow flip in between, the first of the
  // second ten would already have left fixed refresh.
  f.flip(24389);
  EXPECT_FALSE(f.vrr.fixed.fixed_active);
  EXPECT_EQ(f.vrr.fixed.target_refresh_in_uhz, 0u);
  EXPECT_EQ(f.vrr.adjust.v_total_max, 4047u);
}

// The longest render is 25000 - 2500 = 22500 us, and half the margin, 1250, on each side makes the
// band. Both edges belong to the band: 23750 does not engage and 21250 does not leave.
TEST_F(ZuveDaza, frame_insertion_engages_with_hysteresis_and_doubles_slow_frames) {
  Flips f(true);
  // max render 22500, margin 2500: leave below 21250, engage above 23750.
  f.flip(23750);
  EXPECT_FALSE(f.vrr.btr.btr_active);
  f.flip(30000);
  ASSERT_TRUE(f.vrr.btr.btr_active);
  // One frame of 30000 us would exceed the 25000 us limit. Two of 15000 fit, and they lie closer
  // to the midpoint of 15974 us than three of 10000 would.
  EXPECT_EQ(f.vrr.btr.frames_to_insert, 2u);
  EXPECT_EQ(f.vrr.btr.inserted_duration_in_us, 15000u);

  // The first vertical update programs the inserted frame, the last one
  // restores the range.
  mod_zuvedaza_handle_v_update(f.m.mod, f.s.get(), &f.vrr);
  // 15000 us at 356152 kHz and 2200 pixels a line is 2428 lines. Minimum and maximum are equal, so
  // the inserted frame has a fixed length.
  EXPECT_EQ(f.vrr.adjust.v_total_min, 2428u);
  EXPECT_EQ(f.vrr.adjust.v_total_max, 2428u);
  EXPECT_EQ(f.vrr.btr.frame_counter, 1u);
  mod_zuvedaza_handle_v_update(f.m.mod, f.s.get(), &f.vrr);
  // The counter runs down from the two frames to insert, one step for each vertical update, and
  // the variable range returns when it reaches zero.
  EXPECT_EQ(f.vrr.btr.frame_counter, 0u);
  EXPECT_EQ(f.vrr.adjust.v_total_min, 1125u);
  EXPECT_EQ(f.vrr.adjust.v_total_max, 4047u);

  f.flip(21250);  // inside the band: stays engaged
  EXPECT_TRUE(f.vrr.btr.btr_active);
  f.flip(21249);
  EXPECT_FALSE(f.vrr.btr.btr_active);
  EXPECT_EQ(f.vrr.btr.frames_to_insert, 0u);
  EXPECT_EQ(f.vrr.adjust.v_total_max, 4047u);
}

TEST_F(ZuveDaza, frame_insertion_never_inserts_frames_shorter_than_the_range_allows) {
  Flips f(true);
  // Starts 1 us above the engage threshold and never drops under the leave threshold, so insertion
  // stays on for the whole sweep. The frame count has to grow along the way: the last render,
  // 199611 us, needs at least 8 frames to stay within 25000 us each.
  for (u32 render = 23751; render < 200000; render += 977) {
    f.flip(render);
    ASSERT_TRUE(f.vrr.btr.btr_active) << render;
    ASSERT_GT(f.vrr.btr.frames_to_insert, 0u) << render;
    EXPECT_GE(f.vrr.btr.inserted_duration_in_us, f.vrr.min_duration_in_us) << render;
    EXPECT_LE(f.vrr.btr.inserted_duration_in_us, f.vrr.max_duration_in_us) << render;
  }
}

// A build with ramping set stores the destination, and each vertical update then moves the totals
// a step towards it. The total may rise or stand still but not fall, because 48 Hz needs more
// lines than the nominal refresh.
TEST_F(ZuveDaza, the_static_ramp_walks_to_the_fixed_refresh) {
  Module m;
  auto s = stream_at(k143_9Hz);
  mod_vrr_params vrr{};
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_FIXED, 40, 144);
  c.ramping = true;
  c.fixed_refresh_in_uhz = 48 * kHz;
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  // Computed straight from the refresh: 356152500 / (2200 x 48) = 3372.66, rounded up. The ramp
  // ends one line lower because it works from a duration in whole microseconds.
  EXPECT_EQ(vrr.adjust.v_total_max, 3373u);
  vrr.adjust.v_total_min = vrr.adjust.v_total_max = 1125;  // ramp from the nominal refresh
  u32 last = 1125;
  int steps = 0;
  // The step limit ends the loop if the ramp never finishes; the check of ramping_active below
  // then fails instead of the test hanging.
  while (vrr.fixed.ramping_active && steps < 5000) {
    mod_zuvedaza_handle_v_update(m.mod, s.get(), &vrr);
    EXPECT_GE(vrr.adjust.v_total_max, last);
    EXPECT_EQ(vrr.adjust.v_total_min, vrr.adjust.v_total_max);
    last = vrr.adjust.v_total_max;
    ++steps;
  }
  EXPECT_GT(steps, 1);
  EXPECT_FALSE(vrr.fixed.ramping_active);
  EXPECT_TRUE(vrr.fixed.ramping_done);
  EXPECT_EQ(vrr.adjust.v_total_max, 3372u);  // 356152 x 20833 us / 2200 / 1000: the target duration
}

TEST_F(ZuveDaza, settings_are_read_only_from_supported_parameters) {
  Module m;
  auto s = stream_at(k143_9Hz);
  mod_vrr_params vrr{};
  // Each output starts with a different value, so one that is left alone can be told from one that
  // was written.
  unsigned vmin = 1, vmax = 2, ev = 3, wmin = 4, wmax = 5, mid = 6, frames = 7, dur = 8;
  mod_zuvedaza_read_settings(m.mod, &vrr, &vmin, &vmax, &ev, &wmin, &wmax, &mid, &frames, &dur);
  EXPECT_EQ(vmin, 1u);
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 40, 144, true);
  mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  mod_zuvedaza_read_settings(m.mod, &vrr, &vmin, &vmax, &ev, &wmin, &wmax, &mid, &frames, &dur);
  EXPECT_EQ(vmin, 1125u);
  EXPECT_EQ(vmax, 4047u);
  EXPECT_EQ(ev, 0u);
  // These two keep their starting values although the parameters are supported now: a variable
  // range without a ramp does not write them.
  EXPECT_EQ(wmin, 4u);
  EXPECT_EQ(wmax, 5u);
  EXPECT_EQ(mid, vrr.btr.mid_point_in_us);

  s->adjust.v_total_min = 11;
  s->adjust.v_total_max = 22;
  // Reads the limits stored in the stream, not those in vrr; 11 and 22 differ from the 1125 and
  // 4047 read just before.
  EXPECT_TRUE(mod_zuvedaza_read_v_total_limits(m.mod, s.get(), &vmin, &vmax));
  EXPECT_EQ(vmin, 11u);
  EXPECT_EQ(vmax, 22u);
}

// Sums the four header bytes and sb[0] up to and including sb[payload]. A finished packet sums to
// 0 modulo 256, so payload must be the index of the last byte that the builder counted.
unsigned packet_sum(const dc_info_packet& p, unsigned payload) {
  unsigned sum = p.hb0 + p.hb1 + p.hb2 + p.hb3;
  for (unsigned i = 0; i <= payload; ++i) sum += p.sb[i];
  return sum & 0xFF;
}

// Holds a stream, its built parameters and a zeroed packet. The packet is a member so that a test
// can put marker bytes in it before build(). The fixed target of 100 Hz is set for all states but
// matters just for the fixed one.
struct Packet {
  Module m;
  std::unique_ptr<dc_stream_state> s;
  mod_vrr_params vrr{};
  dc_info_packet p{};
  Packet(signal_type signal, mod_vrr_state state, u32 min_hz = 48, u32 max_hz = 144) : s(stream_at(k143_9Hz, signal)) {
    mod_zuvedaza_config c = config(state, min_hz, max_hz);
    c.fixed_refresh_in_uhz = 100 * kHz;
    mod_zuvedaza_build_vrr_params(m.mod, s.get(), &c, &vrr);
  }
  void build(vrr_packet_type type, zuvedaza_tf tf = TRANSFER_FUNC_UNKNOWN, bool sdp = false) {
    mod_zuvedaza_build_vrr_infopacket(m.mod, s.get(), &vrr, type, tf, &p, sdp);
  }
};

TEST_F(ZuveDaza, version_1_packet_for_hdmi) {
  Packet k(SIGNAL_TYPE_HDMI_TYPE_A, VRR_STATE_ACTIVE_VARIABLE);
  k.p.hb3 = 0x55;  // HDMI leaves hb3 alone; it still enters the checksum
  k.build(PACKET_TYPE_VRR);
  EXPECT_TRUE(k.p.valid);
  EXPECT_EQ(k.p.hb0, 0x83);
  EXPECT_EQ(k.p.hb1, 0x01);
  EXPECT_EQ(k.p.hb2, 0x08);
  EXPECT_EQ(k.p.hb3, 0x55);
  EXPECT_EQ(k.p.sb[1], 0x1A);
  EXPECT_EQ(k.p.sb[2], 0x00);
  EXPECT_EQ(k.p.sb[3], 0x00);
  EXPECT_EQ(k.p.sb[6], 0x07);
  EXPECT_EQ(k.p.sb[7], 48);
  // The range was cut to 143.9 Hz, and the packet carries whole hertz, rounded to nearest.
  EXPECT_EQ(k.p.sb[8], 144);
  EXPECT_EQ(packet_sum(k.p, 8), 0u);
}

// The low bits of sb[6] add up by state: 0x01 disabled, 0x03 inactive, 0x07 active. The desktop
// flag lifts inactive to 0x07 without changing the refresh in sb[7]. In version 1 a fixed refresh
// still shows the range's 48 Hz, not its target of 100.
TEST_F(ZuveDaza, version_1_state_bits_and_the_desktop_flag) {
  struct Case {
    mod_vrr_state state;
    bool desktop;
    u8 sb6, sb7;
  } cases[] = {
      {VRR_STATE_DISABLED, false, 0x01, 144},
      {VRR_STATE_INACTIVE, false, 0x03, 144},
      {VRR_STATE_INACTIVE, true, 0x07, 144},
      {VRR_STATE_ACTIVE_FIXED, false, 0x07, 48},
  };
  for (const Case& c : cases) {
    Packet k(SIGNAL_TYPE_DISPLAY_PORT, c.state);
    k.s->zuvedaza_on_desktop = c.desktop;
    k.build(PACKET_TYPE_FS_V1);
    EXPECT_EQ(k.p.sb[6], c.sb6) << c.state << c.desktop;
    EXPECT_EQ(k.p.sb[7], c.sb7) << c.state << c.desktop;
    EXPECT_EQ(k.p.hb3, 0x04);
    EXPECT_EQ(packet_sum(k.p, 27), 0u);
  }
}

TEST_F(ZuveDaza, headers_by_version_and_signal) {
  struct Case {
    signal_type signal;
    vrr_packet_type type;
    u8 hb0, hb1, hb2, hb3;
  } cases[] = {
      {SIGNAL_TYPE_HDMI_TYPE_A, PACKET_TYPE_FS_V2, 0x83, 0x02, 0x09, 0xEE},
      {SIGNAL_TYPE_HDMI_TYPE_A, PACKET_TYPE_FS_V3, 0x83, 0x03, 0x10, 0xEE},
      {SIGNAL_TYPE_HDMI_TYPE_A, PACKET_TYPE_VTEM, 0x83, 0x01, 0x08, 0xEE},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, PACKET_TYPE_FS_V2, 0x00, 0x83, 0x1B, 0x08},
      {SIGNAL_TYPE_EDP, PACKET_TYPE_FS_V3, 0x00, 0x83, 0x1B, 0x0C},
      {SIGNAL_TYPE_DVI_SINGLE_LINK, PACKET_TYPE_FS_V1, 0xEE, 0xEE, 0xEE, 0xEE},
  };
  for (const Case& c : cases) {
    Packet k(c.signal, VRR_STATE_ACTIVE_VARIABLE);
    k.p.hb0 = k.p.hb1 = k.p.hb2 = k.p.hb3 = 0xEE;
    k.build(c.type);
    EXPECT_EQ(k.p.hb0, c.hb0) << c.signal << " " << c.type;
    EXPECT_EQ(k.p.hb1, c.hb1) << c.signal << " " << c.type;
    EXPECT_EQ(k.p.hb2, c.hb2) << c.signal << " " << c.type;
    EXPECT_EQ(k.p.hb3, c.hb3) << c.signal << " " << c.type;
    // On HDMI hb2 is the payload length, while DisplayPort sums all 27 bytes. DVI gets no header,
    // but sb[0] still balances what is there: four times 0xEE ends in 0xB8, so sb[0] has to be
    // 0x48.
    const unsigned payload = c.signal == SIGNAL_TYPE_HDMI_TYPE_A ? c.hb2 : c.signal == SIGNAL_TYPE_DVI_SINGLE_LINK ? 0 : 27;
    EXPECT_EQ(packet_sum(k.p, payload), 0u) << c.signal << " " << c.type;
  }
}

TEST_F(ZuveDaza, version_2_and_3_carry_the_transfer_function) {
  Packet k(SIGNAL_TYPE_HDMI_TYPE_A, VRR_STATE_ACTIVE_VARIABLE);
  k.build(PACKET_TYPE_FS_V2, TRANSFER_FUNC_GAMMA_22);
  // The active bits 0x07 plus 0x08, which appears when a transfer function is given; sb[9] then
  // says which. The payload is one byte longer than in version 1.
  EXPECT_EQ(k.p.sb[6], 0x0F);
  EXPECT_EQ(k.p.sb[9], 0x04);
  EXPECT_EQ(packet_sum(k.p, 9), 0u);
  Packet u(SIGNAL_TYPE_HDMI_TYPE_A, VRR_STATE_ACTIVE_VARIABLE);
  u.build(PACKET_TYPE_FS_V1, TRANSFER_FUNC_GAMMA_22);
  EXPECT_EQ(u.p.sb[6], 0x07) << "version 1 has no transfer function";
  EXPECT_EQ(u.p.sb[9], 0x00);
}

TEST_F(ZuveDaza, version_3_payload) {
  Packet k(SIGNAL_TYPE_DISPLAY_PORT, VRR_STATE_ACTIVE_FIXED, 48, 144);
  k.s->zuvedaza_on_desktop = true;
  k.s->timing.flags.OUTPUT_RATE_VALID = 1;
  k.s->timing.output_rate_100hz = 0x123456;
  k.build(PACKET_TYPE_FS_V3);
  // The 0x1A of other packets with the top bit added for a valid output rate. The rate follows in
  // sb[13] to sb[15], low byte first, and sb[16] repeats the flag.
  EXPECT_EQ(k.p.sb[1], 0x9A);
  EXPECT_EQ(k.p.sb[6], 0x07);
  EXPECT_EQ(k.p.sb[7], 100);  // fixed refresh as both ends
  EXPECT_EQ(k.p.sb[8], 100);
  EXPECT_EQ(k.p.sb[13], 0x56);
  EXPECT_EQ(k.p.sb[14], 0x34);
  EXPECT_EQ(k.p.sb[15], 0x12);
  EXPECT_EQ(k.p.sb[16], 1);
  EXPECT_EQ(packet_sum(k.p, 27), 0u);

  Packet d(SIGNAL_TYPE_DISPLAY_PORT, VRR_STATE_DISABLED, 48, 144);
  d.s->zuvedaza_on_desktop = true;  // version 3 does not read the desktop flag
  d.build(PACKET_TYPE_FS_V3);
  EXPECT_EQ(d.p.sb[1], 0x1A);
  EXPECT_EQ(d.p.sb[6], 0x01);
  EXPECT_EQ(d.p.sb[7], 144);
  EXPECT_EQ(d.p.sb[12], 0);
  // Without a valid output rate the stream's own pixel clock takes its place, here with a low byte
  // of 0x35.
  EXPECT_EQ(d.p.sb[13], k143_9Hz & 0xFF);
  EXPECT_EQ(d.p.sb[16], 0);

  Packet i(SIGNAL_TYPE_DISPLAY_PORT, VRR_STATE_INACTIVE, 48, 144);
  i.build(PACKET_TYPE_FS_V3);
  EXPECT_EQ(i.p.sb[6], 0x03);
  EXPECT_EQ(i.p.sb[7], 48) << "inactive advertises the range's low end";

  // Ten bits of refresh: 300 Hz is 0x12C.
  auto fast = stream_at(k143_9Hz * 3, SIGNAL_TYPE_DISPLAY_PORT);
  // Assembled by hand because Packet builds its stream at 143.9 Hz, which would cut the 300 Hz
  // maximum.
  Module m;
  mod_vrr_params vrr{};
  mod_zuvedaza_config c = config(VRR_STATE_ACTIVE_VARIABLE, 48, 300);
  mod_zuvedaza_build_vrr_params(m.mod, fast.get(), &c, &vrr);
  dc_info_packet p{};
  mod_zuvedaza_build_vrr_infopacket(m.mod, fast.get(), &vrr, PACKET_TYPE_FS_V3, TRANSFER_FUNC_UNKNOWN, &p, false);
  EXPECT_EQ(p.sb[8], 0x2C);  // the nominal is 431.7 Hz, so 300 stays the maximum
  EXPECT_EQ(p.sb[12], 0x01);
}

// The old sb[1] moves to sb[2] and so on up, which frees sb[0] and sb[1] for the version and the
// payload length. The lengths 0x08, 0x09 and 0x10 are those that HDMI carries in hb2.
TEST_F(ZuveDaza, sdp_1_3_form_shifts_the_payload) {
  Packet k(SIGNAL_TYPE_DISPLAY_PORT, VRR_STATE_ACTIVE_VARIABLE);
  k.build(PACKET_TYPE_FS_V1, TRANSFER_FUNC_UNKNOWN, true);
  EXPECT_EQ(k.p.hb2, 0x1D);
  EXPECT_EQ(k.p.hb3, 0x4C);
  EXPECT_EQ(k.p.sb[0], 0x01);  // the old hb3 (0x04) >> 2
  EXPECT_EQ(k.p.sb[1], 0x08);
  EXPECT_EQ(k.p.sb[2], 0x1A);
  EXPECT_EQ(k.p.sb[8], 48);
  EXPECT_EQ(k.p.sb[9], 144);

  struct {
    vrr_packet_type type;
    u8 sb1;
  } versions[] = {{PACKET_TYPE_FS_V2, 0x09}, {PACKET_TYPE_FS_V3, 0x10}};
  for (const auto& v : versions) {
    Packet n(SIGNAL_TYPE_EDP, VRR_STATE_ACTIVE_VARIABLE);
    n.build(v.type, TRANSFER_FUNC_UNKNOWN, true);
    EXPECT_EQ(n.p.sb[1], v.sb1) << v.type;
    EXPECT_EQ(n.p.hb3, 0x4C) << v.type;
  }
  // These two types ignore the request and keep the ordinary DisplayPort header.
  for (vrr_packet_type t : {PACKET_TYPE_VRR, PACKET_TYPE_VTEM}) {
    Packet n(SIGNAL_TYPE_DISPLAY_PORT, VRR_STATE_ACTIVE_VARIABLE);
    n.build(t, TRANSFER_FUNC_UNKNOWN, true);
    EXPECT_EQ(n.p.hb3, 0x04) << t;
  }
  Packet h(SIGNAL_TYPE_HDMI_TYPE_A, VRR_STATE_ACTIVE_VARIABLE);
  h.build(PACKET_TYPE_FS_V3, TRANSFER_FUNC_UNKNOWN, true);
  EXPECT_EQ(h.p.hb2, 0x10) << "HDMI keeps its form";
}

TEST_F(ZuveDaza, no_info_frame_leaves_the_packet_untouched) {
  Packet k(SIGNAL_TYPE_HDMI_TYPE_A, VRR_STATE_ACTIVE_VARIABLE);
  // Cleared after the constructor's build, which would otherwise decide it. The two marker bytes
  // differ from the 0x83 and 0x07 that a normal build writes there.
  k.vrr.send_info_frame = false;
  k.p.hb0 = 0x42;
  k.p.sb[6] = 0x99;
  k.build(PACKET_TYPE_VRR);
  EXPECT_FALSE(k.p.valid);
  EXPECT_EQ(k.p.hb0, 0x42);
  EXPECT_EQ(k.p.sb[6], 0x99);
}

}  // namespace zuvedaza
