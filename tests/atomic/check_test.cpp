// The core check's rejection table for planes and CRTCs, and the
// transaction-wide rules: full mode sets need permission, and a driver check
// that adds a CRTC is reported.
#include "include/uapi/drm_mode.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// One row of the plane table. Each row starts from the valid picture that base() sets up, change
// spoils or adjusts it, and the check must then return expected. With a message, the text must
// also appear in the console output of that row; a null message leaves the output unexamined.
struct plane_case {
  const char* name;
  void (*change)(drm_plane_state* s, drm_crtc* crtc, drm_framebuffer* fb);
  int expected;
  const char* message;
  // Set in two rows, which show that moving to CRTC 0 in one step is refused while switching the
  // plane off is allowed.
  bool old_on_crtc1 = false;  // the plane's current state shows it on CRTC 1
};

// Base: overlay on CRTC 0 showing the whole 640x480 framebuffer.
void base(drm_plane_state* s, drm_crtc* crtc, drm_framebuffer* fb) {
  // Stores bare pointers and takes no framebuffer reference; the test takes one once the row's
  // change has settled which framebuffer remains.
  s->crtc = crtc;
  s->fb = fb;
  s->crtc_w = 640, s->crtc_h = 480;
  // Source sizes are 16.16 fixed point while the CRTC rectangle is in whole pixels, so adding 1 to
  // src_w goes past the framebuffer by only 1/65536 of a pixel.
  s->src_w = 640u << 16, s->src_h = 480u << 16;
}

// The rows sit right at the limits. With a width of 640, crtc_x = 2147483647 - 640 ends exactly at
// the largest signed 32-bit value and passes, while 2147483647 - 639 ends one past it and gives
// -ERANGE. A source x of 1 pixel with width 639 ends at 640 and fits. The row with neither CRTC
// nor framebuffer carries a huge src_w to show that coordinates are not judged on a plane that is
// off.
const plane_case kPlaneCases[] = {
    {"valid", [](drm_plane_state*, drm_crtc*, drm_framebuffer*) {}, 0, nullptr},
    {"crtc_no_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->fb = nullptr; }, -EINVAL,
     "CRTC set but no FB"},
    {"fb_no_crtc", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc = nullptr; }, -EINVAL,
     "FB set but no CRTC"},
    {"neither", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc = nullptr, s->fb = nullptr, s->src_w = ~0u; },
     0, nullptr},
    {"crtc_w_overflow", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_w = 0x80000000u; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"crtc_x_plus_w_overflow",
     [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_x = 2147483647 - 639; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"crtc_x_at_limit", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_x = 2147483647 - 640; }, 0,
     nullptr},
    {"crtc_y_plus_h_overflow",
     [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_y = 2147483647 - 479; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"src_w_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_w = (640u << 16) + 1; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_x_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_x = 1; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_h_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_y = 1u << 16; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_inside", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_x = 1u << 16, s->src_w = 639u << 16; },
     0, nullptr},
    // A height past 31 bits is refused even where y plus height stays small.
    {"crtc_h_overflow_above_the_top",
     [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_h = 0x80000000u, s->crtc_y = -1; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"src_h_alone_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_h = (480u << 16) + 1; },
     -ENOSPC, "invalid source coordinates"},
    {"switching_crtc_directly", [](drm_plane_state*, drm_crtc*, drm_framebuffer*) {}, -EINVAL,
     "switching CRTC directly", true},
    {"off_after_another_crtc", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc = nullptr, s->fb = nullptr; },
     0, nullptr, true},
};

