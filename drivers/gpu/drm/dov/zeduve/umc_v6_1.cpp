// UMC 6.1 (Zeda 20, Vovudaru): ECC error counting and error addresses per
// channel behind the RSMU index-mode switch, and the channel walkers that
// UMC 6.7 and 8.7 reuse.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

using namespace regs;

// Counts ECC errors and gathers the addresses of uncorrectable ones, channel by channel, and
// chooses the UMC record of each chip. zeduve_umc_set_funcs must fill adev->umc first, because the
// walkers take their loop bounds, channel stride and flattened channel table from it. A umc_layout
// adds the register offsets and the points in which the versions differ. The 6.1 entry points put
// a v61_bracket around each walk, while the other versions call the walkers directly with their
// own layout.
const u32 umc_v6_1_channel_idx_tbl[8][4] = {
    {2, 18, 11, 27}, {4, 20, 13, 29}, {1, 17, 8, 24}, {7, 23, 14, 30},
    {10, 26, 3, 19}, {12, 28, 5, 21}, {9, 25, 0, 16}, {15, 31, 6, 22},
};

namespace {

constexpr u32 kDfCstateDisallow = 0;
constexpr u32 kDfCstateAllow = 1;

// Register offsets here count dwords but the PCIE accessors take byte addresses: dword 0x10
// becomes 0x40.
u32 pcie_addr(u32 dword) { return dword * 4; }

constexpr umc_layout kV61 = {.cnt_sel = umc_v6_1_mmEccErrCntSel, .cnt = umc_v6_1_mmEccErrCnt, .ext_code_6 = true,
                             .clear_lsb = true, .addr_shift = 5, .clear_counts = false};

u32 rsmu_index_reg(zeduve_device* adev) {
  return pcie_addr(soc15_reg(adev, RSMU_HWIP, 0, 0, rsmu_mmRSMU_UMC_INDEX_REGISTER));
}

bool index_mode_on(zeduve_device* adev) { return RREG32_PCIE(rsmu_index_reg(adev)) & RSMU_UMC_INDEX_MODE_EN; }

// Every 6.1 operation runs with index mode off and restores it after; on
// Vovudaru the data fabric must stay out of its C-states meanwhile.
struct v61_bracket {
  zeduve_device* adev;
  bool was_on;
  // The mode is sampled before the body clears it; otherwise the destructor could not tell whether
  // to switch it back on.
  explicit v61_bracket(zeduve_device* a) : adev(a), was_on(index_mode_on(a)) {
    if (was_on) umc_v6_1_disable_umc_index_mode(adev);
    // A nonzero result only warns, and the walk goes ahead.
    if (adev->asic_type == CHIP_VOVUDARU && zeduve_dpm_set_df_cstate(adev, kDfCstateDisallow))
      printk(KERN_WARNING "[drm] Fail to disable DF-Cstate.\n");
  }
  ~v61_bracket() {
    // Undoes the constructor in reverse order, and turns index mode on only if it was on at entry.
    if (adev->asic_type == CHIP_VOVUDARU && zeduve_dpm_set_df_cstate(adev, kDfCstateAllow))
      printk(KERN_WARNING "[drm] Fail to enable DF-Cstate\n");
    if (was_on) umc_v6_1_enable_umc_index_mode(adev);
  }
};

// Replaces only the chip-select field, so the interrupt type set by umc_err_cnt_init survives the
// queries.
u32 cs_select(u32 sel, u32 chip) { return (sel & ~UMC_ECC_CNT_SEL_CS_MASK) | chip; }

}  // namespace

// --- Walkers shared by the versions ------------------------------------------------

u32 umc_channel_offset(zeduve_device* adev, u32 umc_inst, u32 ch_inst) {
  // Vovudaru has its UMC registers behind base segment 1, the other chips behind segment 0.
  const u32 seg = adev->asic_type == CHIP_VOVUDARU ? 1 : 0;
  const u32* base = adev->reg_offset[UMC_HWIP][0];
  // The result is in dwords, and a missing base table counts as 0. On Zeda 20, channel 3 of a UMC
  // lies 3 * 0x800 = 0x1800 past that UMC's first channel.
  return (base ? base[seg] : 0) + umc_inst * UMC_V6_INSTANCE_DIST + ch_inst * adev->umc.channel_stride;
}

namespace {
template <typename F>
void for_each_channel(zeduve_device* adev, F f) {
  // With an empty record the counts are 0 and f is not called.
  for (u32 u = 0; u < adev->umc.umc_count; ++u)
    for (u32 c = 0; c < adev->umc.channels_per_umc; ++c) f(u, c, umc_channel_offset(adev, u, c));
}
}  // namespace

