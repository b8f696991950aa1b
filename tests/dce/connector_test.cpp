// Legacy connectors on the DCE 8 boards: detection over a shared DDC line,
// DVI-I load detection with a broken EDID, VGA polling, the small eDP panel,
// LCD mode lists with the common modes, mode validation, properties and the
// colour depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "sim/fixtures/display_boards.h"
#include "tests/dce/dce_fixture.h"

namespace dce_connector_test {
namespace {

orv::drm_connector_status detect(orv::drm_connector* c, bool force) { return c->funcs->detect(c, force); }
orv::drm_encoder* encoder_with_enum(uint32_t e) {
  for (orv::drm_encoder* x : dce::Board::encoders())
    if (orv::to_zeduve_encoder(x)->encoder_enum == e) return x;
  return nullptr;
}

// The encoder helper a test puts on the DAC encoders: load detection
// answers what `load` says and counts its calls.
orv::drm_connector_status load = orv::connector_status_disconnected;
int load_calls = 0;
const orv::drm_encoder_helper_funcs fake_dac = {
    .detect = [](orv::drm_encoder*, orv::drm_connector*) {
      ++load_calls;
      return load;
    },
};

std::vector<std::pair<int, int>> probed_sizes(orv::drm_connector* c) {
  std::vector<std::pair<int, int>> out;
  orv::drm_display_mode* m;
  list_for_each_entry(m, &c->probed_modes, head) out.push_back({m->h_display, m->v_display});
  return out;
}
void clear_probed(orv::drm_connector* c) {
  orv::drm_display_mode *m, *t;
  list_for_each_entry_safe(m, t, &c->probed_modes, head) {
    orv::list_del(&m->head);
    orv::drm_mode_destroy(c->dev, m);
  }
}

}  // namespace

TEST(LegacyConnector, a_shared_ddc_line_goes_to_the_side_whose_kind_the_edid_names) {
  struct Case {
    bool digital;
    orv::drm_connector_status vga, hdmi;
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::drm_connector* hdmi = dce::Board::connector("HDMI-A-1");
    ASSERT_TRUE(vga && hdmi);
    for (const Case c : {Case{false, orv::connector_status_connected, orv::connector_status_disconnected},
                         Case{true, orv::connector_status_disconnected, orv::connector_status_connected}}) {
      board.monitor(0, dce::edid_of(c.digital));
      // The HDMI pin senses the monitor only when it is digital.
      board.gpu->set_hpd(1, c.digital);
      EXPECT_EQ(detect(vga, true), c.vga) << c.digital;
      EXPECT_EQ(detect(hdmi, true), c.hdmi) << c.digital;
      EXPECT_EQ(orv::to_zeduve_connector(hdmi)->edid != nullptr, c.digital);
      EXPECT_EQ(orv::to_zeduve_connector(vga)->edid != nullptr, !c.digital);
    }
    // The pin test looks only at non-VGA partners on the line: with the VGA
    // connector as the only partner, a low pin does not disconnect HDMI.
    board.gpu->set_hpd(1, false);
    EXPECT_EQ(detect(hdmi, true), orv::connector_status_connected);
  });
}

TEST(LegacyConnector, dvi_i_with_a_broken_edid_stays_connected_and_load_detection_picks_the_side) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    orv::drm_encoder* dac = encoder_with_enum(0x2116);
    ASSERT_TRUE(dvi && dac);
    orv::drm_encoder_helper_add(dac, &fake_dac);
    // The header reads right, the checksum does not.
    std::vector<uint8_t> bad = dce::edid_of(true);
    bad[127] ^= 0x55;
    board.monitor(1, bad);
    const size_t errors = board.lines_with("DVI-I-1: probed a monitor but no|invalid EDID").size();

    struct Case {
      orv::drm_connector_status load;
      bool use_digital;
    };
    for (const Case c : {Case{orv::connector_status_connected, false}, Case{orv::connector_status_disconnected, true}}) {
      load = c.load;
      load_calls = 0;
      EXPECT_EQ(detect(dvi, true), orv::connector_status_connected) << c.load;
      EXPECT_EQ(load_calls, 1);
      EXPECT_EQ(zc->use_digital, c.use_digital) << c.load;
      EXPECT_EQ(zc->edid, nullptr);
    }
    EXPECT_EQ(board.lines_with("DVI-I-1: probed a monitor but no|invalid EDID").size(), errors + 2);
    // Not forced: no load detection; the digital flag decides alone.
    load_calls = 0;
    EXPECT_EQ(detect(dvi, false), orv::connector_status_connected);
    EXPECT_EQ(load_calls, 0);
  });
}

