// The desktop: parking the kernel's boot framebuffer, handing the desktop over
// to a GPU framebuffer, and later desktop mode sets.  Shared by the driver
// entry, the "DISPLAY" service and the per-thread DRM files.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_device;

// 0, -22 or -12.
int desktop_park();
void desktop_restore();
// After a failed start-up has restored the boot picture: gives back what the
// hand-over and the parking took (the client and its references, the
// framebuffer window); nothing once the desktop is shown.
void desktop_release();
// 0 or a negative error number; sets the service's ready flag on success.
int desktop_handoff(drm_device* dev);
// Width or height 0 asks for the output's preferred mode; refresh 0 accepts
// any rate.  Callers hold the service mutex and an FPU section.
int desktop_modeset(int width, int height, int refresh);
// -19 before the hand-over; else the mode set's result.
int desktop_mode_test(int width, int height, int refresh);
// Physical address of the kernel's boot framebuffer, 0 when unknown.
u32 boot_framebuffer_phys();
// For the DRM file's desktop-framebuffer request: the framebuffer's global
// GEM name (0 when naming failed), geometry and the CRTC scanning it out.
int desktop_framebuffer_info(u32* name, u32* width, u32* height, u32* pitch, u32* crtc_id);

}  // namespace orv
