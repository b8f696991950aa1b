// The SMU 7 back end's DPM bring-up and tear-down: the ASIC set-up, the
// feature-by-feature start of the SMC's DPM from the tables the SMU manager
// uploads, the stop that puts the SMC back on its defaults, the memory
// arbiter set switch and the AVFS switch.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/timer.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// The octal escape takes three digits, so "\0014" is byte 1 followed by the character '4', the
// kernel's prefix for a warning. The step name is passed by hand because the file-local helpers
// log under other names: enable_sclk_mclk_dpm reports itself as smu7_enable_sclk_mclk_dpm.
#define SMU7_STEP_WARN(fn, msg) printk_ratelimited("\0014zeduve: [%s] %s\n", fn, msg)

inline constexpr u32 SMC = CGS_IND_REG__SMC;
// Bits of pp_hwmgr::feature_mask. The voltage-control and VBI bits switch their step on when set,
// while the UVD bit works the other way round: when it is clear, the MCLK start writes the
// handshake's disable bit.
inline constexpr u32 FEATURE_UVD_HANDSHAKE = 1u << 5, FEATURE_VOLTAGE_CONTROL = 1u << 6,
                     FEATURE_VBI_TIMEOUT = 1u << 7;
inline constexpr u32 VRAM_TYPE_GDDR5 = 5;
inline constexpr u32 SMUM_UVD_MCLK_HANDSHAKE = 8;   // get_mac_definition id of the handshake bit

// Read-modify-write, so the register's other bits keep their values. The read and the write are
// separate accesses and this function takes no lock between them.
void set_bits(pp_hwmgr* h, u32 space, u32 reg, u32 bits, bool on) {
  const u32 v = smu7_rind(h, space, reg);
  smu7_wind(h, space, reg, on ? (v | bits) : (v & ~bits));
}

bool deduzuv_family(const pp_hwmgr* h) {
  return h->chip_id == CHIP_DEDUZUV10 || h->chip_id == CHIP_DEDUZUV11 || h->chip_id == CHIP_DEDUZUV12;
}

// The debug registers work as an index and data pair: the index written last selects what the data
// register returns. Nothing may move the index between these two accesses, and a caller that wants
// another entry has to write its own index afterwards, as smu7_setup_asic_task does.
void read_mc_microcode_version(pp_hwmgr* h) {
  smu7_wreg(h, smu7_mmMC_SEQ_IO_DEBUG_INDEX, 0x9F);
  h->mc_microcode_version = smu7_rreg(h, smu7_mmMC_SEQ_IO_DEBUG_DATA);
}

// The DIDT registers the EDC leakage table is written into, in table order.
constexpr u32 kEdcLeakageRegs[24] = {0x15, 0x16, 0x17, 0x18, 0x14, 0x13, 0x55, 0x56, 0x57, 0x58, 0x54, 0x53,
                                     0x75, 0x76, 0x77, 0x78, 0x74, 0x73, 0x35, 0x36, 0x37, 0x38, 0x34, 0x33};

// Turns the EDC controller on when it is not disabled and both leakage offsets are non-zero; in
// every other case it sends the disable message, so the SMC gets an explicit state either way.
// Returns the result of that message.
int populate_edc_leakage_registers(pp_hwmgr* h, smu7_hwmgr* d) {
  const smu7_edc_hilo_offsets& e = d->edc_hilo_leakage_offsets;
  if (!d->disable_edc_leakage_controller && e.first_offset && e.second_offset) {
    // Table entry i belongs to register kEdcLeakageRegs[i], so the two orders must stay matched:
    // entry 4 goes to 0x14 and entry 18 to 0x35. All 24 values are written before the message that
    // enables the controller.
    for (u32 i = 0; i < 24; i++) smu7_wind(h, CGS_IND_REG__DIDT, kEdcLeakageRegs[i], d->edc_leakage_table[i]);
    return smu7_send(h, smc_msg_enable_edc_controller);
  }
  return smu7_send(h, smc_msg_disable_edc_controller);
}

