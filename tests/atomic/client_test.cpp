// The in-kernel client on the atomic test driver: which connector gets which
// CRTC and mode, what the commit hands the driver, client buffers, and the
// refusals.
#include <string>
#include <vector>

#include "include/drm/drm_blend.h"
#include "include/drm/drm_client.h"
#include "tests/atomic/atomic_fixture.h"
#include "tests/support/call_ref.h"

namespace atomictest {
namespace {

class ClientTest : public AtomicTest {
 public:
  drm_client_dev client{};
  std::string board;

  void TearDown() override {
    if (dev) on_board([&] { down_atomic(); });
  }

  // Device up, probe reports as given, client initialised and probed;
  // setup, when given, runs on the device before the probe.
  void probe(int crtcs, orvtest::CallRef<void()> setup = {}, unsigned int width = 0, unsigned int height = 0) {
    board = on_board([&] {
      console_set_level(7);
      drm_debug_mask = DRM_UT_KMS;
      up_atomic(crtcs);
      if (setup) setup();
      ASSERT_EQ(drm_client_init(dev, &client, "orv", nullptr), 0);
      ASSERT_EQ(drm_client_modeset_probe(&client, width, height), 0);
      drm_debug_mask = 0;
    });
  }
  drm_connector* hdmi() { return &ad->connector[0]; }
  drm_connector* edp() { return &ad->connector[1]; }
};

TEST_F(ClientTest, edp_and_hdmi_each_take_their_own_crtc_with_their_preferred_mode) {
  states.status[0] = states.status[1] = connector_status_connected;
  states.modes[0] = {{1024, 768, 60, false}, {1920, 1080, 60, true}};
  states.modes[1] = {{1366, 768, 60, true}, {1024, 768, 60, false}};
  probe(2);
  drm_mode_set* m = client.modesets;
  ASSERT_EQ(m[0].crtc, &ad->crtc[0]);
  ASSERT_EQ(m[0].num_connectors, 1u);
  EXPECT_EQ(m[0].connectors[0], hdmi());
  ASSERT_NE(m[0].mode, nullptr);
  EXPECT_EQ(m[0].mode->h_display, 1920);
  ASSERT_EQ(m[1].crtc, &ad->crtc[1]);
  ASSERT_EQ(m[1].num_connectors, 1u);
  EXPECT_EQ(m[1].connectors[0], edp());
  ASSERT_NE(m[1].mode, nullptr);
  EXPECT_EQ(m[1].mode->h_display, 1366);
  EXPECT_EQ(m[2].crtc, nullptr);
  EXPECT_NE(board.find("picking CRTCs for 8192x8192 config\n"), std::string::npos);
  EXPECT_NE(board.find("Not using firmware configuration\n"), std::string::npos);

  // Each CRTC shows a framebuffer of its mode's size; the commit's primary
  // planes read all of it, in 16.16.
  on_board([&] {
    drm_client_buffer* buf[2];
    for (int i = 0; i < 2; i++) {
      buf[i] = drm_client_framebuffer_create(&client, m[i].mode->h_display, m[i].mode->v_display,
                                             DRM_FORMAT_XRGB8888);
      ASSERT_FALSE(IS_ERR(buf[i]));
      m[i].fb = buf[i]->fb;
    }
    ASSERT_EQ(drm_client_modeset_commit(&client), 0);
    ASSERT_EQ(states.committed_planes.size(), 1u);
    int primaries = 0;
    for (const drm_plane_state& ps : states.committed_planes[0]) {
      if (ps.plane == &ad->overlay) {
        EXPECT_EQ(ps.crtc, nullptr);
        EXPECT_EQ(ps.fb, nullptr);
        continue;
      }
      const int i = ps.plane == &ad->primary[0] ? 0 : 1;
      primaries++;
      EXPECT_EQ(ps.crtc, &ad->crtc[i]);
      EXPECT_EQ(ps.fb, buf[i]->fb);
      EXPECT_EQ(ps.src_x, 0u);
      EXPECT_EQ(ps.src_w, buf[i]->fb->width << 16);
      EXPECT_EQ(ps.src_h, buf[i]->fb->height << 16);
      EXPECT_EQ(ps.crtc_w, buf[i]->fb->width);
      EXPECT_EQ(ps.rotation, DRM_MODE_ROTATE_0);
    }
    EXPECT_EQ(primaries, 2);
    for (const drm_crtc_state& cs : states.committed_crtcs[0]) {
      EXPECT_TRUE(cs.active);
      EXPECT_EQ(cs.connector_mask, cs.crtc == &ad->crtc[0] ? drm_connector_mask(hdmi()) : drm_connector_mask(edp()));
    }
    for (int i = 0; i < 2; i++) {
      m[i].fb = nullptr;
      drm_client_framebuffer_delete(buf[i]);
    }
    drm_client_release(&client);
  });
}

TEST_F(ClientTest, two_displays_on_one_crtc_are_cloned_at_1024x768) {
  states.status[0] = states.status[1] = connector_status_connected;
  states.modes[0] = {{1920, 1080, 60, true}, {1024, 768, 60, false}, {800, 600, 60, false}};
  states.modes[1] = {{1366, 768, 60, true}, {1024, 768, 60, false}};
  probe(1);
  drm_mode_set* m = client.modesets;
  ASSERT_EQ(m[0].crtc, &ad->crtc[0]);
  ASSERT_EQ(m[0].num_connectors, 2u);
  EXPECT_EQ(m[0].connectors[0], hdmi());
  EXPECT_EQ(m[0].connectors[1], edp());
  ASSERT_NE(m[0].mode, nullptr);
  EXPECT_EQ(m[0].mode->h_display, 1024);
  EXPECT_EQ(m[0].mode->v_display, 768);
  EXPECT_EQ(m[1].crtc, nullptr);
  EXPECT_NE(board.find("can clone using 1024x768\n"), std::string::npos);
  on_board([&] {
    drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(buf));
    m[0].fb = buf->fb;
    ASSERT_EQ(drm_client_modeset_commit(&client), 0);
    ASSERT_EQ(states.committed_crtcs.size(), 1u);
    EXPECT_EQ(states.committed_crtcs[0][0].connector_mask, 0x3u);
    m[0].fb = nullptr;
    drm_client_framebuffer_delete(buf);
    drm_client_release(&client);
  });
}

TEST_F(ClientTest, cloning_without_a_common_mode_lights_one_display) {
  states.status[0] = states.status[1] = connector_status_connected;
  states.modes[0] = {{1920, 1080, 60, true}};
  states.modes[1] = {{1366, 768, 60, true}};
  probe(1);
  EXPECT_NE(board.find("[drm] kms: can't enable cloning when we probably wanted to.\n"), std::string::npos);
  // Equal scores keep the earlier choice, which leaves the first connector
  // without the CRTC.
  ASSERT_EQ(client.modesets[0].num_connectors, 1u);
  EXPECT_EQ(client.modesets[0].connectors[0], edp());
  on_board([&] { drm_client_release(&client); });
}

TEST_F(ClientTest, unknown_status_is_used_only_when_nothing_is_connected) {
  struct row {
    drm_connector_status hdmi, edp;
    size_t lit;                // connectors with a CRTC
    bool hdmi_non_desktop = false;  // a display not for the desktop is never lit
    bool hdmi_without_modes = false;
  } rows[] = {
      {connector_status_unknown, connector_status_connected, 1},
      {connector_status_unknown, connector_status_disconnected, 1},
      {connector_status_disconnected, connector_status_disconnected, 0},
      {connector_status_connected, connector_status_disconnected, 0, true},
      {connector_status_unknown, connector_status_disconnected, 0, true},
      {connector_status_connected, connector_status_disconnected, 0, false, true},
  };
  for (const row& r : rows) {
    states.status[0] = r.hdmi;
    states.status[1] = r.edp;
    states.modes[0] = states.modes[1] = {{1024, 768, 60, true}};
    if (r.hdmi_without_modes) states.modes[0].clear();
    probe(2, [&] { hdmi()->display_info.non_desktop = r.hdmi_non_desktop; });
    if (r.hdmi_non_desktop) EXPECT_NE(board.find(" enabled? non desktop\n"), std::string::npos) << board;
    size_t lit = 0;
    drm_mode_set* m;
    drm_client_for_each_modeset(m, &client) lit += m->num_connectors;
    EXPECT_EQ(lit, r.lit) << r.hdmi << " " << r.edp;
    on_board([&] {
      drm_client_release(&client);
      down_atomic();
    });
    client = {};
    states = {};
  }
}

TEST_F(ClientTest, framebuffer_asks_32_bpp_depth_24_and_takes_the_dumb_pitch) {
  probe(2);
  on_board([&] {
    drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1920, 1080, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(buf));
    ASSERT_EQ(states.dumbs.size(), 1u);
    EXPECT_EQ(states.dumbs[0].bpp, 32u);
    EXPECT_EQ(states.dumbs[0].width, 1920u);
    EXPECT_EQ(buf->pitch, 1920u * 4);
    EXPECT_EQ(buf->fb->pitches[0], buf->pitch);
    EXPECT_EQ(buf->fb->format->depth, 24);
    EXPECT_STREQ(buf->fb->comm, "orv");
    dma_buf_map map{};
    ASSERT_EQ(drm_client_buffer_vmap(buf, &map), 0);
    EXPECT_NE(map.vaddr, 0u);
    const u32 handle = buf->handle;
    drm_client_framebuffer_delete(buf);
    EXPECT_EQ(drm_gem_object_lookup(client.file, handle), nullptr);
    EXPECT_TRUE(list_empty(&client.file->fbs));
    drm_client_framebuffer_delete(nullptr);
    drm_client_release(&client);
  });
}

