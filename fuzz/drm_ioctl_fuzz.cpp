// Random requests from a program to the DRM request dispatcher, on the
// machine model: command words of every type, number, direction and size,
// argument records whose 8-byte slots may hold pointers, and records placed
// in the caller's writable pages, a read-only page of its own, pages it does
// not have, kernel memory or across the top of user space.  Nothing may
// crash, and nothing outside the caller's writable pages may change: a
// read-only page of the caller and a kernel block are compared before and
// after every request (unmapped pages are inaccessible on the host too, so
// a write there stops the run).
//
// Input: up to eight requests, each a 16-byte header then its record bytes.
//   0     bit 0: the render file, else the primary file
//   1     request number
//   2     bits 0-1: in and out direction bits; bit 2: the type byte is byte 3
//   3     type byte when bit 2 of byte 2 is set (else the DRM type)
//   4-5   size field (14 bits)
//   6     where the record lies (a pointer class, below)
//   7     offset within that place, in 8-byte steps
//   8-9   number of record bytes that follow (at most 256)
//   10-11 slot mask: slot i (bytes 8i..8i+7) of the record becomes a pointer
//   12-15 pointer seed: chooses class, form (a 64-bit field at the slot or
//         a 32-bit one at its upper half) and offset of each pointer slot
// Pointer classes: 0 writable page, 1 the read-only page, 2 the end of a
// writable page running into the read-only one, 3 a page given back (not
// mapped), 4 a kernel block, 5 page 0, 6 the last bytes below the kernel
// base, 7 the end of the caller's block.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_prime.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "fuzz/input_worker.h"
#include "fuzz/program_places.h"
#include "sim/machine.h"

using namespace orv;

namespace {

using namespace fuzzplaces;

struct fuzz_bo {
  drm_gem_object base;
};

void fuzz_bo_free(drm_gem_object* obj) {
  drm_gem_object_release(obj);
  kfree(container_of(obj, fuzz_bo, base));
}
constexpr drm_gem_object_funcs kBoFuncs = {.free = fuzz_bo_free};

// A dumb buffer without storage: the record and a handle, as the GPU
// driver's would have, so the handle, name and map-offset rows have objects.
int fuzz_dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  args->pitch = args->width * ((args->bpp + 7) / 8);
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
  auto* bo = static_cast<fuzz_bo*>(kzalloc(sizeof(fuzz_bo), GFP_KERNEL));
  if (!bo) return -ENOMEM;
  bo->base.funcs = &kBoFuncs;
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(args->size));
  int r = drm_gem_handle_create(file, &bo->base, &args->handle);
  drm_gem_object_put(&bo->base);
  return r;
}

int fuzz_row(drm_device*, void* data, drm_file*) {
  auto* w = static_cast<u32*>(data);
  w[0] ^= 0x5a5a5a5au;
  return 0;
}
constexpr drm_ioctl_desc kRows[] = {
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 16), DRM_RENDER_ALLOW, fuzz_row, "FUZZ_SMALL"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x41, 512), DRM_AUTH, fuzz_row, "FUZZ_LARGE"},
    {drm_ioc(DRM_IOC_IN, 0x42, 8), 0, nullptr, "FUZZ_EMPTY"},
};

// What every atomic modesetting driver registers with its mode
// configuration: framebuffers of its buffer objects, the helpers' check and
// commit.  Without them a commit request would call a table the device never
// filled.
constexpr drm_mode_config_funcs kConfigFuncs = {
    .fb_create = drm_gem_fb_create, .atomic_check = drm_atomic_helper_check, .atomic_commit = drm_atomic_helper_commit};

constexpr drm_driver kDriver = {
    .prime_handle_to_fd = drm_gem_prime_handle_to_fd,
    .prime_fd_to_handle = drm_gem_prime_fd_to_handle,
    .dumb_create = fuzz_dumb_create,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "fuzzdrm",
    .desc = "fuzz driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER | DRIVER_ATOMIC | DRIVER_SYNCOBJ |
                       DRIVER_SYNCOBJ_TIMELINE,
    .ioctls = kRows,
    .num_ioctls = 3,
};