// Starts SCLK and MCLK DPM; the first refusal is reported.
int enable_sclk_mclk_dpm(pp_hwmgr* h, smu7_hwmgr* d) {
  // A clock whose DPM is disabled is passed over without an error, so the function can return 0
  // having sent no message.
  if (!d->sclk_dpm_disabled) {
    if (smu7_is_deduzuv_or_later(h)) {
      const u32 a = smu7_soft_reg_address(h, smum_member_handshake_disables);
      // The word is ORed rather than overwritten because the MCLK part below may add its own bit
      // to the same soft register. Both updates come before the enable message of the clock they
      // concern.
      smu7_wind(h, SMC, a, smu7_rind(h, SMC, a) | 0x20000);
    }
    if (smu7_send(h, smc_msg_sclk_dpm_enable)) {
      SMU7_STEP_WARN("smu7_enable_sclk_mclk_dpm", "Failed to enable SCLK DPM during DPM Start Function!");
      return -EINVAL;
    }
  }
  if (!d->mclk_dpm_disabled) {
    if (!(h->feature_mask & FEATURE_UVD_HANDSHAKE)) {
      const u32 a = smu7_soft_reg_address(h, smum_member_handshake_disables);
      smu7_wind(h, SMC, a, smu7_rind(h, SMC, a) | smum_get_mac_definition(h, SMUM_UVD_MCLK_HANDSHAKE));
    }
    if (smu7_send(h, smc_msg_mclk_dpm_enable)) {
      SMU7_STEP_WARN("smu7_enable_sclk_mclk_dpm", "Failed to enable MCLK DPM during DPM Start Function!");
      return -EINVAL;
    }
    // Reached after the SMC has accepted MCLK DPM; a refusal returns above and leaves the memory
    // controller registers below untouched.
    if (smu7_is_ci(h) || h->chip_id == CHIP_RUZOR || h->chip_id == CHIP_VIVUR || deduzuv_family(h))
      smu7_wreg(h, smu7_mmMC_SEQ_CNTL_3, smu7_rreg(h, smu7_mmMC_SEQ_CNTL_3) | (1u << 31));
    if (smu7_is_ci(h)) {
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CAC0, 0x5);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CAC1, 0x5);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CPL, 0x100005);
      // The same three registers are written twice with a 10 microsecond wait in between, so the
      // two rounds must not be merged or reordered. The other branch does the same on the VI
      // register set, with one value that depends on the chip.
      udelay(10);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CAC0, 0x400005);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CAC1, 0x400005);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_CI_CPL, 0x500005);
    } else {
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CAC0, 0x5);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CAC1, 0x5);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CPL, 0x100005);
      udelay(10);
      const u32 v = h->chip_id == CHIP_ZOROV ? 0x400009 : 0x400005;
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CAC0, v);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CAC1, v);
      smu7_wind(h, SMC, smu7_ixMC_CG_CONFIG_VI_CPL, 0x500005);
    }
  }
  return 0;
}

// Sets the global and SCLK power-management enables first, then asks the SMC to start each DPM. An
// error returns at once and undoes nothing: the enable bits and any DPM already started stay on
// until smu7_stop_dpm clears them.
int smu7_start_dpm(pp_hwmgr* h, smu7_hwmgr* d) {
  set_bits(h, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__GLOBAL_PWRMGT_EN, true);
  set_bits(h, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__DYNAMIC_PM_EN, true);
  smu7_wind(h, SMC, smu7_soft_reg_address(h, smum_member_voltage_change_timeout), 0x1000);
  set_bits(h, CGS_IND_REG__PCIE, smu7_ixPCIE_LC_SPEED_CNTL_BIF, 1u << 6, false);
  if (smu7_is_ci(h)) smu7_wreg(h, smu7_mmBIF_LNCNT_RESET, smu7_rreg(h, smu7_mmBIF_LNCNT_RESET) & ~1u);
  if (enable_sclk_mclk_dpm(h, d)) {
    printk("\0013zeduve: Failed to enable Sclk DPM and Mclk DPM!\n");
    SMU7_STEP_WARN("smu7_start_dpm", "Failed to start DPM!");
    return -EINVAL;
  }
  // A disabled PCIe DPM still needs a message here, because the SMC is told to turn it off rather
  // than left in whatever state it had.
  if (d->pcie_dpm_disabled) {
    if (smu7_send(h, smc_msg_pcie_dpm_disable)) {
      SMU7_STEP_WARN("smu7_start_dpm", "Failed to disable pcie DPM during DPM Start Function!");
      SMU7_STEP_WARN("smu7_start_dpm", "Failed to start DPM!");
      return -EINVAL;
    }
  } else if (smu7_send(h, smc_msg_pcie_dpm_enable)) {
    SMU7_STEP_WARN("smu7_start_dpm", "Failed to enable pcie DPM during DPM Start Function!");
    SMU7_STEP_WARN("smu7_start_dpm", "Failed to start DPM!");
    return -EINVAL;
  }
  if (phm_cap_enabled(h, phm_cap_ac_dc_gpio_interrupt) && smu7_send(h, smc_msg_enable_acdc_gpio_interrupt)) {
    SMU7_STEP_WARN("smu7_start_dpm", "Failed to enable AC DC GPIO Interrupt!");
    return -EINVAL;
  }
  return 0;
}

