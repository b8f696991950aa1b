// The Vivur SMU manager: record, SMC start, firmware header, run-time table
// updates, fan table, MC register table, arbiter timings, limits and the
// operations table.
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vivur_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// One rate-limit state per use.
constexpr char kWarnFormat[] = "\0014zeduve: %s\n";
#define VIVUR_WARN(msg) printk_ratelimited(kWarnFormat, msg)

namespace {

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
// Read, clear, then set: the value written is (old & ~clear) | set, so a bit named in both masks
// ends up set. Old 0x5 with clear 0x1 and set 0x2 writes 0x6. Read and write are separate
// accesses, so a change another writer makes between them is overwritten.
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

// Bounded waits on an SMC-space bit through window 11; their outcome is
// left for the following steps to show.
void wait_set(pp_hwmgr* h, u32 addr, u32 bit) { phm_wait_on_indirect_register(h, smu7_mmSMC_IND_INDEX_11, addr, bit, bit); }
void wait_nonzero(pp_hwmgr* h, u32 addr, u32 mask) {
  phm_wait_for_indirect_register_unequal(h, smu7_mmSMC_IND_INDEX_11, addr, 0, mask);
}

// Starts a firmware that checks itself. The core sits in reset while the image goes in, then runs
// with auto start set, and the status register says how the check ended. Only a failed image load
// or a missing PASS bit becomes an error.
int start_in_protection_mode(pp_hwmgr* h) {
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  const int r = smu7_load_smc_firmware_image(h);
  if (r) return r;
  // Cleared while the core is still in reset, so that DONE and PASS seen below belong to this
  // start and not to an earlier one.
  smc_wreg(h, vivur_ixSMU_STATUS, 0);
  // The clock goes on before reset is released, so the core leaves reset with its clock running.
  smc_update(h, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
  smc_update(h, vivur_ixSMU_INPUT_DATA, 0, SMU_INPUT_DATA__AUTO_START);
  // The firmware sets its flag again once it is up; without this clear, the last wait could be
  // satisfied by a value left from before.
  smc_wreg(h, smu7_ixFIRMWARE_FLAGS_VIVUR, 0);
  wait_set(h, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS__INTERRUPTS_ENABLED);
  smu7_send_smc_start_message(h);
  wait_nonzero(h, vivur_ixSMU_STATUS, SMU_STATUS__DONE);
  // Read whether or not the DONE wait ran out. The status was zeroed above, so a start that never
  // set PASS ends here with -EINVAL too.
  if (!(smc_rreg(h, vivur_ixSMU_STATUS) & SMU_STATUS__PASS)) {
    printk("\0013zeduve: SMU Firmware start failed\n");
    return -EINVAL;
  }
  wait_set(h, smu7_ixFIRMWARE_FLAGS_VIVUR, SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED);
  return 0;
}

// The path without the self check: no status word is consulted, and an image load failure is the
// one error returned. The final wait reports nothing, so 0 means the start steps were carried out,
// not that the firmware answered.
int start_in_non_protection_mode(pp_hwmgr* h) {
  wait_nonzero(h, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS__BOOT_SEQ_DONE);
  smc_wreg(h, smu7_ixFIRMWARE_FLAGS_VIVUR, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  const int r = smu7_load_smc_firmware_image(h);
  if (r) return r;
  // The start jump is written after the image and with the core still in reset, so it is in place
  // when the core begins to fetch.
  smu7_program_smc_start_jump(h);
  smc_update(h, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
  wait_set(h, smu7_ixFIRMWARE_FLAGS_VIVUR, SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED);
  return 0;
}

int copy_to_smc(pp_hwmgr* h, u32 addr, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(h, addr, static_cast<const u8*>(src), bytes, SMU7_SMC_RAM_END);
}

// The MCLK levels the SMC's four memory levels can hold.
u32 mclk_levels(const smu7_hwmgr* d) {
  return d->dpm_table.mclk.count < VIVUR_MAX_MEMORY_LEVELS ? d->dpm_table.mclk.count : VIVUR_MAX_MEMORY_LEVELS;
}
u32 sclk_levels(const smu7_hwmgr* d) {
  return d->dpm_table.sclk.count < VIVUR_MAX_GRAPHICS_LEVELS ? d->dpm_table.sclk.count : VIVUR_MAX_GRAPHICS_LEVELS;
}

}  // namespace

// --- Record and start ------------------------------------------------------------

int vivur_smu_init(pp_hwmgr* hwmgr) {
  // The common part comes first: the common layer reads it through the
  // same pointer.
  static_assert(offsetof(vivur_smumgr, smu7_data) == 0);
  // The size given is that of the whole record, not of its common part, because vivur_priv() casts
  // smu_backend to the full type and the table build writes far beyond smu7_data.
  return smu7_init_manager_record(hwmgr, sizeof(vivur_smumgr));
}

// Brings the SMC up if it is not running yet, learns where the soft registers are, then asks for
// the remaining firmware. The SMC start comes first because the header read and the load request
// both depend on a live SMC.
int vivur_start_smu(pp_hwmgr* hwmgr) {
  // Both conditions guard the start: a running SMC is left alone, and a virtual function does not
  // start one. In either case the steps below still run.
  if (!smu7_is_smc_ram_running(hwmgr) && hwmgr->not_vf) {
    const int r = (smc_rreg(hwmgr, vivur_ixSMU_FIRMWARE) & SMU_FIRMWARE__PROTECTION_MODE)
                      ? start_in_protection_mode(hwmgr)
                      : start_in_non_protection_mode(hwmgr);
    if (r) return r;
  }
  // A failed read leaves the address as it was; the load below then waits
  // on the status word of the block it knows.
  u32 v = 0;
  if (!smu7_read_smc_table_address(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_SOFT_REGISTERS, &v))
    vivur_priv(hwmgr)->smu7_data.soft_regs_start = v;
  return smu7_request_smu_load_fw(hwmgr);
}

// Collects the SMC RAM addresses that the uploads in both source files add their offsets to, so it
// has to run before any of them. A failed read does not stop the others; it leaves its field
// unchanged, and the counted ones turn the result into 1.
int vivur_process_firmware_header(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  int result = 0;
  // Reads one header word; a failed read stores nothing and, when counted,
  // makes the result 1.
  auto read = [&](u32 offset, bool counted, u32* out) {
    // The word is read into a local so that a failure cannot disturb the destination. Addresses
    // then pass through smu7_bound_smc_address(), while the version is a plain number and is
    // stored as read.
    u32 v = 0;
    if (smu7_read_smc_sram_dword(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + offset, &v, SMU7_SMC_RAM_END)) {
      if (counted) result = 1;
      return false;
    }
    *out = offset == SMU7_HEADER_VERSION ? v : smu7_bound_smc_address(v);
    return true;
  };
  read(SMU7_HEADER_DPM_TABLE, true, &priv->smu7_data.dpm_table_start);
  // Goes through a local because two records keep this address; after a failed read neither is
  // touched, so they do not drift apart. The back end's copy is skipped when there is no back end.
  u32 soft = 0;
  if (read(SMU7_HEADER_SOFT_REGISTERS, true, &soft)) {
    priv->smu7_data.soft_regs_start = soft;
    if (d) d->soft_regs_start = soft;
  }
  // Not counted: a header without this address still gives 0, and mc_reg_table_start keeps its
  // former value.
  read(SMU7_HEADER_MC_REG_TABLE, false, &priv->smu7_data.mc_reg_table_start);
  read(SMU7_HEADER_FAN_TABLE, true, &priv->smu7_data.fan_table_start);
  read(SMU7_HEADER_MC_ARB_TABLE, true, &priv->smu7_data.arb_table_start);
  read(SMU7_HEADER_VERSION, true, &hwmgr->smc_firmware_version);
  return result;
}

// --- Run-time table updates --------------------------------------------------------

int vivur_update_smc_table(pp_hwmgr* hwmgr, u32 type) {
  // Sets the boot level of UVD or VCE to the top MM level, both in the driver's copy and in SMC
  // RAM. Five MM records give level 4, and the matching enable mask is 1 << 4, or 0x10, so that a
  // single level is allowed.
  vivur_smumgr* priv = vivur_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  const phm_ppt_v1_mm_clock_table* mm = t ? t->mm_dep_table : nullptr;
  // The top level of the MM table, within the SMC's eight levels; an empty
  // table gives level 0.
  u32 count = mm ? mm->count : 0;
  if (count > VIVUR_MAX_UVD_LEVELS) count = VIVUR_MAX_UVD_LEVELS;
  const u32 level = count ? count - 1 : 0;
  const u32 boot_word = priv->smu7_data.dpm_table_start + offsetof(vivur_smc_dpm_table, uvd_boot_level);
  if (type == 0) {
    priv->smc_state_table.uvd_boot_level = u8(level);
    const u32 addr = boot_word & ~3u;
    // SMC RAM is written here by whole words, so the one-byte field is merged in: the address is
    // rounded down to the word and the three neighbours are kept. Level 4 over 0x02010000 gives
    // 0x04010000.
    smc_wreg(hwmgr, addr, (smc_rreg(hwmgr, addr) & 0x00FFFFFFu) | level << 24);
    // The mask that pins UVD to this level is sent when UVD DPM is off, or when a stable power
    // state is wanted; otherwise the other levels stay available.
    if (!phm_cap_enabled(hwmgr, phm_cap_uvd_dpm) || phm_cap_enabled(hwmgr, phm_cap_stable_pstate))
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_uvd_dpm_enabled_mask, 1u << level, nullptr);
  } else if (type == 1) {
    priv->smc_state_table.vce_boot_level = u8(level);
    const u32 addr = (priv->smu7_data.dpm_table_start + offsetof(vivur_smc_dpm_table, vce_boot_level)) & ~3u;
    // The VCE byte is the next one down in its word, hence the shift by 16 and the mask
    // 0xFF00FFFF. Unlike UVD, the mask message depends on the stable power state alone.
    smc_wreg(hwmgr, addr, (smc_rreg(hwmgr, addr) & 0xFF00FFFFu) | level << 16);
    if (phm_cap_enabled(hwmgr, phm_cap_stable_pstate))
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_vce_dpm_enabled_mask, 1u << level, nullptr);
  }
  return 0;
}

// Pushes what changed since the table build: the low-SCLK threshold, then the MC register sets if
// MCLK was overdriven, then the arbiter timings if either clock was. The result of the threshold
// upload is dropped; a failure in the other two ends the update.
int vivur_update_sclk_threshold(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && d->low_sclk_interrupt_threshold) {
    priv->smc_state_table.low_sclk_interrupt_threshold = smu7_to_smc32(d->low_sclk_interrupt_threshold);
    (void)copy_to_smc(hwmgr,
                      priv->smu7_data.dpm_table_start + offsetof(vivur_smc_dpm_table, low_sclk_interrupt_threshold),
                      &priv->smc_state_table.low_sclk_interrupt_threshold, sizeof(u32));
  }
  int r = 0;
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_MCLK) {
    // Clears the address list of the host image as well, but only the data sets are uploaded
    // below, so the SMC keeps the addresses it received from the table build.
    memset(&priv->mc_regs, 0, sizeof(priv->mc_regs));
    r = vivur_fill_mc_register_sets(hwmgr, &priv->mc_regs);
    if (!r)
      r = copy_to_smc(hwmgr, priv->smu7_data.mc_reg_table_start + offsetof(vivur_smc_mc_registers, data),
                      priv->mc_regs.data, mclk_levels(d) * u32(sizeof(priv->mc_regs.data[0])));
    if (r) {
      VIVUR_WARN("Failed to upload MC reg table !");
      return r;
    }
  }
  // The timings are indexed by SCLK and MCLK level together, so a change to either clock makes the
  // whole grid stale.
  if (d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK)) {
    r = vivur_program_memory_timing_table(hwmgr);
    if (r) {
      VIVUR_WARN("Failed to program memory timing parameters !");
      return r;
    }
  }
  return 0;
}

