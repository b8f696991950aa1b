// The virtual display: `num_crtc` virtual outputs driven entirely by the
// atomic helpers.  Each CRTC's vblanks come from its high-resolution timer
// on the "ktimer" thread (at most one per 10 ms tick); a committed
// framebuffer is pinned where the GPU can reach it, never scanned out; and
// hardware init switches the chip's real display engine off so nothing else
// drives the screen.
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_simple_kms_helper.h"
#include "include/drm/drm_vblank.h"
#include "include/drm/ttm/ttm_execbuf_util.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

namespace orv {

// Presents virtual screens to DRM and keeps them ticking without display hardware. sw_init fills
// the mode configuration, allocates one zeroed array of outputs and builds a plane, CRTC,
// connector and encoder for each entry; the operation tables then route DRM's calls to the
// functions here. A commit checks the plane, pins its buffer and hands its event to DRM's vblank
// code, which the per-CRTC timer drives with the period stored by enable_vblank. sw_fini stops the
// timers first, then removes the DRM objects, and only then frees the array that contains most of
// them.
const zeduve_vkms_mode_size zeduve_vkms_common_modes[ZEDUVE_VKMS_NUM_MODES] = {
    {640, 480},   {720, 480},   {800, 600},   {848, 480},   {1024, 768},  {1152, 768},
    {1280, 720},  {1280, 800},  {1280, 854},  {1280, 960},  {1280, 1024}, {1440, 900},
    {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1440},
    {4096, 3112}, {3656, 2664}, {3840, 2160}, {4096, 2160},
};

namespace {

// The atomic core rejects a framebuffer whose format is not in a plane's list, so a commit can
// only bring this one, which keeps its pixels in a single buffer.
constexpr u32 zeduve_vkms_formats[] = {DRM_FORMAT_XRGB8888};
constexpr int kFixedOne = 0x10000;   // scale 1.0 in 16.16

// Steps outward twice, from the DRM CRTC to the driver's CRTC to the output around it. This is
// valid only for CRTCs that live in the vkms_output array.
zeduve_vkms_output* output_of(drm_crtc* crtc) { return to_zeduve_vkms_output(to_zeduve_crtc(crtc)); }

// Empty but required: the atomic helpers call atomic_update for an active plane without testing
// the pointer.
void zeduve_vkms_plane_atomic_update(drm_plane*, drm_atomic_state*) {}

// The primary plane is a record of its own: tearing it down gives it back.
void zeduve_vkms_plane_destroy(drm_plane* plane) {
  // Cleanup must come first, since it unlinks the plane from the device's plane list and frees its
  // state; freeing alone would leave a dangling list entry.
  drm_plane_cleanup(plane);
  kfree(plane);
}

// --- CRTC helpers ----------------------------------------------------------------------------

void zeduve_vkms_crtc_atomic_enable(drm_crtc* crtc, drm_atomic_state*) { drm_crtc_vblank_on(crtc); }

// drm_crtc_vblank_off also completes events still queued on this CRTC and makes later vblank_get
// calls fail, which is the case atomic_flush handles by sending its event at once.
void zeduve_vkms_crtc_atomic_disable(drm_crtc* crtc, drm_atomic_state*) { drm_crtc_vblank_off(crtc); }

// Hands the commit's event to the next simulated vblank, or sends it now
// when no vblank reference can be had (the CRTC is off).
void zeduve_vkms_crtc_atomic_flush(drm_crtc* crtc, drm_atomic_state*) {
  drm_crtc_state* st = crtc->state;
  if (!st || !st->event) return;
  drm_device* dev = crtc->dev;
  unsigned long flags;
  // Both arming and sending an event require event_lock to be held.
  spin_lock_irqsave(&dev->event_lock, flags);
  // On success the vblank reference taken here passes to the armed event, and DRM drops it when
  // the event is delivered. That is why no matching put appears.
  if (drm_crtc_vblank_get(crtc) == 0) drm_crtc_arm_vblank_event(crtc, st->event);
  else drm_crtc_send_vblank_event(crtc, st->event);
  spin_unlock_irqrestore(&dev->event_lock, flags);
  // The event now belongs to DRM; clearing the pointer keeps the commit code from completing it a
  // second time.
  st->event = nullptr;
}

// --- Tables ----------------------------------------------------------------------------------

const drm_mode_config_funcs zeduve_vkms_mode_funcs = {
    .fb_create = zeduve_display_user_framebuffer_create,
    .atomic_check = drm_atomic_helper_check,
    .atomic_commit = drm_atomic_helper_commit,
};

const drm_plane_funcs zeduve_vkms_plane_funcs = {
    .update_plane = drm_atomic_helper_update_plane,
    .disable_plane = drm_atomic_helper_disable_plane,
    .destroy = zeduve_vkms_plane_destroy,
    .reset = drm_atomic_helper_plane_reset,
    .atomic_duplicate_state = drm_atomic_helper_plane_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_plane_destroy_state,
};

// prepare_fb and cleanup_fb form a pair: the helpers call the first before a new state takes
// effect and the second once a state's framebuffer is no longer used, so pins and references
// balance.
const drm_plane_helper_funcs zeduve_vkms_primary_helper_funcs = {
    .prepare_fb = zeduve_vkms_prepare_fb,
    .cleanup_fb = zeduve_vkms_cleanup_fb,
    .atomic_check = zeduve_vkms_plane_atomic_check,
    .atomic_update = zeduve_vkms_plane_atomic_update,
};

// There is no detect hook, so the probe helper takes the connector as connected and goes on to
// get_modes.
const drm_connector_funcs zeduve_vkms_connector_funcs = {
    .reset = drm_atomic_helper_connector_reset,
    .fill_modes = drm_probe_helper_fill_modes,
    .destroy = drm_connector_cleanup,
    .atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state,
};

const drm_connector_helper_funcs zeduve_vkms_conn_helper_funcs = {
    .get_modes = zeduve_vkms_conn_get_modes,
};

// CRTC and connector use the plain DRM cleanup functions as destroy hooks, because their memory is
// part of the output array; only the plane is allocated singly and needs a hook that frees it.
const drm_crtc_funcs zeduve_vkms_crtc_funcs = {
    .reset = drm_atomic_helper_crtc_reset,
    .destroy = drm_crtc_cleanup,
    .set_config = drm_atomic_helper_set_config,
    .page_flip = drm_atomic_helper_page_flip,
    .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state,
    .enable_vblank = zeduve_vkms_enable_vblank,
    .disable_vblank = zeduve_vkms_disable_vblank,
    .get_vblank_timestamp = zeduve_vkms_get_vblank_timestamp,
};

const drm_crtc_helper_funcs zeduve_vkms_crtc_helper_funcs = {
    .atomic_flush = zeduve_vkms_crtc_atomic_flush,
    .atomic_enable = zeduve_vkms_crtc_atomic_enable,
    .atomic_disable = zeduve_vkms_crtc_atomic_disable,
};

// --- Outputs ---------------------------------------------------------------------------------

// The DRM objects live inside the output array: they go before it does,
// or the mode configuration's own cleanup would walk freed records.
void destroy_mode_objects(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  drm_encoder *encoder, *et;
  // The safe form of the iterator is needed because each destroy call unlinks the encoder being
  // visited. The CRTC loop below does the same.
  list_for_each_entry_safe(encoder, et, &mc->encoder_list, head) {
    if (encoder->funcs && encoder->funcs->destroy) encoder->funcs->destroy(encoder);
  }
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  // Drops the initial reference of each connector. The iterator holds one of its own while it
  // stands on a connector, so the last reference may go inside the iterator, which defers the
  // release to a work item.
  drm_for_each_connector_iter(connector, &iter) drm_connector_put(connector);
  drm_connector_list_iter_end(&iter);
  // Waits for those deferred releases; otherwise the worker could still touch connectors after the
  // caller frees the output array.
  flush_work(&mc->connector_free_work);
  drm_crtc *crtc, *ct;
  list_for_each_entry_safe(crtc, ct, &mc->crtc_list, head) {
    // The primary plane is read before the CRTC is destroyed, since drm_crtc_cleanup wipes the
    // CRTC structure.
    drm_plane* primary = crtc->primary;
    if (crtc->funcs->destroy) crtc->funcs->destroy(crtc);
    if (primary && primary->funcs && primary->funcs->destroy) primary->funcs->destroy(primary);
  }
}

// Builds one output in dependency order: the plane first because the CRTC takes it as primary,
// then CRTC, connector, encoder and the link between the last two. A failure undoes the finished
// steps in reverse, so this entry leaves nothing registered.
int zeduve_vkms_output_init(zeduve_device* adev, zeduve_vkms_output* out, int index) {
  drm_device* dev = adev_to_drm(adev);
  drm_crtc* crtc = &out->crtc.base;
  // Output 2 gets mask 1 << 2 = 4. The bit must match the CRTC's DRM index, which holds because
  // outputs are created in ascending order, one CRTC each.
  const u32 mask = 1u << index;

  // 1, 2.
  auto* plane = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
  if (!plane) return -ENOMEM;
  int r = drm_universal_plane_init(dev, plane, mask, &zeduve_vkms_plane_funcs, zeduve_vkms_formats,
                                   ARRAY_SIZE(zeduve_vkms_formats), nullptr, DRM_PLANE_TYPE_PRIMARY, nullptr);
  if (r) {
    // Initialisation failed, so only the memory is given back; from the next step on, failures go
    // through zeduve_vkms_plane_destroy, which also unregisters the plane.
    kfree(plane);
    return r;
  }
  drm_plane_helper_add(plane, &zeduve_vkms_primary_helper_funcs);

  // 3.
  r = drm_crtc_init_with_planes(dev, crtc, plane, nullptr, &zeduve_vkms_crtc_funcs, nullptr);
  if (r) {
    DRM_ERROR("Failed to init CRTC\n");
    zeduve_vkms_plane_destroy(plane);
    return r;
  }
  drm_crtc_helper_add(crtc, &zeduve_vkms_crtc_helper_funcs);
  const unsigned int slot = drm_crtc_index(crtc);
  out->crtc.crtc_id = static_cast<int>(slot);
  // sw_fini finds the vblank timers through this table, so a CRTC must be entered here for its
  // timer to be cancelled.
  if (slot < static_cast<unsigned int>(ZEDUVE_MAX_CRTCS)) adev->mode_info.crtcs[slot] = &out->crtc;
  out->crtc.pll_id = ZEDUVE_PLL_INVALID;
  out->crtc.encoder = nullptr;
  out->crtc.connector = nullptr;
  // The timer is only prepared here; enable_vblank starts it. Preparing it now lets disable_vblank
  // and sw_fini cancel it even if it never ran.
  hrtimer_init(&out->crtc.vblank_timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
  out->crtc.vblank_timer.function = zeduve_vkms_vblank_simulate;

  // 4.
  r = drm_connector_init(dev, &out->connector, &zeduve_vkms_connector_funcs, DRM_MODE_CONNECTOR_VIRTUAL);
  if (r) {
    DRM_ERROR("Failed to init connector\n");
    goto undo_crtc;
  }
  drm_connector_helper_add(&out->connector, &zeduve_vkms_conn_helper_funcs);

  // 5.
  r = drm_simple_encoder_init(dev, &out->encoder, DRM_MODE_ENCODER_VIRTUAL);
  if (r) {
    DRM_ERROR("Failed to init encoder\n");
    goto undo_connector;
  }
  out->encoder.possible_crtcs = mask;

  // 6.
  r = drm_connector_attach_encoder(&out->connector, &out->encoder);
  if (r) {
    DRM_ERROR("Failed to attach connector to encoder\n");
    // The labels below know nothing of the encoder, so it is cleaned up before the jump.
    drm_encoder_cleanup(&out->encoder);
    goto undo_connector;
  }

  // 7.
  drm_mode_config_reset(dev);
  return 0;

// The labels fall through, so a connector failure enters at undo_crtc and later ones start here.
undo_connector:
  drm_connector_cleanup(&out->connector);
undo_crtc:
  // The table must not keep a pointer to a CRTC that is about to be cleaned up.
  if (slot < static_cast<unsigned int>(ZEDUVE_MAX_CRTCS)) adev->mode_info.crtcs[slot] = nullptr;
  drm_crtc_cleanup(crtc);
  zeduve_vkms_plane_destroy(plane);
  return r;
}

// --- Engine switch-off per chip type ---------------------------------------------------------

struct disable_range {
  u32 first, last;   // chip types, inclusive
  zeduve_vkms_disable_fn disable;
};
// The search takes the first row whose inclusive range holds the chip type, so the rows depend on
// the numeric order of the chip constants. A null row gives the same answer as no match.
constexpr disable_range kDisableByChip[] = {
    {CHIP_VEZIZU, CHIP_RIZOV, dce_v6_0_disable_dce},
    {CHIP_DAZEVO, CHIP_DAZEVO, nullptr},
    {CHIP_ZUVADIV, CHIP_ZODUDEV, dce_v8_0_disable_dce},
    {CHIP_RUZOR, CHIP_RUZOR, nullptr},
    {CHIP_VIVUR, CHIP_DUVA, dce_v10_0_disable_dce},
    {CHIP_ZOZEDEZ, CHIP_ZOROV, dce_v11_0_disable_dce},
};

// --- IP hooks without work -------------------------------------------------------------------

int zeduve_vkms_hw_fini(zeduve_device*) { return 0; }
// The idle, reset and gating hooks report success at once, because this block runs no engine of
// its own that could be busy.
bool zeduve_vkms_is_idle(zeduve_device*) { return true; }
int zeduve_vkms_wait_for_idle(zeduve_device*) { return 0; }
int zeduve_vkms_soft_reset(zeduve_device*) { return 0; }
int zeduve_vkms_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int zeduve_vkms_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

}  // namespace

// --- Modes and the plane check ---------------------------------------------------------------

int zeduve_vkms_conn_get_modes(drm_connector* connector) {
  drm_device* dev = connector->dev;
  for (const zeduve_vkms_mode_size& m : zeduve_vkms_common_modes) {
    // Timings are calculated with the CVT formula at 60 Hz, without reduced blanking, interlace or
    // margins. A mode that cannot be allocated is skipped.
    drm_display_mode* mode = drm_mode_cvt_create(dev, m.w, m.h, 60, false, false, false);
    if (mode) drm_mode_probed_add(connector, mode);
  }
  // Marks the 1024x768 entry as preferred, so it must stay in the table for the call to have an
  // effect.
  drm_mode_set_preferred_size(connector, 1024, 768);
  return ZEDUVE_VKMS_NUM_MODES;
}

int zeduve_vkms_plane_atomic_check(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* new_state = drm_atomic_get_new_plane_state(state, plane);
  // A plane without a framebuffer is being switched off, and there is nothing to check.
  if (!new_state || !new_state->fb) return 0;
  if (WARN_ON(!new_state->crtc)) return 0;
  drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, new_state->crtc);
  if (IS_ERR(crtc_state)) return static_cast<int>(PTR_ERR(crtc_state));
  // Minimum and maximum scale are both 1.0, so a 1920x1080 source cannot fill a 1280x720 area. The
  // plane may not be positioned away from the full CRTC area, but may be updated while the CRTC is
  // off.
  const int r = drm_atomic_helper_check_plane_state(new_state, crtc_state, kFixedOne, kFixedOne, false, true);
  if (r) return r;
  // A framebuffer that ends up entirely outside the visible area is refused.
  return new_state->visible ? 0 : -EINVAL;
}

// --- Framebuffer pinning ---------------------------------------------------------------------

int zeduve_vkms_prepare_fb(drm_plane* plane, drm_plane_state* new_state) {
  if (!new_state->fb) {
    DRM_DEBUG_KMS("No FB bound\n");
    return 0;
  }
  zeduve_framebuffer* afb = to_zeduve_framebuffer(new_state->fb);
  drm_gem_object* obj = new_state->fb->obj[0];
  if (!obj) {
    DRM_ERROR("Failed to get obj from framebuffer\n");
    return -EINVAL;
  }
  zeduve_bo* rbo = gem_to_zeduve_bo(obj);
  zeduve_device* adev = drm_to_adev(plane->dev);

  ttm_validate_buffer tv = {};
  ww_acquire_ctx ticket;
  LIST_HEAD(list);
  INIT_LIST_HEAD(&tv.head);
  tv.bo = &rbo->tbo;
  tv.num_shared = 1;
  list_add(&tv.head, &list);
  // Pinning and binding need the buffer's reservation, so all exits after this point back it off.
  int r = ttm_eu_reserve_buffers(&ticket, &list, false, nullptr);
  if (r) {
    dev_err(adev->dev, "zeduve: fail to reserve bo (%d)\n", r);
    return r;
  }

  const u32 domain = plane->type == DRM_PLANE_TYPE_CURSOR ? ZEDUVE_GEM_DOMAIN_VRAM
                                                          : zeduve_display_supported_domains(adev, rbo->flags);
  r = zeduve_bo_pin(rbo, domain);
  if (r) {
    // -ERESTARTSYS only says that a signal interrupted the wait, and the call will be repeated, so
    // it is not logged.
    if (r != -ERESTARTSYS) DRM_ERROR("Failed to pin framebuffer with error %d\n", r);
    ttm_eu_backoff_reservation(&ticket, &list);
    return r;
  }
  r = zeduve_ttm_alloc_gart(&rbo->tbo);
  if (r) {
    zeduve_bo_unpin(rbo);
    ttm_eu_backoff_reservation(&ticket, &list);
    DRM_ERROR("%p bind failed\n", static_cast<void*>(rbo));
    return r;
  }
  ttm_eu_backoff_reservation(&ticket, &list);
  // The address is read after pinning, because an unpinned buffer may still be moved.
  afb->address = zeduve_bo_gpu_offset(rbo);
  (void)zeduve_bo_ref(rbo);
  return 0;
}

void zeduve_vkms_cleanup_fb(drm_plane*, drm_plane_state* old_state) {
  if (!old_state->fb) return;
  drm_gem_object* obj = old_state->fb->obj[0];
  if (!obj) {
    DRM_ERROR("Failed to get obj from framebuffer\n");
    return;
  }
  zeduve_bo* rbo = gem_to_zeduve_bo(obj);
  if (zeduve_bo_reserve(rbo, false)) {
    DRM_ERROR("failed to reserve rbo before unpin\n");
    return;
  }
  // Undoes prepare_fb: the unpin needs the reservation, and the reference goes last so the buffer
  // still exists while it is unreserved.
  zeduve_bo_unpin(rbo);
  zeduve_bo_unreserve(rbo);
  zeduve_bo_unref(&rbo);
}

// --- Vblank simulation -----------------------------------------------------------------------

int zeduve_vkms_enable_vblank(drm_crtc* crtc) {
  zeduve_vkms_output* out = output_of(crtc);
  // Derives framedur_ns from the mode, so it has to run before the period is read. At 60 Hz the
  // period is about 16,666,667 ns.
  drm_calc_timestamping_constants(crtc, &crtc->mode);
  out->period_ns = static_cast<s64>(drm_crtc_vblank_crtc(crtc)->framedur_ns);
  hrtimer_start(&out->crtc.vblank_timer, out->period_ns, HRTIMER_MODE_REL);
  return 0;
}

// Called under the vblank lock with interrupts masked, so it never waits
// for a running expiry: that one stops itself, since the DRM core no longer
// handles vblanks of the CRTC.
void zeduve_vkms_disable_vblank(drm_crtc* crtc) { (void)hrtimer_try_to_cancel(&output_of(crtc)->crtc.vblank_timer); }

hrtimer_restart zeduve_vkms_vblank_simulate(hrtimer* timer) {
  zeduve_crtc* zc = container_of(timer, zeduve_crtc, vblank_timer);
  zeduve_vkms_output* out = to_zeduve_vkms_output(zc);
  // Moves the expiry on by whole periods and returns how many it took; more than one means the
  // callback ran late and frames were skipped. This must precede drm_crtc_handle_vblank, which may
  // ask for the timestamp, and that calculation expects the expiry to have advanced.
  const u64 overruns = hrtimer_forward(timer, timer->base->get_time(), out->period_ns);
  WARN_ON(overruns != 1);
  // When DRM has vblanks switched off the call returns false and the timer ends here, which covers
  // an expiry that disable_vblank could not cancel.
  return drm_crtc_handle_vblank(&zc->base) ? HRTIMER_RESTART : HRTIMER_NORESTART;
}

bool zeduve_vkms_get_vblank_timestamp(drm_crtc* crtc, int*, s64* vblank_time, bool) {
  zeduve_vkms_output* out = output_of(crtc);
  drm_vblank_crtc* vblank = drm_crtc_vblank_crtc(crtc);
  // With vblanks off the timer's expiry says nothing about a frame, so the current time is
  // reported.
  if (!vblank->enabled) {
    *vblank_time = ktime_get();
    return true;
  }
  *vblank_time = hrtimer_get_expires(&out->crtc.vblank_timer);
  // An expiry equal to the last recorded vblank has not been moved forward yet, so no period is
  // taken off. Normally a timer that fired at T now expires at T + period, and the subtraction
  // below gives T back.
  if (WARN_ON(*vblank_time == vblank->time)) return true;
  // The timer has already moved on to the next frame when the vblank is signalled.
  *vblank_time -= out->period_ns;
  return true;
}

// --- IP hooks --------------------------------------------------------------------------------

int zeduve_vkms_sw_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  zeduve_mode_info& mi = adev->mode_info;

