// Random command-submission requests from a program to the GPU driver, on
// the machine model: a booted ZEDA10 board with one test ring of the
// graphics kind, a DRM file per input with a context, GEM buffers, sync
// objects and a buffer list, and then the submission requests (CS,
// BO_LIST, WAIT_CS, WAIT_FENCES, FENCE_TO_HANDLE, CTX, SCHED, INFO) with random chunk
// arrays, chunk headers, chunk data, buffer-list entries and fence arrays,
// placed in the caller's writable pages, a read-only page of its own, a
// page it gave back, kernel memory, page 0 or across the top of user space.
// Nothing may crash or hang, and nothing outside the caller's writable pages
// may change.  Each input ends as a program's close does: the file's
// flush, which waits for its contexts' entities, then its release.
// IB chunks always name the range of a kernel buffer of NOP
// packets (the engine stops at a bad packet, which would leave every later
// submission unfinished); everything else is as random as the input.
//
// Input: up to eight requests, each an 8-byte header then its payload.
//   0     request: byte % 8 (0 CS, 1 BO_LIST, 2 WAIT_CS, 3 WAIT_FENCES,
//         4 FENCE_TO_HANDLE, 5 CTX, 6 SCHED, 7 INFO); bit 3: the GPU state
//         dump of service code 59 follows the request, while a job it
//         submitted may still be queued
//   1     count (chunks, entries, names); 0xFF: 2^28, 0xFE: 2^32 - 1
//   2     where the top-level array lies: pointer class (bits 0-2), offset
//         in 8-byte steps (bits 3-7)
//   3     payload bytes that follow (at most 255)
//   4-7   seed of the pointer classes of nested records (a CS request whose
//         bits 24-27 are all set goes to a ring kind with an in-place patch
//         step; bits 29-31 all set place the CS record by byte 2 too)
// The payload is read as a stream of bytes (zeros once it runs out).  A CS
// chunk takes four bytes (id % 12, length in dwords; 0xF0 and up: a length
// of 2^29 or 2^32 - 1, where its data lies, and a mode byte: bit 0 fixes
// handles and contexts up to names the file has) and then its data.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "fuzz/program_places.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_syncobj.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/timer.h"
#include "orvgfx/cursor.h"
#include "runtime/os/orvaleos.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/rings/test_ring_kind.h"
#include "tests/support/test_blocks.h"

using namespace orv;

namespace {

using namespace fuzzplaces;

// The request slots of the GPU driver's table.
constexpr u32 kCtx = 2, kBoList = 3, kCs = 4, kInfo = 5, kWaitCs = 9, kWaitFences = 0x12, kFenceToHandle = 0x14,
              kSched = 0x15;

// The test kind with an in-place patch step: a submission on it looks up
// each IB's address among the file's mappings first (the IBs name a kernel
// buffer, which no file maps, so those submissions end there).
int patch_nothing(zeduve_cs_parser*, zeduve_job*, zeduve_ib*) { return 0; }
constexpr zeduve_ring_funcs te_patch_funcs = [] {
  zeduve_ring_funcs f = rt::te_cs_funcs;
  f.patch_cs_in_place = patch_nothing;
  return f;
}();

sim::Machine* machine;
std::shared_ptr<sim::Gpu> gpu;
rt::TestRing ring;
zeduve_bo* nop_bo;        // the IBs' bytes: NOP packets
u64 nop_bus;

zeduve_device* adev() { return fuzzwork::model_adev(); }

void set_up() {
  zeduve_device* a = fuzzwork::start_driver();
  if (!a || drm_sched_fence_slab_init() != 0) abort();
  if (rt::start_test_ring(*machine, *gpu, a, ring, 0, 256, &rt::te_cs_funcs, true) != 0) abort();
  a->accel_working = true;
  void* cpu = nullptr;
  if (zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_GTT, &nop_bo, &nop_bus, &cpu) != 0) abort();
  for (u32 i = 0; i < 1024; ++i) static_cast<u32*>(cpu)[i] = rt::te::NOP;
  // The memory manager, over a layout a memory-controller block would make
  // (none is live on this board): program buffers need it.
  fuzzwork::start_memory(a);
  make_kernel_guard();
}

