// The framebuffer dirty operation, set-config through the helpers and the
// self-refresh helpers, on the atomic test driver whose commit records what
// it was given.
#include <vector>

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_damage_helper.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_self_refresh_helper.h"
#include "include/kernel/timer.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// What each commit asked of the planes and CRTCs.
struct commit_record {
  // The three plane vectors run in parallel: index i in each of them speaks of the same plane.
  std::vector<drm_plane*> planes;
  std::vector<std::vector<drm_mode_rect>> damage;  // per plane, in the order above
  // Kept apart from the rectangles, because an empty list alone does not tell a missing blob from
  // one without clips.
  std::vector<bool> has_damage_blob;
  // Copied by value, since the states belong to the transaction and go away with it. The copy is
  // shallow: plain fields may be read after the commit, but pointers inside it may no longer be
  // valid.
  std::vector<drm_crtc_state> crtcs;
};
// The commit hook is a plain function with no argument for the fixture, so it finds the log
// through this pointer. HelperCommits::up() sets it, and must run before anything commits.
std::vector<commit_record>* dirty_commits;

// Notes what the transaction holds and reports success without swapping the new states in. The
// device's current states therefore stay as the test set them, and one test can commit repeatedly
// from the same start.
int recording_commit(drm_device* dev, drm_atomic_state* state, bool) {
  commit_record r;
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    // A slot with a null pointer is a plane that is not part of this transaction.
    if (!state->planes[i].ptr) continue;
    const drm_plane_state* ps = state->planes[i].new_state;
    r.planes.push_back(state->planes[i].ptr);
    r.has_damage_blob.push_back(ps->fb_damage_clips != nullptr);
    std::vector<drm_mode_rect> rects;
    if (ps->fb_damage_clips) {
      const auto* p = static_cast<const drm_mode_rect*>(ps->fb_damage_clips->data);
      // The blob stores no count, so the number of rectangles comes from its length.
      rects.assign(p, p + ps->fb_damage_clips->length / sizeof(drm_mode_rect));
    }
    r.damage.push_back(rects);
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr) r.crtcs.push_back(*state->crtcs[i].new_state);
  dirty_commits->push_back(r);
  return 0;
}
// No atomic_check is given, so a commit reaches the recorder without a driver check of its states.
constexpr drm_mode_config_funcs kRecordingFuncs = {.fb_create = kmstest::test_fb_create,
                                                   .atomic_commit = recording_commit};

// Four bytes per pixel, so a width of 256 gives a pitch of 1024. The caller owns the reference
// that comes with the result and has to put it.
drm_framebuffer* dirty_make_fb(drm_device* dev, u32 w, u32 h) {
  drm_mode_fb_cmd2 cmd{};
  cmd.width = w, cmd.height = h, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = w * 4;
  return kmstest::test_fb_create(dev, nullptr, &cmd);
}

class HelperCommits : public AtomicTest {
 public:
  std::vector<commit_record> log;
  void up() {
    dirty_commits = &log;
    up_atomic();
    // Replaced after up_atomic(), which prepares the device whose configuration is changed here.
    dev->mode_config.funcs = &kRecordingFuncs;
  }
};