  // 1.
  dev->max_vblank_count = 0;
  drm_mode_config& mc = dev->mode_config;
  mc.funcs = &zeduve_vkms_mode_funcs;
  mc.max_width = 16384;
  mc.max_height = 16384;
  mc.preferred_depth = 24;
  mc.prefer_shadow = 1;
  mc.fb_base = adev->gmc.aper_base;

  // 2.
  int r = zeduve_display_modeset_create_props(adev);
  if (r) return r;

  // 3.  The count is the device core's (1 to 6); a count the CRTC table
  // cannot hold is refused rather than written past it.
  const int n = mi.num_crtc;
  // The check also keeps a negative count from turning into a huge size_t below.
  if (n < 0 || n > ZEDUVE_MAX_CRTCS) return -EINVAL;
  size_t bytes;
  if (__builtin_mul_overflow(static_cast<size_t>(n), sizeof(zeduve_vkms_output), &bytes)) return -ENOMEM;
  // With no outputs one byte is requested instead of zero, so a null result can only mean that the
  // allocation failed. The array must stay where it is, since DRM keeps pointers into it.
  adev->vkms_output = static_cast<zeduve_vkms_output*>(kzalloc(bytes ? bytes : 1, GFP_KERNEL));
  if (!adev->vkms_output) return -ENOMEM;

