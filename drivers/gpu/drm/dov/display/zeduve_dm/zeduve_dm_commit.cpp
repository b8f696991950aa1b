// The display manager's commit tail: a transaction the atomic check accepted
// becomes Display Core calls in a fixed order.  Interrupts of CRTCs going
// down stop, the new validation state is committed (streams, links,
// clocks), the OTG of every stream is recorded, stream-only changes
// (scaling, ABM, HDR metadata) are applied, the ZuveDaza parameters and the
// interrupts of CRTCs coming up follow, then each CRTC's planes and page
// flips are programmed; audio learns its new endpoints, backlight levels
// are restored, the events left are sent and the replaced framebuffers are
// released.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/irq_types.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

// What one CRTC's plane programming hands the Display Core.
struct dc_update_bundle {
  // Entry n of each array belongs to the same plane. The surface updates and the stream update
  // hold pointers into the other members, so the bundle has to stay allocated until
  // dc_update_planes_and_stream has returned. It comes zeroed from kzalloc, so a part nobody fills
  // in stays a null pointer.
  dc_surface_update surface_updates[MAX_SURFACE_UPDATES];
  dc_plane_info plane_infos[MAX_SURFACE_UPDATES];
  dc_scaling_info scaling_infos[MAX_SURFACE_UPDATES];
  dc_flip_addrs flip_addrs[MAX_SURFACE_UPDATES];
  dc_stream_update stream_update;
  // Kept here because stream_update.abm_level takes a pointer, not a value.
  u32 abm_level;
};

// A flip waits at most this many 1 ms rounds for the scan-out to leave the
// vblank before its target: a vblank lasts far less than a frame, so only
// a counter that stopped would use them all.
constexpr int kFlipVblankWaitRounds = 100;

// Fence waits before a flip: 5 s at the OS tick of 10 ms.
constexpr long kFenceWaitTicks = 500;

// Slots of CRTCs outside the transaction have a null ptr. The loops over state->crtcs ask this
// first and then use old_state and new_state without a further null test.
bool crtc_entry(const drm_atomic_state* state, int i) { return state->crtcs[i].ptr != nullptr; }

// Finds the transaction's private state by the address of the display manager's own atomic_obj.
// Null means the transaction carries none, and the commit tail then works on a copy of the current
// state.
dm_atomic_state* dm_private_state_of(drm_atomic_state* state, zeduve_display_manager* dm) {
  for (int i = 0; i < state->num_private_objs; ++i) {
    __drm_private_objs_state& e = state->private_objs[i];
    if (e.ptr != &dm->atomic_obj || !e.new_state) continue;
    return container_of(e.new_state, dm_atomic_state, base);
  }
  return nullptr;
}

// Variable and fixed both count as active, so a change between the two is no transition for
// zeduve_dm_handle_vrr_transition.
bool is_vrr_active(const dm_crtc_state* s) {
  return s->zuvedaza_config.state == VRR_STATE_ACTIVE_VARIABLE || s->zuvedaza_config.state == VRR_STATE_ACTIVE_FIXED;
}

// True whenever the new state is fixed, even if the old one was too; otherwise only when activity
// flips. Inactive to variable gives true, variable to variable gives false, fixed to fixed gives
// true.
bool is_timing_adjust_needed(const dm_crtc_state* old_state, const dm_crtc_state* new_state) {
  return new_state->zuvedaza_config.state == VRR_STATE_ACTIVE_FIXED || is_vrr_active(old_state) != is_vrr_active(new_state);
}

bool timing_has_totals(const dc_stream_state* stream) { return stream->timing.h_total && stream->timing.v_total; }

// The memory type of a framebuffer's first buffer; -1 without one.
long fb_mem_type(const drm_framebuffer* fb) {
  // Used to compare the old and new framebuffer of a flip; two without a placed buffer both give
  // -1 and compare equal. The const_cast serves the signature of gem_to_zeduve_bo only, nothing is
  // written through it.
  const drm_gem_object* obj = fb ? fb->obj[0] : nullptr;
  if (!obj) return -1;
  const zeduve_bo* bo = gem_to_zeduve_bo(const_cast<drm_gem_object*>(obj));
  return bo->tbo.resource ? static_cast<long>(bo->tbo.resource->mem_type) : -1;
}

// Turns the v-update interrupt of the CRTC's OTG on or off: 0, or -16 when
// the Display Core refuses (or the CRTC has no OTG to name it by).
int dm_set_vupdate_irq(zeduve_device* adev, zeduve_crtc* acrtc, bool enable) {
  // The commit tail sets otg_inst to -1 when a CRTC loses its OTG, so that value has to be caught
  // before it is added to the interrupt base. The upper bound is the distance between the first
  // and the last v-update source.
  const bool has_otg = acrtc->otg_inst >= 0 && acrtc->otg_inst <= static_cast<int>(DC_IRQ_SOURCE_VUPDATE6 - DC_IRQ_SOURCE_VUPDATE1);
  const dc_irq_source src = static_cast<dc_irq_source>(IRQ_TYPE_VUPDATE + (has_otg ? acrtc->otg_inst : 0));
  // Without an OTG the source above was built from instance 0, but the && stops before the Display
  // Core sees it, so another CRTC's interrupt is not switched by mistake.
  const int rc = has_otg && dc_interrupt_set(adev->dm.dc, src, enable) ? 0 : -EBUSY;
  DRM_DEBUG_VBL("crtc %d - vupdate irq %sabling: r=%d\n", acrtc->crtc_id, enable ? "en" : "dis", rc);
  WARN_ON(rc != 0);
  // Noted only after the Display Core agreed, so the bookkeeping does not claim a switch that
  // failed.
  if (rc == 0) dm_irq_note_switched(adev, &adev->vupdate_irq, acrtc, enable);
  return rc;
}

