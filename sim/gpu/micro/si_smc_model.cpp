/*
 * Plays the SI SMC for the simulated GPU: the constructor puts hooks on the message, thermal,
 * profile-index and access-control registers and on the SMC index space. A driver uploads an image
 * with auto-increment, writes the jump word at 0, then releases reset and clock; that last control
 * write decides fw_ok_, and message() answers only while running() and fw_ok_ both hold. Answered
 * messages change flags that the read hooks and the test accessors report. The hooks capture this,
 * so the model must stay alive and in place while its GPU is accessed.
 */
#include "sim/gpu/micro/si_smc_model.h"

#include <string.h>

#include <string>

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "runtime/os/cpu.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace z = orv;

// Adds the registers by dword offset, whereas the hooks and pokes below use byte offsets, four
// times as large.
void add_si_smc_regs(ChipProfile& p) {
  auto& r = p.regs;
  auto reg = [&](const char* n, uint32_t d) {
    // The scan covers the whole profile, including entries added by this call, so a dword that
    // already has a name keeps it and calling this twice adds nothing.
    for (const NamedReg& x : r)
      if (x.dword == d) return;
    r.push_back({n, d, RegKind::Plain});
  };
  static const struct {
    const char* n;
    uint32_t d;
  } regs[] = {
      {"SMC_IND_ACCESS_CNTL", z::si_mmSMC_IND_ACCESS_CNTL},
      {"SMC_MESSAGE_0", z::si_mmSMC_MESSAGE_0},
      {"SMC_RESP_0", z::si_mmSMC_RESP_0},
      {"SMC_SCRATCH0", z::si_mmSMC_SCRATCH0},
      {"CB_CGTT_SCLK_CTRL", z::si_mmCB_CGTT_SCLK_CTRL},
      {"CG_SPLL_FUNC_CNTL_3", z::si_mmCG_SPLL_FUNC_CNTL_3},
      {"CG_SPLL_FUNC_CNTL_4", z::si_mmCG_SPLL_FUNC_CNTL_4},
      {"CG_SPLL_SPREAD_SPECTRUM", z::si_mmCG_SPLL_SPREAD_SPECTRUM},
      {"CG_SPLL_SPREAD_SPECTRUM_2", z::si_mmCG_SPLL_SPREAD_SPECTRUM_2},
      {"SCLK_MIN_DIV", z::si_mmSCLK_MIN_DIV},
      {"DCCG_DISP_SLOW_SELECT", z::si_mmDCCG_DISP_SLOW_SELECT},
      {"CG_THERMAL_CTRL", z::si_mmCG_THERMAL_CTRL},
      {"CG_FDO_STATUS", z::si_mmCG_FDO_STATUS},
      {"CG_THERMAL_INT", z::si_mmCG_THERMAL_INT},
      {"CG_MULT_THERMAL_CTRL", z::si_mmCG_MULT_THERMAL_CTRL},
      {"CG_MULT_THERMAL_STATUS", z::si_mmCG_MULT_THERMAL_STATUS},
      {"CG_FDO_CTRL0", z::si_mmCG_FDO_CTRL0},
      {"CG_FDO_CTRL1", z::si_mmCG_FDO_CTRL1},
      {"CG_FDO_CTRL2", z::si_mmCG_FDO_CTRL2},
      {"CG_TACH_CTRL", z::si_mmCG_TACH_CTRL},
      {"GENERAL_PWRMGT", z::si_mmGENERAL_PWRMGT},
      {"CG_TPC", z::si_mmCG_TPC},
      {"SCLK_PWRMGT_CNTL", z::si_mmSCLK_PWRMGT_CNTL},
      {"TARGET_AND_CURRENT_PROFILE_INDEX", z::si_mmTARGET_AND_CURRENT_PROFILE_INDEX},
      {"CG_FTV", z::si_mmCG_FTV},
      {"CG_BSP", z::si_mmCG_BSP},
      {"CG_SSP", z::si_mmCG_SSP},
      {"CG_GIT", z::si_mmCG_GIT},
      {"CG_DISPLAY_GAP_CNTL", z::si_mmCG_DISPLAY_GAP_CNTL},
      {"CG_CAC_CTRL", z::si_mmCG_CAC_CTRL},
      {"DPG_PIPE_STUTTER_CONTROL", z::si_mmDPG_PIPE_STUTTER_CONTROL},
      {"BIOS_SCRATCH_4", z::si_mmBIOS_SCRATCH_4},
      {"MC_CG_CONFIG", z::si_mmMC_CG_CONFIG},
      {"MC_ARB_DRAM_TIMING", z::si_mmMC_ARB_DRAM_TIMING},
      {"MC_ARB_DRAM_TIMING2", z::si_mmMC_ARB_DRAM_TIMING2},
      {"MC_ARB_CG", z::si_mmMC_ARB_CG},
      {"MC_ARB_DRAM_TIMING_1", z::si_mmMC_ARB_DRAM_TIMING_1},
      {"MC_ARB_DRAM_TIMING_2", z::si_mmMC_ARB_DRAM_TIMING_2},
      {"MC_ARB_DRAM_TIMING_3", z::si_mmMC_ARB_DRAM_TIMING_3},
      {"MC_ARB_DRAM_TIMING2_1", z::si_mmMC_ARB_DRAM_TIMING2_1},
      {"MC_ARB_DRAM_TIMING2_2", z::si_mmMC_ARB_DRAM_TIMING2_2},
      {"MC_ARB_DRAM_TIMING2_3", z::si_mmMC_ARB_DRAM_TIMING2_3},
      {"MC_ARB_BURST_TIME", z::si_mmMC_ARB_BURST_TIME},
      {"MC_SEQ_RAS_TIMING", z::si_mmMC_SEQ_RAS_TIMING},
      {"MC_SEQ_CAS_TIMING", z::si_mmMC_SEQ_CAS_TIMING},
      {"MC_SEQ_MISC_TIMING", z::si_mmMC_SEQ_MISC_TIMING},
      {"MC_SEQ_MISC_TIMING2", z::si_mmMC_SEQ_MISC_TIMING2},
      {"MC_SEQ_PMG_DVS_CMD", z::si_mmMC_SEQ_PMG_DVS_CMD},
      {"MC_SEQ_PMG_DVS_CTL", z::si_mmMC_SEQ_PMG_DVS_CTL},
      {"MC_SEQ_RD_CTL_D0", z::si_mmMC_SEQ_RD_CTL_D0},
      {"MC_SEQ_RD_CTL_D1", z::si_mmMC_SEQ_RD_CTL_D1},
      {"MC_SEQ_WR_CTL_D0", z::si_mmMC_SEQ_WR_CTL_D0},
      {"MC_PMG_AUTO_CMD", z::si_mmMC_PMG_AUTO_CMD},
      {"MC_PMG_CMD_EMRS", z::si_mmMC_PMG_CMD_EMRS},
      {"MC_SEQ_MISC1", z::si_mmMC_SEQ_MISC1},
      {"MC_SEQ_RESERVE_M", z::si_mmMC_SEQ_RESERVE_M},
      {"MC_SEQ_MISC5", z::si_mmMC_SEQ_MISC5},
      {"MC_SEQ_MISC6", z::si_mmMC_SEQ_MISC6},
      {"MC_SEQ_MISC7", z::si_mmMC_SEQ_MISC7},
      {"MC_SEQ_RAS_TIMING_LP", z::si_mmMC_SEQ_RAS_TIMING_LP},
      {"MC_SEQ_CAS_TIMING_LP", z::si_mmMC_SEQ_CAS_TIMING_LP},
      {"MC_SEQ_MISC_TIMING_LP", z::si_mmMC_SEQ_MISC_TIMING_LP},
      {"MC_SEQ_MISC_TIMING2_LP", z::si_mmMC_SEQ_MISC_TIMING2_LP},
      {"MC_SEQ_RD_CTL_D1_LP", z::si_mmMC_SEQ_RD_CTL_D1_LP},
      {"MC_SEQ_WR_CTL_D0_LP", z::si_mmMC_SEQ_WR_CTL_D0_LP},
      {"MC_SEQ_PMG_CMD_EMRS_LP", z::si_mmMC_SEQ_PMG_CMD_EMRS_LP},
      {"MC_SEQ_PMG_CMD_MRS_LP", z::si_mmMC_SEQ_PMG_CMD_MRS_LP},
      {"MC_PMG_CMD_MRS", z::si_mmMC_PMG_CMD_MRS},
      {"MC_SEQ_PMG_DVS_CTL_LP", z::si_mmMC_SEQ_PMG_DVS_CTL_LP},
      {"MC_SEQ_RD_CTL_D0_LP", z::si_mmMC_SEQ_RD_CTL_D0_LP},
      {"MC_PMG_CMD_MRS1", z::si_mmMC_PMG_CMD_MRS1},
      {"MC_SEQ_PMG_CMD_MRS1_LP", z::si_mmMC_SEQ_PMG_CMD_MRS1_LP},
      {"MC_SEQ_PMG_DVS_CMD_LP", z::si_mmMC_SEQ_PMG_DVS_CMD_LP},
      {"MC_SEQ_WR_CTL_2", z::si_mmMC_SEQ_WR_CTL_2},
      {"MC_SEQ_WR_CTL_2_LP", z::si_mmMC_SEQ_WR_CTL_2_LP},
      {"MC_SEQ_PMG_TIMING", z::si_mmMC_SEQ_PMG_TIMING},
      {"MC_SEQ_PMG_TIMING_LP", z::si_mmMC_SEQ_PMG_TIMING_LP},
      {"MPLL_BYPASSCLK_SEL", z::si_mmMPLL_BYPASSCLK_SEL},
      {"DLL_CNTL", z::si_mmDLL_CNTL},
      {"MPLL_FUNC_CNTL", z::si_mmMPLL_FUNC_CNTL},
      {"MPLL_FUNC_CNTL_1", z::si_mmMPLL_FUNC_CNTL_1},
      {"MPLL_FUNC_CNTL_2", z::si_mmMPLL_FUNC_CNTL_2},
      {"MPLL_AD_FUNC_CNTL", z::si_mmMPLL_AD_FUNC_CNTL},
      {"MPLL_DQ_FUNC_CNTL", z::si_mmMPLL_DQ_FUNC_CNTL},
      {"MPLL_SS1", z::si_mmMPLL_SS1},
      {"MPLL_SS2", z::si_mmMPLL_SS2},
  };
  for (const auto& x : regs) reg(x.n, x.d);
  // Offsets 1 to 14 share one name and differ only by dword; offset 0 gets its own name below.
  for (uint32_t i = 1; i < 15; ++i) reg("CG_FFCT", z::si_mmCG_FFCT_0 + i);
  reg("CG_FFCT_0", z::si_mmCG_FFCT_0);
}

