// The rig of the bandwidth model's clock-level updates: a device whose
// power-management table is a fake that reports the engine and memory
// levels a test sets (with or without latencies, or failing), and records
// the watermark clock ranges it is sent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "tests/dc/dc_machine.h"

namespace dcepoolbw {
namespace {

using orv::u32;

struct Fake {
  int latency_rc = 0;         // non-zero: the with-latency slot fails
  int memory_latency_rc = 0;  // non-zero: it fails for the memory clock only
  std::vector<u32> engine, memory;
  std::vector<orv::dm_pp_wm_sets_with_clock_ranges> ranges;
};
Fake* g = nullptr;

int f_pairs(void*, u32 type, void* out) {
  auto* p = static_cast<u32*>(out);
  const std::vector<u32>& v = type == orv::zeduve_pp_mem_clock ? g->memory : g->engine;
  p[0] = static_cast<u32>(v.size());
  for (size_t i = 0; i < v.size() && i < 16; ++i) {
    p[1 + 2 * i] = v[i];
    p[2 + 2 * i] = 10;
  }
  if (type == orv::zeduve_pp_mem_clock && g->memory_latency_rc) return g->memory_latency_rc;
  return g->latency_rc;
}
int f_levels(void*, u32 type, void* out) {
  auto* p = static_cast<u32*>(out);
  const std::vector<u32>& v = type == orv::zeduve_pp_mem_clock ? g->memory : g->engine;
  p[0] = static_cast<u32>(v.size());
  for (size_t i = 0; i < v.size() && i < 16; ++i) p[1 + i] = v[i];
  return 0;
}
int f_validation(void*, void* out) {
  auto* v = static_cast<orv::pk::phm_simple_clock_info*>(out);
  v->engine_max_clock = 1000000;  // no cut
  v->memory_max_clock = 1000000;
  return 0;
}
int f_wm(void*, void* r) {
  g->ranges.push_back(*static_cast<orv::dm_pp_wm_sets_with_clock_ranges*>(r));
  return 0;
}

class DcePoolBw : public dctest::DcMachineTest {
 protected:
  Fake fake;
  orv::zeduve_pm_funcs table{};
  orv::zeduve_device* adev = nullptr;
  orv::dc_context ctx{};
  orv::dc dc{};
  orv::bw_calcs_vbios vbios{};

  void SetUp() override {
    DcMachineTest::SetUp();
    g = &fake;
    table.get_clock_by_type_with_latency = f_pairs;
    table.get_clock_by_type = f_levels;
    table.get_display_mode_validation_clocks = f_validation;
    table.set_watermarks_for_clocks_ranges = f_wm;
    adev = new orv::zeduve_device{};
    adev->asic_type = orv::CHIP_DEDUZUV10;
    adev->pp_funcs = &table;
    adev->pp_handle = adev;
    orv::mutex_init(&adev->pm.lock, "&adev->pm.mutex");
    ctx.driver_context = adev;
    dc.ctx = &ctx;
    dc.bw_vbios = &vbios;
  }
  void TearDown() override {
    delete adev;
    g = nullptr;
  }
  static u32 mhz_khz(orv::bw_fixed v) {
    return static_cast<u32>((v.value * 1000 + (1 << 23)) >> 24);  // back to kHz
  }
};

}  // namespace
}  // namespace dcepoolbw
