// Bridges on the helper test driver: attach and detach, the chain walks in
// their orders, bus-format negotiation and the bridges' part in the helper
// check and commit.
#include "include/drm/drm_bridge.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/kernel/workqueue.h"
#include "tests/atomic/helper_fixture.h"

namespace helpertest {
namespace {

// Three fake bridges on one encoder log each callback as its name plus the bridge's id, such as
// "attach0", and answer with what the test stored in them. The log is the hook_log that hlog
// points to, shared with the display's own hooks, so one list shows how bridge, encoder, CRTC and
// plane steps interleave. up builds the display and usually the chain 0, 1, 2, with 2 nearest the
// connector. Tests then change a bridge's answers, run a walk or a commit through set, and compare
// the list from take, which also empties it. Answers must be set after up, since up resets them.
struct test_bridge {
  drm_bridge base;
  int id;
  drm_mode_status valid = MODE_OK;
  bool fixup_ok = true;
  int check_ret = 0;
  int attach_ret = 0;
  // Bus formats: the last bridge's outputs; each bridge's inputs for an output.
  std::vector<u32> outputs;
  // Pairs of an output format and the inputs offered for it. No pairs at all passes the output
  // through as input; a pair with an empty list, or an output not listed, refuses that output.
  std::vector<std::pair<u32, std::vector<u32>>> inputs;
};

// Valid only for bridges that are the base of a test_bridge, which holds for every bridge these
// tests add.
test_bridge* tb(drm_bridge* b) { return container_of(b, test_bridge, base); }
void note(const char* what, drm_bridge* b) { hlog->add(what, static_cast<unsigned int>(tb(b)->id)); }

// The caller takes over the array and frees it with kfree, hence kmalloc and not a pointer into
// the vector. An empty vector gives null with a count of 0, which reads as no format.
u32* copy_fmts(const std::vector<u32>& v, unsigned int* n) {
  *n = static_cast<unsigned int>(v.size());
  if (v.empty()) return nullptr;
  auto* a = static_cast<u32*>(kmalloc(v.size() * sizeof(u32), GFP_KERNEL));
  for (size_t i = 0; i < v.size(); i++) a[i] = v[i];
  return a;
}

constexpr drm_bridge_funcs kPlainFuncs = {
    .attach = [](drm_bridge* b, u32) { note("attach", b); return tb(b)->attach_ret; },
    .detach = [](drm_bridge* b) { note("detach", b); },
    .mode_valid = [](drm_bridge* b, const drm_display_info*, const drm_display_mode*) {
      // Logged before the answer is returned, so a refusing bridge still appears in the list.
      // Tests use that to see where a walk stopped.
      note("valid", b);
      return tb(b)->valid;
    },
    .mode_fixup = [](drm_bridge* b, const drm_display_mode*, drm_display_mode*) {
      note("fixup", b);
      return tb(b)->fixup_ok;
    },
    .disable = [](drm_bridge* b) { note("disable", b); },
    .post_disable = [](drm_bridge* b) { note("post_disable", b); },
    .mode_set = [](drm_bridge* b, const drm_display_mode*, const drm_display_mode*) { note("mode_set", b); },
    .pre_enable = [](drm_bridge* b) { note("pre_enable", b); },
    .enable = [](drm_bridge* b) { note("enable", b); },
};

// Atomic bridges with states and format negotiation.
constexpr drm_bridge_funcs kAtomicFuncs = {
    .mode_valid = kPlainFuncs.mode_valid,
    .mode_set = kPlainFuncs.mode_set,
    .atomic_pre_enable = [](drm_bridge* b, drm_bridge_state* s) { if (s) note("a_pre_enable", b); },
    .atomic_enable = [](drm_bridge* b, drm_bridge_state* s) { if (s) note("a_enable", b); },
    .atomic_disable = [](drm_bridge* b, drm_bridge_state* s) { if (s) note("a_disable", b); },
    .atomic_post_disable = [](drm_bridge* b, drm_bridge_state* s) { if (s) note("a_post_disable", b); },
    .atomic_duplicate_state = drm_atomic_helper_bridge_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_bridge_destroy_state,
    .atomic_get_output_bus_fmts = [](drm_bridge* b, drm_bridge_state*, drm_crtc_state*, drm_connector_state*,
                                     unsigned int* n) {
      // By default a bridge takes any format.
      if (tb(b)->outputs.empty()) return copy_fmts({MEDIA_BUS_FMT_FIXED}, n);
      return copy_fmts(tb(b)->outputs, n);
    },
    .atomic_get_input_bus_fmts = [](drm_bridge* b, drm_bridge_state*, drm_crtc_state*, drm_connector_state*,
                                    u32 out, unsigned int* n) -> u32* {
      // The helper offers the wanted output as the only input, so a bridge without pairs is
      // transparent to the negotiation.
      if (tb(b)->inputs.empty()) return drm_atomic_helper_bridge_propagate_bus_fmt(b, nullptr, nullptr, nullptr, out, n);
      for (auto& [o, ins] : tb(b)->inputs)
        if (o == out) return copy_fmts(ins, n);
      *n = 0;
      // Null with a count of 0 says that this output cannot be made, and the core goes on to the
      // next candidate.
      return nullptr;
    },
    .atomic_check = [](drm_bridge* b, drm_bridge_state*, drm_crtc_state*, drm_connector_state*) {
      note("check", b);
      return tb(b)->check_ret;
    },
    .atomic_reset = drm_atomic_helper_bridge_reset,
};

class BridgeTest : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  drm_modeset_acquire_ctx ctx{};
  drm_framebuffer* fb = nullptr;
  drm_display_mode mode = mode_1080p();
  // The bridges belong to the test and not to hd, so they are still there when the device's
  // cleanup detaches them.
  test_bridge bridges[3];

