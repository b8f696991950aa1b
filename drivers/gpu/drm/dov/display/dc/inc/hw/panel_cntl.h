// The panel-control object: the eDP/LVDS panel's power-sequencer status and
// the backlight PWM of one panel, as the sequencers and the link code see
// it.  A generation's object starts with this record and adds its register
// records behind it.
//
// Every slot runs with the display manager's Display Core lock held, never
// in interrupt context; the slots only touch registers (bounded polls).
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct panel_cntl;

// What a pool's panel_cntl_create is given.
struct panel_cntl_init_data {
  dc_context* ctx;
  u32 inst;  // panel instance (the context's eDP id count at creation)
};

// Backlight PWM registers as the video BIOS left them; a PWM control of 0
// means nothing is stored yet.
struct panel_cntl_backlight_registers {
  u32 BL_PWM_CNTL;
  u32 BL_PWM_CNTL2;
  u32 BL_PWM_PERIOD_CNTL;
  u32 LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV;
};

struct panel_cntl_funcs {
  void (*destroy)(panel_cntl** panel_cntl);                          // 0
  u32 (*hw_init)(panel_cntl* panel_cntl);                            // 1: current 16-bit backlight
  bool (*is_panel_backlight_on)(panel_cntl* panel_cntl);             // 2
  bool (*is_panel_powered_on)(panel_cntl* panel_cntl);               // 3
  void (*store_backlight_level)(panel_cntl* panel_cntl);             // 4
  void (*driver_set_backlight)(panel_cntl* panel_cntl, u32 backlight_pwm_u16_16);  // 5
  u32 (*get_current_backlight)(panel_cntl* panel_cntl);              // 6: 0..0xFFFF
};

struct panel_cntl {
  const panel_cntl_funcs* funcs;
  dc_context* ctx;
  u32 inst;
  panel_cntl_backlight_registers stored_backlight_registers;
};

}  // namespace orv
