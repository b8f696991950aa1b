// The Zeda20 VezerIvir table parser.  The table and the SMC DPM information
// come from the video BIOS (the first possibly from a user): each is read
// only after it was found long enough for every field read here, and the
// counts of the OD8 and power-saving tables are clamped to what the record
// keeps.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

namespace {

// Turns a VezerIvir table image into a zeda20_pptable_info record that hangs off
// hwmgr->pptable_info. The image is the one already set in hwmgr, or else the one found in the
// video BIOS. It is checked first, then its platform capabilities, limits and clocks are copied
// out, and a private copy of the embedded SMC table is made. The board data of the SMC DPM
// information is laid over that copy, so the copy must exist before the overlay. Whatever a failed
// parse has allocated stays in the record until the release routine frees it.
#define PP_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

constexpr u32 VBIOS_TABLE_VEZERIVIR = 15;

enum : u32 {
  T_SIZE = 0, T_FORMAT_REV = 2, T_PLATFORM_CAPS = 0x11, T_THERMAL_TYPE = 0x15, T_POWER_LIMITS = 0x16,
  T_SHUTDOWN_TEMP = 0x20, T_PPCLOCK_REV = 0x22, T_PPCLOCK_COUNT = 0x23, T_PPCLOCK_MAX = 0x27, T_PPCLOCK_MIN = 0x67,
  T_OD8_REV = 0xa7, T_OD8_FEATURE_COUNT = 0xa8, T_OD8_CAPS = 0xac, T_OD8_SETTING_COUNT = 0xcc, T_OD8_MAX = 0xd0,
  T_OD8_MIN = 0x150, T_POWER_PERCENTAGE = 0xf4,   // the low half of OD8 maximum 9
};
// Equals 0x1da + 1256 = 1730 bytes. The embedded SMC table lies last, so an image of this length
// also covers the fields before it.
constexpr u32 TABLE_SIZE = ZEDA20_SMC_PPTABLE_OFFSET + ZEDA20_SMC_PPTABLE_SIZE;

// The SMC DPM information's board data and where it goes in the SMC table.
constexpr u32 FW_I2C_CONTROLLERS = 0x48, SMC_I2C_CONTROLLERS = 0x3dc, I2C_CONTROLLER_COUNT = 7,
              I2C_CONTROLLER_SIZE = 28, I2C_CONTROLLER_NAME = 12;
// Equals 0x48 + 7 * 28 = 268 bytes, the end of the last I2C controller. The entries of kPatches
// end at or before 0x48, so this one length covers both copies.
constexpr u32 FW_TABLE_SIZE = FW_I2C_CONTROLLERS + I2C_CONTROLLER_COUNT * I2C_CONTROLLER_SIZE;
struct patch {
  u16 from, to;
  u8 width;   // bytes
};
// Each destination is its source plus 0x394, for example 0x10 to 0x3a4. Gaps in the list are bytes
// of the embedded table that must survive. Source byte 0x3c is left out on purpose of the layout:
// it would land on 0x3d0, which append_vbios_pptable sets to 0 itself.
constexpr patch kPatches[] = {
    {0x10, 0x3a4, 2}, {0x12, 0x3a6, 2}, {0x14, 0x3a8, 7},                     //
    {0x1c, 0x3b0, 2}, {0x1e, 0x3b2, 1}, {0x1f, 0x3b3, 1},                     //
    {0x20, 0x3b4, 2}, {0x22, 0x3b6, 1}, {0x23, 0x3b7, 1},                     //
    {0x24, 0x3b8, 2}, {0x26, 0x3ba, 1}, {0x27, 0x3bb, 1},                     //
    {0x28, 0x3bc, 2}, {0x2a, 0x3be, 1}, {0x2b, 0x3bf, 1},                     //
    {0x2c, 0x3c0, 11}, {0x38, 0x3cc, 1}, {0x39, 0x3cd, 1},                    //
    {0x3a, 0x3ce, 2}, {0x3d, 0x3d1, 1},                                        //
    {0x3e, 0x3d2, 2}, {0x40, 0x3d4, 1}, {0x41, 0x3d5, 1},                     //
    {0x42, 0x3d6, 2}, {0x44, 0x3d8, 1}, {0x45, 0x3d9, 1},                     //
    {0x46, 0x3da, 2},
};
constexpr u16 SMC_UCLK_SPREAD_ENABLED = 0x3d0;   // always off

zeda20_pptable_info* info_of(pp_hwmgr* hwmgr) { return static_cast<zeda20_pptable_info*>(hwmgr->pptable_info); }

void cap_from(pp_hwmgr* hwmgr, u32 cap, bool on) {
  if (on)
    phm_cap_set(hwmgr, cap);
  else
    phm_cap_unset(hwmgr, cap);
}

// The length test must come before the embedded version is read, because that word lies at 0x1da,
// deep inside the image. The table's own size word only has to be nonzero; the bound comes from
// the view. A bad format or length gives -1, a version mismatch -EINVAL.
int check_powerkit_tables(table_view& t) {
  const char* fault = nullptr;
  if (t.b(T_FORMAT_REV) < 11)
    fault = "Unsupported PPTable format!";
  else if (!t.w(T_SIZE) || !t.fits(0, TABLE_SIZE))
    fault = "Invalid VezerIvir Table!";
  if (fault) {
    PP_WARN(fault);
    PP_WARN("check_powerkit_tables failed");
    return -1;
  }
  const u32 version = t.d(ZEDA20_SMC_PPTABLE_OFFSET);
  if (version != ZEDA20_SMC_PPTABLE_VERSION) {
    printk("\0016zeduve: [powerkit] Unmatch PPTable version: pptable from VBIOS is V%d while driver supported is "
           "V%d!\n",
           int(version), int(ZEDA20_SMC_PPTABLE_VERSION));
    PP_WARN("check_powerkit_tables failed");
    return -EINVAL;
  }
  return 0;
}

// The first `n` of `room` words from `off`, the rest 0, copied into a new
// array of `room` words (an allocation failure leaves the pointer empty).
// The array always has its full room, so an index below it is always valid.
void copy_words(pp_hwmgr* hwmgr, u32** out, table_view& t, u32 off, u32 n, u32 room, bool overdrive) {
  // Sized for the larger of the two uses, 14 settings, so `room` may not exceed 14 and `n` may not
  // exceed `room`. Callers clamp `n` first.
  u32 words[ZEDA20_OD8_SETTING_MAX] = {};
  for (u32 i = 0; i < n; i++) words[i] = t.d(off + 4 * i);
  if (overdrive)
    phm_copy_overdrive_settings_limits_array(hwmgr, out, words, room);
  else
    phm_copy_clock_limits_array(hwmgr, out, words, room);
}

// Writes into the private copy `smc`, which must hold the whole embedded table: the last
// controller ends at 0x3dc + 196 = 1184, below 1256. The length is checked before the first write,
// so a failure leaves the copy unchanged.
int append_vbios_pptable(pp_hwmgr* hwmgr, u8* smc) {
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* fw = smu_atom_get_data_table(hwmgr->adev, ATOMFW_SMC_DPM_INFO, &size, &frev, &crev);
  // A table too short for the board data is no better than none.
  if (!fw || size < FW_TABLE_SIZE) {
    PP_WARN("[appendVbiosPPTable] Failed to retrieve Smc Dpm Table from VBIOS!");
    return -1;
  }
  for (const patch& p : kPatches)
    for (u32 i = 0; i < p.width; i++) smc[p.to + i] = fw[p.from + i];
  smc[SMC_UCLK_SPREAD_ENABLED] = 0;
  // The skipped word is bytes 12 to 15 of each controller, where i / 4 is 3. There the value from
  // the embedded table stays.
  for (u32 c = 0; c < I2C_CONTROLLER_COUNT; c++)
    for (u32 i = 0; i < I2C_CONTROLLER_SIZE; i++)
      if (i / 4 != I2C_CONTROLLER_NAME / 4)
        smc[SMC_I2C_CONTROLLERS + c * I2C_CONTROLLER_SIZE + i] = fw[FW_I2C_CONTROLLERS + c * I2C_CONTROLLER_SIZE + i];
  return 0;
}

// Relies on check_powerkit_tables having passed and on a zeroed record in hwmgr. Tables of another
// OD8 or clock revision are passed over, which leaves their pointers null, so users of the record
// must test them. The one allocation that makes the parse fail is the SMC copy, since the later
// patching writes through it.
int init_powerkit_table_information(pp_hwmgr* hwmgr, table_view& t) {
  zeda20_pptable_info* info = info_of(hwmgr);
  const u32 caps = t.d(T_PLATFORM_CAPS);
  cap_from(hwmgr, phm_cap_powerkit_support, caps & 0x1);
  cap_from(hwmgr, phm_cap_sbios_power_source, caps & 0x2);
  cap_from(hwmgr, phm_cap_baco, caps & 0x8);
  cap_from(hwmgr, phm_cap_pptable_platform_bit4, caps & 0x10);
  hwmgr->thermal_controller.ucType = t.b(T_THERMAL_TYPE);
  info->thermal_controller_type = t.b(T_THERMAL_TYPE);
  hwmgr->thermal_controller.fan_min_rpm = 0;
  hwmgr->thermal_controller.fan_max_rpm = t.w(ZEDA20_SMC_PPTABLE_OFFSET + ZEDA20_SMC_FAN_MAXIMUM_RPM);
  cap_from(hwmgr, phm_cap_thermal_controller, info->thermal_controller_type != 0);
  phm_cap_set(hwmgr, phm_cap_microcode_fan_control);

  if (t.b(T_OD8_REV) == 1) {
    // A count of 40 features is cut to 10 here, and the settings count to 14, before either is
    // used as a loop bound.
    u32 n = t.d(T_OD8_FEATURE_COUNT);
    if (n > ZEDA20_OD8_FEATURE_MAX) n = ZEDA20_OD8_FEATURE_MAX;
    u32 m = t.d(T_OD8_SETTING_COUNT);
    if (m > ZEDA20_OD8_SETTING_MAX) m = ZEDA20_OD8_SETTING_MAX;
    info->od_feature_capabilities = static_cast<u8*>(kzalloc(ZEDA20_OD8_FEATURE_MAX, GFP_KERNEL));
    if (info->od_feature_capabilities) {
      // The overdrive clock capability is set only when at least one kept feature byte is nonzero;
      // a table full of zeros does not turn it on.
      bool any = false;
      for (u32 i = 0; i < n; i++) {
        info->od_feature_capabilities[i] = t.b(T_OD8_CAPS + i);
        any |= info->od_feature_capabilities[i] != 0;
      }
      if (any) phm_cap_set(hwmgr, phm_cap_od_clock_limits);
    }
    copy_words(hwmgr, &info->od_max_settings, t, T_OD8_MAX, m, ZEDA20_OD8_SETTING_MAX, true);
    copy_words(hwmgr, &info->od_min_settings, t, T_OD8_MIN, m, ZEDA20_OD8_SETTING_MAX, true);
  }

  for (u32 i = 0; i < 5; i++) info->power_limits[i] = t.w(T_POWER_LIMITS + 2 * i);
  info->software_shutdown_temp = t.w(T_SHUTDOWN_TEMP);
  hwmgr->tdp_od_limit = t.w(T_POWER_PERCENTAGE);
  if (hwmgr->tdp_od_limit) phm_cap_set(hwmgr, phm_cap_power_control);

  if (t.b(T_PPCLOCK_REV) == 1) {
    u32 k = t.d(T_PPCLOCK_COUNT);
    if (k > ZEDA20_PPCLOCK_MAX) k = ZEDA20_PPCLOCK_MAX;
    copy_words(hwmgr, &info->power_save_max_clocks, t, T_PPCLOCK_MAX, k, ZEDA20_PPCLOCK_MAX, false);
    copy_words(hwmgr, &info->power_save_min_clocks, t, T_PPCLOCK_MIN, k, ZEDA20_PPCLOCK_MAX, false);
  }

  info->smc_table_image = static_cast<u8*>(kmemdup(t.p + ZEDA20_SMC_PPTABLE_OFFSET, ZEDA20_SMC_PPTABLE_SIZE, GFP_KERNEL));
  if (!info->smc_table_image) return -ENOMEM;
  return 0;
}

}  // namespace