// The stream's ZuveDaza parameters in the CRTC's interrupt data, from the
// DM state's configuration; event lock.
void update_stream_irq_parameters(zeduve_display_manager* dm, dm_crtc_state* new_state) {
  // Works on copies of the interrupt data and writes them back at the end, all under one hold of
  // the event lock, so an interrupt handler taking that lock sees either the old set or the new
  // one.
  dc_stream_state* stream = new_state->stream;
  if (!stream || !timing_has_totals(stream)) return;
  zeduve_crtc* acrtc = to_zeduve_crtc(new_state->base.crtc);
  drm_device* dev = acrtc->base.dev;
  unsigned long flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  mod_vrr_params vrr_params = acrtc->dm_irq_params.vrr_params;
  mod_zuvedaza_config config = new_state->zuvedaza_config;
  // The state is derived afresh and the one stored in the configuration is overwritten. With
  // vrr_supported and a range of 48000000 to 144000000 uHz, vrr_enabled picks active variable or
  // inactive; a range with a 0 at either end gives unsupported.
  if (new_state->vrr_supported && config.min_refresh_in_uhz && config.max_refresh_in_uhz)
    config.state = new_state->base.vrr_enabled ? VRR_STATE_ACTIVE_VARIABLE : VRR_STATE_INACTIVE;
  else
    config.state = VRR_STATE_UNSUPPORTED;
  mod_zuvedaza_build_vrr_params(dm->zuvedaza_module, stream, &config, &vrr_params);
  // Compares with the parameters still stored for the interrupts, so it has to come before they
  // are replaced below. The |= keeps a change that was noted earlier.
  new_state->zuvedaza_timing_changed |=
      memcmp(&vrr_params.adjust, &acrtc->dm_irq_params.vrr_params.adjust, sizeof(vrr_params.adjust)) != 0;
  // zeduve_dm_handle_vrr_transition, which the tail calls next, and the plane programming read the
  // activity from this copy.
  new_state->zuvedaza_config = config;
  acrtc->dm_irq_params.zuvedaza_config = config;
  acrtc->dm_irq_params.active_planes = new_state->active_planes;
  acrtc->dm_irq_params.vrr_params = vrr_params;
  spin_unlock_irqrestore(&dev->event_lock, flags);
}

// ZuveDaza before a flip of the CRTC's primary plane: the module sees the
// flip, the variable-refresh packet is rebuilt and both land in the stream.
void update_zuvedaza_state_on_stream(zeduve_display_manager* dm, dm_crtc_state* new_state, dc_stream_state* stream,
                                     dc_plane_state* surface, u32 flip_timestamp_in_us) {
  if (!stream || !timing_has_totals(stream)) return;
  zeduve_crtc* acrtc = to_zeduve_crtc(new_state->base.crtc);
  drm_device* dev = acrtc->base.dev;
  zeduve_device* adev = drm_to_adev(dev);
  dc_info_packet vrr_infopacket;
  // The packet is compared byte by byte with memcmp below, so bytes the builder does not write
  // must have a fixed value, or unchanged packets could look different.
  memset(&vrr_infopacket, 0, sizeof(vrr_infopacket));
  unsigned long flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  mod_vrr_params vrr_params = acrtc->dm_irq_params.vrr_params;
  if (surface) {
    mod_zuvedaza_handle_preflip(dm->zuvedaza_module, surface, stream, flip_timestamp_in_us, &vrr_params);
    // On these older families the v-update step is run here and the new limits go to the hardware
    // at once, ahead of the general adjustment in zeduve_dm_commit_planes.
    if (adev->family < ZEDUVE_FAMILY_AI && is_vrr_active(new_state)) {
      mod_zuvedaza_handle_v_update(dm->zuvedaza_module, stream, &vrr_params);
      dc_stream_adjust_vmin_vmax(dm->dc, stream, &vrr_params.adjust);
    }
  }
  mod_zuvedaza_build_vrr_infopacket(dm->zuvedaza_module, stream, &vrr_params, PACKET_TYPE_VRR, TRANSFER_FUNC_UNKNOWN,
                                    &vrr_infopacket, false);
  // Both comparisons need the old values, so they stand before the assignments that replace them.
  // The info flag later decides whether zeduve_dm_commit_planes puts the packet into its stream
  // update.
  new_state->zuvedaza_timing_changed |=
      memcmp(&vrr_params.adjust, &acrtc->dm_irq_params.vrr_params.adjust, sizeof(vrr_params.adjust)) != 0;
  new_state->zuvedaza_vrr_info_changed |=
      memcmp(&new_state->vrr_infopacket, &vrr_infopacket, sizeof(vrr_infopacket)) != 0;
  acrtc->dm_irq_params.vrr_params = vrr_params;
  new_state->vrr_infopacket = vrr_infopacket;
  // The stream gets the same values as the interrupt data. zeduve_dm_commit_planes hands the
  // Display Core a pointer to this stream's packet, so it must be filled before that call.
  stream->adjust = vrr_params.adjust;
  stream->vrr_infopacket = vrr_infopacket;
  if (new_state->zuvedaza_vrr_info_changed)
    DRM_DEBUG_KMS("VRR packet update: crtc=%u enabled=%d state=%d", acrtc->base.base.id,
                  static_cast<int>(new_state->base.vrr_enabled), static_cast<int>(vrr_params.state));
  spin_unlock_irqrestore(&dev->event_lock, flags);
}

// The display manager's connector of a CRTC in the transaction, or none.
zeduve_dm_connector* connector_of_crtc(drm_atomic_state* state, const drm_crtc* crtc) {
  // Matches on the new connector state, so a connector that is leaving the CRTC is not found. With
  // several on one CRTC the first wins. A transaction without connectors gives null, for which the
  // caller has a fallback.
  for (int i = 0; i < state->num_connector; ++i) {
    const __drm_connnectors_state& e = state->connectors[i];
    if (e.ptr && e.new_state && e.new_state->crtc == crtc) return to_zeduve_dm_connector(e.ptr);
  }
  return nullptr;
}