// Flushing a client buffer asks its framebuffer's dirty slot: with the
// client's file, flags and colour 0, and the rectangle as one 16-bit clip
// (or no clip for the whole buffer); its answer is returned.  No buffer, or
// a framebuffer without the slot, is 0 at once.
struct dirty_call {
  drm_framebuffer* fb;
  drm_file* file;
  unsigned flags, color, num;
  bool has_clip;
  drm_clip_rect clip;
};
std::vector<dirty_call> dirty_calls;
int dirty_result;
int record_dirty(drm_framebuffer* fb, drm_file* file, unsigned flags, unsigned color, drm_clip_rect* clips,
                 unsigned num) {
  dirty_calls.push_back({fb, file, flags, color, num, clips != nullptr, clips ? *clips : drm_clip_rect{}});
  return dirty_result;
}

TEST_F(ClientTest, flushing_a_client_buffer_asks_the_dirty_slot_with_one_clip) {
  dirty_calls.clear();
  probe(2);
  on_board([&] {
    drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(buf));
    const drm_rect r = {1, 2, 300, 70000};
    EXPECT_EQ(drm_client_framebuffer_flush(nullptr, &r), 0);
    EXPECT_EQ(drm_client_framebuffer_flush(buf, &r), 0) << "no dirty slot";
    const drm_framebuffer_funcs* plain = buf->fb->funcs;
    static constexpr drm_framebuffer_funcs with_dirty = {
        .destroy = kmstest::test_fb_destroy, .create_handle = kmstest::test_fb_create_handle, .dirty = record_dirty};
    buf->fb->funcs = &with_dirty;
    dirty_result = 0;
    EXPECT_EQ(drm_client_framebuffer_flush(buf, &r), 0);
    EXPECT_EQ(drm_client_framebuffer_flush(buf, nullptr), 0);
    dirty_result = -5;
    EXPECT_EQ(drm_client_framebuffer_flush(buf, &r), -5);
    buf->fb->funcs = plain;
    ASSERT_EQ(dirty_calls.size(), 3u);
    for (const dirty_call& c : dirty_calls) {
      EXPECT_EQ(c.fb, buf->fb);
      EXPECT_EQ(c.file, client.file);
      EXPECT_EQ(c.flags, 0u);
      EXPECT_EQ(c.color, 0u);
    }
    EXPECT_TRUE(dirty_calls[0].has_clip);
    EXPECT_EQ(dirty_calls[0].num, 1u);
    EXPECT_EQ(dirty_calls[0].clip.x1, 1u);
    EXPECT_EQ(dirty_calls[0].clip.y1, 2u);
    EXPECT_EQ(dirty_calls[0].clip.x2, 300u);
    EXPECT_EQ(dirty_calls[0].clip.y2, static_cast<u16>(70000)) << "narrowed to 16 bits";
    EXPECT_FALSE(dirty_calls[1].has_clip);
    EXPECT_EQ(dirty_calls[1].num, 0u);
    drm_client_framebuffer_delete(buf);
    drm_client_release(&client);
  });
}

