// Per-thread DRM files: one file per address space, buffers mapped into the
// programs, outside records checked before use, clients reaped with their
// mappings, release, and the window mask's bounded fence wait.
#include "include/drm/drm_gem_ttm_helper.h"
#include "tests/drmfile/drmfile_fixture.h"

namespace drmfiletest {
namespace {

uint32_t pg_of(const void* p) { return GetPgAddr(p); }

TEST_F(DrmFileTest, two_programs_see_their_bytes_in_their_buffer_pages) {
  struct Seen {
    u32 handle = 0;
    uintptr_t address = 0;
    bool bytes_in_pages = false;
  };
  Seen seen[2];
  std::vector<uint32_t> pids;
  for (int p = 0; p < 2; ++p) {
    const uint32_t pid = machine->spawn_program([&, p] {
      u32 h = 0;
      u8* a = nullptr;
      create_and_map(3 * kPg - 100, &h, &a);
      // Both run at once: each writes its own pattern, yields, then checks.
      for (u32 i = 0; i < 3 * kPg; ++i) a[i] = static_cast<u8>(i * 7 + p * 101);
      Delay(2);
      bool ok = true;
      for (u32 pg = 0; pg < 3; ++pg) {
        uint8_t* host = buffer_page(h, pg);
        ok = ok && host;
        for (u32 i = 0; ok && i < kPg; ++i) ok = host[i] == static_cast<u8>((pg * kPg + i) * 7 + p * 101);
      }
      seen[p] = {h, reinterpret_cast<uintptr_t>(a), ok};
    });
    pids.push_back(pid);
  }
  for (uint32_t pid : pids) machine->wait_thread(pid);
  for (int p = 0; p < 2; ++p) EXPECT_TRUE(seen[p].bytes_in_pages) << "program " << p;
  // Two files: each program's first handle, at different addresses.
  EXPECT_EQ(seen[0].handle, seen[1].handle);
  EXPECT_NE(seen[0].address, seen[1].address);
}

TEST_F(DrmFileTest, threads_of_one_program_share_its_file) {
  u32 handle = 0;
  u8* address = nullptr;
  std::atomic<bool> ready{false}, keep{true};
  // The creating thread stays alive while its sibling uses the file.
  const uint32_t creator = machine->spawn_program([&] {
    create_and_map(kPg, &handle, &address);
    address[5] = 0x77;
    ready = true;
    while (keep) Delay(1);
  });
  while (!ready) machine->run_for_ms(10);
  program([&] {
    drm_thread_map_handle_rec m = {handle, 0, 0, 0, 0};
    EXPECT_EQ(call(DRM_THREAD_MAP_HANDLE, &m), 0);
    EXPECT_EQ(reinterpret_cast<u8*>(static_cast<uintptr_t>(m.address))[5], 0x77);
    EXPECT_EQ(drm_thread_client_count(), 1u);
  }, creator);
  keep = false;
  machine->wait_thread(creator);
}

// Records that lie (partly) outside the caller's user memory, or that do not
// fit the size the caller gave, are refused with -14 before anything
// happens: no byte of the program's memory changes and no file is created.
TEST_F(DrmFileTest, bad_records_are_refused_without_any_write) {
  struct Code {
    u32 code;
    u32 size;
  };
  const Code codes[] = {{20, 24},  {22, 12},  {23, 8},  {24, 8},   {25, 16},  {33, 32},  {44, 28},
                        {46, 32},  {61, 24},  {62, 8},  {63, 28},  {178, 32}, {179, 16}, {180, 4},
                        {64, 8},   {66, 16},  {67, 200}};
  program([&] {
    // A page of user memory followed by an unmapped guard page.
    auto* page = static_cast<u8*>(machine->user_alloc(kPg));
    for (const Code& c : codes) {
      SCOPED_TRACE(c.code);
      memset(page, 0xCC, kPg);
      // Straddles the end of the block: the first bytes are the program's.
      u8* straddle = page + kPg - c.size / 2;
      EXPECT_EQ(call(c.code, straddle, c.size), -EFAULT);
      // Kernel memory, and page 0.
      EXPECT_EQ(call(c.code, reinterpret_cast<void*>(uintptr_t{layout::kKernelBase} + 0x1000), c.size), -EFAULT);
      EXPECT_EQ(call(c.code, reinterpret_cast<void*>(uintptr_t{0x10}), c.size), -EFAULT);
      // A size below the record's.
      EXPECT_EQ(call(c.code, page, c.size - 1), -EFAULT);
      // No buffer at all: -22, also with the record's size given and, for a
      // GPU driver row with a record, whatever the row's rights.
      EXPECT_EQ(call(c.code, nullptr, c.size), -EINVAL);
      if (c.code >= 64 && c.code < 160) EXPECT_EQ(call(c.code, nullptr, 0), -EINVAL);
      for (u32 i = 0; i < kPg; ++i) ASSERT_EQ(page[i], 0xCC) << "byte " << i;
    }
    EXPECT_EQ(td->driver_calls, 0);
    EXPECT_EQ(drm_thread_client_count(), 0u);
  });
}

// The mask buffer of the window mask is outside input too: a mask that the
// request would write past the end of the program's memory is refused before
// the record's width and height or any mask byte is written.
TEST_F(DrmFileTest, window_mask_outside_user_memory_is_refused_without_any_write) {
  program([&] {
    machine->set_window({10, 10, 109, 59});  // 100 x 50
    auto* mask = static_cast<u8*>(machine->user_alloc(kPg));
    struct Case {
      u32 x, y, width, height, stride, flags;
      uintptr_t mask;
      int result;
    };
    const uintptr_t m = reinterpret_cast<uintptr_t>(mask);
    const Case cases[] = {
        {0, 0, 200, 50, 200, 0, m, -EFAULT},                   // clipped: 50 rows of 200, past the page
        {0, 0, 64, 64, 64, 1, m, 0},                           // flags: all 64 rows of 64, the page exactly
        {0, 0, 64, 65, 64, 1, m, -EFAULT},                     // one row past the page
        {0, 0, 8, 8, 0x80000000u, 1, m, -EFAULT},              // rows far apart
        {0, 0, 8, 8, 8, 1, uintptr_t{layout::kKernelBase}, -EFAULT},
        {0, 0, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, m, -EFAULT},    // height x stride beyond 32 bits
        {0, 0, 8, 8, 7, 1, m, -EINVAL},                        // rows shorter than the width
        {0, 0, 8, 8, 8, 1, 0, -EINVAL},                        // no mask
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.height << " rows of " << c.stride);
      memset(mask, 0xCC, kPg);
      drm_thread_mask_rec rec = {0, c.x, c.y, c.width, c.height, c.stride, static_cast<u32>(c.mask), c.flags};
      const drm_thread_mask_rec before = rec;
      EXPECT_EQ(call(DRM_THREAD_MASK, &rec), c.result);
      if (c.result == 0) {
        EXPECT_EQ(rec.height, 50u);
        continue;
      }
      EXPECT_EQ(memcmp(&rec, &before, sizeof(rec)), 0);
      for (u32 j = 0; j < kPg; ++j) ASSERT_EQ(mask[j], 0xCC) << "byte " << j;
    }
  });
}

TEST_F(DrmFileTest, window_mask_marks_the_callers_pixels_and_keeps_a_valid_mask) {
  program([&] {
    machine->set_window({100, 200, 139, 229});  // 40 x 30
    auto* mask = static_cast<u8*>(machine->user_alloc(kPg));
    memset(mask, 0xCC, kPg);
    const u32 m = static_cast<u32>(reinterpret_cast<uintptr_t>(mask));
    drm_thread_mask_rec rec = {0, 30, 20, 16, 16, 32, m, 0};
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 0);
    EXPECT_EQ(rec.width, 10u);   // clipped at the window's right edge
    EXPECT_EQ(rec.height, 10u);  // and bottom edge
    for (u32 r = 0; r < 16; ++r)
      for (u32 i = 0; i < 32; ++i)
        ASSERT_EQ(mask[r * 32 + i], r < 10 && i < 10 ? 0xFF : 0xCC) << r << "," << i;
    // Nothing changed in the window layout: the mask is still valid.
    memset(mask, 0xCC, kPg);
    rec = {0, 30, 20, 16, 16, 32, m, 0};
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 0);
    EXPECT_EQ(mask[0], 0xCC);
    // Outside the window, with flags: 1, and the rows cleared up to the stride.
    rec = {0, 40, 0, 8, 4, 16, m, 1};
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 1);
    for (u32 i = 0; i < 4 * 16; ++i) ASSERT_EQ(mask[i], 0) << i;
    EXPECT_EQ(mask[4 * 16], 0xCC);
    // Four billion rows of nothing: answered at once.
    rec = {0, 0, 0, 0, 0xFFFFFFFFu, 0, m, 1};
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 1);
  });
}

