// The Duva SMU manager: SMC start (protection mode or not) with the AVFS
// calibration set-up after a cold start, the firmware header, the run-time
// updates of the DPM table, the fan table and the memory-arbiter timings,
// and the firmware's offsets and limits.
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smumgr.h"

#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_duva.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// Starts the SMC and afterwards changes its tables in SMC RAM while it runs. duva_start_smu brings
// the firmware up and may prepare AVFS; duva_process_firmware_header then learns where the tables
// lie, and the update functions add field offsets to those addresses. The duva_smumgr record
// behind duva_priv holds these addresses and a host copy of the DPM table, so the header has to be
// processed before a run-time update. Multi-byte values are turned to SMC byte order before they
// are uploaded. duva_smu_funcs hands these functions, the table builders and the shared smu7 ones
// to the manager layer.
constexpr char kWarnFormat[] = "\0014zeduve: %s\n";
#define DUVA_WARN(msg) printk_ratelimited(kWarnFormat, msg)

namespace {

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void wreg(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
// This is a separate read and write, so a change made to the register between the two is lost. A
// bit named in both masks ends up set, because the clearing comes first.
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }
void wait_smc(pp_hwmgr* h, u32 addr, u32 value, u32 mask) {
  phm_wait_on_indirect_register(h, smu7_mmSMC_IND_INDEX_11, addr, value, mask);
}
// Waits for the masked bits to differ from the value; with value 0 and a one-bit mask that means
// waiting for the bit to be set. Nothing is returned, so a caller that needs the outcome reads the
// register afterwards, as start_in_protection_mode does with the PASS bit.
void wait_smc_unequal(pp_hwmgr* h, u32 addr, u32 value, u32 mask) {
  phm_wait_for_indirect_register_unequal(h, smu7_mmSMC_IND_INDEX_11, addr, value, mask);
}

// Loads the image with the SMC held in reset, lets it run with AUTO_START set, then triggers the
// start by message and reads the verdict from SMU_STATUS. If the image cannot be loaded, the
// function returns with the reset bit still set, so the SMC does not run a partial image.
int start_in_protection_mode(pp_hwmgr* hwmgr) {
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  if (const int r = smu7_load_smc_firmware_image(hwmgr)) return r;
  // Clearing the status here means that the DONE and PASS bits read below belong to this start and
  // not to an earlier one.
  smc_wreg(hwmgr, duva_ixSMU_STATUS, 0);
  // The clock is enabled before the reset bit is dropped, so the SMC is already clocked when it
  // leaves reset.
  smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
  smc_update(hwmgr, duva_ixSMU_INPUT_DATA, 0, SMU_INPUT_DATA__AUTO_START);
  // duva_start_smu later waits for the interrupts-enabled flag in this register; a value left from
  // an earlier run would end that wait at once.
  smc_wreg(hwmgr, smu7_ixFIRMWARE_FLAGS_DUVA, 0);
  // The trigger message needs a listener, so the code waits for the interrupts-enabled event
  // before it sends one.
  wait_smc(hwmgr, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS__INTERRUPTS_ENABLED, RCU_UC_EVENTS__INTERRUPTS_ENABLED);
  smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_trigger_start, 0x20000, nullptr);
  wait_smc_unequal(hwmgr, duva_ixSMU_STATUS, 0, SMU_STATUS__DONE);
  // DONE says that the start has ended, PASS that it ended well. Both are needed, and a missing
  // PASS makes duva_start_smu give up with -1.
  if (!(smc_rreg(hwmgr, duva_ixSMU_STATUS) & SMU_STATUS__PASS)) {
    DUVA_WARN("SMU Firmware start failed!");
    return -1;
  }
  return 0;
}

