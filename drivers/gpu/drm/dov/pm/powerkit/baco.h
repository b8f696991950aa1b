// BACO (bus active, chip off): the command engine that runs the register
// sequences, the sequences of the SMU7 family and of the Zeda chips, and
// the capability, state and set-state operations of their back ends.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

enum baco_cmd_type : u32 {
  CMD_WRITE = 0,
  CMD_READMODIFYWRITE = 1,
  CMD_WAITFOR = 2,
  CMD_DELAY_MS = 3,
  CMD_DELAY_US = 4,
};

enum baco_state : u32 { BACO_STATE_OUT = 0, BACO_STATE_IN = 1 };

// A register command of the SMU7 family (register: dword index).
struct baco_cmd_entry {
  u32 cmd, reg_offset, mask, shift, timeout, value;
};
static_assert(sizeof(baco_cmd_entry) == 24);

// A register command of the Zeda chips: the register is the base of
// (IP, instance, segment) plus the offset.
struct soc15_baco_cmd_entry {
  u32 cmd, hwip, inst, seg, reg_offset, mask, shift, timeout, value;
};
static_assert(sizeof(soc15_baco_cmd_entry) == 36);

// Rounds of a wait command (1 ms each).
inline constexpr u32 BACO_WAIT_ROUNDS = 5000;

bool baco_program_registers(pp_hwmgr* hwmgr, const baco_cmd_entry* entry, u32 array_size);
bool soc15_baco_program_registers(pp_hwmgr* hwmgr, const soc15_baco_cmd_entry* entry, u32 array_size);

int smu7_baco_get_capability(pp_hwmgr* hwmgr, bool* cap);
int smu7_baco_get_state(pp_hwmgr* hwmgr, u32* state);
int smu7_baco_set_state(pp_hwmgr* hwmgr, u32 state);

int zeda10_baco_get_capability(pp_hwmgr* hwmgr, bool* cap);   // Zeda10 and Zeda12
int zeda10_baco_get_state(pp_hwmgr* hwmgr, u32* state);       // Zeda10 and Zeda12
int zeda10_baco_set_state(pp_hwmgr* hwmgr, u32 state);
int zeda12_baco_set_state(pp_hwmgr* hwmgr, u32 state);

int zeda20_baco_get_capability(pp_hwmgr* hwmgr, bool* cap);
int zeda20_baco_get_state(pp_hwmgr* hwmgr, u32* state);
int zeda20_baco_set_state(pp_hwmgr* hwmgr, u32 state);
// Run at Zeda20 ASIC setup while BACO is in use: the VezerIvir table's
// driver address, then the flush message; the result of the last step.
int zeda20_baco_flush_workaround(pp_hwmgr* hwmgr);

}  // namespace orv::pk
