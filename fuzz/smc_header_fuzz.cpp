// The SMC file of the SMU 11 and SMU 13 chips: a mutated "_smc.bin" goes
// through the file checks and, when they pass, through each generation's
// choice of the VezerIvir table (the video BIOS's for a version-1 file or a
// table id of 0, the file's embedded table or one of its version-2.1
// entries otherwise; SMU 13 takes only the 2.1 entries).  Every table the
// choice hands back must lie inside the file (or the BIOS).  Nothing may
// read outside the input.
//
// Input: byte 0 picks the table id asked for (0: none, else 1..255); the
// rest is the file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;

void run_input(const uint8_t* data, size_t size) {
  if (!size) return;
  // A copy of exactly the file's bytes, so a read past it is caught.
  const size_t n = size - 1;
  uint8_t* copy = static_cast<uint8_t*>(malloc(n ? n : 1));
  memcpy(copy, data + 1, n);
  firmware fw{u32(n), copy, nullptr};
  smu_context* smu = &adev->smu;
  smu->adev = adev;
  smu->smu_table.power_play_table = nullptr;
  smu->smu_table.power_play_table_size = 0;
  smu->smu_table.boot_values.pp_table_id = data[0];
  if (!smu_v11_0_check_smc_file(&fw)) {
    adev->pm.fw = &fw;
    for (auto setup : {smu_v11_0_setup_pptable, smu_v13_0_setup_pptable}) {
      smu->smu_table.power_play_table = nullptr;
      smu->smu_table.power_play_table_size = 0;
      if (setup(smu)) continue;
      const auto* t = static_cast<const uint8_t*>(smu->smu_table.power_play_table);
      const u32 len = smu->smu_table.power_play_table_size;
      const bool in_file = t >= copy && t <= copy + n && len <= size_t(copy + n - t);
      if (!in_file && t && adev->bios && !(t >= adev->bios && t + len <= adev->bios + adev->bios_size)) abort();
      volatile uint8_t sum = 0;
      for (u32 i = 0; in_file && i < len; i++) sum = uint8_t(sum + t[i]);
    }
    adev->pm.fw = nullptr;
  }
  smu->smu_table.power_play_table = nullptr;
  smu->smu_table.power_play_table_size = 0;
  free(copy);
}

void set_up() {
  adev = fuzzwork::start_driver();
  adev->asic_type = CHIP_ZIZA10;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu, true);
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
