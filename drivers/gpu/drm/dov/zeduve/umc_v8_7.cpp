// UMC 8.7 (Roroze Zaruzor): ECC error counting (counters cleared after each
// query) and error addresses with a four-bit channel shift.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

using namespace regs;

// Runs the shared UMC walkers with the 8.7 layout, without the index-mode bracket that 6.1 needs.
// The walkers read this table as u * 2 + c through the record set by zeduve_umc_set_funcs, so UMC
// 1, channel 1 gives 13.
const u32 umc_v8_7_channel_idx_tbl[8][2] = {{2, 11}, {4, 13}, {1, 8}, {7, 14}, {10, 3}, {12, 5}, {9, 0}, {15, 6}};

namespace {
// The select and count offsets are those of 6.7. A shift of 4 frees bits 8 to 11, just enough for
// channel numbers 0 to 15.
constexpr umc_layout kV87 = {.cnt_sel = umc_v6_7_mmEccErrCntSel, .cnt = umc_v6_7_mmEccErrCnt, .ext_code_6 = true,
                             .clear_lsb = true, .addr_shift = 4, .clear_counts = true};
}  // namespace

void umc_v8_7_err_cnt_init(zeduve_device* adev) { umc_err_cnt_init(adev, kV87); }

void umc_v8_7_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err) {
  umc_query_error_count(adev, kV87, err);
}

void umc_v8_7_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err) {
  umc_query_error_address(adev, kV87, err);
}

const zeduve_umc_ras_funcs umc_v8_7_ras_funcs = {
    .err_cnt_init = umc_v8_7_err_cnt_init,
    .ras_late_init = zeduve_umc_ras_late_init,
    .ras_fini = zeduve_umc_ras_fini,
    .query_ras_error_count = umc_v8_7_query_ras_error_count,
    .query_ras_error_address = umc_v8_7_query_ras_error_address,
};

}  // namespace orv
