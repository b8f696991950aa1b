// The mode library's getters pass over the results a validation writes back
// into its pipe records: full DCN 2.0 validations of random states give the
// same clocks, watermarks, deadline parameters and register images as with
// the getters' earlier test (any changed byte recalculates), with fewer
// recalculations.
#include <cstdint>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20bw {

namespace {

struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

// What a full validation leaves for the hardware.
struct Outcome {
  bool ok = false;
  orv::dcn_bw_output bw{};
  struct Pipe {
    bool used;
    orv::dml_rq_regs rq;
    orv::dml_dlg_regs dlg;
    orv::dml_ttu_regs ttu;
    orv::dml_pipe_dest_params dest;
    int dppclk_khz;
  } pipes[6];
};

int recalculations = 0;
void (*real_recalculate)(orv::display_mode_lib*) = nullptr;
void counting_recalculate(orv::display_mode_lib* lib) {
  ++recalculations;
  real_recalculate(lib);
}

}  // namespace

class Dcn20GetterCacheTest : public Dcn20BwTest {
 public:
  // Builds the state of `seed` (1 to 4 streams of mixed modes, most with a
  // full-screen plane, some scaled) and validates it in full.
  Outcome run_state(uint32_t seed, bool whole_records) {
    fresh_state();
    real_recalculate = state->bw_ctx.dml.funcs.recalculate;
    state->bw_ctx.dml.funcs.recalculate = counting_recalculate;
    Rng r{seed * 2654435761u + 1};
    const uint32_t streams = 1 + r.below(4);
    for (uint32_t i = 0; i < streams; ++i) {
      orv::dc_stream_state* s = nullptr;
      uint32_t w = 1920, h = 1080;
      switch (r.below(4)) {
        case 0: s = stream_1080p60(); break;
        case 1: s = stream_2160p60(); w = 3840; h = 2160; break;
        case 2: s = make_stream(2560, 1440, 2720, 1481, 2415000); w = 2560; h = 1440; break;
        default: s = make_stream(1280, 720, 1650, 750, 742500); w = 1280; h = 720; break;
      }
      orv::dc_plane_state* plane = nullptr;
      if (r.below(5) != 0) {
        // Some planes are smaller than the stream and scaled up.
        const bool scaled = r.below(3) == 0;
        plane = make_plane(scaled ? w * 3 / 4 : w, scaled ? h * 3 / 4 : h);
        plane->dst_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
        plane->clip_rect = plane->dst_rect;
      }
      put(static_cast<int>(i), s, plane);
    }
    orv::dml_getters_compare_whole_records = whole_records;
    Outcome o;
    std::memset(&o, 0, sizeof o);
    o.ok = validate(false);
    orv::dml_getters_compare_whole_records = false;
    o.bw = state->bw_ctx.bw.dcn;
    for (int i = 0; i < 6; ++i) {
      const orv::pipe_ctx& p = pipe(i);
      o.pipes[i] = {p.stream != nullptr, p.rq_regs, p.dlg_regs, p.ttu_regs, p.pipe_dlg_param,
                    p.plane_res.bw.dppclk_khz};
    }
    return o;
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
    EXPECT_EQ(0, std::memcmp(&got.bw, &want.bw, sizeof got.bw));
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got.pipes[i].used, want.pipes[i].used);
      EXPECT_EQ(got.pipes[i].dppclk_khz, want.pipes[i].dppclk_khz);
      EXPECT_EQ(0, std::memcmp(&got.pipes[i].rq, &want.pipes[i].rq, sizeof got.pipes[i].rq));
      EXPECT_EQ(0, std::memcmp(&got.pipes[i].dlg, &want.pipes[i].dlg, sizeof got.pipes[i].dlg));
      EXPECT_EQ(0, std::memcmp(&got.pipes[i].ttu, &want.pipes[i].ttu, sizeof got.pipes[i].ttu));
      EXPECT_EQ(0, std::memcmp(&got.pipes[i].dest, &want.pipes[i].dest, sizeof got.pipes[i].dest));
    }
  }
  // Most states fit; each of them needs fewer recalculations now.
  EXPECT_GT(validated, 30);
  EXPECT_LT(after, before);
  printf("recalculations in %d validated states: %d with the whole-record test, %d now\n", validated, before, after);
}

}  // namespace dcn20bw
