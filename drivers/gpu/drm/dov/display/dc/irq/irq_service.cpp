// The generation-neutral part of the interrupt service: the table look-up,
// the generic set and acknowledge over the registers, the hot-plug
// acknowledge, the DCE VBLANK set and the interrupt-vector translations.
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Set once by the Display Core object; null until then.
constinit dc_irq_arm_vert_intr_fn arm_vert_intr = nullptr;

// Bounds check for every table access by source. The cast to u32 turns a negative value into a
// huge one, so a single comparison rejects both ends. Null means out of range; a source the
// generation lacks still returns its dummy entry.
const irq_source_info* find_irq_source_info(const irq_service* irq_service, dc_irq_source source) {
  if (static_cast<u32>(source) >= static_cast<u32>(DAL_IRQ_SOURCES_NUMBER)) return nullptr;
  return &irq_service->info[source];
}

}  // namespace

// The hook is one per module, not per service. While it is null, dce_vblank_irq_set refuses to
// enable but can still disable.
void dal_irq_service_set_arm_vert_intr(dc_irq_arm_vert_intr_fn fn) { arm_vert_intr = fn; }

// Stores only the context; the table and the translation functions are set by irq_service_create.
void dal_irq_service_construct(irq_service* irq_service, irq_service_init_data* init_data) {
  if (!init_data || !init_data->ctx) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dal_irq_service_construct", __LINE__);
    return;
  }
  irq_service->ctx = init_data->ctx;
}

// Allocates with GFP_KERNEL, so the caller must be allowed to sleep. The table and funcs are
// borrowed, not copied, and must outlive the service.
irq_service* irq_service_create(irq_service_init_data* init_data, const irq_source_info* table,
                                const irq_service_funcs* funcs) {
  irq_service* s = static_cast<irq_service*>(kzalloc(sizeof(irq_service), GFP_KERNEL));
  if (!s) return nullptr;
  dal_irq_service_construct(s, init_data);
  s->info = table;
  s->funcs = funcs;
  return s;
}

// Frees the service but not its table or funcs, and clears the caller's pointer, so a second call
// with the same pointer only logs.
void dal_irq_service_destroy(irq_service** irq_service) {
  if (!irq_service || !*irq_service) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dal_irq_service_destroy", __LINE__);
    return;
  }
  kfree(*irq_service);
  *irq_service = nullptr;
}

// The vector numbering differs between generations, so the translation goes through the service's
// own funcs. The result is the index that the set and acknowledge calls take.
dc_irq_source dal_irq_service_to_irq_source(irq_service* irq_service, u32 src_id, u32 ext_id) {
  return irq_service->funcs->to_dal_irq_source(irq_service, src_id, ext_id);
}

// Fills the set slot of absent sources, so that a request for one is logged and fails without
// touching a register.
bool dal_irq_service_dummy_set(irq_service*, const irq_source_info*, bool) {
  DRM_ERROR("%s: called for non-implemented irq source\n", "dal_irq_service_dummy_set");
  return false;
}

bool dal_irq_service_dummy_ack(irq_service*, const irq_source_info*) {
  DRM_ERROR("%s: called for non-implemented irq source\n", "dal_irq_service_dummy_ack");
  return false;
}

bool dal_irq_service_set_generic(irq_service* irq_service, const irq_source_info* info, bool enable) {
  const u32 addr = info->enable_reg;
  u32 value = dm_read_reg(irq_service->ctx, addr, "dal_irq_service_set_generic");
  // Index 0 of enable_value is the on value, index 1 the off value. With mask 0x10, a register
  // holding 0x101 becomes 0x111 on enable and returns to 0x101 on disable. Bits outside the mask
  // are written back as read, since other sources may share the register.
  value = (value & ~info->enable_mask) | (info->enable_value[enable ? 0 : 1] & info->enable_mask);
  dm_write_reg(irq_service->ctx, addr, value, "dal_irq_service_set_generic");
  return true;
}

// Same read-modify-write as the generic set, on the acknowledge field. Enable and acknowledge bits
// often share one register, so the enable state has to survive this write.
bool dal_irq_service_ack_generic(irq_service* irq_service, const irq_source_info* info) {
  const u32 addr = info->ack_reg;
  u32 value = dm_read_reg(irq_service->ctx, addr, "dal_irq_service_ack_generic");
  value = (value & ~info->ack_mask) | (info->ack_value & info->ack_mask);
  dm_write_reg(irq_service->ctx, addr, value, "dal_irq_service_ack_generic");
  return true;
}

bool dal_irq_service_ack(irq_service* irq_service, dc_irq_source source) {
  const irq_source_info* info = find_irq_source_info(irq_service, source);
  if (!info) {
    DRM_ERROR("%s: cannot find irq info table entry for %d\n", "dal_irq_service_ack", static_cast<int>(source));
    return false;
  }
  // A null funcs pointer or a null ack slot selects the generic acknowledge. Dummy entries have
  // the slot filled, which keeps their zero register addresses from being used.
  if (info->funcs && info->funcs->ack) return info->funcs->ack(irq_service, info);
  return dal_irq_service_ack_generic(irq_service, info);
}

