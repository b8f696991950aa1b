// The Deduzuv SMU manager: firmware start and the AVFS start-up
// configuration, the firmware header, the SCLK threshold and memory
// timings, the fan table, AVFS enabling, single-field table updates, the
// MC register table, and the firmware's offsets and limits.
#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// Brings the SMC firmware up, learns from its header in SMC RAM where its tables lie, and then
// patches or fills those tables. The start code picks one of two reset sequences and loads the
// AVFS start-up values. deduzuv10_process_firmware_header stores the table addresses in the
// manager's record, and the fan, timing, threshold and boot-level writers add fixed offsets to
// them, so it has to run before those. The record also holds a copy of the DPM table in SMC byte
// order, which the update functions keep in step with SMC RAM. Callers reach all this through the
// callback table at the end.
#define DZ_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

namespace {

// SMC registers of the Deduzuv firmware (SMC indirect space).
constexpr u32 ixFIRMWARE_FLAGS = 0x3F000;         // bit 0: interrupts enabled
constexpr u32 ixFEATURE_STATUS = 0x3F010;         // bit 13: voltage controller running
constexpr u32 ixSMU_STATUS = 0xE0003088;          // bit 0 done, bit 1 pass
constexpr u32 ixSMU_FIRMWARE = 0xE00030A4;        // bit 16 protection mode, bit 17 hard key
constexpr u32 ixSMU_EFUSE_49 = 0xC01000C4;        // bit 0: AVFS present
constexpr u32 ixCG_FDO_CTRL1 = 0xC0300068;        // bits 0-7: duty of 100 %
constexpr u32 ixCG_MULT_THERMAL_CTRL = 0xC0300010;   // bits 20-27: temperature source
constexpr u32 RCU_UC_EVENTS_INTERRUPTS_ENABLED = 1u << 16;
// MMIO registers (dword offsets).
constexpr u32 mmMC_ARB_DRAM_TIMING = 0x9DD;
constexpr u32 mmMC_ARB_DRAM_TIMING2 = 0x9DE;
constexpr u32 mmMC_ARB_BURST_TIME = 0xA02;
constexpr u32 mmBIOS_SCRATCH_4 = 0x5CD;

// Firmware-header words and fields of the DPM table in SMC RAM.
constexpr u32 HDR_VERSION = SMU7_FIRMWARE_HEADER_LOCATION + 0x14;
// The table words of the header hold SMC RAM addresses, not the tables themselves, so a table
// access takes two steps: read the word, then add a field offset to its value.
constexpr u32 HDR_SOFT_REGS = SMU7_FIRMWARE_HEADER_LOCATION + 0x30;
constexpr u32 HDR_DPM_TABLE = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_DPM_TABLE;
constexpr u32 HDR_FAN_TABLE = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_FAN_TABLE;
constexpr u32 HDR_MC_REG_TABLE = SMU7_FIRMWARE_HEADER_LOCATION + 0x44;
constexpr u32 HDR_ARB_TABLE = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_ARB_TABLE;
// Byte offsets from the start of the DPM table. The level builders reach the same arrays with
// offsetof on deduzuv10_dpm_table, so a change to the table's layout has to be made in both
// places.
constexpr u32 DPM_VR_CONFIG = 0x70;
constexpr u32 DPM_GRAPHICS_LEVELS = 0xEC;
constexpr u32 DPM_MEMORY_LEVELS = 0x2C4;
constexpr u32 DPM_UVD_BOOT_LEVEL = 0x628;
constexpr u32 DPM_VCE_BOOT_LEVEL = 0x629;
constexpr u32 DPM_BOOT_MVDD = 0x638;
constexpr u32 DPM_LOW_SCLK_THRESHOLD = 0x69C;
constexpr u32 LIMIT = SMU7_SMC_RAM_END;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
// The clear mask is applied before the set mask, so a bit named in both ends up set. Bits in
// neither mask keep the value just read.
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

// The cast is unchecked and fits only a record allocated by deduzuv10_smu_init. Code shared with a
// manager that has another record must cast to the common smu7_smumgr part instead.
deduzuv10_smumgr* priv_of(pp_hwmgr* h) { return static_cast<deduzuv10_smumgr*>(h->smu_backend); }
smu7_hwmgr* data_of(pp_hwmgr* h) { return static_cast<smu7_hwmgr*>(h->backend); }
phm_ppt_v1_table_info* table_of(pp_hwmgr* h) { return static_cast<phm_ppt_v1_table_info*>(h->pptable_info); }

// Polls an SMC-space register through index pair 11 until its masked bits equal the value;
// wait_unequal polls until they differ. Waiting for a flag to rise can thus be written either as
// equal to 1 or as unequal to 0.
int wait_equal(pp_hwmgr* h, u32 index, u32 value, u32 mask) {
  return phm_wait_on_indirect_register(h, smu7_mmSMC_IND_INDEX_11, index, value, mask);
}
int wait_unequal(pp_hwmgr* h, u32 index, u32 value, u32 mask) {
  return phm_wait_for_indirect_register_unequal(h, smu7_mmSMC_IND_INDEX_11, index, value, mask);
}

}  // namespace

