// The CRTC and plane passes of the display manager's atomic check.  A CRTC
// that is switched off or re-timed loses its stream in the disable pass and
// gets a new one in the enable pass; a plane that has to be rebuilt loses its
// Display Core plane in the removal pass and gets a new one in the add pass.
// Every change goes to the transaction's private validation context, taken
// only when something changes, and sets the check's
// `lock_and_validation_needed`.  The enable pass also settles what needs no
// new stream: scaling, the ABM level, colour and the ZuveDaza configuration.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_dsc.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "include/drm/drm_modes.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/uapi/drm_mode.h"

namespace orv {

namespace {

// Tiling array modes of the families before the SOC15 one.
constexpr u32 kArray1dTiledThin1 = 2;
constexpr u32 kArray2dTiledThin1 = 4;

dm_timing_scaling scaling_of(const dm_connector_state* s) {
  return {.scaling = s->scaling,
          .underscan_vborder = s->underscan_vborder,
          .underscan_hborder = s->underscan_hborder,
          .underscan_enable = s->underscan_enable};
}

bool plane_disabling(const drm_plane_state* old_state, const drm_plane_state* new_state) {
  // True only when the plane is switched off; a move from one CRTC to another is not a disabling.
  return old_state->crtc && !new_state->crtc;
}

// The first connector of the transaction whose new state is on the CRTC.
zeduve_dm_connector* connector_for_crtc(drm_atomic_state* state, const drm_crtc* crtc) {
  for (int i = 0; i < state->num_connector; ++i) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector || !state->connectors[i].new_state) continue;
    if (state->connectors[i].new_state->crtc == crtc) return to_zeduve_dm_connector(connector);
  }
  // With no connector found, dm_update_crtc_state builds no stream and the enable pass leaves the
  // CRTC's stream as it is.
  return nullptr;
}

// The ZuveDaza configuration of the enable pass; the stream ignores the MSA
// timing parameters when the monitor's range holds the mode's refresh.
void update_zuvedaza_config(const zeduve_dm_connector* aconnector, const dm_connector_state* dm_con_state,
                            drm_crtc_state* new_crtc_state, dm_crtc_state* dm_new_crtc_state) {
  const int vrefresh = drm_mode_vrefresh(&new_crtc_state->mode);
  mod_zuvedaza_config config{};
  // Both ends are inclusive: a monitor range of 48 to 144 supports a 60 Hz mode but not a 30 Hz
  // one, even though the connector is capable.
  const bool supported = dm_con_state->zuvedaza_capable && aconnector->min_vfreq <= vrefresh &&
                         vrefresh <= aconnector->max_vfreq;
  dm_new_crtc_state->vrr_supported = supported;
  if (supported) {
    // The stream must exist here; the enable pass returns before this call when the CRTC has none.
    dm_new_crtc_state->stream->ignore_msa_timing_param = true;
    // Support and use are separate: with vrr_enabled off the range is still filled in, and only
    // the state says inactive.
    config.state = new_crtc_state->vrr_enabled ? VRR_STATE_ACTIVE_VARIABLE : VRR_STATE_INACTIVE;
    config.vsif_supported = true;
    config.ramping = false;
    config.btr = true;
    // The range comes from the monitor's EDID: a refresh that does not fit
    // micro-hertz in 32 bits is held at the largest that does.
    const u64 min_uhz = static_cast<u64>(aconnector->min_vfreq < 0 ? 0 : aconnector->min_vfreq) * 1000000;
    // 144 Hz becomes 144000000. The largest whole rate that fits in 32 bits is 4294 Hz; 4295 Hz
    // would be held at 0xFFFFFFFF.
    const u64 max_uhz = static_cast<u64>(aconnector->max_vfreq < 0 ? 0 : aconnector->max_vfreq) * 1000000;
    config.min_refresh_in_uhz = min_uhz > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(min_uhz);
    config.max_refresh_in_uhz = max_uhz > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(max_uhz);
    config.fixed_refresh_in_uhz = 0;
  }
  // Written in the unsupported case too, where the zeroed config replaces whatever the duplicated
  // CRTC state carried.
  dm_new_crtc_state->zuvedaza_config = config;
}

