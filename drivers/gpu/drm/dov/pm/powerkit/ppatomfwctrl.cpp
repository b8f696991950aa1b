// The newer video BIOS's power facts for the Zeda back ends.  Fields are
// read through `vbios_table`, so every read stays inside its table.
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_args.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)
#define PK_INFO(msg) printk("\0016zeduve: [powerkit] %s\n", msg)

namespace {
enum : u32 { GPIO_OBJ_COUNT = 5, GPIO_OBJ_PHASE_DELAY = 6, GPIO_OBJ_MASK = 8, GPIO_OBJ_ENTRIES = 12, GPIO_OBJ_ENTRY = 6 };
enum : u32 { SVI2_LOADLINE_PSI1 = 4, SVI2_PSI0 = 6, SVI2_MAX_VID_STEP = 7, SVI2_TELEMETRY_OFFSET = 8, SVI2_TELEMETRY_GAIN = 9 };
}  // namespace

vbios_table pp_atomfwctrl_get_voltage_info_table(pp_hwmgr* hwmgr) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMFW_VOLTAGE_OBJECT_INFO);
  if (!t) PK_WARN("Error retrieving BIOS Table Address!");
  return t;
}

bool pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode) {
  const vbios_table t = pp_atomfwctrl_get_voltage_info_table(hwmgr);
  if (!t) {
    PK_WARN("Could not find Voltage Table in BIOS.");
    return false;
  }
  u32 off, size;
  return pk_find_voltage_object(t, voltage_type, voltage_mode, &off, &size);
}

int pp_atomfwctrl_get_voltage_table_v4(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode,
                                       pp_atomfwctrl_voltage_table* table) {
  const vbios_table t = pp_atomfwctrl_get_voltage_info_table(hwmgr);
  if (!t) {
    PK_WARN("Could not find Voltage Table in BIOS.");
    return -1;
  }
  u32 off, size;
  if (!pk_find_voltage_object(t, voltage_type, voltage_mode, &off, &size)) return -1;
  table->count = 0;
  if (voltage_mode == VOLTAGE_OBJ_GPIO_LUT) {
    const u32 count = t.r8(off + GPIO_OBJ_COUNT);
    if (count > PP_ATOMFWCTRL_MAX_VOLTAGE_ENTRIES) {
      PK_WARN("Too many voltage entries!");
      return -1;
    }
    if (GPIO_OBJ_ENTRIES + count * GPIO_OBJ_ENTRY > size) {
      PK_WARN("Invalid voltage object in BIOS.");
      return -1;
    }
    for (u32 i = 0; i < count; i++) {
      const u32 e = off + GPIO_OBJ_ENTRIES + i * GPIO_OBJ_ENTRY;
      table->entries[i].smio_low = t.r32(e);
      table->entries[i].value = static_cast<u16>(t.r16(e + 4));
    }
    table->count = count;
    table->mask_low = t.r32(off + GPIO_OBJ_MASK);
    table->phase_delay = t.r8(off + GPIO_OBJ_PHASE_DELAY);
  } else if (voltage_mode == VOLTAGE_OBJ_SVID2) {
    table->psi1_enable = static_cast<u8>((t.r8(off + SVI2_LOADLINE_PSI1) >> 5) & 1);
    table->psi0_enable = static_cast<u8>(t.r8(off + SVI2_PSI0) & 1);
    table->max_vid_step = static_cast<u8>(t.r8(off + SVI2_MAX_VID_STEP));
    table->telemetry_offset = static_cast<u8>(t.r8(off + SVI2_TELEMETRY_OFFSET));
    table->telemetry_slope = static_cast<u8>(t.r8(off + SVI2_TELEMETRY_GAIN));
  } else {
    PK_WARN("Unsupported Voltage Object Mode!");
    return -1;
  }
  return 0;
}