// The connector state's scaling settings as the timing code reads them.
dm_timing_scaling scaling_of(const dm_connector_state* s) {
  return dm_timing_scaling{s->scaling, s->underscan_vborder, s->underscan_hborder, s->underscan_enable};
}

// Scaling, ABM and HDR-metadata changes of connectors whose CRTC keeps its
// mode: one stream update with a surface update per plane of the stream.
void commit_stream_only_changes(drm_atomic_state* state, zeduve_display_manager* dm) {
  for (int i = 0; i < state->num_connector; ++i) {
    __drm_connnectors_state& e = state->connectors[i];
    if (!e.ptr || !e.new_state || !e.old_state || !e.new_state->crtc) continue;
    drm_crtc* crtc = e.new_state->crtc;
    drm_crtc_state* new_crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
    drm_crtc_state* old_crtc_state = drm_atomic_get_old_crtc_state(state, crtc);
    // A CRTC with a modeset has had its stream set up by the state commit that runs before this
    // function, so a separate stream update is left to the CRTCs that keep their mode.
    if (!new_crtc_state || !old_crtc_state || drm_atomic_crtc_needs_modeset(new_crtc_state)) continue;
    dm_crtc_state* dm_new_crtc = to_dm_crtc_state(new_crtc_state);
    const dm_crtc_state* dm_old_crtc = to_dm_crtc_state(old_crtc_state);
    const dm_connector_state* dm_new_con = to_dm_connector_state(e.new_state);
    const dm_connector_state* dm_old_con = to_dm_connector_state(e.old_state);

    const bool scaling_changed =
        dm_new_con->scaling != dm_old_con->scaling || dm_scaling_state_differs(dm_new_con, dm_old_con);
    const bool abm_changed = dm_new_crtc->abm_level != dm_old_crtc->abm_level;
    const bool hdr_changed = !drm_connector_hdr_metadata_equal(e.old_state, e.new_state);
    if (!scaling_changed && !abm_changed && !hdr_changed) continue;
    dc_stream_state* stream = dm_new_crtc->stream;
    if (!stream) continue;

    // The update stores pointers to hdr_packet and abm_level, both locals of this loop round. They
    // must outlive the dc_update_planes_and_stream call at its end, so neither may move into the
    // narrower if blocks.
    dc_stream_update stream_update{};
    dc_info_packet hdr_packet{};
    u32 abm_level = 0;
    stream_update.stream = stream;
    if (scaling_changed) {
      const dm_timing_scaling scaling = scaling_of(dm_new_con);
      // Recomputes the stream's source and destination rectangles in place, which is why they are
      // copied into the update only afterwards.
      dm_update_stream_scaling(&new_crtc_state->mode, &scaling, stream);
      stream_update.src = stream->src;
      stream_update.dst = stream->dst;
    }
    if (abm_changed) {
      abm_level = static_cast<u32>(dm_new_crtc->abm_level);
      stream->abm_level = abm_level;
      stream_update.abm_level = &abm_level;
    }
    if (hdr_changed) {
      (void)fill_hdr_info_packet(e.new_state, &hdr_packet);
      stream_update.hdr_static_metadata = &hdr_packet;
    }

    const dc_stream_status* status = dc_stream_get_status(stream);
    // The status lists the planes now on the stream; without it no surface list can be built and
    // the connector is skipped. A count of 0 only warns, and the update then goes out with an
    // empty surface list.
    if (WARN_ON(!status)) continue;
    WARN_ON(!status->plane_count);
    // Each entry names a surface and leaves its other pointers null: the planes are listed for the
    // stream update without new plane settings of their own.
    dc_surface_update dummy_updates[MAX_SURFACE_NUM] = {};
    int count = status->plane_count;
    // The count is held to 0..MAX_SURFACE_NUM so that the copy cannot run past the local array.
    if (count < 0) count = 0;
    if (count > static_cast<int>(MAX_SURFACE_NUM)) count = static_cast<int>(MAX_SURFACE_NUM);
    for (int j = 0; j < count; ++j) dummy_updates[j].surface = status->plane_states[j];

    mutex_lock(&dm->dc_lock);
    dc_update_planes_and_stream(dm->dc, dummy_updates, count, stream, &stream_update);
    mutex_unlock(&dm->dc_lock);
  }
}

// Audio endpoints: connectors whose stream is re-set lose theirs first,
// then the ones with a new stream get the endpoint the commit gave it.
void notify_audio_changes(drm_atomic_state* state, zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  for (int i = 0; i < state->num_connector; ++i) {
    __drm_connnectors_state& e = state->connectors[i];
    if (!e.ptr || !e.new_state || !e.old_state) continue;
    // A connector loses its endpoint when it changes CRTC or when its CRTC gets a modeset. One
    // that is switched off (new CRTC null) is told here and then passed over by the second loop,
    // so it stays at -1.
    bool notify = e.old_state->crtc != e.new_state->crtc;
    if (!notify && e.new_state->crtc) {
      const drm_crtc_state* cs = drm_atomic_get_new_crtc_state(state, e.new_state->crtc);
      notify = cs && drm_atomic_crtc_needs_modeset(cs);
    }
    if (!notify) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(e.ptr);
    mutex_lock(&dm->audio_lock);
    // The old instance is saved before being cleared, since the listener must be told which
    // endpoint changed. The notification itself runs after the audio lock is dropped.
    const int inst = aconnector->audio_inst;
    aconnector->audio_inst = -1;
    mutex_unlock(&dm->audio_lock);
    dm_notify_audio_eld(adev, inst);
  }
  for (int i = 0; i < state->num_connector; ++i) {
    __drm_connnectors_state& e = state->connectors[i];
    if (!e.ptr || !e.new_state || !e.new_state->crtc) continue;
    drm_crtc_state* cs = drm_atomic_get_new_crtc_state(state, e.new_state->crtc);
    // Only modeset CRTCs count here, as in the first loop. The instance comes from the stream
    // status, which is why this runs after the state commit; without a stream or a status the
    // connector keeps the -1 set above.
    if (!cs || !drm_atomic_crtc_needs_modeset(cs)) continue;
    const dm_crtc_state* dm_cs = to_dm_crtc_state(cs);
    if (!dm_cs->stream) continue;
    const dc_stream_status* status = dc_stream_get_status(dm_cs->stream);
    if (!status) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(e.ptr);
    mutex_lock(&dm->audio_lock);
    const int inst = status->audio_inst;
    aconnector->audio_inst = inst;
    mutex_unlock(&dm->audio_lock);
    dm_notify_audio_eld(adev, inst);
  }
}

}  // namespace

