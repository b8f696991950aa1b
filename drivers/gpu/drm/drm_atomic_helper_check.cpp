// The default atomic check: what counts as a mode change, routing each
// connector to an encoder on its CRTC, pulling the connectors and planes of a
// CRTC that changes its mode into the state, mode validity and fix-up, and
// the plane check that clips and scales a plane against its CRTC.
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_damage_helper.h"
#include "include/drm/drm_self_refresh_helper.h"
#include "include/drm/drm_blend.h"
#include "include/drm/drm_bridge.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"

namespace orv {

// Fallback for connectors whose helper offers no choice hook. possible_encoders has one bit per
// encoder index, so 0x4 selects the encoder with index 2. Several bits set give a warning and the
// first match in list order; an empty mask gives nullptr, which callers must handle.
drm_encoder* drm_crtc_helper_single_encoder(drm_connector* connector) {
  WARN_ON(__builtin_popcount(connector->possible_encoders) > 1);
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, connector->dev) {
    if (connector->possible_encoders & drm_encoder_mask(encoder)) return encoder;
  }
  return nullptr;
}

// A missing helper table or hook counts as acceptance, so a driver implements the hook just to
// refuse modes.
drm_mode_status drm_probe_helper_crtc_mode_valid(drm_crtc* crtc, const drm_display_mode* mode) {
  const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
  if (!funcs || !funcs->mode_valid) return MODE_OK;
  return funcs->mode_valid(crtc, mode);
}

drm_mode_status drm_probe_helper_encoder_mode_valid(drm_encoder* encoder, const drm_display_mode* mode) {
  const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
  if (!funcs || !funcs->mode_valid) return MODE_OK;
  return funcs->mode_valid(encoder, mode);
}

// The encoder a connector would use: its helper's atomic choice, its plain
// choice, or the first possible encoder.
static drm_encoder* pick_encoder(drm_connector* connector, drm_atomic_state* state) {
  // The order matters: atomic_best_encoder gets the whole state and can weigh the new
  // configuration, so it wins over best_encoder, which sees the connector alone. The result may be
  // null.
  const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(connector);
  if (funcs && funcs->atomic_best_encoder) return funcs->atomic_best_encoder(connector, state);
  if (funcs && funcs->best_encoder) return funcs->best_encoder(connector);
  return drm_crtc_helper_single_encoder(connector);
}

