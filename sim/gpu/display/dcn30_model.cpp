// The DCN 3.x display side (see dcn30_model.h).
#include "sim/gpu/display/dcn30_model.h"

#include <cstdio>

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn31/dcn31_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/register_file.h"

namespace sim {

bool dcn3x_display(uint32_t chip) { return dcn3x_dmub_asic(chip) != 0; }

int dcn3x_dmub_asic(uint32_t chip) {
  switch (chip) {
    case orv::CHIP_ROROZE_ZARUZOR: case orv::CHIP_DARA_ZUDIVEVO: return orv::DMUB_ASIC_DCN30;
    case orv::CHIP_VEROZUD: return orv::DMUB_ASIC_DCN301;
    case orv::CHIP_REDIZAV_UZUVIVEZ: return orv::DMUB_ASIC_DCN302;
    case orv::CHIP_DORIV_UROV: return orv::DMUB_ASIC_DCN303;
    case orv::CHIP_VEZUDO_DURO: return orv::DMUB_ASIC_DCN31;
    default: return 0;
  }
}

namespace ck = orv::regs::clk;

const std::vector<Dcn30SmuMailbox::Clock>& Dcn30SmuMailbox::board_clocks() {
  namespace id = ck::dcn30_clk;
  static const std::vector<Clock> clocks = {
      {id::DCEFCLK, {506, 886, 1000, 1200}}, {id::DTBCLK, {600}},
      {id::SOCCLK, {555, 900, 1028, 1200}},  {id::DISPCLK, {506, 1000, 1200, 1400}},
      {id::PIXCLK, {506, 1000, 1200, 1400}}, {id::PHYCLK, {810, 810, 810, 810}},
      {id::UCLK, {97, 500, 875, 1000}},
  };
  return clocks;
}

Dcn30SmuMailbox::Dcn30SmuMailbox(RegisterFile& regs) : regs_(regs) {
  // The SMU is idle when the display code first asks: the last response
  // reads "OK", so the wait for a previous transaction ends at once.
  regs_.set_reset(4 * ck::mmDCN30_SMU_RESP, ck::SMU_RESULT_OK);
  regs_.poke(4 * ck::mmDCN30_SMU_RESP, ck::SMU_RESULT_OK);
  regs_.on_write(4 * ck::mmDCN30_SMU_MSG, [this](uint32_t, uint32_t msg, uint32_t) {
    const uint32_t arg = regs_.peek(4 * ck::mmDCN30_SMU_ARG);
    char line[48];
    std::snprintf(line, sizeof line, "msg %u 0x%X", msg, arg);
    trace_.push_back(line);
    regs_.poke(4 * ck::mmDCN30_SMU_ARG, answer(msg, arg));
    regs_.poke(4 * ck::mmDCN30_SMU_RESP, ck::SMU_RESULT_OK);
  });
}

void Dcn30SmuMailbox::set_levels(uint32_t clk, std::vector<uint16_t> levels) {
  if (levels.empty()) return;
  for (Clock& k : clocks_)
    if (k.id == clk) k.levels = std::move(levels);
}

uint32_t Dcn30SmuMailbox::answer(uint32_t msg, uint32_t arg) {
  namespace m = ck::dcn30_msg;
  const uint32_t clk = arg >> 16, low = arg & 0xFFFF;
  const Clock* c = nullptr;
  for (const Clock& k : clocks_)
    if (k.id == clk) c = &k;
  switch (msg) {
    case m::TestMessage: return arg + 1;
    case m::GetSmuVersion: return 0x00402A00;
    case m::GetDriverIfVersion: return ck::DCN30_SMU_DRIVER_IF_VERSION;
    case m::GetMsgHeaderVersion: return ck::DCN30_SMU_MSG_HEADER_VERSION;
    case m::GetDpmFreqByIndex:
      if (!c) return 0;
      if (low == ck::DCN30_SMU_LEVEL_COUNT_INDEX) return uint32_t(c->levels.size());
      return low < c->levels.size() ? c->levels[low] : c->levels.back();
    case m::GetDcModeMaxDpmFreq: return c ? c->levels.back() : 0;
    case m::SetHardMinByFreq:
    case m::SetHardMaxByFreq: {
      if (!c) return 0;
      // The lowest level at or above the request (the top one when none is).
      uint32_t f = c->levels.back();
      for (uint16_t l : c->levels)
        if (l >= low) {
          f = l;
          break;
        }
      if (msg == m::SetHardMinByFreq && clk < 16) hard_min_[clk] = f;
      return f;
    }
    case m::NumOfDisplays: displays_ = arg; return 0;
    default: return 0;
  }
}

Dcn3xApuSmuMailbox::Dcn3xApuSmuMailbox(RegisterFile& regs, bool dcn31, Write write)
    : regs_(regs), dcn31_(dcn31), write_(std::move(write)) {
  // The SMU is idle when the driver comes: the last response reads "OK".
  regs_.set_reset(4 * ck::mmMP1_SMN_C2PMSG_91, ck::SMU_RESULT_OK);
  regs_.poke(4 * ck::mmMP1_SMN_C2PMSG_91, ck::SMU_RESULT_OK);
  regs_.on_write(4 * ck::mmMP1_SMN_C2PMSG_67, [this](uint32_t, uint32_t msg, uint32_t) {
    namespace m = ck::dcn301_msg;
    const uint32_t arg = regs_.peek(4 * ck::mmMP1_SMN_C2PMSG_83);
    char line[48];
    std::snprintf(line, sizeof line, "msg %u 0x%X", msg, arg);
    trace_.push_back(line);
    uint32_t reply = 0;
    switch (msg) {
      case m::GetSmuVersion: reply = 0x00401E00; break;
      case m::SetDispclkFreq: dispclk_mhz_ = arg; reply = arg; break;
      case m::SetDprefclkFreq: case m::SetDppclkFreq: case m::SetHardMinDcfclkByFreq: case m::SetMinDeepSleepDcfclk:
        reply = arg;
        break;
      case m::SetDramAddrHigh: table_addr_ = (table_addr_ & 0xFFFFFFFFull) | uint64_t(arg) << 32; break;
      case m::SetDramAddrLow: table_addr_ = (table_addr_ & ~0xFFFFFFFFull) | arg; break;
      case m::TransferTableSmu2Dram:
        if (arg == ck::DCN301_SMU_TABLE_DPMCLOCKS) transfer_dpm_table();
        break;
      default: break;
    }
    regs_.poke(4 * ck::mmMP1_SMN_C2PMSG_83, reply);
    regs_.poke(4 * ck::mmMP1_SMN_C2PMSG_91, ck::SMU_RESULT_OK);
  });
}

void Dcn3xApuSmuMailbox::transfer_dpm_table() {
  if (!write_ || !table_addr_) return;
  // The levels, lowest first; the fabric table lists them highest first.
  constexpr uint32_t dcf[4] = {400, 483, 602, 738}, soc[4] = {400, 600, 800, 1000};
  constexpr uint32_t fclk[4] = {400, 800, 1067, 1333}, memclk[4] = {400, 800, 1067, 1600};
  constexpr uint32_t voltage[4] = {700, 750, 800, 850};
  if (dcn31_) {
    orv::dcn31_dpm_clocks t{};
    for (int i = 0; i < 4; ++i) {
      t.dcf_clocks[i] = dcf[i];
      t.soc_clocks[i] = soc[i];
      t.soc_voltage[i] = voltage[i];
      t.df_pstate_table[3 - i] = {fclk[i], memclk[i], voltage[i], 1, {}};
    }
    for (size_t i = 0; i < display_levels_.size(); ++i) t.disp_clocks[i] = t.dpp_clocks[i] = display_levels_[i];
    t.num_disp_clk_levels_enabled = uint8_t(display_levels_.size());
    write_(table_addr_, &t, sizeof t);
  } else {
    orv::dcn301_dpm_clocks t{};
    for (int i = 0; i < 4; ++i) {
      t.dcf_clocks[i] = dcf[i];
      t.dcf_voltage[i] = voltage[i];
      t.df_pstate_table[3 - i] = {fclk[i], memclk[i], voltage[i]};
    }
    write_(table_addr_, &t, sizeof t);
  }
}

}  // namespace sim
