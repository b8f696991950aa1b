// The hardware cursor: the kernel's cursor calls reach the Display Core's
// stream with the rounding and hot spots of the desktop, cursor images become
// 64 x 64 buffers, destroyed cursors' buffers are freed at the next creation,
// and a held display lock skips the update.  Also the GPU report glue that
// needs no GPU: the interrupt pre-filter and the PM4 shader scan.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/kernel/mm.h"
#include "orvgfx/cursor.h"
#include "orvgfx/drm_thread_client.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/test_machine.h"

namespace desktoptest {
namespace {

std::vector<int32_t> restore_calls;
void kernel_restore(int32_t a, int32_t b) {
  restore_calls.push_back(a);
  restore_calls.push_back(b);
}

// A 32 x 32 image: every pixel transparent but the ones given.
struct pixel {
  u32 x, y, argb;
};
std::vector<u32> image(std::initializer_list<pixel> pixels = {}) {
  std::vector<u32> img(32 * 32, 0);
  for (const pixel& p : pixels) img[p.y * 32 + p.x] = p.argb;
  return img;
}

// A type-3 PM4 packet header.
constexpr u32 pkt3(u32 opcode, u32 payload) { return 3u << 30 | (payload - 1) << 16 | opcode << 8; }

class CursorTest : public DesktopTest {
 public:
  CursorTest() {
    disp_setup.display_core = true;
    restore_calls.clear();
  }

  // Boots after the kernel made a cursor of its own (hot spot 10, 5), made it
  // current and set the kernel's restore hook.
  int32_t boot_with_kernel_cursor(int mouse_x, int mouse_y) {
    machine = std::make_unique<orvtest::Machine>(config);
    display_device_hook = build_display;
    machine->set_mouse(mouse_x, mouse_y);
    machine->run_kernel([&] {
      const std::vector<u32> img = image();
      kernel_cursor = machine->create_cursor(img.data(), 10, 5);
      (void)machine->select_cursor(kernel_cursor);
    });
    machine->display()->restore_cursor = os::os_fn_addr(kernel_restore);
    return machine->boot("-force");
  }

  os::cursor_object* create(const std::vector<u32>& img, int hot_x, int hot_y, int32_t* r = nullptr) {
    os::cursor_object* c = nullptr;
    kernel([&] { c = machine->create_cursor(img.data(), hot_x, hot_y, r); });
    return c;
  }
  os::cursor_object* select(os::cursor_object* c) {
    os::cursor_object* old = nullptr;
    kernel([&] { old = machine->select_cursor(c); });
    return old;
  }
  void move(int x, int y) {
    kernel([&] { machine->move_mouse(x, y); });
  }
  void destroy(os::cursor_object* c) {
    kernel([&] { machine->destroy_cursor(c); });
  }

  // The stream of the CRTC that shows the desktop.
  dc_stream_state& stream() {
    for (int i = 0; i < 2; i++)
      if (disp->crtc[i].state && disp->crtc[i].state->active) return disp_setup.streams[i];
    ADD_FAILURE() << "no active CRTC";
    return disp_setup.streams[0];
  }
  static const cursor_buffer* buffer(const os::cursor_object* c) { return os::os_ptr<cursor_buffer>(c->driver); }
  // RAM pages not in use, page tables the kernel grew for new mappings and
  // pages of page records counted as free.
  int64_t available() const {
    return int64_t{machine->free_pages()} + machine->page_table_pages() + orv::page_record_pages();
  }

  os::cursor_object* kernel_cursor = nullptr;
};

TEST_F(CursorTest, first_mode_set_installs_the_hooks_and_takes_over_the_kernel_cursor) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot_with_kernel_cursor(3, 100), 0);
  const std::string b = board();
  EXPECT_NE(b.find("zeduve: orvgfx: aper_base 0 size 0, vram_base_offset 0, fb 0-0\n"), std::string::npos) << b;
  EXPECT_EQ(count_of(b, "zeduve: orvgfx: hardware cursor\n"), 1u);
  EXPECT_EQ(drm_thread_cpu_access_hook, &bo_cpu_access_hook);
  EXPECT_EQ(drm_thread_dump_hook, &gpu_debug_dump);

