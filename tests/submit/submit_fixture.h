// A client of the GPU driver submitting work to a test ring: the booted
// board with one test ring whose scheduler is the graphics kind's, a DRM
// file opened by a program, and helpers that pass request records through
// the file's request entry in the program's memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_syncobj.h"
#include "tests/rings/ring_fixture.h"
#include "tests/zeduve/memory_fixture.h"
#include "tests/support/call_ref.h"

namespace st {

using namespace orv;
namespace te = orv::test_engine;

// Request slots of the GPU driver's table.
enum : u32 { kCtx = 2, kBoList = 3, kCs = 4, kWaitCs = 9, kWaitFences = 0x12, kFenceToHandle = 0x14 };

// A fence the test signals itself.
inline spinlock_t gate_lock;
inline const char* gate_name(dma_fence*) { return "gate"; }
inline const dma_fence_ops gate_ops = {.get_driver_name = gate_name, .get_timeline_name = gate_name};
inline dma_fence* make_gate() {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, &gate_ops, &gate_lock, dma_fence_context_alloc(1), 1);
  return f;
}

class Submit : public ::testing::Test {
 protected:
  // These tests start memory themselves (zt::start_memory).
  static zt::BoardConfig stand_in_mc() {
    zt::BoardConfig c;
    c.live_mc = false;
    return c;
  }
  zt::Board board{stand_in_mc()};
  rt::TestRing rings[2];
  int nrings = 1;   // a fixture with a second graphics ring sets 2
  drm_file* file = nullptr;

