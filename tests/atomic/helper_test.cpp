// The atomic helpers on the helper test driver: default states, the check's
// refusals, the commit phases of blocking and nonblocking commits, commit
// tracking, and suspend and resume.
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "include/uapi/drm_mode.h"
#include "tests/atomic/helper_fixture.h"

namespace helpertest {
namespace {

class HelperTest : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  drm_modeset_acquire_ctx ctx{};
  drm_framebuffer* fb[2] = {};
  drm_display_mode mode = mode_1080p();

  void up_helpers(int n = 1) {
    hlog = &hooks;
    make_device(&kDriver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    build_display(dev, hd, n);
    for (auto*& f : fb) {
      f = make_fb(dev, 1920, 1080);
      ASSERT_FALSE(IS_ERR(f));
    }
  }
  void down_helpers() {
    flush_workqueue(system_unbound_wq);
    for (drm_framebuffer* f : fb) drm_framebuffer_put(f);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(hd);
    drm_core_exit();
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  int modeset(int i, bool nonblock) {
    drm_atomic_state* s = begin();
    int ret = light(s, hd, i, &mode, fb[0]);
    if (!ret) ret = nonblock ? drm_atomic_commit_nonblocking(s) : drm_atomic_commit(s);
    end(s);
    return ret;
  }
  int page_flip(int i, drm_framebuffer* to) {
    drm_atomic_state* s = begin();
    int ret = flip(s, hd, i, to);
    if (!ret) ret = drm_atomic_commit_nonblocking(s);
    end(s);
    return ret;
  }
  void release_held(int i) {
    u32 flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    drm_crtc_send_vblank_event(&hd->crtc[i], hooks.held[i]);
    spin_unlock_irqrestore(&dev->event_lock, flags);
    hooks.held[i] = nullptr;
  }
};

const std::vector<std::string> kModesetHooks = {
    "crtc_mode_set_nofb0", "encoder_mode_set0", "crtc_begin0", "plane_update0",
    "crtc_flush0",         "crtc_enable0",      "encoder_enable0"};

TEST_F(HelperTest, blocking_and_nonblocking_modeset_run_the_phases_in_order) {
  for (const bool nonblock : {false, true}) {
    SCOPED_TRACE(nonblock ? "nonblocking" : "blocking");
    on_board([&] {
      hooks.calls.clear();
      up_helpers();
      ASSERT_EQ(modeset(0, nonblock), 0);
      flush_workqueue(system_unbound_wq);
      EXPECT_EQ(hooks.calls, kModesetHooks);
      const drm_crtc_state* cs = hd->crtc[0].state;
      EXPECT_TRUE(cs->active);
      EXPECT_EQ(cs->adjusted_mode.h_display, 1920);
      EXPECT_EQ(hd->crtc[0].mode.v_display, 1080);  // legacy state kept in step
      EXPECT_TRUE(hd->crtc[0].enabled);
      EXPECT_EQ(hd->connector[0].encoder, &hd->encoder[0]);
      EXPECT_EQ(hd->encoder[0].crtc, &hd->crtc[0]);
      EXPECT_EQ(hd->connector[0].state->best_encoder, &hd->encoder[0]);
      // The commit is retired: flip, hardware and clean-up done.
      drm_crtc_commit* commit = cs->commit;
      ASSERT_NE(commit, nullptr);
      EXPECT_TRUE(completion_done(&commit->flip_done));
      EXPECT_TRUE(completion_done(&commit->cleanup_done));
      EXPECT_TRUE(list_empty(&hd->crtc[0].commit_list));

      // Turning it off runs the disables, encoder first.
      hooks.calls.clear();
      drm_atomic_state* s = begin();
      ASSERT_EQ(light(s, hd, 0, nullptr, nullptr), 0);
      ASSERT_EQ(drm_atomic_commit(s), 0);
      end(s);
      const std::vector<std::string> off = {"encoder_disable0", "crtc_disable0", "crtc_begin0", "plane_disable0",
                                            "crtc_flush0"};
      EXPECT_EQ(hooks.calls, off);
      EXPECT_FALSE(hd->crtc[0].enabled);
      EXPECT_EQ(hd->connector[0].encoder, nullptr);
      down_helpers();
    });
  }
}

// Setup allocates a commit record per CRTC and, for a CRTC that lights up
// without an event of its own, the flip event; either allocation failing
// ends the commit with -12 before anything reaches the hardware.
TEST_F(HelperTest, setup_allocation_failures_end_the_commit_untouched) {
  struct row {
    const char* name;
    u64 failing;  // which allocation of the commit fails, from 1
  };
  const row rows[] = {{"commit_record", 1}, {"flip_event", 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    on_board([&] {
      up_helpers();
      hooks.calls.clear();
      drm_atomic_state* s = begin();
      ASSERT_EQ(light(s, hd, 0, &mode, fb[0]), 0);
      ASSERT_EQ(drm_atomic_check_only(s), 0);
      slab_fail_at = slab_allocations + r.failing;
      EXPECT_EQ(drm_atomic_helper_commit(dev, s, false), -ENOMEM);
      slab_fail_at = 0;
      end(s);
      EXPECT_TRUE(hooks.calls.empty());
      EXPECT_FALSE(hd->crtc[0].state->active);
      EXPECT_EQ(hd->primary[0].state->fb, nullptr);
      EXPECT_TRUE(list_empty(&hd->crtc[0].commit_list));
      down_helpers();
    });
  }
}

TEST_F(HelperTest, nonblocking_commit_over_a_pending_flip_is_busy) {
  on_board([&] {
    up_helpers();
    ASSERT_EQ(modeset(0, false), 0);
    hooks.hold_events = true;
    ASSERT_EQ(page_flip(0, fb[1]), 0);
    flush_workqueue(system_unbound_wq);
    ASSERT_NE(hooks.held[0], nullptr);  // the flip is on its way
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    const size_t before = machine.board().size();
    EXPECT_EQ(page_flip(0, fb[0]), -EBUSY);
    drm_debug_mask = 0;
    // The default tail retires the commit from the CRTC's list once it is
    // cleaned up, so it is the plane's previous commit that is still waiting
    // for its flip.
    const std::string board = machine.board().substr(before);
    const size_t at = board.find("] busy with a previous commit");
    ASSERT_NE(at, std::string::npos) << board;
    const size_t line = board.rfind('\n', at) + 1;
    EXPECT_NE(board.substr(line, at - line).find("[PLANE:"), std::string::npos) << board;
    EXPECT_EQ(hd->primary[0].state->fb, fb[1]);  // the refused flip left no trace
    // Once the frame is out, the flip goes through.
    release_held(0);
    hooks.hold_events = false;
    EXPECT_EQ(page_flip(0, fb[0]), 0);
    flush_workqueue(system_unbound_wq);
    EXPECT_EQ(hd->primary[0].state->fb, fb[0]);
    down_helpers();
  });
}

TEST_F(HelperTest, flip_without_vblank_completes_through_the_fake_vblank_event) {
  on_board([&] {
    up_helpers();
    ASSERT_EQ(modeset(0, false), 0);
    EXPECT_TRUE(hd->crtc[0].state->no_vblank);
    hooks.calls.clear();
    ASSERT_EQ(page_flip(0, fb[1]), 0);
    flush_workqueue(system_unbound_wq);
    const std::vector<std::string> flipped = {"crtc_begin0", "plane_update0", "crtc_flush0"};
    EXPECT_EQ(hooks.calls, flipped);
    EXPECT_TRUE(completion_done(&hd->crtc[0].state->commit->flip_done));
    // Two flips in a row each find the previous one done.
    EXPECT_EQ(page_flip(0, fb[0]), 0);
    flush_workqueue(system_unbound_wq);
    EXPECT_EQ(page_flip(0, fb[1]), 0);
    flush_workqueue(system_unbound_wq);
    down_helpers();
  });
}

// A commit waits for its predecessors in two places: set-up stalls on the
// clean-up of the commit before the previous one on each CRTC, and the tail
// waits for the hardware and flip of the states it replaces. Each row either
// leaves the awaited step undone (the wait runs into its ten-second limit and
// says so) or has it done in time (no line, no long wait). A nonblocking
// commit does not wait for the newest listed commit's flip: it is busy.
struct commit_wait_row {
  const char* name;
  bool second_previous;  // else: the plane's previous flip is held back
  bool done_in_time;
  const char* line;
  bool newest_flip_pending = false;  // second_previous rows: the newer commit's flip is not done
  bool nonblocking = false;
  int ret = 0;
};

const commit_wait_row kCommitWaits[] = {
    {"second_previous_cleanup_pending", true, false, "] cleanup_done timed out"},
    {"second_previous_cleaned_up", true, true, nullptr},
    {"previous_flip_never_done", false, false, "] commit wait timed out"},
    {"previous_flip_done_after_50ms", false, true, nullptr},
    {"newest_flip_pending_nonblocking", true, true, "] busy with a previous commit", true, true, -EBUSY},
};

HelperTest* g_release_test;
void release_flip_work(work_struct*) { g_release_test->release_held(0); }

TEST_F(HelperTest, commits_wait_for_their_predecessors) {
  for (const commit_wait_row& row : kCommitWaits) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers();
      ASSERT_EQ(modeset(0, false), 0);
      drm_crtc* crtc = &hd->crtc[0];
      drm_crtc_commit older{}, newer{};
      delayed_work release{};
      if (row.second_previous) {
        // Two commits still listed on the CRTC, newest first.
        drm_crtc_commit_init(&older, crtc);
        drm_crtc_commit_init(&newer, crtc);
        if (!row.newest_flip_pending) complete_all(&newer.flip_done);
        if (row.done_in_time) complete_all(&older.cleanup_done);
        list_add(&older.commit_entry, &crtc->commit_list);
        list_add(&newer.commit_entry, &crtc->commit_list);
      } else {
        hooks.hold_events = true;
        ASSERT_EQ(page_flip(0, fb[1]), 0);
        flush_workqueue(system_unbound_wq);
        ASSERT_NE(hooks.held[0], nullptr);
        hooks.hold_events = false;
        if (row.done_in_time) {
          g_release_test = this;
          INIT_DELAYED_WORK(&release, release_flip_work);
          schedule_delayed_work(&release, HZ / 20);
        }
      }
      console_set_level(8);
      drm_debug_mask = DRM_UT_ATOMIC;
      const size_t before = machine.board().size();
      const unsigned long start = jiffies;
      drm_atomic_state* s = begin();
      ASSERT_EQ(row.second_previous ? light(s, hd, 0, &mode, fb[1]) : flip(s, hd, 0, fb[0]), 0);
      EXPECT_EQ(row.nonblocking ? drm_atomic_commit_nonblocking(s) : drm_atomic_commit(s), row.ret);
      end(s);
      flush_workqueue(system_unbound_wq);
      drm_debug_mask = 0;
      const long waited = static_cast<long>(jiffies - start);
      const std::string board = machine.board().substr(before);
      if (row.ret) {
        // Refused at once, by the CRTC's list.
        const size_t at = board.find(row.line);
        ASSERT_NE(at, std::string::npos) << board;
        const size_t line = board.rfind('\n', at) + 1;
        EXPECT_NE(board.substr(line, at - line).find("[CRTC:"), std::string::npos) << board;
        EXPECT_LT(waited, 10 * HZ);
        EXPECT_EQ(hd->primary[0].state->fb, fb[0]);
      } else if (row.line) {
        EXPECT_NE(board.find(row.line), std::string::npos) << board;
        EXPECT_GE(waited, 10 * HZ);
      } else {
        EXPECT_EQ(board.find("timed out"), std::string::npos) << board;
        EXPECT_LT(waited, 10 * HZ);
      }
      if (!row.second_previous && row.done_in_time) EXPECT_GE(waited, HZ / 20);
      if (row.second_previous) {
        list_del_init(&older.commit_entry);
        list_del_init(&newer.commit_entry);
      } else if (hooks.held[0]) {
        release_held(0);
      }
      if (!row.second_previous && row.done_in_time) cancel_delayed_work_sync(&release);
      down_helpers();
    });
  }
}

// An encoder without an atomic check whose fix-up refuses the mode.
bool refusing_mode_fixup(drm_encoder*, const drm_display_mode*, drm_display_mode*) { return false; }
constexpr drm_encoder_helper_funcs kRefusingFixup = {.mode_fixup = refusing_mode_fixup};
// A CRTC whose fix-up refuses the mode.
bool refusing_crtc_fixup(drm_crtc*, const drm_display_mode*, drm_display_mode*) { return false; }
constexpr drm_crtc_helper_funcs kRefusingCrtcFixup = {.mode_fixup = refusing_crtc_fixup};

struct refusal {
  const char* name;
  void (*setup)(HelperTest* t, drm_atomic_state* s);
  int expected;
  const char* message;
  bool crtc1_lit_first = false;  // connector 1 holds encoder 1 on CRTC 1 before the state is built
};

const refusal kRefusals[] = {
    {"encoder_incompatible_with_crtc",
     [](HelperTest* t, drm_atomic_state*) { t->hd->encoder[0].possible_crtcs = 0x2; }, -EINVAL,
     "incompatible with [CRTC:"},
    {"two_connectors_one_encoder",
     [](HelperTest* t, drm_atomic_state* s) {
       t->hooks.forced_encoder[1] = &t->hd->encoder[0];
       ASSERT_EQ(light(s, t->hd, 1, &t->mode, t->fb[1]), 0);
     },
     -EINVAL, "already assigned"},
    {"encoder_of_a_connector_outside_the_state",
     [](HelperTest* t, drm_atomic_state*) { t->hooks.forced_encoder[0] = &t->hd->encoder[1]; }, -EINVAL,
     "] in use on [CRTC:", true},
    {"encoder_fixup_refuses",
     [](HelperTest* t, drm_atomic_state*) { drm_encoder_helper_add(&t->hd->encoder[0], &kRefusingFixup); }, -EINVAL,
     "] fixup failed"},
    {"crtc_fixup_refuses",
     [](HelperTest* t, drm_atomic_state*) { drm_crtc_helper_add(&t->hd->crtc[0], &kRefusingCrtcFixup); }, -EINVAL,
     "] fixup failed"},
    {"unregistered_connector_lit_by_the_caller",
     [](HelperTest* t, drm_atomic_state*) { t->hd->connector[0].registration_state = DRM_CONNECTOR_UNREGISTERED; },
     -EINVAL, "] is not registered"},
    {"scaled_primary_plane",
     [](HelperTest* t, drm_atomic_state* s) {
       t->hooks.plane_scale_check = true;
       drm_atomic_get_new_plane_state(s, &t->hd->primary[0])->src_w = 960u << 16;
     },
     -ERANGE, "Invalid scaling of plane"},
    {"connector_left_on_disabled_crtc",
     [](HelperTest* t, drm_atomic_state* s) {
       drm_crtc_state* cs = drm_atomic_get_new_crtc_state(s, &t->hd->crtc[0]);
       ASSERT_EQ(drm_atomic_set_crtc_mode(cs, nullptr), 0);
       cs->active = false;
     },
     -EINVAL, "enabled/connectors mismatch"},
    {"plain_modeset", [](HelperTest*, drm_atomic_state*) {}, 0, nullptr},
};

TEST_F(HelperTest, check_refusal_table) {
  for (const refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    hooks = hook_log{};  // no row's forced encoder outlives its display
    on_board([&] {
      up_helpers(2);
      if (r.crtc1_lit_first) {
        ASSERT_EQ(modeset(1, false), 0);
        hooks.calls.clear();
      }
      console_set_level(8);
      drm_debug_mask = DRM_UT_ATOMIC | DRM_UT_KMS;
      drm_atomic_state* s = begin();
      ASSERT_EQ(light(s, hd, 0, &mode, fb[0]), 0);
      r.setup(this, s);
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      const std::string board = machine.board().substr(before);
      if (r.message) EXPECT_NE(board.find(r.message), std::string::npos) << board;
      end(s);
      drm_debug_mask = 0;
      EXPECT_TRUE(hooks.calls.empty());  // a check programs nothing
      down_helpers();
    });
  }
}

// The legacy set-config takes the encoder it needs from a connector outside
// the request and switches off the CRTC that connector leaves empty; without
// a conflict the other output stays as it was.
struct set_config_row {
  const char* name;
  bool wants_encoder_0;  // connector 1's encoder is connector 0's
};

const set_config_row kSetConfigs[] = {
    {"encoder_taken_from_a_lit_connector", true},
    {"own_encoder", false},
};

TEST_F(HelperTest, set_config_disables_connectors_whose_encoder_it_takes) {
  for (const set_config_row& row : kSetConfigs) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers(2);
      ASSERT_EQ(modeset(0, false), 0);
      if (row.wants_encoder_0) hooks.forced_encoder[1] = &hd->encoder[0];
      drm_connector* conns[1] = {&hd->connector[1]};
      drm_mode_set set{.fb = fb[1], .crtc = &hd->crtc[1], .mode = &mode, .x = 0, .y = 0, .connectors = conns,
                       .num_connectors = 1};
      console_set_level(8);
      drm_debug_mask = DRM_UT_ATOMIC;
      const size_t before = machine.board().size();
      drm_modeset_acquire_init(&ctx, 0);
      EXPECT_EQ(drm_atomic_helper_set_config(&set, &ctx), 0);
      drm_modeset_drop_locks(&ctx);
      drm_modeset_acquire_fini(&ctx);
      drm_debug_mask = 0;
      const std::string board = machine.board().substr(before);
      drm_encoder* want = row.wants_encoder_0 ? &hd->encoder[0] : &hd->encoder[1];
      EXPECT_TRUE(hd->crtc[1].state->active);
      EXPECT_EQ(hd->connector[1].state->crtc, &hd->crtc[1]);
      EXPECT_EQ(hd->connector[1].state->best_encoder, want);
      EXPECT_EQ(want->crtc, &hd->crtc[1]);
      if (row.wants_encoder_0) {
        EXPECT_NE(board.find("], disabling [CONNECTOR:"), std::string::npos) << board;
        EXPECT_EQ(hd->connector[0].state->crtc, nullptr);
        EXPECT_EQ(hd->connector[0].state->best_encoder, nullptr);
        EXPECT_FALSE(hd->crtc[0].state->active);
        EXPECT_FALSE(hd->crtc[0].state->enable);
        EXPECT_FALSE(hd->crtc[0].state->mode_blob);
      } else {
        EXPECT_EQ(board.find("disabling [CONNECTOR:"), std::string::npos) << board;
        EXPECT_EQ(hd->connector[0].state->best_encoder, &hd->encoder[0]);
        EXPECT_TRUE(hd->crtc[0].state->active);
      }
      hooks.forced_encoder[1] = nullptr;
      down_helpers();
    });
  }
}