// Starts an SMC that takes its image without a pass check. The order is fixed: hold reset, load
// the image, place the start jump, turn the clock on, release reset, then wait for the firmware to
// report its interrupts enabled.
int deduzuv10_start_smu_in_non_protection_mode(pp_hwmgr* h) {
  wait_unequal(h, smu7_ixRCU_UC_EVENTS, 0, 0x80);
  // Cleared before the start so that the last wait sees the flag set by the new firmware and not
  // one left from an earlier run.
  smc_wreg(h, ixFIRMWARE_FLAGS, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 0, 1);
  // The image goes in while reset is held, so the SMC cannot execute a half-written one. A failed
  // upload returns with reset still set.
  const int r = smu7_load_smc_firmware_image(h);
  if (r) return r;
  // The jump has to be in place before reset is lifted, because the SMC begins to execute at that
  // moment.
  smu7_program_smc_start_jump(h);
  // Bit 0 disables the clock, so clearing it lets the SMC run once the next line drops reset.
  smc_update(h, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 1, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 1, 0);
  wait_equal(h, ixFIRMWARE_FLAGS, 1, 1);
  return 0;
}

// Starts an SMC that checks its image before running it. It is released from reset once to do the
// check and report in ixSMU_STATUS, and is then reset a second time to run the accepted firmware.
int deduzuv10_start_smu_in_protection_mode(pp_hwmgr* h) {
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 0, 1);
  const int r = smu7_load_smc_firmware_image(h);
  if (r) return r;
  // Removes the done and pass bits of an earlier start; otherwise the wait for done below could
  // end at once on an old result.
  smc_wreg(h, ixSMU_STATUS, 0);
  smc_update(h, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 1, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 1, 0);
  // The start message needs a receiver, so the code waits for the interrupt-enabled event before
  // sending it.
  wait_equal(h, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS_INTERRUPTS_ENABLED, RCU_UC_EVENTS_INTERRUPTS_ENABLED);
  smu7_send_smc_start_message(h);
  wait_unequal(h, ixSMU_STATUS, 0, 1);
  // Done alone is not success: a status of 1 means finished without a pass and gives -1, while 3
  // means finished and passed.
  if (!(smc_rreg(h, ixSMU_STATUS) & 2)) {
    DZ_WARN("SMU Firmware start failed!");
    return -1;
  }
  // The flag is cleared before the second reset pulse, so the final wait reports the firmware's
  // state after that pulse.
  smc_wreg(h, ixFIRMWARE_FLAGS, 0);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 0, 1);
  smc_update(h, smu7_ixSMC_SYSCON_RESET_CNTL, 1, 0);
  wait_equal(h, ixFIRMWARE_FLAGS, 1, 1);
  return 0;
}