// An area with no pixel of the window answers 1: with flags the mask rows
// are cleared up to the stride, without them nothing is written; the record
// keeps its size unless the area was clipped to nothing.
TEST_F(DrmFileTest, window_mask_of_an_empty_area_answers_1) {
  program([&] {
    auto* mask = static_cast<u8*>(machine->user_alloc(kPg));
    const u32 m = static_cast<u32>(reinterpret_cast<uintptr_t>(mask));
    struct Case {
      const char* what;
      os::os_rect window;
      u32 x, y, width, height, stride, flags;
      u32 width_after, height_after;
    };
    const Case cases[] = {
        {"window right of its left edge", {20, 10, 9, 29}, 0, 0, 8, 4, 16, 1, 8, 4},
        {"window above its top edge", {10, 20, 29, 9}, 0, 0, 8, 4, 16, 1, 8, 4},
        {"x at the window's width", {10, 10, 29, 29}, 20, 0, 8, 4, 16, 1, 8, 4},
        {"y at the window's height", {10, 10, 29, 29}, 0, 20, 8, 4, 16, 1, 8, 4},
        {"x + width past 32 bits", {10, 10, 29, 29}, 4, 0, 0xFFFFFFFEu, 4, 0xFFFFFFFEu, 0, 0xFFFFFFFEu, 4},
        {"y + height past 32 bits", {10, 10, 29, 29}, 0, 4, 8, 0xFFFFFFFEu, 16, 0, 8, 0xFFFFFFFEu},
        {"no width", {10, 10, 29, 29}, 0, 0, 0, 4, 16, 1, 0, 4},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      machine->set_window(c.window);
      memset(mask, 0xCC, kPg);
      drm_thread_mask_rec rec = {0, c.x, c.y, c.width, c.height, c.stride, m, c.flags};
      EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 1);
      EXPECT_EQ(rec.width, c.width_after);
      EXPECT_EQ(rec.height, c.height_after);
      const u32 cleared = c.flags ? c.height * c.stride : 0;
      for (u32 i = 0; i < kPg; ++i) ASSERT_EQ(mask[i], i < cleared ? 0 : 0xCC) << "byte " << i;
    }
  });
}