TEST_F(HelperTest, suspend_and_resume_round_trip_the_display) {
  on_board([&] {
    up_helpers(2);
    ASSERT_EQ(modeset(1, false), 0);
    const drm_crtc_state* before = hd->crtc[1].state;
    ASSERT_TRUE(before->active);
    hooks.calls.clear();
    ASSERT_EQ(drm_mode_config_helper_suspend(dev), 0);
    EXPECT_NE(dev->mode_config.suspend_state, nullptr);
    EXPECT_FALSE(hd->crtc[1].state->active);
    EXPECT_EQ(hd->connector[1].state->crtc, nullptr);
    EXPECT_EQ(hd->primary[1].state->fb, nullptr);
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "crtc_disable1"), hooks.calls.end());

    hooks.calls.clear();
    ASSERT_EQ(drm_mode_config_helper_resume(dev), 0);
    EXPECT_EQ(dev->mode_config.suspend_state, nullptr);
    const drm_crtc_state* after = hd->crtc[1].state;
    EXPECT_TRUE(after->active);
    EXPECT_TRUE(drm_mode_equal(&after->mode, &mode));
    EXPECT_EQ(hd->connector[1].state->crtc, &hd->crtc[1]);
    EXPECT_EQ(hd->connector[1].state->best_encoder, &hd->encoder[1]);
    EXPECT_EQ(hd->primary[1].state->fb, fb[0]);
    EXPECT_EQ(hd->primary[1].state->crtc_w, 1920u);
    EXPECT_FALSE(hd->crtc[0].state->active);
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "crtc_enable1"), hooks.calls.end());
    // Resuming twice has nothing to restore.
    EXPECT_EQ(drm_mode_config_helper_resume(dev), -EINVAL);
    down_helpers();
  });
}