namespace {

// The fixed configuration the firmware's AVFS calibration runs with.
int setup_graphics_level_structure(pp_hwmgr* h) {
  // The DPM table address is read from the header here and not taken from the record, because this
  // runs during the start, when the record may not have been filled yet. The pieces are copied one
  // by one and the first failure ends the work, leaving the earlier pieces in SMC RAM.
  u32 dpm = 0;
  if (smu7_read_smc_table_address(h, HDR_DPM_TABLE, &dpm)) {
    DZ_WARN("[AVFS][Deduzuv10_SetupGfxLvlStruct] SMU could not communicate starting address of DPM table");
    return -1;
  }
  // Given as bytes in SMC order, high byte first, so the SMC reads the word 0x00050001. No swap is
  // applied on the way.
  static constexpr u8 vr_config[4] = {0x00, 0x05, 0x00, 0x01};
  if (smu7_copy_bytes_to_smc(h, dpm + DPM_VR_CONFIG, vr_config, sizeof(vr_config), LIMIT)) {
    DZ_WARN("[AVFS][Deduzuv10_SetupGfxLvlStruct] Problems copying VRConfig value over to SMC");
    return -1;
  }
  // Both built-in level tables are copied as raw bytes without conversion, so their multi-byte
  // fields must already be stored in SMC order.
  if (smu7_copy_bytes_to_smc(h, dpm + DPM_GRAPHICS_LEVELS,
                             reinterpret_cast<const u8*>(&deduzuv10_avfs_graphics_level_table),
                             sizeof(deduzuv10_avfs_graphics_level_table), LIMIT)) {
    DZ_WARN("[AVFS][Deduzuv10_SetupGfxLvlStruct] Copying of SCLK DPM table failed!");
    return -1;
  }
  if (smu7_copy_bytes_to_smc(h, dpm + DPM_MEMORY_LEVELS, reinterpret_cast<const u8*>(&deduzuv10_avfs_memory_level),
                             sizeof(deduzuv10_avfs_memory_level), LIMIT)) {
    DZ_WARN("[AVFS][Deduzuv10_SetupGfxLvlStruct] Copying of MCLK DPM table failed!");
    return -1;
  }
  // High byte first: 0x1450 is 5,200, which is 1,300 times 4.
  static constexpr u8 boot_mvdd[2] = {0x14, 0x50};   // 1,300 mV x 4
  if (smu7_copy_bytes_to_smc(h, dpm + DPM_BOOT_MVDD, boot_mvdd, sizeof(boot_mvdd), LIMIT)) {
    DZ_WARN("[AVFS][Deduzuv10_SetupGfxLvlStruct] Copying of DPM table failed!");
    return -1;
  }
  return 0;
}

}  // namespace

// --- Record and start --------------------------------------------------------------

int deduzuv10_smu_init(pp_hwmgr* hwmgr) { return smu7_init_manager_record(hwmgr, sizeof(deduzuv10_smumgr)); }

// Reduces whichever copy step failed to -1. deduzuv10_start_smu does not pass that on, so a failed
// AVFS set-up leaves its warnings but does not stop the firmware start.
int deduzuv10_avfs_event_mgr(pp_hwmgr* hwmgr) {
  if (setup_graphics_level_structure(hwmgr)) {
    DZ_WARN("[AVFS][Deduzuv10_AVFSEventMgr] Could not Copy Graphics Level table over to SMU");
    return -1;
  }
  return 0;
}

// Cold-starts the firmware if needed, refreshes the soft-register address and then requests the
// loading of the other firmware images. The last two steps also happen when the SMC was already
// running.
int deduzuv10_start_smu(pp_hwmgr* hwmgr) {
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  // A running SMC is not restarted, and a virtual function does not start it at all. In both cases
  // the two mode bytes in the record keep their earlier values.
  if (!smu7_is_smc_ram_running(hwmgr) && hwmgr->not_vf) {
    // Read before the start because it selects the sequence. A value of 0x00030000, for example,
    // gives protected mode 1 and hard key 1, and 0x00020000 gives 0 and 1.
    const u32 mode = smc_rreg(hwmgr, ixSMU_FIRMWARE);
    priv->protected_mode = u8(mode >> 16 & 1);
    priv->smu7_data.security_hard_key = u8(mode >> 17 & 1);
    const int r = priv->protected_mode ? deduzuv10_start_smu_in_protection_mode(hwmgr)
                                       : deduzuv10_start_smu_in_non_protection_mode(hwmgr);
    if (r) {
      DZ_WARN("Failed to load SMU ucode.");
      return r;
    }
    if (hwmgr->avfs_supported) deduzuv10_avfs_event_mgr(hwmgr);
  }
  // Stored before the load request, so that the request works with the address of the firmware now
  // running. A failed read keeps the previous address and is not an error here.
  u32 soft = 0;
  if (!smu7_read_smc_table_address(hwmgr, HDR_SOFT_REGS, &soft)) priv->smu7_data.soft_regs_start = soft;
  return smu7_request_smu_load_fw(hwmgr);
}

// --- Firmware header -------------------------------------------------------------

