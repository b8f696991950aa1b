// The display manager's interrupts.  Every display vector of the device's
// interrupt registry lands in zeduve_dm_irq_handler, which turns it into a
// Display Core source, acknowledges it, runs the source's high-context
// handlers at once and queues one of its low-context registrations on the
// system work queue.  On top of that table sit the display manager's own
// handlers (page flip, vblank, VUPDATE, DMUB outbox) and the vblank
// switching of its CRTCs.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// IH source ids of the display vectors, per chip generation.
inline constexpr u32 kClientDce = 4;
// Each id here is the first of a run, indexed by CRTC or OTG. The DCN runs and the vblank runs
// step by one, so DCN vblanks use 60, 61, 62. The DCE VUPDATE and page-flip runs step by two and
// interleave: 7, 9, 11 for VUPDATE and 8, 10, 12 for page flips. dm_register_irq_handlers applies
// these steps, so a changed base must keep the runs apart.
inline constexpr u32 kSrcDcn10Vblank = 60;
inline constexpr u32 kSrcDcn10Vupdate = 87;
inline constexpr u32 kSrcDcn10Pflip = 79;
inline constexpr u32 kSrcDcn10Hpd = 9;
inline constexpr u32 kSrcDcn10Outbox = 104;
inline constexpr u32 kSrcDceVblank = 19;
inline constexpr u32 kSrcDceVupdate = 7;
inline constexpr u32 kSrcDcePflip = 8;
inline constexpr u32 kSrcDceHpd = 42;
inline constexpr u32 kSrcDce6Vblank = 1;

// The trace outbox is read at most this many times per interrupt.
inline constexpr int kDmubTraceMaxReads = 65;

// One flag for all devices: the first interrupt that uses up the whole read budget raises the
// warning, and later ones stay quiet until the module is loaded again.
constinit bool trace_flood_warned = false;

// Interrupt sources as the tables index them.
constexpr int kSourceCount = static_cast<int>(DAL_IRQ_SOURCES_NUMBER);

// Guards each index into the two handler tables that comes from outside: registration,
// unregistration and dispatch test it first, because handler_list itself does no range check.
bool valid_source(int src) { return src > static_cast<int>(DC_IRQ_SOURCE_INVALID) && src < kSourceCount; }

// The work item is embedded in the registration, so container_of leads back to the handler and its
// argument. The registration must therefore stay allocated until its work has finished, which is
// why the paths that free low registrations flush first.
void dm_irq_work_func(work_struct* work) {
  zeduve_dm_irq_handler_data* data = container_of(work, zeduve_dm_irq_handler_data, work);
  data->handler(data->handler_arg);
}

// Any context other than the low one selects the high table. Registration rejects unknown contexts
// beforehand, and the loops over contexts stay below INTERRUPT_CONTEXT_NUMBER.
list_head* handler_list(zeduve_display_manager* dm, int context, int src) {
  return context == INTERRUPT_LOW_IRQ_CONTEXT ? &dm->irq_handler_list_low_tab[src]
                                              : &dm->irq_handler_list_high_tab[src];
}

// Frees every registration; the low ones' work must be finished.
void release_all_registrations(zeduve_display_manager* dm) {
  for (int src = 0; src < kSourceCount; ++src) {
    for (int ctx = 0; ctx < INTERRUPT_CONTEXT_NUMBER; ++ctx) {
      list_head* head = handler_list(dm, ctx, src);
      // A null next pointer means that the head was never initialised, as in zeroed memory.
      // Walking such a list would dereference null, so the head is skipped.
      if (!head->next) continue;
      zeduve_dm_irq_handler_data *data, *tmp;
      // The safe form of the iterator reads the next entry beforehand, because the current one is
      // freed inside the loop.
      list_for_each_entry_safe(data, tmp, head, list) {
        list_del(&data->list);
        kfree(data);
      }
    }
  }
}

// Waits for the work of each low registration of one source. flush_work can sleep, so this must
// not run under the table spinlock or in interrupt context.
void flush_low_work(zeduve_display_manager* dm, int src) {
  list_head* head = &dm->irq_handler_list_low_tab[src];
  if (!head->next) return;
  zeduve_dm_irq_handler_data* data;
  list_for_each_entry(data, head, list) flush_work(&data->work);
}

// The caller holds the table lock, and both heads must have been set up by zeduve_dm_irq_init: an
// uninitialised head has a null next pointer and would not count as empty.
bool source_has_registration(zeduve_display_manager* dm, int src) {
  return !list_empty(&dm->irq_handler_list_low_tab[src]) || !list_empty(&dm->irq_handler_list_high_tab[src]);
}

// Re-enables the sources [first, last] that have a registration.
void resume_sources(zeduve_device* adev, int first, int last) {
  zeduve_display_manager* dm = &adev->dm;
  unsigned long flags;
  // The lock keeps the check for a registration and the switching of the source together, so that
  // no handler can be added or removed between the two.
  spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
  for (int src = first; src <= last; ++src)
    if (source_has_registration(dm, src)) (void)dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(src), true);
  spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
}

// The device sources the display manager adds to the registry.
zeduve_irq_src* dm_device_source(zeduve_device* adev, int i) {
  // zeduve_dm_irq_init walks this array by index until it meets null and takes each source out of
  // the registry before a second bring-up. A device source newly added to the registry by this
  // code needs an entry here too, or it would still be registered when it is added again.
  zeduve_irq_src* const all[] = {&adev->crtc_irq,        &adev->vline0_irq,  &adev->dmub_outbox_irq,
                                 &adev->vupdate_irq,     &adev->dmub_trace_irq, &adev->pageflip_irq,
                                 &adev->hpd_irq};
  return i < static_cast<int>(sizeof(all) / sizeof(all[0])) ? all[i] : nullptr;
}

// CRTC-indexed set operation: enables `base + OTG` of the CRTC of `type`.
int set_crtc_indexed(zeduve_device* adev, const char* name, int base, u32 type, u32 state) {
  // The type is an index into the CRTC array, while the Display Core source is counted by OTG, and
  // the two can differ. With type 0 driven by OTG 2 and the vblank base, the source switched is
  // IRQ_TYPE_VBLANK + 2. An index out of range, or one without a CRTC, is logged and still
  // reported as 0.
  zeduve_crtc* acrtc = type < static_cast<u32>(ZEDUVE_MAX_CRTCS) ? adev->mode_info.crtcs[type] : nullptr;
  if (!acrtc) {
    DRM_ERROR("%s: crtc is NULL at id :%d\n", name, static_cast<int>(type));
    return 0;
  }
  // A CRTC with no OTG assigned has no source to switch. Without this return, base - 1 would
  // address a source that belongs to another block.
  if (acrtc->otg_inst == -1) return 0;
  (void)dc_interrupt_set(adev->dm.dc, static_cast<dc_irq_source>(base + acrtc->otg_inst), state == 1);
  return 0;
}