TEST_F(HelperTest, default_states_hold_and_drop_their_references) {
  on_board([&] {
    up_helpers();
    ASSERT_EQ(modeset(0, false), 0);
    drm_crtc* crtc = &hd->crtc[0];
    // Self refresh turns into an active state without it.
    crtc->state->self_refresh_active = true;
    crtc->state->active = false;
    drm_crtc_state* dup = drm_atomic_helper_crtc_duplicate_state(crtc);
    EXPECT_TRUE(dup->active);
    EXPECT_FALSE(dup->self_refresh_active);
    EXPECT_EQ(dup->commit, nullptr);
    crtc->state->self_refresh_active = false;
    crtc->state->active = true;
    // A destroyed state whose helper event was never sent drops the event's
    // commit reference and its own, and frees the event.
    auto* commit = static_cast<drm_crtc_commit*>(kzalloc(sizeof(drm_crtc_commit), GFP_KERNEL));
    drm_crtc_commit_init(commit, crtc);
    drm_crtc_commit_get(commit);  // the event's
    drm_crtc_commit_get(commit);  // the test's
    commit->abort_completion = true;
    commit->event = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
    dup->commit = commit;
    dup->event = commit->event;
    drm_atomic_helper_crtc_destroy_state(crtc, dup);
    EXPECT_EQ(kref_read(&commit->ref), 1u);
    EXPECT_EQ(commit->event, nullptr);
    drm_crtc_commit_put(commit);

    // A connector state on a CRTC keeps its connector alive.
    drm_connector* connector = &hd->connector[0];
    const unsigned int refs = kref_read(&connector->base.refcount);
    drm_connector_state* cdup = drm_atomic_helper_connector_duplicate_state(connector);
    EXPECT_EQ(kref_read(&connector->base.refcount), refs + 1);
    drm_atomic_helper_connector_destroy_state(connector, cdup);
    EXPECT_EQ(kref_read(&connector->base.refcount), refs);

    // The plane duplicate holds the framebuffer, never the fence or commit.
    drm_plane* plane = &hd->primary[0];
    const unsigned int fb_refs = kref_read(&fb[0]->base.refcount);
    drm_plane_state* pdup = drm_atomic_helper_plane_duplicate_state(plane);
    EXPECT_EQ(kref_read(&fb[0]->base.refcount), fb_refs + 1);
    EXPECT_EQ(pdup->commit, nullptr);
    drm_atomic_helper_plane_destroy_state(plane, pdup);
    EXPECT_EQ(kref_read(&fb[0]->base.refcount), fb_refs);

    // A fresh plane state: rotation 0, opaque.
    drm_atomic_helper_plane_reset(&hd->cursor[0]);
    EXPECT_EQ(hd->cursor[0].state->rotation, 1u);
    EXPECT_EQ(hd->cursor[0].state->alpha, 0xffff);
    down_helpers();
  });
}

