// The display manager's PSR helpers: the panel's PSR capability from DPCD
// 0x070, the link's PSR set-up with the display manager's configuration,
// the static-frame count of a timing, and allowing and forbidding PSR.  The
// link is the detection rig's eDP link, whose receiver on AUX channel 0
// answers DPCD; the pool's DMUB PSR object is a fake that records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"
#include "tests/dc/dc_detect_rig.h"

namespace dmcolorpsr {

using namespace orv;

// Record of what the fakes below were asked to do. The fakes are lambdas that capture nothing, so
// they cannot reach the fixture and write to the one object g instead. A test calls a display
// manager helper and then reads g to see which requests came out at the far end, how often and
// with which arguments.
struct Seen {
  int copies = 0;
  psr_setup copied{};
  struct Enable {
    bool enable, wait;
  };
  std::vector<Enable> enables;
  int holds = 0;
  int static_calls = 0;
  // Starts at -1 so that no call at all differs from a call with zero pipes.
  int static_pipes = -1;
  dc_static_screen_params params{};
};
Seen g;

// Stands in for the firmware side of PSR. SetUp hangs it on the pool's PSR object, so requests
// that pass the Display Core's own checks end here.
constexpr dmub_psr_funcs kPsrFuncs = {
    .psr_copy_settings =
        [](dmub_psr*, dc_link*, const psr_setup* ctx, u8) {
          ++g.copies;
          // Copied by value, so the checks do not depend on how long the caller keeps its set-up
          // structure.
          g.copied = *ctx;
          // Reports that the firmware accepted the settings; the set-up test relies on this when
          // it expects the feature flag to come on.
          return true;
        },
    .psr_enable = [](dmub_psr*, bool enable, bool wait, u8) { g.enables.push_back({enable, wait}); },
    .psr_hold_static = [](dmub_psr*, u8) { ++g.holds; },
};

// A 1920x1080 timing: totals 2200 x 1125.
constexpr u32 kHTotal = 2200, kVTotal = 1125;

// A board with one eDP link, one stream and one pipe, wired by raw pointers between members of the
// fixture. Tests change the link or the timing first and call the helper afterwards.
class DmColorPsr : public dcdetect::DetectRig {
 protected:
  std::unique_ptr<dc_state> state = std::make_unique<dc_state>();
  dc_stream_state stream{};
  timing_generator tg{};
  dmub_psr psr{};
  zeduve_display_manager dm{};

  void SetUp() override {
    DetectRig::SetUp();
    // g outlives each test, so the counts of the previous one have to be dropped here.
    g = Seen{};
    use_connector(20);  // eDP
    link.type = dc_connection_single;
    psr.funcs = &kPsrFuncs;
    pool.psr = &psr;
    pool.timing_generator_count = 1;
    dc->links[0] = &link;
    dc->link_count = 1;
    dc->current_state = state.get();
    dc->hwss.set_static_screen_control = [](pipe_ctx**, int n, const dc_static_screen_params* p) {
      ++g.static_calls;
      g.static_pipes = n;
      g.params = *p;
    };
    stream.link = &link;
    stream.timing.h_total = kHTotal;
    stream.timing.v_total = kVTotal;
    // In units of 100 Hz: 148,500,000 pixels per second over 2200 x 1125 = 2,475,000 pixels per
    // frame gives 60 frames per second.
    stream.timing.pix_clk_100hz = 1485000;  // 60 Hz
    // The only pipe that carries the stream, which is why the enable test expects a static-screen
    // call for exactly one pipe.
    state->res_ctx.pipe_ctx[0].stream = &stream;
    state->res_ctx.pipe_ctx[0].stream_res.tg = &tg;
    state->streams[0] = &stream;
    state->stream_count = 1;
    dm.dc = dc.get();
  }
  void TearDown() override {
    // The state belongs to this fixture's unique_ptr, so dc gives up its pointer before the base
    // class tears down.
    dc->current_state = nullptr;
    DetectRig::TearDown();
  }

