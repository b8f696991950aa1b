// The eDP panels of the SOC15 APU boards as a user meets them: Daded
// (DCN 1.0, whose panel features run on the display microcontroller) and
// Vazezi (DCN 2.1, whose DMCUB runs them).  The desktop comes up lit and
// pixel-exact on the panel without a register wait timing out; with panel
// self refresh asked for ("zeduve.dcfeaturemask" PSR bit) the link's PSR is
// set up after the mode set and, once the screen stays still, made active
// in the microcontroller; and a brightness set on the display manager's
// backlight device reaches the microcontroller as its backlight level.
// Only the panel's connector offers the "abm level" property.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/backlight.h"
#include "include/kernel/pci.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "sim/gpu/display/dmub_model.h"
#include "tests/desktop/dcn_desktop.h"
#include "tests/desktop/flip_rig.h"

namespace apu_panel_test {
namespace {

using dcn_desktop::Row;

// A board's panel row: Vazezi (0x15E7) runs the panel features on its
// DMCUB; Daded runs them on the DMCU, whose firmware its later variant
// (PCI revision 8) loads.
struct PanelRow {
  uint16_t device;
  uint8_t revision;
  bool dmcub;
};
PanelRow panel_row(const Row& r) { return r.device == 0x15E7 ? PanelRow{r.device, 0, true} : PanelRow{r.device, 8, false}; }

using dcn_desktop::booted_adev;

// Whether the board's microcontroller holds PSR active.
bool psr_active(sim::Gpu& gpu, const PanelRow& p) {
  if (p.dmcub) return gpu.dmub() && gpu.dmub()->panel_features().psr_active;
  return gpu.dmcu() && gpu.dmcu()->iram(orv::regs::dce11_dmcu::IRAM_PSR_STATE) != 0;
}

class ApuPanels : public dcn_desktop::DcnDesktop {
 protected:
  void TearDown() override { orv::zeduve_dc_feature_mask = saved_mask_; }

  PanelRow boot_panel(bool psr) {
    const PanelRow p = panel_row(GetParam());
    orv::zeduve_dc_feature_mask = psr ? saved_mask_ | orv::DC_PSR_MASK : saved_mask_ & ~orv::DC_PSR_MASK;
    boot_row(GetParam(), nullptr, p.revision);
    return p;
  }

  // The display manager's backlight device of the panel, as a user sets
  // its brightness; false without one.
  bool set_brightness(int32_t level) {
    bool done = false;
    machine->run_kernel([&] {
      orv::zeduve_device* adev = booted_adev();
      orv::backlight_device* bd = adev ? adev->dm.backlight_dev[0] : nullptr;
      if (!bd || !bd->ops || !bd->ops->update_status) return;
      orv::mutex_lock(&bd->update_lock);
      bd->props.brightness = level;
      done = bd->ops->update_status(bd) == 0;
      orv::mutex_unlock(&bd->update_lock);
    });
    machine->run_for_ms(100);
    return done;
  }

