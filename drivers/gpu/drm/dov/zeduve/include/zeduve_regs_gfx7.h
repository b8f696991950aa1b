// Registers of the GFX 7 graphics block (the CIK command processor, its
// RLC and the engine constants), shared by the driver and the machine model.
// Plain MMIO registers, dword offsets into the register aperture.
//
// ORV_GFX7_REGS lists every single register once as X(name, offset); the
// constants mmNAME come from it, and the model names the same list in the
// chip profile.  Register arrays (scratch, tiling, HQD, GDS) are given by
// their first register and count below the list.
#pragma once

#include <stdint.h>

namespace orv::regs::gfx7 {

#define ORV_GFX7_REGS(X)                        \
  /* block set-up */                            \
  X(GRBM_GFX_INDEX, 0xC200)                     \
  X(CP_ME_CNTL, 0x21B6)                         \
  X(CP_MEC_CNTL, 0x208D)                        \
  X(CP_INT_CNTL_RING0, 0x306A)                  \
  X(RLC_CAPTURE_GPU_CLOCK_COUNT, 0x30E6)        \
  X(RLC_GPU_CLOCK_COUNT_LSB, 0x30E4)            \
  X(RLC_GPU_CLOCK_COUNT_MSB, 0x30E5)            \
  X(SQ_IND_INDEX, 0x2378)                       \
  X(SQ_IND_DATA, 0x2379)                        \
  X(MC_FUS_DRAM0_BANK_ADDR_MAPPING, 0xA11)      \
  X(MC_FUS_DRAM1_BANK_ADDR_MAPPING, 0xA12)      \
  X(GDS_COMPUTE_MAX_WAVE_ID, 0x3348)            \
  /* CP microcode and graphics ring */          \
  X(CP_PFP_UCODE_ADDR, 0x3054)                  \
  X(CP_PFP_UCODE_DATA, 0x3055)                  \
  X(CP_CE_UCODE_ADDR, 0x305A)                   \
  X(CP_CE_UCODE_DATA, 0x305B)                   \
  X(CP_ME_RAM_WADDR, 0x3057)                    \
  X(CP_ME_RAM_DATA, 0x3058)                     \
  X(CP_MEC_ME1_UCODE_ADDR, 0x305C)              \
  X(CP_MEC_ME1_UCODE_DATA, 0x305D)              \
  X(CP_MEC_ME2_UCODE_ADDR, 0x305E)              \
  X(CP_MEC_ME2_UCODE_DATA, 0x305F)              \
  X(CP_SEM_WAIT_TIMER, 0xC06F)                  \
  X(CP_SEM_INCOMPLETE_TIMER_CNTL, 0xC072)       \
  X(CP_RB_WPTR_DELAY, 0x21C1)                   \
  X(CP_RB_VMID, 0x3051)                         \
  X(SCRATCH_ADDR, 0xC051)                       \
  X(SCRATCH_UMSK, 0xC050)                       \
  X(CP_RB0_BASE, 0x3040)                        \
  X(CP_RB0_CNTL, 0x3041)                        \
  X(CP_RB0_RPTR_ADDR, 0x3043)                   \
  X(CP_RB0_RPTR_ADDR_HI, 0x3044)                \
  X(CP_RB0_WPTR, 0x3045)                        \
  X(CP_RB0_BASE_HI, 0x30B1)                     \
  X(CP_MAX_CONTEXT, 0x30AE)                     \
  X(CP_ENDIAN_SWAP, 0x3050)                     \
  X(CP_DEVICE_ID, 0x304B)                       \
  /* compute pipes and queues */                \
  X(CP_HPD_EOP_BASE_ADDR, 0x3241)               \
  X(CP_HPD_EOP_BASE_ADDR_HI, 0x3242)            \
  X(CP_HPD_EOP_VMID, 0x3243)                    \
  X(CP_HPD_EOP_CONTROL, 0x3244)                 \
  X(CP_MQD_BASE_ADDR, 0x3245)                   \
  X(CP_MQD_BASE_ADDR_HI, 0x3246)                \
  X(CP_HQD_ACTIVE, 0x3247)                      \
  X(CP_HQD_VMID, 0x3248)                        \
  X(CP_HQD_PERSISTENT_STATE, 0x3249)            \
  X(CP_HQD_PIPE_PRIORITY, 0x324A)               \
  X(CP_HQD_QUEUE_PRIORITY, 0x324B)              \
  X(CP_HQD_QUANTUM, 0x324C)                     \
  X(CP_HQD_PQ_BASE, 0x324D)                     \
  X(CP_HQD_PQ_BASE_HI, 0x324E)                  \
  X(CP_HQD_PQ_RPTR, 0x324F)                     \
  X(CP_HQD_PQ_RPTR_REPORT_ADDR, 0x3250)         \
  X(CP_HQD_PQ_RPTR_REPORT_ADDR_HI, 0x3251)      \
  X(CP_HQD_PQ_WPTR_POLL_ADDR, 0x3252)           \
  X(CP_HQD_PQ_WPTR_POLL_ADDR_HI, 0x3253)        \
  X(CP_HQD_PQ_DOORBELL_CONTROL, 0x3254)         \
  X(CP_HQD_PQ_WPTR, 0x3255)                     \
  X(CP_HQD_PQ_CONTROL, 0x3256)                  \
  X(CP_HQD_IB_BASE_ADDR, 0x3257)                \
  X(CP_HQD_IB_BASE_ADDR_HI, 0x3258)             \
  X(CP_HQD_IB_RPTR, 0x3259)                     \
  X(CP_HQD_IB_CONTROL, 0x325A)                  \
  X(CP_HQD_IQ_TIMER, 0x325B)                    \
  X(CP_HQD_IQ_RPTR, 0x325C)                     \
  X(CP_HQD_DEQUEUE_REQUEST, 0x325D)             \
  X(CP_HQD_DMA_OFFLOAD, 0x325E)                 \
  X(CP_HQD_SEMA_CMD, 0x325F)                    \
  X(CP_HQD_MSG_TYPE, 0x3260)                    \
  X(CP_HQD_ATOMIC0_PREOP_LO, 0x3261)            \
  X(CP_HQD_ATOMIC0_PREOP_HI, 0x3262)            \
  X(CP_HQD_ATOMIC1_PREOP_LO, 0x3263)            \
  X(CP_HQD_ATOMIC1_PREOP_HI, 0x3264)            \
  X(CP_HQD_HQ_STATUS0, 0x3265)                  \
  X(CP_HQD_HQ_CONTROL0, 0x3266)                 \
  X(CP_MQD_CONTROL, 0x3267)                     \
  X(CP_CPF_DEBUG, 0x3080)                       \
  X(CP_PQ_WPTR_POLL_CNTL, 0x3083)               \
  /* ring operations */                         \
  X(SQ_CMD, 0x237B)                             \
  X(GPU_HDP_FLUSH_REQ, 0x1537)                  \
  X(GPU_HDP_FLUSH_DONE, 0x1538)                 \
  /* RLC */                                     \
  X(RLC_CNTL, 0x30C0)                           \
  X(RLC_GPM_STAT, 0x3100)                       \
  X(RLC_GPR_REG2, 0x313A)                       \
  X(RLC_SPM_VMID, 0x3131)                       \
  X(RLC_CGCG_CGLS_CTRL, 0x3109)                 \
  X(RLC_LB_CNTR_INIT, 0x30DB)                   \
  X(RLC_LB_CNTR_MAX, 0x30D2)                    \
  X(RLC_LB_INIT_CU_MASK, 0x310F)                \
  X(RLC_LB_PARAMS, 0x3111)                      \
  X(RLC_LB_CNTL, 0x30D9)                        \
  X(RLC_MC_CNTL, 0x30C3)                        \
  X(RLC_UCODE_CNTL, 0x30E7)                     \
  X(RLC_GPM_UCODE_ADDR, 0x30E2)                 \
  X(RLC_GPM_UCODE_DATA, 0x30E3)                 \
  X(RLC_JUMP_TABLE_RESTORE, 0x30DE)             \
  X(RLC_SERDES_CU_MASTER_BUSY, 0x3121)          \
  X(RLC_SERDES_NONCU_MASTER_BUSY, 0x3122)       \
  X(GRBM_SOFT_RESET, 0x2008)                    \
  /* engine constants */                        \
  X(GRBM_CNTL, 0x2000)                          \
  X(GB_ADDR_CONFIG, 0x263E)                     \
  X(HDP_ADDR_CONFIG, 0xBD2)                     \
  X(DMIF_ADDR_CALC, 0x300)                      \
  X(CC_RB_BACKEND_DISABLE, 0x263D)              \
  X(GC_USER_RB_BACKEND_DISABLE, 0x26DF)         \
  X(PA_SC_RASTER_CONFIG, 0xA0D4)                \
  X(PA_SC_RASTER_CONFIG_1, 0xA0D5)              \
  X(CC_GC_SHADER_ARRAY_CONFIG, 0x226F)          \
  X(GC_USER_SHADER_ARRAY_CONFIG, 0x2270)        \
  X(CP_MEQ_THRESHOLDS, 0x21D9)                  \
  X(SH_STATIC_MEM_CONFIG, 0x2581)               \
  X(SH_MEM_CONFIG, 0x230D)                      \
  X(SH_MEM_APE1_BASE, 0x230B)                   \
  X(SH_MEM_APE1_LIMIT, 0x230C)                  \
  X(SH_MEM_BASES, 0x230A)                       \
  X(SX_DEBUG_1, 0x2418)                         \
  X(TA_CNTL_AUX, 0x2542)                        \
  X(SPI_CONFIG_CNTL, 0x2440)                    \
  X(SQ_CONFIG, 0x2300)                          \
  X(DB_DEBUG, 0x260C)                           \
  X(DB_DEBUG2, 0x260D)                          \
  X(DB_DEBUG3, 0x260E)                          \
  X(CB_HW_CONTROL, 0x2684)                      \
  X(SPI_CONFIG_CNTL_1, 0x244F)                  \
  X(PA_SC_FIFO_SIZE, 0x22F3)                    \
  X(VGT_NUM_INSTANCES, 0xC24D)                  \
  X(CP_PERFMON_CNTL, 0xD808)                    \
  X(PA_SC_FORCE_EOV_MAX_CNTS, 0x22C9)           \
  X(VGT_CACHE_INVALIDATION, 0x2231)             \
  X(VGT_GS_VERTEX_REUSE, 0x2235)                \
  X(PA_SC_LINE_STIPPLE_STATE, 0xC281)           \
  X(PA_CL_ENHANCE, 0x2285)                      \
  X(PA_SC_ENHANCE, 0x22FC)                      \
  X(SPI_ARB_PRIORITY, 0x31C0)                   \
  /* interrupts, gating and reset */            \
  X(CP_ME1_PIPE0_INT_CNTL, 0x3085)              \
  X(CP_ME1_PIPE1_INT_CNTL, 0x3086)              \
  X(CP_ME1_PIPE2_INT_CNTL, 0x3087)              \
  X(CP_ME1_PIPE3_INT_CNTL, 0x3088)              \
  X(RLC_CGTT_MGCG_OVERRIDE, 0x3108)             \
  X(RLC_SERDES_WR_CU_MASTER_MASK, 0x311D)       \
  X(RLC_SERDES_WR_NONCU_MASTER_MASK, 0x311E)    \
  X(RLC_SERDES_WR_CTRL, 0x311F)                 \
  X(RLC_MEM_SLP_CNTL, 0x30C6)                   \
  X(CP_MEM_SLP_CNTL, 0x3079)                    \
  X(CGTS_SM_CTRL_REG, 0xF000)                   \
  X(CB_CGTT_SCLK_CTRL, 0xF0A8)                  \
  X(RLC_PG_CNTL, 0x3103)                        \
  X(RLC_AUTO_PG_CTRL, 0x3115)                   \
  X(DB_RENDER_CONTROL, 0xA000)                  \
  X(RLC_GPM_SCRATCH_ADDR, 0x312C)               \
  X(RLC_GPM_SCRATCH_DATA, 0x312D)               \
  X(RLC_SAVE_AND_RESTORE_BASE, 0x30DD)          \
  X(CP_RB_WPTR_POLL_CNTL, 0x21C2)               \
  X(RLC_PG_DELAY, 0x310D)                       \
  X(RLC_PG_DELAY_2, 0x30DF)                     \
  X(RLC_PG_ALWAYS_ON_CU_MASK, 0x3113)           \
  X(RLC_MAX_PG_CU, 0x3114)                      \
  X(GRBM_STATUS, 0x2004)                        \
  X(GRBM_STATUS2, 0x2002)

#define ORV_GFX7_REG_CONST(name, offset) inline constexpr uint32_t mm##name = offset;
ORV_GFX7_REGS(ORV_GFX7_REG_CONST)
#undef ORV_GFX7_REG_CONST

// Registers of other headers that the block uses under these names
// (MC_ARB_RAMCFG, VM_INVALIDATE_REQUEST, SRBM_STATUS, SRBM_SOFT_RESET).
inline constexpr uint32_t mmMC_ARB_RAMCFG_GFX = 0x9D8;
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST_GFX = 0x51E;
inline constexpr uint32_t mmSRBM_STATUS_GFX = 0x394;
inline constexpr uint32_t mmSRBM_SOFT_RESET_GFX = 0x398;

// --- Register arrays ------------------------------------------------------------------
inline constexpr uint32_t mmSCRATCH_REG0 = 0xC040;       // 8 scratch registers
inline constexpr uint32_t SCRATCH_REG_COUNT = 8;
inline constexpr uint32_t mmGB_TILE_MODE0 = 0x2644;      // 32 tiling words
inline constexpr uint32_t GB_TILE_MODE_COUNT = 32;
inline constexpr uint32_t mmGB_MACROTILE_MODE0 = 0x2664; // 16 macro-tiling words
inline constexpr uint32_t GB_MACROTILE_MODE_COUNT = 16;
// GDS allocations per VMID v: base 0x3300 + 2v, size 0x3301 + 2v, GWS
// 0x3320 + v, OA 0x3330 + v.
inline constexpr uint32_t mmGDS_VMID0_BASE = 0x3300;
inline constexpr uint32_t mmGDS_VMID0_SIZE = 0x3301;
inline constexpr uint32_t mmGDS_GWS_VMID0 = 0x3320;
inline constexpr uint32_t mmGDS_OA_VMID0 = 0x3330;
inline constexpr uint32_t GDS_VMID_COUNT = 16;
// The HQD image: dword i of a queue descriptor (51 <= i <= 85) goes to
// register CP_MQD_BASE_ADDR + (i - 51).
inline constexpr uint32_t HQD_FIRST_MQD_DWORD = 51;
inline constexpr uint32_t HQD_REG_COUNT = 35;

// --- Fields ----------------------------------------------------------------------------
inline constexpr uint32_t GRBM_GFX_INDEX_BROADCAST = 0xE0000000u;   // all engines, arrays, instances
inline constexpr uint32_t GRBM_GFX_INDEX_INSTANCE_BROADCAST = 1u << 30;
inline constexpr uint32_t GRBM_GFX_INDEX_SH_BROADCAST = 1u << 29;
inline constexpr uint32_t GRBM_GFX_INDEX_SE_BROADCAST = 1u << 31;
inline constexpr uint32_t CP_ME_CNTL_HALT_ALL = 0x15000000u;        // ME, PFP, CE halt (bits 28, 26, 24)
inline constexpr uint32_t CP_MEC_CNTL_HALT_ALL = 0x50000000u;       // MEC1, MEC2 halt (bits 30, 28)
inline constexpr uint32_t CP_INT_CNTL_GUI_IDLE = 0x180000u;         // context busy and empty, bits 19-20
inline constexpr uint32_t CP_INT_CNTL_PRIV_INSTR = 1u << 22;
inline constexpr uint32_t CP_INT_CNTL_PRIV_REG = 1u << 23;
inline constexpr uint32_t CP_INT_CNTL_TIME_STAMP = 1u << 26;
inline constexpr uint32_t CP_RB_CNTL_RPTR_WR_ENA = 0x80000000u;
inline constexpr uint32_t CP_RB_CNTL_BLKSZ = 0x900u;                // block size 9 in bits 13-8
inline constexpr uint32_t CP_HQD_ACTIVE_BIT = 1u;
inline constexpr uint32_t DOORBELL_EN = 1u << 30;
inline constexpr uint32_t RLC_CNTL_ENABLE = 1u;
inline constexpr uint32_t RLC_GPM_STAT_BUSY = 1u;
inline constexpr uint32_t RLC_GPM_STAT_GFX_ON = 6u;                 // clock and power status, bits 1-2
inline constexpr uint32_t RLC_SERDES_NONCU_BUSY_MASK = 0x7FFFFu;
inline constexpr uint32_t GRBM_SOFT_RESET_CP = 1u, GRBM_SOFT_RESET_RLC = 4u, GRBM_SOFT_RESET_GFX = 1u << 16;
inline constexpr uint32_t SRBM_SOFT_RESET_GRBM = 0x100u;
inline constexpr uint32_t GRBM_STATUS_GUI_ACTIVE = 1u << 31;
inline constexpr uint32_t GRBM_STATUS2_RLC_BUSY = 1u << 24;
inline constexpr uint32_t SRBM_STATUS_GRBM_RQ_PENDING = 1u << 5;

}  // namespace orv::regs::gfx7