// A byte stream over the payload: zeros once it runs out.
struct Stream {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  u32 u32v() { return u8() | u32{u8()} << 8 | u32{u8()} << 16 | u32{u8()} << 24; }
  u64 u64v() { return u32v() | u64{u32v()} << 32; }
};

// What the file holds for the requests to name.
struct Names {
  u32 ctx, uf, bo[2], syncobj[2], list;
};

constexpr s32 kPriorities[] = {-2048, -1023, -512, 0, 512, 1023, 77};

u32 count_of(uint8_t b) { return b == 0xFF ? 0x10000000u : b == 0xFE ? 0xFFFFFFFFu : b; }

// Writes len bytes at a place when the caller may write there, and returns
// the place's address.
u64 put(const places& pl, unsigned cls, uint32_t off, const void* bytes, size_t len) {
  const uintptr_t at = pointer_of(pl, cls, off);
  if (const size_t w = writable_at(pl, at, len)) memcpy(reinterpret_cast<void*>(at), bytes, w);
  return at;
}

// The writable scratch area for nested records, handed out front to back.
struct Arena {
  uintptr_t next, end;
  u64 take(const void* bytes, size_t len) {
    if (next + len > end) next = end - len;
    memcpy(reinterpret_cast<void*>(next), bytes, len);
    const u64 at = next;
    next += (len + 7) & ~size_t{7};
    return at;
  }
};

u64 nested(const places& pl, Arena& arena, uint8_t where, uint32_t seed, unsigned slot, const void* bytes,
           size_t len) {
  // Most nested records lie in the writable pages; some anywhere.
  if ((where & 0xC0) != 0xC0) return arena.take(bytes, len);
  const uint32_t r = pick(seed, slot);
  return put(pl, r & 7, r >> 4, bytes, len);
}

int request(drm_file* f, u32 slot, const places& pl, uint8_t where, void* rec, size_t len) {
  const u64 at = put(pl, where & 7, static_cast<u32>(where >> 3) * 8, rec, len);
  return int(zeduve_file_ioctl(f, zeduve_ioctls[slot].cmd, user_ptr<void>(static_cast<uintptr_t>(at))));
}

void fix_chunk(u32 id, u8* d, u32 bytes, const Names& nm, Stream& s, bool fix) {
  if (id == ZEDUVE_CHUNK_ID_IB && bytes >= sizeof(drm_zeduve_cs_chunk_ib)) {
    auto* ib = reinterpret_cast<drm_zeduve_cs_chunk_ib*>(d);
    const u32 off = ib->_pad % 4096 & ~3u;
    ib->va_start = nop_bus + off;
    ib->ib_bytes = ib->ib_bytes % (4096 - off + 4) & ~3u;
    if (fix) {
      ib->ip_type %= 10;
      ib->ip_instance &= ib->ip_instance & 0x100 ? 1 : 0;
      ib->ring %= 2;
    }
    return;
  }
  if (!fix) return;
  switch (id) {
    case ZEDUVE_CHUNK_ID_FENCE:
      if (bytes >= 8) reinterpret_cast<u32*>(d)[0] = (d[4] & 1) ? nm.uf : nm.bo[d[4] >> 1 & 1];
      break;
    case ZEDUVE_CHUNK_ID_DEPENDENCIES:
    case ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES:
      for (u32 o = 0; o + 24 <= bytes; o += 24) {
        auto* dep = reinterpret_cast<drm_zeduve_cs_chunk_dep*>(d + o);
        dep->ctx_id = nm.ctx;
        dep->ip_type %= 3;
        dep->ring %= 2;
        dep->ip_instance = 0;
        dep->handle = dep->handle & 0x80 ? ~0ull : dep->handle % 40;
      }
      break;
    case ZEDUVE_CHUNK_ID_SYNCOBJ_IN:
    case ZEDUVE_CHUNK_ID_SYNCOBJ_OUT:
      for (u32 o = 0; o + 4 <= bytes; o += 4) reinterpret_cast<u32*>(d + o)[0] = nm.syncobj[d[o] & 1];
      break;
    case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT:
    case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_SIGNAL:
      for (u32 o = 0; o + 16 <= bytes; o += 16) {
        auto* t = reinterpret_cast<drm_zeduve_cs_chunk_syncobj*>(d + o);
        t->handle = nm.syncobj[t->handle & 1];
        t->point %= 4;
        t->flags &= 1;
      }
      break;
    default: break;
  }
  (void)s;
}