// The client's check runs the whole commit as a test only: a mode set that
// fits answers 0 and commits nothing; one whose framebuffer is smaller than
// the mode answers the check's refusal, and also commits nothing.
TEST_F(ClientTest, modeset_check_tests_the_mode_sets_without_committing) {
  states.status[0] = connector_status_connected;
  states.modes[0] = {{1024, 768, 60, true}};
  probe(2);
  on_board([&] {
    drm_mode_set* m = client.modesets;
    ASSERT_EQ(m[0].crtc, &ad->crtc[0]);
    drm_client_buffer* fits = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
    drm_client_buffer* small = drm_client_framebuffer_create(&client, 640, 480, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(fits));
    ASSERT_FALSE(IS_ERR(small));
    m[0].fb = fits->fb;
    EXPECT_EQ(drm_client_modeset_check(&client), 0);
    EXPECT_TRUE(states.committed_crtcs.empty());
    m[0].fb = small->fb;
    EXPECT_LT(drm_client_modeset_check(&client), 0);
    EXPECT_TRUE(states.committed_crtcs.empty());
    m[0].fb = fits->fb;
    ASSERT_EQ(drm_client_modeset_commit(&client), 0) << "the checked set commits";
    ASSERT_EQ(states.committed_crtcs.size(), 1u);
    EXPECT_TRUE(states.committed_crtcs[0][0].active);
    m[0].fb = nullptr;
    drm_client_framebuffer_delete(fits);
    drm_client_framebuffer_delete(small);
    drm_client_release(&client);
  });
}

