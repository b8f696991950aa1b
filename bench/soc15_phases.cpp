// Register accesses of the SOC15 common block and NBIO per init phase
// (early init, hardware init, one gating change) on Zeda 10 and Zeda 20,
// beside the number of registers the phase's steps name: the lower bound.
// A read-modify-write costs two accesses and a PCIe-space register two more
// (its index), so the ratio of a sound phase stays small and steady; a loop
// that rereads or rewrites shows as a larger one.
#include <stdio.h>
#include <string.h>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

namespace {

struct Chip {
  const char* name;
  uint32_t type;
  void (*bases)(orv::zeduve_device*);
  const orv::zeduve_nbio_funcs* nbio;
  // Registers the steps name: hardware init (init registers, HDP remap,
  // doorbell aperture, self ring, two SDMA ranges) and a gating change
  // (NBIO gating and light sleep, DRM gating and light sleep, ROM gating).
  int hw_regs, cg_regs;
};

}  // namespace

int main() {
  sim::GpuConfig gc;
  gc.device_id = 0x687F;
  gc.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(gc);
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(machine, *gpu);
  machine.run_kernel([&] {
    if (orv::runtime_init(nullptr) != 0 || orv::drm_core_init() != 0 || orv::zeduve_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    auto* ddev = pdev ? static_cast<orv::drm_device*>(orv::pci_get_drvdata(pdev)) : nullptr;
    if (!ddev) {
      printf("no device came up\n");
      return;
    }
    orv::zeduve_device* booted = orv::drm_to_adev(ddev);
    const Chip chips[] = {
        {"ZEDA10", orv::CHIP_ZEDA10, orv::zeda10_reg_base_init, &orv::nbio_v6_1_funcs, 10, 5},
        {"ZEDA20", orv::CHIP_ZEDA20, orv::zeda20_reg_base_init, &orv::nbio_v7_4_funcs, 8, 4},
    };
    printf("%-8s %-12s %9s %9s %6s\n", "chip", "phase", "accesses", "registers", "ratio");
    for (const Chip& c : chips) {
      auto* a = static_cast<orv::zeduve_device*>(orv::kzalloc(sizeof(orv::zeduve_device), orv::GFP_KERNEL));
      memcpy(static_cast<void*>(a), booted, sizeof(*a));
      memset(a->reg_offset, 0, sizeof(a->reg_offset));
      a->asic_type = c.type;
      a->flags = c.type;
      c.bases(a);
      a->nbio.funcs = c.nbio;
      a->sdma.num_instances = 2;
      const orv::zeduve_ip_funcs* f = orv::soc15_common_ip_block.funcs;
      auto phase = [&](const char* what, int regs, auto fn) {
        const uint64_t before = gpu->register_accesses();
        fn();
        const uint64_t n = gpu->register_accesses() - before;
        printf("%-8s %-12s %9llu %9d %6.2f\n", c.name, what, static_cast<unsigned long long>(n), regs,
               regs ? double(n) / regs : 0.0);
      };
      phase("early init", 0, [&] { (void)f->early_init(a); });
      a->asic_funcs->init_doorbell_index(a);
      phase("hw init", c.hw_regs, [&] { (void)f->hw_init(a); });
      (void)f->set_clockgating_state(a, orv::DOV_CG_STATE_UNGATE);
      phase("gate", c.cg_regs, [&] { (void)f->set_clockgating_state(a, orv::DOV_CG_STATE_GATE); });
      phase("gate again", c.cg_regs, [&] { (void)f->set_clockgating_state(a, orv::DOV_CG_STATE_GATE); });
      orv::kfree(a);
    }
    bench::completed = true;
  });
  return bench::exit_code();
}