// Whether the plane's Display Core plane must be rebuilt.
bool should_reset_plane(drm_atomic_state* state, drm_plane* plane, const drm_plane_state* old_plane_state,
                        const drm_plane_state* new_plane_state) {
  (void)plane;
  // Both plane passes ask this question and need the same answer: a yes only in the add pass would
  // find the old Display Core plane still attached and trip the warning there.
  if (state->allow_modeset) return true;
  if (old_plane_state->crtc != new_plane_state->crtc) return true;
  // The CRTCs are equal at this point, so a null one means the plane was off and stays off.
  if (!new_plane_state->crtc) return false;
  const drm_crtc_state* new_crtc_state = drm_atomic_get_new_crtc_state(state, new_plane_state->crtc);
  if (!new_crtc_state) return true;
  if (new_crtc_state->color_mgmt_changed) return true;
  if (drm_atomic_crtc_needs_modeset(new_crtc_state)) return true;

  // Any change of a plane on the same CRTC can change the pipes' split and
  // blending, so every plane of that CRTC is rebuilt.
  const int planes = state->dev->mode_config.num_total_plane;
  for (int i = 0; i < planes; ++i) {
    drm_plane* other = state->planes[i].ptr;
    if (!other || other->type == DRM_PLANE_TYPE_CURSOR) continue;
    const drm_plane_state* old_other = state->planes[i].old_state;
    const drm_plane_state* new_other = state->planes[i].new_state;
    // Skips a plane that neither was on this CRTC nor will be. One that arrives or leaves gets
    // past this test, and the next comparison then forces the rebuild.
    if (old_other->crtc != new_plane_state->crtc && new_other->crtc != new_plane_state->crtc) continue;
    if (old_other->crtc != new_other->crtc) return true;
    // Sizes are compared but positions are not, so merely moving a plane, or panning inside its
    // framebuffer, does not ask for a rebuild here.
    if (old_other->src_w != new_other->src_w || old_other->src_h != new_other->src_h) return true;
    if (old_other->crtc_w != new_other->crtc_w || old_other->crtc_h != new_other->crtc_h) return true;
    if (old_other->rotation != new_other->rotation) return true;
    if (old_other->pixel_blend_mode != new_other->pixel_blend_mode) return true;
    if (old_other->alpha != new_other->alpha) return true;
    if (old_other->color_range != new_other->color_range) return true;
    if (old_other->color_encoding != new_other->color_encoding) return true;
    // A plane that lacks a framebuffer on either side has no format or tiling to compare.
    if (!old_other->fb || !new_other->fb) continue;
    if (old_other->fb->format != new_other->fb->format) return true;
    const zeduve_framebuffer* old_afb = to_zeduve_framebuffer(old_other->fb);
    const zeduve_framebuffer* new_afb = to_zeduve_framebuffer(new_other->fb);
    // A flip to another buffer with the same format, tiling flags and modifier gets past these
    // tests, so ordinary page flips need no rebuild.
    if (old_afb->tiling_flags != new_afb->tiling_flags) return true;
    if (old_afb->base.modifier != new_afb->base.modifier) return true;
  }
  return false;
}

