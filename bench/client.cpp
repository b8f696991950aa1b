// The in-kernel client's probe: every connector reports connected with two
// modes, then the client picks modes and CRTCs.  The CRTC choice keeps the
// best result of each sub-search, keyed by the connector and the CRTCs the
// earlier connectors use, so a probe costs about connectors x 2^CRTCs x
// CRTCs steps, linear in the connectors (the exhaustive search it replaced
// grew with connectors^CRTCs: 78 times from 8 to 32 connectors on 2 CRTCs,
// 389 times on 3).  Reports microseconds per probe for 8, 16 and 32 connectors,
// the growth against 8 connectors next to the quadratic bound, and ratio
// lines of each large case against the 8-connector case of the same run.
#include <stdio.h>

#include <chrono>

#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"

namespace {

using namespace orv;
using clock_type = std::chrono::steady_clock;

int dumb_create(drm_file*, drm_device*, struct drm_mode_create_dumb*) { return -ENOMEM; }
constexpr drm_driver kDriver = {.dumb_create = dumb_create, .name = "clientbench", .desc = "bench",
                                .date = "20261215", .driver_features = DRIVER_GEM | DRIVER_MODESET};
constexpr drm_crtc_funcs kCrtcFuncs = {.destroy = drm_crtc_cleanup};
constexpr drm_plane_funcs kPlaneFuncs = {.destroy = drm_plane_cleanup};
constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};
int fill_modes(drm_connector* connector, u32, u32) {
  connector->status = connector_status_connected;
  if (!list_empty(&connector->modes)) return 2;
  drm_display_mode* a = drm_mode_find_dmt(connector->dev, 1920, 1080, 60, false);
  drm_display_mode* b = drm_mode_find_dmt(connector->dev, 1024, 768, 60, false);
  a->type |= DRM_MODE_TYPE_PREFERRED;
  list_add_tail(&a->head, &connector->modes);
  list_add_tail(&b->head, &connector->modes);
  return 2;
}
constexpr drm_connector_funcs kConnectorFuncs = {.fill_modes = fill_modes, .destroy = drm_connector_cleanup};
constexpr u32 kFormats[] = {0x34325258};

device parent;

double probe_us(int nconn, int ncrtc) {
  drm_device* dev = drm_dev_alloc(&kDriver, &parent);
  if (IS_ERR(dev) || drm_mode_config_init(dev)) return -1;
  dev->mode_config.max_width = dev->mode_config.max_height = 8192;
  auto* crtcs = static_cast<drm_crtc*>(kzalloc(sizeof(drm_crtc) * ncrtc, GFP_KERNEL));
  auto* planes = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane) * ncrtc, GFP_KERNEL));
  auto* encoder = static_cast<drm_encoder*>(kzalloc(sizeof(drm_encoder), GFP_KERNEL));
  auto* connectors = static_cast<drm_connector*>(kzalloc(sizeof(drm_connector) * nconn, GFP_KERNEL));
  for (int i = 0; i < ncrtc; i++) {
    (void)drm_universal_plane_init(dev, &planes[i], 1u << i, &kPlaneFuncs, kFormats, 1, nullptr,
                                   DRM_PLANE_TYPE_PRIMARY, nullptr);
    (void)drm_crtc_init_with_planes(dev, &crtcs[i], &planes[i], nullptr, &kCrtcFuncs, nullptr);
  }
  (void)drm_encoder_init(dev, encoder, &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr);
  encoder->possible_crtcs = (1u << ncrtc) - 1;
  for (int i = 0; i < nconn; i++) {
    if (drm_connector_init(dev, &connectors[i], &kConnectorFuncs, DRM_MODE_CONNECTOR_DisplayPort) ||
        drm_connector_attach_encoder(&connectors[i], encoder))
      return -1;
  }
  drm_client_dev client{};
  if (drm_client_init(dev, &client, "bench", nullptr)) return -1;
  int ops = 0;
  const auto t0 = clock_type::now();
  double us = 0;
  do {
    if (drm_client_modeset_probe(&client, 0, 0)) return -1;
    ops++;
    us = std::chrono::duration<double, std::micro>(clock_type::now() - t0).count();
  } while (us < 200'000 && ops < 1000);
  drm_client_release(&client);
  drm_dev_put(dev);
  kfree(crtcs);
  kfree(planes);
  kfree(encoder);
  kfree(connectors);
  return us / ops;
}

}  // namespace

int main() {
  int status = 0;
  sim::Machine machine;
  machine.run_program([&] {
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0) {
      printf("runtime set-up failed\n");
      status = 1;
      return;
    }
    device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    printf("client probe and CRTC choice, us per probe (all connectors connected)\n");
    printf("%6s %10s %12s %10s %12s\n", "CRTCs", "connectors", "us", "x of 8", "quadratic");
    struct row {
      int ncrtc, n;
      double us, base_us;
    };
    row rows[6];
    int nrows = 0;
    bool failed = false;
    for (int ncrtc : {2, 3}) {
      double base = 0;
      for (int n : {8, 16, 32}) {
        const double us = probe_us(n, ncrtc);
        if (us < 0) failed = true;
        if (n == 8) base = us;
        printf("%6d %10d %12.1f %10.2f %12.0f\n", ncrtc, n, us, us / base, (n / 8.0) * (n / 8.0));
        rows[nrows++] = {ncrtc, n, us, base};
      }
    }
    // Each large case against the 8-connector case of its CRTC count: below
    // (connectors / 8)^2 the probe grows no faster than quadratically.
    for (int i = 0; i < nrows; i++) {
      if (rows[i].n == 8) continue;
      printf("ratio client probe, %d CRTCs, %d vs 8 connectors (quadratic %d) | driver %.0f ns | host %.0f ns | %.2f\n",
             rows[i].ncrtc, rows[i].n, (rows[i].n / 8) * (rows[i].n / 8),
             rows[i].us * 1000, rows[i].base_us * 1000,
             rows[i].us / rows[i].base_us);
    }
    if (failed) {
      printf("client probe set-up failed\n");
      status = 1;
    }
  });
  return status;
}