// Here the driver places the start jump itself instead of sending a trigger message. There is no
// PASS bit to test on this path; the sign of life is the firmware flag that duva_start_smu waits
// for after the return.
int start_in_non_protection_mode(pp_hwmgr* hwmgr) {
  // The boot sequence has to be over before the SMC is put into reset and its RAM is overwritten.
  wait_smc_unequal(hwmgr, smu7_ixRCU_UC_EVENTS, 0, RCU_UC_EVENTS__BOOT_SEQ_DONE);
  smc_wreg(hwmgr, smu7_ixFIRMWARE_FLAGS_DUVA, 0);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  if (const int r = smu7_load_smc_firmware_image(hwmgr)) return r;
  // The jump is written after the image and before the reset is released, since the SMC begins to
  // execute as soon as it leaves reset.
  smu7_program_smc_start_jump(hwmgr);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
  return 0;
}

// The fixed start-up configuration the AVFS calibration runs with: the
// regulator word and the built-in graphics levels.
bool setup_graphics_level_structure(pp_hwmgr* hwmgr) {
  // The table address is read from the firmware header here because this runs during the start,
  // when duva_process_firmware_header may not yet have filled dpm_table_start in the record.
  u32 dpm_table_start = 0;
  if (smu7_read_smc_table_address(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_DPM_TABLE, &dpm_table_start)) {
    DUVA_WARN("[AVFS][Duva_SetupGfxLvlStruct] SMU could not communicate starting address of DPM table");
    return false;
  }
  // The bytes are already in SMC order, highest first, and so are copied without a conversion.
  // They read as 0x00050001: in the coding of populate_vr_config that is SVID2 for VDDC (1) and
  // the default case for VDDCI (0x50000).
  static constexpr u8 kVrConfig[4] = {0x00, 0x05, 0x00, 0x01};
  if (smu7_copy_bytes_to_smc(hwmgr, dpm_table_start + offsetof(duva_smc_dpm_table, vr_config), kVrConfig,
                             sizeof(kVrConfig), SMU7_SMC_RAM_END)) {
    DUVA_WARN("[AVFS][Duva_SetupGfxLvlStruct] Problems copying vr_config value over to SMC");
    return false;
  }
  if (smu7_copy_bytes_to_smc(hwmgr, dpm_table_start + offsetof(duva_smc_dpm_table, graphics_levels),
                             reinterpret_cast<const u8*>(&duva_avfs_graphics_levels),
                             sizeof(duva_avfs_graphics_levels), SMU7_SMC_RAM_END)) {
    DUVA_WARN("[AVFS][Duva_SetupGfxLvlStruct] Copying of DPM table failed!");
    return false;
  }
  return true;
}

// Prepares the calibration in order: fixed levels, power virus, then the graphics reset. A failure
// does not stop the SMC start; it clears avfs_supported, and duva_thermal_avfs_enable then sends
// no enable message.
void avfs_event_mgr(pp_hwmgr* hwmgr) {
  if (!setup_graphics_level_structure(hwmgr)) {
    DUVA_WARN("[AVFS][duva_avfs_event_mgr] Could not Copy Graphics Level table over to SMU");
    hwmgr->avfs_supported = false;
    return;
  }
  // The power virus set-up follows the level upload, and the reset pulse below is reached only
  // when both have succeeded.
  if (smu7_setup_pwr_virus(hwmgr)) {
    DUVA_WARN("[AVFS][duva_avfs_event_mgr] Could not setup Pwr Virus for AVFS ");
    hwmgr->avfs_supported = false;
    return;
  }
  // Graphics engine into reset and out again: the calibration's start.
  wreg(hwmgr, duva_mmCP_MEC_CNTL, 0x50000000);
  wreg(hwmgr, duva_mmGRBM_SOFT_RESET, 0xFFFFFFFF);
  wreg(hwmgr, duva_mmGRBM_SOFT_RESET, 0);
}

}  // namespace

// --- Record and start ---------------------------------------------------------------

int duva_smu_init(pp_hwmgr* hwmgr) {
  // The common part comes first: the common layer reads it through the
  // same pointer.
  static_assert(offsetof(duva_smumgr, smu7_data) == 0);
  // The size passed is that of the whole Duva record and not of its smu7_smumgr part, because
  // duva_priv casts the same pointer and reaches the DPM table and fuse images that lie behind the
  // common part.
  return smu7_init_manager_record(hwmgr, sizeof(duva_smumgr));
}