// --- Helpers of the commit ---------------------------------------------------------------

void dm_set_crtc_interrupts(zeduve_device* adev, zeduve_crtc* acrtc, bool enable) {
  // The two directions mirror each other: vblank first and page flip second on the way up, the
  // reverse on the way down. The page-flip get and put have to pair up, which the tail ensures by
  // using the same kind of condition for CRTCs going down and coming up.
  const int irq_type = zeduve_display_crtc_idx_to_irq_type(adev, acrtc->crtc_id);
  if (enable) {
    drm_crtc_vblank_on(&acrtc->base);
    (void)zeduve_irq_get(adev, &adev->pageflip_irq, static_cast<u32>(irq_type));
  } else {
    (void)zeduve_irq_put(adev, &adev->pageflip_irq, static_cast<u32>(irq_type));
    drm_crtc_vblank_off(&acrtc->base);
  }
}

void dm_set_timing_sync_master(dc_state* context) {
  // With fewer than two streams there is nothing to synchronise, and the master lookup below could
  // index an empty list.
  if (!context || context->stream_count < 2) return;
  const u32 count = context->stream_count < MAX_STREAMS ? context->stream_count : MAX_STREAMS;
  // Stays 0 when no stream has the reset enabled or none has a usable timing, so the first stream
  // is then the master.
  u32 master = 0;
  u64 highest = 0;
  for (u32 i = 0; i < count; ++i) {
    const dc_stream_state* s = context->streams[i];
    if (!s->triggered_crtc_reset.enabled) continue;
    const u64 totals = static_cast<u64>(s->timing.h_total) * s->timing.v_total;
    // Whole Hz: a pixel clock of 1485000 (in 100 Hz units) with totals 2200 x 1125 gives 148500000
    // / 2475000 = 60. Fractions are cut off, so 59.94 counts as 59. Zero totals give 0 instead of
    // a division by zero, and such a stream cannot win.
    const u64 refresh = totals ? static_cast<u64>(s->timing.pix_clk_100hz) * 100 / totals : 0;
    // The strict comparison lets the first of several equally fast streams stay master.
    if (refresh > highest) {
      highest = refresh;
      master = i;
    }
  }
  dc_stream_state* master_stream = context->streams[master];
  // The sync edge follows the master's polarity, not that of the stream being reset, because the
  // master is where the event comes from.
  const u32 event =
      master_stream->timing.flags.VSYNC_POSITIVE_POLARITY ? CRTC_EVENT_VSYNC_RISING : CRTC_EVENT_VSYNC_FALLING;
  for (u32 i = 0; i < count; ++i) {
    dc_stream_state* s = context->streams[i];
    // The source is set on every stream, the master included, while the event and delay are filled
    // in only where the reset is enabled.
    s->triggered_crtc_reset.event_source = master_stream;
    if (!s->triggered_crtc_reset.enabled) continue;
    s->triggered_crtc_reset.event = event;
    s->triggered_crtc_reset.delay = TRIGGER_DELAY_NEXT_PIXEL;
  }
}

void dm_notify_audio_eld(zeduve_device* adev, int pin) {
  const drm_audio_component* acomp = adev->dm.audio_component;
  // Quietly does nothing until an audio component with a notify callback is attached. The pin may
  // be -1: notify_audio_changes passes on whatever a connector held, and one without an endpoint
  // holds -1.
  if (!acomp || !acomp->audio_ops || !acomp->audio_ops->pin_eld_notify) return;
  DRM_DEBUG_KMS("Notify ELD: %d\n", pin);
  acomp->audio_ops->pin_eld_notify(acomp->audio_ops->audio_ptr, pin, -1);
}

void zeduve_dm_handle_vrr_transition(const dm_crtc_state* old_state, dm_crtc_state* new_state) {
  const bool old_active = is_vrr_active(old_state);
  const bool new_active = is_vrr_active(new_state);
  // Acts on edges only. The vblank reference is taken once when variable refresh starts and
  // dropped once when it ends, so a commit that leaves the activity unchanged must not touch it or
  // the count would drift.
  if (old_active == new_active) return;
  drm_crtc* crtc = new_state->base.crtc;
  zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
  zeduve_device* adev = drm_to_adev(crtc->dev);
  if (new_active) {
    (void)dm_set_vupdate_irq(adev, acrtc, true);
    // Held for as long as variable refresh is active, which keeps the vblank interrupt from being
    // turned off when no one else is using it.
    WARN_ON(drm_crtc_vblank_get(crtc) != 0);
    DRM_DEBUG_DRIVER("%s: crtc=%u VRR off->on: Get vblank ref\n", "zeduve_dm_handle_vrr_transition", crtc->base.id);
  } else {
    (void)dm_set_vupdate_irq(adev, acrtc, false);
    drm_crtc_vblank_put(crtc);
    DRM_DEBUG_DRIVER("%s: crtc=%u VRR on->off: Drop vblank ref\n", "zeduve_dm_handle_vrr_transition", crtc->base.id);
  }
}

// --- Planes of one CRTC ------------------------------------------------------------------------

