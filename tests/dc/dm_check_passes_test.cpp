// The CRTC and plane passes of the atomic check: which underscan changes
// count, stream removal and addition with their references, the unchanged
// stream, the per-CRTC settings of the enable pass (ABM, ZuveDaza), the
// cursor framebuffer rules, which plane changes rebuild a plane, and the CRTC
// and connector helper checks.
#include <cstring>

#include "include/drm/drm_property.h"
#include "tests/dc/dm_check_rig.h"

namespace dmcheck {

// Calls the helpers behind the atomic check one at a time, so each rule shows without the rest of
// the check around it. The first test compares two bare connector states; the others run on the
// rig, where begin() opens a transaction, the test edits its new states, calls a helper and closes
// with end(). The CRTC and plane updates take a bool that picks the pass: false takes a stream or
// plane out, true puts one in, and a replacement needs them in that order. Both raise the caller's
// lock flag when they change the context.
TEST(DmCheckScaling, underscan_differs_in_effect) {
  struct Case {
    const char* name;
    bool old_on;
    u8 old_h, old_v;
    bool new_on;
    u8 new_h, new_v;
    bool differs;
  };
  // Two rules meet here. When the enable flag flips, only the side that is on counts, and both its
  // borders must be non-zero: 16/8 differs, 0/8 and 16/0 do not, even if the other side's borders
  // have other values. When the flag stays as it was, a change of either border counts, also while
  // underscan is off.
  const Case cases[] = {
      {"switched_on_with_borders", false, 0, 0, true, 16, 8, true},
      {"switched_on_without_h", false, 0, 0, true, 0, 8, false},
      {"switched_on_without_v", false, 0, 0, true, 16, 0, false},
      {"switched_off_with_borders", true, 16, 8, false, 0, 0, true},
      {"switched_off_without_h", true, 0, 8, false, 16, 8, false},
      {"switched_off_without_v", true, 16, 0, false, 16, 8, false},
      {"off_h_changed", false, 0, 0, false, 4, 0, true},
      {"off_v_changed", false, 0, 0, false, 0, 4, true},
      {"on_unchanged", true, 16, 8, true, 16, 8, false},
      {"on_v_changed", true, 16, 8, true, 16, 9, true},
  };
  for (const Case& c : cases) {
    // Zeroed states have equal scaling modes, so the underscan fields alone decide the result.
    dm_connector_state o{}, n{};
    o.underscan_enable = c.old_on;
    o.underscan_hborder = c.old_h;
    o.underscan_vborder = c.old_v;
    n.underscan_enable = c.new_on;
    n.underscan_hborder = c.new_h;
    n.underscan_vborder = c.new_v;
    EXPECT_EQ(dm_scaling_state_differs(&n, &o), c.differs) << c.name;
  }
}

// Turning a CRTC off takes its stream out of the context in the disable
// pass and adds nothing in the enable pass.
TEST_F(DmCheck, crtc_off_removes_stream_and_adds_nothing) {
  with_dm([&] {
    dc_stream_state* stream = light(0, 0);
    Txn* t = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
    // The flags are written by hand because the helper that would derive active_changed from the
    // old and new state does not run in this test.
    cs->enable = cs->active = false;
    cs->active_changed = true;
    drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &connector(0)->base);
    ASSERT_EQ(drm_atomic_link_connector_to_crtc(conn, nullptr), 0);
    dm_crtc_state* dcs = to_dm_crtc_state(cs);
    // Stale variable refresh values are planted so the expectations below show that the disable
    // pass clears them.
    dcs->vrr_supported = true;
    dcs->vrr_infopacket.valid = true;
    bool lock = false;
    // The disable pass drops two references. This extra one keeps the stream alive so that its
    // count can still be read afterwards.
    dc_stream_retain(stream);
    dm_atomic_state* dm_state = nullptr;
    // The private state is fetched before the count is read, so the reference held by the
    // transaction's copy of the context is already part of "before". Were the copy made inside the
    // pass, its reference would come and go between the two readings and the count would fall by
    // one instead of two.
    ASSERT_EQ(dm_check_get_private_state(t->state, &dm_state), 0);
    const int before = refs(stream->refcount);
    const size_t from = mark();
    EXPECT_EQ(dm_update_crtc_state(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, false, &lock), 0);
    EXPECT_TRUE(lock);
    EXPECT_EQ(dcs->stream, nullptr);
    EXPECT_FALSE(dcs->vrr_supported);
    EXPECT_FALSE(dcs->vrr_infopacket.valid);
    EXPECT_EQ(ck.removes, 1);
    // The context's and the new state's references went.
    EXPECT_EQ(refs(stream->refcount), before - 2);
    EXPECT_TRUE(has_line(lines_since(from), "Disabling DRM crtc: " + std::to_string(crtc(0)->base.id)));
    EXPECT_EQ(dm_state->context->stream_count, 0);
    EXPECT_EQ(current_context()->stream_count, 1);  // the current context is untouched

    // Cleared so that the next expectation speaks for the enable pass alone; the disable pass has
    // left it true.
    lock = false;
    EXPECT_EQ(dm_update_crtc_state(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, true, &lock), 0);
    EXPECT_FALSE(lock);
    EXPECT_EQ(ck.adds, 0);
    EXPECT_EQ(dcs->stream, nullptr);
    end(t);
    dc_stream_release(stream);
  });
}

