// The desktop: the kernel's boot framebuffer parked into fresh pages before
// the GPU driver starts, the hand-over to a GPU framebuffer through the
// in-kernel client "orv", and every later desktop mode set.
//
// The kernel draws the desktop itself into the framebuffer record it is
// given; the record's 8 page-directory entries point at the page tables of
// the 32 MB framebuffer window, which this file keeps filled.  A mode set
// programs the display, maps the new framebuffer into the window and tells
// the kernel the geometry.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/idr.h"
#include "include/kernel/io.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "orvgfx/desktop_state.h"
#include "orvgfx/startup.h"

namespace orv {

constinit desktop_state desktop = {};
int (*desktop_pin_hook)(drm_gem_object* obj, bool pin) = nullptr;

namespace {

constexpr u32 kEntryBits = os::kPagePresent | os::kPageWritable | os::kPageUser;
constexpr int kConnectorLVDS = 7;
constexpr int kConnectorEDP = 14;
// How long the hand-over waits for an MST topology discovery: past the
// sideband replies' own time-out (4 s).
constexpr int kDiscoveryWaitMs = 5000;

void set_entry(u32 index, u32 value) { desktop.table_entries[index / 1024][index % 1024] = value; }

// The framebuffer record, the dummy page and the 8 page tables, once; every
// entry starts at the dummy page.
int window_setup() {
  if (desktop.fb_record) return 0;
  auto* record = static_cast<os::framebuffer_record*>(kzalloc(sizeof(os::framebuffer_record), GFP_KERNEL));
  if (!record) return -ENOMEM;
  const u32 dummy = AllocPage();
  if (!dummy) {
    kfree(record);
    return -ENOMEM;
  }
  page* tables[kWindowTables] = {};
  for (u32 t = 0; t < kWindowTables; t++) {
    tables[t] = alloc_page(GFP_KERNEL);
    if (!tables[t]) {
      for (u32 i = 0; i < t; i++) __free_pages(tables[i], 0);
      FreePage(dummy);
      kfree(record);
      return -ENOMEM;
    }
  }
  desktop.dummy_page = dummy;
  for (u32 t = 0; t < kWindowTables; t++) {
    desktop.tables[t] = tables[t];
    desktop.table_entries[t] = static_cast<u32*>(page_address(tables[t]));
    for (u32 i = 0; i < 1024; i++) desktop.table_entries[t][i] = dummy | kEntryBits;
    record->pde[t] = static_cast<u32>(page_to_phys(tables[t])) | kEntryBits;
  }
  desktop.fb_record = record;
  return 0;
}

void free_parked_pages() {
  if (!desktop.parked_pages) return;
  for (u32 i = 0; i < desktop.parked_count; i++) FreePage(desktop.parked_pages[i]);
  kfree(desktop.parked_pages);
  desktop.parked_pages = nullptr;
  desktop.parked_count = 0;
}

// Keeps a reference to the connector in *slot, dropping the one held there.
void hold_connector(drm_connector** slot, drm_connector* connector) {
  if (connector) drm_connector_get(connector);
  if (*slot) drm_connector_put(*slot);
  *slot = connector;
}

// The first mode of the output's list within 3840x2160 of exactly w x h and,
// when r is not 0, of refresh r.  The caller holds the mode configuration
// mutex.
drm_display_mode* find_mode(drm_connector* connector, int w, int h, int r) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    if (mode->h_display > kDesktopMaxWidth || mode->v_display > kDesktopMaxHeight) continue;
    if (mode->h_display != w || mode->v_display != h) continue;
    if (r && drm_mode_vrefresh(mode) != r) continue;
    return mode;
  }
  return nullptr;
}

// The first mode of the output's list within 3840x2160 whose pixel clock is
// below the refused mode's: the desktop's next try when the display refused
// the mode it chose by itself.  The clock falls with every try, so the tries
// end.  The caller holds the mode configuration mutex.
drm_display_mode* next_lower_mode(drm_connector* connector, const drm_display_mode* refused) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    if (mode->h_display > kDesktopMaxWidth || mode->v_display > kDesktopMaxHeight) continue;
    if (mode->clock < refused->clock) return mode;
  }
  return nullptr;
}