  // Runs the capability read on the board and returns the helper's own result; the captured log is
  // handed out only when asked for.
  bool set_caps(std::string* log = nullptr) {
    bool r = false;
    const std::string b = on_board([&] { r = zeduve_dm_set_psr_caps(&link); });
    if (log) *log = b;
    return r;
  }
  // A panel whose link has PSR version 1 and the feature on.
  void psr_panel() {
    // Set directly, without a DPCD read, so a test can start from a capable panel and leave the
    // receiver's trace alone.
    link.psr_settings.psr_version = DC_PSR_VERSION_1;
    link.psr_settings.psr_feature_enabled = true;
  }
};

// --- Capability ---------------------------------------------------------------------

TEST_F(DmColorPsr, psr_caps_come_from_the_panels_dpcd) {
  struct Case {
    u8 version;
    u32 psr_version;
    bool enabled;
    const char* line;
  };
  const Case cases[] = {
      {0x00, DC_PSR_VERSION_UNSUPPORTED, false, "[drm] PSR support:0\n"},
      {0x01, DC_PSR_VERSION_1, true, "[drm] PSR support:1\n"},
      {0x03, DC_PSR_VERSION_1, true, "[drm] PSR support:1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    sink.load(0x070, {c.version, 0x5A});
    // Both settings start as the opposite of what the case expects. For version 0 they start as
    // version 1 and enabled, so the test passes only if the helper writes them in both directions.
    link.psr_settings.psr_version = c.psr_version == DC_PSR_VERSION_1 ? DC_PSR_VERSION_UNSUPPORTED : DC_PSR_VERSION_1;
    link.psr_settings.psr_feature_enabled = !c.enabled;
    std::string log;
    // True even for version 0: the result says that the capability was read, not that the panel
    // supports PSR.
    EXPECT_TRUE(set_caps(&log));
    // The raw byte is kept as read. A panel reporting 3 keeps 3 here, while the link's PSR version
    // below becomes 1.
    EXPECT_EQ(link.dpcd_caps.psr_caps.psr_version, c.version);
    EXPECT_EQ(link.psr_settings.psr_version, c.psr_version);
    EXPECT_EQ(link.psr_settings.psr_feature_enabled, c.enabled);
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x070), 1);
    // The request count covers the whole trace, so it is emptied for the next case to count one
    // read again.
    sink.trace.clear();
  }
}

TEST_F(DmColorPsr, psr_caps_only_for_a_connected_edp_link) {
  struct Case {
    const char* name;
    u32 connector;
    dc_connection_type type;
  };
  const Case cases[] = {
      {"external DisplayPort", 19, dc_connection_single},
      {"eDP without a sink", 20, dc_connection_none},
  };
  sink.load(0x070, {0x01, 0x00});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    link.type = c.type;
    // Set again for each case, so the refusal has to clear it each time.
    link.psr_settings.psr_feature_enabled = true;
    EXPECT_FALSE(set_caps());
    EXPECT_FALSE(link.psr_settings.psr_feature_enabled);
    EXPECT_EQ(link.psr_settings.psr_version, DC_PSR_VERSION_UNSUPPORTED);
    // The receiver offers version 1, so a 0 here shows that its answer was not taken.
    EXPECT_EQ(link.dpcd_caps.psr_caps.psr_version, 0);
  }
  // Neither case touched AUX: the connector and connection type are judged before any DPCD
  // request.
  EXPECT_TRUE(sink.trace.empty());
}

TEST_F(DmColorPsr, failed_psr_caps_read_changes_nothing) {
  sink.load(0x070, {0x01, 0x00});
  sink.add(sim::DpSink::Fault::kNativeNack, 1000);
  psr_panel();
  // Differs from the 0x01 in the receiver, so a value taken from the failed read would show.
  link.dpcd_caps.psr_caps.psr_version = 0x02;
  std::string log;
  EXPECT_FALSE(set_caps(&log));
  EXPECT_EQ(link.dpcd_caps.psr_caps.psr_version, 0x02);
  EXPECT_EQ(link.psr_settings.psr_version, DC_PSR_VERSION_1);
  EXPECT_TRUE(link.psr_settings.psr_feature_enabled);
  EXPECT_EQ(log.find("PSR support"), std::string::npos);
}

