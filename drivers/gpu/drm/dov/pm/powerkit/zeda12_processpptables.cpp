// The Zeda12 VezerIvir table parser.  The table comes from the video BIOS
// (or from a user): it is read only after it was found long enough to hold
// every field read here, the embedded SMC table included.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

namespace {

// Turns a raw VezerIvir table into the parsed record that hangs off hwmgr->pptable_info.
// Initialisation allocates the record, picks the table image, checks its revision and length, and
// then copies limits, capabilities and clocks out of it. The embedded SMC table is duplicated and
// patched with board data, so the source image is left unmodified. A failure part way leaves the
// record attached, and the release routine is what frees it and its arrays.
#define PP_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

constexpr u32 VBIOS_TABLE_VEZERIVIR = 15;
constexpr u32 OD_GFXCLK_CAP = 198000;   // 1,980 MHz

// Byte offsets into the packed table; several words are unaligned, such as the 32-bit capabilities
// at 0x11. The arrays lie back to back: ten words from 0x22 end at 0x4a, ten more end at 0x72, and
// fourteen from there end at 0xaa.
enum : u32 {
  T_SIZE = 0, T_FORMAT_REV = 2, T_PLATFORM_CAPS = 0x11, T_THERMAL_TYPE = 0x15, T_POWER_LIMITS = 0x16,
  T_SHUTDOWN_TEMP = 0x20, T_POWER_SAVE_MAX = 0x22, T_POWER_SAVE_MIN = 0x4a, T_OD_MAX = 0x72, T_OD_MIN = 0xaa,
};
// The smallest acceptable table: 0xec (236) bytes of header and limits plus the 980-byte SMC table
// make 1216 bytes.
constexpr u32 TABLE_SIZE = ZEDA12_SMC_PPTABLE_OFFSET + ZEDA12_SMC_PPTABLE_SIZE;

zeda12_pptable_info* info_of(pp_hwmgr* hwmgr) { return static_cast<zeda12_pptable_info*>(hwmgr->pptable_info); }

void cap_from(pp_hwmgr* hwmgr, u32 cap, bool on) {
  if (on)
    phm_cap_set(hwmgr, cap);
  else
    phm_cap_unset(hwmgr, cap);
}

// The size word stored in the table is tested just for being non-zero; the length test asks the
// view about TABLE_SIZE bytes. The parser depends on this check having passed, since it copies the
// SMC table through the raw pointer.
int check_powerkit_tables(table_view& t) {
  const char* fault = nullptr;
  if (t.b(T_FORMAT_REV) < 9)
    fault = "Unsupported PPTable format!";
  else if (!t.w(T_SIZE) || !t.fits(0, TABLE_SIZE))
    fault = "Invalid VezerIvir Table!";
  if (!fault) return 0;
  PP_WARN(fault);
  PP_WARN("check_powerkit_tables failed");
  return -1;
}

// `n` little-endian words from `off`, copied into a new array (an
// allocation failure leaves the pointer empty).
void copy_words(pp_hwmgr* hwmgr, u32** out, table_view& t, u32 off, u32 n, bool overdrive) {
  // The buffer holds 14 words, so n must not exceed ZEDA12_ODSETTING_COUNT. The callers pass 14
  // for overdrive settings and 10 for clocks; a longer list would need a larger buffer.
  u32 words[ZEDA12_ODSETTING_COUNT];
  for (u32 i = 0; i < n; i++) words[i] = t.d(off + 4 * i);
  if (overdrive)
    phm_copy_overdrive_settings_limits_array(hwmgr, out, words, n);
  else
    phm_copy_clock_limits_array(hwmgr, out, words, n);
}

// Where the board data of the SMC DPM information goes in the SMC table.
using S = pp_atomfwctrl_smc_dpm_parameters;
// Pairs a byte offset in the SMC table with the member of the DPM parameters that supplies its
// value, so that patching is a plain loop over data.
struct byte_patch {
  u16 at;
  u8 S::*field;
};
struct word_patch {
  u16 at;
  u16 S::*field;
};
constexpr byte_patch kBytes[] = {
    {0x34c, &S::liquid1_i2c_address},    {0x34d, &S::liquid2_i2c_address},     {0x34e, &S::vr_i2c_address},
    {0x34f, &S::plx_i2c_address},        {0x350, &S::liquid_i2c_linescl},      {0x351, &S::liquid_i2c_linesda},
    {0x352, &S::vr_i2c_linescl},         {0x353, &S::vr_i2c_linesda},          {0x354, &S::plx_i2c_linescl},
    {0x355, &S::plx_i2c_linesda},        {0x356, &S::vrsensorpresent},         {0x357, &S::liquidsensorpresent},
    {0x35c, &S::vddgfxvrmapping},        {0x35d, &S::vddsocvrmapping},         {0x35e, &S::vddmem0vrmapping},
    {0x35f, &S::vddmem1vrmapping},       {0x360, &S::gfxulvphasesheddingmask}, {0x361, &S::soculvphasesheddingmask},
    {0x366, &S::gfxoffset},              {0x367, &S::padding_telemetrygfx},    {0x36a, &S::socoffset},
    {0x36b, &S::padding_telemetrysoc},   {0x36e, &S::mem0offset},              {0x36f, &S::padding_telemetrymem0},
    {0x372, &S::mem1offset},             {0x373, &S::padding_telemetrymem1},   {0x374, &S::acdcgpio},
    {0x375, &S::acdcpolarity},           {0x376, &S::vr0hotgpio},              {0x377, &S::vr0hotpolarity},
    {0x378, &S::vr1hotgpio},             {0x379, &S::vr1hotpolarity},          {0x37a, &S::padding1},
    {0x37b, &S::padding2},               {0x37c, &S::ledpin0},                 {0x37d, &S::ledpin1},
    {0x37e, &S::ledpin2},                {0x380, &S::gfxclkspreadenabled},     {0x381, &S::gfxclkspreadpercent},
    {0x385, &S::uclkspreadpercent},      {0x389, &S::socclkspreadpercent},     {0x38c, &S::acggfxclkspreadenabled},
    {0x38d, &S::acggfxclkspreadpercent}, {0x390, &S::Vr2_I2C_address},
};
// Each entry covers two bytes, at and at + 1, so an offset added here or in kBytes must not
// overlap another entry and must stay below the 980-byte table size.
constexpr word_patch kWords[] = {
    {0x358, &S::maxvoltagestepgfx}, {0x35a, &S::maxvoltagestepsoc}, {0x364, &S::gfxmaxcurrent},
    {0x368, &S::socmaxcurrent},     {0x36c, &S::mem0maxcurrent},    {0x370, &S::mem1maxcurrent},
    {0x382, &S::gfxclkspreadfreq},  {0x386, &S::uclkspreadfreq},    {0x38a, &S::socclkspreadfreq},
    {0x38e, &S::acggfxclkspreadfreq},
};
// The spread-enable bytes of UCLK and SOCCLK stay off in the SMC table.
constexpr u16 kZeroBytes[] = {0x384, 0x388};

int append_vbios_pptable(pp_hwmgr* hwmgr, u8* smc) {
  pp_atomfwctrl_smc_dpm_parameters p{};
  // The parameters are read before the first store, so a failed read leaves the SMC table as it
  // was.
  if (pp_atomfwctrl_read_smc_dpm_parameters(hwmgr, &p)) {
    PP_WARN("[appendVbiosPPTable] Failed to retrieve Smc Dpm Table from VBIOS!");
    return -1;
  }
  for (const byte_patch& b : kBytes) smc[b.at] = p.*(b.field);
  for (const word_patch& w : kWords) {
    // Words are stored low byte first whatever the host order: 0x1234 at 0x358 puts 0x34 in 0x358
    // and 0x12 in 0x359.
    smc[w.at] = u8(p.*(w.field));
    smc[w.at + 1] = u8(p.*(w.field) >> 8);
  }
  for (u16 at : kZeroBytes) smc[at] = 0;
  return 0;
}

// Relies on hwmgr->pptable_info being set and on the table having passed check_powerkit_tables.
// The four capabilities taken from the flag word are both set and cleared, so a second parse does
// not inherit old values for them.
int init_powerkit_table_information(pp_hwmgr* hwmgr, table_view& t) {
  zeda12_pptable_info* info = info_of(hwmgr);
  const u32 caps = t.d(T_PLATFORM_CAPS);
  cap_from(hwmgr, phm_cap_powerkit_support, caps & 0x1);
  cap_from(hwmgr, phm_cap_sbios_power_source, caps & 0x2);
  cap_from(hwmgr, phm_cap_baco, caps & 0x8);
  cap_from(hwmgr, phm_cap_pptable_platform_bit4, caps & 0x10);
  hwmgr->thermal_controller.ucType = t.b(T_THERMAL_TYPE);
  info->thermal_controller_type = t.b(T_THERMAL_TYPE);
  cap_from(hwmgr, phm_cap_thermal_controller, info->thermal_controller_type != 0);
  phm_cap_set(hwmgr, phm_cap_microcode_fan_control);

  const u32 od_gfxclk = t.d(T_OD_MAX + 4 * ZEDA12_OD_GFXCLK_MAX);
  hwmgr->od_engine_clock_limit = od_gfxclk > OD_GFXCLK_CAP ? OD_GFXCLK_CAP : od_gfxclk;
  hwmgr->od_memory_clock_limit = t.d(T_OD_MAX + 4 * ZEDA12_OD_UCLK_MAX);
  copy_words(hwmgr, &info->od_max_settings, t, T_OD_MAX, ZEDA12_ODSETTING_COUNT, true);
  copy_words(hwmgr, &info->od_min_settings, t, T_OD_MIN, ZEDA12_ODSETTING_COUNT, true);
  // The overdrive limit capability needs both clocks; a zero in either one leaves it untouched.
  if (hwmgr->od_engine_clock_limit && hwmgr->od_memory_clock_limit) phm_cap_set(hwmgr, phm_cap_od_clock_limits);

  for (u32 i = 0; i < 5; i++) info->power_limits[i] = t.w(T_POWER_LIMITS + 2 * i);
  info->software_shutdown_temp = t.w(T_SHUTDOWN_TEMP);
  // The setting is a 32-bit word in the table, but its low 16 bits alone are kept.
  hwmgr->tdp_od_limit = u16(t.d(T_OD_MAX + 4 * ZEDA12_OD_POWER_PERCENTAGE));
  if (hwmgr->tdp_od_limit) phm_cap_set(hwmgr, phm_cap_power_control);

  copy_words(hwmgr, &info->power_save_max_clocks, t, T_POWER_SAVE_MAX, ZEDA12_PPCLOCK_COUNT, false);
  copy_words(hwmgr, &info->power_save_min_clocks, t, T_POWER_SAVE_MIN, ZEDA12_PPCLOCK_COUNT, false);

  // A private copy is needed because the board data is written into it next. The record owns this
  // buffer until release.
  info->smc_table_image = static_cast<u8*>(kmemdup(t.p + ZEDA12_SMC_PPTABLE_OFFSET, ZEDA12_SMC_PPTABLE_SIZE, GFP_KERNEL));
  if (!info->smc_table_image) return -ENOMEM;
  return append_vbios_pptable(hwmgr, info->smc_table_image);
}

}  // namespace