SiSmcModel::SiSmcModel(Gpu& gpu) : gpu_(gpu), sram_(kSramBytes, 0) {
  RegisterFile& rf = gpu_.regs();
  IndirectSpace& smc = gpu_.smc();
  // Out of power-on the SMC is held in reset with its clock off.
  smc.poke(z::si_ixSMC_SYSCON_RESET_CNTL, z::SI_RST_REG);
  // running() needs both this bit and the reset bit clear, so releasing only one of them does not
  // start the SMC.
  smc.poke(z::si_ixSMC_SYSCON_CLOCK_CNTL_0, z::SI_CK_DISABLE);
  // The board firmware set the fan's full duty.
  rf.poke(4 * z::si_mmCG_FDO_CTRL1, 255);
  rf.on_write(4 * z::si_mmSMC_MESSAGE_0, [this](uint32_t, uint32_t v, uint32_t) { message(v & 0xFF); });
  // The thermal sensor follows the engines' load; the SMC's current level,
  // unless the driver forced one, is the highest enabled level while the
  // graphics engine works and the lowest when it idles.
  rf.on_read(4 * z::si_mmCG_MULT_THERMAL_STATUS, [this](uint32_t, uint32_t stored) {
    // Once a test has set a temperature, the poked register value is returned as it stands.
    if (temperature_set_) return stored;
    // Whole degrees go in bits 9 to 17: 65500 millidegrees becomes 65, stored as 65 << 9 = 0x8200.
    return (stored & ~(0x1FFu << 9)) | ((gpu_.temperature_mdeg() / 1000) & 0x1FF) << 9;
  });
  rf.on_read(4 * z::si_mmTARGET_AND_CURRENT_PROFILE_INDEX, [this](uint32_t, uint32_t stored) {
    // In these cases the level last stored by update_level() is reported.
    if (forced_ || halted_ || !enabled_levels_) return stored;
    // enabled_levels_ is a count, not a mask: 3 means levels 0 to 2, so load reports 2.
    const uint32_t level = gpu_.engine_load() ? enabled_levels_ - 1 : 0;
    return (stored & ~0xF0u) | (level & 0xF) << 4;
  });
  // Setting auto-increment starts an upload.
  rf.on_write(4 * z::si_mmSMC_IND_ACCESS_CNTL, [this](uint32_t, uint32_t v, uint32_t) {
    if (v & z::SI_AUTO_INCREMENT_IND_0) {
      // ~0u marks that no word has arrived yet; the first auto-incremented write replaces it with
      // its address. Writing the control again with the bit set restarts the count, even in the
      // middle of an upload.
      upload_start_ = ~0u;
      upload_words_ = 0;
    }
  });
  auto auto_inc = [this] { return (gpu_.regs().peek(4 * z::si_mmSMC_IND_ACCESS_CNTL) & z::SI_AUTO_INCREMENT_IND_0) != 0; };
  smc.on_read([this, auto_inc](uint32_t a, uint32_t* v) {
    if (a < kSramBytes) {
      *v = sram_word(a & ~3u);
      // The index advances from the address as given, not the aligned one: reading at 0x102
      // returns the word at 0x100 and moves on to 0x106.
      if (auto_inc()) gpu_.set_smc_index(a + 4);
      return true;
    }
    if (a == z::si_ixSMC_SYSCON_CLOCK_CNTL_0) {
      // Busy while the SMC runs and has not halted.
      uint32_t c = gpu_.smc().peek(a) & ~z::SI_CKEN;
      // Worked out on each read from the cleared bit, so a driver polling after Halt sees it drop
      // whatever value is stored.
      if (running() && !halted_) c |= z::SI_CKEN;
      *v = c;
      return true;
    }
    return false;
  });
  smc.on_write([this, auto_inc](uint32_t a, uint32_t v) {
    if (a < kSramBytes) {
      const bool inc = auto_inc();
      set_sram_word(a & ~3u, v);
      // Interrupt state is sampled only for auto-incremented words; for a plain write false just
      // means it was not looked at.
      const bool masked = inc && !(orv::cpu::save_flags() & orv::cpu::kFlagsIF);
      // The message count places this write among the logged messages. clear_traces() empties both
      // logs together, which keeps the two in step.
      sram_writes_.push_back({a & ~3u, v, inc, messages_.size(), masked});
      if (inc) {
        // Only the first word sets the start, which is where the tag is looked for when the SMC
        // starts.
        if (upload_start_ == ~0u) upload_start_ = a & ~3u;
        ++upload_words_;
        gpu_.set_smc_index(a + 4);
      }
      return;
    }
    if (a == z::si_ixSMC_SYSCON_RESET_CNTL || a == z::si_ixSMC_SYSCON_CLOCK_CNTL_0) {
      // running() peeks at the stored controls, so this relies on the new value being visible
      // there by the time the hook runs.
      if (!running()) {
        // Stopping forgets a halt, so the next start begins unhalted. fw_ok_ keeps its old value,
        // which does no harm because message() tests running() first.
        halted_ = false;
        return;
      }
      // Started: the jump word at 0 must name the tagged image.
      const std::string tag = std::string(fixtures::kFwModelTag) + "SMC";
      const bool jump = sram_word(0) == 0x0E004040u;
      // The image is judged only at a control write that leaves the SMC running, so jump word and
      // upload must be in place by then. The range tests come before memcmp so that it never reads
      // past the SRAM.
      fw_ok_ = jump && upload_start_ != ~0u && upload_start_ + tag.size() <= kSramBytes &&
               memcmp(&sram_[upload_start_], tag.data(), tag.size()) == 0;
    }
  });
}

