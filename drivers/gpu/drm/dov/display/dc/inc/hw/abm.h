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

// Register numbers of the DMCU-based ABM block (dword offsets, 0 =
// absent); the mailbox registers are the DMCU's.
struct dce_abm_registers {
  u32 DC_ABM1_HG_SAMPLE_RATE;
  u32 DC_ABM1_LS_SAMPLE_RATE;
  u32 BL1_PWM_BL_UPDATE_SAMPLE_RATE;
  u32 DC_ABM1_HG_MISC_CTRL;
  u32 DC_ABM1_IPCSC_COEFF_SEL;
  u32 BL1_PWM_CURRENT_ABM_LEVEL;
  u32 BL1_PWM_TARGET_ABM_LEVEL;
  u32 BL1_PWM_USER_LEVEL;
  u32 DC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES;
  u32 DC_ABM1_HGLS_REG_READ_PROGRESS;
  u32 DC_ABM1_ACE_OFFSET_SLOPE_0;
  u32 DC_ABM1_ACE_THRES_12;
  u32 MASTER_COMM_CNTL_REG;
  u32 MASTER_COMM_CMD_REG;
  u32 MASTER_COMM_DATA_REG1;
  u32 BIOS_SCRATCH_2;
};

// Field shifts and masks, in this order for every generation.
#define ABM_FIELD_LIST(T)              \
  T ABM1_HG_NUM_OF_BINS_SEL;           \
  T ABM1_HG_VMAX_SEL;                  \
  T ABM1_HG_BIN_BITWIDTH_SIZE_SEL;     \
  T ABM1_IPCSC_COEFF_SEL_R;            \
  T ABM1_IPCSC_COEFF_SEL_G;            \
  T ABM1_IPCSC_COEFF_SEL_B;            \
  T BL1_PWM_CURRENT_ABM_LEVEL;         \
  T BL1_PWM_TARGET_ABM_LEVEL;          \
  T BL1_PWM_USER_LEVEL;                \
  T ABM1_LS_MIN_PIXEL_VALUE_THRES;     \
  T ABM1_LS_MAX_PIXEL_VALUE_THRES;     \
  T ABM1_HG_REG_READ_MISSED_FRAME_CLEAR; \
  T ABM1_LS_REG_READ_MISSED_FRAME_CLEAR; \
  T ABM1_BL_REG_READ_MISSED_FRAME_CLEAR; \
  T MASTER_COMM_INTERRUPT;             \
  T MASTER_COMM_CMD_REG_BYTE0;         \
  T MASTER_COMM_CMD_REG_BYTE1;         \
  T MASTER_COMM_CMD_REG_BYTE2;
struct dce_abm_shift {
  ABM_FIELD_LIST(u8)
};
struct dce_abm_mask {
  ABM_FIELD_LIST(u32)
};
#undef ABM_FIELD_LIST

struct abm {
  dc_context* ctx;
  const abm_funcs* funcs;
  bool dmcu_is_running;
  // The DMCU variant's records (filled by the pool at creation).
  const dce_abm_registers* regs;
  const dce_abm_shift* abm_shift;
  const dce_abm_mask* abm_mask;
};

}  // namespace orv
