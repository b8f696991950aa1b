// Link-encoder assignment of a validation state: the free list of a new
// state, the two passes over the streams (fixed links first, then flexible
// links in stream order), the streams that use no DIG encoder, unassigning,
// rebuilding a state, and the look-ups by engine, by link and of the next
// free encoder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace dclinkenc {
namespace {

using namespace orv;

constexpr engine_id kNone = ENGINE_ID_UNKNOWN;
constexpr u32 kAllSignals = SIGNAL_TYPE_DVI_SINGLE_LINK | SIGNAL_TYPE_DVI_DUAL_LINK | SIGNAL_TYPE_HDMI_TYPE_A |
                            SIGNAL_TYPE_DISPLAY_PORT | SIGNAL_TYPE_DISPLAY_PORT_MST | SIGNAL_TYPE_EDP;

int g_unassign_calls = 0;
void counted_unassign(dc_state* state, dc_stream_state* stream) {
  g_unassign_calls++;
  link_enc_cfg_link_enc_unassign(state, stream);
}
constexpr resource_funcs kPoolFuncs = {.link_enc_unassign = counted_unassign};

// One stream of a case: its link (index into the fixture's links), signal
// and the DP rate decided for it.
struct S {
  int link;
  signal_type signal = SIGNAL_TYPE_DISPLAY_PORT;
  dc_link_rate rate = LINK_RATE_HIGH2;
};

class DcLinkEncTest : public dctest::DcMachineTest {
 protected:
  dc_context ctx{};
  std::unique_ptr<dc> core = std::make_unique<dc>();
  resource_pool pool{};
  resource_caps caps{};
  link_encoder encs[MAX_DIG_LINK_ENCODERS] = {};
  dc_link links[6] = {};
  dc_stream_state streams[MAX_STREAMS] = {};
  std::unique_ptr<dc_state> state = std::make_unique<dc_state>();

  void SetUp() override {
    DcMachineTest::SetUp();
    g_unassign_calls = 0;
    ctx.dc = core.get();
    core->ctx = &ctx;
    core->res_pool = &pool;
    pool.res_cap = &caps;
    pool.funcs = &kPoolFuncs;
    caps.num_dig_link_enc = 4;
    for (u32 i = 0; i < MAX_DIG_LINK_ENCODERS; ++i) {
      encs[i].preferred_engine = engine_id(i);
      encs[i].output_signals = kAllSignals;
      if (i < 4) pool.link_encoders[i] = &encs[i];
    }
    for (u32 i = 0; i < 6; ++i) {
      links[i].link_id = dal_graphics_object_id_init(19, i + 1, OBJECT_TYPE_CONNECTOR);
      links[i].ep_type = DISPLAY_ENDPOINT_PHY;
      links[i].eng_id = engine_id(i);  // fixed links use their own engine
      links[i].verified_link_cap = {.lane_count = LANE_COUNT_FOUR, .link_rate = LINK_RATE_HIGH2};
    }
  }

  // Puts the streams into the state (in this order) and assigns them.
  void assign(const std::vector<S>& ss, dc_state* st = nullptr) {
    st = st ? st : state.get();
    st->stream_count = u8(ss.size());
    std::vector<dc_stream_state*> list;
    for (size_t i = 0; i < ss.size(); ++i) {
      dc_stream_state& s = streams[i];
      s.ctx = &ctx;
      s.link = &links[ss[i].link];
      s.signal = ss[i].signal;
      s.link->verified_link_cap.link_rate = ss[i].rate;
      st->streams[i] = &s;
      list.push_back(&s);
    }
    run([&] { link_enc_cfg_link_encs_assign(core.get(), st, list.data(), u8(list.size())); });
  }
  void init(dc_state* st = nullptr) {
    run([&] { link_enc_cfg_init(core.get(), st ? st : state.get()); });
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }

