/*
 * Implements legacy, non-atomic mode setting on top of driver hooks for CRTCs, encoders and
 * connectors. Routing is kept in two links, connector to encoder and encoder to CRTC, and whether
 * something is in use is derived by walking them. drm_crtc_helper_set_config rewrites the links,
 * then either programs a full mode through drm_crtc_helper_set_mode or only moves the scanout
 * base, and restores the links on failure. Power levels follow the same links, with an encoder or
 * CRTC as awake as its most awake connector. Callers must hold the modeset locks except where a
 * function takes them itself.
 */
#include "include/drm/drm_crtc_helper.h"

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Lower means more awake; the level functions below rely on this order when they take a minimum.
constexpr int kDpmsOn = 0;
constexpr int kDpmsOff = 3;

// Only warns: the callers ignore the result and carry on.
bool warn_if_atomic(drm_device* dev) { return WARN_ON(drm_drv_uses_atomic_modeset(dev)); }

}  // namespace

// An encoder counts as used when some connector points at it, whether or not it has a CRTC. Both
// locks are checked because the links must not change during the walk.
bool drm_crtc_helper_encoder_in_use(drm_encoder* encoder) {
  drm_device* dev = encoder->dev;
  warn_if_atomic(dev);
  WARN_ON(!mutex_is_locked(&dev->mode_config.mutex));
  WARN_ON(!drm_modeset_is_locked(&dev->mode_config.connection_mutex));
  drm_connector_list_iter iter;
  drm_connector* connector;
  bool used = false;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->encoder == encoder) {
      used = true;
      break;
    }
  }
  // Also reached after the break: the iterator can hold a reference on its current connector,
  // which is released here.
  drm_connector_list_iter_end(&iter);
  return used;
}

// Needs the complete chain: an encoder pointing at this CRTC with no connector behind it does not
// count.
bool drm_crtc_helper_crtc_in_use(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  warn_if_atomic(dev);
  WARN_ON(!mutex_is_locked(&dev->mode_config.mutex));
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc == crtc && drm_crtc_helper_encoder_in_use(encoder)) return true;
  }
  return false;
}

// The disable hook is preferred and the dpms hook is the fallback. An encoder without a helper
// table is left alone.
void drm_crtc_helper_encoder_disable(drm_encoder* encoder) {
  const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
  if (!funcs) return;
  if (funcs->disable)
    funcs->disable(encoder);
  else if (funcs->dpms)
    funcs->dpms(encoder, kDpmsOff);
}

// Brings hardware in line with the links. Encoders go first, so that outputs stop before the CRTC
// feeding them.
void drm_crtc_helper_disable_unused_locked(drm_device* dev) {
  drm_warn_unless_modeset_locked(dev);
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (!drm_crtc_helper_encoder_in_use(encoder)) {
      drm_crtc_helper_encoder_disable(encoder);
      // Nothing routes through this encoder any more: forget its CRTC.
      encoder->crtc = nullptr;
    }
  }
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    // The flag is recomputed from the links, so a CRTC that lost its last connector is switched
    // off in this same pass.
    crtc->enabled = drm_crtc_helper_crtc_in_use(crtc);
    if (crtc->enabled) continue;
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
    if (funcs && funcs->disable)
      funcs->disable(crtc);
    else if (funcs && funcs->dpms)
      funcs->dpms(crtc, kDpmsOff);
    // Only the pointer is cleared, no reference is dropped. Under __drm_mode_set_config_internal
    // the framebuffer was already saved in old_fb and is put from there.
    if (crtc->primary) crtc->primary->fb = nullptr;
  }
}

// For callers that do not hold the modeset locks; with them held, use the _locked variant.
void drm_crtc_helper_disable_unused(drm_device* dev) {
  warn_if_atomic(dev);
  drm_modeset_lock_all(dev);
  drm_crtc_helper_disable_unused_locked(dev);
  drm_modeset_unlock_all(dev);
}

namespace {

// Every connector routed to this CRTC now has its path programmed for the
// sink it reports: keep that sink's change count.
void note_programmed_sinks(drm_crtc* crtc) {
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(crtc->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    // drm_crtc_helper_set_config compares the two counts later and forces a full mode set when
    // they differ.
    if (connector->encoder && connector->encoder->crtc == crtc) connector->programmed_epoch = connector->epoch_counter;
  }
  drm_connector_list_iter_end(&iter);
}

}  // namespace

