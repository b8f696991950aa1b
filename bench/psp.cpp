// The security processor on a simulated Zeda 20: the virtual time of its
// hardware init (bootloader stages, ring, TMR and ten LOAD_IP_FW) beside a
// budget of 200 ms, and the host time of one command that never answers
// (20,000 polls of 60 us) beside the 1.2 s of virtual time it stands for.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/i2c.h"
#include "include/kernel/firmware.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/psp_model.h"
#include "sim/machine.h"

// The measured device is a private copy of the one the driver bound at boot. The copy is
// re-targeted to CHIP_ZEDA20, given ten firmware images and taken through software init, then
// through a timed psp_hw_init and one timed command that gets no answer. All driver calls run
// inside run_kernel; main reads the results through captured locals.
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
  std::vector<std::string> files;
  std::vector<orv::firmware> fws;
  // Capacity for all ten entries is set aside because pointers into both vectors are kept:
  // ucode[id].fw points at an element of fws, and that element's data points at the bytes of a
  // string in files. A reallocation during the loop would leave the earlier ones dangling. An
  // eleventh id needs a larger reserve.
  files.reserve(10);
  fws.reserve(10);
  bool unbound = false;
  machine.run_kernel([&] {
    using namespace orv;
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0 || i2c_init() != 0 || zeduve_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    pci_dev* pdev = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    if (!pdev || !pci_get_drvdata(pdev)) {
      // Only noted here; the message is printed after run_kernel returns, together with the tail
      // of the board's log.
      unbound = true;
      return;
    }
    auto* booted = drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(pdev)));
    auto* a = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
    // A byte copy is shallow: pointers in the copy still lead to objects of the booted device. The
    // lines below replace the register bases, the firmware table and the psp state, so the new
    // init does not start from the boot's values for these.
    memcpy(static_cast<void*>(a), booted, sizeof(*a));
    // Cleared first, so an entry that zeda20_reg_base_init does not fill is zero and not a base
    // left from the booted chip.
    memset(a->reg_offset, 0, sizeof(a->reg_offset));
    a->asic_type = CHIP_ZEDA20;
    zeda20_reg_base_init(a);
    a->firmware = {};
    a->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
    a->psp = {};
    const u32 ids[10] = {ZEDUVE_UCODE_ID_SDMA0, ZEDUVE_UCODE_ID_SDMA1, ZEDUVE_UCODE_ID_CP_CE, ZEDUVE_UCODE_ID_CP_PFP,
                         ZEDUVE_UCODE_ID_CP_ME, ZEDUVE_UCODE_ID_CP_MEC1, ZEDUVE_UCODE_ID_CP_MEC2,
                         ZEDUVE_UCODE_ID_RLC_G, ZEDUVE_UCODE_ID_SMC, ZEDUVE_UCODE_ID_VCN};
    for (u32 id : ids) {
      sim::fixtures::FwFile f;
      f.kind = sim::fixtures::FwKind::GFX;
      files.push_back(sim::fixtures::firmware_file(f));
      fws.push_back(firmware{u32(files.back().size()), reinterpret_cast<const u8*>(files.back().data()), nullptr});
      a->firmware.ucode[id].ucode_id = id;
      a->firmware.ucode[id].fw = &fws.back();
      // Each image adds 4096, so ten give 40960 by the time zeduve_ucode_create_bo runs.
      a->firmware.fw_size += 4096;
    }
    if (psp_early_init(a) || psp_sw_init(a) || zeduve_ucode_create_bo(a)) {
      bench::failed = true;
      printf("software init failed\n");
      return;
    }
    // The board's own boot started the SOS; this init runs every stage again.
    gpu->psp()->set_sos_running(false);
    gpu->psp()->clear_trace();
    const uint64_t v0 = machine.now_ns();
    const auto h0 = std::chrono::steady_clock::now();
    const int r = psp_hw_init(a);
    // The host time is fixed before printf, so formatting and output are not counted in it.
    const double host_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - h0).count();
    printf("psp hardware init (Zeda 20, %zu LOAD_IP_FW): %d, %.1f ms virtual (budget 200 ms), %.1f ms host\n",
           gpu->psp()->catalogue().size(), r, double(machine.now_ns() - v0) / 1e6, host_ms);

    // Set only after the hardware init, so that the init's own commands run without this fault.
    gpu->psp()->faults().silent_cmd = GFX_CMD_ID_AUTOLOAD_RLC;
    psp_cmd_buffer* cmd = psp_acquire_command(&a->psp);
    cmd->cmd_id = GFX_CMD_ID_AUTOLOAD_RLC;
    const uint64_t v1 = machine.now_ns();
    const auto h1 = std::chrono::steady_clock::now();
    const int t = psp_submit_command(&a->psp, nullptr, cmd, a->psp.fence_buf_mc_addr);
    const double host2 = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - h1).count();
    psp_release_command(&a->psp);
    printf("command that never answers: %d, %.0f ms virtual (stands for 1200 ms), %.1f ms host\n", t,
           double(machine.now_ns() - v1) / 1e6, host2);
    // Reached only when both measurements ran. A nonzero r or t is printed and does not change
    // this flag.
    bench::completed = true;
  });
  if (unbound) {
    bench::failed = true;
    printf("the driver bound no device; its start-up said:\n%s", bench::board_tail(machine.board()).c_str());
  }
  return bench::exit_code();
}