// Runs each row as its own transaction on the overlay and ends it uncommitted, so the display's
// current state changes only where the test writes to it directly.
TEST_F(AtomicTest, plane_core_check_rejection_table) {
  on_board([&] {
    up_atomic();
    drm_mode_fb_cmd2 cmd{};
    cmd.width = 640, cmd.height = 480, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = 2560;
    drm_framebuffer* fb = kmstest::test_fb_create(dev, nullptr, &cmd);
    ASSERT_FALSE(IS_ERR(fb));
    // The refusals are recognised by their debug messages, so the console level and the atomic
    // debug category have to be set before the first check.
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const plane_case& c : kPlaneCases) {
      SCOPED_TRACE(c.name);
      // Written before the transaction takes its copy of the plane state, and on every row, so
      // that no row inherits the old CRTC of the one before.
      ad->plane_state[2]->crtc = c.old_on_crtc1 ? &ad->crtc[1] : nullptr;
      drm_atomic_state* s = begin();
      drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
      ASSERT_FALSE(IS_ERR(ps));
      base(ps, &ad->crtc[0], fb);
      c.change(ps, &ad->crtc[0], fb);
      // Ending the transaction drops the state's framebuffer reference. Without this matching one,
      // each row would use up a reference the test itself owns. It follows the change because some
      // rows clear fb.
      if (ps->fb) drm_framebuffer_get(ps->fb);  // the state holds one
      std::string board;
      // The board output accumulates and several rows expect the same text, so only what is
      // printed after this point may count for the row.
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), c.expected);
      board = machine.board().substr(before);
      if (c.message) EXPECT_NE(board.find(c.message), std::string::npos) << board;
      end(s);
    }
    // The last row leaves the overlay's current state on CRTC 1; this undoes it before the device
    // is taken down.
    ad->plane_state[2]->crtc = nullptr;
    drm_debug_mask = 0;
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

TEST_F(AtomicTest, crtc_core_check_rejection_table) {
  // The three flags describe the new state of CRTC 1. An event is refused only if the CRTC is off
  // both before and after, so was_active makes the same request valid when the CRTC is being
  // switched off.
  struct row {
    const char* name;
    bool active, enable, with_blob;
    int expected;
    const char* message;
    bool event = false, was_active = false;
  };
  const row rows[] = {
      {"off", false, false, false, 0, nullptr},
      {"active_without_enable", true, false, false, -EINVAL, "active without enabled"},
      {"enabled_without_blob", false, true, false, -EINVAL, "enabled without mode blob"},
      {"disabled_with_blob", false, false, true, -EINVAL, "disabled with mode blob"},
      {"on", true, true, true, 0, nullptr},
      {"event_while_off", false, false, false, -EINVAL, "requesting event but off", true},
      {"event_while_switching_off", false, false, false, 0, nullptr, true, true},
      {"event_while_on", true, true, true, 0, nullptr, true},
  };
  on_board([&] {
    up_atomic();
    // The mode blob is all zeroes and the "on" row still passes: the rows depend on whether a blob
    // is present, not on its contents.
    u8 data[68] = {};
    drm_property_blob* blob = drm_property_create_blob(dev, sizeof(data), data);
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      // Changes the current state, which must happen before the transaction copies it, and is
      // reset after the row.
      ad->crtc_state[1]->active = r.was_active;
      drm_atomic_state* s = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[1]);
      cs->active = r.active;
      cs->enable = r.enable;
      // The state gets its own reference, apart from the creation reference that is dropped after
      // the loop.
      if (r.with_blob) cs->mode_blob = drm_property_blob_get(blob);
      drm_pending_vblank_event event{};
      if (r.event) cs->event = &event;
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      // The event lives on this loop's stack, so the state must let go of it before the
      // transaction is torn down.
      cs->event = nullptr;
      end(s);
      ad->crtc_state[1]->active = false;
      const std::string board = machine.board().substr(before);
      if (r.message) {
        EXPECT_NE(board.find(r.message), std::string::npos) << board;
        // A refusal prints the specific reason and also this general line.
        EXPECT_NE(board.find("atomic core check failed"), std::string::npos);
      }
    }
    drm_debug_mask = 0;
    drm_property_blob_put(blob);
    down_atomic();
  });
}

// The check gives each connector in the transaction its effective maximum
// bits per colour: the sink's (8 when it gives none), lowered to what was
// asked for only where the connector offers "max bpc".
TEST_F(AtomicTest, effective_max_bpc_is_the_sinks_lowered_by_the_request_where_offered) {
  struct row {
    const char* name;
    // 0 stands for a sink that reports no depth, which yields 8 even though 6 was requested.
    int sink_bpc;
    bool offered;
    u8 requested;
    u8 expected;
  };
  const row rows[] = {
      {"sink_gives_none", 0, false, 6, 8},
      {"not_offered", 10, false, 6, 10},
      {"offered_and_lower", 10, true, 6, 6},
      {"offered_but_higher", 10, true, 12, 10},
  };
  on_board([&] {
    up_atomic();
    drm_connector* offering = &ad->connector[1];
    // Only connector 1 gets the property, with a range of 6 to 12; connector 0 stays without it
    // for the rows that do not offer it.
    ASSERT_EQ(drm_connector_attach_max_bpc_property(offering, 6, 12), 0);
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      drm_connector* conn = r.offered ? offering : &ad->connector[0];
      conn->display_info.bpc = static_cast<unsigned int>(r.sink_bpc);
      drm_atomic_state* s = begin();
      drm_connector_state* cs = drm_atomic_get_connector_state(s, conn);
      ASSERT_FALSE(IS_ERR(cs));
      // Set on both connectors: with a sink of 10, a request of 6 gives 6 where the property is
      // offered and is ignored, giving 10, where it is not.
      cs->max_requested_bpc = r.requested;
      EXPECT_EQ(drm_atomic_check_only(s), 0);
      EXPECT_EQ(cs->max_bpc, r.expected);
      end(s);
      conn->display_info.bpc = 0;
    }
    down_atomic();
  });
}