TEST_F(ClientTest, commit_while_a_program_is_master_is_refused) {
  states.status[0] = connector_status_connected;
  states.modes[0] = {{1024, 768, 60, true}};
  probe(2);
  on_board([&] {
    drm_file* program = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(program));
    ASSERT_TRUE(program->is_master);
    EXPECT_EQ(drm_client_modeset_commit(&client), -EBUSY);
    EXPECT_EQ(drm_client_modeset_dpms(&client, DRM_MODE_DPMS_OFF), -EBUSY);
    EXPECT_TRUE(states.committed_planes.empty());
    ASSERT_EQ(drm_release_file(program), 0);
    drm_client_release(&client);
  });
}

TEST_F(ClientTest, init_without_mode_setting_or_dumb_buffers_is_refused) {
  on_board([&] {
    up_atomic();
    drm_driver no_dumb = kDriver;
    no_dumb.dumb_create = nullptr;
    const drm_driver* real = dev->driver;
    dev->driver = &no_dumb;
    EXPECT_EQ(drm_client_init(dev, &client, "orv", nullptr), -EOPNOTSUPP);
    EXPECT_EQ(client.dev, nullptr);
    dev->driver = real;
  });
}

// A connector as the hardware shows it now: routed through its encoder to
// a CRTC in its current state.
void route(drm_connector* connector, drm_encoder* encoder, drm_crtc* crtc) {
  connector->state->best_encoder = encoder;
  connector->state->crtc = crtc;
}
// A display of one tile that fills the whole tile group.
void one_tile(drm_connector* connector, u16 w, u16 h) {
  connector->has_tile = true;
  connector->num_h_tile = connector->num_v_tile = 1;
  connector->tile_h_loc = connector->tile_v_loc = 0;
  connector->tile_h_size = w;
  connector->tile_v_size = h;
}