void zeduve_dm_commit_planes(drm_atomic_state* state, dc_state*, drm_device* dev, zeduve_display_manager* dm,
                             drm_crtc* pcrtc, bool wait_for_vblank) {
  zeduve_device* adev = drm_to_adev(dev);
  zeduve_crtc* acrtc_attach = to_zeduve_crtc(pcrtc);
  drm_crtc_state* new_pcrtc_state = drm_atomic_get_new_crtc_state(state, pcrtc);
  drm_crtc_state* old_pcrtc_state = drm_atomic_get_old_crtc_state(state, pcrtc);
  dm_crtc_state* acrtc_state = to_dm_crtc_state(new_pcrtc_state);
  const dm_crtc_state* dm_old_crtc_state = to_dm_crtc_state(old_pcrtc_state);

  auto* bundle = static_cast<dc_update_bundle*>(kzalloc(sizeof(dc_update_bundle), GFP_KERNEL));
  // Nothing has been programmed and the CRTC's event is still in the state, so the tail sends it
  // with the other events no flip took.
  if (!bundle) {
    DRM_ERROR("Failed to allocate update bundle\n");
    return;
  }

  // With no plane left the cursor is updated before the planes go away; with planes active it is
  // updated at the end of this function, after they are programmed. Exactly one of the two calls
  // runs.
  if (!acrtc_state->active_planes) dm_commit_cursors(state);

  int planes_count = 0;
  bool pflip_present = false;
  bool too_many_warned = false;
  for (int i = 0; i < dev->mode_config.num_total_plane; ++i) {
    __drm_planes_state& e = state->planes[i];
    drm_plane* plane = e.ptr;
    if (!plane || !e.new_state) continue;
    drm_plane_state* old_plane_state = e.old_state;
    drm_plane_state* new_plane_state = e.new_state;
    if (plane->type == DRM_PLANE_TYPE_CURSOR) continue;
    // Planes on other CRTCs, and planes without a framebuffer, take no slot in the bundle; cursor
    // planes are left to dm_commit_cursors.
    if (new_plane_state->crtc != pcrtc || !new_plane_state->fb) continue;
    if (!new_pcrtc_state->active) continue;
    dc_plane_state* dc_plane = to_dm_plane_state(new_plane_state)->dc_state;
    if (!dc_plane) continue;
    if (planes_count >= MAX_SURFACE_UPDATES) {
      // A stream carries at most that many planes; the check never lets
      // more through, and the bundle has no room for them.
      if (!too_many_warned) WARN_ON(true);
      too_many_warned = true;
      continue;
    }
    const int n = planes_count;
    dc_surface_update& update = bundle->surface_updates[n];
    update.surface = dc_plane;
    // The colour pointers are handed over only when the CRTC's colour management changed;
    // otherwise they stay null from the zeroed bundle.
    if (new_pcrtc_state->color_mgmt_changed) {
      update.gamma = dc_plane->gamma_correction;
      update.in_transfer_func = dc_plane->in_transfer_func;
      update.gamut_remap_matrix = &dc_plane->gamut_remap_matrix;
    }
    if (dm_fill_scaling_info(new_plane_state, &bundle->scaling_infos[n]) == 0)
      update.scaling_info = &bundle->scaling_infos[n];

    // A page flip needs a framebuffer on both sides. A plane shown for the first time still gets
    // its slot and scaling, but does not set pflip_present.
    if (old_plane_state && old_plane_state->fb && new_plane_state->fb) {
      drm_framebuffer* fb = new_plane_state->fb;
      zeduve_framebuffer* afb = to_zeduve_framebuffer(fb);
      // Rendering into the new buffer should be finished before it is scanned out. A result of 0
      // is the timeout; it is logged and the flip goes ahead, so a stuck job delays the commit
      // without blocking it for good.
      if (fb->obj[0] && fb->obj[0]->resv &&
          dma_resv_wait_timeout(fb->obj[0]->resv, true, false, kFenceWaitTicks) == 0)
        DRM_ERROR("Waiting for fences timed out!\n");

      dc_flip_addrs& flip = bundle->flip_addrs[n];
      if (fill_dc_plane_info_and_addr(adev, new_plane_state, afb->tiling_flags, &bundle->plane_infos[n],
                                      &flip.address, afb->tmz_surface, false) == 0) {
        DRM_DEBUG_ATOMIC("plane: id=%d dcc_en=%d\n", plane->base.id,
                         static_cast<int>(bundle->plane_infos[n].dcc.enable));
        update.plane_info = &bundle->plane_infos[n];
        // Tearing flips need three things at once: an asynchronous flip was asked for, the update
        // is a fast one, and the old and new buffer lie in the same memory type. If any is missing
        // the flip is an ordinary one.
        flip.flip_immediate = new_pcrtc_state->async_flip && acrtc_state->update_type == UPDATE_TYPE_FAST &&
                              fb_mem_type(old_plane_state->fb) == fb_mem_type(fb);
        // ktime_get counts nanoseconds, the Display Core wants microseconds: 2000000000 becomes
        // 2000000.
        flip.flip_timestamp_in_us = static_cast<u64>(ktime_get()) / 1000;
        update.flip_addr = &flip;
        // The ZuveDaza module is told of the flip through the primary plane alone, so a commit
        // that flips several planes counts as one flip.
        if (plane == pcrtc->primary)
          update_zuvedaza_state_on_stream(dm, acrtc_state, acrtc_state->stream, dc_plane,
                                          static_cast<u32>(flip.flip_timestamp_in_us));
        DRM_DEBUG_ATOMIC("%s Flipping to hi: 0x%x, low: 0x%x\n", "zeduve_dm_commit_planes",
                         flip.address.grph.addr.high_part, flip.address.grph.addr.low_part);
        pflip_present = true;
      }
    }
    planes_count++;
  }

  if (pflip_present) {
    u32 last_flip_vblank;
    // With variable refresh the base is the vblank of the last flip, not the current one. This
    // limits flips to one per frame yet lets a late flip go out at once inside a stretched vblank:
    // last flip at 100, counter at 105, target 101, no wait.
    if (is_vrr_active(acrtc_state)) {
      unsigned long flags;
      spin_lock_irqsave(&dev->event_lock, flags);
      last_flip_vblank = acrtc_attach->dm_irq_params.last_flip_vblank;
      spin_unlock_irqrestore(&dev->event_lock, flags);
    } else {
      last_flip_vblank = zeduve_kms_get_vblank_counter(pcrtc);
    }
    // At counter 100 a waiting commit targets 101 and is held until that vblank or until scan-out
    // leaves the current one. Without waiting the target is 100, already reached, and the loop
    // ends in its first round.
    const u32 target_vblank = last_flip_vblank + (wait_for_vblank ? 1 : 0);
    // The flip is not programmed inside the vblank before the targeted one.
    for (int round = 0; round < kFlipVblankWaitRounds; ++round) {
      int vpos = 0, hpos = 0;
      if (!acrtc_attach->enabled) break;
      const int st = zeduve_display_get_crtc_scanoutpos(dev, static_cast<unsigned int>(acrtc_attach->crtc_id), 0,
                                                        &vpos, &hpos, nullptr, nullptr, &pcrtc->hwmode);
      const int both = DRM_SCANOUTPOS_VALID | DRM_SCANOUTPOS_IN_VBLANK;
      if ((st & both) != both) break;
      // The signed difference survives a wrap of the counter: target 0 against 0xFFFFFFFF gives 1,
      // so it still waits, where a plain comparison would take the target as passed.
      if (static_cast<int>(target_vblank - zeduve_kms_get_vblank_counter(pcrtc)) <= 0) break;
      usleep_range(1000, 1100);
    }

    // The event moves from the state to the CRTC, to be sent when the flip completes. The vblank
    // reference is taken first so that vblank interrupts keep running until then.
    if (new_pcrtc_state->event && acrtc_state->active_planes) {
      (void)drm_crtc_vblank_get(pcrtc);
      unsigned long flags;
      spin_lock_irqsave(&dev->event_lock, flags);
      WARN_ON(acrtc_attach->pflip_status != ZEDUVE_FLIP_NONE);
      WARN_ON(acrtc_attach->event);
      acrtc_attach->event = new_pcrtc_state->event;
      // Cleared so that the tail, which sends the events still left in the states, does not send
      // this one a second time.
      new_pcrtc_state->event = nullptr;
      acrtc_attach->pflip_status = ZEDUVE_FLIP_SUBMITTED;
      spin_unlock_irqrestore(&dev->event_lock, flags);
    }
    if (acrtc_state->zuvedaza_vrr_info_changed)
      bundle->stream_update.vrr_infopacket = &acrtc_state->stream->vrr_infopacket;
  }

  dc_stream_state* stream = acrtc_state->stream;
  // Also runs with no planes in the bundle when the CRTC has none active, since the stream must
  // then be updated to show nothing. If planes are active but none is in this transaction, the
  // whole block is skipped.
  if ((planes_count || !acrtc_state->active_planes) && stream) {
    // Queued vblank work is allowed to finish first, and the flush is done before dc_lock is
    // taken.
    if (dm->vblank_control_workqueue) flush_workqueue(dm->vblank_control_workqueue);
    dc_stream_update& su = bundle->stream_update;
    su.stream = stream;
    if (new_pcrtc_state->mode_changed) {
      su.src = stream->src;
      su.dst = stream->dst;
    }
    if (new_pcrtc_state->color_mgmt_changed) {
      su.gamut_remap = &stream->gamut_remap_matrix;
      su.output_csc_transform = &stream->csc_color_matrix;
      su.out_transfer_func = stream->out_transfer_func;
    }
    bundle->abm_level = static_cast<u32>(acrtc_state->abm_level);
    stream->abm_level = bundle->abm_level;
    // The level is stored in the stream in any case, but the update points to it only when it
    // differs from the old state's.
    if (acrtc_state->abm_level != dm_old_crtc_state->abm_level) su.abm_level = &bundle->abm_level;

    dc_link* link = stream->link;
    // Panel self refresh has to end before a full update reprograms the pipe, so this comes ahead
    // of the surface update further down.
    mutex_lock(&dm->dc_lock);
    if (acrtc_state->update_type == UPDATE_TYPE_FULL && link && link->psr_settings.psr_allow_active)
      zeduve_dm_psr_disable(stream);
    mutex_unlock(&dm->dc_lock);

    if (is_timing_adjust_needed(dm_old_crtc_state, acrtc_state)) {
      unsigned long flags;
      spin_lock_irqsave(&dev->event_lock, flags);
      // The event lock is held because the limits are read straight from the interrupt data, which
      // may otherwise change during the call.
      dc_stream_adjust_vmin_vmax(dm->dc, stream, &acrtc_attach->dm_irq_params.vrr_params.adjust);
      spin_unlock_irqrestore(&dev->event_lock, flags);
    }

    mutex_lock(&dm->dc_lock);
    if (acrtc_state->update_type == UPDATE_TYPE_FAST) dc_post_update_surfaces_to_stream(dm->dc);
    dc_update_planes_and_stream(dm->dc, bundle->surface_updates, planes_count, stream, &su);

    // The page-flip interrupt is evaluated again when the number of active planes changed, after
    // the update that added or removed them. The checks cover a device without page-flip functions
    // and an index beyond its types.
    if (acrtc_state->active_planes != dm_old_crtc_state->active_planes && adev->pageflip_irq.funcs) {
      const int irq_type = zeduve_display_crtc_idx_to_irq_type(adev, acrtc_attach->crtc_id);
      if (static_cast<u32>(irq_type) < adev->pageflip_irq.num_types)
        (void)zeduve_irq_update(adev, &adev->pageflip_irq, static_cast<u32>(irq_type));
    }

    if (link) {
      // Self refresh is set up on a full update, and only while the link supports it and it is not
      // yet enabled, so later full updates do not repeat the setup.
      if (acrtc_state->update_type == UPDATE_TYPE_FULL &&
          link->psr_settings.psr_version != DC_PSR_VERSION_UNSUPPORTED && !link->psr_settings.psr_feature_enabled)
        zeduve_dm_link_setup_psr(stream);
      // The stream's connector: a page flip's state holds only the CRTC and
      // its planes, so the connector is the one the stream was made for.
      zeduve_dm_connector* aconn = connector_of_crtc(state, pcrtc);
      if (!aconn) aconn = static_cast<zeduve_dm_connector*>(stream->dm_stream_context);
      if (acrtc_state->update_type == UPDATE_TYPE_FAST && link->psr_settings.psr_feature_enabled && aconn) {
        // Entry is held back for a few fast updates: with a count of 2 the first leaves 1 and
        // refuses, the second leaves 0 and allows, and later ones stay at 0 and allow. Any other
        // kind of update refuses entry.
        if (aconn->psr_skip_count > 0) aconn->psr_skip_count--;
        acrtc_attach->dm_irq_params.allow_psr_entry = aconn->psr_skip_count == 0;
      } else {
        acrtc_attach->dm_irq_params.allow_psr_entry = false;
      }
    }
    mutex_unlock(&dm->dc_lock);
  }

  if (acrtc_state->active_planes) dm_commit_cursors(state);
  kfree(bundle);
}

