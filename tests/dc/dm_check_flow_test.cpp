// The display manager's atomic check as a whole: a flip keeps the current
// context, the rules on the primary plane, overlays and the cursor, the
// legacy cursor shortcut, what re-times a CRTC, the global validation and
// the wait for outstanding commits.
#include "tests/dc/dm_check_rig.h"

namespace dmcheck {

using dmstart::DmStartBoard;

// A flip to a framebuffer of the same format keeps the current context: no
// private state, fast update, nothing mapped; another pixel format rebuilds
// the plane and validates the new context.
TEST_F(DmCheck, flip_keeps_context_and_format_change_rebuilds) {
  struct Case {
    const char* name;
    u32 format;
    bool allow_modeset;
    u32 update_type;
    int private_objs;
  };
  const Case cases[] = {
      {"same_format", fourcc_code('X', 'R', '2', '4'), false, 0, 0},
      {"other_format", fourcc_code('X', 'B', '2', '4'), false, 2, 1},
      // A transaction that may re-time rebuilds its planes in any case.
      {"same_format_modeset_allowed", fourcc_code('X', 'R', '2', '4'), true, 2, 1},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      // The last CRTC: its primary plane is the device's first plane.
      const int last = adev->mode_info.num_crtc - 1;
      ASSERT_EQ(crtc(last)->primary->index, 0u);
      dc_stream_state* stream = light(last, 0);
      Txn* t = begin();
      t->state->allow_modeset = c.allow_modeset;
      drm_plane_state* ps = drm_atomic_get_plane_state(t->state, crtc(last)->primary);
      show(ps, crtc(last), make_fb(1920, 1080, c.format), 0, 0, 1920, 1080);
      const size_t from = mark();
      EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), 0) << c.name << board.machine->board();
      drm_crtc_state* cs = drm_atomic_get_new_crtc_state(t->state, crtc(last));
      ASSERT_NE(cs, nullptr) << c.name;
      EXPECT_EQ(to_dm_crtc_state(cs)->update_type, c.update_type) << c.name;
      EXPECT_EQ(private_objs(t->state), c.private_objs) << c.name;
      EXPECT_EQ(to_dm_crtc_state(cs)->stream, stream) << c.name;
      EXPECT_EQ(ck.adds, 0) << c.name;
      const dm_plane_state* dps = to_dm_plane_state(ps);
      if (c.update_type == 2) {
        ASSERT_NE(dps->dc_state, nullptr) << c.name;
        EXPECT_TRUE(dps->dc_state->update_flags.bits.full_update) << c.name;
        EXPECT_TRUE(dps->dc_state->flip_int_enabled) << c.name;
        EXPECT_TRUE(has_line(lines_since(from), "Disabling DRM plane: ")) << c.name;
        EXPECT_TRUE(has_line(lines_since(from), "Enabling DRM plane: ")) << c.name;
      } else {
        // The current plane carries over unchanged.
        EXPECT_EQ(dps->dc_state, to_dm_plane_state(crtc(last)->primary->state)->dc_state) << c.name;
      }
      end(t);
    });
  }
}

// A CRTC enabled without its primary plane is refused.
TEST_F(DmCheck, crtc_without_primary_plane_is_refused) {
  with_dm([&] {
    light(0, 0);
    Txn* t = begin();
    drm_plane_state* ps = drm_atomic_get_plane_state(t->state, crtc(0)->primary);
    ASSERT_EQ(drm_atomic_disable_plane_state(crtc(0)->primary, ps), 0);
    const size_t from = mark();
    EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), -EINVAL);
    EXPECT_TRUE(has_line(lines_since(from), "Can't enable a CRTC without enabling the primary plane"));
    EXPECT_TRUE(has_line(lines_since(from), "Atomic check failed with err: -22 "));
    end(t);
  });
}

// The cursor must be scaled as the primary plane is; an unscaled cursor
// over an unscaled primary passes.
TEST_F(DmCheck, cursor_scaling_must_match_primary) {
  struct Case {
    const char* name;
    u32 cursor_w;  // destination width of a 64-pixel cursor
    int result;
  };
  const Case cases[] = {{"same_scale", 64, 0}, {"scaled_cursor", 128, -EINVAL}};
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      Txn* t = begin();
      drm_plane_state* cur = drm_atomic_get_plane_state(t->state, crtc(0)->cursor);
      show(cur, crtc(0), make_fb(64, 64, fourcc_code('A', 'R', '2', '4')), 10, 10, c.cursor_w, 64);
      ASSERT_FALSE(IS_ERR(drm_atomic_get_plane_state(t->state, crtc(0)->primary)));
      const size_t from = mark();
      EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), c.result) << c.name;
      EXPECT_EQ(has_line(lines_since(from), "Cursor plane scaling doesn't match primary plane"), c.result != 0)
          << c.name;
      end(t);
    });
  }
}

