// The 16-byte IH path and the MC firmware loader of the older families, on a
// booted VIVUR board (vivur_ih and gmc_v8_0 live, the 16-byte IH writer and
// the MC sequencer model behind their registers).
//
// Byte 0 bit 0 chooses the part:
// - MC file (bit 0 set): bytes 1.. are the file; bit 1 of byte 0 repairs its
//   size field.  gmc_legacy_mc_image_parse reads nothing outside the file,
//   and an image it accepts names whole pairs and words inside the file.
// - IH ring (bit 0 clear): bytes 1-4 the write-pointer register (bit 0:
//   overflow), 5-8 the write-pointer copy, 9 the ring size (16 << (byte % 12)
//   bytes, a kmalloc block the memory checker guards), then the ring
//   contents (repeated).  zeduve_ih_process runs the loop with vivur_ih's
//   decoder; no vector may be read outside the ring.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/drm/drm_device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/ih_writer.h"
#include "sim/machine.h"
#include "tests/support/test_blocks.h"

using namespace orv;

namespace {

sim::Machine* machine;
std::shared_ptr<sim::Gpu> gpu;
std::unique_ptr<sim::IhWriter> writer;

zeduve_device* adev() { return fuzzwork::model_adev(); }

void set_up() {
  zeduve_device* a = fuzzwork::start_driver();
  if (!a || !a->irq.ih_funcs) abort();
}

zeduve_ih_ring ring;
zeduve_irq_src any = {};
int process(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry* e) {
  if (e->iv_entry < ring.ring || e->iv_entry >= ring.ring + ring.ring_size / 4) abort();
  if (e->src_data[0] >> 28) abort();
  return 1;
}
constexpr zeduve_irq_src_funcs kFuncs = {nullptr, process};

void check_mc_file(const uint8_t* data, size_t size, bool repair) {
  uint8_t* file = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(file, data, size);
  if (repair && size >= 4) {
    const uint32_t n = uint32_t(size);
    memcpy(file, &n, 4);
  }
  firmware fw{uint32_t(size), file, nullptr};
  gmc_legacy_mc_image img;
  if (gmc_legacy_mc_image_parse(&fw, &img) == 0) {
    const uint8_t* end = file + size;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.io_debug);
    const uint8_t* u = reinterpret_cast<const uint8_t*>(img.ucode);
    if (p < file || p + 8ull * img.io_debug_pairs > end || u < file || u + 4ull * img.ucode_words > end) abort();
    // Every word is readable (the memory checker sees a read past the block).
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < 2 * img.io_debug_pairs; ++i) sink = sink + img.io_debug[i];
    for (uint32_t i = 0; i < img.ucode_words; ++i) sink = sink + img.ucode[i];
  }
  free(file);
}

void check_ring(zeduve_device* a, const uint8_t* data, size_t size) {
  if (size < 9) return;
  u32 reg_wptr, copy_wptr;
  memcpy(&reg_wptr, data, 4);
  memcpy(&copy_wptr, data + 4, 4);
  const u32 ring_size = 16u << (data[8] % 12);
  const size_t at = 9;
  zeduve_irq_src** saved[ZEDUVE_IRQ_CLIENTID_MAX];
  memcpy(saved, a->irq.client, sizeof(saved));
  memset(a->irq.client, 0, sizeof(a->irq.client));
  any = {0, nullptr, &kFuncs};
  for (u32 s = 0; s < 8; ++s) (void)zeduve_irq_add(a, 0, s * 32, &any);
  ring = {};
  ring.ring_size = ring_size;
  ring.ptr_mask = ring_size - 1;
  init_waitqueue_head(&ring.wait_process, "&ih->wait_process");
  ring.ring = static_cast<volatile u32*>(kmalloc(ring_size, GFP_KERNEL));
  u32 wb = copy_wptr, rb = 0;
  ring.wptr_cpu = &wb;
  ring.rptr_cpu = &rb;
  memcpy(ring.ih_regs, a->irq.ih.ih_regs, sizeof(ring.ih_regs));
  ring.use_doorbell = a->irq.ih.use_doorbell;
  ring.doorbell_index = a->irq.ih.doorbell_index;
  ring.enabled = true;
  if (ring.ring) {
    for (u32 i = 0; i < ring_size; ++i)
      reinterpret_cast<volatile u8*>(ring.ring)[i] = size > at ? data[at + i % (size - at)] : 0;
    writer->set_pointer(0, reg_wptr & ~1u, reg_wptr & 1);
    {
      irq_masked masked;
      (void)zeduve_ih_process(a, &ring);
    }
    kfree(const_cast<u32*>(ring.ring));
  }
  writer->set_pointer(0, 0, false);
  zeduve_irq_fini_sw(a);
  memcpy(a->irq.client, saved, sizeof(saved));
}

void run_input(const uint8_t* data, size_t size) {
  if (size < 1) return;
  if (data[0] & 1) check_mc_file(data + 1, size - 1, data[0] & 2);
  else check_ring(adev(), data + 1, size - 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x6920, "vivur", &gpu, true);   // VIVUR
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  writer = std::make_unique<sim::IhWriter>(*gpu);
  orv::zeduve_stub_block_hook = [](orv::zeduve_device*, int, const char*, orv::zeduve_stub_hook, orv::u32) { return 0; };
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