void umc_err_cnt_init(zeduve_device* adev, const umc_layout& l) {
  for_each_channel(adev, [&](u32, u32, u32 off) {
    const u32 sel_reg = pcie_addr(off + l.cnt_sel), cnt_reg = pcie_addr(off + l.cnt);
    u32 sel = RREG32_PCIE(sel_reg);
    // Clearing the chip select as well makes sel address the lower chip, so the OR with 1 further
    // down is enough to reach the higher one.
    sel &= ~(UMC_ECC_CNT_SEL_CS_MASK | UMC_ECC_CNT_SEL_INT_MASK);
    sel |= UMC_ECC_CNT_SEL_INT_APIC;
    WREG32_PCIE(sel_reg, sel);
    WREG32_PCIE(cnt_reg, 0);   // the initial count of the lower chip
    // The count register shows the chip chosen by the select register, so each select must be
    // written before its count.
    WREG32_PCIE(sel_reg, sel | 1u);
    WREG32_PCIE(cnt_reg, 0);
  });
}

// Adds to the totals already in err; the caller decides when they start from zero.
void umc_query_error_count(zeduve_device* adev, const umc_layout& l, zeduve_ras_err_data* err) {
  for_each_channel(adev, [&](u32, u32, u32 off) {
    const u32 sel_reg = pcie_addr(off + l.cnt_sel), cnt_reg = pcie_addr(off + l.cnt);
    const u32 status_reg = pcie_addr(off + umc_mmMCUMC_STATUST0);
    // Correctable: both chips' counters, then an SRAM error in the status.
    const u32 sel = RREG32_PCIE(sel_reg);
    WREG32_PCIE(sel_reg, cs_select(sel, 0));
    err->ce_count += RREG32_PCIE(cnt_reg) & UMC_ECC_CNT_MASK;
    WREG32_PCIE(sel_reg, cs_select(sel, 1));
    err->ce_count += RREG32_PCIE(cnt_reg) & UMC_ECC_CNT_MASK;
    u64 st = adev->pcie_rreg64(adev, status_reg);
    const u32 ext = static_cast<u32>(st >> MCA_STATUS_ERRCODEEXT_SHIFT) & 0x3F;
    // Adds at most one per channel on top of the counters; with ext_code_6 the status counts only
    // if its six-bit extended code is 6.
    if ((st & MCA_STATUS_VAL) && (st & MCA_STATUS_CECC) && (!l.ext_code_6 || ext == 6)) err->ce_count++;
    // Uncorrectable.
    st = adev->pcie_rreg64(adev, status_reg);
    // One valid status adds one error however many of these bits are set.
    if ((st & MCA_STATUS_VAL) &&
        (st & (MCA_STATUS_DEFERRED | MCA_STATUS_UECC | MCA_STATUS_PCC | MCA_STATUS_UC | MCA_STATUS_TCC)))
      err->ue_count++;
  });
  // Clearing is a second walk, made after every channel has been counted.
  if (!l.clear_counts) return;
  for_each_channel(adev, [&](u32, u32, u32 off) {
    const u32 sel_reg = pcie_addr(off + l.cnt_sel), cnt_reg = pcie_addr(off + l.cnt);
    const u32 sel = RREG32_PCIE(sel_reg);
    WREG32_PCIE(sel_reg, cs_select(sel, 0));
    WREG32_PCIE(cnt_reg, 0);
    WREG32_PCIE(sel_reg, cs_select(sel, 1));
    WREG32_PCIE(cnt_reg, 0);
  });
}

// Turns each channel's logged uncorrectable error into a bad-page record and clears the status
// registers it finds set.
void umc_query_error_address(zeduve_device* adev, const umc_layout& l, zeduve_ras_err_data* err) {
  const zeduve_umc& umc = adev->umc;
  for_each_channel(adev, [&](u32 u, u32 c, u32 off) {
    const u32 status_reg = pcie_addr(off + umc_mmMCUMC_STATUST0);
    const u64 st = adev->pcie_rreg64(adev, status_reg);
    if (!st) return;
    // Without an address array the address is not read, but the status is still cleared below.
    if (err->err_addr && (st & MCA_STATUS_VAL)) {
      if (st & MCA_STATUS_UECC) {
        const u64 raw = adev->pcie_rreg64(adev, pcie_addr(off + umc_mmMCUMC_ADDRT0));
        u64 addr = raw & MCA_ADDR_MASK;
        if (l.clear_lsb) {
          const u32 lsb = static_cast<u32>(raw >> MCA_ADDR_LSB_SHIFT) & 0x3F;
          // The lsb field tells how many low address bits to drop: lsb 12 turns 0x12345 into
          // 0x12000. From 56 up the whole address becomes 0.
          addr &= lsb >= 56 ? 0 : ~((1ull << lsb) - 1);
        }
        // Row-major index into the flattened table: UMC 2, channel 3 with 4 channels per UMC gives
        // 11, which is 24 in the 6.1 table.
        const u32 idx = u * umc.channels_per_umc + c;
        const u32 ch = umc.channel_index_table ? umc.channel_index_table[idx] : 0;
        // Makes room for the channel number above the low 8 bits. With shift 5, address 0x1234 and
        // channel 24: 0x24000 | 0x1800 | 0x34 = 0x25834, so the retired page is 0x25.
        const u64 pa = ((addr & ~0xFFull) << l.addr_shift) | (u64{ch} << 8) | (addr & 0xFF);
        // The caller's array holds max_err_per_query records; a status past
        // that is still cleared but not recorded.
        if (err->err_addr_cnt < umc.max_err_per_query) {
          ras_bad_page_record& r = err->err_addr[err->err_addr_cnt++];
          r = {};
          r.address = addr;
          r.retired_page = pa >> 12;
          r.ts = static_cast<u64>(ktime_get_real_seconds());
          r.err_type = ZEDUVE_RAS_EEPROM_ERR_NON_RECOVERABLE;
          r.cu = 0;
          r.mem_channel = static_cast<u8>(ch);
          r.mcumc_id = static_cast<u8>(u);
        }
      } else if (st & MCA_STATUS_CECC) {
        (void)adev->pcie_rreg64(adev, pcie_addr(off + umc_mmMCUMC_ADDRT0));
      }
    }
    // Comes last, after the address has been read, so that the next query does not report the same
    // error again.
    adev->pcie_wreg64(adev, status_reg, 0);
  });
}

