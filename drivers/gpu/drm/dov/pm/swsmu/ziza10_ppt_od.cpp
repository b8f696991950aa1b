// The Ziza10 chip table's overdrive and workload profiles: the three copies
// of the firmware's overdrive table (as the firmware gave it, being edited,
// last committed), the edits within the board's limits, and the workload
// mask with the custom profile's activity-monitor coefficients.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using namespace ziza10_od;

// ##__VA_ARGS__ drops the comma before it when the call passes no arguments, so a bare
// OD_WARN("text") still compiles. The newline is added here, so callers leave it out.
#define OD_WARN(fmt, ...) ::orv::printk(KERN_WARNING "zeduve: " fmt "\n", ##__VA_ARGS__)

// Reads a little-endian field byte by byte, so the offset needs no alignment and the CPU's byte
// order does not matter: bytes 0x34, 0x12 give 0x1234.
u16 get16(const void* t, u32 off) {
  const u8* p = static_cast<const u8*>(t) + off;
  return u16(p[0] | p[1] << 8);
}
// The counterpart of get16, which keeps only the low 16 bits of v: 0x12345 would be stored as
// 0x2345. The edit paths therefore check a value against the board's limits before they store it.
void put16(void* t, u32 off, u32 v) {
  u8* p = static_cast<u8*>(t) + off;
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
// Each byte is widened to u32 before its shift. Without that, a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
u32 get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
// Stores the low byte first. A negative parameter that was converted to u32 keeps its two's
// complement form, so -1 becomes four 0xFF bytes.
void put32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}

// The board's limits record inside the VezerIvir table, or null.
const u8* od_settings(smu_context* smu) {
  // The size test covers the whole limits record, not just its start, so the code that uses the
  // returned pointer can index capabilities, minima and maxima without further bounds checks.
  const u8* pp = static_cast<const u8*>(smu->smu_table.power_play_table);
  if (!pp || smu->smu_table.power_play_table_size < ziza10_pp::kOverdrive + kLimitsBytes) return nullptr;
  return pp + ziza10_pp::kOverdrive;
}
// One byte per capability, where any nonzero value means present. cap is not range checked, so
// pass only the kCap constants.
bool has_cap(const u8* od, u32 cap) { return od[kCaps + cap] != 0; }

// Curve points 1 to 3: their frequency and voltage fields.
constexpr u32 kPointFreq[3] = {kCurveFreq1, kCurveFreq2, kCurveFreq3};
// Entry p must describe the same curve point as kPointFreq[p], because the default setup and the
// curve edit index both arrays with one p.
constexpr u32 kPointVolt[3] = {kCurveVolt1, kCurveVolt2, kCurveVolt3};

}  // namespace

// Both limit arrays hold one 32-bit entry per setting, so setting 2 is read 8 bytes into each. The
// bounds are inclusive. The compare is unsigned: a negative input converted by the caller arrives
// as a huge number, -1 as 4294967295, and fails against any smaller maximum.
int ziza10_od_setting_check_range(smu_context* smu, const u8* od, u32 setting, u32 value) {
  (void)smu;
  const u32 min = get32(od + kMin + 4 * setting), max = get32(od + kMax + 4 * setting);
  if (value < min) {
    OD_WARN("OD setting (%d, %d) is less than the minimum allowed (%d)", int(setting), int(value), int(min));
    return -EINVAL;
  }
  if (value > max) {
    OD_WARN("OD setting (%d, %d) is greater than the maximum allowed (%d)", int(setting), int(value), int(max));
    return -EINVAL;
  }
  return 0;
}