  const os::display_record* d = machine->display();
  EXPECT_EQ(d->init_cursor, os::os_fn_addr(cursor_init_hook));
  EXPECT_EQ(d->select_cursor, os::os_fn_addr(cursor_select_hook));
  EXPECT_EQ(d->move_cursor, os::os_fn_addr(cursor_move_hook));
  EXPECT_EQ(d->restore_cursor, os::os_fn_addr(cursor_restore_hook));
  EXPECT_EQ(d->disable_cursor, os::os_fn_addr(cursor_disable_hook));
  EXPECT_EQ(d->hook92, 0u);
  EXPECT_EQ(restore_calls, (std::vector<int32_t>{0, 0}));  // the kernel took its drawn cursor away

  // The kernel's cursor got a buffer and is on the screen: pointer (3, 100)
  // minus hot spot (10, 5) is programmed at x 0 with hot spot x 7.
  EXPECT_EQ(kernel_cursor->destroy, os::os_fn_addr(cursor_destroy_hook));
  const cursor_buffer* buf = buffer(kernel_cursor);
  ASSERT_NE(buf, nullptr);
  const dc_stream_state& s = stream();
  EXPECT_EQ(s.cursor_attributes.address, buf->gpu_addr);
  EXPECT_EQ(s.cursor_attributes.pitch, 64u);
  EXPECT_EQ(s.cursor_attributes.width, 64u);
  EXPECT_EQ(s.cursor_attributes.height, 64u);
  EXPECT_EQ(s.cursor_attributes.color_format, 2u);
  EXPECT_EQ(s.cursor_position.x, 0u);
  EXPECT_EQ(s.cursor_position.x_hotspot, 7u);
  EXPECT_EQ(s.cursor_position.y, 95u);
  EXPECT_EQ(s.cursor_position.y_hotspot, 0u);
  EXPECT_TRUE(s.cursor_position.enable);
  EXPECT_TRUE(s.cursor_position.translate_by_source);

  // A later mode set only refreshes the cursor.
  const u32 positions = s.cursor_position_updates;
  hdmi({{1024, 768, 60, true, 0}, {800, 600, 60, false, 0}});
  ASSERT_EQ(set_mode(800, 600, 60), 0);
  EXPECT_EQ(count_of(board(), "zeduve: orvgfx: hardware cursor\n"), 1u);
  EXPECT_GT(stream().cursor_position_updates + disp_setup.streams[1].cursor_position_updates, positions);
}

TEST_F(CursorTest, legacy_display_keeps_the_kernel_cursor) {
  disp_setup.display_core = false;
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot_with_kernel_cursor(3, 100), 0);
  EXPECT_EQ(board().find("hardware cursor"), std::string::npos);
  const os::display_record* d = machine->display();
  EXPECT_EQ(d->init_cursor, 0u);
  EXPECT_EQ(d->select_cursor, 0u);
  EXPECT_EQ(d->move_cursor, 0u);
  EXPECT_EQ(d->restore_cursor, os::os_fn_addr(kernel_restore));
  EXPECT_TRUE(restore_calls.empty());
  EXPECT_EQ(kernel_cursor->driver, 0u);
  EXPECT_NE(kernel_cursor->destroy, os::os_fn_addr(cursor_destroy_hook));
}

// Pointer positions of a cursor with hot spot (10, 20), on a plain desktop
// and on one stretched from 2560 x 1440 to 3840 x 2160.
struct position_case {
  int px, py;
  u32 x, y, hot_x, hot_y;
};

TEST_F(CursorTest, moves_reach_the_stream_minus_the_hot_spot) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  os::cursor_object* c = create(image(), 10, 20);
  (void)select(c);
  const position_case cases[] = {
      {3, 25, 0, 5, 7, 0},          // left of the hot spot: x 0, the rest as hot spot
      {10, 20, 0, 0, 0, 0},
      {0, 0, 0, 0, 10, 20},
      {500, 300, 490, 280, 0, 0},
      {1023, 767, 1013, 747, 0, 0},
  };
  for (const position_case& k : cases) {
    move(k.px, k.py);
    const dc_cursor_position& p = stream().cursor_position;
    EXPECT_EQ(p.x, k.x) << k.px << "," << k.py;
    EXPECT_EQ(p.y, k.y) << k.px << "," << k.py;
    EXPECT_EQ(p.x_hotspot, k.hot_x) << k.px << "," << k.py;
    EXPECT_EQ(p.y_hotspot, k.hot_y) << k.px << "," << k.py;
    EXPECT_TRUE(p.enable);
  }
}