  orv::u32 saved_mask_ = orv::zeduve_dc_feature_mask;
};


TEST_P(ApuPanels, desktop_is_lit_pixel_exact_on_the_panel_without_a_register_wait_timing_out) {
  const PanelRow p = boot_panel(false);
  ASSERT_EQ(monitor, "eDP-1");
  EXPECT_EQ(count("[drm] orv: desktop 1920x1080@60 on eDP-1"), 1u) << machine->board();
  expect_shows_kernel(1920, 1080);
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
  EXPECT_EQ(count("WARNING: at"), 0u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  // Without the feature asked for, PSR is never made active.
  EXPECT_FALSE(psr_active(*gpu, p));
}

TEST_P(ApuPanels, brightness_set_on_the_backlight_device_reaches_the_microcontroller) {
  const PanelRow p = boot_panel(false);
  ASSERT_TRUE(set_brightness(128)) << machine->board();
  if (p.dmcub) {
    const sim::DmubModel::PanelFeatures& f = gpu->dmub()->panel_features();
    ASSERT_GT(f.backlight_sets, 0u);
    const uint32_t half = f.backlight_pwm;
    EXPECT_GT(half, 0u);
    EXPECT_LT(half, 0x10000u);
    ASSERT_TRUE(set_brightness(255));
    EXPECT_GT(f.backlight_pwm, half);
  } else {
    const std::vector<sim::DceDmcuModel::Message>& m = gpu->dmcu()->messages();
    constexpr uint32_t kBacklightSet = 0x67;
    size_t sets = 0;
    for (const sim::DceDmcuModel::Message& x : m) sets += x.code() == kBacklightSet;
    EXPECT_GT(sets, 0u);
  }
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
}

// The "abm level" property is offered where the microcontroller can act on
// it: on the panel's connector, and on no other connector of the board.
TEST_P(ApuPanels, only_the_panels_connector_offers_the_abm_level_property) {
  boot_panel(false);
  int panels = 0, others = 0, offered_elsewhere = 0;
  bool panel_offers = true;
  machine->run_kernel([&] {
    orv::zeduve_device* adev = booted_adev();
    ASSERT_NE(adev, nullptr);
    orv::drm_property* abm = adev->mode_info.abm_level_property;
    ASSERT_NE(abm, nullptr);
    orv::drm_connector_list_iter iter;
    orv::drm_connector* c;
    orv::drm_connector_list_iter_begin(orv::adev_to_drm(adev), &iter);
    drm_for_each_connector_iter(c, &iter) {
      bool offered = false;
      for (int i = 0; i < c->base.properties->count; ++i) offered |= c->base.properties->properties[i] == abm;
      if (c->connector_type == orv::DRM_MODE_CONNECTOR_eDP) {
        ++panels;
        panel_offers &= offered;
      } else {
        ++others;
        offered_elsewhere += offered;
      }
    }
    orv::drm_connector_list_iter_end(&iter);
  });
  EXPECT_EQ(panels, 1);
  EXPECT_GT(others, 0);
  EXPECT_TRUE(panel_offers);
  EXPECT_EQ(offered_elsewhere, 0);
}

const Row kPanels[] = {
    {"daded2_panel", 0x15DD, "eDP-1"},
    {"vazezi_panel", 0x15E7, "eDP-1"},
};
// Panel self refresh, asked for with the "zeduve.dcfeaturemask" PSR bit: the
// panel's DPCD offers it, the display manager sets the link up after the
// desktop's mode set (the microcontroller takes the settings), a program's
// page flips count down the frames before entry, and once the flips stop
// and the vblanks are switched off the microcontroller holds PSR active.
class ApuPanelPsr : public flip_rig::FlipDesktop {
 protected:
  void TearDown() override {
    FlipDesktop::TearDown();
    orv::zeduve_dc_feature_mask = saved_mask_;
  }
  orv::u32 saved_mask_ = orv::zeduve_dc_feature_mask;
};

TEST_F(ApuPanelPsr, psr_is_set_up_after_the_mode_set_and_made_active_once_the_screen_stays_still) {
  for (const Row& r : {Row{"daded2_panel", 0x15DD, "eDP-1"}, Row{"vazezi_panel", 0x15E7, "eDP-1"}}) {
    SCOPED_TRACE(r.name);
    const PanelRow p = panel_row(r);
    if (file) machine->run_program([&] { drm_release_file(file); });
    file = nullptr;
    crtc = nullptr;
    machine.reset();
    orv::zeduve_dc_feature_mask = saved_mask_ | orv::DC_PSR_MASK;
    legacy_picture::BoardSpec b{r.device, false};
    b.dcn = true;
    b.monitor = r.connector;
    b.revision = p.revision;
    boot(b, "-m1024x768@60");
    ASSERT_EQ(lines_with("[drm] PSR support:1").size(), 1u) << machine->board();
    ASSERT_EQ(lines_with("[drm] orv: desktop 1024x768@60 on eDP-1").size(), 1u) << machine->board();
    // The settings reached the microcontroller with the mode set.
    if (p.dmcub) {
      const sim::DmubModel::PanelFeatures& f = gpu->dmub()->panel_features();
      EXPECT_EQ(f.psr_version, 0u);   // version 1
      EXPECT_TRUE(f.psr_settings);
      EXPECT_EQ(f.psr_aux, 2u);       // the panel's AUX channel
    } else {
      bool set = false;
      for (const sim::DceDmcuModel::Message& m : gpu->dmcu()->messages()) set |= m.code() == orv::regs::dce11_dmcu::PSR_SET;
      EXPECT_TRUE(set);
    }
    EXPECT_FALSE(psr_active(*gpu, p)) << "active before any still frame";
    machine->run_program([&] {
      make_second_framebuffer();
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(flip(uint64_t(i)), 0);
        for (int t = 0; t < 20 && read_events().empty(); ++t) orv::schedule_timeout_uninterruptible(1);
      }
    });
    machine->run_for_ms(8000);
    EXPECT_TRUE(psr_active(*gpu, p)) << machine->board();
    // The Display Core reads the same state back from the microcontroller.
    orv::u32 state = 0;
    bool read = false;
    machine->run_kernel([&] {
      orv::zeduve_device* adev = booted_adev();
      orv::dc* dc = adev ? adev->dm.dc : nullptr;
      for (orv::u32 i = 0; dc && i < dc->link_count; ++i)
        if (dc->links[i] && dc->links[i]->connector_signal == orv::SIGNAL_TYPE_EDP)
          read = orv::dc_link_get_psr_state(dc->links[i], &state);
    });
    EXPECT_TRUE(read);
    EXPECT_NE(state, 0u) << "the Display Core reads PSR inactive";
    // The microcontroller's firmware reports its first active state (raw
    // 0x10), state 1 in the Display Core's numbering.
    if (p.dmcub) EXPECT_EQ(state, 1u);
    EXPECT_TRUE(lines_with("REG_WAIT timeout").empty()) << machine->board();
  }
}

// The panel is the board's only difference with it fitted: the video BIOS
// lists one more path (the eDP link), and a monitor on the HDMI connector
// of the board without its panel shows the desktop.
TEST_F(ApuPanelPsr, the_panel_path_is_listed_only_on_the_board_with_the_panel) {
  for (uint16_t device : {uint16_t(0x15DD), uint16_t(0x15E7)}) {
    SCOPED_TRACE(device);
    int links[2] = {};
    for (int fitted = 0; fitted < 2; ++fitted) {
      machine.reset();
      legacy_picture::BoardSpec b{device, false};
      b.dcn = true;
      b.monitor = "HDMI-A-1";
      b.panel_fitted = fitted != 0;
      boot(b, nullptr);
      int edp = 0;
      machine->run_kernel([&] {
        orv::zeduve_device* adev = booted_adev();
        orv::dc* dc = adev ? adev->dm.dc : nullptr;
        for (orv::u32 i = 0; dc && i < dc->link_count; ++i) {
          ++links[fitted];
          edp += dc->links[i] && dc->links[i]->connector_signal == orv::SIGNAL_TYPE_EDP;
        }
      });
      EXPECT_EQ(edp, fitted);
      if (!fitted) EXPECT_EQ(lines_with("[drm] orv: desktop 1920x1080@60 on HDMI-A-1").size(), 1u) << machine->board();
    }
    EXPECT_EQ(links[1], links[0] + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, ApuPanels, ::testing::ValuesIn(kPanels), dcn_desktop::row_name);

}  // namespace
}  // namespace apu_panel_test