// The firmware configuration starts from the tiled connectors; without one
// its first pass configures nothing and it is not used, and a CRTC that two
// connectors share or a connector switched off by the user also makes the
// probe choose afresh.
TEST_F(ClientTest, firmware_configuration_is_kept_only_when_a_tiled_connector_starts_it) {
  struct row {
    const char* name;
    bool tiled, edp_on_same_crtc, hdmi_forced_off;
    bool kept;
    const char* message;
  };
  const row rows[] = {
      {"untiled", false, false, false, false, "Not using firmware configuration\n"},
      {"tiled", true, false, false, true, "connector HDMI-A-1 on [CRTC:"},
      {"tiled_and_a_second_on_its_crtc", true, true, false, false, "fallback: cloned configuration\n"},
      {"tiled_but_forced_off", true, false, true, false, "connector HDMI-A-1 is disabled by user, skipping\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    states.status[0] = connector_status_connected;
    states.status[1] = r.edp_on_same_crtc ? connector_status_connected : connector_status_disconnected;
    states.modes[0] = {{1920, 1080, 60, true}};
    states.modes[1] = {{1366, 768, 60, true}};
    probe(2, [&] {
      route(hdmi(), &ad->encoder[0], &ad->crtc[1]);
      if (r.tiled) one_tile(hdmi(), 1920, 1080);
      if (r.edp_on_same_crtc) route(edp(), &ad->encoder[1], &ad->crtc[1]);
      if (r.hdmi_forced_off) hdmi()->force = DRM_FORCE_OFF;
    });
    EXPECT_NE(board.find(r.message), std::string::npos) << board;
    EXPECT_EQ(board.find("Not using firmware configuration\n") == std::string::npos, r.kept);
    // Kept: HDMI stays on the CRTC that shows it.  Chosen afresh: the first
    // connector takes the first CRTC.
    drm_mode_set* m = client.modesets;
    drm_mode_set* on = r.kept ? &m[1] : &m[0];
    ASSERT_EQ(on->num_connectors, 1u);
    EXPECT_EQ(on->connectors[0], hdmi());
    ASSERT_NE(on->mode, nullptr);
    EXPECT_EQ(on->mode->h_display, 1920);
    if (r.kept) EXPECT_EQ(m[0].num_connectors, 0u);
    if (r.edp_on_same_crtc) {
      ASSERT_EQ(m[1].num_connectors, 1u);
      EXPECT_EQ(m[1].connectors[0], edp());
    }
    on_board([&] {
      drm_client_release(&client);
      down_atomic();
    });
    client = {};
    states = {};
  }
}

// Two tiles side by side: each takes the mode of exactly the tile size and
// the right one is placed after the left one's width.  With the right tile
// missing the left one falls back to a mode of another size.
TEST_F(ClientTest, tiles_of_a_display_take_tile_modes_side_by_side) {
  struct row {
    const char* name;
    drm_connector_status right;
    int left_width;
  };
  const row rows[] = {
      {"both_tiles", connector_status_connected, 1024},
      {"right_tile_missing", connector_status_disconnected, 1920},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    states.status[0] = connector_status_connected;
    states.status[1] = r.right;
    // The tile-sized mode first: a fallback passes over it.
    states.modes[0] = states.modes[1] = {{1024, 768, 60, false}, {1920, 1080, 60, true}};
    probe(2, [&] {
      for (drm_connector* c : {hdmi(), edp()}) {
        c->has_tile = true;
        c->num_h_tile = 2;
        c->num_v_tile = 1;
        c->tile_h_size = 1024;
        c->tile_v_size = 768;
        c->tile_v_loc = 0;
      }
      hdmi()->tile_h_loc = 0;
      edp()->tile_h_loc = 1;
    });
    drm_mode_set* m = client.modesets;
    ASSERT_EQ(m[0].num_connectors, 1u);
    EXPECT_EQ(m[0].connectors[0], hdmi());
    ASSERT_NE(m[0].mode, nullptr);
    EXPECT_EQ(m[0].mode->h_display, r.left_width);
    EXPECT_EQ(m[0].x, 0u);
    if (r.right == connector_status_connected) {
      ASSERT_EQ(m[1].num_connectors, 1u);
      EXPECT_EQ(m[1].connectors[0], edp());
      ASSERT_NE(m[1].mode, nullptr);
      EXPECT_EQ(m[1].mode->h_display, 1024);
      EXPECT_EQ(m[1].x, 1024u) << "after the left tile";
      EXPECT_EQ(m[1].y, 0u);
      // One framebuffer for both tiles: the right tile's primary plane reads
      // from its offset, in 16.16.
      on_board([&] {
        drm_client_buffer* buf = drm_client_framebuffer_create(&client, 2048, 768, DRM_FORMAT_XRGB8888);
        ASSERT_FALSE(IS_ERR(buf));
        m[0].fb = m[1].fb = buf->fb;
        ASSERT_EQ(drm_client_modeset_commit(&client), 0);
        ASSERT_EQ(states.committed_planes.size(), 1u);
        for (const drm_plane_state& ps : states.committed_planes[0]) {
          if (ps.plane == &ad->overlay) continue;
          EXPECT_EQ(ps.src_x, ps.plane == &ad->primary[1] ? 1024u << 16 : 0u);
          EXPECT_EQ(ps.src_w, 1024u << 16);
        }
        m[0].fb = m[1].fb = nullptr;
        drm_client_framebuffer_delete(buf);
      });
    } else {
      EXPECT_EQ(m[1].num_connectors, 0u);
      EXPECT_NE(board.find("Falling back to non tiled mode on Connector"), std::string::npos) << board;
    }
    on_board([&] {
      drm_client_release(&client);
      down_atomic();
    });
    client = {};
    states = {};
  }
}

// The primary plane's rotation: the panel's mounting plus the command
// line's rotation, reflections combined; quarter turns and rotations the
// plane does not offer are not applied.
TEST_F(ClientTest, rotation_follows_panel_mounting_and_command_line_within_the_planes_offer) {
  struct row {
    const char* name;
    s32 orientation;
    bool cmdline;
    u32 cmd_rotation;
    bool applied;
    u32 rotation;
  };
  const row rows[] = {
      {"normal", DRM_MODE_PANEL_ORIENTATION_NORMAL, false, 0, true, DRM_MODE_ROTATE_0},
      {"bottom_up", DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP, false, 0, true, DRM_MODE_ROTATE_180},
      {"left_up", DRM_MODE_PANEL_ORIENTATION_LEFT_UP, false, 0, false, 0},
      {"right_up", DRM_MODE_PANEL_ORIENTATION_RIGHT_UP, false, 0, false, 0},
      {"bottom_up_turned_back", DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP, true, DRM_MODE_ROTATE_180, true,
       DRM_MODE_ROTATE_0},
      {"quarter_turn_asked", DRM_MODE_PANEL_ORIENTATION_NORMAL, true, DRM_MODE_ROTATE_90, false, 0},
      {"reflected", DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP, true, DRM_MODE_REFLECT_X, true,
       DRM_MODE_ROTATE_180 | DRM_MODE_REFLECT_X},
      {"reflection_not_offered", DRM_MODE_PANEL_ORIENTATION_NORMAL, true, DRM_MODE_REFLECT_Y, false, 0},
      {"unspecified_command_line_ignored", DRM_MODE_PANEL_ORIENTATION_NORMAL, false, DRM_MODE_ROTATE_180, true,
       DRM_MODE_ROTATE_0},
  };
  states.status[0] = states.status[1] = connector_status_connected;
  states.modes[0] = states.modes[1] = {{1024, 768, 60, true}};
  before_register = [&] {
    ASSERT_EQ(drm_plane_create_rotation_property(&ad->primary[0], DRM_MODE_ROTATE_0,
                                                 DRM_MODE_ROTATE_0 | DRM_MODE_ROTATE_90 | DRM_MODE_ROTATE_180 |
                                                     DRM_MODE_ROTATE_270 | DRM_MODE_REFLECT_X),
              0);
  };
  probe(2);
  drm_mode_set* m = client.modesets;
  ASSERT_EQ(m[0].num_connectors, 1u);
  ASSERT_EQ(m[0].connectors[0], hdmi());
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    hdmi()->display_info.panel_orientation = r.orientation;
    hdmi()->cmdline_mode.specified = r.cmdline;
    hdmi()->cmdline_mode.rotation_reflection = r.cmd_rotation;
    unsigned int rotation = 0;
    EXPECT_EQ(drm_client_rotation(&m[0], &rotation), r.applied);
    if (r.applied) EXPECT_EQ(rotation, r.rotation);
  }
  hdmi()->cmdline_mode = {};
  // A primary plane without the property takes no rotation.
  unsigned int rotation = 0;
  EXPECT_FALSE(drm_client_rotation(&m[1], &rotation));
  // The commit sets it on the primary plane of a panel mounted upside down.
  hdmi()->display_info.panel_orientation = DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP;
  on_board([&] {
    drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(buf));
    m[0].fb = m[1].fb = buf->fb;
    ASSERT_EQ(drm_client_modeset_commit(&client), 0);
    ASSERT_EQ(states.committed_planes.size(), 1u);
    for (const drm_plane_state& ps : states.committed_planes[0])
      EXPECT_EQ(ps.rotation, ps.plane == &ad->primary[0] ? DRM_MODE_ROTATE_180 : DRM_MODE_ROTATE_0);
    m[0].fb = m[1].fb = nullptr;
    drm_client_framebuffer_delete(buf);
    drm_client_release(&client);
  });
}

