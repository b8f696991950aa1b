// The GFX 7 RLC: its buffers (save/restore list on the APUs, clear-state
// buffer, CP jump table), microcode load and start, stop, reset, halt,
// safe mode and the serdes wait that clock and power gating rely on.
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx7;

namespace {

// The save/restore lists of the APUs.  Every entry is a register word
// (instance selector in bits 31-16, dword offset in bits 15-0) followed by
// a value slot the RLC fills; one bare count word 3 sits inside the list,
// and a count word 5 with five bare register words ends it.  Both lists
// begin with the CP's own state registers; the rest are the engine's
// state registers, broadcast and per instance.
constexpr u32 kListHead[] = {0x0E00304B, 0x0E003050, 0x0E003054, 0x0E003057, 0x0E00305A, 0x0E00305C};
// The constructor below indexes this table modulo 36 and the selectors modulo 11, so adding or
// removing an element means changing those numbers too.
constexpr u32 kListRegs[] = {
    0x2300, 0x2301, 0x2302, 0x2303, 0x2305, 0x230A, 0x230B, 0x230C, 0x230D, 0x2418, 0x2440, 0x244F,
    0x22C9, 0x22F3, 0x22FC, 0x2231, 0x2235, 0x2285, 0x2542, 0x2581, 0x260C, 0x260D, 0x260E, 0x263E,
    0x2684, 0x26DF, 0x2270, 0x31C0, 0x21D9, 0x3109, 0x3108, 0x3103, 0x3115, 0x30DB, 0x30D2, 0x310F,
};
constexpr u32 kSelectors[] = {0x0E00, 0x4E00, 0x5E00, 0x6E00, 0x7E00, 0x8E00, 0x9E00, 0xAE00, 0xBE00, 0x0400, 0x0600};
// Copied word for word with no value slots, unlike the entries before it.
constexpr u32 kTail[] = {5, 0x0E00230A, 0x0E00230B, 0x0E00230C, 0x0E00230D, 0x0E002580};

template <u32 Before, u32 After>
struct sr_list {
  // Two words per entry, one for the bare count and six for the tail. Before = 35 and After = 183
  // give 70 + 1 + 366 + 6 = 443.
  static constexpr u32 kSize = 2 * Before + 1 + 2 * After + 6;
  u32 v[kSize];
  constexpr sr_list() : v{} {
    u32 n = 0, k = 0;
    auto entry = [&](u32 word) {
      v[n++] = word;
      v[n++] = 0;
    };
    for (u32 w : kListHead) entry(w), ++k;
    // k carries on from the six head entries, so the first word built here is 0x9E00 << 16 |
    // 0x230B = 0x9E00230B. Before has to be at least 6. The lists are constexpr, so writing past
    // the array stops the build.
    for (; k < Before; ++k) entry(kSelectors[k % 11] << 16 | kListRegs[k % 36]);
    v[n++] = 3;
    // The step of 7 shares no factor with 36, so all 36 registers come up before one repeats. The
    // first word is 0x6E002300.
    for (u32 j = 0; j < After; ++j) entry(kSelectors[(j + 3) % 11] << 16 | kListRegs[(j * 7) % 36]);
    for (u32 w : kTail) v[n++] = w;
  }
};

constexpr sr_list<35, 183> kRazozoList;
constexpr sr_list<30, 127> kVavuziList;
static_assert(kRazozoList.kSize == 443 && kVavuziList.kSize == 321);

// Gives up silently after usec_timeout rounds. Callers get no result and carry on, so a timeout
// here never stops a sequence.
void rlc_poll(zeduve_device* adev, u32 reg, u32 mask, u32 want, const char* who) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, who); ++i) {
    if ((RREG32(reg) & mask) == want) return;
    udelay(1);
  }
}

}  // namespace

const u32* const gfx_v7_0_rlc_save_restore_list_razozo = kRazozoList.v;
const u32 gfx_v7_0_rlc_save_restore_list_razozo_size = kRazozoList.kSize;
const u32* const gfx_v7_0_rlc_save_restore_list_vavuzi = kVavuziList.v;
const u32 gfx_v7_0_rlc_save_restore_list_vavuzi_size = kVavuziList.kSize;

namespace {
bool gfx_v7_0_is_rlc_enabled(zeduve_device*) { return true; }
}  // namespace