// The enable pass with a new stream: a stream equal to the CRTC's keeps the
// CRTC as it is (mode_changed cleared); after the disable pass a new stream
// enters the context and is held by the state and the context only.
TEST_F(DmCheck, enable_pass_adds_new_stream_or_keeps_unchanged_one) {
  for (bool retimed : {false, true}) {
    with_dm([&] {
      dc_stream_state* old_stream = light(0, 0);
      // Asks for synchronised timing, which shows up as triggered_crtc_reset on the new stream. It
      // is expected in both rounds, so the pass sets it before it decides whether the new stream
      // is needed at all.
      adev->dm.force_timing_sync = true;
      Txn* t = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
      cs->mode_changed = true;
      drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &connector(0)->base);
      to_dm_connector_state(conn)->abm_level = 3;
      dm_crtc_state* dcs = to_dm_crtc_state(cs);
      bool lock = false;
      // Only the re-timed round runs the disable pass, which empties the state's stream and takes
      // the old one out of the context. In the other round the state still holds the old stream,
      // so an equal new one can be dismissed as unchanged. The lock flag is carried on into the
      // enable pass.
      if (retimed) ASSERT_EQ(dm_update_crtc_state(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, false, &lock), 0);

      // A new object for the same sink, with the old stream's timing, rectangles, audio, colour
      // space and signal copied over. Equality therefore has to be found by content, not by
      // pointer; the re-timed round then breaks it with a width of 1280 in place of 1920.
      dc_stream_state* stream = dc_create_stream_for_sink(old_stream->sink);
      stream->timing = old_stream->timing;
      stream->src = old_stream->src;
      stream->dst = old_stream->dst;
      stream->audio_info = old_stream->audio_info;
      stream->output_color_space = old_stream->output_color_space;
      stream->signal = old_stream->signal;
      if (retimed) stream->timing.h_addressable = 1280;
      // The call below consumes the creation reference, so the test needs its own to read the
      // count later. Re-timed: creation and test make 2, state and context add 2, the creation
      // reference goes, leaving 3. Unchanged: 2 minus the creation reference leaves 1.
      dc_stream_retain(stream);  // the test's own
      const size_t from = mark();
      // Hands the pass a ready-made stream, so the test and not the connector's mode decides
      // whether it equals the CRTC's.
      ASSERT_EQ(dm_update_crtc_state_with_stream(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, true, &lock,
                                                 connector(0), stream),
                0);
      EXPECT_EQ(stream->triggered_crtc_reset.enabled, true);
      // The ABM level reaches the CRTC state in both rounds, so dismissing the stream does not
      // skip the per-CRTC settings.
      EXPECT_EQ(dcs->abm_level, 3);
      EXPECT_EQ(lock, retimed);
      EXPECT_EQ(cs->mode_changed, retimed);
      EXPECT_EQ(ck.adds, retimed ? 1 : 0);
      EXPECT_EQ(has_line(lines_since(from), "Mode change not required, setting mode_changed to 0"), !retimed);
      EXPECT_EQ(has_line(lines_since(from), "Enabling DRM crtc: " + std::to_string(crtc(0)->base.id)), retimed);
      if (retimed) {
        EXPECT_EQ(dcs->stream, stream);
        EXPECT_EQ(refs(stream->refcount), 3);  // state, context, test
      } else {
        EXPECT_EQ(dcs->stream, old_stream);
        EXPECT_EQ(refs(stream->refcount), 1);  // the creation reference went
      }
      end(t);
      // Ending the transaction returns the references of the state and the context, so 3 falls to
      // 1; in the unchanged round the count was 1 already.
      EXPECT_EQ(refs(stream->refcount), 1);
      dc_stream_release(stream);
    });
  }
}