// Brings the SMC up if it is not yet running, records the soft register address and then asks for
// the other firmware to be loaded. On a virtual function, or with the SMC already running, the
// start and the AVFS set-up are skipped, but the last two steps still take place.
int duva_start_smu(pp_hwmgr* hwmgr) {
  duva_smumgr* priv = duva_priv(hwmgr);
  if (!smu7_is_smc_ram_running(hwmgr) && hwmgr->not_vf) {
    // The mode is not a driver choice: a bit in SMU_FIRMWARE decides which of the two start
    // sequences is used.
    const bool protection = smc_rreg(hwmgr, duva_ixSMU_FIRMWARE) & SMU_FIRMWARE__PROTECTION_MODE;
    const int r = protection ? start_in_protection_mode(hwmgr) : start_in_non_protection_mode(hwmgr);
    if (r) return r;
    // Both start paths cleared this register, so the flag seen here was raised by the firmware
    // just started. The AVFS set-up below reads the firmware header and therefore has to come
    // after it.
    wait_smc(hwmgr, smu7_ixFIRMWARE_FLAGS_DUVA, SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED,
             SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED);
    if (hwmgr->avfs_supported) avfs_event_mgr(hwmgr);
  }
  // A failed read keeps the address known before; the header is read again
  // in full during DPM bring-up.
  u32 soft_regs = 0;
  if (!smu7_read_smc_table_address(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_SOFT_REGISTERS, &soft_regs))
    priv->smu7_data.soft_regs_start = soft_regs;
  return smu7_request_smu_load_fw(hwmgr);
}

// Reads the table addresses and the version from the firmware header. A failed read leaves the old
// value in place and the remaining ones are still tried, so the result of -1 says that at least
// one required entry is missing, not that nothing was stored.
int duva_process_firmware_header(pp_hwmgr* hwmgr) {
  smu7_smumgr* s = &duva_priv(hwmgr)->smu7_data;
  smu7_hwmgr* d = smu7_priv(hwmgr);
  int result = 0;
  u32 v = 0;
  // The lambda leaves its value in v and returns nonzero on failure, so v may be used only after a
  // zero return and before the next call.
  auto read = [&](u32 offset) {
    const int r = smu7_read_smc_sram_dword(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + offset, &v, SMU7_SMC_RAM_END);
    // Addresses are bounded before they are stored, as later copies add offsets to them. The
    // version is a plain number and passes through unchanged.
    if (!r && offset != SMU7_HEADER_VERSION) v = smu7_bound_smc_address(v);
    return r;
  };
  if (read(SMU7_HEADER_DPM_TABLE)) result = -1;
  else s->dpm_table_start = v;
  if (read(SMU7_HEADER_SOFT_REGISTERS)) {
    result = -1;
  } else {
    s->soft_regs_start = v;
    // The back end keeps its own copy of the soft register address, which has to match the one in
    // the manager's record. It may not exist yet, hence the test.
    if (d) d->soft_regs_start = v;
  }
  // The MC register table is optional: a failed read here keeps the old address and does not turn
  // the result into an error.
  if (!read(SMU7_HEADER_MC_REG_TABLE)) s->mc_reg_table_start = v;
  if (read(SMU7_HEADER_FAN_TABLE)) result = -1;
  else s->fan_table_start = v;
  if (read(SMU7_HEADER_MC_ARB_TABLE)) result = -1;
  else s->arb_table_start = v;
  if (read(SMU7_HEADER_VERSION)) result = -1;
  else hwmgr->smu_version = v;
  return result;
}

// --- Run-time table updates -----------------------------------------------------------