// A window may reach past the screen's edges: the pixels beyond them are no
// pixel of the window map, so their mask bytes are 0 (the map's neighbouring
// row, or memory past the map, must not be read for them).
TEST_F(DrmFileTest, window_mask_marks_no_pixel_past_the_screen_edges) {
  program([&] {
    const os::display_record* d = GetDisplay();
    ASSERT_NE(d, nullptr);
    const int32_t w = static_cast<int32_t>(d->width), h = static_cast<int32_t>(d->height);
    auto* mask = static_cast<u8*>(machine->user_alloc(2 * kPg));
    const u32 m = static_cast<u32>(reinterpret_cast<uintptr_t>(mask));
    struct Case {
      const char* what;
      os::os_rect window;
      u32 rows;
      int32_t first_x, end_x;  // mask bytes [first_x, end_x) of rows [0, on_rows) are the caller's
      u32 on_rows;
    };
    const Case cases[] = {
        // Two pixels past the left and the right edge: each row's neighbours
        // in the map are the window's too.
        {"wider than the screen", {-2, 10, w + 1, 12}, 3, 2, w + 2, 3},
        {"past the bottom edge", {10, h - 2, 19, h + 1}, 4, 0, 10, 2},
        {"above the top edge", {10, -2, 19, 1}, 4, 0, 10, 4},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      machine->set_window(c.window);
      const u32 width = static_cast<u32>(c.window.right - c.window.left + 1);
      memset(mask, 0xCC, 2 * kPg);
      drm_thread_mask_rec rec = {0, 0, 0, width, c.rows, width, m, 0};
      ASSERT_EQ(call(DRM_THREAD_MASK, &rec), 0);
      ASSERT_EQ(rec.width, width);
      for (u32 r = 0; r < c.rows; ++r)
        for (u32 i = 0; i < width; ++i) {
          // Rows above the top edge are off the screen as well.
          const bool top_off = c.window.top < 0 && static_cast<int32_t>(r) < -c.window.top;
          const bool on = !top_off && r < c.on_rows && static_cast<int32_t>(i) >= c.first_x &&
                          static_cast<int32_t>(i) < c.end_x;
          ASSERT_EQ(mask[r * width + i], on ? 0xFF : 0) << "row " << r << ", byte " << i;
        }
      EXPECT_EQ(mask[c.rows * width], 0xCC);
    }
  });
}