// A different stream while the state still holds the old one is not taken
// for unchanged.
TEST_F(DmCheck, different_stream_keeps_mode_changed) {
  with_dm([&] {
    dc_stream_state* old_stream = light(0, 0);
    Txn* t = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
    cs->mode_changed = true;
    ASSERT_FALSE(IS_ERR(drm_atomic_get_connector_state(t->state, &connector(0)->base)));
    // The disable pass is left out on purpose, so the state still holds the old stream and only
    // the differing width keeps the two from matching. The test takes no reference of its own: the
    // call consumes the one from creation.
    dc_stream_state* stream = dc_create_stream_for_sink(old_stream->sink);
    stream->timing = old_stream->timing;
    stream->timing.h_addressable = 1280;
    bool lock = false;
    EXPECT_EQ(dm_update_crtc_state_with_stream(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, true, &lock,
                                               connector(0), stream),
              0);
    EXPECT_TRUE(cs->mode_changed);
    end(t);
  });
}

// The ZuveDaza configuration of a CRTC on a monitor with a 48-75 Hz range.
TEST_F(DmCheck, zuvedaza_config_follows_range_and_vrr_flag) {
  struct Case {
    const char* name;
    int clock;  // 148500: 60 Hz, 74250: 30 Hz
    bool capable, vrr_enabled;
    mod_vrr_state state;
  };
  // 148500 kHz at 60 Hz means 2475000 pixels per frame, blanking included. The edge rows follow
  // from that: 118800 kHz gives exactly 48 Hz and 185625 kHz exactly 75 Hz, both inside the range,
  // while 188100 kHz gives 76 Hz and falls outside. Both limits are thus inclusive.
  const Case cases[] = {
      {"active_at_60", 148500, true, true, VRR_STATE_ACTIVE_VARIABLE},
      {"inactive_at_60", 148500, true, false, VRR_STATE_INACTIVE},
      {"below_range", 74250, true, true, VRR_STATE_UNSUPPORTED},
      {"at_minimum", 118800, true, true, VRR_STATE_ACTIVE_VARIABLE},
      {"at_maximum", 185625, true, false, VRR_STATE_INACTIVE},
      {"above_range", 188100, true, true, VRR_STATE_UNSUPPORTED},
      {"not_capable", 148500, false, true, VRR_STATE_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      dc_stream_state* stream = light(0, 0, mode_1080p(c.clock));
      zeduve_dm_connector* con = connector(0);
      con->min_vfreq = 48;
      con->max_vfreq = 75;
      Txn* t = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
      cs->vrr_enabled = c.vrr_enabled;
      drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &con->base);
      to_dm_connector_state(conn)->zuvedaza_capable = c.capable;
      to_dm_connector_state(conn)->abm_level = 2;
      // Scaling did not change: the stream's rectangles stay as they are.
      stream->dst = {5, 5, 100, 100};
      bool lock = false;
      // No mode change is flagged, so the enable pass keeps the lit stream and only refreshes the
      // settings on it.
      ASSERT_EQ(dm_update_crtc_state(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, true, &lock), 0) << c.name;
      EXPECT_EQ(stream->dst.width, 100) << c.name;
      const dm_crtc_state* dcs = to_dm_crtc_state(cs);
      // Support depends on the capability and the refresh rate, not on vrr_enabled. An inactive
      // CRTC still carries the full range and the vsif flag; only its state tells it from an
      // active one.
      const bool supported = c.state != VRR_STATE_UNSUPPORTED;
      EXPECT_EQ(dcs->vrr_supported, supported) << c.name;
      EXPECT_EQ(dcs->zuvedaza_config.state, c.state) << c.name;
      EXPECT_EQ(dcs->zuvedaza_config.vsif_supported, supported) << c.name;
      EXPECT_EQ(dcs->zuvedaza_config.btr, supported) << c.name;
      EXPECT_FALSE(dcs->zuvedaza_config.ramping) << c.name;
      // The connector's limits are in Hz and the configuration is in micro-hertz, so 48 becomes
      // 48000000. An unsupported CRTC has zeroes here, not the monitor's range.
      EXPECT_EQ(dcs->zuvedaza_config.min_refresh_in_uhz, supported ? 48000000u : 0u) << c.name;
      EXPECT_EQ(dcs->zuvedaza_config.max_refresh_in_uhz, supported ? 75000000u : 0u) << c.name;
      EXPECT_EQ(dcs->zuvedaza_config.fixed_refresh_in_uhz, 0u) << c.name;
      EXPECT_EQ(stream->ignore_msa_timing_param, supported) << c.name;
      EXPECT_EQ(dcs->abm_level, 2) << c.name;
      // These settings alone leave the context as it is, so no global validation is asked for.
      EXPECT_FALSE(lock) << c.name;
      end(t);
    });
  }
}