TEST(LegacyConnector, vga_without_ddc_answer_polls_disconnected_unless_load_detection_found_it) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::drm_encoder* dac = encoder_with_enum(0x2115);
    ASSERT_TRUE(vga && dac);
    orv::drm_encoder_helper_add(dac, &fake_dac);
    load = orv::connector_status_connected;
    load_calls = 0;
    EXPECT_EQ(detect(vga, false), orv::connector_status_disconnected) << "a poll runs no load detection";
    EXPECT_EQ(load_calls, 0);
    vga->status = detect(vga, true);
    EXPECT_EQ(vga->status, orv::connector_status_connected);
    EXPECT_TRUE(orv::to_zeduve_connector(vga)->detected_by_load);
    EXPECT_EQ(detect(vga, false), orv::connector_status_connected) << "the poll repeats the load-detected status";
    // With "load detection" off, a forced detection finds nothing.
    orv::to_zeduve_connector(vga)->dac_load_detect = false;
    orv::to_zeduve_connector(vga)->detected_by_load = false;
    EXPECT_EQ(detect(vga, true), orv::connector_status_disconnected);
  });
}

namespace {
ssize_t dpcd_sink(orv::drm_dp_aux*, orv::drm_dp_aux_msg* msg) {
  // A sink answering every native read with DPCD revision 1.2, 2.7 GHz, 4 lanes.
  static const uint8_t caps[16] = {0x12, 0x0A, 0x84};
  msg->reply = 0;   // ACK
  if (msg->request & 1) {
    auto* b = static_cast<uint8_t*>(msg->buffer);
    for (size_t i = 0; i < msg->size; i++) b[i] = msg->address + i < 16 ? caps[msg->address + i] : 0;
  }
  return ssize_t(msg->size);
}
}  // namespace

TEST(LegacyConnector, a_small_edp_panel_is_connected_when_its_dpcd_reads) {
  dce::Board board(orv::CHIP_RAZOZO);
  board.run([&] {
    orv::drm_connector* edp = dce::Board::connector("eDP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(edp);
    ASSERT_TRUE(edp && zc->ddc_bus && zc->ddc_bus->has_aux);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode.h_display = 300;
    ze->native_mode.v_display = 200;
    EXPECT_EQ(detect(edp, true), orv::connector_status_disconnected) << "no DPCD, too small";
    zc->ddc_bus->aux.transfer = dpcd_sink;
    EXPECT_EQ(detect(edp, true), orv::connector_status_connected);
    EXPECT_EQ(zc->con_priv->dpcd[0], 0x12);
    EXPECT_EQ(zc->con_priv->dp_sink_type, 19);
    ze->native_mode.h_display = 1366;
    ze->native_mode.v_display = 768;
    zc->ddc_bus->aux.transfer = nullptr;
  });
}

TEST(LegacyConnector, a_1366x768_panel_lists_its_native_mode_and_seven_common_modes) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_TRUE(lvds && ze);
    ze->native_mode = {};
    ze->native_mode.clock = 85500;
    ze->native_mode.h_display = 1366;
    ze->native_mode.h_sync_start = 1436;
    ze->native_mode.h_sync_end = 1579;
    ze->native_mode.h_total = 1792;
    ze->native_mode.v_display = 768;
    ze->native_mode.v_sync_start = 771;
    ze->native_mode.v_sync_end = 774;
    ze->native_mode.v_total = 798;
    clear_probed(lvds);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(lvds->helper_private);
    EXPECT_EQ(helper->get_modes(lvds), 1);
    const std::vector<std::pair<int, int>> want = {{1366, 768}, {640, 480},  {720, 480},  {800, 600},
                                                   {848, 480},  {1024, 768}, {1152, 768}, {1280, 720}};
    EXPECT_EQ(probed_sizes(lvds), want);
    EXPECT_EQ(detect(lvds, false), orv::connector_status_connected);

    // Validation: at most the native size, exactly it while scaling is off.
    struct V {
      int w, h, rmx;
      int status;
    };
    for (const V v : {V{1366, 768, 1, orv::MODE_OK}, V{1024, 768, 1, orv::MODE_OK}, V{1400, 768, 1, orv::MODE_PANEL},
                      V{1024, 768, 0, orv::MODE_PANEL}, V{1366, 768, 0, orv::MODE_OK}, V{318, 240, 1, orv::MODE_PANEL}}) {
      ze->rmx_type = v.rmx;
      orv::drm_display_mode m = {};
      m.h_display = uint16_t(v.w);
      m.v_display = uint16_t(v.h);
      EXPECT_EQ(helper->mode_valid(lvds, &m), v.status) << v.w << "x" << v.h << " rmx " << v.rmx;
    }
    ze->rmx_type = 1;
    clear_probed(lvds);
  });
}

