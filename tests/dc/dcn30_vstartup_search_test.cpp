// The DCN 3.0 and 3.1 performance calculation's VStartup search passes over
// the VStartup values at which some plane gets fewer than two prefetch
// lines: full validations of random states leave the same clocks,
// watermarks, deadline parameters, register images and the same whole
// calculation record as when every VStartup is scheduled in full.
#include <cstdint>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"
#include "tests/dc/dcn2x3x_bw_rig.h"

namespace dcn30search {

namespace {

using dcn20bw::Outcome;
using dcn20bw::Rng;
using dcn2x3xbw::Gen;
using dcn2x3xbw::GenCase;
using orv::u32;

constexpr GenCase kSearchGens[] = {dcn2x3xbw::kGens[1], dcn2x3xbw::kGens[2]};

}  // namespace

class Dcn30VStartupSearchTest : public dcn2x3xbw::Dcn2x3xBwTest {
 public:
  std::unique_ptr<orv::dml_vba_vars> vba = std::make_unique<orv::dml_vba_vars>();

  void TearDown() override {
    orv::dml30_search_every_vstartup = false;
    Dcn2x3xBwTest::TearDown();
  }

  // The state of `seed`: 1 to the pool's pipe count of streams of 720p to
  // 2160p (some at 30 Hz, some with a short blank), planes full-screen,
  // scaled up from two thirds or none, and at times a second plane blended
  // on the first stream's timing; validated in full, the calculation record
  // left in `vba`.
  Outcome run_state(uint32_t seed, bool every_vstartup) {
    fresh_state();
    Rng r{seed * 40503u + 17};
    const u32 pipes = static_cast<u32>(GetParam().pipes);
    const u32 streams = 1 + r.below(pipes);
    orv::dc_stream_state* first = nullptr;
    u32 first_w = 0, first_h = 0;
    for (u32 i = 0; i < streams; ++i) {
      u32 w = 0, h = 0;
      orv::dc_stream_state* s = random_stream_of_six(r, w, h);
      orv::dc_plane_state* plane = random_plane(r, w, h, 2, 3);
      put(static_cast<int>(i), s, plane);
      if (i == 0) {
        first = s;
        first_w = w;
        first_h = h;
      }
    }
    // An overlay on the first stream's timing, on the next free pipe.
    if (streams < pipes && pipe(0).plane_state && r.below(3) == 0) {
      orv::dc_plane_state* overlay = make_plane(first_w / 2, first_h / 2);
      const int i = static_cast<int>(streams);
      orv::pipe_ctx& p = put(i, first, overlay);
      p.stream_res.tg = pipe(0).stream_res.tg;
      p.top_pipe = &pipe(0);
      pipe(0).bottom_pipe = &p;
      state->stream_status[0].plane_count = 2;
    }
    orv::dml30_search_every_vstartup = every_vstartup;
    bool ok = false;
    on_board([&] { ok = funcs.validate_bandwidth(dc.get(), state.get(), false); });
    orv::dml30_search_every_vstartup = false;
    std::memcpy(vba.get(), &state->bw_ctx.dml.vba, sizeof *vba);
    return outcome(ok);
  }
};

TEST_P(Dcn30VStartupSearchTest, random_states_validate_to_the_same_results_and_record) {
  auto want_vba = std::make_unique<orv::dml_vba_vars>();
  int validated = 0, multi_pipe = 0, blended = 0;
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(seed);
    const Outcome want = run_state(seed, true);
    std::memcpy(want_vba.get(), vba.get(), sizeof *vba);
    const Outcome got = run_state(seed, false);
    ASSERT_EQ(got.ok, want.ok);
    // The whole record, failed states included: nothing the search writes
    // may differ.
    EXPECT_EQ(0, std::memcmp(vba.get(), want_vba.get(), sizeof *vba));
    if (!want.ok) continue;
    ++validated;
    multi_pipe += dcn20bw::expect_same_outcome(got, want) > 1;
    blended += pipe(0).bottom_pipe != nullptr;
  }
  EXPECT_GT(validated, 25);
  EXPECT_GT(multi_pipe, 10);
  EXPECT_GT(blended, 3);
  printf("%s: %d states validated, %d with a blended plane\n", GetParam().name, validated, blended);
}

INSTANTIATE_TEST_SUITE_P(Generations, Dcn30VStartupSearchTest, ::testing::ValuesIn(kSearchGens),
                         dcn2x3xbw::gen_test_name);

}  // namespace dcn30search