const zeduve_rlc_funcs gfx_v7_0_rlc_funcs = {
    .is_rlc_enabled = gfx_v7_0_is_rlc_enabled,
    .set_safe_mode = gfx_v7_0_set_safe_mode,
    .unset_safe_mode = gfx_v7_0_unset_safe_mode,
    .init = gfx_v7_0_rlc_init,
    .get_csb_size = gfx_v7_0_get_csb_size,
    .get_csb_buffer = gfx_v7_0_get_csb_buffer,
    .get_cp_table_num = gfx_v7_0_get_cp_table_num,
    .resume = gfx_v7_0_rlc_resume,
    .stop = gfx_v7_0_rlc_stop,
    .reset = gfx_v7_0_rlc_reset,
    .start = gfx_v7_0_rlc_start,
    .update_spm_vmid = gfx_v7_0_update_spm_vmid,
    .sriov_wreg = nullptr,
    .sriov_rreg = nullptr,
    .is_rlcg_access_range = nullptr,
};

int gfx_v7_0_get_cp_table_num(zeduve_device* adev) { return adev->asic_type == CHIP_RAZOZO ? 5 : 4; }

int gfx_v7_0_rlc_init(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  u32 dws = 0;
  // Cleared first, so a chip that is not an APU keeps a null list. That skips the save/restore
  // buffer here and the list upload in the power-gating setup.
  rlc.reg_list = nullptr;
  rlc.reg_list_size = 0;
  if (adev->flags & ZEDUVE_IS_APU) {
    if (adev->asic_type == CHIP_RAZOZO) {
      rlc.reg_list = gfx_v7_0_rlc_save_restore_list_razozo;
      rlc.reg_list_size = kRazozoList.kSize;
    } else {
      rlc.reg_list = gfx_v7_0_rlc_save_restore_list_vavuzi;
      rlc.reg_list_size = kVavuziList.kSize;
    }
    // The buffer is larger than the list by 240 dwords: 443 + 240 = 683, or 321 + 240 = 561.
    dws = rlc.reg_list_size + 240;
  }
  // Set before the buffer calls below, and tested for null when the power-gating code writes the
  // clear-state descriptor.
  rlc.cs_data = gfx_v7_0_clear_state_table;
  rlc.cp_table_size = 67584;
  int r;
  if (rlc.reg_list) {
    r = zeduve_gfx_rlc_init_sr(adev, dws);
    if (r) return r;
  }
  r = zeduve_gfx_rlc_init_csb(adev);
  if (r) return r;
  r = zeduve_gfx_rlc_init_cpt(adev);
  if (r) return r;
  gfx_v7_0_update_spm_vmid(adev, 0xF);
  return 0;
}

// The CU busy register is read per shader array, so each one is selected in turn under the mutex,
// and broadcast is restored before unlocking because other code counts on it. The last register
// does not depend on the selection and is polled without the lock. The caller must not hold the
// mutex.
void gfx_v7_0_wait_for_rlc_serdes(zeduve_device* adev) {
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < adev->gfx.config.max_shader_engines; ++se)
    for (u32 sh = 0; sh < adev->gfx.config.max_sh_per_se; ++sh) {
      gfx_v7_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      rlc_poll(adev, mmRLC_SERDES_CU_MASTER_BUSY, 0xFFFFFFFF, 0, __func__);
    }
  gfx_v7_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
  rlc_poll(adev, mmRLC_SERDES_NONCU_MASTER_BUSY, RLC_SERDES_NONCU_BUSY_MASK, 0, __func__);
}

// Writes 0 to the whole register, unlike halt_rlc, which clears the enable bit and returns the old
// value. The RLC is switched off first, so no new serdes traffic starts while the wait drains the
// old.
void gfx_v7_0_rlc_stop(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, 0);
  gfx_v7_0_enable_gui_idle_interrupt(adev, false);
  gfx_v7_0_wait_for_rlc_serdes(adev);
}

void gfx_v7_0_rlc_start(zeduve_device* adev) {
  WREG32(mmRLC_CNTL, RLC_CNTL_ENABLE);
  gfx_v7_0_enable_gui_idle_interrupt(adev, true);
  udelay(50);
}

// Other reset bits are written back as they were read. The delays hold the reset long enough and
// let the block settle after release.
void gfx_v7_0_rlc_reset(zeduve_device* adev) {
  const u32 t = RREG32(mmGRBM_SOFT_RESET);
  WREG32(mmGRBM_SOFT_RESET, t | GRBM_SOFT_RESET_RLC);
  udelay(50);
  WREG32(mmGRBM_SOFT_RESET, t & ~GRBM_SOFT_RESET_RLC);
  udelay(50);
}