// An enabled overlay must cover the primary plane; disabling an overlay in
// the same transaction skips the rule.
TEST_F(DmCheck, overlay_must_cover_primary) {
  struct Case {
    const char* name;
    int x, y;
    u32 w, h;
    int result;
  };
  const Case cases[] = {
      {"covers", 0, 0, 1920, 1080, 0},
      {"left_gap", 1, 0, 1919, 1080, -EINVAL},
      {"short", 0, 0, 1920, 1079, -EINVAL},
      {"top_gap", 0, 1, 1920, 1080, -EINVAL},
      {"narrow", 0, 0, 1919, 1080, -EINVAL},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      Txn* t = begin();
      drm_plane* ov = overlay();
      ASSERT_NE(ov, nullptr);
      drm_plane_state* os = drm_atomic_get_plane_state(t->state, ov);
      show(os, crtc(0), make_fb(c.w, c.h), c.x, c.y, c.w, c.h);
      const size_t from = mark();
      EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), c.result) << c.name;
      EXPECT_EQ(has_line(lines_since(from),
                         "Overlay plane is enabled with hardware cursor but does not fully cover primary plane"),
                c.result != 0)
          << c.name;
      end(t);
    });
  }
}

// An overlay that stays on must keep covering the primary plane; switching
// it off brings the CRTC's other planes in and rebuilds them.
TEST_F(DmCheck, kept_overlay_rules_and_overlay_off_rebuilds_primary) {
  with_dm([&] {
    light(0, 0);
    drm_plane* ov = overlay();
    Txn* t0 = begin();
    show(drm_atomic_get_plane_state(t0->state, ov), crtc(0), make_fb(1920, 1080), 0, 0, 1920, 1080);
    ASSERT_EQ(zeduve_dm_atomic_check(ddev, t0->state), 0) << board.machine->board();
    ASSERT_EQ(drm_atomic_helper_swap_state(t0->state, false), 0);
    end(t0);

    // A flip of the primary plane brings the CRTC's overlay in too.
    Txn* t3 = begin();
    t3->state->allow_modeset = false;
    show(drm_atomic_get_plane_state(t3->state, crtc(0)->primary), crtc(0), make_fb(1920, 1080), 0, 0, 1920, 1080);
    EXPECT_EQ(zeduve_dm_atomic_check(ddev, t3->state), 0);
    EXPECT_NE(drm_atomic_get_new_plane_state(t3->state, ov), nullptr);
    end(t3);

    Txn* t1 = begin();
    t1->state->allow_modeset = false;
    drm_plane_state* os = drm_atomic_get_plane_state(t1->state, ov);
    os->crtc_w = 1000;
    os->src_w = 1000 << 16;
    EXPECT_EQ(zeduve_dm_atomic_check(ddev, t1->state), -EINVAL);
    end(t1);

    Txn* t2 = begin();
    t2->state->allow_modeset = false;
    ASSERT_EQ(drm_atomic_disable_plane_state(ov, drm_atomic_get_plane_state(t2->state, ov)), 0);
    const dc_plane_state* before = to_dm_plane_state(crtc(0)->primary->state)->dc_state;
    EXPECT_EQ(zeduve_dm_atomic_check(ddev, t2->state), 0) << board.machine->board();
    drm_plane_state* ps = drm_atomic_get_new_plane_state(t2->state, crtc(0)->primary);
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(to_dm_plane_state(ps)->dc_state, nullptr);
    EXPECT_NE(to_dm_plane_state(ps)->dc_state, before);
    EXPECT_EQ(to_dm_plane_state(drm_atomic_get_new_plane_state(t2->state, ov))->dc_state, nullptr);
    end(t2);
  });
}

// A legacy cursor move that the asynchronous check accepts returns before
// any validation; without the legacy flag the same move is a fast update.
TEST_F(DmCheck, legacy_cursor_move_returns_early) {
  for (bool legacy : {true, false}) {
    with_dm([&] {
      light(0, 0);
      // The cursor is on already.
      Txn* t0 = begin();
      show(drm_atomic_get_plane_state(t0->state, crtc(0)->cursor), crtc(0),
           make_fb(64, 64, fourcc_code('A', 'R', '2', '4')), 10, 10, 64, 64);
      ASSERT_EQ(zeduve_dm_atomic_check(ddev, t0->state), 0);
      ASSERT_EQ(drm_atomic_helper_swap_state(t0->state, false), 0);
      end(t0);

      Txn* t = begin();
      t->state->legacy_cursor_update = legacy;
      drm_plane_state* cur = drm_atomic_get_plane_state(t->state, crtc(0)->cursor);
      cur->crtc_x = 50;
      drm_crtc_state* held = drm_atomic_get_crtc_state(t->state, crtc(0));
      ASSERT_FALSE(IS_ERR(held));
      to_dm_crtc_state(held)->update_type = 7;
      EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), 0) << legacy;
      EXPECT_EQ(t->state->async_update, legacy);
      drm_crtc_state* cs = drm_atomic_get_new_crtc_state(t->state, crtc(0));
      ASSERT_NE(cs, nullptr);
      // The early return writes no update type.
      EXPECT_EQ(to_dm_crtc_state(cs)->update_type, legacy ? 7u : 0u) << legacy;
      EXPECT_EQ(private_objs(t->state), 0);
      end(t);
    });
  }
}