TEST_F(HelperCommits, dirtyfb_damages_only_the_planes_showing_the_framebuffer) {
  on_board([&] {
    up();
    drm_framebuffer* fb = dirty_make_fb(dev, 256, 256);
    drm_framebuffer* other = dirty_make_fb(dev, 256, 256);
    // Index 0 in plane_state belongs to primary[0] and index 2 to the overlay; the recorded planes
    // below confirm both.
    ad->plane_state[0]->fb = fb;  // the first primary plane shows it
    ad->plane_state[0]->crtc = &ad->crtc[0];
    // A plane state that shows a framebuffer holds a reference to it. The pointer was written by
    // hand, so the reference is taken by hand too.
    drm_framebuffer_get(fb);
    ad->plane_state[2]->fb = other;  // the overlay shows another
    ad->plane_state[2]->crtc = &ad->crtc[0];
    drm_framebuffer_get(other);

    // Copy annotations come in pairs: only the first of each pair is damage.
    drm_clip_rect clips[4] = {{1, 2, 3, 4}, {50, 50, 60, 60}, {10, 20, 30, 40}, {70, 70, 80, 80}};
    // With four clips the call steps by two and keeps clips 0 and 2, so the recorded damage is {1,
    // 2, 3, 4} and {10, 20, 30, 40}.
    ASSERT_EQ(drm_atomic_helper_dirtyfb(fb, nullptr, DRM_MODE_FB_DIRTY_ANNOTATE_COPY, 0xffffff, clips, 4), 0);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].planes.size(), 1u);
    EXPECT_EQ(log[0].planes[0], &ad->primary[0]);
    ASSERT_EQ(log[0].damage[0].size(), 2u);
    EXPECT_EQ(log[0].damage[0][0].x1, 1);
    EXPECT_EQ(log[0].damage[0][0].y2, 4);
    EXPECT_EQ(log[0].damage[0][1].x1, 10);
    EXPECT_EQ(log[0].damage[0][1].y2, 40);

    // Plain clips are all damage.
    ASSERT_EQ(drm_atomic_helper_dirtyfb(fb, nullptr, 0, 0, clips, 3), 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].damage[0].size(), 3u);

    // No clips: the planes are committed without damage (the whole plane).
    ASSERT_EQ(drm_atomic_helper_dirtyfb(other, nullptr, 0, 0, nullptr, 0), 0);
    ASSERT_EQ(log.size(), 3u);
    ASSERT_EQ(log[2].planes.size(), 1u);
    EXPECT_EQ(log[2].planes[0], &ad->overlay);
    EXPECT_FALSE(log[2].has_damage_blob[0]);
    // The call takes its own locks and has to release them before it returns.
    EXPECT_FALSE(drm_modeset_is_locked(&ad->primary[0].mutex));

    // The pointers are cleared before the puts, so that tearing down the states does not drop the
    // same references again. Each framebuffer is then put twice: once for the plane state and once
    // for its creation.
    ad->plane_state[0]->fb = nullptr;
    ad->plane_state[0]->crtc = nullptr;
    ad->plane_state[2]->fb = nullptr;
    ad->plane_state[2]->crtc = nullptr;
    drm_framebuffer_put(fb);
    drm_framebuffer_put(other);
    drm_framebuffer_put(fb);
    drm_framebuffer_put(other);
    down_atomic();
  });
}

// Compares function tables and needs no board. The two tables share destroy and differ in dirty,
// which is null in the plain one.
TEST_F(HelperCommits, gem_framebuffers_with_dirty_use_the_atomic_dirty_operation) {
  EXPECT_EQ(drm_gem_fb_funcs_dirtyfb.dirty, drm_atomic_helper_dirtyfb);
  EXPECT_EQ(drm_gem_fb_funcs_dirtyfb.destroy, drm_gem_fb_funcs.destroy);
  EXPECT_EQ(drm_gem_fb_funcs.dirty, nullptr);
}