drm_display_mode* first_mode_within_limits(drm_connector* connector) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    if (mode->h_display <= kDesktopMaxWidth && mode->v_display <= kDesktopMaxHeight) return mode;
  }
  return nullptr;
}

// Replaces the set's mode with a copy of mode: false without memory.
bool replace_mode(drm_mode_set* set, const drm_display_mode* mode) {
  drm_display_mode* copy = drm_mode_duplicate(desktop.dev, mode);
  if (!copy) return false;
  drm_mode_destroy(desktop.dev, set->mode);
  set->mode = copy;
  return true;
}

// Empties a mode set: no mode, no framebuffer, no connectors.
void empty_set(drm_mode_set* set) {
  drm_mode_destroy(desktop.dev, set->mode);
  set->mode = nullptr;
  set->fb = nullptr;
  for (size_t i = 0; i < set->num_connectors; i++) {
    drm_connector_put(set->connectors[i]);
    set->connectors[i] = nullptr;
  }
  set->num_connectors = 0;
}

bool stretching_possible(drm_connector* output) {
  if (desktop.stretch_failed) return false;
  return drm_drv_uses_atomic_modeset(desktop.dev) && output->display_info.panel_orientation <= 0;
}

// A mode set whose steps after the commit failed: the display scanned out
// the new framebuffer, which is about to go, while the kernel still draws
// into the old one.  Put the previous framebuffer and mode back on the
// previous CRTC.  Nothing to go back to before the first mode set.
void restore_previous(drm_client_buffer* old) {
  if (!old || !desktop.shown_crtc || !desktop.shown_mode) return;
  drm_client_dev* client = &desktop.client;
  mutex_lock(&client->modeset_mutex);
  drm_mode_set* set;
  bool found = false;
  drm_client_for_each_modeset(set, client) {
    empty_set(set);
    if (set->crtc != desktop.shown_crtc) continue;
    set->mode = drm_mode_duplicate(desktop.dev, desktop.shown_mode);
    if (!set->mode) continue;
    set->fb = old->fb;
    set->x = set->y = 0;
    if (desktop.shown_output) {
      drm_connector_get(desktop.shown_output);
      set->connectors[set->num_connectors++] = desktop.shown_output;
    }
    found = true;
  }
  mutex_unlock(&client->modeset_mutex);
  if (!found) return;
  const int r = desktop.stretched ? desktop_commit_stretched() : drm_client_modeset_commit(client);
  printk(KERN_INFO "orv: previous desktop restored: %d\n", r);
}

// Keeps the output's change count and a copy of the EDID it holds now, as
// the identity of the monitor the desktop is being set on.  Without memory
// for the copy the size stays and the data is null: no monitor then counts
// as the same.
void note_shown_monitor(drm_connector* output) {
  drm_device* dev = desktop.dev;
  mutex_lock(&dev->mode_config.mutex);
  desktop.shown_epoch = output->epoch_counter;
  const drm_property_blob* blob = output->edid_blob_ptr;
  kfree(desktop.shown_edid);
  desktop.shown_edid_size = blob ? blob->length : 0;
  desktop.shown_edid = desktop.shown_edid_size ? kmemdup(blob->data, blob->length, GFP_KERNEL) : nullptr;
  mutex_unlock(&dev->mode_config.mutex);
}

void forget_shown_monitor() {
  desktop.shown_epoch = 0;
  kfree(desktop.shown_edid);
  desktop.shown_edid = nullptr;
  desktop.shown_edid_size = 0;
}

// How long the hand-over waits for the new framebuffer's pending GPU work (5 s).
constexpr long kFramebufferIdleTicks = 5 * 100;

// Deletes a buffer that was the kernel's desktop, dropping the desktop's
// pin when it holds one.
void delete_shown_framebuffer(drm_client_buffer* buffer, bool pinned) {
  if (!buffer) return;
  if (pinned && desktop_pin_hook) (void)desktop_pin_hook(buffer->gem, false);
  drm_client_framebuffer_delete(buffer);
}