// The checks of a cursor framebuffer: the cursor is shown whole, linear, at
// one of the pitches the cursor engine takes.
int check_cursor_fb(const zeduve_device* adev, const drm_crtc* crtc, const drm_plane_state* new_plane_state) {
  // The caller passes only states that have a framebuffer, so the pointer is used without a test.
  const drm_framebuffer* fb = new_plane_state->fb;
  const zeduve_crtc* acrtc = to_zeduve_crtc(const_cast<drm_crtc*>(crtc));
  if (static_cast<int>(fb->width) > acrtc->max_cursor_width || static_cast<int>(fb->height) > acrtc->max_cursor_height) {
    DRM_DEBUG_ATOMIC("Bad cursor FB size %dx%d\n", fb->width, fb->height);
    return -EINVAL;
  }
  // Source sizes are 16.16 fixed point: a 64-pixel-wide buffer must have src_w 64 << 16 = 4194304,
  // and anything smaller would be a crop.
  if (new_plane_state->src_w != fb->width << 16 || new_plane_state->src_h != fb->height << 16) {
    DRM_DEBUG_ATOMIC("Cropping not supported for cursor plane\n");
    return -EINVAL;
  }
  const u32 cpp = fb->format ? fb->format->char_per_block[0] : 0;
  // Pitch in pixels: 256 bytes at 4 bytes per pixel give 64. An unknown format yields 0, which
  // also avoids a division by zero and is refused below.
  const u32 pitch = cpp ? fb->pitches[0] / cpp : 0;
  // Since the width must equal the pitch, the switch below limits the width as well. A 128-pixel
  // buffer with 1024 bytes per line at 4 bytes per pixel has pitch 256 and is refused here.
  if (fb->width != pitch) {
    DRM_DEBUG_ATOMIC("Cursor FB width %d doesn't match pitch %d", fb->width, pitch);
    return -EINVAL;
  }
  switch (pitch) {
    case 64:
    case 128:
    case 256:
      break;
    default:
      DRM_DEBUG_ATOMIC("Bad cursor FB pitch %d px\n", pitch);
      return -EINVAL;
  }
  // A framebuffer with a modifier was checked against the plane's list (the
  // cursor takes only the linear one); otherwise its tiling flags decide.
  if (!(fb->flags & DRM_MODE_FB_MODIFIERS)) {
    const u64 tiling = to_zeduve_framebuffer(const_cast<drm_framebuffer*>(fb))->tiling_flags;
    bool linear;
    // The tiling flags are read differently by family. Before ZEDUVE_FAMILY_AI, linear means
    // neither of the two thin tiled array modes and a micro tile mode of 0; from it on, a swizzle
    // mode of 0 is enough.
    if (adev->family < ZEDUVE_FAMILY_AI) {
      const u32 array_mode = ZEDUVE_TILING_ARRAY_MODE(tiling);
      linear = array_mode != kArray1dTiledThin1 && array_mode != kArray2dTiledThin1 &&
               ZEDUVE_TILING_MICRO_TILE_MODE(tiling) == 0;
    } else {
      linear = ZEDUVE_TILING_SWIZZLE_MODE(tiling) == 0;
    }
    if (!linear) {
      DRM_DEBUG_ATOMIC("Cursor FB not linear");
      return -EINVAL;
    }
  }
  return 0;
}

// Fills a new Display Core plane from the DRM plane state.
int fill_plane_from_state(zeduve_device* adev, dc_plane_state* dc_plane, const drm_plane_state* plane_state,
                          dm_crtc_state* dm_crtc_state) {
  // Stops at the first error and may leave dc_plane half filled, so the caller has to release the
  // plane on any nonzero result instead of using it.
  dc_scaling_info scaling_info{};
  int ret = dm_fill_scaling_info(plane_state, &scaling_info);
  if (ret) return ret;
  dc_plane->src_rect = scaling_info.src_rect;
  dc_plane->dst_rect = scaling_info.dst_rect;
  dc_plane->clip_rect = scaling_info.clip_rect;
  dc_plane->scaling_quality = scaling_info.scaling_quality;

  // A plane state without a framebuffer is allowed; tiling flags of 0 and no TMZ surface are then
  // passed on.
  const zeduve_framebuffer* afb = plane_state->fb ? to_zeduve_framebuffer(plane_state->fb) : nullptr;
  // The surface cannot be compressed while a Daded device suspends.
  const bool force_disable_dcc = adev->asic_type == CHIP_DADED && adev->in_suspend;
  dc_plane_info plane_info{};
  // The address is written straight into the plane, while everything else comes back in plane_info
  // and is copied over only after the call has succeeded.
  ret = fill_dc_plane_info_and_addr(adev, plane_state, afb ? afb->tiling_flags : 0, &plane_info, &dc_plane->address,
                                    afb ? afb->tmz_surface : false, force_disable_dcc);
  if (ret) return ret;
  dc_plane->format = plane_info.format;
  dc_plane->color_space = plane_info.color_space;
  dc_plane->plane_size = plane_info.plane_size;
  dc_plane->rotation = plane_info.rotation;
  dc_plane->horizontal_mirror = plane_info.horizontal_mirror;
  dc_plane->stereo_format = plane_info.stereo_format;
  dc_plane->tiling_info = plane_info.tiling_info;
  dc_plane->visible = plane_info.visible;
  dc_plane->per_pixel_alpha = plane_info.per_pixel_alpha;
  dc_plane->global_alpha = plane_info.global_alpha;
  dc_plane->global_alpha_value = plane_info.global_alpha_value;
  dc_plane->dcc = plane_info.dcc;
  dc_plane->layer_index = plane_info.layer_index;
  dc_plane->flip_int_enabled = true;

  return dm_update_plane_color_mgmt(dm_crtc_state, dc_plane);
}

}  // namespace