TEST_F(CursorTest, stretched_desktop_scales_the_position_up) {
  config.desktop_scaling = true;
  config.desktop_scale = 150;
  hdmi({{3840, 2160, 60, true, 0}, {2560, 1440, 60, false, 0}});
  ASSERT_NE(boot(), 0);
  ASSERT_NE(board().find("[drm] orv: stretched to 3840x2160 (150%)\n"), std::string::npos);
  os::cursor_object* c = create(image(), 0, 4);
  (void)select(c);
  const position_case cases[] = {
      {1, 5, 2, 2, 0, 0},           // ⌈1 × 3840 / 2560⌉, ⌈1 × 2160 / 1440⌉
      {3, 6, 5, 3, 0, 0},           // 4.5 and 3 exactly
      {2559, 1443, 3839, 2159, 0, 0},
      {0, 1, 0, 0, 0, 3},           // hot spots are not scaled
  };
  for (const position_case& k : cases) {
    move(k.px, k.py);
    const dc_cursor_position& p = stream().cursor_position;
    EXPECT_EQ(p.x, k.x) << k.px << "," << k.py;
    EXPECT_EQ(p.y, k.y) << k.px << "," << k.py;
    EXPECT_EQ(p.x_hotspot, k.hot_x) << k.px << "," << k.py;
    EXPECT_EQ(p.y_hotspot, k.hot_y) << k.px << "," << k.py;
  }
}

TEST_F(CursorTest, image_becomes_the_top_left_quarter_with_opaque_alpha) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  int32_t r = -1;
  os::cursor_object* c = create(image({{0, 0, 0x80112233},
                                       {1, 0, 0x01000000},
                                       {31, 31, 0xff445566},
                                       {5, 7, 0x00abcdef},  // transparent: kept as it is
                                       {31, 0, 0x7f00ff00}}),
                                0, 0, &r);
  EXPECT_EQ(r, 0);
  const cursor_buffer* buf = buffer(c);
  ASSERT_NE(buf, nullptr);
  const u32* px = static_cast<const u32*>(buf->cpu_addr);
  const struct {
    u32 x, y, want;
  } expect[] = {{0, 0, 0xff112233}, {1, 0, 0xff000000}, {31, 31, 0xff445566}, {5, 7, 0x00abcdef},
                {31, 0, 0xff00ff00}, {2, 0, 0},           {32, 0, 0},          {0, 32, 0},
                {63, 63, 0},         {32, 31, 0}};
  for (const auto& e : expect) EXPECT_EQ(px[e.y * 64 + e.x], e.want) << e.x << "," << e.y;
}