// --- Set-up -------------------------------------------------------------------------

TEST_F(DmColorPsr, link_setup_hands_the_display_managers_configuration_to_the_link) {
  psr_panel();
  // Starts off although the version is 1: set-up goes by the version, and turning this flag on is
  // its own result.
  link.psr_settings.psr_feature_enabled = false;
  bool r = false;
  const std::string log = on_board([&] { r = zeduve_dm_link_setup_psr(&stream); });
  EXPECT_TRUE(r);
  ASSERT_EQ(g.copies, 1);
  EXPECT_EQ(g.copied.sdp_transmit_line_num_deadline, 0x20u);
  EXPECT_FALSE(g.copied.psr_exit_link_training_required);
  EXPECT_FALSE(g.copied.psr_frame_capture_indication_req);
  EXPECT_FALSE(g.copied.allow_smu_optimizations);
  // Taken from the stream's timing, 1125 lines, not from the fixed configuration.
  EXPECT_EQ(g.copied.crtc_timing_vertical_total, kVTotal);
  // The firmware took it: the feature is on, and the log says so.
  EXPECT_TRUE(link.psr_settings.psr_feature_enabled);
  EXPECT_NE(log.find("PSR link: 1\n"), std::string::npos) << log;
}

TEST_F(DmColorPsr, link_setup_skips_a_panel_without_psr) {
  // DPCD 0x070 of 0: the version is unsupported and nothing is configured.
  sink.load(0x070, {0x00, 0x00});
  // Goes through the real capability read, so the refusal below follows from the panel's answer
  // and not from a setting made by hand.
  ASSERT_TRUE(set_caps());
  sink.trace.clear();
  // Starts true, so the false below must come from the call.
  bool r = true;
  const std::string log = on_board([&] { r = zeduve_dm_link_setup_psr(&stream); });
  EXPECT_FALSE(r);
  EXPECT_EQ(g.copies, 0);
  EXPECT_TRUE(writes_of(DP_PSR_EN_CFG).empty());
  EXPECT_NE(log.find("PSR link: 0\n"), std::string::npos) << log;
  // A null stream is refused as well, without a crash.
  run([&] { EXPECT_FALSE(zeduve_dm_link_setup_psr(nullptr)); });
}

// --- Entry and exit -------------------------------------------------------------------

TEST_F(DmColorPsr, static_frames_cover_at_least_30_ms) {
  // One timing and the frame count it should give. At 60 Hz a frame lasts 16666 us, so 30000 /
  // 16666 + 1 = 2. At 24 Hz a frame of 41666 us already exceeds 30 ms and one is enough. Where no
  // frame time can be worked out the count is 2: a zero clock or total, or 4 GHz over 2 pixels,
  // whose frame time rounds down to 0 us and could not be divided by.
  struct Case {
    const char* name;
    u32 pix_clk_100hz, h_total, v_total;
    u32 frames;
  };
  const Case cases[] = {
      {"60 Hz", 1485000, kHTotal, kVTotal, 2},     // 30000 / 16666 + 1
      {"144 Hz", 3564000, kHTotal, kVTotal, 5},    // 30000 / 6944 + 1
      {"30 Hz", 742500, kHTotal, kVTotal, 1},      // 30000 / 33333 + 1
      {"24 Hz", 594000, kHTotal, kVTotal, 1},
      {"240 Hz", 5940000, kHTotal, kVTotal, 8},    // 30000 / 4166 + 1
      {"pixel clock 0", 0, kHTotal, kVTotal, 2},
      {"no vertical total", 1485000, kHTotal, 0, 2},
      {"no horizontal total", 1485000, 0, kVTotal, 2},
      {"faster than a frame per microsecond", 40000000, 2, 1, 2},
  };
  for (const Case& c : cases) {
    // Only the timing is filled in; the count needs neither a link nor a pipe.
    dc_stream_state s{};
    s.timing.pix_clk_100hz = c.pix_clk_100hz;
    s.timing.h_total = c.h_total;
    s.timing.v_total = c.v_total;
    EXPECT_EQ(zeduve_dm_psr_static_frames(&s), c.frames) << c.name;
  }
}