TEST(LegacyConnector, a_panel_without_ddc_takes_the_video_bios_edid) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    const std::vector<uint8_t> e = dce::edid_of(true);
    adev->mode_info.bios_hardcoded_edid = orv::kmemdup(e.data(), e.size(), orv::GFP_KERNEL);
    adev->mode_info.bios_hardcoded_edid_size = int(e.size());
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode = {};
    EXPECT_EQ(detect(lvds, false), orv::connector_status_connected) << "the BIOS EDID makes it present";
    ASSERT_NE(orv::to_zeduve_connector(lvds)->edid, nullptr);
    EXPECT_NE(lvds->edid_blob_ptr, nullptr);
    EXPECT_EQ(memcmp(orv::to_zeduve_connector(lvds)->edid, e.data(), e.size()), 0);
  });
}

// The video BIOS's panel EDID is outside input: it is taken only when its
// length holds every block that its extension count names, since the mode
// list and the HDMI test walk that many blocks.
TEST(LegacyConnector, a_video_bios_edid_shorter_than_its_blocks_is_not_taken) {
  const std::vector<uint8_t> two =
      sim::fixtures::join(dce::edid_of(true), {sim::fixtures::cta_block({sim::fixtures::cta_video_block({16})})});
  ASSERT_EQ(two.size(), 256u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"one block, no extension", dce::edid_of(true), true},
      {"two blocks, one extension", two, true},
      {"one block naming one extension", std::vector<uint8_t>(two.begin(), two.begin() + 128), false},
      {"part of a block", std::vector<uint8_t>(two.begin(), two.begin() + 100), false},
  };
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(lvds);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_TRUE(lvds && ze && !zc->ddc_bus);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(lvds->helper_private);
    void* const saved = adev->mode_info.bios_hardcoded_edid;
    const int saved_size = adev->mode_info.bios_hardcoded_edid_size;
    for (const Case& c : cases) {
      ze->native_mode = {};
      adev->mode_info.bios_hardcoded_edid = orv::kmemdup(c.bytes.data(), c.bytes.size(), orv::GFP_KERNEL);
      adev->mode_info.bios_hardcoded_edid_size = int(c.bytes.size());
      orv::kfree(zc->edid);
      zc->edid = nullptr;
      clear_probed(lvds);
      EXPECT_EQ(detect(lvds, false), c.taken ? orv::connector_status_connected : orv::connector_status_disconnected)
          << c.what;
      EXPECT_EQ(zc->edid != nullptr, c.taken) << c.what;
      EXPECT_EQ(helper->get_modes(lvds) > 0, c.taken) << c.what;
      orv::kfree(adev->mode_info.bios_hardcoded_edid);
    }
    orv::kfree(zc->edid);
    zc->edid = nullptr;
    clear_probed(lvds);
    adev->mode_info.bios_hardcoded_edid = saved;
    adev->mode_info.bios_hardcoded_edid_size = saved_size;
  });
}

// The boards' panel table: the panel's encoder takes its native timing
// from it, and on Vavuzi (LVDS, no DDC line) the table's EDID record is the
// panel's EDID, which makes the panel present and gives its preferred mode.
struct PanelRow {
  uint32_t chip;
  const char* connector;
};
class PanelTable : public ::testing::TestWithParam<PanelRow> {};