// The two default tails differ in where the planes go: the plain tail
// programs them between the disables and the enables, on every CRTC of the
// state; the active-only tail programs them after the enables and leaves out
// CRTCs that end up inactive, whose planes the CRTC switch-off has handled or
// that show nothing. Each row commits one change from a display whose CRTC 0
// is lit (plane 2 is CRTC 1's primary).
struct tail_row {
  const char* name;
  bool active_only_tail;
  int crtc;
  bool light, active;  // what the commit asks of that CRTC
  std::vector<std::string> hooks;
};

const tail_row kTails[] = {
    {"enabled_but_inactive_crtc", false, 1, true, false,
     {"crtc_mode_set_nofb1", "encoder_mode_set1", "crtc_begin1", "plane_update2", "crtc_flush1"}},
    {"enabled_but_inactive_crtc_active_only", true, 1, true, false, {"crtc_mode_set_nofb1", "encoder_mode_set1"}},
    {"modeset_active_only", true, 1, true, true,
     {"crtc_mode_set_nofb1", "encoder_mode_set1", "crtc_enable1", "encoder_enable1", "crtc_begin1", "plane_update2",
      "crtc_flush1"}},
    {"switch_off", false, 0, false, false,
     {"encoder_disable0", "crtc_disable0", "crtc_begin0", "plane_disable0", "crtc_flush0"}},
    {"switch_off_active_only", true, 0, false, false, {"encoder_disable0", "crtc_disable0"}},
};

