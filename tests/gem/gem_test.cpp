// The GEM buffer requests as programs reach them: "DISPLAY" codes 64 + n on
// the caller's DRM file, with records in the program's memory, on a board
// whose copy engine is the test engine.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_file_ops.h"
#include "include/kernel/vm_area.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "tests/gem/gem_fixture.h"
#include "tests/support/call_ref.h"

namespace gm {
namespace gem_test {

constexpr u64 kMB = 1ull << 20;
constexpr u32 kCreate = 0x00, kMmap = 0x01, kMetadata = 0x06, kWaitIdle = 0x07, kVa = 0x08, kOp = 0x10,
              kUserptr = 0x11;

class Gem : public CopyBoard {
 protected:
  // Inside a program: a request with the record at `in` (its memory).
  int call(u32 code, void* in, u32 size) {
    os::service_request req = {};
    req.code = code;
    req.input = static_cast<u32>(reinterpret_cast<uintptr_t>(in));
    req.input_size = size;
    return drm_thread_dispatch(adev_to_drm(adev()), &req);
  }
  // Inside a program: request `nr` of the driver with a copy of *rec in
  // fresh program memory; the record is copied back.
  template <typename T>
  int req(u32 nr, T* rec) {
    auto* u = static_cast<T*>(board.machine->user_alloc(sizeof(T)));
    std::memcpy(u, rec, sizeof(T));
    const int r = call(DRM_THREAD_DRIVER_FIRST + nr, u, sizeof(T));
    std::memcpy(rec, u, sizeof(T));
    return r;
  }
  static drm_file* file() {
    drm_thread_client* c = drm_thread_client_find(cpu::read_cr3());
    return c ? c->file : nullptr;
  }
  static zeduve_bo* bo_of(u32 handle) {
    drm_gem_object* obj = drm_gem_object_lookup(file(), handle);
    if (!obj) return nullptr;
    drm_gem_object_put(obj);   // the handle keeps it
    return gem_to_zeduve_bo(obj);
  }
  int create(u64 size, u64 domains, u64 flags, u32* handle = nullptr, u64 alignment = 0,
             drm_zeduve_gem_create* out = nullptr) {
    drm_zeduve_gem_create c = {};
    c.in.bo_size = size;
    c.in.alignment = alignment;
    c.in.domains = domains;
    c.in.domain_flags = flags;
    const int r = req(kCreate, &c);
    if (handle) *handle = c.out.handle;
    if (out) *out = c;
    return r;
  }
  // Maps a buffer through its MMAP offset into the program; its address.
  u8* map(u32 handle, u64 size) {
    drm_zeduve_gem_mmap m = {};
    m.in.handle = handle;
    EXPECT_EQ(req(kMmap, &m), 0);
    drm_thread_map_rec rec = {m.out.addr_ptr, size, 0};
    EXPECT_EQ(req(DRM_THREAD_MAP - DRM_THREAD_DRIVER_FIRST, &rec), 0);
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(rec.address));
  }
  void as_program(orvtest::CallRef<void()> fn) {
    board.machine->run_program([&] {
      fn();
      os::service_request rel = {};
      rel.code = DRM_THREAD_RELEASE;
      (void)drm_thread_dispatch(adev_to_drm(adev()), &rel);
    });
  }
};

TEST_F(Gem, request_rows_have_the_command_words_of_their_direction_size_type_and_number) {
  struct Row {
    u32 nr;
    const char* name;
    u32 dir;   // 3 read and write, 1 write only (in)
    u32 size;
  };
  const Row rows[] = {{0x00, "ZEDUVE_GEM_CREATE", 3, 32},   {0x01, "ZEDUVE_GEM_MMAP", 3, 8},
                      {0x06, "ZEDUVE_GEM_METADATA", 3, 288}, {0x07, "ZEDUVE_GEM_WAIT_IDLE", 3, 16},
                      {0x08, "ZEDUVE_GEM_VA", 1, 40},       {0x10, "ZEDUVE_GEM_OP", 3, 16},
                      {0x11, "ZEDUVE_GEM_USERPTR", 3, 24}};
  for (const Row& r : rows) {
    const u32 cmd = r.dir << 30 | r.size << 16 | 0x64u << 8 | (0x40 + r.nr);
    EXPECT_EQ(zeduve_ioctls[r.nr].cmd, cmd) << r.name;
    EXPECT_STREQ(zeduve_ioctls[r.nr].name, r.name);
    EXPECT_EQ(zeduve_ioctls[r.nr].flags, 0x21u) << r.name;
  }
  EXPECT_EQ(sizeof(drm_zeduve_gem_create), 32u);
  EXPECT_EQ(sizeof(drm_zeduve_gem_metadata), 288u);
}

TEST_F(Gem, create_refuses_bad_flags_domains_and_sizes_and_leaves_nothing) {
  board.run([&] {
    start();
    as_program([&] {
      struct Case {
        u64 size, alignment, domains, flags;
        int expected;
        const char* what;
      };
      const Case cases[] = {
          {4096, 0, ZEDUVE_GEM_DOMAIN_VRAM, 0x100, -EINVAL, "a flag outside 0x4CF"},
          {4096, 0, ZEDUVE_GEM_DOMAIN_VRAM, 1ull << 32, -EINVAL, "a flag above bit 31"},
          {4096, 0, 0x40, 0, -EINVAL, "a domain outside 0x3F"},
          {4096, 0, 0x0C, 0, -EINVAL, "GDS with VRAM"},
          {4096, 0, 0x18, 0, -EINVAL, "GDS with GWS"},
          {4096, 0, (1ull << 32) | ZEDUVE_GEM_DOMAIN_GTT, 0, -EINVAL, "a domain above bit 31"},
          {(4ull << 30) + 4096, 0, ZEDUVE_GEM_DOMAIN_GTT, 0, -EINVAL, "4 GB + 4 KB"},
          {0xFFFFF001ull, 0, ZEDUVE_GEM_DOMAIN_GTT, 0, -EINVAL, "rounds up past 32 bits"},
          {4096, 1ull << 32, ZEDUVE_GEM_DOMAIN_GTT, 0, -EINVAL, "an alignment past 32 bits"},
          {4096, 0, ZEDUVE_GEM_DOMAIN_GDS, ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID, -EINVAL, "per-VM GDS"},
          {4096, 0, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_ENCRYPTED, -EINVAL, "secure without TMZ"},
      };
      const u64 bos = ttm_glob.bo_count;
      for (const Case& c : cases) {
        drm_zeduve_gem_create out = {};
        EXPECT_EQ(create(c.size, c.domains, c.flags, nullptr, c.alignment, &out), c.expected) << c.what;
        EXPECT_EQ(ttm_glob.bo_count, bos) << c.what << ": nothing created";
        EXPECT_EQ(out.in.bo_size, c.size) << c.what << ": the record stays as passed";
      }
      EXPECT_EQ(count_lines("GDS bo cannot be per-vm-bo"), 1u);
      EXPECT_EQ(count_lines("Cannot allocate secure buffer since TMZ is disabled"), 1u);
      EXPECT_EQ(idr_find(&file()->object_idr, 1), nullptr) << "no handle was made";

      // A good one: the handle in the first 4 bytes, the rest zero.
      drm_zeduve_gem_create out = {};
      ASSERT_EQ(create(64 * 1024, ZEDUVE_GEM_DOMAIN_GTT, 0, nullptr, 4096, &out), 0);
      u32 words[8];
      std::memcpy(words, &out, 32);
      EXPECT_NE(words[0], 0u);
      for (int i = 1; i < 8; ++i) EXPECT_EQ(words[i], 0u) << i;
      EXPECT_EQ(bo_of(words[0])->tbo.base.size, 64u * 1024);
    });
    finish();
  });
}

TEST_F(Gem, a_vram_create_without_room_is_retried_in_vram_and_gtt) {
  board.run([&] {
    start({.vram = 64ull << 20, .gart = 128ull << 20});
    as_program([&] {
      u32 h = 0;
      ASSERT_EQ(create(60 * kMB, ZEDUVE_GEM_DOMAIN_VRAM, 0, &h), 0);
      zeduve_bo* bo = bo_of(h);
      ASSERT_NE(bo, nullptr);
      EXPECT_EQ(bo->tbo.resource->mem_type, TTM_PL_TT);
      EXPECT_EQ(bo->allowed_domains, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
    });
    finish();
  });
}

TEST_F(Gem, a_cleared_vram_buffer_reads_back_zero_through_its_mapping) {
  board.run([&] {
    start();
    as_program([&] {
      // A buffer that leaves 0xAA behind where the next one will lie.
      u32 old = 0;
      ASSERT_EQ(create(kMB, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED, &old), 0);
      u8* p = map(old, kMB);
      ASSERT_NE(p, nullptr);
      std::memset(p, 0xAA, kMB);
      const u32 where = bo_of(old)->tbo.resource->start;
      drm_thread_unmap_rec unmap = {reinterpret_cast<uintptr_t>(p)};
      ASSERT_EQ(req(DRM_THREAD_UNMAP - DRM_THREAD_DRIVER_FIRST, &unmap), 0);
      drm_gem_close_rec close = {old, 0};
      auto* uc = static_cast<drm_gem_close_rec*>(board.machine->user_alloc(sizeof(close)));
      *uc = close;
      ASSERT_EQ(call(DRM_THREAD_CLOSE, uc, sizeof(close)), 0);

      u32 h = 0;
      ASSERT_EQ(create(kMB, ZEDUVE_GEM_DOMAIN_VRAM,
                       ZEDUVE_GEM_CREATE_VRAM_CLEARED | ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED, &h),
                0);
      zeduve_bo* bo = bo_of(h);
      ASSERT_EQ(bo->tbo.resource->mem_type, TTM_PL_VRAM);
      EXPECT_EQ(bo->tbo.resource->start, where) << "over the 0xAA bytes";
      drm_zeduve_gem_wait_idle w = {};
      w.in.handle = h;
      w.in.timeout = ~0ull >> 1;
      ASSERT_EQ(req(kWaitIdle, &w), 0);
      EXPECT_EQ(w.out.status, 0u);
      u8* q = map(h, kMB);
      ASSERT_NE(q, nullptr);
      for (u64 i = 0; i < kMB; i += 509) ASSERT_EQ(q[i], 0) << i;
      EXPECT_EQ(engine().copy_packets().back().op, te::OP_FILL);
    });
    finish();
  });
}

TEST_F(Gem, user_pointers_are_refused_with_the_right_error) {
  board.run([&] {
    start();
    as_program([&] {
      struct Case {
        u64 addr, size;
        u32 flags;
        int expected;
      };
      const Case cases[] = {{0x10000, 0x2000, 0x2, -EACCES},   {0x10000, 0x2000, 0x1, -ENODEV},
                            {0x10000, 0x2000, 0x9, -ENODEV},   {0x10100, 0x2000, 0x1, -EINVAL},
                            {0x10000, 0x2100, 0x1, -EINVAL},   {0x10000, 0x2000, 0x10, -EINVAL},
                            // The largest page multiple below 4 GB passes the size check (and
                            // finds no room); 4 GB does not.
                            {0x10000, 0xFFFFF000ull, 0x1, -ENOSPC}, {0x10000, 1ull << 32, 0x1, -EINVAL}};
      const u64 bos = ttm_glob.bo_count;
      for (const Case& c : cases) {
        drm_zeduve_gem_userptr u = {c.addr, c.size, c.flags, 0};
        EXPECT_EQ(req(kUserptr, &u), c.expected) << c.flags;
        EXPECT_EQ(u.handle, 0u);
      }
      EXPECT_EQ(ttm_glob.bo_count, bos);
      EXPECT_EQ(count_lines("HMM_MIRROR kernel config option is not enabled"), 1u) << "warned once";
    });
    finish();
  });
}

TEST_F(Gem, wait_idle_with_a_past_time_out_answers_at_once) {
  board.run([&] {
    start();
    as_program([&] {
      u32 h = 0;
      ASSERT_EQ(create(4096, ZEDUVE_GEM_DOMAIN_GTT, 0, &h), 0);
      drm_zeduve_gem_wait_idle w = {};
      w.in.handle = h;
      w.in.timeout = 1;   // long past
      const u64 t0 = board.machine->now_ns();
      ASSERT_EQ(req(kWaitIdle, &w), 0);
      EXPECT_EQ(w.out.status, 0u) << "idle";
      // Busy: an unsignalled fence of the test's in its reservation.
      zeduve_bo* bo = bo_of(h);
      dma_fence* gate = make_gate();
      ASSERT_EQ(dma_resv_lock(bo->tbo.base.resv, nullptr), 0);
      dma_resv_add_excl_fence(bo->tbo.base.resv, gate);
      dma_resv_unlock(bo->tbo.base.resv);
      w = {};
      w.in.handle = h;
      w.in.timeout = 1;
      ASSERT_EQ(req(kWaitIdle, &w), 0);
      EXPECT_EQ(w.out.status, 1u) << "still busy";
      EXPECT_EQ(w.out.domain, 0u);
      EXPECT_LT(board.machine->now_ns() - t0, 10'000'000u) << "no sleeping";
      dma_fence_signal(gate);
      dma_fence_put(gate);
      w = {};
      w.in.handle = 77;
      EXPECT_EQ(req(kWaitIdle, &w), -ENOENT);
    });
    finish();
  });
}

TEST_F(Gem, metadata_and_placement_operations) {
  board.run([&] {
    start();
    as_program([&] {
      u32 h = 0;
      ASSERT_EQ(create(8192, ZEDUVE_GEM_DOMAIN_GTT, 0, &h), 0);
      drm_zeduve_gem_metadata m = {};
      m.handle = h;
      m.op = ZEDUVE_GEM_METADATA_OP_GET_METADATA;
      m.data.data_size_bytes = 99;
      ASSERT_EQ(req(kMetadata, &m), 0);
      EXPECT_EQ(m.data.data_size_bytes, 0u) << "no metadata yet";
      m = {};
      m.handle = h;
      m.op = ZEDUVE_GEM_METADATA_OP_SET_METADATA;
      m.data.data_size_bytes = 257;
      EXPECT_EQ(req(kMetadata, &m), -EINVAL);
      m.data.data_size_bytes = 8;
      m.data.data[0] = 0x11;
      m.data.data[1] = 0x22;
      m.data.flags = 5;
      m.data.tiling_info = 0x30;
      ASSERT_EQ(req(kMetadata, &m), 0);
      drm_zeduve_gem_metadata g = {};
      g.handle = h;
      g.op = ZEDUVE_GEM_METADATA_OP_GET_METADATA;
      ASSERT_EQ(req(kMetadata, &g), 0);
      EXPECT_EQ(g.data.data_size_bytes, 8u);
      EXPECT_EQ(g.data.data[1], 0x22u);
      EXPECT_EQ(g.data.flags, 5u);
      EXPECT_EQ(g.data.tiling_info, 0x30u);
      g.op = 9;
      EXPECT_EQ(req(kMetadata, &g), 0) << "another operation does nothing";

      drm_zeduve_gem_op op = {h, ZEDUVE_GEM_OP_SET_PLACEMENT, ZEDUVE_GEM_DOMAIN_VRAM};
      ASSERT_EQ(req(kOp, &op), 0);
      zeduve_bo* bo = bo_of(h);
      EXPECT_EQ(bo->preferred_domains, ZEDUVE_GEM_DOMAIN_VRAM);
      EXPECT_EQ(bo->allowed_domains, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
      op = {h, ZEDUVE_GEM_OP_SET_PLACEMENT, 0xFF};
      ASSERT_EQ(req(kOp, &op), 0);
      EXPECT_EQ(bo->preferred_domains, 0x7u);
      op = {h, 2, 0};
      EXPECT_EQ(req(kOp, &op), -EINVAL);
      op = {h + 40, ZEDUVE_GEM_OP_SET_PLACEMENT, 4};
      EXPECT_EQ(req(kOp, &op), -ENOENT);
    });
    finish();
  });
}

TEST_F(Gem, creation_info_goes_only_to_writable_program_memory) {
  board.run([&] {
    start();
    as_program([&] {
      u32 h = 0;
      ASSERT_EQ(create(3 * 4096, ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_CREATE_CPU_GTT_USWC, &h, 8192), 0);
      auto* out = static_cast<u64*>(board.machine->user_alloc(4096));
      drm_zeduve_gem_op op = {h, ZEDUVE_GEM_OP_GET_GEM_CREATE_INFO, reinterpret_cast<uintptr_t>(out)};
      ASSERT_EQ(req(kOp, &op), 0);
      EXPECT_EQ(out[0], 3u * 4096);
      EXPECT_EQ(out[1], 8192u);
      EXPECT_EQ(out[2], ZEDUVE_GEM_DOMAIN_GTT);
      EXPECT_EQ(out[3], 0u) << "write-combined GTT is dropped at creation";

      // A kernel address, an unmapped page, a read-only page and a record
      // running off the end of program memory: -14, nothing written.
      const u32 frame = AllocPage();
      void* ro = board.machine->user_alloc(4096);
      MapPage(ro, frame, os::kPagePresent | os::kPageUser | os::kPageWritable);
      std::memset(ro, 0x5C, 4096);
      MapPage(ro, frame, os::kPagePresent | os::kPageUser);
      void* gone = board.machine->user_alloc(4096);
      MapPage(gone, 0, 0);
      const u64 kernel_addr = 0x80001000u;
      const u64 bad[] = {kernel_addr, reinterpret_cast<uintptr_t>(gone), reinterpret_cast<uintptr_t>(ro),
                         layout::kUserTop - 16, 1ull << 33};
      for (u64 a : bad) {
        op = {h, ZEDUVE_GEM_OP_GET_GEM_CREATE_INFO, a};
        EXPECT_EQ(req(kOp, &op), -EFAULT) << std::hex << a;
      }
      for (int i = 0; i < 4096; ++i) ASSERT_EQ(static_cast<u8*>(ro)[i], 0x5C) << i;
      // The buffer is still usable: the reservation was given back.
      op = {h, ZEDUVE_GEM_OP_SET_PLACEMENT, ZEDUVE_GEM_DOMAIN_GTT};
      EXPECT_EQ(req(kOp, &op), 0);
      MapPage(ro, 0, 0);
      FreePage(frame);
    });
    finish();
  });
}

TEST_F(Gem, dumb_buffers_get_a_pitch_a_page_multiple_and_a_cpu_mapping) {
  board.run([&] {
    start();
    as_program([&] {
      struct drm_mode_create_dumb d = {};
      d.width = 1920;
      d.height = 1080;
      d.bpp = 32;
      ASSERT_EQ(req(DRM_THREAD_DUMB_CREATE - DRM_THREAD_DRIVER_FIRST, &d), 0);
      EXPECT_EQ(d.pitch, 1920u * 4);
      EXPECT_EQ(d.size % 4096, 0u);
      EXPECT_GE(d.size, u64{d.pitch} * 1080);
      zeduve_bo* bo = bo_of(d.handle);
      ASSERT_NE(bo, nullptr);
      EXPECT_EQ(bo->preferred_domains, ZEDUVE_GEM_DOMAIN_VRAM);
      // The MMAP offset maps the buffer for the CPU.
      u8* p = map(d.handle, d.size);
      ASSERT_NE(p, nullptr);
      p[4096 + 7] = 0x42;
      void* k = nullptr;
      ASSERT_EQ(zeduve_bo_reserve(bo, true), 0);
      ASSERT_EQ(zeduve_bo_kmap(bo, &k), 0);
      EXPECT_EQ(static_cast<u8*>(k)[4096 + 7], 0x42);
      zeduve_bo_kunmap(bo);
      zeduve_bo_unreserve(bo);

      // Width 1000 at 8 bits rounds to 1024; a pitch x height past 32 bits
      // is refused rather than cut down.
      const u64 bos = ttm_glob.bo_count;
      struct drm_mode_create_dumb e = {};
      e.width = 1000;
      e.height = 2;
      e.bpp = 8;
      ASSERT_EQ(req(DRM_THREAD_DUMB_CREATE - DRM_THREAD_DRIVER_FIRST, &e), 0);
      EXPECT_EQ(e.pitch, 1024u);
      EXPECT_EQ(e.size, 4096u);
      struct drm_mode_create_dumb big = {};
      big.width = 65536;
      big.height = 65536;
      big.bpp = 32;
      EXPECT_EQ(req(DRM_THREAD_DUMB_CREATE - DRM_THREAD_DRIVER_FIRST, &big), -EINVAL);
      EXPECT_EQ(ttm_glob.bo_count, bos + 1);

      drm_zeduve_gem_mmap m = {};
      m.in.handle = 999;
      EXPECT_EQ(req(kMmap, &m), -ENOENT);
      u32 nocpu = 0;
      ASSERT_EQ(create(4096, ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_CREATE_NO_CPU_ACCESS, &nocpu), 0);
      m.in.handle = nocpu;
      EXPECT_EQ(req(kMmap, &m), -EPERM);
    });
    finish();
  });
}

namespace {
// The port maps no pages on a fault; the tests put a recorder in its place
// to see what a program's fault would map.
struct Insert {
  unsigned long addr, pfn;
};
std::vector<Insert> inserts;
int record_insert(vm_area_struct*, unsigned long addr, unsigned long pfn, u32) {
  inserts.push_back({addr, pfn});
  return VM_FAULT_NOPAGE;
}
}  // namespace

// A CPU mapping of a buffer through the driver's mmap slot and the faults
// on it: the buffer's own operations go on the area, a fault maps the
// faulting page and up to 15 after it (never past the area), and leaves the
// buffer unreserved; a buffer reserved elsewhere asks for a retry without
// waiting and maps nothing.  A buffer without CPU access is refused, and a
// private area that may become writable keeps that right only when it
// asks for some access (then copy-on-write of device pages refuses it).
TEST_F(Gem, a_cpu_mapping_faults_in_the_buffers_pages_and_refuses_what_it_cannot_map) {
  board.run([&] {
    start();
    as_program([&] {
      const auto* fops = static_cast<const file_operations*>(adev_to_drm(adev())->driver->fops);
      ASSERT_NE(fops->mmap, nullptr);
      constexpr unsigned long kStart = 0x10000000, kRead = 0x1;
      auto area = [&](u32 handle, unsigned long pages, unsigned long flags) {
        drm_zeduve_gem_mmap m = {};
        m.in.handle = handle;
        EXPECT_EQ(req(kMmap, &m), 0);
        vm_area_struct vma = {};
        vma.vm_start = kStart;
        vma.vm_end = kStart + pages * 4096;
        vma.vm_pgoff = static_cast<unsigned long>(m.out.addr_ptr >> 12);
        vma.vm_flags = flags;
        vma.vm_page_prot = 7;
        return vma;
      };
      u32 h = 0;
      ASSERT_EQ(create(20 * 4096, ZEDUVE_GEM_DOMAIN_GTT, 0, &h), 0);
      zeduve_bo* bo = bo_of(h);
      ASSERT_NE(bo, nullptr);

      const ttm_insert_pfn_fn saved = ttm_vm_insert_pfn;
      ttm_vm_insert_pfn = record_insert;
      vm_area_struct shared = area(h, 20, VM_SHARED | VM_MAYWRITE);
      ASSERT_EQ(fops->mmap(file(), &shared), 0);
      EXPECT_EQ(shared.vm_private_data, &bo->tbo);
      ASSERT_NE(shared.vm_ops, nullptr);
      ASSERT_NE(shared.vm_ops->fault, nullptr);
      struct Fault {
        unsigned long page;
        u32 flags;
        bool reserved;   // the buffer is reserved by someone else
        int ret;
        unsigned long mapped;
      } faults[] = {
          {2, 0, false, VM_FAULT_NOPAGE, 16},
          {17, 0, false, VM_FAULT_NOPAGE, 3},
          {5, FAULT_FLAG_ALLOW_RETRY | FAULT_FLAG_RETRY_NOWAIT, true, VM_FAULT_RETRY, 0},
      };
      for (const Fault& f : faults) {
        inserts.clear();
        if (f.reserved) ASSERT_TRUE(dma_resv_trylock(bo->tbo.base.resv));
        vm_fault vmf = {&shared, f.flags, kStart + f.page * 4096 + 123};
        EXPECT_EQ(shared.vm_ops->fault(&vmf), f.ret) << f.page;
        if (f.reserved) dma_resv_unlock(bo->tbo.base.resv);
        ASSERT_EQ(inserts.size(), f.mapped) << f.page;
        for (unsigned long i = 0; i < f.mapped; ++i) {
          EXPECT_EQ(inserts[i].addr, kStart + f.page * 4096 + 123 + i * 4096) << f.page << " " << i;
          ASSERT_NE(bo->tbo.ttm, nullptr);
          EXPECT_EQ(inserts[i].pfn, page_to_pfn(bo->tbo.ttm->pages[f.page + i])) << f.page << " " << i;
        }
        EXPECT_TRUE(dma_resv_trylock(bo->tbo.base.resv)) << "the fault left the buffer reserved";
        dma_resv_unlock(bo->tbo.base.resv);
      }
      // The device gone: every page of the area shows one zeroed dummy page,
      // none of the buffer's.
      inserts.clear();
      adev_to_drm(adev())->unplugged = true;
      vm_fault gone = {&shared, 0, kStart + 4096};
      EXPECT_EQ(shared.vm_ops->fault(&gone), VM_FAULT_NOPAGE);
      adev_to_drm(adev())->unplugged = false;
      ASSERT_EQ(inserts.size(), 20u);
      for (unsigned long i = 0; i < 20; ++i) {
        EXPECT_EQ(inserts[i].addr, kStart + i * 4096) << i;
        EXPECT_EQ(inserts[i].pfn, inserts[0].pfn) << i;
        EXPECT_NE(inserts[i].pfn, page_to_pfn(bo->tbo.ttm->pages[i])) << i;
      }
      EXPECT_TRUE(dma_resv_trylock(bo->tbo.base.resv));
      dma_resv_unlock(bo->tbo.base.resv);
      ttm_vm_insert_pfn = saved;
      shared.vm_ops->close(&shared);

      struct Map {
        u64 create_flags;   // the buffer's, while it is mapped
        unsigned long flags;
        int ret;
        unsigned long after;   // the area's flags afterwards (on success)
      } maps[] = {
          {ZEDUVE_GEM_CREATE_NO_CPU_ACCESS, VM_SHARED | VM_MAYWRITE, -1, 0},
          {0, VM_MAYWRITE, 0, 0},                 // no access asked: may-write dropped
          {0, VM_MAYWRITE | kRead, -22, 0},       // a private writable copy of device pages
          {0, VM_SHARED | VM_MAYWRITE | kRead, 0, VM_SHARED | VM_MAYWRITE | kRead},
      };
      for (const Map& m : maps) {
        vm_area_struct a = area(h, 1, m.flags);
        const u64 flags = bo->flags;
        bo->flags |= m.create_flags;
        EXPECT_EQ(fops->mmap(file(), &a), m.ret) << m.flags;
        bo->flags = flags;
        if (m.ret) continue;
        EXPECT_EQ(a.vm_flags & (VM_MAYWRITE | VM_SHARED | kRead), m.after) << m.flags;
        a.vm_ops->close(&a);
      }
    });
    finish();
  });
}

// A zeroed record asks for the reserved bottom page: refused before any VM
// work (this board's memory controller never started the VM manager).
TEST_F(Gem, the_va_request_refuses_a_zeroed_record) {
  board.run([&] {
    start();
    as_program([&] {
      u8 rec[40] = {};
      auto* u = board.machine->user_alloc(40);
      std::memcpy(u, rec, 40);
      EXPECT_EQ(call(DRM_THREAD_DRIVER_FIRST + kVa, u, 40), -EINVAL);
    });
    finish();
  });
}

// A buffer valid in every mapping of its VM shares the VM root's
// reservation: it opens on a file whose VM has that root; one of another VM
// (its own reservation), or any such buffer on a file whose VM has no root,
// is refused with -1.
TEST_F(Gem, an_always_valid_buffer_opens_only_on_the_file_whose_vm_root_it_shares) {
  board.run([&] {
    start();
    as_program([&] {
      u32 plain = 0;
      ASSERT_EQ(create(4096, ZEDUVE_GEM_DOMAIN_GTT, 0, &plain), 0);   // the program's file now exists
      zeduve_fpriv* fpriv = nullptr;
      ASSERT_EQ(zeduve_file_priv_get(file(), &fpriv), 0);
      zeduve_bo* root = make_bo(4096, ZEDUVE_GEM_DOMAIN_GTT, 0, ttm_bo_type_kernel);
      fpriv->vm.root.bo = root;
      u32 own = 0;
      EXPECT_EQ(create(4096, ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID, &own), 0)
          << "made with the root's reservation, so it opens";
      ASSERT_NE(bo_of(own), nullptr);
      EXPECT_EQ(bo_of(own)->tbo.base.resv, root->tbo.base.resv);
      // Another VM's buffer: always valid, but its own reservation.
      drm_gem_object* other = nullptr;
      ASSERT_EQ(zeduve_gem_object_create(adev(), 4096, 4096, ZEDUVE_GEM_DOMAIN_GTT,
                                         ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID, ttm_bo_type_device, nullptr, &other),
                0);
      u32 h = 0;
      EXPECT_EQ(drm_gem_handle_create(file(), other, &h), -EPERM);
      fpriv->vm.root.bo = nullptr;
      EXPECT_EQ(zeduve_gem_object_open(other, file()), -EPERM) << "no root at all";
      drm_gem_object_put(other);
      EXPECT_EQ(drm_gem_handle_delete(file(), own), 0);
      zeduve_bo_unref(&root);
    });
    finish();
  });
}

}  // namespace gem_test
}  // namespace gm