TEST_P(PanelTable, gives_the_native_mode_and_the_lvds_panel_its_edid) {
  const PanelRow& r = GetParam();
  const sim::fixtures::BoardPanel* panel = sim::fixtures::board_panel(r.chip);
  ASSERT_NE(panel, nullptr);
  const sim::fixtures::DetailedTiming& t = panel->timing;
  dce::Board board(r.chip);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_NE(ze->enc_priv, nullptr) << "the panel's record";
    const orv::drm_display_mode& m = ze->native_mode;
    EXPECT_EQ(m.clock, t.clock_khz);
    EXPECT_EQ(m.h_display, t.hactive);
    EXPECT_EQ(m.h_sync_start, t.hactive + t.hfront);
    EXPECT_EQ(m.h_sync_end, t.hactive + t.hfront + t.hsync);
    EXPECT_EQ(m.h_total, t.hactive + t.hblank);
    EXPECT_EQ(m.v_display, t.vactive);
    EXPECT_EQ(m.v_sync_start, t.vactive + t.vfront);
    EXPECT_EQ(m.v_sync_end, t.vactive + t.vfront + t.vsync);
    EXPECT_EQ(m.v_total, t.vactive + t.vblank);
    EXPECT_EQ(m.width_mm, t.width_mm);
    EXPECT_EQ(m.height_mm, t.height_mm);
    if (!panel->edid_record) {
      EXPECT_EQ(adev->mode_info.bios_hardcoded_edid, nullptr);
      return;
    }
    const std::vector<uint8_t> edid = sim::fixtures::board_panel_edid(*panel);
    ASSERT_EQ(adev->mode_info.bios_hardcoded_edid_size, int(edid.size()));
    EXPECT_EQ(memcmp(adev->mode_info.bios_hardcoded_edid, edid.data(), edid.size()), 0);
    orv::drm_connector* c = dce::Board::connector(r.connector);
    ASSERT_NE(c, nullptr);
    orv::drm_device* dev = dce::Board::dev();
    orv::mutex_lock(&dev->mode_config.mutex);
    const int n = c->funcs->fill_modes(c, 16384, 16384);
    orv::mutex_unlock(&dev->mode_config.mutex);
    EXPECT_GT(n, 0);
    EXPECT_EQ(c->status, orv::connector_status_connected);
    const orv::drm_display_mode* preferred = nullptr;
    const orv::drm_display_mode* mode;
    list_for_each_entry(mode, &c->modes, head) if (mode->type & orv::DRM_MODE_TYPE_PREFERRED) preferred = mode;
    ASSERT_NE(preferred, nullptr);
    EXPECT_EQ(preferred->h_display, t.hactive);
    EXPECT_EQ(preferred->v_display, t.vactive);
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, PanelTable,
                         ::testing::Values(PanelRow{orv::CHIP_VAVUZI, "LVDS-1"}),
                         [](const ::testing::TestParamInfo<PanelRow>&) { return std::string("vavuzi_lvds"); });

TEST(LegacyConnector, dvi_and_vga_clock_limits) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    const auto* dh = static_cast<const orv::drm_connector_helper_funcs*>(dvi->helper_private);
    const auto* vh = static_cast<const orv::drm_connector_helper_funcs*>(vga->helper_private);
    adev->clock.max_pixel_clock = 40000;   // 400 MHz
    struct Case {
      bool digital;
      uint16_t object_id;
      int clock;
      int status;
    };
    for (const Case c : {Case{true, 1, 165000, orv::MODE_OK}, Case{true, 1, 165001, orv::MODE_CLOCK_HIGH},
                         Case{true, 2, 330000, orv::MODE_OK}, Case{false, 1, 400000, orv::MODE_OK},
                         Case{false, 1, 400010, orv::MODE_CLOCK_HIGH}}) {
      zc->use_digital = c.digital;
      zc->connector_object_id = c.object_id;
      orv::drm_display_mode m = {};
      m.clock = c.clock;
      EXPECT_EQ(dh->mode_valid(dvi, &m), c.status) << c.digital << " " << c.object_id << " " << c.clock;
    }
    orv::drm_display_mode m = {};
    m.clock = 400010;
    EXPECT_EQ(vh->mode_valid(vga, &m), orv::MODE_CLOCK_HIGH);
    m.clock = 400009;
    EXPECT_EQ(vh->mode_valid(vga, &m), orv::MODE_OK);
  });
}

