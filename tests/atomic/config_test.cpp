// Damage clips in the core check, the legacy configuration through a
// transaction, plane disable, the DPMS commit and state printing.
#include <cstdio>

#include "include/uapi/drm_mode.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// XRGB8888 takes four bytes a pixel in one plane, so a single pitch of w * 4 is enough: width 64
// gives 256, the pitch[0] that the framebuffer printing test expects. The caller owns the returned
// reference and gives it back with drm_framebuffer_put.
drm_framebuffer* make_fb(drm_device* dev, u32 w, u32 h) {
  drm_mode_fb_cmd2 cmd{};
  cmd.width = w, cmd.height = h, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = w * 4;
  return kmstest::test_fb_create(dev, nullptr, &cmd);
}

TEST_F(AtomicTest, damage_clips_must_lie_inside_the_framebuffer) {
  struct row {
    const char* name;
    s32 x1, y1, x2, y2;
    int expected;
  };
  // The bound is the 16.16 framebuffer size, as for the source rectangle.
  const row rows[] = {
      {"inside", 0, 0, 640, 480, 0},
      {"empty_width", 10, 10, 10, 20, -EINVAL},
      {"empty_height", 10, 20, 30, 20, -EINVAL},
      {"negative_x", -1, 0, 10, 10, -EINVAL},
      {"negative_y", 0, -1, 10, 10, -EINVAL},
      {"x2_at_bound", 0, 0, 640 << 16, 10, 0},
      {"x2_past_bound", 0, 0, (640 << 16) + 1, 10, -EINVAL},
      {"y2_past_bound", 0, 0, 10, (480 << 16) + 1, -EINVAL},
  };
  on_board([&] {
    up_atomic();
    drm_framebuffer* fb = make_fb(dev, 640, 480);
    // The refusal message is a debug message. It reaches the board only when the console level
    // lets debug output through and the atomic category is enabled in the mask.
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      // A valid clip first, then the one under test: every clip is checked.
      const s32 clips[8] = {0, 0, 1, 1, r.x1, r.y1, r.x2, r.y2};
      // Eight s32 values make two rectangles of 16 bytes each. The number of clips follows from
      // the blob's length, so sizeof(clips) decides how many the check walks through.
      drm_property_blob* blob = drm_property_create_blob(dev, sizeof(clips), clips);
      ASSERT_FALSE(IS_ERR(blob));
      drm_atomic_state* s = begin();
      drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
      ASSERT_FALSE(IS_ERR(ps));
      ps->crtc = &ad->crtc[0];
      drm_atomic_set_plane_fb(ps, fb);
      // Source and destination cover the whole framebuffer, so the rectangles themselves are valid
      // and only the clip can cause -EINVAL. The source is 16.16: 640 << 16 is 41943040, which x2
      // may equal but not exceed.
      ps->crtc_w = 640, ps->crtc_h = 480, ps->src_w = 640u << 16, ps->src_h = 480u << 16;
      ps->fb_damage_clips = blob;
      // The board's text accumulates over the rows. Searching only what was added after this point
      // keeps an earlier row's message from satisfying the current one.
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      const std::string board = machine.board().substr(before);
      if (r.expected) {
        // The fixed text is 20 characters and four s32 values need at most 11 each, plus three
        // spaces and the terminator: 68 bytes, so 96 cannot truncate the expected line.
        char line[96];
        std::snprintf(line, sizeof(line), "invalid damage clip %d %d %d %d", r.x1, r.y1, r.x2, r.y2);
        EXPECT_NE(board.find(line), std::string::npos) << board;
      }
      // The blob was stored in the plane state without taking another reference. The pointer has
      // to go before the put, or ending the transaction would find a blob that the state holds no
      // reference to.
      ps->fb_damage_clips = nullptr;
      drm_property_blob_put(blob);
      end(s);
    }
    drm_debug_mask = 0;
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

TEST_F(AtomicTest, set_config_routes_connectors_and_sizes_the_primary_plane) {
  on_board([&] {
    up_atomic();
    // The size has to fit the rotated rows: they read 1920 lines starting at y = 8, which needs a
    // height of exactly 1928. The upright row needs only 1920 by 1088.
    drm_framebuffer* fb = make_fb(dev, 1928, 1928);
    drm_display_mode mode{};
    mode.clock = 148500, mode.h_display = 1920, mode.h_sync_start = 2008, mode.h_sync_end = 2052,
    mode.h_total = 2200, mode.v_display = 1080, mode.v_sync_start = 1084, mode.v_sync_end = 1089,
    mode.v_total = 1125;
    drm_mode_set_name(&mode);
    struct row {
      const char* name;
      unsigned int rotation;
      u32 src_w, src_h;
    };
    // A quarter turn swaps the source width and height while the area on the CRTC stays 1920x1080.
    // The last row adds a reflection bit, so the rotation must be recognised with other bits set
    // beside it.
    const row rows[] = {{"upright", DRM_MODE_ROTATE_0, 1920, 1080},
                        {"rotated_90", DRM_MODE_ROTATE_90, 1080, 1920},
                        {"rotated_270", DRM_MODE_ROTATE_270 | DRM_MODE_REFLECT_X, 1080, 1920}};
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      // These writes go to the current states, before begin(), because the transaction takes its
      // new states from them. Setting the rotation after drm_atomic_set_config would be too late
      // to influence the source size.
      ad->plane_state[0]->rotation = r.rotation;
      // The eDP connector currently drives CRTC 0; the set moves CRTC 0 to HDMI.
      ad->conn_state[1]->crtc = &ad->crtc[0];
      drm_connector_get(&ad->connector[1]);  // the link holds one; unlinking drops it
      // The CRTC's connector mask and the connector's crtc pointer describe the same link and must
      // be changed together; unlinking clears the bit in the mask.
      ad->crtc_state[0]->connector_mask = drm_connector_mask(&ad->connector[1]);
      // Starting from BAD makes the later GOOD expectation meaningful: the value can only have
      // come from drm_atomic_set_config.
      ad->conn_state[1]->link_status = DRM_MODE_LINK_STATUS_BAD;
      drm_connector* conns[1] = {&ad->connector[0]};
      // A non-zero y shows that the offset is carried over and converted: 8 pixels become 8 << 16,
      // or 524288, in src_y.
      drm_mode_set set{.fb = fb, .crtc = &ad->crtc[0], .mode = &mode, .x = 0, .y = 8, .connectors = conns,
                       .num_connectors = 1};
      drm_atomic_state* s = begin();
      ASSERT_EQ(drm_atomic_set_config(&set, s), 0);
      drm_crtc_state* cs = drm_atomic_get_new_crtc_state(s, &ad->crtc[0]);
      EXPECT_TRUE(cs->enable);
      EXPECT_TRUE(cs->active);
      ASSERT_NE(cs->mode_blob, nullptr);
      EXPECT_EQ(cs->connector_mask, drm_connector_mask(&ad->connector[0]));
      drm_plane_state* ps = drm_atomic_get_new_plane_state(s, &ad->primary[0]);
      EXPECT_EQ(ps->crtc, &ad->crtc[0]);
      EXPECT_EQ(ps->fb, fb);
      // The CRTC rectangle is in whole pixels, the source rectangle in 16.16. For the rotated rows
      // src_w is therefore 1080 << 16, or 70778880, although crtc_w remains 1920.
      EXPECT_EQ(ps->crtc_w, 1920u);
      EXPECT_EQ(ps->crtc_h, 1080u);
      EXPECT_EQ(ps->src_x, 0u);
      EXPECT_EQ(ps->src_y, 8u << 16);
      EXPECT_EQ(ps->src_w, r.src_w << 16);
      EXPECT_EQ(ps->src_h, r.src_h << 16);
      drm_connector_state* hdmi = drm_atomic_get_new_connector_state(s, &ad->connector[0]);
      drm_connector_state* edp = drm_atomic_get_new_connector_state(s, &ad->connector[1]);
      ASSERT_NE(hdmi, nullptr);
      ASSERT_NE(edp, nullptr);
      EXPECT_EQ(hdmi->crtc, &ad->crtc[0]);
      EXPECT_EQ(edp->crtc, nullptr);
      EXPECT_EQ(edp->link_status, DRM_MODE_LINK_STATUS_GOOD) << "an unrouted connector is retrained";
      EXPECT_EQ(drm_atomic_check_only(s), 0);
      end(s);
      // The configuration is built and checked but not committed, so the current states still hold
      // the links made above. They are cleared by hand to give the next row the same start.
      ad->conn_state[1]->crtc = nullptr;
      ad->crtc_state[0]->connector_mask = 0;
      ad->conn_state[1]->link_status = DRM_MODE_LINK_STATUS_GOOD;
    }
    ad->plane_state[0]->rotation = DRM_MODE_ROTATE_0;
    {
      // HDMI drives CRTC 1; moving it to CRTC 0 leaves CRTC 1 without a
      // connector, and it is switched off in the same transaction.
      ad->conn_state[0]->crtc = &ad->crtc[1];
      drm_connector_get(&ad->connector[0]);
      ad->crtc_state[1]->connector_mask = drm_connector_mask(&ad->connector[0]);
      ad->crtc_state[1]->active = true;
      drm_connector* conns[1] = {&ad->connector[0]};
      drm_mode_set set{.fb = fb, .crtc = &ad->crtc[0], .mode = &mode, .x = 0, .y = 0, .connectors = conns,
                       .num_connectors = 1};
      drm_atomic_state* s = begin();
      ASSERT_EQ(drm_atomic_set_config(&set, s), 0);
      // CRTC 1 is not named in the set. Finding a new state for it shows that taking its connector
      // away pulled it into the transaction.
      drm_crtc_state* other = drm_atomic_get_new_crtc_state(s, &ad->crtc[1]);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->connector_mask, 0u);
      EXPECT_FALSE(other->active);
      EXPECT_EQ(other->mode_blob, nullptr);
      EXPECT_TRUE(drm_atomic_get_new_crtc_state(s, &ad->crtc[0])->active);
      end(s);
      ad->conn_state[0]->crtc = nullptr;
      ad->crtc_state[1]->connector_mask = 0;
      ad->crtc_state[1]->active = false;
    }
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

TEST_F(AtomicTest, set_config_without_mode_switches_the_crtc_off) {
  on_board([&] {
    up_atomic();
    // A null mode requires a null framebuffer and no connectors. HDMI is linked to CRTC 1 first,
    // so that there is a route to take down.
    drm_mode_set set{.fb = nullptr, .crtc = &ad->crtc[1], .mode = nullptr, .x = 0, .y = 0, .connectors = nullptr,
                     .num_connectors = 0};
    ad->conn_state[0]->crtc = &ad->crtc[1];
    drm_connector_get(&ad->connector[0]);
    ad->crtc_state[1]->connector_mask = drm_connector_mask(&ad->connector[0]);
    drm_atomic_state* s = begin();
    ASSERT_EQ(drm_atomic_set_config(&set, s), 0);
    drm_crtc_state* cs = drm_atomic_get_new_crtc_state(s, &ad->crtc[1]);
    EXPECT_FALSE(cs->enable);
    EXPECT_FALSE(cs->active);
    EXPECT_EQ(cs->mode_blob, nullptr);
    EXPECT_EQ(cs->connector_mask, 0u);
    // Switching the CRTC off also detaches its primary plane and the connector, which leaves
    // nothing in the transaction that still points at it.
    EXPECT_EQ(drm_atomic_get_new_plane_state(s, &ad->primary[1])->crtc, nullptr);
    EXPECT_EQ(drm_atomic_get_new_connector_state(s, &ad->connector[0])->crtc, nullptr);
    EXPECT_EQ(drm_atomic_check_only(s), 0);
    end(s);
    ad->conn_state[0]->crtc = nullptr;
    ad->crtc_state[1]->connector_mask = 0;
    down_atomic();
  });
}

TEST_F(AtomicTest, disable_plane_state_unlinks_and_zeroes_the_rectangles) {
  on_board([&] {
    up_atomic();
    drm_framebuffer* fb = make_fb(dev, 64, 64);
    drm_atomic_state* s = begin();
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
    // Linking through the helper also sets the overlay's bit in the CRTC's plane_mask. Writing
    // ps->crtc directly would leave that bit unset, and the mask expectation below would prove
    // nothing.
    ASSERT_EQ(drm_atomic_link_plane_to_crtc(ps, &ad->crtc[0]), 0);
    drm_atomic_set_plane_fb(ps, fb);
    // All eight values are non-zero, so a field that is not reset shows up.
    ps->crtc_x = 3, ps->crtc_y = 4, ps->crtc_w = 5, ps->crtc_h = 6;
    ps->src_x = 7, ps->src_y = 8, ps->src_w = 9, ps->src_h = 10;
    ASSERT_EQ(drm_atomic_disable_plane_state(&ad->overlay, ps), 0);
    EXPECT_EQ(ps->crtc, nullptr);
    EXPECT_EQ(ps->fb, nullptr);
    EXPECT_EQ(drm_atomic_get_new_crtc_state(s, &ad->crtc[0])->plane_mask & drm_plane_mask(&ad->overlay), 0u);
    // An OR is zero only if each operand is zero, so one comparison covers a whole group. Before
    // the disable, this one would give 3 | 4 = 7.
    EXPECT_EQ(ps->crtc_x | ps->crtc_y, 0);
    EXPECT_EQ(ps->crtc_w | ps->crtc_h | ps->src_x | ps->src_y | ps->src_w | ps->src_h, 0u);
    end(s);
    // The remaining reference is the one from make_fb.
    EXPECT_EQ(drm_framebuffer_read_refcount(fb), 1u) << "the state's framebuffer reference is dropped";
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

int commits;
// Reports success without applying anything, so the new states stay in the transaction, where the
// test can still read them, and the current states keep their setup values.
int counting_commit(drm_device*, drm_atomic_state*, bool) {
  commits++;
  return 0;
}
constexpr drm_mode_config_funcs kCountingFuncs = {.fb_create = kmstest::test_fb_create,
                                                  .atomic_commit = counting_commit};

TEST_F(AtomicTest, dpms_commit_switches_the_crtc_with_its_connectors) {
  on_board([&] {
    up_atomic();
    dev->mode_config.funcs = &kCountingFuncs;
    commits = 0;
    u8 data[68] = {};
    drm_property_blob* blob = drm_property_create_blob(dev, sizeof(data), data);
    // Both connectors on CRTC 0, which is on.
    for (int i = 0; i < 2; i++) ad->conn_state[i]->crtc = &ad->crtc[0];
    // Bits 0 and 1 stand for the two connectors linked in the loop above.
    ad->crtc_state[0]->connector_mask = 0x3;
    ad->crtc_state[0]->enable = ad->crtc_state[0]->active = true;
    // The blob now has two references, one from its creation and one for the CRTC state. The two
    // puts at the end of the test match them, since the pointer itself is cleared along the way.
    ad->crtc_state[0]->mode_blob = drm_property_blob_get(blob);

    drm_atomic_state* s = begin();
    // The CRTC stays active as long as one connector on it has DPMS on. The dpms value lives in
    // the connector, not in the transaction, so this OFF still counts in the next step, where the
    // second connector goes off too.
    ASSERT_EQ(drm_atomic_connector_commit_dpms(s, &ad->connector[0], DRM_MODE_DPMS_OFF), 0);
    EXPECT_EQ(ad->connector[0].dpms, DRM_MODE_DPMS_OFF);
    EXPECT_TRUE(drm_atomic_get_new_crtc_state(s, &ad->crtc[0])->active) << "the eDP connector is still on";
    EXPECT_EQ(commits, 1);
    end(s);

    s = begin();
    // Standby counts as off.
    ASSERT_EQ(drm_atomic_connector_commit_dpms(s, &ad->connector[1], 1), 0);
    EXPECT_EQ(ad->connector[1].dpms, DRM_MODE_DPMS_OFF);
    EXPECT_FALSE(drm_atomic_get_new_crtc_state(s, &ad->crtc[0])->active);
    EXPECT_EQ(commits, 2);
    end(s);

    s = begin();
    // The standby request was stored as OFF, so asking for OFF now matches the stored value and
    // returns before the commit; the counter stays at 2.
    ASSERT_EQ(drm_atomic_connector_commit_dpms(s, &ad->connector[1], DRM_MODE_DPMS_OFF), 0);
    EXPECT_EQ(commits, 2) << "an unchanged value commits nothing";
    end(s);

    // A failing commit restores the previous value.
    ad->crtc_state[0]->mode_blob = nullptr;  // enabled without mode blob: refused
    s = begin();
    // Keeps whatever the refused commit writes to stderr out of the test's output; the captured
    // text is discarded.
    testing::internal::CaptureStderr();
    EXPECT_EQ(drm_atomic_connector_commit_dpms(s, &ad->connector[1], DRM_MODE_DPMS_ON), -EINVAL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ad->connector[1].dpms, DRM_MODE_DPMS_OFF);
    end(s);
    drm_property_blob_put(blob);
    drm_property_blob_put(blob);
    for (int i = 0; i < 2; i++) ad->conn_state[i]->crtc = nullptr;
    ad->crtc_state[0]->connector_mask = 0;
    ad->crtc_state[0]->enable = ad->crtc_state[0]->active = false;
    // The counting table is replaced before teardown, so that down_atomic runs with the fixture's
    // own functions.
    dev->mode_config.funcs = &kConfigFuncs;
    down_atomic();
  });
}

struct text_sink {
  std::string out;
};
// The printer's arg must point to a text_sink. Each call appends one formatted piece of at most
// 511 characters, so the tests search the accumulated text and do not depend on how the output is
// split into calls.
void sink_printfn(drm_printer* p, va_format* vaf) {
  char buf[512];
  orv::vsnprintf(buf, sizeof(buf), vaf->fmt, *vaf->va);
  static_cast<text_sink*>(p->arg)->out += buf;
}

TEST_F(AtomicTest, printed_states_show_positions_in_16_16) {
  on_board([&] {
    up_atomic();
    text_sink sink;
    drm_printer p{.printfn = sink_printfn, .puts = nullptr, .arg = &sink, .prefix = nullptr};
    drm_atomic_state* s = begin();
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
    ps->crtc_x = -4, ps->crtc_y = 2, ps->crtc_w = 100, ps->crtc_h = 50;
    // The low 16 bits are the fraction: 0x8000 / 65536 is 0.5, giving 100.500000, and 1 << 14 is
    // 16384 / 65536, giving 0.250000.
    ps->src_w = (100u << 16) | 0x8000, ps->src_h = 50u << 16, ps->src_x = 1u << 14, ps->src_y = 0;
    drm_atomic_print_new_state(s, &p);
    EXPECT_NE(sink.out.find("plane[2]: "), std::string::npos) << sink.out;
    EXPECT_NE(sink.out.find("\tcrtc=(null)\n\tfb=0\n"), std::string::npos) << sink.out;
    // The position is printed with its sign as the separator, so x = -4 and y = 2 appear as -4+2
    // after the size.
    EXPECT_NE(sink.out.find("\tcrtc-pos=100x50-4+2\n"), std::string::npos) << sink.out;
    EXPECT_NE(sink.out.find("\tsrc-pos=100.500000x50.000000+0.250000+0.000000\n"), std::string::npos) << sink.out;
    EXPECT_NE(sink.out.find("\tcolor-encoding=ITU-R BT.601 YCbCr\n\tcolor-range=YCbCr limited range\n"),
              std::string::npos);
    end(s);
    down_atomic();
  });
}

TEST_F(AtomicTest, printed_crtc_and_connector_states_show_flags_masks_and_mode) {
  on_board([&] {
    up_atomic();
    text_sink sink;
    drm_printer p{.printfn = sink_printfn, .puts = nullptr, .arg = &sink, .prefix = nullptr};
    drm_atomic_state* s = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[1]);
    ASSERT_FALSE(IS_ERR(cs));
    cs->enable = true, cs->active = false, cs->mode_changed = true, cs->color_mgmt_changed = true;
    cs->plane_mask = 0x6, cs->connector_mask = 0x2, cs->encoder_mask = 0x1;
    drm_display_mode& m = cs->mode;
    // The refresh rate in the expected line is derived from these timings: 25175000 / (800 * 525)
    // is about 59.94, which is rounded to 60.
    m.clock = 25175, m.h_display = 640, m.h_sync_start = 656, m.h_sync_end = 752, m.h_total = 800;
    m.v_display = 480, m.v_sync_start = 490, m.v_sync_end = 492, m.v_total = 525;
    // The last two numbers of the mode line are the type, 0x40 for a driver mode, and the flags,
    // where 0x2 for NHSYNC and 0x8 for NVSYNC add up to 0xa.
    m.type = DRM_MODE_TYPE_DRIVER, m.flags = DRM_MODE_FLAG_NHSYNC | DRM_MODE_FLAG_NVSYNC;
    drm_mode_set_name(&m);
    drm_connector_state* cn = drm_atomic_get_connector_state(s, &ad->connector[1]);
    ASSERT_FALSE(IS_ERR(cn));
    cn->crtc = &ad->crtc[1], cn->max_requested_bpc = 10, cn->self_refresh_aware = true;
    drm_atomic_print_new_state(s, &p);
    // The block is searched as one string, so the order of the fields counts and an extra line
    // between them would fail the test.
    const std::string crtc_block = std::string("crtc[1]: ") + ad->crtc[1].name +
                                   "\n\tenable=1\n\tactive=0\n\tself_refresh_active=0\n\tplanes_changed=0\n"
                                   "\tmode_changed=1\n\tactive_changed=0\n\tconnectors_changed=0\n"
                                   "\tcolor_mgmt_changed=1\n\tplane_mask=6\n\tconnector_mask=2\n\tencoder_mask=1\n"
                                   "\tmode: \"640x480\": 60 25175 640 656 752 800 480 490 492 525 0x40 0xa\n";
    EXPECT_NE(sink.out.find(crtc_block), std::string::npos) << sink.out;
    const std::string conn_block = std::string("connector[1]: ") + ad->connector[1].name + "\n\tcrtc=" +
                                   ad->crtc[1].name + "\n\tself_refresh_aware=1\n\tmax_requested_bpc=10\n";
    EXPECT_NE(sink.out.find(conn_block), std::string::npos) << sink.out;
    // Both headings are known to be present from the searches above, so neither position can be
    // npos here.
    EXPECT_LT(sink.out.find("crtc[1]: "), sink.out.find("connector[1]: ")) << "CRTCs before connectors";
    end(s);
    down_atomic();
  });
}

// A plane's framebuffer is printed two tabs in, each of its layers one more,
// and the GEM object behind a layer two more than that.
TEST_F(AtomicTest, printed_plane_shows_its_framebuffer_and_the_gem_object_behind_it) {
  on_board([&] {
    up_atomic();
    text_sink sink;
    drm_printer p{.printfn = sink_printfn, .puts = nullptr, .arg = &sink, .prefix = nullptr};
    drm_framebuffer* fb = make_fb(dev, 64, 32);
    ASSERT_FALSE(IS_ERR(fb));
    // The object is set up by hand as a private one, without backing storage. Its 8192 bytes are
    // exactly what the framebuffer needs: 64 * 32 * 4.
    auto* obj = static_cast<drm_gem_object*>(kzalloc(sizeof(drm_gem_object), GFP_KERNEL));
    drm_gem_private_object_init(dev, obj, 8192);
    obj->name = 5;
    fb->obj[0] = obj;
    drm_atomic_state* s = begin();
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
    // Assigned directly, without taking a reference, so that the framebuffer prints refcount=1.
    // The pointer must be cleared again before end(s), or the state would drop a reference it did
    // not take.
    ps->fb = fb;
    drm_atomic_print_new_state(s, &p);
    ps->fb = nullptr;
    // The fourcc is XR24 with the first letter in the lowest byte: 0x58, 0x52, 0x32, 0x34 give
    // 0x34325258. The string runs on to crtc-pos to show that nothing is printed between the GEM
    // object and the plane's next field.
    const std::string want =
        "\tfb=" + std::to_string(fb->base.id) +
        "\n\t\tallocated by = " + std::string(fb->comm) +
        "\n\t\trefcount=1\n\t\tformat=XR24 little-endian (0x34325258)\n\t\tmodifier=0x0\n"
        "\t\tsize=64x32\n\t\tlayers:\n\t\t\tsize[0]=64x32\n\t\t\tpitch[0]=256\n\t\t\toffset[0]=0\n"
        "\t\t\tobj[0]:\n\t\t\t\tname=5\n\t\t\t\trefcount=1\n\t\t\t\tstart=00000000\n"
        "\t\t\t\tsize=8192\n\t\t\t\timported=no\n\tcrtc-pos=";
    EXPECT_NE(sink.out.find(want), std::string::npos) << sink.out;
    end(s);
    // The framebuffer took no reference on the object, so the two are separated before either is
    // destroyed. drm_gem_object_release only undoes the initialisation; the memory from kzalloc
    // still needs kfree.
    fb->obj[0] = nullptr;
    drm_gem_object_release(obj);
    kfree(obj);
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
