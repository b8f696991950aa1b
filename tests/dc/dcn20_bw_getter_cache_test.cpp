// The mode library's getters pass over the results a validation writes back
// into its pipe records: full DCN 2.0 validations of random states give the
// same clocks, watermarks, deadline parameters and register images as with
// the getters' earlier test (any changed byte recalculates), with fewer
// recalculations.
#include <cstdint>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20bw {

class Dcn20GetterCacheTest : public Dcn20BwTest {
 public:
  // Builds the state of `seed` (1 to 4 streams of mixed modes, most with a
  // full-screen plane, some scaled) and validates it in full.
  Outcome run_state(uint32_t seed, bool whole_records) {
    fresh_state();
    real_recalculate = state->bw_ctx.dml.funcs.recalculate;
    state->bw_ctx.dml.funcs.recalculate = counting_recalculate;
    Rng r{seed * 2654435761u + 1};
    put_random_streams(r, 4);
    orv::dml_getters_compare_whole_records = whole_records;
    const bool ok = validate(false);
    orv::dml_getters_compare_whole_records = false;
    return outcome(ok);
  }
};

TEST_F(Dcn20GetterCacheTest, random_states_validate_to_the_same_results_with_fewer_recalculations) {
  int before = 0, after = 0, validated = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    recalculations = 0;
    const Outcome want = run_state(seed, true);
    before += recalculations;
    recalculations = 0;
    const Outcome got = run_state(seed, false);
    after += recalculations;
    ASSERT_EQ(got.ok, want.ok);
    if (!want.ok) continue;
    ++validated;
    expect_same_outcome(got, want);
  }
  // Most states fit; each of them needs fewer recalculations now.
  EXPECT_GT(validated, 30);
  EXPECT_LT(after, before);
  printf("recalculations in %d validated states: %d with the whole-record test, %d now\n", validated, before, after);
}

}  // namespace dcn20bw