// A scaling or underscan change recomputes the kept stream's rectangles.
TEST_F(DmCheck, scaling_change_recomputes_stream_rectangles) {
  struct Case {
    const char* name;
    int scaling;
    bool underscan;
    int width;  // of the destination afterwards
  };
  const Case cases[] = {{"underscan_on", 0, true, 1920 - 2 * 16}, {"scaling_full", 1, false, 1920}};
  for (const Case& c : cases) {
    with_dm([&] {
      dc_stream_state* stream = light(0, 0);
      // A rectangle that no scaling would produce for this mode, so an untouched destination
      // cannot pass for a recomputed one.
      stream->dst = {5, 5, 100, 100};
      Txn* t = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
      dm_connector_state* conn = to_dm_connector_state(drm_atomic_get_connector_state(t->state, &connector(0)->base));
      conn->scaling = c.scaling;
      conn->underscan_enable = c.underscan;
      // The border is the total for both sides: 32 leaves 1920 - 32 = 1888, which is 16 pixels
      // less on the left and on the right.
      conn->underscan_hborder = c.underscan ? 32 : 0;
      conn->underscan_vborder = c.underscan ? 16 : 0;
      bool lock = false;
      ASSERT_EQ(dm_update_crtc_state(&adev->dm, t->state, crtc(0), crtc(0)->state, cs, true, &lock), 0) << c.name;
      EXPECT_EQ(stream->dst.width, c.width) << c.name;
      end(t);
    });
  }
}