bool dal_irq_service_set(irq_service* irq_service, dc_irq_source source, bool enable) {
  const irq_source_info* info = find_irq_source_info(irq_service, source);
  if (!info) {
    DRM_ERROR("%s: cannot find irq info table entry for %d\n", "dal_irq_service_set", static_cast<int>(source));
    return false;
  }
  // Acknowledged first, so that an event latched earlier does not fire as soon as the source is
  // enabled. The result is ignored: the set below decides what is returned. For hot plug this also
  // reprograms the polarity.
  dal_irq_service_ack(irq_service, source);
  if (info->funcs && info->funcs->set) return info->funcs->set(irq_service, info, enable);
  return dal_irq_service_set_generic(irq_service, info, enable);
}

// The sense state is read before the acknowledge. The control register is read after it, because
// the generic acknowledge writes that same register for hot-plug entries and an older copy would
// undo its changes.
bool hpd_ack(irq_service* irq_service, const irq_source_info* info) {
  const u32 status = dm_read_reg(irq_service->ctx, info->status_reg, "hpd_ack");
  dal_irq_service_ack_generic(irq_service, info);
  u32 control = dm_read_reg(irq_service->ctx, info->enable_reg, "hpd_ack");
  // The next interrupt fires on the opposite transition.
  if (status & regs::dc_irq::HPD_SENSE_DELAYED)
    control &= ~regs::dc_irq::HPD_INT_POLARITY;
  else
    control |= regs::dc_irq::HPD_INT_POLARITY;
  dm_write_reg(irq_service->ctx, info->enable_reg, control, "hpd_ack");
  return true;
}

// Recovers the pipe by translating the entry's own source id, so the table must fill src_id for
// these entries; an id that does not translate to a VBLANK source fails here.
bool dce_vblank_irq_set(irq_service* irq_service, const irq_source_info* info, bool enable) {
  const dc_irq_source source = dal_irq_service_to_irq_source(irq_service, info->src_id, info->ext_id);
  if (source < DC_IRQ_SOURCE_VBLANK1 || source > DC_IRQ_SOURCE_VBLANK6) return false;
  if (enable) {
    const unsigned int pipe = static_cast<unsigned int>(source - DC_IRQ_SOURCE_VBLANK1);
    // The vertical interrupt is armed before the enable bit is written. If arming fails, the
    // enable bit stays as it was. Disabling needs no arming.
    if (!arm_vert_intr || !arm_vert_intr(irq_service->ctx, pipe, 2)) {
      DRM_ERROR("Failed to get VBLANK!\n");
      return false;
    }
  }
  return dal_irq_service_set_generic(irq_service, info, enable);
}

// The VBLANK base is a parameter because it varies between callers; its range is tested before the
// flip and VUPDATE ids. Source id 10 gives PFLIP1 + 1 and 11 gives VUPDATE1 + 2, if the VBLANK
// range covers neither.
dc_irq_source irq_dce_to_irq_source(u32 src_id, u32 ext_id, u32 vblank_src_id0) {
  // Ext ids 0 to 5 are hot plug and 6 to 11 the short pulses, which relies on the HPD and HPD RX
  // enumerators following each other.
  if (src_id == 42)
    return ext_id <= 11 ? static_cast<dc_irq_source>(DC_IRQ_SOURCE_HPD1 + ext_id) : DC_IRQ_SOURCE_INVALID;
  if (src_id >= vblank_src_id0 && src_id < vblank_src_id0 + 6)
    return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VBLANK1 + (src_id - vblank_src_id0));
  // Page flips on the even ids 8 to 18, VUPDATE on the odd ids 7 to 17.
  if (src_id >= 8 && src_id <= 18 && src_id % 2 == 0)
    return static_cast<dc_irq_source>(DC_IRQ_SOURCE_PFLIP1 + (src_id - 8) / 2);
  if (src_id >= 7 && src_id <= 17 && src_id % 2 == 1)
    return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VUPDATE1 + (src_id - 7) / 2);
  return DC_IRQ_SOURCE_INVALID;
}

// Each kind has six consecutive ids, so 82 gives PFLIP1 + 3. It knows nothing of how many pipes
// exist: a source without hardware is caught later by its dummy table entry.
dc_irq_source irq_dcn_to_irq_source(u32 src_id, u32 ext_id, dc_irq_source dmcub_source) {
  if (src_id == 9)
    return ext_id <= 11 ? static_cast<dc_irq_source>(DC_IRQ_SOURCE_HPD1 + ext_id) : DC_IRQ_SOURCE_INVALID;
  if (src_id >= 79 && src_id <= 84) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_PFLIP1 + (src_id - 79));
  if (src_id >= 87 && src_id <= 92) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VUPDATE1 + (src_id - 87));
  if (src_id >= 60 && src_id <= 65) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VBLANK1 + (src_id - 60));
  if (src_id >= 30 && src_id <= 34) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_DC1_VLINE0 + (src_id - 30));
  // The sixth VLINE0 lies apart from the run 30 to 34 and needs its own test.
  if (src_id == 56) return DC_IRQ_SOURCE_DC6_VLINE0;
  if (src_id == 104) return dmcub_source;
  return DC_IRQ_SOURCE_INVALID;
}

}  // namespace orv
