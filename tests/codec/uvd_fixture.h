// Fixtures of the UVD and VCE tests: a bare device record on a simulated
// machine (virtual time, the debug board), a register window in plain
// memory for the blocks' register programs, a table of program buffers
// behind the command checks' buffer services, and a ring over host memory
// for the emitters.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "include/kernel/mutex.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace ct {

using namespace orv;

// A device record whose register aperture is host memory: reads give the
// last write (a plain register file), which is the whole model the
// register programs need besides the values a test places.
struct BareDevice {
  std::unique_ptr<zeduve_device> adev{new zeduve_device{}};
  std::vector<u32> regs = std::vector<u32>(0x50000);
  explicit BareDevice(u32 chip = CHIP_VIVUR) {
    adev->asic_type = chip;
    adev->rmmio = regs.data();
    adev->rmmio_size = static_cast<u32>(regs.size() * 4);
    adev->usec_timeout = 100000;
  }
  // Inside the machine thread (locks, allocation).
  void init_locks() {
    mutex_init(&adev->grbm_idx_mutex, "&adev->grbm_idx_mutex");
    mutex_init(&adev->srbm_mutex, "&adev->srbm_mutex");
    mutex_init(&adev->pm.lock, "&adev->pm.mutex");
  }
  zeduve_device* operator->() { return adev.get(); }
  zeduve_device* get() { return adev.get(); }
  u32& reg(u32 off) { return regs.at(off); }
};

// Program buffers mapped into a simulated VM: each has a page range, a
// GPU offset and host bytes.
struct ProgBuf {
  u64 va_page, pages;
  u64 gpu_offset;
  std::vector<u32> words;
  bool vram_only = false;
  int forced = 0;               // pass-1 placements
  u32 fpfn = 0, lpfn = 0;       // the last restriction (VCE)
};
struct ProgBufs {
  std::vector<ProgBuf> bufs;
  int kmap_error = 0;
  int find_error = -EINVAL;
  // Adds a buffer of `pages` pages at VA page `va_page` placed at `gpu`.
  ProgBuf& add(u64 va_page, u64 pages, u64 gpu) {
    bufs.push_back({va_page, pages, gpu, std::vector<u32>(pages * 1024), false, 0, 0, 0});
    return bufs.back();
  }
  ProgBuf* at(u64 addr) {
    for (ProgBuf& b : bufs)
      if (addr / 4096 >= b.va_page && addr / 4096 < b.va_page + b.pages) return &b;
    return nullptr;
  }
  static ProgBufs* self(void* d) { return static_cast<ProgBufs*>(d); }
  static int find(void* d, u64 addr, zeduve_uvd_cs_buf* out) {
    ProgBuf* b = self(d)->at(addr);
    if (!b) return self(d)->find_error;
    *out = {reinterpret_cast<zeduve_bo*>(b), b->gpu_offset, b->va_page, b->va_page + b->pages - 1};
    return 0;
  }
  static int force(void*, zeduve_uvd_cs_buf* buf, bool vram_only) {
    auto* b = reinterpret_cast<ProgBuf*>(buf->bo);
    b->vram_only |= vram_only;
    ++b->forced;
    return 0;
  }
  static int kmap(void* d, zeduve_uvd_cs_buf* buf, const u32** ptr, u64* size) {
    if (self(d)->kmap_error) return self(d)->kmap_error;
    auto* b = reinterpret_cast<ProgBuf*>(buf->bo);
    *ptr = b->words.data();
    *size = b->words.size() * 4;
    return 0;
  }
  static void kunmap(void*, zeduve_uvd_cs_buf*) {}
  static int vfind(void* d, u64 addr, zeduve_vce_cs_buf* out) {
    ProgBuf* b = self(d)->at(addr);
    if (!b) return self(d)->find_error;
    *out = {reinterpret_cast<zeduve_bo*>(b), b->gpu_offset, b->va_page, b->va_page + b->pages - 1};
    return 0;
  }
  static int vrestrict(void*, zeduve_vce_cs_buf* buf, u32 fpfn, u32 lpfn) {
    auto* b = reinterpret_cast<ProgBuf*>(buf->bo);
    b->fpfn = fpfn;
    b->lpfn = lpfn;
    ++b->forced;
    return 0;
  }
};
inline constexpr zeduve_uvd_cs_ops kUvdOps = {
    .find = ProgBufs::find, .force_segment = ProgBufs::force, .kmap = ProgBufs::kmap, .kunmap = ProgBufs::kunmap};
inline constexpr zeduve_vce_cs_ops kVceOps = {.find = ProgBufs::vfind, .restrict_pages = ProgBufs::vrestrict};

// A ring over host memory: emitters write through the ring write of the
// device core into `words`.
struct MemRing {
  std::vector<u32> words = std::vector<u32>(256);
  zeduve_ring ring = {};
  MemRing(zeduve_device* adev, const zeduve_ring_funcs* funcs = nullptr) {
    ring.adev = adev;
    ring.funcs = funcs;
    ring.ring = words.data();
    ring.ring_size = 1024;
    ring.buf_mask = 255;
    ring.ptr_mask = 255;
    ring.count_dw = 256;
  }
  std::vector<u32> written() const { return {words.begin(), words.begin() + static_cast<long>(ring.wptr)}; }
};

// The lines a piece of code added to the board.
struct OnMachine {
  orvtest::Machine m;
  std::string run(orvtest::CallRef<void()> fn) {
    const size_t before = m.board().size();
    m.run_program(fn);
    return m.board().substr(before);
  }
};

// A DRM file identity: the checks compare files by address only.
inline drm_file* owner(int n) { return reinterpret_cast<drm_file*>(uintptr_t{0x1000} * n); }

inline bool has(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

}  // namespace ct