// The cursor goes to the stream of the CRTC that shows the desktop, also
// when an earlier CRTC of the device is idle: here the panel, second in the
// list, wins the desktop.
TEST_F(CursorTest, the_cursor_goes_to_the_crtc_that_shows_the_desktop) {
  hdmi({{1920, 1080, 60, true, 0}});
  second({{1366, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  ASSERT_FALSE(disp->crtc[0].state && disp->crtc[0].state->active);
  ASSERT_TRUE(disp->crtc[1].state && disp->crtc[1].state->active);
  os::cursor_object* c = create(image(), 1, 1);
  EXPECT_EQ(select(c), nullptr);
  EXPECT_EQ(disp_setup.streams[1].cursor_attributes.address, buffer(c)->gpu_addr);
  EXPECT_TRUE(disp_setup.streams[1].cursor_position.enable);
  EXPECT_EQ(disp_setup.streams[0].cursor_position_updates, 0u);
}

TEST_F(CursorTest, select_swaps_the_current_cursor_and_programs_its_buffer) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  os::cursor_object* a = create(image(), 1, 1);
  os::cursor_object* b = create(image(), 2, 2);
  EXPECT_EQ(select(a), nullptr);
  EXPECT_EQ(stream().cursor_attributes.address, buffer(a)->gpu_addr);
  EXPECT_EQ(select(b), a);
  EXPECT_EQ(machine->display()->current_cursor, os::os_addr(b));
  EXPECT_EQ(stream().cursor_attributes.address, buffer(b)->gpu_addr);

  // The same buffer again: only the position is programmed.
  const u32 attributes = stream().cursor_attribute_updates;
  const u32 positions = stream().cursor_position_updates;
  EXPECT_EQ(select(b), b);
  EXPECT_EQ(stream().cursor_attribute_updates, attributes);
  EXPECT_EQ(stream().cursor_position_updates, positions + 1);

  // A cursor without a buffer hides the hardware cursor.
  EXPECT_EQ(select(nullptr), b);
  EXPECT_FALSE(stream().cursor_position.enable);
  EXPECT_EQ(stream().cursor_attribute_updates, attributes);
}

TEST_F(CursorTest, destroyed_buffers_are_freed_at_the_next_creation_unless_on_screen) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  os::cursor_object* shown = create(image(), 0, 0);
  (void)select(shown);
  os::cursor_object* a = create(image(), 0, 0);
  const int64_t steady = available();

  // Not on screen: the kernel's own destroy runs at once, the buffer waits
  // for the next creation, which frees it before taking a new one.
  destroy(a);
  EXPECT_EQ(machine->cursors_destroyed(), 1u);
  EXPECT_EQ(cursor_state_view().deferred, 1u);
  os::cursor_object* b = create(image(), 0, 0);
  EXPECT_EQ(cursor_state_view().deferred, 0u);
  EXPECT_EQ(available(), steady);

  // On screen: kept through a creation while it is still programmed.
  destroy(shown);
  EXPECT_EQ(machine->cursors_destroyed(), 2u);
  EXPECT_EQ(machine->display()->current_cursor, 0u);
  os::cursor_object* c = create(image(), 0, 0);
  EXPECT_EQ(cursor_state_view().deferred, 1u);
  EXPECT_LT(available(), steady);
  (void)select(b);
  destroy(c);
  (void)create(image(), 0, 0);
  EXPECT_EQ(cursor_state_view().deferred, 0u);
  EXPECT_EQ(available(), steady);
}

// No kernel address space for new mappings: the init hook gets no fresh
// stack, and a creation called on its own gets no memory for the 16 KB
// buffer.  Both answer -12 and leave the cursor as the kernel made it: no
// buffer, the kernel's own destroy function, no page or record kept.  Once
// memory is back the same call gives the cursor its buffer.
TEST_F(CursorTest, creation_without_memory_answers_enomem_and_leaves_the_cursor_bare) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  const struct {
    const char* name;
    int32_t (*call)(os::cursor_object*);
  } cases[] = {{"init hook", cursor_init_hook}, {"buffer creation", cursor_create_buffer}};
  for (const auto& k : cases) {
    machine->faults().fail_kernel_space = true;
    int32_t r = 0;
    os::cursor_object* c = create(image({{0, 0, 0xff112233}}), 0, 0, &r);
    EXPECT_EQ(r, -ENOMEM) << k.name;
    const u32 kernel_destroy = c->destroy;
    EXPECT_NE(kernel_destroy, os::os_fn_addr(cursor_destroy_hook)) << k.name;
    kernel([] {
      // Free objects in the size classes of the records, so that a failed
      // creation takes no heap page for them.
      void* records[] = {kzalloc(sizeof(cursor_buffer), GFP_KERNEL), kzalloc(sizeof(zeduve_bo), GFP_KERNEL)};
      for (void* p : records) kfree(p);
    });
    const int64_t steady = available();
    u32 pages[2][KMALLOC_CLASSES], free_objects[2][KMALLOC_CLASSES];
    kernel([&] {
      kmalloc_class_usage(pages[0], free_objects[0]);
      r = k.call(c);
      kmalloc_class_usage(pages[1], free_objects[1]);
    });
    machine->faults().fail_kernel_space = false;
    EXPECT_EQ(r, -ENOMEM) << k.name;
    EXPECT_EQ(c->driver, 0u) << k.name;
    EXPECT_EQ(c->destroy, kernel_destroy) << k.name;
    EXPECT_EQ(available(), steady) << k.name;
    for (u32 i = 0; i < KMALLOC_CLASSES; i++) {
      EXPECT_EQ(pages[1][i], pages[0][i]) << k.name << ", class " << i;
      EXPECT_EQ(free_objects[1][i], free_objects[0][i]) << k.name << ", class " << i;  // no record kept
    }
    EXPECT_EQ(cursor_state_view().deferred, 0u) << k.name;

    kernel([&] { r = k.call(c); });
    EXPECT_EQ(r, 0) << k.name;
    ASSERT_NE(buffer(c), nullptr) << k.name;
    EXPECT_EQ(static_cast<const u32*>(buffer(c)->cpu_addr)[0], 0xff112233u) << k.name;
    EXPECT_EQ(c->destroy, os::os_fn_addr(cursor_destroy_hook)) << k.name;
  }
}

