// The SMU 12 generation operations, and what the APU tables share: their
// DPM context, the GFX part of the fine-grain overdrive edit, workload-bit
// power profiles and the power-share arithmetic.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Turns SMU 12 power requests into firmware messages and keeps the clock-limit edit, workload
// profile and power-share arithmetic used by the APU tables. Requests return 0 or a negative
// error, and several of them return 0 without sending anything when the chip or its flags make the
// request pointless. Clock limits edited by a user are staged in the DPM context and reach the
// firmware only at the commit step, so that context has to be allocated before an edit and lasts
// until the tables are torn down. Boot values come from the video BIOS: fixed byte offsets first,
// then one BIOS command call per remaining clock.
u32 le32_at(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
u16 le16_at(const u8* p) { return u16(p[0] | p[1] << 8); }

constexpr u32 kGfxOffPolls = 500;
constexpr u32 kGfxOn = 2;

}  // namespace

// The memory is zeroed, so the clock limits start at 0 and workload_failure_reported starts false.
// smu_v12_0_fini_smc_tables frees the context and resets its size.
int smu_apu_alloc_dpm_context(smu_context* smu) {
  smu->smu_dpm.dpm_context = kzalloc(sizeof(smu_apu_dpm_context), GFP_KERNEL);
  if (!smu->smu_dpm.dpm_context) return -ENOMEM;
  smu->smu_dpm.dpm_context_size = sizeof(smu_apu_dpm_context);
  return 0;
}

// Gives each side's overshoot beyond its limit as a percentage from 0 to 100 and reports just the
// larger one; the other output is 0. With apu_power 18, stapm_nominal 15, stapm_current 45 and
// dgpu_power 40, the APU is 3 * 100 / 15 = 20 over and the discrete GPU, limited to 45 - 15 = 30,
// is 10 * 100 / 30 = 33 over, so the outputs are 0 and 33.
void smu_apu_power_shares(u32 apu_power, u32 stapm_nominal, u32 stapm_current, u32 dgpu_power, u32* apu_share,
                          u32* dgpu_share) {
  u32 apu = 0, dgpu = 0;
  // The test for a nonzero nominal limit guards the division below.
  if (stapm_nominal && apu_power > stapm_nominal) {
    apu = (apu_power - stapm_nominal) * 100 / stapm_nominal;
    if (apu > 100) apu = 100;
  }
  // The strict comparison makes dgpu_limit at least 1, so it can be a divisor; without headroom
  // above the nominal limit the discrete share stays 0.
  if (stapm_current > stapm_nominal) {
    const u32 dgpu_limit = stapm_current - stapm_nominal;
    if (dgpu_power > dgpu_limit) {
      dgpu = (dgpu_power - dgpu_limit) * 100 / dgpu_limit;
      if (dgpu > 100) dgpu = 100;
    }
  }
  // A tie goes to the discrete GPU: 40 and 40 give 0 and 40.
  if (dgpu >= apu) apu = 0;
  else dgpu = 0;
  *apu_share = apu;
  *dgpu_share = dgpu;
}

// --- Generation operations ---------------------------------------------------------------

int smu_v12_0_check_fw_status(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  return (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) ? 0 : -EIO;
}

int smu_v12_0_check_fw_version(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  u32 if_version = 0xFF, smu_version = 0xFF;
  const int r = smu_cmn_get_smc_version(smu, &if_version, &smu_version);
  if (r) return r;
  if (smu->is_apu) adev->pm.fw_version = smu_version;
  smu->smc_fw_if_version = if_version;
  smu->smc_fw_version = smu_version;
  // An interface mismatch is only logged. Both versions are already stored by then and set-up
  // carries on with 0.
  if (if_version != smu->smc_driver_if_version) {
    SMU_INFO("smu driver if version = 0x%08x, smu fw if version = 0x%08x, smu fw version = 0x%08x (%d.%d.%d)",
             smu->smc_driver_if_version, if_version, smu_version, int(smu_version >> 16), int((smu_version >> 8) & 0xFF),
             int(smu_version & 0xFF));
    printk(KERN_WARNING "zeduve: SMU driver if version not matched\n");
  }
  return 0;
}

