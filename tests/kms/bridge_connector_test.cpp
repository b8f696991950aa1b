// The bridge connector over a chain of three bridges: each ability comes
// from the last bridge that offers it, detection and hot-plug notify the
// bridges, and chains without an output type get no connector.
#include <string>
#include <vector>

#include "include/drm/drm_bridge_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_probe_helper.h"
#include "kms_fixture.h"
#include "sim/fixtures/edid.h"

namespace {

using namespace kmstest;

struct chain_bridge {
  drm_bridge base;
  int id;
  drm_connector_status status = connector_status_connected;
  int modes = 0;  // what get_modes reports
};
std::vector<std::string>* calls;
int hotplugs = 0;

chain_bridge* cb(drm_bridge* b) { return container_of(b, chain_bridge, base); }
void note(const char* what, drm_bridge* b) { calls->push_back(std::string(what) + std::to_string(cb(b)->id)); }

constexpr drm_bridge_funcs kChainFuncs = {
    .detect = [](drm_bridge* b) { note("detect", b); return cb(b)->status; },
    .get_modes = [](drm_bridge* b, drm_connector*) { note("modes", b); return cb(b)->modes; },
    .get_edid = [](drm_bridge* b, drm_connector*) {
      note("edid", b);
      const sim::fixtures::Bytes bytes = sim::fixtures::edid_laptop_panel();
      return static_cast<edid*>(kmemdup(bytes.data(), bytes.size(), GFP_KERNEL));
    },
    .hpd_notify = [](drm_bridge* b, drm_connector_status s) {
      calls->push_back("notify" + std::to_string(cb(b)->id) + "=" + std::to_string(s));
    },
    .hpd_enable = [](drm_bridge* b) { note("hpd_on", b); },
    .hpd_disable = [](drm_bridge* b) { note("hpd_off", b); },
};
// A bridge that only passes the signal on.
constexpr drm_bridge_funcs kPassFuncs = {};

constexpr drm_mode_config_funcs kHotplugConfigFuncs = {.fb_create = test_fb_create,
                                                       .output_poll_changed = [](drm_device*) { hotplugs++; }};

class BridgeConnectorTest : public KmsTest {
 public:
  // Locks were held where the helpers expect them and nothing else warned.
  void TearDown() override { EXPECT_EQ(machine.board().find("WARNING: at"), std::string::npos) << machine.board(); }
  std::vector<std::string> seen;
  drm_encoder* encoder = nullptr;
  chain_bridge* bridges = nullptr;  // three
  i2c_adapter ddc_a{}, ddc_c{};

