// DCN 3.01 panel control: the eDP panel's backlight PWM and the power
// sequencer's state, programmed by the driver through registers.  The
// object is the DCE panel-control record (shared record, then register,
// shift and mask records) with the DCN 3.01 table, which has no driver
// backlight setter.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"

namespace orv {

extern const panel_cntl_funcs dcn301_panel_cntl_funcs;

// Installs the table and stores the context, instance and records on an
// object allocated zeroed (the stored backlight registers stay 0).
void dcn301_panel_cntl_construct(dce_panel_cntl* panel, const panel_cntl_init_data* init_data,
                                 const dce_panel_cntl_registers* regs, const dce_panel_cntl_shift* shift,
                                 const dce_panel_cntl_mask* mask);

void dcn301_panel_cntl_destroy(panel_cntl** panel_cntl);
u32 dcn301_panel_cntl_hw_init(panel_cntl* panel_cntl);
bool dcn301_is_backlight_on(panel_cntl* panel_cntl);
bool dcn301_is_panel_powered(panel_cntl* panel_cntl);
void dcn301_store_backlight_level(panel_cntl* panel_cntl);
u32 dcn301_get_16_bit_backlight_from_pwm(panel_cntl* panel_cntl);

// The DCN 3.01 panel register records (one panel).
extern const dce_panel_cntl_registers dcn301_panel_cntl_regs[];
extern const dce_panel_cntl_shift dcn301_panel_cntl_shift;
extern const dce_panel_cntl_mask dcn301_panel_cntl_mask;

}  // namespace orv