bool dm_check_is_mst_port_connector(const zeduve_dm_connector* aconnector) {
  return aconnector && aconnector->port && aconnector->mst_port;
}

int dm_check_get_private_state(drm_atomic_state* state, dm_atomic_state** dm_state) {
  // A pointer that is already set is kept, so callers must start it at null. They ask just before
  // touching the context, which spares a check without stream or plane changes from duplicating
  // it.
  if (*dm_state) return 0;
  zeduve_device* adev = drm_to_adev(state->dev);
  drm_private_state* priv = drm_atomic_get_private_obj_state(state, &adev->dm.atomic_obj);
  // The error is passed up unchanged because it can be the lock back-off that the top-level caller
  // must see in order to retry.
  if (IS_ERR(priv)) return PTR_ERR(priv);
  *dm_state = container_of(priv, dm_atomic_state, base);
  return 0;
}

bool dm_scaling_state_differs(const dm_connector_state* dm_state, const dm_connector_state* old_dm_state) {
  // Switching underscan on or off matters only when both borders are nonzero: enabling it with a
  // horizontal border of 10 and a vertical border of 0 returns false.
  if (dm_state->underscan_enable && !old_dm_state->underscan_enable)
    return dm_state->underscan_hborder != 0 && dm_state->underscan_vborder != 0;
  if (!dm_state->underscan_enable && old_dm_state->underscan_enable)
    return old_dm_state->underscan_hborder != 0 && old_dm_state->underscan_vborder != 0;
  // The on/off setting is the same in both states here, so only the borders are compared, even
  // while underscan is off.
  return dm_state->underscan_hborder != old_dm_state->underscan_hborder ||
         dm_state->underscan_vborder != old_dm_state->underscan_vborder;
}

int dm_update_crtc_state(zeduve_display_manager* dm, drm_atomic_state* state, drm_crtc* crtc,
                         drm_crtc_state* old_crtc_state, drm_crtc_state* new_crtc_state, bool enable,
                         bool* lock_and_validation_needed) {
  zeduve_dm_connector* aconnector = connector_for_crtc(state, crtc);
  dc_stream_state* new_stream = nullptr;
  // The removal pass needs no stream, so only the enable pass builds one, and only for a CRTC that
  // needs a modeset. A CRTC that keeps its mode goes on with a null new_stream.
  if (aconnector && enable) {
    drm_connector_state* new_con_state = drm_atomic_get_connector_state(state, &aconnector->base);
    // Reading the connector state can fail on its lock, and the error goes up as it is so that the
    // transaction can be retried.
    if (IS_ERR(new_con_state)) return PTR_ERR(new_con_state);
    if (drm_atomic_crtc_needs_modeset(new_crtc_state)) {
      // A mode the sink cannot carry is refused as such (-EINVAL); only a
      // stream that could not be built is a shortage of memory.
      int err = -ENOMEM;
      new_stream = create_validate_stream_for_sink(aconnector, &new_crtc_state->mode,
                                                   to_dm_connector_state(new_con_state),
                                                   to_dm_crtc_state(old_crtc_state)->stream, &err);
      if (!new_stream) {
        DRM_DEBUG_DRIVER("%s: Failed to create new stream for crtc %d\n", "dm_update_crtc_state", crtc->base.id);
        return err;
      }
    }
  }
  // From here on the creation reference belongs to the callee, which drops it on success and on
  // failure alike, so it must not be released again here.
  return dm_update_crtc_state_with_stream(dm, state, crtc, old_crtc_state, new_crtc_state, enable,
                                          lock_and_validation_needed, aconnector, new_stream);
}