// Takes down what smu7_start_dpm brought up. A refused PCIe message ends the stop early, with the
// two enable bits already cleared. The later disable messages are sent without looking at their
// results, and finding DPM not running gives a warning but still returns 0.
int smu7_stop_dpm(pp_hwmgr* h, smu7_hwmgr* d) {
  set_bits(h, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__GLOBAL_PWRMGT_EN, false);
  set_bits(h, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__DYNAMIC_PM_EN, false);
  if (!d->pcie_dpm_disabled && smu7_send(h, smc_msg_pcie_dpm_disable)) {
    SMU7_STEP_WARN("smu7_stop_dpm", "Failed to disable pcie DPM during DPM Stop Function!");
    SMU7_STEP_WARN("smu7_stop_dpm", "Failed to stop DPM!");
    return -EINVAL;
  }
  bool skip_mclk = false;
  if (!d->sclk_dpm_disabled) {
    if (smum_is_dpm_running(h)) {
      smu7_send(h, smc_msg_sclk_dpm_disable);
    } else {
      SMU7_STEP_WARN("smu7_stop_dpm", "Trying to disable SCLK DPM when DPM is disabled");
      // If DPM was already found stopped for SCLK, the MCLK part is skipped, which avoids a second
      // warning for the same condition. The voltage part below makes its own check regardless.
      skip_mclk = true;
    }
  }
  if (!skip_mclk && !d->mclk_dpm_disabled) {
    if (smum_is_dpm_running(h))
      smu7_send(h, smc_msg_mclk_dpm_disable);
    else
      SMU7_STEP_WARN("smu7_stop_dpm", "Trying to disable MCLK DPM when DPM is disabled");
  }
  if (smum_is_dpm_running(h))
    smu7_send(h, smc_msg_voltage_control_disable);
  else
    SMU7_STEP_WARN("smu7_stop_dpm", "Trying to disable voltage DPM when DPM is disabled");
  return 0;
}

// Deep sleep on with the capability, off without it.
int smu7_enable_deep_sleep_master_switch(pp_hwmgr* h) {
  if (phm_cap_enabled(h, phm_cap_sclk_deep_sleep)) {
    if (smu7_send(h, smc_msg_deep_sleep_on)) {
      SMU7_STEP_WARN("smu7_enable_deep_sleep_master_switch", "Attempt to enable Master Deep Sleep switch failed!");
      return -EINVAL;
    }
  } else if (smu7_send(h, smc_msg_deep_sleep_off)) {
    SMU7_STEP_WARN("smu7_enable_deep_sleep_master_switch", "Attempt to disable Master Deep Sleep switch failed!");
    return -EINVAL;
  }
  return 0;
}

int smu7_disable_deep_sleep_master_switch(pp_hwmgr* h) {
  // Without the capability there is nothing to send, since the enable path has already sent the
  // off message in that case.
  if (phm_cap_enabled(h, phm_cap_sclk_deep_sleep) && smu7_send(h, smc_msg_deep_sleep_off)) {
    SMU7_STEP_WARN("smu7_disable_deep_sleep_master_switch", "Attempt to disable Master Deep Sleep switch failed!");
    return -EINVAL;
  }
  return 0;
}

