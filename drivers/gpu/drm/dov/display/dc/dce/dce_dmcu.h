// The display microcontroller (DMCU) of DCE 8.0 to 12.1 and DCN 1.0 to
// 2.1: its mailbox, IRAM window and scratch register, and the PSR, PHY
// lock and EDID commands the driver sends through them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"

namespace orv {

// Mailbox waits: (poll interval in us, number of polls).
inline constexpr unsigned int DMCU_PSR_WAIT_US = 100, DMCU_PSR_WAIT_TRIES = 801;
inline constexpr unsigned int DMCU_INIT_WAIT_US = 100, DMCU_INIT_WAIT_TRIES = 800;
inline constexpr unsigned int DMCU_SHORT_WAIT_US = 1, DMCU_SHORT_WAIT_TRIES = 10000;
inline constexpr unsigned int DMCU_ABM_WAIT_US = 1, DMCU_ABM_WAIT_TRIES = 80000;
// The IRAM power-up wait.
inline constexpr unsigned int DMCU_IRAM_WAIT_US = 2, DMCU_IRAM_WAIT_TRIES = 10;
// The masked security-processor version above which DCN 2.1 loads the
// DMCU firmware itself.
inline constexpr u32 DMCU_PSP_AUTO_LOAD_ABOVE = 0x00110029;

// Allocate and fill; none when the allocation fails.  DCN 2.1 reads the
// security processor's version (outside FPGA emulation).
dmcu* dce_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* dmcu_shift,
                      const dce_dmcu_mask* dmcu_mask);
dmcu* dcn10_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* dmcu_shift,
                        const dce_dmcu_mask* dmcu_mask);
dmcu* dcn20_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* dmcu_shift,
                        const dce_dmcu_mask* dmcu_mask);
dmcu* dcn21_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* dmcu_shift,
                        const dce_dmcu_mask* dmcu_mask);
// Frees the object and clears the pool's pointer.
void dce_dmcu_destroy(dmcu** dmcu);

extern const dmcu_funcs dce_funcs;
extern const dmcu_funcs dcn10_funcs;
extern const dmcu_funcs dcn20_funcs;
extern const dmcu_funcs dcn21_funcs;

}  // namespace orv