// --- UMC 6.1 -----------------------------------------------------------------------

void umc_v6_1_enable_umc_index_mode(zeduve_device* adev) {
  const u32 r = rsmu_index_reg(adev);
  WREG32_PCIE(r, RREG32_PCIE(r) | RSMU_UMC_INDEX_MODE_EN);
}

void umc_v6_1_disable_umc_index_mode(zeduve_device* adev) {
  const u32 r = rsmu_index_reg(adev);
  WREG32_PCIE(r, RREG32_PCIE(r) & ~RSMU_UMC_INDEX_MODE_EN);
}

void umc_v6_1_err_cnt_init(zeduve_device* adev) {
  // Must be a named object: it has to live until the walk is over, when its destructor restores
  // the modes.
  v61_bracket b(adev);
  umc_err_cnt_init(adev, kV61);
}

void umc_v6_1_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err) {
  v61_bracket b(adev);
  umc_query_error_count(adev, kV61, err);
}

void umc_v6_1_query_ras_error_address(zeduve_device* adev, zeduve_ras_err_data* err) {
  v61_bracket b(adev);
  umc_query_error_address(adev, kV61, err);
}

const zeduve_umc_ras_funcs umc_v6_1_ras_funcs = {
    .err_cnt_init = umc_v6_1_err_cnt_init,
    .ras_late_init = zeduve_umc_ras_late_init,
    .ras_fini = zeduve_umc_ras_fini,
    .query_ras_error_count = umc_v6_1_query_ras_error_count,
    .query_ras_error_address = umc_v6_1_query_ras_error_address,
};

// --- The record per chip -------------------------------------------------------------------

void zeduve_umc_set_funcs(zeduve_device* adev) {
  zeduve_umc& u = adev->umc;
  // Starts from an empty record, so a chip not handled below ends up with null function tables and
  // zero channel counts.
  u = {};
  switch (adev->asic_type) {
    case CHIP_ZEDA10: u.funcs = &umc_v6_0_funcs; break;
    case CHIP_ZEDA20:
    case CHIP_VOVUDARU:
      // 8 UMCs of 4 channels give 32 indices, exactly the entries of the 8 by 4 table; the counts
      // and the table must change together.
      u = {.max_err_per_query = 32, .channels_per_umc = 4, .umc_count = 8,
           .channel_stride = adev->asic_type == CHIP_ZEDA20 ? 0x800u : 0x400u,
           .channel_index_table = &umc_v6_1_channel_idx_tbl[0][0], .ras_funcs = &umc_v6_1_ras_funcs};
      break;
    case CHIP_DERARERIZ: {
      // With a CPU link the record stays empty, so no RAS functions are installed.
      if (adev->gmc.xgmi.connected_to_cpu) break;
      // Bit 0 of the die id picks the table; a missing get_die_id is treated as an even die.
      const bool odd = adev->smuio_funcs && adev->smuio_funcs->get_die_id && (adev->smuio_funcs->get_die_id(adev) & 1);
      u = {.max_err_per_query = 32, .channels_per_umc = 8, .umc_count = 4, .channel_stride = 0x400,
           .channel_index_table = odd ? &umc_v6_7_channel_idx_tbl_first[0][0] : &umc_v6_7_channel_idx_tbl_second[0][0],
           .ras_funcs = &umc_v6_7_ras_funcs};
      break;
    }
    case CHIP_ROROZE_ZARUZOR:
      u = {.max_err_per_query = 16, .channels_per_umc = 2, .umc_count = 8, .channel_stride = 0x400,
           .channel_index_table = &umc_v8_7_channel_idx_tbl[0][0], .ras_funcs = &umc_v8_7_ras_funcs};
      break;
    default: break;
  }
}

}  // namespace orv