TEST_F(HelperCommits, set_config_commits_the_translated_mode_set_once) {
  on_board([&] {
    up();
    drm_framebuffer* fb = dirty_make_fb(dev, 1024, 768);
    // The lookup returns a mode that the test owns and destroys at the end.
    drm_display_mode* mode = drm_mode_find_dmt(dev, 1024, 768, 60, false);
    ASSERT_NE(mode, nullptr);
    drm_connector* conns[1] = {&ad->connector[0]};
    drm_mode_set set{.fb = fb, .crtc = &ad->crtc[0], .mode = mode, .x = 0, .y = 0, .connectors = conns,
                     .num_connectors = 1};
    // The caller owns the lock context. Locks taken by both set-config calls stay in it until they
    // are dropped below, and that has to happen before the context is finished.
    drm_modeset_acquire_init(&ctx, 0);
    EXPECT_EQ(drm_atomic_helper_set_config(&set, &ctx), 0);
    ASSERT_EQ(log.size(), 1u);
    // The commit may hold other CRTCs as well, so the wanted one is searched for, and the flag
    // keeps an empty list from passing.
    bool seen = false;
    for (const drm_crtc_state& cs : log[0].crtcs) {
      if (cs.crtc != &ad->crtc[0]) continue;
      seen = true;
      EXPECT_TRUE(cs.enable);
      EXPECT_TRUE(cs.active);
      EXPECT_EQ(cs.connector_mask, drm_connector_mask(&ad->connector[0]));
      EXPECT_EQ(cs.mode.h_display, 1024);
    }
    EXPECT_TRUE(seen);

    // A mode set the translation refuses (a mode without a framebuffer)
    // commits nothing.
    set.fb = nullptr;
    EXPECT_EQ(drm_atomic_helper_set_config(&set, &ctx), -EINVAL);
    // The log still has its one entry, so the refusal came before the commit hook.
    EXPECT_EQ(log.size(), 1u);
    drm_modeset_drop_locks(&ctx);
    drm_modeset_acquire_fini(&ctx);
    drm_mode_destroy(dev, mode);
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

TEST_F(HelperCommits, self_refresh_init_guesses_200_ms_and_refuses_a_second_init) {
  on_board([&] {
    up();
    drm_crtc* crtc = &ad->crtc[0];
    ASSERT_EQ(drm_self_refresh_helper_init(crtc), 0);
    ASSERT_NE(crtc->self_refresh_data, nullptr);
    // The average is kept with four fractional bits: 200 x 16 = 3200, and reading it back divides
    // by 16.
    EXPECT_EQ(crtc->self_refresh_data->entry_avg_ms.internal, 3200u);
    EXPECT_EQ(ewma_psr_time_read(&crtc->self_refresh_data->exit_avg_ms), 200u);
    drm_self_refresh_data* first = crtc->self_refresh_data;
    const size_t before = machine.board().size();
    EXPECT_EQ(drm_self_refresh_helper_init(crtc), -EINVAL);
    EXPECT_NE(machine.board().find("WARNING", before), std::string::npos);
    // The refused call must leave the first data in place, because its work item and averages are
    // in use.
    EXPECT_EQ(crtc->self_refresh_data, first);
    drm_self_refresh_helper_cleanup(crtc);
    EXPECT_EQ(crtc->self_refresh_data, nullptr);
    drm_self_refresh_helper_cleanup(crtc);  // nothing left: nothing happens
    down_atomic();
  });
}

TEST_F(HelperCommits, self_refresh_averages_and_the_entry_delay) {
  on_board([&] {
    up();
    drm_crtc* crtc = &ad->crtc[0];
    ASSERT_EQ(drm_self_refresh_helper_init(crtc), 0);
    drm_self_refresh_data* sr = crtc->self_refresh_data;
    drm_atomic_state* s = begin();
    ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, crtc)));
    // The second CRTC had no self-refresh init. It is in the transaction to show that the helpers
    // pass over a CRTC without that data.
    ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &ad->crtc[1])));

    // A busy CRTC re-arms its entry: (200 + 200) x 2 ms = 80 ticks.
    const u32 now = jiffies;
    drm_self_refresh_helper_alter_state(s);
    EXPECT_TRUE(work_pending(&sr->entry_work.work));
    // 800 ms are 80 ticks here, so one tick is 10 ms. The tick counter is read before the call
    // that arms the timer.
    EXPECT_EQ(sr->entry_work.timer.expires - now, 80u);

    // Entering took 100 ms: only the entry average moves, (3 x 3200 + 1600) / 4.
    drm_self_refresh_helper_update_avg_times(s, 100, 1u << 0);
    EXPECT_EQ(sr->entry_avg_ms.internal, 2800u);
    // 2800 / 16 = 175 ms: the new sample counts for one quarter.
    EXPECT_EQ(ewma_psr_time_read(&sr->entry_avg_ms), 175u);
    EXPECT_EQ(sr->exit_avg_ms.internal, 3200u);
    // A CRTC whose flag does not change adds nothing.
    drm_self_refresh_helper_update_avg_times(s, 100, 0);
    EXPECT_EQ(sr->exit_avg_ms.internal, 3200u);
    // Leaving took 40 ms.
    s->crtcs[0].old_state->self_refresh_active = true;
    // Bit 0 of the mask gives the first CRTC's new self-refresh flag, and the old flag comes from
    // its old state. Old true with a clear bit means leaving, so the exit average moves.
    drm_self_refresh_helper_update_avg_times(s, 40, 0);
    // (9600 + 640) / 4 = 2560, which reads as 160 ms.
    EXPECT_EQ(sr->exit_avg_ms.internal, (3 * 3200u + 16 * 40) >> 2);
    // The old state is the device's current one, so the flag must be put back before later steps
    // use it.
    s->crtcs[0].old_state->self_refresh_active = false;
    end(s);
    // The entry work armed above is still pending, so it is cancelled before the device goes down.
    drm_self_refresh_helper_cleanup(crtc);
    down_atomic();
  });
}

