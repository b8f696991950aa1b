// Data fabric 3.6 (Zeda 20, Vovudaru, Derareriz): channel count and hash
// flags, broadcast and gating (only where DF gating is supported), the
// indirect configuration access and the four fabric performance counters.
#include "drivers/gpu/drm/dov/zeduve/df.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "include/drm/drm_print.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

// Code 14 maps to 8 channels here, while the 1.7 table ends at code 8. Zero entries are returned
// as they stand.
constexpr u8 kChannelsB[] = {1, 2, 0, 4, 0, 8, 0, 16, 32, 0, 0, 0, 2, 4, 8};
constexpr u64 kCountMax = 0xFFFFFFFFFFFFull;
// A configuration key has just its low 24 bits set, so once these bits are ORed into a slot it can
// equal no key, yet it stays nonzero and is not taken for a free slot.
constexpr u64 kDeferred = ~0ull << 31;   // bits 31-63: the counter matches no configuration
using ull = unsigned long long;

// The read-only attribute of the available counters (nothing is created on
// this platform; reading it gives no text).
struct df_attribute {
  const char* name;
  u16 mode;
};
constexpr df_attribute kCntrAvail = {"df_cntr_avail", 0444};

// Fabric addresses through the NBIO PCIe pair, all pairs of one call in one
// interrupt-masked section.
struct smn_pair {
  u32 index, data;
};
smn_pair smn(zeduve_device* adev) {
  return {adev->nbio.funcs->get_pcie_index_offset(adev), adev->nbio.funcs->get_pcie_data_offset(adev)};
}

