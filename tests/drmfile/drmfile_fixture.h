// A DRM device for the per-thread DRM files on a simulated machine: dumb
// buffers are buffer objects of the buffer manager in GTT pages, and the
// driver's own request table has a plain row, an empty row, a row for the
// master only and a row with a record above 128 bytes.  Programs are OS
// threads of their own address spaces; their requests go straight to the
// DRM file entry with records in their user memory.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/fs.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace drmfiletest {

using namespace orv;

inline constexpr u32 kPg = 4096;

struct TestDriver {
  pci_dev pdev = {};
  pci_bus bus = {};
  ttm_device bdev = {};
  address_space mapping = {};
  drm_device* dev = nullptr;
  int destroyed = 0;       // buffers freed
  int driver_calls = 0;    // handler calls of the request table
  u8 last_record[256] = {};
  // Runs inside a request (a handle made, a mapping's CPU access, a driver
  // row), as a sibling thread of the program would.
  std::function<void()> mid_request;
};
inline TestDriver* td = nullptr;

// ---- buffer manager hooks ---------------------------------------------------

inline ttm_tt* tt_create(ttm_buffer_object* bo, u32 page_flags) { return ttm_tt_alloc_plain(bo, page_flags, ttm_cached); }
inline void tt_destroy(ttm_device* bdev, ttm_tt* tt) { ttm_tt_free_plain(bdev, tt); }
inline void evict_flags(ttm_buffer_object*, ttm_placement* placement) { *placement = {}; }
inline int move(ttm_buffer_object* bo, bool, ttm_operation_ctx*, ttm_resource* new_mem, ttm_place*) {
  ttm_bo_move_null(bo, new_mem);
  return 0;
}
inline int io_mem_reserve(ttm_device*, ttm_resource*) { return 0; }
inline const ttm_device_funcs kTtmFuncs = {
    .ttm_tt_create = tt_create,
    .ttm_tt_destroy = tt_destroy,
    .eviction_valuable = ttm_bo_eviction_valuable,
    .evict_flags = evict_flags,
    .move = move,
    .io_mem_reserve = io_mem_reserve,
};

// ---- buffers ------------------------------------------------------------------

inline void bo_destroy(ttm_buffer_object* bo) {
  ++td->destroyed;
  drm_gem_object_release(&bo->base);
  kfree(bo);
}
inline void gem_free(drm_gem_object* obj) { ttm_bo_put(container_of(obj, ttm_buffer_object, base)); }
inline int gem_open(drm_gem_object*, drm_file*) {
  if (td->mid_request) td->mid_request();
  return 0;
}
inline constexpr drm_gem_object_funcs kGemFuncs = {.free = gem_free, .open = gem_open};

inline int dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  args->pitch = args->width * ((args->bpp + 7) / 8);
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
  auto* bo = static_cast<ttm_buffer_object*>(kzalloc(sizeof(ttm_buffer_object), GFP_KERNEL));
  if (!bo) return -ENOMEM;
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(args->size));
  bo->base.funcs = &kGemFuncs;
  ttm_place pl = {0, 0, TTM_PL_TT, 0};
  ttm_placement placement = {1, &pl, 1, &pl};
  int ret = ttm_bo_init(&td->bdev, bo, static_cast<size_t>(args->size), ttm_bo_type_device, &placement, 0, false,
                        nullptr, nullptr, bo_destroy);
  if (ret) return ret;
  ret = drm_gem_handle_create(file, &bo->base, &args->handle);
  drm_gem_object_put(&bo->base);
  return ret;
}

// ---- the driver's request table ---------------------------------------------------

inline int plain_ioctl(drm_device*, void* data, drm_file*) {
  ++td->driver_calls;
  if (td->mid_request) td->mid_request();
  auto* v = static_cast<u32*>(data);
  memcpy(td->last_record, data, 8);
  v[1] = v[0] + 1;
  return 0;
}
inline int big_ioctl(drm_device*, void* data, drm_file*) {
  ++td->driver_calls;
  memcpy(td->last_record, data, 200);
  static_cast<u8*>(data)[199] = 0x5A;
  return 7;
}
inline constexpr drm_ioctl_desc kIoctls[] = {
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 8), DRM_AUTH | DRM_RENDER_ALLOW, plain_ioctl, "TEST_PLAIN"},
    {0, 0, nullptr, nullptr},
    {drm_ioc(DRM_IOC_IN, 0x42, 16), DRM_MASTER, plain_ioctl, "TEST_MASTER"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x43, 200), DRM_AUTH, big_ioctl, "TEST_BIG"},
};

inline constexpr drm_driver kDriver = {
    .dumb_create = dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 7,
    .name = "drmfiletestdriver-long-name",
    .desc = "per-thread file test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM,
    .ioctls = kIoctls,
    .num_ioctls = 4,
};