namespace async_rows {
// The callback receives just the plane and the transaction, so each row passes its answer through
// this variable.
int check_answer;
int async_check(drm_plane*, drm_atomic_state*) { return check_answer; }
// Does nothing when called. What matters to the check is whether the slot is filled, and
// kCheckOnly leaves it empty.
void async_update(drm_plane*, drm_atomic_state*) {}
constexpr drm_plane_helper_funcs kBoth = {.atomic_async_check = async_check, .atomic_async_update = async_update};
constexpr drm_plane_helper_funcs kCheckOnly = {.atomic_async_check = async_check};
}  // namespace async_rows

// An update goes out asynchronously only as the one plane of its state, on
// the CRTC it is already on, with no modeset, no in-fence, a driver that can
// do it and no earlier commit still on its way to the hardware; then the
// driver's own check decides.
TEST_F(HelperCommits, async_check_refusal_table) {
  on_board([&] {
    up();
    // The answer is what the driver's check returns, and want is what the helper must return. The
    // refusal rows keep an answer of 0, so their error can come only from the helper. The value
    // -28 differs from the helper's own two errors, which shows that it was passed through.
    struct row {
      const char* what;
      bool modeset, second_plane, other_crtc, check_only, fence, inflight;
      int answer, want;
    } rows[] = {
        {"accepted", false, false, false, false, false, false, 0, 0},
        {"the driver's answer", false, false, false, false, false, false, -28, -28},
        {"modeset", true, false, false, false, false, false, 0, -EINVAL},
        {"two planes", false, true, false, false, false, false, 0, -EINVAL},
        {"moves to another CRTC", false, false, true, false, false, false, 0, -EINVAL},
        {"no update slot", false, false, false, true, false, false, 0, -EINVAL},
        {"in-fence", false, false, false, false, true, false, 0, -EINVAL},
        {"previous commit in flight", false, false, false, false, false, true, 0, -EBUSY},
    };
    dma_fence fence{};
    drm_crtc_commit* commit = static_cast<drm_crtc_commit*>(kzalloc(sizeof(drm_crtc_commit), GFP_KERNEL));
    // Set up but not completed, which is how an earlier commit that has not reached the hardware
    // looks.
    init_completion(&commit->hw_done);
    // The old side of the comparison: the plane is on the first CRTC, so a new state that names
    // the second one is a move.
    ad->plane_state[0]->crtc = &ad->crtc[0];
    for (const row& r : rows) {
      SCOPED_TRACE(r.what);
      drm_plane_helper_add(&ad->primary[0], r.check_only ? &async_rows::kCheckOnly : &async_rows::kBoth);
      async_rows::check_answer = r.answer;
      // Goes into the current state before the transaction copies it, because the earlier commit
      // is looked up on the old plane state.
      ad->plane_state[0]->commit = r.inflight ? commit : nullptr;
      drm_atomic_state* s = begin();
      drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->primary[0]);
      ASSERT_FALSE(IS_ERR(ps));
      ps->crtc = r.other_crtc ? &ad->crtc[1] : &ad->crtc[0];
      if (r.fence) ps->fence = &fence;
      if (r.second_plane) ASSERT_FALSE(IS_ERR(drm_atomic_get_plane_state(s, &ad->overlay)));
      if (r.modeset) {
        drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[0]);
        ASSERT_FALSE(IS_ERR(cs));
        cs->mode_changed = true;
      }
      EXPECT_EQ(drm_atomic_helper_async_check(dev, s), r.want);
      // The fence is a stack object on which the state holds no reference, so the pointer must be
      // gone before end() releases the state.
      ps->fence = nullptr;
      ps->crtc = &ad->crtc[0];
      end(s);
    }
    // Taken out of the plane state before the kfree below, so that no pointer to freed memory is
    // left behind.
    ad->plane_state[0]->commit = nullptr;
    ad->plane_state[0]->crtc = nullptr;
    drm_plane_helper_add(&ad->primary[0], nullptr);
    kfree(commit);
    down_atomic();
  });
}