constexpr drm_mode_config_helper_funcs kActiveOnlyTail = {.atomic_commit_tail = drm_atomic_helper_commit_tail_rpm};

TEST_F(HelperTest, the_default_tails_program_the_planes_of_the_crtcs_they_may) {
  for (const tail_row& row : kTails) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers(2);
      ASSERT_EQ(modeset(0, false), 0);
      if (row.active_only_tail) drm_mode_config_helper_add(dev, &kActiveOnlyTail);
      hooks.calls.clear();
      drm_atomic_state* s = begin();
      ASSERT_EQ(light(s, hd, row.crtc, row.light ? &mode : nullptr, row.light ? fb[1] : nullptr), 0);
      drm_atomic_get_new_crtc_state(s, &hd->crtc[row.crtc])->active = row.active;
      ASSERT_EQ(drm_atomic_commit(s), 0);
      end(s);
      EXPECT_EQ(hooks.calls, row.hooks);
      EXPECT_EQ(hd->crtc[row.crtc].state->active, row.active);
      down_helpers();
    });
  }
}

// An asynchronous update (a cursor-style update the check let through) skips
// the commit machinery: the driver updates the plane's current state in place
// and the replaced framebuffer is released with the new state. A driver whose
// update leaves the current state alone is warned about.
struct async_row {
  const char* name;
  bool in_place;
};