// Steps 9 on of a mode set whose commit succeeded: maps the framebuffer
// into the window and pins it there (*pinned: the desktop's pin was taken);
// 0 or the error (the new buffer then still exists, unpinned).
//
// The kernel writes the desktop by the physical pages the window holds, so
// the buffer behind them must not move: the scanout's pin alone is dropped
// whenever the display suspends (a sleep, a GPU reset), the suspend's
// eviction then moves the buffer out of VRAM and the resume's scanout pin
// puts it back elsewhere, away from the window.  The desktop holds a pin
// of its own from here until the buffer is deleted.
int map_framebuffer(drm_client_buffer* buffer, bool* pinned) {
  *pinned = false;
  const u32 pages = static_cast<u32>(buffer->gem->size / PAGE_SIZE);
  int r;
  dma_buf_map map{};
  if (pages > os::kFbWindowPages) {
    drm_print_error("orv: framebuffer %u KB exceeds the 32 MB window\n", pages * 4);
    r = -E2BIG;
  } else {
    // A new buffer's clear may still be running on the copy engine: the
    // kernel draws as soon as it has the buffer, so the clear must be done
    // first or it wipes the desktop (bounded: a hung engine does not stop
    // the hand-over).
    (void)dma_resv_wait_timeout(buffer->gem->resv, true, false, kFramebufferIdleTicks);
    r = drm_client_buffer_vmap(buffer, &map);
    if (!r && desktop_pin_hook) {
      r = desktop_pin_hook(buffer->gem, true);
      *pinned = r > 0;
      if (r > 0) r = 0;
    }
  }
  if (r) {
    drm_print_error("orv: framebuffer mapping: %d\n", r);
    return r;
  }
  const u32 io = map.is_iomem ? os::kPageWriteThrough : 0;
  for (u32 i = 0; i < os::kFbWindowPages; i++) {
    u32 phys = 0;
    if (i < pages) phys = static_cast<u32>(__pa(os::os_ptr<void>(map.vaddr + i * PAGE_SIZE))) & ~0xfffu;
    set_entry(i, phys ? phys | kEntryBits | io : desktop.dummy_page | kEntryBits);
  }
  return 0;
}

}  // namespace

void desktop_set_post_modeset_hook(void (*hook)(drm_device* dev)) { desktop.post_modeset_hook = hook; }

int desktop_park() {
  os::display_record* display = GetDisplay();
  const u32 resolution = os::sys_screen_resolution();
  const u32 width = resolution >> 16;
  const u32 height = resolution & 0xffff;
  const u32 pitch = os::sys_bytes_per_line();
  const u64 pages = (u64{height} * pitch + PAGE_SIZE - 1) / PAGE_SIZE;
  if (!display || pages < 1 || pages > os::kFbWindowPages) return -EINVAL;
  int r = window_setup();
  if (r) return r;
  if (desktop.parked_pages) return 0;  // parked already

  auto* array = static_cast<u32*>(kmalloc_array(static_cast<size_t>(pages), sizeof(u32), GFP_KERNEL));
  if (!array) return -ENOMEM;
  for (u32 i = 0; i < pages; i++) {
    array[i] = AllocPage();
    if (!array[i]) {
      for (u32 j = 0; j < i; j++) FreePage(array[j]);
      kfree(array);
      return -ENOMEM;
    }
  }
  desktop.parked_pages = array;
  desktop.parked_count = static_cast<u32>(pages);
  for (u32 i = 0; i < os::kFbWindowPages; i++)
    set_entry(i, (i < pages ? array[i] : desktop.dummy_page) | kEntryBits);
  desktop.parked_width = width;
  desktop.parked_height = height;
  desktop.parked_pitch = pitch;
  desktop.fb_record->width = width;
  desktop.fb_record->height = height;
  desktop.fb_record->pitch = pitch;
  desktop.fb_record->format = 0;
  desktop.boot_record = display->framebuffer;
  SetFramebuffer(desktop.fb_record);
  return 0;
}

void desktop_restore() {
  if (!desktop.boot_record || desktop.ready) return;
  os::display_record* display = GetDisplay();
  SetFramebuffer(os::os_ptr<os::framebuffer_record>(desktop.boot_record));
  {
    irq_masked masked;
    display->width = desktop.parked_width;
    display->height = desktop.parked_height;
  }
  SetScreen(static_cast<int32_t>(desktop.parked_width) - 1, static_cast<int32_t>(desktop.parked_height) - 1,
            desktop.parked_pitch);
  desktop.boot_record = 0;
  free_parked_pages();
}