const char* fence_name(dma_fence*) { return "drmfiletest"; }
const dma_fence_ops kNeverOps = {.get_driver_name = fence_name, .get_timeline_name = fence_name};
spinlock_t g_fence_lock;

// A buffer whose fence never signals holds the window mask for 10 seconds
// of machine time, then the request answers -62 and writes nothing.
TEST_F(DrmFileTest, window_mask_fence_wait_ends_after_ten_seconds) {
  dma_fence* fence = nullptr;
  program([&] {
    machine->set_window({0, 0, 99, 99});
    u32 handle = 0;
    u8* address = nullptr;
    create_and_map(kPg, &handle, &address);
    drm_thread_client* c = drm_thread_client_find(cpu::read_cr3());
    drm_gem_object* obj = drm_gem_object_lookup(c->file, handle);
    fence = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(fence, &kNeverOps, &g_fence_lock, dma_fence_context_alloc(1), 1);
    ASSERT_EQ(dma_resv_lock(obj->resv, nullptr), 0);
    dma_resv_add_excl_fence(obj->resv, fence);
    dma_resv_unlock(obj->resv);
    drm_gem_object_put(obj);

    auto* mask = static_cast<u8*>(machine->user_alloc(kPg));
    memset(mask, 0xCC, kPg);
    drm_thread_mask_rec rec = {handle, 0, 0, 8, 8, 8, static_cast<u32>(reinterpret_cast<uintptr_t>(mask)), 1};
    const uint64_t t0 = machine->now_ns();
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), -ETIME);
    const uint64_t waited = machine->now_ns() - t0;
    EXPECT_GE(waited, 9'990'000'000ull);  // 1000 ticks, from within a tick
    EXPECT_LT(waited, 11'000'000'000ull);
    EXPECT_EQ(rec.width, 8u);
    EXPECT_EQ(mask[0], 0xCC);
    dma_fence_signal(fence);
    dma_fence_put(fence);
    // Signalled: the same request goes through.
    EXPECT_EQ(call(DRM_THREAD_MASK, &rec), 0);
    EXPECT_EQ(mask[0], 0xFF);
  });
}

// A size whose line count needs more than 32 bits is refused, not cut down
// to a small buffer.
TEST_F(DrmFileTest, create_refuses_a_size_whose_height_overflows) {
  program([&] {
    const u64 sizes[] = {u64{1} << 44, (u64{1} << 44) + 4096, (u64{0xFFFFFFFF} << 12) + 1, ~u64{0} - 8192};
    for (u64 size : sizes) {
      drm_thread_create_rec c = {size, 0xEEEE};
      EXPECT_EQ(call(DRM_THREAD_CREATE, &c), -EINVAL) << size;
      EXPECT_EQ(c.size, size);
      EXPECT_EQ(c.handle, 0xEEEEu);
    }
    drm_thread_create_rec ok = {5000, 0};
    EXPECT_EQ(call(DRM_THREAD_CREATE, &ok), 0);
    EXPECT_EQ(ok.size, 2u * kPg);
  });
}

