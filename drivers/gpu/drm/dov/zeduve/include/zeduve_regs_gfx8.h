// The GFX8 graphics block of the VI chips: plain MMIO registers by dword
// offset, their fields, and the memory queue descriptor layout.  The driver
// ("gfx_v8_0") and the machine model's GFX8 engine both take them from here.
#pragma once

#include <stdint.h>

namespace orv::regs::gfx8 {

// --- GRBM, SRBM and memory path ----------------------------------------------------------
inline constexpr uint32_t mmGRBM_CNTL = 0x2000;
inline constexpr uint32_t mmGRBM_STATUS2 = 0x2002;
inline constexpr uint32_t mmGRBM_STATUS = 0x2004;
inline constexpr uint32_t mmGRBM_SOFT_RESET = 0x2008;
inline constexpr uint32_t mmGRBM_GFX_INDEX = 0xC200;
inline constexpr uint32_t mmSRBM_GFX_CNTL = 0x391;
inline constexpr uint32_t mmSRBM_STATUS = 0x394;
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t mmGMCON_DEBUG = 0xD5F;

inline constexpr uint32_t GRBM_GFX_INDEX_BROADCAST = 0xE0000000u;
inline constexpr uint32_t GRBM_GFX_INDEX_SH_BROADCAST = 1u << 29;
inline constexpr uint32_t GRBM_GFX_INDEX_INSTANCE_BROADCAST = 1u << 30;
inline constexpr uint32_t GRBM_GFX_INDEX_SE_BROADCAST = 1u << 31;
inline constexpr uint32_t GRBM_STATUS_GUI_ACTIVE = 1u << 31;
inline constexpr uint32_t GRBM_STATUS_BUSY_MASK = 0x77DEC000u;   // bits 14-15, 17-20, 22-26, 28-30
inline constexpr uint32_t GRBM_STATUS2_IDLE = 8;                   // the value an idle block reads
inline constexpr uint32_t GRBM_STATUS2_RLC_BUSY = 1u << 24;
inline constexpr uint32_t GRBM_STATUS2_CP_BUSY_MASK = 0x70000000u;  // bits 28-30
inline constexpr uint32_t GRBM_STATUS_CP_BUSY = 1u << 29;
inline constexpr uint32_t GRBM_STATUS2_CPF_BUSY = 1u << 28;
inline constexpr uint32_t GRBM_STATUS2_CPC_BUSY = 1u << 29;
inline constexpr uint32_t GRBM_STATUS2_CPG_BUSY = 1u << 30;
inline constexpr uint32_t SRBM_STATUS_GRBM_RQ_PENDING = 1u << 5;
inline constexpr uint32_t SRBM_STATUS_SEM_BUSY = 1u << 14;
inline constexpr uint32_t GRBM_SOFT_RESET_CP = 1u << 0;
inline constexpr uint32_t GRBM_SOFT_RESET_RLC = 1u << 2;
inline constexpr uint32_t GRBM_SOFT_RESET_GFX = 1u << 16;
inline constexpr uint32_t GRBM_SOFT_RESET_CPF = 1u << 17;
inline constexpr uint32_t GRBM_SOFT_RESET_CPC = 1u << 18;
inline constexpr uint32_t GRBM_SOFT_RESET_CPG = 1u << 19;
inline constexpr uint32_t SRBM_SOFT_RESET_GRBM = 1u << 8;
inline constexpr uint32_t SRBM_SOFT_RESET_SEM = 1u << 15;

// --- Memory controller words the configuration reads -------------------------------------
inline constexpr uint32_t mmMC_ARB_RAMCFG = 0x9D8;
inline constexpr uint32_t mmMC_FUS_DRAM0_BANK_ADDR_MAPPING = 0xA11;
inline constexpr uint32_t mmMC_FUS_DRAM1_BANK_ADDR_MAPPING = 0xA12;
inline constexpr uint32_t mmHDP_ADDR_CONFIG = 0xBD2;
inline constexpr uint32_t mmDMIF_ADDR_CALC = 0x303;
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST = 0x51E;
inline constexpr uint32_t mmGPU_HDP_FLUSH_REQ = 0x1537;
inline constexpr uint32_t mmGPU_HDP_FLUSH_DONE = 0x1538;
inline constexpr uint32_t smnCG_ACLK_CNTL = 0xC05000DC;   // SMC space

// --- Address, tiling, render backends and shader arrays ----------------------------------
inline constexpr uint32_t mmGB_ADDR_CONFIG = 0x263E;
inline constexpr uint32_t mmGB_TILE_MODE0 = 0x2644;        // 32 registers
inline constexpr uint32_t mmGB_MACROTILE_MODE0 = 0x2664;   // 16 registers
inline constexpr uint32_t mmCC_RB_BACKEND_DISABLE = 0x263D;
inline constexpr uint32_t mmGC_USER_RB_BACKEND_DISABLE = 0x26DF;
inline constexpr uint32_t mmPA_SC_RASTER_CONFIG = 0xA0D4;
inline constexpr uint32_t mmPA_SC_RASTER_CONFIG_1 = 0xA0D5;
inline constexpr uint32_t mmCC_GC_SHADER_ARRAY_CONFIG = 0x226F;
inline constexpr uint32_t mmGC_USER_SHADER_ARRAY_CONFIG = 0x2270;
inline constexpr uint32_t mmSH_STATIC_MEM_CONFIG = 0x2581;
inline constexpr uint32_t mmSH_MEM_BASES = 0x230A;
inline constexpr uint32_t mmSH_MEM_APE1_BASE = 0x230B;
inline constexpr uint32_t mmSH_MEM_APE1_LIMIT = 0x230C;
inline constexpr uint32_t mmSH_MEM_CONFIG = 0x230D;
inline constexpr uint32_t mmPA_SC_FIFO_SIZE = 0x22F3;
inline constexpr uint32_t mmSPI_ARB_PRIORITY = 0x31C0;
inline constexpr uint32_t mmDB_RENDER_CONTROL = 0xA000;

// --- GDS --------------------------------------------------------------------------------
inline constexpr uint32_t mmGDS_VMID0_BASE = 0x3300;   // VMID v at + 2v
inline constexpr uint32_t mmGDS_VMID0_SIZE = 0x3301;   // VMID v at + 2v
inline constexpr uint32_t mmGDS_GWS_VMID0 = 0x3320;    // + v
inline constexpr uint32_t mmGDS_OA_VMID0 = 0x3330;     // + v
inline constexpr uint32_t mmGDS_COMPUTE_MAX_WAVE_ID = 0x3348;

// --- Golden-settings registers of the units the tables touch ------------------------------
inline constexpr uint32_t mmSPI_RESOURCE_RESERVE_CU_0 = 0x31DC;
inline constexpr uint32_t mmSPI_RESOURCE_RESERVE_CU_1 = 0x31DD;
inline constexpr uint32_t mmSPI_RESOURCE_RESERVE_EN_CU_0 = 0x31E6;
inline constexpr uint32_t mmSPI_RESOURCE_RESERVE_EN_CU_1 = 0x31E7;
inline constexpr uint32_t mmVGT_RESET_DEBUG = 0x244F;
inline constexpr uint32_t mmDB_DEBUG2 = 0x260D;
inline constexpr uint32_t mmTA_CNTL_AUX = 0x2542;
inline constexpr uint32_t mmTCC_CTRL = 0x2B80;
inline constexpr uint32_t mmPA_SC_ENHANCE = 0xC281;   // golden mask 0xFF0F, OR 0
inline constexpr uint32_t mmTCP_CHAN_STEER_LO = 0x2B03;
inline constexpr uint32_t mmTCP_CHAN_STEER_HI = 0x2B04;
inline constexpr uint32_t mmTCP_ADDR_CONFIG = 0x2B05;
inline constexpr uint32_t mmSQ_CONFIG = 0x2300;
inline constexpr uint32_t mmMC_GOLDEN_CD4 = 0x0CD4;   // the first row of Deduzuv 10's table

// --- Clock gating ------------------------------------------------------------------------
inline constexpr uint32_t mmCGTS_SM_CTRL_REG = 0xF000;
inline constexpr uint32_t mmCGTS_TREE_SHADE0 = 0xF008;   // per-CU tree-shade registers from here
inline constexpr uint32_t mmCGTT_FIRST = 0xF080;         // per-unit CGTT clock controls 0xF080-0xF0B8
inline constexpr uint32_t mmCGTT_LAST = 0xF0B8;
inline constexpr uint32_t mmCB_CGTT_SCLK_CTRL = 0xF0A8;
inline constexpr uint32_t mmCP_MEM_SLP_CNTL = 0x3079;
inline constexpr uint32_t mmRLC_MEM_SLP_CNTL = 0xEC06;
inline constexpr uint32_t mmRLC_CGTT_MGCG_OVERRIDE = 0xEC48;
inline constexpr uint32_t mmRLC_CGCG_CGLS_CTRL = 0xEC49;
inline constexpr uint32_t mmRLC_CGCG_CGLS_CTRL_3D = 0xEC9D;
inline constexpr uint32_t mmRLC_SERDES_WR_CU_MASTER_MASK = 0xEC5D;
inline constexpr uint32_t mmRLC_SERDES_WR_NONCU_MASTER_MASK = 0xEC5E;
inline constexpr uint32_t mmRLC_SERDES_WR_CTRL = 0xEC5F;
inline constexpr uint32_t mmRLC_SERDES_CU_MASTER_BUSY = 0xEC61;
inline constexpr uint32_t mmRLC_SERDES_NONCU_MASTER_BUSY = 0xEC62;

// --- RLC --------------------------------------------------------------------------------
inline constexpr uint32_t mmRLC_CNTL = 0xEC00;
inline constexpr uint32_t mmRLC_SAFE_MODE = 0xEC05;
inline constexpr uint32_t mmRLC_JUMP_TABLE_RESTORE = 0xEC1E;
inline constexpr uint32_t mmRLC_PG_DELAY_2 = 0xEC1F;
inline constexpr uint32_t mmRLC_GPU_CLOCK_COUNT_LSB = 0xEC24;
inline constexpr uint32_t mmRLC_GPU_CLOCK_COUNT_MSB = 0xEC25;
inline constexpr uint32_t mmRLC_CAPTURE_GPU_CLOCK_COUNT = 0xEC26;
inline constexpr uint32_t mmRLC_GPM_STAT = 0xEC40;
inline constexpr uint32_t mmRLC_PG_CNTL = 0xEC43;
inline constexpr uint32_t mmRLC_PG_DELAY = 0xEC4D;
inline constexpr uint32_t mmRLC_PG_ALWAYS_ON_CU_MASK = 0xEC53;
inline constexpr uint32_t mmRLC_AUTO_PG_CTRL = 0xEC55;
inline constexpr uint32_t mmRLC_GPM_SCRATCH_ADDR = 0xEC6C;
inline constexpr uint32_t mmRLC_GPM_SCRATCH_DATA = 0xEC6D;
inline constexpr uint32_t mmRLC_SPM_VMID = 0xEC71;
inline constexpr uint32_t mmRLC_SRM_CNTL = 0xEC80;
inline constexpr uint32_t mmRLC_SRM_ARAM_ADDR = 0xEC83;
inline constexpr uint32_t mmRLC_SRM_ARAM_DATA = 0xEC84;
inline constexpr uint32_t mmRLC_SRM_INDEX_CNTL_ADDR_0 = 0xEC8B;   // 8 registers
inline constexpr uint32_t mmRLC_SRM_INDEX_CNTL_DATA_0 = 0xEC93;   // 8 registers
inline constexpr uint32_t mmRLC_CSIB_ADDR_LO = 0xECA2;
inline constexpr uint32_t mmRLC_CSIB_ADDR_HI = 0xECA3;
inline constexpr uint32_t mmRLC_CSIB_LENGTH = 0xECA4;
inline constexpr uint32_t mmRLC_CP_SCHEDULERS = 0xECAA;

inline constexpr uint32_t RLC_CNTL_ENABLE = 1u << 0;
inline constexpr uint32_t RLC_SAFE_MODE_CMD = 1u << 0;
inline constexpr uint32_t RLC_SAFE_MODE_MESSAGE_MASK = 0x1Eu;   // bits 4-1
inline constexpr uint32_t RLC_GPM_STAT_GFX_CLOCK_STATUS = 1u << 1;
inline constexpr uint32_t RLC_GPM_STAT_GFX_POWER_STATUS = 1u << 2;
inline constexpr uint32_t RLC_SRM_CNTL_ENABLE = 1u << 0;
inline constexpr uint32_t RLC_SRM_CNTL_AUTO_INCR = 1u << 1;

// --- CP ---------------------------------------------------------------------------------
inline constexpr uint32_t mmCP_MEC_CNTL = 0x208D;
inline constexpr uint32_t mmCP_ME_CNTL = 0x21B6;
inline constexpr uint32_t mmCP_RB_WPTR_DELAY = 0x21C1;
inline constexpr uint32_t mmCP_RB_WPTR_POLL_CNTL = 0x21C2;
inline constexpr uint32_t mmCP_RB0_BASE = 0x3040;
inline constexpr uint32_t mmCP_RB0_CNTL = 0x3041;
inline constexpr uint32_t mmCP_RB0_RPTR_ADDR = 0x3043;
inline constexpr uint32_t mmCP_RB0_RPTR_ADDR_HI = 0x3044;
inline constexpr uint32_t mmCP_RB0_WPTR = 0x3045;
inline constexpr uint32_t mmCP_RB_WPTR_POLL_ADDR_LO = 0x3046;
inline constexpr uint32_t mmCP_RB_WPTR_POLL_ADDR_HI = 0x3047;
inline constexpr uint32_t mmCP_INT_CNTL = 0x3049;
inline constexpr uint32_t mmCP_DEVICE_ID = 0x304B;
inline constexpr uint32_t mmCP_ENDIAN_SWAP = 0x3050;
inline constexpr uint32_t mmCP_RB_VMID = 0x3051;
inline constexpr uint32_t mmCP_RB_DOORBELL_CONTROL = 0x3059;
inline constexpr uint32_t mmCP_RB_DOORBELL_RANGE_LOWER = 0x305A;
inline constexpr uint32_t mmCP_RB_DOORBELL_RANGE_UPPER = 0x305B;
inline constexpr uint32_t mmCP_MEC_DOORBELL_RANGE_LOWER = 0x305C;
inline constexpr uint32_t mmCP_MEC_DOORBELL_RANGE_UPPER = 0x305D;
inline constexpr uint32_t mmCP_INT_CNTL_RING0 = 0x306A;
inline constexpr uint32_t mmCP_INT_CNTL_RING1 = 0x306B;
inline constexpr uint32_t mmCP_INT_CNTL_RING2 = 0x306C;
inline constexpr uint32_t mmGB_EDC_MODE = 0x307E;
inline constexpr uint32_t mmCP_PQ_WPTR_POLL_CNTL = 0x3083;
inline constexpr uint32_t mmCP_ME1_PIPE0_INT_CNTL = 0x3085;   // pipes 0-3
inline constexpr uint32_t mmCP_ME2_PIPE0_INT_CNTL = 0x3089;   // pipes 0-3
inline constexpr uint32_t mmCC_GC_EDC_CONFIG = 0x3098;
inline constexpr uint32_t mmCP_MAX_CONTEXT = 0x30AE;
inline constexpr uint32_t mmCP_RB0_BASE_HI = 0x30B1;
inline constexpr uint32_t mmCPC_INT_CNTL = 0x30B4;
inline constexpr uint32_t mmCPC_INT_STATUS = 0x30B5;
inline constexpr uint32_t mmCP_PQ_STATUS = 0x30B8;
// The compute engines' instruction-cache base (the MEC microcode's GPU address).
inline constexpr uint32_t mmCP_CPC_IC_BASE_LO = 0x30B9;
inline constexpr uint32_t mmCP_CPC_IC_BASE_HI = 0x30BA;
inline constexpr uint32_t mmCP_CPC_IC_BASE_CNTL = 0x30BB;

inline constexpr uint32_t CP_ME_CNTL_HALT_MASK = 0x15000000u;   // CE (24), PFP (26), ME (28)
inline constexpr uint32_t CP_MEC_CNTL_HALT_MASK = 0x50000000u;  // MEC1 (28), MEC2 (30)
inline constexpr uint32_t CP_INT_CNTL_GUI_IDLE_MASK = 0x003C0000u;   // bits 21-18
inline constexpr uint32_t CP_INT_CNTL_TIME_STAMP = 1u << 26;
inline constexpr uint32_t CP_INT_CNTL_PRIV_REG = 1u << 23;
inline constexpr uint32_t CP_INT_CNTL_PRIV_INSTR = 1u << 22;
inline constexpr uint32_t CP_INT_CNTL_CP_ECC_ERROR = 1u << 14;
inline constexpr uint32_t CP_RB0_CNTL_RPTR_WR_ENA = 1u << 31;
inline constexpr uint32_t CP_DOORBELL_EN = 1u << 30;
inline constexpr uint32_t CP_DOORBELL_OFFSET_MASK = 0x007FFFFCu;   // bits 22-2
inline constexpr uint32_t CP_PQ_STATUS_DOORBELL_ENABLE = 1u << 1;

// Hardware queue descriptor registers, banked by the SRBM queue selection.
inline constexpr uint32_t mmCP_MQD_BASE_ADDR = 0x3245;
inline constexpr uint32_t mmCP_MQD_BASE_ADDR_HI = 0x3246;
inline constexpr uint32_t mmCP_HQD_ACTIVE = 0x3247;
inline constexpr uint32_t mmCP_HQD_VMID = 0x3248;
inline constexpr uint32_t mmCP_HQD_PERSISTENT_STATE = 0x3249;
inline constexpr uint32_t mmCP_HQD_PIPE_PRIORITY = 0x324A;
inline constexpr uint32_t mmCP_HQD_QUEUE_PRIORITY = 0x324B;
inline constexpr uint32_t mmCP_HQD_QUANTUM = 0x324C;
inline constexpr uint32_t mmCP_HQD_PQ_BASE = 0x324D;
inline constexpr uint32_t mmCP_HQD_PQ_BASE_HI = 0x324E;
inline constexpr uint32_t mmCP_HQD_PQ_RPTR = 0x324F;
inline constexpr uint32_t mmCP_HQD_PQ_RPTR_REPORT_ADDR = 0x3250;
inline constexpr uint32_t mmCP_HQD_PQ_RPTR_REPORT_ADDR_HI = 0x3251;
inline constexpr uint32_t mmCP_HQD_PQ_WPTR_POLL_ADDR = 0x3252;
inline constexpr uint32_t mmCP_HQD_PQ_WPTR_POLL_ADDR_HI = 0x3253;
inline constexpr uint32_t mmCP_HQD_PQ_DOORBELL_CONTROL = 0x3254;
inline constexpr uint32_t mmCP_HQD_PQ_WPTR = 0x3255;
inline constexpr uint32_t mmCP_HQD_PQ_CONTROL = 0x3256;
inline constexpr uint32_t mmCP_HQD_IB_CONTROL = 0x325A;
inline constexpr uint32_t mmCP_HQD_IQ_TIMER = 0x325B;
inline constexpr uint32_t mmCP_HQD_DEQUEUE_REQUEST = 0x325D;
inline constexpr uint32_t mmCP_MQD_CONTROL = 0x3267;
inline constexpr uint32_t mmCP_HQD_EOP_BASE_ADDR = 0x326A;
inline constexpr uint32_t mmCP_HQD_EOP_BASE_ADDR_HI = 0x326B;
inline constexpr uint32_t mmCP_HQD_EOP_CONTROL = 0x326C;
inline constexpr uint32_t mmCP_HQD_EOP_RPTR = 0x326D;
inline constexpr uint32_t mmCP_HQD_EOP_WPTR = 0x326E;
inline constexpr uint32_t mmCP_HQD_EOP_EVENTS = 0x326F;
inline constexpr uint32_t mmCP_HQD_CTX_SAVE_BASE_ADDR = 0x3270;
inline constexpr uint32_t mmCP_HQD_CTX_SAVE_BASE_ADDR_HI = 0x3271;
inline constexpr uint32_t mmCP_HQD_CTX_SAVE_CONTROL = 0x3272;
inline constexpr uint32_t mmCP_HQD_CNTL_STACK_OFFSET = 0x3273;
inline constexpr uint32_t mmCP_HQD_CNTL_STACK_SIZE = 0x3274;
inline constexpr uint32_t mmCP_HQD_WG_STATE_OFFSET = 0x3275;
inline constexpr uint32_t mmCP_HQD_CTX_SAVE_SIZE = 0x3276;
inline constexpr uint32_t mmCP_HQD_GDS_RESOURCE_STATE = 0x3277;
inline constexpr uint32_t mmCP_HQD_ERROR = 0x3278;
inline constexpr uint32_t mmCP_HQD_EOP_WPTR_MEM = 0x3279;
inline constexpr uint32_t mmCP_HQD_EOP_DONES = 0x327A;
inline constexpr uint32_t kHqdFirst = mmCP_MQD_BASE_ADDR, kHqdLast = mmCP_HQD_EOP_DONES;

// The memory queue descriptor: 512 dwords, from dword 128 an image of the
// HQD registers (dword 128 + (register - 0x3245)), then four dwords the CP
// polls and reports through.
inline constexpr uint32_t kMqdBytes = 2064;
inline constexpr uint32_t kMqdHqdFirstDword = 128;
inline constexpr uint32_t kMqdWptrPollByte = 2048, kMqdRptrReportByte = 2052;
inline constexpr uint32_t kMqdDynamicCuMaskByte = 2056, kMqdDynamicRbMaskByte = 2060;
inline constexpr uint32_t kMqdHeader = 0xC0310800u;
inline constexpr uint32_t mqd_dword_of(uint32_t reg) { return kMqdHqdFirstDword + (reg - mmCP_MQD_BASE_ADDR); }
inline constexpr uint32_t CP_HQD_PQ_DOORBELL_CONTROL_KEEP = 0x6F800003u;
inline constexpr uint32_t CP_HQD_PQ_CONTROL_QUEUE_SIZE_MASK = 0x3Fu;
inline constexpr uint32_t CP_HQD_PQ_CONTROL_PRIV_KERNEL = 0xC0000000u;   // bits 31-30

// --- SQ, SPI, scratch and EDC -------------------------------------------------------------
inline constexpr uint32_t mmSQ_INTERRUPT_MSG_CTRL = 0x2315;
inline constexpr uint32_t mmSQ_IND_INDEX = 0x2378;
inline constexpr uint32_t mmSQ_IND_DATA = 0x2379;
inline constexpr uint32_t mmSQ_CMD = 0x237B;
inline constexpr uint32_t mmSQ_EDC_INFO = 0x23A3;
inline constexpr uint32_t mmSPI_WCL_PIPE_PERCENT_GFX = 0x31C7;
inline constexpr uint32_t mmSPI_WCL_PIPE_PERCENT_CS0 = 0x31C9;   // pipes 0-3
inline constexpr uint32_t mmSCRATCH_REG0 = 0xC040;                // 8 registers
inline constexpr uint32_t kScratchRegs = 8;

// The compute dispatch registers of the register-file clearing (written by
// SET_SH_REG packets, never through MMIO).
inline constexpr uint32_t mmCOMPUTE_NUM_THREAD_X = 0x2E07;
inline constexpr uint32_t mmCOMPUTE_NUM_THREAD_Y = 0x2E08;
inline constexpr uint32_t mmCOMPUTE_NUM_THREAD_Z = 0x2E09;
inline constexpr uint32_t mmCOMPUTE_PGM_LO = 0x2E0C;
inline constexpr uint32_t mmCOMPUTE_PGM_RSRC1 = 0x2E12;
inline constexpr uint32_t mmCOMPUTE_PGM_RSRC2 = 0x2E13;
inline constexpr uint32_t mmCOMPUTE_RESOURCE_LIMITS = 0x2E15;
inline constexpr uint32_t mmCOMPUTE_STATIC_THREAD_MGMT_SE0 = 0x2E16;
inline constexpr uint32_t mmCOMPUTE_USER_DATA_0 = 0x2E40;

// The EDC counters that a read clears.
inline constexpr uint32_t kSecDedCounterRegs[25] = {
    0x3190, 0x318E, 0x318F, 0x318A, 0x3189, 0x3188, 0x318C, 0x318D, 0x318B, 0x3192, 0x3193, 0x3191, 0x25C5,
    0x25C6, 0x25C7, 0x2444, 0x23B3, 0x23A0, 0x23A2, 0x23A3, 0x23A1, 0x2B82, 0x32B1, 0x2B17, 0x252E,
};

// --- Interrupt sources (legacy client 0) --------------------------------------------------
inline constexpr uint32_t kSrcEndOfPipe = 181;
inline constexpr uint32_t kSrcPrivReg = 184;
inline constexpr uint32_t kSrcPrivInstr = 185;
inline constexpr uint32_t kSrcCpEcc = 197;
inline constexpr uint32_t kSrcSq = 239;

}  // namespace orv::regs::gfx8