// The function tables of the device sources differ only in how they switch the source. They share
// zeduve_dm_irq_handler for processing, since it finds the Display Core source from the interrupt
// entry and not from the table it was reached through.
constexpr zeduve_irq_src_funcs kCrtcIrqFuncs = {.set = zeduve_dm_set_crtc_irq_state, .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kVline0IrqFuncs = {.set = zeduve_dm_set_vline0_irq_state,
                                                  .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kDmubOutboxIrqFuncs = {.set = zeduve_dm_set_dmub_outbox_irq_state,
                                                      .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kVupdateIrqFuncs = {.set = zeduve_dm_set_vupdate_irq_state,
                                                   .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kDmubTraceIrqFuncs = {.set = zeduve_dm_set_dmub_trace_irq_state,
                                                     .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kPflipIrqFuncs = {.set = zeduve_dm_set_pflip_irq_state,
                                                 .process = zeduve_dm_irq_handler};
constexpr zeduve_irq_src_funcs kHpdIrqFuncs = {.set = zeduve_dm_set_hpd_irq_state, .process = zeduve_dm_irq_handler};

// Adds one IH source id and registers `handler` in high context for its
// Display Core source, with the matching entry of `params` (`count`
// entries, the first for Display Core source `base`) as argument.
int add_high_handler(zeduve_device* adev, u32 client, u32 src_id, zeduve_irq_src* device_src,
                     common_irq_params* params, int base, int count, interrupt_handler handler, const char* failure) {
  if (zeduve_irq_add(adev, client, src_id, device_src)) {
    DRM_ERROR("%s", failure);
    return -EINVAL;
  }
  dc_interrupt_params int_params = {};
  int_params.int_context = INTERRUPT_HIGH_IRQ_CONTEXT;
  int_params.irq_source = dc_interrupt_to_irq_source(adev->dm.dc, src_id, 0);
  // The position in the parameter array follows from the Display Core source, not from the loop
  // counter of the caller. If the Display Core maps an id to base + 2, the third entry is used,
  // whatever order the ids were added in.
  const int index = static_cast<int>(int_params.irq_source) - base;
  // The source comes from the Display Core's table: one outside the block
  // this handler serves has no parameter entry and is not registered.
  if (index < 0 || index >= count) {
    DRM_ERROR("DM_IRQ: invalid irq_source: %d!\n", static_cast<int>(int_params.irq_source));
    // This counts as success, so the caller's loop goes on with the next id. Only a failed
    // addition to the registry ends the bring-up.
    return 0;
  }
  // The handler receives a pointer to this entry, not a copy, so the array must outlive the
  // registration. The irq_src stored here is what the handlers later use to work out their OTG
  // number.
  common_irq_params* c = &params[index];
  c->adev = adev;
  c->irq_src = int_params.irq_source;
  (void)zeduve_dm_irq_register_interrupt(adev, &int_params, handler, c);
  return 0;
}

// Covers both the variable and the fixed active state. The handlers use it to decide which
// interrupt handles the vblank; dm_crtc_high_irq tests for the variable state alone before it
// updates the vertical total.
bool vrr_active(mod_vrr_state state) { return state == VRR_STATE_ACTIVE_VARIABLE || state == VRR_STATE_ACTIVE_FIXED; }

// Reads the stream from the CRTC's DRM state, which may differ from the interrupt-side copy in
// dm_irq_params while a commit is under way. The result is null when there is no CRTC, state or
// stream, and no reference is taken here.
dc_stream_state* crtc_state_stream(drm_crtc* crtc) {
  return crtc && crtc->state ? to_dm_crtc_state(crtc->state)->stream : nullptr;
}

// Runs the variable-refresh update of a CRTC's stream and programs the new
// vertical-total range; event lock held.
void vrr_v_update(zeduve_device* adev, dm_crtc_irq_params* p) {
  // The module first computes the new adjustment into vrr_params, then the next call programs it,
  // so the order matters. Callers check that the stream is not null.
  mod_zuvedaza_handle_v_update(adev->dm.zuvedaza_module, p->stream, &p->vrr_params);
  (void)dc_stream_adjust_vmin_vmax(adev->dm.dc, p->stream, &p->vrr_params.adjust);
}

// Does nothing, but fills the bandwidth_update slot of dm_display_funcs, so that the pointer is
// never null.
void dm_bandwidth_update(zeduve_device*) {}

}  // namespace

dm_crtc_irq_params* dm_crtc_irq_params_of(zeduve_device* adev, int index) {
  // The index is checked against both array limits. Null comes back for an index out of range or a
  // missing CRTC, and the interrupt handlers return early on it.
  if (index < 0 || index >= DM_IRQ_CRTCS || index >= ZEDUVE_MAX_CRTCS) return nullptr;
  zeduve_crtc* acrtc = adev->mode_info.crtcs[index];
  return acrtc ? &acrtc->dm_irq_params : nullptr;
}

// --- Tables and dispatch ---

void zeduve_dm_set_irq_funcs(zeduve_device* adev) {
  // The number of types bounds the type values of each source: one per CRTC for the CRTC-indexed
  // ones, one per hot-plug pin for HPD, and a single one for each of the two DMUB sources. The
  // CRTC and HPD counts must therefore be known before this runs.
  const u32 crtcs = static_cast<u32>(adev->mode_info.num_crtc);
  adev->crtc_irq.num_types = crtcs;
  adev->crtc_irq.funcs = &kCrtcIrqFuncs;
  adev->vline0_irq.num_types = crtcs;
  adev->vline0_irq.funcs = &kVline0IrqFuncs;
  adev->dmub_outbox_irq.num_types = 1;
  adev->dmub_outbox_irq.funcs = &kDmubOutboxIrqFuncs;
  adev->vupdate_irq.num_types = crtcs;
  adev->vupdate_irq.funcs = &kVupdateIrqFuncs;
  adev->dmub_trace_irq.num_types = 1;
  adev->dmub_trace_irq.funcs = &kDmubTraceIrqFuncs;
  adev->pageflip_irq.num_types = crtcs;
  adev->pageflip_irq.funcs = &kPflipIrqFuncs;
  adev->hpd_irq.num_types = static_cast<u32>(adev->mode_info.num_hpd);
  adev->hpd_irq.funcs = &kHpdIrqFuncs;
}

int zeduve_dm_irq_init(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  DRM_DEBUG_KMS("DM_IRQ\n");
  // A display manager brought up again on the same device: what the earlier
  // bring-up registered is released first, and its device sources leave the
  // registry so that they can be added again.
  if (dm->irq_handler_list_low_tab[0].next) {
    // All queued low work must finish before the registrations are freed, because each work item
    // lives inside its registration.
    for (int src = 0; src < kSourceCount; ++src) flush_low_work(dm, src);
    release_all_registrations(dm);
    for (int i = 0; dm_device_source(adev, i); ++i) zeduve_irq_remove(adev, dm_device_source(adev, i));
  }
  spin_lock_init(&dm->irq_handler_list_table_lock);
  // Besides emptying the lists, this makes the next pointers non-null. The next bring-up and
  // zeduve_dm_irq_fini read the first low head's next pointer as the mark that the tables were set
  // up.
  for (int src = 0; src < kSourceCount; ++src) {
    INIT_LIST_HEAD(&dm->irq_handler_list_low_tab[src]);
    INIT_LIST_HEAD(&dm->irq_handler_list_high_tab[src]);
  }
  return 0;
}

// Validates the request, then appends a registration to the list of its source and context, so
// handlers of one source run in the order they were registered. The returned pointer is null on
// failure. The list owns the registration, and the caller must not free it.
void* zeduve_dm_irq_register_interrupt(zeduve_device* adev, const dc_interrupt_params* int_params,
                                       interrupt_handler ih, void* handler_args) {
  if (!int_params || !ih) {
    DRM_ERROR("DM_IRQ: invalid input!\n");
    return nullptr;
  }
  const int context = int_params->int_context;
  if (context != INTERRUPT_LOW_IRQ_CONTEXT && context != INTERRUPT_HIGH_IRQ_CONTEXT) {
    DRM_ERROR("DM_IRQ: invalid context: %d!\n", context);
    return nullptr;
  }
  const int src = static_cast<int>(int_params->irq_source);
  if (!valid_source(src)) {
    DRM_ERROR("DM_IRQ: invalid irq_source: %d!\n", src);
    return nullptr;
  }
  // GFP_KERNEL may sleep, so the allocation comes before the spinlock is taken, and this function
  // must not be called from interrupt context.
  auto* data = static_cast<zeduve_dm_irq_handler_data*>(kzalloc(sizeof(zeduve_dm_irq_handler_data), GFP_KERNEL));
  if (!data) {
    DRM_ERROR("DM_IRQ: failed to allocate irq handler!\n");
    return nullptr;
  }
  zeduve_display_manager* dm = &adev->dm;
  data->handler = ih;
  data->handler_arg = handler_args;
  data->dm = dm;
  data->irq_source = int_params->irq_source;
  // High registrations never get an initialised work item, which is why unregistration flushes
  // only those found in the low table.
  if (context == INTERRUPT_LOW_IRQ_CONTEXT) INIT_WORK(&data->work, dm_irq_work_func);

  unsigned long flags;
  spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
  list_add_tail(&data->list, handler_list(dm, context, src));
  spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
  DRM_DEBUG_KMS("DM_IRQ: added irq handler: %p for: dal_src=%d, irq context=%d\n", static_cast<void*>(data), src,
                context);
  return data;
}

// Finds a registration by its handler function and not by its argument. When one source has the
// same handler registered several times with different arguments, one call removes the first match
// and leaves the rest.
void zeduve_dm_irq_unregister_interrupt(zeduve_device* adev, dc_irq_source irq_source, interrupt_handler ih) {
  const int src = static_cast<int>(irq_source);
  if (!ih) {
    DRM_ERROR("DM_IRQ: invalid handler_idx==NULL!\n");
    return;
  }
  if (!valid_source(src)) {
    DRM_ERROR("DM_IRQ: invalid irq_source:%d!\n", src);
    return;
  }
  zeduve_display_manager* dm = &adev->dm;
  zeduve_dm_irq_handler_data* found = nullptr;
  int found_context = 0;
  unsigned long flags;
  spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
  for (int ctx = 0; ctx < INTERRUPT_CONTEXT_NUMBER && !found; ++ctx) {
    zeduve_dm_irq_handler_data* data;
    list_for_each_entry(data, handler_list(dm, ctx, src), list) {
      if (data->handler != ih) continue;
      // The entry is unlinked under the lock, so no later interrupt can queue it, and it is
      // flushed and freed after the lock is dropped because flush_work may sleep. A low handler
      // must therefore not unregister itself from its own work: it would wait for itself to end.
      list_del(&data->list);
      found = data;
      found_context = ctx;
      break;
    }
  }
  spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
  if (!found) {
    DRM_ERROR("DM_IRQ: failed to find irq handler:%p for irq_source:%d!\n", reinterpret_cast<void*>(ih), src);
    return;
  }
  // A low registration's work may still be queued: it runs out first.
  if (found_context == INTERRUPT_LOW_IRQ_CONTEXT) flush_work(&found->work);
  DRM_DEBUG_KMS("DM_IRQ: removed irq handler: %p for: dal_src=%d, irq context=%d\n", static_cast<void*>(found), src,
                found_context);
  kfree(found);
}

void zeduve_dm_irq_fini(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  DRM_DEBUG_KMS("DM_IRQ: releasing resources.\n");
  if (!dm->irq_handler_list_low_tab[0].next) return;   // the tables were never set up
  // The flush runs before the lock is taken, since it can sleep. The freed lists are left empty
  // but initialised, so a second call finds nothing and does no harm.
  for (int src = 0; src < kSourceCount; ++src) flush_low_work(dm, src);
  unsigned long flags;
  spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
  release_all_registrations(dm);
  spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
}

namespace {
// Switches every hot-plug and short-pulse source with a registration off;
// with `wait`, then waits (outside the table lock) for its low-context work.
void suspend_hpd_sources(zeduve_device* adev, bool wait) {
  zeduve_display_manager* dm = &adev->dm;
  DRM_DEBUG_KMS("DM_IRQ: suspend\n");
  // The loop runs over source numbers from the first hot-plug source to the last short-pulse one,
  // so it relies on the two groups forming one unbroken range in the enum.
  for (int src = DC_IRQ_SOURCE_HPD1; src <= static_cast<int>(DC_IRQ_SOURCE_HPD6RX); ++src) {
    unsigned long flags;
    spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
    const bool registered = source_has_registration(dm, src);
    if (registered) (void)dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(src), false);
    spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
    if (registered && wait) flush_low_work(dm, src);
  }
}
}  // namespace

void zeduve_dm_irq_suspend(zeduve_device* adev) { suspend_hpd_sources(adev, true); }

// For callers that cannot wait for the handlers: the sources are off on return, but low work that
// was already queued may still run afterwards.
void zeduve_dm_irq_suspend_no_wait(zeduve_device* adev) { suspend_hpd_sources(adev, false); }

// Resuming is split in two. Short pulses come back here, and the long hot-plug sources follow in
// zeduve_dm_irq_resume_late. Suspend switches off both groups, so both calls are needed to undo
// it.
void zeduve_dm_irq_resume_early(zeduve_device* adev) {
  DRM_DEBUG_KMS("DM_IRQ: early resume\n");
  resume_sources(adev, DC_IRQ_SOURCE_HPD1RX, DC_IRQ_SOURCE_HPD6RX);
}

void zeduve_dm_irq_resume_late(zeduve_device* adev) {
  DRM_DEBUG_KMS("DM_IRQ: resume\n");
  resume_sources(adev, DC_IRQ_SOURCE_HPD1, DC_IRQ_SOURCE_HPD6);
}

namespace {
// Switches both hot-plug sources of every display-manager connector's link.
void set_connector_hpd_sources(zeduve_device* adev, bool enable) {
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
  drm_for_each_connector_iter(connector, &iter) {
    // The cast to a display-manager connector below is valid only for connectors that carry this
    // function table. Others on the device's list are skipped.
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    const dc_link* link = to_zeduve_dm_connector(connector)->dc_link;
    if (!link) continue;
    // A link may lack either of the two sources, so each is tested on its own before it is
    // switched.
    if (link->irq_source_hpd != DC_IRQ_SOURCE_INVALID) (void)dc_interrupt_set(adev->dm.dc, link->irq_source_hpd, enable);
    if (link->irq_source_hpd_rx != DC_IRQ_SOURCE_INVALID)
      (void)dc_interrupt_set(adev->dm.dc, link->irq_source_hpd_rx, enable);
  }
  drm_connector_list_iter_end(&iter);
}
}  // namespace

void zeduve_dm_hpd_init(zeduve_device* adev) {
  set_connector_hpd_sources(adev, true);
  // Besides the links' sources, each hot-plug pin gets a reference in the interrupt registry,
  // which zeduve_dm_hpd_fini puts back. A failure is logged with the pin counted from 1, and the
  // loop goes on with the remaining pins.
  for (int i = 0; i < adev->mode_info.num_hpd; ++i)
    if (zeduve_irq_get(adev, &adev->hpd_irq, static_cast<u32>(i)))
      printk(KERN_ERR "zeduve: [drm] *ERROR* DM_IRQ: Failed get HPD for source=%d)!\n", i + 1);
}

void zeduve_dm_hpd_fini(zeduve_device* adev) {
  set_connector_hpd_sources(adev, false);
  // The device's teardown switches every interrupt source off and finishes
  // the interrupt hardware before the blocks' hardware teardown: the HPD
  // references went with it, and a put would only fail.
  if (!adev->irq.installed) return;
  for (int i = 0; i < adev->mode_info.num_hpd; ++i)
    if (zeduve_irq_put(adev, &adev->hpd_irq, static_cast<u32>(i)))
      printk(KERN_ERR "zeduve: [drm] *ERROR* DM_IRQ: Failed put HPD for source=%d!\n", i + 1);
}

void zeduve_dm_outbox_init(zeduve_device* adev) { (void)dc_interrupt_set(adev->dm.dc, DC_IRQ_SOURCE_DMCUB_OUTBOX, true); }

int zeduve_dm_irq_handler(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  zeduve_display_manager* dm = &adev->dm;
  // An IH source id alone can be shared by several signals, as the single HPD id is. The first
  // data word is passed along so that the Display Core can tell them apart.
  const dc_irq_source source = dc_interrupt_to_irq_source(dm->dc, entry->src_id, entry->src_data[0]);
  dc_interrupt_ack(dm->dc, source);
  const int src = static_cast<int>(source);
  if (!valid_source(src)) return 0;   // no table entry: acknowledged and otherwise ignored

  unsigned long flags;
  spin_lock_irqsave(&dm->irq_handler_list_table_lock, flags);
  zeduve_dm_irq_handler_data* data;
  // High handlers run with the table lock held and interrupts off. They must not sleep, and they
  // must not register or unregister a handler, since that would take the same lock again.
  list_for_each_entry(data, &dm->irq_handler_list_high_tab[src], list) data->handler(data->handler_arg);

  list_head* low = &dm->irq_handler_list_low_tab[src];
  if (!list_empty(low)) {
    zeduve_dm_irq_handler_data* idle = nullptr;
    list_for_each_entry(data, low, list) {
      // The pending mark is cleared before a work function starts. An entry whose handler is
      // already running thus counts as idle and can be queued again, so an interrupt that arrives
      // during the handler still leads to another run.
      if (!work_pending(&data->work)) {
        idle = data;
        break;
      }
    }
    if (idle) {
      (void)schedule_work(&idle->work);
    } else {
      // Every registration's work is still queued: a copy of the first takes
      // this interrupt and stays for later ones.
      const zeduve_dm_irq_handler_data* first = list_first_entry(low, zeduve_dm_irq_handler_data, list);
      // The lock is held, so the allocation must not sleep. Example with one registration and
      // three interrupts before the work queue gets to run: the first queues the original, the
      // second adds a copy and the third another, leaving three entries in the list. The copies
      // are freed together with the original when the tables are released.
      auto* copy = static_cast<zeduve_dm_irq_handler_data*>(kzalloc(sizeof(zeduve_dm_irq_handler_data), GFP_ATOMIC));
      if (!copy) {
        DRM_ERROR("DM_IRQ: failed to allocate irq handler!\n");
      } else {
        copy->handler = first->handler;
        copy->handler_arg = first->handler_arg;
        copy->dm = first->dm;
        copy->irq_source = first->irq_source;
        INIT_WORK(&copy->work, dm_irq_work_func);
        list_add_tail(&copy->list, low);
        if (schedule_work(&copy->work))
          DRM_DEBUG_KMS("Queued work for handling interrupt from display for IRQ source %d\n", src);
        else
          DRM_DEBUG_KMS("Failed to queue work for handling interrupt from display for IRQ source %d\n", src);
      }
    }
  }
  spin_unlock_irqrestore(&dm->irq_handler_list_table_lock, flags);
  return 0;
}

// --- Set operations ---

int zeduve_dm_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  return set_crtc_indexed(adev, "zeduve_dm_set_crtc_irq_state", IRQ_TYPE_VBLANK, type, state);
}
int zeduve_dm_set_vline0_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  return set_crtc_indexed(adev, "zeduve_dm_set_vline0_irq_state", IRQ_TYPE_VLINE0, type, state);
}
int zeduve_dm_set_vupdate_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  return set_crtc_indexed(adev, "zeduve_dm_set_vupdate_irq_state", IRQ_TYPE_VUPDATE, type, state);
}
int zeduve_dm_set_pflip_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  return set_crtc_indexed(adev, "zeduve_dm_set_pflip_irq_state", IRQ_TYPE_PFLIP, type, state);
}
int zeduve_dm_set_dmub_outbox_irq_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  (void)dc_interrupt_set(adev->dm.dc, DC_IRQ_SOURCE_DMCUB_OUTBOX, state == 1);
  return 0;
}
int zeduve_dm_set_dmub_trace_irq_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  (void)dc_interrupt_set(adev->dm.dc, DC_IRQ_SOURCE_DMCUB_OUTBOX0, state == 1);
  return 0;
}
int zeduve_dm_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // HPD types count from 0 and Display Core sources from 1, so type 0 switches source 1. A type
  // beyond the hot-plug range becomes the invalid source.
  const dc_irq_source src =
      type < static_cast<u32>(DC_IRQ_SOURCE_HPD_COUNT) ? static_cast<dc_irq_source>(type + 1) : DC_IRQ_SOURCE_INVALID;
  (void)dc_interrupt_set(adev->dm.dc, src, state == 1);
  return 0;
}