// Works in two passes. The first collects the encoders wanted by connectors in the state and
// refuses two connectors that want the same one. The second looks for connectors outside the state
// that currently hold one of those encoders, and either fails or switches them off, as
// disable_conflicting says. No connector_state is rerouted here; that is left to
// update_connector_routing().
int drm_atomic_helper_handle_conflicting_encoders(drm_atomic_state* state, bool disable_conflicting) {
  u32 encoder_mask = 0;
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    const drm_connector_state* new_state = state->connectors[i].new_state;
    // A connector being switched off wants no encoder, so its old one is free for another
    // connector in the same state.
    if (!new_state->crtc) continue;
    drm_encoder* encoder = pick_encoder(connector, state);
    if (!encoder) continue;
    if (encoder_mask & drm_encoder_mask(encoder)) {
      DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] on [CONNECTOR:%d:%s] already assigned\n", encoder->base.id, encoder->name,
                       connector->base.id, connector->name);
      return -EINVAL;
    }
    encoder_mask |= drm_encoder_mask(encoder);
  }
  // With no encoder requested there can be no conflict, and the walk over the device's connectors
  // is skipped.
  if (!encoder_mask) return 0;

  int ret = 0;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(state->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    // Connectors in the state were handled by the first pass. The ones left keep their current
    // configuration, which is why connector->state is read below.
    if (drm_atomic_get_new_connector_state(state, connector)) continue;
    drm_encoder* encoder = connector->state->best_encoder;
    if (!encoder || !(encoder_mask & drm_encoder_mask(encoder))) continue;
    drm_crtc* crtc = connector->state->crtc;
    if (!disable_conflicting) {
      DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] in use on [CRTC:%d:%s] by [CONNECTOR:%d:%s]\n", encoder->base.id,
                       encoder->name, crtc ? crtc->base.id : 0, crtc ? crtc->name : "", connector->base.id,
                       connector->name);
      ret = -EINVAL;
      // Leaves by break, not return, because the list iterator must be ended on each way out of
      // the loop.
      break;
    }
    // Pulls the bystander into the state so that its shutdown is part of the same commit. This can
    // fail, for instance on lock contention, and the error is handed back unchanged so the caller
    // can act on it.
    drm_connector_state* conn_state = drm_atomic_get_connector_state(state, connector);
    if (IS_ERR(conn_state)) {
      ret = PTR_ERR(conn_state);
      break;
    }
    DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] in use on [CRTC:%d:%s], disabling [CONNECTOR:%d:%s]\n", encoder->base.id,
                     encoder->name, crtc ? crtc->base.id : 0, crtc ? crtc->name : "", connector->base.id,
                     connector->name);
    // Saved before unlinking, because linking to nullptr clears conn_state->crtc.
    drm_crtc* old_crtc = conn_state->crtc;
    ret = drm_atomic_link_connector_to_crtc(conn_state, nullptr);
    if (ret) break;
    if (old_crtc) {
      drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, old_crtc);
      // The CRTC just lost its last connector. Its mode and active flag are cleared too, since
      // drm_atomic_helper_check_modeset() rejects an enabled CRTC with an empty connector_mask. A
      // CRTC that still drives another connector is left running.
      if (crtc_state && !crtc_state->connector_mask) {
        ret = drm_atomic_set_crtc_mode_blob(crtc_state, nullptr);
        if (ret < 0) break;
        crtc_state->active = false;
      }
    }
  }
  drm_connector_list_iter_end(&iter);
  return ret;
}

// Moves a connector to an encoder, or to none when encoder is null, and keeps encoder_mask of the
// affected CRTC states in step. Changing best_encoder directly would leave a stale bit behind, and
// the clone check in drm_atomic_helper_check_modeset() reads that mask.
void drm_atomic_helper_set_best_encoder(drm_atomic_state* state, drm_connector_state* conn_state,
                                        drm_encoder* encoder) {
  if (conn_state->best_encoder) {
    // The old encoder's bit sits in the mask of the CRTC the connector is currently on, so it is
    // looked up through connector->state and not through conn_state->crtc, which may already name
    // the new CRTC.
    drm_crtc* crtc = conn_state->connector->state->crtc;
    drm_crtc_state* crtc_state = crtc ? drm_atomic_get_new_crtc_state(state, crtc) : nullptr;
    // A connector that keeps its encoder may lose its CRTC in this state.
    WARN_ON(!crtc_state && encoder != conn_state->best_encoder);
    if (crtc_state) crtc_state->encoder_mask &= ~drm_encoder_mask(conn_state->best_encoder);
  }
  if (encoder) {
    // The new bit goes to the CRTC of the new state. When CRTC and encoder are both unchanged, the
    // bit is cleared above and set again here, leaving the mask as it was.
    drm_crtc_state* crtc_state =
        conn_state->crtc ? drm_atomic_get_new_crtc_state(state, conn_state->crtc) : nullptr;
    WARN_ON(!crtc_state);
    if (crtc_state) crtc_state->encoder_mask |= drm_encoder_mask(encoder);
  }
  conn_state->best_encoder = encoder;
}

// Does nothing for a null CRTC or one without a new state, so callers can pass the old or new CRTC
// of a connector unchecked.
static void set_connectors_changed(drm_atomic_state* state, drm_crtc* crtc) {
  if (!crtc) return;
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
  if (crtc_state) crtc_state->connectors_changed = true;
}

