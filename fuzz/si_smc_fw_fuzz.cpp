// The SI SMC file: a mutated "zeduve/<chip>_smc.bin" goes through the header
// check and, when it passes, through the upload into the SMC's SRAM.  An
// image that does not fit the file or the SRAM limit must be refused before
// any word is written; an accepted one writes exactly its words, from its
// start address, below the limit.  Nothing may read outside the input.
//
// Input: the file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/kernel/firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;

void run_input(const uint8_t* data, size_t size) {
  // A copy of exactly the file's bytes, so a read past it is caught.
  uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(copy, data, size);
  firmware fw{u32(size), copy, nullptr};
  sim::SiSmcModel& smc = *gpu->si_smc();
  smc.clear_traces();
  if (!zeduve_ucode_validate(&fw)) {
    const firmware* saved = adev->pm.fw;
    adev->pm.fw = &fw;
    const int r = zeduve_si_load_smc_ucode(adev, SI_SMC_SRAM_END);
    adev->pm.fw = saved;
    const auto& writes = smc.sram_writes();
    if (r) {
      if (!writes.empty()) abort();
    } else {
      const auto* h = reinterpret_cast<const smc_firmware_header_v1_0*>(copy);
      if (writes.size() != h->header.ucode_size_bytes / 4) abort();
      for (size_t i = 0; i < writes.size(); ++i)
        if (writes[i].address != h->ucode_start_addr + 4 * i || writes[i].address + 4 > SI_SMC_SRAM_END) abort();
    }
  }
  free(copy);
}

void set_up() { adev = fuzzwork::start_driver(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x6798, "vezizu", &gpu, true);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
