// Cursor planes: the position and hotspot of a cursor partly or wholly off
// the top-left edge, the refusal of an oversized cursor, the attributes
// (address, size, pitch, format, the degamma flag), a removed cursor image
// and the asynchronous update of legacy cursor moves.
#include "tests/dc/dm_commit_rig.h"

namespace dmcommit {

// Tests write a cursor plane's state by hand and pass it to the cursor functions, mostly without a
// full commit. The results are read from the stream, which keeps the last attributes and position
// along with a count of updates for each, so a skipped update can be told from a repeated one. A
// test that made a stream calls release before dropping its own reference.
class DmCommitCursor : public DmCommitBoard {
 protected:
  // CRTC 0 drives `stream`; its cursor plane shows a 64x64 image.
  drm_plane* cursor_on(zeduve_device* adev, dc_stream_state* stream, int x, int y, u32 w, u32 h) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    // A plain pointer store that takes no reference. The stream may be null, which gives a CRTC
    // that drives nothing.
    to_dm_crtc_state(acrtc->base.state)->stream = stream;
    drm_plane* cursor = acrtc->base.cursor;
    drm_plane_state* s = cursor->state;
    s->crtc = &acrtc->base;
    s->fb = make_fb(adev, 0x80001000ull, 64, 256);
    // Signed, and may be negative for a cursor that hangs over the left or top edge.
    s->crtc_x = x;
    s->crtc_y = y;
    s->crtc_w = w;
    s->crtc_h = h;
    return cursor;
  }
  // The stream stays the test's: the CRTC state lets go of it.
  static void release(zeduve_device* adev) { to_dm_crtc_state(adev->mode_info.crtcs[0]->base.state)->stream = nullptr; }
};

TEST_F(DmCommitCursor, position_and_hotspot_at_the_top_left_edge) {
  // Input rectangle and limit, then the expected result. A cursor at x = -10 is placed at 0 with
  // hotspot 10, so its first 10 columns fall off the screen. At -63 one column of a 64-wide image
  // is still visible; at -64 none is, and the cursor is disabled with result 0. Only a size above
  // the limit is an error: 65 against 64 is refused, while 128 against 128 passes.
  struct Case {
    int x, y;
    u32 w, h;
    int max;
    int ret;
    bool enable;
    u32 px, py, hx, hy;
  };
  const Case cases[] = {
      {-10, 5, 64, 64, 64, 0, true, 0, 5, 10, 0},
      {30, -20, 64, 64, 64, 0, true, 30, 0, 0, 20},
      {100, 200, 64, 64, 64, 0, true, 100, 200, 0, 0},
      {-63, -63, 64, 64, 64, 0, true, 0, 0, 63, 63},
      {-64, 5, 64, 64, 64, 0, false, 0, 0, 0, 0},
      {5, -64, 64, 64, 64, 0, false, 0, 0, 0, 0},
      {0, 0, 64, 64, 64, 0, true, 0, 0, 0, 0},
      {0, 0, 65, 64, 64, -EINVAL, false, 0, 0, 0, 0},
      {0, 0, 64, 65, 64, -EINVAL, false, 0, 0, 0, 0},
      {-100, 0, 128, 128, 128, 0, true, 0, 0, 100, 0},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                   std::to_string(c.h));
      // Set for every case because the CRTC is shared by the loop; the last case needs 128 for its
      // larger image.
      acrtc->max_cursor_width = acrtc->max_cursor_height = c.max;
      drm_plane* cursor = cursor_on(adev, nullptr, c.x, c.y, c.w, c.h);
      dc_cursor_position p;
      // Matches no expected x, so the function must write the position even when it refuses or
      // disables the cursor.
      p.x = 999;
      EXPECT_EQ(get_cursor_position(cursor, &acrtc->base, &p), c.ret);
      EXPECT_EQ(p.enable, c.enable);
      // Set together with enable, also when no edge cuts the cursor.
      EXPECT_EQ(p.translate_by_source, c.enable);
      EXPECT_EQ(p.x, c.px);
      EXPECT_EQ(p.y, c.py);
      EXPECT_EQ(p.x_hotspot, c.hx);
      EXPECT_EQ(p.y_hotspot, c.hy);
    }
    // A CRTC without a stream: nothing is programmed, nothing fails.
    const size_t m = mark();
    // The second argument is the plane's old state. Here it is the current one, so both name the
    // same CRTC and image.
    handle_cursor_update(cursor_on(adev, nullptr, 10, 10, 64, 64), acrtc->base.cursor->state);
    EXPECT_FALSE(has_line(lines_since(m), "DC failed"));
    // No CRTC or no image: disabled, nothing refused.
    drm_plane* cursor = cursor_on(adev, nullptr, 0, 0, 64, 64);
    dc_cursor_position p;
    // A missing CRTC counts as nothing to show, not as an error, so the result is 0 with the
    // cursor disabled.
    EXPECT_EQ(get_cursor_position(cursor, nullptr, &p), 0);
    EXPECT_FALSE(p.enable);
    cursor->state->fb = nullptr;
    EXPECT_EQ(get_cursor_position(cursor, &acrtc->base, &p), 0);
    EXPECT_FALSE(p.enable);
  });
}

