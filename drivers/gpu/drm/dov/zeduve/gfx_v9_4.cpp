// GFX 9.4 RAS (Vovudaru): its larger EDC counter set, the address-
// translation counters with the IFIFO and router memories, and the EA
// error-status check.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"

namespace orv {

using namespace regs;

namespace {

constexpr gfx9_edc_counter gfx_v9_4_edc_counter_regs[] = {
    {0, 0x118e, 1, 1},
    {0, 0x118f, 1, 1},
    {0, 0x1191, 1, 1},
    {0, 0x1192, 1, 1},
    {0, 0x1193, 1, 1},
    {0, 0x118a, 1, 1},
    {0, 0x1189, 1, 1},
    {0, 0x5c5, 1, 1},
    {0, 0x5c6, 1, 1},
    {0, 0x5c7, 1, 1},
    {0, 0x5cb, 1, 1},
    {0, 0x5cc, 1, 1},
    {0, 0x445, 4, 1},
    {0, 0x3a6, 8, 16},
    {0, 0x3a4, 8, 16},
    {0, 0x3a5, 8, 16},
    {0, 0x3a3, 8, 16},
    {0, 0x3a2, 4, 6},
    {0, 0x32c, 4, 6},
    {0, 0x32d, 4, 6},
    {0, 0x32e, 4, 6},
    {0, 0x586, 4, 16},
    {0, 0xbc5, 1, 2},
    {0, 0xb82, 1, 16},
    {0, 0xb83, 1, 16},
    {0, 0xb60, 1, 72},
    {0, 0xb18, 4, 16},
    {0, 0x12b1, 4, 16},
    {0, 0xb17, 4, 16},
    {0, 0x52e, 4, 16},
    {0, 0x706, 1, 32},
    {0, 0x707, 1, 32},
    {0, 0x71b, 1, 32},
    {1, 0x4d40, 1, 1},
    {1, 0x4d41, 1, 1},
};
constexpr gfx9_edc_field gfx_v9_4_ras_fields[] = {
    {"CPC_SCRATCH", 0, 0x118e, 0xc, 2, 0x3, 0},
    {"CPC_UCODE", 0, 0x118f, 0xc, 2, 0x3, 0},
    {"CPC_DC_STATE_RAM_ME1", 0, 0x1191, 0xc, 2, 0x3, 0},
    {"CPC_DC_CSINVOC_RAM_ME1", 0, 0x1192, 0xc, 2, 0x3, 0},
    {"CPC_DC_CSINVOC_RAM1_ME1", 0, 0x1192, 0xc0, 6, 0x30, 4},
    {"CPC_DC_RESTORE_RAM_ME1", 0, 0x1193, 0xc, 2, 0x3, 0},
    {"CPC_DC_RESTORE_RAM1_ME1", 0, 0x1193, 0xc0, 6, 0x30, 4},
    {"CPF_ROQ_ME2", 0, 0x118a, 0xc0, 6, 0x30, 4},
    {"CPF_ROQ_ME1", 0, 0x118a, 0xc, 2, 0x3, 0},
    {"CPF_TCIU_TAG", 0, 0x1189, 0xc, 2, 0x3, 0},
    {"GDS_MEM", 0, 0x5c5, 0x30, 4, 0x3, 0},
    {"GDS_GRBM", 0, 0x5c6, 0xc, 2, 0x3, 0},
    {"GDS_PHY_CMD_RAM_MEM", 0, 0x5cb, 0x30, 4, 0xc0, 6},
    {"GDS_PHY_DATA_RAM_MEM", 0, 0x5cb, 0x300, 8, 0xc00, 10},
    {"GDS_ME0_CS_PIPE_MEM", 0, 0x5cb, 0x3, 0, 0xc, 2},
    {"GDS_ME1_PIPE0_PIPE_MEM", 0, 0x5cc, 0x3, 0, 0xc, 2},
    {"GDS_ME1_PIPE1_PIPE_MEM", 0, 0x5cc, 0x30, 4, 0xc0, 6},
    {"GDS_ME1_PIPE2_PIPE_MEM", 0, 0x5cc, 0x300, 8, 0xc00, 10},
    {"GDS_ME1_PIPE3_PIPE_MEM", 0, 0x5cc, 0x3000, 12, 0xc000, 14},
    {"SPI_SR_MEM", 0, 0x445, 0x3, 0, 0xc, 2},
    {"SPI_GDS_EXPREQ", 0, 0x445, 0x30, 4, 0xc0, 6},
    {"SPI_WB_GRANT_30", 0, 0x445, 0x300, 8, 0xc00, 10},
    {"SPI_WB_GRANT_61", 0, 0x445, 0x3000, 12, 0xc000, 14},
    {"SPI_LIFE_CNT", 0, 0x445, 0x30000, 16, 0xc0000, 18},
    {"SQ_SGPR", 0, 0x3a6, 0x300, 8, 0xc00, 10},
    {"SQ_LDS_D", 0, 0x3a6, 0x3, 0, 0xc, 2},
    {"SQ_LDS_I", 0, 0x3a6, 0x30, 4, 0xc0, 6},
    {"SQ_VGPR0", 0, 0x3a6, 0x3000, 12, 0xc000, 14},
    {"SQ_VGPR1", 0, 0x3a6, 0x30000, 16, 0xc0000, 18},
    {"SQ_VGPR2", 0, 0x3a6, 0x300000, 20, 0xc00000, 22},
    {"SQ_VGPR3", 0, 0x3a6, 0x3000000, 24, 0xc000000, 26},
    {"SQC_DATA_CU0_WRITE_DATA_BUF", 0, 0x3a2, 0x3, 0, 0xc, 2},
    {"SQC_DATA_CU0_UTCL1_LFIFO", 0, 0x3a2, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_CU1_WRITE_DATA_BUF", 0, 0x3a2, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_CU1_UTCL1_LFIFO", 0, 0x3a2, 0x3000, 12, 0xc000, 14},
    {"SQC_DATA_CU2_WRITE_DATA_BUF", 0, 0x3a2, 0x30000, 16, 0xc0000, 18},
    {"SQC_DATA_CU2_UTCL1_LFIFO", 0, 0x3a2, 0x300000, 20, 0xc00000, 22},
    {"SQC_INST_UTCL1_LFIFO", 0, 0x32c, 0x30000, 16, 0xc0000, 18},
    {"SQC_INST_BANKA_TAG_RAM", 0, 0x32c, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKA_BANK_RAM", 0, 0x32c, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKA_TAG_RAM", 0, 0x32c, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKA_BANK_RAM", 0, 0x32c, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKB_TAG_RAM", 0, 0x32d, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKB_BANK_RAM", 0, 0x32d, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKB_TAG_RAM", 0, 0x32d, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKB_BANK_RAM", 0, 0x32d, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKA_UTCL1_MISS_FIFO", 0, 0x32e, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKA_MISS_FIFO", 0, 0x32e, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKA_HIT_FIFO", 0, 0x32e, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKA_MISS_FIFO", 0, 0x32e, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKB_UTCL1_MISS_FIFO", 0, 0x32e, 0x30000, 16, 0xc0000, 18},
    {"SQC_INST_BANKB_MISS_FIFO", 0, 0x32e, 0x300000, 20, 0xc00000, 22},
    {"SQC_DATA_BANKB_HIT_FIFO", 0, 0x32e, 0x3000000, 24, 0xc000000, 26},
    {"SQC_DATA_BANKB_MISS_FIFO", 0, 0x32e, 0x30000000, 28, 0xc0000000, 30},
    {"TA_FS_DFIFO", 0, 0x586, 0x3, 0, 0xc, 2},
    {"TA_FS_AFIFO", 0, 0x586, 0x30, 4, 0xc0, 6},
    {"TA_FL_LFIFO", 0, 0x586, 0x300, 8, 0xc00, 10},
    {"TA_FX_LFIFO", 0, 0x586, 0x3000, 12, 0xc000, 14},
    {"TA_FS_CFIFO", 0, 0x586, 0x30000, 16, 0xc0000, 18},
    {"TCA_HOLE_FIFO", 0, 0xbc5, 0x3, 0, 0xc, 2},
    {"TCA_REQ_FIFO", 0, 0xbc5, 0x30, 4, 0xc0, 6},
    {"TCC_CACHE_DATA", 0, 0xb82, 0x3, 0, 0xc, 2},
    {"TCC_CACHE_DIRTY", 0, 0xb82, 0x30, 4, 0xc0, 6},
    {"TCC_HIGH_RATE_TAG", 0, 0xb82, 0x300, 8, 0xc00, 10},
    {"TCC_LOW_RATE_TAG", 0, 0xb82, 0x3000, 12, 0xc000, 14},
    {"TCC_SRC_FIFO", 0, 0xb82, 0x30000, 16, 0xc0000, 18},
    {"TCC_LATENCY_FIFO", 0, 0xb82, 0x300000, 20, 0xc00000, 22},
    {"TCC_LATENCY_FIFO_NEXT_RAM", 0, 0xb82, 0x3000000, 24, 0xc000000, 26},
    {"TCC_IN_USE_DEC", 0, 0xb83, 0x300000, 20, 0xc00000, 22},
    {"TCC_IN_USE_TRANSFER", 0, 0xb83, 0x30000, 16, 0xc0000, 18},
    {"TCC_RETURN_DATA", 0, 0xb83, 0x30000000, 28, 0xc0000000, 30},
    {"TCC_RETURN_CONTROL", 0, 0xb83, 0x3000, 12, 0xc000, 14},
    {"TCC_UC_ATOMIC_FIFO", 0, 0xb83, 0x30, 4, 0xc0, 6},
    {"TCC_WRITE_RETURN", 0, 0xb83, 0x3000000, 24, 0xc000000, 26},
    {"TCC_WRITE_CACHE_READ", 0, 0xb83, 0x300, 8, 0xc00, 10},
    {"TCC_CACHE_TAG_PROBE_FIFO", 0, 0xb83, 0x3, 0, 0xc, 2},
    {"TCI_WRITE_RAM", 0, 0xb60, 0x3, 0, 0xc, 2},
    {"TCP_CACHE_RAM", 0, 0xb18, 0x3, 0, 0xc, 2},
    {"TCP_LFIFO_RAM", 0, 0xb18, 0x30, 4, 0xc0, 6},
    {"TCP_CMD_FIFO", 0, 0xb18, 0x300, 8, 0xc00, 10},
    {"TCP_VM_FIFO", 0, 0xb18, 0x3000, 12, 0xc000, 14},
    {"TCP_DB_RAM", 0, 0xb18, 0x30000, 16, 0x0, 0},
    {"TCP_UTCL1_LFIFO0", 0, 0xb18, 0xc0000, 18, 0x300000, 20},
    {"TCP_UTCL1_LFIFO1", 0, 0xb18, 0xc00000, 22, 0x3000000, 24},
    {"TD_SS_FIFO_LO", 0, 0x52e, 0x3, 0, 0xc, 2},
    {"TD_SS_FIFO_HI", 0, 0x52e, 0x30, 4, 0xc0, 6},
    {"TD_CS_FIFO", 0, 0x52e, 0x300, 8, 0xc00, 10},
    {"EA_DRAMRD_CMDMEM", 0, 0x706, 0x3, 0, 0xc, 2},
    {"EA_DRAMWR_CMDMEM", 0, 0x706, 0x30, 4, 0xc0, 6},
    {"EA_DRAMWR_DATAMEM", 0, 0x706, 0x300, 8, 0xc00, 10},
    {"EA_RRET_TAGMEM", 0, 0x706, 0x3000, 12, 0xc000, 14},
    {"EA_WRET_TAGMEM", 0, 0x706, 0x30000, 16, 0xc0000, 18},
    {"EA_DRAMRD_PAGEMEM", 0, 0x706, 0x300000, 20, 0x0, 0},
    {"EA_DRAMWR_PAGEMEM", 0, 0x706, 0xc00000, 22, 0x0, 0},
    {"EA_IORD_CMDMEM", 0, 0x706, 0x3000000, 24, 0x0, 0},
    {"EA_IOWR_CMDMEM", 0, 0x706, 0xc000000, 26, 0x0, 0},
    {"EA_IOWR_DATAMEM", 0, 0x706, 0x30000000, 28, 0x0, 0},
    {"EA_MAM_AFMEM", 0, 0x706, 0xc0000000, 30, 0x0, 0},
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
    {"EA_IOWR_DATAMEM", 0, 0x71b, 0x0, 0, 0x300, 8},
    {"EA_GMIRD_PAGEMEM", 0, 0x71b, 0x0, 0, 0xc00, 10},
    {"EA_GMIWR_PAGEMEM", 0, 0x71b, 0x0, 0, 0x3000, 12},
    {"EA_MAM_A0MEM", 0, 0x71b, 0x30000, 16, 0xc0000, 18},
    {"EA_MAM_A1MEM", 0, 0x71b, 0x300000, 20, 0xc00000, 22},
    {"EA_MAM_A2MEM", 0, 0x71b, 0x3000000, 24, 0xc000000, 26},
    {"EA_MAM_A3MEM", 0, 0x71b, 0x30000000, 28, 0xc0000000, 30},
    {"EA_MAM_AFMEM", 0, 0x71b, 0x0, 0, 0xc000, 14},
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
};

void vml2_name(u32 index, char* buf, size_t size) {
  if (index < 16) gfx9_utc_vml2_bank_name(index, buf, size);
  else snprintf(buf, size, "UTC_VML2_IFIFO_GROUP%u", index - 16);
}
void walker_name(u32 index, char* buf, size_t size) { snprintf(buf, size, "%s", gfx9_vml2_walker_names[index % 10]); }
void router_name(u32 index, char* buf, size_t size) {
  snprintf(buf, size, "UTCL2_ROUTER_GROUP%u_VML2_REQ_FIFO%u", index, index);
}

constexpr gfx9_utc_group utc_groups[] = {
    {0x860, 0x863, 41, 12, 14, vml2_name},
    {0x861, 0x864, 10, 12, 14, walker_name},
    {0x862, 0x865, 25, 12, 14, router_name},
    {0x80f, 0x811, 4, 13, 15, gfx9_utc_atc_2m_name},
    {0x80e, 0x810, 32, 13, 15, gfx9_utc_atc_4k_name},
};

gfx9_ta_warned inject_warned;

constexpr gc9_reg GCEA_ERR_STATUS{0, 0x712};

// The UTC half of the error-count query: memory and walker cache counters.
void gfx_v9_4_query_utc_edc_status(zeduve_device* adev, zeduve_ras_err_data* err_data) {
  gfx9_utc_walk(adev, utc_groups, 5, err_data);
}

}  // namespace

void gfx_v9_4_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance) {
  gc9_wreg(adev, gc9_GRBM_GFX_INDEX, gfx_v9_0_select_se_sh_value(se, sh, instance), SOC15_RLC_SHADOWED);
}