int vivur_program_memory_timing_table(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // Zeroed first, because the upload sends the complete structure and the slots beyond the current
  // level counts must not carry stack contents.
  vivur_smc_arb_timing_table arb{};
  // The common reader walks the SCLK by MCLK grid and hands each pair to the callback. The lambda
  // captures nothing and gets the table through ctx. Only the two timing words need swapping; the
  // burst time is cut to its low five bits and stored as a byte.
  const int r = smu7_read_arb_timings(
      hwmgr, sclk_levels(d), mclk_levels(d), kWarnFormat,
      [](void* ctx, u32 i, u32 j, const smu7_arb_words& w) {
        vivur_smc_arb_entry& e = static_cast<vivur_smc_arb_timing_table*>(ctx)->entries[i][j];
        e.dram_timing = smu7_to_smc32(w.dram_timing);
        e.dram_timing2 = smu7_to_smc32(w.dram_timing2);
        e.burst_time = u8(w.burst_time & 0x1F);
      },
      &arb);
  // On a failed read nothing has been uploaded yet, so the SMC still holds the previous grid.
  if (r) return r;
  return copy_to_smc(hwmgr, priv->smu7_data.arb_table_start, &arb, sizeof(arb));
}

// Fills one data set for each MCLK level in use, choosing it by that level's clock from the
// driver's table. Sets past the last level are left as the caller had them, which is why both
// callers zero the image first.
int vivur_fill_mc_register_sets(pp_hwmgr* hwmgr, vivur_smc_mc_registers* image) {
  const vivur_mc_reg_table& t = vivur_priv(hwmgr)->mc_reg_table;
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  for (u32 j = 0; j < mclk_levels(d); j++) smu7_ci_mc_reg_data_set(t, d->dpm_table.mclk.levels[j].value, image->data[j]);
  return 0;
}