int duva_update_smc_table(pp_hwmgr* hwmgr, u32 type) {
  // Type 0 moves the UVD boot level and type 1 the VCE one, both in the host image and in SMC RAM,
  // so that a later full upload does not bring back the old level. Other types change nothing and
  // return 0.
  duva_smumgr* priv = duva_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  const u32 mm_count = t && t->mm_dep_table ? t->mm_dep_table->count : 0;
  const u32 table = priv->smu7_data.dpm_table_start;
  if (type == 0) {
    // The UVD boot level is the highest multimedia entry: 8 entries give level 7. An empty or
    // absent table gives 0.
    const u8 level = u8(mm_count ? mm_count - 1 : 0);
    priv->smc_state_table.uvd_boot_level = level;
    // The field is one byte but SMC RAM is accessed here in 32-bit words, so the address is
    // rounded down to the word that holds it.
    const u32 addr = (table + offsetof(duva_smc_dpm_table, uvd_boot_level)) & ~3u;
    // The boot level is the first byte of its word, which is bits 24 to 31 in SMC order. The mask
    // keeps the three neighbours; level 7 puts 0x07 in the top byte. The shift has to change if
    // the field moves within the table.
    smc_wreg(hwmgr, addr, (smc_rreg(hwmgr, addr) & 0x00FFFFFF) | u32(level) << 24);
    // Without UVD DPM, or with a stable power state asked for, the enable mask is narrowed to the
    // boot level alone: level 7 sends 0x80.
    if (!phm_cap_enabled(hwmgr, phm_cap_uvd_dpm) || phm_cap_enabled(hwmgr, phm_cap_stable_pstate))
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_uvd_dpm_enabled_mask, 1u << level, nullptr);
  } else if (type == 1) {
    // Unlike UVD, VCE starts at the top level only when a stable power state is asked for;
    // otherwise it boots at level 0 and its enable mask is left alone.
    const bool stable = phm_cap_enabled(hwmgr, phm_cap_stable_pstate);
    // An empty table has no top level: the boot level stays 0 rather than
    // wrapping to 255.
    const u8 level = u8(stable && mm_count ? mm_count - 1 : 0);
    priv->smc_state_table.vce_boot_level = level;
    const u32 addr = (table + offsetof(duva_smc_dpm_table, vce_boot_level)) & ~3u;
    // The VCE boot level is the second byte of its word, bits 16 to 23, so the mask and the shift
    // differ from those used for UVD.
    smc_wreg(hwmgr, addr, (smc_rreg(hwmgr, addr) & 0xFF00FFFF) | u32(level) << 16);
    if (stable) smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_vce_dpm_enabled_mask, 1u << level, nullptr);
  }
  return 0;
}

// Builds the arbiter timings for the engine and memory clock pairs and uploads them as one table.
// duva_init_smc_table calls it for the first build and duva_update_sclk_threshold after an
// overdrive change of a clock.
int duva_program_memory_timing_table(pp_hwmgr* hwmgr) {
  duva_smumgr* priv = duva_priv(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // The memory is zeroed because the whole table is uploaded, including the entries beyond the
  // levels in use.
  auto* arb = static_cast<duva_smc_arb_timing_table*>(kzalloc(sizeof(duva_smc_arb_timing_table), GFP_KERNEL));
  if (!arb) return -ENOMEM;
  // The arbiter table has room for the firmware's level counts only.
  const u32 sclk_n = d->dpm_table.sclk.count < DUVA_MAX_GRAPHICS_LEVELS ? d->dpm_table.sclk.count : DUVA_MAX_GRAPHICS_LEVELS;
  const u32 mclk_n = d->dpm_table.mclk.count < DUVA_MAX_MEMORY_LEVELS ? d->dpm_table.mclk.count : DUVA_MAX_MEMORY_LEVELS;
  // smu7_read_arb_timings is shared code built on the smu7 register numbers; it serves Duva only
  // as long as these three are the same.
  static_assert(duva_mmMC_ARB_DRAM_TIMING == smu7_mmMC_ARB_DRAM_TIMING &&
                duva_mmMC_ARB_DRAM_TIMING2 == smu7_mmMC_ARB_DRAM_TIMING2 &&
                duva_mmMC_ARB_BURST_TIME == smu7_mmMC_ARB_BURST_TIME);
  int r = smu7_read_arb_timings(
      hwmgr, sclk_n, mclk_n, kWarnFormat,
      [](void* ctx, u32 i, u32 j, const smu7_arb_words& w) {
        // The callback captures nothing, so the table arrives through ctx. The first index is the
        // engine clock level and the second the memory clock level.
        duva_smc_arb_entry& e = static_cast<duva_smc_arb_timing_table*>(ctx)->entries[i][j];
        e.dram_timing = smu7_to_smc32(w.dram_timing);
        e.dram_timing2 = smu7_to_smc32(w.dram_timing2);
        e.burst_time = u8(w.burst_time & 0xFF);
        // The burst time register packs three values: the low byte, bits 10 to 14 and bits 20 to
        // 24. For example 0x00A01805 gives burst_time 5, trrds 6 and trrdl 10. They are single
        // bytes in the table and need no byte-order change.
        e.trrds = u8((w.burst_time >> 10) & 0x1F);
        e.trrdl = u8((w.burst_time >> 20) & 0x1F);
      },
      arb);
  // A table that was only partly filled is not uploaded; the SMC then keeps the timings it had.
  if (!r)
    r = smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.arb_table_start, reinterpret_cast<const u8*>(arb),
                               sizeof(*arb), SMU7_SMC_RAM_END);
  kfree(arb);
  return r;
}

