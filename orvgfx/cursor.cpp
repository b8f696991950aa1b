// The hardware cursor: the kernel keeps its cursor objects and calls the hooks
// of its display record to create, select and move them; each cursor image
// becomes a 64 x 64 buffer in video memory that the Display Core's hardware
// cursor shows on the first active output.
#include "orvgfx/cursor.h"

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "orvgfx/desktop_state.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

namespace orv {

namespace {

// One static record, all zero at load.  The pointers and the position change
// with interrupts masked; the hooks run on the kernel's threads.
struct cursor_state {
  drm_device* dev;
  zeduve_device* adev;
  os::display_record* display;        // null until the hooks are installed
  os::cursor_destroy_fn previous_destroy;
  cursor_buffer* current;
  cursor_buffer* programmed;
  int x, y;                           // pointer minus hot spot, framebuffer pixels
  cursor_buffer* deferred;            // buffers of destroyed cursors
};
constinit cursor_state cursor = {};

cursor_buffer* buffer_of(const os::cursor_object* c) { return c ? os::os_ptr<cursor_buffer>(c->driver) : nullptr; }

void free_buffer(cursor_buffer* buf) {
  zeduve_bo_free_kernel(&buf->bo, &buf->gpu_addr, &buf->cpu_addr);
  kfree(buf);
}

// Frees the buffers of destroyed cursors, except one the display may still
// show: the programmed one, and the current one (an update skipped under a
// held lock programs it later).
void free_deferred() {
  cursor_buffer* list;
  {
    irq_masked masked;
    list = cursor.deferred;
    cursor.deferred = nullptr;
  }
  while (list) {
    cursor_buffer* buf = list;
    list = buf->next;
    bool keep;
    {
      irq_masked masked;
      keep = buf == cursor.programmed || buf == cursor.current;
      if (keep) {
        buf->next = cursor.deferred;
        cursor.deferred = buf;
      }
    }
    if (!keep) free_buffer(buf);
  }
}

int create_buffer_on_stack(void* arg) { return cursor_create_buffer(static_cast<os::cursor_object*>(arg)); }

// ⌈v × num / den⌉ for v > 0, else 0.
u32 scale_up(int v, u32 num, u32 den) {
  if (v <= 0 || !den) return 0;
  return static_cast<u32>((static_cast<u64>(v) * num + den - 1) / den);
}

}  // namespace

int cursor_create_buffer(os::cursor_object* c) {
  c->driver = 0;
  free_deferred();

  auto* buf = static_cast<cursor_buffer*>(kzalloc(sizeof(cursor_buffer), GFP_KERNEL));
  if (!buf) return -ENOMEM;
  if (!cursor.adev || zeduve_bo_create_kernel(cursor.adev, kCursorBufferBytes, 4096, ZEDUVE_GEM_DOMAIN_VRAM,
                                              &buf->bo, &buf->gpu_addr, &buf->cpu_addr)) {
    kfree(buf);
    return -ENOMEM;
  }

  // The kernel's 32 x 32 image goes to the top-left quarter; a pixel that is
  // not fully transparent becomes opaque.
  auto* dst = static_cast<u32*>(buf->cpu_addr);
  memset(dst, 0, kCursorBufferBytes);
  if (const u32* src = os::os_ptr<const u32>(c->image)) {
    for (u32 y = 0; y < os::kCursorImageSize; y++)
      for (u32 x = 0; x < os::kCursorImageSize; x++) {
        const u32 p = src[y * os::kCursorImageSize + x];
        dst[y * kCursorSize + x] = (p >> 24) ? p | 0xff000000u : p;
      }
  }

  if (!cursor.previous_destroy) cursor.previous_destroy = os::os_fn<os::cursor_destroy_fn>(c->destroy);
  c->destroy = os::os_fn_addr(cursor_destroy_hook);
  c->driver = os::os_addr(buf);
  return 0;
}

int32_t cursor_init_hook(os::cursor_object* c) { return call_on_fresh_stack(create_buffer_on_stack, c); }

void cursor_destroy_hook(os::cursor_object* c) {
  {
    irq_masked masked;
    if (cursor_buffer* buf = buffer_of(c)) {
      buf->next = cursor.deferred;
      cursor.deferred = buf;
    }
    c->driver = 0;
  }
  if (cursor.previous_destroy) cursor.previous_destroy(c);
}

os::cursor_object* cursor_select_hook(os::cursor_object* c) {
  os::cursor_object* old;
  {
    irq_masked masked;
    old = os::os_ptr<os::cursor_object>(cursor.display->current_cursor);
    cursor.display->current_cursor = os::os_addr(c);
    cursor.current = buffer_of(c);
  }
  cursor_update();
  return old;
}

void cursor_move_hook(os::cursor_object* c, int32_t x, int32_t y) {
  {
    irq_masked masked;
    cursor.current = buffer_of(c);
    cursor.x = x - (c ? c->hot_x : 0);
    cursor.y = y - (c ? c->hot_y : 0);
  }
  cursor_update();
}

void cursor_restore_hook(int32_t, int32_t) {}
void cursor_disable_hook() {}

void cursor_update() {
  irq_masked masked;
  zeduve_device* adev = cursor.adev;
  if (!adev || mutex_is_locked(&adev->dm.dc_lock)) return;

  drm_crtc* crtc;
  drm_crtc* active = nullptr;
  drm_for_each_crtc(crtc, cursor.dev) {
    if (drm_modeset_is_locked(&crtc->mutex)) return;
    if (crtc->state && crtc->state->active) {
      active = crtc;
      break;
    }
  }
  if (!active) return;
  dc_stream_state* stream = to_dm_crtc_state(active->state)->stream;
  if (!stream) return;

  cursor_buffer* buf = cursor.current;
  if (buf && buf->gpu_addr != stream->cursor_attributes.address) {
    const dc_cursor_attributes attributes = {.address = buf->gpu_addr,
                                             .pitch = kCursorSize,
                                             .width = kCursorSize,
                                             .height = kCursorSize,
                                             .color_format = DC_CURSOR_FORMAT_PREMULTIPLIED_ALPHA};
    (void)dc_stream_set_cursor_attributes(stream, &attributes);
  }

  u32 mode_w, mode_h, fb_w, fb_h;
  desktop_stretch_info(&mode_w, &mode_h, &fb_w, &fb_h);
  const dc_cursor_position position = {
      .x = scale_up(cursor.x, mode_w, fb_w),
      .y = scale_up(cursor.y, mode_h, fb_h),
      .x_hotspot = cursor.x < 0 ? static_cast<u32>(-static_cast<s64>(cursor.x)) : 0,
      .y_hotspot = cursor.y < 0 ? static_cast<u32>(-static_cast<s64>(cursor.y)) : 0,
      .enable = buf != nullptr,
      .translate_by_source = true,
  };
  (void)dc_stream_set_cursor_position(stream, &position);
  cursor.programmed = buf;
}

void cursor_hooks_install(drm_device* dev) {
  if (cursor.display) {
    cursor_update();
    return;
  }
  zeduve_device* adev = drm_to_adev(dev);
  if (!adev->dm.dc) return;  // legacy display engines: the kernel keeps its own cursor

  os::display_record* display = GetDisplay();
  cursor.dev = dev;
  cursor.adev = adev;
  {
    irq_masked masked;
    cursor.deferred = nullptr;
  }
  display->init_cursor = os::os_fn_addr(cursor_init_hook);

  // The cursors the kernel made before the hooks existed.
  const u32 head = os::os_addr(&display->cursor_list[0]);
  for (u32 link = display->cursor_list[0]; link && link != head;) {
    auto* c = os::os_ptr<os::cursor_object>(link - os::kCursorLinkOffset);
    link = os::os_ptr<os::cursor_link>(link)->next;
    if (c->destroy != os::os_fn_addr(cursor_destroy_hook)) (void)cursor_create_buffer(c);
  }

  const u32 mouse = os::sys_mouse_position();
  const int mouse_x = static_cast<int>(mouse >> 16);
  const int mouse_y = static_cast<int>(mouse & 0xffff);
  {
    irq_masked masked;
    if (display->restore_cursor) os::os_fn<os::cursor_restore_fn>(display->restore_cursor)(0, 0);
    cursor.display = display;
    display->select_cursor = os::os_fn_addr(cursor_select_hook);
    display->move_cursor = os::os_fn_addr(cursor_move_hook);
    display->restore_cursor = os::os_fn_addr(cursor_restore_hook);
    display->disable_cursor = os::os_fn_addr(cursor_disable_hook);
    display->hook92 = 0;
    if (auto* c = os::os_ptr<os::cursor_object>(display->current_cursor)) {
      cursor.current = buffer_of(c);
      cursor.x = mouse_x - c->hot_x;
      cursor.y = mouse_y - c->hot_y;
      cursor_update();
    }
  }
  printk(KERN_INFO "zeduve: orvgfx: hardware cursor\n");
}

void cursor_hooks_defer() { desktop_set_post_modeset_hook(cursor_hooks_install); }

cursor_view cursor_state_view() {
  irq_masked masked;
  u32 deferred = 0;
  for (const cursor_buffer* b = cursor.deferred; b; b = b->next) deferred++;
  return {cursor.display, cursor.current, cursor.programmed, cursor.x, cursor.y, deferred};
}

}  // namespace orv
