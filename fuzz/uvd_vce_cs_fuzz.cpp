// Random program command streams for the video blocks' checks: a UVD
// decode IB (with its message and buffers) or a VCE command-record IB in
// physical or VM mode, on a bare device record of the machine model, with
// the program's buffers in a table of VM mappings the input describes.
// Nothing may read or write outside the IB and the buffers; the IB keeps
// its length; a refused VCE IB leaves the session table as it was, and the
// UVD handle table never holds a handle twice.
//
// Input:
//   0     bits 0-1: 0/1 UVD, 2 VCE physical, 3 VCE VM; bit 2: 64-bit UVD
//         addressing; bit 3: context buffer; bit 4: 10 handle slots;
//         bit 5: a second DRM file submits; bits 6-7: chip (DUVA, VIVUR,
//         RAZOZO, ZOZEDEZ)
//   1     IB length in dwords (0-255)
//   2-33  four buffers of 8 bytes: VA page (16 bits), pages (8 bits, 1-16),
//         GPU page (24 bits), fill seed (8 bits)
//   then  the IB's dwords, then the buffers' words in order (zeros past
//         the end of the input)
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "fuzz/input_worker.h"
#include "sim/machine.h"

using namespace orv;

namespace {

sim::Machine* machine;
zeduve_device* adev;
zeduve_uvd_inst inst[2];

struct Buf {
  u64 va_page, pages, gpu;
  std::vector<u32> words;
};
std::vector<Buf> bufs;

Buf* at(u64 addr) {
  for (Buf& b : bufs)
    if (addr / 4096 >= b.va_page && addr / 4096 < b.va_page + b.pages) return &b;
  return nullptr;
}
int ufind(void*, u64 addr, zeduve_uvd_cs_buf* out) {
  Buf* b = at(addr);
  if (!b) return -EINVAL;
  *out = {reinterpret_cast<zeduve_bo*>(b), b->gpu, b->va_page, b->va_page + b->pages - 1};
  return 0;
}
int uforce(void*, zeduve_uvd_cs_buf* buf, bool) {
  auto* b = reinterpret_cast<Buf*>(buf->bo);
  b->gpu &= 0x0FFFFFFF;   // moved into the first 256 MB
  buf->gpu_offset = b->gpu;
  return 0;
}
int ukmap(void*, zeduve_uvd_cs_buf* buf, const u32** ptr, u64* size) {
  auto* b = reinterpret_cast<Buf*>(buf->bo);
  *ptr = b->words.data();
  *size = b->words.size() * 4;
  return 0;
}
void ukunmap(void*, zeduve_uvd_cs_buf*) {}
int vfind(void*, u64 addr, zeduve_vce_cs_buf* out) {
  Buf* b = at(addr);
  if (!b) return -EINVAL;
  *out = {reinterpret_cast<zeduve_bo*>(b), b->gpu, b->va_page, b->va_page + b->pages - 1};
  return 0;
}
int vrestrict(void*, zeduve_vce_cs_buf*, u32, u32) { return 0; }
constexpr zeduve_uvd_cs_ops kUvd = {.find = ufind, .force_segment = uforce, .kmap = ukmap, .kunmap = ukunmap};
constexpr zeduve_vce_cs_ops kVce = {.find = vfind, .restrict_pages = vrestrict};

struct Stream {
  const uint8_t* p;
  size_t n, i = 0;
  u8 byte() { return i < n ? p[i++] : 0; }
  u32 word() { return byte() | u32(byte()) << 8 | u32(byte()) << 16 | u32(byte()) << 24; }
};

constexpr u32 kChips[] = {CHIP_DUVA, CHIP_VIVUR, CHIP_RAZOZO, CHIP_ZOZEDEZ};

void run_input(const uint8_t* data, size_t size) {
  Stream s{data, size};
  const u8 mode = s.byte();
  const u32 len = s.byte();
  adev->asic_type = kChips[mode >> 6];
  adev->uvd.address_64_bit = mode & 4;
  adev->uvd.use_ctx_buf = mode & 8;
  adev->uvd.max_handles = mode & 16 ? 10 : 40;
  drm_file* filp = reinterpret_cast<drm_file*>(uintptr_t{mode & 32 ? 0x2000u : 0x1000u});
  bufs.clear();
  for (int i = 0; i < 4; ++i) {
    Buf b;
    b.va_page = s.byte() | u32(s.byte()) << 8;
    b.pages = (s.byte() & 15) + 1;
    b.gpu = u64(s.byte() | u32(s.byte()) << 8 | u32(s.byte()) << 16) * 4096;
    (void)s.byte();
    b.words.resize(b.pages * 1024);
    bufs.push_back(std::move(b));
  }
  // The IB as its own allocation, so a read or write past it is caught.
  u32* ib = static_cast<u32*>(malloc((len ? len : 1) * 4));
  for (u32 i = 0; i < len; ++i) ib[i] = s.word();
  const size_t rest = s.i;
  for (Buf& b : bufs)
    for (u32& w : b.words) w = rest < size ? s.word() : 0;
  s32 vce_before[ZEDUVE_MAX_VCE_HANDLES];
  memcpy(vce_before, adev->vce.handles, sizeof vce_before);
  const u32 kind = mode & 3;
  int r;
  if (kind < 2) {
    r = zeduve_uvd_cs_check(adev, filp, ib, len, &kUvd, nullptr);
    if (r && r != -EINVAL && r != -ENOENT && r != -ENOSPC) abort();
    for (u32 i = 0; i < ZEDUVE_MAX_UVD_HANDLES; ++i)
      for (u32 j = i + 1; j < ZEDUVE_MAX_UVD_HANDLES; ++j)
        if (adev->uvd.handles[i] && adev->uvd.handles[i] == adev->uvd.handles[j]) abort();
  } else {
    r = zeduve_vce_cs_check(adev, filp, ib, len, kind == 3, &kVce, nullptr);
    if (r && memcmp(vce_before, adev->vce.handles, sizeof vce_before)) abort();
  }
  free(ib);
  // Some inputs leave the tables full; start the next one from a random state.
  if (mode & 0x80 && mode & 1) {
    memset(adev->uvd.handles, 0, sizeof adev->uvd.handles);
    memset(adev->vce.handles, 0, sizeof adev->vce.handles);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static sim::Machine m;
  machine = &m;
  adev = new zeduve_device{};
  adev->uvd.inst = inst;
  adev->uvd.num_uvd_inst = 1;
  inst[0].gpu_addr = 0x00100000;
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