int duva_update_sclk_threshold(pp_hwmgr* hwmgr) {
  duva_smumgr* priv = duva_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // A threshold of 0 counts as not set, and the value in SMC RAM is left as it is.
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && d->low_sclk_interrupt_threshold) {
    // The converted value goes into a local, so the back end's threshold stays in host order for
    // the next call.
    const u32 v = smu7_to_smc32(d->low_sclk_interrupt_threshold);
    smu7_copy_bytes_to_smc(hwmgr,
                           priv->smu7_data.dpm_table_start + offsetof(duva_smc_dpm_table, low_sclk_interrupt_threshold),
                           reinterpret_cast<const u8*>(&v), sizeof(v), SMU7_SMC_RAM_END);
  }
  // The arbiter timings depend on the engine and memory clocks, so an overdrive change of either
  // one makes the uploaded table stale.
  if (d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK)) {
    if (const int r = duva_program_memory_timing_table(hwmgr)) {
      DUVA_WARN("Failed to program memory timing parameters!");
      return r;
    }
  }
  return 0;
}

// Applies a profile's activity target and hysteresis to the existing levels without rebuilding
// them. Engine and memory settings are handled independently, according to the profile's two
// update flags.
int duva_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting) {
  if (!profile_setting) return -EINVAL;
  const auto* s = static_cast<const smu7_profile_setting*>(profile_setting);
  duva_smumgr* priv = duva_priv(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  duva_smc_dpm_table& t = priv->smc_state_table;
  if (s->bupdate_sclk) {
    // The SMC must not choose among levels while they are rewritten, so they are frozen around the
    // update. The freeze is needed only with DPM active, and the unfreeze below tests the same
    // condition so that the two stay paired.
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_sclk_levels, nullptr);
    // The level count comes from the image; it never exceeds the array.
    const u32 n = t.graphics_dpm_level_count < DUVA_MAX_GRAPHICS_LEVELS ? t.graphics_dpm_level_count
                                                                        : DUVA_MAX_GRAPHICS_LEVELS;
    // The host image and the SMC address of the same array are passed together, so both sides end
    // up with the same settings.
    smu7_update_level_settings(hwmgr, t.graphics_levels, n,
                               priv->smu7_data.dpm_table_start + offsetof(duva_smc_dpm_table, graphics_levels),
                               s->sclk_activity, s->sclk_up_hyst, s->sclk_down_hyst);
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_sclk_levels, nullptr);
  }
  if (s->bupdate_mclk) {
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_mclk_levels, nullptr);
    // The memory side follows the same pattern with its own level count, again held to the size of
    // the array.
    const u32 n = t.memory_dpm_level_count < DUVA_MAX_MEMORY_LEVELS ? t.memory_dpm_level_count
                                                                   : DUVA_MAX_MEMORY_LEVELS;
    smu7_update_level_settings(hwmgr, t.memory_levels, n,
                               priv->smu7_data.dpm_table_start + offsetof(duva_smc_dpm_table, memory_levels),
                               s->mclk_activity, s->mclk_up_hyst, s->mclk_down_hyst);
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_mclk_levels, nullptr);
  }
  return 0;
}