int pp_atomfwctrl_compute_gpu_clock(pp_hwmgr* hwmgr, u32 clock_type, u32 clock, pp_atomfwctrl_clock_dividers* d) {
  atom_args<16> a;
  a.put32(0, (clock & 0x00FFFFFF) | clock_type << 24);
  if (atom_run(hwmgr->adev, ATOMFW_CMD_COMPUTE_GPU_CLOCK, &a)) return -EINVAL;
  d->ulClock = a.get32(0) & 0x00FFFFFF;
  d->ulDid = a.b[3];
  d->ulPll_fb_mult = a.get32(4);
  d->ulPll_ss_fbsmult = a.get32(8);
  d->usPll_ss_slew_frac = static_cast<u16>(a.get16(12));
  d->ucPll_ss_enable = a.b[14];
  return 0;
}

int pp_atomfwctrl_read_clock_by_id(pp_hwmgr* hwmgr, u8 clock_id, u8 pll_id, u32* frequency) {
  atom_args<4> a;
  a.b[0] = pll_id;
  a.b[1] = clock_id;
  a.b[2] = 0;   // read the clock frequency
  a.b[3] = 0;
  if (atom_run(hwmgr->adev, ATOMFW_CMD_GET_SMU_CLOCK_INFO, &a)) return -EINVAL;
  *frequency = a.get32(0) / 10000;   // Hz to 10 kHz
  return 0;
}

namespace {
enum : u32 {
  FWI_REVISION = 4, FWI_GFXCLK = 8, FWI_UCLK = 12, FWI_VDDC = 28, FWI_VDDCI = 30, FWI_MVDDC = 32, FWI_VDDGFX = 34,
  FWI_COOLING_ID = 37,
};
struct clock_read {
  u8 clock_id, pll_id;
  u32 pp_atomfwctrl_bootup_values::*field;
};
using B = pp_atomfwctrl_bootup_values;
constexpr clock_read kClocksRev1[] = {
    {1, 0, &B::ulSocClk}, {8, 0, &B::ulDCEFClk}, {7, 0, &B::ulEClk}, {6, 0, &B::ulVClk}, {5, 0, &B::ulDClk},
};
constexpr clock_read kClocksRev2[] = {
    {1, 0, &B::ulSocClk}, {5, 0, &B::ulDCEFClk}, {0, 0, &B::ulEClk},
    {4, 0, &B::ulVClk},   {3, 0, &B::ulDClk},    {0, 3, &B::ulFClk},
};
}  // namespace

int pp_atomfwctrl_read_bootup_values(pp_hwmgr* hwmgr, pp_atomfwctrl_bootup_values* v) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMFW_FIRMWARE_INFO);
  if (!t) {
    PK_INFO("Error retrieving BIOS firmwareinfo!");
    return -EINVAL;
  }
  if (t.frev != 3 || (t.crev != 1 && t.crev != 2)) {
    PK_INFO("Fw info table revision does not match!");
    return -EINVAL;
  }
  v->ulRevision = t.r32(FWI_REVISION);
  v->ulGfxClk = t.r32(FWI_GFXCLK);
  v->ulUClk = t.r32(FWI_UCLK);
  v->usVddc = static_cast<u16>(t.r16(FWI_VDDC));
  v->usVddci = static_cast<u16>(t.r16(FWI_VDDCI));
  v->usMvddc = static_cast<u16>(t.r16(FWI_MVDDC));
  v->usVddGfx = static_cast<u16>(t.r16(FWI_VDDGFX));
  v->ucCoolingID = static_cast<u8>(t.r8(FWI_COOLING_ID));
  v->ulSocClk = 0;
  v->ulDCEFClk = 0;
  const clock_read* reads = t.crev == 1 ? kClocksRev1 : kClocksRev2;
  const u32 n = t.crev == 1 ? ARRAY_SIZE(kClocksRev1) : ARRAY_SIZE(kClocksRev2);
  for (u32 i = 0; i < n; i++) {
    u32 f;
    if (!pp_atomfwctrl_read_clock_by_id(hwmgr, reads[i].clock_id, reads[i].pll_id, &f)) v->*(reads[i].field) = f;
  }
  return 0;
}