// Only the common part of the record is touched, so the ZedaM manager, whose
// record also begins with it, uses this function too.
int deduzuv10_process_firmware_header(pp_hwmgr* hwmgr) {
  // The cast works for each manager whose record begins with smu7_smumgr, so that part has to stay
  // the first member.
  smu7_smumgr* s = static_cast<smu7_smumgr*>(hwmgr->smu_backend);
  smu7_hwmgr* data = data_of(hwmgr);
  // A failed read is noted but does not end the function. Each address that can be read is stored,
  // one that cannot keeps its old value, and the result is -1 if a required word was missing.
  bool failed = false;
  u32 v = 0;
  if (smu7_read_smc_table_address(hwmgr, HDR_DPM_TABLE, &v)) failed = true;
  else s->dpm_table_start = v;
  if (smu7_read_smc_table_address(hwmgr, HDR_SOFT_REGS, &v)) {
    failed = true;
  } else {
    s->soft_regs_start = v;
    // The back end keeps its own copy of the soft-register address. It may not exist yet when the
    // header is processed, hence the test.
    if (data) data->soft_regs_start = v;
  }
  // The MC register table is optional: when its address cannot be read, the record is left as it
  // was and the result does not change.
  if (!smu7_read_smc_table_address(hwmgr, HDR_MC_REG_TABLE, &v)) s->mc_reg_table_start = v;
  if (smu7_read_smc_table_address(hwmgr, HDR_FAN_TABLE, &v)) failed = true;
  else s->fan_table_start = v;
  if (smu7_read_smc_table_address(hwmgr, HDR_ARB_TABLE, &v)) failed = true;
  else s->arb_table_start = v;
  // This header word is the version itself and not an address, so it is read as a plain dword.
  if (smu7_read_smc_sram_dword(hwmgr, HDR_VERSION, &v, LIMIT)) failed = true;
  else hwmgr->smu_version = v;
  return failed ? -1 : 0;
}

// --- SCLK threshold and memory timings ------------------------------------------------

int deduzuv10_program_memory_timing_parameters(pp_hwmgr* hwmgr) {
  // Builds the table of memory timings for the pairs of engine and memory clock. For each pair the
  // video BIOS programs the memory controller, and the resulting register values are read back
  // into the table.
  smu7_hwmgr* data = data_of(hwmgr);
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  // Starts as zeros, so pairs beyond the level counts are uploaded as zero entries.
  deduzuv10_arb_timing_table arb{};
  // The level counts come from the VezerIvir table: the SMC table has room
  // for 8 x 4 pairs only.
  const u32 sclk_n = data->dpm_table.sclk.count < 8 ? data->dpm_table.sclk.count : 8;
  const u32 mclk_n = data->dpm_table.mclk.count < 4 ? data->dpm_table.mclk.count : 4;
  for (u32 i = 0; i < sclk_n; i++) {
    for (u32 j = 0; j < mclk_n; j++) {
      const u32 sclk = data->dpm_table.sclk.levels[i].value, mclk = data->dpm_table.mclk.levels[j].value;
      // The registers read below hold the timings of the last programmed pair, so the call and the
      // three reads must stay together in one pass of the loop.
      int r = atomctrl_program_dram_timings(hwmgr, sclk, mclk);
      if (r) {
        DZ_WARN("Error calling VBIOS to set DRAM_TIMING.");
        return r;
      }
      deduzuv10_arb_timing_entry& e = arb.entries[i][j];
      e.mc_arb_dram_timing = smu7_to_smc32(rreg(hwmgr, mmMC_ARB_DRAM_TIMING));
      e.mc_arb_dram_timing2 = smu7_to_smc32(rreg(hwmgr, mmMC_ARB_DRAM_TIMING2));
      // The burst time is the low five bits of its register and fits one byte, so it needs no
      // swap.
      e.mc_arb_burst_time = u8(rreg(hwmgr, mmMC_ARB_BURST_TIME) & 0x1F);
      // The AC timing depends on the memory level alone, so it is set during the first engine
      // level only. With 8 engine and 4 memory levels that makes 32 DRAM timing calls but 4 of
      // these.
      if (i == 0) {
        r = atomctrl_program_ac_timing_ai(hwmgr, mclk, u8(j));
        if (r) return r;
      }
    }
  }
  // The upload comes after the last pair, so an error on the way leaves the table in SMC RAM
  // unchanged.
  return smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.arb_table_start, reinterpret_cast<const u8*>(&arb),
                                sizeof(arb), LIMIT);
}

int deduzuv10_update_sclk_threshold(pp_hwmgr* hwmgr) {
  smu7_hwmgr* data = data_of(hwmgr);
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  // A threshold of zero counts as not set, and the word in SMC RAM is then left alone.
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && data->low_sclk_interrupt_threshold) {
    const u32 v = smu7_to_smc32(data->low_sclk_interrupt_threshold);
    const int r = smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.dpm_table_start + DPM_LOW_SCLK_THRESHOLD,
                                         reinterpret_cast<const u8*>(&v), sizeof(v), LIMIT);
    if (r) {
      DZ_WARN("Failed to update SCLK threshold!");
      return r;
    }
  }
  // Either of the two low bits asks for new timings. The table is indexed by engine and memory
  // level together, so it is rebuilt as a whole. The flags are only read here, not cleared.
  if (data->need_update_dpm_table & 3u) {
    const int r = deduzuv10_program_memory_timing_parameters(hwmgr);
    if (r) {
      DZ_WARN("Failed to program memory timing parameters!");
      return r;
    }
  }
  return 0;
}