void run_cs(drm_file* f, const places& pl, const uint8_t* h, Stream& s, const Names& nm, Arena& arena) {
  const uint32_t seed = h[4] | h[5] << 8 | h[6] << 16 | uint32_t{h[7]} << 24;
  const u32 count = count_of(h[1]);
  const u32 real = count < 8 ? count : 8;
  u64 addrs[8] = {};
  for (u32 i = 0; i < real; ++i) {
    const u32 id = s.u8() % 12;
    const uint8_t lb = s.u8();
    const uint8_t where = s.u8();
    const uint8_t mode = s.u8();
    u32 length_dw = lb < 0xF0 ? lb % 17 : (lb & 1 ? 0x20000000u : 0xFFFFFFFFu);
    u8 data[68] = {};
    const u32 bytes = length_dw <= 17 ? length_dw * 4 : 0;
    for (u32 k = 0; k < bytes; ++k) data[k] = s.u8();
    if (id == ZEDUVE_CHUNK_ID_BO_HANDLES && (mode & 1) && bytes >= 24) {
      // An inline list of the file's buffers, at a stride of 8 or 16.
      auto* in = reinterpret_cast<drm_zeduve_bo_list_in*>(data);
      const u32 stride = (mode & 2) ? 16 : 8;
      u32 entries[12] = {nm.bo[0], data[0], 0, 0, nm.bo[1], data[1], 0, 0, nm.uf, data[2], 0, 0};
      if (stride == 8) {
        u32 packed[6] = {nm.bo[0], data[0], nm.bo[1], data[1], nm.uf, data[2]};
        memcpy(entries, packed, sizeof(packed));
      }
      in->bo_number = in->bo_number % 4;
      in->bo_info_size = stride;
      in->bo_info_ptr = nested(pl, arena, where, seed, 16 + i, entries, sizeof(entries));
    } else {
      fix_chunk(id, data, bytes, nm, s, mode & 1);
    }
    const u64 data_at = nested(pl, arena, where, seed, i, data, bytes ? bytes : 4);
    drm_zeduve_cs_chunk c{id, length_dw, data_at};
    addrs[i] = nested(pl, arena, mode & 0xC0, seed, 8 + i, &c, sizeof(c));
  }
  drm_zeduve_cs cs{};
  cs.in.ctx_id = (h[2] & 0x40) ? nm.ctx + 1 : nm.ctx;
  cs.in.bo_list_handle = (h[2] & 0x80) ? nm.list : 0;
  cs.in.num_chunks = count;
  cs.in.chunks = nested(pl, arena, h[2], seed, 31, addrs, sizeof(addrs));
  // The request record itself lies at the start of the writable pages; for
  // one seed in eight it lies where byte 2 points as well, like the chunks.
  // Seeds with bits 24-27 all set submit on the kind with the patch step;
  // the two kinds differ in that hook alone, which only the submission reads.
  const bool patch = (seed >> 24 & 0xF) == 0xF;
  if (patch) ring.ring.funcs = &te_patch_funcs;
  (void)request(f, kCs, pl, (seed >> 29) == 7 ? h[2] : 0, &cs, sizeof(cs));
  if (patch) ring.ring.funcs = &rt::te_cs_funcs;
}

u64 timeout_of(uint8_t b, u64 raw) {
  switch (b & 3) {
    case 0: return 0;
    case 1: return u64(ktime_get_ns()) + 2'000'000;
    case 2: return ~0ull;   // negative: no limit
    default: return raw;
  }
}