// A held Display Core lock or modeset lock of a CRTC up to the active one
// skips the update; the next move programs the cursor again.  A CRTC after
// the active one is never looked at.
TEST_F(CursorTest, held_display_lock_skips_the_update) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  os::cursor_object* c = create(image(), 0, 0);
  (void)select(c);
  ASSERT_TRUE(disp->crtc[0].state->active);
  ASSERT_FALSE(disp->crtc[1].state->active);
  mutex* dc_lock = &disp->gpu->dm.dc_lock;
  mutex* crtc0 = &disp->crtc[0].mutex.mutex.base;
  mutex* crtc1 = &disp->crtc[1].mutex.mutex.base;
  const struct {
    const char* name;
    mutex* lock;
    bool skipped;
  } cases[] = {{"Display Core lock", dc_lock, true},
               {"active CRTC's modeset lock", crtc0, true},
               {"later CRTC's modeset lock", crtc1, false}};
  for (const auto& k : cases) {
    const u32 positions = stream().cursor_position_updates;
    kernel([&] {
      mutex_lock(k.lock);
      machine->move_mouse(200, 100);
      mutex_unlock(k.lock);
    });
    EXPECT_EQ(stream().cursor_position_updates, positions + (k.skipped ? 0 : 1)) << k.name;
    move(201, 100);
    EXPECT_EQ(stream().cursor_position_updates, positions + (k.skipped ? 1 : 2)) << k.name;
    EXPECT_EQ(stream().cursor_position.x, 201u) << k.name;
  }
}

// A cursor selected while the lock is held is current but not programmed;
// destroying it must not free a buffer a later update would still program.
TEST_F(CursorTest, destroyed_current_cursor_is_kept_until_no_update_can_program_it) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  os::cursor_object* a = create(image(), 0, 0);
  (void)select(a);
  os::cursor_object* b = create(image(), 0, 0);
  const cursor_buffer* b_buf = buffer(b);
  kernel([&] {
    mutex_lock(&disp->gpu->dm.dc_lock);
    (void)machine->select_cursor(b);
    machine->destroy_cursor(b);
  });
  EXPECT_EQ(cursor_state_view().current, b_buf);
  EXPECT_NE(cursor_state_view().programmed, b_buf);
  (void)create(image(), 0, 0);
  EXPECT_EQ(cursor_state_view().deferred, 1u) << "the current buffer stays";
  kernel([&] { mutex_unlock(&disp->gpu->dm.dc_lock); });
  move(10, 10);  // the kernel's current cursor is gone: the cursor is hidden
  EXPECT_FALSE(stream().cursor_position.enable);
  (void)create(image(), 0, 0);
  EXPECT_EQ(cursor_state_view().deferred, 0u);
}

