// What the Zeda back ends take from the newer-generation video BIOS: voltage
// objects, GPU PLL dividers, SMU clock frequencies, boot-up clocks and
// voltages, AVFS coefficients, the AC/DC and VR-hot GPIOs and the board
// parameters of the SMC table.  Read afresh on every call.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"

namespace orv::pk {

inline constexpr u32 PP_ATOMFWCTRL_MAX_VOLTAGE_ENTRIES = 32;

// Master data table indices of the newer video BIOS.
enum : u32 {
  ATOMFW_SMC_DPM_INFO = 2,
  ATOMFW_FIRMWARE_INFO = 4,
  ATOMFW_SMU_INFO = 8,
  ATOMFW_ASIC_PROFILING_INFO = 31,
  ATOMFW_VOLTAGE_OBJECT_INFO = 32,
};
enum : int { ATOMFW_CMD_GET_SMU_CLOCK_INFO = 41, ATOMFW_CMD_COMPUTE_GPU_CLOCK = 60 };

struct pp_atomfwctrl_voltage_table_entry {
  u16 value;
  u32 smio_low;
};
struct pp_atomfwctrl_voltage_table {
  u32 count;
  u32 mask_low;
  u32 phase_delay;
  u8 psi0_enable;
  u8 psi1_enable;
  u8 max_vid_step;
  u8 telemetry_offset;
  u8 telemetry_slope;
  pp_atomfwctrl_voltage_table_entry entries[PP_ATOMFWCTRL_MAX_VOLTAGE_ENTRIES];
};
struct pp_atomfwctrl_clock_dividers {
  u32 ulClock;
  u32 ulDid;
  u32 ulPll_fb_mult;
  u32 ulPll_ss_fbsmult;
  u16 usPll_ss_slew_frac;
  u8 ucPll_ss_enable;
};
struct pp_atomfwctrl_gpio_parameters {
  u8 ucAcDcGpio;
  u8 ucAcDcPolarity;
  u8 ucVR0HotGpio;
  u8 ucVR0HotPolarity;
  u8 ucVR1HotGpio;
  u8 ucVR1HotPolarity;
  u8 ucFwCtfGpio;
  u8 ucFwCtfPolarity;
};
struct pp_atomfwctrl_bootup_values {
  u32 ulRevision;
  u32 ulGfxClk;
  u32 ulUClk;
  u32 ulSocClk;
  u32 ulDCEFClk;
  u32 ulEClk;
  u32 ulVClk;
  u32 ulDClk;
  u32 ulFClk;
  u16 usVddc;
  u16 usVddci;
  u16 usMvddc;
  u16 usVddGfx;
  u8 ucCoolingID;
};
struct pp_atomfwctrl_avfs_parameters {
  u32 ulMaxVddc;
  u32 ulMinVddc;
  u32 ulMeanNsigmaAcontant0;
  u32 ulMeanNsigmaAcontant1;
  u32 ulMeanNsigmaAcontant2;
  u16 usMeanNsigmaDcTolSigma;
  u16 usMeanNsigmaPlatformMean;
  u16 usMeanNsigmaPlatformSigma;
  u32 ulGbVdroopTableCksoffA0;
  u32 ulGbVdroopTableCksoffA1;
  u32 ulGbVdroopTableCksoffA2;
  u32 ulGbVdroopTableCksonA0;
  u32 ulGbVdroopTableCksonA1;
  u32 ulGbVdroopTableCksonA2;
  u32 ulGbFuseTableCksoffM1;
  u32 ulGbFuseTableCksoffM2;
  u32 ulGbFuseTableCksoffB;
  u32 ulGbFuseTableCksonM1;
  u32 ulGbFuseTableCksonM2;
  u32 ulGbFuseTableCksonB;
  u8 ucEnableGbVdroopTableCkson;
  u8 ucEnableGbFuseTableCkson;
  u16 usPsmAgeComfactor;
  u32 ulDispclk2GfxclkM1;
  u32 ulDispclk2GfxclkM2;
  u32 ulDispclk2GfxclkB;
  u32 ulDcefclk2GfxclkM1;
  u32 ulDcefclk2GfxclkM2;
  u32 ulDcefclk2GfxclkB;
  u32 ulPixelclk2GfxclkM1;
  u32 ulPixelclk2GfxclkM2;
  u32 ulPixelclk2GfxclkB;
  u32 ulPhyclk2GfxclkM1;
  u32 ulPhyclk2GfxclkM2;
  u32 ulPhyclk2GfxclkB;
  u32 ulAcgGbVdroopTableA0;
  u32 ulAcgGbVdroopTableA1;
  u32 ulAcgGbVdroopTableA2;
  u32 ulAcgGbFuseTableM1;
  u32 ulAcgGbFuseTableM2;
  u32 ulAcgGbFuseTableB;
  u32 ucAcgEnableGbVdroopTable;
  u32 ucAcgEnableGbFuseTable;
};
struct pp_atomfwctrl_smc_dpm_parameters {
  u8 liquid1_i2c_address;
  u8 liquid2_i2c_address;
  u8 vr_i2c_address;
  u8 plx_i2c_address;
  u8 liquid_i2c_linescl;
  u8 liquid_i2c_linesda;
  u8 vr_i2c_linescl;
  u8 vr_i2c_linesda;
  u8 plx_i2c_linescl;
  u8 plx_i2c_linesda;
  u8 vrsensorpresent;
  u8 liquidsensorpresent;
  u16 maxvoltagestepgfx;
  u16 maxvoltagestepsoc;
  u8 vddgfxvrmapping;
  u8 vddsocvrmapping;
  u8 vddmem0vrmapping;
  u8 vddmem1vrmapping;
  u8 gfxulvphasesheddingmask;
  u8 soculvphasesheddingmask;
  u16 gfxmaxcurrent;
  u8 gfxoffset;
  u8 padding_telemetrygfx;
  u16 socmaxcurrent;
  u8 socoffset;
  u8 padding_telemetrysoc;
  u16 mem0maxcurrent;
  u8 mem0offset;
  u8 padding_telemetrymem0;
  u16 mem1maxcurrent;
  u8 mem1offset;
  u8 padding_telemetrymem1;
  u8 acdcgpio;
  u8 acdcpolarity;
  u8 vr0hotgpio;
  u8 vr0hotpolarity;
  u8 vr1hotgpio;
  u8 vr1hotpolarity;
  u8 padding1;
  u8 padding2;
  u8 ledpin0;
  u8 ledpin1;
  u8 ledpin2;
  u8 gfxclkspreadenabled;
  u8 gfxclkspreadpercent;
  u16 gfxclkspreadfreq;
  u8 uclkspreadenabled;
  u8 uclkspreadpercent;
  u16 uclkspreadfreq;
  u8 socclkspreadenabled;
  u8 socclkspreadpercent;
  u16 socclkspreadfreq;
  u8 acggfxclkspreadenabled;
  u8 acggfxclkspreadpercent;
  u16 acggfxclkspreadfreq;
  u8 Vr2_I2C_address;
};

vbios_table pp_atomfwctrl_get_voltage_info_table(pp_hwmgr* hwmgr);
bool pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode);
int pp_atomfwctrl_get_voltage_table_v4(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode,
                                       pp_atomfwctrl_voltage_table* table);
int pp_atomfwctrl_compute_gpu_clock(pp_hwmgr* hwmgr, u32 clock_type, u32 clock, pp_atomfwctrl_clock_dividers* dividers);
int pp_atomfwctrl_read_clock_by_id(pp_hwmgr* hwmgr, u8 clock_id, u8 pll_id, u32* frequency);
int pp_atomfwctrl_read_bootup_values(pp_hwmgr* hwmgr, pp_atomfwctrl_bootup_values* values);
int pp_atomfwctrl_read_avfs_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_avfs_parameters* params);
int pp_atomfwctrl_read_gpio_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_gpio_parameters* params);
int pp_atomfwctrl_read_smc_dpm_parameters(pp_hwmgr* hwmgr, pp_atomfwctrl_smc_dpm_parameters* params);

}  // namespace orv::pk