// DPMS through the client commits its mode sets with their CRTCs running
// for on, and dark but still enabled with their modes for every other level.
TEST_F(ClientTest, dpms_commits_the_mode_sets_running_or_dark) {
  states.status[0] = connector_status_connected;
  states.modes[0] = {{1024, 768, 60, true}};
  probe(2);
  on_board([&] {
    drm_mode_set* m = client.modesets;
    ASSERT_EQ(m[0].num_connectors, 1u);
    drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(buf));
    m[0].fb = buf->fb;
    // The overlay still shows on CRTC 0 (without a framebuffer, which the
    // check refuses): every commit of the client clears it.
    ad->plane_state[2]->crtc = &ad->crtc[0];
    const struct {
      int mode;
      bool active;
    } rows[] = {{DRM_MODE_DPMS_OFF, false}, {DRM_MODE_DPMS_STANDBY, false}, {DRM_MODE_DPMS_ON, true}};
    for (const auto& r : rows) {
      SCOPED_TRACE(r.mode);
      const size_t before = states.committed_crtcs.size();
      ASSERT_EQ(drm_client_modeset_dpms(&client, r.mode), 0);
      ASSERT_EQ(states.committed_crtcs.size(), before + 1);
      for (const drm_crtc_state& cs : states.committed_crtcs.back()) {
        if (cs.crtc != &ad->crtc[0]) continue;
        EXPECT_TRUE(cs.enable);
        EXPECT_EQ(cs.active, r.active);
      }
      for (const drm_plane_state& ps : states.committed_planes.back())
        if (ps.plane == &ad->overlay) EXPECT_EQ(ps.crtc, nullptr);
    }
    ad->plane_state[2]->crtc = nullptr;
    m[0].fb = nullptr;
    drm_client_framebuffer_delete(buf);
    drm_client_release(&client);
  });
}