// Applies a new activity and hysteresis profile to levels already built, for SCLK and MCLK
// independently. The levels are changed in the driver's copy and at the same offsets in SMC RAM,
// so the build must have run before.
int vivur_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting) {
  if (!profile_setting) return -EINVAL;
  const auto* s = static_cast<const smu7_profile_setting*>(profile_setting);
  vivur_smumgr* priv = vivur_priv(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  vivur_smc_dpm_table& t = priv->smc_state_table;
  const u32 base = priv->smu7_data.dpm_table_start;
  if (s->bupdate_sclk) {
    // Freeze and unfreeze bracket the rewrite so that the firmware does not act on levels half old
    // and half new. With DPM disabled for this clock there is nothing to hold still, and both
    // messages are skipped.
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_sclk_levels, nullptr);
    // The count is the one stored by the last build, limited to the array so that the update
    // cannot run past its end.
    const u32 n = t.graphics_dpm_level_count < VIVUR_MAX_GRAPHICS_LEVELS ? t.graphics_dpm_level_count
                                                                         : VIVUR_MAX_GRAPHICS_LEVELS;
    smu7_update_level_settings(hwmgr, t.graphics_levels, n, base + offsetof(vivur_smc_dpm_table, graphics_levels),
                               s->sclk_activity, s->sclk_up_hyst, s->sclk_down_hyst);
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_sclk_levels, nullptr);
  }
  if (s->bupdate_mclk) {
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_mclk_levels, nullptr);
    const u32 n =
        t.memory_dpm_level_count < VIVUR_MAX_MEMORY_LEVELS ? t.memory_dpm_level_count : VIVUR_MAX_MEMORY_LEVELS;
    smu7_update_level_settings(hwmgr, t.memory_levels, n, base + offsetof(vivur_smc_dpm_table, memory_levels),
                               s->mclk_activity, s->mclk_up_hyst, s->mclk_down_hyst);
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_mclk_levels, nullptr);
  }
  return 0;
}