TEST(LegacyConnector, deep_colour_off_keeps_every_connector_at_8_bpc) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    for (orv::drm_connector* c : dce::Board::connectors()) {
      orv::zeduve_connector* zc = orv::to_zeduve_connector(c);
      zc->use_digital = true;
      c->display_info.bpc = 12;
      c->display_info.max_tmds_clock = 600000;
      zc->pixelclock_for_modeset = 148500;
      if (zc->con_priv) zc->con_priv->dp_sink_type = 19;
      EXPECT_EQ(orv::zeduve_connector_get_monitor_bpc(c), 8) << c->name;
      c->display_info.bpc = 6;
      EXPECT_EQ(orv::zeduve_connector_get_monitor_bpc(c), c->connector_type == orv::DRM_MODE_CONNECTOR_DisplayPort ? 6 : 8)
          << c->name;
    }
  });
}

TEST(LegacyConnector, scaling_full_needs_a_native_mode_and_off_is_always_taken) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::drm_property* scaling = dp->dev->mode_config.scaling_mode_property;
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x2120));
    ASSERT_TRUE(scaling && ze);
    ze->native_mode.clock = 0;
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_FULLSCREEN), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF) << "refused silently";
    ze->native_mode.clock = 148500;
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_ASPECT), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_ASPECT);
    ze->native_mode.clock = 0;
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_NONE), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF);
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, 7), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF) << "an unknown value means off";

    // The other properties reach the TMDS encoder and the connector.
    orv::zeduve_mode_info& mi = dce::Board::adev()->mode_info;
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.underscan_property, 2), 0);
    EXPECT_EQ(ze->underscan_type, 2);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.underscan_hborder_property, 40), 0);
    EXPECT_EQ(ze->underscan_hborder, 40u);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.dither_property, 1), 0);
    EXPECT_EQ(zc->dither, 1);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.load_detect_property, 5), 0);
    EXPECT_TRUE(zc->dac_load_detect);
  });
}

TEST(LegacyConnector, lcd_scaling_maps_unknown_values_to_full_without_a_native_check) {
  dce::Board board(orv::CHIP_RAZOZO);
  board.run([&] {
    orv::drm_connector* edp = dce::Board::connector("eDP-1");
    orv::drm_property* scaling = edp->dev->mode_config.scaling_mode_property;
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode.clock = 0;
    struct Case {
      uint64_t v;
      int rmx;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{9, 1}, Case{1, 1}}) {
      EXPECT_EQ(edp->funcs->set_property(edp, scaling, c.v), 0);
      EXPECT_EQ(ze->rmx_type, c.rmx) << c.v;
    }
  });
}

TEST(LegacyConnector, a_second_add_with_the_same_id_only_widens_devices) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    const size_t before = dce::Board::connectors().size();
    orv::zeduve_connector* dp = dce::Board::zc("DP-1");
    orv::zeduve_i2c_bus_rec bus = {};
    orv::zeduve_hpd hpd = {};
    hpd.hpd = 3;
    orv::zeduve_router router = {};
    orv::zeduve_connector_add(adev, dp->connector_id, 0x400, orv::DRM_MODE_CONNECTOR_HDMIA, &bus, 12, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().size(), before);
    EXPECT_EQ(dp->devices, 0x408u);
    EXPECT_EQ(dp->hpd.hpd, 0) << "nothing else changes";
    EXPECT_EQ(dp->base.connector_type, orv::DRM_MODE_CONNECTOR_DisplayPort);
    // Type 0 creates nothing.
    orv::zeduve_connector_add(adev, 0x31FF, 0x800, 0, &bus, 0, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().size(), before);
  });
}

}  // namespace dce_connector_test