bool SiSmcModel::running() const {
  // peek is used because the read hook of the clock control itself calls running(), and a hooked
  // read would come back here. The cast is needed since smc() is called on a const model.
  const IndirectSpace& smc = const_cast<Gpu&>(gpu_).smc();
  return !(smc.peek(z::si_ixSMC_SYSCON_RESET_CNTL) & z::SI_RST_REG) &&
         !(smc.peek(z::si_ixSMC_SYSCON_CLOCK_CNTL_0) & z::SI_CK_DISABLE);
}

uint32_t SiSmcModel::sram_word(uint32_t a) const {
  // The last full word starts at 0x1FFFC; one at 0x1FFFD would run past the end and reads as 0.
  if (a + 4 > kSramBytes) return 0;
  return uint32_t(sram_[a]) << 24 | uint32_t(sram_[a + 1]) << 16 | uint32_t(sram_[a + 2]) << 8 | sram_[a + 3];
}

void SiSmcModel::set_sram_word(uint32_t a, uint32_t v) {
  if (a + 4 > kSramBytes) return;
  // The most significant byte goes first: 0x12345678 is stored as 12 34 56 78. Nothing is logged
  // here, so direct calls leave no trace in sram_writes_.
  for (int i = 0; i < 4; ++i) sram_[a + i] = uint8_t(v >> (24 - 8 * i));
}