// --- The tail ------------------------------------------------------------------------------------

void zeduve_dm_atomic_commit_tail(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  zeduve_device* adev = drm_to_adev(dev);
  zeduve_display_manager* dm = &adev->dm;
  const int num_crtc = dev->mode_config.num_crtc;

  // 1.
  drm_atomic_helper_update_legacy_modeset_state(dev, state);

  // 2. The validation state of the transaction, or a copy of the current one.
  dc_state* context = nullptr;
  // Set only when the tail made the state itself, which is how the last step knows whether there
  // is a reference to release. A context taken from the private state belongs to the transaction.
  dc_state* dc_state_temp = nullptr;
  if (dm_atomic_state* dm_state = dm_private_state_of(state, dm); dm_state && dm_state->context) {
    context = dm_state->context;
  } else {
    dc_state_temp = dc_create_state(dm->dc);
    // If this allocation fails context stays null, and the state commit and the status fallback
    // below are skipped.
    WARN_ON_ONCE(!dc_state_temp);
    context = dc_state_temp;
    if (context) dc_resource_state_copy_construct_current(dm->dc, context);
  }

  // 3. CRTCs going down stop their interrupts and let go of their stream.
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    // A CRTC that stays active but needs a modeset also counts as going down; it passes here and
    // again through step 10, so its interrupts and stream reference are renewed.
    if (!e.old_state->active || (e.new_state->active && !drm_atomic_crtc_needs_modeset(e.new_state))) continue;
    zeduve_crtc* acrtc = to_zeduve_crtc(e.ptr);
    dm_set_crtc_interrupts(adev, acrtc, false);
    unsigned long flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    // The pointer is taken out under the event lock, so a handler holding that lock cannot pick it
    // up afterwards. The reference is dropped only after unlocking.
    dc_stream_state* irq_stream = acrtc->dm_irq_params.stream;
    acrtc->dm_irq_params.stream = nullptr;
    spin_unlock_irqrestore(&dev->event_lock, flags);
    if (irq_stream) dc_stream_release(irq_stream);
  }

  // 4.
  drm_atomic_helper_calc_timestamping_constants(state);

  // 5. What each CRTC becomes.
  bool mode_set_reset_required = false;
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    drm_crtc* crtc = e.ptr;
    zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
    drm_crtc_state* old_crtc_state = e.old_state;
    drm_crtc_state* new_crtc_state = e.new_state;
    dm_crtc_state* dm_new = to_dm_crtc_state(new_crtc_state);
    const dm_crtc_state* dm_old = to_dm_crtc_state(old_crtc_state);
    const bool modeset = drm_atomic_crtc_needs_modeset(new_crtc_state);

    DRM_DEBUG_ATOMIC(
        "zeduve_crtc id:%d crtc_state_flags: enable:%d, active:%d, planes_changed:%d, mode_changed:%d,active_changed:%d,connectors_changed:%d\n",
        acrtc->crtc_id, new_crtc_state->enable, new_crtc_state->active, new_crtc_state->planes_changed,
        new_crtc_state->mode_changed, new_crtc_state->active_changed, new_crtc_state->connectors_changed);

    if (old_crtc_state->active && !new_crtc_state->active && dm_old->stream) {
      // An all-zero position has its enable flag off, which hides the cursor on the old stream
      // before that stream is torn down.
      dc_cursor_position position{};
      mutex_lock(&dm->dc_lock);
      dc_stream_set_cursor_position(dm_old->stream, &position);
      mutex_unlock(&dm->dc_lock);
    }

    if (dm_new->stream) dm_new->stream->mode_changed = modeset;

    if (new_crtc_state->active && modeset) {
      DRM_DEBUG_ATOMIC("Atomic commit: SET crtc id %d: [%p]\n", acrtc->crtc_id, static_cast<void*>(acrtc));
      if (!dm_new->stream) {
        DRM_DEBUG_DRIVER("%s: Failed to create new stream for crtc %d\n", "zeduve_dm_atomic_commit_tail",
                         acrtc->base.base.id);
        continue;
      }
      // The old OTG number no longer holds once the stream is replaced. Step 7 fills in the new
      // one after the commit.
      if (dm_old->stream) acrtc->otg_inst = -1;
      acrtc->enabled = true;
      drm_mode_copy(&acrtc->hw_mode, &new_crtc_state->mode);
      drm_mode_copy(&crtc->hwmode, &new_crtc_state->mode);
      mode_set_reset_required = true;
    } else if (!new_crtc_state->active && modeset) {
      DRM_DEBUG_ATOMIC("Atomic commit: RESET. crtc id %d:[%p]\n", acrtc->crtc_id, static_cast<void*>(acrtc));
      if (dm_old->stream) {
        acrtc->otg_inst = -1;
        acrtc->enabled = false;
      }
      mode_set_reset_required = true;
    }
  }

  // 6. Streams, links and clocks.
  if (mode_set_reset_required) {
    // Pending vblank work is finished and self refresh turned off on all links before streams are
    // changed under them.
    if (dm->vblank_control_workqueue) flush_workqueue(dm->vblank_control_workqueue);
    zeduve_dm_psr_disable_all(dm);
  }
  if (context) {
    // The reset sources are written into the streams of the context, so they have to be settled
    // before the context is committed.
    dm_set_timing_sync_master(context);
    mutex_lock(&dm->dc_lock);
    WARN_ON(!dc_commit_state(dm->dc, context));
    // Idle power saving is allowed only while no CRTC holds a vblank interrupt.
    if (dm->active_vblank_irq_count == 0) dc_allow_idle_optimizations(dm->dc, true);
    mutex_unlock(&dm->dc_lock);
  }

  // 7. The OTG of every stream.
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    dm_crtc_state* dm_new = to_dm_crtc_state(e.new_state);
    if (!dm_new->stream) continue;
    zeduve_crtc* acrtc = to_zeduve_crtc(e.ptr);
    // The current state is asked first; a stream it does not know is looked up in the context of
    // this commit.
    const dc_stream_status* status = dc_stream_get_status(dm_new->stream);
    if (!status && context) status = dc_stream_get_status_from_state(context, dm_new->stream);
    if (!status) {
      DRM_ERROR("got no status for stream %p on acrtc%p\n", static_cast<void*>(dm_new->stream),
                static_cast<void*>(acrtc));
      DRM_DEBUG_DRIVER("%s():%d\n", "zeduve_dm_atomic_commit_tail", __LINE__);
    } else {
      acrtc->otg_inst = status->primary_otg_inst;
    }
  }

  // 8.
  commit_stream_only_changes(state, dm);

  // 9. ZuveDaza parameters and the variable-refresh transitions.
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    dm_crtc_state* dm_new = to_dm_crtc_state(e.new_state);
    // Must come before the transition below, which compares the activity this call stores. Both
    // follow step 7 because switching the v-update interrupt needs a valid otg_inst.
    update_stream_irq_parameters(dm, dm_new);
    zeduve_dm_handle_vrr_transition(to_dm_crtc_state(e.old_state), dm_new);
  }

  // 10. CRTCs coming up: their interrupts, now that the front end runs.
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    if (!e.new_state->active || (e.old_state->active && !drm_atomic_crtc_needs_modeset(e.new_state))) continue;
    zeduve_crtc* acrtc = to_zeduve_crtc(e.ptr);
    dc_stream_state* stream = to_dm_crtc_state(e.new_state)->stream;
    // The interrupt data holds a reference of its own, taken before the pointer is published and
    // dropped in step 3 of a later commit.
    if (stream) dc_stream_retain(stream);
    unsigned long flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    // Step 3 has normally emptied this slot. A leftover is warned about and released, so its
    // reference does not leak.
    dc_stream_state* stale = acrtc->dm_irq_params.stream;
    WARN_ON(stale);
    acrtc->dm_irq_params.stream = stream;
    spin_unlock_irqrestore(&dev->event_lock, flags);
    if (stale) dc_stream_release(stale);
    dm_set_crtc_interrupts(adev, acrtc, true);
  }

  // 11, 12. Planes and flips.
  bool wait_for_vblank = true;
  // A single asynchronous flip turns off waiting for all CRTCs of the transaction, including the
  // wait for flip completion near the end.
  for (int i = 0; i < num_crtc; ++i)
    if (crtc_entry(state, i) && state->crtcs[i].new_state->async_flip) wait_for_vblank = false;
  for (int i = 0; i < num_crtc; ++i) {
    if (!crtc_entry(state, i)) continue;
    if (to_dm_crtc_state(state->crtcs[i].new_state)->stream)
      zeduve_dm_commit_planes(state, context, dev, dm, state->crtcs[i].ptr, wait_for_vblank);
  }

  // 13.
  notify_audio_changes(state, adev);

  // 14. Backlight levels asked for while a panel was off.
  for (int i = 0; i < dm->num_of_edps && i < DM_MAX_EDPS; ++i)
    if (dm->backlight_dev[i] && dm->actual_brightness[i] != dm->brightness[i])
      zeduve_dm_backlight_set_level(dm, i, dm->brightness[i]);

  // 15. Events no flip took.
  {
    // drm_send_event_locked expects the event lock to be held. Events moved to a CRTC by
    // zeduve_dm_commit_planes are null here, so what remains belongs to CRTCs that had no flip to
    // wait for.
    unsigned long flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    for (int i = 0; i < num_crtc; ++i) {
      if (!crtc_entry(state, i)) continue;
      drm_crtc_state* s = state->crtcs[i].new_state;
      if (!s->event) continue;
      drm_send_event_locked(dev, &s->event->base);
      s->event = nullptr;
    }
    spin_unlock_irqrestore(&dev->event_lock, flags);
  }

  // 16.
  drm_atomic_helper_commit_hw_done(state);
  // The old framebuffers are released by the cleanup that follows, so a waiting commit first lets
  // the flips complete; until then the hardware may still be reading them.
  if (wait_for_vblank) drm_atomic_helper_wait_for_flip_done(dev, state);
  drm_atomic_helper_cleanup_planes(dev, state);

  // 17. The pre-OS framebuffer is no longer scanned out.
  if (!adev->mman.keep_stolen_vga_memory) zeduve_bo_free_kernel(&adev->mman.stolen_vga_memory, nullptr, nullptr);
  zeduve_bo_free_kernel(&adev->mman.stolen_extended_memory, nullptr, nullptr);

  // 18.
  if (dc_state_temp) dc_release_state(dc_state_temp);
}

}  // namespace orv
