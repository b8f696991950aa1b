// DCE pool validations over a state whose arrays still hold what an earlier
// stream or plane left behind: only the counted entries are read.
#include <gtest/gtest.h>

#include <string>

#include "tests/dc/dce_pool_ops_rig.h"

namespace leftovers_dce_stale {
namespace {

class DceStaleEntries : public dcepoolops::DcePoolOps {};

TEST_F(DceStaleEntries, a_stream_without_planes_passes_whatever_its_first_plane_slot_holds) {
  orv::dc_stream_state* s = stream();
  add(s, {plane(orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB)});
  EXPECT_EQ(orv::dce100_check_global(nullptr, state.get()), orv::DC_FAIL_SURFACE_VALIDATE);
  state->stream_status[0].plane_count = 0;  // the plane was removed, its pointer stayed
  EXPECT_EQ(orv::dce100_check_global(nullptr, state.get()), orv::DC_OK);
}

TEST_F(DceStaleEntries, a_failed_dce110_validation_without_streams_names_no_mode) {
  orv::resource_pool pool{};
  pool.pipe_count = 2;
  orv::dc d{};
  orv::dc_context ctx{};
  d.ctx = &ctx;
  d.res_pool = &pool;  // no model records: the validation cannot run
  orv::dc_stream_state* s = stream();
  s->timing.h_addressable = 1920;
  s->timing.v_addressable = 1080;
  s->timing.pix_clk_100hz = 1485000;
  state->streams[0] = s;  // left behind; the state counts no stream
  state->stream_count = 0;
  bool ok = true;
  const std::string board = on_board([&] { ok = orv::dce110_validate_bandwidth(&d, state.get(), false); });
  EXPECT_FALSE(ok);
  EXPECT_NE(board.find("dce110_validate_bandwidth: Bandwidth validation failed!\n"), std::string::npos) << board;
  EXPECT_EQ(board.find("1920x1080"), std::string::npos) << board;
}

}  // namespace
}  // namespace leftovers_dce_stale