void run_input(const uint8_t* data, size_t size) {
  static const places pl = make_places();
  auto* ro = reinterpret_cast<const u8*>(pl.readonly);
  static u8 ro_before[kPage], kernel_before[kKernelGuard];
  zeduve_device* a = adev();
  drm_file* f = drm_open_minor(unsigned(adev_to_drm(a)->primary->index));
  if (IS_ERR_OR_NULL(f)) abort();
  Names nm{};
  {
    drm_zeduve_ctx c{};
    c.in.op = ZEDUVE_CTX_OP_ALLOC_CTX;
    if (zeduve_ctx_ioctl(adev_to_drm(a), &c, f)) abort();
    nm.ctx = c.out.alloc.ctx_id;
    const u32 domains[3] = {ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_DOMAIN_CPU};
    u32* handles[3] = {&nm.uf, &nm.bo[0], &nm.bo[1]};
    for (int i = 0; i < 3; ++i) {
      drm_gem_object* obj = nullptr;
      if (zeduve_gem_object_create(a, 4096, domains[i], 0, &obj) || drm_gem_handle_create(f, obj, handles[i])) abort();
      drm_gem_object_put(obj);
    }
    for (int i = 0; i < 2; ++i) {
      drm_syncobj* so = nullptr;
      dma_fence* stub = i ? dma_fence_get_stub() : nullptr;
      if (drm_syncobj_create(&so, 0, stub) || drm_syncobj_get_handle(f, so, &nm.syncobj[i])) abort();
      dma_fence_put(stub);
      drm_syncobj_put(so);
    }
    drm_zeduve_bo_list_entry e[2] = {{nm.bo[0], 1}, {nm.bo[1], 2}};
    auto* ue = static_cast<drm_zeduve_bo_list_entry*>(UserAlloc(sizeof(e)));
    memcpy(ue, e, sizeof(e));
    drm_zeduve_bo_list l{};
    l.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 2, 8, reinterpret_cast<uintptr_t>(ue)};
    if (zeduve_bo_list_ioctl(adev_to_drm(a), &l, f)) abort();
    nm.list = l.out.list_handle;
    (void)UserFree(ue);
  }
  for (int n = 0; n < 8 && size >= 8; ++n) {
    const uint8_t* h = data;
    data += 8;
    size -= 8;
    const size_t len = h[3] < size ? h[3] : size;
    Stream s{data, len};
    data += len;
    size -= len;
    // Top-level records lie within the first 256 bytes of their place;
    // nested ones in the writable pages above.
    Arena arena{pl.block + 512, pl.block + 2 * kPage};
    memcpy(ro_before, ro, kPage);
    memcpy(kernel_before, kernel_guard, kKernelGuard);
    const uint32_t seed = h[4] | h[5] << 8 | h[6] << 16 | uint32_t{h[7]} << 24;
    switch (h[0] % 8) {
      case 0: run_cs(f, pl, h, s, nm, arena); break;
      case 1: {
        u32 entries[16];
        for (u32& w : entries) w = s.u32v();
        for (u32 i = 0; i < 16; i += 2) entries[i] = (entries[i] & 0x100) ? entries[i] : nm.bo[entries[i] & 1];
        drm_zeduve_bo_list l{};
        l.in.operation = s.u8() % 4;
        l.in.list_handle = s.u8() & 1 ? nm.list : s.u8();
        l.in.bo_number = count_of(h[1]);
        l.in.bo_info_size = s.u8() % 20;
        l.in.bo_info_ptr = nested(pl, arena, h[2], seed, 0, entries, sizeof(entries));
        (void)request(f, kBoList, pl, 0, &l, sizeof(l));
        break;
      }
      case 2: {
        drm_zeduve_wait_cs w{};
        w.in.handle = s.u8() & 1 ? s.u64v() : s.u8() % 40;
        const uint8_t tb = s.u8();
        w.in.timeout = timeout_of(tb, s.u64v());
        w.in.ip_type = s.u8() % 10;
        w.in.ip_instance = s.u8() & 1;
        w.in.ring = s.u8() % 3;
        w.in.ctx_id = s.u8() & 1 ? nm.ctx : s.u32v();
        (void)request(f, kWaitCs, pl, h[2], &w, sizeof(w));
        break;
      }
      case 3: {
        drm_zeduve_fence names[6];
        for (auto& nmf : names) {
          nmf.ctx_id = s.u8() & 3 ? nm.ctx : s.u32v();
          nmf.ip_type = s.u8() % 10;
          nmf.ip_instance = s.u8() & 1;
          nmf.ring = s.u8() % 3;
          nmf.seq_no = s.u8() & 1 ? ~0ull : s.u8() % 40;
        }
        drm_zeduve_wait_fences w{};
        w.in.fence_count = h[1] < 7 ? h[1] : count_of(h[1]);
        w.in.wait_all = s.u8() & 1;
        const uint8_t tb = s.u8();
        w.in.timeout_ns = timeout_of(tb, s.u64v());
        w.in.fences = nested(pl, arena, h[2], seed, 0, names, sizeof(names));
        (void)request(f, kWaitFences, pl, 0, &w, sizeof(w));
        break;
      }
      case 4: {
        drm_zeduve_fence_to_handle t{};
        t.in.fence = {s.u8() & 3 ? nm.ctx : s.u32v(), s.u8() % 10u, s.u8() & 1u, s.u8() % 3u,
                      s.u8() & 1 ? ~0ull : s.u8() % 40u};
        t.in.what = s.u8() % 5;
        (void)request(f, kFenceToHandle, pl, h[2], &t, sizeof(t));
        break;
      }
      case 5: {
        drm_zeduve_ctx c{};
        c.in.op = s.u8() % 6;
        c.in.flags = s.u8() == 0xFF;
        c.in.ctx_id = s.u8() & 1 ? nm.ctx : s.u8();
        c.in.priority = kPriorities[s.u8() % 7];
        (void)request(f, kCtx, pl, h[2], &c, sizeof(c));
        break;
      }
      case 6: {
        drm_zeduve_sched c{};
        c.op = s.u8() % 4;
        c.fd = s.u8() & 1 ? s.u32v() : s.u8();
        c.priority = kPriorities[s.u8() % 7];
        c.ctx_id = s.u8() & 1 ? nm.ctx : s.u32v();
        (void)request(f, kSched, pl, h[2], &c, sizeof(c));
        break;
      }
      default: {
        // The answer goes to a zeroed area of the writable pages (or, for
        // some inputs, anywhere); the query names every number and some past.
        static const u8 zeros[256] = {};
        drm_zeduve_info q{};
        q.query = s.u8() % 0x24;
        const uint8_t rs = s.u8();
        q.return_size = rs < 0xF0 ? rs : (rs & 1 ? 0x10000u : 0xFFFFFFFFu);
        for (u32 i = 0; i < 4; ++i) {
          const u32 w = s.u32v();
          memcpy(reinterpret_cast<u8*>(&q) + 16 + 4 * i, &w, 4);
        }
        q.return_pointer = nested(pl, arena, h[2], seed, 0, zeros, sizeof(zeros));
        (void)request(f, kInfo, pl, 0, &q, sizeof(q));
        break;
      }
    }
    if (h[0] & 8) gpu_debug_dump(adev_to_drm(a));
    if (memcmp(ro_before, ro, kPage) != 0) {
      fprintf(stderr, "request %u wrote into the caller's read-only page\n", h[0] % 8);
      abort();
    }
    if (memcmp(kernel_before, kernel_guard, kKernelGuard) != 0) {
      fprintf(stderr, "request %u wrote into kernel memory\n", h[0] % 8);
      abort();
    }
  }
  (void)zeduve_file_flush(f);
  if (drm_release_file(f) != 0) abort();
  if (!ring.engine->error().empty()) {
    fprintf(stderr, "the test engine stopped: %s\n", ring.engine->error().c_str());
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu);   // ZEDA10
  // The board's blocks are test blocks, as in the submission tests: the test
  // ring stands in for the engines, which the real block list leaves disabled.
  orv::zeduve_stub_block_hook = [](orv::zeduve_device*, int, const char*, orv::zeduve_stub_hook, orv::u32) { return 0; };
  // The set-up starts the memory manager itself, as the submission tests do:
  // the memory controller is listed as a test block too, and so are the
  // graphics and copy engines, whose buffers would need it at software init
  // (the test ring stands in for them).
  orv::zeduve_stub_only_types = 1u << orv::DOV_IP_BLOCK_TYPE_GMC | 1u << orv::DOV_IP_BLOCK_TYPE_GFX |
                                1u << orv::DOV_IP_BLOCK_TYPE_SDMA;
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
