// The hardware cursor hooks the kernel calls through its display record, and
// the GPU report glue the start-up sequence, the interrupt entry and the
// per-thread DRM files call.
#pragma once

#include "include/kernel/types.h"
#include "runtime/os/orvaleos.h"

namespace orv {

struct drm_device;
struct drm_file;
struct ttm_buffer_object;
struct zeduve_device;
struct zeduve_bo;
struct zeduve_vm;

// --- hardware cursor ---

// One 64 x 64 cursor image of 32-bit pre-multiplied-alpha pixels in video
// memory (16 KB, 256 bytes per row), zero-allocated.
struct cursor_buffer {
  zeduve_bo* bo;
  u64 gpu_addr;
  void* cpu_addr;
  cursor_buffer* next;  // in the deferred-free list
};
inline constexpr u32 kCursorSize = 64;
inline constexpr u32 kCursorBufferBytes = kCursorSize * kCursorSize * 4;

// The kernel's hooks.  Select and move run on the kernel's calling thread and
// stack with interrupts enabled; they never sleep.
int32_t cursor_init_hook(os::cursor_object* cursor);             // on a fresh stack: 0 or -12
os::cursor_object* cursor_select_hook(os::cursor_object* cursor);
void cursor_move_hook(os::cursor_object* cursor, int32_t x, int32_t y);
void cursor_restore_hook(int32_t a, int32_t b);
void cursor_disable_hook();
void cursor_destroy_hook(os::cursor_object* cursor);

// Gives a kernel cursor its buffer (may sleep): 0 or -12.
int cursor_create_buffer(os::cursor_object* cursor);
// Programs the current cursor on the first active output; skipped while the
// Display Core lock or a CRTC's modeset lock is held.  Masks interrupts
// itself; never sleeps.
void cursor_update();
// The desktop's post-mode-set hook: installs the hooks after the first mode
// set on Display Core hardware, refreshes the cursor after later ones.
void cursor_hooks_install(drm_device* dev);
void cursor_hooks_defer();

// What tests read of the cursor state.
struct cursor_view {
  const os::display_record* display;  // null before the hooks are installed
  const cursor_buffer* current;
  const cursor_buffer* programmed;
  int x, y;
  u32 deferred;                       // buffers waiting to be freed
};
cursor_view cursor_state_view();

// --- GPU report glue ---

// The descriptor's post-probe callback.
void post_probe_report(drm_device* dev);
// The per-thread DRM files' CPU-access hook: 0, or -22 when the buffer cannot
// be made CPU-accessible.
int bo_cpu_access_hook(ttm_buffer_object* bo);
// The interrupt entry's pre-filter: true when the GPU's interrupt-handler
// ring holds unread entries.  Interrupt context; never sleeps.
bool ih_irq_prefilter(unsigned int irq, void* dev_id);
// The state dump of service code 59 (may sleep).
void gpu_debug_dump(drm_device* dev);
// Takes back the context, buffer list or sync object a GPU driver request
// made when the service could not write its answer back.
void gpu_request_undo(drm_device* dev, u32 cmd, const void* in, const void* out, drm_file* file);
void gpu_va_report(zeduve_vm* vm, u64 address, u32 dwords, const char* label);
// The shader addresses a command stream sets (0 when it sets none): scans
// count dwords as PM4 packets.
struct pm4_shader_addresses {
  u64 vs, ps;
};
pm4_shader_addresses gpu_dump_scan_pm4(const u32* dwords, u32 count);
// True for the video codec block types (UVD, VCE, VCN, JPEG).
bool is_video_ip_block(u32 type);

}  // namespace orv