// Programs a full mode along the links as they stand. The order is fixups, prepare, mode_set,
// commit; a failing fixup leaves the hardware untouched. Returns false on failure with the CRTC's
// software fields restored; hardware already prepared is not rolled back here.
bool drm_crtc_helper_set_mode(drm_crtc* crtc, drm_display_mode* mode, int x, int y, drm_framebuffer* old_fb) {
  drm_device* dev = crtc->dev;
  const drm_crtc_helper_funcs* crtc_funcs = drm_crtc_helper_funcs_of(crtc);
  warn_if_atomic(dev);
  drm_warn_unless_modeset_locked(dev);

  const bool saved_enabled = crtc->enabled;
  crtc->enabled = drm_crtc_helper_crtc_in_use(crtc);
  // With nothing routed here there is nothing to program, which counts as success. The requested
  // mode is not stored in that case.
  if (!crtc->enabled) return true;

  // Fixup hooks may change this copy to what the hardware can do, while the caller's mode stays as
  // requested.
  drm_display_mode* adjusted_mode = drm_mode_duplicate(dev, mode);
  if (!adjusted_mode) {
    crtc->enabled = saved_enabled;
    return false;
  }

  drm_display_mode saved_mode, saved_hwmode;
  drm_mode_copy(&saved_mode, &crtc->mode);
  drm_mode_copy(&saved_hwmode, &crtc->hwmode);
  const int saved_x = crtc->x, saved_y = crtc->y;

  // The requested mode goes into the CRTC first, so the hooks below see
  // the configuration they are asked to program.
  drm_mode_copy(&crtc->mode, mode);
  crtc->x = x;
  crtc->y = y;

  bool ret = true;
  drm_encoder* encoder;
  // Each encoder sees the adjustments of those before it, and the CRTC's fixup comes last, so it
  // sees them all.
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (!funcs || !funcs->mode_fixup) continue;
    if (!funcs->mode_fixup(encoder, mode, adjusted_mode)) {
      DRM_DEBUG_KMS("Encoder fixup failed\n");
      ret = false;
      goto done;
    }
  }
  if (crtc_funcs->mode_fixup && !crtc_funcs->mode_fixup(crtc, mode, adjusted_mode)) {
    DRM_DEBUG_KMS("CRTC fixup failed\n");
    ret = false;
    goto done;
  }
  DRM_DEBUG_KMS("[CRTC:%d:%s]\n", crtc->base.id, crtc->name);
  // From here on mode holds what was asked for and hwmode what is actually programmed.
  drm_mode_copy(&crtc->hwmode, adjusted_mode);

  // Prepare the encoders and the CRTC; encoders left without a CRTC go off.
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (funcs && funcs->prepare) funcs->prepare(encoder);
  }
  // Covers encoders that lost their CRTC while the links were rewritten; they go quiet before the
  // CRTC is reprogrammed.
  drm_for_each_encoder(encoder, dev) {
    if (!encoder->crtc && drm_encoder_helper_funcs_of(encoder)) drm_crtc_helper_encoder_disable(encoder);
  }
  // The prepare, mode_set and commit hooks of the CRTC are called without a test, so a driver
  // using this function must supply all three.
  crtc_funcs->prepare(crtc);

  // A nonzero result is a failure. By now the encoders and the CRTC have been prepared, so the
  // caller has to program a working mode again.
  if (crtc_funcs->mode_set(crtc, mode, adjusted_mode, x, y, old_fb)) {
    ret = false;
    goto done;
  }
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (!funcs) continue;
    DRM_DEBUG_KMS("[ENCODER:%d:%s] set [MODE:%s]\n", encoder->base.id, encoder->name, mode->name);
    if (funcs->mode_set) funcs->mode_set(encoder, mode, adjusted_mode);
  }

  // The CRTC is started before its encoders, so they have a running signal to pass on.
  crtc_funcs->commit(crtc);
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (funcs && funcs->commit) funcs->commit(encoder);
  }
  // Uses the adjusted mode, since vblank timestamps have to follow the timings really sent out.
  drm_calc_timestamping_constants(crtc, &crtc->hwmode);
  note_programmed_sinks(crtc);