// Takes the encoder away from the first other connector of the state that
// has it as its new best encoder.
static void steal_encoder(drm_atomic_state* state, drm_encoder* encoder) {
  // One match is enough, as an encoder serves one connector. The holder is normally a connector
  // not yet routed: drm_atomic_helper_handle_conflicting_encoders() has already refused two
  // connectors picking the same encoder. Its own turn in the routing loop then gives it a new one.
  // If connectors A and B swap encoders 0 and 1, A steals 1 from B, and B later finds 0 already
  // released.
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* new_state = state->connectors[i].new_state;
    if (new_state->best_encoder != encoder) continue;
    drm_crtc* old_crtc = state->connectors[i].old_state->crtc;
    DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] in use on [CRTC:%d:%s], stealing it\n", encoder->base.id, encoder->name,
                     old_crtc ? old_crtc->base.id : 0, old_crtc ? old_crtc->name : "");
    drm_atomic_helper_set_best_encoder(state, new_state, nullptr);
    // The CRTC that loses the encoder needs a modeset as well, even if its mode stays the same.
    set_connectors_changed(state, old_crtc);
    return;
  }
}

// Settles best_encoder for one connector and flags the CRTCs it touches. Expects the encoder
// conflict check to have passed. Returns 0 or -EINVAL; on failure, changes already made to the
// state remain, so the state is to be dropped and not committed.
static int update_connector_routing(drm_atomic_state* state, drm_connector* connector,
                                    drm_connector_state* old_state, drm_connector_state* new_state,
                                    bool added_by_user) {
  DRM_DEBUG_ATOMIC("Updating routing for [CONNECTOR:%d:%s]\n", connector->base.id, connector->name);
  if (old_state->crtc != new_state->crtc) {
    // Both sides are marked: the old CRTC loses an output and the new one gains it. Either may be
    // null when the connector is being switched on or off.
    set_connectors_changed(state, old_state->crtc);
    set_connectors_changed(state, new_state->crtc);
  }
  if (!new_state->crtc) {
    DRM_DEBUG_ATOMIC("Disabling [CONNECTOR:%d:%s]\n", connector->base.id, connector->name);
    // Dropping the encoder also clears its bit from the old CRTC's encoder_mask.
    drm_atomic_helper_set_best_encoder(state, new_state, nullptr);
    return 0;
  }
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, new_state->crtc);
  // A resumed state or a connector a driver pulled in may light an
  // unregistered connector; a caller may not.
  if (!state->duplicated && added_by_user && connector->registration_state == DRM_CONNECTOR_UNREGISTERED &&
      crtc_state && crtc_state->active) {
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] is not registered\n", connector->base.id, connector->name);
    return -EINVAL;
  }
  drm_encoder* encoder = pick_encoder(connector, state);
  if (!encoder) {
    DRM_DEBUG_ATOMIC("No suitable encoder found for [CONNECTOR:%d:%s]\n", connector->base.id, connector->name);
    return -EINVAL;
  }
  drm_crtc* crtc = new_state->crtc;
  // possible_crtcs holds one bit per CRTC index: a mask of 0x3 allows CRTCs 0 and 1, so CRTC 2
  // (bit 0x4) is refused.
  if (!(encoder->possible_crtcs & drm_crtc_mask(crtc))) {
    DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] incompatible with [CRTC:%d:%s]\n", encoder->base.id, encoder->name,
                     crtc->base.id, crtc->name);
    return -EINVAL;
  }
  if (encoder == new_state->best_encoder) {
    // The call is needed although the encoder is the same: if the connector moved to another CRTC,
    // the encoder's bit has to move from the old mask to the new one. The CRTC change itself was
    // flagged above.
    drm_atomic_helper_set_best_encoder(state, new_state, encoder);
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] keeps [ENCODER:%d:%s], now on [CRTC:%d:%s]\n", connector->base.id,
                     connector->name, encoder->base.id, encoder->name, crtc->base.id, crtc->name);
    return 0;
  }
  // Stealing comes before assigning. Done the other way round, the search could find this
  // connector as the holder and take the encoder away again.
  steal_encoder(state, encoder);
  drm_atomic_helper_set_best_encoder(state, new_state, encoder);
  if (crtc_state) crtc_state->connectors_changed = true;
  DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] using [ENCODER:%d:%s] on [CRTC:%d:%s]\n", connector->base.id,
                   connector->name, encoder->base.id, encoder->name, crtc->base.id, crtc->name);
  return 0;
}

