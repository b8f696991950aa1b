// The Display Core's interrupt service: for each dc_irq_source of the
// generation, which register enables it, which acknowledges it, and which
// interrupt-handler source id reports it.  Each resource pool creates one
// service and destroys it with the pool.  The service takes no lock: the
// acknowledge and the translation run on the display manager's interrupt
// path (interrupt context, never sleeping), enable and disable on its
// request paths.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/irq_types.h"

namespace orv {

struct irq_service;
struct irq_source_info;

// Set and acknowledge routines of a source; a null slot means the generic
// register routine.  Both may run in interrupt context.
struct irq_source_info_funcs {
  bool (*set)(irq_service* irq_service, const irq_source_info* info, bool enable);
  bool (*ack)(irq_service* irq_service, const irq_source_info* info);
};

struct irq_source_info {
  u32 src_id;  // interrupt-handler source id (only where a set routine needs it)
  u32 ext_id;  // extended source id (always 0)
  u32 enable_reg;
  u32 enable_mask;
  u32 enable_value[2];  // [0] enables, [1] disables
  u32 ack_reg;
  u32 ack_mask;
  u32 ack_value;
  u32 status_reg;  // read by the hot-plug acknowledge; 0 elsewhere
  const irq_source_info_funcs* funcs;
};

struct irq_service_funcs {
  // Interrupt context; no register access.
  dc_irq_source (*to_dal_irq_source)(irq_service* irq_service, u32 src_id, u32 ext_id);
};

struct irq_service {
  dc_context* ctx;
  const irq_source_info* info;  // DAL_IRQ_SOURCES_NUMBER entries
  const irq_service_funcs* funcs;
};

struct irq_service_init_data {
  dc_context* ctx;
};

irq_service* dal_irq_service_dce60_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dce80_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dce110_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dce120_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn10_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn20_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn21_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn30_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn302_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn303_create(irq_service_init_data* init_data);
irq_service* dal_irq_service_dcn31_create(irq_service_init_data* init_data);

void dal_irq_service_construct(irq_service* irq_service, irq_service_init_data* init_data);
void dal_irq_service_destroy(irq_service** irq_service);

dc_irq_source dal_irq_service_to_irq_source(irq_service* irq_service, u32 src_id, u32 ext_id);
bool dal_irq_service_set(irq_service* irq_service, dc_irq_source source, bool enable);
bool dal_irq_service_ack(irq_service* irq_service, dc_irq_source source);

bool dal_irq_service_set_generic(irq_service* irq_service, const irq_source_info* info, bool enable);
bool dal_irq_service_ack_generic(irq_service* irq_service, const irq_source_info* info);
bool dal_irq_service_dummy_set(irq_service* irq_service, const irq_source_info* info, bool enable);
bool dal_irq_service_dummy_ack(irq_service* irq_service, const irq_source_info* info);
bool hpd_ack(irq_service* irq_service, const irq_source_info* info);
bool dce_vblank_irq_set(irq_service* irq_service, const irq_source_info* info, bool enable);

// How the DCE VBLANK set reaches the timing generator of a pipe of the
// Display Core's current state: arms its vertical interrupt 0 with the
// given width and answers false when the pipe has no timing generator or
// the generator is not running.  The Display Core object installs it when
// it is created; until then there is no timing generator.
using dc_irq_arm_vert_intr_fn = bool (*)(const dc_context* ctx, unsigned int pipe, u8 width);
void dal_irq_service_set_arm_vert_intr(dc_irq_arm_vert_intr_fn fn);

}  // namespace orv
