/*
 * Plays the RZ SMC for the simulated GPU through hooks on its register file and SMC index space. A
 * write to the message register runs message(), which logs the id with its argument, posts a
 * response and, when the answer is Ok, updates the mask, level and power flags. The read hook
 * turns the level state into the profile index, while index-space SRAM accesses share one byte
 * array with sram_word and set_sram_word. The hooks capture this, so the model must stay alive and
 * in place while its GPU is accessed.
 */
#include "sim/gpu/micro/rz_smc_model.h"

#include "drivers/gpu/drm/dov/pm/rz_dpm.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace z = orv;

void add_rz_smc_regs(ChipProfile& p) {
  p.regs.push_back({"SMC_IND_ACCESS_CNTL", z::rz_mmSMC_IND_ACCESS_CNTL, RegKind::Plain});
  p.regs.push_back({"SMC_MESSAGE_0", z::rz_mmSMC_MESSAGE_0, RegKind::Plain});
  p.regs.push_back({"SMC_RESP_0", z::rz_mmSMC_RESP_0, RegKind::Plain});
  p.regs.push_back({"SMC_MSG_ARG_0", z::rz_mmSMC_MSG_ARG_0, RegKind::Plain});
}

RzSmcModel::RzSmcModel(Gpu& gpu) : gpu_(gpu), sram_(kSramBytes, 0) {
  // set_sram_word goes straight to the bytes, so these header words never show up in sram_writes_.
  set_sram_word(z::RZ_SMC_HEADER_DPM_TABLE, kDpmTable);
  set_sram_word(z::RZ_SMC_HEADER_SOFT_REGISTERS, kSoftRegs);
  // The firmware is running: the response register holds its last answer.
  gpu_.regs().poke(4 * z::rz_mmSMC_RESP_0, 1);
  gpu_.regs().on_write(4 * z::rz_mmSMC_MESSAGE_0, [this](uint32_t, uint32_t v, uint32_t) { message(v & 0xFFFF); });
  IndirectSpace& smc = gpu_.smc();
  smc.on_read([this](uint32_t a, uint32_t* v) {
    // Any byte address selects its whole word: 0x20035 reads the word at 0x20034.
    if (a < kSramBytes) {
      *v = sram_word(a & ~3u);
      return true;
    }
    // The level it runs: the forced one, else the lowest enabled level at
    // rest and the highest while the graphics engine works.
    if (a == z::rz_ixTARGET_AND_CURRENT_PROFILE_INDEX) {
      // With mask 0x0C and nothing forced, this gives 2 at rest and 3 under load.
      const uint32_t level = !forced_ && gpu_.engine_load() ? highest_enabled() : current_level_;
      *v = (gpu_.smc().peek(a) & ~(0x1Fu << 16)) | level << 16;
      return true;
    }
    // The thermal sensor (degrees = raw / 8 - 49) reads the die temperature
    // that follows the load, until a test sets a raw value.
    if (a == z::rz_ixCG_THERMAL_STATUS && !temperature_set_) {
      *v = (gpu_.temperature_mdeg() / 1000 + 49) * 8;
      return true;
    }
    return false;
  });
  smc.on_write([this](uint32_t a, uint32_t v) {
    if (a >= kSramBytes) return;
    set_sram_word(a & ~3u, v);
    sram_writes_.push_back({a & ~3u, v});
  });
}

uint32_t RzSmcModel::sram_word(uint32_t a) const {
  // The last full word starts at 0x3FFFC; one at 0x3FFFD would run past the end.
  if (a + 4 > kSramBytes) return 0;
  return uint32_t(sram_[a]) << 24 | uint32_t(sram_[a + 1]) << 16 | uint32_t(sram_[a + 2]) << 8 | sram_[a + 3];
}

void RzSmcModel::set_sram_word(uint32_t a, uint32_t v) {
  if (a + 4 > kSramBytes) return;
  for (int i = 0; i < 4; ++i) sram_[a + i] = uint8_t(v >> (24 - 8 * i));
}

// The value is stored raw, so 60 degrees is (60 + 49) * 8 = 872.
void RzSmcModel::set_temperature_raw(uint32_t raw) {
  temperature_set_ = true;
  gpu_.smc().poke(z::rz_ixCG_THERMAL_STATUS, raw);
}

size_t RzSmcModel::count(uint16_t id) const {
  size_t n = 0;
  for (const Message& m : messages_) n += m.id == id;
  return n;
}

uint32_t RzSmcModel::highest_enabled() const {
  // Testing before the decrement lets the unsigned counter visit 7 down to 0 and stop. An empty
  // mask gives 0, the same as level 0 alone.
  for (uint32_t i = 8; i-- > 0;)
    if (enabled_mask_ & (1u << i)) return i;
  return 0;
}

uint32_t RzSmcModel::lowest_enabled() const {
  for (uint32_t i = 0; i < 8; ++i)
    if (enabled_mask_ & (1u << i)) return i;
  return 0;
}

void RzSmcModel::message(uint32_t id) {
  const uint32_t arg = gpu_.regs().peek(4 * z::rz_mmSMC_MSG_ARG_0);
  messages_.push_back({uint16_t(id), arg});
  auto it = answers_.find(uint16_t(id));
  const Answer a = it == answers_.end() ? Answer::Ok : it->second;
  uint32_t resp = 1;
  switch (a) {
    case Answer::Ok: break;
    case Answer::Never: resp = 0; break;
    case Answer::Unrecognised: resp = 0xFE; break;
    case Answer::Failed: resp = 0xFF; break;
  }
  gpu_.regs().poke(4 * z::rz_mmSMC_RESP_0, resp);
  // A faulted message is logged but changes no state.
  if (a != Answer::Ok) return;
  switch (id) {
    case z::PPSMC_MSG_SCLKDPM_SetEnabledMask:
      enabled_mask_ = arg & 0xFF;
      // While a level is forced the new mask is only stored; NoForcedLevel applies it later.
      if (!forced_) current_level_ = lowest_enabled();
      break;
    case z::PPSMC_MSG_DPM_ForceState:
      forced_ = true;
      current_level_ = arg & 0x1F;
      break;
    case z::PPSMC_MSG_NoForcedLevel:
      forced_ = false;
      current_level_ = lowest_enabled();
      break;
    // The reply goes to the SMC-space argument register, not to the one that carried the argument
    // in.
    case z::PPSMC_MSG_SCLKDPM_GetEnabledMask: gpu_.smc().poke(z::rz_ixSMC_MSG_ARG_0, enabled_mask_); break;
    case z::PPSMC_MSG_DPM_Enable: dpm_ = true; break;
    case z::PPSMC_MSG_DPM_Disable: dpm_ = false; break;
    case z::PPSMC_MSG_EnableBAPM: bapm_ = true; break;
    case z::PPSMC_MSG_DisableBAPM: bapm_ = false; break;
    case z::PPSMC_MSG_UVDPowerOFF: uvd_on_ = false; break;
    case z::PPSMC_MSG_UVDPowerON: uvd_on_ = true; break;
    case z::PPSMC_MSG_VCEPowerOFF: vce_on_ = false; break;
    case z::PPSMC_MSG_VCEPowerON: vce_on_ = true; break;
    case z::PPSMC_MSG_ACPPowerOFF: acp_on_ = false; break;
    case z::PPSMC_MSG_ACPPowerON: acp_on_ = true; break;
    case z::PPSMC_MSG_SAMPowerOFF: samu_on_ = false; break;
    case z::PPSMC_MSG_SAMPowerON: samu_on_ = true; break;
    default: break;
  }
}

}  // namespace sim
