// The DCE 6 display engines have no display microcontroller.  On every SI
// board the Display Core drives (each digital connector with the fixture
// monitor), the pool holds no DMCU and no ABM, no register of either block
// is read or written from power on to the end of the boot (the model has
// nothing at those registers), and the monitor shows the desktop exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace {

namespace fx = sim::fixtures;

std::vector<std::string> dce6_dc_boots() {
  std::vector<std::string> v;
  for (const fx::MatrixBoot& b : fx::matrix_boots())
    if (b.path == fx::BootPath::Dc && sim::family_of_chip(b.chip) == sim::GpuFamily::SI &&
        b.monitor == sim::MonitorModel::Fixture && b.mode.empty() && b.memory_type < 0 && b.kind != "VGA" &&
        b.kind != "-")
      v.push_back(fx::boot_name(b));
  return v;
}

// The dword offsets of the DMCU's and the ABM's registers as the pools name
// them (the BIOS scratch register the ABM keeps its level in is the BIOS's,
// not the block's).
std::vector<uint32_t> dmcu_and_abm_registers() {
  std::vector<uint32_t> v;
  auto add = [&v](const orv::u32* r, size_t n, orv::u32 skip) {
    for (size_t i = 0; i < n; ++i)
      if (r[i] && r[i] != skip) v.push_back(r[i]);
  };
  static_assert(sizeof(orv::dce_dmcu_registers) % sizeof(orv::u32) == 0);
  static_assert(sizeof(orv::dce_abm_registers) % sizeof(orv::u32) == 0);
  add(reinterpret_cast<const orv::u32*>(orv::dce_pool_dmcu_regs()), sizeof(orv::dce_dmcu_registers) / 4, 0);
  add(reinterpret_cast<const orv::u32*>(orv::dce_pool_abm_regs()), sizeof(orv::dce_abm_registers) / 4,
      orv::dce_pool_abm_regs()->BIOS_SCRATCH_2);
  return v;
}

class Dce6Dmcu : public ::testing::TestWithParam<std::string> {};

TEST_P(Dce6Dmcu, the_pool_has_no_dmcu_or_abm_and_nothing_touches_their_registers) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b));
  const std::vector<uint32_t> watched = dmcu_and_abm_registers();
  ASSERT_GT(watched.size(), 20u);
  std::vector<std::string> touched;
  fx::BootOptions options;
  options.submit = false;
  options.frame_rate = false;
  options.before_boot = [&](sim::Gpu& gpu) {
    for (uint32_t r : watched) {
      char name[32];
      std::snprintf(name, sizeof name, "0x%04x", r);
      gpu.regs().on_read(4 * r, [&touched, n = std::string(name)](uint32_t, uint32_t stored) {
        touched.push_back("read " + n);
        return stored;
      });
      gpu.regs().on_write(4 * r, [&touched, n = std::string(name)](uint32_t, uint32_t, uint32_t) {
        touched.push_back("write " + n);
      });
    }
  };
  bool pool = false, dmcu = true, abm = true;
  options.after_boot = [&](sim::Machine& machine, sim::Gpu&, fx::BootOutcome&) {
    machine.run_kernel([&] {
      orv::drm_device* dev = fx::bound_drm_device();
      orv::zeduve_device* adev = dev ? orv::drm_to_adev(dev) : nullptr;
      const orv::resource_pool* p = adev && adev->dm.dc ? adev->dm.dc->res_pool : nullptr;
      if (!p) return;
      pool = true;
      dmcu = p->dmcu != nullptr;
      abm = p->abm != nullptr;
    });
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_FALSE(o.hung) << o.board;
  EXPECT_TRUE(pool) << o.board;
  EXPECT_FALSE(dmcu);
  EXPECT_FALSE(abm);
  EXPECT_EQ(touched, std::vector<std::string>{});
  EXPECT_EQ(fx::display_verdict(o), "lit") << o.board;
}

INSTANTIATE_TEST_SUITE_P(Boards, Dce6Dmcu, ::testing::ValuesIn(dce6_dc_boots()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