done:
  drm_mode_destroy(dev, adjusted_mode);
  // Puts back the software fields only; the links belong to the caller.
  if (!ret) {
    crtc->enabled = saved_enabled;
    drm_mode_copy(&crtc->mode, &saved_mode);
    drm_mode_copy(&crtc->hwmode, &saved_hwmode);
    crtc->x = saved_x;
    crtc->y = saved_y;
  }
  return ret;
}

namespace {

// Unbinds every connector routed through an encoder of this CRTC.
void crtc_unbind_connectors(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      if (connector->encoder != encoder) continue;
      // Only the connector link is cut. The encoder keeps its CRTC until
      // drm_crtc_helper_disable_unused_locked finds it unused, disables it and clears that link.
      connector->encoder = nullptr;
      // The level is stored directly: the encoder and CRTC go off below.
      connector->dpms = kDpmsOff;
      // Gives back the reference a connector holds while it is bound to an encoder.
      drm_connector_put(connector);
    }
    drm_connector_list_iter_end(&iter);
  }
}

// Compares pointers, so it relies on the set naming the same connector objects the device list
// holds.
bool set_has_connector(const drm_mode_set* set, const drm_connector* connector) {
  for (size_t i = 0; i < set->num_connectors; i++)
    if (set->connectors[i] == connector) return true;
  return false;
}

}  // namespace