TEST_F(DmColorPsr, enable_sets_the_static_screen_and_allows_psr) {
  psr_panel();
  // Not the fixture's 60 Hz, so the 5 frames expected below can only come from this timing and not
  // from the fallback of 2.
  stream.timing.pix_clk_100hz = 3564000;  // 144 Hz
  bool r = false;
  const std::string log = on_board([&] { r = zeduve_dm_psr_enable(&stream); });
  EXPECT_TRUE(r);
  EXPECT_NE(log.find("Enabling psr...\n"), std::string::npos);
  ASSERT_EQ(g.static_calls, 1);
  EXPECT_EQ(g.static_pipes, 1);
  EXPECT_EQ(g.params.num_frames, 5u);
  EXPECT_TRUE(g.params.triggers.cursor_update);
  EXPECT_TRUE(g.params.triggers.overlay_update);
  EXPECT_TRUE(g.params.triggers.surface_update);
  EXPECT_FALSE(g.params.triggers.force_trigger);
  ASSERT_EQ(g.enables.size(), 1u);
  EXPECT_TRUE(g.enables[0].enable);
  // Allowing PSR does not wait for the firmware, whereas forbidding it does, as the disable test
  // checks.
  EXPECT_FALSE(g.enables[0].wait);
  EXPECT_EQ(g.holds, 0);
  EXPECT_TRUE(link.psr_settings.psr_allow_active);
}

TEST_F(DmColorPsr, disable_forbids_psr_and_waits) {
  psr_panel();
  // Starts allowed, so the flag has to be cleared by the call.
  link.psr_settings.psr_allow_active = true;
  bool r = false;
  const std::string log = on_board([&] { r = zeduve_dm_psr_disable(&stream); });
  EXPECT_TRUE(r);
  EXPECT_NE(log.find("Disabling psr...\n"), std::string::npos);
  ASSERT_EQ(g.enables.size(), 1u);
  EXPECT_FALSE(g.enables[0].enable);
  EXPECT_TRUE(g.enables[0].wait);
  EXPECT_EQ(g.holds, 0);
  EXPECT_FALSE(link.psr_settings.psr_allow_active);
  // Leaving PSR does not program the static-screen triggers again; only enabling does.
  EXPECT_EQ(g.static_calls, 0);
}

TEST_F(DmColorPsr, disable_all_forbids_psr_on_every_stream) {
  psr_panel();
  link.psr_settings.psr_allow_active = true;
  bool r = false;
  // Gets no stream, only the display manager, so the streams have to be found through dm.dc, whose
  // current state lists one. Hence the single request below.
  const std::string log = on_board([&] { r = zeduve_dm_psr_disable_all(&dm); });
  EXPECT_TRUE(r);
  EXPECT_NE(log.find("Disabling psr if psr is enabled on any stream\n"), std::string::npos);
  ASSERT_EQ(g.enables.size(), 1u);
  EXPECT_FALSE(g.enables[0].enable);
  EXPECT_FALSE(link.psr_settings.psr_allow_active);
}

TEST_F(DmColorPsr, panel_without_psr_reports_the_refusal) {
  // The feature is off: the Display Core refuses, and the flag says so.
  link.psr_settings.psr_feature_enabled = false;
  run([&] { EXPECT_FALSE(zeduve_dm_psr_enable(&stream)); });
  // The refusal comes before the PSR object is asked for anything.
  EXPECT_TRUE(g.enables.empty());
}

}  // namespace dmcolorpsr
