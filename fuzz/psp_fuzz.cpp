// Security-processor firmware files, runtime databases and command answers,
// on the machine model: a booted ZEDA20 board whose PSP block was brought up
// once.  Each input is one of:
//   byte 0 % 4 = 0: a SOS file (the rest), read and parsed;
//              1: an ASD, TOC or TA file (byte 1 % 4: ASD, TOC, TA layout 1,
//                 TA layout 2), read and parsed;
//              2: a runtime database (the rest, at VRAM end - 1 MB), looked up;
//              3: a command (byte 1: id, bytes 2-5: fence bits to flip when
//                 byte 6 is odd, the rest: the response the model writes).
// Nothing may crash, read outside a file, or hang; an image the parsers
// accept lies inside its file and fits the 1 MB private buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/firmware.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/psp_model.h"
#include "fuzz/model_board.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;
const std::string kDir = "/orvaleos/drivers/gpu/firmware/zeduve/";

void check_image(const psp_fw_image& img, const firmware* fw) {
  if (!img.size_bytes) return;
  if (!fw || img.start_addr < fw->data || img.start_addr + img.size_bytes > fw->data + fw->size ||
      img.size_bytes > PSP_1_MEG) {
    fprintf(stderr, "an accepted image lies outside its file or the private buffer\n");
    abort();
  }
}

void set_up() {
  if (runtime_init("") || i2c_init() || drm_core_init() || drm_sched_fence_slab_init() || zeduve_init()) abort();
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  auto* booted = drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(p)));
  adev = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
  memcpy(static_cast<void*>(adev), booted, sizeof(*adev));
  memset(adev->reg_offset, 0, sizeof(adev->reg_offset));
  zeda20_reg_base_init(adev);
  adev->firmware = {};
  adev->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
  adev->psp = {};
  adev->gmc.reported_vram_size = gpu->vram_size();
  if (psp_early_init(adev) || psp_sw_init(adev) || psp_hw_init(adev)) abort();
}

void parse(const uint8_t* data, size_t size) {
  psp_context* psp = &adev->psp;
  const uint8_t kind = data[0] % 4;
  if (kind == 0) {
    psp_context saved = *psp;
    memset(&psp->sys, 0, sizeof(psp_fw_image) * 9);
    psp->sos_fw = nullptr;
    if (psp_read_sos_firmware(psp, "fz") == 0) {
      for (const psp_fw_image* i : {&psp->sys, &psp->sos, &psp->toc, &psp->kdb, &psp->spl, &psp->rl, &psp->soc_drv,
                                    &psp->intf_drv, &psp->dbg_drv})
        check_image(*i, psp->sos_fw);
      release_firmware(psp->sos_fw);
    }
    *psp = saved;
    return;
  }
  psp_context saved = *psp;
  psp->asd_fw = psp->toc_fw = psp->ta_fw = nullptr;
  psp->asd = psp->toc = psp->ta_xgmi = psp->ta_ras = psp->ta_rap = psp->ta_securedisplay = {};
  const firmware** slot = nullptr;
  switch (data[1] % 4) {
    case 0:
      if (psp_read_asd_firmware(psp, "fz") == 0) check_image(psp->asd, psp->asd_fw);
      slot = &psp->asd_fw;
      break;
    case 1:
      if (psp_read_toc_firmware(psp, "fz") == 0) check_image(psp->toc, psp->toc_fw);
      slot = &psp->toc_fw;
      break;
    default:
      if ((data[1] % 4 == 2 ? psp_read_ta_firmware_v1(psp, "fz", "v11.0", false) : psp_read_ta_firmware(psp, "fz")) == 0)
        for (const psp_fw_image* i : {&psp->asd, &psp->ta_xgmi, &psp->ta_ras, &psp->ta_rap, &psp->ta_securedisplay})
          check_image(*i, psp->ta_fw);
      slot = &psp->ta_fw;
      break;
  }
  release_firmware(*slot);
  *psp = saved;
  (void)size;
}

void command(const uint8_t* data, size_t size) {
  psp_context* psp = &adev->psp;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = data[1];
  for (size_t i = 7; i < size && i < 7 + 40; i += 4) psp_cmd_word(cmd, 7 + u32(i - 7) / 4) = data[i];
  zeduve_firmware_info u = {};
  u.ucode_id = data[2] % ZEDUVE_UCODE_ID_MAXIMUM;
  (void)psp_submit_command(psp, (data[3] & 1) ? &u : nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x66A0, "zeda20", &gpu, true);   // ZEDA20
  machine->run_kernel(set_up);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  sim::PspModel& model = *gpu->psp();
  const uint8_t mode = data[0] % 4;
  if (mode == 0) machine->write_file(kDir + "fz_sos.bin", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  if (mode == 1) {
    static const char* kinds[] = {"asd", "toc", "ta", "ta"};
    machine->write_file(kDir + "fz_" + kinds[data[1] % 4] + ".bin",
                        std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  }
  if (mode == 2) {
    const uint64_t base = gpu->vram_size() - (1u << 20);
    gpu->vram_file().write(base, data + 1, size - 1 < 1024 ? size - 1 : 1024);
    machine->run_kernel([] {
      psp_runtime_boot_cfg_entry e;
      (void)psp_runtime_db_find_entry(adev, PSP_RUNTIME_ENTRY_TYPE_BOOT_CONFIG, &e);
    });
    return 0;
  }
  if (mode == 3) {
    if (size < 7) return 0;
    model.faults().response.assign(data + 7, data + (size < 7 + 96 ? size : 7 + 96));
    // A fence that never matches costs the full poll budget; keep it rare.
    uint32_t x = 0;
    memcpy(&x, data + 2, 4);
    model.faults().fence_xor = (data[6] & 1) && data[1] == 0x55 ? x : 0;
    machine->run_kernel([&] { command(data, size); });
    model.faults().response.clear();
    model.faults().fence_xor = 0;
    return 0;
  }
  machine->run_kernel([&] { parse(data, size); });
  return 0;
}