// Compares the request with the current configuration and does the least that is needed: nothing,
// a base update or a full mode set. Framebuffer references are left to the caller. Inconsistent
// sets stop the kernel through BUG_ON, so they must be filtered out beforehand.
int drm_crtc_helper_set_config(drm_mode_set* set, drm_modeset_acquire_ctx*) {
  BUG_ON(!set);
  BUG_ON(!set->crtc);
  BUG_ON(!set->crtc->helper_private);
  // A framebuffer needs a mode and somewhere to show it.
  BUG_ON(!set->mode && set->fb);
  BUG_ON(set->fb && set->num_connectors == 0);

  drm_crtc* crtc = set->crtc;
  drm_device* dev = crtc->dev;
  const drm_crtc_helper_funcs* crtc_funcs = drm_crtc_helper_funcs_of(crtc);
  warn_if_atomic(dev);

  if (!set->mode) set->fb = nullptr;

  if (!set->fb) {
    DRM_DEBUG_KMS("[CRTC:%d:%s] [NOFB]\n", crtc->base.id, crtc->name);
    // Unbinding has to come first: the disable pass turns off only what no connector uses any
    // more.
    crtc_unbind_connectors(crtc);
    drm_crtc_helper_disable_unused_locked(dev);
    return 0;
  }

  DRM_DEBUG_KMS("[CRTC:%d:%s] [FB:%d] #connectors=%d (x y) (%i %i)\n", crtc->base.id, crtc->name, set->fb->base.id,
                static_cast<int>(set->num_connectors), set->x, set->y);
  drm_warn_unless_modeset_locked(dev);

  // Save the links, so a failure can put every one back.
  auto* saved_crtcs =
      static_cast<drm_crtc**>(kcalloc(dev->mode_config.num_encoder, sizeof(drm_crtc*), GFP_KERNEL));
  if (!saved_crtcs) return -ENOMEM;
  auto* saved_encoders = static_cast<drm_encoder**>(
      kcalloc(dev->mode_config.num_connector, sizeof(drm_encoder*), GFP_KERNEL));
  if (!saved_encoders) {
    kfree(saved_crtcs);
    return -ENOMEM;
  }

  {
    // Saved by position in the device's list, so the restore below depends on walking the encoders
    // in the same order.
    int count = 0;
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) saved_crtcs[count++] = encoder->crtc;
  }
  {
    int count = 0;
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      // The array was sized from num_connector, so a connector beyond that count is skipped, both
      // here and in the restore.
      if (count < dev->mode_config.num_connector) saved_encoders[count] = connector->encoder;
      count++;
    }
    drm_connector_list_iter_end(&iter);
  }

  drm_display_mode saved_mode;
  drm_mode_copy(&saved_mode, &crtc->mode);
  const int saved_x = crtc->x, saved_y = crtc->y;
  // Passed to the hooks as the old framebuffer and put back on failure. The primary plane is
  // dereferenced unchecked, so a CRTC using this helper must have one.
  drm_framebuffer* const save_set_fb = crtc->primary->fb;

  // mode_changed asks for a full mode set and takes precedence; fb_changed alone asks only for a
  // new scanout base.
  bool mode_changed = false;
  bool fb_changed = false;
  int ret = 0;

  if (crtc->primary->fb != set->fb) {
    if (!crtc->primary->fb) {
      DRM_DEBUG_KMS("crtc has no fb, full mode set\n");
      mode_changed = true;
    } else if (set->fb->format != crtc->primary->fb->format) {
      mode_changed = true;
    } else {
      fb_changed = true;
    }
  }
  // Panning within the same framebuffer, say from (0, 0) to (0, 1080), is handled like a
  // framebuffer change.
  if (set->x != static_cast<u32>(crtc->x) || set->y != static_cast<u32>(crtc->y)) fb_changed = true;
  if (!drm_mode_equal(set->mode, &crtc->mode)) {
    DRM_DEBUG_KMS("modes are different, full mode set\n");
    drm_mode_log_modeline(&crtc->mode);
    drm_mode_log_modeline(set->mode);
    mode_changed = true;
  }

  // A connector bound by this request holds a reference while bound.
  for (size_t i = 0; i < set->num_connectors; i++)
    if (!set->connectors[i]->encoder) drm_connector_get(set->connectors[i]);

  // The new encoder of every connector.
  {
    // A failure is only noted and the walk goes on, so the iterator is ended in one place before
    // the jump.
    bool failed = false;
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      // Connectors outside the request keep their encoder.
      drm_encoder* new_encoder = connector->encoder;
      if (set_has_connector(set, connector)) {
        const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(connector);
        new_encoder = funcs && funcs->best_encoder ? funcs->best_encoder(connector)
                                                   : drm_crtc_helper_single_encoder(connector);
        // The encoder must be known for every connector of the request.
        if (!new_encoder) failed = true;
        // Also catches connectors switched off by crtc_unbind_connectors, which stored the off
        // level directly; their path has to be programmed anew.
        if (connector->dpms != kDpmsOn) {
          DRM_DEBUG_KMS("connector dpms not on, full mode switch\n");
          mode_changed = true;
        }
        // Another sink came since the path was programmed (a monitor
        // swapped, or pulled and plugged back): its encoder must be set up
        // for this one's signalling (DVI, HDMI with audio, DisplayPort),
        // which a base update would leave as it was.
        if (connector->epoch_counter != connector->programmed_epoch) {
          DRM_DEBUG_KMS("[CONNECTOR:%d:%s] sink changed, full mode switch\n", connector->base.id, connector->name);
          mode_changed = true;
        }
      }
      if (new_encoder != connector->encoder) {
        DRM_DEBUG_KMS("encoder changed, full mode switch\n");
        mode_changed = true;
        // The old encoder loses its CRTC, so it is turned off below.
        if (connector->encoder) connector->encoder->crtc = nullptr;
        connector->encoder = new_encoder;
      }
    }
    drm_connector_list_iter_end(&iter);
    if (failed) {
      ret = -EINVAL;
      goto fail;
    }
  }

  // The new CRTC of every routed encoder.
  {
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      if (!connector->encoder) continue;
      // An encoder now on this CRTC is detached unless its connector is in the request, while
      // encoders on other CRTCs keep theirs. If the CRTC drove connectors A and B through separate
      // encoders and the request names only A, B's encoder ends with no CRTC.
      drm_crtc* new_crtc = connector->encoder->crtc == crtc ? nullptr : connector->encoder->crtc;
      if (set_has_connector(set, connector)) new_crtc = crtc;
      // Make sure the new CRTC will work with the encoder.
      if (new_crtc && !(connector->encoder->possible_crtcs & drm_crtc_mask(new_crtc))) {
        ret = -EINVAL;
        // The jump leaves the loop early, so the iterator must be ended here first.
        drm_connector_list_iter_end(&iter);
        goto fail;
      }
      if (new_crtc != connector->encoder->crtc) {
        DRM_DEBUG_KMS("crtc changed, full mode switch\n");
        mode_changed = true;
        connector->encoder->crtc = new_crtc;
      }
      if (new_crtc)
        DRM_DEBUG_KMS("[CONNECTOR:%d:%s] to [CRTC:%d:%s]\n", connector->base.id, connector->name, new_crtc->base.id,
                      new_crtc->name);
      else
        DRM_DEBUG_KMS("[CONNECTOR:%d:%s] to [NOCRTC]\n", connector->base.id, connector->name);
    }
    drm_connector_list_iter_end(&iter);
  }

  // Without a base update hook a new framebuffer needs a full mode set.
  if (fb_changed && !crtc_funcs->mode_set_base) mode_changed = true;

  if (mode_changed) {
    if (drm_crtc_helper_crtc_in_use(crtc)) {
      DRM_DEBUG_KMS("attempting to set mode from userspace\n");
      drm_mode_log_modeline(set->mode);
      // Set before programming so that hooks reading the plane see the new framebuffer, while the
      // old one is passed as an argument.
      crtc->primary->fb = set->fb;
      if (!drm_crtc_helper_set_mode(crtc, set->mode, set->x, set->y, save_set_fb)) {
        DRM_ERROR("failed to set mode on [CRTC:%d:%s]\n", crtc->base.id, crtc->name);
        crtc->primary->fb = save_set_fb;
        ret = -EINVAL;
        goto fail;
      }
      DRM_DEBUG_KMS("Setting connector DPMS state to on\n");
      // After the mode set the stored levels may still say off; going through the dpms hook brings
      // them and the hardware to on.
      for (size_t i = 0; i < set->num_connectors; i++) {
        DRM_DEBUG_KMS("\t[CONNECTOR:%d:%s] set DPMS on\n", set->connectors[i]->base.id, set->connectors[i]->name);
        set->connectors[i]->funcs->dpms(set->connectors[i], kDpmsOn);
      }
    }
    // Comes after the new mode so that encoders and CRTCs that lost their users in the rewiring
    // are switched off last.
    drm_crtc_helper_disable_unused_locked(dev);
  } else if (fb_changed) {
    crtc->x = static_cast<int>(set->x);
    crtc->y = static_cast<int>(set->y);
    crtc->primary->fb = set->fb;
    // Only the scanout address and offset change; encoders and timings keep running. On failure
    // mode_changed is still false, so the exit path does not program the old mode again.
    ret = crtc_funcs->mode_set_base(crtc, crtc->x, crtc->y, save_set_fb);
    if (ret != 0) {
      crtc->x = saved_x;
      crtc->y = saved_y;
      crtc->primary->fb = save_set_fb;
      goto fail;
    }
  }

  kfree(saved_encoders);
  kfree(saved_crtcs);
  return 0;