  // 4.
  for (int i = 0; i < n; i++) {
    r = zeduve_vkms_output_init(adev, &adev->vkms_output[i], i);
    if (r) return r;
  }

  // 5.
  drm_probe_helper_poll_init(dev);
  mi.mode_config_initialized = true;
  adev->mode_config_initialized = true;
  return 0;
}

int zeduve_vkms_sw_fini(zeduve_device* adev) {
  zeduve_mode_info& mi = adev->mode_info;
  // hrtimer_cancel waits for a running callback, unlike the attempt in disable_vblank. No callback
  // can then touch an output while it is torn down.
  for (int i = 0; i < mi.num_crtc && i < ZEDUVE_MAX_CRTCS; i++)
    if (mi.crtcs[i]) (void)hrtimer_cancel(&mi.crtcs[i]->vblank_timer);
  kfree(mi.bios_hardcoded_edid);
  mi.bios_hardcoded_edid = nullptr;
  mi.bios_hardcoded_edid_size = 0;
  if (adev->vkms_output) destroy_mode_objects(adev_to_drm(adev));
  // These pointers lead into the array freed on the next line.
  for (zeduve_crtc*& zc : mi.crtcs) zc = nullptr;
  kfree(adev->vkms_output);
  adev->vkms_output = nullptr;
  drm_probe_helper_poll_fini(adev_to_drm(adev));
  mi.mode_config_initialized = false;
  adev->mode_config_initialized = false;
  return 0;
}