// --- Fan table and AVFS ------------------------------------------------------------

int deduzuv10_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  // The register value that stands for full speed; the duties below are scaled to it. Zero would
  // turn the whole curve into zero duty, so it is handled like a missing fan.
  const u32 duty100 = smc_rreg(hwmgr, ixCG_FDO_CTRL1) & 0xFF;
  if (hwmgr->thermal_controller.no_fan || !priv->smu7_data.fan_table_start || !duty100) {
    // Dropping the capability is how this function reports that the firmware will not run the fan.
    // The result stays 0 because the driver can control the fan instead.
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  if (hwmgr->thermal_controller.use_hw_fan_control) return 0;
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  // The curve comes from the VezerIvir table: one that does not rise gives
  // no slope, so the firmware does not get it.
  if (f.usTMed <= f.usTMin || f.usTHigh <= f.usTMed) {
    DZ_WARN("Fan table temperatures do not rise; fan control left to the driver.");
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return 0;
  }
  const u32 t_diff1 = u32(f.usTMed) - f.usTMin, t_diff2 = u32(f.usTHigh) - f.usTMed;
  // Slope in duty steps per degree, times 16, rounded to nearest. Temperatures and PWM values are
  // in hundredths. From 40 to 65 degrees and 30 to 60 percent with a full duty of 255: 16 x 3000 x
  // 255 / 2500 is 4896, and (4896 + 50) / 100 gives 49, about 3.06 steps per degree.
  const u32 slope1 = (16u * (u32(f.usPWMMed) - f.usPWMMin) * duty100 / t_diff1 + 50) / 100;
  const u32 slope2 = (16u * (u32(f.usPWMHigh) - f.usPWMMed) * duty100 / t_diff2 + 50) / 100;
  const u32 xclk = hwmgr->adev->asic_funcs->get_xclk(hwmgr->adev);
  deduzuv10_fan_table t{};
  t.fdo_mode = 0;
  // Hundredths of a percent become duty steps, rounded down: 3000 x 255 / 10000 gives 76.
  t.fdo_min = smu7_to_smc16(u16(u32(f.usPWMMin) * duty100 / 10000));
  // Hundredths of a degree become whole degrees, rounded to nearest: 6549 gives 65 and 6550 gives
  // 66.
  t.temp_min = smu7_to_smc16(u16((u32(f.usTMin) + 50) / 100));
  t.temp_med = smu7_to_smc16(u16((u32(f.usTMed) + 50) / 100));
  t.temp_max = smu7_to_smc16(u16((u32(f.usTMax) + 50) / 100));
  t.slope1 = smu7_to_smc16(u16(slope1));
  t.slope2 = smu7_to_smc16(u16(slope2));
  t.hys_down = smu7_to_smc16(f.ucTHyst);
  t.hys_up = smu7_to_smc16(1);
  t.hys_slope = smu7_to_smc16(1);
  t.temp_resp_lim = smu7_to_smc16(5);
  t.refresh_period = smu7_to_smc32(f.ulCycleDelay * xclk / 1600);
  t.fdo_max = smu7_to_smc16(u16(duty100));
  // The shift moves the source field to the bottom, and the cast to one byte drops the bits above
  // it.
  t.temp_src = u8(smc_rreg(hwmgr, ixCG_MULT_THERMAL_CTRL) >> 20);
  int r = smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.fan_table_start, reinterpret_cast<const u8*>(&t), sizeof(t),
                                 LIMIT);
  // A limit of zero means none was given, so no message is sent. Both messages come after a
  // successful upload, since they adjust the fan control that the table sets up.
  if (!r && f.ucMinimumPWMLimit) r = smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_fan_min_pwm, f.ucMinimumPWMLimit, nullptr);
  if (!r && f.ulMinFanSCLKAcousticLimit)
    r = smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_fan_sclk_target, f.ulMinFanSCLKAcousticLimit, nullptr);
  // A failed upload or message hands the fan back to the driver, as the early exits do.
  if (r) phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
  return 0;
}

