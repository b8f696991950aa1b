// Registers of the GFX 6 graphics block (the SI command processor, its RLC
// and the engine constants), shared by the driver and the machine model.
// Plain MMIO registers, dword offsets into the register aperture.
//
// ORV_GFX6_REGS lists every single register once as X(name, offset); the
// constants mmNAME come from it, and the model names the same list in the
// chip profile.  Register arrays (scratch, tiling, CB counters) are given by
// their first register and count below the list.
#pragma once

#include <stdint.h>

namespace orv::regs::gfx6 {

// The caller passes a macro taking two arguments, and the list applies it to each register. The
// group titles must remain block comments: the backslashes join everything into one line, so a
// double-slash comment would swallow all later entries. Each line but the last needs its
// backslash. Rows are grouped by use and not sorted by offset, and a name may occur only once,
// since each becomes a constant.
#define ORV_GFX6_REGS(X)                        \
  /* block set-up */                            \
  X(GRBM_GFX_INDEX, 0x200B)                     \
  X(SQ_IND_INDEX, 0x2378)                       \
  X(SQ_IND_DATA, 0x2379)                        \
  X(RLC_GPU_CLOCK_COUNT_LSB, 0x30CE)            \
  X(RLC_GPU_CLOCK_COUNT_MSB, 0x30CF)            \
  X(RLC_CAPTURE_GPU_CLOCK_COUNT, 0x30D0)        \
  /* engine constants */                        \
  X(GRBM_CNTL, 0x2000)                          \
  X(SRBM_INT_CNTL, 0x3A8)                       \
  X(SRBM_INT_ACK, 0x3AA)                        \
  X(BIF_FB_EN, 0x1524)                          \
  X(GB_ADDR_CONFIG, 0x263E)                     \
  X(DMIF_ADDR_CONFIG, 0x2F5)                    \
  X(DMIF_ADDR_CALC, 0x300)                      \
  X(HDP_ADDR_CONFIG, 0xBD2)                     \
  X(DMA0_TILING_CONFIG, 0x342E)                 \
  X(DMA1_TILING_CONFIG, 0x362E)                 \
  X(CC_RB_BACKEND_DISABLE, 0x263D)              \
  X(GC_USER_RB_BACKEND_DISABLE, 0x26DF)         \
  X(PA_SC_RASTER_CONFIG, 0xA0D4)                \
  X(CGTS_TCC_DISABLE, 0x2452)                   \
  X(CGTS_USER_TCC_DISABLE, 0x2453)              \
  X(TCP_CHAN_STEER_LO, 0x2B03)                  \
  X(TCP_CHAN_STEER_HI, 0x2B04)                  \
  X(TCP_ADDR_CONFIG, 0x2B05)                    \
  X(SPI_STATIC_THREAD_MGMT_3, 0x243A)           \
  X(CC_GC_SHADER_ARRAY_CONFIG, 0x226F)          \
  X(GC_USER_SHADER_ARRAY_CONFIG, 0x2270)        \
  X(CP_QUEUE_THRESHOLDS, 0x21D8)                \
  X(CP_MEQ_THRESHOLDS, 0x21D9)                  \
  X(SX_DEBUG_1, 0x2418)                         \
  X(SPI_CONFIG_CNTL_1, 0x244F)                  \
  X(PA_SC_FIFO_SIZE, 0x22F3)                    \
  X(VGT_NUM_INSTANCES, 0x225D)                  \
  X(CP_PERFMON_CNTL, 0x21FF)                    \
  X(SQ_CONFIG, 0x2300)                          \
  X(PA_SC_FORCE_EOV_MAX_CNTS, 0x22C9)           \
  X(VGT_CACHE_INVALIDATION, 0x2231)             \
  X(VGT_GS_VERTEX_REUSE, 0x2235)                \
  X(PA_SC_LINE_STIPPLE_STATE, 0x22C4)           \
  X(HDP_HOST_PATH_CNTL, 0xB00)                  \
  X(PA_CL_ENHANCE, 0x2285)                      \
  /* RLC, CP start */                           \
  X(GRBM_SOFT_RESET, 0x2008)                    \
  X(GRBM_STATUS, 0x2004)                        \
  X(SCRATCH_UMSK, 0x2150)                       \
  X(SCRATCH_ADDR, 0x2151)                       \
  X(CP_SEM_WAIT_TIMER, 0x216F)                  \
  X(CP_SEM_INCOMPLETE_TIMER_CNTL, 0x2172)       \
  X(CP_ME_CNTL, 0x21B6)                         \
  X(CP_RB_WPTR_DELAY, 0x21C1)                   \
  X(CP_RB0_BASE, 0x3040)                        \
  X(CP_RB0_CNTL, 0x3041)                        \
  X(CP_RB0_RPTR_ADDR, 0x3043)                   \
  X(CP_RB0_RPTR_ADDR_HI, 0x3044)                \
  X(CP_RB0_WPTR, 0x3045)                        \
  X(CP_PFP_UCODE_ADDR, 0x3054)                  \
  X(CP_PFP_UCODE_DATA, 0x3055)                  \
  X(CP_ME_RAM_RADDR, 0x3056)                    \
  X(CP_ME_RAM_WADDR, 0x3057)                    \
  X(CP_ME_RAM_DATA, 0x3058)                     \
  X(CP_CE_UCODE_ADDR, 0x305A)                   \
  X(CP_CE_UCODE_DATA, 0x305B)                   \
  X(CP_RB1_BASE, 0x3060)                        \
  X(CP_RB1_CNTL, 0x3061)                        \
  X(CP_RB1_RPTR_ADDR, 0x3062)                   \
  X(CP_RB1_RPTR_ADDR_HI, 0x3063)                \
  X(CP_RB1_WPTR, 0x3064)                        \
  X(CP_RB2_BASE, 0x3065)                        \
  X(CP_RB2_CNTL, 0x3066)                        \
  X(CP_RB2_RPTR_ADDR, 0x3067)                   \
  X(CP_RB2_RPTR_ADDR_HI, 0x3068)                \
  X(CP_RB2_WPTR, 0x3069)                        \
  X(CP_INT_CNTL_RING0, 0x306A)                  \
  X(CP_INT_CNTL_RING1, 0x306B)                  \
  X(CP_INT_CNTL_RING2, 0x306C)                  \
  X(CP_DEBUG, 0x307F)                           \
  X(RLC_CNTL, 0x30C0)                           \
  X(RLC_RL_BASE, 0x30C1)                        \
  X(RLC_RL_SIZE, 0x30C2)                        \
  X(RLC_LB_CNTL, 0x30C3)                        \
  X(RLC_SAVE_AND_RESTORE_BASE, 0x30C4)          \
  X(RLC_LB_CNTR_MAX, 0x30C5)                    \
  X(RLC_LB_CNTR_INIT, 0x30C6)                   \
  X(RLC_CLEAR_STATE_RESTORE_BASE, 0x30C8)       \
  X(RLC_UCODE_ADDR, 0x30CB)                     \
  X(RLC_UCODE_DATA, 0x30CC)                     \
  X(RLC_MC_CNTL, 0x30D1)                        \
  X(RLC_UCODE_CNTL, 0x30D2)                     \
  X(RLC_STAT, 0x30D3)                           \
  X(RLC_PG_CNTL, 0x30D7)                        \
  X(RLC_LB_INIT_CU_MASK, 0x3107)                \
  X(RLC_PG_AO_CU_MASK, 0x310B)                  \
  X(RLC_MAX_PG_CU, 0x310C)                      \
  X(RLC_AUTO_PG_CTRL, 0x310D)                   \
  X(RLC_SERDES_MASTER_BUSY_0, 0x3119)           \
  X(RLC_SERDES_MASTER_BUSY_1, 0x311A)           \
  X(SPI_LB_CU_MASK, 0x24D5)                     \
  X(MC_SEQ_MISC0, 0xA80)                        \
  X(DB_DEPTH_INFO, 0xA00F)                      \
  /* ring operations */                         \
  X(CP_COHER_CNTL2, 0x217A)                     \
  /* gating */                                  \
  X(CGTS_SM_CTRL_REG, 0x2454)                   \
  X(CB_CGTT_SCLK_CTRL, 0x2698)                  \
  X(DB_RENDER_CONTROL, 0xA000)                  \
  X(RLC_MEM_SLP_CNTL, 0x3079)                   \
  X(RLC_CGTT_MGCG_OVERRIDE, 0x3100)             \
  X(RLC_CGCG_CGLS_CTRL, 0x3101)                 \
  X(RLC_TTOP_D, 0x3105)                         \
  X(RLC_SERDES_WR_MASTER_MASK_0, 0x3115)        \
  X(RLC_SERDES_WR_MASTER_MASK_1, 0x3116)        \
  X(RLC_SERDES_WR_CTRL, 0x3117)                 \
  X(RLC_GCPM_GENERAL_3, 0x311E)

// Pasting the prefix onto the name turns X(RLC_CNTL, 0x30C0) into a constant mmRLC_CNTL equal to
// 0x30C0, that is byte 0xC300 of the aperture. The semicolon belongs to this macro because the
// list has no separators, leaving other expansions free to use commas or none.
#define ORV_GFX6_REG_CONST(name, offset) inline constexpr uint32_t mm##name = offset;
// All constants arise on this single source line, so a compiler message about a duplicate or
// malformed row may point here. The helper macro is dropped right after, while ORV_GFX6_REGS stays
// defined for further expansions by includers.
ORV_GFX6_REGS(ORV_GFX6_REG_CONST)
#undef ORV_GFX6_REG_CONST

// Registers of other headers that the block uses under these names.
inline constexpr uint32_t mmMC_ARB_RAMCFG_GFX = 0x9D8;
// Both registers stand outside the list, so code that expands ORV_GFX6_REGS does not see them and
// has to handle them separately. The suffix is part of the constant's name only.
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST_GFX = 0x51E;

// --- Register arrays ------------------------------------------------------------------
inline constexpr uint32_t mmSCRATCH_REG0 = 0x2140;        // 8 scratch registers
// Valid indexes are 0 to 7, that is 0x2140 to 0x2147. Like the other arrays here, the scratch
// registers are missing from the list, so code that walks the list must add them through first
// register and count.
inline constexpr uint32_t SCRATCH_REG_COUNT = 8;
inline constexpr uint32_t mmGB_TILE_MODE0 = 0x2644;       // 32 tiling words
// Tiling word i is at 0x2644 + i, which puts the last one, i = 31, at 0x2663.
inline constexpr uint32_t GB_TILE_MODE_COUNT = 32;
inline constexpr uint32_t mmCB_PERFCOUNTER0_SELECT0 = 0x2688;   // eight CB counter selects
// The selects end at 0x268F. First offset and count belong together: a larger count would reach
// registers beyond the counters.
inline constexpr uint32_t CB_PERFCOUNTER_SELECT_COUNT = 8;

// --- Fields ----------------------------------------------------------------------------
inline constexpr uint32_t GRBM_GFX_INDEX_BROADCAST = 0xE0000000u;
// Made of bits 24, 26 and 28, one per engine. Writing the whole mask stops all three, and clearing
// just one of the bits would let that engine run while the others stay halted.
inline constexpr uint32_t CP_ME_CNTL_HALT_ALL = 0x15000000u;          // ME, PFP, CE halt
// Narrower than the GC 10 mask, which takes bits 18 to 21, so the two are not interchangeable
// although they enable the same kind of interrupt.
inline constexpr uint32_t CP_INT_CNTL_GUI_IDLE = 0x180000u;           // bits 19-20
inline constexpr uint32_t CP_INT_CNTL_PRIV_INSTR = 1u << 22;
inline constexpr uint32_t CP_INT_CNTL_PRIV_REG = 1u << 23;
inline constexpr uint32_t CP_INT_CNTL_TIME_STAMP = 1u << 26;
// Lets software write the ring's read pointer. It is set in the control word only while the
// pointers are being initialised and then removed by writing the word again without it, after
// which the command processor alone advances the pointer.
inline constexpr uint32_t CP_RB_CNTL_RPTR_WR_ENA = 0x80000000u;
// Already in position: 0x900 is 9 shifted left by eight. OR it straight into the control word
// together with the ring size in the low bits; shifting it again would corrupt other fields.
inline constexpr uint32_t CP_RB_CNTL_BLKSZ = 0x900u;
inline constexpr uint32_t RLC_CNTL_ENABLE = 1u;
// A state number, not a flag. Mask the status with 0xF and compare for equality: a state of 7 also
// has both bits of 6 set, so a plain bit test would take it for idle.
inline constexpr uint32_t RLC_STAT_GFX_IDLE_STATE = 6u;               // low four bits once idle
inline constexpr uint32_t GRBM_SOFT_RESET_RLC = 4u;
// Set while the graphics pipeline is working, so an idle wait polls until this bit reads zero. GC
// 10 has its counterpart at the same bit position.
inline constexpr uint32_t GRBM_STATUS_GUI_ACTIVE = 1u << 31;

}  // namespace orv::regs::gfx6