// The address goes out first, then the low and high result words are fetched, each through its own
// index write. Another user of the index/data pair slipping in between would redirect the data
// access, hence the lock around the whole sequence.
u64 df_v3_6_get_fica(zeduve_device* adev, u32 address) {
  const smn_pair p = smn(adev);
  unsigned long flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(p.index, smn_DF_FICAA3);
  WREG32_NO_KIQ(p.data, address);
  WREG32_NO_KIQ(p.index, smn_DF_FICADL3);
  const u32 lo = RREG32_NO_KIQ(p.data);
  WREG32_NO_KIQ(p.index, smn_DF_FICADH3);
  const u32 hi = RREG32_NO_KIQ(p.data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return static_cast<u64>(hi) << 32 | lo;
}

// Same order as the read: the address word, then the low half, then the high half, under one hold
// of the lock.
void df_v3_6_set_fica(zeduve_device* adev, u32 address, u32 lo, u32 hi) {
  const smn_pair p = smn(adev);
  unsigned long flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(p.index, smn_DF_FICAA3);
  WREG32_NO_KIQ(p.data, address);
  WREG32_NO_KIQ(p.index, smn_DF_FICADL3);
  WREG32_NO_KIQ(p.data, lo);
  WREG32_NO_KIQ(p.index, smn_DF_FICADH3);
  WREG32_NO_KIQ(p.data, hi);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// Two fabric words written (and, when `check`, read back) in one section.
bool smn_write_pair(zeduve_device* adev, u32 lo_addr, u32 lo, u32 hi_addr, u32 hi, bool check) {
  const smn_pair p = smn(adev);
  unsigned long flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(p.index, lo_addr);
  WREG32_NO_KIQ(p.data, lo);
  WREG32_NO_KIQ(p.index, hi_addr);
  WREG32_NO_KIQ(p.data, hi);
  bool ok = true;
  // Without the check the result is true whatever the hardware took, so callers that pass false
  // have nothing to test.
  if (check) {
    WREG32_NO_KIQ(p.index, lo_addr);
    const u32 rlo = RREG32_NO_KIQ(p.data);
    WREG32_NO_KIQ(p.index, hi_addr);
    const u32 rhi = RREG32_NO_KIQ(p.data);
    ok = rlo == lo && rhi == hi;
  }
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return ok;
}

// Both halves are fetched under one hold of the lock, low word first, so no other indexed access
// that takes the lock falls between them.
void smn_read_pair(zeduve_device* adev, u32 lo_addr, u32* lo, u32 hi_addr, u32* hi) {
  const smn_pair p = smn(adev);
  unsigned long flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(p.index, lo_addr);
  *lo = RREG32_NO_KIQ(p.data);
  WREG32_NO_KIQ(p.index, hi_addr);
  *hi = RREG32_NO_KIQ(p.data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// Derareriz shares this function table but is left out here: start and stop then return 0 without
// touching the hardware, and the count reads 0.
bool pmc_chip(zeduve_device* adev) { return adev->asic_type == CHIP_ZEDA20 || adev->asic_type == CHIP_VOVUDARU; }
// The low 24 bits hold event, instance and unit mask. A slot value of 0 means free, so a
// configuration needs a nonzero key to hold a slot.
u64 cfg_key(u64 config) { return config & 0xFFFFFFull; }
// The index range is tested before the array is read, so a negative or too large index from the
// caller is simply no match. A deferred slot does not match either.
bool belongs(zeduve_device* adev, u64 config, int i) {
  return i >= 0 && i < ZEDUVE_DF_MAX_COUNTERS && adev->df.df_perfmon_config_assign_mask[i] == cfg_key(config);
}

struct ctl_settings {
  u32 lo_addr, hi_addr, lo_val, hi_val;
};

// Worked example for config 0x0F0507, counter 2, enabled: event 7, instance 5, mask 0xF. The
// control pair lies 16 bytes past LO0, the low word is 0x400F47 and the high word is 1. On failure
// the settings are left unwritten, so callers must test the result first.
int control_settings(zeduve_device* adev, u64 config, int i, bool enable, ctl_settings* s) {
  if (!belongs(adev, config, i)) {
    DRM_ERROR("[DF PMC] addressing not retrieved! Lo: %x, Hi: %x", 0u, 0u);
    return -ENXIO;
  }
  const u32 event = config & 0x3F, instance = (config >> 8) & 0xFF, umask = (config >> 16) & 0xF;
  s->lo_addr = smn_DF_PERF_CTL_LO0 + 8 * static_cast<u32>(i);
  s->hi_addr = s->lo_addr + 4;
  // The instance number is split in three: bits 0-1 go to bits 6-7 here, bits 2-5 to bits 0-3 of
  // the high word and bits 6-7 to its bits 29-30. Bit 22 is the one difference between starting
  // and stopping.
  s->lo_val = event | (instance & 3) << 6 | umask << 8 | (enable ? 1u << 22 : 0u);
  s->hi_val = ((instance >> 2) & 0xF) | ((instance >> 6) & 3) << 29;
  DRM_DEBUG("config=%llx addr=%08x:%08x val=%08x:%08x", ull{config}, s->lo_addr, s->hi_addr, s->lo_val, s->hi_val);
  return 0;
}

void df_v3_6_sw_init(zeduve_device* adev) {
  if (device_create_file(adev->dev, reinterpret_cast<const device_attribute*>(&kCntrAvail)))
    DRM_ERROR("failed to create file for available df counters\n");
  for (u64& w : adev->df.df_perfmon_config_assign_mask) w = 0;
  adev->df.hash_status = {};
  // Asks through the installed function table, which may not be set; code 0 then matches neither
  // case below and the hash flags stay cleared.
  const u32 code = adev->df_funcs && adev->df_funcs->get_fb_channel_number
                       ? adev->df_funcs->get_fb_channel_number(adev) : 0;
  if ((adev->asic_type == CHIP_VOVUDARU && code == 14) || (adev->asic_type == CHIP_DERARERIZ && code == 30)) {
    const u32 v = df_rreg(adev, df_mmGLOBAL_CTRL);
    adev->df.hash_status.hash_64k = v & (1u << 20);
    adev->df.hash_status.hash_2m = v & (1u << 21);
    adev->df.hash_status.hash_1g = v & (1u << 22);
  }
}

void df_v3_6_sw_fini(zeduve_device*) {}   // removing the attribute does nothing here

// Derareriz has its own register and a five-bit field, the others four bits. A Derareriz value of
// 0x78 gives code 30, the one that makes software init read the hash flags.
u32 df_v3_6_get_fb_channel_number(zeduve_device* adev) {
  if (adev->asic_type == CHIP_DERARERIZ) return (df_rreg(adev, df_mmDRAM_BASE_ADDR0_deraz) >> 2) & 0x1Fu;
  return (df_rreg(adev, df_mmDRAM_BASE_ADDR0) >> 2) & 0xFu;
}

u32 df_v3_6_get_hbm_channel_number(zeduve_device* adev) {
  return df_channels_of(kChannelsB, sizeof kChannelsB, df_v3_6_get_fb_channel_number(adev));
}

// Where gating is unsupported the gater is not touched at all, whereas calling df_program_mgcg
// directly would clear its mode bits.
void df_v3_6_update_mgcg(zeduve_device* adev, bool enable) {
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_DF_MGCG) df_program_mgcg(adev, enable);
}

// Works in two calls. With is_add it reserves a slot and returns its index without programming
// anything; without it, the caller passes that index back and the counter is armed. Adding the
// same configuration twice takes two slots, since existing entries are not searched.
int df_v3_6_pmc_start(zeduve_device* adev, u64 config, int counter_idx, int is_add) {
  if (!pmc_chip(adev)) return 0;
  if (is_add) {
    for (int i = 0; i < ZEDUVE_DF_MAX_COUNTERS; ++i)
      if (!adev->df.df_perfmon_config_assign_mask[i]) {
        adev->df.df_perfmon_config_assign_mask[i] = cfg_key(config);
        return i;
      }
    return -ENOSPC;
  }
  ctl_settings s;
  const int r = control_settings(adev, config, counter_idx, true, &s);
  if (r) return r;
  // An attempt succeeds when both control words read back as written. Ten failures cost about 1 ms
  // of waiting.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (smn_write_pair(adev, s.lo_addr, s.lo_val, s.hi_addr, s.hi_val, true)) return 0;
    udelay(100);
  }
  // Arming kept failing: the counter is deferred (it matches nothing now).
  if (!belongs(adev, config, counter_idx)) return -EINVAL;
  // The slot stays taken but no longer belongs to the configuration, so get_count reports 0 for
  // it. The start itself still returns success.
  adev->df.df_perfmon_config_assign_mask[counter_idx] |= kDeferred;
  return 0;
}

// Writes the same control words without the enable bit. The slot and the count are kept unless
// is_remove is set, so a stopped counter can be started again with the same index.
int df_v3_6_pmc_stop(zeduve_device* adev, u64 config, int counter_idx, int is_remove) {
  if (!pmc_chip(adev)) return 0;
  ctl_settings s;
  const int r = control_settings(adev, config, counter_idx, false, &s);
  if (r) return r;
  (void)smn_write_pair(adev, s.lo_addr, s.lo_val, s.hi_addr, s.hi_val, false);
  if (is_remove && belongs(adev, config, counter_idx)) {
    // The count is zeroed before the slot is given up, so the next configuration placed there does
    // not inherit it.
    const u32 lo = smn_DF_PERF_CTR_LO0 + 8 * static_cast<u32>(counter_idx);
    (void)smn_write_pair(adev, lo, 0, lo + 4, 0, false);
    adev->df.df_perfmon_config_assign_mask[counter_idx] = 0;
  }
  return 0;
}

void df_v3_6_pmc_get_count(zeduve_device* adev, u64 config, int counter_idx, u64* count) {
  *count = 0;
  if (!pmc_chip(adev) || !belongs(adev, config, counter_idx)) return;
  const u32 lo_addr = smn_DF_PERF_CTR_LO0 + 8 * static_cast<u32>(counter_idx);
  u32 lo, hi;
  smn_read_pair(adev, lo_addr, &lo, lo_addr + 4, &hi);
  *count = static_cast<u64>(hi) << 32 | lo;
  // A reading with all 48 low bits set, or larger, is reported as 0 rather than as a count. The
  // debug line below still shows the raw words.
  if (*count >= kCountMax) *count = 0;
  DRM_DEBUG("config=%llx addr=%08x:%08x val=%08x:%08x", ull{config}, lo_addr, lo_addr + 4, lo, hi);
}

}  // namespace

// The parity-write entry is null for this version, so it has to be tested before a call.
constexpr zeduve_df_funcs df_v3_6_funcs = {
    .sw_init = df_v3_6_sw_init,
    .sw_fini = df_v3_6_sw_fini,
    .enable_broadcast_mode = df_enable_broadcast_mode,
    .get_fb_channel_number = df_v3_6_get_fb_channel_number,
    .get_hbm_channel_number = df_v3_6_get_hbm_channel_number,
    .update_medium_grain_clock_gating = df_v3_6_update_mgcg,
    .get_clockgating_state = df_get_clockgating_state,
    .enable_ecc_force_par_wr_rmw = nullptr,
    .pmc_start = df_v3_6_pmc_start,
    .pmc_stop = df_v3_6_pmc_stop,
    .pmc_get_count = df_v3_6_pmc_get_count,
    .get_fica = df_v3_6_get_fica,
    .set_fica = df_v3_6_set_fica,
};

}  // namespace orv