const async_row kAsyncCommits[] = {
    {"updated_in_place", true},
    {"current_state_left_alone", false},
};

TEST_F(HelperTest, asynchronous_commit_updates_the_current_plane_state_in_place) {
  for (const async_row& row : kAsyncCommits) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers();
      ASSERT_EQ(modeset(0, false), 0);
      drm_plane* plane = &hd->primary[0];
      drm_plane_helper_add(plane, &kAsyncPlaneHelpers);
      hooks.async_in_place = row.in_place;
      drm_plane_state* current = plane->state;
      drm_crtc_state* crtc_state = hd->crtc[0].state;
      const unsigned int refs0 = kref_read(&fb[0]->base.refcount), refs1 = kref_read(&fb[1]->base.refcount);
      hooks.calls.clear();
      const size_t before = machine.board().size();
      drm_atomic_state* s = begin();
      ASSERT_EQ(flip(s, hd, 0, fb[1]), 0);
      drm_atomic_get_new_plane_state(s, plane)->crtc_x = 8;
      s->legacy_cursor_update = true;
      ASSERT_EQ(drm_atomic_commit(s), 0);
      EXPECT_TRUE(s->async_update);
      end(s);
      const std::string board = machine.board().substr(before);
      const std::vector<std::string> async_only = {"plane_async_update0"};
      EXPECT_EQ(hooks.calls, async_only);
      EXPECT_EQ(plane->state, current);
      EXPECT_EQ(hd->crtc[0].state, crtc_state);
      if (row.in_place) {
        EXPECT_EQ(plane->state->fb, fb[1]);
        EXPECT_EQ(plane->state->crtc_x, 8);
        EXPECT_EQ(kref_read(&fb[0]->base.refcount), refs0 - 1);
        EXPECT_EQ(kref_read(&fb[1]->base.refcount), refs1 + 1);
        EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
      } else {
        EXPECT_EQ(plane->state->fb, fb[0]);
        EXPECT_EQ(kref_read(&fb[0]->base.refcount), refs0);
        EXPECT_EQ(kref_read(&fb[1]->base.refcount), refs1);
        EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/drm_atomic_helper_commit.cpp"), std::string::npos)
            << board;
      }
      drm_plane_helper_add(plane, &kPlaneHelpers);
      down_helpers();
    });
  }
}

// A cursor update through the legacy interface never waits for a frame:
// its commit gets no flip event and counts as flipped from the start, so
// the next nonblocking commit is not held up by it.
TEST_F(HelperTest, legacy_cursor_update_completes_its_flip_at_once) {
  on_board([&] {
    up_helpers();
    ASSERT_EQ(modeset(0, false), 0);
    hooks.hold_events = true;  // a flip event would stay with the driver
    drm_atomic_state* s = begin();
    ASSERT_EQ(flip(s, hd, 0, fb[1]), 0);
    s->legacy_cursor_update = true;
    ASSERT_EQ(drm_atomic_commit(s), 0);
    end(s);
    EXPECT_EQ(hooks.held[0], nullptr) << "no event for a cursor update";
    ASSERT_NE(hd->crtc[0].state->commit, nullptr);
    EXPECT_TRUE(completion_done(&hd->crtc[0].state->commit->flip_done));
    EXPECT_EQ(page_flip(0, fb[0]), 0);
    flush_workqueue(system_unbound_wq);
    if (hooks.held[0]) release_held(0);
    hooks.hold_events = false;
    EXPECT_EQ(hd->primary[0].state->fb, fb[0]);
    down_helpers();
  });
}

// The CRTC's legacy position follows the source position of its primary
// plane in each commit that shows the plane on it; the connector's legacy
// DPMS value follows the CRTC it leaves or joins.
TEST_F(HelperTest, legacy_crtc_position_and_connector_dpms_follow_the_commits) {
  on_board([&] {
    up_helpers();
    drm_framebuffer* big = make_fb(dev, 2048, 1200);
    ASSERT_FALSE(IS_ERR(big));
    drm_atomic_state* s = begin();
    ASSERT_EQ(light(s, hd, 0, &mode, big), 0);
    drm_plane_state* ps = drm_atomic_get_new_plane_state(s, &hd->primary[0]);
    ps->src_x = (64u << 16) | 0x8000;
    ps->src_y = 32u << 16;
    ASSERT_EQ(drm_atomic_commit(s), 0);
    end(s);
    EXPECT_EQ(hd->crtc[0].x, 64);
    EXPECT_EQ(hd->crtc[0].y, 32);
    EXPECT_EQ(hd->connector[0].dpms, DRM_MODE_DPMS_ON);
    // Switched off, the plane is on no CRTC: the position stays.
    s = begin();
    ASSERT_EQ(light(s, hd, 0, nullptr, nullptr), 0);
    ASSERT_EQ(drm_atomic_commit(s), 0);
    end(s);
    EXPECT_EQ(hd->crtc[0].x, 64);
    EXPECT_EQ(hd->crtc[0].y, 32);
    EXPECT_EQ(hd->connector[0].dpms, DRM_MODE_DPMS_OFF);
    drm_framebuffer_put(big);
    down_helpers();
  });
}