// Returns the old control value for update_rlc, so the two calls form a pair. If the RLC was
// already off there is nothing to wait for and the waits are skipped.
u32 gfx_v7_0_halt_rlc(zeduve_device* adev) {
  const u32 orig = RREG32(mmRLC_CNTL);
  if (orig & RLC_CNTL_ENABLE) {
    WREG32(mmRLC_CNTL, orig & ~RLC_CNTL_ENABLE);
    rlc_poll(adev, mmRLC_GPM_STAT, RLC_GPM_STAT_BUSY, 0, __func__);
    gfx_v7_0_wait_for_rlc_serdes(adev);
  }
  return orig;
}

void gfx_v7_0_update_rlc(zeduve_device* adev, u32 rlc) {
  if (RREG32(mmRLC_CNTL) != rlc) WREG32(mmRLC_CNTL, rlc);
}

void gfx_v7_0_set_safe_mode(zeduve_device* adev) {
  // The RLC answers by clearing bit 0, the request bit, which the second poll waits for after
  // graphics is reported on. Leaving safe mode writes the request without the enter bit and does
  // not wait.
  WREG32(mmRLC_GPR_REG2, 3);   // request, enter
  rlc_poll(adev, mmRLC_GPM_STAT, RLC_GPM_STAT_GFX_ON, RLC_GPM_STAT_GFX_ON, __func__);
  rlc_poll(adev, mmRLC_GPR_REG2, 1, 0, __func__);
}

void gfx_v7_0_unset_safe_mode(zeduve_device* adev) { WREG32(mmRLC_GPR_REG2, 1); }

// The VMID is cut to four bits and the rest of the register is kept.
void gfx_v7_0_update_spm_vmid(zeduve_device* adev, unsigned vmid) {
  WREG32(mmRLC_SPM_VMID, (RREG32(mmRLC_SPM_VMID) & ~0xFu) | (vmid & 0xF));
}

// The order is what counts: the RLC is stopped and reset, power gating is set up, the microcode is
// loaded while it stands still, and only then is it started. gfx_v7_0_rlc_init must have run, as
// init_pg uses its buffers.
int gfx_v7_0_rlc_resume(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  if (!gfx.rlc_fw) return -EINVAL;
  zeduve_ucode_print_rlc_hdr(gfx.rlc_fw->data);
  gfx.rlc_fw_version = zeduve_fw_le32(gfx.rlc_fw->data + 16);
  gfx.rlc_feature_version = zeduve_fw_le32(gfx.rlc_fw->data + 32);

  gfx.rlc.funcs->stop(adev);
  // Coarse clock gating is off during the reload; set_clockgating_state can turn it on again
  // later.
  WREG32(mmRLC_CGCG_CGLS_CTRL, RREG32(mmRLC_CGCG_CGLS_CTRL) & ~3u);
  gfx.rlc.funcs->reset(adev);
  gfx_v7_0_init_pg(adev);

  WREG32(mmRLC_LB_CNTR_INIT, 0);
  WREG32(mmRLC_LB_CNTR_MAX, 0x8000);
  // The CU mask and load-balancing values are meant for every shader array, so broadcast is
  // selected under the mutex.
  mutex_lock(&adev->grbm_idx_mutex);
  gfx_v7_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  WREG32(mmRLC_LB_INIT_CU_MASK, 0xFFFFFFFF);
  WREG32(mmRLC_LB_PARAMS, 0x600408);
  WREG32(mmRLC_LB_CNTL, 0x80000004);
  mutex_unlock(&adev->grbm_idx_mutex);
  WREG32(mmRLC_MC_CNTL, 0);
  WREG32(mmRLC_UCODE_CNTL, 0);

  const u8* p;
  u32 n;
  if (!gfx_v7_0_fw_payload(gfx.rlc_fw, &p, &n)) n = 0;
  // The load address is set once and the data port moves it on with each word. Words are
  // little-endian in the file, at byte offset 4 * i. The address register receives the firmware
  // version at the end.
  WREG32(mmRLC_GPM_UCODE_ADDR, 0);
  for (u32 i = 0; i < n; ++i) WREG32(mmRLC_GPM_UCODE_DATA, zeduve_fw_le32(p + 4 * i));
  WREG32(mmRLC_GPM_UCODE_ADDR, gfx.rlc_fw_version);

  WREG32(mmRLC_LB_CNTL, RREG32(mmRLC_LB_CNTL) & ~1u);   // no load balancing per watt
  // Has to come after init_pg, which may have put the jump table address in this register.
  if (adev->asic_type == CHIP_ZUVADIV) WREG32(mmRLC_JUMP_TABLE_RESTORE, 0);
  gfx.rlc.funcs->start(adev);
  return 0;
}

}  // namespace orv
