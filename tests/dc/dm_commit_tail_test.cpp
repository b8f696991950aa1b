// The commit tail: a CRTC lit and switched off again (OTG, interrupts,
// interrupt-side stream, cursor, audio endpoints, events), an active CRTC
// without a stream, page flips with their event and the wait out of the
// vblank before the target, stream-only ABM changes, the ZuveDaza state and
// its v-update interrupt, the timing-sync master, the ELD notification and
// the stolen pre-OS framebuffer.
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

#include "tests/dc/dm_commit_rig.h"

namespace dmcommit {

namespace {

// Differs from CRTC index 0 on purpose of the checks: a value derived from the OTG, such as a
// v-update source number, cannot be mistaken for one derived from the CRTC index.
constexpr int kOtg = 2;
constexpr int kAudio = 1;

// Returns the first encoder of the device whose mask bit is set in the connector's
// possible_encoders, or null when none matches. The transactions here are filled by hand, so
// best_encoder has to be looked up and set before the commit.
drm_encoder* encoder_of(drm_connector* c) {
  drm_encoder* e;
  drm_for_each_encoder(e, c->dev) {
    if (c->possible_encoders & drm_encoder_mask(e)) return e;
  }
  return nullptr;
}

}  // namespace

// Fixture for commits on CRTC 0 and connector 0. light() and switch_off() each build and commit
// one whole transaction, and both must run inside with_dm(), which supplies the initialised
// display manager and the fakes. switch_off() undoes what light() set up.
class DmCommitTail : public DmCommitBoard {
 protected:
  // Lights CRTC 0 with `stream` on connector 0; the event, when given,
  // rides on the new CRTC state.
  void light(zeduve_device* adev, dc_stream_state* stream, drm_pending_vblank_event* event = nullptr) {
    drm_device* dev = adev_to_drm(adev);
    drm_crtc* crtc = &adev->mode_info.crtcs[0]->base;
    drm_connector* conn = &connectors(adev)[0]->base;
    // Lives until light() returns; its destructor then drops the locks and puts the atomic state,
    // so callers look at reference counts only after the transaction's own hold is gone.
    Txn t(dev);
    dm_crtc_state* cs = t.crtc(crtc);
    cs->base.enable = cs->base.active = true;
    cs->base.mode_changed = true;
    cs->base.mode = cs->base.adjusted_mode = mode_1080p();
    // A null event is fine here and just means that this commit has nobody to notify.
    cs->base.event = event;
    // The state handed out by the transaction may carry a stream reference of its own, which has
    // to be given back before the pointer is overwritten.
    if (cs->stream) dc_stream_release(cs->stream);
    // The CRTC state gets its own reference, so the caller still owns the one from make_stream()
    // and must release it separately.
    dc_stream_retain(stream);
    cs->stream = stream;
    // With no active planes the commit performs no flip, so an event passed in is completed by the
    // commit itself instead of waiting for a page-flip interrupt.
    cs->active_planes = 0;
    dm_connector_state* con = t.connector(conn);
    con->base.crtc = crtc;
    con->base.best_encoder = encoder_of(conn);
    dm_atomic_state* ps = t.private_state(&adev->dm);
    // The private state owns its validation state, so the old one is released before it is
    // replaced.
    dc_release_state(ps->context);
    // The replacement lists the stream with OTG 2 and audio endpoint 1, and this is where the
    // commit finds both numbers. context_with() takes another stream reference, held by the
    // validation state.
    ps->context = context_with(adev->dm.dc, stream, kOtg, kAudio);
    t.commit();
  }
  // Reverse of light(): CRTC 0 loses its stream and its connector in one commit. It also works on
  // the states left by the previous commit, so a CRTC should have been lit first for the reset
  // path to have something to undo.
  void switch_off(zeduve_device* adev) {
    drm_device* dev = adev_to_drm(adev);
    drm_crtc* crtc = &adev->mode_info.crtcs[0]->base;
    drm_connector* conn = &connectors(adev)[0]->base;
    Txn t(dev);
    dm_crtc_state* cs = t.crtc(crtc);
    cs->base.enable = cs->base.active = false;
    // Marks the commit as a mode set for the DRM helpers although the mode itself is left as it
    // was.
    cs->base.active_changed = true;
    if (cs->stream) dc_stream_release(cs->stream);
    cs->stream = nullptr;
    dm_connector_state* con = t.connector(conn);
    con->base.crtc = nullptr;
    con->base.best_encoder = nullptr;
    dm_atomic_state* ps = t.private_state(&adev->dm);
    dc_release_state(ps->context);
    // A newly created state rather than a copy of the current one, so it starts without streams
    // and the Display Core ends with a stream count of 0.
    ps->context = dc_create_state(adev->dm.dc);
    t.commit();
  }
};

TEST_F(DmCommitTail, a_crtc_lit_and_switched_off_again) {
  with_dm([&](zeduve_device* adev) {
    drm_debug_mask |= DRM_UT_ATOMIC;
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(ac, &sink);
    ASSERT_NE(stream, nullptr);
    completion done;
    drm_pending_vblank_event* event = make_event(&done);
    // Remembers the log position, so that lines_since(m) returns just what the commit below
    // writes.
    const size_t m = mark();

    light(adev, stream, event);
    std::vector<std::string> lines = lines_since(m);
    EXPECT_TRUE(has_line(lines, "Atomic commit: SET crtc id 0"));
    EXPECT_EQ(fk.commits_to_hw, 1);
    EXPECT_EQ(acrtc->otg_inst, kOtg);
    EXPECT_TRUE(acrtc->enabled);
    EXPECT_EQ(acrtc->hw_mode.h_display, 1920);
    EXPECT_EQ(acrtc->base.hwmode.v_total, 1125);
    // The interrupts run with their own reference on the stream.
    EXPECT_EQ(acrtc->dm_irq_params.stream, stream);
    // One programming call, written as "type=state": type 0 for CRTC 0, switched to state 1.
    // Switching off later gives "0=0".
    ASSERT_EQ(fk.irq_sets.size(), 1u);
    EXPECT_EQ(fk.irq_sets[0], "0=1");
    // The connector's endpoint: none while it is re-set, then the stream's.
    EXPECT_EQ(fk.eld_pins, (std::vector<int>{-1, kAudio}));
    // The audio side gets back the audio_ptr it registered in kAudioOps, which is the address of
    // the fakes.
    EXPECT_EQ(fk.eld_ptr, &fk);
    EXPECT_EQ(fk.eld_dev, -1);
    EXPECT_EQ(ac->audio_inst, kAudio);
    // No flip took the event: it is sent at the end.
    EXPECT_TRUE(try_wait_for_completion(&done));
    EXPECT_EQ(acrtc->base.state->event, nullptr);
    EXPECT_FALSE(stream->mode_changed);

    dc_stream_retain(stream);   // to watch the count once the others let go
    const u32 refs_lit = refcount_read(&stream->refcount);
    // Baseline for the check that switching off programs the cursor position exactly once.
    const u32 cursor_updates = stream->cursor_position_updates;
    // A visible cursor away from the origin gives the switch-off something to clear; otherwise the
    // zero checks below would hold without any work being done.
    stream->cursor_position.enable = true;
    stream->cursor_position.x = 40;
    fk.irq_sets.clear();
    fk.eld_pins.clear();
    const size_t m2 = mark();

    switch_off(adev);
    lines = lines_since(m2);
    EXPECT_TRUE(has_line(lines, "Atomic commit: RESET. crtc id 0"));
    // The cursor is disabled and moved to zero through a regular position update while the stream
    // still exists, which is why the update counter goes up by one.
    EXPECT_EQ(stream->cursor_position_updates, cursor_updates + 1);
    EXPECT_FALSE(stream->cursor_position.enable);
    EXPECT_EQ(stream->cursor_position.x, 0u);
    EXPECT_EQ(acrtc->otg_inst, -1);
    EXPECT_FALSE(acrtc->enabled);
    EXPECT_EQ(acrtc->dm_irq_params.stream, nullptr);
    ASSERT_EQ(fk.irq_sets.size(), 1u);
    EXPECT_EQ(fk.irq_sets[0], "0=0");
    // The pin announced is the endpoint the connector had until now, just as -1 was announced
    // first when it was lit. The connector's audio_inst then returns to -1.
    EXPECT_EQ(fk.eld_pins, (std::vector<int>{kAudio}));
    EXPECT_EQ(ac->audio_inst, -1);
    // Interrupt data, CRTC state and validation state each held one.
    EXPECT_EQ(refcount_read(&stream->refcount), refs_lit - 3);
    EXPECT_EQ(adev->dm.dc->current_state->stream_count, 0u);
    // One release for the reference from make_stream() and one for the extra reference taken
    // before switch_off(). The three taken by light() are already gone, as the count above shows.
    dc_stream_release(stream);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitTail, an_active_crtc_without_a_stream_is_skipped) {
  with_dm([&](zeduve_device* adev) {
    // CRTC 1 is never lit in this test, so its state has no stream when the mode set below is
    // requested.
    zeduve_crtc* acrtc = adev->mode_info.crtcs[1];
    // No private state is added to this transaction, so it carries no validation state for the
    // Display Core to commit.
    Txn t(adev_to_drm(adev));
    dm_crtc_state* cs = t.crtc(&acrtc->base);
    cs->base.enable = cs->base.active = true;
    cs->base.mode_changed = true;
    cs->base.mode = cs->base.adjusted_mode = mode_1080p();
    const size_t m = mark();
    t.commit();
    const std::vector<std::string> lines = lines_since(m);
    EXPECT_TRUE(has_line(lines, "zeduve_dm_atomic_commit_tail: Failed to create new stream for crtc " +
                                    std::to_string(acrtc->base.base.id)));
    // The skipped CRTC keeps all its idle values: not enabled, no OTG and an empty hardware mode,
    // even though its new state asked for 1080p.
    EXPECT_FALSE(acrtc->enabled);
    EXPECT_EQ(acrtc->otg_inst, -1);
    EXPECT_EQ(acrtc->hw_mode.h_display, 0);
    // Nothing changed for the Display Core: no hardware commit.
    EXPECT_EQ(fk.commits_to_hw, 0);
  });
}

TEST_F(DmCommitTail, a_stream_without_status_is_logged_and_keeps_no_otg) {
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    Txn t(adev_to_drm(adev));
    dm_crtc_state* cs = t.crtc(&acrtc->base);
    cs->base.enable = cs->base.active = true;
    cs->base.mode_changed = true;
    cs->base.mode = cs->base.adjusted_mode = mode_1080p();
    // The reference from make_stream() passes to the CRTC state here, so the test releases just
    // the sink at the end.
    cs->stream = stream;   // in no validation state
    const size_t m = mark();
    t.commit();
    EXPECT_TRUE(has_line(lines_since(m), "got no status for stream"));
    // The OTG number comes from the stream's status, so without one it stays at -1, while the CRTC
    // is still marked enabled.
    EXPECT_EQ(acrtc->otg_inst, -1);
    EXPECT_TRUE(acrtc->enabled);
    dc_sink_release(sink);
  });
}

// A lit CRTC 0 whose primary plane flips from one framebuffer to another.
class DmCommitFlip : public DmCommitTail {
 protected:
  // Settings for one flip. async_flip and update_type are copied into the CRTC state; with_event
  // decides whether an event is attached.
  struct FlipCase {
    bool async_flip;
    u32 update_type;
    bool with_event;
  };
  // Expects CRTC 0 to be lit already. done is used only when c.with_event is set and may be null
  // otherwise; when used, it has to outlive the event that points to it.
  void flip(zeduve_device* adev, const FlipCase& c, completion* done) {
    drm_device* dev = adev_to_drm(adev);
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    drm_plane* primary = acrtc->base.primary;
    // The plane shows the first buffer already.
    dc_plane_state* dc_plane = dc_create_plane_state(adev->dm.dc);
    // Written straight into the current plane state, and before t.plane() duplicates it. The
    // duplicate becomes the new state and inherits the CRTC and the Display Core plane from here,
    // while the original serves as the old state of the flip.
    primary->state->fb = make_fb(adev, 0x100000000ull, 1920, 7680);
    primary->state->crtc = &acrtc->base;
    to_dm_plane_state(primary->state)->dc_state = dc_plane;
    Txn t(dev);
    dm_crtc_state* cs = t.crtc(&acrtc->base);
    cs->base.async_flip = c.async_flip;
    cs->update_type = c.update_type;
    // An event is handed to the page-flip interrupt only if the CRTC has an active plane, so the
    // count must be nonzero here.
    cs->active_planes = 1;
    if (c.with_event) cs->base.event = make_event(done);
    drm_plane_state* ps = t.plane(primary);
    ps->fb = make_fb(adev, 0x102345000ull, 1920, 7680);
    ps->crtc_w = 1920;
    ps->crtc_h = 1080;
    // Source sizes are 16.16 fixed point, destination sizes whole pixels: 1920 becomes 1920 *
    // 65536 = 125829120, which describes an unscaled plane.
    ps->src_w = 1920u << 16;
    ps->src_h = 1080u << 16;
    t.commit();
  }
};

TEST_F(DmCommitFlip, a_flip_with_an_event_is_submitted_for_the_page_flip_interrupt) {
  with_dm([&](zeduve_device* adev) {
    drm_debug_mask |= DRM_UT_ATOMIC;
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    dc_sink* sink = nullptr;
    dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
    light(adev, stream);
    dc_stream_release(stream);
    // Read after lighting, so that the difference checked later is the flip's reference alone.
    const int vblank_refs = adev_to_drm(adev)->vblank[0].refcount;
    completion done;
    const size_t m = mark();
    flip(adev, {false, UPDATE_TYPE_FAST, true}, &done);
    const std::vector<std::string> lines = lines_since(m);
    // The new buffer's address 0x102345000 is logged in two 32-bit halves: the upper is 0x1 and
    // the lower 0x02345000, printed without its leading zero.
    EXPECT_TRUE(has_line(lines, "zeduve_dm_commit_planes Flipping to hi: 0x1, low: 0x2345000"));
    // The event waits for the page-flip interrupt, with a vblank reference.
    EXPECT_FALSE(try_wait_for_completion(&done));
    // Ownership of the event moved from the CRTC state to the CRTC. No page-flip interrupt arrives
    // in this test, so with_dm() frees the event during teardown.
    ASSERT_NE(acrtc->event, nullptr);
    EXPECT_EQ(acrtc->base.state->event, nullptr);
    EXPECT_EQ(acrtc->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    EXPECT_EQ(adev_to_drm(adev)->vblank[0].refcount, vblank_refs + 1);
    dc_sink_release(sink);
  });
}

TEST_F(DmCommitFlip, only_a_flip_with_an_event_and_active_planes_waits_for_the_interrupt) {
  struct Case {
    bool with_event;
    int active_planes;
    bool submitted;
  };
  // The first case has both conditions and is submitted. Each of the other two removes one of
  // them, which shows that neither is enough alone.
  const Case cases[] = {{true, 1, true}, {false, 1, false}, {true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.with_event) + " " + std::to_string(c.active_planes));
    with_dm([&](zeduve_device* adev) {
      zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
      light(adev, stream);
      dc_stream_release(stream);
      const int vblank_refs = adev_to_drm(adev)->vblank[0].refcount;
      completion done;
      {
        // Does by hand what flip() does, because flip() fixes active_planes at 1. The enclosing
        // block ends the transaction before the results are checked.
        drm_plane* primary = acrtc->base.primary;
        primary->state->fb = make_fb(adev, 0x100000000ull, 1920, 7680);
        primary->state->crtc = &acrtc->base;
        to_dm_plane_state(primary->state)->dc_state = dc_create_plane_state(adev->dm.dc);
        Txn t(adev_to_drm(adev));
        dm_crtc_state* cs = t.crtc(&acrtc->base);
        cs->active_planes = c.active_planes;
        if (c.with_event) cs->base.event = make_event(&done);
        t.plane(primary)->fb = make_fb(adev, 0x100200000ull, 1920, 7680);
        t.commit();
      }
      EXPECT_EQ(acrtc->pflip_status, c.submitted ? ZEDUVE_FLIP_SUBMITTED : ZEDUVE_FLIP_NONE);
      EXPECT_EQ(acrtc->event != nullptr, c.submitted);
      // The vblank reference goes with the submission: one more if the flip waits for its
      // interrupt, none if the event was sent directly or there was no event.
      EXPECT_EQ(adev_to_drm(adev)->vblank[0].refcount, vblank_refs + (c.submitted ? 1 : 0));
      // An event no flip took is sent at the end of the commit.
      if (c.with_event) EXPECT_EQ(try_wait_for_completion(&done), !c.submitted);
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitFlip, the_flip_waits_out_the_vblank_before_its_target) {
  struct Case {
    const char* what;
    bool in_vblank;
    s64 frame_ns;      // 0: the counter never moves
    bool async_flip;   // the target is the last flip's vblank itself
    // Bounds on the virtual time the whole flip takes, both inclusive.
    s64 min_ms, max_ms;
  };
  // With 5 ms frames the counter first moves 5 ms after t0, so the waiting flip ends between 4 and
  // 8 ms. Outside the vblank a wrongly started wait would last up to a 16 ms frame and break the 1
  // ms limit. With a stuck counter the flip gives up after roughly 100 ms instead of hanging.
  const Case cases[] = {
      {"outside vblank", false, 16'000'000, false, 0, 1},
      {"inside vblank, the counter moves on", true, 5'000'000, false, 4, 8},
      {"inside vblank, asynchronous: target reached", true, 5'000'000, true, 0, 1},
      {"inside vblank, the counter stuck: bounded", true, 0, false, 90, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    with_dm([&](zeduve_device* adev) {
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
      light(adev, stream);
      dc_stream_release(stream);
      fk.in_vblank = c.in_vblank;
      fk.frame_ns = c.frame_ns;
      // The fake counter adds (now - t0) / frame_ns, so starting t0 here puts the next step one
      // full frame after the flip begins.
      fk.t0 = ktime_get();
      const s64 start = ktime_get();
      flip(adev, {c.async_flip, UPDATE_TYPE_FAST, false}, nullptr);
      // Nanoseconds to whole milliseconds, rounded down: a wait of 4.9 ms reads as 4, which is why
      // the lower bound lies under the 5 ms frame.
      const s64 ms = (ktime_get() - start) / 1'000'000;
      EXPECT_GE(ms, c.min_ms);
      EXPECT_LE(ms, c.max_ms);
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitTail, stream_changes_without_a_mode_set_reach_the_stream) {
  struct Case {
    const char* what;
    bool with_connector;
    int scaling;          // the connector state's new scaling mode
    bool underscan;       // underscan switched on with 10-pixel borders
    int abm;
    int dst_width;        // the stream's destination afterwards
    u32 abm_level;
  };
  // A destination width of 111 means that the rectangle was not recomputed. Changing the scaling
  // mode recomputes it to the full 1920, and underscan to 1920 - 20 = 1900. An ABM change sets the
  // level but leaves the rectangle alone, whether or not the connector is part of the transaction.
  const Case cases[] = {
      {"nothing changed", true, 0, false, 0, 111, 0},
      {"scaling mode: centred", true, 2, false, 0, 1920, 0},
      {"underscan alone", true, 0, true, 0, 1900, 0},
      {"ABM level with the connector", true, 0, false, 3, 111, 3},
      {"ABM level on the CRTC alone", false, 0, false, 2, 111, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    with_dm([&](zeduve_device* adev) {
      zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
      drm_connector* conn = &connectors(adev)[0]->base;
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
      light(adev, stream);
      dc_stream_release(stream);
      stream->dst = rect{0, 0, 111, 111};   // only a recomputation changes it
      Txn t(adev_to_drm(adev));
      // The mode is left alone and no private state is added, so the hardware commit count must
      // stay at the 1 that light() caused.
      dm_crtc_state* cs = t.crtc(&acrtc->base);
      cs->abm_level = c.abm;
      if (c.with_connector) {
        dm_connector_state* con = t.connector(conn);
        con->base.crtc = &acrtc->base;
        con->base.best_encoder = encoder_of(conn);
        con->scaling = c.scaling;
        con->underscan_enable = c.underscan;
        // The border value is the total for both sides, so 20 gives 10 pixels on each edge.
        con->underscan_hborder = con->underscan_vborder = c.underscan ? 20 : 0;
      }
      t.commit();
      EXPECT_EQ(stream->dst.width, c.dst_width);
      EXPECT_EQ(stream->abm_level, c.abm_level);
      EXPECT_EQ(fk.commits_to_hw, 1);   // no second mode set
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitTail, fast_updates_count_down_to_psr_entry) {
  struct Case {
    bool feature;
    u32 update_type;
    int skip_before, skip_after;
    bool allow;
  };
  // A fast update takes one off the count, and entry is allowed once it reaches 0: 2 becomes 1 and
  // is still refused, 1 becomes 0 and is allowed. At 0 the count stays there and does not wrap. A
  // full update, or a link without the feature, leaves the count at 1 and refuses entry.
  const Case cases[] = {
      {true, UPDATE_TYPE_FAST, 2, 1, false}, {true, UPDATE_TYPE_FAST, 1, 0, true},
      {true, UPDATE_TYPE_FAST, 0, 0, true},  {true, UPDATE_TYPE_FULL, 1, 1, false},
      {false, UPDATE_TYPE_FAST, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.feature) + " " + std::to_string(c.update_type) + " " +
                 std::to_string(c.skip_before));
    with_dm([&](zeduve_device* adev) {
      zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
      zeduve_dm_connector* ac = connectors(adev)[0];
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(ac, &sink);
      light(adev, stream);
      dc_stream_release(stream);
      ac->dc_link->psr_settings.psr_version = DC_PSR_VERSION_1;
      ac->dc_link->psr_settings.psr_feature_enabled = c.feature;
      ac->psr_skip_count = c.skip_before;
      // Starts as the opposite of the expected answer, so the check passes only if the commit
      // really writes the flag.
      acrtc->dm_irq_params.allow_psr_entry = !c.allow;
      Txn t(adev_to_drm(adev));
      dm_crtc_state* cs = t.crtc(&acrtc->base);
      cs->update_type = c.update_type;
      dm_connector_state* con = t.connector(&ac->base);
      con->base.crtc = &acrtc->base;
      con->base.best_encoder = encoder_of(&ac->base);
      t.commit();
      EXPECT_EQ(ac->psr_skip_count, c.skip_after);
      EXPECT_EQ(acrtc->dm_irq_params.allow_psr_entry, c.allow);
      // Resets the link's PSR settings before with_dm() starts tearing down the display manager.
      ac->dc_link->psr_settings = psr_settings{};
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitTail, a_fast_update_lowers_the_clocks_left_up_first) {
  struct Case {
    u32 update_type;
    int optimizations;
  };
  for (const Case c : {Case{UPDATE_TYPE_FAST, 1}, Case{UPDATE_TYPE_FULL, 0}}) {
    SCOPED_TRACE(c.update_type);
    with_dm([&](zeduve_device* adev) {
      // Static because the hook below is a plain function pointer and its lambda cannot capture.
      // The value survives from case to case and is therefore reset right away.
      static int optimizations;
      optimizations = 0;
      zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
      light(adev, stream);
      dc_stream_release(stream);
      dc* dc = adev->dm.dc;
      dc->hwss.optimize_bandwidth = [](struct dc*, dc_state*) { optimizations++; };
      // Set in both cases, so the update type alone decides whether the hook runs.
      dc->optimized_required = true;
      Txn t(adev_to_drm(adev));
      t.crtc(&acrtc->base)->update_type = c.update_type;
      t.commit();
      EXPECT_EQ(optimizations, c.optimizations);
      // The hook exists only for the commit under test and is removed before the teardown can
      // reach it.
      dc->hwss.optimize_bandwidth = nullptr;
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitTail, vrr_state_follows_support_range_and_request_and_holds_a_vblank_reference) {
  struct Case {
    bool supported;
    u32 min_uhz, max_uhz;
    bool enabled;
    mod_vrr_state state;
  };
  // Support and two nonzero range limits come first; if any is missing the state is unsupported,
  // even with variable refresh requested. Only then does the request choose between active and
  // inactive. The limits are in microhertz, so 48000000 is 48 Hz.
  const Case cases[] = {
      {true, 48000000, 60000000, true, VRR_STATE_ACTIVE_VARIABLE},
      {true, 48000000, 60000000, false, VRR_STATE_INACTIVE},
      {false, 48000000, 60000000, true, VRR_STATE_UNSUPPORTED},
      {true, 0, 60000000, true, VRR_STATE_UNSUPPORTED},
      {true, 48000000, 0, true, VRR_STATE_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    with_dm([&](zeduve_device* adev) {
      drm_debug_mask |= DRM_UT_VBL;
      zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
      drm_device* dev = adev_to_drm(adev);
      dc_sink* sink = nullptr;
      dc_stream_state* stream = make_stream(connectors(adev)[0], &sink);
      light(adev, stream);
      dc_stream_release(stream);
      const int refs = dev->vblank[0].refcount;
      // Commits one change of the variable refresh settings and returns the state that the commit
      // stored in the CRTC's new current state. The transaction ends with each call, so the lambda
      // can be used again to switch off.
      auto set_vrr = [&](bool enabled) {
        Txn t(dev);
        dm_crtc_state* cs = t.crtc(&acrtc->base);
        cs->vrr_supported = c.supported;
        cs->zuvedaza_config.min_refresh_in_uhz = c.min_uhz;
        cs->zuvedaza_config.max_refresh_in_uhz = c.max_uhz;
        cs->base.vrr_enabled = enabled;
        t.commit();
        return to_dm_crtc_state(acrtc->base.state)->zuvedaza_config.state;
      };
      const size_t m = mark();
      stream->adjust.v_total_min = 12345;   // only a timing adjustment overwrites it
      EXPECT_EQ(set_vrr(c.enabled), c.state);
      EXPECT_EQ(acrtc->dm_irq_params.zuvedaza_config.state, c.state);
      const bool active = c.state == VRR_STATE_ACTIVE_VARIABLE;
      // The source belongs to the OTG and not to the CRTC: v-update sources start at 72, so OTG 2
      // gives 74.
      const std::string vupdate = std::to_string(IRQ_TYPE_VUPDATE + kOtg);
      EXPECT_EQ(fk.dc_irq_sets, active ? std::vector<std::string>{vupdate + "=on"} : std::vector<std::string>{});
      EXPECT_EQ(dev->vblank[0].refcount, refs + (active ? 1 : 0));
      // When active, the stream carries the same timing adjustment as the interrupt side;
      // otherwise the marker value must be untouched.
      if (active)
        EXPECT_EQ(stream->adjust.v_total_min, acrtc->dm_irq_params.vrr_params.adjust.v_total_min);
      else
        EXPECT_EQ(stream->adjust.v_total_min, 12345u);
      EXPECT_EQ(has_line(lines_since(m), "crtc 0 - vupdate irq enabling: r=0"), active);
      // Without active variable refresh no interrupt was enabled and no reference taken, so there
      // is nothing to switch off again.
      if (!active) {
        dc_sink_release(sink);
        return;
      }
      // Off again: the interrupt and the reference go.
      fk.dc_irq_sets.clear();
      // The range is still valid, so dropping the request leads to inactive and not to
      // unsupported.
      EXPECT_EQ(set_vrr(false), VRR_STATE_INACTIVE);
      EXPECT_EQ(fk.dc_irq_sets, std::vector<std::string>{vupdate + "=off"});
      EXPECT_EQ(dev->vblank[0].refcount, refs);
      dc_sink_release(sink);
    });
  }
}

TEST_F(DmCommitTail, the_vupdate_interrupt_is_named_by_the_crtcs_otg) {
  struct Case {
    int otg;
    bool dc_ok;
    const char* set;   // the Display Core source programmed, or ""
    int rc;
  };
  // OTG 0 maps to source 72 and OTG 5 to 77. OTG 6 and -1 lie outside the range, so no source is
  // programmed and the result is -16 (-EBUSY). In the last case source 74 is programmed, but the
  // Display Core refuses, which gives the same error.
  const Case cases[] = {
      {0, true, "72=on", 0}, {5, true, "77=on", 0}, {6, true, "", -16}, {-1, true, "", -16}, {2, false, "74=on", -16},
  };
  // All cases share one display manager, so each must clear the recorded sources and leave the
  // vblank references balanced for the next.
  with_dm([&](zeduve_device* adev) {
    drm_debug_mask |= DRM_UT_VBL;
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    for (const Case& c : cases) {
      SCOPED_TRACE(c.otg);
      fk.dc_irq_sets.clear();
      fk.dc_irq_ok = c.dc_ok;
      acrtc->otg_inst = c.otg;
      // Zeroed states on the stack are enough: the transition compares the variable refresh
      // states, where zero counts as not active, and finds the CRTC through base.crtc.
      dm_crtc_state old_state{}, new_state{};
      old_state.base.crtc = new_state.base.crtc = &acrtc->base;
      new_state.zuvedaza_config.state = VRR_STATE_ACTIVE_VARIABLE;
      const size_t m = mark();
      zeduve_dm_handle_vrr_transition(&old_state, &new_state);
      EXPECT_EQ(fk.dc_irq_sets, *c.set ? std::vector<std::string>{c.set} : std::vector<std::string>{});
      EXPECT_TRUE(has_line(lines_since(m), "crtc 0 - vupdate irq enabling: r=" + std::to_string(c.rc)));
      zeduve_dm_handle_vrr_transition(&new_state, &old_state);   // drops the vblank reference again
    }
  });
}

// The VUPDATE source's enable count follows the switch (1 with variable
// refresh on, 0 off), so a GPU reset's replay of the counts keeps it.
TEST_F(DmCommitTail, the_vupdate_switch_of_a_vrr_transition_sets_the_enable_count) {
  with_dm([&](zeduve_device* adev) {
    zeduve_crtc* acrtc = adev->mode_info.crtcs[0];
    acrtc->otg_inst = 0;
    fk.dc_irq_ok = true;
    zeduve_irq_src* src = &adev->vupdate_irq;
    ASSERT_NE(src->funcs, nullptr);
    const bool installed = adev->irq.installed;
    const u32 types = src->num_types;
    // The count array exists only once the source is registered. If it is missing, the test
    // registers the source itself and has to undo that at the end.
    const bool add = !src->enabled_types;
    adev->irq.installed = true;
    if (add) {
      // Set before registration, because the size of the count array is taken from it.
      src->num_types = static_cast<u32>(adev->mode_info.num_crtc);
      // Tries interrupt ids from the highest downwards. A refused id leaves enabled_types null, so
      // the search goes on to the next lower one and stops at the first that is accepted.
      for (u32 id = ZEDUVE_MAX_IRQ_SRC_ID; !src->enabled_types && id-- > 0;)
        (void)zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, id, src);
    }
    ASSERT_NE(src->enabled_types, nullptr);
    dm_crtc_state off{}, on{};
    off.base.crtc = on.base.crtc = &acrtc->base;
    on.zuvedaza_config.state = VRR_STATE_ACTIVE_VARIABLE;
    zeduve_dm_handle_vrr_transition(&off, &on);
    EXPECT_EQ(src->enabled_types[0], 1);
    zeduve_dm_handle_vrr_transition(&on, &off);
    EXPECT_EQ(src->enabled_types[0], 0);
    // Undoes only the test's own registration and puts the former type count back, so the teardown
    // finds the source as it was.
    if (add) {
      zeduve_irq_remove(adev, src);
      src->num_types = types;
    }
    adev->irq.installed = installed;
  });
}

TEST_F(DmCommitTail, the_pre_os_framebuffer_is_freed_unless_kept) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    with_dm([&](zeduve_device* adev) {
      zeduve_mman& mm = adev->mman;
      // Stand-ins for the reservations the memory controller makes.
      zeduve_bo_free_kernel(&mm.stolen_vga_memory, nullptr, nullptr);
      zeduve_bo_free_kernel(&mm.stolen_extended_memory, nullptr, nullptr);
      ASSERT_EQ(zeduve_bo_create_kernel(adev, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &mm.stolen_vga_memory, nullptr,
                                        nullptr), 0);
      ASSERT_EQ(zeduve_bo_create_kernel(adev, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &mm.stolen_extended_memory,
                                        nullptr, nullptr), 0);
      // The setting belongs to the device and not to this test, so it is restored after the
      // commit.
      const bool saved_keep = mm.keep_stolen_vga_memory;
      mm.keep_stolen_vga_memory = keep;
      // An empty transaction is enough, as the release does not depend on any CRTC, plane or
      // connector being part of the commit.
      Txn t(adev_to_drm(adev));
      t.commit();
      EXPECT_EQ(mm.stolen_vga_memory != nullptr, keep);
      // The keep setting covers the VGA reservation alone; the extended one is released in both
      // cases.
      EXPECT_EQ(mm.stolen_extended_memory, nullptr);
      zeduve_bo_free_kernel(&mm.stolen_vga_memory, nullptr, nullptr);
      mm.keep_stolen_vga_memory = saved_keep;
    });
  }
}

TEST_F(DmCommitTail, eld_changes_reach_only_a_bound_audio_side) {
  with_dm([&](zeduve_device* adev) {
    dm_notify_audio_eld(adev, 3);
    EXPECT_EQ(fk.eld_pins, std::vector<int>{3});
    // From here on one more link of the chain is missing at each step: first the callback, then
    // the operations, then the component itself. Pins 4, 5 and 6 must all be dropped without a
    // crash, leaving the recorded list at {3}.
    const drm_audio_component_audio_ops no_callback{.audio_ptr = &fk, .pin_eld_notify = nullptr};
    audio_component.audio_ops = &no_callback;
    dm_notify_audio_eld(adev, 4);
    audio_component.audio_ops = nullptr;
    dm_notify_audio_eld(adev, 5);
    adev->dm.audio_component = nullptr;
    dm_notify_audio_eld(adev, 6);
    EXPECT_EQ(fk.eld_pins, std::vector<int>{3});
    adev->dm.audio_component = &audio_component;
  });
}

// The timing-sync master of a validation state, on hand-made streams.
TEST(DmCommitSync, the_enabled_stream_with_the_highest_refresh_is_master) {
  // The parts of a stream that the choice depends on. The refresh rate follows from the clock and
  // the totals: 1485000 * 100 / (2200 * 1125) = 60 Hz.
  struct S {
    bool enabled;
    u32 pix_clk_100hz, h_total, v_total;
    bool vsync_positive;
  };
  struct Case {
    const char* what;
    std::vector<S> streams;
    int master;    // -1: nothing set
    u32 event;     // of the enabled streams
  };
  const S s60{true, 1485000, 2200, 1125, true};      // 60 Hz
  const S s144{true, 3464000, 2200, 1094, false};    // 143 Hz
  const S s144_off{false, 3464000, 2200, 1094, true};
  const S s60_neg{true, 1485000, 2200, 1125, false};
  const S zero_totals{true, 1485000, 0, 0, true};
  // The trigger edge follows the master's vsync polarity: rising if positive, falling if negative.
  // That also tells the two equal 60 Hz streams apart, since the falling edge proves that the
  // first one was chosen. With none enabled, stream 0 is still the source, but no event is
  // written.
  const Case cases[] = {
      {"one stream: nothing to synchronise", {s60}, -1, 0},
      {"highest refresh wins", {s60, s144}, 1, CRTC_EVENT_VSYNC_FALLING},
      {"a disabled stream never leads", {s60, s144_off}, 0, CRTC_EVENT_VSYNC_RISING},
      {"equal refresh keeps the first", {s60_neg, s60}, 0, CRTC_EVENT_VSYNC_FALLING},
      {"none enabled: the first", {s144_off, s144_off}, 0, 0},
      {"a timing without totals counts as 0 Hz", {zero_totals, s60}, 1, CRTC_EVENT_VSYNC_RISING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ctx = std::make_unique<dc_state>();
    // Owns the streams, while the validation state holds plain pointers to them; no reference
    // counting is involved.
    std::vector<std::unique_ptr<dc_stream_state>> streams;
    for (const S& s : c.streams) {
      auto st = std::make_unique<dc_stream_state>();
      st->triggered_crtc_reset.enabled = s.enabled;
      // A marker for event and delay, so that a stream the function leaves alone can be recognised
      // by its 7.
      st->triggered_crtc_reset.event = 7;
      st->triggered_crtc_reset.delay = 7;
      st->timing.pix_clk_100hz = s.pix_clk_100hz;
      st->timing.h_total = s.h_total;
      st->timing.v_total = s.v_total;
      st->timing.flags.VSYNC_POSITIVE_POLARITY = s.vsync_positive;
      // The plain pointer has to be taken before the move below, which leaves st empty.
      ctx->streams[ctx->stream_count++] = st.get();
      streams.push_back(std::move(st));
    }
    dm_set_timing_sync_master(ctx.get());
    for (size_t i = 0; i < streams.size(); ++i) {
      const crtc_trigger_info& r = streams[i]->triggered_crtc_reset;
      if (c.master < 0) {
        EXPECT_EQ(r.event_source, nullptr);
        EXPECT_EQ(r.event, 7u);
        continue;
      }
      // The source is set on every stream, including disabled ones and the master itself; event
      // and delay are written for enabled streams only.
      EXPECT_EQ(r.event_source, streams[c.master].get()) << i;
      if (r.enabled) {
        EXPECT_EQ(r.event, c.event) << i;
        EXPECT_EQ(r.delay, static_cast<u32>(TRIGGER_DELAY_NEXT_PIXEL)) << i;
      } else {
        EXPECT_EQ(r.event, 7u) << i;
      }
    }
  }
}

}  // namespace dmcommit
