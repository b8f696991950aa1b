// The adaptive backlight management block as the modules reach it.  The
// DMCU and DMUB variants fill the table; every slot may be absent.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

struct abm;

struct abm_funcs {
  void (*abm_init)(abm* abm, u32 backlight);
  bool (*set_abm_level)(abm* abm, unsigned int abm_level);
  bool (*set_abm_immediate_disable)(abm* abm, unsigned int panel_inst);
  bool (*set_pipe)(abm* abm, unsigned int controller_id, unsigned int panel_inst);
  bool (*set_backlight_level_pwm)(abm* abm, unsigned int backlight_pwm_u16_16, unsigned int frame_ramp,
                                  unsigned int controller_id, unsigned int panel_inst);
  unsigned int (*get_current_backlight)(abm* abm);
  unsigned int (*get_target_backlight)(abm* abm);
  // Hands the firmware its ABM configuration table for a panel.
  bool (*init_abm_config)(abm* abm, const char* src, unsigned int bytes, unsigned int inst);
};

struct abm {
  dc_context* ctx;
  const abm_funcs* funcs;
  bool dmcu_is_running;
};

}  // namespace orv