  // The engine recorded for stream slot i, kNone when its entry is invalid.
  engine_id recorded(u32 i, const dc_state* st = nullptr) const {
    const link_enc_assignment& e = (st ? st : state.get())->res_ctx.link_enc_assignments[i];
    return e.valid ? e.eng_id : kNone;
  }
  std::vector<engine_id> avail(const dc_state* st = nullptr) const {
    const engine_id* a = (st ? st : state.get())->res_ctx.link_enc_avail;
    return std::vector<engine_id>(a, a + MAX_DIG_LINK_ENCODERS);
  }
};

TEST_F(DcLinkEncTest, DcLinkEnc_init_frees_the_pool_encoders_below_the_count) {
  struct {
    const char* name;
    u32 count;
    std::vector<int> present;
    std::vector<engine_id> want;
  } cases[] = {
      {"four_of_four", 4, {0, 1, 2, 3}, {ENGINE_ID_DIGA, ENGINE_ID_DIGB, ENGINE_ID_DIGC, ENGINE_ID_DIGD, kNone, kNone, kNone}},
      {"gaps_are_taken", 4, {0, 2, 3, 5}, {ENGINE_ID_DIGA, kNone, ENGINE_ID_DIGC, ENGINE_ID_DIGD, kNone, kNone, kNone}},
      {"count_cuts", 2, {0, 1, 2, 3}, {ENGINE_ID_DIGA, ENGINE_ID_DIGB, kNone, kNone, kNone, kNone, kNone}},
      {"count_past_the_table", 40, {0, 6},
       {ENGINE_ID_DIGA, kNone, kNone, kNone, kNone, kNone, ENGINE_ID_DIGG}},
  };
  for (const auto& c : cases) {
    caps.num_dig_link_enc = c.count;
    for (auto& e : pool.link_encoders) e = nullptr;
    for (int i : c.present) pool.link_encoders[i] = &encs[i];
    for (auto& a : state->res_ctx.link_enc_avail) a = engine_id(5);
    init();
    EXPECT_EQ(avail(), c.want) << c.name;
  }
}

TEST_F(DcLinkEncTest, DcLinkEnc_assignment_passes) {
  struct {
    const char* name;
    std::vector<int> flexible;  // links marked flexible
    std::vector<int> pool_encs;  // pool encoders present (count 4)
    std::vector<S> streams;
    std::vector<engine_id> want;  // per stream
    u32 masks = kAllSignals;      // output signals of every encoder
  } cases[] = {
      {"fixed_links_keep_their_engines", {}, {0, 1, 2, 3}, {{2}, {0}}, {ENGINE_ID_DIGC, ENGINE_ID_DIGA}},
      {"flexible_links_take_free_engines_in_order", {4, 5}, {0, 1, 2, 3}, {{4}, {5}},
       {ENGINE_ID_DIGA, ENGINE_ID_DIGB}},
      {"two_flexible_one_free", {4, 5}, {0}, {{5}, {4}}, {ENGINE_ID_DIGA, kNone}},
      {"fixed_served_first", {4}, {0, 1, 2, 3}, {{4}, {0}}, {ENGINE_ID_DIGB, ENGINE_ID_DIGA}},
      {"fixed_first_even_when_it_takes_the_last", {4}, {1}, {{4}, {1}}, {kNone, ENGINE_ID_DIGB}},
      {"hdmi_without_hdmi_encoders_uses_none", {4}, {0, 1, 2, 3},
       {{4, SIGNAL_TYPE_HDMI_TYPE_A}, {1, SIGNAL_TYPE_DVI_SINGLE_LINK}, {0, SIGNAL_TYPE_HDMI_TYPE_A}},
       {kNone, ENGINE_ID_DIGB, kNone}, kAllSignals & ~u32(SIGNAL_TYPE_HDMI_TYPE_A)},
      {"dp_rates_outside_8b10b_use_none", {}, {0, 1, 2, 3},
       {{0, SIGNAL_TYPE_DISPLAY_PORT, dc_link_rate(5)},
        {1, SIGNAL_TYPE_DISPLAY_PORT, LINK_RATE_LOW},
        {2, SIGNAL_TYPE_EDP, LINK_RATE_HIGH3},
        {3, SIGNAL_TYPE_DISPLAY_PORT_MST, dc_link_rate(31)}},
       {kNone, ENGINE_ID_DIGB, ENGINE_ID_DIGC, kNone}},
  };
  for (const auto& c : cases) {
    for (auto& l : links) l.is_dig_mapping_flexible = false;
    for (int i : c.flexible) links[i].is_dig_mapping_flexible = true;
    for (auto& e : pool.link_encoders) e = nullptr;
    for (int i : c.pool_encs) pool.link_encoders[i] = &encs[i];
    for (auto& s : streams) s.link_enc = nullptr;
    for (auto& e : encs) e.output_signals = c.masks;
    *state = dc_state{};
    init();
    g_unassign_calls = 0;
    assign(c.streams);
    EXPECT_EQ(g_unassign_calls, int(c.streams.size())) << c.name;
    std::vector<engine_id> expected_avail(MAX_DIG_LINK_ENCODERS, kNone);
    for (int i : c.pool_encs) expected_avail[i] = engine_id(i);
    for (size_t i = 0; i < c.streams.size(); ++i) {
      EXPECT_EQ(recorded(u32(i)), c.want[i]) << c.name << " stream " << i;
      const engine_id want = c.want[i];
      EXPECT_EQ(streams[i].link_enc, want == kNone ? nullptr : pool.link_encoders[want]) << c.name << " stream " << i;
      if (want != kNone) {
        expected_avail[want] = kNone;
        const link_enc_assignment& e = state->res_ctx.link_enc_assignments[i];
        EXPECT_EQ(e.ep_id.link_id.enum_id, streams[i].link->link_id.enum_id) << c.name;
        EXPECT_EQ(e.ep_id.ep_type, DISPLAY_ENDPOINT_PHY) << c.name;
      }
    }
    EXPECT_EQ(avail(), expected_avail) << c.name;
  }
}

TEST_F(DcLinkEncTest, DcLinkEnc_reassigning_releases_first) {
  links[4].is_dig_mapping_flexible = links[5].is_dig_mapping_flexible = true;
  init();
  assign({{4}, {1}, {5}});
  ASSERT_EQ(recorded(0), ENGINE_ID_DIGA);
  ASSERT_EQ(recorded(1), ENGINE_ID_DIGB);
  ASSERT_EQ(recorded(2), ENGINE_ID_DIGC);
  const std::vector<engine_id> taken = avail();

  // The same streams again on the same state: each releases its engine
  // before the passes, so nothing leaks and the result is the same.
  assign({{4}, {1}, {5}});
  EXPECT_EQ(recorded(0), ENGINE_ID_DIGA);
  EXPECT_EQ(recorded(1), ENGINE_ID_DIGB);
  EXPECT_EQ(recorded(2), ENGINE_ID_DIGC);
  EXPECT_EQ(avail(), taken);

  // A new state for the same streams in another order: its own free list,
  // the first flexible stream in the new order first.
  auto next = std::make_unique<dc_state>();
  init(next.get());
  assign({{5}, {4}, {1}}, next.get());
  EXPECT_EQ(recorded(0, next.get()), ENGINE_ID_DIGA);
  EXPECT_EQ(recorded(1, next.get()), ENGINE_ID_DIGC);
  EXPECT_EQ(recorded(2, next.get()), ENGINE_ID_DIGB);
  EXPECT_EQ(avail(next.get()), (std::vector<engine_id>{kNone, kNone, kNone, ENGINE_ID_DIGD, kNone, kNone, kNone}));
}

TEST_F(DcLinkEncTest, DcLinkEnc_unassign_gives_the_engine_back) {
  links[4].is_dig_mapping_flexible = true;
  init();
  assign({{4}, {0}});
  ASSERT_EQ(recorded(0), ENGINE_ID_DIGB);

  run([&] { link_enc_cfg_link_enc_unassign(state.get(), &streams[0]); });
  EXPECT_EQ(recorded(0), kNone);
  EXPECT_EQ(recorded(1), ENGINE_ID_DIGA);
  EXPECT_EQ(streams[0].link_enc, nullptr);
  EXPECT_EQ(avail()[ENGINE_ID_DIGB], ENGINE_ID_DIGB);
  EXPECT_EQ(avail()[ENGINE_ID_DIGA], kNone);

  // A stream without an encoder has nothing to give back.
  const std::vector<engine_id> before = avail();
  run([&] { link_enc_cfg_link_enc_unassign(state.get(), &streams[0]); });
  EXPECT_EQ(avail(), before);

  // A stream that is not in the state records nothing, and says so.
  dc_stream_state stranger{};
  stranger.ctx = &ctx;
  stranger.link = &links[2];
  stranger.signal = SIGNAL_TYPE_DISPLAY_PORT;
  stranger.link_enc = &encs[2];
  state->streams[2] = &stranger;  // a stale slot past the stream count
  const std::string board = on_board([&] { link_enc_cfg_link_enc_unassign(state.get(), &stranger); });
  EXPECT_NE(board.find("update_link_enc_assignment: Stream not found in dc_state.\n"), std::string::npos);
  EXPECT_EQ(avail(), before);
  EXPECT_EQ(stranger.link_enc, &encs[2]);
}

TEST_F(DcLinkEncTest, DcLinkEnc_lookups_by_engine_and_link) {
  links[4].is_dig_mapping_flexible = true;
  init();
  assign({{4}, {2}});  // flexible on DIG A, fixed on DIG C

  EXPECT_EQ(link_enc_cfg_get_link_using_link_enc(state.get(), ENGINE_ID_DIGA), &links[4]);
  EXPECT_EQ(link_enc_cfg_get_link_using_link_enc(state.get(), ENGINE_ID_DIGC), &links[2]);
  std::string board = on_board([&] {
    EXPECT_EQ(link_enc_cfg_get_link_using_link_enc(state.get(), ENGINE_ID_DIGB), nullptr);
  });
  EXPECT_NE(board.find("get_stream_using_link_enc: No stream using DIG(1).\n"), std::string::npos) << board;
  EXPECT_NE(board.find("link_enc_cfg_get_link_using_link_enc: No link using DIG(1).\n"), std::string::npos);

  EXPECT_TRUE(link_enc_cfg_is_transmitter_mappable(state.get(), &encs[0]));
  EXPECT_FALSE(link_enc_cfg_is_transmitter_mappable(state.get(), &encs[2]));
  run([&] { EXPECT_FALSE(link_enc_cfg_is_transmitter_mappable(state.get(), &encs[3])); });

  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &links[4]), &encs[0]);
  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &links[2]), &encs[2]);
  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &links[3]), nullptr);
  // The endpoint is link id and type together.
  dc_link twin = links[4];
  twin.ep_type = display_endpoint_type(1);
  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &twin), nullptr);
  twin = links[4];
  twin.link_id.type = OBJECT_TYPE_ENCODER;
  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &twin), nullptr);

  // Entries past the state's stream count are not looked at.
  state->stream_count = 1;
  run([&] { EXPECT_EQ(link_enc_cfg_get_link_using_link_enc(state.get(), ENGINE_ID_DIGC), nullptr); });
  EXPECT_EQ(link_enc_cfg_get_link_enc_used_by_link(state.get(), &links[2]), nullptr);
}