// --- Fan table -----------------------------------------------------------------------

int vivur_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  // Each reason not to use firmware fan control drops the capability and returns 0: that is a
  // fallback to the driver, not a failure. An error comes back only from the upload itself.
  if (!phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) return 0;
  vivur_smumgr* priv = vivur_priv(hwmgr);
  if (hwmgr->thermal_controller.no_fan || !priv->smu7_data.fan_table_start) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  // The duty value that stands for 100 percent. The curve is scaled by it, so a zero would leave
  // no usable duty and is turned away below.
  const u32 duty100 = smc_rreg(hwmgr, smu7_ixCG_FDO_CTRL1) & 0xFF;
  if (!duty100) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  // The curve comes from the video BIOS: one whose temperatures do not rise
  // has no slope (and would divide by zero).
  if (f.usTMed <= f.usTMin || f.usTHigh <= f.usTMed) {
    VIVUR_WARN("Fan table temperatures do not rise; fan control left to the driver.");
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  const u32 xclk = hwmgr->adev->asic_funcs->get_xclk(hwmgr->adev);
  const u8 temp_src = u8(smc_rreg(hwmgr, vivur_ixCG_MULT_THERMAL_CTRL) >> 20);
  vivur_smc_fan_table t{};
  // The product is formed in 64 bits before the division: a clock of 10000 with a delay of 1000000
  // is 10^10, past 32 bits, yet divides to 6250000.
  smu7_fill_fan_curve(f, duty100, u32(u64{xclk} * f.ulCycleDelay / 1600), temp_src, &t);
  t.fan_control_gl_flag = 1;
  return copy_to_smc(hwmgr, priv->smu7_data.fan_table_start, &t, sizeof(t));
}