// The state dump of service code 59 on a GPU of the Zeda family: rings with a
// fence write-back, the interrupt ring, the graphics registers and the first
// graphics job.
TEST_F(CursorTest, state_dump_reports_rings_registers_and_the_pending_job) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  static constexpr u32 gc_base[] = {0x2000, 0xA000};
  static constexpr zeduve_ring_funcs funcs = {.type = ZEDUVE_RING_TYPE_GFX,
                                              .get_rptr = [](zeduve_ring*) -> u64 { return 0x20; },
                                              .get_wptr = [](zeduve_ring*) -> u64 { return 0x1234567890; }};
  static constexpr zeduve_ring_funcs sdma_funcs = {.type = ZEDUVE_RING_TYPE_SDMA};
  const size_t before = board().size();
  kernel([&] {
    auto* adev = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
    auto* gfx = static_cast<zeduve_ring*>(kzalloc(sizeof(zeduve_ring), GFP_KERNEL));
    auto* idle = static_cast<zeduve_ring*>(kzalloc(sizeof(zeduve_ring), GFP_KERNEL));
    auto* job = static_cast<zeduve_job*>(kzalloc(sizeof(zeduve_job), GFP_KERNEL));
    auto* ibs = static_cast<zeduve_ib*>(kzalloc(2 * sizeof(zeduve_ib), GFP_KERNEL));
    auto* vmr = static_cast<zeduve_vm*>(kzalloc(sizeof(zeduve_vm), GFP_KERNEL));
    static volatile u32 fence_wb = 11, ih_wptr = 0x80;
    adev->family = ZEDUVE_FAMILY_AI;
    adev->rmmio_size = 0x40000;
    adev->rmmio = vzalloc(adev->rmmio_size);
    adev->reg_offset[GC_HWIP][0] = gc_base;
    auto reg = [&](u32 base, u32 off, u32 v) { static_cast<u32*>(adev->rmmio)[base + off] = v; };
    reg(0x2000, 0x4, 0xa0000001), reg(0x2000, 0x2, 2), reg(0x2000, 0x1A0, 3), reg(0x2000, 0x87, 4);
    reg(0x2000, 0x84, 5);
    reg(0xA000, 0x20CD, 0x12), reg(0xA000, 0x20CC, 0x345678ab), reg(0xA000, 0x20CE, 16);
    reg(0xA000, 0x20D0, 0x1), reg(0xA000, 0x20CF, 0xabc), reg(0xA000, 0x20D1, 8);
    reg(0x2000, 0x84B, 0xdead), reg(0x2000, 0x84D, 0x7), reg(0x2000, 0x84C, 0xf000);
    gfx->funcs = &funcs;
    idle->funcs = &sdma_funcs;
    strcpy(gfx->name, "gfx");
    strcpy(idle->name, "sdma0");  // no fence write-back: not reported
    gfx->fence_drv.cpu_addr = &fence_wb;
    gfx->fence_drv.sync_seq = 12;
    gfx->fence_drv.last_seq = 10;
    gfx->sched.ready = true;
    gfx->hw_queue = 2;
    INIT_LIST_HEAD(&gfx->sched.pending_list);
    INIT_LIST_HEAD(&idle->sched.pending_list);
    ibs[0] = {.length_dw = 64, .gpu_addr = 0x100000};
    ibs[1] = {.length_dw = 8, .gpu_addr = 0x200400};
    job->ibs = ibs;
    job->num_ibs = 2;
    job->vmid = 3;
    job->vm = vmr;
    list_add_tail(&job->base.list, &gfx->sched.pending_list);
    adev->rings[0] = idle;
    adev->rings[1] = gfx;
    adev->num_rings = 2;
    adev->irq.ih.rptr = 0x40;
    adev->irq.ih.wptr_cpu = &ih_wptr;
    gpu_debug_dump(&adev->ddev);
    // Nothing pending on the graphics ring: no job is reported.
    list_del_init(&job->base.list);
    gpu_debug_dump(&adev->ddev);
    vfree(adev->rmmio);
    kfree(vmr), kfree(ibs), kfree(job), kfree(idle), kfree(gfx), kfree(adev);
  });
  const std::string state =
      "zeduve: orv: ring gfx        emitted 12 signaled 10 hw 11 rptr 20 wptr 1234567890 ready 1 hw_rq 2\n"
      "zeduve: orv: ih rptr 40 wptr 80\n"
      "zeduve: orv: GRBM_STATUS a0000001 STATUS2 00000002 CP_STAT 00000003 CPF 00000004 CPC 00000005\n"
      "zeduve: orv: IB1 12345678ab left 16, IB2 100000abc left 8\n"
      "zeduve: orv: VM fault status 0000dead addr 000000070000f000\n";
  EXPECT_EQ(board().substr(before), state +
                                        "zeduve: orv: job vmid 3 ib0 va 100000 64 dw\n"
                                        "zeduve: orv: job vmid 3 ib1 va 200400 8 dw\n"
                                        "zeduve: orv: IB va 100000 not mapped\n"
                                        "zeduve: orv: IB va 200400 not mapped\n" +
                                        state);
}