int deduzuv10_thermal_avfs_enable(pp_hwmgr* hwmgr) {
  if (!hwmgr->avfs_supported) return 0;
  smu7_hwmgr* data = data_of(hwmgr);
  // The droop settings are sent before AVFS is enabled, so it does not start with other ones. The
  // message results are not examined, and the function returns 0 in every case.
  smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_gb_droop_settings, data->avfs_vdroop_override_setting,
                                      nullptr);
  smum_send_msg_to_smc(hwmgr, smc_msg_enable_avfs, nullptr);
  if (data->apply_avfs_cks_off_voltage) smum_send_msg_to_smc(hwmgr, smc_msg_apply_avfs_cks_off_voltage, nullptr);
  return 0;
}

// --- Single-field updates -----------------------------------------------------------

// The SMC reads its words big-endian: byte k of a word is bits 31-8k to
// 24-8k.  The table address comes from the firmware header, so a word at or
// past the end of SMC RAM (where the SMC's control registers lie) is left
// alone.
void deduzuv10_write_boot_level(pp_hwmgr* hwmgr, u32 dpm_table_start, u32 offset, u8 level) {
  // Comparing with LIMIT - offset avoids the sum of start and offset, which could wrap past 32
  // bits for a bad header address and then look small. The offset itself must not exceed LIMIT.
  if (dpm_table_start >= LIMIT - offset) return;
  const u32 addr = dpm_table_start + offset;
  const u32 word = addr & ~3u;
  // With a word-aligned table, offset 0x628 gives shift 24 and offset 0x629 gives shift 16 in the
  // same word, so the UVD and VCE boot levels are neighbours.
  const u32 shift = 24 - 8 * (addr & 3);
  // The word is read first because its other three bytes belong to other fields and must survive
  // the write.
  smc_wreg(hwmgr, word, (smc_rreg(hwmgr, word) & ~(0xFFu << shift)) | u32(level) << shift);
}

// Refreshes one field after the rest of the table has been uploaded. An unknown type changes
// nothing and also returns 0.
int deduzuv10_update_smc_table(pp_hwmgr* hwmgr, u32 type) {
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  phm_ppt_v1_table_info* info = table_of(hwmgr);
  const u32 dpm = priv->smu7_data.dpm_table_start;
  switch (type) {
    case 0: {   // UVD
      const u32 n = info && info->mm_dep_table ? info->mm_dep_table->count : 0;
      // UVD boots at the highest level: 8 records give level 7 and, in the message below, mask
      // 0x80. A missing or empty table gives level 0 and mask 1.
      const u8 level = n ? u8(n - 1) : 0;
      priv->smc_state_table.uvd_boot_level = level;
      deduzuv10_write_boot_level(hwmgr, dpm, DPM_UVD_BOOT_LEVEL, level);
      // Without UVD DPM, or with a stable power state, the enabled mask is narrowed to the boot
      // level so that the clock cannot move away from it.
      if (!phm_cap_enabled(hwmgr, phm_cap_uvd_dpm) || phm_cap_enabled(hwmgr, phm_cap_stable_pstate))
        smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_uvd_dpm_enabled_mask, 1u << level, nullptr);
      break;
    }
    case 1: {   // VCE
      const u32 n = info && info->mm_dep_table ? info->mm_dep_table->count : 0;
      const bool stable = phm_cap_enabled(hwmgr, phm_cap_stable_pstate);
      // Unlike UVD, VCE boots at the lowest level and goes to the highest one only for a stable
      // power state.
      const u8 level = stable && n ? u8(n - 1) : 0;
      priv->smc_state_table.vce_boot_level = level;
      deduzuv10_write_boot_level(hwmgr, dpm, DPM_VCE_BOOT_LEVEL, level);
      if (stable) smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_vce_dpm_enabled_mask, 1u << level, nullptr);
      break;
    }
    case 2: {   // BIF
      const phm_ppt_v1_pcie_table* pcie = info ? info->pcie_table : nullptr;
      // Bounded by the eight places of bif_sclk_table. The clocks go into the record only; nothing
      // is written to the SMC in this case.
      const u32 n = pcie ? (pcie->count < 8 ? pcie->count : 8) : 0;
      for (u32 i = 0; i < n; i++) priv->bif_sclk_table[i] = pcie->entries[i].pcie_sclk;
      break;
    }
    default: break;
  }
  return 0;
}

