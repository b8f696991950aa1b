// A panel's desktop below its native mode, scaled by each scaling mode a
// user sets through the connector's "scaling mode" property (the DRM
// core's property set, as a program would make it), on every panel board
// and each display path it has.  The picture is held to the framebuffer
// scaled as the mode says, computed from the framebuffer alone
// (sim/fixtures/scaled_picture.h, one level of tolerance per channel for
// the scanout's filter rounding): the legacy path stretches it ("Full"),
// keeps its aspect ("Full aspect"), centres it 1:1 ("Center") or shows it
// 1:1 in the corner ("None", no scaler); the Display Core's "None" keeps
// the aspect, centred.  The rows at each path's default scaling are the
// board matrix's own ("_1024x768", "_800x600").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_property.h"
#include "include/kernel/pci.h"
#include "include/uapi/drm_mode.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/scaled_picture.h"
#include "sim/machine.h"

namespace panel_scaling_test {
namespace {

namespace fx = sim::fixtures;

// Sets the panel connector's "scaling mode" through the property ioctl's
// own path; the answer lands in *result.
void set_panel_scaling(sim::Machine& machine, uint64_t value, int* result) {
  machine.run_kernel([&] {
    orv::drm_device* dev = fx::bound_drm_device();
    if (!dev || !dev->mode_config.scaling_mode_property) return;
    orv::drm_connector* panel = nullptr;
    orv::drm_connector_list_iter it;
    orv::drm_connector_list_iter_begin(dev, &it);
    orv::drm_connector* c;
    drm_for_each_connector_iter(c, &it) {
      if (!panel && (c->connector_type == orv::DRM_MODE_CONNECTOR_eDP || c->connector_type == orv::DRM_MODE_CONNECTOR_LVDS))
        panel = c;
    }
    orv::drm_connector_list_iter_end(&it);
    if (!panel) return;
    orv::drm_mode_obj_set_property arg{};
    arg.value = value;
    arg.prop_id = dev->mode_config.scaling_mode_property->base.id;
    arg.obj_id = panel->base.id;
    arg.obj_type = orv::DRM_MODE_OBJECT_CONNECTOR;
    *result = orv::drm_mode_obj_set_property_ioctl(dev, &arg, nullptr);
  });
}

// What each property value shows on a path.
fx::PanelScaling shown(fx::BootPath path, int value) {
  switch (value) {
    case orv::DRM_MODE_SCALE_FULLSCREEN: return fx::PanelScaling::Full;
    case orv::DRM_MODE_SCALE_CENTER: return fx::PanelScaling::Center;
    case orv::DRM_MODE_SCALE_ASPECT: return fx::PanelScaling::Aspect;
    default: return path == fx::BootPath::Legacy ? fx::PanelScaling::None : fx::PanelScaling::Aspect;
  }
}

// The path's default: legacy panels start at full screen, the Display
// Core's connectors at "None".
int default_value(fx::BootPath path) {
  return path == fx::BootPath::Legacy ? orv::DRM_MODE_SCALE_FULLSCREEN : orv::DRM_MODE_SCALE_NONE;
}

TEST(PanelScaling, every_other_scaling_mode_set_through_the_property_shows_the_framebuffer_scaled_so) {
  size_t boots = 0;
  for (const fx::MatrixBoot& b : fx::matrix_boots()) {
    if (b.mode.empty()) continue;
    for (int value = orv::DRM_MODE_SCALE_NONE; value <= orv::DRM_MODE_SCALE_ASPECT; ++value) {
      if (value == default_value(b.path)) continue;
      const std::string what = fx::boot_name(b) + " with scaling mode " + std::to_string(value);
      int set = 1;
      fx::BootOptions opt;
      opt.submit = false;
      opt.after_entry = [&](sim::Machine& m) { set_panel_scaling(m, uint64_t(value), &set); };
      opt.scaling = shown(b.path, value);
      const fx::BootOutcome o = fx::boot_board(b, opt);
      ++boots;
      EXPECT_EQ(set, 0) << what;
      EXPECT_TRUE(o.lit()) << what << ": " << o.dark;
      EXPECT_TRUE(o.picture_scaled) << what;
      // No error line beyond a healthy boot's (a panel that stays dark
      // after the mode set's power-up times out its hot-plug wait).
      EXPECT_EQ(o.errors, std::vector<std::string>{}) << what;
    }
  }
  // Nine panel paths at two modes, three other values each.
  EXPECT_EQ(boots, 54u);
}

// The judgement itself: a picture shown 1:1 where it should be scaled,
// scaled by the wrong ratio or off its place fails; the reference passes,
// exact and with a blend between the pixels around each sample.
TEST(PanelScaling, the_reference_refuses_an_unscaled_a_misscaled_and_a_misplaced_picture) {
  const uint32_t fw = 8, fh = 6, pw = 16, ph = 9;
  std::vector<uint32_t> fb(fw * fh);
  for (uint32_t y = 0; y < fh; ++y)
    for (uint32_t x = 0; x < fw; ++x) fb[y * fw + x] = (x * 30) << 16 | (y * 40) << 8 | ((x + y) & 1) * 0xFF;
  auto picture = [&](auto sample) {
    sim::ScanoutPicture p;
    p.width = pw;
    p.height = ph;
    p.pixels.assign(pw * ph, 0);
    for (uint32_t y = 0; y < ph; ++y)
      for (uint32_t x = 0; x < pw; ++x) p.pixels[y * pw + x] = sample(x, y);
    return p;
  };
  const fx::ScaledRect full = fx::scaled_rect(fw, fh, pw, ph, fx::PanelScaling::Full);
  const fx::ScaledRect aspect = fx::scaled_rect(fw, fh, pw, ph, fx::PanelScaling::Aspect);
  EXPECT_EQ(aspect.width, 12u);
  EXPECT_EQ(aspect.x, 2u);
  // Nearest sample, fully scaled: passes.
  auto nearest = [&](const fx::ScaledRect& r, uint32_t x, uint32_t y) -> uint32_t {
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) return 0;
    return fb[((y - r.y) * 2 + 1) * fh / (2 * r.height) * fw + ((x - r.x) * 2 + 1) * fw / (2 * r.width)];
  };
  EXPECT_EQ(fx::scaled_mismatches(picture([&](uint32_t x, uint32_t y) { return nearest(full, x, y); }), fb, fw, fh,
                                  full, 1),
            0u);
  EXPECT_EQ(fx::scaled_mismatches(picture([&](uint32_t x, uint32_t y) { return nearest(aspect, x, y); }), fb, fw, fh,
                                  aspect, 1),
            0u);
  // Unscaled in the corner: fails the full-screen reference (and passes
  // the "None" one).
  const auto corner = picture([&](uint32_t x, uint32_t y) { return x < fw && y < fh ? fb[y * fw + x] : 0u; });
  EXPECT_GT(fx::scaled_mismatches(corner, fb, fw, fh, full, 1), 0u);
  EXPECT_EQ(fx::scaled_mismatches(corner, fb, fw, fh, fx::scaled_rect(fw, fh, pw, ph, fx::PanelScaling::None), 1), 0u);
  // The aspect picture against full screen, and full screen against aspect.
  EXPECT_GT(fx::scaled_mismatches(picture([&](uint32_t x, uint32_t y) { return nearest(aspect, x, y); }), fb, fw, fh,
                                  full, 1),
            0u);
  EXPECT_GT(fx::scaled_mismatches(picture([&](uint32_t x, uint32_t y) { return nearest(full, x, y); }), fb, fw, fh,
                                  aspect, 1),
            0u);
}

// A desktop a user asks for below the monitor's mode (-m1280x1024 on a
// 1920x1080 monitor) is shown at its aspect, centred.  On DCN the Display
// Core splits the plane over two pipes: each fetches a viewport wider than
// its half for the filter's taps and starts its phase inside it, so only
// the scaler's ratio and initial phase say which pixel each column shows.
TEST(PanelScaling, a_user_mode_below_the_monitors_is_shown_at_its_aspect_across_a_split_plane) {
  for (const char* name : {"ZIZA10_7310_dc_HDMI", "ROROZE_ZARUZOR_73A0_dc_HDMI"}) {
    fx::MatrixBoot b;
    ASSERT_TRUE(fx::find_boot(name, &b)) << name;
    fx::BootOptions opt;
    opt.submit = false;
    opt.cmdline = "-m1280x1024@60";
    const fx::BootOutcome o = fx::boot_board(b, opt);
    EXPECT_EQ(o.desktop.rfind("1280x1024@60 ", 0), 0u) << name << ": " << o.desktop;
    EXPECT_TRUE(o.lit()) << name << ": " << o.dark;
    EXPECT_TRUE(o.picture_scaled) << name;
  }
}

}  // namespace
}  // namespace panel_scaling_test