void desktop_release() {
  if (desktop.ready || desktop.boot_record) return;   // shown, or still parked
  if (desktop.client_ready) {
    delete_shown_framebuffer(desktop.buffer, desktop.buffer_pinned);
    desktop.buffer = nullptr;
    desktop.buffer_pinned = false;
    hold_connector(&desktop.output, nullptr);
    hold_connector(&desktop.shown_output, nullptr);
    forget_shown_monitor();
    drm_mode_destroy(desktop.dev, desktop.shown_mode);
    desktop.shown_mode = nullptr;
    desktop.shown_crtc = nullptr;
    drm_client_release(&desktop.client);
    desktop.client_ready = false;
  }
  desktop.dev = nullptr;
  if (!desktop.fb_record) return;
  for (u32 t = 0; t < kWindowTables; t++) {
    if (desktop.tables[t]) __free_pages(desktop.tables[t], 0);
    desktop.tables[t] = nullptr;
    desktop.table_entries[t] = nullptr;
  }
  FreePage(desktop.dummy_page);
  desktop.dummy_page = 0;
  kfree(desktop.fb_record);
  desktop.fb_record = nullptr;
}

u32 boot_framebuffer_phys() {
  u32 record = desktop.boot_record;
  if (!record) {
    const os::display_record* display = GetDisplay();
    if (!display || !display->framebuffer) return 0;
    record = display->framebuffer;
  }
  const u32 pde = os::os_ptr<const os::framebuffer_record>(record)->pde[0];
  if (!(pde & os::kPagePresent)) return 0;
  if (pde & os::kPageLarge) return pde & ~0x3fffffu;
  const auto* table = static_cast<const u32*>(ioremap(pde & ~0xfffu, PAGE_SIZE));
  if (!table) return 0;
  const u32 pte = table[0];
  iounmap(table);
  return (pte & os::kPagePresent) ? pte & ~0xfffu : 0;
}

int desktop_handoff(drm_device* dev) {
  if (desktop.ready) return 0;  // the hand-over never runs twice
  desktop.dev = dev;
  mutex_init(&desktop.service_mutex, "desktop service mutex");
  int r = window_setup();
  if (r) return r;
  r = drm_client_init(dev, &desktop.client, "orv", nullptr);
  if (r) {
    drm_print_error("orv: drm_client_init: %d\n", r);
    return r;
  }
  desktop.client_ready = true;

  if (os::sys_desktop_scaling(4) >= 0) {
    desktop.scaling_available = true;
    const int scale = os::sys_desktop_scaling(0);
    desktop.scale = scale <= 100 ? 0 : scale;
  }

  // A hub's monitors get their connectors only once the topology discovery
  // that the display's late start-up began has run: the output is chosen
  // after it, waiting at most kDiscoveryWaitMs.
  if (!drm_dp_mst_wait_for_discovery(dev, kDiscoveryWaitMs))
    printk(KERN_WARNING "orv: MST topology discovery still running after %d ms\n", kDiscoveryWaitMs);

  const driver_options& opts = display_options;
  kernel_fpu_begin();
  r = desktop_modeset(opts.mode_width, opts.mode_height, opts.mode_refresh);
  if (r && opts.mode_width) r = desktop_modeset(0, 0, 0);
  kernel_fpu_end();
  if (r) return r;

  desktop.ready = true;
  if (desktop.scaling_available)
    GetDisplay()->scale_hook = static_cast<u32>(reinterpret_cast<uintptr_t>(&desktop_scale_hook));
  return 0;
}