namespace {

// Read-modify-write of the SMC word holding a field of `size` bytes.
void write_field(pp_hwmgr* h, u32 addr, u32 value, u32 size) {
  // The swap gives the word the byte order of the record's table copy, so a field already in SMC
  // order can be inserted as it is; the second swap undoes this for the register write. Just one
  // word is written, so a field must not cross a word boundary.
  const u32 word = addr & ~3u;
  u32 v = smu7_to_smc32(smc_rreg(h, word));
  v = phm_set_field_to_u32(addr, v, value, size);
  smc_wreg(h, word, smu7_to_smc32(v));
}

}  // namespace

// Applies a new profile to levels already in SMC RAM. Each clock domain is frozen, the fields that
// differ are changed in the copy and in SMC RAM, and the domain is released again.
int deduzuv10_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting) {
  if (!profile_setting) return -EINVAL;
  const auto* s = static_cast<const smu7_profile_setting*>(profile_setting);
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* data = data_of(hwmgr);
  deduzuv10_dpm_table& t = priv->smc_state_table;
  const u32 dpm = priv->smu7_data.dpm_table_start;
  if (s->bupdate_sclk) {
    // Freezing keeps the firmware from acting on half-changed levels. The same test guards the
    // unfreeze message, so the two stay paired.
    if (!data->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_sclk_levels, nullptr);
    const u32 n = t.graphics_dpm_level_count < DEDUZUV10_MAX_GRAPHICS_LEVELS ? t.graphics_dpm_level_count
                                                                              : DEDUZUV10_MAX_GRAPHICS_LEVELS;
    for (u32 i = 0; i < n; i++) {
      deduzuv10_graphics_level& l = t.graphics_level[i];
      const u32 base = dpm + DPM_GRAPHICS_LEVELS + sizeof(deduzuv10_graphics_level) * i;
      // Converted before the comparison because the copy holds this field in SMC order. Equal
      // values skip the slow read and write through the index registers.
      const u16 activity = smu7_to_smc16(s->sclk_activity);
      if (l.activity_level != activity) {
        l.activity_level = activity;
        write_field(hwmgr, base + offsetof(deduzuv10_graphics_level, activity_level), activity, 2);
      }
      // The hysteresis values are single bytes and need no swap. If either differs, both are
      // written.
      if (l.up_hyst != s->sclk_up_hyst || l.down_hyst != s->sclk_down_hyst) {
        l.up_hyst = s->sclk_up_hyst;
        l.down_hyst = s->sclk_down_hyst;
        write_field(hwmgr, base + offsetof(deduzuv10_graphics_level, up_hyst), l.up_hyst, 1);
        write_field(hwmgr, base + offsetof(deduzuv10_graphics_level, down_hyst), l.down_hyst, 1);
      }
    }
    if (!data->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_sclk_levels, nullptr);
  }
  // Independent of the engine clock part: a profile may ask for one, both or neither.
  if (s->bupdate_mclk) {
    if (!data->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_mclk_levels, nullptr);
    const u32 n = t.memory_dpm_level_count < DEDUZUV10_MAX_MEMORY_LEVELS ? t.memory_dpm_level_count
                                                                          : DEDUZUV10_MAX_MEMORY_LEVELS;
    for (u32 i = 0; i < n; i++) {
      deduzuv10_memory_level& l = t.memory_level[i];
      const u32 base = dpm + DPM_MEMORY_LEVELS + sizeof(deduzuv10_memory_level) * i;
      const u16 activity = smu7_to_smc16(s->mclk_activity);
      if (l.activity_level != activity) {
        l.activity_level = activity;
        write_field(hwmgr, base + offsetof(deduzuv10_memory_level, activity_level), activity, 2);
      }
      if (l.up_hyst != s->mclk_up_hyst || l.down_hyst != s->mclk_down_hyst) {
        l.up_hyst = s->mclk_up_hyst;
        l.down_hyst = s->mclk_down_hyst;
        write_field(hwmgr, base + offsetof(deduzuv10_memory_level, up_hyst), l.up_hyst, 1);
        write_field(hwmgr, base + offsetof(deduzuv10_memory_level, down_hyst), l.down_hyst, 1);
      }
    }
    if (!data->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_mclk_levels, nullptr);
  }
  return 0;
}

// --- MC registers, tests, offsets and limits ----------------------------------------------

int deduzuv10_initialize_mc_reg_table(pp_hwmgr* hwmgr) {
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  // Bits 16 to 23 of the scratch register give the memory module index: 0x00030000 selects module
  // 3.
  const u8 module = u8(rreg(hwmgr, mmBIOS_SCRATCH_4) >> 16);
  // Cleared first so that entries from an earlier call do not remain beside those of the new
  // module.
  memset(&priv->mc_reg_table, 0, sizeof(priv->mc_reg_table));
  return atomctrl_init_mc_reg_table_v2(hwmgr, module, &priv->mc_reg_table);
}