  void SetUp() override {
    board.run([&] {
      rt::make_rings(board, rings, nrings, 256, 1000, &rt::te_cs_funcs, true);
      if (zeduve_device* adev = zt::Board::adev()) {
        adev->accel_working = true;
        start_memory(adev);
      }
    });
  }
  // The model's memory controller is not programmed here, so the test rings
  // take every GPU address as a bus address, a GART one too: the GART window
  // lies over a run of RAM the fixture holds, so that what the rings and the
  // tests write at its addresses lands in no frame the OS handed anyone else.
  static constexpr u32 kGartPages = 4096;
  static inline u32 gart_ram = 0;
  static void start_memory(zeduve_device* adev) {
    gart_ram = AllocPages(kGartPages);
    ASSERT_NE(gart_ram, 0u);
    zt::start_memory(adev, gart_ram, u64{kGartPages} * 4096);
  }
  static void stop_memory(zeduve_device* adev) {
    zt::stop_memory(adev);
    for (u32 i = 0; i < kGartPages && gart_ram; ++i) FreePage(gart_ram + i * 4096);
    gart_ram = 0;
  }
  void TearDown() override {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      if (!adev) return;
      rt::take_rings_down(adev, rings, nrings);
      // Closing the file let go of every job, fence collection entry and
      // buffer the submissions held.
      EXPECT_EQ(zeduve_job_live(), 0);
      EXPECT_EQ(zeduve_sync_live(), 0);
      stop_memory(adev);
      for (int i = 0; i < 100 && ttm_glob.bo_count; ++i) schedule_timeout_uninterruptible(1);
      EXPECT_EQ(ttm_glob.bo_count, 0u);
      zeduve_bo_fini(adev);
    });
  }
  static zeduve_device* adev() { return zt::Board::adev(); }

  // Runs fn as a program with the file open; closes it afterwards.
  void as_program(orvtest::CallRef<void()> fn) {
    ASSERT_NE(adev(), nullptr);
    const unsigned minor = unsigned(adev_to_drm(adev())->primary->index);
    board.machine->run_program([&] {
      file = drm_open_minor(minor);
      ASSERT_FALSE(IS_ERR_OR_NULL(file));
      fn();
      EXPECT_EQ(drm_release_file(file), 0);
      file = nullptr;
    });
  }

  // Program memory holding a copy of `bytes`.
  template <typename T>
  T* place(const T& value) {
    auto* p = static_cast<T*>(board.machine->user_alloc(sizeof(T)));
    std::memcpy(p, &value, sizeof(T));
    return p;
  }
  u64 addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

  // One request with its record in program memory; the record is copied back.
  template <typename T>
  int req(u32 slot, T* rec) {
    T* u = place(*rec);
    const int r = int(zeduve_file_ioctl(file, zeduve_ioctls[slot].cmd, user_ptr<void>(reinterpret_cast<uintptr_t>(u))));
    std::memcpy(rec, u, sizeof(T));
    return r;
  }

  int ctx_op(u32 op, u32 id, s32 prio, drm_zeduve_ctx* out = nullptr, u32 flags = 0) {
    drm_zeduve_ctx a{};
    a.in.op = op;
    a.in.flags = flags;
    a.in.ctx_id = id;
    a.in.priority = prio;
    const int r = req(kCtx, &a);
    if (out) *out = a;
    return r;
  }
  u32 new_ctx() {
    drm_zeduve_ctx a{};
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_ALLOC_CTX, 0, 0, &a), 0);
    return a.out.alloc.ctx_id;
  }

  // A GEM buffer of the file; its buffer object is handed back without a
  // reference of its own (the handle keeps it).
  u32 gem(u32 size, u32 domain = ZEDUVE_GEM_DOMAIN_GTT, zeduve_bo** out = nullptr) {
    drm_gem_object* obj = nullptr;
    EXPECT_EQ(zeduve_gem_object_create(adev(), size, domain, 0, &obj), 0);
    if (!obj) return 0;
    u32 h = 0;
    EXPECT_EQ(drm_gem_handle_create(file, obj, &h), 0);
    if (out) *out = gem_to_zeduve_bo(obj);
    drm_gem_object_put(obj);
    return h;
  }
  // A buffer list of the given GEM handles, each at priority 3, created
  // through the request; its answer.
  int bo_list_of(std::initializer_list<u32> handles, drm_zeduve_bo_list* list) {
    std::vector<drm_zeduve_bo_list_entry> entries;
    for (u32 h : handles) entries.push_back({h, 3});
    *list = {};
    list->in.operation = ZEDUVE_BO_LIST_OP_CREATE;
    list->in.bo_number = u32(entries.size());
    list->in.bo_info_size = 8;
    void* at = board.machine->user_alloc(u32(entries.size() * sizeof entries[0]));
    std::memcpy(at, entries.data(), entries.size() * sizeof entries[0]);
    list->in.bo_info_ptr = addr(at);
    return req(kBoList, list);
  }
  // Places a buffer in GTT now and gives its bus address and host view.
  u8* placed(zeduve_bo* bo, u64* bus) {
    EXPECT_EQ(ttm_bo_reserve(&bo->tbo, false, false, nullptr), 0);
    ttm_operation_ctx ctx = {};
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_GTT);
    EXPECT_EQ(ttm_bo_validate(&bo->tbo, &bo->placement, &ctx), 0);
    EXPECT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    ttm_bo_unreserve(&bo->tbo);
    *bus = zeduve_bo_gpu_offset(bo);
    return board.machine->phys(static_cast<u32>(*bus), 4096);
  }

  u32 syncobj(dma_fence* fence = nullptr) {
    drm_syncobj* s = nullptr;
    EXPECT_EQ(drm_syncobj_create(&s, 0, fence), 0);
    u32 h = 0;
    EXPECT_EQ(drm_syncobj_get_handle(file, s, &h), 0);
    drm_syncobj_put(s);
    return h;
  }
  bool syncobj_signalled(u32 h, u64 point = 0) {
    dma_fence* f = nullptr;
    if (drm_syncobj_find_fence(file, h, point, 0, &f)) return false;
    const bool s = dma_fence_is_signaled(f);
    dma_fence_put(f);
    return s;
  }

  // Chunks in program memory, built up one by one.
  struct Chunks {
    Submit* t;
    std::vector<u64> addrs;
    template <typename T>
    Chunks& add(u32 id, const T* data, u32 count = 1) {
      const u32 bytes = u32(sizeof(T)) * count;
      void* d = t->board.machine->user_alloc(bytes ? bytes : 4);
      std::memcpy(d, data, bytes);
      drm_zeduve_cs_chunk c{id, bytes / 4, t->addr(d)};
      addrs.push_back(t->addr(t->place(c)));
      return *this;
    }
    Chunks& raw(u32 id, u32 length_dw, u64 data) {
      drm_zeduve_cs_chunk c{id, length_dw, data};
      addrs.push_back(t->addr(t->place(c)));
      return *this;
    }
  };
  Chunks chunks() { return Chunks{this, {}}; }

  int cs(u32 ctx, const Chunks& c, u64* seq = nullptr, u32 bo_list = 0) {
    void* arr = board.machine->user_alloc(u32(c.addrs.size() * 8) + 8);
    if (!c.addrs.empty()) std::memcpy(arr, c.addrs.data(), c.addrs.size() * 8);
    drm_zeduve_cs a{};
    a.in.ctx_id = ctx;
    a.in.bo_list_handle = bo_list;
    a.in.num_chunks = u32(c.addrs.size());
    a.in.chunks = addr(arr);
    const int r = req(kCs, &a);
    if (seq && !r) *seq = a.out.handle;
    return r;
  }

  static drm_zeduve_cs_chunk_ib ib(u64 va, u32 bytes, u32 ip = 0, u32 ring = 0) {
    drm_zeduve_cs_chunk_ib c{};
    c.va_start = va;
    c.ib_bytes = bytes;
    c.ip_type = ip;
    c.ring = ring;
    return c;
  }

  int wait_cs(u32 ctx, u64 seq, u64 timeout_ns, u64* status) {
    drm_zeduve_wait_cs w{};
    w.in.handle = seq;
    w.in.timeout = timeout_ns;
    w.in.ctx_id = ctx;
    const int r = req(kWaitCs, &w);
    *status = w.out.status;
    return r;
  }
  u64 in_ms(u64 ms) { return u64(ktime_get_ns()) + ms * 1000000; }
};

}  // namespace st
