// Page flips of the legacy display blocks, the scanout position behind the
// vblank timestamps, the CRTC-to-vblank-type map, the set_config wrapper and
// the display side of suspend and resume.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_pending_vblank_event;
struct drm_mode_set;
struct drm_modeset_acquire_ctx;
struct zeduve_bo;

// One flip request, owned by the flip from the accepted request until the
// unpin work frees it.
struct zeduve_flip_work {
  delayed_work flip_work;           // runs zeduve_display_flip_work_func
  work_struct unpin_work;           // runs zeduve_display_unpin_work_func
  zeduve_device* adev;
  int crtc_id;
  u32 target_vblank;                // hardware vblank count at which the flip may happen
  u64 base;                         // GPU address of the new scanout buffer
  drm_pending_vblank_event* event;  // may be null
  zeduve_bo* old_abo;               // scanned out before the flip; referenced
  dma_fence* excl;                  // referenced
  u32 shared_count;
  dma_fence** shared;               // each referenced; the array is owned
  bool async;                       // flip without waiting for vblank
  dma_fence_cb cb;                  // the fence callback in use
};

// Scanout-position result bits and flags.
inline constexpr int DRM_SCANOUTPOS_VALID = 1;
inline constexpr int DRM_SCANOUTPOS_IN_VBLANK = 2;
inline constexpr int DRM_SCANOUTPOS_ACCURATE = 4;
inline constexpr u32 USE_REAL_VBLANKSTART = 1u << 30;
inline constexpr u32 GET_DISTANCE_TO_VBLANKSTART = 1u << 31;

// The page_flip_target slot of the legacy CRTC tables: 0, -16 while a flip
// is queued, or the error of pinning the new buffer.  May sleep.
[[nodiscard]] int zeduve_display_crtc_page_flip_target(drm_crtc* crtc, drm_framebuffer* fb,
                                                       drm_pending_vblank_event* event, u32 page_flip_flags,
                                                       u32 target, drm_modeset_acquire_ctx* ctx);
void zeduve_display_flip_work_func(work_struct* work);
void zeduve_display_unpin_work_func(work_struct* work);

// Bits DRM_SCANOUTPOS_*; may run in interrupt context.
int zeduve_display_get_crtc_scanoutpos(drm_device* dev, unsigned int pipe, unsigned int flags, int* vpos, int* hpos,
                                       s64* stime, s64* etime, const drm_display_mode* mode);
// The get_scanout_position slot of the CRTC helper tables.
bool zeduve_crtc_get_scanout_position(drm_crtc* crtc, bool in_vblank_irq, int* vpos, int* hpos, s64* stime,
                                      s64* etime, const drm_display_mode* mode);
// Vblank interrupt type of a CRTC index, 255 out of range.
int zeduve_display_crtc_idx_to_irq_type(zeduve_device* adev, int crtc);
// The set_config slot: the helper's mode set, then the display power
// reference follows whether any CRTC is on.  All modeset locks held.
[[nodiscard]] int zeduve_display_crtc_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx);
// The get_vblank_counter slot: the display block's hardware frame count.
u32 zeduve_kms_get_vblank_counter(drm_crtc* crtc);
// The enable_vblank and disable_vblank slots: take and drop an enable
// reference on the CRTC's vblank interrupt type.
int zeduve_kms_enable_vblank(drm_crtc* crtc);
void zeduve_kms_disable_vblank(drm_crtc* crtc);

int zeduve_display_suspend_helper(zeduve_device* adev);
int zeduve_display_resume_helper(zeduve_device* adev);

// Completes a submitted flip from the flip-done interrupt: sends the event,
// drops the flip's vblank reference and queues the unpin work.  Interrupt
// context; takes the event lock.  False when no flip was submitted.
bool zeduve_display_flip_done(zeduve_device* adev, zeduve_crtc* zc);

}  // namespace orv
