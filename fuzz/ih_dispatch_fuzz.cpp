// Random IH ring contents and write pointers fed to the driver's processing
// loop, decoder and dispatcher, on a booted ZEDA10 board (the zeda10_ih
// block live, the IH model behind its registers).  Each input builds a ring
// of its own (4 bytes to 8 KB, a kmalloc block the memory checker guards),
// registers sources at random (client, source) ids, sets the write-pointer
// copy and the register (overflow bit and unaligned pointers included) and
// runs zeduve_ih_process.  No read may leave the ring, and no vector may
// reach a source under ids it was not registered for.
//
// Input:
//   0      ring size: 4 << (byte % 12) bytes
//   1-4    write-pointer register value (bit 0: overflow)
//   5-8    write-pointer copy in memory
//   9      sources to register (byte % 9), then two bytes each: client, source
//   ...    ring contents (repeated to fill the ring)
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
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
  if (!a || !a->irq.installed || !a->irq.ih_funcs) abort();
}

// The ring of the current input, and which slots hold which source.
zeduve_ih_ring ring;
zeduve_irq_src sources[8];
int process(zeduve_device* a, zeduve_irq_src* src, zeduve_iv_entry* e) {
  if (e->client_id >= ZEDUVE_IRQ_CLIENTID_MAX || e->src_id >= ZEDUVE_MAX_IRQ_SRC_ID) abort();
  if (!a->irq.client[e->client_id] || a->irq.client[e->client_id][e->src_id] != src) abort();
  const volatile u32* first = ring.ring;
  if (e->iv_entry < first || e->iv_entry >= first + ring.ring_size / 4) abort();
  return e->src_data[0] & 1;
}
constexpr zeduve_irq_src_funcs kFuncs = {nullptr, process};

void run_input(const uint8_t* data, size_t size) {
  zeduve_device* a = adev();
  if (size < 10) return;
  const u32 ring_size = 4u << (data[0] % 12);
  u32 reg_wptr, copy_wptr;
  memcpy(&reg_wptr, data + 1, 4);
  memcpy(&copy_wptr, data + 5, 4);
  const u32 n = data[9] % 9;
  size_t at = 10;

  // The registry of this input alone: the board's tables are put aside.
  zeduve_irq_src** saved[ZEDUVE_IRQ_CLIENTID_MAX];
  memcpy(saved, a->irq.client, sizeof(saved));
  memset(a->irq.client, 0, sizeof(a->irq.client));
  for (u32 i = 0; i < n && at + 2 <= size; ++i, at += 2) {
    sources[i] = {0, nullptr, &kFuncs};
    (void)zeduve_irq_add(a, data[at], data[at + 1], &sources[i]);
  }

  ring = {};
  ring.ring_size = ring_size;
  ring.ptr_mask = ring_size - 1;
  init_waitqueue_head(&ring.wait_process, "&ih->wait_process");
  ring.ring = static_cast<volatile u32*>(kmalloc(ring_size, GFP_KERNEL));
  u32 wb = copy_wptr;
  ring.wptr_cpu = &wb;
  memcpy(ring.ih_regs, a->irq.ih.ih_regs, sizeof(ring.ih_regs));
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu);   // ZEDA10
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
