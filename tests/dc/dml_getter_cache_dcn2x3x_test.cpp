// The mode library's getters on the DCN 2.1, 3.0 and 3.1 pools: full
// validations of random states with each generation's own calculation give
// the same clocks, watermarks, deadline parameters and register images
// whether the getters pass over the results written back (and, on DCN 3.x,
// the clocks written back) or recalculate whenever any byte of the pipe
// records changed, with no more recalculations.
#include <cstdint>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "tests/dc/dcn2x3x_bw_rig.h"

namespace dmlcache {

namespace {

using dcn20bw::counting_recalculate;
using dcn20bw::Outcome;
using dcn20bw::real_recalculate;
using dcn20bw::recalculations;
using dcn20bw::Rng;
using dcn2x3xbw::Gen;
using dcn2x3xbw::GenCase;

}  // namespace

class DmlGetterCacheTest : public dcn2x3xbw::Dcn2x3xBwTest {
 public:
  void TearDown() override {
    orv::dml_getters_compare_whole_records = false;
    Dcn2x3xBwTest::TearDown();
  }

  // Builds the state of `seed` (1 to the pool's pipe count of streams of
  // mixed modes, most with a full-screen plane, some scaled) and validates
  // it in full.
  Outcome run_state(uint32_t seed, bool whole_records) {
    fresh_state();
    real_recalculate = state->bw_ctx.dml.funcs.recalculate;
    state->bw_ctx.dml.funcs.recalculate = counting_recalculate;
    Rng r{seed * 2654435761u + 7};
    put_random_streams(r, static_cast<uint32_t>(GetParam().pipes));
    orv::dml_getters_compare_whole_records = whole_records;
    bool ok = false;
    on_board([&] { ok = funcs.validate_bandwidth(dc.get(), state.get(), false); });
    orv::dml_getters_compare_whole_records = false;
    return outcome(ok);
  }
};

TEST_P(DmlGetterCacheTest, random_states_validate_to_the_same_results_with_no_more_recalculations) {
  int before = 0, after = 0, validated = 0, multi_pipe = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    recalculations = 0;
    const Outcome want = run_state(seed, true);
    const int want_recalcs = recalculations;
    recalculations = 0;
    const Outcome got = run_state(seed, false);
    ASSERT_EQ(got.ok, want.ok);
    EXPECT_LE(recalculations, want_recalcs);
    before += want_recalcs;
    after += recalculations;
    if (!want.ok) continue;
    ++validated;
    const int used = dcn20bw::expect_same_outcome(got, want);
    multi_pipe += used > 1;
  }
  // Most states fit, many on several pipes, so that the clocks and results
  // written back between pipes are exercised.
  EXPECT_GT(validated, 20);
  EXPECT_GT(multi_pipe, 10);
  // On DCN 3.x the clocks written back between pipes no longer recalculate.
  if (GetParam().gen != Gen::dcn21) EXPECT_LT(after, before);
  printf("%s: recalculations in %d validated states: %d with the whole-record test, %d now\n", GetParam().name,
         validated, before, after);
}

INSTANTIATE_TEST_SUITE_P(Generations, DmlGetterCacheTest, ::testing::ValuesIn(dcn2x3xbw::kGens),
                         dcn2x3xbw::gen_test_name);

}  // namespace dmlcache