// Asks encoder, bridge chain and CRTC in turn whether they can take the requested mode. It tests
// the mode as requested, before mode_fixup() adjusts anything, and needs best_encoder to be
// settled by routing.
static int mode_valid(drm_atomic_state* state) {
  for (int i = 0; i < state->num_connector; i++) {
    if (!state->connectors[i].ptr) continue;
    const drm_connector_state* conn_state = state->connectors[i].new_state;
    drm_crtc* crtc = conn_state->crtc;
    drm_encoder* encoder = conn_state->best_encoder;
    if (!crtc || !encoder) continue;
    const drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
    // A CRTC that just toggles active keeps a mode that was checked earlier, so it is skipped.
    if (!crtc_state || (!crtc_state->mode_changed && !crtc_state->connectors_changed)) continue;
    const drm_display_mode* mode = &crtc_state->mode;
    if (drm_probe_helper_encoder_mode_valid(encoder, mode) != MODE_OK) {
      DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] mode_valid() failed\n", encoder->base.id, encoder->name);
      return -EINVAL;
    }
    if (drm_bridge_chain_mode_valid(drm_bridge_chain_get_first_bridge(encoder), &conn_state->connector->display_info,
                                    mode) != MODE_OK) {
      DRM_DEBUG_ATOMIC("[BRIDGE] mode_valid() failed\n");
      return -EINVAL;
    }
    if (drm_probe_helper_crtc_mode_valid(crtc, mode) != MODE_OK) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] mode_valid() failed\n", crtc->base.id, crtc->name);
      return -EINVAL;
    }
  }
  return 0;
}

// Derives adjusted_mode from the requested mode in a fixed order: bridges and encoder for each
// connector, then the CRTC. Each step can see what the previous ones changed, and the first
// failure ends the check.
static int mode_fixup(drm_atomic_state* state) {
  const int num_crtc = state->dev->mode_config.num_crtc;
  for (int i = 0; i < num_crtc; i++) {
    if (!state->crtcs[i].ptr) continue;
    drm_crtc_state* s = state->crtcs[i].new_state;
    // Restarts from the requested mode, so adjustments from an earlier commit or an earlier run of
    // the check do not pile up. This has to finish for all CRTCs before the hooks below edit
    // adjusted_mode.
    if (s->mode_changed || s->connectors_changed) drm_mode_copy(&s->adjusted_mode, &s->mode);
  }
  for (int i = 0; i < state->num_connector; i++) {
    if (!state->connectors[i].ptr) continue;
    drm_connector_state* conn_state = state->connectors[i].new_state;
    // An encoder and a CRTC come together or not at all; routing is what establishes this.
    WARN_ON(!!conn_state->best_encoder != !!conn_state->crtc);
    if (!conn_state->crtc || !conn_state->best_encoder) continue;
    drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, conn_state->crtc);
    if (!crtc_state) continue;
    drm_encoder* encoder = conn_state->best_encoder;
    // Unlike the CRTC loops around it, this one does not test the change flags, so bridge and
    // encoder checks also run for a connector whose CRTC keeps its mode.
    const int ret = drm_bridge_chain_atomic_check(drm_bridge_chain_get_first_bridge(encoder), crtc_state, conn_state);
    if (ret) {
      DRM_DEBUG_ATOMIC("Bridge atomic check failed\n");
      return ret;
    }
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (!funcs) continue;
    // atomic_check replaces mode_fixup when both exist. Their results differ: atomic_check returns
    // 0 or an error code, whereas mode_fixup returns false to refuse.
    if (funcs->atomic_check) {
      const int ret = funcs->atomic_check(encoder, crtc_state, conn_state);
      if (ret) {
        DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] check failed\n", encoder->base.id, encoder->name);
        return ret;
      }
    } else if (funcs->mode_fixup) {
      if (!funcs->mode_fixup(encoder, &crtc_state->mode, &crtc_state->adjusted_mode)) {
        DRM_DEBUG_ATOMIC("[ENCODER:%d:%s] fixup failed\n", encoder->base.id, encoder->name);
        return -EINVAL;
      }
    }
  }
  for (int i = 0; i < num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_crtc_state* s = state->crtcs[i].new_state;
    // A CRTC being disabled has no mode to adjust.
    if (!s->enable || (!s->mode_changed && !s->connectors_changed)) continue;
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
    if (!funcs || !funcs->mode_fixup) continue;
    if (!funcs->mode_fixup(crtc, &s->mode, &s->adjusted_mode)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] fixup failed\n", crtc->base.id, crtc->name);
      return -EINVAL;
    }
  }
  return 0;
}

