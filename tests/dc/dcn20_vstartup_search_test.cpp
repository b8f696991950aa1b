// The DCN 2.0 performance calculation's start-up search passes over the
// start lines at which some plane gets fewer than two prefetch lines: full
// validations of random states leave the same clocks, watermarks, deadline
// parameters, register images and the same whole calculation record as when
// every line is scheduled in full.
#include <cstdint>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20search {

using dcn20bw::Outcome;
using dcn20bw::Rng;

class Dcn20VStartupSearchTest : public dcn20bw::Dcn20BwTest {
 public:
  std::unique_ptr<orv::dml_vba_vars> vba = std::make_unique<orv::dml_vba_vars>();

  void TearDown() override { orv::dml20_search_every_line = false; }

  // The state of `seed`: 1 to 4 streams of 720p to 2160p (some at 30 Hz,
  // some with a short blank), planes full-screen, scaled or none; validated
  // in full, the calculation record left in `vba`.
  Outcome run_state(uint32_t seed, bool every_line) {
    fresh_state();
    Rng r{seed * 40503u + 11};
    const uint32_t streams = 1 + r.below(4);
    for (uint32_t i = 0; i < streams; ++i) {
      orv::dc_stream_state* s = nullptr;
      uint32_t w = 1920, h = 1080;
      switch (r.below(6)) {
        case 0: s = stream_1080p60(); break;
        case 1: s = stream_2160p60(); w = 3840; h = 2160; break;
        case 2: s = make_stream(3840, 2160, 4400, 2250, 2970000); w = 3840; h = 2160; break;  // 30 Hz
        case 3: s = make_stream(2560, 1440, 2720, 1481, 2415000); w = 2560; h = 1440; break;  // short blank
        case 4: s = make_stream(1920, 1080, 2080, 1111, 1386000); break;                      // short blank
        default: s = make_stream(1280, 720, 1650, 750, 742500); w = 1280; h = 720; break;
      }
      orv::dc_plane_state* plane = nullptr;
      if (r.below(5) != 0) {
        const bool scaled = r.below(3) == 0;
        plane = make_plane(scaled ? w * 2 / 3 : w, scaled ? h * 2 / 3 : h);
        plane->dst_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
        plane->clip_rect = plane->dst_rect;
      }
      put(static_cast<int>(i), s, plane);
    }
    orv::dml20_search_every_line = every_line;
    const bool ok = validate(false);
    orv::dml20_search_every_line = false;
    const Outcome o = outcome(ok);
    std::memcpy(vba.get(), &state->bw_ctx.dml.vba, sizeof *vba);
    return o;
  }
};

TEST_F(Dcn20VStartupSearchTest, random_states_validate_to_the_same_results_and_record) {
  auto want_vba = std::make_unique<orv::dml_vba_vars>();
  int validated = 0;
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
    dcn20bw::expect_same_outcome(got, want);
  }
  EXPECT_GT(validated, 25);
}

}  // namespace dcn20search