// A changed ABM level or scaling mode re-times the CRTC: its connectors
// changed, so a new stream is asked for (which the rig's timing refusal
// turns down, so no stream leaves or enters the context).
TEST_F(DmCheck, abm_or_scaling_change_retimes_crtc) {
  struct Case {
    const char* name;
    int abm_level, scaling;
    bool retimed;
  };
  const Case cases[] = {{"abm", 1, 0, true}, {"scaling", 0, 1, true}, {"none", 0, 0, false}, {"dsc_forced", 0, 0, true}};
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      ck.timing_ok = false;
      const bool dsc = std::string(c.name) == "dsc_forced";
      to_dm_crtc_state(crtc(0)->state)->dsc_force_changed = dsc;
      Txn* t = begin();
      drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &connector(0)->base);
      to_dm_connector_state(conn)->abm_level = static_cast<u8>(c.abm_level);
      to_dm_connector_state(conn)->scaling = c.scaling;
      const size_t from = mark();
      const int r = zeduve_dm_atomic_check(ddev, t->state);
      drm_crtc_state* cs = drm_atomic_get_new_crtc_state(t->state, crtc(0));
      ASSERT_NE(cs, nullptr) << c.name;
      EXPECT_EQ(cs->connectors_changed, c.retimed && !dsc) << c.name;
      EXPECT_EQ(cs->mode_changed, dsc) << c.name;
      // A re-timed CRTC brings its planes in.
      EXPECT_EQ(drm_atomic_get_new_plane_state(t->state, crtc(0)->primary) != nullptr, c.retimed) << c.name;
      EXPECT_EQ(has_line(lines_since(from), "dm_update_crtc_state: Failed to create new stream for crtc"), c.retimed)
          << c.name;
      // The new stream is refused by the rig's timing check, and without a
      // change the kept stream fails the rig's validation: both are refused
      // modes, not a shortage of memory.
      EXPECT_EQ(r, -EINVAL) << c.name;
      EXPECT_EQ(ck.adds, 0) << c.name;
      EXPECT_EQ(ck.removes, c.retimed ? 1 : 0) << c.name;
      end(t);
    });
  }
}

// Underscan borders changed on a CRTC that keeps its stream need the
// global validation: a full update with the private state kept; the pool's
// bandwidth refusal fails the check with the status text.
TEST_F(DmCheck, underscan_change_validates_globally) {
  for (bool bandwidth_ok : {true, false}) {
    with_dm([&] {
      light(0, 0);
      ck.bandwidth_ok = bandwidth_ok;
      Txn* t = begin();
      drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &connector(0)->base);
      to_dm_connector_state(conn)->underscan_hborder = 16;
      const size_t from = mark();
      const int r = zeduve_dm_atomic_check(ddev, t->state);
      if (bandwidth_ok) {
        EXPECT_EQ(r, 0) << board.machine->board();
        drm_crtc_state* cs = drm_atomic_get_new_crtc_state(t->state, crtc(0));
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(to_dm_crtc_state(cs)->update_type, 2u);
        EXPECT_EQ(private_objs(t->state), 1);
      } else {
        EXPECT_EQ(r, -EINVAL);
        EXPECT_TRUE(has_line(lines_since(from), "DC global validation failure: " +
                                                    std::string(dc_status_to_str(DC_FAIL_BANDWIDTH_VALIDATE)) + " (" +
                                                    std::to_string(DC_FAIL_BANDWIDTH_VALIDATE) + ")"))
            << board.machine->board();
      }
      end(t);
    });
  }
}

// An outstanding commit that never reaches the hardware delays the global
// validation by its time-out, which is logged, and the check goes on.
TEST_F(DmCheck, stalled_commit_times_out_and_check_goes_on) {
  with_dm([&] {
    light(0, 0);
    auto* commit = static_cast<drm_crtc_commit*>(kzalloc(sizeof(drm_crtc_commit), GFP_KERNEL));
    drm_crtc_commit_init(commit, crtc(0));
    list_add(&commit->commit_entry, &crtc(0)->commit_list);

    Txn* t = begin();
    drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &connector(0)->base);
    to_dm_connector_state(conn)->underscan_vborder = 8;
    const size_t from = mark();
    jiffies_update();
    const u32 before = jiffies;
    EXPECT_EQ(zeduve_dm_atomic_check(ddev, t->state), 0);
    jiffies_update();
    EXPECT_GE(jiffies - before, 1000u);
    EXPECT_LT(jiffies - before, 1100u);
    const std::string want = "[CRTC:" + std::to_string(crtc(0)->base.id) + ":" + crtc(0)->name +
                             "] hw_done or flip_done timed out";
    EXPECT_TRUE(has_line(lines_since(from), want)) << board.machine->board();
    end(t);
    list_del(&commit->commit_entry);
    drm_crtc_commit_put(commit);
  });
}

}  // namespace dmcheck
