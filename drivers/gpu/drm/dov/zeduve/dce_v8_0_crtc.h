// DCE 8 CRTC and encoder mode setting: the CRTC and encoder helper
// operations the legacy mode-set helper calls, the scanout surface with its
// formats and tiling, the gamma table, the bit depth towards the monitor,
// and the register side of page flips, scanout position and the frame
// counter.  Everything here runs under the caller's DRM mode-setting locks
// and may sleep (command tables, buffer reservation), except the three
// display slots at the end, which only touch registers.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_modeset_helper_vtables.h"

namespace orv {

// The CRTC helper table (the scanout-position slot stays for the common
// page-flip code) and the CRTC funcs slots of this file.
extern const drm_crtc_helper_funcs dce_v8_0_crtc_helper_funcs;
int dce_v8_0_crtc_gamma_set(drm_crtc* crtc, u16* red, u16* green, u16* blue, u32 size, drm_modeset_acquire_ctx* ctx);

// CRTC helper operations.
void dce_v8_0_crtc_dpms(drm_crtc* crtc, int mode);
void dce_v8_0_crtc_prepare(drm_crtc* crtc);
void dce_v8_0_crtc_commit(drm_crtc* crtc);
bool dce_v8_0_crtc_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
int dce_v8_0_crtc_mode_set(drm_crtc* crtc, drm_display_mode* mode, drm_display_mode* adjusted_mode, int x, int y,
                           drm_framebuffer* old_fb);
int dce_v8_0_crtc_set_base(drm_crtc* crtc, int x, int y, drm_framebuffer* old_fb);
int dce_v8_0_crtc_set_base_atomic(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, int enter);
void dce_v8_0_crtc_disable(drm_crtc* crtc);
// Loads the CRTC's stored 256-entry gamma table.
void dce_v8_0_crtc_load_lut(drm_crtc* crtc);

// Encoder helper operations (DAC and DIG encoders).
void dce_v8_0_encoder_prepare(drm_encoder* encoder);
void dce_v8_0_encoder_commit(drm_encoder* encoder);
void dce_v8_0_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode);
void dce_v8_0_encoder_disable(drm_encoder* encoder);

// The bit-depth control word for a monitor's bits per colour and the
// connector's dither setting.
u32 dce_v8_0_bit_depth_control(int bpc, bool dither);

// Display slots.  The flip writes the new address of the CRTC's primary
// plane (the flip work item calls it); the other two only read registers
// and may run in interrupt context.
void dce_v8_0_page_flip(zeduve_device* adev, int crtc_id, u64 crtc_base, bool async);
int dce_v8_0_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position);
u32 dce_v8_0_vblank_get_counter(zeduve_device* adev, int crtc);

}  // namespace orv
