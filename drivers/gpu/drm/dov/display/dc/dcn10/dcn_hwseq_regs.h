// The DCN layout of the sequencer object's register, shift and mask
// records, shared by the DCN 1.0 and DCN 2.0 sequencers.  The DCN pools
// fill one record each and point the sequencer object at it; the
// sequencer code reaches the fields through the HWS_REG/HWS_FN helpers
// below.  A register number of 0 or a mask of 0 means the chip lacks the
// register or field, and the code that may meet one tests for it.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "include/kernel/types.h"

namespace orv {

// Power domains: HUBP i in domain 2i, DPP i in domain 2i + 1, DSC i in
// domain 16 + i.
inline constexpr int DCN_HWSEQ_PG_DOMAINS = 22;
inline constexpr int DCN_HWSEQ_VGA_DISPLAYS = 6;

struct dcn_hwseq_reg_record {
  u32 DC_IP_REQUEST_CNTL;
  u32 DOMAIN_PG_CONFIG[DCN_HWSEQ_PG_DOMAINS];  // domain d at index d
  u32 DOMAIN_PG_STATUS[DCN_HWSEQ_PG_DOMAINS];
  u32 DVGA_CONTROL[DCN_HWSEQ_VGA_DISPLAYS];   // display 1 at index 0
  u32 VGA_TEST_CONTROL;
  u32 REFCLK_CNTL;
  u32 DCHUBBUB_GLOBAL_TIMER_CNTL;
  u32 DIO_MEM_PWR_CTRL;
  u32 DCCG_GATE_DISABLE_CNTL;
  u32 DCCG_GATE_DISABLE_CNTL2;
  u32 DCFCLK_CNTL;
  u32 MICROSECOND_TIME_BASE_DIV;
  u32 MILLISECOND_TIME_BASE_DIV;
  u32 DISPCLK_FREQ_CHANGE_CNTL;
  u32 RBBMIF_TIMEOUT_DIS;
  u32 RBBMIF_TIMEOUT_DIS_2;
  // Registers the other sequencer operations use are appended below, each
  // group under a comment naming the operations that use it.
  // Plane enable with GPU VM (dcn10_program_pte_vm): the system aperture,
  // the frame-buffer placement and VM context 0 as the memory hub holds them.
  u32 MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB;
  u32 MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB;
  u32 MC_VM_SYSTEM_APERTURE_LOW_ADDR;
  u32 MC_VM_SYSTEM_APERTURE_HIGH_ADDR;
  u32 DCHUBBUB_SDPIF_FB_BASE;
  u32 DCHUBBUB_SDPIF_FB_OFFSET;
  u32 VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32;
  u32 VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32;
  u32 VM_CONTEXT0_PAGE_TABLE_START_ADDR_HI32;
  u32 VM_CONTEXT0_PAGE_TABLE_START_ADDR_LO32;
  u32 VM_CONTEXT0_PAGE_TABLE_END_ADDR_HI32;
  u32 VM_CONTEXT0_PAGE_TABLE_END_ADDR_LO32;
  u32 VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_HI32;
  u32 VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_LO32;
  // dcn10_log_hw_state: the MPC and DPP CRC results (0 when the chip has
  // none, and the log leaves them out).
  u32 MPC_CRC_RESULT_GB;
  u32 MPC_CRC_RESULT_C;
  u32 MPC_CRC_RESULT_AR;
  u32 DPP_TOP0_DPP_CRC_VAL_R_G;
  u32 DPP_TOP0_DPP_CRC_VAL_B_A;
  // DCN 3.1 cold start: memory-power options (0 on earlier engines).
  u32 DMU_MEM_PWR_CNTL;
  u32 ODM_MEM_PWR_CTRL3;
  u32 MMHUBBUB_MEM_PWR_CNTL;
};

#define DCN_HWSEQ_FIELDS(T)          \
  T IP_REQUEST_EN;                   \
  T DOMAIN_POWER_FORCEON;            \
  T DOMAIN_POWER_GATE;               \
  T DOMAIN_PGFSM_PWR_STATUS;         \
  T VGA_MODE_ENABLE;                 \
  T VGA_TEST_ENABLE;                 \
  T VGA_TEST_RENDER_START;           \
  T DCHUBBUB_GLOBAL_TIMER_ENABLE;    \
  T DCHUBBUB_GLOBAL_TIMER_REFDIV;    \
  T DCFCLK_GATE_DIS;                 \
  /* dcn10_program_pte_vm */         \
  T PHYSICAL_PAGE_NUMBER_MSB;        \
  T PHYSICAL_PAGE_NUMBER_LSB;        \
  T LOGICAL_ADDR;                    \
  T SDPIF_FB_BASE;                   \
  T SDPIF_FB_OFFSET;                 \
  /* DCN 3.1 cold start */           \
  T DMCU_ERAM_MEM_PWR_FORCE;         \
  T ODM_MEM_UNASSIGNED_PWR_MODE;     \
  T ODM_MEM_VBLANK_PWR_MODE;         \
  T VGA_MEM_PWR_FORCE;

// Every domain's configuration and status register has the same fields at
// the same places, so one shift and one mask serve all of them.
struct dcn_hwseq_field_shift {
  DCN_HWSEQ_FIELDS(u8)
};
struct dcn_hwseq_field_mask {
  DCN_HWSEQ_FIELDS(u32)
};

// The DCN records behind the sequencer object's generic pointers.
inline const dcn_hwseq_reg_record* dcn_hwseq_regs(const dce_hwseq* hws) {
  return reinterpret_cast<const dcn_hwseq_reg_record*>(hws->regs);
}
inline const dcn_hwseq_field_shift* dcn_hwseq_shifts(const dce_hwseq* hws) {
  return reinterpret_cast<const dcn_hwseq_field_shift*>(hws->shifts);
}
inline const dcn_hwseq_field_mask* dcn_hwseq_masks(const dce_hwseq* hws) {
  return reinterpret_cast<const dcn_hwseq_field_mask*>(hws->masks);
}

}  // namespace orv

// Register macros for sequencer code, with `hws` the dce_hwseq at hand
// (for dcn_block_regs.h): REG(DOMAIN_PG_CONFIG[3]) and
// FN(x, DOMAIN_POWER_GATE) work on any register of the record.
#define HWS_CTX (hws->ctx)
#define HWS_REG(reg) (::orv::dcn_hwseq_regs(hws)->reg)
#define HWS_FN(reg, field) ::orv::dcn_hwseq_shifts(hws)->field, ::orv::dcn_hwseq_masks(hws)->field