// --- Registration of the display manager's handlers ---

int dm_register_irq_handlers(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  const u32 chip = adev->asic_type;
  const int crtcs = adev->mode_info.num_crtc;
  // The three groups choose the ids, the strides and the counts below. A chip that fits none of
  // them is refused before anything is added to the registry.
  const bool dce6 = chip <= CHIP_RIZOV;
  const bool dce = chip >= CHIP_ZUVADIV && chip <= CHIP_ZEDA20 && chip != CHIP_RUZOR;
  const bool dcn = chip == CHIP_DADED || chip == CHIP_VAZEZI || chip == CHIP_ZIZA10 ||
                   (chip >= CHIP_ZIZA14 && chip <= CHIP_VEZUDO_DURO);
  if (!dce6 && !dce && !dcn) {
    DRM_ERROR("Unsupported ASIC type: 0x%X\n", chip);
    return -EINVAL;
  }
  const u32 client = dcn || chip >= CHIP_ZEDA10 ? kClientDce : ZEDUVE_IRQ_CLIENTID_LEGACY;

  // Vblank.
  const u32 vblank_first = dcn ? kSrcDcn10Vblank : dce6 ? kSrcDce6Vblank : kSrcDceVblank;
  // The DCE path adds an id for each possible CRTC, while DCE 6 and DCN add only as many as the
  // device reports.
  const int vblank_count = dce ? ZEDUVE_MAX_CRTCS : crtcs;
  for (int i = 0; i < vblank_count; ++i)
    if (add_high_handler(adev, client, vblank_first + static_cast<u32>(i), &adev->crtc_irq, dm->vblank_params,
                         DC_IRQ_SOURCE_VBLANK1, 6, dm_crtc_high_irq, "Failed to add crtc irq id!\n"))
      return -EINVAL;

  // VUPDATE (none on DCE 6).
  if (!dce6) {
    const int n = dcn ? crtcs : ZEDUVE_MAX_CRTCS;
    for (int i = 0; i < n; ++i) {
      // For the third CRTC (i = 2) this gives 89 on DCN and 11 on DCE.
      const u32 id = dcn ? kSrcDcn10Vupdate + static_cast<u32>(i) : kSrcDceVupdate + 2 * static_cast<u32>(i);
      if (add_high_handler(adev, client, id, &adev->vupdate_irq, dm->vupdate_params, DC_IRQ_SOURCE_VUPDATE1, 6,
                           dm_vupdate_high_irq, "Failed to add vupdate irq id!\n"))
        return -EINVAL;
    }
  }

  // Page flip.
  int pflips = ZEDUVE_MAX_CRTCS;
  if (dcn) {
    // Without a Display Core or a resource pool the count is 0 and no page-flip source is added.
    // With 4 timing generators the ids are 79 to 82; the cap of 7 ends the run at 85, below the
    // first VUPDATE id.
    const u32 otgs = dm->dc && dm->dc->res_pool ? dm->dc->res_pool->timing_generator_count : 0;
    pflips = otgs < 7 ? static_cast<int>(otgs) : 7;   // one parameter entry per OTG and the underlay
  }
  for (int i = 0; i < pflips; ++i) {
    const u32 id = dcn ? kSrcDcn10Pflip + static_cast<u32>(i) : kSrcDcePflip + 2 * static_cast<u32>(i);
    if (add_high_handler(adev, client, id, &adev->pageflip_irq, dm->pflip_params, DC_IRQ_SOURCE_PFLIP1, 7,
                         dm_pflip_high_irq, "Failed to add page flip irq id!\n"))
      return -EINVAL;
  }

  // Hot plug: the source id once; the handlers are the connectors'.
  if (zeduve_irq_add(adev, client, dcn ? kSrcDcn10Hpd : kSrcDceHpd, &adev->hpd_irq)) {
    DRM_ERROR("Failed to add hpd irq id!\n");
    return -EINVAL;
  }
  return 0;
}