TEST_F(DrmFileTest, map_checks_offset_and_size) {
  program([&] {
    drm_thread_create_rec c = {2 * kPg, 0};
    ASSERT_EQ(call(DRM_THREAD_CREATE, &c), 0);
    drm_mode_map_dumb md = {c.handle, 0, 0};
    ASSERT_EQ(call(DRM_THREAD_DUMB_MAP, &md), 0);
    ASSERT_NE(md.offset, 0u);
    struct Case {
      u64 offset, size;
      int result;
    };
    const Case cases[] = {
        {md.offset + kPg, 0, -EINVAL},          // inside, not at the start
        {md.offset + 1, 0, -EINVAL},            // not page-aligned
        {md.offset, 2 * kPg + 1, -EINVAL},      // one byte above the buffer
        {md.offset, u64{1} << 32, -EINVAL},     // 4 GB and up
        {md.offset, 0, 0},                      // the whole buffer
        {md.offset, 1, 0},                      // one page
    };
    for (const Case& k : cases) {
      drm_thread_map_rec m = {k.offset, k.size, 0};
      EXPECT_EQ(call(DRM_THREAD_MAP, &m), k.result) << k.offset << " " << k.size;
      if (k.result == 0) {
        EXPECT_NE(pg_of(reinterpret_cast<void*>(static_cast<uintptr_t>(m.address))), 0u);
        // An address with a high word is none of the program's.
        drm_thread_unmap_rec high = {m.address | u64{1} << 32};
        EXPECT_EQ(call(DRM_THREAD_UNMAP, &high), -EINVAL);
        drm_thread_unmap_rec u = {m.address};
        EXPECT_EQ(call(DRM_THREAD_UNMAP, &u), 0);
        EXPECT_EQ(pg_of(reinterpret_cast<void*>(static_cast<uintptr_t>(m.address))), 0u);
        EXPECT_EQ(call(DRM_THREAD_UNMAP, &u), -EINVAL);
      } else {
        EXPECT_EQ(m.address, 0u);
      }
    }
    drm_thread_map_handle_rec bad = {c.handle, 0, 1, 0, 0};
    EXPECT_EQ(call(DRM_THREAD_MAP_HANDLE, &bad), -EINVAL);  // reserved field set
    drm_thread_map_handle_rec none = {999, 0, 0, 0, 0};
    EXPECT_EQ(call(DRM_THREAD_MAP_HANDLE, &none), -ENOENT);
    // The refused maps kept no reference: closing the handle frees the buffer.
    const int destroyed = td->destroyed;
    drm_gem_close_rec close = {c.handle, 0};
    EXPECT_EQ(call(DRM_THREAD_CLOSE, &close), 0);
    EXPECT_EQ(td->destroyed, destroyed + 1);
  });
}

// A sibling thread makes the record read-only while the request runs: the
// request answers -14 and keeps nothing it made.
struct undo_seen {
  int calls = 0;
  u32 cmd = 0, in0 = 0, out1 = 0;
};
inline undo_seen g_undo;
inline void record_undo(drm_device*, u32 cmd, const void* in, const void* out, drm_file*) {
  ++g_undo.calls;
  g_undo.cmd = cmd;
  memcpy(&g_undo.in0, in, 4);
  memcpy(&g_undo.out1, static_cast<const u8*>(out) + 4, 4);
}
inline int turn_read_only(ttm_buffer_object*) {
  if (td->mid_request) td->mid_request();
  return 0;
}