// Runs in stages that build on each other: flag what changed, route connectors, pull in whatever a
// modeset touches, then validate and adjust the modes. The change flags are raised here but not
// cleared, so flags set beforehand by a driver stay in force.
int drm_atomic_helper_check_modeset(drm_device* dev, drm_atomic_state* state) {
  drm_mode_config* config = &dev->mode_config;
  // Connector entries present now were added by the caller; the mask is
  // 64 bits wide, the most connectors a device registers.
  u64 user_connectors = 0;
  // Recorded before any driver hook runs, as hooks may add connectors. Those must not count as the
  // caller's when update_connector_routing() tests for unregistered connectors.
  for (int i = 0; i < state->num_connector && i < 64; i++)
    if (state->connectors[i].ptr) user_connectors |= 1ull << i;

  for (int i = 0; i < config->num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    const drm_crtc_state* old_state = state->crtcs[i].old_state;
    drm_crtc_state* new_state = state->crtcs[i].new_state;
    WARN_ON(!drm_modeset_is_locked(&crtc->mutex));
    if (!drm_mode_equal(&old_state->mode, &new_state->mode)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] mode changed\n", crtc->base.id, crtc->name);
      new_state->mode_changed = true;
    }
    // Compared separately because the mode can be equal while enable differs. Both flags are
    // raised so that mode_valid(), mode_fixup() and the modeset stage below treat it as a full
    // change.
    if (old_state->enable != new_state->enable) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] enable changed\n", crtc->base.id, crtc->name);
      new_state->mode_changed = true;
      new_state->connectors_changed = true;
    }
    // active_changed alone still makes drm_atomic_crtc_needs_modeset() true, so connectors and
    // planes are pulled in, but mode_valid() and the resetting of adjusted_mode are skipped.
    if (old_state->active != new_state->active) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] active changed\n", crtc->base.id, crtc->name);
      new_state->active_changed = true;
    }
    // Enabled and having connectors must agree. Enable set with connector_mask 0 fails, and so
    // does enable clear with connector_mask 0x2.
    if (new_state->enable != (new_state->connector_mask != 0)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] enabled/connectors mismatch\n", crtc->base.id, crtc->name);
      return -EINVAL;
    }
    new_state->no_vblank = !drm_dev_has_vblank(dev);
  }

  // Passing false makes a conflict with a connector outside the state an error, so no output is
  // switched off behind the caller's back.
  int ret = drm_atomic_helper_handle_conflicting_encoders(state, false);
  if (ret) return ret;

  u64 checked = 0;
  // num_connector is read again on each turn, so a connector that a hook adds at a higher index is
  // still routed in this pass.
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* old_state = state->connectors[i].old_state;
    drm_connector_state* new_state = state->connectors[i].new_state;
    WARN_ON(!drm_modeset_is_locked(&config->connection_mutex));
    const bool by_user = i < 64 && (user_connectors & (1ull << i));
    ret = update_connector_routing(state, connector, old_state, new_state, by_user);
    if (ret) return ret;
    // These properties can change while CRTC, encoder and mode stay the same, for example when
    // link_status is reset after failed link training. Without the flag no modeset would follow
    // and the new value would have no effect on the link.
    if (old_state->crtc && (old_state->link_status != new_state->link_status ||
                            old_state->max_requested_bpc != new_state->max_requested_bpc))
      set_connectors_changed(state, old_state->crtc);
    const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(connector);
    if (funcs && funcs->atomic_check) {
      ret = funcs->atomic_check(connector, state);
      if (ret) return ret;
    }
    // Remembers whose atomic_check has run, so that the later pass can serve connectors that
    // joined afterwards.
    if (i < 64) checked |= 1ull << i;
  }

  for (int i = 0; i < config->num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_crtc_state* new_state = state->crtcs[i].new_state;
    // Tested after routing, since routing and the connector hooks can raise connectors_changed on
    // CRTCs that had no change of their own.
    if (!drm_atomic_crtc_needs_modeset(new_state)) continue;
    DRM_DEBUG_ATOMIC("[CRTC:%d:%s] needs all connectors, enable: %c, active: %c\n", crtc->base.id, crtc->name,
                     new_state->enable ? 'y' : 'n', new_state->active ? 'y' : 'n');
    // A modeset takes the whole pipe down and up again, so the connectors and planes on it must be
    // in the state even if the caller never mentioned them.
    ret = drm_atomic_add_affected_connectors(state, crtc);
    if (ret) return ret;
    ret = drm_atomic_add_affected_planes(state, crtc);
    if (ret) return ret;
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) {
      if (!(new_state->encoder_mask & drm_encoder_mask(encoder))) continue;
      if (!encoder->possible_clones) {
        DRM_DEBUG("enc%d possible_clones is 0\n", encoder->base.id);
        continue;
      }
      // Each encoder on the CRTC must allow all the others, and itself. With encoders 0 and 2 in
      // use the mask is 0x5: possible_clones 0x5 passes, while 0x1 gives 0x5 & 0x1 = 0x1, which
      // differs from 0x5, and fails. An encoder with possible_clones 0 was skipped above.
      if ((new_state->encoder_mask & encoder->possible_clones) != new_state->encoder_mask) {
        DRM_DEBUG("crtc%d failed valid clone check for mask 0x%x\n", crtc->base.id, new_state->encoder_mask);
        return -EINVAL;
      }
    }
  }

  // Catches connectors that entered the state after or behind the routing loop, such as those
  // added for a modeset. They get their driver check but no new routing.
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector || (i < 64 && (checked & (1ull << i)))) continue;
    const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(connector);
    if (funcs && funcs->atomic_check) {
      ret = funcs->atomic_check(connector, state);
      if (ret) return ret;
    }
  }

  for (int i = 0; i < state->num_connector; i++) {
    if (!state->connectors[i].ptr) continue;
    // Both chains are needed: the old encoder's bridges have to be switched off and the new
    // encoder's switched on. They must be in the state before mode_fixup() runs the bridge chain
    // checks.
    ret = drm_atomic_add_encoder_bridges(state, state->connectors[i].old_state->best_encoder);
    if (ret) return ret;
    ret = drm_atomic_add_encoder_bridges(state, state->connectors[i].new_state->best_encoder);
    if (ret) return ret;
  }

  ret = mode_valid(state);
  if (ret) return ret;
  return mode_fixup(state);
}

