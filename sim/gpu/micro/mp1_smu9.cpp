// The SMU 9 firmwares' message numbers, as the Zeda10, Zeda12 and Zeda20
// SMU managers send them, mapped onto the model's generic operations, and
// the firmwares' own behaviour behind the back ends' messages.
#include "sim/gpu/micro/mp1_smu9.h"

#include <algorithm>
#include <memory>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z12.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"

namespace sim {

// Maps the Zeda10 mailbox numbers onto the model's generic operations. Smu9Firmware::answer()
// declines a message whose generic operation is not ~0u, so a number mapped here is not handled
// there. The feature messages carry a single word, so they map onto the Low operations alone.
const Mp1Numbering& mp1_zeda10_numbering() {
  using namespace orv;
  using namespace orv::pk;
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference.
  static const Mp1Numbering n{
      {{ZEDA10_MSG_GetDriverIfVersion, SMU_MSG_GetDriverIfVersion},
       {ZEDA10_MSG_EnableSmuFeatures, SMU_MSG_EnableSmuFeaturesLow},
       {ZEDA10_MSG_DisableSmuFeatures, SMU_MSG_DisableSmuFeaturesLow},
       {ZEDA10_MSG_GetEnabledSmuFeatures, SMU_MSG_GetEnabledSmuFeaturesLow},
       {ZEDA10_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrHigh},
       {ZEDA10_MSG_SetDriverDramAddrLow, SMU_MSG_SetDriverDramAddrLow},
       {ZEDA10_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrHigh},
       {ZEDA10_MSG_SetToolsDramAddrLow, SMU_MSG_SetToolsDramAddrLow},
       {ZEDA10_MSG_TransferTableSmu2Dram, SMU_MSG_TransferTableSmu2Dram},
       {ZEDA10_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu}},
      {{SMU_TABLE_PPTABLE, ZEDA10_PPTABLE}, {SMU_TABLE_WATERMARKS, ZEDA10_WMTABLE}}};
  return n;
}

// Unlike Zeda10, the feature mask travels in two halves, each with its own message, and the
// metrics table has a number too. GetSmuVersion is not mapped: Zeda20 answers it from its own list
// in Smu9Firmware::answer().
const Mp1Numbering& mp1_zeda12_numbering() {
  using namespace orv;
  using namespace orv::pk;
  static const Mp1Numbering n{
      {{ZEDA12_MSG_EnableSmuFeaturesLow, SMU_MSG_EnableSmuFeaturesLow},
       {ZEDA12_MSG_EnableSmuFeaturesHigh, SMU_MSG_EnableSmuFeaturesHigh},
       {ZEDA12_MSG_DisableSmuFeaturesLow, SMU_MSG_DisableSmuFeaturesLow},
       {ZEDA12_MSG_DisableSmuFeaturesHigh, SMU_MSG_DisableSmuFeaturesHigh},
       {ZEDA12_MSG_GetEnabledSmuFeaturesLow, SMU_MSG_GetEnabledSmuFeaturesLow},
       {ZEDA12_MSG_GetEnabledSmuFeaturesHigh, SMU_MSG_GetEnabledSmuFeaturesHigh},
       {ZEDA12_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrHigh},
       {ZEDA12_MSG_SetDriverDramAddrLow, SMU_MSG_SetDriverDramAddrLow},
       {ZEDA12_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrHigh},
       {ZEDA12_MSG_SetToolsDramAddrLow, SMU_MSG_SetToolsDramAddrLow},
       {ZEDA12_MSG_TransferTableSmu2Dram, SMU_MSG_TransferTableSmu2Dram},
       {ZEDA12_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu}},
      {{SMU_TABLE_PPTABLE, ZEDA12_PPTABLE}, {SMU_TABLE_WATERMARKS, ZEDA12_WMTABLE},
       {SMU_TABLE_SMU_METRICS, ZEDA12_SMU_METRICS}}};
  return n;
}

namespace {

using namespace orv::pk;

// One message that Smu9Firmware handles itself. The lists of these serve for printing and also
// decide which messages answer() accepts.
struct Named {
  uint32_t number;
  const char* name;
};

// Builds number and text from one word, so they cannot drift apart: Z10(SetPptLimit) becomes
// {Z10_MSG_SetPptLimit, "SetPptLimit"}.
#define Z10(n) {Z10_MSG_##n, #n}
// A new case in the Zeda10 switch of answer() is reached only if its message is listed here as
// well. A listed message without a case, such as SetTelemetryConfiguration, is answered OK and
// changes nothing.
constexpr Named kZeda10Messages[] = {
    Z10(GetSmuVersion), Z10(SetWorkloadMask), Z10(SetPptLimit), Z10(SetTelemetryConfiguration),
    Z10(SetFloorSocVoltage), Z10(SetLowGfxclkInterruptLimit), Z10(SetGfxclkSoftMinIndex),
    Z10(SetGfxclkSoftMaxIndex), Z10(GetGfxclkCurrentIndex), Z10(SetUclkSoftMinIndex), Z10(SetUclkSoftMaxIndex),
    Z10(GetUclkCurrentIndex), Z10(SetSocclkSoftMinIndex), Z10(SetSocclkSoftMaxIndex), Z10(GetSocclkCurrentIndex),
    Z10(GetAverageGfxActivity), Z10(GetHotspotTemperature), Z10(GetHbmTemperature), Z10(OverdriveSetPercentage),
    Z10(SetMinDeepSleepDcefclk), Z10(SetUclkFastSwitch), Z10(GetCurrentRpm), Z10(SetCustomGfxDpmParams),
    Z10(SetFanTemperatureTarget), Z10(PrepareMp1ForUnload), Z10(RequestDisplayClockByFreqMhz),
    Z10(GetClockFrequencyMhz), Z10(DramLogSetDramAddrHigh), Z10(DramLogSetDramAddrLow), Z10(DramLogSetDramSize),
    Z10(ConfigureGfxDidt), Z10(NumOfDisplays), Z10(ReadSerialNumTop32), Z10(ReadSerialNumBottom32),
    Z10(SetSystemVirtualDramAddrHigh), Z10(SetSystemVirtualDramAddrLow), Z10(AcgRunBtc), Z10(AcgRunClosedLoop),
    Z10(AcgRunOpenLoop), Z10(AcgInitialize), Z10(GetPackagePower), Z10(GetGfxclkFrequencyMhz),
};
#undef Z10

#define Z12(n) {ZEDA12_MSG_##n, #n}
#define Z20(n) {ZEDA20_MSG_##n, #n}
// These are accepted on both Zeda12 and Zeda20. As with Zeda10, a message needs its entry here
// before its case in answer() can run.
constexpr Named kZeda12Messages[] = {
    Z12(SetAllowedFeaturesMaskLow), Z12(SetAllowedFeaturesMaskHigh), Z12(EnableAllSmuFeatures),
    Z12(DisableAllSmuFeatures), Z12(SetSoftMinByFreq), Z12(SetSoftMaxByFreq), Z12(SetHardMinByFreq),
    Z12(GetMinDpmFreq), Z12(GetMaxDpmFreq), Z12(GetDpmFreqByIndex), Z12(GetDpmClockFreq),
    Z12(OverridePcieParameters), Z12(OverdriveSetPercentage), Z12(SetMinDeepSleepDcefclk), Z12(SetUclkFastSwitch),
    Z12(GetCurrentRpm), Z12(SetFanTemperatureTarget), Z12(PrepareMp1ForUnload), Z12(DramLogSetDramAddrHigh),
    Z12(DramLogSetDramAddrLow), Z12(DramLogSetDramSize), Z12(NumOfDisplays), Z12(ReadSerialNumTop32),
    Z12(ReadSerialNumBottom32), Z12(SetSystemVirtualDramAddrHigh), Z12(SetSystemVirtualDramAddrLow),
    Z12(RunAcgBtc), Z12(AllowGfxOff), Z12(DisallowGfxOff), Z12(GetDcModeMaxDpmFreq),
};
// The Zeda20 firmware keeps the Zeda12 numbers and adds these.
constexpr Named kZeda20Messages[] = {
    Z20(GetSmuVersion), Z20(SetWorkloadMask), Z20(SetPptLimit), Z20(RunBtc), Z20(RequestI2CBus),
    Z20(ReleaseI2CBus), Z20(SetMinLinkDpmByIndex), Z20(SetFclkGfxClkRatio), Z20(GetPptLimit), Z20(SetXgmiMode),
    Z20(RunAfllBtc), Z20(PrepareMp1ForReset), Z20(PrepareMp1ForShutdown), Z20(SetMGpuFanBoostLimitRpm),
    Z20(GetAVFSVoltageByDpm), Z20(DFCstateControl),
    {Smu9Firmware::kMsgEnterBaco, "EnterBaco"}, {Smu9Firmware::kMsgExitBaco, "ExitBaco"},
    {Smu9Firmware::kMsgBacoFlushDf, "BacoWorkaroundFlushDf"},
};
#undef Z12
#undef Z20

// Linear search in which the first entry with the number wins. The array size is deduced, so lists
// of different lengths share the code. A null result means the message is not in the list.
template <size_t N>
const char* find(const Named (&list)[N], uint32_t msg) {
  for (const Named& n : list)
    if (n.number == msg) return n.name;
  return nullptr;
}

// Replaces the low half of a 64-bit value and keeps the high half, so the two halves may arrive in
// either order. With 0x100000002 stored, writing 5 gives 0x100000005.
uint32_t set_lo(uint64_t* v, uint32_t w) {
  *v = (*v & ~0xFFFFFFFFull) | w;
  return orv::regs::SMU_RESP_OK;
}
// The counterpart for the high half. The word is widened before the shift, because shifting a
// 32-bit value by 32 is undefined.
uint32_t set_hi(uint64_t* v, uint32_t w) {
  *v = (*v & 0xFFFFFFFFull) | uint64_t(w) << 32;
  return orv::regs::SMU_RESP_OK;
}

}  // namespace

Smu9Firmware::Smu9Firmware(Chip chip) : chip_(chip) {}

// Zeda12 and Zeda20 share the first list and only Zeda20 goes on to the second. A Zeda20 addition
// is therefore unknown on a Zeda12, and answer() turns it down because this returns null.
const char* Smu9Firmware::name(uint32_t msg) const {
  if (chip_ == Chip::Zeda10) return find(kZeda10Messages, msg);
  if (const char* n = find(kZeda12Messages, msg)) return n;
  return chip_ == Chip::Zeda20 ? find(kZeda20Messages, msg) : nullptr;
}

// Gives the state a clock runs at under the given load, from the limits the driver has set. The
// unit depends on the chip: a level index on Zeda10, MHz on Zeda12 and Zeda20.
uint32_t Smu9Firmware::current(uint32_t clock, uint32_t load) const {
  // Looked up with find so that asking about a clock creates no entry. A clock without limits uses
  // a default Limits, which must be declared before the reference that may bind to it.
  const auto l = limits.find(clock);
  const Limits none;
  const Limits& lim = l == limits.end() ? none : l->second;
  // The firmware runs an idle clock at the lowest level its minimum allows
  // and a working one at the highest its maximum allows.
  if (chip_ == Chip::Zeda10) {
    const auto c = zeda10_levels.find(clock);
    // A clock without an entry counts as having one level, so its index comes out as 0.
    const uint32_t count = c == zeda10_levels.end() ? 1 : c->second;
    const uint32_t low = lim.soft_min == kUnset ? 0 : lim.soft_min;
    // With 8 levels, a minimum of 2 and a maximum of 5, an idle clock sits at 2 and a loaded one
    // at 5. Without a maximum the loaded clock takes the last level, 7.
    uint32_t at = load ? (lim.soft_max == kUnset ? count - 1 : std::max(low, lim.soft_max)) : low;
    // The maximum wins over a larger minimum: with minimum 6 and maximum 3 the result is 3, loaded
    // or idle.
    if (lim.soft_max != kUnset) at = std::min(at, lim.soft_max);
    // The driver's indices are stored unchecked, so they are held to the last level here. The test
    // for a zero count keeps count - 1 from wrapping around.
    return std::min(at, count ? count - 1 : 0);
  }
  const auto t = levels.find(clock);
  // A clock without levels reads as 0 MHz, and the front() and back() calls below need a list that
  // is not empty.
  if (t == levels.end() || t->second.mhz.empty()) return 0;
  const std::vector<uint32_t>& mhz = t->second.mhz;
  // The lists are in ascending order, so the first entry is the lowest level. The larger of the
  // soft and hard minimum then raises the wanted clock.
  uint32_t want = mhz.front();
  if (lim.soft_min != kUnset) want = std::max(want, lim.soft_min);
  if (lim.hard_min != kUnset) want = std::max(want, lim.hard_min);
  if (load) {
    // The highest level not above the maximum is chosen. With the GFXCLK levels of
    // load_smu9_board() and a soft maximum of 1250, a loaded clock runs at 1200.
    const uint32_t top = lim.soft_max == kUnset ? mhz.back() : std::max(want, lim.soft_max);
    uint32_t best = 0;
    for (uint32_t f : mhz)
      if (f <= top) best = std::max(best, f);
    // The level must still meet the minimum. With minimum 1000 and maximum 1050 the best GFXCLK
    // level is 991, so the search below takes over.
    if (best >= want) return best;
  }
  if (lim.soft_max != kUnset) want = std::min(want, lim.soft_max);
  // Rounds up to the next level, so a wanted 1000 MHz gives 1084 on GFXCLK. A want above the whole
  // list ends at the highest level.
  for (uint32_t f : mhz)
    if (f >= want) return f;
  return mhz.back();
}

// Returns false for a message it does not take. Otherwise it returns true with the outcome in
// *response, and *reply is written only by messages that return a value.
bool Smu9Firmware::answer(Mp1Model& mp1, uint32_t msg, uint32_t generic, uint32_t arg, uint32_t* reply,
                          uint32_t* response) {
  using orv::regs::SMU_RESP_FAIL;
  using orv::regs::SMU_RESP_OK;
  if (generic != ~0u || !name(msg)) return false;
  *response = SMU_RESP_OK;
  // The Zeda10 messages have numbers of their own, so they get a separate switch and never reach
  // the one for Zeda12 and Zeda20.
  if (chip_ == Chip::Zeda10) {
    Gpu& gpu = mp1.gpu();
    // Hooked once, at the first message this object accepts. The flag is set before the base
    // lookup, so a missing thermal block is not looked for again. The hook holds the Gpu by
    // reference, so the Gpu must outlive it.
    if (!thermal_hooked) {
      thermal_hooked = true;
      if (const uint32_t thm = gpu.profile().base(orv::THM_HWIP, 0, 0))
        gpu.regs().on_read(4 * (thm + orv::regs::thm_z10_mmCG_MULT_THERMAL_STATUS), [&gpu](uint32_t, uint32_t stored) {
          // Replaces only the nine bits from bit 9 with whole degrees and keeps the other stored
          // bits. At 65000 millidegrees the field holds 65, which is 0x8200 in the register.
          return (stored & ~(0x1FFu << 9)) | ((gpu.temperature_mdeg() / 1000) & 0x1FF) << 9;
        });
    }
    const uint32_t load = gpu.engine_load();
    // Moves a reading linearly from its idle value to its top with the load in percent: 20 towards
    // 100 at half load gives 60. A top at or below idle leaves the idle value and avoids an
    // unsigned underflow.
    auto rise = [load](uint32_t idle, uint32_t top) { return top > idle ? idle + (top - idle) * load / 100 : idle; };
    switch (msg) {
      case Z10_MSG_GetSmuVersion: *reply = mp1.smu_version; break;
      case Z10_MSG_SetWorkloadMask: workload_mask = arg; break;
      case Z10_MSG_SetPptLimit: mp1.ppt_limit = arg; break;
      // Index limits are stored as sent; current() applies them and holds them to the existing
      // levels.
      case Z10_MSG_SetGfxclkSoftMinIndex: limits[kZeda10Gfxclk].soft_min = arg; break;
      case Z10_MSG_SetGfxclkSoftMaxIndex: limits[kZeda10Gfxclk].soft_max = arg; break;
      case Z10_MSG_SetUclkSoftMinIndex: limits[kZeda10Uclk].soft_min = arg; break;
      case Z10_MSG_SetUclkSoftMaxIndex: limits[kZeda10Uclk].soft_max = arg; break;
      case Z10_MSG_SetSocclkSoftMinIndex: limits[kZeda10Socclk].soft_min = arg; break;
      case Z10_MSG_SetSocclkSoftMaxIndex: limits[kZeda10Socclk].soft_max = arg; break;
      case Z10_MSG_GetGfxclkCurrentIndex: *reply = current(kZeda10Gfxclk, load); break;
      case Z10_MSG_GetUclkCurrentIndex: *reply = current(kZeda10Uclk, load); break;
      case Z10_MSG_GetSocclkCurrentIndex: *reply = current(kZeda10Socclk, load); break;
      case Z10_MSG_GetAverageGfxActivity: *reply = rise(gfx_activity, 100); break;
      case Z10_MSG_GetHotspotTemperature: *reply = rise(hotspot, hotspot + 25); break;
      case Z10_MSG_GetHbmTemperature: *reply = hbm; break;
      case Z10_MSG_SetMinDeepSleepDcefclk: deep_sleep_dcefclk = arg; break;
      case Z10_MSG_SetUclkFastSwitch: uclk_fast_switch = arg; break;
      case Z10_MSG_GetCurrentRpm: *reply = fan_rpm; break;
      case Z10_MSG_SetFanTemperatureTarget: fan_target = arg; break;
      case Z10_MSG_PrepareMp1ForUnload: ++unloads; break;
      case Z10_MSG_RequestDisplayClockByFreqMhz:
        // The clock id is in the low half and the MHz in the high half, the reverse of the Zeda12
        // layout below. 0x02580000 asks for 600 MHz on clock 0; ids above 3 fail and are not
        // recorded.
        if ((arg & 0xFFFF) > 3) *response = SMU_RESP_FAIL;
        else display_requests.push_back({arg & 0xFFFF, arg >> 16});
        break;
      case Z10_MSG_GetClockFrequencyMhz: {
        // The display clocks run at their latest request (DCEFCLK, id 5,
        // at 600 MHz before any).
        uint32_t mhz = arg == 5 ? 600 : 0;
        // Requests are kept in order of arrival, so the last match is the latest. Id 5 here
        // corresponds to clock 0 in a request; other ids reply 0.
        for (const DisplayRequest& r : display_requests)
          if (arg == 5 && r.clock == 0) mhz = r.mhz;
        *reply = mhz;
        break;
      }
      case Z10_MSG_DramLogSetDramAddrHigh: set_hi(&mp1.dram_log, arg); break;
      case Z10_MSG_DramLogSetDramAddrLow: set_lo(&mp1.dram_log, arg); break;
      case Z10_MSG_NumOfDisplays: displays = arg; break;
      case Z10_MSG_ReadSerialNumTop32: *reply = serial_top; break;
      case Z10_MSG_ReadSerialNumBottom32: *reply = serial_bottom; break;
      case Z10_MSG_AcgRunBtc: *reply = 1; break;
      case Z10_MSG_AcgInitialize: *reply = 0; break;
      // Power climbs from its idle value to the current limit, so lowering the limit with
      // SetPptLimit also lowers the reading under load.
      case Z10_MSG_GetPackagePower: *reply = rise(package_power, mp1.ppt_limit); break;
      case Z10_MSG_GetGfxclkFrequencyMhz: {
        // The clock of the level it runs, as the driver's table gives it
        // (its per-level MHz words); without a table the start-up clock.
        const std::vector<uint8_t>* t = mp1.pptable();
        // Each level has a four-byte word, so level 3 lies 12 bytes past the start of the array.
        const uint32_t at = orv::pk::PPT_ACG_FREQ + 4 * current(kZeda10Gfxclk, load);
        uint32_t mhz = 0;
        // The word is little-endian and is assembled from its highest byte down: 5E 06 00 00 gives
        // 1630. A table too short for the level, or a zero word, leads to the start-up clock as
        // well.
        if (t && at + 4 <= t->size())
          for (int i = 3; i >= 0; --i) mhz = mhz << 8 | (*t)[at + i];
        *reply = mhz ? mhz : gfxclk;
        break;
      }
      default: break;   // accepted and remembered nowhere
    }
    return true;
  }
  if (!thermal_hooked) {
    thermal_hooked = true;
    Gpu& gpu = mp1.gpu();
    // The status register lies at a different offset on each of the two chips, but the temperature
    // field inside it is the same.
    const uint32_t status = chip_ == Chip::Zeda20 ? orv::regs::thm_z20_mmCG_MULT_THERMAL_STATUS
                                                  : orv::regs::thm_z12_mmCG_MULT_THERMAL_STATUS;
    if (const uint32_t thm = gpu.profile().base(orv::THM_HWIP, 0, 0))
      gpu.regs().on_read(4 * (thm + status), [&gpu](uint32_t, uint32_t stored) {
        // The shift binds tighter than the mask, so the degrees are moved into place first and
        // then cut to the field, leaving the neighbouring bits as stored.
        return (stored & ~orv::regs::THM_CTF_TEMP_MASK) |
               ((gpu.temperature_mdeg() / 1000) << orv::regs::THM_CTF_TEMP_SHIFT & orv::regs::THM_CTF_TEMP_MASK);
      });
  }
  // For the frequency messages the high half selects the clock and the low half holds MHz or a
  // level index: 0x000204B0 is clock 2 at 1200 MHz. Other messages use arg whole and ignore this
  // split.
  const uint32_t clock = arg >> 16, mhz = arg & 0xFFFF;
  const auto t = levels.find(clock);
  const bool has = t != levels.end() && !t->second.mhz.empty();
  switch (msg) {
    case ZEDA20_MSG_GetSmuVersion: *reply = mp1.smu_version; break;
    case ZEDA12_MSG_SetAllowedFeaturesMaskLow: set_lo(&mp1.allowed_features, arg); break;
    case ZEDA12_MSG_SetAllowedFeaturesMaskHigh: set_hi(&mp1.allowed_features, arg); break;
    // Replaces the enabled set with the features that are both allowed and supported, so the
    // allowed mask has to be sent first. Allowed 0xF with supported 0x5 enables 0x5.
    case ZEDA12_MSG_EnableAllSmuFeatures: mp1.enabled_features = mp1.allowed_features & mp1.supported_features; break;
    case ZEDA12_MSG_DisableAllSmuFeatures: mp1.enabled_features = 0; break;
    case ZEDA12_MSG_SetSoftMinByFreq:
    case ZEDA12_MSG_SetSoftMaxByFreq:
    case ZEDA12_MSG_SetHardMinByFreq: {
      // Refused before limits[clock] is touched, so an unknown clock leaves no entry behind.
      if (!has) {
        *response = SMU_RESP_FAIL;
        break;
      }
      // The frequency is kept as asked, without rounding; current() picks a matching level when
      // the clock is read.
      Limits& l = limits[clock];
      if (msg == ZEDA12_MSG_SetSoftMinByFreq) l.soft_min = mhz;
      else if (msg == ZEDA12_MSG_SetSoftMaxByFreq) l.soft_max = mhz;
      else {
        l.hard_min = mhz;
        // A hard minimum on a display clock is also recorded as a display request. The range test
        // depends on the ids from DCEFCLK to PHYCLK staying contiguous.
        if (clock >= PPCLK_DCEFCLK && clock <= PPCLK_PHYCLK) display_requests.push_back({clock, mhz});
      }
      break;
    }
    case ZEDA12_MSG_GetMinDpmFreq:
    case ZEDA12_MSG_GetMaxDpmFreq:
    case ZEDA12_MSG_GetDcModeMaxDpmFreq:
    case ZEDA12_MSG_GetDpmClockFreq:
      // Minimum and maximum are the ends of the ascending list, and the DC limit is a separate
      // field. Only GetDpmClockFreq depends on load and on the limits set.
      if (!has) {
        *response = SMU_RESP_FAIL;
        break;
      }
      *reply = msg == ZEDA12_MSG_GetMinDpmFreq   ? t->second.mhz.front()
               : msg == ZEDA12_MSG_GetMaxDpmFreq ? t->second.mhz.back()
               : msg == ZEDA12_MSG_GetDpmClockFreq ? current(clock, mp1.gpu().engine_load())
                                                 : t->second.dc_max;
      break;
    case ZEDA12_MSG_GetDpmFreqByIndex:
      if (!has) *response = SMU_RESP_FAIL;
      else if (mhz == 0xFF) *reply = uint32_t(t->second.mhz.size());
      else if (mhz < t->second.mhz.size()) *reply = t->second.mhz[mhz];
      else *response = SMU_RESP_FAIL;
      break;
    case ZEDA12_MSG_SetMinDeepSleepDcefclk: deep_sleep_dcefclk = arg; break;
    case ZEDA12_MSG_SetUclkFastSwitch: uclk_fast_switch = arg; break;
    case ZEDA12_MSG_GetCurrentRpm: *reply = fan_rpm; break;
    case ZEDA12_MSG_SetFanTemperatureTarget: fan_target = arg; break;
    case ZEDA12_MSG_PrepareMp1ForUnload:
    case ZEDA20_MSG_PrepareMp1ForReset:
    case ZEDA20_MSG_PrepareMp1ForShutdown: ++unloads; break;
    case ZEDA12_MSG_DramLogSetDramAddrHigh: set_hi(&mp1.dram_log, arg); break;
    case ZEDA12_MSG_DramLogSetDramAddrLow: set_lo(&mp1.dram_log, arg); break;
    case ZEDA12_MSG_NumOfDisplays: displays = arg; break;
    case ZEDA12_MSG_ReadSerialNumTop32: *reply = serial_top; break;
    case ZEDA12_MSG_ReadSerialNumBottom32: *reply = serial_bottom; break;
    case ZEDA12_MSG_RunAcgBtc:
    case ZEDA20_MSG_RunBtc:
    case ZEDA20_MSG_RunAfllBtc: ++mp1.btc_runs; *reply = 1; break;
    case ZEDA12_MSG_AllowGfxOff: ++gfxoff_allowed; break;
    // Allow and disallow are counted, and a disallow without a matching allow leaves the count at
    // zero.
    case ZEDA12_MSG_DisallowGfxOff: if (gfxoff_allowed) --gfxoff_allowed; break;
    case ZEDA20_MSG_SetWorkloadMask: workload_mask = arg; break;
    case ZEDA20_MSG_SetPptLimit: mp1.ppt_limit = arg; break;
    case ZEDA20_MSG_GetPptLimit: *reply = mp1.ppt_limit; break;
    // The voltage is synthetic: a fixed base plus the low half of the argument, so different low
    // halves give different replies.
    case ZEDA20_MSG_GetAVFSVoltageByDpm: *reply = Mp1Model::kVoltageBase + (arg & 0xFFFF); break;
    case ZEDA20_MSG_DFCstateControl: mp1.df_cstate = arg; break;
    default:
      // Also reached by listed messages without a case of their own, which are simply accepted.
      if (chip_ == Chip::Zeda20 && (msg == kMsgEnterBaco || msg == kMsgExitBaco)) {
        const uint32_t at = 4 * (mp1.gpu().profile().base(orv::NBIF_HWIP, 0, kBacoCntlSegment) + kBacoCntl);
        // The register is read, changed in one bit and written back, so its other bits survive.
        // The status bit is already up to date when the message returns.
        const uint32_t v = mp1.gpu().regs().peek(at);
        if (msg == kMsgEnterBaco) {
          baco_entries.push_back(arg);
          mp1.gpu().regs().poke(at, v | kBacoStatusBit);
        } else {
          ++baco_exits;
          mp1.gpu().regs().poke(at, v & ~kBacoStatusBit);
        }
      } else if (chip_ == Chip::Zeda20 && msg == kMsgBacoFlushDf) {
        ++baco_df_flushes;
      }
      break;
  }
  return true;
}

// Writes the live values into the caller's metrics table. Idle readings are taken from that same
// buffer, so it must hold the idle values on entry: a second pass over its own output would raise
// them again. Zeda10 fills in nothing.
void Smu9Firmware::fill_metrics(Mp1Model& mp1, std::vector<uint8_t>* metrics) const {
  if (chip_ == Chip::Zeda10) return;
  std::vector<uint8_t>& m = *metrics;
  const uint32_t load = mp1.gpu().engine_load();
  // Stores a 16-bit little-endian word and drops a write that would run past the end of the table.
  auto put = [&](uint32_t o, uint32_t v) {
    if (o + 2 > m.size()) return;
    m[o] = uint8_t(v);
    m[o + 1] = uint8_t(v >> 8);
  };
  // Like the helper in answer(), but the idle value comes from the table itself and the result
  // replaces it.
  auto rise = [&](uint32_t o, uint32_t top) {
    if (o + 2 > m.size()) return;
    const uint32_t idle = uint32_t(m[o] | m[o + 1] << 8);
    put(o, top > idle ? idle + (top - idle) * load / 100 : idle);
  };
  // Current clocks by clock id, then the averages (GFX; Zeda 12 also SoC
  // and memory).
  for (const auto& [id, l] : levels)
    if (!l.mhz.empty() && id <= PPCLK_FCLK) put(2 * id, current(id, load));
  // From here on each Zeda20 field lies two bytes behind its Zeda12 counterpart.
  const bool z20 = chip_ == Chip::Zeda20;
  put(z20 ? 0x16 : 0x14, current(PPCLK_GFXCLK, load));
  if (!z20) {
    put(0x16, current(PPCLK_SOCCLK, load));
    put(0x18, current(PPCLK_UCLK, load));
  }
  rise(z20 ? 0x1c : 0x1a, 100);   // GFX activity
  rise(z20 ? 0x1e : 0x1c, 100);   // memory activity
  // With 35 W idle, a limit of 220 and half load, the field reads 35 + 185 * 50 / 100 = 127.
  rise(z20 ? 0x24 : 0x22, mp1.ppt_limit);   // power (current; Zeda 20 also the average)
  if (z20) rise(0x3e, mp1.ppt_limit);
  for (uint32_t i = 0; i < 5; i++) {   // temperatures
    const uint32_t o = (z20 ? 0x26 : 0x24) + 2 * i;
    // A zero field is left alone, since raising it would make an empty reading climb to 25
    // degrees. An idle 52 reaches 77 at full load.
    if (o + 2 <= m.size() && (m[o] | m[o + 1])) rise(o, uint32_t(m[o] | m[o + 1] << 8) + 25);
  }
}

// Sets up versions, table sizes and, except on Zeda10, clock levels and idle metrics, then hands
// the firmware to the model. Unlike load_smu10_board() it does not start the model.
void load_smu9_board(Mp1Model& mp1, Smu9Firmware::Chip chip) {
  using C = Smu9Firmware::Chip;
  auto fw = std::make_unique<Smu9Firmware>(chip);
  mp1.has_allowed_mask = true;
  if (chip == C::Zeda10) {
    mp1.smu_version = 0x001E4F00;   // 30.79.0
    mp1.if_version = 14;
    mp1.table_bytes = {{0, 800}, {1, 124}, {2, 160}, {4, 128}};
  } else {
    const bool z20 = chip == C::Zeda20;
    mp1.smu_version = z20 ? 0x00282E00 : 0x00261B00;   // 40.46.0 / 38.27.0
    mp1.if_version = z20 ? 0x13 : 0x10;
    if (z20) mp1.table_bytes = {{0, 1256}, {1, 124}, {6, 96}, {8, 128}, {9, 32}};
    else mp1.table_bytes = {{0, 980}, {1, 124}, {4, 136}, {6, 88}, {9, 28}};
    // Also the ceiling that fill_metrics() lets the power readings climb to.
    mp1.ppt_limit = z20 ? 225 : 220;
    auto& l = fw->levels;
    // Each list must stay in ascending order, because current() and the minimum and maximum
    // queries rely on its ends. The number after the list is the limit in DC mode.
    l[PPCLK_GFXCLK] = {{852, 991, 1084, 1138, 1200, 1401, 1536, 1630}, 1630};
    l[PPCLK_SOCCLK] = {{600, 720, 800, 847, 900, 960, 1028, 1107}, 1107};
    l[PPCLK_UCLK] = {{167, 500, 800, 945}, 945};
    l[PPCLK_VCLK] = {{455, 617, 708, 780}, 780};
    l[PPCLK_DCLK] = {{390, 529, 607, 669}, 669};
    l[PPCLK_ECLK] = {{390, 529, 607, 669}, 669};
    l[PPCLK_DCEFCLK] = {{600, 720, 800, 847}, 847};
    l[PPCLK_DISPCLK] = {{600, 720, 800, 847}, 847};
    l[PPCLK_PIXCLK] = {{600, 720, 800, 847}, 847};
    l[PPCLK_PHYCLK] = {{810}, 810};
    // Zeda12 has no levels for this clock, so its frequency messages for FCLK fail.
    if (z20) l[PPCLK_FCLK] = {{1100, 1200}, 1200};
    // The metrics table's idle fields in the firmware's 16-bit words (the
    // clocks the firmware writes as it sends it): activity (%), power (W)
    // and temperatures (degrees: edge, hotspot, memory, two regulators).
    mp1.metrics_table_no = 6;
    // The size matches the entry for table 6 in table_bytes and has to be set before the fields
    // are written.
    mp1.smu_tables[6].assign(z20 ? 96 : 88, 0);
    const uint32_t activity = z20 ? 0x1c : 0x1a, temps = z20 ? 0x26 : 0x24;
    mp1.set_metrics16(activity, 3);
    mp1.set_metrics16(activity + 2, 2);
    mp1.set_metrics16(z20 ? 0x24 : 0x22, 35);
    if (z20) mp1.set_metrics16(0x3e, 35);
    const uint16_t degrees[] = {45, 52, 48, 42, 44};
    // All five values are nonzero, so fill_metrics() raises each of them with the load.
    for (uint32_t i = 0; i < 5; i++) mp1.set_metrics16(temps + 2 * i, degrees[i]);
  }
  // Ownership passes to the model here and fw is null afterwards, so the levels have to be filled
  // in before this.
  mp1.set_firmware(std::move(fw));
}

}  // namespace sim