// The mode a connector gets: its command-line mode (a listed mode of that
// size and refresh, else one built from the command line), else the first
// preferred mode within the probe's size, else its first mode.
TEST_F(ClientTest, mode_choice_follows_command_line_then_preferred_within_the_size) {
  struct row {
    const char* name;
    std::vector<state_log::probe_mode> modes;
    s32 cmd_w, cmd_h, cmd_refresh;  // cmd_w 0: no command-line mode; refresh 0: none given
    unsigned int max_w, max_h;
    int w, h, refresh;
  };
  const std::vector<state_log::probe_mode> sizes = {
      {1920, 1080, 60, true}, {1280, 1024, 60, true}, {800, 600, 60, false}};
  const row rows[] = {
      {"preferred", sizes, 0, 0, 0, 0, 0, 1920, 1080, 60},
      {"preferred_too_high", sizes, 0, 0, 0, 1920, 1050, 1280, 1024, 60},
      {"preferred_too_wide", sizes, 0, 0, 0, 1900, 1200, 1280, 1024, 60},
      {"nothing_preferred_fits", sizes, 0, 0, 0, 1024, 768, 1920, 1080, 60},
      {"command_line_refresh", {{1024, 768, 75, true}, {1024, 768, 60, false}}, 1024, 768, 60, 0, 0, 1024, 768, 60},
      {"command_line_any_refresh", {{1024, 768, 75, true}, {1024, 768, 60, false}}, 1024, 768, 0, 0, 0, 1024, 768,
       75},
      {"command_line_size_not_listed", sizes, 1152, 864, 0, 0, 0, 1152, 864, 60},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    states.status[0] = connector_status_connected;
    states.modes[0] = r.modes;
    probe(
        2,
        [&] {
          drm_cmdline_mode& cmd = hdmi()->cmdline_mode;
          cmd = {};
          cmd.specified = r.cmd_w != 0;
          cmd.xres = r.cmd_w, cmd.yres = r.cmd_h;
          cmd.refresh_specified = r.cmd_refresh != 0;
          cmd.refresh = r.cmd_refresh;
        },
        r.max_w, r.max_h);
    drm_mode_set* m = client.modesets;
    ASSERT_EQ(m[0].num_connectors, 1u);
    ASSERT_NE(m[0].mode, nullptr);
    EXPECT_EQ(m[0].mode->h_display, r.w);
    EXPECT_EQ(m[0].mode->v_display, r.h);
    EXPECT_EQ(drm_mode_vrefresh(m[0].mode), r.refresh);
    on_board([&] {
      hdmi()->cmdline_mode = {};
      drm_client_release(&client);
      down_atomic();
    });
    client = {};
    states = {};
  }
}