// The pending job's buffers mapped in its VM: the dump prints their dwords
// eight to a line, from the mapped address up to the buffer's end and no
// further.  One 8 KB buffer is mapped three times: the first command buffer
// has 20 dwords before the end (two lines; the 4 dwords of a partial line are
// left out), the second exactly its 8 (one line ending at the last byte), and
// the shaders they set have their 24 dwords.  A third command buffer starts
// inside a dword: its lines start at that dword.
TEST_F(CursorTest, state_dump_prints_mapped_dwords_up_to_the_buffer_end) {
  hdmi({{1024, 768, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  static constexpr zeduve_ring_funcs funcs = {.type = ZEDUVE_RING_TYPE_GFX};
  const size_t before = board().size();
  char bo_name[32] = {};
  kernel([&] {
    auto* adev = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
    auto* gfx = static_cast<zeduve_ring*>(kzalloc(sizeof(zeduve_ring), GFP_KERNEL));
    auto* job = static_cast<zeduve_job*>(kzalloc(sizeof(zeduve_job), GFP_KERNEL));
    auto* ibs = static_cast<zeduve_ib*>(kzalloc(3 * sizeof(zeduve_ib), GFP_KERNEL));
    auto* vmr = static_cast<zeduve_vm*>(kzalloc(sizeof(zeduve_vm), GFP_KERNEL));
    auto* bo = static_cast<zeduve_bo*>(kzalloc(sizeof(zeduve_bo), GFP_KERNEL));
    auto* bo_va = static_cast<zeduve_bo_va*>(kzalloc(sizeof(zeduve_bo_va), GFP_KERNEL));
    auto* maps = static_cast<zeduve_bo_va_mapping*>(kzalloc(3 * sizeof(zeduve_bo_va_mapping), GFP_KERNEL));
    // An early kernel buffer in VRAM: dword k holds 0x0ab00000 + its byte offset.
    bo->kernel_size = 0x2000;
    bo->kernel_domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bo->kernel_cpu = vzalloc(0x2000);
    auto* w = static_cast<u32*>(bo->kernel_cpu);
    for (u32 k = 0; k < 0x800; k++) w[k] = 0x0ab00000 | k * 4;
    // The first command buffer sets the pixel shader (0x300000), the second
    // the vertex shader (0x301000).
    const u32 ps[] = {pkt3(0x76, 3), 0x8, 0x3000, 0}, vs[] = {pkt3(0x76, 3), 0x48, 0x3010, 0};
    memcpy(&w[0x1fb0 / 4], ps, sizeof ps);
    memcpy(&w[0x1fe0 / 4], vs, sizeof vs);
    bo_va->base.bo = bo;
    const struct {
      u64 start, last, offset;
    } ranges[] = {{0x100, 0x101, 0}, {0x200, 0x200, 0x1000}, {0x300, 0x301, 0}};
    for (u32 i = 0; i < 3; i++) {
      maps[i].bo_va = bo_va;
      maps[i].start = ranges[i].start, maps[i].last = ranges[i].last, maps[i].offset = ranges[i].offset;
      zeduve_vm_va_insert(&maps[i], &vmr->va);
    }
    adev->family = ZEDUVE_FAMILY_AI;
    gfx->funcs = &funcs;
    INIT_LIST_HEAD(&gfx->sched.pending_list);
    ibs[0] = {.length_dw = 64, .gpu_addr = 0x101fb0};  // buffer offset 0x1fb0
    ibs[1] = {.length_dw = 8, .gpu_addr = 0x200fe0};   // buffer offset 0x1fe0
    ibs[2] = {.length_dw = 8, .gpu_addr = 0x100006};   // buffer offset 6
    job->ibs = ibs;
    job->num_ibs = 3;
    job->vmid = 5;
    job->vm = vmr;
    list_add_tail(&job->base.list, &gfx->sched.pending_list);
    adev->rings[0] = gfx;
    adev->num_rings = 1;
    (void)orv::snprintf(bo_name, sizeof bo_name, "%p", static_cast<void*>(bo));
    gpu_debug_dump(&adev->ddev);
    for (u32 i = 0; i < 3; i++) zeduve_vm_va_remove(&maps[i], &vmr->va);
    vfree(bo->kernel_cpu);
    kfree(maps), kfree(bo_va), kfree(bo), kfree(vmr), kfree(ibs), kfree(job), kfree(gfx), kfree(adev);
  });
  const std::string bo_at = std::string(": bo ") + bo_name;
  EXPECT_EQ(board().substr(before),
            "zeduve: orv: ih rptr 0 wptr 0\n"
            "zeduve: orv: job vmid 5 ib0 va 101fb0 64 dw\n"
            "zeduve: orv: job vmid 5 ib1 va 200fe0 8 dw\n"
            "zeduve: orv: job vmid 5 ib2 va 100006 8 dw\n"
            "zeduve: orv: IB va 101fb0" + bo_at + " offset 1fb0, domain 4, size 8192\n"
            "zeduve: orv: IB 000: c0027600 00000008 00003000 00000000 0ab01fc0 0ab01fc4 0ab01fc8 0ab01fcc\n"
            "zeduve: orv: IB 008: 0ab01fd0 0ab01fd4 0ab01fd8 0ab01fdc c0027600 00000048 00003010 00000000\n"
            "zeduve: orv: IB va 200fe0" + bo_at + " offset 1fe0, domain 4, size 8192\n"
            "zeduve: orv: IB 000: c0027600 00000048 00003010 00000000 0ab01ff0 0ab01ff4 0ab01ff8 0ab01ffc\n"
            "zeduve: orv: IB va 100006" + bo_at + " offset 6, domain 4, size 8192\n"
            "zeduve: orv: IB 000: 0ab00004 0ab00008 0ab0000c 0ab00010 0ab00014 0ab00018 0ab0001c 0ab00020\n"
            "zeduve: orv: VS va 301000" + bo_at + " offset 1000, domain 4, size 8192\n"
            "zeduve: orv: VS 000: 0ab01000 0ab01004 0ab01008 0ab0100c 0ab01010 0ab01014 0ab01018 0ab0101c\n"
            "zeduve: orv: VS 008: 0ab01020 0ab01024 0ab01028 0ab0102c 0ab01030 0ab01034 0ab01038 0ab0103c\n"
            "zeduve: orv: VS 010: 0ab01040 0ab01044 0ab01048 0ab0104c 0ab01050 0ab01054 0ab01058 0ab0105c\n"
            "zeduve: orv: PS va 300000" + bo_at + " offset 0, domain 4, size 8192\n"
            "zeduve: orv: PS 000: 0ab00000 0ab00004 0ab00008 0ab0000c 0ab00010 0ab00014 0ab00018 0ab0001c\n"
            "zeduve: orv: PS 008: 0ab00020 0ab00024 0ab00028 0ab0002c 0ab00030 0ab00034 0ab00038 0ab0003c\n"
            "zeduve: orv: PS 010: 0ab00040 0ab00044 0ab00048 0ab0004c 0ab00050 0ab00054 0ab00058 0ab0005c\n");
}

// --- GPU report glue without a GPU ---

TEST(ih_prefilter, answers_unread_entries_only_while_the_ring_is_enabled) {
  static u32 hw_wptr;
  static constexpr zeduve_ih_funcs funcs = {.get_wptr = [](zeduve_device*, zeduve_ih_ring*) { return hw_wptr; }};
  auto adev = std::make_unique<zeduve_device>();
  adev->irq.ih_funcs = &funcs;
  const struct {
    bool enabled;
    u32 rptr, wptr;
    bool want;
  } cases[] = {{false, 0x10, 0x40, false}, {true, 0x10, 0x40, true}, {true, 0x40, 0x40, false}, {false, 0, 0, false}};
  for (const auto& k : cases) {
    adev->irq.ih.enabled = k.enabled;
    adev->irq.ih.rptr = k.rptr;
    hw_wptr = k.wptr;
    EXPECT_EQ(ih_irq_prefilter(5, &adev->ddev), k.want) << k.enabled << " " << k.rptr << " " << k.wptr;
  }
  adev->irq.ih.enabled = true;
  adev->irq.ih_funcs = nullptr;
  EXPECT_FALSE(ih_irq_prefilter(5, &adev->ddev));
}

TEST(gpu_dump, pm4_scan_finds_the_shader_addresses) {
  const struct {
    const char* name;
    std::vector<u32> words;
    u64 vs, ps;
  } cases[] = {
      {"both in one run", {pkt3(0x76, 3), 0x8, 0x1000, 0x2, pkt3(0x76, 3), 0x48, 0x30, 0x0}, 0x30ull * 256,
       ((2ull << 32) | 0x1000) * 256},
      {"a run across both words of the vertex shader", {pkt3(0x76, 5), 0x47, 7, 0x11, 0x1, 9}, ((1ull << 32) | 0x11) * 256,
       0},
      {"other packets and type-0 words are skipped", {0x1234, pkt3(0x10, 2), 0x8, 0x55, pkt3(0x76, 2), 0x9, 0x3}, 0, 0},
      {"a low word of 0 is no address", {pkt3(0x76, 3), 0x48, 0x0, 0x5}, 0, 0},
      {"a packet cut short by the end", {pkt3(0x76, 10), 0x8, 0x77}, 0, 0x77ull * 256},
      {"nothing", {}, 0, 0},
  };
  for (const auto& k : cases) {
    const pm4_shader_addresses a = gpu_dump_scan_pm4(k.words.data(), static_cast<u32>(k.words.size()));
    EXPECT_EQ(a.vs, k.vs) << k.name;
    EXPECT_EQ(a.ps, k.ps) << k.name;
  }
}

TEST(gpu_dump, video_codec_blocks) {
  for (u32 t = 0; t < 20; t++)
    EXPECT_EQ(is_video_ip_block(t), t == 8 || t == 9 || t == 11 || t == 13) << t;
}

}  // namespace
}  // namespace desktoptest