// Fills the boot copy from the firmware, completes its curve voltages, then clones it into the
// working and user copies. The clones are made last, so a failed read or voltage query leaves
// those two as they were.
int ziza10_set_default_od_settings(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // On a suspend cycle the copies stay as they are; reading again would overwrite the user's edits
  // with the firmware's defaults.
  if (smu->adev->in_suspend) return 0;
  // A missing copy counts as success, so setup carries on without overdrive. The edit function
  // tests for the missing tables itself.
  if (!t->boot_overdrive_table || !t->overdrive_table || !t->user_overdrive_table) return 0;
  int r = smu_cmn_update_table(smu, SMU_TABLE_OVERDRIVE, 0, t->boot_overdrive_table, false);
  if (r) {
    SMU_ERR("Failed to get overdrive table!");
    return r;
  }
  for (u32 p = 0; p < 3; p++) {
    // A nonzero voltage came with the firmware's table and is kept. Only points that read zero are
    // looked up by their frequency.
    if (get16(t->boot_overdrive_table, kPointVolt[p])) continue;
    const u32 freq = get16(t->boot_overdrive_table, kPointFreq[p]);
    u32 volt = 0;
    // The frequency travels in the low 16 bits of the parameter and the upper half is zero.
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetVoltageByDpm, (freq & 0xFFFF) | (0u << 16), &volt);
    if (r) {
      SMU_ERR("[GetBaseVoltage] failed to get GFXCLK AVFS voltage from SMU!");
      return r;
    }
    put16(t->boot_overdrive_table, kPointVolt[p], volt & 0xFFFF);
  }
  memcpy(t->overdrive_table, t->boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES);
  memcpy(t->user_overdrive_table, t->boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES);
  return 0;
}