int dm_register_outbox_irq_handlers(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  // The device source is added even when there is no DMUB service, while the handler is registered
  // only when there is one.
  if (zeduve_irq_add(adev, kClientDce, kSrcDcn10Outbox, &adev->dmub_outbox_irq)) return -EINVAL;
  if (dm->dc && dm->dc->ctx && dm->dc->ctx->dmub_srv) {
    dc_interrupt_params int_params = {};
    int_params.int_context = INTERRUPT_LOW_IRQ_CONTEXT;
    int_params.irq_source = dc_interrupt_to_irq_source(dm->dc, kSrcDcn10Outbox, 0);
    // The low handler compares the irq_src stored here with the outbox source before it reads
    // notifications, so the value must come from the same translation that dispatch uses.
    common_irq_params* c = &dm->dmub_outbox_params[0];
    c->adev = adev;
    c->irq_src = int_params.irq_source;
    (void)zeduve_dm_irq_register_interrupt(adev, &int_params, dm_dmub_outbox1_low_irq, c);
  }
  return 0;
}

// OTGs are assigned to CRTCs at run time, so the match is a search and not an index. Null means
// that no CRTC currently uses the OTG, and the handlers then ignore the interrupt. An instance of
// -1 warns and falls back to the first CRTC.
zeduve_crtc* get_crtc_by_otg_inst(zeduve_device* adev, int otg_inst) {
  drm_device* dev = adev_to_drm(adev);
  if (otg_inst == -1) {
    WARN_ON(1);
    return adev->mode_info.crtcs[0];
  }
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
    if (acrtc->otg_inst == otg_inst) return acrtc;
  }
  return nullptr;
}