// The rules on a cursor framebuffer, per family.
TEST_F(DmCheck, cursor_framebuffer_rules) {
  const u32 AR24 = fourcc_code('A', 'R', '2', '4');
  struct Case {
    const char* name;
    u32 w, h, pitch;
    u32 src_x, src_w;  // whole pixels; src_w 0: the width
    u64 tiling;
    u32 flags;
    bool pre_soc15;
    const char* message;  // null: accepted
  };
  // The messages also fix which check speaks first. A width of 512 is reported as a bad size
  // although its pitch is not an accepted one either, and 64 pixels on a pitch of 128 fails for
  // the mismatch although 128 by itself is accepted. The 96 and 32 rows keep width and pitch
  // equal, so only the pitch rule can refuse them. With DRM_MODE_FB_MODIFIERS set, the tiling
  // flags are not consulted.
  const Case cases[] = {
      {"linear_64", 64, 64, 64, 0, 0, 0, 0, false, nullptr},
      {"linear_128", 128, 128, 128, 0, 0, 0, 0, false, nullptr},
      {"linear_256", 256, 256, 256, 0, 0, 0, 0, false, nullptr},
      {"pitch_96", 96, 64, 96, 0, 0, 0, 0, false, "Bad cursor FB pitch 96 px"},
      {"pitch_32", 32, 32, 32, 0, 0, 0, 0, false, "Bad cursor FB pitch 32 px"},
      {"source_offset", 64, 64, 64, 1, 0, 0, 0, false, "Cropping not supported for cursor plane"},
      {"source_smaller", 64, 64, 64, 0, 32, 0, 0, false, "Cropping not supported for cursor plane"},
      {"too_wide", 512, 64, 512, 0, 0, 0, 0, false, "Bad cursor FB size 512x64"},
      {"too_high", 64, 512, 64, 0, 0, 0, 0, false, "Bad cursor FB size 64x512"},
      {"pitch_not_width", 64, 64, 128, 0, 0, 0, 0, false, "Cursor FB width 64 doesn't match pitch 128"},
      {"swizzled", 64, 64, 64, 0, 0, 0x1, 0, false, "Cursor FB not linear"},
      {"swizzled_with_modifier", 64, 64, 64, 0, 0, 0x1, DRM_MODE_FB_MODIFIERS, false, nullptr},
      {"array_1d_tiled", 64, 64, 64, 0, 0, 0x2, 0, true, "Cursor FB not linear"},
      {"array_2d_tiled", 64, 64, 64, 0, 0, 0x4, 0, true, "Cursor FB not linear"},
      {"micro_tiled", 64, 64, 64, 0, 0, 0x1000, 0, true, "Cursor FB not linear"},
      {"array_1_linear", 64, 64, 64, 0, 0, 0x1, 0, true, nullptr},
      {"high_swizzle_pre_soc15", 64, 64, 64, 0, 0, 0x10, 0, true, nullptr},
  };
  with_dm([&] {
    light(0, 0);
    const u32 family = adev->family;
    for (const Case& c : cases) {
      // The same tiling flags are read differently on each side of ZEDUVE_FAMILY_AI: 0x1 is
      // refused on the board's own family and accepted just below the boundary. The family is set
      // anew for each row, so rows do not depend on their order.
      adev->family = c.pre_soc15 ? ZEDUVE_FAMILY_AI - 1 : family;
      Txn* t = begin();
      drm_plane* cursor = crtc(0)->cursor;
      drm_plane_state* ps = drm_atomic_get_plane_state(t->state, cursor);
      show(ps, crtc(0), make_fb(c.w, c.h, AR24, c.pitch, c.tiling, c.flags), 0, 0, c.w, c.h);
      // Plane source coordinates are 16.16 fixed point, so one pixel is 1 << 16. The override
      // comes after show(), which has already filled in the source rectangle.
      ps->src_x = c.src_x << 16;
      if (c.src_w) ps->src_w = c.src_w << 16;
      bool lock = false;
      const size_t from = mark();
      const int r = dm_update_plane_state(core, t->state, cursor, cursor->state, ps, true, &lock);
      EXPECT_EQ(r, c.message ? -EINVAL : 0) << c.name;
      if (c.message) EXPECT_TRUE(has_line(lines_since(from), c.message)) << c.name;
      EXPECT_FALSE(lock) << c.name;
      // An accepted cursor gets no Display Core plane either; this pass only checks its
      // framebuffer.
      EXPECT_EQ(to_dm_plane_state(ps)->dc_state, nullptr) << c.name;
      // The removal pass never looks at a cursor.
      EXPECT_EQ(dm_update_plane_state(core, t->state, cursor, cursor->state, ps, false, &lock), 0) << c.name;
      end(t);
    }
    // The board's real family has to be back before the rig takes the device down.
    adev->family = family;
  });
}