int smu_v12_0_powergate_sdma(smu_context* smu, bool gate) {
  if (!smu->is_apu) return 0;
  return smu_cmn_send_smc_msg(smu, gate ? SMU_MSG_PowerDownSdma : SMU_MSG_PowerUpSdma, nullptr);
}

int smu_v12_0_set_gfx_cgpg(smu_context* smu, bool enable) {
  zeduve_device* adev = smu->adev;
  // Skipped requests count as success, so a caller can't tell from 0 that the message was sent.
  if (!(adev->pg_flags & 0x1) || adev->in_s0ix) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetGfxCGPG, enable ? 1 : 0, nullptr);
}

u32 smu_v12_0_get_gfxoff_status(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  const u32 v = RREG32(soc15_reg(adev, SMUIO_HWIP, 0, 0, SMUIO_GFX_MISC_CNTL));
  return (v & SMUIO_GFX_MISC_CNTL_PWR_STATUS_MASK) >> SMUIO_GFX_MISC_CNTL_PWR_STATUS_SHIFT;
}

// Disabling waits for the GFX block to report itself on; a block that never
// does is logged, and the disable still counts as done.
int smu_v12_0_gfx_off_control(smu_context* smu, bool enable) {
  if (enable) return smu_cmn_send_smc_msg(smu, SMU_MSG_AllowGfxOff, nullptr);
  const int r = smu_cmn_send_smc_msg(smu, SMU_MSG_DisallowGfxOff, nullptr);
  u32 polls = 0;
  // The wait runs even if the disallow message failed, and the message's result is what the caller
  // gets. With a 1 ms sleep after each miss, 500 misses take at least half a second, so this must
  // run where sleeping is allowed. polls reaches 500 only if every read missed.
  while (polls < kGfxOffPolls) {
    if (smu_v12_0_get_gfxoff_status(smu) == kGfxOn) break;
    msleep(1);
    polls++;
  }
  if (polls == kGfxOffPolls) DRM_ERROR("disable gfxoff timeout and failed!\n");
  return r;
}

int smu_v12_0_fini_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // Clearing each pointer after its kfree lets the teardown run twice, since kfree accepts null.
  void** ptrs[] = {&t->clocks_table, &t->metrics_table, &t->watermarks_table, &t->gpu_metrics_table};
  for (void** p : ptrs) {
    kfree(*p);
    *p = nullptr;
  }
  t->gpu_metrics_table_size = 0;
  t->metrics_time = 0;
  kfree(smu->smu_dpm.dpm_context);
  smu->smu_dpm.dpm_context = nullptr;
  smu->smu_dpm.dpm_context_size = 0;
  return 0;
}

int smu_v12_0_set_default_dpm_tables(smu_context* smu) {
  return smu_cmn_update_table(smu, SMU_TABLE_DPMCLOCKS, 0, smu->smu_table.clocks_table, false);
}

int smu_v12_0_mode2_reset(smu_context* smu) {
  // This returns as soon as the message is answered; unlike smu_v13_0_mode2_reset there is no
  // settling delay here.
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GfxDeviceDriverReset, 2, nullptr);
}

int smu_v12_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  // A clock without DPM has no range to set, so the request is dropped as a success, even for a
  // clock type that the switch below would refuse.
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) return 0;
  u32 lo, hi;
  switch (clk_type) {
    case SMU_GFXCLK:
    case SMU_SCLK: lo = SMU_MSG_SetHardMinGfxClk, hi = SMU_MSG_SetSoftMaxGfxClk; break;
    case SMU_FCLK:
    case SMU_UCLK:
    case SMU_MCLK: lo = SMU_MSG_SetHardMinFclkByFreq, hi = SMU_MSG_SetSoftMaxFclkByFreq; break;
    case SMU_SOCCLK: lo = SMU_MSG_SetHardMinSocclkByFreq, hi = SMU_MSG_SetSoftMaxSocclkByFreq; break;
    case SMU_VCLK: lo = SMU_MSG_SetHardMinVcn, hi = SMU_MSG_SetSoftMaxVcn; break;
    default: return -EINVAL;
  }
  // Despite the method's name, the lower bound goes out as a hard minimum; only the upper one is
  // soft. If the minimum is refused the maximum is not sent, and if the maximum is refused the new
  // minimum stays in force.
  int r = smu_cmn_send_smc_msg_with_param(smu, lo, min, nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, hi, max, nullptr);
  return r;
}