// --- The display manager's handlers ---

void dm_pflip_high_irq(void* interrupt_params) {
  auto* params = static_cast<common_irq_params*>(interrupt_params);
  zeduve_device* adev = params->adev;
  // Sources of one kind are numbered by OTG, so subtracting the base gives the instance:
  // IRQ_TYPE_PFLIP + 2 belongs to OTG 2. The vblank and VUPDATE handlers do the same with their
  // own bases.
  zeduve_crtc* acrtc = get_crtc_by_otg_inst(adev, static_cast<int>(params->irq_src) - IRQ_TYPE_PFLIP);
  if (!acrtc) return;
  dm_crtc_irq_params* p = dm_crtc_irq_params_of(adev, static_cast<int>(acrtc->base.index));
  if (!p) return;
  drm_device* dev = adev_to_drm(adev);
  drm_crtc* crtc = &acrtc->base;

  unsigned long flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  // The flip status and the event are both protected by the event lock. An interrupt without a
  // submitted flip is dropped, so that an event cannot be completed twice.
  if (acrtc->pflip_status != ZEDUVE_FLIP_SUBMITTED) {
    spin_unlock_irqrestore(&dev->event_lock, flags);
    return;
  }
  drm_pending_vblank_event* e = acrtc->event;
  WARN_ON(!e);
  // Clearing the pointer hands the event over to this function, which either sends it or puts it
  // on the device's list below.
  acrtc->event = nullptr;

  u32 vbl_start = 0, vbl_end = 0, hpos = 0, vpos = 0;
  if (!vrr_active(p->vrr_params.state) || !p->stream ||
      !dc_stream_get_scanoutpos(p->stream, &vbl_start, &vbl_end, &hpos, &vpos) || vpos < vbl_start) {
    (void)drm_crtc_accurate_vblank_count(crtc);
    if (e) {
      // Sending the event also ends the need for the vblank reference held for the flip, so it is
      // dropped here. On the deferred path it stays held, because DRM's vblank handling drops it
      // when it sends the queued event.
      drm_crtc_send_vblank_event(crtc, e);
      drm_crtc_vblank_put(crtc);
    }
  } else if (e) {
    // Inside the front porch of a variable refresh: the vblank handling that
    // follows sends the event with the right time stamp.
    e->sequence = drm_crtc_vblank_count(crtc);
    e->pipe = crtc->index;
    list_add_tail(&e->base.link, &dev->vblank_event_list);
  }
  p->last_flip_vblank = adev->mode_info.funcs && adev->mode_info.funcs->vblank_get_counter
                            ? adev->mode_info.funcs->vblank_get_counter(adev, static_cast<int>(crtc->index))
                            : 0;
  // The status returns to none on both paths, since a deferred event already belongs to the
  // device's list and the CRTC can take the next flip.
  acrtc->pflip_status = ZEDUVE_FLIP_NONE;
  spin_unlock_irqrestore(&dev->event_lock, flags);
}