int restores;
int restore_ok(drm_client_dev*) { return restores++, 0; }
constexpr drm_client_funcs kRestoring = {.restore = restore_ok};

TEST_F(ClientTest, restore_stops_at_the_first_client_that_restored) {
  on_board([&] {
    up_atomic();
    auto* a = static_cast<drm_client_dev*>(kzalloc(sizeof(drm_client_dev), GFP_KERNEL));
    auto* b = static_cast<drm_client_dev*>(kzalloc(sizeof(drm_client_dev), GFP_KERNEL));
    ASSERT_EQ(drm_client_init(dev, a, "a", &kRestoring), 0);
    ASSERT_EQ(drm_client_init(dev, b, "b", &kRestoring), 0);
    drm_client_register(a);
    drm_client_register(b);
    restores = 0;
    drm_client_dev_restore(dev);
    EXPECT_EQ(restores, 1);
    // Unregistering releases and frees clients without an unregister slot.
    drm_client_dev_unregister(dev);
    EXPECT_TRUE(list_empty(&dev->clientlist));
    EXPECT_TRUE(list_empty(&dev->filelist_internal));
  });
}


TEST_F(ClientTest, last_close_restores_and_device_unregistration_releases_the_clients) {
  on_board([&] {
    up_atomic();
    auto* a = static_cast<drm_client_dev*>(kzalloc(sizeof(drm_client_dev), GFP_KERNEL));
    ASSERT_EQ(drm_client_init(dev, a, "a", &kRestoring), 0);
    drm_client_register(a);
    restores = 0;
    drm_file* file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR_OR_NULL(file));
    EXPECT_EQ(restores, 0);
    drm_release_file(file);
    EXPECT_EQ(restores, 1) << "the last program file closed";
    drm_dev_unregister(dev);
    EXPECT_TRUE(list_empty(&dev->clientlist));
    EXPECT_TRUE(list_empty(&dev->filelist_internal));
  });
}

}  // namespace
}  // namespace atomictest
