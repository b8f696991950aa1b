// The UMC blocks: the per-version operations tables the GMC 9 and GMC 10
// blocks install in the device's UMC record, the channel-index tables, and
// the channel walkers the versions share.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_umc_funcs umc_v6_0_funcs;
extern const zeduve_umc_ras_funcs umc_v6_1_ras_funcs;
extern const zeduve_umc_ras_funcs umc_v6_7_ras_funcs;
extern const zeduve_umc_ras_funcs umc_v8_7_ras_funcs;

// Channel-index tables, one row per UMC instance.
extern const u32 umc_v6_1_channel_idx_tbl[8][4];
extern const u32 umc_v6_7_channel_idx_tbl_first[4][8];    // odd die id
extern const u32 umc_v6_7_channel_idx_tbl_second[4][8];   // even die id
extern const u32 umc_v8_7_channel_idx_tbl[8][2];

void umc_v6_0_init_registers(zeduve_device* adev);
void umc_v6_1_err_cnt_init(zeduve_device* adev);
void umc_v6_1_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err);
void umc_v6_1_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err);
void umc_v6_1_enable_umc_index_mode(zeduve_device* adev);
void umc_v6_1_disable_umc_index_mode(zeduve_device* adev);
void umc_v6_7_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err);
void umc_v6_7_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err);
void umc_v8_7_err_cnt_init(zeduve_device* adev);
void umc_v8_7_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err);
void umc_v8_7_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err);

// Fills the device's UMC record for its chip (the memory controller's early
// init): the settings, the channel table and the operations.  Chips without
// UMC code keep an empty record.
void zeduve_umc_set_funcs(zeduve_device* adev);

// What the versions share: one channel's layout and the walkers over every
// (instance, channel) pair.
struct umc_layout {
  u32 cnt_sel, cnt;           // count select and count registers
  bool ext_code_6;            // SRAM correctable errors carry extended code 6
  bool clear_lsb;             // the address's insignificant low bits are cleared
  u32 addr_shift;             // bits the address moves up above the channel (5 or 4)
  bool clear_counts;          // the counters are cleared after a count query
};
// Absolute dword offset of a channel's register block.
u32 umc_channel_offset(zeduve_device* adev, u32 umc_inst, u32 ch_inst);
void umc_err_cnt_init(zeduve_device* adev, const umc_layout& l);
void umc_query_error_count(zeduve_device* adev, const umc_layout& l, zeduve_ras_err_data* err);
void umc_query_error_address(zeduve_device* adev, const umc_layout& l, zeduve_ras_err_data* err);

}  // namespace orv