int smu_v12_0_set_driver_table_location(smu_context* smu) {
  // Address 0 means there is no driver table to announce. Otherwise the high half goes first:
  // 0x123456000 is sent as 0x1 and then 0x23456000.
  const u64 a = smu->smu_table.driver_table.mc_address;
  if (!a) return 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrHigh, u32(a >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrLow, u32(a), nullptr);
}

int smu_v12_0_get_vbios_bootup_values(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_bios_boot_up_values* b = &smu->smu_table.boot_values;
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* d = nullptr;
  int r = zeduve_atomrom_get_data_table(adev, 4, &size, &frev, &crev, &d);
  if (r) return r;
  if (frev != 3) {
    SMU_ERR("unknown atom_firmware_info version! for smu12");
    return -EINVAL;
  }
  // The fields read here lie in the table's first 64 bytes.
  if (size < 64) return -EINVAL;
  b->revision = le32_at(d + 4);
  b->gfxclk = le32_at(d + 8);
  b->uclk = le32_at(d + 12);
  b->firmware_caps = le32_at(d + 16);
  b->vddc = le16_at(d + 28);
  b->vddci = le16_at(d + 30);
  b->mvddc = le16_at(d + 32);
  b->vdd_gfx = le16_at(d + 34);
  b->cooling_id = d[37];
  // This is the furthest read, bytes 60 to 63, and sets the 64-byte minimum checked above. Content
  // revisions up to 2 get id 0 instead.
  b->pp_table_id = crev > 2 ? le32_at(d + 60) : 0;
  b->format_revision = frev;
  b->content_revision = crev;
  b->socclk = b->dcefclk = 0;
  atom_context* ctx = adev->mode_info.atom_context;
  // ps[0] carries the request in and the result out: pll_id in the low byte, clk_id in the next,
  // so clock(3, 1) asks with 0x0301. A result of 6000000 is stored as 600. Without an ATOM
  // context, or when the command fails, *out keeps its old value, which is why socclk and dcefclk
  // are zeroed first.
  auto clock = [&](u8 clk_id, u8 pll_id, u32* out) {
    u32 ps[1] = {u32(pll_id) | u32(clk_id) << 8};
    if (ctx && !zeduve_atom_execute_table_sized(ctx, 41, ps, 1)) *out = ps[0] / 10000;
  };
  clock(1, 0, &b->socclk);
  clock(3, 1, &b->dcefclk);
  clock(5, 0, &b->vclk);
  clock(7, 0, &b->dclk);
  if (frev == 3 && crev > 1) clock(0, 3, &b->fclk);
  clock(6, 0, &b->lclk);
  return 0;
}

// --- Shared APU operations ----------------------------------------------------------------

int smu_apu_page_offset(const char* buf) { return buf ? int(reinterpret_cast<uintptr_t>(buf) & 0xFFF) : 0; }

