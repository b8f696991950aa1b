// The display manager's per-frame CRTC master synchronisation of a state.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"

namespace dcn10sync_dm {
namespace {

using namespace orv;

// Refresh is pix_clk_100hz x 100 / (h_total x v_total), so stream 1 gives 297 MHz / 2475000 = 120
// Hz. It beats stream 0 at 60 Hz, while stream 2 at 240 Hz is passed over because its reset is not
// enabled. All three streams, the master among them, must end up with stream 1 as their event
// source.
TEST(Dcn10HwseqSyncDm, master_sync_points_every_stream_at_the_fastest_enabled_one) {
  auto state = std::make_unique<dc_state>();
  dc_stream_state s[3]{};
  const u32 clocks[3] = {1485000, 2970000, 5940000};  // 60, 120 and 240 Hz at 2200 x 1125
  for (int i = 0; i < 3; ++i) {
    s[i].timing.h_total = 2200;
    s[i].timing.v_total = 1125;
    s[i].timing.pix_clk_100hz = clocks[i];
    state->streams[i] = &s[i];
  }
  state->stream_count = 3;
  s[0].triggered_crtc_reset.enabled = true;
  s[1].triggered_crtc_reset.enabled = true;  // the fastest enabled one; stream 2 is not enabled
  s[1].timing.flags.VSYNC_POSITIVE_POLARITY = 1;
  // Leftover values that the call must replace with the delay and event expected below.
  s[0].triggered_crtc_reset.delay = 7;
  s[0].triggered_crtc_reset.event = 5;
  dm_enable_per_frame_crtc_master_sync(state.get());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s[i].triggered_crtc_reset.event_source, &s[1]) << i;
  EXPECT_EQ(s[0].triggered_crtc_reset.event, u32(CRTC_EVENT_VSYNC_RISING));
  EXPECT_EQ(s[0].triggered_crtc_reset.delay, u32(TRIGGER_DELAY_NEXT_PIXEL));
}

// One stream has no other to follow, so its event source stays null even with its reset enabled.
TEST(Dcn10HwseqSyncDm, master_sync_leaves_a_single_stream_alone) {
  auto state = std::make_unique<dc_state>();
  dc_stream_state s{};
  s.triggered_crtc_reset.enabled = true;
  state->streams[0] = &s;
  state->stream_count = 1;
  dm_enable_per_frame_crtc_master_sync(state.get());
  EXPECT_EQ(s.triggered_crtc_reset.event_source, nullptr);
}

}  // namespace
}  // namespace dcn10sync_dm