int pp_atomfwctrl_read_avfs_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_avfs_parameters* p) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMFW_ASIC_PROFILING_INFO);
  if (!t) return -1;
  if (t.frev != 4 || (t.crev != 1 && t.crev != 2)) {
    PK_INFO("Invalid VBIOS AVFS ProfilingInfo Revision!");
    return -EINVAL;
  }
  p->ulMaxVddc = t.r32(4);
  p->ulMinVddc = t.r32(8);
  p->ulMeanNsigmaAcontant0 = t.r32(12);
  p->ulMeanNsigmaAcontant1 = t.r32(16);
  p->ulMeanNsigmaAcontant2 = t.r32(20);
  p->usMeanNsigmaDcTolSigma = static_cast<u16>(t.r16(24));
  p->usMeanNsigmaPlatformMean = static_cast<u16>(t.r16(26));
  p->usMeanNsigmaPlatformSigma = static_cast<u16>(t.r16(28));
  p->ulGbVdroopTableCksoffA0 = t.r32(30);
  p->ulGbVdroopTableCksoffA1 = t.r32(34);
  p->ulGbVdroopTableCksoffA2 = t.r32(38);
  p->ulGbVdroopTableCksonA0 = t.r32(42);
  p->ulGbVdroopTableCksonA1 = t.r32(46);
  p->ulGbVdroopTableCksonA2 = t.r32(50);
  p->ulGbFuseTableCksoffM1 = t.r32(54);
  p->ulGbFuseTableCksoffM2 = t.r32(58);
  p->ulGbFuseTableCksoffB = t.r32(62);
  p->ulGbFuseTableCksonM1 = t.r32(66);
  p->ulGbFuseTableCksonM2 = t.r32(70);
  p->ulGbFuseTableCksonB = t.r32(74);
  p->ucEnableGbVdroopTableCkson = static_cast<u8>(t.r8(81));
  p->ucEnableGbFuseTableCkson = static_cast<u8>(t.r8(83));
  p->usPsmAgeComfactor = static_cast<u16>(t.r16(84));
  p->ulDispclk2GfxclkM1 = t.r32(88);
  p->ulDispclk2GfxclkM2 = t.r32(92);
  p->ulDispclk2GfxclkB = t.r32(96);
  p->ulDcefclk2GfxclkM1 = t.r32(112);
  p->ulDcefclk2GfxclkM2 = t.r32(116);
  p->ulDcefclk2GfxclkB = t.r32(120);
  p->ulPixelclk2GfxclkM1 = t.r32(100);
  p->ulPixelclk2GfxclkM2 = t.r32(104);
  p->ulPixelclk2GfxclkB = t.r32(108);
  p->ulPhyclk2GfxclkM1 = t.r32(124);
  p->ulPhyclk2GfxclkM2 = t.r32(128);
  p->ulPhyclk2GfxclkB = t.r32(132);
  const bool acg = t.crev == 2;
  p->ulAcgGbVdroopTableA0 = acg ? t.r32(136) : 0;
  p->ulAcgGbVdroopTableA1 = acg ? t.r32(140) : 0;
  p->ulAcgGbVdroopTableA2 = acg ? t.r32(144) : 0;
  p->ulAcgGbFuseTableM1 = acg ? t.r32(148) : 0;
  p->ulAcgGbFuseTableM2 = acg ? t.r32(152) : 0;
  p->ulAcgGbFuseTableB = acg ? t.r32(156) : 0;
  p->ucAcgEnableGbVdroopTable = acg ? t.r8(160) : 0;
  p->ucAcgEnableGbFuseTable = acg ? t.r8(161) : 0;
  return 0;
}