fail:
  // Put every link back as it was.
  {
    // The links go back before the old mode is programmed, because drm_crtc_helper_set_mode finds
    // its encoders through them.
    int count = 0;
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) encoder->crtc = saved_crtcs[count++];
  }
  {
    int count = 0;
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      if (count < dev->mode_config.num_connector) connector->encoder = saved_encoders[count];
      count++;
    }
    drm_connector_list_iter_end(&iter);
  }
  // Connectors the request bound and the restore left unbound give back
  // the reference taken for them.
  for (size_t i = 0; i < set->num_connectors; i++)
    if (!set->connectors[i]->encoder) drm_connector_put(set->connectors[i]);

  // The previous mode is programmed again when the hardware was touched.
  if (mode_changed && !drm_crtc_helper_set_mode(crtc, &saved_mode, saved_x, saved_y, save_set_fb))
    DRM_ERROR("failed to restore config after modeset failure\n");

  kfree(saved_encoders);
  kfree(saved_crtcs);
  return ret;
}

// Takes the lowest number among the encoder's connectors: levels 3 and 0 give 0, so one lit
// connector keeps the encoder on. With no connector the result is off.
int drm_crtc_helper_encoder_dpms_level(drm_encoder* encoder) {
  int level = kDpmsOff;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(encoder->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->encoder == encoder && connector->dpms < level) level = connector->dpms;
  }
  drm_connector_list_iter_end(&iter);
  return level;
}