int zeda12_pp_tables_initialize(pp_hwmgr* hwmgr) {
  auto* info = static_cast<zeda12_pptable_info*>(kzalloc(sizeof(zeda12_pptable_info), GFP_KERNEL));
  if (!info) {
    PP_WARN("Failed to allocate hwmgr->pptable!");
    return -ENOMEM;
  }
  // The record is attached before anything can fail, so release can find it after an error. It
  // comes zeroed, which leaves the pointers not yet filled at null.
  hwmgr->pptable_info = info;
  // An image that is already set takes precedence, and the video BIOS is consulted just when there
  // is none. Release does not clear the image pointer, so a later initialisation parses the same
  // image again.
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
  if (r) PP_WARN("init_powerkit_table_information failed");
  return r;
}

// The arrays go before the record that points to them. Clearing pptable_info afterwards makes a
// second call skip the whole block.
int zeda12_pp_tables_release(pp_hwmgr* hwmgr) {
  if (zeda12_pptable_info* info = info_of(hwmgr)) {
    free_table(info->power_save_max_clocks);
    free_table(info->power_save_min_clocks);
    free_table(info->od_max_settings);
    free_table(info->od_min_settings);
    free_table(info->smc_table_image);
    kfree(info);
  }
  hwmgr->pptable_info = nullptr;
  return 0;
}

// The extern declaration in the header gives this object external linkage; a namespace-scope
// constexpr would otherwise be private to this unit.
constexpr pp_table_funcs zeda12_pptable_funcs = {
    .pptable_init = zeda12_pp_tables_initialize,
    .pptable_fini = zeda12_pp_tables_release,
    .pptable_get_number_of_vce_state_table_entries = nullptr,
    .pptable_get_vce_state_table_entry = nullptr,
};

}  // namespace orv::pk