namespace dce_connector_test {
namespace {

ssize_t dpcd_refused(orv::drm_dp_aux*, orv::drm_dp_aux_msg*) { return -5; }

std::vector<std::string> driver_properties(orv::drm_connector* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->base.properties->count; i++) {
    const std::string n = c->base.properties->properties[i]->name;
    if (n != "EDID" && n != "DPMS" && n != "link-status" && n != "non-desktop" && n != "TILE" && n != "PATH" &&
        n != "subconnector" && n != "CRTC_ID")
      out.push_back(n);
  }
  return out;
}

}  // namespace

// DisplayPort detection, forced so that the pin shortcut does not answer:
// a high pin connects and reads the DPCD only for a DisplayPort sink; a low
// pin leaves a DisplayPort sink to its DPCD and an adaptor to a DDC probe.
TEST(LegacyConnector, displayport_detection_by_pin_sink_type_and_dpcd) {
  struct Case {
    const char* what;
    bool pin;
    uint8_t sink;
    bool dpcd, monitor;
    orv::drm_connector_status status;
    bool dpcd_read;
  };
  const Case cases[] = {
      {"pin high, DisplayPort sink", true, 19, true, false, orv::connector_status_connected, true},
      {"pin high, adaptor", true, 3, true, false, orv::connector_status_connected, false},
      {"pin low, DisplayPort sink answering its DPCD", false, 19, true, false, orv::connector_status_connected, true},
      {"pin low, DisplayPort sink without DPCD", false, 19, false, true, orv::connector_status_disconnected, false},
      {"pin low, adaptor with a monitor on DDC", false, 3, false, true, orv::connector_status_connected, false},
      {"pin low, adaptor without a monitor", false, 3, true, false, orv::connector_status_disconnected, false},
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    ASSERT_TRUE(dp && zc->ddc_bus && zc->ddc_bus->has_aux && zc->con_priv);
    const auto saved = zc->ddc_bus->aux.transfer;
    for (const Case& c : cases) {
      board.gpu->set_hpd(2, c.pin);
      board.gpu->bios_display()->sink_type[2] = c.sink;
      board.monitor(2, c.monitor ? dce::edid_of(true) : std::vector<uint8_t>{});
      zc->ddc_bus->aux.transfer = c.dpcd ? dpcd_sink : dpcd_refused;
      memset(zc->con_priv->dpcd, 0, sizeof zc->con_priv->dpcd);
      EXPECT_EQ(detect(dp, true), c.status) << c.what;
      EXPECT_EQ(zc->con_priv->dp_sink_type, c.sink) << c.what;
      EXPECT_EQ(zc->con_priv->dpcd[0], c.dpcd_read ? 0x12 : 0) << c.what;
    }
    zc->ddc_bus->aux.transfer = saved;
    board.gpu->bios_display()->sink_type[2] = 19;
    board.gpu->set_hpd(2, false);
    board.monitor(2, {});
  });
}

// DisplayPort modes: a DisplayPort sink needs a link configuration that
// carries the clock, and the 5.4 GHz rate needs DP 1.2 (display clock and
// the encoder's HBR2 bit); an adaptor takes single-link TMDS clocks.
TEST(LegacyConnector, displayport_mode_validation_by_link_configuration) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x2120));
    ASSERT_TRUE(dp && zc->con_priv && ze);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(dp->helper_private);
    const uint8_t caps[3] = {0x12, 0x14, 0x84};   // DPCD 1.2, 5.4 GHz, 4 lanes
    memcpy(zc->con_priv->dpcd, caps, sizeof caps);
    const uint32_t saved_dispclk = adev->clock.default_dispclk, saved_caps = ze->caps;
    struct Case {
      uint8_t sink;
      int clock;
      bool dp12;
      int status;
    };
    for (const Case c : {Case{19, 148500, false, orv::MODE_OK}, Case{19, 600000, false, orv::MODE_CLOCK_HIGH},
                         Case{19, 600000, true, orv::MODE_OK}, Case{19, 800000, true, orv::MODE_CLOCK_HIGH},
                         Case{20, 148500, false, orv::MODE_OK}, Case{3, 165000, false, orv::MODE_OK},
                         Case{3, 165001, true, orv::MODE_CLOCK_HIGH}}) {
      zc->con_priv->dp_sink_type = c.sink;
      adev->clock.default_dispclk = c.dp12 ? 53900 : 53899;
      ze->caps = c.dp12 ? 1 : 0;
      orv::drm_display_mode m = {};
      m.clock = c.clock;
      EXPECT_EQ(helper->mode_valid(dp, &m), c.status) << int(c.sink) << " " << c.clock << " dp12 " << c.dp12;
    }
    adev->clock.default_dispclk = saved_dispclk;
    ze->caps = saved_caps;
  });
}

