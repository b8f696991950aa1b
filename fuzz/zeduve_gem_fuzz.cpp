// Random GEM buffer requests from programs to the GPU driver, on the machine
// model: a booted ZEDA10 board with the memory manager over a layout a
// memory-controller block would make, and per input two programs (two DRM
// files) sending CREATE, MMAP, METADATA, WAIT_IDLE, OP, USERPTR, VA and VM records
// of random bytes (domains, flags, sizes up to 2^64 - 1, handles of either
// file, creation-info addresses from every pointer class) and dumb creates,
// with the records placed in the caller's writable pages, a read-only page
// of its own, a page it gave back, kernel memory, page 0 or across the top
// of user space.  Nothing may crash or hang, nothing outside the caller's
// writable pages may change, and when both files are released no buffer of
// theirs is left.
//
// Input: up to twelve requests, each a 4-byte header then its record bytes.
//   0     request: bits 0-6 % 9 (0 CREATE, 1 MMAP, 2 METADATA, 3 WAIT_IDLE,
//         4 OP, 5 USERPTR, 6 dumb create, 7 VA, 8 VM); bit 7: the second program
//   1     where the record lies (pointer class bits 0-2, offset bits 3-7)
//   2     record bytes that follow (at most 255)
//   3     seed of an address field (OP's value, USERPTR's address); for VA,
//         bit 0 names handle 1, bit 1 keeps address, offset and size small
//         and page aligned so that mappings are made; for VM, bit 0 keeps
//         the operation 1 or 2 and bit 1 sends it as the privileged caller
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "fuzz/program_places.h"
#include "include/drm/drm_file.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

using namespace orv;

namespace {

using namespace fuzzplaces;

sim::Machine* machine;
std::shared_ptr<sim::Gpu> gpu;
u64 bos_at_rest;

zeduve_device* adev() { return fuzzwork::model_adev(); }

void set_up() {
  zeduve_device* a = fuzzwork::start_driver();
  if (!a) abort();
  fuzzwork::start_memory(a);
  // The VM manager a memory-controller block would start, so that VA
  // records reach real VMs.
  if (!a->vm_manager.initialized) {
    static zeduve_gmc_funcs funcs = {};
    if (!a->gmc.funcs) {
      funcs.get_vm_pde = gmc_v9_0_gmc_funcs.get_vm_pde;
      a->gmc.funcs = &funcs;
    }
    a->vm_manager.first_kcd_vmid = 8;
    zeduve_vm_adjust_size(a, 256 * 1024, 9, 3, 48);
    zeduve_vm_manager_init(a);
  }
  make_kernel_guard();
  bos_at_rest = ttm_glob.bo_count;
}

constexpr u32 kRows[9] = {0x00, 0x01, 0x06, 0x07, 0x10, 0x11, 0, 0x08, 0x13};
constexpr u32 kRecord[9] = {32, 8, 288, 16, 16, 24, 0, 40, 8};

int request(drm_file* f, u32 nr, const places& pl, uint8_t where, const void* rec, size_t len) {
  const uintptr_t at = pointer_of(pl, where & 7, static_cast<u32>(where >> 3) * 8);
  if (const size_t w = writable_at(pl, at, len)) memcpy(reinterpret_cast<void*>(at), rec, w);
  return int(zeduve_file_ioctl(f, zeduve_ioctls[nr].cmd, user_ptr<void>(at)));
}

void run_input(const uint8_t* data, size_t size) {
  static const places pl = make_places();
  auto* ro = reinterpret_cast<const u8*>(pl.readonly);
  static u8 ro_before[kPage], kernel_before[kKernelGuard];
  zeduve_device* a = adev();
  drm_file* files[2];
  for (auto& f : files) {
    f = drm_open_minor(unsigned(adev_to_drm(a)->primary->index));
    if (IS_ERR_OR_NULL(f)) abort();
  }
  for (int n = 0; n < 12 && size >= 4; ++n) {
    const uint8_t* h = data;
    data += 4;
    size -= 4;
    const size_t len = h[2] < size ? h[2] : size;
    u8 rec[288] = {};
    memcpy(rec, data, len);
    data += len;
    size -= len;
    drm_file* f = files[h[0] >> 7];
    const u32 kind = (h[0] & 0x7F) % 9;
    memcpy(ro_before, ro, kPage);
    memcpy(kernel_before, kernel_guard, kKernelGuard);
    if (kind == 4 || kind == 5) {
      // An address field from the pointer classes now and then.
      const u64 addr = pointer_of(pl, h[3] & 7, static_cast<u32>(h[3] >> 3) * 4);
      if (h[3] & 0x80) memcpy(rec + (kind == 4 ? 8 : 0), &addr, 8);
    }
    if (kind == 0) {
      // Sizes stay small enough to place now and then.
      u64 sz = 0;
      memcpy(&sz, rec, 8);
      if (!(h[3] & 1)) sz %= 1u << 20;
      memcpy(rec, &sz, 8);
    }
    if (kind == 7) {
      drm_zeduve_gem_va v;
      memcpy(&v, rec, sizeof(v));
      if (h[3] & 1) v.handle = 1;
      if (h[3] & 2) {
        v.operation = 1 + v.operation % 4;
        v.va_address = (0x200 + v.va_address % 4096) * 4096;
        v.offset_in_bo = (v.offset_in_bo % 64) * 4096;
        v.map_size = (1 + v.map_size % 64) * 4096;
      }
      memcpy(rec, &v, sizeof(v));
    }
    if (kind == 8 && (h[3] & 1)) {
      u32 op = 0;
      memcpy(&op, rec, 4);
      op = 1 + op % 2;
      memcpy(rec, &op, 4);
    }
    if (kind != 6) {
      const bool privileged = kind == 8 && (h[3] & 2);
      if (privileged) f->kernel_client = true;
      (void)request(f, kRows[kind], pl, h[1], rec, kRecord[kind]);
      f->kernel_client = false;
    } else {
      struct drm_mode_create_dumb d = {};
      memcpy(&d, rec, sizeof(d));
      if (!(h[3] & 1)) {
        d.width %= 2048;
        d.height %= 2048;
      }
      (void)drm_mode_create_dumb(adev_to_drm(a), &d, f);
    }
    if (memcmp(ro_before, ro, kPage) != 0) {
      fprintf(stderr, "request %u wrote into the caller's read-only page\n", kind);
      abort();
    }
    if (memcmp(kernel_before, kernel_guard, kKernelGuard) != 0) {
      fprintf(stderr, "request %u wrote into kernel memory\n", kind);
      abort();
    }
  }
  for (drm_file* f : files)
    if (drm_release_file(f) != 0) abort();
  (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
  if (ttm_glob.bo_count != bos_at_rest) {
    fprintf(stderr, "%llu buffers left after release\n", static_cast<unsigned long long>(ttm_glob.bo_count - bos_at_rest));
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu);   // ZEDA10
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