int gfx_v9_4_ras_error_inject(zeduve_device* adev, ras_inject_info* info) {
  if (!gfx_v9_ras_enabled(adev)) return -EINVAL;
  return gfx9_ras_trigger(adev, info, info->head.sub_block_index, &inject_warned);
}

int gfx_v9_4_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data) {
  if (!gfx_v9_ras_enabled(adev)) return -EINVAL;
  err_data->ue_count = 0;
  err_data->ce_count = 0;
  gfx9_edc_walk(adev, gfx_v9_4_edc_counter_regs, sizeof(gfx_v9_4_edc_counter_regs) / sizeof(gfx9_edc_counter),
                gfx_v9_4_ras_fields, sizeof(gfx_v9_4_ras_fields) / sizeof(gfx9_edc_field), gfx_v9_4_select_se_sh,
                &err_data->ce_count, &err_data->ue_count, false);
  gfx_v9_4_query_utc_edc_status(adev, err_data);
  return 0;
}

void gfx_v9_4_reset_ras_error_count(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  gfx9_edc_walk(adev, gfx_v9_4_edc_counter_regs, sizeof(gfx_v9_4_edc_counter_regs) / sizeof(gfx9_edc_counter),
                gfx_v9_4_ras_fields, sizeof(gfx_v9_4_ras_fields) / sizeof(gfx9_edc_field), gfx_v9_4_select_se_sh,
                nullptr, nullptr, false);
  gfx9_utc_walk(adev, utc_groups, 5, nullptr);
}

void gfx_v9_4_query_ras_error_status(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < 32; i++) {
    gfx_v9_4_select_se_sh(adev, 0, 0, i);
    const u32 v = gc9_rreg(adev, GCEA_ERR_STATUS);
    if (v & 0x4ff) printk(KERN_WARNING "zeduve: GCEA err detected at instance: %d, status: 0x%x!\n", i, v);
  }
  gfx_v9_4_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

const zeduve_gfx_ras_funcs gfx_v9_4_ras_funcs = {
    .ras_late_init = zeduve_gfx_ras_late_init,
    .ras_fini = zeduve_gfx_ras_fini,
    .ras_error_inject = gfx_v9_4_ras_error_inject,
    .query_ras_error_count = gfx_v9_4_query_ras_error_count,
    .reset_ras_error_count = gfx_v9_4_reset_ras_error_count,
    .query_ras_error_status = gfx_v9_4_query_ras_error_status,
    .reset_ras_error_status = nullptr,
    .enable_watchdog_timer = nullptr,
};

}  // namespace orv