int pp_atomfwctrl_read_gpio_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_gpio_parameters* p) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMFW_SMU_INFO);
  if (!t) {
    PK_INFO("Error retrieving BIOS smu_info Table Address!");
    return -1;
  }
  p->ucAcDcGpio = static_cast<u8>(t.r8(20));
  p->ucAcDcPolarity = static_cast<u8>(t.r8(21));
  p->ucVR0HotGpio = static_cast<u8>(t.r8(22));
  p->ucVR0HotPolarity = static_cast<u8>(t.r8(23));
  p->ucVR1HotGpio = static_cast<u8>(t.r8(24));
  p->ucVR1HotPolarity = static_cast<u8>(t.r8(25));
  p->ucFwCtfGpio = static_cast<u8>(t.r8(26));
  p->ucFwCtfPolarity = static_cast<u8>(t.r8(27));
  return 0;
}

namespace {
using S = pp_atomfwctrl_smc_dpm_parameters;
struct u8_field {
  u32 at;
  u8 S::*field;
};
struct u16_field {
  u32 at;
  u16 S::*field;
};
// Board parameters of the SMC DPM information, by source offset.
constexpr u8_field kSmcBytes[] = {
    {4, &S::liquid1_i2c_address},  {5, &S::liquid2_i2c_address}, {6, &S::vr_i2c_address},
    {7, &S::plx_i2c_address},      {8, &S::liquid_i2c_linescl},  {9, &S::liquid_i2c_linesda},
    {10, &S::vr_i2c_linescl},      {11, &S::vr_i2c_linesda},     {12, &S::plx_i2c_linescl},
    {13, &S::plx_i2c_linesda},     {14, &S::vrsensorpresent},    {15, &S::liquidsensorpresent},
    {20, &S::vddgfxvrmapping},     {21, &S::vddsocvrmapping},    {22, &S::vddmem0vrmapping},
    {23, &S::vddmem1vrmapping},    {24, &S::gfxulvphasesheddingmask}, {25, &S::soculvphasesheddingmask},
    {30, &S::gfxoffset},           {31, &S::padding_telemetrygfx}, {34, &S::socoffset},
    {35, &S::padding_telemetrysoc}, {38, &S::mem0offset},        {39, &S::padding_telemetrymem0},
    {42, &S::mem1offset},          {43, &S::padding_telemetrymem1}, {44, &S::acdcgpio},
    {45, &S::acdcpolarity},        {46, &S::vr0hotgpio},         {47, &S::vr0hotpolarity},
    {48, &S::vr1hotgpio},          {49, &S::vr1hotpolarity},     {50, &S::padding1},
    {51, &S::padding2},            {52, &S::ledpin0},            {53, &S::ledpin1},
    {54, &S::ledpin2},             {56, &S::gfxclkspreadenabled}, {57, &S::gfxclkspreadpercent},
    {60, &S::uclkspreadenabled},   {61, &S::uclkspreadpercent},  {64, &S::socclkspreadenabled},
    {65, &S::socclkspreadpercent}, {68, &S::acggfxclkspreadenabled}, {69, &S::acggfxclkspreadpercent},
    {72, &S::Vr2_I2C_address},
};
constexpr u16_field kSmcWords[] = {
    {16, &S::maxvoltagestepgfx}, {18, &S::maxvoltagestepsoc}, {28, &S::gfxmaxcurrent},    {32, &S::socmaxcurrent},
    {36, &S::mem0maxcurrent},    {40, &S::mem1maxcurrent},    {58, &S::gfxclkspreadfreq}, {62, &S::uclkspreadfreq},
    {66, &S::socclkspreadfreq},  {70, &S::acggfxclkspreadfreq},
};
}  // namespace

int pp_atomfwctrl_read_smc_dpm_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_smc_dpm_parameters* p) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMFW_SMC_DPM_INFO);
  if (!t) {
    PK_INFO("Error retrieving BIOS Table Address!");
    return -EINVAL;
  }
  for (const u8_field& f : kSmcBytes) p->*(f.field) = static_cast<u8>(t.r8(f.at));
  for (const u16_field& f : kSmcWords) p->*(f.field) = static_cast<u16>(t.r16(f.at));
  return 0;
}

}  // namespace orv::pk