// Which changes of a plane on the CRTC rebuild the primary plane: the
// removal pass takes it out of the context and the add pass builds a new one.
TEST_F(DmCheck, plane_changes_that_rebuild) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // changes the new plane state, its framebuffer or the new CRTC state, and leaves the current
    // state alone.
    void (*change)(drm_plane_state* ps, zeduve_framebuffer* afb, drm_crtc_state* cs);
    bool rebuilt;
  };
  const Case cases[] = {
      {"nothing", [](drm_plane_state*, zeduve_framebuffer*, drm_crtc_state*) {}, false},
      {"other_crtc_plane", [](drm_plane_state*, zeduve_framebuffer*, drm_crtc_state*) {}, false},
      {"position_only", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->crtc_x = 4; }, false},
      {"source_width", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->src_w -= 1 << 16; }, true},
      {"source_height", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->src_h -= 1 << 16; }, true},
      {"dest_width", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->crtc_w = 1280; }, true},
      {"dest_height", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->crtc_h = 720; }, true},
      {"rotation", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->rotation = 4; }, true},
      {"blend_mode", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->pixel_blend_mode = 2; }, true},
      {"alpha", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->alpha = 0x8000; }, true},
      {"colour_range", [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->color_range ^= 1; }, true},
      {"colour_encoding",
       [](drm_plane_state* ps, zeduve_framebuffer*, drm_crtc_state*) { ps->color_encoding ^= 1; }, true},
      {"tiling", [](drm_plane_state*, zeduve_framebuffer* afb, drm_crtc_state*) { afb->tiling_flags = 9; }, true},
      {"modifier", [](drm_plane_state*, zeduve_framebuffer* afb, drm_crtc_state*) { afb->base.modifier = 1; }, true},
      {"colour_management",
       [](drm_plane_state*, zeduve_framebuffer*, drm_crtc_state* cs) { cs->color_mgmt_changed = true; }, true},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      Txn* t = begin();
      // A transaction that may re-time rebuilds its planes in any case, which would hide the rows
      // that expect the plane to be kept.
      t->state->allow_modeset = false;
      drm_plane* primary = crtc(0)->primary;
      drm_plane_state* ps = drm_atomic_get_plane_state(t->state, primary);
      drm_framebuffer* fb = make_fb(1920, 1080);
      show(ps, crtc(0), fb, 0, 0, 1920, 1080);
      drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
      // Applied after show(), so that filling in the plane state cannot overwrite the change under
      // test.
      c.change(ps, to_zeduve_framebuffer(fb), cs);
      // This row changes nothing on the first CRTC; it puts an overlay on the second one in the
      // same transaction. A plane on another CRTC must not make this primary plane rebuild.
      if (std::string(c.name) == "other_crtc_plane") {
        ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(t->state, crtc(1))));
        show(drm_atomic_get_plane_state(t->state, overlay()), crtc(1), make_fb(640, 480), 0, 0, 640, 480);
      }
      // The current state keeps its plane throughout, so the old object stays alive and a new
      // plane cannot turn up at the same address. That makes the pointer comparison below
      // reliable.
      dc_plane_state* old_plane = to_dm_plane_state(primary->state)->dc_state;
      bool lock = false;
      // For a rebuild, this pass empties dc_state and the add pass fills it with a new plane. A
      // kept plane goes through both passes with its pointer unchanged and the lock flag down.
      ASSERT_EQ(dm_update_plane_state(core, t->state, primary, primary->state, ps, false, &lock), 0) << c.name;
      EXPECT_EQ(lock, c.rebuilt) << c.name;
      EXPECT_EQ(to_dm_plane_state(ps)->dc_state, c.rebuilt ? nullptr : old_plane) << c.name;
      lock = false;
      ASSERT_EQ(dm_update_plane_state(core, t->state, primary, primary->state, ps, true, &lock), 0) << c.name;
      EXPECT_EQ(lock, c.rebuilt) << c.name;
      const dc_plane_state* now = to_dm_plane_state(ps)->dc_state;
      ASSERT_NE(now, nullptr) << c.name;
      EXPECT_EQ(now != old_plane, c.rebuilt) << c.name;
      if (c.rebuilt) {
        dm_atomic_state* dm_state = nullptr;
        ASSERT_EQ(dm_check_get_private_state(t->state, &dm_state), 0);
        ASSERT_EQ(dm_state->context->stream_count, 1);
        // A count of one shows that the old plane has left the context and was not merely joined
        // by the new one.
        EXPECT_EQ(dm_state->context->stream_status[0].plane_count, 1) << c.name;
        EXPECT_EQ(dm_state->context->stream_status[0].plane_states[0], now) << c.name;
        EXPECT_TRUE(now->update_flags.bits.full_update) << c.name;
        // The state holds the creation reference, the context its own.
        EXPECT_EQ(refs(now->refcount), 2) << c.name;
      }
      end(t);
    });
  }
}

