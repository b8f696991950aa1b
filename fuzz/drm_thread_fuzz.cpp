// Random service requests from a program to the per-thread DRM files, on the
// machine model: every DRM code, records of random bytes whose 32-bit and
// 64-bit fields may hold pointers, input sizes that may not cover the record,
// and records placed in the caller's writable pages, a read-only page of its
// own, a page it gave back, kernel memory, page 0 or across the top of user
// space.  Buffers are real buffer objects in GTT pages, so creating, naming,
// mapping and unmapping them all run.  Nothing may crash, and nothing outside
// the caller's writable pages may change: its read-only page and a kernel
// block are compared after every request.  Each input ends with a release,
// so files and mappings never pile up between inputs: before it, the
// caller's file must be the one found by its address space, as the
// kernel's look-up finds it; after it, no file may be left.
//
// A sibling thread of the caller may change a page while a request sleeps,
// between the check of its record and the write-back: header byte 1 bit 3
// makes the read-only page writable for the request until the request's
// buffer step (the CPU-access step of a map, the buffer creation of a create
// or dumb create), which turns it read-only again, as such a sibling would.
// The request must then answer -14 and keep nothing it made (the release
// finds no mapping left of it); a request that never reached that step may
// write its record there.
//
// Input: up to eight requests, each a 12-byte header then its record bytes.
//   0     code: 20 + byte % 161 (20 to 180)
//   1     bits 0-2: where the record lies (a pointer class, below); bit 3:
//         the read-only page is writable until the request's buffer step
//   2     offset within that place, in 4-byte steps
//   3-4   input_size
//   5     number of record bytes that follow (at most 255)
//   6-7   slot mask: 32-bit field i (bytes 4i..4i+3) becomes a pointer; when
//         the next bit is set too, the pair becomes one 64-bit pointer
//   8-11  pointer seed: class and offset of each pointer field
// Pointer classes: 0 writable page, 1 the read-only page, 2 the end of a
// writable page running into the read-only one, 3 a page given back, 4 a
// kernel block, 5 page 0, 6 the last bytes below the kernel base, 7 the end
// of the caller's block.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "fuzz/driver_rows.h"
#include "fuzz/gtt_buffers.h"
#include "fuzz/input_worker.h"
#include "fuzz/program_places.h"
#include "sim/machine.h"

using namespace orv;

namespace {

using namespace fuzzplaces;

ttm_device bdev;
address_space mapping;

const ttm_device_funcs& kTtmFuncs = fuzzgtt::funcs<ttm_write_combined>;

void bo_destroy(ttm_buffer_object* bo) {
  drm_gem_object_release(&bo->base);
  kfree(bo);
}
constexpr drm_gem_object_funcs kGemFuncs = {.free = fuzzgtt::gem_free};

// The read-only page while a request may find it writable: its frame, and
// whether the request's buffer step is still to turn it read-only.
uintptr_t readonly_page;
bool turn_read_only_armed = false;
bool turned_read_only = false;

// The sibling's change: the page is present and user-accessible only again.
void sibling_turns_read_only() {
  if (!turn_read_only_armed) return;
  turn_read_only_armed = false;
  turned_read_only = true;
  void* ro = reinterpret_cast<void*>(readonly_page);
  MapPage(ro, GetPgAddr(ro) & ~(kPage - 1), 0x5);
}

int cpu_access(ttm_buffer_object*) {
  sibling_turns_read_only();
  return 0;
}

int dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  sibling_turns_read_only();
  fuzzgtt::dumb_size(args);
  return fuzzgtt::create_gtt_object(&bdev, file, dev, args->size, &kGemFuncs, bo_destroy, &args->handle);
}

constexpr drm_driver kDriver = {
    .dumb_create = dumb_create,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "fuzzfile",
    .desc = "fuzz driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM,
    .ioctls = fuzzrows::rows,
    .num_ioctls = 4,
};

sim::Machine* machine;
// The GPU: the DRM device's parent is a PCI function, as the driver's is.
pci_dev gpu;
pci_bus gpu_bus;
drm_device* dev;

void set_up() {
  if (runtime_init(nullptr) != 0) abort();
  if (drm_core_init() != 0) abort();
  gpu.bus = &gpu_bus;
  gpu.vendor = 0x1234;
  gpu.device = 0x5678;
  device_initialize(&gpu.dev);
  gpu.dev.init_name = "0000:01:00.0";
  dev = drm_dev_alloc(&kDriver, &gpu.dev);
  if (IS_ERR(dev)) abort();
  if (ttm_device_init(&bdev, &kTtmFuncs, nullptr, &mapping, dev->vma_offset_manager, false, false) != 0) abort();
  if (ttm_range_man_init(&bdev, TTM_PL_TT, true, 4096) != 0) abort();
  drm_thread_cpu_access_hook = cpu_access;
  make_kernel_guard();
}

// The size of the record a request with a buffer step writes back; 0 for
// the other codes.
u32 written_record_size(u32 code) {
  switch (code) {
    case DRM_THREAD_CREATE: return sizeof(drm_thread_create_rec);
    case DRM_THREAD_MAP_HANDLE: return sizeof(drm_thread_map_handle_rec);
    case DRM_THREAD_MAP: return sizeof(drm_thread_map_rec);
    case DRM_THREAD_DUMB_CREATE: return sizeof(struct drm_mode_create_dumb);
    default: return 0;
  }
}