// Works in stages: type 0 stages one limit, type 4 stages the defaults again, and type 5 sends
// both staged limits. Nothing reaches the firmware before type 5, and the level must be manual for
// each of the three.
int smu_apu_od_edit_gfx(smu_context* smu, u32 type, long* input, u32 size) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c) return -EINVAL;
  if (smu->smu_dpm.dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
    printk(KERN_WARNING
           "zeduve: pp_od_clk_voltage is not accessible if power_dpm_force_performance_level is not in manual mode!\n");
    return -EINVAL;
  }
  auto bad_count = [] {
    printk(KERN_ERR "zeduve: Input parameter number not correct\n");
    return -EINVAL;
  };
  switch (type) {
    case 0:   // edit the GFX clock pair
      if (size != 2 || !input) return bad_count();
      // input[0] picks the limit, 0 for the minimum and 1 for the maximum, and input[1] is the
      // clock in MHz.
      if (input[0] == 0) {
        if (input[1] < long(c->gfx_default_hard_min_freq)) {
          printk(KERN_WARNING "zeduve: Fine grain setting minimum sclk (%ld) MHz is less than the minimum allowed (%d) MHz\n",
                 input[1], int(c->gfx_default_hard_min_freq));
          return -EINVAL;
        }
        c->gfx_actual_hard_min_freq = u32(input[1]);
      } else if (input[0] == 1) {
        if (input[1] > long(c->gfx_default_soft_max_freq)) {
          printk(KERN_WARNING
                 "zeduve: Fine grain setting maximum sclk (%ld) MHz is greater than the maximum allowed (%d) MHz\n",
                 input[1], int(c->gfx_default_soft_max_freq));
          return -EINVAL;
        }
        c->gfx_actual_soft_max_freq = u32(input[1]);
      } else {
        return -EINVAL;
      }
      return 0;
    case 4:   // restore the defaults
      if (size != 0) return bad_count();
      c->gfx_actual_hard_min_freq = c->gfx_default_hard_min_freq;
      c->gfx_actual_soft_max_freq = c->gfx_default_soft_max_freq;
      return 0;
    case 5: {   // commit
      if (size != 0) return bad_count();
      // The two limits are compared only here, so they can be edited in either order. With
      // defaults of 400 and 1600, a minimum of 1700 is staged without complaint but refused at
      // commit while the maximum is still 1600.
      if (c->gfx_actual_soft_max_freq < c->gfx_actual_hard_min_freq) {
        printk(KERN_ERR "zeduve: The setting minimum sclk (%d) MHz is greater than the setting maximum sclk (%d) MHz\n",
               int(c->gfx_actual_hard_min_freq), int(c->gfx_actual_soft_max_freq));
        return -EINVAL;
      }
      int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinGfxClk, c->gfx_actual_hard_min_freq, nullptr);
      if (r) {
        SMU_ERR("Set hard min sclk failed!");
        return r;
      }
      r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxGfxClk, c->gfx_actual_soft_max_freq, nullptr);
      if (r) SMU_ERR("Set soft max sclk failed!");
      return r;
    }
    default: return -ENOSYS;
  }
}

int smu_apu_set_power_profile_mode(smu_context* smu, long* input, u32 size) {
  if (!input) return -EINVAL;
  // The mode sits behind the size parameters, so input must hold size + 1 values.
  const long mode = input[size];
  if (mode < 0 || mode > 6) {
    printk(KERN_ERR "zeduve: Invalid power profile mode %d\n", int(mode));
    return -EINVAL;
  }
  // These two modes return success without a message, and power_profile_mode keeps its earlier
  // value.
  if (mode == 0 || mode == 2) return 0;
  const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, u32(mode));
  if (bit < 0) return -EINVAL;
  // The firmware takes a mask, not an index: bit 3 is sent as 0x8.
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_ActiveProcessNotify, 1u << bit, nullptr);
  if (r) {
    smu_apu_dpm_context* c = smu_apu_ctx(smu);
    // A failure is logged once per DPM context; later ones are only returned.
    if (c && !c->workload_failure_reported) {
      c->workload_failure_reported = true;
      printk(KERN_ERR "zeduve: Fail to set workload type %d\n", bit);
    }
    return r;
  }
  smu->power_profile_mode = u32(mode);
  return 0;
}

int smu_apu_get_power_profile_mode(smu_context* smu, char* buf) {
  if (!buf) return -EINVAL;
  for (u32 p = 0; p <= 6; p++) (void)smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, p);
  return 0;
}

}  // namespace orv