TEST_F(HelperCommits, leaving_self_refresh_makes_the_commit_synchronous_with_modeset) {
  on_board([&] {
    up();
    struct row {
      bool old_sr, async, allow_modeset;
      bool want_async, want_modeset;
    } rows[] = {
        {true, true, false, false, true},
        {true, false, false, false, true},
        {false, true, false, true, false},  // not in self refresh: left alone
        {true, false, true, false, true},
    };
    for (const row& r : rows) {
      // Set before the transaction starts, so that it is the old state's flag. The new state
      // starts as a copy of it and is then cleared, which makes the first, second and fourth rows
      // a CRTC that leaves self refresh.
      ad->crtc_state[0]->self_refresh_active = r.old_sr;
      drm_atomic_state* s = begin();
      ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &ad->crtc[0])));
      s->crtcs[0].new_state->self_refresh_active = false;
      s->async_update = r.async;
      s->allow_modeset = r.allow_modeset;
      // Self refresh was not initialised on this CRTC, so no entry work is armed and just the two
      // transaction flags can change.
      drm_self_refresh_helper_alter_state(s);
      EXPECT_EQ(s->async_update, r.want_async) << (&r - rows);
      EXPECT_EQ(s->allow_modeset, r.want_modeset) << (&r - rows);
      end(s);
    }
    // The last row leaves the flag set in the device's current state.
    ad->crtc_state[0]->self_refresh_active = false;
    down_atomic();
  });
}

TEST_F(HelperCommits, the_default_check_ends_with_the_self_refresh_adjustment) {
  on_board([&] {
    up();
    ad->crtc_state[0]->self_refresh_active = true;
    drm_atomic_state* s = begin();
    ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &ad->crtc[0])));
    s->crtcs[0].new_state->self_refresh_active = false;
    s->allow_modeset = false;
    // Called directly, because the function table that up() installs has no atomic_check to lead
    // here.
    EXPECT_EQ(drm_atomic_helper_check(dev, s), 0);
    EXPECT_TRUE(s->allow_modeset);
    end(s);
    ad->crtc_state[0]->self_refresh_active = false;
    down_atomic();
  });
}

TEST_F(HelperCommits, entry_work_switches_an_idle_crtc_with_aware_sinks_to_self_refresh) {
  on_board([&] {
    up();
    drm_crtc* crtc = &ad->crtc[0];
    ASSERT_EQ(drm_self_refresh_helper_init(crtc), 0);
    drm_display_mode* mode = drm_mode_find_dmt(dev, 1024, 768, 60, false);
    ASSERT_EQ(drm_atomic_set_crtc_mode(ad->crtc_state[0], mode), 0);  // enables the state
    drm_mode_destroy(dev, mode);
    // Mode, active flag, connector mask and the connector's CRTC pointer are set by hand, and
    // together they must describe one running pipe. The entry work finds the connectors through
    // the mask and then asks their states whether the sink is aware.
    ad->crtc_state[0]->active = true;
    ad->crtc_state[0]->connector_mask = drm_connector_mask(&ad->connector[0]);
    ad->conn_state[0]->crtc = crtc;
    drm_connector_get(&ad->connector[0]);  // the link's reference

    // A sink that cannot hold the picture keeps the CRTC as it is.
    ad->conn_state[0]->self_refresh_aware = false;
    // A delay of 0 queues the work at once, and the flush waits until it has run, so the log is
    // final when it is read.
    mod_delayed_work(system_wq, &crtc->self_refresh_data->entry_work, 0);
    flush_delayed_work(&crtc->self_refresh_data->entry_work);
    EXPECT_TRUE(log.empty());

    ad->conn_state[0]->self_refresh_aware = true;
    mod_delayed_work(system_wq, &crtc->self_refresh_data->entry_work, 0);
    flush_delayed_work(&crtc->self_refresh_data->entry_work);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].crtcs.size(), 1u);
    // Inactive but still enabled: the CRTC stops running while its mode stays configured, which
    // sets self refresh apart from switching it off.
    EXPECT_FALSE(log[0].crtcs[0].active);
    EXPECT_TRUE(log[0].crtcs[0].self_refresh_active);
    EXPECT_TRUE(log[0].crtcs[0].enable);

    // A disabled CRTC is left alone.
    ASSERT_EQ(drm_atomic_set_crtc_mode(ad->crtc_state[0], nullptr), 0);
    // Cleared together with the mode, since a CRTC may not be active without being enabled. The
    // recorder does not swap states, so the current state was still active after the commit above.
    ad->crtc_state[0]->active = false;
    mod_delayed_work(system_wq, &crtc->self_refresh_data->entry_work, 0);
    flush_delayed_work(&crtc->self_refresh_data->entry_work);
    EXPECT_EQ(log.size(), 1u);

    ad->conn_state[0]->crtc = nullptr;
    // Gives back the link's reference after the connector state has stopped pointing at the CRTC.
    drm_connector_put(&ad->connector[0]);
    ad->crtc_state[0]->connector_mask = 0;
    drm_self_refresh_helper_cleanup(crtc);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
