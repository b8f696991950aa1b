// GFX 9.4.2 RAS (Derareriz): counters cleared by writing 0, the block table
// of address-translation counters, the error-status read-out and clearing
// (EA, address-translation ECC status, shader watchdog time-outs with the
// timed-out waves), and the full hook table.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"
#include "include/kernel/mutex.h"

namespace orv {

using namespace regs;

namespace {

// Registers that hold the SRAM error counts. The first two values of a row, segment and offset,
// are repeated in gfx_v9_4_2_ras_fields to tie each field to its register, so a register added
// here needs field rows there and the pair must match exactly. gfx_v9_4_2_query_sram_edc_count
// hands both tables to gfx9_edc_walk.
constexpr gfx9_edc_counter gfx_v9_4_2_edc_counter_regs[] = {
    {0, 0x118a, 1, 1},
    {0, 0x1189, 1, 1},
    {0, 0x118e, 1, 1},
    {0, 0x118f, 1, 1},
    {0, 0x1191, 1, 1},
    {0, 0x1192, 1, 1},
    {0, 0x1193, 1, 1},
    {0, 0x5c5, 1, 1},
    {0, 0x5c6, 1, 1},
    {0, 0x5c7, 1, 1},
    {0, 0x5cb, 1, 1},
    {0, 0x5cc, 1, 1},
    {1, 0x4d40, 1, 1},
    {1, 0x4d41, 1, 1},
    {0, 0x445, 8, 1},
    {0, 0x3a2, 8, 7},
    {0, 0x32c, 8, 7},
    {0, 0x32d, 8, 7},
    {0, 0x32e, 8, 7},
    {0, 0x3a6, 8, 14},
    {0, 0xb18, 8, 14},
    {0, 0xb60, 1, 69},
    {0, 0xb82, 1, 16},
    {0, 0xb83, 1, 16},
    {0, 0xbc5, 1, 2},
    {0, 0xbc9, 1, 2},
    {0, 0xbca, 1, 2},
    {0, 0x52e, 8, 14},
    {0, 0x586, 8, 14},
    {0, 0x706, 1, 16},
    {0, 0x707, 1, 16},
    {0, 0x71b, 1, 16},
};
// Splits each counter register into named fields. After the name, segment and offset come mask and
// shift of the corrected count, then mask and shift of the uncorrected count. CPF_ROQ_ME2 with
// register value 0x90 gives (0x90 & 0xc0) >> 6 = 2 and (0x90 & 0x30) >> 4 = 1. A zero mask means
// the register has no count of that kind, so the result is 0. Some memories are split:
// EA_DRAMRD_PAGEMEM has its corrected count in 0x706 and its uncorrected one in 0x71b, hence two
// rows with one name.
constexpr gfx9_edc_field gfx_v9_4_2_ras_fields[] = {
    {"CPF_ROQ_ME2", 0, 0x118a, 0xc0, 6, 0x30, 4},
    {"CPF_ROQ_ME1", 0, 0x118a, 0xc, 2, 0x3, 0},
    {"CPF_TCIU_TAG", 0, 0x1189, 0xc, 2, 0x3, 0},
    {"CPC_SCRATCH", 0, 0x118e, 0xc, 2, 0x3, 0},
    {"CPC_UCODE", 0, 0x118f, 0xc, 2, 0x3, 0},
    {"CPC_DC_STATE_RAM_ME1", 0, 0x1191, 0xc, 2, 0x3, 0},
    {"CPC_DC_CSINVOC_RAM_ME1", 0, 0x1192, 0xc, 2, 0x3, 0},
    {"CPC_DC_CSINVOC_RAM1_ME1", 0, 0x1192, 0xc0, 6, 0x30, 4},
    {"CPC_DC_RESTORE_RAM_ME1", 0, 0x1193, 0xc, 2, 0x3, 0},
    {"CPC_DC_RESTORE_RAM1_ME1", 0, 0x1193, 0xc0, 6, 0x30, 4},
    {"GDS_MEM", 0, 0x5c5, 0x30, 4, 0x3, 0},
    {"GDS_GRBM", 0, 0x5c6, 0xc, 2, 0x3, 0},
    {"GDS_ME0_GFXHP3D_PIX_DED", 0, 0x5c7, 0x0, 0, 0x1, 0},
    {"GDS_ME0_GFXHP3D_VTX_DED", 0, 0x5c7, 0x0, 0, 0x2, 1},
    {"GDS_ME0_CS_DED", 0, 0x5c7, 0x0, 0, 0x4, 2},
    {"GDS_ME0_GFXHP3D_GS_DED", 0, 0x5c7, 0x0, 0, 0x8, 3},
    {"GDS_ME1_PIPE0_DED", 0, 0x5c7, 0x0, 0, 0x10, 4},
    {"GDS_ME1_PIPE1_DED", 0, 0x5c7, 0x0, 0, 0x20, 5},
    {"GDS_ME1_PIPE2_DED", 0, 0x5c7, 0x0, 0, 0x40, 6},
    {"GDS_ME1_PIPE3_DED", 0, 0x5c7, 0x0, 0, 0x80, 7},
    {"GDS_ME2_PIPE0_DED", 0, 0x5c7, 0x0, 0, 0x100, 8},
    {"GDS_ME2_PIPE1_DED", 0, 0x5c7, 0x0, 0, 0x200, 9},
    {"GDS_ME2_PIPE2_DED", 0, 0x5c7, 0x0, 0, 0x400, 10},
    {"GDS_ME2_PIPE3_DED", 0, 0x5c7, 0x0, 0, 0x800, 11},
    {"GDS_PHY_CMD_RAM_MEM", 0, 0x5cb, 0x30, 4, 0xc0, 6},
    {"GDS_PHY_DATA_RAM_MEM", 0, 0x5cb, 0x300, 8, 0xc00, 10},
    {"GDS_ME0_CS_PIPE_MEM", 0, 0x5cb, 0x3, 0, 0xc, 2},
    {"GDS_ME1_PIPE0_PIPE_MEM", 0, 0x5cc, 0x3, 0, 0xc, 2},
    {"GDS_ME1_PIPE1_PIPE_MEM", 0, 0x5cc, 0x30, 4, 0xc0, 6},
    {"GDS_ME1_PIPE2_PIPE_MEM", 0, 0x5cc, 0x300, 8, 0xc00, 10},
    {"GDS_ME1_PIPE3_PIPE_MEM", 0, 0x5cc, 0x3000, 12, 0xc000, 14},
    {"RLCG_INSTR_RAM", 1, 0x4d40, 0x3, 0, 0xc, 2},
    {"RLCG_SCRATCH_RAM", 1, 0x4d40, 0x30, 4, 0xc0, 6},
    {"RLCV_INSTR_RAM", 1, 0x4d40, 0x300, 8, 0xc00, 10},
    {"RLCV_SCRATCH_RAM", 1, 0x4d40, 0x3000, 12, 0xc000, 14},
    {"RLC_TCTAG_RAM", 1, 0x4d40, 0x30000, 16, 0xc0000, 18},
    {"RLC_SPM_SCRATCH_RAM", 1, 0x4d40, 0x300000, 20, 0xc00000, 22},
    {"RLC_SRM_DATA_RAM", 1, 0x4d40, 0x3000000, 24, 0xc000000, 26},
    {"RLC_SRM_ADDR_RAM", 1, 0x4d40, 0x30000000, 28, 0xc0000000, 30},
    {"RLC_SPM_SE0_SCRATCH_RAM", 1, 0x4d41, 0x3, 0, 0xc, 2},
    {"RLC_SPM_SE1_SCRATCH_RAM", 1, 0x4d41, 0x30, 4, 0xc0, 6},
    {"RLC_SPM_SE2_SCRATCH_RAM", 1, 0x4d41, 0x300, 8, 0xc00, 10},
    {"RLC_SPM_SE3_SCRATCH_RAM", 1, 0x4d41, 0x3000, 12, 0xc000, 14},
    {"RLC_SPM_SE4_SCRATCH_RAM", 1, 0x4d41, 0x30000, 16, 0xc0000, 18},
    {"RLC_SPM_SE5_SCRATCH_RAM", 1, 0x4d41, 0x300000, 20, 0xc00000, 22},
    {"RLC_SPM_SE6_SCRATCH_RAM", 1, 0x4d41, 0x3000000, 24, 0xc000000, 26},
    {"RLC_SPM_SE7_SCRATCH_RAM", 1, 0x4d41, 0x30000000, 28, 0xc0000000, 30},
    {"SPI_SR_MEM", 0, 0x445, 0x3, 0, 0xc, 2},
    {"SPI_GDS_EXPREQ", 0, 0x445, 0x30, 4, 0xc0, 6},
    {"SPI_WB_GRANT_30", 0, 0x445, 0x300, 8, 0xc00, 10},
    {"SPI_LIFE_CNT", 0, 0x445, 0x30000, 16, 0xc0000, 18},
    {"SQC_DATA_CU0_WRITE_DATA_BUF", 0, 0x3a2, 0x3, 0, 0xc, 2},
    {"SQC_DATA_CU0_UTCL1_LFIFO", 0, 0x3a2, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_CU1_WRITE_DATA_BUF", 0, 0x3a2, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_CU1_UTCL1_LFIFO", 0, 0x3a2, 0x3000, 12, 0xc000, 14},
    {"SQC_DATA_CU2_WRITE_DATA_BUF", 0, 0x3a2, 0x30000, 16, 0xc0000, 18},
    {"SQC_DATA_CU2_UTCL1_LFIFO", 0, 0x3a2, 0x300000, 20, 0xc00000, 22},
    {"SQC_DATA_CU3_WRITE_DATA_BUF", 0, 0x3a2, 0x3000000, 24, 0xc000000, 26},
    {"SQC_DATA_CU3_UTCL1_LFIFO", 0, 0x3a2, 0x30000000, 28, 0xc0000000, 30},
    {"SQC_INST_BANKA_TAG_RAM", 0, 0x32c, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKA_BANK_RAM", 0, 0x32c, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKA_TAG_RAM", 0, 0x32c, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKA_BANK_RAM", 0, 0x32c, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_UTCL1_LFIFO", 0, 0x32c, 0x30000, 16, 0xc0000, 18},
    {"SQC_DATA_BANKA_DIRTY_BIT_RAM", 0, 0x32c, 0x300000, 20, 0xc00000, 22},
    {"SQC_INST_BANKB_TAG_RAM", 0, 0x32d, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKB_BANK_RAM", 0, 0x32d, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKB_TAG_RAM", 0, 0x32d, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKB_BANK_RAM", 0, 0x32d, 0x3000, 12, 0xc000, 14},
    {"SQC_DATA_BANKB_DIRTY_BIT_RAM", 0, 0x32d, 0x30000, 16, 0xc0000, 18},
    {"SQC_INST_BANKA_UTCL1_MISS_FIFO", 0, 0x32e, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKA_MISS_FIFO", 0, 0x32e, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKA_HIT_FIFO", 0, 0x32e, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKA_MISS_FIFO", 0, 0x32e, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKB_UTCL1_MISS_FIFO", 0, 0x32e, 0x30000, 16, 0xc0000, 18},
    {"SQC_INST_BANKB_MISS_FIFO", 0, 0x32e, 0x300000, 20, 0xc00000, 22},
    {"SQC_DATA_BANKB_HIT_FIFO", 0, 0x32e, 0x3000000, 24, 0xc000000, 26},
    {"SQC_DATA_BANKB_MISS_FIFO", 0, 0x32e, 0x30000000, 28, 0xc0000000, 30},
    {"SQ_LDS_D", 0, 0x3a6, 0x3, 0, 0xc, 2},
    {"SQ_LDS_I", 0, 0x3a6, 0x30, 4, 0xc0, 6},
    {"SQ_SGPR", 0, 0x3a6, 0x300, 8, 0xc00, 10},
    {"SQ_VGPR0", 0, 0x3a6, 0x3000, 12, 0xc000, 14},
    {"SQ_VGPR1", 0, 0x3a6, 0x30000, 16, 0xc0000, 18},
    {"SQ_VGPR2", 0, 0x3a6, 0x300000, 20, 0xc00000, 22},
    {"SQ_VGPR3", 0, 0x3a6, 0x3000000, 24, 0xc000000, 26},
    {"TCP_CACHE_RAM", 0, 0xb18, 0x3, 0, 0xc, 2},
    {"TCP_LFIFO_RAM", 0, 0xb18, 0x30, 4, 0xc0, 6},
    {"TCP_CMD_FIFO", 0, 0xb18, 0x300, 8, 0xc00, 10},
    {"TCP_VM_FIFO", 0, 0xb18, 0x3000, 12, 0xc000, 14},
    {"TCP_DB_RAM", 0, 0xb18, 0x30000, 16, 0xc0000, 18},
    {"TCP_UTCL1_LFIFO0", 0, 0xb18, 0x300000, 20, 0xc00000, 22},
    {"TCP_UTCL1_LFIFO1", 0, 0xb18, 0x3000000, 24, 0xc000000, 26},
    {"TCI_WRITE_RAM", 0, 0xb60, 0x3, 0, 0xc, 2},
    {"TCC_CACHE_DATA", 0, 0xb82, 0x3, 0, 0xc, 2},
    {"TCC_CACHE_DIRTY", 0, 0xb82, 0x30, 4, 0xc0, 6},
    {"TCC_HIGH_RATE_TAG", 0, 0xb82, 0x300, 8, 0xc00, 10},
    {"TCC_LOW_RATE_TAG", 0, 0xb82, 0x3000, 12, 0xc000, 14},
    {"TCC_SRC_FIFO", 0, 0xb82, 0x30000, 16, 0xc0000, 18},
    {"TCC_LATENCY_FIFO", 0, 0xb82, 0x300000, 20, 0xc00000, 22},
    {"TCC_LATENCY_FIFO_NEXT_RAM", 0, 0xb82, 0x3000000, 24, 0xc000000, 26},
    {"TCC_CACHE_TAG_PROBE_FIFO", 0, 0xb83, 0x3, 0, 0xc, 2},
    {"TCC_UC_ATOMIC_FIFO", 0, 0xb83, 0x30, 4, 0xc0, 6},
    {"TCC_WRITE_CACHE_READ", 0, 0xb83, 0x300, 8, 0xc00, 10},
    {"TCC_RETURN_CONTROL", 0, 0xb83, 0x3000, 12, 0xc000, 14},
    {"TCC_IN_USE_TRANSFER", 0, 0xb83, 0x30000, 16, 0xc0000, 18},
    {"TCC_IN_USE_DEC", 0, 0xb83, 0x300000, 20, 0xc00000, 22},
    {"TCC_WRITE_RETURN", 0, 0xb83, 0x3000000, 24, 0xc000000, 26},
    {"TCC_RETURN_DATA", 0, 0xb83, 0x30000000, 28, 0xc0000000, 30},
    {"TCA_HOLE_FIFO", 0, 0xbc5, 0x3, 0, 0xc, 2},
    {"TCA_REQ_FIFO", 0, 0xbc5, 0x30, 4, 0xc0, 6},
    {"TCX_GROUP0", 0, 0xbc9, 0x3, 0, 0xc, 2},
    {"TCX_GROUP1", 0, 0xbc9, 0x30, 4, 0xc0, 6},
    {"TCX_GROUP2", 0, 0xbc9, 0x300, 8, 0xc00, 10},
    {"TCX_GROUP3", 0, 0xbc9, 0x3000, 12, 0xc000, 14},
    {"TCX_GROUP4", 0, 0xbc9, 0x30000, 16, 0xc0000, 18},
    {"TCX_GROUP5", 0, 0xbc9, 0x300000, 20, 0x0, 0},
    {"TCX_GROUP6", 0, 0xbc9, 0xc00000, 22, 0x0, 0},
    {"TCX_GROUP7", 0, 0xbc9, 0x3000000, 24, 0x0, 0},
    {"TCX_GROUP8", 0, 0xbc9, 0xc000000, 26, 0x0, 0},
    {"TCX_GROUP9", 0, 0xbc9, 0x30000000, 28, 0x0, 0},
    {"TCX_GROUP10", 0, 0xbc9, 0xc0000000, 30, 0x0, 0},
    {"TCX_GROUP11", 0, 0xbca, 0x3, 0, 0x0, 0},
    {"TCX_GROUP12", 0, 0xbca, 0xc, 2, 0x0, 0},
    {"TCX_GROUP13", 0, 0xbca, 0x30, 4, 0x0, 0},
    {"TCX_GROUP14", 0, 0xbca, 0xc0, 6, 0x0, 0},
    {"TD_SS_FIFO_LO", 0, 0x52e, 0x3, 0, 0xc, 2},
    {"TD_SS_FIFO_HI", 0, 0x52e, 0x30, 4, 0xc0, 6},
    {"TD_CS_FIFO", 0, 0x52e, 0x300, 8, 0xc00, 10},
    {"TA_FS_DFIFO", 0, 0x586, 0x3, 0, 0xc, 2},
    {"TA_FS_AFIFO_LO", 0, 0x586, 0x30, 4, 0xc0, 6},
    {"TA_FL_LFIFO", 0, 0x586, 0x300, 8, 0xc00, 10},
    {"TA_FX_LFIFO", 0, 0x586, 0x3000, 12, 0xc000, 14},
    {"TA_FS_CFIFO", 0, 0x586, 0x30000, 16, 0xc0000, 18},
    {"TA_FS_AFIFO_HI", 0, 0x586, 0x300000, 20, 0xc00000, 22},
    {"EA_DRAMRD_CMDMEM", 0, 0x706, 0x3, 0, 0xc, 2},
    {"EA_DRAMWR_CMDMEM", 0, 0x706, 0x30, 4, 0xc0, 6},
    {"EA_DRAMWR_DATAMEM", 0, 0x706, 0x300, 8, 0xc00, 10},
    {"EA_RRET_TAGMEM", 0, 0x706, 0x3000, 12, 0xc000, 14},
    {"EA_WRET_TAGMEM", 0, 0x706, 0x30000, 16, 0xc0000, 18},
    {"EA_IOWR_DATAMEM", 0, 0x706, 0x300000, 20, 0xc00000, 22},
    {"EA_DRAMRD_PAGEMEM", 0, 0x706, 0x3000000, 24, 0x0, 0},
    {"EA_DRAMWR_PAGEMEM", 0, 0x706, 0xc000000, 26, 0x0, 0},
    {"EA_IORD_CMDMEM", 0, 0x706, 0x30000000, 28, 0x0, 0},
    {"EA_IOWR_CMDMEM", 0, 0x706, 0xc0000000, 30, 0x0, 0},
    {"EA_GMIRD_CMDMEM", 0, 0x707, 0x3, 0, 0xc, 2},
    {"EA_GMIWR_CMDMEM", 0, 0x707, 0x30, 4, 0xc0, 6},
    {"EA_GMIWR_DATAMEM", 0, 0x707, 0x300, 8, 0xc00, 10},
    {"EA_GMIRD_PAGEMEM", 0, 0x707, 0x3000, 12, 0x0, 0},
    {"EA_GMIWR_PAGEMEM", 0, 0x707, 0xc000, 14, 0x0, 0},
    {"EA_MAM_D0MEM", 0, 0x707, 0x30000, 16, 0x3000000, 24},
    {"EA_MAM_D1MEM", 0, 0x707, 0xc0000, 18, 0xc000000, 26},
    {"EA_MAM_D2MEM", 0, 0x707, 0x300000, 20, 0x30000000, 28},
    {"EA_MAM_D3MEM", 0, 0x707, 0xc00000, 22, 0xc0000000, 30},
    {"EA_DRAMRD_PAGEMEM", 0, 0x71b, 0x0, 0, 0x3, 0},
    {"EA_DRAMWR_PAGEMEM", 0, 0x71b, 0x0, 0, 0xc, 2},
    {"EA_IORD_CMDMEM", 0, 0x71b, 0x0, 0, 0x30, 4},
    {"EA_IOWR_CMDMEM", 0, 0x71b, 0x0, 0, 0xc0, 6},
    {"EA_GMIRD_PAGEMEM", 0, 0x71b, 0x0, 0, 0x300, 8},
    {"EA_GMIWR_PAGEMEM", 0, 0x71b, 0x0, 0, 0xc00, 10},
    {"EA_MAM_A0MEM", 0, 0x71b, 0x3000, 12, 0xc000, 14},
    {"EA_MAM_A1MEM", 0, 0x71b, 0x30000, 16, 0xc0000, 18},
    {"EA_MAM_A2MEM", 0, 0x71b, 0x300000, 20, 0xc00000, 22},
    {"EA_MAM_A3MEM", 0, 0x71b, 0x3000000, 24, 0xc000000, 26},
    {"EA_MAM_AFMEM", 0, 0x71b, 0x30000000, 28, 0xc0000000, 30},
};

// One address-translation block: banks x ways x memory blocks instances.
struct utc_block {
  // type chooses the message in log_utc and is also the row's position in gfx_v9_4_2_utc_blocks,
  // because gfx_v9_4_2_utc_instance indexes the table with it.
  u32 type, banks, ways, blocks;
  // An indirect pair: the instance number goes into index_reg, and data_reg then gives access to
  // that instance's counters.
  u32 index_reg, data_reg;
  // Each mask is applied before its shift, so the masks are in register position, not already
  // shifted down.
  u32 sec_mask, sec_shift, ded_mask, ded_shift;
  // Value written to data_reg to clear the selected instance. It is a separate bit outside both
  // count masks, and its position differs between the rows.
  u32 clear;
};
// Rows must stay in order of type, 0 to 5, since the table is indexed by it. The product of the
// second to fourth values is the number of instances visited: row 0 has 8 * 2 * 2 = 32, row 2 has
// 18 * 1 * 2 = 36 and row 5 has 8 * 2 * 8 = 128. Every count field is two bits wide, so one read
// yields at most 3 of each kind.
constexpr utc_block gfx_v9_4_2_utc_blocks[] = {
    {0, 8, 2, 2, 0x861, 0x864, 0x3000, 12, 0xc000, 14, 0x10000},
    {1, 10, 1, 1, 0x862, 0x865, 0x3000, 12, 0xc000, 14, 0x10000},
    {2, 18, 1, 2, 0x863, 0x866, 0x3000, 12, 0xc000, 14, 0x10000},
    {3, 8, 2, 1, 0x810, 0x813, 0x6000, 13, 0x18000, 15, 0x1000},
    {4, 8, 2, 2, 0x80f, 0x812, 0x6000, 13, 0x18000, 15, 0x1000},
    {5, 8, 2, 8, 0x80e, 0x811, 0x6000, 13, 0x18000, 15, 0x1000},
};

// Prints one instance's counts in the naming scheme of its block. bank, way and mem are expected
// as gfx_v9_4_2_utc_instance splits them; types with a single way or memory leave the unused part
// out of the message.
void log_utc(const utc_block& b, u32 bank, u32 way, u32 mem, u32 sec, u32 ded) {
  switch (b.type) {
    case 0:
      printk(KERN_INFO "zeduve: GFX SubBlock UTC_VML2_BANK_CACHE_%d_%s_MEM%d, SED %d, DED %d\n", bank,
             way == 0 ? "BIGK" : "4K", mem, sec, ded);
      break;
    case 1:
      // This block has one way and one memory, so the bank alone picks the name. The remainder
      // keeps the index within 0 to 9 even if the row's bank count were raised.
      printk(KERN_INFO "zeduve: GFX SubBlock %s, SED %d, DED %d\n", gfx9_vml2_walker_names[bank % 10], sec, ded);
      break;
    case 2:
      printk(KERN_INFO "zeduve: GFX SubBlock UTCL2_ROUTER_IFIF%d_GROUP0_%s, SED %d, DED %d\n", bank,
             mem == 0 ? "VMC" : "APT", sec, ded);
      break;
    case 3:
      printk(KERN_INFO "zeduve: GFX SubBlock UTC_ATCL2_CACHE_2M_BANK%d_WAY%d_MEM, SED %d, DED %d\n", bank, way, sec,
             ded);
      break;
    case 4:
      printk(KERN_INFO "zeduve: GFX SubBlock UTC_ATCL2_CACHE_32K_BANK%d_WAY%d_MEM%d, SED %d, DED %d\n", bank, way,
             mem, sec, ded);
      break;
    // Type 5 lands here, and so would a new type without a case of its own, which would then be
    // logged under the 4K cache name.
    default:
      printk(KERN_INFO "zeduve: GFX SubBlock UTC_ATCL2_CACHE_4K_BANK%d_WAY%d_MEM%d, SED %d, DED %d\n", bank, way,
             mem, sec, ded);
      break;
  }
}

constexpr gc9_reg GCEA_ERR_STATUS{0, 0x712};
constexpr gc9_reg VML2_MEM_ECC_STATUS{0, 0x867};
constexpr gc9_reg VML2_WALKER_MEM_ECC_STATUS{0, 0x868};
constexpr gc9_reg UTCL2_MEM_ECC_STATUS{0, 0x869};
constexpr gc9_reg SQ_TIMEOUT_STATUS{0, 0x30c};
// Used by both the status query and the status reset, so that the two cover the same EA instances.
constexpr u32 GCEA_INSTANCES = 16;

// One object for the whole driver rather than one per device: whatever gfx9_ras_trigger records in
// it carries over to later injections on any device.
gfx9_ta_warned inject_warned;

// True for a virtual function that is not in its runtime phase. In that state the select and
// wave-read paths below use extra registers in segment 1.
bool vf_full_access(zeduve_device* adev) { return zeduve_sriov_vf(adev) && !zeduve_sriov_runtime(adev); }

// Reads a register through the RLC hook on a virtual function that provides one, and directly
// otherwise. The hook table is tested before its member because either may be null.
u32 rreg_gated(zeduve_device* adev, gc9_reg r) {
  const u32 a = gc9_addr(adev, r);
  if (zeduve_sriov_vf(adev) && adev->gfx.rlc.funcs && adev->gfx.rlc.funcs->sriov_rreg)
    return adev->gfx.rlc.funcs->sriov_rreg(adev, a, 0, GC_HWIP);
  return RREG32(a);
}

}  // namespace

// The utc block instance j as bank, way and memory.
void gfx_v9_4_2_utc_instance(u32 type, u32 j, u32* bank, u32* way, u32* mem) {
  // The memory varies fastest, then the way, then the bank. For type 5 (2 ways, 8 memories) j = 45
  // gives bank 45 / 16 = 2, way (45 / 8) % 2 = 1 and memory 45 % 8 = 5; back again, 2 * 16 + 1 * 8
  // + 5 = 45. type must be 0 to 5 and is not checked here.
  const utc_block& b = gfx_v9_4_2_utc_blocks[type];
  *bank = j / (b.ways * b.blocks);
  *way = (j / b.blocks) % b.ways;
  *mem = j % b.blocks;
}

// Steers the following register accesses to one shader engine, array and instance. The selection
// is device-wide state, so the status functions hold grbm_idx_mutex from the first select until
// they have selected 0xffffffff three times, which returns to broadcast. It is also passed as a
// callback to gfx9_edc_walk, so its signature must fit that use.
void gfx_v9_4_2_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance) {
  const u32 v = gfx_v9_0_select_se_sh_value(se, sh, instance);
  // A virtual function with full access gets the same value in a second register first, so that
  // both copies of the selection agree.
  if (vf_full_access(adev)) WREG32(soc15_reg(adev, GC_HWIP, 0, 1, 0x2043), v);
  WREG32(gc9_addr(adev, gc9_GRBM_GFX_INDEX), v);
}

// Reads one wave register indirectly: select it through SQ_IND_INDEX, then fetch SQ_IND_DATA. The
// request names SIMD and wave but not the compute unit, so the caller must already have selected
// that with gfx_v9_4_2_select_se_sh and must still hold grbm_idx_mutex.
u32 gfx_v9_4_2_wave_read_ind(zeduve_device* adev, u32 simd, u32 wave, u32 address) {
  // wave fills bits 0 to 3, simd starts at bit 4 and the register address at bit 16. SIMD 2, wave
  // 5, address 0x12 gives 0x5 | 0x20 | 0x2000 | 0x120000 = 0x122025. A wave number of 16 or more
  // would spill into the SIMD bits.
  const u32 v = wave | simd << 4 | (1u << 13) | address << 16;
  const u32 index = gc9_addr(adev, gc9_SQ_IND_INDEX);
  if (vf_full_access(adev)) {
    // Here the index register is not written directly. The value goes into one register and the
    // target address, with bit 31 set, into another; the write of 1 that follows starts the
    // request, so it has to come last.
    WREG32(soc15_reg(adev, GC_HWIP, 0, 1, 0x2040), v);
    WREG32(soc15_reg(adev, GC_HWIP, 0, 1, 0x2041), index | 0x80000000u);
    WREG32(soc15_reg(adev, GC_HWIP, 0, 1, 0x4ccc), 1);
    int i = 0;
    // Bit 31 reads as 0 once the request has been taken. With 50000 rounds of 10 microseconds the
    // wait is bounded at about half a second.
    for (; i < 50000; i++) {
      if (!(RREG32(soc15_reg(adev, GC_HWIP, 0, 1, 0x2041)) & 0x80000000u)) break;
      udelay(10);
    }
    // A time-out is logged but not returned to the caller: the data register is still read below,
    // and its content may then belong to an earlier selection.
    if (i >= 50000) printk("\0013zeduve: timeout: rlcg program reg:0x%05x failed !\n", index);
  } else {
    WREG32(index, v);
  }
  return rreg_gated(adev, gc9_SQ_IND_DATA);
}

// Refuses with -EINVAL when RAS is off; otherwise the result of gfx9_ras_trigger is passed through
// unchanged.
int gfx_v9_4_2_ras_error_inject(zeduve_device* adev, ras_inject_info* info) {
  if (!gfx_v9_ras_enabled(adev)) return -EINVAL;
  return gfx9_ras_trigger(adev, info, info->head.sub_block_index, &inject_warned);
}

int gfx_v9_4_2_query_sram_edc_count(zeduve_device* adev, unsigned long* sec, unsigned long* ded) {
  // The totals are zeroed only if both pointers are given. The reset path passes two nulls, which
  // go on to the walk as they are.
  if (sec && ded) *sec = *ded = 0;
  gfx9_edc_walk(adev, gfx_v9_4_2_edc_counter_regs,
                sizeof(gfx_v9_4_2_edc_counter_regs) / sizeof(gfx9_edc_counter), gfx_v9_4_2_ras_fields,
                sizeof(gfx_v9_4_2_ras_fields) / sizeof(gfx9_edc_field), gfx_v9_4_2_select_se_sh, sec, ded, true);
  return 0;
}

// Visits every instance of every translation block. With both pointers it adds up the counts, logs
// them and clears what it has read; if either pointer is null it just clears. Because counting
// also clears, a second call reports only errors that arrived in between.
int gfx_v9_4_2_query_utc_edc_count(zeduve_device* adev, unsigned long* sec, unsigned long* ded) {
  const bool count = sec && ded;
  if (count) *sec = *ded = 0;
  for (const utc_block& b : gfx_v9_4_2_utc_blocks) {
    const u32 index = soc15_reg(adev, GC_HWIP, 0, 0, b.index_reg);
    const u32 data = soc15_reg(adev, GC_HWIP, 0, 0, b.data_reg);
    const u32 n = b.banks * b.ways * b.blocks;
    for (u32 j = 0; j < n; j++) {
      // Must come before any access to the data register, which refers to whichever instance was
      // selected last.
      WREG32(index, j);
      if (!count) {
        // Clearing needs no read first, so every instance is written whether or not it holds a
        // count.
        WREG32(data, b.clear);
        continue;
      }
      const u32 v = RREG32(data);
      // A zero register has nothing to add, log or clear.
      if (!v) continue;
      // For block 0, v = 0x9000 gives s = (0x9000 & 0x3000) >> 12 = 1 and d = (0x9000 & 0xc000) >>
      // 14 = 2. Block 3 uses other masks: v = 0x12000 gives s = 0x2000 >> 13 = 1 and d = 0x10000
      // >> 15 = 2.
      const u32 s = (v & b.sec_mask) >> b.sec_shift;
      const u32 d = (v & b.ded_mask) >> b.ded_shift;
      *sec += s;
      *ded += d;
      // Done for any non-zero value, even if both counts are 0 because other bits were set; the
      // message below depends on the counts alone.
      WREG32(data, b.clear);
      if (s || d) {
        u32 bank, way, mem;
        gfx_v9_4_2_utc_instance(b.type, j, &bank, &way, &mem);
        log_utc(b, bank, way, mem, s, d);
      }
    }
  }
  return 0;
}

// Combines SRAM and address-translation counts: single-bit errors are reported as correctable
// (ce), double-bit errors as uncorrectable (ue). With RAS off it returns -EINVAL and leaves
// err_data untouched.
int gfx_v9_4_2_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data) {
  if (!gfx_v9_ras_enabled(adev)) return -EINVAL;
  err_data->ue_count = 0;
  err_data->ce_count = 0;
  unsigned long sec = 0, ded = 0;
  (void)gfx_v9_4_2_query_sram_edc_count(adev, &sec, &ded);
  // The first results must be added before the second query, which resets sec and ded to 0 on
  // entry. That reset also keeps the SRAM counts from being added twice: 3 from SRAM and 1 from
  // translation give a ce_count of 4.
  err_data->ce_count += sec;
  err_data->ue_count += ded;
  (void)gfx_v9_4_2_query_utc_edc_count(adev, &sec, &ded);
  err_data->ce_count += sec;
  err_data->ue_count += ded;
  return 0;
}