zeduve_vkms_disable_fn zeduve_vkms_disable_dce_for(u32 asic_type) {
  // A chip type from CHIP_VIVUR to CHIP_DUVA, for example, gives dce_v10_0_disable_dce.
  for (const disable_range& d : kDisableByChip)
    if (asic_type >= d.first && asic_type <= d.last) return d.disable;
  return nullptr;
}

int zeduve_vkms_hw_init(zeduve_device* adev) {
  if (zeduve_vkms_disable_fn off = zeduve_vkms_disable_dce_for(adev->asic_type)) off(adev);
  return 0;
}

// The helper stops output polling and saves the current atomic state, which zeduve_vkms_resume
// restores through its counterpart.
int zeduve_vkms_suspend(zeduve_device* adev) { return drm_mode_config_helper_suspend(adev_to_drm(adev)); }

int zeduve_vkms_resume(zeduve_device* adev) {
  (void)zeduve_vkms_hw_init(adev);
  // The state is restored only after hw_init has switched the real engine off again, in the same
  // order as at first start.
  return drm_mode_config_helper_resume(adev_to_drm(adev));
}

const zeduve_ip_funcs zeduve_vkms_ip_funcs = {
    .name = "zeduve_vkms",
    .sw_init = zeduve_vkms_sw_init,
    .sw_fini = zeduve_vkms_sw_fini,
    .hw_init = zeduve_vkms_hw_init,
    .hw_fini = zeduve_vkms_hw_fini,
    .suspend = zeduve_vkms_suspend,
    .resume = zeduve_vkms_resume,
    .is_idle = zeduve_vkms_is_idle,
    .wait_for_idle = zeduve_vkms_wait_for_idle,
    .soft_reset = zeduve_vkms_soft_reset,
    .set_clockgating_state = zeduve_vkms_set_clockgating_state,
    .set_powergating_state = zeduve_vkms_set_powergating_state,
};

const zeduve_ip_block_version zeduve_vkms_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 1, 0, 0, &zeduve_vkms_ip_funcs};

}  // namespace orv