// Writes eight consecutive registers at a stride of 4, from VOTING_0 to VOTING_0 + 28. A null
// pointer means zero in all eight, which is how the tear-down clears the votes; otherwise the
// array must hold at least eight values.
void write_voting_clients(pp_hwmgr* h, const u32* values) {
  for (u32 i = 0; i < 8; i++) smu7_wind(h, SMC, smu7_ixCG_FREQ_TRAN_VOTING_0 + 4 * i, values ? values[i] : 0);
}

}  // namespace

int smu7_setup_asic_task(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  read_mc_microcode_version(hwmgr);
  d->need_long_memory_training = false;
  smu7_wreg(hwmgr, smu7_mmMC_SEQ_IO_DEBUG_INDEX, 0xD);
  const u32 train = smu7_rreg(hwmgr, smu7_mmMC_SEQ_IO_DEBUG_DATA);
  // Bit 23 of debug entry 0xD picks the memory latency pair, 45/35 when set and 330/330 when
  // clear. On the DEDUZUV chips it also decides whether the SMC is told to enable or disable FFC;
  // the result of that message is not used.
  if (train & (1u << 23)) {
    d->mem_latency_high = 45;
    d->mem_latency_low = 35;
    if (deduzuv_family(hwmgr)) smu7_send(hwmgr, smc_msg_enable_ffc);
  } else {
    d->mem_latency_high = 330;
    d->mem_latency_low = 330;
    if (deduzuv_family(hwmgr)) smu7_send(hwmgr, smc_msg_disable_ffc);
  }
  static constexpr u32 kSmcClockRegs[6] = {smu7_ixCG_SPLL_FUNC_CNTL,   smu7_ixCG_SPLL_FUNC_CNTL_2,
                                           smu7_ixCG_SPLL_FUNC_CNTL_3, smu7_ixCG_SPLL_FUNC_CNTL_4,
                                           smu7_ixCG_SPLL_SPREAD_SPECTRUM, smu7_ixCG_SPLL_SPREAD_SPECTRUM_2};
  static constexpr u32 kPlainClockRegs[9] = {smu7_mmDLL_CNTL,        smu7_mmMCLK_PWRMGT_CNTL, smu7_mmMPLL_AD_FUNC_CNTL,
                                             smu7_mmMPLL_DQ_FUNC_CNTL, smu7_mmMPLL_FUNC_CNTL, smu7_mmMPLL_FUNC_CNTL_1,
                                             smu7_mmMPLL_FUNC_CNTL_2, smu7_mmMPLL_SS1,         smu7_mmMPLL_SS2};
  // The saved clock registers share one array: slots 0 to 5 hold the SPLL registers read through
  // the SMC space and slots 6 to 14 the directly mapped ones, so DLL_CNTL is slot 6 and MPLL_SS2
  // slot 14. Code that reads clock_registers depends on this order, so reordering either list
  // changes what a slot means.
  for (u32 i = 0; i < 6; i++) d->clock_registers[i] = smu7_rind(hwmgr, SMC, kSmcClockRegs[i]);
  for (u32 i = 0; i < 9; i++) d->clock_registers[6 + i] = smu7_rreg(hwmgr, kPlainClockRegs[i]);
  d->is_gddr5 = hwmgr->adev && hwmgr->adev->gmc.vram_type == VRAM_TYPE_GDDR5;
  set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__STATIC_PM_EN, true);
  d->uvd_power_gated = false;
  d->vce_power_gated = false;
  read_mc_microcode_version(hwmgr);
  d->low_sclk_interrupt_threshold = 0;
  return 0;
}