// Counts since the last clear_traces(), including messages that got no answer, because message()
// logs before it decides.
size_t SiSmcModel::count(uint8_t id) const {
  size_t n = 0;
  for (const Message& m : messages_) n += m.id == id;
  return n;
}

// Ids come in sending order with repeats kept, so a test can compare whole sequences.
std::vector<uint8_t> SiSmcModel::message_ids() const {
  std::vector<uint8_t> out;
  for (const Message& m : messages_) out.push_back(m.id);
  return out;
}

// The thermal block compares the temperature with the limits of the
// thermal interrupt register (high in bits 8-15, low in bits 16-23): rising
// to the high one raises source 230, falling below the low one source 231,
// each unless its mask bit (24, 25) is set, once the firmware has enabled
// the thermal interrupt.
void SiSmcModel::set_temperature(uint32_t degrees) {
  // The first call compares with the load-driven temperature, later calls with the value the
  // previous call stored. It must be read before the poke below overwrites it.
  const uint32_t was = temperature_set_ ? (gpu_.regs().peek(4 * z::si_mmCG_MULT_THERMAL_STATUS) >> 9) & 0x1FF
                                        : gpu_.temperature_mdeg() / 1000;
  temperature_set_ = true;
  gpu_.regs().poke(4 * z::si_mmCG_MULT_THERMAL_STATUS, (degrees & 0x1FF) << 9);
  const uint32_t v = gpu_.regs().peek(4 * z::si_mmCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  uint32_t source = 0;
  // Only a crossing counts, not a level. With high 90 and low 80, going from 85 to 92 raises 230,
  // 92 to 95 raises nothing, and 95 to 79 raises 231.
  if (high && was < high && degrees >= high && !(v & 1u << 24)) source = 230;
  else if (was >= low && degrees < low && !(v & 1u << 25)) source = 231;
  IhWriter* ih = gpu_.ih_writer();
  // The new temperature is already stored, so a crossing dropped here is not raised later; the
  // limit has to be crossed again.
  if (!source || !thermal_irq_ || !ih) return;
  IhWriter::Vector vec;
  vec.source = source;
  // Counts only vectors the interrupt writer accepted.
  if (ih->raise(vec)) ++thermal_vectors_;
}

void SiSmcModel::update_level() {
  // Zero enabled levels is treated as one, which keeps n - 1 from wrapping.
  const uint32_t n = enabled_levels_ ? enabled_levels_ : 1;
  // A forced state stores the top enabled level: with 3 levels that is 2, or 0x20 in the register.
  // Unforced it stores 0, which the read hook replaces under load.
  const uint32_t level = forced_ ? n - 1 : 0;
  const uint32_t d = 4 * z::si_mmTARGET_AND_CURRENT_PROFILE_INDEX;
  gpu_.regs().poke(d, (gpu_.regs().peek(d) & ~0xF0u) | (level & 0xF) << 4);
}

void SiSmcModel::message(uint32_t id) {
  // The parameter is taken at the moment the message is written, so a driver has to fill the
  // scratch register first.
  const uint32_t arg = gpu_.regs().peek(4 * z::si_mmSMC_SCRATCH0);
  messages_.push_back({uint8_t(id), arg});
  const uint32_t resp_reg = 4 * z::si_mmSMC_RESP_0;
  // Cleared before any early return, so a message that goes unanswered cannot be mistaken for the
  // previous one's success.
  gpu_.regs().poke(resp_reg, 0);
  // halted_ is not tested here, otherwise Resume could never be answered after a Halt.
  if (!running() || !fw_ok_) return;
  auto it = answers_.find(uint8_t(id));
  const Answer a = it == answers_.end() ? Answer::Ok : it->second.first;
  if (a == Answer::Never) return;
  // The chosen value is posted without any state change, even if that value is 1.
  if (a == Answer::Other) {
    gpu_.regs().poke(resp_reg, it->second.second);
    return;
  }
  // Ids outside 0x10 to 0x88 get 0xFF. An answer set to Never or Other has already taken effect
  // above, even for such an id.
  if (id < 0x10 || id > 0x88) {
    gpu_.regs().poke(resp_reg, 0xFF);
    return;
  }
  gpu_.regs().poke(resp_reg, 1);
  switch (id) {
    case z::SI_MSG_Halt: halted_ = true; break;
    case z::SI_MSG_Resume: halted_ = false; break;
    case z::SI_MSG_EnableThermalInterrupt: thermal_irq_ = true; break;
    case z::SI_MSG_SwitchToSwState: ++switches_; break;
    // forced_ must change before update_level(), which reads it.
    case z::SI_MSG_NoForcedLevel: forced_ = false; update_level(); break;
    case z::SI_MSG_EnableCac: cac_ = true; break;
    case z::SI_MSG_DisableCac: cac_ = false; break;
    case z::SI_MSG_TDPClampingActive: containment_ = true; break;
    case z::SI_MSG_TDPClampingInactive: containment_ = false; break;
    case z::SI_MSG_StartFanControl: fan_ = true; break;
    case z::SI_MSG_StopFanControl: fan_ = false; break;
    case z::SI_MSG_NoDisplay: display_ = false; break;
    case z::SI_MSG_HasDisplay: display_ = true; break;
    case z::SI_MSG_EnableLongTermAvg: lta_ = true; break;
    case z::SI_MSG_DisableLongTermAvg: lta_ = false; break;
    case z::SI_MSG_SetEnabledLevels: enabled_levels_ = arg; update_level(); break;
    // The argument only switches forcing on or off; the level itself comes from the enabled count,
    // so this and SetEnabledLevels may arrive in either order.
    case z::SI_MSG_SetForcedLevels: forced_ = arg != 0; update_level(); break;
    // Long-term average, display flag, thermal interrupt and level settings keep their values.
    case z::SI_MSG_ResetToDefaults: cac_ = dte_ = containment_ = fan_ = false; break;
    case z::SI_MSG_EnableDTE: dte_ = true; break;
    case z::SI_MSG_DisableDTE: dte_ = false; break;
    // Other ids in range have already been logged and answered 1, and change nothing else.
    default: break;
  }
}

}  // namespace sim