void dm_crtc_high_irq(void* interrupt_params) {
  auto* params = static_cast<common_irq_params*>(interrupt_params);
  zeduve_device* adev = params->adev;
  zeduve_crtc* acrtc = get_crtc_by_otg_inst(adev, static_cast<int>(params->irq_src) - IRQ_TYPE_VBLANK);
  if (!acrtc) return;
  dm_crtc_irq_params* p = dm_crtc_irq_params_of(adev, static_cast<int>(acrtc->base.index));
  if (!p) return;
  drm_crtc* crtc = &acrtc->base;

  // With a variable refresh the vblank is handled at VUPDATE, after the front porch.
  if (!vrr_active(p->vrr_params.state)) (void)drm_crtc_handle_vblank(crtc);
  // Older families run the variable-refresh update in dm_vupdate_high_irq instead, so nothing
  // further is left to do for them here.
  if (adev->family < ZEDUVE_FAMILY_AI) return;

  drm_device* dev = adev_to_drm(adev);
  unsigned long flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  if (p->stream && p->vrr_params.supported && p->vrr_params.state == VRR_STATE_ACTIVE_VARIABLE)
    vrr_v_update(adev, p);
  // Without active planes no flip completes by itself: its event goes now.
  if (adev->family >= ZEDUVE_FAMILY_RV && acrtc->pflip_status == ZEDUVE_FLIP_SUBMITTED && p->active_planes == 0) {
    // With no plane active no page-flip interrupt will arrive for the submitted flip. Its event is
    // sent here and its vblank reference dropped, or whoever waits for the flip would wait on.
    if (acrtc->event) {
      drm_crtc_send_vblank_event(crtc, acrtc->event);
      acrtc->event = nullptr;
      drm_crtc_vblank_put(crtc);
    }
    acrtc->pflip_status = ZEDUVE_FLIP_NONE;
  }
  spin_unlock_irqrestore(&dev->event_lock, flags);
}

void dm_vupdate_high_irq(void* interrupt_params) {
  auto* params = static_cast<common_irq_params*>(interrupt_params);
  zeduve_device* adev = params->adev;
  zeduve_crtc* acrtc = get_crtc_by_otg_inst(adev, static_cast<int>(params->irq_src) - IRQ_TYPE_VUPDATE);
  if (!acrtc) return;
  dm_crtc_irq_params* p = dm_crtc_irq_params_of(adev, static_cast<int>(acrtc->base.index));
  if (!p) return;
  drm_crtc* crtc = &acrtc->base;

  const s64 vblank_time = drm_crtc_vblank_crtc(crtc)->time;
  unsigned long flags;
  local_irq_save(flags);   // a 64-bit exchange: the reader may run in another context
  // The difference between two vblank time stamps is the frame's duration, about 16,666,667 ns at
  // 60 Hz. An unchanged or earlier time stamp gives zero or less; it is then neither stored nor
  // logged.
  const s64 frame_duration_ns = vblank_time - static_cast<s64>(params->previous_timestamp);
  if (frame_duration_ns > 0) params->previous_timestamp = static_cast<u64>(vblank_time);
  local_irq_restore(flags);
  if (frame_duration_ns > 0)
    DRM_DEBUG_VBL("crtc:%u, vupdate-vrr:%d, frame duration:%lld\n", crtc->index, vrr_active(p->vrr_params.state),
                  static_cast<long long>(frame_duration_ns));

  // With a fixed refresh dm_crtc_high_irq has already handled this vblank. Handling it here too
  // would count it twice.
  if (!vrr_active(p->vrr_params.state)) return;
  (void)drm_crtc_handle_vblank(crtc);
  // The update follows drm_crtc_handle_vblank, which must be called without the event lock because
  // DRM takes that lock itself.
  if (adev->family < ZEDUVE_FAMILY_AI && p->stream) {
    drm_device* dev = adev_to_drm(adev);
    spin_lock_irqsave(&dev->event_lock, flags);
    vrr_v_update(adev, p);
    spin_unlock_irqrestore(&dev->event_lock, flags);
  }
}

