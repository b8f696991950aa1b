// The in-kernel client on the atomic test driver: which connector gets which
// CRTC and mode, what the commit hands the driver, client buffers, and the
// refusals.
#include <string>

#include "include/drm/drm_client.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

class ClientTest : public AtomicTest {
 public:
  drm_client_dev client{};
  std::string board;

  void TearDown() override {
    if (dev) on_board([&] { down_atomic(); });
  }

  // Device up, probe reports as given, client initialised and probed.
  void probe(int crtcs) {
    board = on_board([&] {
      console_set_level(7);
      drm_debug_mask = DRM_UT_KMS;
      up_atomic(crtcs);
      ASSERT_EQ(drm_client_init(dev, &client, "orv", nullptr), 0);
      ASSERT_EQ(drm_client_modeset_probe(&client, 0, 0), 0);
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
    size_t lit;  // connectors with a CRTC
  } rows[] = {
      {connector_status_unknown, connector_status_connected, 1},
      {connector_status_unknown, connector_status_disconnected, 1},
      {connector_status_disconnected, connector_status_disconnected, 0},
  };
  for (const row& r : rows) {
    states.status[0] = r.hdmi;
    states.status[1] = r.edp;
    states.modes[0] = states.modes[1] = {{1024, 768, 60, true}};
    probe(2);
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