// --- Fan table ---------------------------------------------------------------------

int duva_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  // Uploads the fan curve so that the SMC can run the fan. Where this is not possible, the
  // microcode fan control capability is dropped and 0 is returned, so the lack of a fan table does
  // not fail the caller.
  duva_smumgr* priv = duva_priv(hwmgr);
  if (hwmgr->thermal_controller.no_fan || !priv->smu7_data.fan_table_start) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  // The low byte is the PWM count that stands for full duty. The curve is scaled by it, so a count
  // of 0 leaves nothing to scale with.
  const u32 duty100 = smc_rreg(hwmgr, smu7_ixCG_FDO_CTRL1) & 0xFF;
  if (!duty100) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  // The curve comes from the video BIOS: a curve whose temperatures do not
  // rise gives no slopes, so the hardware keeps the fan.
  if (f.usTMed <= f.usTMin || f.usTHigh <= f.usTMed) {
    DUVA_WARN("Fan table temperatures do not rise; fan control left to the hardware.");
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  const zeduve_device* adev = hwmgr->adev;
  // The reference clock query is optional and 0 stands in when it is absent. It enters the product
  // below: a cycle delay of 1000000 and a clock of 10000 make 10000000000, too large for 32 bits,
  // while the quotient 6250000 fits.
  const u32 xclk = adev && adev->asic_funcs && adev->asic_funcs->get_xclk ? adev->asic_funcs->get_xclk(hwmgr->adev) : 0;
  // The cast keeps bits 20 to 27 of the register, the temperature source that the SMC is to
  // follow.
  const u8 temp_src = u8(smc_rreg(hwmgr, duva_ixCG_MULT_THERMAL_CTRL) >> 20);
  duva_smc_fan_table t{};
  // In 64 bits: the BIOS cycle delay times the reference clock passes 32.
  smu7_fill_fan_curve(f, duty100, u32(u64{f.ulCycleDelay} * xclk / 1600), temp_src, &t);
  if (smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.fan_table_start, reinterpret_cast<const u8*>(&t), sizeof(t),
                             SMU7_SMC_RAM_END)) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  // The two limits are sent once the table is in place. A limit of 0 means that none is given, so
  // no message is sent and this is not a failure.
  if (f.ucMinimumPWMLimit &&
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_fan_min_pwm, f.ucMinimumPWMLimit, nullptr)) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  if (f.ulMinFanSCLKAcousticLimit &&
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_fan_sclk_target, f.ulMinFanSCLKAcousticLimit, nullptr))
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
  return 0;
}

// --- AVFS, MC shadows, running, limits -------------------------------------------------

int duva_thermal_avfs_enable(pp_hwmgr* hwmgr) {
  // The flag may have been cleared by avfs_event_mgr during the start, in which case the feature
  // stays off and the call still succeeds.
  if (hwmgr->avfs_supported) smum_send_msg_to_smc(hwmgr, smc_msg_enable_avfs, nullptr);
  return 0;
}

int duva_initialize_mc_reg_table(pp_hwmgr* hwmgr) {
  static constexpr u32 kShadows[][2] = {
      {ci_mmMC_SEQ_RAS_TIMING, ci_mmMC_SEQ_RAS_TIMING_LP},     {ci_mmMC_SEQ_CAS_TIMING, ci_mmMC_SEQ_CAS_TIMING_LP},
      {ci_mmMC_SEQ_MISC_TIMING2, ci_mmMC_SEQ_MISC_TIMING2_LP}, {ci_mmMC_SEQ_WR_CTL_D0, ci_mmMC_SEQ_WR_CTL_D0_LP},
      {ci_mmMC_SEQ_PMG_DVS_CTL, ci_mmMC_SEQ_PMG_DVS_CTL_LP},   {ci_mmMC_SEQ_RD_CTL_D0, ci_mmMC_SEQ_RD_CTL_D0_LP},
      {ci_mmMC_SEQ_PMG_DVS_CMD, ci_mmMC_SEQ_PMG_DVS_CMD_LP},
  };
  // Each pair is the live register followed by its LP shadow. Copying live to shadow gives the
  // shadow set the timings now in use; swapping the indices would overwrite the live timings.
  for (const auto& s : kShadows) wreg(hwmgr, s[1], rreg(hwmgr, s[0]));
  return 0;
}

