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
      uint32_t w = 0, h = 0;
      orv::dc_stream_state* s = random_stream_of_six(r, w, h);
      orv::dc_plane_state* plane = random_plane(r, w, h, 2, 3);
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
