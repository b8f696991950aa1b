// The machine a model fuzz target drives: one GPU with 64 MB of VRAM, its
// board ROM, its GPU-information file and the firmware files a board of the
// matrix carries, made once per process.
#pragma once

#include <stdint.h>

#include <memory>

#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

namespace fuzzwork {

// `chip` names the GPU-information file ("zeda10", "zeda20").
// With `synthetic_bios` the board carries the model's synthetic video BIOS
// (the older families read their memory and clock information from it);
// otherwise a plain option ROM.
inline sim::Machine& model_board(uint16_t device_id, const char* chip, std::shared_ptr<sim::Gpu>* gpu,
                                 bool synthetic_bios = false) {
  sim::GpuConfig g;
  g.device_id = device_id;
  g.vram_bytes = 64u << 20;
  if (!synthetic_bios) g.rom = sim::fixtures::rom_image(0x1002, g.device_id, 8192);
  *gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.pci.push_back(*gpu);
  static sim::Machine m(c);
  m.write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  // The files the board's blocks read: the security processor's, the power
  // manager's, the copy engines' and the display's, as a matrix board has.
  sim::fixtures::install_board_files(m, **gpu);
  return m;
}

}  // namespace fuzzwork
