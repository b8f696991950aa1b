// UMC 6.7 (Derareriz without a CPU link): ECC error counting with the
// counters cleared after each query, and error addresses that keep their
// low bits; no counter init.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

using namespace regs;

const u32 umc_v6_7_channel_idx_tbl_first[4][8] = {
    {19, 11, 15, 7, 3, 27, 31, 23}, {9, 1, 5, 29, 25, 17, 21, 13},
    {28, 20, 24, 16, 12, 4, 8, 0}, {6, 30, 2, 26, 22, 14, 18, 10},
};
const u32 umc_v6_7_channel_idx_tbl_second[4][8] = {
    {28, 20, 24, 16, 12, 4, 8, 0}, {6, 30, 2, 26, 22, 14, 18, 10},
    {19, 11, 15, 7, 3, 27, 31, 23}, {9, 1, 5, 29, 25, 17, 21, 13},
};

namespace {
constexpr umc_layout kV67 = {.cnt_sel = umc_v6_7_mmEccErrCntSel, .cnt = umc_v6_7_mmEccErrCnt, .ext_code_6 = false,
                             .clear_lsb = false, .addr_shift = 5, .clear_counts = true};
}  // namespace

void umc_v6_7_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err) {
  umc_query_error_count(adev, kV67, err);
}

void umc_v6_7_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err) {
  umc_query_error_address(adev, kV67, err);
}

const zeduve_umc_ras_funcs umc_v6_7_ras_funcs = {
    .err_cnt_init = nullptr,
    .ras_late_init = zeduve_umc_ras_late_init,
    .ras_fini = zeduve_umc_ras_fini,
    .query_ras_error_count = umc_v6_7_query_ras_error_count,
    .query_ras_error_address = umc_v6_7_query_ras_error_address,
};

}  // namespace orv