// ---- the fixture ---------------------------------------------------------------------

class DrmFileTest : public ::testing::Test {
 protected:
  sim::MachineConfig mc;
  std::unique_ptr<orvtest::Machine> machine;
  TestDriver state;

  void SetUp() override {
    mc.memory_mb = 64;
    machine = std::make_unique<orvtest::Machine>(mc);
    td = &state;
    machine->run_kernel([&] {
      ASSERT_EQ(runtime_init(nullptr), 0);
      for (unsigned long pfn = 0; pfn < (64ul << 8); ++pfn) (void)pfn_to_page(pfn);
      ASSERT_EQ(drm_core_init(), 0);
      state.bus.number = 3;
      state.pdev.bus = &state.bus;
      state.pdev.devfn = (5 << 3) | 2;
      state.pdev.vendor = 0x1234;
      state.pdev.device = 0x5678;
      state.pdev.subsystem_vendor = 0x9abc;
      state.pdev.subsystem_device = 0xdef0;
      state.pdev.class_ = 0x030000;
      state.pdev.revision = 0xc1;
      device_initialize(&state.pdev.dev);
      state.pdev.dev.init_name = "0000:03:05.2";
      state.dev = drm_dev_alloc(&kDriver, &state.pdev.dev);
      ASSERT_FALSE(IS_ERR(state.dev));
      ASSERT_EQ(ttm_device_init(&state.bdev, &kTtmFuncs, nullptr, &state.mapping, state.dev->vma_offset_manager,
                                false, false),
                0);
      ASSERT_EQ(ttm_range_man_init(&state.bdev, TTM_PL_TT, true, 4096), 0);
    });
  }

  // Runs fn as a new program (its own address space); returns its pid.
  uint32_t program(orvtest::CallRef<void()> fn, uint32_t process = 0) {
    return machine->run_program(fn, process);
  }

  // Inside a program: a request with the record at `in` (user memory).
  static int call(uint32_t code, const void* in, uint32_t in_size) {
    os::service_request req = {};
    req.code = code;
    req.input = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(in));
    req.input_size = in_size;
    return drm_thread_dispatch(td->dev, &req);
  }
  // Inside a program: rec copied to fresh user memory, the request made, and
  // the record copied back.
  template <typename T>
  int call(uint32_t code, T* rec) {
    auto* u = static_cast<T*>(machine->user_alloc(sizeof(T)));
    memcpy(u, rec, sizeof(T));
    const int r = call(code, u, sizeof(T));
    memcpy(rec, u, sizeof(T));
    return r;
  }

  // Inside a program: a buffer of `bytes` mapped; returns its handle and address.
  void create_and_map(u64 bytes, u32* handle, u8** address) {
    drm_thread_create_rec c = {bytes, 0};
    ASSERT_EQ(call(DRM_THREAD_CREATE, &c), 0);
    drm_thread_map_handle_rec m = {c.handle, 0, 0, 0, 0};
    ASSERT_EQ(call(DRM_THREAD_MAP_HANDLE, &m), 0);
    ASSERT_NE(m.address, 0u);
    *handle = c.handle;
    *address = reinterpret_cast<u8*>(static_cast<uintptr_t>(m.address));
  }

  // The host view of page i of the buffer behind handle in the caller's file.
  uint8_t* buffer_page(u32 handle, u32 i) {
    drm_thread_client* c = drm_thread_client_find(cpu::read_cr3());
    if (!c) return nullptr;
    drm_gem_object* obj = drm_gem_object_lookup(c->file, handle);
    if (!obj) return nullptr;
    auto* bo = container_of(obj, ttm_buffer_object, base);
    uint8_t* p = bo->ttm && i < bo->ttm->num_pages
                     ? machine->phys(static_cast<uint32_t>(page_to_phys(bo->ttm->pages[i])), kPg)
                     : nullptr;
    drm_gem_object_put(obj);
    return p;
  }

  // Inside a program: a page of user memory backed by a frame of the test's
  // own, whose writable bit set_writable turns off and on as a sibling
  // thread of the program could; release_page gives the frame back.
  struct own_page {
    void* address;
    u32 frame;
  };
  own_page user_page() {
    own_page p = {machine->user_alloc(kPg), AllocPage()};
    MapPage(p.address, p.frame, os::kPagePresent | os::kPageUser | os::kPageWritable);
    return p;
  }
  static void set_writable(const own_page& p, bool writable) {
    MapPage(p.address, p.frame, os::kPagePresent | os::kPageUser | (writable ? os::kPageWritable : 0u));
  }
  static void release_page(const own_page& p) {
    MapPage(p.address, 0, 0);
    FreePage(p.frame);
  }

  int64_t available() const { return int64_t{machine->free_pages()} + machine->page_table_pages(); }
};

}  // namespace drmfiletest