// The same minimum taken across all encoders of the CRTC, so it stays on while one of its outputs
// is on.
int drm_crtc_helper_crtc_dpms_level(drm_crtc* crtc) {
  int level = kDpmsOff;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(crtc->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->encoder && connector->encoder->crtc == crtc && connector->dpms < level) level = connector->dpms;
  }
  drm_connector_list_iter_end(&iter);
  return level;
}

// Stores the connector's new level and passes the combined levels on to its encoder and CRTC. An
// unrouted connector only has its level stored, and a repeated level calls no hooks.
int drm_crtc_helper_connector_dpms(drm_connector* connector, int mode) {
  drm_encoder* encoder = connector->encoder;
  drm_crtc* crtc = encoder ? encoder->crtc : nullptr;
  warn_if_atomic(connector->dev);
  if (mode == connector->dpms) return 0;
  const int old_dpms = connector->dpms;
  connector->dpms = mode;
  // Computed after the new level is stored, so this connector's change counts. If it goes from 0
  // to 3 while a second connector on the encoder stays at 0, the result is still 0.
  const int encoder_dpms = encoder ? drm_crtc_helper_encoder_dpms_level(encoder) : kDpmsOff;

  auto crtc_dpms = [&] {
    const drm_crtc_helper_funcs* funcs = crtc ? drm_crtc_helper_funcs_of(crtc) : nullptr;
    if (funcs && funcs->dpms) funcs->dpms(crtc, drm_crtc_helper_crtc_dpms_level(crtc));
  };
  auto encoder_set = [&] {
    const drm_encoder_helper_funcs* funcs = encoder ? drm_encoder_helper_funcs_of(encoder) : nullptr;
    if (funcs && funcs->dpms) funcs->dpms(encoder, encoder_dpms);
  };
  // A smaller number is more awake, so going from 3 to 0 takes this branch.
  if (mode < old_dpms) {
    // Coming on: the CRTC before the encoder.
    crtc_dpms();
    encoder_set();
  } else {
    // Going off: the encoder before the CRTC.
    encoder_set();
    crtc_dpms();
  }
  return 0;
}

// Programs the modes remembered in software again, for hardware that lost its settings. A CRTC
// that fails is logged and the others are still handled.
void drm_crtc_helper_resume_force_mode(drm_device* dev) {
  warn_if_atomic(dev);
  drm_modeset_lock_all(dev);
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    if (!crtc->enabled) continue;
    // The current framebuffer is passed as the old one, since scanout does not switch to another.
    if (!drm_crtc_helper_set_mode(crtc, &crtc->mode, crtc->x, crtc->y, crtc->primary->fb))
      DRM_ERROR("failed to set mode on crtc %p\n", static_cast<void*>(crtc));
    // Outputs that were off are turned off again.
    if (drm_crtc_helper_crtc_dpms_level(crtc) == kDpmsOn) continue;
    // The mode set above lit the whole path, so the stored levels are applied again, encoders
    // before the CRTC as when going off.
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) {
      if (encoder->crtc != crtc) continue;
      const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
      if (funcs && funcs->dpms) funcs->dpms(encoder, drm_crtc_helper_encoder_dpms_level(encoder));
    }
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
    if (funcs && funcs->dpms) funcs->dpms(crtc, drm_crtc_helper_crtc_dpms_level(crtc));
  }
  // Cleans up encoders and CRTCs that no connector uses, including those skipped above as not
  // enabled.
  drm_crtc_helper_disable_unused_locked(dev);
  drm_modeset_unlock_all(dev);
}

// Takes all modeset locks itself, as the set-config path below expects them held. It stops at the
// first error, leaving later CRTCs as they were, and returns 0 when none was enabled.
int drm_crtc_helper_force_disable_all(drm_device* dev) {
  int ret = 0;
  drm_modeset_lock_all(dev);
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    if (!crtc->enabled) continue;
    drm_mode_set set{};
    set.crtc = crtc;
    ret = drm_mode_set_config_internal(&set);
    // Leaves the loop rather than returning, so that the locks are still released.
    if (ret) break;
  }
  drm_modeset_unlock_all(dev);
  return ret;
}

}  // namespace orv