// The driver's check of the test below: switches CRTC 1 of this display on.
atomic_display* switched_on_by_check;
// Does nothing while the pointer is null. Otherwise it pulls CRTC 1 into the transaction, as a
// driver may do during its check, and passes on any error from that.
int switching_check(drm_device*, drm_atomic_state* state) {
  if (!switched_on_by_check) return 0;
  drm_crtc_state* cs = drm_atomic_get_crtc_state(state, &switched_on_by_check->crtc[1]);
  if (IS_ERR(cs)) return static_cast<int>(PTR_ERR(cs));
  // Enabled without a mode blob, which the core check refuses in a state it examines; the check
  // still passes here because the core's look at each CRTC comes before the driver's.
  cs->enable = true;
  return 0;
}
constexpr drm_mode_config_funcs kSwitchingFuncs = {
    .fb_create = kmstest::test_fb_create, .atomic_check = switching_check, .atomic_commit = commit_stub};

TEST_F(AtomicTest, full_mode_sets_need_permission_and_crtcs_a_driver_adds_are_reported) {
  struct row {
    const char* name;
    bool allow;
    void (*change)(drm_crtc_state*);
    int expected;
  };
  const row rows[] = {
      {"mode_changed", false, [](drm_crtc_state* cs) { cs->mode_changed = true; }, -EINVAL},
      {"active_changed", false, [](drm_crtc_state* cs) { cs->active_changed = true; }, -EINVAL},
      {"connectors_changed", false, [](drm_crtc_state* cs) { cs->connectors_changed = true; }, -EINVAL},
      {"allowed", true, [](drm_crtc_state* cs) { cs->connectors_changed = true; }, 0},
      {"no_full_mode_set", false, [](drm_crtc_state* cs) { cs->planes_changed = true; }, 0},
  };
  on_board([&] {
    up_atomic();
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      drm_atomic_state* s = begin();
      s->allow_modeset = r.allow;
      drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[0]);
      ASSERT_FALSE(IS_ERR(cs));
      // Sets the change flag directly, so the permission rule is tested without a real mode
      // change.
      r.change(cs);
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      const std::string board = machine.board().substr(before);
      // Ties the message to the result both ways: it must appear on a refusal and must be absent
      // when the check passes.
      EXPECT_EQ(board.find("requires full modeset") != std::string::npos, r.expected != 0) << board;
      end(s);
    }
    // A driver check that switches another CRTC on is reported, and warned
    // about without permission for full mode sets; the check still passes.
    dev->mode_config.funcs = &kSwitchingFuncs;
    switched_on_by_check = ad;
    // The masks cover enabled CRTCs, with bit n for CRTC n. CRTC 0 is in the transaction but off,
    // so requested is 0x0; the driver enables CRTC 1, so affected is 0x2.
    for (const bool allow : {false, true}) {
      SCOPED_TRACE(allow);
      drm_atomic_state* s = begin();
      s->allow_modeset = allow;
      ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &ad->crtc[0])));
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), 0);
      const std::string board = machine.board().substr(before);
      EXPECT_NE(board.find("driver added CRTC to commit: requested 0x0, affected 0x2\n"), std::string::npos) << board;
      EXPECT_EQ(board.find("adding CRTC not allowed without modesets: requested 0x0, affected 0x2") !=
                    std::string::npos,
                !allow)
          << board;
      end(s);
    }
    // The hook and the function table go back to normal before the device is taken down, so
    // nothing later runs the switching check or keeps a pointer to this display.
    switched_on_by_check = nullptr;
    dev->mode_config.funcs = &kConfigFuncs;
    drm_debug_mask = 0;
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
