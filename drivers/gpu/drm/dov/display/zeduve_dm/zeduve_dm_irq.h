// The display manager's interrupts: the seven device interrupt sources of
// the display and their common process hook, the per-source handler tables
// (high context: run in the interrupt; low context: run from a work item),
// the page-flip, vblank, VUPDATE and DMUB outbox handlers, the vblank
// enable/disable of the display manager's CRTCs, and the device display
// funcs that read the vblank counter and scan-out position.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/irq_types.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_record.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/kernel/list.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct dc_stream_state;
struct dc_state;
struct drm_crtc;
struct drm_pending_vblank_event;
struct zeduve_crtc;
struct zeduve_display_funcs;
struct zeduve_irq_src;
struct zeduve_iv_entry;

// Where a handler runs.
enum irq_handler_context : int {
  INTERRUPT_LOW_IRQ_CONTEXT = 0,    // from a work item on "events"; may sleep
  INTERRUPT_HIGH_IRQ_CONTEXT = 1,   // in interrupt context; must not sleep
  INTERRUPT_CONTEXT_NUMBER = 2,
};

// What a caller passes to registration.
struct dc_interrupt_params {
  int requested_polarity;
  int current_polarity;
  dc_irq_source irq_source;
  int int_context;   // irq_handler_context
};

using interrupt_handler = void (*)(void* arg);

// One registration, owned by the table.
struct zeduve_dm_irq_handler_data {
  list_head list;
  interrupt_handler handler;
  void* handler_arg;
  zeduve_display_manager* dm;
  dc_irq_source irq_source;
  work_struct work;   // low context only
};

// The interrupt side of a display-manager CRTC is the CRTC's own record
// (`zeduve_crtc::dm_irq_params`, with the pending flip event in
// `zeduve_crtc::event`): the commit tail writes it under the DRM event lock
// and the interrupt handlers read it under that lock.
using dm_crtc_irq_params = zeduve_dm_irq_params;

// The interrupt side of CRTC `index` (null for an index without a CRTC).
dm_crtc_irq_params* dm_crtc_irq_params_of(zeduve_device* adev, int index);

// A queued vblank enable or disable, carried out under dc_lock.
struct vblank_control_work {
  work_struct work;
  zeduve_display_manager* dm;
  zeduve_crtc* acrtc;
  dc_stream_state* stream;   // referenced, or null
  bool enable;
};

// --- Tables and dispatch ---
void zeduve_dm_set_irq_funcs(zeduve_device* adev);
int zeduve_dm_irq_init(zeduve_device* adev);
void* zeduve_dm_irq_register_interrupt(zeduve_device* adev, const dc_interrupt_params* int_params,
                                       interrupt_handler ih, void* handler_args);
void zeduve_dm_irq_unregister_interrupt(zeduve_device* adev, dc_irq_source irq_source, interrupt_handler ih);
void zeduve_dm_irq_fini(zeduve_device* adev);
void zeduve_dm_irq_suspend(zeduve_device* adev);
// The same without the wait for the sources' work: for a caller that holds
// dc_lock (the reset's display suspend), which that work takes after
// hpd_lock to detect.  Work already queued or running goes on once
// dc_lock is free.
void zeduve_dm_irq_suspend_no_wait(zeduve_device* adev);
void zeduve_dm_irq_resume_early(zeduve_device* adev);
void zeduve_dm_irq_resume_late(zeduve_device* adev);
void zeduve_dm_hpd_init(zeduve_device* adev);
void zeduve_dm_hpd_fini(zeduve_device* adev);
void zeduve_dm_outbox_init(zeduve_device* adev);
// The process hook of all seven device sources; interrupt context.
int zeduve_dm_irq_handler(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

// --- Set operations of the device sources ---
int zeduve_dm_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_vline0_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_dmub_outbox_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_vupdate_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_dmub_trace_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_pflip_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int zeduve_dm_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);

// --- The display manager's handlers ---
// The chip generation's vblank, VUPDATE, page-flip and hot-plug sources: 0 or -22.
int dm_register_irq_handlers(zeduve_device* adev);
int dm_register_outbox_irq_handlers(zeduve_device* adev);
void dm_pflip_high_irq(void* interrupt_params);
void dm_crtc_high_irq(void* interrupt_params);
void dm_vupdate_high_irq(void* interrupt_params);
void dm_dmub_outbox1_low_irq(void* interrupt_params);
zeduve_crtc* get_crtc_by_otg_inst(zeduve_device* adev, int otg_inst);

// --- Vblank ---
// The display manager switches a CRTC's vblank and v-update sources in the
// Display Core itself; this keeps the source's enable count (0 or 1) in
// step with that, so re-applying the counts after a GPU reset leaves the
// source as it was last switched.
void dm_irq_note_switched(zeduve_device* adev, zeduve_irq_src* src, const zeduve_crtc* acrtc, bool on);
int dm_enable_vblank(drm_crtc* crtc);
void dm_disable_vblank(drm_crtc* crtc);
void vblank_control_worker(work_struct* work);
void manage_dm_interrupts(zeduve_device* adev, dc_state* state, bool enable);
extern const zeduve_display_funcs dm_display_funcs;
u32 dm_vblank_get_counter(zeduve_device* adev, int crtc);
int dm_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position);

}  // namespace orv