// Runs the driver checks for planes first and CRTCs second, so that a CRTC hook can add up what
// its planes decided, such as bandwidth. Relies on the CRTC states having been settled by
// drm_atomic_helper_check_modeset().
int drm_atomic_helper_check_planes(drm_device* dev, drm_atomic_state* state) {
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    const drm_plane_state* old_state = state->planes[i].old_state;
    drm_plane_state* new_state = state->planes[i].new_state;
    WARN_ON(!drm_modeset_is_locked(&plane->mutex));
    // A plane that moves from one CRTC to another changes both. When old and new are the same, the
    // flag is simply set twice.
    drm_crtc* crtcs[2] = {old_state->crtc, new_state->crtc};
    for (drm_crtc* crtc : crtcs) {
      if (!crtc) continue;
      drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
      if (WARN_ON(!crtc_state)) break;
      crtc_state->planes_changed = true;
    }
    // Done ahead of the driver hook, so the hook sees damage information that has already been
    // checked.
    drm_atomic_helper_check_plane_damage(state, new_state);
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    if (!funcs || !funcs->atomic_check) continue;
    const int ret = funcs->atomic_check(plane, state);
    if (ret) {
      DRM_DEBUG_ATOMIC("[PLANE:%d:%s] atomic driver check failed\n", plane->base.id, plane->name);
      return ret;
    }
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
    if (!funcs || !funcs->atomic_check) continue;
    const int ret = funcs->atomic_check(crtc, state);
    if (ret) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] atomic driver check failed\n", crtc->base.id, crtc->name);
      return ret;
    }
  }
  return 0;
}