TEST_F(DcLinkEncTest, DcLinkEnc_only_encoders_below_the_count_serve) {
  // Two DIG encoders in the pool's count; a third encoder sits past it.
  caps.num_dig_link_enc = 2;
  pool.link_encoders[2] = &encs[2];
  encs[0].output_signals = encs[1].output_signals = SIGNAL_TYPE_DISPLAY_PORT;
  encs[2].output_signals = kAllSignals;
  links[4].is_dig_mapping_flexible = true;
  init();
  // A free entry past the count (left by an earlier release) is not taken.
  state->res_ctx.link_enc_avail[2] = ENGINE_ID_DIGC;
  assign({{0}, {1}, {4}, {3, SIGNAL_TYPE_HDMI_TYPE_A}});
  EXPECT_EQ(recorded(0), ENGINE_ID_DIGA);
  EXPECT_EQ(recorded(1), ENGINE_ID_DIGB);
  EXPECT_EQ(recorded(2), kNone);
  EXPECT_EQ(streams[2].link_enc, nullptr);
  // Only the encoder past the count carries HDMI: no DIG for that stream.
  EXPECT_EQ(recorded(3), kNone);
  EXPECT_EQ(state->res_ctx.link_enc_avail[3], kNone);
}

TEST_F(DcLinkEncTest, DcLinkEnc_pool_without_an_unassign_slot) {
  constexpr resource_funcs kBare = {};
  pool.funcs = &kBare;
  links[4].is_dig_mapping_flexible = true;
  init();
  assign({{4}, {0}});
  assign({{4}, {0}});  // released directly, so the same engines again
  EXPECT_EQ(g_unassign_calls, 0);
  EXPECT_EQ(recorded(0), ENGINE_ID_DIGB);
  EXPECT_EQ(recorded(1), ENGINE_ID_DIGA);
  EXPECT_EQ(avail(), (std::vector<engine_id>{kNone, kNone, ENGINE_ID_DIGC, ENGINE_ID_DIGD, kNone, kNone, kNone}));
}

TEST_F(DcLinkEncTest, DcLinkEnc_next_free_encoder) {
  init();
  EXPECT_EQ(link_enc_cfg_get_next_avail_link_enc(core.get(), state.get()), &encs[0]);
  assign({{0}, {1}});
  EXPECT_EQ(link_enc_cfg_get_next_avail_link_enc(core.get(), state.get()), &encs[2]);
  assign({{0}, {1}, {2}, {3}});
  EXPECT_EQ(link_enc_cfg_get_next_avail_link_enc(core.get(), state.get()), nullptr);
  // Free entries at or past the pool's count are not offered.
  caps.num_dig_link_enc = 3;
  state->res_ctx.link_enc_avail[3] = ENGINE_ID_DIGD;
  EXPECT_EQ(link_enc_cfg_get_next_avail_link_enc(core.get(), state.get()), nullptr);
  state->res_ctx.link_enc_avail[2] = ENGINE_ID_DIGC;
  EXPECT_EQ(link_enc_cfg_get_next_avail_link_enc(core.get(), state.get()), &encs[2]);
}

}  // namespace
}  // namespace dclinkenc