TEST_F(DrmFileTest, a_request_whose_record_turns_read_only_keeps_nothing) {
  drm_thread_undo_hook = record_undo;
  drm_thread_cpu_access_hook = turn_read_only;
  program([&] {
    drm_thread_create_rec b = {kPg, 0};
    ASSERT_EQ(call(DRM_THREAD_CREATE, &b), 0);
    drm_gem_flink_rec fl = {b.handle, 0};
    ASSERT_EQ(call(DRM_THREAD_FLINK, &fl), 0);
    drm_mode_map_dumb md = {b.handle, 0, 0};
    ASSERT_EQ(call(DRM_THREAD_DUMB_MAP, &md), 0);
    drm_thread_client* client = drm_thread_client_find(cpu::read_cr3());
    ASSERT_NE(client, nullptr);

    struct Case {
      const char* what;
      u32 code, size;
      std::vector<u8> rec;
    };
    auto bytes = [](const auto& r) {
      std::vector<u8> v(sizeof(r));
      memcpy(v.data(), &r, sizeof(r));
      return v;
    };
    struct drm_mode_create_dumb dumb = {};
    dumb.width = 64;
    dumb.height = 64;
    dumb.bpp = 32;
    const Case cases[] = {
        {"create", DRM_THREAD_CREATE, sizeof(drm_thread_create_rec), bytes(drm_thread_create_rec{kPg, 0})},
        {"dumb create", DRM_THREAD_DUMB_CREATE, sizeof(dumb), bytes(dumb)},
        {"open", DRM_THREAD_OPEN, sizeof(drm_gem_open_rec), bytes(drm_gem_open_rec{fl.name, 0, 0})},
        {"map handle", DRM_THREAD_MAP_HANDLE, sizeof(drm_thread_map_handle_rec),
         bytes(drm_thread_map_handle_rec{b.handle, 0, 0, 0, 0})},
        {"map", DRM_THREAD_MAP, sizeof(drm_thread_map_rec), bytes(drm_thread_map_rec{md.offset, 0, 0})},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const int destroyed = td->destroyed;
      const own_page page = user_page();
      void* u = page.address;
      memcpy(u, c.rec.data(), c.rec.size());
      td->mid_request = [page] { set_writable(page, false); };
      EXPECT_EQ(call(c.code, u, c.size), -EFAULT);
      td->mid_request = nullptr;
      set_writable(page, true);
      EXPECT_EQ(memcmp(u, c.rec.data(), c.rec.size()), 0);  // nothing written
      release_page(page);
      EXPECT_TRUE(list_empty(&client->mappings));
      // A new buffer was freed again; the first buffer has one handle left.
      const bool made_buffer = c.code == DRM_THREAD_CREATE || c.code == DRM_THREAD_DUMB_CREATE;
      EXPECT_EQ(td->destroyed, destroyed + (made_buffer ? 1 : 0));
      drm_gem_object* second = drm_gem_object_lookup(client->file, b.handle + 1);
      EXPECT_EQ(second, nullptr);
      if (second) drm_gem_object_put(second);
    }
    // The first buffer goes with its last handle: no mapping pinned it.
    const int destroyed = td->destroyed;
    drm_gem_close_rec cl = {b.handle, 0};
    EXPECT_EQ(call(DRM_THREAD_CLOSE, &cl), 0);
    EXPECT_EQ(td->destroyed, destroyed + 1);

    // A driver row: the undo hook gets the record as passed and as answered.
    const own_page page = user_page();
    u32* plain = static_cast<u32*>(page.address);
    plain[0] = 41;
    plain[1] = 0;
    td->mid_request = [page] { set_writable(page, false); };
    EXPECT_EQ(call(DRM_THREAD_DRIVER_FIRST, plain, 8), -EFAULT);
    td->mid_request = nullptr;
    release_page(page);
    EXPECT_EQ(g_undo.calls, 1);
    EXPECT_EQ(g_undo.cmd, kIoctls[0].cmd);
    EXPECT_EQ(g_undo.in0, 41u);
    EXPECT_EQ(g_undo.out1, 42u);
  });
  drm_thread_undo_hook = nullptr;
  drm_thread_cpu_access_hook = nullptr;
}

// A program's file holds at most its budget; beyond it requests answer -12
// while other programs are still served.
TEST_F(DrmFileTest, a_file_beyond_its_memory_budget_gets_minus_12_and_others_are_served) {
  // The default is half the machine's 64 MB; a setting never passes the
  // memory less the OS's reserve (an eighth, at least 8 MB).
  struct budget_case {
    u32 setting_mb;
    u64 budget;
  };
  for (const budget_case& c : {budget_case{0, 32ull << 20}, {1, 1ull << 20}, {1000, 56ull << 20}}) {
    drm_file_budget_mb = c.setting_mb;
    EXPECT_EQ(drm_file_budget(), c.budget) << c.setting_mb;
  }
  drm_file_budget_mb = 1;
  constexpr u64 kBuffer = 64 * 1024;
  const u32 fit = static_cast<u32>((1ull << 20) / (kBuffer + kDrmFileHandleCost));
  // The greedy program's file lives as long as its thread: it fills its
  // budget, waits while another program is served, then frees one buffer.
  std::atomic<int> step{0};
  const uint32_t greedy = machine->spawn_program([&] {
    u32 first = 0;
    for (u32 i = 0; i < fit; ++i) {
      drm_thread_create_rec c = {kBuffer, 0};
      ASSERT_EQ(call(DRM_THREAD_CREATE, &c), 0) << i;
      if (!first) first = c.handle;
    }
    drm_thread_create_rec more = {kBuffer, 0};
    EXPECT_EQ(call(DRM_THREAD_CREATE, &more), -ENOMEM);
    EXPECT_EQ(more.handle, 0u);
    step = 1;
    while (step != 2) Delay(1);
    drm_gem_close_rec cl = {first, 0};
    ASSERT_EQ(call(DRM_THREAD_CLOSE, &cl), 0);
    drm_thread_create_rec c = {kBuffer, 0};
    EXPECT_EQ(call(DRM_THREAD_CREATE, &c), 0);  // room again
    EXPECT_EQ(call(DRM_THREAD_CREATE, &c), -ENOMEM);
  });
  while (step != 1) machine->run_for_ms(10);
  program([&] {  // another program
    drm_thread_create_rec c = {kBuffer, 0};
    EXPECT_EQ(call(DRM_THREAD_CREATE, &c), 0);
  });
  step = 2;
  machine->wait_thread(greedy);
  drm_file_budget_mb = 0;
}