// The record is attached to hwmgr before anything can fail, so zeda20_pp_tables_release can find
// and free a half-filled one. Zeroed memory keeps the pointers not yet reached null.
int zeda20_pp_tables_initialize(pp_hwmgr* hwmgr) {
  auto* info = static_cast<zeda20_pptable_info*>(kzalloc(sizeof(zeda20_pptable_info), GFP_KERNEL));
  if (!info) {
    PP_WARN("Failed to allocate hwmgr->pptable!");
    return -ENOMEM;
  }
  hwmgr->pptable_info = info;
  // An image already in place, such as the user's copy that pp_dpm_set_pp_table installs, wins
  // over the one in the BIOS.
  if (!hwmgr->pp_table_image) {
    u16 size = 0;
    u8 frev = 0, crev = 0;
    if (const u8* p = smu_atom_get_data_table(hwmgr->adev, VBIOS_TABLE_VEZERIVIR, &size, &frev, &crev)) {
      hwmgr->pp_table_image = p;
      hwmgr->pp_table_image_size = size;
    }
  }
  if (!hwmgr->pp_table_image) {
    PP_WARN("Missing VezerIvir Table!");
    return -1;
  }
  table_view t{hwmgr->pp_table_image, hwmgr->pp_table_image_size};
  int r = check_powerkit_tables(t);
  if (r) return r;
  r = init_powerkit_table_information(hwmgr, t);
  if (!r) r = append_vbios_pptable(hwmgr, info->smc_table_image);
  if (r) {
    PP_WARN("init_powerkit_table_information failed");
    return r;
  }
  // Stored low byte first: 105 becomes 0x69, then 0. The write goes to the private copy, as the
  // image itself is const.
  const u16 target = ZEDA20_FAN_TARGET_TEMPERATURE;
  info->smc_table_image[ZEDA20_SMC_FAN_TARGET_TEMPERATURE] = u8(target);
  info->smc_table_image[ZEDA20_SMC_FAN_TARGET_TEMPERATURE + 1] = u8(target >> 8);
  return 0;
}

// The table image is not freed, because the record only borrowed from it. Clearing pptable_info
// makes a repeated call find nothing to do.
int zeda20_pp_tables_release(pp_hwmgr* hwmgr) {
  if (zeda20_pptable_info* info = info_of(hwmgr)) {
    free_table(info->power_save_max_clocks);
    free_table(info->power_save_min_clocks);
    free_table(info->od_feature_capabilities);
    free_table(info->od_max_settings);
    free_table(info->od_min_settings);
    free_table(info->smc_table_image);
    kfree(info);
  }
  hwmgr->pptable_info = nullptr;
  return 0;
}

constexpr pp_table_funcs zeda20_pptable_funcs = {
    .pptable_init = zeda20_pp_tables_initialize,
    .pptable_fini = zeda20_pp_tables_release,
    .pptable_get_number_of_vce_state_table_entries = nullptr,
    .pptable_get_vce_state_table_entry = nullptr,
};

}  // namespace orv::pk