int desktop_modeset(int w0, int h0, int r0) {
  drm_device* dev = desktop.dev;
  drm_client_dev* client = &desktop.client;
  if (!desktop.client_ready) return -ENODEV;
  os::display_record* display = GetDisplay();
  drm_client_buffer* old = desktop.buffer;

  int r = drm_client_modeset_probe(client, 0, 0);
  if (r) {
    drm_print_error("orv: drm_client_modeset_probe: %d\n", r);
    return r;
  }

  mutex_lock(&client->modeset_mutex);
  drm_mode_set* chosen = nullptr;
  drm_mode_set* set;
  drm_client_for_each_modeset(set, client) {
    if (!set->mode || !set->num_connectors) continue;
    const int type = set->connectors[0]->connector_type;
    if (type == kConnectorEDP || type == kConnectorLVDS) {
      chosen = set;
      break;
    }
    if (!chosen) chosen = set;
  }
  if (!chosen) {
    mutex_unlock(&client->modeset_mutex);
    drm_print_error("orv: no connected output\n");
    return -ENODEV;
  }
  drm_connector* output = chosen->connectors[0];
  hold_connector(&desktop.output, output);

  // The mode, never above 3840x2160 while the output offers one within.
  mutex_lock(&dev->mode_config.mutex);
  const drm_display_mode* wanted = nullptr;
  bool look_up = w0 && h0;
  int lw = w0, lh = h0;
  if (!look_up && (chosen->mode->h_display > kDesktopMaxWidth || chosen->mode->v_display > kDesktopMaxHeight)) {
    const drm_display_mode* first = first_mode_within_limits(output);
    if (first) {
      look_up = true;
      lw = first->h_display;
      lh = first->v_display;
    }
  }
  if (look_up) {
    wanted = find_mode(output, lw, lh, r0);
    if (!wanted && w0 && h0) {
      mutex_unlock(&dev->mode_config.mutex);
      mutex_unlock(&client->modeset_mutex);
      drm_print_error("orv: %dx%d@%d not offered by %s\n", w0, h0, r0, output->name);
      return -EINVAL;
    }
  }
  if (wanted && !replace_mode(chosen, wanted)) {
    mutex_unlock(&dev->mode_config.mutex);
    mutex_unlock(&client->modeset_mutex);
    return -ENOMEM;
  }
  mutex_unlock(&dev->mode_config.mutex);

  int mw = chosen->mode->h_display;
  int mh = chosen->mode->v_display;
  int mr = drm_mode_vrefresh(chosen->mode);
  u32 fbw = static_cast<u32>(mw), fbh = static_cast<u32>(mh);
  bool stretched = false, lower = false;
  const int scale = desktop.scale;
  if (scale > 100) {
    const int sw = mw * 100 / scale, sh = mh * 100 / scale;
    if (stretching_possible(output) && sw >= 640 && sh >= 360) {
      fbw = static_cast<u32>(sw);
      fbh = static_cast<u32>(sh);
      stretched = true;
    }
  }
  if (!stretched) lower = apply_scaled_mode(&chosen->mode, mw, mh, mr, &fbw, &fbh);

  drm_client_buffer* buffer;
  int r2;
  for (;;) {
    // Holding the client's modeset mutex: framebuffer, sets, commit.
    r2 = drm_mode_vrefresh(chosen->mode);
    buffer = drm_client_framebuffer_create(client, fbw, fbh, DRM_FORMAT_XRGB8888);
    if (IS_ERR(buffer)) {
      mutex_unlock(&client->modeset_mutex);
      drm_print_error("orv: framebuffer %dx%d: %ld\n", fbw, fbh, PTR_ERR(buffer));
      return static_cast<int>(PTR_ERR(buffer));
    }
    chosen->fb = buffer->fb;
    chosen->x = chosen->y = 0;
    drm_client_for_each_modeset(set, client) {
      if (set != chosen) empty_set(set);
    }
    mutex_unlock(&client->modeset_mutex);

    if (stretched) {
      printk(KERN_INFO "orv: commit %dx%d, %dx%d stretched\n", mw, mh, fbw, fbh);
      r = desktop_commit_stretched();
      printk(KERN_INFO "orv: commit returned %d\n", r);
      if (!r) break;
      drm_client_framebuffer_delete(buffer);
      if (r == -EINVAL || r == -ERANGE) desktop.stretch_failed = true;
      mutex_lock(&client->modeset_mutex);
      chosen->fb = nullptr;
      fbw = static_cast<u32>(mw);
      fbh = static_cast<u32>(mh);
      stretched = false;
      lower = apply_scaled_mode(&chosen->mode, mw, mh, mr, &fbw, &fbh);
      continue;
    }
    if (lower) printk(KERN_INFO "orv: %dx%d for %dx%d at %d%%\n", fbw, fbh, mw, mh, scale);
    printk(KERN_INFO "orv: commit %dx%d\n", fbw, fbh);
    r = drm_client_modeset_commit(client);
    printk(KERN_INFO "orv: commit returned %d\n", r);
    if (r) {
      // The screen still shows the previous desktop; the set must not keep
      // the buffer that goes now.
      mutex_lock(&client->modeset_mutex);
      chosen->fb = nullptr;
      mutex_unlock(&client->modeset_mutex);
      drm_client_framebuffer_delete(buffer);
      // A mode the desktop chose by itself passed the output's mode check
      // but the display refused it as a whole (its bandwidth, its clocks):
      // the output's next mode of a lower pixel clock is tried, so a
      // monitor that offers a mode the path can drive gets a desktop.  A
      // mode asked for keeps its refusal.
      if (r == -EINVAL && !(w0 && h0)) {
        mutex_lock(&client->modeset_mutex);
        mutex_lock(&dev->mode_config.mutex);
        const drm_display_mode* next = next_lower_mode(output, chosen->mode);
        if (next) {
          printk(KERN_INFO "orv: %dx%d@%d refused, trying %dx%d@%d\n", mw, mh, mr, next->h_display,
                 next->v_display, drm_mode_vrefresh(next));
          if (!replace_mode(chosen, next)) r = -ENOMEM;
        }
        mutex_unlock(&dev->mode_config.mutex);
        if (next && r == -EINVAL) {
          mw = chosen->mode->h_display;
          mh = chosen->mode->v_display;
          mr = drm_mode_vrefresh(chosen->mode);
          fbw = static_cast<u32>(mw);
          fbh = static_cast<u32>(mh);
          lower = false;
          continue;   // holding the client's modeset mutex, as the loop starts
        }
        mutex_unlock(&client->modeset_mutex);
      }
      drm_print_error("orv: modeset %dx%d failed: %d\n", fbw, fbh, r);
      return r;
    }
    break;
  }

  bool pinned = false;
  r = map_framebuffer(buffer, &pinned);
  if (r) {
    restore_previous(old);
    drm_client_framebuffer_delete(buffer);
    return r;
  }

  // The new desktop.
  const u32 pitch = buffer->fb->pitches[0];
  desktop.fb_record->width = fbw;
  desktop.fb_record->height = fbh;
  desktop.fb_record->pitch = pitch;
  desktop.fb_record->format = os::kFormatXR24;
  desktop.stretched = stretched;
  desktop.lower_mode = lower;
  const bool old_pinned = desktop.buffer_pinned;
  desktop.buffer = buffer;
  desktop.buffer_pinned = pinned;
  desktop.fb_width = fbw;
  desktop.fb_height = fbh;
  desktop.fb_pitch = pitch;
  desktop.mode_width = mw;
  desktop.mode_height = mh;
  desktop.mode_refresh = mr;
  if (!stretched && !lower) desktop.scale = 0;
  mutex_lock(&client->modeset_mutex);
  drm_mode_destroy(dev, desktop.shown_mode);
  desktop.shown_mode = drm_mode_duplicate(dev, chosen->mode);
  desktop.shown_crtc = chosen->crtc;
  mutex_unlock(&client->modeset_mutex);
  hold_connector(&desktop.shown_output, output);
  note_shown_monitor(output);

  printk(KERN_INFO "orv: switching the kernel to the new buffer\n");
  if (desktop.scaling_available) {
    display->scale = static_cast<u32>(desktop.scale);
    display->mode_width = static_cast<u32>(mw);
    display->mode_height = static_cast<u32>(mh);
  }
  SetFramebuffer(desktop.fb_record);
  {
    irq_masked masked;
    display->width = fbw;
    display->height = fbh;
    if (r2) display->refresh = static_cast<u32>(r2);
  }
  SetScreen(static_cast<int32_t>(fbw) - 1, static_cast<int32_t>(fbh) - 1, pitch);
  free_parked_pages();

  printk(KERN_INFO "[drm] orv: desktop %dx%d@%d on %s, pitch %d\n", fbw, fbh, mr, output->name, pitch);
  if (stretched) printk(KERN_INFO "[drm] orv: stretched to %dx%d (%d%%)\n", mw, mh, desktop.scale);
  delete_shown_framebuffer(old, old_pinned);
  if (desktop.post_modeset_hook) desktop.post_modeset_hook(dev);
  return 0;
}