// Clears both groups of counters by running the two queries without result pointers.
void gfx_v9_4_2_reset_ras_error_count(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  (void)gfx_v9_4_2_query_sram_edc_count(adev, nullptr, nullptr);
  (void)gfx_v9_4_2_query_utc_edc_count(adev, nullptr, nullptr);
}

// Which wave slots a non-zero time-out status reports: bit i (1 to 31).
bool gfx_v9_4_2_timeout_slot(u32 status, u32 slot) { return slot >= 1 && slot < 32 && (status & (1u << slot)); }

// Logs and clears in three stages: the EA instances, the three translation ECC registers, then the
// watchdog status of each compute unit. The first and last stage select instances and so run under
// grbm_idx_mutex; the middle one runs after broadcast has been restored and the lock dropped.
void gfx_v9_4_2_query_ras_error_status(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < GCEA_INSTANCES; i++) {
    gfx_v9_4_2_select_se_sh(adev, 0, 0, i);
    const u32 v = gc9_rreg(adev, GCEA_ERR_STATUS);
    // The mask covers bits 0 to 7 and bit 10. Bit 11, written below, lies outside it and so cannot
    // cause a warning by itself.
    if (v & 0x4ff) printk(KERN_WARNING "zeduve: GCEA err detected at instance: %d, status: 0x%x!\n", i, v);
    // Written for every instance, with or without an error; the other bits go back as they were
    // read.
    gc9_wreg(adev, GCEA_ERR_STATUS, v | (1u << 11));
  }
  // Back to broadcast before unlocking. Otherwise the next register user would reach just the last
  // EA instance.
  gfx_v9_4_2_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);

  // Each of the three ECC registers is written with 3 only after a non-zero read, so the message
  // shows the status as it was before clearing.
  u32 v = gc9_rreg(adev, UTCL2_MEM_ECC_STATUS);
  if (v) {
    printk(KERN_WARNING "zeduve: GFX UTCL2 Mem Ecc Status: 0x%x!\n", v);
    gc9_wreg(adev, UTCL2_MEM_ECC_STATUS, 3);
  }
  v = gc9_rreg(adev, VML2_MEM_ECC_STATUS);
  if (v) {
    printk(KERN_WARNING "zeduve: GFX VML2 Mem Ecc Status: 0x%x!\n", v);
    gc9_wreg(adev, VML2_MEM_ECC_STATUS, 3);
  }
  v = gc9_rreg(adev, VML2_WALKER_MEM_ECC_STATUS);
  if (v) {
    printk(KERN_WARNING "zeduve: GFX VML2 Walker Mem Ecc Status: 0x%x!\n", v);
    gc9_wreg(adev, VML2_WALKER_MEM_ECC_STATUS, 3);
  }

  const zeduve_gfx_config& cfg = adev->gfx.config;
  // Divisor for splitting slots into SIMD and wave below; the fallback to 1 avoids a division by
  // zero when the configuration reports no waves.
  const u32 waves = adev->gfx.cu_info.max_waves_per_simd ? adev->gfx.cu_info.max_waves_per_simd : 1;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < cfg.max_shader_engines; se++) {
    for (u32 sh = 0; sh < cfg.max_sh_per_se; sh++) {
      for (u32 cu = 0; cu < cfg.max_cu_per_sh; cu++) {
        gfx_v9_4_2_select_se_sh(adev, se, sh, cu);
        const u32 status = gc9_rreg(adev, SQ_TIMEOUT_STATUS);
        if (status) {
          printk(KERN_INFO "zeduve: GFX Watchdog Timeout: SE %d, SH %d, CU %d\n", se, sh, cu);
          for (u32 i = 1; i < 32; i++) {
            if (!gfx_v9_4_2_timeout_slot(status, i)) continue;
            // Slots are numbered SIMD by SIMD. With 10 waves per SIMD, slot 23 is SIMD 2, wave 3.
            const u32 simd = i / waves, wave = i % waves;
            const u32 st = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x12);
            // Low and high halves are read separately and joined in the message. The high half is
            // widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
            // undefined: pc_hi 0x80 and pc_lo 0x1000 print as 0x8000001000.
            const u32 pc_lo = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x18);
            const u32 pc_hi = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x19);
            const u32 ex_lo = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x27e);
            const u32 ex_hi = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x27f);
            const u32 in0 = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x1a);
            const u32 in1 = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x1b);
            const u32 ib = gfx_v9_4_2_wave_read_ind(adev, simd, wave, 0x17);
            printk(KERN_INFO
                   "zeduve: \t SIMD %d, Wave %d: status 0x%x, pc 0x%llx, exec 0x%llx, inst 0x%llx, ib_sts 0x%x\n",
                   simd, wave, st, static_cast<unsigned long long>(static_cast<u64>(pc_hi) << 32 | pc_lo),
                   static_cast<unsigned long long>(static_cast<u64>(ex_hi) << 32 | ex_lo),
                   static_cast<unsigned long long>(static_cast<u64>(in1) << 32 | in0), ib);
          }
        }
        // Cleared after the waves have been dumped, while this compute unit is still selected, and
        // also when the status was 0.
        gc9_wreg(adev, SQ_TIMEOUT_STATUS, 0);
      }
    }
  }
  gfx_v9_4_2_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Clears the same three groups as the query but logs nothing and does not look at the old values