void dm_dmub_outbox1_low_irq(void* interrupt_params) {
  auto* params = static_cast<common_irq_params*>(interrupt_params);
  zeduve_device* adev = params->adev;
  zeduve_display_manager* dm = &adev->dm;

  if (dc_enable_dmub_notifications(dm->dc) && dm->dmub_notify) {
    if (params->irq_src != DC_IRQ_SOURCE_DMCUB_OUTBOX) {
      DRM_ERROR("DM: Failed to receive correct outbox IRQ !");
    } else {
      dmub_notification notify;
      do {
        // The structure is reused for each round, so it is cleared first and no field of an
        // earlier notification survives into the next.
        notify = {};
        dc_stat_get_dmub_notification(dm->dc, &notify);
        const u32 type = static_cast<u32>(notify.type);
        if (type >= static_cast<u32>(DM_DMUB_NOTIFY_TYPES)) {
          DRM_ERROR("DM: notify type %d larger than the array size %zu!", static_cast<int>(type),
                    static_cast<size_t>(DM_DMUB_NOTIFY_TYPES));
          // In a do-while loop this jumps to the condition, so an unknown type is skipped and the
          // remaining notifications are still read.
          continue;
        }
        // Offloaded types run later on another queue, when the local structure no longer exists.
        // Each therefore gets its own heap copy, owned by the work item. Other types run their
        // callback right here and share the single buffer in the display manager, which is
        // overwritten by the next notification.
        if (dm->dmub_thread_offload[type]) {
          auto* wrk = static_cast<dmub_hpd_wrk*>(kzalloc(sizeof(dmub_hpd_wrk), GFP_ATOMIC));
          dmub_notification* copy =
              wrk ? static_cast<dmub_notification*>(kzalloc(sizeof(dmub_notification), GFP_ATOMIC)) : nullptr;
          if (!copy) {
            // Covers both failures: the work item may be null, which kfree accepts, or it was
            // allocated and only the copy failed.
            kfree(wrk);
            DRM_ERROR("Failed to allocate dmub_hpd_wrk");
            return;
          }
          *copy = notify;
          wrk->dmub_notify = copy;
          wrk->adev = adev;
          INIT_WORK(&wrk->handle_hpd_work, dm_handle_hpd_work);
          (void)queue_work(dm->delayed_hpd_wq, &wrk->handle_hpd_work);
        } else if (dm->dmub_callback[type]) {
          *dm->dmub_notify = notify;
          dm->dmub_callback[type](adev, dm->dmub_notify);
        }
      } while (notify.pending_notification);
    }
  }

  // Trace entries are drained whether or not notifications are enabled. The limit keeps a steady
  // stream of entries from holding the work queue's thread here.
  int reads = 0;
  dmcub_trace_buf_entry entry = {};
  while (reads < kDmubTraceMaxReads && dc_dmub_srv_get_outbox0_msg(dm->dc, &entry)) {
    DRM_DEBUG_DRIVER("trace_code:%u, tick_count:%u, param0:%u, param1:%u\n", entry.trace_code, entry.tick_count,
                     entry.param0, entry.param1);
    ++reads;
  }
  if (reads == kDmubTraceMaxReads && !trace_flood_warned) {
    trace_flood_warned = true;
    WARN_ON(1);
  }
}

// --- Vblank ---

void dm_irq_note_switched(zeduve_device* adev, zeduve_irq_src* src, const zeduve_crtc* acrtc, bool on) {
  if (acrtc->crtc_id < 0) return;
  const u32 type = static_cast<u32>(acrtc->crtc_id);
  // Callers have already switched the source through the Display Core. This brings the registry's
  // reference into line and does nothing when it already agrees, so enabling twice takes one
  // reference and one disable gives it back.
  if (zeduve_irq_enabled(adev, src, type) == on) return;
  if (on) (void)zeduve_irq_get(adev, src, type);
  else (void)zeduve_irq_put(adev, src, type);
}

// Called when DRM needs vblank interrupts on a CRTC. The sources are switched directly, while the
// idle and panel self-refresh changes go to vblank_control_worker, because they need dc_lock, a
// mutex that cannot be taken in atomic context.
int dm_enable_vblank(drm_crtc* crtc) {
  zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_display_manager* dm = &adev->dm;
  const dm_crtc_state* state = crtc->state ? to_dm_crtc_state(crtc->state) : nullptr;
  const int otg = acrtc->otg_inst;

  // With a variable refresh the vblank is handled at VUPDATE, so that source must be on before the
  // vblank source. If it cannot be switched on, the call fails before the vblank source is
  // touched.
  if (state && vrr_active(state->zuvedaza_config.state)) {
    const bool ok = dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(IRQ_TYPE_VUPDATE + otg), true);
    DRM_DEBUG_VBL("crtc %d - vupdate irq %sabling: r=%d\n", acrtc->crtc_id, "en", ok ? 0 : -EBUSY);
    if (!ok) return -EBUSY;
    dm_irq_note_switched(adev, &adev->vupdate_irq, acrtc, true);
  }
  if (!dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(IRQ_TYPE_VBLANK + otg), true)) return -EBUSY;
  dm_irq_note_switched(adev, &adev->crtc_irq, acrtc, true);
  // During a GPU reset, or without the work queue, the interrupts are on but the count of active
  // CRTCs and the panel's self-refresh are left as they are.
  if (adev->in_gpu_reset || !dm->vblank_control_workqueue) return 0;

  auto* work = static_cast<vblank_control_work*>(kzalloc(sizeof(vblank_control_work), GFP_ATOMIC));
  if (!work) return -ENOMEM;
  INIT_WORK(&work->work, vblank_control_worker);
  work->dm = dm;
  work->acrtc = acrtc;
  work->enable = true;
  work->stream = crtc_state_stream(crtc);
  // The CRTC's state may be replaced before the worker runs, so the work holds its own stream
  // reference. The worker releases it.
  if (work->stream) dc_stream_retain(work->stream);
  (void)queue_work(dm->vblank_control_workqueue, &work->work);
  return 0;
}