int count_handle(int, void*, void* n) {
  ++*static_cast<unsigned*>(n);
  return 0;
}

// The handles and mappings the caller's file holds.
unsigned held() {
  drm_thread_client* c = drm_thread_client_find(cpu::read_cr3());
  if (!c) return 0;
  unsigned n = 0;
  spin_lock(&c->file->table_lock);
  idr_for_each(&c->file->object_idr, count_handle, &n);
  spin_unlock(&c->file->table_lock);
  user_mapping* m;
  list_for_each_entry(m, &c->mappings, link) ++n;
  return n;
}

// The caller's pages, with the window layout the mask requests read.
places make_thread_places() {
  places p = make_places();
  machine->set_window({16, 16, 143, 79});
  return p;
}

void run_input(const uint8_t* data, size_t size) {
  static const places p = make_thread_places();
  readonly_page = p.readonly;
  auto* ro = reinterpret_cast<u8*>(p.readonly);
  static u8 ro_before[kPage], kernel_before[kKernelGuard];
  for (int n = 0; n < 8 && size >= 12; ++n) {
    const uint8_t* h = data;
    data += 12;
    size -= 12;
    size_t len = h[5];
    if (len > size) len = size;
    u8 rec[256];
    memcpy(rec, data, len);
    data += len;
    size -= len;

    const uint32_t seed = static_cast<uint32_t>(h[8] | (h[9] << 8) | (h[10] << 16) | (uint32_t{h[11]} << 24));
    const unsigned mask = h[6] | (h[7] << 8);
    for (unsigned slot = 0; slot < 16 && slot * 4 + 4 <= len; ++slot) {
      if (!(mask & (1u << slot))) continue;
      const uint32_t r = pick(seed, slot);
      const u64 ptr = pointer_of(p, r & 7, r >> 4);
      if ((mask & (2u << slot)) && slot * 4 + 8 <= len) {
        memcpy(rec + slot * 4, &ptr, 8);
        ++slot;
      } else {
        const u32 low = static_cast<u32>(ptr);
        memcpy(rec + slot * 4, &low, 4);
      }
    }

    const uintptr_t arg = pointer_of(p, h[1], uint32_t{h[2]} * 4);
    if (const size_t w = writable_at(p, arg, len)) memcpy(reinterpret_cast<void*>(arg), rec, w);
    os::service_request req = {};
    req.code = 20 + h[0] % 161;
    req.input = static_cast<uint32_t>(arg);
    req.input_size = static_cast<uint32_t>(h[3] | (h[4] << 8));

    const u32 frame = GetPgAddr(ro) & ~(kPage - 1);
    const bool sibling = h[1] & 8;
    turned_read_only = false;
    if (sibling) {
      MapPage(ro, frame, 0x7);
      turn_read_only_armed = true;
      // The record goes where the caller put it, that page included.
      for (size_t i = 0; i < len; ++i)
        if (arg + i >= p.readonly && arg + i < p.readonly + kPage) ro[arg + i - p.readonly] = rec[i];
    }
    memcpy(ro_before, ro, kPage);
    memcpy(kernel_before, kernel_guard, kKernelGuard);
    const unsigned held_before = held();
    const int ret = drm_thread_dispatch(dev, &req);
    // A request that never reached its buffer step had the page writable
    // throughout and may have written its record there.
    const bool stayed_writable = turn_read_only_armed;
    turn_read_only_armed = false;
    if (!stayed_writable && memcmp(ro_before, ro, kPage) != 0) {
      fprintf(stderr, "request %u wrote into the caller's read-only page\n", req.code);
      abort();
    }
    if (sibling) {
      // The page gets its known bytes back, and is read-only again.
      MapPage(ro, frame, 0x7);
      fill_readonly(ro);
      MapPage(ro, frame, 0x5);
    }
    // The record reached the page that turned read-only under the request:
    // its answer cannot be written, so the request fails and what it made
    // (a handle, a mapping) is taken back.
    const u32 written = written_record_size(req.code);
    if (turned_read_only && written && arg < p.readonly + kPage && arg + written > p.readonly) {
      if (ret >= 0) {
        fprintf(stderr, "request %u answered %d though its record turned read-only\n", req.code, ret);
        abort();
      }
      if (held() != held_before) {
        fprintf(stderr, "request %u kept what it made though its record turned read-only\n", req.code);
        abort();
      }
    }
    if (memcmp(kernel_before, kernel_guard, kKernelGuard) != 0) {
      fprintf(stderr, "request %u wrote into kernel memory\n", req.code);
      abort();
    }
  }
  // A request that reached its file leaves one, found by the caller's
  // address space.
  if (drm_thread_client* c = drm_thread_client_find(cpu::read_cr3()); c && c->address_space != cpu::read_cr3()) {
    fprintf(stderr, "the caller's look-up found another program's file\n");
    abort();
  }
  os::service_request release = {};
  release.code = 60;
  (void)drm_thread_dispatch(dev, &release);
  if (drm_thread_client_count() != 0) {
    fprintf(stderr, "a DRM file is left after the release\n");
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static sim::Machine m;
  machine = &m;
  machine->run_program(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