// The order is part of the contract: modeset checks can add planes, zpos normalisation needs the
// planes in place, and the plane checks should see normalised values.
int drm_atomic_helper_check(drm_device* dev, drm_atomic_state* state) {
  int ret = drm_atomic_helper_check_modeset(dev, state);
  if (ret) return ret;
  if (dev->mode_config.normalize_zpos) {
    ret = drm_atomic_normalize_zpos(dev, state);
    if (ret) return ret;
  }
  ret = drm_atomic_helper_check_planes(dev, state);
  if (ret) return ret;
  // A failed asynchronous check is no error for the commit: async_update becomes false and the
  // update takes the normal path. The result is inverted because 0 means it is possible.
  if (state->legacy_cursor_update) state->async_update = !drm_atomic_helper_async_check(dev, state);
  drm_self_refresh_helper_alter_state(state);
  return 0;
}

// Fills src, dst and visible of plane_state from its requested coordinates. src is in 16.16 fixed
// point and dst in whole pixels. An invisible plane is a success, so callers must look at visible
// as well as the return value. Bad scaling gives -ERANGE; a disabled CRTC or incomplete coverage
// gives -EINVAL, unless the two flags permit them.
int drm_atomic_helper_check_plane_state(drm_plane_state* plane_state, const drm_crtc_state* crtc_state,
                                        int min_scale, int max_scale, bool can_position, bool can_update_disabled) {
  drm_framebuffer* fb = plane_state->fb;
  drm_rect* src = &plane_state->src;
  drm_rect* dst = &plane_state->dst;
  const unsigned int rotation = plane_state->rotation;
  WARN_ON(plane_state->crtc && plane_state->crtc != crtc_state->crtc);
  *src = {static_cast<s32>(plane_state->src_x), static_cast<s32>(plane_state->src_y),
          static_cast<s32>(plane_state->src_x + plane_state->src_w),
          static_cast<s32>(plane_state->src_y + plane_state->src_h)};
  *dst = {plane_state->crtc_x, plane_state->crtc_y, plane_state->crtc_x + static_cast<s32>(plane_state->crtc_w),
          plane_state->crtc_y + static_cast<s32>(plane_state->crtc_h)};
  // No framebuffer means the plane is being switched off, which is allowed even on a disabled
  // CRTC.
  if (!fb) {
    plane_state->visible = false;
    return 0;
  }
  if (WARN_ON(!plane_state->crtc)) {
    plane_state->visible = false;
    return 0;
  }
  if (!crtc_state->enable && !can_update_disabled) {
    DRM_DEBUG_KMS("Cannot update plane of a disabled CRTC.\n");
    return -EINVAL;
  }
  // The framebuffer size is shifted to match src: a width of 1920 becomes 1920 << 16 = 125829120.
  const int fbw = static_cast<int>(fb->width << 16), fbh = static_cast<int>(fb->height << 16);
  // Turns src into the orientation of dst, so that widths are compared with widths. A 1080x1920
  // source rotated by 90 degrees becomes 1920x1080 and fits a 1920x1080 dst at scale 1.0;
  // unrotated, the horizontal factor would come out as 0.5625.
  drm_rect_rotate(src, fbw, fbh, rotation);
  // The factor is source size over destination size in 16.16: 3840 source pixels shown on 1920
  // give 0x20000, a downscale by two. It is computed before clipping, from the full rectangles,
  // and a negative result means outside the limits.
  const int hscale = drm_rect_calc_hscale(src, dst, min_scale, max_scale);
  const int vscale = drm_rect_calc_vscale(src, dst, min_scale, max_scale);
  if (hscale < 0 || vscale < 0) {
    DRM_DEBUG_KMS("Invalid scaling of plane\n");
    drm_rect_debug_print("src: ", src, true);
    drm_rect_debug_print("dst: ", dst, false);
    return -ERANGE;
  }
  drm_rect clip = {};
  // For a disabled CRTC the clip stays empty, so the plane ends up invisible and the function
  // returns 0.
  if (crtc_state->enable) drm_mode_crtc_display_size(&crtc_state->mode, &clip.x2, &clip.y2);
  // Trims both rectangles together. At scale 1.0, a dst starting at x = -100 is cut to 0 and src
  // moves right by 100 << 16, so the visible part still shows the right pixels.
  plane_state->visible = drm_rect_clip_scaled(src, dst, &clip);
  // Brings src back to framebuffer orientation, which must happen for invisible planes too, hence
  // before the return below.
  drm_rect_rotate_inv(src, fbw, fbh, rotation);
  if (!plane_state->visible || can_position) return 0;
  // Compares the clipped dst, so a plane reaching past the edges passes: on a 1920 wide mode, -10
  // to 1930 is cut to 0 to 1920. One starting at 100 leaves a gap and fails.
  if (dst->x1 != clip.x1 || dst->y1 != clip.y1 || dst->x2 != clip.x2 || dst->y2 != clip.y2) {
    DRM_DEBUG_KMS("Plane must cover entire CRTC\n");
    drm_rect_debug_print("dst: ", dst, false);
    drm_rect_debug_print("clip: ", &clip, false);
    return -EINVAL;
  }
  return 0;
}