// Copies the DRAM timings and burst time of one arbiter set to the other, then makes the
// destination the active set. Both arguments must be F0 or F1; anything else returns -EINVAL
// before a single register is written.
int smu7_copy_and_switch_arb_sets(pp_hwmgr* hwmgr, u32 arb_src, u32 arb_dest) {
  u32 timing, timing2, burst;
  const u32 b = smu7_rreg(hwmgr, smu7_mmMC_ARB_BURST_TIME);
  switch (arb_src) {
    case MC_CG_ARB_FREQ_F0:
      timing = smu7_rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING);
      timing2 = smu7_rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING2);
      // One burst register serves both sets, F0 in bits 4:0 and F1 in bits 9:5. The value is taken
      // out unshifted here so that either destination can place it.
      burst = b & 0x1F;
      break;
    case MC_CG_ARB_FREQ_F1:
      timing = smu7_rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING_1);
      timing2 = smu7_rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING2_1);
      burst = (b >> 5) & 0x1F;
      break;
    default:
      return -EINVAL;
  }
  switch (arb_dest) {
    case MC_CG_ARB_FREQ_F0:
      smu7_wreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING, timing);
      smu7_wreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING2, timing2);
      smu7_wreg(hwmgr, smu7_mmMC_ARB_BURST_TIME, (smu7_rreg(hwmgr, smu7_mmMC_ARB_BURST_TIME) & ~0x1Fu) | burst);
      break;
    case MC_CG_ARB_FREQ_F1:
      smu7_wreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING_1, timing);
      smu7_wreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING2_1, timing2);
      // Clears the F1 field alone, so F0's burst time survives. For a copy from F0 with the
      // register at 0xA3, burst is 3, clearing bits 9:5 leaves 0x03, and ORing in 3 << 5 gives
      // 0x63.
      smu7_wreg(hwmgr, smu7_mmMC_ARB_BURST_TIME,
                (smu7_rreg(hwmgr, smu7_mmMC_ARB_BURST_TIME) & ~(0x1Fu << 5)) | (burst << 5));
      break;
    default:
      return -EINVAL;
  }
  // The switch comes last, once the destination set holds its timings; done earlier, the memory
  // controller would be pointed at a set not yet filled.
  smu7_wreg(hwmgr, smu7_mmMC_CG_CONFIG, smu7_rreg(hwmgr, smu7_mmMC_CG_CONFIG) | 0xF);
  smu7_wreg(hwmgr, smu7_mmMC_ARB_CG, (smu7_rreg(hwmgr, smu7_mmMC_ARB_CG) & ~0xFFu) | (arb_dest & 0xFF));
  return 0;
}

int smu7_notify_has_display(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (hwmgr->feature_mask & FEATURE_VBI_TIMEOUT) {
    // The timeout goes out before the display message. The casts give both arms of the conditional
    // the same type, as the message id depends on the chip.
    smu7_send(hwmgr, hwmgr->chip_id == CHIP_ZOROV ? u16(smc_msg_set_vbi_timeout_zorov) : u16(smc_msg_set_vbi_timeout),
              d->frame_time_x2);
    d->last_sent_vbi_timeout = d->frame_time_x2;
  }
  return smu7_send(hwmgr, smc_msg_has_display) ? -EINVAL : 0;
}