void dm_disable_vblank(drm_crtc* crtc) {
  zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_display_manager* dm = &adev->dm;
  const int otg = acrtc->otg_inst;

  // VUPDATE is switched off without looking at the refresh state, because that state may have
  // changed since the interrupt was enabled. If this fails, the vblank source stays on.
  const bool ok = dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(IRQ_TYPE_VUPDATE + otg), false);
  DRM_DEBUG_VBL("crtc %d - vupdate irq %sabling: r=%d\n", acrtc->crtc_id, "dis", ok ? 0 : -EBUSY);
  if (!ok) return;
  dm_irq_note_switched(adev, &adev->vupdate_irq, acrtc, false);
  if (!dc_interrupt_set(dm->dc, static_cast<dc_irq_source>(IRQ_TYPE_VBLANK + otg), false)) return;
  dm_irq_note_switched(adev, &adev->crtc_irq, acrtc, false);
  if (adev->in_gpu_reset || !dm->vblank_control_workqueue) return;

  auto* work = static_cast<vblank_control_work*>(kzalloc(sizeof(vblank_control_work), GFP_ATOMIC));
  if (!work) return;
  INIT_WORK(&work->work, vblank_control_worker);
  work->dm = dm;
  work->acrtc = acrtc;
  work->enable = false;
  work->stream = crtc_state_stream(crtc);
  if (work->stream) dc_stream_retain(work->stream);
  (void)queue_work(dm->vblank_control_workqueue, &work->work);
}

// Runs under dc_lock, so enables and disables change the shared count one at a time. It owns the
// work item and its stream reference and frees both at the end.
void vblank_control_worker(work_struct* w) {
  vblank_control_work* work = container_of(w, vblank_control_work, work);
  zeduve_display_manager* dm = work->dm;

  mutex_lock(&dm->dc_lock);
  if (work->enable) ++dm->active_vblank_irq_count;
  else if (dm->active_vblank_irq_count) --dm->active_vblank_irq_count;
  // Idle optimizations are allowed only while no CRTC has vblanks on. With two CRTCs enabled the
  // count is 2, so the first disable leaves 1 and still forbids them, and the second allows them.
  dc_allow_idle_optimizations(dm->dc, dm->active_vblank_irq_count == 0);
  DRM_DEBUG_KMS("Allow idle optimizations (MALL): %d\n", dm->active_vblank_irq_count == 0);

  dc_link* link = work->stream ? work->stream->link : nullptr;
  if (link) {
    // Self-refresh and vblank interrupts exclude each other. Enabling vblanks ends an active
    // self-refresh; disabling them enters it only if the link supports it, it is not already
    // active and the CRTC's interrupt parameters permit entry.
    if (work->enable) {
      if (link->psr_settings.psr_allow_active) (void)zeduve_dm_psr_disable(work->stream);
    } else if (link->psr_settings.psr_feature_enabled && !link->psr_settings.psr_allow_active) {
      const dm_crtc_irq_params* p =
          dm->adev ? dm_crtc_irq_params_of(dm->adev, static_cast<int>(work->acrtc->base.index)) : nullptr;
      if (p && p->allow_psr_entry) (void)zeduve_dm_psr_enable(work->stream);
    }
  }
  mutex_unlock(&dm->dc_lock);
  // The reference is dropped after the unlock, so that a final release does not run with dc_lock
  // held.
  if (work->stream) dc_stream_release(work->stream);
  kfree(work);
}

void manage_dm_interrupts(zeduve_device* adev, dc_state* state, bool enable) {
  if (!state) return;
  for (u8 i = 0; i < state->stream_count && i < MAX_STREAMS; ++i) {
    const dc_stream_status* status = &state->stream_status[i];
    const int otg = status->primary_otg_inst;
    // A stream without an OTG has no source to switch, and one without planes has no flips to
    // report, so both are left alone.
    if (otg < 0 || status->plane_count < 1) continue;
    zeduve_crtc* acrtc = get_crtc_by_otg_inst(adev, otg);
    if (!acrtc) continue;
    const bool ok = dc_interrupt_set(adev->dm.dc, static_cast<dc_irq_source>(IRQ_TYPE_PFLIP + otg), enable);
    DRM_DEBUG_VBL("crtc %d - vupdate irq %sabling: r=%d\n", acrtc->crtc_id, enable ? "en" : "dis", ok ? 0 : -EBUSY);
    if (!ok) printk("\0014[drm] Failed to %s pflip interrupts\n", enable ? "enable" : "disable");
    if (enable) {
      if (dm_enable_vblank(&acrtc->base)) printk("\0014[drm] Failed to enable vblank interrupts\n");
    } else {
      dm_disable_vblank(&acrtc->base);
    }
  }
}

// The counter and position come from the stream the CRTC's interrupts
// serve (its interrupt-side copy): while a commit switches a CRTC off or
// sets a new mode on it, its DRM state already holds the stream to come
// (none, or one the hardware does not run yet), while the vblank handling
// that is being switched off still counts on the stream the hardware runs.
u32 dm_vblank_get_counter(zeduve_device* adev, int crtc) {
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc || crtc >= ZEDUVE_MAX_CRTCS) return 0;
  zeduve_crtc* acrtc = adev->mode_info.crtcs[crtc];
  // A missing CRTC and a missing stream are treated alike: the error is logged and the counter
  // reads 0.
  dc_stream_state* stream = acrtc ? acrtc->dm_irq_params.stream : nullptr;
  if (!stream) {
    DRM_ERROR("dc_stream_state is NULL for crtc '%d'!\n", crtc);
    return 0;
  }
  return dc_stream_get_vblank_counter(stream);
}

int dm_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position) {
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc || crtc >= ZEDUVE_MAX_CRTCS) return -EINVAL;
  zeduve_crtc* acrtc = adev->mode_info.crtcs[crtc];
  dc_stream_state* stream = acrtc ? acrtc->dm_irq_params.stream : nullptr;
  if (!stream) {
    DRM_ERROR("dc_stream_state is NULL for crtc '%d'!\n", crtc);
    return 0;
  }
  u32 v_blank_start = 0, v_blank_end = 0, h_position = 0, v_position = 0;
  (void)dc_stream_get_scanoutpos(stream, &v_blank_start, &v_blank_end, &h_position, &v_position);
  *position = v_position | (h_position << 16);
  *vbl = v_blank_start | (v_blank_end << 16);
  return 0;
}

// The callbacks the device calls through mode_info.funcs. dm_pflip_high_irq uses the counter entry
// to note the vblank of the last flip, and records 0 when no table is set.
const zeduve_display_funcs dm_display_funcs = {.bandwidth_update = dm_bandwidth_update,
                                               .vblank_get_counter = dm_vblank_get_counter,
                                               .page_flip_get_scanoutpos = dm_crtc_get_scanoutpos};

}  // namespace orv
