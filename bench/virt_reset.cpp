// The AI guest mailbox's reset request against a host that never answers,
// on a simulated Zeda 20: its virtual time beside the bound of 11 attempts
// of the 6 s event wait (each behind the 500 ms acknowledge wait), and the
// host time it costs.
#include <stdio.h>
#include <string.h>

#include <chrono>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/sriov_host_model.h"
#include "sim/machine.h"

// Boots a simulated board through the driver's normal start-up, then times one guest reset request
// on a private copy of the booted device. The copy is given Zeda 20 register bases and the
// virtual-function flag, and a host model attached to the same GPU is silenced before the call.
// The exit code is 0 only if the call gives up as expected; a failed set-up or an unbound device
// leaves it at 1.
int main() {
  sim::GpuConfig gc;
  gc.device_id = 0x66A0;
  gc.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(gc);
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(machine, *gpu);
  int status = 1;
  // Set inside the kernel run and read after it: returning from the lambda ends only the run, so
  // main still has to choose which message to print.
  bool unbound = false;
  machine.run_kernel([&] {
    using namespace orv;
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0 || i2c_init() != 0 || zeduve_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    pci_dev* pdev = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    if (!pdev || !pci_get_drvdata(pdev)) {
      unbound = true;
      return;
    }
    auto* booted = drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(pdev)));
    auto* a = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
    // A flat copy: pointers inside it still lead to the booted device's objects, while the fields
    // overwritten below change in the copy alone.
    memcpy(static_cast<void*>(a), booted, sizeof(*a));
    memset(a->reg_offset, 0, sizeof(a->reg_offset));
    a->asic_type = CHIP_ZEDA20;
    // Has to run before the host model is attached, which takes its register base from the table
    // filled here.
    zeda20_reg_base_init(a);
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    sim::SriovHostModel& host =
        sim::SriovHostModel::attach(*gpu, sim::SriovHostModel::Gen::Ai, a->reg_offset[NBIO_HWIP][0][2]);
    host.silence();
    const zeduve_virt_ops* ops = xgpu_virt_ops_of_chip(a->asic_type);
    const uint64_t v0 = machine.now_ns();
    const auto h0 = std::chrono::steady_clock::now();
    const int r = ops->reset_gpu(a);
    const double host_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - h0).count();
    const double virt_s = double(machine.now_ns() - v0) / 1e9;
    // With 11 attempts, 6000 ms and 500 ms this gives 11 * 6500 / 1e3 = 71.5 s.
    const double bound_s = AI_RESET_ATTEMPTS * (AI_MAILBOX_EVENT_TIMEDOUT_MS + AI_MAILBOX_ACK_TIMEDOUT_MS) / 1e3;
    printf("AI reset_gpu against a silent host: %d after %zu attempts, %.2f s virtual (bound 11 x 6 s = 66 s; "
           "with the acknowledge waits %.1f s), %.1f ms host\n",
           r, host.messages().size(), virt_s, bound_s, host_ms);
    // Takes the device copy as its argument, so it has to come before the kfree.
    zeduve_mailbox_release(a);
    kfree(a);
    // Both must hold: the return code alone would not show that every attempt sent its one
    // message.
    status = r == -62 && host.messages().size() == size_t(AI_RESET_ATTEMPTS) ? 0 : 1;
  });
  if (unbound) printf("the driver bound no device; its start-up said:\n%s", bench::board_tail(machine.board()).c_str());
  else if (status) printf("reset_gpu did not give up as it should (want -62 after %d attempts)\n", int(orv::AI_RESET_ATTEMPTS));
  return status;
}