// Plane helpers that note which plane states their clean-up gets.
std::vector<const drm_plane_state*> cleaned;
int prepare_noted(drm_plane*, drm_plane_state*) { return 0; }
void cleanup_noted(drm_plane*, drm_plane_state* state) { cleaned.push_back(state); }
constexpr drm_plane_helper_funcs kNotedPlaneHelpers = {.prepare_fb = prepare_noted,
                                                       .cleanup_fb = cleanup_noted,
                                                       .atomic_check = plane_atomic_check,
                                                       .atomic_update = plane_atomic_update,
                                                       .atomic_disable = plane_atomic_disable};

// Clean-up releases what the plane no longer shows: before the swap (a
// commit abandoned on the way) the new states, after it the old ones.
TEST_F(HelperTest, plane_cleanup_releases_the_new_states_before_the_swap_and_the_old_after) {
  on_board([&] {
    up_helpers();
    ASSERT_EQ(modeset(0, false), 0);
    drm_plane_helper_add(&hd->primary[0], &kNotedPlaneHelpers);
    drm_atomic_state* s = begin();
    ASSERT_EQ(flip(s, hd, 0, fb[1]), 0);
    const drm_plane_state* old_state = hd->primary[0].state;
    const drm_plane_state* new_state = drm_atomic_get_new_plane_state(s, &hd->primary[0]);
    cleaned.clear();
    drm_atomic_helper_cleanup_planes(dev, s);
    EXPECT_EQ(cleaned, std::vector<const drm_plane_state*>{new_state}) << "not swapped yet";
    cleaned.clear();
    ASSERT_EQ(drm_atomic_commit(s), 0);
    end(s);
    flush_workqueue(system_unbound_wq);
    EXPECT_EQ(cleaned, std::vector<const drm_plane_state*>{old_state}) << "the commit's tail, after the swap";
    drm_plane_helper_add(&hd->primary[0], &kPlaneHelpers);
    down_helpers();
  });
}

// Switching off every plane of a CRTC outside a commit: the CRTC's begin and
// flush hooks bracket the disables only when asked for.
struct planes_off_row {
  const char* name;
  bool atomic;
  std::vector<std::string> hooks;
};

const planes_off_row kPlanesOff[] = {
    {"without_begin_and_flush", false, {"plane_disable0"}},
    {"between_begin_and_flush", true, {"crtc_begin0", "plane_disable0", "crtc_flush0"}},
};

TEST_F(HelperTest, disabling_the_planes_of_a_crtc) {
  for (const planes_off_row& row : kPlanesOff) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers(2);
      ASSERT_EQ(modeset(0, false), 0);
      hooks.calls.clear();
      drm_atomic_helper_disable_planes_on_crtc(hd->crtc[0].state, row.atomic);
      EXPECT_EQ(hooks.calls, row.hooks);
      down_helpers();
    });
  }
}

// A driver whose commit tail programs the planes one CRTC at a time: each
// CRTC of the state gets its begin and flush around the planes of its old
// and new plane masks, in the device's plane order; a plane leaving the
// CRTC is disabled, the planes of other CRTCs are left alone.
void per_crtc_tail(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  drm_atomic_helper_commit_modeset_disables(dev, state);
  for (int i = 0; i < dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr) drm_atomic_helper_commit_planes_on_crtc(state->crtcs[i].old_state);
  drm_atomic_helper_commit_modeset_enables(dev, state);
  drm_atomic_helper_fake_vblank(state);
  drm_atomic_helper_commit_hw_done(state);
  drm_atomic_helper_wait_for_vblanks(dev, state);
  drm_atomic_helper_cleanup_planes(dev, state);
}
constexpr drm_mode_config_helper_funcs kPerCrtcTail = {.atomic_commit_tail = per_crtc_tail};

struct per_crtc_row {
  const char* name;
  bool flip0, flip1;  // new framebuffers on the primary planes of CRTC 0 and 1
  bool cursor_off;    // the cursor of CRTC 0, shown before, switched off
  std::vector<std::string> hooks;
};

const per_crtc_row kPerCrtc[] = {
    {"one_crtc", true, false, false, {"crtc_begin0", "plane_update0", "crtc_flush0"}},
    {"both_crtcs", true, true, false,
     {"crtc_begin0", "plane_update0", "crtc_flush0", "crtc_begin1", "plane_update2", "crtc_flush1"}},
    {"a_plane_leaves", true, false, true, {"crtc_begin0", "plane_update0", "plane_disable1", "crtc_flush0"}},
    {"only_the_leaving_plane", false, false, true, {"crtc_begin0", "plane_disable1", "crtc_flush0"}},
};

