// Panel control of the DCE engines (and the DCN pools that reuse it): the
// panel power sequencer's status and the backlight PWM of one panel, the
// takeover of the backlight from the video BIOS, and the conversion
// between the PWM duty cycle and a 16-bit backlight level.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"

namespace orv {

// Register numbers of one panel (dword offsets, 0 = absent).
struct dce_panel_cntl_registers {
  u32 PWRSEQ_CNTL;
  u32 PWRSEQ_STATE;
  u32 BL_PWM_CNTL;
  u32 BL_PWM_CNTL2;
  u32 BL_PWM_PERIOD_CNTL;
  u32 BL_PWM_GRP1_REG_LOCK;
  u32 PWRSEQ_REF_DIV;
  u32 BIOS_SCRATCH_2;
};

// Field shifts and masks, in this order for every generation (mask 0 =
// the field does not exist).
#define DCE_PANEL_CNTL_FIELD_LIST(T)       \
  T LVTMA_BLON;                            \
  T LVTMA_BLON_OVRD;                       \
  T LVTMA_DIGON;                           \
  T LVTMA_DIGON_OVRD;                      \
  T LVTMA_PWRSEQ_TARGET_STATE;             \
  T LVTMA_PWRSEQ_TARGET_STATE_R;           \
  T BL_PWM_REF_DIV;                        \
  T BL_PWM_EN;                             \
  T BL_ACTIVE_INT_FRAC_CNT;                \
  T BL_PWM_FRACTIONAL_EN;                  \
  T BL_PWM_PERIOD;                         \
  T BL_PWM_PERIOD_BITCNT;                  \
  T BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN;     \
  T BL_PWM_GRP1_REG_LOCK;                  \
  T BL_PWM_GRP1_REG_UPDATE_PENDING;
struct dce_panel_cntl_shift {
  DCE_PANEL_CNTL_FIELD_LIST(u8)
};
struct dce_panel_cntl_mask {
  DCE_PANEL_CNTL_FIELD_LIST(u32)
};
#undef DCE_PANEL_CNTL_FIELD_LIST

// The DCE object: the shared record, then its register records.
struct dce_panel_cntl {
  panel_cntl base;
  const dce_panel_cntl_registers* regs;
  const dce_panel_cntl_shift* shift;
  const dce_panel_cntl_mask* mask;
};

// The update-pending wait after a new duty cycle: polls 1 us apart.
inline constexpr u32 DCE_PANEL_CNTL_PENDING_WAIT_US = 1;
inline constexpr u32 DCE_PANEL_CNTL_PENDING_WAIT_TRIES = 10000;

extern const panel_cntl_funcs dce_panel_cntl_funcs;

void dce_panel_cntl_construct(dce_panel_cntl* panel, const panel_cntl_init_data* init_data,
                              const dce_panel_cntl_registers* regs, const dce_panel_cntl_shift* shift,
                              const dce_panel_cntl_mask* mask);

// The pools' panel_cntl_create: a panel on the DCE 11 register layout (the
// engines have one panel sequencer, so every instance uses it).  Null when
// memory runs out.
panel_cntl* dce_panel_cntl_create(const panel_cntl_init_data* init_data);
// The same on register records of the caller's generation.
panel_cntl* dce_panel_cntl_create_with(const panel_cntl_init_data* init_data, const dce_panel_cntl_registers* regs,
                                       const dce_panel_cntl_shift* shift, const dce_panel_cntl_mask* mask);

// The DCE 11 register records the create function uses.
extern const dce_panel_cntl_registers dce11_panel_cntl_regs;
extern const dce_panel_cntl_shift dce11_panel_cntl_shift;
extern const dce_panel_cntl_mask dce11_panel_cntl_mask;

}  // namespace orv