sim::Machine* machine;
device parent;
drm_device* dev;

void set_up() {
  if (runtime_init(nullptr) != 0) abort();
  if (drm_core_init() != 0) abort();
  device_initialize(&parent);
  parent.init_name = "0000:01:00.0";
  dev = drm_dev_alloc(&kDriver, &parent);
  // A modesetting driver sets up its mode configuration, its callbacks with
  // it, before registering; the KMS requests then find an empty one (no
  // objects) rather than unset locks, and a commit the helpers' commit.
  if (IS_ERR(dev) || drm_mode_config_init(dev) != 0) abort();
  dev->mode_config.funcs = &kConfigFuncs;
  if (drm_dev_register(dev, 0) != 0) abort();
  make_kernel_guard();
}


void run_input(const uint8_t* data, size_t size) {
  static const places p = make_places();
  auto* ro = reinterpret_cast<const u8*>(p.readonly);

  drm_file* files[2] = {drm_open_minor(0), drm_open_minor(128)};
  if (IS_ERR(files[0]) || IS_ERR(files[1])) abort();

  static u8 ro_before[kPage], kernel_before[kKernelGuard];
  for (int n = 0; n < 8 && size >= 16; ++n) {
    const uint8_t* h = data;
    data += 16;
    size -= 16;
    size_t len = static_cast<size_t>(h[8] | (h[9] << 8));
    if (len > 256) len = 256;
    if (len > size) len = size;
    u8 rec[256];
    memcpy(rec, data, len);
    data += len;
    size -= len;

    const uint32_t seed = static_cast<uint32_t>(h[12] | (h[13] << 8) | (h[14] << 16) | (uint32_t{h[15]} << 24));
    const unsigned mask = h[10] | (h[11] << 8);
    for (unsigned slot = 0; slot < 16 && slot * 8 + 8 <= len; ++slot) {
      if (!(mask & (1u << slot))) continue;
      // A 64-bit field at the slot, or a 32-bit one in its upper half.
      const uint32_t r = pick(seed, slot);
      const u64 ptr = pointer_of(p, r & 7, r >> 4);
      if (r & 8) {
        const u32 low = static_cast<u32>(ptr);
        memcpy(rec + slot * 8 + 4, &low, 4);
      } else {
        memcpy(rec + slot * 8, &ptr, 8);
      }
    }

    const u32 dir = (h[2] & 1 ? DRM_IOC_IN : 0) | (h[2] & 2 ? DRM_IOC_OUT : 0);
    const u32 type = h[2] & 4 ? h[3] : DRM_IOCTL_BASE;
    const u32 sz = static_cast<u32>(h[4] | (h[5] << 8)) & 0x3FFF;
    const u32 cmd = dir | (sz << 16) | (type << 8) | h[1];
    const uintptr_t arg = pointer_of(p, h[6], uint32_t{h[7]} * 8);
    if (const size_t n = writable_at(p, arg, len)) memcpy(reinterpret_cast<void*>(arg), rec, n);

    memcpy(ro_before, ro, kPage);
    memcpy(kernel_before, kernel_guard, kKernelGuard);
    (void)drm_ioctl_entry(files[h[0] & 1], cmd, user_ptr<void>(arg));
    if (memcmp(ro_before, ro, kPage) != 0) {
      fprintf(stderr, "request 0x%08x wrote into the caller's read-only page\n", cmd);
      abort();
    }
    if (memcmp(kernel_before, kernel_guard, kKernelGuard) != 0) {
      fprintf(stderr, "request 0x%08x wrote into kernel memory\n", cmd);
      abort();
    }
  }
  drm_release_file(files[1]);
  drm_release_file(files[0]);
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