bool desktop_monitor_unchanged() {
  drm_connector* output = desktop.shown_output;
  if (!output || output->registration_state != DRM_CONNECTOR_REGISTERED) return false;
  drm_device* dev = desktop.dev;
  mutex_lock(&dev->mode_config.mutex);
  // The probe the desktop mode set starts with, for this connector only:
  // its status and EDID as the monitor on it tells them now.  A monitor
  // pulled and plugged back counts as another: the driver may have turned
  // the path off when it went.  A connector that cannot tell (status
  // unknown, as the desktop may be set on when none says connected) keeps
  // its desktop while nothing else changed.
  (void)output->funcs->fill_modes(output, static_cast<u32>(dev->mode_config.max_width),
                                  static_cast<u32>(dev->mode_config.max_height));
  const drm_property_blob* blob = output->edid_blob_ptr;
  const size_t size = blob ? blob->length : 0;
  bool same = output->status != connector_status_disconnected && output->epoch_counter == desktop.shown_epoch &&
              size == desktop.shown_edid_size;
  if (same && size) same = desktop.shown_edid && !memcmp(blob->data, desktop.shown_edid, size);
  mutex_unlock(&dev->mode_config.mutex);
  return same;
}

bool desktop_on_screen() {
  drm_crtc* crtc = desktop.shown_crtc;
  const drm_connector* output = desktop.shown_output;
  const drm_client_buffer* buffer = desktop.buffer;
  if (!crtc || !buffer || !buffer->fb) return false;
  drm_device* dev = desktop.dev;
  drm_modeset_lock_all(dev);
  bool shown;
  if (drm_drv_uses_atomic_modeset(dev))
    shown = crtc->state && crtc->state->active && crtc->primary->state && crtc->primary->state->fb == buffer->fb;
  else
    // The legacy path switches a display off by its connector's DPMS state
    // and leaves the CRTC enabled with its framebuffer.
    shown = crtc->enabled && crtc->primary->fb == buffer->fb && output && output->dpms == DRM_MODE_DPMS_ON;
  drm_modeset_unlock_all(dev);
  return shown;
}