// A plane leaving its CRTC is taken out of the context; a plane on a CRTC
// without a stream is not built.
TEST_F(DmCheck, plane_on_dark_crtc_is_not_built) {
  with_dm([&] {
    light(0, 0);
    Txn* t = begin();
    drm_plane* ov = overlay();
    drm_plane_state* os = drm_atomic_get_plane_state(t->state, ov);
    show(os, crtc(1), make_fb(640, 480), 0, 0, 640, 480);
    ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(t->state, crtc(1))));
    bool lock = false;
    EXPECT_EQ(dm_update_plane_state(core, t->state, ov, ov->state, os, true, &lock), 0);
    EXPECT_FALSE(lock);
    EXPECT_EQ(to_dm_plane_state(os)->dc_state, nullptr);
    // The pass returns before it asks for the private state, so a plane on a dark CRTC does not
    // pull the context into the transaction.
    EXPECT_EQ(private_objs(t->state), 0);
    end(t);
  });
}

// The CRTC helper check counts the enabled non-cursor planes (a plane
// outside the transaction counts as on) and has the Display Core validate
// the stream.
TEST_F(DmCheck, crtc_helper_counts_planes_and_validates_stream) {
  struct Case {
    const char* name;
    bool overlay_with_fb, modeset, timing_ok;
    int active_planes, result;
  };
  // The primary plane is not fetched into the transaction, yet it counts as on, hence 1 without an
  // overlay. The 64x64 overlay would break the covering rule of the full check, but this helper
  // only counts it.
  const Case cases[] = {
      {"primary_only", false, false, true, 1, 0},
      {"with_overlay", true, false, true, 2, 0},
      {"refused_stream", false, false, false, 1, -EINVAL},
      {"modeset_with_stream", false, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      ck.timing_ok = c.timing_ok;
      Txn* t = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(0));
      cs->mode_changed = c.modeset;
      if (c.overlay_with_fb) show(drm_atomic_get_plane_state(t->state, overlay()), crtc(0), make_fb(64, 64), 0, 0, 64, 64);
      const size_t from = mark();
      EXPECT_EQ(dm_crtc_helper_atomic_check(crtc(0), t->state), c.result) << c.name;
      // The count is expected on the refused row as well, so it is written before the stream is
      // validated.
      EXPECT_EQ(to_dm_crtc_state(cs)->active_planes, c.active_planes) << c.name;
      EXPECT_EQ(has_line(lines_since(from), "Failed DC stream validation"), c.result != 0) << c.name;
      end(t);
    });
  }
  // No stream: nothing is counted, and an enabled CRTC without a stream
  // that needs a modeset is refused.
  with_dm([&] {
    Txn* t = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, crtc(1));
    // A stale count, so the zero expected below must have been written by the check.
    to_dm_crtc_state(cs)->active_planes = 5;
    EXPECT_EQ(dm_crtc_helper_atomic_check(crtc(1), t->state), 0);
    EXPECT_EQ(to_dm_crtc_state(cs)->active_planes, 0);
    // The first call passed because nothing asked for a modeset. With active_changed set, the
    // missing stream becomes an error.
    cs->active = true;
    cs->active_changed = true;
    EXPECT_EQ(dm_crtc_helper_atomic_check(crtc(1), t->state), -EINVAL);
    end(t);
  });
}

