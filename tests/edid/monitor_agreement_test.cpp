// The driver's mode list of an EDID against the model's monitor with that
// EDID: every mode the driver lists for one of the built-in monitors (and
// for small EDIDs of each timing kind) is one the monitor shows when sent
// as the driver made it.  The monitor reads its EDID by the published
// timing lists and formulas, the driver by its own tables and integer
// steps, so a row of the driver's tables off by a line, or a mode inferred
// past the range limits, shows here; where the driver's formula steps give
// another timing than the published formula, the case names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_device.h"
#include "sim/display/monitor.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/edid.h"
#include "tests/edid/edid_device.h"
#include "tests/edid/edid_fixture.h"

using namespace orv;
namespace fx = sim::fixtures;

namespace {

struct Agreement : edidtest::EdidTest {
  drm_device dev{};
  drm_connector conn{};
  edidtest::edid_device device;

  void SetUp() override {
    start_runtime = true;
    on_board([this] {
      ASSERT_EQ(device.init(&dev), 0);
      ASSERT_EQ(edidtest::edid_device::add_connector(&dev, &conn, DRM_MODE_CONNECTOR_HDMIA), 0);
      mutex_lock(&dev.mode_config.mutex);
    });
  }
  void TearDown() override {
    on_board([this] { device.fini(&dev); });
  }
  // The driver's modes of the EDID, each as the wire carries it.
  std::vector<std::pair<std::string, sim::WireTiming>> listed(std::vector<uint8_t> e) {
    std::vector<std::pair<std::string, sim::WireTiming>> out;
    on_board([&] {
      drm_display_mode *m, *t;
      list_for_each_entry_safe(m, t, &conn.probed_modes, head) {
        list_del(&m->head);
        drm_mode_destroy(&dev, m);
      }
      drm_edid_add_modes(&conn, reinterpret_cast<edid*>(e.data()));
      list_for_each_entry(m, &conn.probed_modes, head) {
        sim::WireTiming w;
        w.h_active = m->h_display, w.h_front = m->h_sync_start - m->h_display;
        w.h_sync = m->h_sync_end - m->h_sync_start, w.h_total = m->h_total;
        w.v_active = m->v_display, w.v_front = m->v_sync_start - m->v_display;
        w.v_sync = m->v_sync_end - m->v_sync_start, w.v_total = m->v_total;
        w.h_negative = m->flags & DRM_MODE_FLAG_NHSYNC, w.v_negative = m->flags & DRM_MODE_FLAG_NVSYNC;
        w.interlaced = m->flags & DRM_MODE_FLAG_INTERLACE;
        w.clock_khz = uint32_t(m->clock);
        char name[64];
        std::snprintf(name, sizeof name, "%ux%u%s@%d %u kHz", w.h_active, w.v_active, w.interlaced ? "i" : "",
                      drm_mode_vrefresh(m), w.clock_khz);
        out.push_back({name, w});
      }
    });
    return out;
  }
};

// A range-limits descriptor of EDID 1.4: 48-75 Hz, 30-90 kHz, 200 MHz,
// with the CVT formula and reduced blanking, or the default GTF one.
fx::Bytes range_limits(bool cvt) {
  fx::Bytes d(18, 0);
  d[3] = 0xfd;
  d[5] = 48, d[6] = 75, d[7] = 30, d[8] = 90, d[9] = 20;
  if (cvt) d[10] = 0x04, d[11] = 0x11, d[14] = 0xf8, d[15] = 0x10, d[17] = 60;
  else d[10] = 0x00, d[11] = 0x0a, std::fill(d.begin() + 12, d.end(), 0x20);
  return d;
}

TEST_F(Agreement, every_listed_mode_of_a_monitor_is_one_it_shows) {
  struct Case {
    std::string name;
    std::vector<uint8_t> edid;
    // Listed modes the monitor refuses, by the driver's formula steps
    // ("1600x900@60 118250 kHz").
    std::vector<std::string> refused;
  };
  std::vector<Case> cases;
  for (sim::MonitorModel m : sim::monitor_models())
    if (m != sim::MonitorModel::NoEdid) cases.push_back({sim::monitor_model_name(m), sim::monitor_edid(m, true), {}});
  // Continuous-frequency EDIDs 1.4: CVT range modes with reduced blanking,
  // GTF ones; standard timings of every kind; CVT 3-byte codes.
  auto base = [](uint8_t features, std::vector<fx::Bytes> descriptors, std::vector<uint16_t> standard) {
    fx::BaseBlock b;
    b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
    b.features = features;
    b.range_limits = false;
    b.descriptors = std::move(descriptors);
    b.standard = std::move(standard);
    b.established[0] = 0xff, b.established[1] = 0xff, b.established[2] = 0x80;
    return fx::base_block(b);
  };
  cases.push_back({"CVT range limits", base(0x0f, {range_limits(true)}, {}), {}});
  cases.push_back({"GTF range limits", base(0x0f, {range_limits(false)}, {}), {}});
  cases.push_back({"standard timings",
                   base(0x0e, {range_limits(true)},
                        {fx::standard_timing(1280, 2, 75), fx::standard_timing(1440, 0, 60), fx::standard_timing(1600, 1, 75),
                         fx::standard_timing(1920, 0, 60), fx::standard_timing(1680, 0, 60), fx::standard_timing(1280, 3, 60)}),
                   {}});
  cases.push_back({"CVT codes",
                   base(0x0e, {fx::cvt3_descriptor({fx::cvt3_code(900, 1, 0x1e, 1), fx::cvt3_code(1200, 0, 0x1e, 0),
                                                    fx::cvt3_code(1050, 2, 0x1e, 1), fx::cvt3_code(768, 0, 0x1e, 0)})},
                        {}),
                   // The driver raises the sync start to the next multiple
                   // of 8 even when it is one, so where 8 % of the total
                   // truncates to whole cells its sync is a cell narrower
                   // than the formula's.
                   {"1600x900@60 118250 kHz: out of range: 1600x900 h sync start 1696 (offered 1688)",
                    "1680x1050@50 119500 kHz: out of range: 1680x1050 h sync start 1776 (offered 1768)",
                    "1024x768@50 52000 kHz: out of range: 1024x768 h sync start 1072 (offered 1064)"}});
  for (const Case& c : cases) {
    std::vector<std::string> refused;
    for (const auto& [name, w] : listed(c.edid)) {
      const std::string v = sim::monitor_verdict(c.edid, w);
      if (!v.empty()) refused.push_back(name + ": " + v);
    }
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

}  // namespace