TEST_F(DrmFileTest, driver_requests_follow_their_rows) {
  program([&] {
    u32 plain[2] = {41, 0};
    EXPECT_EQ(call(64, &plain), 0);
    EXPECT_EQ(plain[1], 42u);
    u32 empty[2] = {};
    EXPECT_EQ(call(65, &empty), -EINVAL);   // empty row
    u32 master[4] = {};
    EXPECT_EQ(call(66, &master), -EACCES);  // master only
    EXPECT_EQ(call(68, &empty), -EINVAL);   // past the table
    u8 big[200] = {};
    big[0] = 9;
    EXPECT_EQ(call(67, &big), 7);
    EXPECT_EQ(td->last_record[0], 9);
    EXPECT_EQ(big[199], 0x5A);
    EXPECT_EQ(td->driver_calls, 2);
    // A row with a record and no buffer.
    EXPECT_EQ(call(64, nullptr, 0), -EINVAL);
  });
}

TEST_F(DrmFileTest, identity_and_version) {
  program([&] {
    drm_thread_identity_rec id;
    memset(&id, 0xEE, sizeof(id));
    EXPECT_EQ(call(DRM_THREAD_IDENTITY, &id), 0);
    EXPECT_EQ(id.bus, 3);
    EXPECT_EQ(id.device, 5);
    EXPECT_EQ(id.function, 2);
    EXPECT_EQ(id.vendor, 0x1234);
    EXPECT_EQ(id.device_id, 0x5678);
    EXPECT_EQ(id.subsystem_vendor, 0x9abc);
    EXPECT_EQ(id.subsystem_id, 0xdef0);
    EXPECT_EQ(id.class_code, 0x030000u);
    EXPECT_EQ(id.revision, 0xc1);
    EXPECT_EQ(id.zero0[0] | id.zero5 | id.zero14[1] | id.zero21[2], 0);
    drm_thread_version_rec v;
    memset(&v, 0xEE, sizeof(v));
    EXPECT_EQ(call(DRM_THREAD_VERSION, &v), 0);
    EXPECT_EQ(v.major, 3u);
    EXPECT_EQ(v.minor, 42u);
    EXPECT_EQ(v.patchlevel, 7u);
    EXPECT_STREQ(v.name, "drmfiletestdriv");
    // Neither creates a file; code 21 does, and answers -22.
    EXPECT_EQ(drm_thread_client_count(), 0u);
    u32 any = 0;
    EXPECT_EQ(call(21, &any), -EINVAL);
    EXPECT_EQ(drm_thread_client_count(), 1u);
  });
}

// A program whose creating thread ends loses its file at the next request of
// any program: its mappings leave its address space (which lives on in
// another thread) and the buffers behind them are released; no page stays
// behind once the program is gone.
TEST_F(DrmFileTest, ended_thread_loses_its_mappings_and_buffers) {
  for (bool same_program : {true, false}) {
    SCOPED_TRACE(same_program);
    const int64_t before = available();
    const int destroyed = td->destroyed;
    bool keep = true;
    const uint32_t keeper = machine->spawn_program([&] {
      while (keep) Delay(1);
    });
    u32 handle = 0;
    u8* address = nullptr;
    program([&] {
      create_and_map(4 * kPg, &handle, &address);
      address[0] = 1;
    }, keeper);
    program([&] { EXPECT_NE(pg_of(address), 0u); }, keeper);  // not reaped yet
    // The next request: a sibling thread's, or another program's.
    program([&] {
      u32 any = 0;
      EXPECT_EQ(call(21, &any), -EINVAL);
      EXPECT_EQ(td->destroyed, destroyed + 1);
      if (same_program) {
        // A fresh file: the old handle is gone.
        drm_thread_map_handle_rec m = {handle, 0, 0, 0, 0};
        EXPECT_EQ(call(DRM_THREAD_MAP_HANDLE, &m), -ENOENT);
      }
    }, same_program ? keeper : 0);
    program([&] {
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(pg_of(address + i * kPg), 0u) << i;
    }, keeper);
    keep = false;
    machine->wait_thread(keeper);
    // The other program's file (same_program: the sibling's) is reaped too.
    program([&] {
      u32 any = 0;
      EXPECT_EQ(call(21, &any), -EINVAL);
      EXPECT_EQ(call(DRM_THREAD_RELEASE, nullptr, 0), 0);
    });
    if (!same_program) EXPECT_EQ(available(), before) << "pages leaked";
  }
}