  void up(const drm_bridge_funcs* funcs, bool attach = true) {
    hlog = &hooks;
    make_device(&kDriver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    build_display(dev, hd, 1);
    fb = make_fb(dev, 1920, 1080);
    for (int i = 0; i < 3; i++) {
      // Some tests call up several times on one fixture, so answers left from the round before
      // must be wiped.
      bridges[i] = test_bridge{};
      bridges[i].id = i;
      bridges[i].base.funcs = funcs;
      drm_bridge_add(&bridges[i].base);
      // Each bridge is hung behind the one before it, and bridge 0, with no previous one, directly
      // behind the encoder.
      if (attach) ASSERT_EQ(drm_bridge_attach(&hd->encoder[0], &bridges[i].base, i ? &bridges[i - 1].base : nullptr, 0), 0);
    }
    // Drops the entries made during the build, so the first take holds only what the test itself
    // caused.
    hooks.calls.clear();
  }
  void down() {
    flush_workqueue(system_unbound_wq);
    drm_framebuffer_put(fb);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    // Cleaning up the encoder detaches its bridges, so they leave the global list only after the
    // device is gone.
    for (test_bridge& b : bridges) drm_bridge_remove(&b.base);
    kfree(hd);
    drm_core_exit();
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  // Without a mode and framebuffer the same path switches CRTC 0 off. The commit is skipped if
  // building the state failed, but the transaction is ended either way.
  int set(bool on) {
    drm_atomic_state* s = begin();
    int ret = light(s, hd, 0, on ? &mode : nullptr, on ? fb : nullptr);
    if (!ret) ret = drm_atomic_commit(s);
    end(s);
    return ret;
  }
  std::vector<std::string> take() { return std::exchange(hooks.calls, {}); }
};

using calls = std::vector<std::string>;

TEST_F(BridgeTest, attach_refuses_twice_and_bad_previous_and_undoes_a_failed_attach) {
  std::string board = on_board([&] {
    up(&kPlainFuncs, false);
    drm_encoder* enc = &hd->encoder[0];
    drm_bridge* b0 = &bridges[0].base;
    drm_bridge* b1 = &bridges[1].base;
    EXPECT_EQ(drm_bridge_attach(enc, b1, b0, 0), -EINVAL);  // previous not attached
    EXPECT_EQ(drm_bridge_attach(nullptr, b0, nullptr, 0), -EINVAL);
    ASSERT_EQ(drm_bridge_attach(enc, b0, nullptr, 0), 0);
    EXPECT_EQ(drm_bridge_attach(enc, b0, nullptr, 0), -EBUSY);
    EXPECT_EQ(drm_bridge_chain_get_first_bridge(enc), b0);
    EXPECT_EQ(drm_bridge_get_next_bridge(b0), nullptr);  // the chain is unchanged
    bridges[1].attach_ret = -EIO;
    EXPECT_EQ(drm_bridge_attach(enc, b1, b0, 0), -EIO);
    // A failed attach has to clear both links, or the later attach of the same bridge would be
    // refused as busy.
    EXPECT_EQ(b1->dev, nullptr);
    EXPECT_EQ(b1->encoder, nullptr);
    EXPECT_EQ(drm_bridge_chain_get_last_bridge(enc), b0);
    // Inserted after the previous bridge, not at the end.
    bridges[1].attach_ret = 0;
    // Bridge 2 goes in first and bridge 1 is then also placed behind bridge 0, so 1 pushes 2 back
    // and the chain reads 0, 1, 2.
    ASSERT_EQ(drm_bridge_attach(enc, &bridges[2].base, b0, 0), 0);
    ASSERT_EQ(drm_bridge_attach(enc, b1, b0, 0), 0);
    EXPECT_EQ(drm_bridge_get_next_bridge(b0), b1);
    EXPECT_EQ(drm_bridge_get_next_bridge(b1), &bridges[2].base);
    // The first attach1 is the one that failed with -EIO. Calls refused for a bad previous bridge,
    // a null encoder or a double attach never reach the callback and leave no entry.
    EXPECT_EQ(take(), (calls{"attach0", "attach1", "attach2", "attach1"}));
    down();
  });
  EXPECT_NE(board.find("failed to attach bridge to encoder TMDS-"), std::string::npos) << board;
  EXPECT_NE(board.find(": -5\n"), std::string::npos) << board;
}

TEST_F(BridgeTest, plain_walks_run_in_their_orders_from_the_given_bridge) {
  on_board([&] {
    up(&kPlainFuncs);
    drm_bridge* second = &bridges[1].base;
    // Each walk starts at bridge 1, so bridge 0 must not appear in either direction. disable and
    // pre_enable run from the chain's end back to the given bridge, post_disable and enable from
    // the given bridge to the end.
    struct Case {
      const char* name;
      void (*walk)(drm_bridge*);
      calls want;
    } cases[] = {
        {"disable", drm_bridge_chain_disable, {"disable2", "disable1"}},
        {"post_disable", drm_bridge_chain_post_disable, {"post_disable1", "post_disable2"}},
        {"pre_enable", drm_bridge_chain_pre_enable, {"pre_enable2", "pre_enable1"}},
        {"enable", drm_bridge_chain_enable, {"enable1", "enable2"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      c.walk(second);
      EXPECT_EQ(take(), c.want);
      c.walk(nullptr);  // no bridge: nothing
      EXPECT_EQ(take(), calls{});
    }
    drm_bridge_chain_mode_set(&bridges[0].base, &mode, &mode);
    EXPECT_EQ(take(), (calls{"mode_set0", "mode_set1", "mode_set2"}));

    // Validation walks forward and stops at the first refusal.
    EXPECT_EQ(drm_bridge_chain_mode_valid(nullptr, nullptr, &mode), MODE_OK);
    EXPECT_EQ(drm_bridge_chain_mode_valid(&bridges[0].base, nullptr, &mode), MODE_OK);
    EXPECT_EQ(take(), (calls{"valid0", "valid1", "valid2"}));
    // Bridge 1 refuses, so bridge 2 is no longer asked and its entry is missing.
    bridges[1].valid = MODE_CLOCK_HIGH;
    EXPECT_EQ(drm_bridge_chain_mode_valid(&bridges[0].base, nullptr, &mode), MODE_CLOCK_HIGH);
    EXPECT_EQ(take(), (calls{"valid0", "valid1"}));
    drm_display_mode adjusted = mode;
    EXPECT_TRUE(drm_bridge_chain_mode_fixup(&bridges[0].base, &mode, &adjusted));
    EXPECT_EQ(take(), (calls{"fixup0", "fixup1", "fixup2"}));
    bridges[0].fixup_ok = false;
    EXPECT_FALSE(drm_bridge_chain_mode_fixup(&bridges[0].base, &mode, &adjusted));
    EXPECT_EQ(take(), (calls{"fixup0"}));
    down();
  });
}

TEST_F(BridgeTest, helper_commit_walks_the_chain_around_the_encoder) {
  on_board([&] {
    up(&kAtomicFuncs);
    ASSERT_EQ(set(true), 0);
    // Modes are validated from the encoder outwards, but checks run from the last bridge back, as
    // bus formats are settled from the connector's side. When lighting up, pre_enable comes before
    // the encoder's enable and enable after it, in opposite directions.
    const calls on = {"valid0", "valid1", "valid2", "check2", "check1", "check0", "crtc_mode_set_nofb0", "encoder_mode_set0",
                      "mode_set0", "mode_set1", "mode_set2", "crtc_begin0", "plane_update0", "crtc_flush0",
                      "crtc_enable0", "a_pre_enable2", "a_pre_enable1", "a_pre_enable0", "encoder_enable0",
                      "a_enable0", "a_enable1", "a_enable2"};
    EXPECT_EQ(take(), on);
    ASSERT_EQ(set(false), 0);
    // The mirror image of switching on: the bridges stop before the encoder and finish after it.
    // There are no valid or check entries, because a connector without a CRTC has no chain to
    // check.
    const calls off = {"a_disable2", "a_disable1", "a_disable0", "encoder_disable0", "a_post_disable0",
                       "a_post_disable1", "a_post_disable2", "crtc_disable0", "crtc_begin0", "plane_disable0",
                       "crtc_flush0"};
    EXPECT_EQ(take(), off);
    down();
  });
}

TEST_F(BridgeTest, helper_check_refuses_what_a_bridge_refuses_and_changes_nothing) {
  for (int which = 0; which < 3; which++) {
    SCOPED_TRACE(which);
    std::string board = on_board([&] {
      up(&kAtomicFuncs);
      if (which == 0) bridges[1].valid = MODE_BAD;
      if (which == 1) bridges[0].check_ret = -ERANGE;
      // The only output of bridge 2 has an empty input list, so no format chain can be found and
      // the check ends in -ENOTSUPP.
      if (which == 2) bridges[2].outputs = {0x100a}, bridges[2].inputs = {{0x100a, {}}};  // nothing accepted
      console_set_level(8);
      drm_debug_mask = DRM_UT_ATOMIC;
      const int want[] = {-EINVAL, -ERANGE, -ENOTSUPP};
      EXPECT_EQ(set(true), want[which]);
      drm_debug_mask = 0;
      EXPECT_FALSE(hd->crtc[0].state->active);
      down();
    });
    // The last two lines are the same because the format search is part of the bridges' atomic
    // check.
    const char* line[] = {"[BRIDGE] mode_valid() failed\n", "Bridge atomic check failed\n",
                          "Bridge atomic check failed\n"};
    EXPECT_NE(board.find(line[which]), std::string::npos) << board;
  }
}

TEST_F(BridgeTest, bus_formats_fall_back_to_the_next_output_format_and_flags_follow_the_connector) {
  on_board([&] {
    up(&kAtomicFuncs);
    // The search starts at bridge 2 with A, which needs X from bridge 1. Bridge 1 has nothing for
    // X, so the search returns to B, which needs Y; bridge 1 makes Y from Z and bridge 0 makes Z
    // from W.
    constexpr u32 A = 0x100a, B = 0x1008, X = 0x2001, Y = 0x2002, Z = 0x2003, W = 0x2004;
    bridges[2].outputs = {A, B};
    bridges[2].inputs = {{A, {X}}, {B, {Y}}};
    bridges[1].inputs = {{X, {}}, {Y, {Z}}};  // refuses X
    bridges[0].inputs = {{Z, {W}}};
    hd->connector[0].display_info.bus_flags = 0x4;
    drm_atomic_state* s = begin();
    ASSERT_EQ(light(s, hd, 0, &mode, fb), 0);
    // Formats are chosen during the check, so no commit is needed. The new bridge states belong to
    // the transaction and must be read before end.
    ASSERT_EQ(drm_atomic_check_only(s), 0);
    struct {
      // Indexed by bridge. The output of each one is the input of the next: W to Z, Z to Y, Y to
      // B.
      u32 in, out;
    } want[] = {{W, Z}, {Z, Y}, {Y, B}};
    for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(i);
      const drm_bridge_state* bs = drm_atomic_get_new_bridge_state(s, &bridges[i].base);
      ASSERT_NE(bs, nullptr);
      EXPECT_EQ(bs->bridge, &bridges[i].base);
      EXPECT_EQ(bs->input_bus_cfg.format, want[i].in);
      EXPECT_EQ(bs->output_bus_cfg.format, want[i].out);
      EXPECT_EQ(bs->input_bus_cfg.flags, 0x4u);
      EXPECT_EQ(bs->output_bus_cfg.flags, 0x4u);
    }
    end(s);
    down();
  });
}

TEST_F(BridgeTest, bus_formats_without_format_slots_are_fixed_up_to_the_connectors_first_format) {
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed);
    on_board([&] {
      // The bridges keep a pointer to this table, so it has to live until down has detached them;
      // both happen inside this lambda.
      drm_bridge_funcs funcs = kAtomicFuncs;
      funcs.atomic_get_output_bus_fmts = nullptr;
      funcs.atomic_get_input_bus_fmts = nullptr;
      up(&funcs);
      static constexpr u32 kFmts[] = {0x100a, 0x1008};
      if (listed) ASSERT_EQ(drm_display_info_set_bus_formats(&hd->connector[0].display_info, kFmts, 2), 0);
      drm_atomic_state* s = begin();
      ASSERT_EQ(light(s, hd, 0, &mode, fb), 0);
      ASSERT_EQ(drm_atomic_check_only(s), 0);
      for (int i = 0; i < 3; i++) {
        const drm_bridge_state* bs = drm_atomic_get_new_bridge_state(s, &bridges[i].base);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(bs->input_bus_cfg.format, MEDIA_BUS_FMT_FIXED);
        // Only the bridge next to the connector can learn a real format. It takes the first listed
        // one, 0x100a, and falls back to the fixed format when the connector lists none.
        EXPECT_EQ(bs->output_bus_cfg.format, i == 2 && listed ? 0x100au : MEDIA_BUS_FMT_FIXED);
      }
      end(s);
      down();
    });
  }
}

TEST_F(BridgeTest, hot_plug_enable_twice_warns_and_keeps_the_first_callback) {
  // The callbacks are plain function pointers and cannot capture, so what they saw is kept in
  // static storage and cleared by hand.
  static int seen[2];
  std::string board = on_board([&] {
    up(&kPlainFuncs);
    drm_bridge* b = &bridges[0].base;
    seen[0] = seen[1] = 0;
    auto cb0 = [](void* data, drm_connector_status st) { seen[0] = st; (void)data; };
    auto cb1 = [](void* data, drm_connector_status st) { seen[1] = st; (void)data; };
    drm_bridge_hpd_enable(b, cb0, nullptr);  // no hot-plug ability: nothing
    EXPECT_EQ(b->hpd_cb, nullptr);
    b->ops = DRM_BRIDGE_OP_HPD;
    drm_bridge_hpd_enable(b, cb0, nullptr);
    drm_bridge_hpd_enable(b, cb1, nullptr);
    drm_bridge_hpd_notify(b, connector_status_connected);
    EXPECT_EQ(seen[0], connector_status_connected);
    // Connected is not 0, so a 0 here means the second callback was never called.
    EXPECT_EQ(seen[1], 0);
    drm_bridge_hpd_disable(b);
    drm_bridge_hpd_notify(b, connector_status_disconnected);
    // The disconnect sent after disabling reaches nobody, so the slot still shows the earlier
    // status.
    EXPECT_EQ(seen[0], connector_status_connected);
    // ops holds only the hot-plug bit, so detection, modes and EDID each return their neutral
    // answer without calling into the bridge.
    EXPECT_EQ(drm_bridge_detect(b), connector_status_unknown);
    EXPECT_EQ(drm_bridge_get_modes(b, &hd->connector[0]), 0);
    EXPECT_EQ(drm_bridge_get_edid(b, &hd->connector[0]), nullptr);
    down();
  });
  EXPECT_NE(board.find("Hot plug detection already enabled\n"), std::string::npos) << board;
}

}  // namespace
}  // namespace helpertest
