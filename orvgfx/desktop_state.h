// The desktop state shared by the desktop hand-over, the desktop scaling and
// the "DISPLAY" service, and the entries they call of each other.  Nothing
// outside orvgfx/ (and its tests) includes this header.
#pragma once

#include "include/drm/drm_client.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "orvgfx/desktop.h"
#include "runtime/os/orvaleos.h"

namespace orv {

struct drm_connector;
struct drm_crtc;
struct drm_display_mode;
struct page;

inline constexpr int kDesktopMaxWidth = 3840;
inline constexpr int kDesktopMaxHeight = 2160;
inline constexpr u32 kWindowTables = 8;  // page tables of the 32 MB framebuffer window

// One static record, all zero at load.  The service mutex serialises every
// change after the hand-over; park, restore and hand-over run on the
// start-up thread before the service answers.
struct desktop_state {
  drm_device* dev;
  drm_client_dev client;          // "orv"
  bool client_ready;
  drm_client_buffer* buffer;      // the current desktop framebuffer
  bool buffer_pinned;             // it holds the desktop's own pin (desktop_pin_hook)
  drm_connector* output;          // connector of the last mode set (a reference is held)

  // The framebuffer window: the kernel framebuffer record, its 8 page tables
  // and the page every unused entry points to.
  os::framebuffer_record* fb_record;
  page* tables[kWindowTables];
  u32* table_entries[kWindowTables];
  u32 dummy_page;

  u32* parked_pages;              // physical pages of the parked desktop
  u32 parked_count;
  u32 parked_width, parked_height, parked_pitch;
  u32 boot_record;                // the kernel's own framebuffer record, while parked

  u32 fb_width, fb_height, fb_pitch;
  int mode_width, mode_height, mode_refresh;  // before a lower native mode replaced it
  int scale;                      // percent; 0 or up to 100: unscaled
  bool stretched;
  bool lower_mode;
  bool stretch_failed;
  bool scaling_available;

  // What the display scans out now, so that a mode set that fails after its
  // commit can put it back: the CRTC, its connector and a copy of its mode.
  drm_crtc* shown_crtc;
  drm_connector* shown_output;    // a reference is held
  drm_display_mode* shown_mode;
  // The monitor the desktop was set on: the connector's change count (it
  // counts every status and EDID change the driver saw) and a copy of the
  // EDID it held after that mode set's probe (null, size 0: it had none).
  u64 shown_epoch;
  void* shown_edid;
  size_t shown_edid_size;

  mutex service_mutex;
  bool ready;
  void (*post_modeset_hook)(drm_device* dev);
};

extern constinit desktop_state desktop;

// Pins (`pin` true) or unpins a framebuffer the kernel draws into by the
// window's physical pages, so that it stays where the window points while
// it is the desktop: 1 when it pinned, 0 for a buffer its driver never
// moves (nothing done), or a negative error.  Installed by the GPU report
// glue after the probe; null: no buffer is pinned.  May sleep; called with
// the service mutex held or on the start-up thread.
extern int (*desktop_pin_hook)(drm_gem_object* obj, bool pin);

// Stores the function called with the DRM device after every successful
// desktop mode set (null: none).
void desktop_set_post_modeset_hook(void (*hook)(drm_device* dev));

// Probes the connector the desktop was last set on and tells whether it is
// still connected to the monitor of that mode set: not disconnected, no
// status or EDID change seen since, and the same EDID.  Called under the
// service mutex.
bool desktop_monitor_unchanged();

// Whether the display still shows the desktop: the CRTC of the last mode
// set is on (on the legacy path, its output's DPMS state on too) and its
// primary plane scans out the desktop's framebuffer.  A program that held
// master may have put its own framebuffer there or switched the display
// off, and the release of its file switches off a CRTC that showed one of
// its framebuffers.  Called under the service mutex.
bool desktop_on_screen();

// --- desktop scaling ---

// The kernel's desktop-scale hook: -1 before the hand-over, else the rescale
// on a fresh stack (-12 without one).
int32_t desktop_scale_hook(int32_t scale);
// 0 when the new scale is in force, -1 otherwise.
int desktop_rescale(int scale);
// The stretched commit of the client's mode sets; 0 or a negative error.
// Called with the client's modeset mutex released.
[[nodiscard]] int desktop_commit_stretched();
// A lower native mode of the current output close to the scaled size, or
// null.  The caller holds the mode configuration mutex.
drm_display_mode* pick_scaled_mode(int mode_width, int mode_height, int refresh);
// Puts a copy of the lower native mode into *slot (freeing the old one) and
// its size into *fb_width/*fb_height; false when there is none.
bool apply_scaled_mode(drm_display_mode** slot, int mode_width, int mode_height, int refresh, u32* fb_width,
                       u32* fb_height);
// All four 1 while the desktop is not stretched.
void desktop_stretch_info(u32* mode_width, u32* mode_height, u32* fb_width, u32* fb_height);

// --- the "DISPLAY" service ---

inline constexpr u32 kDisplayInterfaceVersion = 0x01000200;

int32_t display_service_entry(os::service_request* request);
int display_service_dispatch(os::service_request* request);
bool is_drm_request(u32 code);

}  // namespace orv