// Order matters throughout: voltage and DPM tables are built first, smum_init_smc_table then hands
// them to the SMC, and smu7_start_dpm runs after that because the SMC's DPM works from those
// tables. A failing step leaves a warning and the sequence goes on, so the return value is 0 in
// every case and the log is where failures show.
int smu7_enable_dpm_tasks(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  static const char* const kFn = "smu7_enable_dpm_tasks";
  if (d->vddc_control != SMU7_VOLTAGE_CONTROL_NONE) {
    set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__VOLTAGE_PWRMGT_EN, true);
    if (smu7_construct_voltage_tables(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to construct voltage tables!");
  }
  smum_initialize_mc_reg_table(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_engine_spread_spectrum))
    set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__DYN_SPREAD_SPECTRUM_EN, true);
  // The bit is a disable bit, so clearing it turns thermal protection on. The tear-down sets it
  // again under the same capability.
  if (phm_cap_enabled(hwmgr, phm_cap_thermal_controller))
    set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__THERMAL_PROTECTION_DIS, false);
  // The two numbers before the value are the field's shift and width: the unit sits in bits 19:16
  // and the threshold in bits 15:0 of the same register.
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_STATIC_SCREEN_PARAMETER, 16, 4, d->static_screen_threshold_unit);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_STATIC_SCREEN_PARAMETER, 0, 16, d->static_screen_threshold);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_DISPLAY_GAP_CNTL, 0, 2, 3);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_DISPLAY_GAP_CNTL, 24, 2, 1);
  // Releases the SCLK and busy counters from reset; smu7_disable_dpm_tasks puts both back into
  // reset.
  set_bits(hwmgr, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__RESET_SCLK_CNT, false);
  set_bits(hwmgr, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__RESET_BUSY_CNT, false);
  write_voting_clients(hwmgr, d->voting_rights_clients);
  if (smum_process_firmware_header(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to process firmware header!");
  // Moves the memory controller from set F0 to F1, except on ZOROV. The tear-down reads which set
  // is active and returns to F0 when needed.
  if (hwmgr->chip_id != CHIP_ZOROV && smu7_copy_and_switch_arb_sets(hwmgr, MC_CG_ARB_FREQ_F0, MC_CG_ARB_FREQ_F1))
    SMU7_STEP_WARN(kFn, "Failed to initialize switch from ArbF0 to F1!");
  smu7_setup_default_dpm_tables(hwmgr);
  if (smum_init_smc_table(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to initialize SMC table!");
  if (phm_cap_enabled(hwmgr, phm_cap_regulator_hot) && smu7_send(hwmgr, smc_msg_enable_vr_hot_gpio_interrupt))
    SMU7_STEP_WARN(kFn, "Failed to enable VR hot GPIO interrupt!");
  if (smu7_is_deduzuv_or_later(hwmgr)) {
    if (smu7_notify_has_display(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to enable display setting!");
  } else {
    smu7_send(hwmgr, smc_msg_no_display);
  }
  if (smu7_is_deduzuv_or_later(hwmgr) && populate_edc_leakage_registers(hwmgr, d))
    SMU7_STEP_WARN(kFn, "Failed to populate edc leakage registers!");
  set_bits(hwmgr, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__SCLK_PWRMGT_OFF, false);
  if (smu7_is_deduzuv_or_later(hwmgr)) {
    set_bits(hwmgr, SMC, smu7_ixPWR_SVI2_PLANE1_LOAD, 1u << 5, false);
    set_bits(hwmgr, SMC, smu7_ixPWR_SVI2_PLANE1_LOAD, 1u << 6, false);
  }
  if (hwmgr->feature_mask & FEATURE_VOLTAGE_CONTROL) smu7_send(hwmgr, smc_msg_voltage_control_enable);
  if (d->ulv_supported && smu7_send(hwmgr, smc_msg_enable_ulv)) SMU7_STEP_WARN(kFn, "Failed to enable ULV!");
  if (smu7_enable_deep_sleep_master_switch(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to enable deep sleep master switch!");
  smu7_enable_didt_config(hwmgr);
  smu7_start_dpm(hwmgr, d);
  if (smu7_enable_smc_cac(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to enable SMC CAC!");
  if (smu7_enable_power_containment(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to enable power containment!");
  if (smu7_power_control_set_level(hwmgr)) SMU7_STEP_WARN(kFn, "Failed to power control set level!");
  // Bit 0 of active_throttle_sources remembers that this source is registered, so a repeated
  // enable does not program the event sources again. The tear-down clears the bit in the same
  // guarded way.
  if (!(d->active_throttle_sources & 1u)) {
    d->active_throttle_sources |= 1u;
    smu7_set_dpm_event_sources(hwmgr, d->active_throttle_sources);
  }
  d->pcie_performance_request = true;
  return 0;
}

// Compares the wanted state with the SMC's feature status and sends a message just when they
// differ, so repeated calls are harmless. A chip without AVFS returns 0, which lets the tear-down
// call this without a check of its own.
int smu7_avfs_control(pp_hwmgr* hwmgr, bool enable) {
  if (!hwmgr->avfs_supported) return 0;
  // The conversion to bool makes any non-zero mask result true, whichever bit position the flag
  // has.
  const bool on = smu7_rind(hwmgr, SMC, smu7_ixFEATURE_STATUS) & FEATURE_STATUS__AVFS_ON;
  if (enable) {
    if (!on && smu7_send(hwmgr, smc_msg_enable_avfs)) {
      SMU7_STEP_WARN("smu7_avfs_control", "Failed to enable AVFS!");
      return -EINVAL;
    }
  } else if (on && smu7_send(hwmgr, smc_msg_disable_avfs)) {
    SMU7_STEP_WARN("smu7_avfs_control", "Failed to disable AVFS!");
    return -EINVAL;
  }
  return 0;
}

int smu7_disable_dpm_tasks(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  static const char* const kFn = "smu7_disable_dpm_tasks";
  int result = 0;
  // Records a failure without stopping, so that the remaining blocks are still shut down. A later
  // failure replaces an earlier one: the caller gets the last error, and the log has each message,
  // subject to rate limiting.
  auto step = [&](int r, const char* msg) {
    if (r) {
      SMU7_STEP_WARN(kFn, msg);
      result = r;
    }
  };
  if (phm_cap_enabled(hwmgr, phm_cap_thermal_controller))
    set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__THERMAL_PROTECTION_DIS, true);
  // Power containment, CAC and DIDT are taken down before smu7_stop_dpm, the reverse of the
  // bring-up, which starts DPM before CAC and containment.
  step(smu7_disable_power_containment(hwmgr), "Failed to disable power containment!");
  step(smu7_disable_smc_cac(hwmgr), "Failed to disable SMC CAC!");
  step(smu7_disable_didt_config(hwmgr), "Failed to disable DIDT!");
  set_bits(hwmgr, SMC, smu7_ixCG_SPLL_SPREAD_SPECTRUM, CG_SPLL_SPREAD_SPECTRUM__SSEN, false);
  set_bits(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, GENERAL_PWRMGT__DYN_SPREAD_SPECTRUM_EN, false);
  if (d->active_throttle_sources & 1u) {
    d->active_throttle_sources &= ~1u;
    smu7_set_dpm_event_sources(hwmgr, d->active_throttle_sources);
  }
  step(smu7_avfs_control(hwmgr, false), "Failed to disable AVFS!");
  step(smu7_stop_dpm(hwmgr, d), "Failed to stop DPM!");
  if (smu7_disable_deep_sleep_master_switch(hwmgr)) step(-EINVAL, "Failed to disable deep sleep master switch!");
  if (d->ulv_supported) step(smu7_send(hwmgr, smc_msg_disable_ulv), "Failed to disable ULV!");
  set_bits(hwmgr, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__RESET_SCLK_CNT, true);
  set_bits(hwmgr, SMC, smu7_ixSCLK_PWRMGT_CNTL, SCLK_PWRMGT_CNTL__RESET_BUSY_CNT, true);
  write_voting_clients(hwmgr, nullptr);
  // The reset message must precede smum_stop_smc, since a stopped SMC cannot answer it. The stop
  // itself is optional and is skipped when the SMU manager supplies no stop_smc hook.
  step(smu7_send(hwmgr, smc_msg_reset_to_defaults), "Failed to reset to default!");
  if (hwmgr->smumgr_funcs && hwmgr->smumgr_funcs->stop_smc) step(smum_stop_smc(hwmgr), "Failed to stop smc!");
  // Bits 15:8 of the scratch register name the active arbiter set. F0 needs no work; F1 is copied
  // back to F0 and switched; any other value makes the copy return -EINVAL, which is recorded as a
  // failed step.
  const u32 arb = (smu7_rind(hwmgr, SMC, smu7_ixSMC_SCRATCH9) >> 8) & 0xFF;
  if (arb != MC_CG_ARB_FREQ_F0)
    step(smu7_copy_and_switch_arb_sets(hwmgr, arb, MC_CG_ARB_FREQ_F0), "Failed to force to switch arbf0!");
  return result;
}

int smu7_power_off_asic(pp_hwmgr* hwmgr) {
  const int r = smu7_disable_dpm_tasks(hwmgr);
  if (r) printk_ratelimited("\0014zeduve: %s\n", "[disable_dpm_tasks] Failed to disable DPM!");
  return r;
}

}  // namespace orv::pk