// first. With RAS off it does nothing.
void gfx_v9_4_2_reset_ras_error_status(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  gc9_wreg(adev, UTCL2_MEM_ECC_STATUS, 3);
  gc9_wreg(adev, VML2_MEM_ECC_STATUS, 3);
  gc9_wreg(adev, VML2_WALKER_MEM_ECC_STATUS, 3);
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < GCEA_INSTANCES; i++) {
    gfx_v9_4_2_select_se_sh(adev, 0, 0, i);
    // Touches bit 11 through a read-modify-write, the same bit the query sets when it writes the
    // status back.
    gc9_rmw(adev, GCEA_ERR_STATUS, 1u << 11, 1u << 11);
  }
  // The lock is dropped and taken again between the two loops, so another user may get in there;
  // broadcast therefore has to be restored at the end of each.
  gfx_v9_4_2_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
  const zeduve_gfx_config& cfg = adev->gfx.config;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < cfg.max_shader_engines; se++)
    for (u32 sh = 0; sh < cfg.max_sh_per_se; sh++)
      for (u32 cu = 0; cu < cfg.max_cu_per_sh; cu++) {
        // The time-out status is held per compute unit, so each one is selected in turn before its
        // register is zeroed.
        gfx_v9_4_2_select_se_sh(adev, se, sh, cu);
        gc9_wreg(adev, SQ_TIMEOUT_STATUS, 0);
      }
  gfx_v9_4_2_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Hooks for the common RAS code. Those defined here check gfx_v9_ras_enabled first, so they may be
// called with RAS off: injection and the count query then return -EINVAL, the others return
// silently.
const zeduve_gfx_ras_funcs gfx_v9_4_2_ras_funcs = {
    .ras_late_init = zeduve_gfx_ras_late_init,
    .ras_fini = zeduve_gfx_ras_fini,
    .ras_error_inject = gfx_v9_4_2_ras_error_inject,
    .query_ras_error_count = gfx_v9_4_2_query_ras_error_count,
    .reset_ras_error_count = gfx_v9_4_2_reset_ras_error_count,
    .query_ras_error_status = gfx_v9_4_2_query_ras_error_status,
    .reset_ras_error_status = gfx_v9_4_2_reset_ras_error_status,
    .enable_watchdog_timer = gfx_v9_4_2_enable_watchdog_timer,
};

}  // namespace orv