  void up_chain() {
    calls = &seen;
    hotplugs = 0;
    make_device();
    dev->mode_config.funcs = &kHotplugConfigFuncs;
    encoder = static_cast<drm_encoder*>(kzalloc(sizeof(drm_encoder), GFP_KERNEL));
    ASSERT_EQ(drm_encoder_init(dev, encoder, &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr), 0);
    bridges = static_cast<chain_bridge*>(kzalloc(3 * sizeof(chain_bridge), GFP_KERNEL));
    for (int i = 0; i < 3; i++) {
      new (&bridges[i]) chain_bridge{};
      bridges[i].id = i + 1;
      bridges[i].base.funcs = &kChainFuncs;
      bridges[i].base.interlace_allowed = true;
      drm_bridge_add(&bridges[i].base);
    }
  }
  // Attaches bridges first..last in order behind the encoder.
  void attach(int first, int last) {
    for (int i = first; i <= last; i++)
      ASSERT_EQ(drm_bridge_attach(encoder, &bridges[i].base, i > first ? &bridges[i - 1].base : nullptr, 0), 0);
  }
  void down_chain() {
    drm_dev_put(dev);  // connectors and the encoder go here, detaching the chain
    dev = nullptr;
    for (int i = 0; i < 3; i++) drm_bridge_remove(&bridges[i].base);
    kfree(bridges);
    kfree(encoder);
    drm_core_exit();
  }
  drm_bridge* b(int i) { return &bridges[i].base; }
};

TEST_F(BridgeConnectorTest, abilities_come_from_the_last_bridge_that_offers_them) {
  on_board([&] {
    up_chain();
    // 1: detect, modes, hot-plug, a DDC bus, no interlace.
    // 2: detect and EDID, no type of its own.  3: modes and hot-plug, eDP.
    b(0)->ops = DRM_BRIDGE_OP_DETECT | DRM_BRIDGE_OP_MODES | DRM_BRIDGE_OP_HPD;
    b(0)->type = DRM_MODE_CONNECTOR_HDMIA;
    b(0)->ddc = &ddc_a;
    b(0)->interlace_allowed = false;
    b(0)->funcs = &kPassFuncs;
    b(1)->ops = DRM_BRIDGE_OP_DETECT | DRM_BRIDGE_OP_EDID;
    b(2)->ops = DRM_BRIDGE_OP_MODES | DRM_BRIDGE_OP_HPD;
    b(2)->type = DRM_MODE_CONNECTOR_eDP;
    attach(0, 2);
    drm_connector* connector = drm_bridge_connector_init(dev, encoder);
    ASSERT_FALSE(IS_ERR(connector));
    drm_bridge_connector* bc = to_drm_bridge_connector(connector);
    EXPECT_EQ(bc->bridge_detect, b(1));
    EXPECT_EQ(bc->bridge_edid, b(1));
    EXPECT_EQ(bc->bridge_modes, b(2));
    EXPECT_EQ(bc->bridge_hpd, b(2));
    EXPECT_EQ(connector->connector_type, DRM_MODE_CONNECTOR_eDP);
    EXPECT_EQ(connector->ddc, &ddc_a);
    EXPECT_FALSE(connector->interlace_allowed);
    EXPECT_EQ(connector->polled, DRM_CONNECTOR_POLL_HPD);
    EXPECT_EQ(b(2)->hpd_cb, &drm_bridge_connector_hpd_cb);
    EXPECT_EQ(seen, std::vector<std::string>{"hpd_on3"});

    // Detection asks bridge 2 and tells every bridge that listens.
    seen.clear();
    bridges[1].status = connector_status_disconnected;
    EXPECT_EQ(connector->funcs->detect(connector, true), connector_status_disconnected);
    EXPECT_EQ(seen, (std::vector<std::string>{"detect2", "notify2=2", "notify3=2"}));

    // Modes come from the EDID bridge, and only while it sees a sink.
    seen.clear();
    mutex_lock(&dev->mode_config.mutex);
    EXPECT_EQ(drm_bridge_connector_get_modes(connector), 0);
    EXPECT_EQ(connector->edid_blob_ptr, nullptr);
    bridges[1].status = connector_status_connected;
    const int n = drm_bridge_connector_get_modes(connector);
    mutex_unlock(&dev->mode_config.mutex);
    EXPECT_GT(n, 0);
    EXPECT_NE(connector->edid_blob_ptr, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"detect2", "notify2=2", "notify3=2", "detect2", "notify2=1",
                                              "notify3=1", "edid2"}));

    // A hot-plug from bridge 3 changes the status once.
    seen.clear();
    connector->status = connector_status_disconnected;
    drm_bridge_hpd_notify(b(2), connector_status_connected);
    EXPECT_EQ(connector->status, connector_status_connected);
    EXPECT_EQ(hotplugs, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"notify2=1", "notify3=1"}));
    drm_bridge_hpd_notify(b(2), connector_status_connected);  // unchanged: nothing
    EXPECT_EQ(hotplugs, 1);
    EXPECT_EQ(seen.size(), 2u);

    seen.clear();
    drm_connector_put(connector);  // the last reference: destroy
    EXPECT_EQ(seen, std::vector<std::string>{"hpd_off3"});
    EXPECT_EQ(b(2)->hpd_cb, nullptr);
    down_chain();
  });
}

TEST_F(BridgeConnectorTest, panel_without_detection_is_connected_and_takes_its_modes_bridge) {
  on_board([&] {
    up_chain();
    b(0)->ops = DRM_BRIDGE_OP_MODES;
    bridges[0].modes = 3;
    b(1)->type = DRM_MODE_CONNECTOR_eDP;
    attach(0, 1);
    drm_connector* connector = drm_bridge_connector_init(dev, encoder);
    ASSERT_FALSE(IS_ERR(connector));
    EXPECT_EQ(connector->polled, 0);
    EXPECT_TRUE(connector->interlace_allowed);
    EXPECT_EQ(drm_bridge_connector_detect(connector, false), connector_status_connected);
    EXPECT_EQ(drm_bridge_connector_get_modes(connector), 3);
    EXPECT_EQ(seen, std::vector<std::string>{"modes1"});
    drm_connector_put(connector);
    down_chain();
  });
}

TEST_F(BridgeConnectorTest, chains_without_an_output_type_get_no_connector) {
  on_board([&] {
    up_chain();
    EXPECT_EQ(PTR_ERR(drm_bridge_connector_init(dev, encoder)), -EINVAL);  // empty chain
    b(0)->type = DRM_MODE_CONNECTOR_HDMIA;  // only a bridge before the last has a type
    b(1)->ops = DRM_BRIDGE_OP_HPD;
    attach(0, 1);
    EXPECT_EQ(PTR_ERR(drm_bridge_connector_init(dev, encoder)), -EINVAL);
    EXPECT_EQ(b(1)->hpd_cb, nullptr);  // nothing was enabled
    down_chain();
  });
}

}  // namespace