// Connectors behind a DisplayPort bridge encoder take the bridge's kind of
// their type: the DP or eDP tables, their own properties, interlace,
// doublescan, load detection and subpixel order.
TEST(LegacyConnector, connectors_behind_a_displayport_bridge_take_the_bridge_kind_of_their_type) {
  const std::vector<std::string> digital = {"underscan", "underscan hborder", "underscan vborder",
                                            "scaling mode", "dither", "audio"};
  std::vector<std::string> dvi_i = digital;
  dvi_i.push_back("load detection");
  struct Row {
    int type;
    uint32_t bridge;
    const orv::drm_connector_funcs* funcs;
    bool interlace, doublescan, load;
    uint32_t subpixel;
    std::vector<std::string> props;
  };
  const auto RGB = orv::SubPixelHorizontalRGB, NONE = orv::SubPixelNone;
  const Row rows[] = {
      {orv::DRM_MODE_CONNECTOR_eDP, 0x22, &orv::zeduve_connector_edp_funcs, false, false, false, RGB, {"scaling mode"}},
      {orv::DRM_MODE_CONNECTOR_LVDS, 0x23, &orv::zeduve_connector_edp_funcs, false, false, false, RGB,
       {"scaling mode"}},
      {orv::DRM_MODE_CONNECTOR_DVII, 0x22, &orv::zeduve_connector_dp_funcs, true, false, true, RGB, dvi_i},
      {orv::DRM_MODE_CONNECTOR_DVID, 0x23, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_HDMIA, 0x22, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_HDMIB, 0x23, &orv::zeduve_connector_dp_funcs, true, true, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_DisplayPort, 0x22, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_VGA, 0x23, &orv::zeduve_connector_dp_funcs, true, true, true, NONE,
       {"load detection", "scaling mode"}},
  };
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_encoder* bridge = orv::to_zeduve_encoder(dce::Board::encoders()[0]);
    const uint32_t saved_id = bridge->encoder_id, saved_devices = bridge->devices;
    bridge->devices |= 0x400;   // DFP4 sits behind the bridge
    uint32_t id = 0x3140;
    for (const Row& r : rows) {
      bridge->encoder_id = r.bridge;
      orv::zeduve_i2c_bus_rec bus = {};
      orv::zeduve_hpd hpd = {};
      hpd.hpd = 4;
      orv::zeduve_router router = {};
      orv::zeduve_connector_add(adev, id++, 0x400, r.type, &bus, 0, &hpd, &router);
      orv::drm_connector* c = dce::Board::connectors().back();
      orv::zeduve_connector* zc = orv::to_zeduve_connector(c);
      ASSERT_EQ(c->connector_type, r.type);
      SCOPED_TRACE(c->name);
      EXPECT_EQ(c->funcs, r.funcs);
      EXPECT_NE(zc->con_priv, nullptr);
      EXPECT_EQ(c->interlace_allowed, r.interlace);
      EXPECT_EQ(c->doublescan_allowed, r.doublescan);
      EXPECT_EQ(zc->dac_load_detect, r.load);
      EXPECT_EQ(uint32_t(c->display_info.subpixel_order), r.subpixel);
      EXPECT_EQ(driver_properties(c), r.props);
      EXPECT_EQ(zc->hpd.hpd, 4) << "the pin is kept";
    }
    // Without a bridge encoder on the device bits, the plain kind.
    bridge->encoder_id = saved_id;
    orv::zeduve_i2c_bus_rec bus = {};
    orv::zeduve_hpd hpd = {};
    orv::zeduve_router router = {};
    orv::zeduve_connector_add(adev, id++, 0x400, orv::DRM_MODE_CONNECTOR_VGA, &bus, 0, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().back()->funcs, &orv::zeduve_connector_vga_funcs);
    bridge->devices = saved_devices;
  });
}

}  // namespace dce_connector_test