int desktop_mode_test(int width, int height, int refresh) {
  if (!desktop.ready) return -ENODEV;
  kernel_fpu_begin();
  mutex_lock(&desktop.service_mutex);
  const int r = desktop_modeset(width, height, refresh);
  mutex_unlock(&desktop.service_mutex);
  kernel_fpu_end();
  return r;
}

int desktop_framebuffer_info(u32* name, u32* width, u32* height, u32* pitch, u32* crtc_id) {
  if (!desktop.ready) return -ENODEV;
  drm_device* dev = desktop.dev;
  mutex_lock(&desktop.service_mutex);
  drm_client_buffer* buffer = desktop.buffer;
  if (!buffer || !buffer->gem) {
    mutex_unlock(&desktop.service_mutex);
    return -ENODEV;
  }
  int r = 0;
  mutex_lock(&dev->object_name_lock);
  drm_gem_object* obj = buffer->gem;
  if (!obj->name) {
    const int id = idr_alloc(&dev->object_name_idr, obj, 1, 0, GFP_KERNEL);
    if (id < 0) r = id;
    else obj->name = id;
  }
  *name = static_cast<u32>(obj->name > 0 ? obj->name : 0);
  mutex_unlock(&dev->object_name_lock);
  *width = desktop.fb_width;
  *height = desktop.fb_height;
  *pitch = desktop.fb_pitch;
  u32 id = 0;
  drm_connector* output = desktop.output;
  if (output && output->state && output->state->crtc) id = output->state->crtc->base.id;
  else if (output && output->encoder && output->encoder->crtc) id = output->encoder->crtc->base.id;
  *crtc_id = id;
  mutex_unlock(&desktop.service_mutex);
  return r;
}

}  // namespace orv
