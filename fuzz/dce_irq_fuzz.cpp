// Random interrupt vectors (client, source id, data) handed to the DCE 8
// block's three process operations on a Zuvadiv board booted once per
// process (the dce6_irq target builds this file for the DCE 6 block's on a
// Vezizu board, the dce_irq_vi target for the DCE 10/11 blocks' on a
// Deduzuv 11 board with the display core refused), with random display interrupt status, flip status and hot-plug
// status before each vector.  Every vector returns 0, except a flip vector
// for a CRTC the chip does not have (-22); no flip is ever completed
// without having been submitted.
//
// Input: up to 64 records of 8 bytes:
//   0     which operation: 0 vblank/vline, 1 page flip, 2 hot plug (mod 3)
//   1     client id
//   2     source id
//   3-6   first source-data word (little-endian)
//   7     bits 0-1: the CRTC's flip state (0 none, 1 pending); bits 2-7:
//         display interrupt status bits (vblank, vline, hot plug, flip occurred)
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/workqueue.h"
#include "fuzz/model_device.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

// The board, the generation's register names and process operations, and
// whether the display core is refused (so that the legacy block runs).
#ifndef DCE_IRQ_DEVICE_ID
#define DCE_IRQ_DEVICE_ID 0x6649
#endif
#ifndef DCE_IRQ_REGS
#define DCE_IRQ_REGS dce8
#endif
#ifndef DCE_IRQ_OP
#define DCE_IRQ_OP(name) orv::dce_v8_0_##name
#endif
#ifndef DCE_IRQ_REFUSE_DC
#define DCE_IRQ_REFUSE_DC 0
#endif

namespace {

namespace d = orv::regs::DCE_IRQ_REGS;

std::shared_ptr<sim::Gpu> gpu;

sim::Machine& board() {
  static sim::Machine m([] {
    sim::GpuConfig g;
    g.device_id = DCE_IRQ_DEVICE_ID;
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    return c;
  }());
  static bool up = false;
  if (!up) {
    // The memory controller's sequencer firmware, which the live GMC loads.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
    m.run_kernel([] {
      if (DCE_IRQ_REFUSE_DC) orv::zeduve_dc = 0;
      if (orv::runtime_init("") || orv::i2c_init() || orv::drm_core_init() || orv::drm_sched_fence_slab_init() ||
          orv::zeduve_init())
        abort();
    });
    up = true;
  }
  return m;
}

orv::zeduve_device* adev() { return fuzzwork::model_adev(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Machine& m = board();
  m.run_kernel([&] {
    orv::zeduve_device* a = adev();
    if (!a) abort();
    const int num_crtc = a->mode_info.num_crtc;
    for (size_t at = 0; at + 8 <= size && at < 64 * 8; at += 8) {
      const uint8_t* r = data + at;
      orv::zeduve_iv_entry e = {};
      e.client_id = r[1];
      e.src_id = r[2];
      e.src_data[0] = uint32_t(r[3]) | uint32_t(r[4]) << 8 | uint32_t(r[5]) << 16 | uint32_t(r[6]) << 24;
      const int idx = int(r[2] % 6);
      const uint32_t bits = r[7] >> 2;
      auto& regs = gpu->regs();
      regs.poke(4 * d::DISP_INTERRUPT_STATUS[idx], (bits & 1 ? d::DISP_INT_VBLANK : 0) |
                                                       (bits & 2 ? d::DISP_INT_VLINE : 0) |
                                                       (bits & 4 ? d::DISP_INT_HPD : 0));
      regs.poke(4 * (d::mmGRPH_INTERRUPT_STATUS + d::CRTC_OFFSETS[idx]), bits & 8 ? d::GRPH_PFLIP_INT_OCCURRED : 0);
      int states[orv::ZEDUVE_MAX_CRTCS];
      for (int c = 0; c < num_crtc; c++) {
        a->mode_info.crtcs[c]->pflip_status = c == idx ? (r[7] & 1) : orv::ZEDUVE_FLIP_NONE;
        states[c] = a->mode_info.crtcs[c]->pflip_status;
      }
      int ret;
      switch (r[0] % 3) {
        case 0: ret = DCE_IRQ_OP(crtc_irq)(a, &a->crtc_irq, &e); break;
        case 1: {
          ret = DCE_IRQ_OP(pageflip_irq)(a, &a->pageflip_irq, &e);
          const bool valid = e.src_id >= 8 && (e.src_id - 8) / 2 < uint32_t(num_crtc);
          if (ret != (valid ? 0 : -22)) abort();
          break;
        }
        default: ret = DCE_IRQ_OP(hpd_irq)(a, &a->hpd_irq, &e); break;
      }
      if (r[0] % 3 != 1 && ret != 0) abort();
      // Nothing was submitted, so no flip may end.
      for (int c = 0; c < num_crtc; c++)
        if (a->mode_info.crtcs[c]->pflip_status != states[c]) abort();
    }
    for (int c = 0; c < num_crtc; c++) a->mode_info.crtcs[c]->pflip_status = orv::ZEDUVE_FLIP_NONE;
    orv::flush_work(&a->hotplug_work);
  });
  return 0;
}
