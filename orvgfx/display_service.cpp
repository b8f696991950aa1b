// The "DISPLAY" service: every request arrives as one call of the service
// entry on the requesting thread.  The service answers three requests of
// its own (interface version, mode list, set the desktop mode) and hands
// every DRM request to the DRM file of the caller's address space.  Until
// the desktop has been handed over every request fails with -1.
//
// The request's buffers are the calling program's memory: every pointer and
// size is checked before use, and a refused request writes nothing.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/uaccess.h"
#include "orvgfx/desktop_state.h"
#include "orvgfx/drm_thread.h"

namespace orv {

namespace {

constexpr u32 kCodeVersion = 0;
constexpr u32 kCodeModeList = 1;
constexpr u32 kCodeSetMode = 2;

// Mode record of codes 1 and 2.
struct mode_record {
  u32 width;
  u32 height;
  u32 bpp;      // code 1 writes 32; code 2 does not read it
  u32 refresh;  // Hz
};
static_assert(sizeof(mode_record) == 16);

int dispatch_on_stack(void* arg) { return display_service_dispatch(static_cast<os::service_request*>(arg)); }

user_ptr<void> user_buffer(u32 address) { return user_ptr<void>(static_cast<uintptr_t>(address)); }

bool listed(const drm_display_mode* mode) {
  return mode->h_display <= kDesktopMaxWidth && mode->v_display <= kDesktopMaxHeight;
}

int version(const os::service_request* req) {
  if (!req->output || req->output_size != 4) return -1;
  const u32 v = kDisplayInterfaceVersion;
  return copy_to_user(user_buffer(req->output), &v, sizeof(v)) ? -1 : 0;
}

// The output's modes up to 3840x2160 in list order.  The count on entry
// says how many records the caller can take; the records must also lie in
// its input buffer, so the count is cut to input_size / 16.
int mode_list(const os::service_request* req) {
  if (!req->output || req->output_size != 4) return -1;
  const user_ptr<void> out = user_buffer(req->output);
  u32 room = 0;
  if (copy_from_user(&room, out, sizeof(room)) || user_access_check(out, sizeof(room), true)) return -1;
  if (!req->input) room = 0;
  if (room > req->input_size / sizeof(mode_record)) room = req->input_size / sizeof(mode_record);
  const user_ptr<void> in = user_buffer(req->input);
  if (room && user_access_check(in, size_t{room} * sizeof(mode_record), true)) return -1;

  drm_connector* output = desktop.output;
  drm_device* dev = desktop.dev;
  mode_record* records = nullptr;
  u32 n = 0;
  mutex_lock(&dev->mode_config.mutex);
  if (room) {
    u32 listed_modes = 0;
    if (output) {
      const drm_display_mode* mode;
      list_for_each_entry(mode, &output->modes, head) listed_modes += listed(mode);
    }
    if (room > listed_modes) room = listed_modes;
    if (room) {
      records = static_cast<mode_record*>(kmalloc_array(room, sizeof(mode_record), GFP_KERNEL));
      if (!records) {
        mutex_unlock(&dev->mode_config.mutex);
        return -1;
      }
    }
  }
  if (output) {
    const drm_display_mode* mode;
    list_for_each_entry(mode, &output->modes, head) {
      if (!listed(mode)) continue;
      if (room) {
        records[n] = {mode->h_display, mode->v_display, 32, static_cast<u32>(drm_mode_vrefresh(mode))};
        if (++n == room) break;
      } else {
        n++;
      }
    }
  }
  mutex_unlock(&dev->mode_config.mutex);
  int r = 0;
  if (records && n && copy_to_user(in, records, size_t{n} * sizeof(mode_record))) r = -1;
  kfree(records);
  if (!r && copy_to_user(out, &n, sizeof(n))) r = -1;
  return r;
}

int set_mode(const os::service_request* req) {
  if (!req->input || req->input_size != sizeof(mode_record)) return -1;
  mode_record rec;
  if (copy_from_user(&rec, user_buffer(req->input), sizeof(rec))) return -1;
  const int w = static_cast<int>(rec.width), h = static_cast<int>(rec.height), hz = static_cast<int>(rec.refresh);
  if (w < 0 || h < 0 || hz < 0) return -1;
  // The desktop's mode again: nothing to do while the display still shows
  // the desktop and its monitor is the one it was set on.  Once a program
  // left the desktop's CRTC off or showing its own framebuffer, or that
  // monitor is gone or another is on its connector, the mode set chooses
  // the output and mode afresh, and its answer is the request's.
  const bool current = w == desktop.mode_width && h == desktop.mode_height && (hz == 0 || hz == desktop.mode_refresh);
  if (current && desktop_on_screen() && desktop_monitor_unchanged()) return 0;
  return desktop_modeset(w, h, hz) == 0 ? 0 : -1;
}

}  // namespace

bool is_drm_request(u32 code) {
  return (code >= 20 && code <= 25) || code == 33 || code == 44 || code == 46 || (code >= 59 && code <= 159) ||
         (code >= 178 && code <= 180);
}

int32_t display_service_entry(os::service_request* request) {
  return call_on_fresh_stack(dispatch_on_stack, request);
}

int display_service_dispatch(os::service_request* req) {
  if (!desktop.ready || !req) return -1;
  if (is_drm_request(req->code)) return drm_thread_dispatch(desktop.dev, req);
  kernel_fpu_begin();
  mutex_lock(&desktop.service_mutex);
  int r;
  switch (req->code) {
    case kCodeVersion: r = version(req); break;
    case kCodeModeList: r = mode_list(req); break;
    case kCodeSetMode: r = set_mode(req); break;
    default: r = -1; break;
  }
  mutex_unlock(&desktop.service_mutex);
  kernel_fpu_end();
  return r;
}

}  // namespace orv