// Edits change only the working copy; the commit case alone hands it on. The enable flag and the
// board limits are tested before the switch, so restore and commit need them as well. Return
// values: -EINVAL for bad input or a missing table, -ENOTSUPP for a capability the board lacks,
// -ENOENT without limits and -ENOSYS for an unknown type.
int ziza10_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  smu_table_context* t = &smu->smu_table;
  u8* table = static_cast<u8*>(t->overdrive_table);
  if (!smu->od_enabled) {
    OD_WARN("Overdrive is not enabled!");
    return -EINVAL;
  }
  const u8* od = od_settings(smu);
  if (!od) {
    SMU_ERR("OD board limits are not set!");
    return -ENOENT;
  }
  int r;
  switch (type) {
    case PP_OD_EDIT_SCLK_VDDC_TABLE:
      if (!has_cap(od, kCapGfxclkLimits)) {
        OD_WARN("GFXCLK_LIMITS not supported!");
        return -ENOTSUPP;
      }
      if (!table) {
        SMU_ERR("Overdrive is not initialized");
        return -EINVAL;
      }
      // Input is a list of index and value pairs, each applied as it is reached. With size 3 the
      // first pair is stored and the lone third number then fails; a pair stored before an error
      // stays in the working copy. Size 0 succeeds and changes nothing.
      for (u32 i = 0; i < size; i += 2) {
        if (i + 2 > size) {
          SMU_INFO("invalid number of input parameters %d", int(size));
          return -EINVAL;
        }
        const long index = input[i], value = input[i + 1];
        // The bound is the working copy's current maximum, including one set earlier in the same
        // call, so order matters. From 500..2000 to 2100..2200, "1 2200 0 2100" works, while "0
        // 2100" first is refused because 2100 is above 2000. Equal values are allowed.
        if (index == 0) {
          const u32 fmax = get16(table, kGfxclkFmax);
          if (value > long(fmax)) {
            SMU_INFO("GfxclkFmin (%ld) must be <= GfxclkFmax (%u)!", value, fmax);
            return -EINVAL;
          }
          if ((r = ziza10_od_setting_check_range(smu, od, kSettingGfxclkFmin, u32(value)))) return r;
          put16(table, kGfxclkFmin, u32(value));
        } else if (index == 1) {
          const u32 fmin = get16(table, kGfxclkFmin);
          // The compare is done in signed long, so a negative value is refused here before the
          // conversion to u32 could make it look large.
          if (value < long(fmin)) {
            SMU_INFO("GfxclkFmax (%ld) must be >= GfxclkFmin (%u)!", value, fmin);
            return -EINVAL;
          }
          if ((r = ziza10_od_setting_check_range(smu, od, kSettingGfxclkFmax, u32(value)))) return r;
          put16(table, kGfxclkFmax, u32(value));
        } else {
          SMU_INFO("Invalid SCLK_VDDC_TABLE index: %ld", index);
          SMU_INFO("Supported indices: [0:min,1:max]");
          return -EINVAL;
        }
      }
      return 0;
    case PP_OD_EDIT_MCLK_VDDC_TABLE:
      if (!has_cap(od, kCapUclkMax)) {
        OD_WARN("UCLK_MAX not supported!");
        return -ENOTSUPP;
      }
      if (size < 2) {
        SMU_INFO("invalid number of parameters: %d", int(size));
        return -EINVAL;
      }
      // Only the maximum can be edited for this clock. One pair is read, and anything after
      // input[1] is ignored.
      if (input[0] != 1) {
        SMU_INFO("Invalid MCLK_VDDC_TABLE index: %ld", input[0]);
        SMU_INFO("Supported indices: [1:max]");
        return -EINVAL;
      }
      if ((r = ziza10_od_setting_check_range(smu, od, kSettingUclkFmax, u32(input[1])))) return r;
      if (!table) {
        SMU_ERR("Overdrive is not initialized");
        return -EINVAL;
      }
      put16(table, kUclkFmax, u32(input[1]));
      return 0;
    // Takes three numbers: point, frequency and voltage.
    case PP_OD_EDIT_VDDC_CURVE: {
      if (!has_cap(od, kCapGfxclkCurve)) {
        OD_WARN("GFXCLK_CURVE not supported!");
        return -ENOTSUPP;
      }
      if (size < 3) {
        SMU_INFO("invalid number of parameters: %d", int(size));
        return -EINVAL;
      }
      if (!table) {
        SMU_ERR("Overdrive is not initialized");
        return -EINVAL;
      }
      const long point = input[0];
      // Checked while still signed and before the narrowing, since p then indexes the three-entry
      // offset arrays.
      if (point < 0 || point > 2) {
        SMU_INFO("Invalid VDDC_CURVE index: %ld", point);
        SMU_INFO("Supported indices: [0, 1, 2]");
        return -EINVAL;
      }
      const u32 p = u32(point);
      // Frequency and voltage settings alternate in the limits record, hence the step of two:
      // point 2 uses kSettingCurveFreq1 + 4 and kSettingCurveVolt1 + 4.
      if ((r = ziza10_od_setting_check_range(smu, od, kSettingCurveFreq1 + 2 * p, u32(input[1])))) return r;
      // Zero is handled ahead of the voltage range check, which would refuse it on a board with a
      // minimum above zero. The frequency given is checked but not stored on this path.
      if (!input[2]) {
        // No user voltage: the firmware's curve for all three points.
        for (u32 k = 0; k < 3; k++) put16(table, kPointVolt[k], 0);
        return 0;
      }
      if ((r = ziza10_od_setting_check_range(smu, od, kSettingCurveVolt1 + 2 * p, u32(input[2])))) return r;
      // Both values have passed their checks by now, so a point is changed as a whole or not at
      // all.
      put16(table, kPointFreq[p], u32(input[1]));
      // The table holds voltage in quarters of the input's unit, so 900 is stored as 3600. The
      // limits were compared with the unscaled number.
      put16(table, kPointVolt[p], u32(input[2]) * 4);
      return 0;
    }
    case PP_OD_RESTORE_DEFAULT_TABLE:
      if (!table || !t->boot_overdrive_table) {
        SMU_ERR("Overdrive table was not initialized!");
        return -EINVAL;
      }
      // Resets the working copy only; a commit must follow for the defaults to be passed on.
      memcpy(table, t->boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES);
      return 0;
    case PP_OD_COMMIT_DPM_TABLE:
      if (!table || !t->user_overdrive_table || !t->boot_overdrive_table) {
        SMU_ERR("Overdrive table was not initialized!");
        return -EINVAL;
      }
      return smu_v11_0_commit_od_table(smu, table, ZIZA10_OVERDRIVE_BYTES);
    default: return -ENOSYS;
  }
}