TEST_F(DmCommitCursor, attributes_carry_image_size_pitch_and_the_degamma_flag) {
  // The flag needs both conditions at once: an sRGB degamma on the CRTC and a display pipe with
  // gamma correction. Of the four combinations only the last sets 0x80.
  struct Case {
    bool srgb;
    bool gamma_corr;
    u32 flags;
  };
  const Case cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 0x80}};
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.srgb) + std::to_string(c.gamma_corr));
      drm_plane* cursor = cursor_on(adev, stream, -10, 5, 64, 64);
      to_dm_crtc_state(acrtc->base.state)->degamma_is_srgb = c.srgb;
      // The capability belongs to the whole device, so each case writes it, to 0 as well, or the
      // previous case's value would carry over.
      adev->dm.dc->caps.color.dpp = c.gamma_corr ? DC_COLOR_CAPS_GAMMA_CORR : 0;
      // The counter runs on over the loop, so each case compares against its own starting value.
      const u32 updates = stream->cursor_attribute_updates;
      handle_cursor_update(cursor, cursor->state);
      EXPECT_EQ(stream->cursor_attribute_updates, updates + 1);
      const dc_cursor_attributes& a = stream->cursor_attributes;
      EXPECT_EQ(a.address, 0x80001000ull);
      EXPECT_EQ(a.width, 64u);
      EXPECT_EQ(a.height, 64u);
      EXPECT_EQ(a.pitch, 64u);   // 256 bytes of 4-byte pixels
      EXPECT_EQ(a.color_format, static_cast<u32>(CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA));
      EXPECT_EQ(a.attribute_flags, c.flags);
      EXPECT_TRUE(stream->cursor_position.enable);
      EXPECT_EQ(stream->cursor_position.x, 0u);
      EXPECT_EQ(stream->cursor_position.y, 5u);
      // From x = -10: the stream gets the clipped position 0 and the hotspot 10, as
      // get_cursor_position works them out.
      EXPECT_EQ(stream->cursor_position.x_hotspot, 10u);
      // The CRTC remembers the size of the cursor last programmed; the oversized-cursor test
      // relies on it staying put after a refusal.
      EXPECT_EQ(acrtc->cursor_width, 64);
      EXPECT_EQ(acrtc->cursor_height, 64);
    }
    // The CRTC state drops its pointer first, so it does not point at the stream once the test's
    // reference is gone.
    release(adev);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitCursor, an_oversized_cursor_is_refused_and_the_previous_one_stays) {
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    // Lets the 64-pixel cursor through and stops the 256-pixel one below.
    acrtc->max_cursor_width = acrtc->max_cursor_height = 128;
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    drm_plane* cursor = cursor_on(adev, stream, 10, 10, 64, 64);
    // An accepted update first, so that there is an earlier cursor to keep.
    handle_cursor_update(cursor, cursor->state);
    const u32 attrs = stream->cursor_attribute_updates, positions = stream->cursor_position_updates;
    // Changes only the width on the screen; the image stays the same, so the refusal is due to
    // this size alone.
    cursor->state->crtc_w = 256;
    const size_t m = mark();
    handle_cursor_update(cursor, cursor->state);
    EXPECT_TRUE(has_line(lines_since(m), "get_cursor_position: bad cursor width or height 256 x 64"));
    EXPECT_EQ(stream->cursor_attribute_updates, attrs);
    // Neither counter moves: the size is checked before the stream is touched, so no half-made
    // update is left behind.
    EXPECT_EQ(stream->cursor_position_updates, positions);
    EXPECT_EQ(stream->cursor_attributes.width, 64u);
    EXPECT_EQ(acrtc->cursor_width, 64);
    release(adev);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitCursor, a_removed_or_off_screen_cursor_is_disabled_on_the_old_crtcs_stream) {
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    acrtc->max_cursor_width = acrtc->max_cursor_height = 64;
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    drm_plane* cursor = cursor_on(adev, stream, 10, 10, 64, 64);
    handle_cursor_update(cursor, cursor->state);
    ASSERT_TRUE(stream->cursor_position.enable);
    const u32 attrs = stream->cursor_attribute_updates;

    // Off screen: disabled, the attributes untouched.
    cursor->state->crtc_x = -64;
    handle_cursor_update(cursor, cursor->state);
    EXPECT_FALSE(stream->cursor_position.enable);
    EXPECT_EQ(stream->cursor_attribute_updates, attrs);

    // The image removed: the old state names the CRTC.
    cursor->state->crtc_x = 10;
    handle_cursor_update(cursor, cursor->state);
    ASSERT_TRUE(stream->cursor_position.enable);
    // Copied before the fields are cleared: the copy keeps the image and the CRTC, which the
    // current state is about to lose.
    drm_plane_state old = *cursor->state;
    cursor->state->fb = nullptr;
    cursor->state->crtc = nullptr;
    const u32 positions = stream->cursor_position_updates;
    handle_cursor_update(cursor, &old);
    // One more position update, although the current state no longer names a CRTC. The stream was
    // found through the old state.
    EXPECT_EQ(stream->cursor_position_updates, positions + 1);
    EXPECT_FALSE(stream->cursor_position.enable);

    // Neither state has an image: nothing at all.
    old.fb = nullptr;
    handle_cursor_update(cursor, &old);
    // Still the same count as after the removal, so this last call returned without programming
    // anything.
    EXPECT_EQ(stream->cursor_position_updates, positions + 1);
    release(adev);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitCursor, an_asynchronous_move_swaps_the_image_and_programs_the_cursor) {
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    drm_plane* cursor = cursor_on(adev, stream, 10, 10, 64, 64);
    drm_framebuffer* first = cursor->state->fb;
    // Remembered to show below that the plane keeps this very state object and is not given the
    // transaction's one.
    drm_plane_state* cur = cursor->state;
    {
      Txn t(adev_to_drm(adev));
      drm_plane_state* ns = t.plane(cursor);
      // Another address than the first image, so the stream's address later tells which of the two
      // was programmed.
      drm_framebuffer* second = make_fb(adev, 0x80002000ull, 64, 256);
      ns->fb = second;
      ns->crtc_x = 300;
      ns->crtc_y = 400;
      ns->crtc_w = ns->crtc_h = 32;
      // Source coordinates are 16.16 fixed point, so this is pixel 1. The four source values 1, 2,
      // 32 and 33 all differ, and a field copied into the wrong place would show.
      ns->src_x = 1u << 16;
      ns->src_y = 2u << 16;
      ns->src_w = 32u << 16;
      ns->src_h = 33u << 16;
      // Called without t.swap(): the asynchronous path copies the new values into the current
      // state itself.
      dm_plane_atomic_async_update(cursor, t.s);
      // The current state is updated in place; the transaction's new state
      // takes the old image with it.
      EXPECT_EQ(cursor->state, cur);
      EXPECT_EQ(cur->fb, second);
      // The images are exchanged, not overwritten, so each state still holds exactly one and
      // neither is lost when the transaction goes away.
      EXPECT_EQ(ns->fb, first);
      EXPECT_EQ(cur->crtc_x, 300);
      EXPECT_EQ(cur->crtc_y, 400);
      EXPECT_EQ(cur->crtc_w, 32u);
      EXPECT_EQ(cur->crtc_h, 32u);
      EXPECT_EQ(cur->src_x, 1u << 16);
      EXPECT_EQ(cur->src_y, 2u << 16);
      EXPECT_EQ(cur->src_w, 32u << 16);
      EXPECT_EQ(cur->src_h, 33u << 16);
    }
    EXPECT_EQ(stream->cursor_attributes.address, 0x80002000ull);
    // The width follows the size on the screen, 32, and not the 64 of the cursor set up at the
    // start.
    EXPECT_EQ(stream->cursor_attributes.width, 32u);
    EXPECT_EQ(stream->cursor_position.x, 300u);
    EXPECT_EQ(stream->cursor_position.y, 400u);
    EXPECT_EQ(acrtc->cursor_width, 32);
    release(adev);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitCursor, a_commit_programs_every_cursor_plane_of_the_transaction) {
  with_dm([&](zeduve_device* adev) {
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    drm_plane* cursor = cursor_on(adev, stream, 10, 10, 64, 64);
    const u32 attrs = stream->cursor_attribute_updates;
    {
      Txn t(adev_to_drm(adev));
      drm_plane_state* ns = t.plane(cursor);
      ns->crtc_x = 20;
      // The new state must be the plane's current one before the cursors are committed, or the
      // stream would be given the old x of 10.
      t.swap();
      dm_commit_cursors(t.s);
    }
    // The attributes are sent again although only x changed; a commit does not compare them with
    // the earlier ones.
    EXPECT_EQ(stream->cursor_attribute_updates, attrs + 1);
    EXPECT_EQ(stream->cursor_position.x, 20u);
    release(adev);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

}  // namespace dmcommit