bool deduzuv10_is_dpm_running(pp_hwmgr* hwmgr) { return smc_rreg(hwmgr, ixFEATURE_STATUS) >> 13 & 1; }
bool deduzuv10_is_hw_avfs_present(pp_hwmgr* hwmgr) { return smc_rreg(hwmgr, ixSMU_EFUSE_49) & 1; }

u32 deduzuv10_get_offsetof_with(u32 type, u32 member, u32 uvd_boot_level, u32 vce_boot_level, u32 low_sclk_threshold) {
  if (type == smum_type_soft_registers) {
    // An offset of 0 stands for an unknown member, so it falls through to the warning instead of
    // being returned silently.
    const u32 off = smu7_soft_register_offset(member);
    if (off) return off;
  } else if (type == smum_type_dpm_table) {
    switch (member) {
      case smum_member_uvd_boot_level: return uvd_boot_level;
      case smum_member_vce_boot_level: return vce_boot_level;
      case smum_member_low_sclk_interrupt_threshold: return low_sclk_threshold;
      default: break;
    }
  }
  printk("\0014zeduve: can't get the offset of type %x member %x\n", type, member);
  return 0;
}

u32 deduzuv10_get_offsetof(u32 type, u32 member) {
  return deduzuv10_get_offsetof_with(type, member, DPM_UVD_BOOT_LEVEL, DPM_VCE_BOOT_LEVEL, DPM_LOW_SCLK_THRESHOLD);
}

// Answers with the array sizes of this firmware's tables. An unknown name gives 0 after a warning,
// so 0 is not a usable limit.
u32 deduzuv10_get_mac_definition(u32 value) {
  switch (value) {
    case smum_mac_max_graphics_levels: return DEDUZUV10_MAX_GRAPHICS_LEVELS;
    case smum_mac_max_memory_levels: return DEDUZUV10_MAX_MEMORY_LEVELS;
    case smum_mac_max_link_levels: return DEDUZUV10_MAX_LINK_LEVELS;
    case smum_mac_max_smio_entries: return DEDUZUV10_MAX_SMIO_WORDS;
    case smum_mac_max_vddc_levels: return 16;
    case smum_mac_max_vddgfx_levels: return 16;
    case smum_mac_max_vddci_levels: return 8;
    case smum_mac_max_mvdd_levels: return 4;
    case 8: return 0x10100;   // UVD and VCE MCLK handshake-disable bits
    default: break;
  }
  printk("\0014zeduve: can't get the mac of %x\n", value);
  return 0;
}

// Joins the chip's own functions with the shared smu7 ones, which rely on the record beginning
// with smu7_smumgr. The request_smu_load_fw entry is the reload function, while
// deduzuv10_start_smu calls smu7_request_smu_load_fw directly. The entries must keep the order in
// which the structure declares them.
constexpr pp_smumgr_funcs deduzuv10_smu_funcs = {
    .name = "deduzuv10_smu",
    .smu_init = deduzuv10_smu_init,
    .smu_fini = smu7_smu_fini,
    .start_smu = deduzuv10_start_smu,
    .check_fw_load_finish = smu7_check_fw_load_finish,
    .request_smu_load_fw = smu7_reload_firmware,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu7_send_msg_to_smc_with_parameter,
    .update_smc_table = deduzuv10_update_smc_table,
    .process_firmware_header = deduzuv10_process_firmware_header,
    .update_sclk_threshold = deduzuv10_update_sclk_threshold,
    .thermal_setup_fan_table = deduzuv10_thermal_setup_fan_table,
    .thermal_avfs_enable = deduzuv10_thermal_avfs_enable,
    .init_smc_table = deduzuv10_init_smc_table,
    .populate_all_graphic_levels = deduzuv10_populate_all_graphic_levels,
    .populate_all_memory_levels = deduzuv10_populate_all_memory_levels,
    .initialize_mc_reg_table = deduzuv10_initialize_mc_reg_table,
    .get_offsetof = deduzuv10_get_offsetof,
    .get_mac_definition = deduzuv10_get_mac_definition,
    .is_dpm_running = deduzuv10_is_dpm_running,
    .is_hw_avfs_present = deduzuv10_is_hw_avfs_present,
    .update_dpm_settings = deduzuv10_update_dpm_settings,
};

}  // namespace orv::pk