int ziza10_set_power_profile_mode(smu_context* smu, long* input, u32 size) {
  return ziza10_set_power_profile_mode_as(smu, input, size, "ziza10_set_power_profile_mode");
}

// fn serves only as the name printed in the error messages, so a caller wrapping this function can
// have its own name logged.
int ziza10_set_power_profile_mode_as(smu_context* smu, long* input, u32 size, const char* fn) {
  // The mode sits right behind the parameters, so input must hold size + 1 elements: with size 10,
  // input[0] to input[9] are the custom parameters and input[10] is the mode.
  smu->power_profile_mode = u32(input[size]);
  if (input[size] < 0 || smu->power_profile_mode > PP_SMC_POWER_PROFILE_CUSTOM) {
    SMU_ERR("Invalid power profile mode %d", int(input[size]));
    return -EINVAL;
  }
  if (smu->power_profile_mode == PP_SMC_POWER_PROFILE_CUSTOM) {
    u8 coeff[ZIZA10_ACTIVITY_BYTES];
    // The coefficients are read first because the whole table is written back below; blocks and
    // fields the user does not set keep the firmware's values.
    int r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, WORKLOAD_CUSTOM_BIT, coeff, false);
    if (r) {
      SMU_ERR("[%s] Failed to get activity monitor!", fn);
      return r;
    }
    // input[0] picks one of three coefficient blocks and the nine numbers after it fill that
    // block. With fewer numbers or another block index, the table goes back as it was read.
    if (size >= 10 && input[0] >= 0 && input[0] <= 2) {
      u8* b = coeff + kActivityBlockBytes * u32(input[0]);
      b[kFps] = u8(input[1]);
      b[kMinFreqStep] = u8(input[2]);
      b[kMinActiveFreqType] = u8(input[3]);
      put16(b, kMinActiveFreq, u32(input[4]));
      b[kBoosterFreqType] = u8(input[5]);
      put16(b, kBoosterFreq, u32(input[6]));
      put32(b + kPdLimitC, u32(input[7]));
      put32(b + kPdErrorCoeff, u32(input[8]));
      put32(b + kPdErrorRateCoeff, u32(input[9]));
    }
    // The custom coefficients are written before the workload message below, so they are in place
    // when the profile is selected.
    r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, WORKLOAD_CUSTOM_BIT, coeff, true);
    if (r) {
      SMU_ERR("[%s] Failed to set activity monitor!", fn);
      return r;
    }
  }
  // Translates the common profile number into this chip's workload bit. The negative result must
  // be caught before the shift, which is undefined for a negative count. Bit 3 gives mask 0x8, so
  // exactly one workload is requested.
  const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, smu->power_profile_mode);
  if (bit < 0) return -EINVAL;
  (void)smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetWorkloadMask, 1u << bit, nullptr);
  return 0;
}

int ziza10_get_power_profile_mode(smu_context* smu, char* buf) {
  return ziza10_get_power_profile_mode_as(smu, buf, "ziza10_get_power_profile_mode");
}

int ziza10_get_power_profile_mode_as(smu_context* smu, char* buf, const char* fn) {
  if (!buf) return -EINVAL;
  for (u32 p = 0; p <= PP_SMC_POWER_PROFILE_CUSTOM; p++) {
    // The coefficient tables are addressed by the chip's workload number, not by the profile
    // number, so p is translated first.
    const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, p);
    if (bit < 0) return -EINVAL;
    u8 coeff[ZIZA10_ACTIVITY_BYTES];
    const int r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, bit, coeff, false);
    if (r) {
      SMU_ERR("[%s] Failed to get activity monitor!", fn);
      return r;
    }
  }
  return 0;
}

}  // namespace orv