int dm_update_crtc_state_with_stream(zeduve_display_manager* dm, drm_atomic_state* state, drm_crtc* crtc,
                                     drm_crtc_state* old_crtc_state, drm_crtc_state* new_crtc_state, bool enable,
                                     bool* lock_and_validation_needed, zeduve_dm_connector* aconnector,
                                     dc_stream_state* new_stream) {
  dm_crtc_state* dm_old_crtc_state = to_dm_crtc_state(old_crtc_state);
  dm_crtc_state* dm_new_crtc_state = to_dm_crtc_state(new_crtc_state);
  dm_atomic_state* dm_state = nullptr;
  drm_connector_state* new_con_state = nullptr;
  drm_connector_state* old_con_state = nullptr;
  int ret = 0;

  if (aconnector && enable) {
    // These lookups return only states already in the transaction. Both are needed further down,
    // where the old and new scaling settings are compared.
    new_con_state = drm_atomic_get_new_connector_state(state, &aconnector->base);
    old_con_state = drm_atomic_get_old_connector_state(state, &aconnector->base);
    if (!new_con_state || !old_con_state) {
      ret = -EINVAL;
      goto fail;
    }
  }

  if (new_stream) {
    // A new stream exists only in the enable pass and with a connector, so new_con_state has
    // passed the null test above.
    const dm_connector_state* dm_new_con_state = to_dm_connector_state(new_con_state);
    new_stream->triggered_crtc_reset.enabled = dm->force_timing_sync;
    dm_new_crtc_state->abm_level = dm_new_con_state->abm_level;
    ret = fill_hdr_info_packet(new_con_state, &new_stream->hdr_static_metadata);
    if (ret) goto fail;
    // The same mode re-applied: the stream on the CRTC stays.
    if (dm_new_crtc_state->stream && dc_is_stream_unchanged(dm_old_crtc_state->stream, new_stream) &&
        dc_is_stream_scaling_unchanged(dm_old_crtc_state->stream, new_stream)) {
      // Lets the modeset test below come out false, unless the active state or the connectors
      // changed as well; the new stream is then dropped and the old one stays. This needs a stream
      // still attached to the new state: once the disable pass has taken it out of the context,
      // nothing is left to keep.
      new_crtc_state->mode_changed = false;
      DRM_DEBUG_DRIVER("Mode change not required, setting mode_changed to %d", new_crtc_state->mode_changed);
    }
  }

  // Jumps instead of returning, because the new stream still has to be released and the settings
  // that need no modeset still have to be settled.
  if (!drm_atomic_crtc_needs_modeset(new_crtc_state)) goto skip_modeset;

  DRM_DEBUG_ATOMIC(
      "zeduve_crtc id:%d crtc_state_flags: enable:%d, active:%d, planes_changed:%d, mode_changed:%d,active_changed:%d,connectors_changed:%d\n",
      crtc->index, new_crtc_state->enable, new_crtc_state->active, new_crtc_state->planes_changed,
      new_crtc_state->mode_changed, new_crtc_state->active_changed, new_crtc_state->connectors_changed);

  if (!enable) {
    // A CRTC that had no stream put nothing into the context, so there is nothing to take out.
    if (!dm_old_crtc_state->stream) goto skip_modeset;
    ret = dm_check_get_private_state(state, &dm_state);
    if (ret) goto fail;
    DRM_DEBUG_DRIVER("Disabling DRM crtc: %d\n", crtc->base.id);
    // Keyed by the old state's stream, which is the one the context holds. On failure the new
    // state keeps its pointer and its reference.
    if (dc_remove_stream_from_ctx(dm->dc, dm_state->context, dm_old_crtc_state->stream) != DC_OK) {
      ret = -EINVAL;
      goto fail;
    }
    // The new state's reference (a copy of the old state's) goes with the stream.
    if (dm_new_crtc_state->stream) dc_stream_release(dm_new_crtc_state->stream);
    dm_new_crtc_state->stream = nullptr;
    // The variable refresh results belonged to the stream just removed and must not outlive it;
    // the enable pass works out support again for a new stream.
    dm_new_crtc_state->vrr_supported = false;
    memset(&dm_new_crtc_state->vrr_infopacket, 0, sizeof(dm_new_crtc_state->vrr_infopacket));
    *lock_and_validation_needed = true;
  } else {
    if (!aconnector) goto skip_modeset;
    // A port of an MST topology whose sink has gone keeps the CRTC dark.
    if (!aconnector->dc_sink && dm_check_is_mst_port_connector(aconnector)) goto skip_modeset;
    // A CRTC that is enabled but not active gets no stream in the context; the one built for it is
    // released at skip_modeset.
    if (!new_crtc_state->active || !new_stream) goto skip_modeset;
    // The disable pass should have emptied this slot. If it did not, the leftover reference is
    // dropped before the pointer is overwritten, as it would leak otherwise.
    if (WARN_ON(dm_new_crtc_state->stream)) {
      dc_stream_release(dm_new_crtc_state->stream);
      dm_new_crtc_state->stream = nullptr;
    }
    ret = dm_check_get_private_state(state, &dm_state);
    if (ret) goto fail;
    dm_new_crtc_state->stream = new_stream;
    // This reference belongs to the new CRTC state, while the creation reference is dropped at
    // skip_modeset or fail. If adding to the context fails, the state therefore still holds a
    // valid stream.
    dc_stream_retain(new_stream);
    DRM_DEBUG_ATOMIC("Enabling DRM crtc: %d\n", crtc->base.id);
    if (dc_add_stream_to_ctx(dm->dc, dm_state->context, new_stream) != DC_OK) {
      ret = -EINVAL;
      goto fail;
    }
    *lock_and_validation_needed = true;
  }

skip_modeset:
  // Reached with and without a modeset. If the stream was adopted above, the CRTC state's own
  // reference keeps it alive; if not, this drops the creation reference.
  if (new_stream) dc_stream_release(new_stream);
  // Cleared because a colour error further down jumps to fail, which would otherwise release the
  // same reference a second time.
  new_stream = nullptr;

  // The disable pass ends here. Going on with enable and aconnector set also guarantees that both
  // connector states were looked up above.
  if (!(enable && aconnector && new_crtc_state->active)) return 0;
  // A dark MST port has no stream to settle.
  if (!dm_new_crtc_state->stream) return 0;

  {
    const dm_connector_state* dm_new_con_state = to_dm_connector_state(new_con_state);
    const dm_connector_state* dm_old_con_state = to_dm_connector_state(old_con_state);
    if (dm_new_con_state->scaling != dm_old_con_state->scaling ||
        dm_scaling_state_differs(dm_new_con_state, dm_old_con_state) ||
        drm_atomic_crtc_needs_modeset(new_crtc_state)) {
      const dm_timing_scaling scaling = scaling_of(dm_new_con_state);
      // The stream can be the one that stayed on the CRTC, so a change of scaling or underscan is
      // applied to it in place, without a modeset.
      dm_update_stream_scaling(&new_crtc_state->mode, &scaling, dm_new_crtc_state->stream);
    }
    // Assigned again because the earlier assignment runs only when a stream was built; this one
    // also catches a level changed without a modeset.
    dm_new_crtc_state->abm_level = dm_new_con_state->abm_level;
    if (new_crtc_state->color_mgmt_changed || drm_atomic_crtc_needs_modeset(new_crtc_state)) {
      ret = dm_update_crtc_color_mgmt(dm_new_crtc_state);
      if (ret) goto fail;
    }
    // Runs on each enable pass over an active CRTC with a stream, so toggling vrr_enabled alone
    // takes effect without a modeset.
    update_zuvedaza_config(aconnector, dm_new_con_state, new_crtc_state, dm_new_crtc_state);
  }
  return 0;

fail:
  if (new_stream) dc_stream_release(new_stream);
  return ret;
}