// Switching HDR output metadata on or off forces a mode change; changed
// metadata that stays does not; a malformed blob is refused.
TEST_F(DmCheck, connector_hdr_change_rules) {
  struct Case {
    const char* name;
    int old_blob, new_blob;  // 0 none, else the blob's first luminance byte; -1 a short blob
    int result;
    bool mode_changed;
  };
  // Only going from no metadata to some, or back, needs a mode change; going from 1 to 2 does not.
  // The short blob is refused with mode_changed still false.
  const Case cases[] = {
      {"switched_on", 0, 1, 0, true},
      {"switched_off", 1, 0, 0, true},
      {"changed", 1, 2, 0, false},
      {"equal", 1, 1, 0, false},
      {"none", 0, 0, 0, false},
      {"short_blob", 0, -1, -EINVAL, false},
  };
  for (const Case& c : cases) {
    with_dm([&] {
      light(0, 0);
      zeduve_dm_connector* con = connector(0);
      con->base.hdr_sink_metadata.hdmi_type1.eotf = 0x4;  // PQ
      // Rows 1 and 2 differ in the single byte at offset 22. For -1 the blob takes just the first
      // 10 bytes of the array, so it is refused for its length and the byte at 22 is not part of
      // it.
      auto blob = [&](int v) -> drm_property_blob* {
        if (!v) return nullptr;
        u8 md[30] = {};
        md[4] = 2;  // PQ
        md[22] = static_cast<u8>(v);
        return drm_property_create_blob(ddev, v < 0 ? 10 : sizeof(md), md);
      };
      // Set on the current state before begin(), so the transaction's copy starts out with the old
      // metadata.
      con->base.state->hdr_output_metadata = blob(c.old_blob);
      Txn* t = begin();
      drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &con->base);
      // The duplicated connector state holds its own reference on the old blob, which must be
      // dropped before the pointer is replaced or the blob would leak. Rows without old metadata
      // pass null, which the put accepts.
      drm_property_blob_put(conn->hdr_output_metadata);
      conn->hdr_output_metadata = blob(c.new_blob);
      EXPECT_EQ(zeduve_dm_connector_atomic_check(&con->base, t->state), c.result) << c.name;
      drm_crtc_state* cs = drm_atomic_get_new_crtc_state(t->state, crtc(0));
      // The check need not bring the CRTC into the transaction when nothing forces a mode change,
      // so a missing CRTC state counts as unchanged.
      EXPECT_EQ(cs ? static_cast<bool>(cs->mode_changed) : false, c.mode_changed) << c.name;
      end(t);
    });
  }
}

}  // namespace dmcheck