TEST_F(HelperTest, per_crtc_plane_commits_bracket_each_crtcs_planes) {
  for (const per_crtc_row& row : kPerCrtc) {
    SCOPED_TRACE(row.name);
    on_board([&] {
      up_helpers(2);
      ASSERT_EQ(modeset(0, false), 0);
      ASSERT_EQ(modeset(1, false), 0);
      drm_mode_config_helper_add(dev, &kPerCrtcTail);
      drm_framebuffer* cursor_fb = nullptr;
      if (row.cursor_off) {
        drm_mode_fb_cmd2 cmd{};
        cmd.width = cmd.height = 64, cmd.pixel_format = DRM_FORMAT_ARGB8888, cmd.pitches[0] = 64 * 4;
        cursor_fb = kmstest::test_fb_create(dev, nullptr, &cmd);
        ASSERT_FALSE(IS_ERR(cursor_fb));
        drm_atomic_state* s = begin();
        drm_plane_state* ps = drm_atomic_get_plane_state(s, &hd->cursor[0]);
        ASSERT_FALSE(IS_ERR(ps));
        ASSERT_EQ(drm_atomic_link_plane_to_crtc(ps, &hd->crtc[0]), 0);
        drm_atomic_set_plane_fb(ps, cursor_fb);
        ps->crtc_w = ps->crtc_h = 64;
        ps->src_w = ps->src_h = 64 << 16;
        ASSERT_EQ(drm_atomic_commit(s), 0);
        end(s);
        flush_workqueue(system_unbound_wq);
      }
      hooks.calls.clear();
      drm_atomic_state* s = begin();
      for (int i = 0; i < 2; i++) {
        if (!(i == 0 ? row.flip0 || row.cursor_off : row.flip1)) continue;
        ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &hd->crtc[i])));
      }
      if (row.flip0) ASSERT_EQ(flip(s, hd, 0, fb[1]), 0);
      if (row.flip1) ASSERT_EQ(flip(s, hd, 1, fb[1]), 0);
      if (row.cursor_off) {
        drm_plane_state* ps = drm_atomic_get_plane_state(s, &hd->cursor[0]);
        ASSERT_FALSE(IS_ERR(ps));
        ASSERT_EQ(drm_atomic_disable_plane_state(&hd->cursor[0], ps), 0);
        s->allow_modeset = false;
      }
      ASSERT_EQ(drm_atomic_commit(s), 0);
      end(s);
      flush_workqueue(system_unbound_wq);
      EXPECT_EQ(hooks.calls, row.hooks);
      if (row.flip0) EXPECT_EQ(hd->primary[0].state->fb, fb[1]);
      if (row.cursor_off) EXPECT_EQ(hd->cursor[0].state->crtc, nullptr);
      if (cursor_fb) drm_framebuffer_put(cursor_fb);
      down_helpers();
    });
  }
}

// The current state of every plane, CRTC and connector, printed in that
// order without a transaction; a device without atomic mode setting prints
// nothing.
void dump_printfn(drm_printer* p, va_format* vaf) {
  char buf[512];
  orv::vsnprintf(buf, sizeof(buf), vaf->fmt, *vaf->va);
  *static_cast<std::string*>(p->arg) += buf;
}

TEST_F(HelperTest, state_dump_prints_the_current_states_in_object_order) {
  on_board([&] {
    up_helpers(2);
    ASSERT_EQ(modeset(0, false), 0);
    std::string out;
    drm_printer p{.printfn = dump_printfn, .puts = nullptr, .arg = &out, .prefix = nullptr};
    drm_state_dump(dev, &p);
    std::vector<std::string> heads;
    for (size_t at = 0; at < out.size();) {
      const size_t end_of_line = out.find('\n', at);
      const std::string line = out.substr(at, end_of_line - at);
      if (!line.empty() && line[0] != '\t') heads.push_back(line.substr(0, line.find(':')));
      at = end_of_line == std::string::npos ? out.size() : end_of_line + 1;
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"plane[0]", "plane[1]", "plane[2]", "plane[3]", "crtc[0]", "crtc[1]",
                                               "connector[0]", "connector[1]"}))
        << out;
    const size_t crtc0 = out.find("crtc[0]: "), crtc1 = out.find("crtc[1]: ");
    ASSERT_NE(crtc0, std::string::npos);
    ASSERT_NE(crtc1, std::string::npos);
    EXPECT_NE(out.substr(crtc0, crtc1 - crtc0).find("\tactive=1\n"), std::string::npos) << "the lit CRTC";
    EXPECT_NE(out.substr(crtc1).find("\tactive=0\n"), std::string::npos);
    EXPECT_NE(out.find("\tfb=" + std::to_string(fb[0]->base.id) + "\n"), std::string::npos);
    down_helpers();

    up();  // a device without atomic mode setting
    out.clear();
    drm_state_dump(dev, &p);
    EXPECT_EQ(out, "");
    down();
  });
}

// A TV connector's reset takes the four margins of its command-line mode
// into its current state and changes nothing else.
TEST_F(HelperTest, tv_reset_copies_the_command_line_margins_into_the_state) {
  on_board([&] {
    up_helpers(1);
    ASSERT_EQ(modeset(0, false), 0);
    drm_connector* c = &hd->connector[0];
    c->cmdline_mode.tv_margins.left = 11;
    c->cmdline_mode.tv_margins.right = 22;
    c->cmdline_mode.tv_margins.top = 33;
    c->cmdline_mode.tv_margins.bottom = 44;
    drm_connector_state* st = c->state;
    const drm_crtc* crtc = st->crtc;
    st->tv.mode = 3;
    drm_atomic_helper_connector_tv_reset_base(c);
    EXPECT_EQ(c->state, st);
    EXPECT_EQ(st->tv.margins.left, 11u);
    EXPECT_EQ(st->tv.margins.right, 22u);
    EXPECT_EQ(st->tv.margins.top, 33u);
    EXPECT_EQ(st->tv.margins.bottom, 44u);
    EXPECT_EQ(st->tv.mode, 3u);
    EXPECT_EQ(st->crtc, crtc);
    down_helpers();
  });
}

}  // namespace
}  // namespace helpertest
