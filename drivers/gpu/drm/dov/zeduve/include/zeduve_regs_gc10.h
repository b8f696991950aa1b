// Registers of the GFX10 graphics block (GC 10) and of the MES scheduler
// that runs on its command processor: each named by its GC segment and the
// dword offset inside that segment (the device's GC base of the segment plus
// the offset is the register).  Where the two chip groups of the family
// place a register differently, the constant for the Ziza 10 group (chip
// types 26-29) carries `_nv1x` and the one for the Roroze Zaruzor group
// (types 30-35) `_nv2x`.  The driver and the machine model share them.
#pragma once

#include <stdint.h>

namespace orv::regs {

// A GC register: segment and dword offset inside it.
struct gc10_reg {
  // Selects which of the device's GC base addresses is added. Equal offsets in different segments
  // are different registers, so neither compare nor subtract offsets until the segments are known
  // to match.
  uint32_t seg;
  // Counted in dwords, so a byte address needs a multiplication by four after the segment base is
  // added: 0xDA4 lies 0x3690 bytes into its segment.
  uint32_t off;
};

// --- GRBM, status and reset (segment 0) ---------------------------------------------
inline constexpr gc10_reg gc10_GRBM_CNTL = {0, 0xDA0};
inline constexpr gc10_reg gc10_GRBM_STATUS2 = {0, 0xDA2};
// This GRBM group keeps the spacing it has on GC 9, moved up by 0xDA0. STATUS is 0x0004 there and
// 0xDA4 here, and GFX_CNTL goes from 0x0022 to 0xDC2. STATUS2 comes before STATUS on both.
inline constexpr gc10_reg gc10_GRBM_STATUS = {0, 0xDA4};
inline constexpr gc10_reg gc10_GRBM_SOFT_RESET = {0, 0xDA8};
inline constexpr gc10_reg gc10_GRBM_GFX_CNTL = {0, 0xDC2};
// The index register lies in segment 1, unlike the rest of the GRBM registers around it, so it
// needs a different base from GRBM_GFX_CNTL.
inline constexpr gc10_reg gc10_GRBM_GFX_INDEX = {1, 0x2200};
// GRBM_GFX_INDEX: instance bits 0-7, shader array 8-15, shader engine 16-23.
inline constexpr uint32_t GC10_GRBM_GFX_INDEX_SA_BROADCAST = 1u << 29;
// Each broadcast bit makes the hardware ignore the matching index field and address all units of
// that level. The three bits together are 0xE0000000. Code that narrows the index to read one unit
// has to put the broadcast value back, or later register writes reach that unit alone.
inline constexpr uint32_t GC10_GRBM_GFX_INDEX_INSTANCE_BROADCAST = 1u << 30;
inline constexpr uint32_t GC10_GRBM_GFX_INDEX_SE_BROADCAST = 1u << 31;
inline constexpr gc10_reg gc10_GRBM_CAM_INDEX = {1, 0x5A04};
// The two data words follow the index at the next offsets, so one remapping entry is spread over a
// low and an upper register.
inline constexpr gc10_reg gc10_GRBM_CAM_DATA = {1, 0x5A05};
inline constexpr gc10_reg gc10_GRBM_CAM_DATA_UPPER = {1, 0x5A06};
inline constexpr uint32_t GC10_GRBM_STATUS_GUI_ACTIVE = 1u << 31;
inline constexpr uint32_t GC10_GRBM_STATUS2_RLC_BUSY_nv1x = 1u << 24;
// The RLC busy flag sits two bits higher on this group, 0x04000000 against 0x01000000. A wait loop
// must pick the mask by chip group, because the other mask tests an unrelated bit.
inline constexpr uint32_t GC10_GRBM_STATUS2_RLC_BUSY_nv2x = 1u << 26;
inline constexpr uint32_t GC10_GRBM_SOFT_RESET_CP = 1u << 0;
inline constexpr uint32_t GC10_GRBM_SOFT_RESET_RLC = 1u << 2;
// The reset masks are single bits meant to be ORed into one write: CP, RLC and GFX together give
// 0x10005. A reset bit holds its block in reset until it is cleared again, so a pulse takes two
// writes.
inline constexpr uint32_t GC10_GRBM_SOFT_RESET_GFX = 1u << 16;

// The register-remapping probe pair.
inline constexpr gc10_reg gc10_VGT_ESGS_RING_SIZE_nv1x = {0, 0xFD2};
inline constexpr gc10_reg gc10_VGT_ESGS_RING_SIZE_nv2x = {0, 0xFC1};
// This offset is entry 4 of gc10_remap_src, and the two segment 0 offsets above are entry 4 of the
// matching target tables. The pair therefore exercises one row of the remapping: once it is in
// force, a value written through one name can be read back through the other.
inline constexpr gc10_reg gc10_VGT_ESGS_RING_SIZE_UMD = {1, 0x2240};
// Sources (segment 1) of the remapping table.
inline constexpr uint32_t gc10_remap_src[7] = {0x224E, 0x2250, 0x2261, 0x224F, 0x2240, 0x2241, 0x2440};
// Targets (segment 0) by chip group.
inline constexpr uint32_t gc10_remap_dst_nv1x[7] = {0x1002, 0x100E, 0x1018, 0x100C, 0xFD2, 0xFD3, 0x11E0};
// The source and target tables are parallel, so entry i of one belongs to entry i of the others,
// and none of them is sorted. Entry 0 sends 0x224E to 0x1002 on nv1x and to 0xFC3 here. Reorder
// all three together. With the size fixed at 7, a dropped value still compiles and leaves a zero
// target at the end.
inline constexpr uint32_t gc10_remap_dst_nv2x[7] = {0xFC3, 0xFC5, 0xFC6, 0xFC4, 0xFC1, 0xFC2, 0x11EC};

// --- Engine constants -----------------------------------------------------------------
inline constexpr gc10_reg gc10_CPC_PSP_DEBUG = {1, 0x5C11};
inline constexpr gc10_reg gc10_CPG_PSP_DEBUG = {1, 0x5C10};
// One mask serves both debug registers, CPC and CPG, as the bit has the same position in each.
inline constexpr uint32_t GC10_PSP_DEBUG_GPA_OVERRIDE = 1u << 3;
inline constexpr gc10_reg gc10_CC_RB_BACKEND_DISABLE = {0, 0x13DD};
// Units can be disabled by the CC register or by its USER counterpart, so the two words are ORed
// before the active units are counted. This pair is far apart, 0x13DD and 0x147F, while the SA
// unit and shader array pairs below are adjacent; do not derive the USER offset by adding one.
inline constexpr gc10_reg gc10_GC_USER_RB_BACKEND_DISABLE = {0, 0x147F};
inline constexpr gc10_reg gc10_CC_GC_SA_UNIT_DISABLE = {0, 0xFE9};
inline constexpr gc10_reg gc10_GC_USER_SA_UNIT_DISABLE = {0, 0xFEA};
inline constexpr gc10_reg gc10_CC_GC_SHADER_ARRAY_CONFIG = {0, 0x100F};
inline constexpr gc10_reg gc10_GC_USER_SHADER_ARRAY_CONFIG = {0, 0x1010};
inline constexpr gc10_reg gc10_CGTS_TCC_DISABLE_nv1x = {1, 0x500A};
inline constexpr gc10_reg gc10_CGTS_USER_TCC_DISABLE_nv1x = {1, 0x500B};
// On this group 0x5006 is the TCC disable register, yet the same offset is the last entry of
// gc10_CGTS_SM_CTRL further down. The offset alone does not tell the register; the chip group has
// to be settled first.
inline constexpr gc10_reg gc10_CGTS_TCC_DISABLE_nv2x = {1, 0x5006};
inline constexpr gc10_reg gc10_CGTS_USER_TCC_DISABLE_nv2x = {1, 0x5007};
inline constexpr gc10_reg gc10_SH_MEM_BASES = {0, 0x10AA};
inline constexpr gc10_reg gc10_SH_MEM_CONFIG = {0, 0x10AD};
// Base and size alternate, hence the stride of two: VMID 3 has its base at 0x20A6 and its size at
// 0x20A7. Sixteen VMIDs fill 0x20A0 to 0x20BF, right up to the GWS registers, so a larger VMID
// would run into those.
inline constexpr gc10_reg gc10_GDS_VMID0_BASE = {0, 0x20A0};   // VMID v at + 2 v
inline constexpr gc10_reg gc10_GDS_VMID0_SIZE = {0, 0x20A1};   // VMID v at + 2 v
inline constexpr gc10_reg gc10_GDS_GWS_VMID0 = {0, 0x20C0};    // VMID v at + v
inline constexpr gc10_reg gc10_GDS_OA_VMID0 = {0, 0x20D0};     // VMID v at + v
// A bare number rather than a gc10_reg, because it is an operand of a command packet and not an
// address to be formed from a segment base.
inline constexpr uint32_t gc10_GDS_COMPUTE_MAX_WAVE_ID = 0x20E8;   // SET_CONFIG_REG offset
inline constexpr gc10_reg gc10_UTCL1_UTCL0_INVREQ_DISABLE = {0, 0x158A};
inline constexpr gc10_reg gc10_GCRD_SA_TARGETS_DISABLE = {0, 0x158B};
inline constexpr gc10_reg gc10_PA_SC_ENHANCE_3 = {0, 0x1085};
inline constexpr gc10_reg gc10_GC_THROTTLE_CTRL = {0, 0x2030};
// An index and data pair is one window onto many indirect registers: write the index, then access
// the data. Two users of the same pair must be serialised, since an index written in between
// redirects the other's data access. DIDT_IND and SQ_IND work the same way.
inline constexpr gc10_reg gc10_GC_CAC_IND_INDEX = {0, 0x203C};
inline constexpr gc10_reg gc10_GC_CAC_IND_DATA = {0, 0x203D};
inline constexpr gc10_reg gc10_DIDT_IND_INDEX = {0, 0x2020};
inline constexpr gc10_reg gc10_DIDT_IND_DATA = {0, 0x2021};
inline constexpr gc10_reg gc10_GB_ADDR_CONFIG = {0, 0x13DE};
inline constexpr gc10_reg gc10_PA_SC_TILE_STEERING_OVERRIDE = {1, 0x00D7};
inline constexpr gc10_reg gc10_SCRATCH_REG0 = {1, 0x2040};   // 8 registers follow
inline constexpr gc10_reg gc10_SCRATCH_REG1 = {1, 0x2041};
inline constexpr gc10_reg gc10_SCRATCH_REG2 = {1, 0x2042};
inline constexpr gc10_reg gc10_SCRATCH_REG3 = {1, 0x2043};
inline constexpr gc10_reg gc10_SQ_CMD = {0, 0x111B};
inline constexpr gc10_reg gc10_SQ_IND_INDEX = {0, 0x1118};
inline constexpr gc10_reg gc10_SQ_IND_DATA = {0, 0x1119};
// The RLC's streaming-performance-monitor select registers (segment 1).
inline constexpr uint32_t gc10_RLC_SPM_SELECT_FIRST = 0x3C8B;
// The last offset is inclusive. The range holds 0x3C93 - 0x3C8B + 1 = 9 registers, so a loop over
// it compares with less-or-equal.
inline constexpr uint32_t gc10_RLC_SPM_SELECT_LAST = 0x3C93;

// --- CP control -----------------------------------------------------------------------
inline constexpr gc10_reg gc10_CP_STAT = {0, 0xF40};
inline constexpr gc10_reg gc10_CP_ME_CNTL = {0, 0xF56};
// A set bit stops the engine and a cleared one lets it run. The three halts are two bits apart and
// combine to 0x15000000, which equals CP_ME_CNTL_HALT_ALL of GFX 6.
inline constexpr uint32_t GC10_CP_ME_CNTL_CE_HALT = 1u << 24;
inline constexpr uint32_t GC10_CP_ME_CNTL_PFP_HALT = 1u << 26;
inline constexpr uint32_t GC10_CP_ME_CNTL_ME_HALT = 1u << 28;
inline constexpr gc10_reg gc10_CP_MEC_CNTL_nv1x = {0, 0xE2D};
inline constexpr gc10_reg gc10_CP_MEC_CNTL_nv2x = {0, 0xF55};
// The numbering runs downwards: MEC2 has the lower bit, 28, and MEC1 the higher one, 30. Both
// together are 0x50000000. Bit 28 halts the ME in CP_ME_CNTL, so these masks must not be used on
// the other register.
inline constexpr uint32_t GC10_CP_MEC_CNTL_MEC2_HALT = 1u << 28;
inline constexpr uint32_t GC10_CP_MEC_CNTL_MEC1_HALT = 1u << 30;
inline constexpr gc10_reg gc10_CP_RB_WPTR_POLL_CNTL = {0, 0xF62};
inline constexpr gc10_reg gc10_CP_INT_CNTL_RING0 = {0, 0x1E0A};
inline constexpr gc10_reg gc10_CP_INT_CNTL_RING1 = {0, 0x1E0B};
// Four neighbouring bits, 18 to 21, giving 0x3C0000; the privileged-instruction bit starts
// directly above at 22. GFX 6 uses only bits 19 and 20 for its own idle mask.
inline constexpr uint32_t GC10_CP_INT_GUI_IDLE_BITS = 0xFu << 18;
inline constexpr uint32_t GC10_CP_INT_PRIV_INSTR = 1u << 22;
inline constexpr uint32_t GC10_CP_INT_PRIV_REG = 1u << 23;
inline constexpr uint32_t GC10_CP_INT_TIME_STAMP = 1u << 26;
inline constexpr uint32_t GC10_CP_INT_GENERIC2 = 1u << 29;
inline constexpr gc10_reg gc10_CP_MEM_SLP_CNTL = {0, 0x1E19};
inline constexpr gc10_reg gc10_CP_ME1_PIPE0_INT_CNTL = {0, 0x1E25};   // pipes 0-3 follow
// Pipe p is at plus p. The four ME1 pipes occupy 0x1E25 to 0x1E28 and ME2 begins at 0x1E29, so a
// pipe number of 4 on ME1 would silently address pipe 0 of ME2.
inline constexpr gc10_reg gc10_CP_ME2_PIPE0_INT_CNTL = {0, 0x1E29};   // pipes 0-3 follow
inline constexpr gc10_reg gc10_CPC_INT_CNTL = {0, 0x1E54};
inline constexpr gc10_reg gc10_CPC_INT_STATUS = {0, 0x1E55};
inline constexpr gc10_reg gc10_CP_MAX_CONTEXT = {0, 0x1E4E};
inline constexpr gc10_reg gc10_CP_DEVICE_ID = {0, 0x1DEB};
inline constexpr gc10_reg gc10_CP_RB0_WPTR = {0, 0x1DF4};
inline constexpr gc10_reg gc10_CP_RB0_WPTR_HI = {0, 0x1DF5};
inline constexpr gc10_reg gc10_CP_RB_DOORBELL_RANGE_LOWER = {0, 0x1DFA};
inline constexpr gc10_reg gc10_CP_RB_DOORBELL_RANGE_UPPER = {0, 0x1DFB};
inline constexpr gc10_reg gc10_CP_MEC_DOORBELL_RANGE_LOWER = {0, 0x1DFC};
inline constexpr gc10_reg gc10_CP_MEC_DOORBELL_RANGE_UPPER = {0, 0x1DFD};
inline constexpr gc10_reg gc10_CP_PQ_WPTR_POLL_CNTL = {0, 0x1E23};
inline constexpr gc10_reg gc10_CP_PQ_STATUS = {0, 0x1E58};

// Instruction caches and microcode ports of the four CP engines (segment 1):
// base low, base high, base control, cache operation; microcode address,
// data.
struct gc10_cp_engine_regs {
  // These are bare offsets, so the user of the structure has to supply segment 1. The instances
  // below fill the fields by position, and all have the same type: a changed field order would
  // compile and send writes to the wrong registers.
  uint32_t ic_base_lo, ic_base_hi, ic_base_cntl, ic_op_cntl;
  // The address register is set before microcode words pass through the data register. The two are
  // adjacent for each engine below.
  uint32_t ucode_addr, ucode_data;
};
// Engines are spaced evenly: the cache groups advance by 4 from 0x5840 and the microcode ports by
// 2 from 0x5814, in the order PFP, ME, CE, MEC. The ME, second in line, thus has 0x5844 and
// 0x5816.
inline constexpr gc10_cp_engine_regs gc10_cp_pfp = {0x5840, 0x5841, 0x5842, 0x5843, 0x5814, 0x5815};
inline constexpr gc10_cp_engine_regs gc10_cp_me = {0x5844, 0x5845, 0x5846, 0x5847, 0x5816, 0x5817};
inline constexpr gc10_cp_engine_regs gc10_cp_ce = {0x5848, 0x5849, 0x584A, 0x584B, 0x5818, 0x5819};
inline constexpr gc10_cp_engine_regs gc10_cp_mec = {0x584C, 0x584D, 0x584E, 0x584F, 0x581A, 0x581B};
inline constexpr uint32_t GC10_IC_OP_INVALIDATE = 1u << 0;
// The hardware raises this bit when a requested invalidation has finished. Software sets bit 0,
// then polls bit 1 before letting the engine run, as the cache could otherwise still deliver old
// instructions.
inline constexpr uint32_t GC10_IC_OP_INVALIDATE_COMPLETE = 1u << 1;

// --- Hardware queue descriptor registers (segment 0) -----------------------------------
// Dword 128 + k of a compute queue descriptor mirrors register 0x1FA9 + k.
inline constexpr uint32_t gc10_HQD_FIRST = 0x1FA9;
// The mirror rule worked through: PQ_BASE at 0x1FB1 is 8 past the first register and so is
// descriptor dword 136, and PQ_WPTR_HI at 0x1FE0 is 0x37 past it, dword 183. A block copy relies
// on this spacing, including the offsets that have no name here.
inline constexpr gc10_reg gc10_CP_MQD_BASE_ADDR = {0, 0x1FA9};
inline constexpr gc10_reg gc10_CP_MQD_BASE_ADDR_HI = {0, 0x1FAA};
// The queue registers are banked: GRBM_GFX_CNTL chooses the queue whose copy is visible. The
// selection must stay unchanged for a whole sequence of accesses and be put back afterwards, or a
// later access hits the wrong queue.
inline constexpr gc10_reg gc10_CP_HQD_ACTIVE = {0, 0x1FAB};
inline constexpr gc10_reg gc10_CP_HQD_VMID = {0, 0x1FAC};
inline constexpr gc10_reg gc10_CP_HQD_PERSISTENT_STATE = {0, 0x1FAD};
inline constexpr gc10_reg gc10_CP_HQD_PIPE_PRIORITY = {0, 0x1FAE};
inline constexpr gc10_reg gc10_CP_HQD_QUEUE_PRIORITY = {0, 0x1FAF};
inline constexpr gc10_reg gc10_CP_HQD_PQ_BASE = {0, 0x1FB1};
inline constexpr gc10_reg gc10_CP_HQD_PQ_BASE_HI = {0, 0x1FB2};
inline constexpr gc10_reg gc10_CP_HQD_PQ_RPTR = {0, 0x1FB3};
inline constexpr gc10_reg gc10_CP_HQD_PQ_RPTR_REPORT_ADDR = {0, 0x1FB4};
inline constexpr gc10_reg gc10_CP_HQD_PQ_RPTR_REPORT_ADDR_HI = {0, 0x1FB5};
inline constexpr gc10_reg gc10_CP_HQD_PQ_WPTR_POLL_ADDR = {0, 0x1FB6};
inline constexpr gc10_reg gc10_CP_HQD_PQ_WPTR_POLL_ADDR_HI = {0, 0x1FB7};
inline constexpr gc10_reg gc10_CP_HQD_PQ_DOORBELL_CONTROL = {0, 0x1FB8};
inline constexpr gc10_reg gc10_CP_HQD_PQ_CONTROL = {0, 0x1FBA};
inline constexpr gc10_reg gc10_CP_HQD_IB_CONTROL = {0, 0x1FBE};
// Stopping a queue is a request followed by a wait: write here, then poll CP_HQD_ACTIVE until it
// reads zero. Descriptor and ring memory must stay valid until then, because the hardware may
// still be using them.
inline constexpr gc10_reg gc10_CP_HQD_DEQUEUE_REQUEST = {0, 0x1FC1};
inline constexpr gc10_reg gc10_CP_MQD_CONTROL = {0, 0x1FCB};
inline constexpr gc10_reg gc10_CP_HQD_EOP_BASE_ADDR = {0, 0x1FCE};
inline constexpr gc10_reg gc10_CP_HQD_EOP_BASE_ADDR_HI = {0, 0x1FCF};
inline constexpr gc10_reg gc10_CP_HQD_EOP_CONTROL = {0, 0x1FD0};
inline constexpr gc10_reg gc10_CP_HQD_PQ_WPTR_LO = {0, 0x1FDF};
inline constexpr gc10_reg gc10_CP_HQD_PQ_WPTR_HI = {0, 0x1FE0};
// Graphics queue registers the graphics descriptor starts from.
inline constexpr gc10_reg gc10_CP_GFX_HQD_QUEUE_PRIORITY = {0, 0x1E84};
// The dword 128 rule holds for compute descriptors only. These registers lie below 0x1FA9, so
// subtracting gc10_HQD_FIRST from one of them wraps around in unsigned arithmetic.
inline constexpr gc10_reg gc10_CP_GFX_HQD_QUANTUM = {0, 0x1E85};
inline constexpr gc10_reg gc10_CP_GFX_HQD_RPTR = {0, 0x1E88};
inline constexpr gc10_reg gc10_CP_RB_DOORBELL_CONTROL = {0, 0x1E8D};
inline constexpr gc10_reg gc10_CP_GFX_HQD_CNTL = {0, 0x1E8F};
inline constexpr gc10_reg gc10_CP_GFX_MQD_CONTROL = {0, 0x1E9A};

// --- RLC (segment 1) --------------------------------------------------------------------
inline constexpr gc10_reg gc10_RLC_CNTL = {1, 0x4C00};
inline constexpr gc10_reg gc10_RLC_SAFE_MODE_nv1x = {1, 0x4C05};
inline constexpr gc10_reg gc10_RLC_SAFE_MODE_nv2x = {1, 0x4CA0};
inline constexpr gc10_reg gc10_RLC_MEM_SLP_CNTL = {1, 0x4C06};
inline constexpr gc10_reg gc10_RLC_PG_CNTL = {1, 0x4C43};
inline constexpr gc10_reg gc10_RLC_CGTT_MGCG_OVERRIDE = {1, 0x4C48};
inline constexpr gc10_reg gc10_RLC_CGCG_CGLS_CTRL = {1, 0x4C49};
inline constexpr gc10_reg gc10_RLC_SPM_MC_CNTL = {1, 0x4C71};
inline constexpr gc10_reg gc10_RLC_PG_DELAY_3 = {1, 0x4C78};
inline constexpr gc10_reg gc10_RLC_SRM_CNTL = {1, 0x4C80};
inline constexpr gc10_reg gc10_RLC_CP_SCHEDULERS_nv1x = {1, 0x4CAA};
// The three nv2x registers of this section enclose the common CSIB group: safe mode at 0x4CA0 and
// schedulers at 0x4CA1 lie just below it, and SPARE_INT at 0x4CA5 just above.
inline constexpr gc10_reg gc10_RLC_CP_SCHEDULERS_nv2x = {1, 0x4CA1};
inline constexpr gc10_reg gc10_RLC_CSIB_ADDR_LO = {1, 0x4CA2};
inline constexpr gc10_reg gc10_RLC_CSIB_ADDR_HI = {1, 0x4CA3};
inline constexpr gc10_reg gc10_RLC_CSIB_LENGTH = {1, 0x4CA4};
inline constexpr gc10_reg gc10_RLC_SPARE_INT_nv1x = {1, 0x4CCC};
inline constexpr gc10_reg gc10_RLC_SPARE_INT_nv2x = {1, 0x4CA5};
inline constexpr gc10_reg gc10_RLC_CGCG_CGLS_CTRL_3D = {1, 0x4CC5};
inline constexpr gc10_reg gc10_RLC_RLCS_BOOTLOAD_STATUS = {1, 0x4E8D};
inline constexpr gc10_reg gc10_RLC_CLK_CNTL = {1, 0x5B31};
inline constexpr gc10_reg gc10_RLC_GPM_UCODE_ADDR = {1, 0x5B61};
inline constexpr gc10_reg gc10_RLC_GPM_UCODE_DATA = {1, 0x5B62};
inline constexpr gc10_reg gc10_RLC_PERFMON_CLK_CNTL = {1, 0x3CE4};
inline constexpr uint32_t GC10_RLC_CNTL_F32_ENABLE = 1u << 0;
inline constexpr uint32_t GC10_RLC_BOOTLOAD_COMPLETE = 1u << 31;
// This is a value for the microcode address port, not a register offset; loading begins at that
// address instead of zero.
inline constexpr uint32_t GC10_RLC_GPM_UCODE_START = 0x2000;
// Clock gating (segment 1).
inline constexpr gc10_reg gc10_CGTT_VGT_CLK_CTRL = {1, 0x5084};
inline constexpr gc10_reg gc10_CGTT_IA_CLK_CTRL = {1, 0x5085};
inline constexpr gc10_reg gc10_CGTT_WD_CLK_CTRL = {1, 0x5086};
// Every second offset from 0x5000. The list has no chip suffix, but its last entry coincides with
// the nv2x TCC disable register.
inline constexpr uint32_t gc10_CGTS_SM_CTRL[4] = {0x5000, 0x5002, 0x5004, 0x5006};
// The texture-pipe light-sleep controls of the medium-grain workaround:
// Ziza 12's are 0x5013 + 4 k (k < 20); Ziza 10's and 14's this list.
inline constexpr uint32_t gc10_CGTS_TCP_CTRL_ziza10[24] = {
    0x5013, 0x5017, 0x501B, 0x501F, 0x5023, 0x5027, 0x502B, 0x502F, 0x5033, 0x5037, 0x5063, 0x5067,
    0x503B, 0x503F, 0x5043, 0x5047, 0x504B, 0x504F, 0x5053, 0x5057, 0x505B, 0x505F, 0x506B, 0x506F};
// The last of the 20 registers is 0x5013 + 4 x 19 = 0x505F. The 24-entry list above covers those
// and four more, up to 0x506F, but not in ascending order: 0x5063 and 0x5067 stand at positions 10
// and 11.
inline constexpr uint32_t gc10_CGTS_TCP_CTRL_ziza12_first = 0x5013;

// --- The GPU clock counter (SMUIO segment 1) ----------------------------------------------
inline constexpr uint32_t smuio_v11_mmGOLDEN_TSC_COUNT_UPPER = 0x102;
// The upper half has the lower offset, the reverse of the LO and HI pairs in the GC block. The
// halves are read separately, so a reader checks that the upper one is unchanged after reading the
// lower; a carry in between would put the result off by 2 to the power 32.
inline constexpr uint32_t smuio_v11_mmGOLDEN_TSC_COUNT_LOWER = 0x103;
inline constexpr uint32_t smuio_v11_5_mmGOLDEN_TSC_COUNT_UPPER = 0x25;   // Verozud, Vezudo Duro
// Both offsets are relative to an SMUIO base, so they must not be combined with a GC segment.
inline constexpr uint32_t smuio_v11_5_mmGOLDEN_TSC_COUNT_LOWER = 0x26;

// --- MES (segment 1) ----------------------------------------------------------------------
inline constexpr gc10_reg gc10_CP_MES_PRGRM_CNTR_START = {1, 0x2800};
inline constexpr gc10_reg gc10_CP_MES_CNTL = {1, 0x2807};
inline constexpr gc10_reg gc10_CP_MES_IC_OP_CNTL_nv1x = {1, 0x5853};
// On nv1x the cache operation register directly follows the MES base registers, at 0x5853, as it
// does for the other CP engines. On nv2x it is away from them, at 0x2820, while the base registers
// keep their place.
inline constexpr gc10_reg gc10_CP_MES_IC_OP_CNTL_nv2x = {1, 0x2820};
inline constexpr gc10_reg gc10_CP_MES_DC_OP_CNTL = {1, 0x2837};
inline constexpr gc10_reg gc10_CP_MES_IC_BASE_LO = {1, 0x5850};
inline constexpr gc10_reg gc10_CP_MES_IC_BASE_HI = {1, 0x5851};
inline constexpr gc10_reg gc10_CP_MES_IC_BASE_CNTL = {1, 0x5852};
inline constexpr gc10_reg gc10_CP_MES_MDBASE_LO = {1, 0x5854};
inline constexpr gc10_reg gc10_CP_MES_MDBASE_HI = {1, 0x5855};
inline constexpr gc10_reg gc10_CP_MES_MIBOUND_LO = {1, 0x585B};
// Between the two bounds lies an unnamed offset: the instruction bound is at 0x585B and the data
// bound at 0x585D, not at the next dword.
inline constexpr gc10_reg gc10_CP_MES_MDBOUND_LO = {1, 0x585D};

}  // namespace orv::regs