int dm_update_plane_state(dc* dc, drm_atomic_state* state, drm_plane* plane, drm_plane_state* old_plane_state,
                          drm_plane_state* new_plane_state, bool enable, bool* lock_and_validation_needed) {
  zeduve_device* adev = drm_to_adev(plane->dev);
  drm_crtc* old_plane_crtc = old_plane_state->crtc;
  drm_crtc* new_plane_crtc = new_plane_state->crtc;
  dm_plane_state* dm_new_plane_state = to_dm_plane_state(new_plane_state);
  dm_plane_state* dm_old_plane_state = to_dm_plane_state(old_plane_state);
  dm_atomic_state* dm_state = nullptr;

  if (plane->type == DRM_PLANE_TYPE_CURSOR) {
    // The cursor has no Display Core plane, so the removal pass has nothing to do for it, and a
    // cursor that is off needs no checks.
    if (!enable || !new_plane_crtc || plane_disabling(plane->state, new_plane_state)) return 0;
    // Only the offset is tested here; check_cursor_fb refuses a source size smaller than the
    // framebuffer.
    if (new_plane_state->src_x != 0 || new_plane_state->src_y != 0) {
      DRM_DEBUG_ATOMIC("Cropping not supported for cursor plane\n");
      return -EINVAL;
    }
    if (new_plane_state->fb) return check_cursor_fb(adev, new_plane_crtc, new_plane_state);
    return 0;
  }

  const bool needs_reset = should_reset_plane(state, plane, old_plane_state, new_plane_state);

  if (!enable) {
    // Removal goes by the old CRTC and adding by the new one, so a plane that moves leaves the
    // first CRTC's stream in this pass and joins the second's in the next.
    if (!needs_reset || !old_plane_crtc) return 0;
    const drm_crtc_state* old_crtc_state = drm_atomic_get_old_crtc_state(state, old_plane_crtc);
    if (!old_crtc_state) return 0;
    const dm_crtc_state* dm_old_crtc_state = to_dm_crtc_state(const_cast<drm_crtc_state*>(old_crtc_state));
    // Planes enter the context only under a stream, so without an old stream this plane was never
    // in it.
    if (!dm_old_crtc_state->stream) return 0;
    DRM_DEBUG_ATOMIC("Disabling DRM plane: %d on DRM crtc %d\n", plane->base.id, old_plane_crtc->base.id);
    const int ret = dm_check_get_private_state(state, &dm_state);
    if (ret) return ret;
    // The old stream and the old Display Core plane identify the entry; the new CRTC state may
    // already have lost or replaced its stream.
    if (!dc_remove_plane_from_context(dc, dm_old_crtc_state->stream, dm_old_plane_state->dc_state,
                                      dm_state->context))
      return -EINVAL;
    // The new state's reference (a copy of the old state's) goes with the plane.
    if (dm_new_plane_state->dc_state) dc_plane_state_release(dm_new_plane_state->dc_state);
    // An empty slot is what the add pass expects; a pointer left here would set off its warning.
    dm_new_plane_state->dc_state = nullptr;
    *lock_and_validation_needed = true;
    return 0;
  }

  if (plane_disabling(old_plane_state, new_plane_state) || !new_plane_crtc) return 0;
  drm_crtc_state* new_crtc_state = drm_atomic_get_new_crtc_state(state, new_plane_crtc);
  if (!new_crtc_state) return 0;
  dm_crtc_state* dm_new_crtc_state = to_dm_crtc_state(new_crtc_state);
  // A plane on a CRTC without a stream, such as an inactive one, is left out of the context and
  // reported as success, not refused.
  if (!dm_new_crtc_state->stream || !needs_reset) return 0;

  // Tested before anything is allocated, so a refusal leaves nothing to undo.
  int ret = dm_plane_check_viewport_and_scaling(new_plane_state, new_crtc_state);
  if (ret) return ret;

  // Guards against a Display Core plane that the removal pass did not take: its reference is
  // dropped so that overwriting the pointer does not leak it.
  if (WARN_ON(dm_new_plane_state->dc_state)) {
    dc_plane_state_release(dm_new_plane_state->dc_state);
    dm_new_plane_state->dc_state = nullptr;
  }
  // The creation reference is held by this function until the plane is in the context, so each
  // failure from here on has to release it.
  dc_plane_state* dc_new_plane_state = dc_create_plane_state(dc);
  if (!dc_new_plane_state) return -ENOMEM;
  DRM_DEBUG_ATOMIC("Enabling DRM plane: %d on DRM crtc %d\n", plane->base.id, new_plane_crtc->base.id);

  ret = fill_plane_from_state(adev, dc_new_plane_state, new_plane_state, dm_new_crtc_state);
  // The private state is fetched only for a plane that was filled in successfully; both errors
  // then share the one release below.
  if (!ret) ret = dm_check_get_private_state(state, &dm_state);
  if (ret) {
    dc_plane_state_release(dc_new_plane_state);
    return ret;
  }
  if (!dc_add_plane_to_context(dc, dm_new_crtc_state->stream, dc_new_plane_state, dm_state->context)) {
    dc_plane_state_release(dc_new_plane_state);
    return -EINVAL;
  }
  // The creation reference passes to the plane state; the context holds its own.
  dm_new_plane_state->dc_state = dc_new_plane_state;
  // A newly created plane has no earlier programming that a partial update could build on.
  dc_new_plane_state->update_flags.bits.full_update = 1;
  *lock_and_validation_needed = true;
  return 0;
}

}  // namespace orv
