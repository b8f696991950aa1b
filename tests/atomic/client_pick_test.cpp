// The client's CRTC choice with kept sub-results against the exhaustive
// search it replaces, on random devices: CRTC counts from one (where equal
// modes share the CRTC) to twelve, encoders reaching random CRTCs, connectors
// reaching random encoders, random status, command-line and preferred modes,
// and chosen modes drawn from a few resolutions (so equal modes recur) or
// none.  Both must pick the same CRTC for every connector and give the same
// score.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drivers/gpu/drm/drm_client_pick.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace client_pick_test {
namespace {

using namespace orv;

int no_dumb(drm_file*, drm_device*, struct drm_mode_create_dumb*) { return -ENOMEM; }
constexpr drm_driver kDriver = {.dumb_create = no_dumb, .name = "pick", .desc = "pick",
                                .date = "20261216", .driver_features = DRIVER_GEM | DRIVER_MODESET};
constexpr drm_crtc_funcs kCrtcFuncs = {.destroy = drm_crtc_cleanup};
constexpr drm_plane_funcs kPlaneFuncs = {.destroy = drm_plane_cleanup};
constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};
constexpr drm_connector_funcs kConnectorFuncs = {.destroy = drm_connector_cleanup};
constexpr u32 kFormats[] = {0x34325258};

struct resolution {
  int w, h;
};
constexpr resolution kResolutions[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};

// The sizes of the random devices of one group of trials.
struct device_shape {
  unsigned min_crtcs, max_crtcs, max_connectors;
};

// One random device and probe result; returns false when set-up failed.
bool compare_once(std::mt19937& rng, device* parent, const device_shape& shape, int* trials_with_choice) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const unsigned ncrtc = shape.min_crtcs + pick(shape.max_crtcs - shape.min_crtcs + 1), nenc = 1 + pick(3),
                 nconn = 1 + pick(shape.max_connectors);
  drm_device* dev = drm_dev_alloc(&kDriver, parent);
  if (IS_ERR(dev) || drm_mode_config_init(dev)) return false;
  dev->mode_config.max_width = dev->mode_config.max_height = 8192;
  std::vector<drm_crtc> crtcs(ncrtc);
  std::vector<drm_plane> planes(ncrtc);
  std::vector<drm_encoder> encoders(nenc);
  std::vector<drm_connector> connectors(nconn);
  for (auto& c : crtcs) memset(&c, 0, sizeof c);
  for (auto& p : planes) memset(&p, 0, sizeof p);
  for (auto& e : encoders) memset(&e, 0, sizeof e);
  for (auto& c : connectors) memset(&c, 0, sizeof c);
  for (unsigned i = 0; i < ncrtc; i++) {
    if (drm_universal_plane_init(dev, &planes[i], 1u << i, &kPlaneFuncs, kFormats, 1, nullptr,
                                 DRM_PLANE_TYPE_PRIMARY, nullptr) ||
        drm_crtc_init_with_planes(dev, &crtcs[i], &planes[i], nullptr, &kCrtcFuncs, nullptr))
      return false;
  }
  for (auto& e : encoders) {
    if (drm_encoder_init(dev, &e, &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr)) return false;
    e.possible_crtcs = static_cast<u32>(rng()) & ((1u << ncrtc) - 1);
  }
  const int width = pick(2) ? 8192 : 1300, height = pick(2) ? 8192 : 1100;
  std::vector<drm_display_mode*> chosen(nconn, nullptr);
  std::vector<drm_connector*> list(nconn);
  for (unsigned i = 0; i < nconn; i++) {
    drm_connector* c = &connectors[i];
    list[i] = c;
    if (drm_connector_init(dev, c, &kConnectorFuncs, DRM_MODE_CONNECTOR_DisplayPort)) return false;
    for (unsigned e = 0; e < nenc; e++)
      if (pick(2) && drm_connector_attach_encoder(c, &encoders[e])) return false;
    const drm_connector_status statuses[] = {connector_status_connected, connector_status_disconnected,
                                             connector_status_unknown};
    c->status = statuses[pick(3)];
    c->cmdline_mode.specified = pick(4) == 0;
    for (unsigned m = pick(3); m; m--) {
      const resolution& r = kResolutions[pick(3)];
      drm_display_mode* mode = drm_mode_find_dmt(dev, r.w, r.h, 60, false);
      if (!mode) return false;
      if (pick(2)) mode->type |= DRM_MODE_TYPE_PREFERRED;
      list_add_tail(&mode->head, &c->modes);
    }
    if (pick(4)) {
      const resolution& r = kResolutions[pick(3)];
      chosen[i] = drm_mode_find_dmt(dev, r.w, r.h, 60, false);
    }
  }
  drm_client_dev client{};
  if (drm_client_init(dev, &client, "pick", nullptr)) return false;

  std::vector<drm_crtc*> fast(nconn, nullptr), full(nconn, nullptr);
  const int fast_score = drm_client_pick_crtcs(&client, list.data(), nconn, fast.data(), chosen.data(), width, height);
  const int full_score =
      drm_client_pick_crtcs_exhaustive(&client, list.data(), nconn, full.data(), chosen.data(), 0, width, height);
  EXPECT_EQ(fast_score, full_score) << ncrtc << " CRTCs, " << nconn << " connectors";
  bool any = false;
  for (unsigned i = 0; i < nconn; i++) {
    EXPECT_EQ(fast[i], full[i]) << "connector " << i << " of " << nconn << ", " << ncrtc << " CRTCs";
    any |= full[i] != nullptr;
  }
  *trials_with_choice += any;

  drm_client_release(&client);
  for (drm_display_mode* m : chosen) drm_mode_destroy(dev, m);
  drm_mode_config_cleanup(dev);
  drm_dev_put(dev);
  return true;
}

// Up to four CRTCs the kept results sit in a table indexed by connector and
// CRTC subset; one CRTC (shared by equal modes), more than eight CRTCs, or a
// table beyond one small-object block use the hashed table, which grows as
// it fills.
TEST(ClientPick, kept_sub_results_choose_as_the_exhaustive_search_on_random_devices) {
  const struct {
    const char* what;
    device_shape shape;
    int trials, min_with_choice;
  } groups[] = {
      {"one to four CRTCs, indexed table", {1, 4, 7}, 300, 150},
      {"six to eight CRTCs, either table", {6, 8, 6}, 60, 30},
      {"nine to twelve CRTCs, hashed table", {9, 12, 4}, 40, 20},
  };
  orvtest::Machine machine;
  machine.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    ASSERT_EQ(drm_core_init(), 0);
    device parent;
    memset(&parent, 0, sizeof parent);
    device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    std::mt19937 rng(20261216);
    for (const auto& g : groups) {
      SCOPED_TRACE(g.what);
      int with_choice = 0;
      for (int trial = 0; trial < g.trials && !::testing::Test::HasFailure(); ++trial)
        ASSERT_TRUE(compare_once(rng, &parent, g.shape, &with_choice)) << "trial " << trial;
      // The draws must exercise the choice itself, not only dark connectors.
      EXPECT_GT(with_choice, g.min_with_choice);
    }
  });
}

}  // namespace
}  // namespace client_pick_test