bool duva_is_dpm_running(pp_hwmgr* hwmgr) {
  return smc_rreg(hwmgr, smu7_ixFEATURE_STATUS) & FEATURE_STATUS__VOLTAGE_CONTROLLER_ON;
}

// A virtual function reports no AVFS without touching the fuses. Otherwise the answer is a single
// fuse bit, since the first and last bit numbers are the same, and a failed read counts as not
// present.
bool duva_is_hw_avfs_present(pp_hwmgr* hwmgr) {
  if (!hwmgr->not_vf) return false;
  u32 efuse = 0;
  return !atomctrl_read_efuse(hwmgr, 1568, 1568, &efuse) && efuse;
}

// An offset of 0 is taken as the answer for an unknown pair; it is logged and still returned, so
// the caller has to treat 0 as not found.
u32 duva_smu_get_offsetof(u32 type, u32 member) {
  const u32 offset = duva_get_offsetof(type, member);
  if (!offset) pr_warn("zeduve: can't get the offset of type %x member %x\n", type, member);
  return offset;
}

// Gives shared code the array sizes of this firmware. An unknown request is logged and yields 0,
// which a caller sees as an array without room.
u32 duva_get_mac_definition(u32 value) {
  switch (value) {
    case smum_mac_max_graphics_levels: return DUVA_MAX_GRAPHICS_LEVELS;
    case smum_mac_max_memory_levels: return DUVA_MAX_MEMORY_LEVELS;
    case smum_mac_max_link_levels: return DUVA_MAX_LINK_LEVELS;
    case smum_mac_max_smio_entries: return 32;
    case smum_mac_max_vddc_levels: return 16;
    case smum_mac_max_vddgfx_levels: return 16;
    case smum_mac_max_vddci_levels: return 8;
    case smum_mac_max_mvdd_levels: return 4;
    default:
      pr_warn("zeduve: can't get the mac of %x\n", value);
      return 0;
  }
}

// Slots without Duva specifics point straight at the smu7 functions. The request_smu_load_fw slot
// holds smu7_reload_firmware, while duva_start_smu calls smu7_request_smu_load_fw directly, so the
// two paths are not the same function.
constexpr pp_smumgr_funcs duva_smu_funcs = {
    .name = "duva_smu",
    .smu_init = duva_smu_init,
    .smu_fini = smu7_smu_fini,
    .start_smu = duva_start_smu,
    .check_fw_load_finish = smu7_check_fw_load_finish,
    .request_smu_load_fw = smu7_reload_firmware,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu7_send_msg_to_smc_with_parameter,
    .update_smc_table = duva_update_smc_table,
    .process_firmware_header = duva_process_firmware_header,
    .update_sclk_threshold = duva_update_sclk_threshold,
    .thermal_setup_fan_table = duva_thermal_setup_fan_table,
    .thermal_avfs_enable = duva_thermal_avfs_enable,
    .init_smc_table = duva_init_smc_table,
    .populate_all_graphic_levels = duva_populate_all_graphic_levels,
    .populate_all_memory_levels = duva_populate_all_memory_levels,
    .initialize_mc_reg_table = duva_initialize_mc_reg_table,
    .get_offsetof = duva_smu_get_offsetof,
    .get_mac_definition = duva_get_mac_definition,
    .is_dpm_running = duva_is_dpm_running,
    .is_hw_avfs_present = duva_is_hw_avfs_present,
    .update_dpm_settings = duva_update_dpm_settings,
};

}  // namespace orv::pk
