// The virtual display as an IP block: virtual outputs (one CRTC with a
// primary plane, a virtual encoder and a virtual connector each) whose
// vblanks come from a high-resolution timer per CRTC, framebuffers pinned in
// GPU-visible memory without a scanout, and the real display engine switched
// off when the hardware starts.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_encoder.h"

namespace orv {

struct drm_plane;
struct drm_plane_state;
struct drm_atomic_state;

// One virtual output; output i serves CRTC index i.
struct zeduve_vkms_output {
  zeduve_crtc crtc;         // its vblank_timer produces the vblanks
  drm_encoder encoder;      // virtual type, possible CRTCs 1 << index
  drm_connector connector;  // virtual type
  s64 period_ns;            // frame period, written when vblank is enabled
};

inline constexpr int ZEDUVE_VKMS_NUM_MODES = 22;
struct zeduve_vkms_mode_size {
  int w, h;
};
extern const zeduve_vkms_mode_size zeduve_vkms_common_modes[ZEDUVE_VKMS_NUM_MODES];

extern const zeduve_ip_funcs zeduve_vkms_ip_funcs;
extern const zeduve_ip_block_version zeduve_vkms_ip_block;

// IP hooks (exported for the block tests).
int zeduve_vkms_sw_init(zeduve_device* adev);
int zeduve_vkms_sw_fini(zeduve_device* adev);
int zeduve_vkms_hw_init(zeduve_device* adev);
int zeduve_vkms_suspend(zeduve_device* adev);
int zeduve_vkms_resume(zeduve_device* adev);

// DRM operations the tables hold (exported for the block tests).
int zeduve_vkms_conn_get_modes(drm_connector* connector);
int zeduve_vkms_plane_atomic_check(drm_plane* plane, drm_atomic_state* state);
int zeduve_vkms_prepare_fb(drm_plane* plane, drm_plane_state* new_state);
void zeduve_vkms_cleanup_fb(drm_plane* plane, drm_plane_state* old_state);
int zeduve_vkms_enable_vblank(drm_crtc* crtc);
void zeduve_vkms_disable_vblank(drm_crtc* crtc);
bool zeduve_vkms_get_vblank_timestamp(drm_crtc* crtc, int* max_error, s64* vblank_time, bool in_vblank_irq);
// Runs on "ktimer": one simulated vblank; restarts while the DRM core handles it.
hrtimer_restart zeduve_vkms_vblank_simulate(hrtimer* timer);

// The real engine switch-off hw_init uses for a chip type; null: none.
using zeduve_vkms_disable_fn = void (*)(zeduve_device* adev);
zeduve_vkms_disable_fn zeduve_vkms_disable_dce_for(u32 asic_type);

inline zeduve_vkms_output* to_zeduve_vkms_output(zeduve_crtc* zc) {
  return container_of(zc, zeduve_vkms_output, crtc);
}

}  // namespace orv