// Decides whether the state can bypass the normal commit: a single plane staying on its CRTC, no
// modeset, nothing to wait for, and a driver that agrees. Returns 0 if so.
int drm_atomic_helper_async_check(drm_device* dev, drm_atomic_state* state) {
  for (int i = 0; i < dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr && drm_atomic_crtc_needs_modeset(state->crtcs[i].new_state)) return -EINVAL;
  int n_planes = 0, index = -1;
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    if (!state->planes[i].ptr) continue;
    n_planes++;
    index = i;
  }
  // After the loop, index names the plane that was found last, so it is meaningful just when the
  // count is exactly one.
  if (n_planes != 1) return -EINVAL;
  drm_plane* plane = state->planes[index].ptr;
  const drm_plane_state* old_state = state->planes[index].old_state;
  const drm_plane_state* new_state = state->planes[index].new_state;
  const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
  if (!new_state->crtc || old_state->crtc != new_state->crtc) return -EINVAL;
  if (!funcs || !funcs->atomic_async_update) return -EINVAL;
  // A fence would have to be waited for before the new buffer is shown, which an immediate update
  // does not do.
  if (new_state->fence) return -EINVAL;
  // Polls without sleeping. While the previous commit has not finished programming the hardware,
  // an asynchronous update could be overwritten by it.
  if (old_state->commit && !try_wait_for_completion(&old_state->commit->hw_done)) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] inflight previous commit preventing async commit\n", plane->base.id,
                     plane->name);
    return -EBUSY;
  }
  // Both asynchronous slots are needed: the check decides, the update does.
  if (!funcs->atomic_async_check) return -EINVAL;
  return funcs->atomic_async_check(plane, state);
}

}  // namespace orv
