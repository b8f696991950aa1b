// The in-kernel client's probe: every connector reports connected with two
// modes, then the client picks modes and CRTCs.  The CRTC choice keeps the
// best result of each sub-search, keyed by the connector and the CRTCs the
// earlier connectors use, so a probe costs about connectors x 2^CRTCs x
// CRTCs steps, linear in the connectors (the exhaustive search it replaced
// grew with connectors^CRTCs: 78 times from 8 to 32 connectors on 2 CRTCs,
// 389 times on 3).  Reports microseconds per probe for 8, 16 and 32
// connectors and the growth against 8 connectors next to the quadratic
// bound, and times the choice alone by the kept results and by the
// exhaustive search (which must agree); ratio lines give each large probe
// against the 8-connector probe and the kept results against the
// exhaustive search, all of the same run.
#include <stdio.h>

#include <chrono>
#include <vector>

#include "drivers/gpu/drm/drm_client_pick.h"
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

struct timing {
  double probe_us;       // a whole probe
  double pick_ns;        // the CRTC choice alone
  double exhaustive_ns;  // the exhaustive search of the same choice
  bool same;             // both chose the same CRTCs with the same score
};

// Runs fn until 200 ms or 1000 runs have passed; nanoseconds per run, or -1
// when fn fails.
template <typename F>
double time_ns(F fn) {
  int ops = 0;
  const auto t0 = clock_type::now();
  double ns = 0;
  do {
    if (!fn()) return -1;
    ops++;
    ns = std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
  } while (ns < 200e6 && ops < 1000);
  return ns / ops;
}

bool measure(int nconn, int ncrtc, timing* t) {
  drm_device* dev = drm_dev_alloc(&kDriver, &parent);
  if (IS_ERR(dev) || drm_mode_config_init(dev)) return false;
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
      return false;
  }
  drm_client_dev client{};
  if (drm_client_init(dev, &client, "bench", nullptr)) return false;
  t->probe_us = time_ns([&] { return drm_client_modeset_probe(&client, 0, 0) == 0; }) / 1000;

  // The choice alone, on the modes the probe chose (each connector's
  // preferred mode, the first of its list), by the kept results and by the
  // exhaustive search.
  std::vector<drm_connector*> list(nconn);
  std::vector<drm_display_mode*> modes(nconn);
  std::vector<drm_crtc*> fast(nconn), full(nconn);
  for (int i = 0; i < nconn; i++) {
    list[i] = &connectors[i];
    modes[i] = list_first_entry(&connectors[i].modes, drm_display_mode, head);
  }
  int fast_score = 0, full_score = 0;
  t->pick_ns = time_ns([&] {
    fast_score = drm_client_pick_crtcs(&client, list.data(), nconn, fast.data(), modes.data(), 8192, 8192);
    return true;
  });
  t->exhaustive_ns = time_ns([&] {
    full_score =
        drm_client_pick_crtcs_exhaustive(&client, list.data(), nconn, full.data(), modes.data(), 0, 8192, 8192);
    return true;
  });
  t->same = fast_score == full_score && fast == full;
  drm_client_release(&client);
  drm_dev_put(dev);
  kfree(crtcs);
  kfree(planes);
  kfree(encoder);
  kfree(connectors);
  return t->probe_us > 0;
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
    printf("client probe and CRTC choice (all connectors connected): us per probe, and the choice\n"
           "alone by kept results and by the exhaustive search, us\n");
    printf("%6s %10s %12s %10s %10s %12s %14s\n", "CRTCs", "connectors", "probe us", "x of 8", "quadratic",
           "choice us", "exhaustive us");
    struct row {
      int ncrtc, n;
      timing t, base;
    };
    row rows[6];
    int nrows = 0;
    for (int ncrtc : {2, 3}) {
      timing base{};
      for (int n : {8, 16, 32}) {
        timing t{};
        if (!measure(n, ncrtc, &t)) {
          printf("client probe set-up failed (%d CRTCs, %d connectors)\n", ncrtc, n);
          status = 1;
          continue;
        }
        if (!t.same) {
          printf("the kept results and the exhaustive search chose differently (%d CRTCs, %d connectors)\n", ncrtc,
                 n);
          status = 1;
        }
        if (n == 8) base = t;
        printf("%6d %10d %12.1f %10.2f %10.0f %12.2f %14.1f\n", ncrtc, n, t.probe_us, t.probe_us / base.probe_us,
               (n / 8.0) * (n / 8.0), t.pick_ns / 1000, t.exhaustive_ns / 1000);
        rows[nrows++] = {ncrtc, n, t, base};
      }
    }
    // Each large case against the 8-connector case of its CRTC count: below
    // (connectors / 8)^2 the probe grows no faster than quadratically.  Then
    // the choice by kept results against the exhaustive search.
    for (int i = 0; i < nrows; i++) {
      const row& r = rows[i];
      if (r.n == 8) continue;
      printf("ratio client probe, %d CRTCs, %d vs 8 connectors (quadratic %d) | driver %.0f ns | host %.0f ns | %.2f\n",
             r.ncrtc, r.n, (r.n / 8) * (r.n / 8), r.t.probe_us * 1000, r.base.probe_us * 1000,
             r.t.probe_us / r.base.probe_us);
    }
    for (int i = 0; i < nrows; i++) {
      const row& r = rows[i];
      printf("ratio CRTC choice, %d CRTCs, %d connectors, kept results vs exhaustive | driver %.0f ns | host %.0f ns | "
             "%.4f\n",
             r.ncrtc, r.n, r.t.pick_ns, r.t.exhaustive_ns, r.t.pick_ns / r.t.exhaustive_ns);
    }
  });
  return status;
}