// The buffer manager's own map-offset lookup gives what the dumb map request
// answers (the buffer's offset node start in bytes), -2 for a handle the
// file does not hold, and keeps no reference: closing the handle frees the
// buffer.
TEST_F(DrmFileTest, buffer_manager_map_offset_is_the_dumb_map_offset_and_keeps_no_reference) {
  program([&] {
    drm_thread_create_rec c = {3 * kPg, 0};
    ASSERT_EQ(call(DRM_THREAD_CREATE, &c), 0);
    drm_mode_map_dumb md = {c.handle, 0, 0};
    ASSERT_EQ(call(DRM_THREAD_DUMB_MAP, &md), 0);
    drm_thread_client* client = drm_thread_client_find(cpu::read_cr3());
    ASSERT_NE(client, nullptr);
    u64 offset = 0;
    EXPECT_EQ(drm_gem_ttm_dumb_map_offset(client->file, td->dev, c.handle, &offset), 0);
    EXPECT_EQ(offset, md.offset);
    EXPECT_NE(offset, 0u);
    EXPECT_EQ(offset % kPg, 0u);
    u64 untouched = 0x1234;
    EXPECT_EQ(drm_gem_ttm_dumb_map_offset(client->file, td->dev, c.handle + 1, &untouched), -ENOENT);
    EXPECT_EQ(untouched, 0x1234u);
    const int destroyed = td->destroyed;
    drm_gem_close_rec close = {c.handle, 0};
    EXPECT_EQ(call(DRM_THREAD_CLOSE, &close), 0);
    EXPECT_EQ(td->destroyed, destroyed + 1);
  });
}

// Release drops the caller's file and its mappings with their user memory.
TEST_F(DrmFileTest, release_drops_the_file_and_its_mappings) {
  program([&] {
    u32 handle = 0;
    u8* address = nullptr;
    create_and_map(2 * kPg, &handle, &address);
    EXPECT_EQ(drm_thread_client_count(), 1u);
    EXPECT_EQ(call(DRM_THREAD_RELEASE, nullptr, 0), 0);
    EXPECT_EQ(drm_thread_client_count(), 0u);
    EXPECT_EQ(td->destroyed, 1);
    EXPECT_EQ(pg_of(address), 0u);
    EXPECT_EQ(call(DRM_THREAD_RELEASE, nullptr, 0), -ENOENT);
    drm_thread_map_handle_rec m = {handle, 0, 0, 0, 0};
    EXPECT_EQ(call(DRM_THREAD_MAP_HANDLE, &m), -ENOENT);
  });
}

// No memory for the caller's client record: the request answers -12 with the
// client table's failure line, and no client is left behind.
TEST_F(DrmFileTest, client_record_allocation_failure_reports_its_line) {
  program([&] {
    auto* rec = static_cast<u32*>(machine->user_alloc(8));
    const size_t before = machine->board().size();
    machine->faults().fail_alloc_at = 0;
    machine->faults().fail_alloc_count = INT64_MAX;
    // Use up the free objects of the client record's size class.
    std::vector<void*> taken;
    while (void* p = kmalloc(sizeof(drm_thread_client), GFP_KERNEL)) taken.push_back(p);
    EXPECT_EQ(call(64, rec, 8), -ENOMEM);
    machine->faults().fail_alloc_at = -1;
    for (void* p : taken) kfree(p);
    EXPECT_EQ(drm_thread_client_count(), 0u);
    EXPECT_EQ(td->driver_calls, 0);
    const std::string board = machine->board().substr(before);
    const size_t at = board.find("*ERROR* ");
    ASSERT_NE(at, std::string::npos) << board;
    EXPECT_EQ(board.substr(at), "*ERROR* orv: drm_file_alloc: -12\n") << board;
  });
}

}  // namespace
}  // namespace drmfiletest