// --- MC register table ----------------------------------------------------------------

// The CI steps, on the Vivur table: the module number is the low byte of
// the BIOS scratch word's upper half, GDDR5 the back end's.
int vivur_initialize_mc_reg_table(pp_hwmgr* hwmgr) {
  const u8 module = u8(rreg(hwmgr, ci_mmBIOS_SCRATCH_4) >> 16);
  // Without a back end record the memory is treated as not GDDR5.
  const bool gddr5 = smu7_priv(hwmgr) ? smu7_priv(hwmgr)->is_gddr5 : false;
  return smu7_init_mc_reg_table(hwmgr, &vivur_priv(hwmgr)->mc_reg_table, module, gddr5, kWarnFormat);
}

// --- Limits and state ---------------------------------------------------------------

u32 vivur_get_mac_definition(u32 value) {
  // Maps the generic limit names to this SMC's array sizes. An unknown name logs a warning and
  // gives 0, which a caller sees as no levels at all.
  switch (value) {
    case smum_mac_max_graphics_levels: return VIVUR_MAX_GRAPHICS_LEVELS;
    case smum_mac_max_memory_levels: return VIVUR_MAX_MEMORY_LEVELS;
    case smum_mac_max_link_levels: return VIVUR_MAX_LINK_LEVELS;
    case smum_mac_max_smio_entries: return VIVUR_MAX_SMIO_WORDS;
    case smum_mac_max_vddc_levels: return VIVUR_MAX_VDDC_LEVELS;
    case smum_mac_max_vddgfx_levels: return VIVUR_MAX_VDDGFX_LEVELS;
    case smum_mac_max_vddci_levels: return VIVUR_MAX_VDDCI_LEVELS;
    case smum_mac_max_mvdd_levels: return VIVUR_MAX_SMIO_PATTERNS;
    default:
      printk_ratelimited("\0014zeduve: can't get the mac value %x\n", value);
      return 0;
  }
}

// Asks the hardware and not the driver's state, so the answer also holds for an SMC that was
// started by someone else.
bool vivur_is_dpm_running(pp_hwmgr* hwmgr) {
  return smc_rreg(hwmgr, vivur_ixFEATURE_STATUS) & FEATURE_STATUS__VOLTAGE_CONTROLLER_ON;
}

// The header declares this object extern const, which gives the constexpr definition external
// linkage. Slots naming smu7_ functions use the common layer directly, which works because the
// common part opens the record.
constexpr pp_smumgr_funcs vivur_smu_funcs = {
    .name = "vivur_smu",
    .smu_init = vivur_smu_init,
    .smu_fini = smu7_smu_fini,
    .start_smu = vivur_start_smu,
    .check_fw_load_finish = smu7_check_fw_load_finish,
    .request_smu_load_fw = smu7_request_smu_load_fw,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu7_send_msg_to_smc_with_parameter,
    .update_smc_table = vivur_update_smc_table,
    .process_firmware_header = vivur_process_firmware_header,
    .update_sclk_threshold = vivur_update_sclk_threshold,
    .thermal_setup_fan_table = vivur_thermal_setup_fan_table,
    .init_smc_table = vivur_init_smc_table,
    .populate_all_graphic_levels = vivur_populate_all_graphic_levels,
    .populate_all_memory_levels = vivur_populate_all_memory_levels,
    .initialize_mc_reg_table = vivur_initialize_mc_reg_table,
    .get_offsetof = vivur_get_offsetof,
    .get_mac_definition = vivur_get_mac_definition,
    .is_dpm_running = vivur_is_dpm_running,
    .update_dpm_settings = vivur_update_dpm_settings,
};

}  // namespace orv::pk
