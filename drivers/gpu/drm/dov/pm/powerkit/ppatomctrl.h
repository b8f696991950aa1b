// Facts the SMU7 back end, the SMU7-family SMU managers and the SMU8 back
// end take from the video BIOS: memory-controller register tables, DRAM
// timings, engine and memory PLL dividers, voltage objects, SVI2 ids, GPIO
// pins, spread spectrum, reference clocks, efuse bits, leakage and EVV
// voltages and the AVFS coefficients.  Data tables are read afresh on every
// call; command tables run through the device's ATOM context with a zeroed
// parameter block.  Clocks are in 10 kHz units.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"

namespace orv::pk {

inline constexpr u32 VBIOS_MC_REGISTER_ARRAY_SIZE = 32;
inline constexpr u32 VBIOS_MAX_AC_TIMING_ENTRIES = 20;
inline constexpr u32 ATOMCTRL_EDC_LEAKAGE_TABLE_SIZE = 24;

// Master data table indices of the legacy video BIOS.
enum : u32 {
  ATOMCTRL_FIRMWARE_INFO = 4,
  ATOMCTRL_SMU_INFO = 8,
  ATOMCTRL_GPIO_PIN_LUT = 12,
  ATOMCTRL_GFX_INFO = 14,
  ATOMCTRL_ASIC_INTERNAL_SS = 26,
  ATOMCTRL_VRAM_INFO = 28,
  ATOMCTRL_ASIC_PROFILING_INFO = 31,
  ATOMCTRL_VOLTAGE_OBJECT_INFO = 32,
};
// Command tables run.
enum : int {
  ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL = 60,
  ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS = 63,
  ATOMCTRL_CMD_SET_VOLTAGE = 67,
  ATOMCTRL_CMD_READ_EFUSE = 69,
  ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS = 70,
  ATOMCTRL_CMD_GET_VOLTAGE_INFO = 80,
};
// Voltage modes of the voltage objects.
enum : u8 { VOLTAGE_OBJ_GPIO_LUT = 0, VOLTAGE_OBJ_SVID2 = 7 };
// Voltage types.
enum : u8 { VOLTAGE_TYPE_VDDC = 1, VOLTAGE_TYPE_MVDDC = 2, VOLTAGE_TYPE_MVDDQ = 3, VOLTAGE_TYPE_VDDCI = 4 };

struct atomctrl_mc_reg_entry {
  u32 mclk_max;
  u32 mc_data[VBIOS_MC_REGISTER_ARRAY_SIZE];
};
struct atomctrl_mc_register_address {
  u16 s1;                // MC register index
  u8 uc_pre_reg_data;    // low nibble: 4 = a value of its own, 0 = the previous register's
};
struct atomctrl_mc_reg_table {
  u8 last;               // registers in the address list
  u8 num_entries;        // AC timing ranges
  atomctrl_mc_reg_entry mc_reg_table_entry[VBIOS_MAX_AC_TIMING_ENTRIES];
  atomctrl_mc_register_address mc_reg_address[VBIOS_MC_REGISTER_ARRAY_SIZE];
};

struct atomctrl_mpll_params {
  u32 mpll_fb_divider;   // integer part in bits 0-11, fraction in bits 12-23
  u32 mpll_post_divider;
  u32 bw_ctrl;
  u32 dll_speed;
  u32 vco_mode;
  u32 yclk_sel;
  u32 qdr;
  u32 half_rate;
};
struct atomctrl_mpll_params_ai {
  u32 ulClock;
  u32 ulPostDiv;
  u16 ulMclk_fcw_frac;
  u16 ulMclk_fcw_int;
};
struct atomctrl_sclk_dividers_apu {
  u32 pll_post_divider;
  u32 real_clock;
};
struct atomctrl_sclk_dividers_vi {
  u32 pll_post_divider;
  u32 real_clock;
  u32 ul_fb_div;         // fraction in bits 0-13, integer in bits 14-25
  u8 uc_pll_ref_div;
  u8 uc_pll_post_div;
  u8 uc_pll_cntl_flag;
};
struct atomctrl_sclk_dividers_ai {
  u16 usSclk_fcw_frac;
  u16 usSclk_fcw_int;
  u8 ucSclkPostDiv;
  u8 ucSclkVcoMode;
  u8 ucSclkPllRange;
  u8 ucSscEnable;
  u16 usSsc_fcw1_frac;
  u16 usSsc_fcw1_int;
  u16 usPcc_fcw_int;
  u16 usSsc_fcw_slew_frac;
  u16 usPcc_fcw_slew_frac;
};
struct atomctrl_gpio_pin {
  u16 us_gpio_pin_aindex;
  u8 uc_gpio_pin_bit_shift;
};
struct atomctrl_ss_info {
  u32 speed_spectrum_percentage;
  u32 speed_spectrum_rate;
  u32 speed_spectrum_mode;   // 0 down spread, 1 centre spread
};
struct atomctrl_sclk_range_entry {
  u8 ucVco_setting;
  u8 ucPostdiv;
  u16 usFcw_pcc;
  u16 usFcw_trans_upper;
  u16 usRcw_trans_lower;
};
struct atomctrl_avfs_parameters {
  u32 ulAVFS_meanNsigma_Acontant0;
  u32 ulAVFS_meanNsigma_Acontant1;
  u32 ulAVFS_meanNsigma_Acontant2;
  u16 usAVFS_meanNsigma_DC_tol_sigma;
  u16 usAVFS_meanNsigma_Platform_mean;
  u16 usAVFS_meanNsigma_Platform_sigma;
  u32 ulGB_VDROOP_TABLE_CKSOFF_a0;
  u32 ulGB_VDROOP_TABLE_CKSOFF_a1;
  u32 ulGB_VDROOP_TABLE_CKSOFF_a2;
  u32 ulGB_VDROOP_TABLE_CKSON_a0;
  u32 ulGB_VDROOP_TABLE_CKSON_a1;
  u32 ulGB_VDROOP_TABLE_CKSON_a2;
  u32 ulAVFSGB_FUSE_TABLE_CKSOFF_m1;
  u16 usAVFSGB_FUSE_TABLE_CKSOFF_m2;
  u32 ulAVFSGB_FUSE_TABLE_CKSOFF_b;
  u32 ulAVFSGB_FUSE_TABLE_CKSON_m1;
  u16 usAVFSGB_FUSE_TABLE_CKSON_m2;
  u32 ulAVFSGB_FUSE_TABLE_CKSON_b;
  u16 usMaxVoltage_0_25mv;
  u8 ucEnableGB_VDROOP_TABLE_CKSOFF;
  u8 ucEnableGB_VDROOP_TABLE_CKSON;
  u8 ucEnableGB_FUSE_TABLE_CKSOFF;
  u8 ucEnableGB_FUSE_TABLE_CKSON;
  u16 usPSM_Age_ComFactor;
  u8 ucEnableApplyAVFS_CKS_OFF_Voltage;
};
struct atomctrl_edc_hilo_offsets {
  u16 leakage_threshold;
  u16 edc_didt_lo_offset;
  u16 edc_didt_hi_offset;
};

int atomctrl_init_mc_reg_table(pp_hwmgr* hwmgr, u8 module_index, atomctrl_mc_reg_table* table);
int atomctrl_init_mc_reg_table_v2(pp_hwmgr* hwmgr, u8 module_index, atomctrl_mc_reg_table* table);
int atomctrl_program_dram_timings(pp_hwmgr* hwmgr, u32 engine_clock, u32 memory_clock);
int atomctrl_program_ac_timing_ai(pp_hwmgr* hwmgr, u32 memory_clock, u8 level);

int atomctrl_compute_mpll_si(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params* params, bool strobe_mode);
int atomctrl_compute_mpll_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params* params);
int atomctrl_compute_mpll_ai(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params_ai* params);
int atomctrl_compute_sclk_apu(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_apu* dividers);
int atomctrl_compute_sclk_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_vi* dividers);
int atomctrl_compute_dfs_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_vi* dividers);
int atomctrl_compute_sclk_ai(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_ai* dividers);

u32 atomctrl_reference_clock(pp_hwmgr* hwmgr);
u32 atomctrl_mpll_reference_clock(pp_hwmgr* hwmgr);

bool atomctrl_is_voltage_controlled_by_gpio_v3(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode);
int atomctrl_get_voltage_table_v3(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode, atomctrl_voltage_table* table);
int atomctrl_get_svi2_info(pp_hwmgr* hwmgr, u8 voltage_type, u8* svd_gpio_id, u8* svc_gpio_id, u16* load_line);
bool atomctrl_get_pp_assign_pin(pp_hwmgr* hwmgr, u32 gpio_id, atomctrl_gpio_pin* pin);

bool atomctrl_has_internal_ss(pp_hwmgr* hwmgr);
int atomctrl_memory_clock_ss(pp_hwmgr* hwmgr, u32 memory_clock, atomctrl_ss_info* ss);
int atomctrl_engine_clock_ss(pp_hwmgr* hwmgr, u32 engine_clock, atomctrl_ss_info* ss);

int atomctrl_read_efuse(pp_hwmgr* hwmgr, u16 start_index, u16 end_index, u32* efuse);
int atomctrl_read_leakage_id(pp_hwmgr* hwmgr, u16* leakage_id);
int atomctrl_evv_voltage_on_sclk(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 virtual_voltage_id, u16* voltage);
int atomctrl_evv_voltage_on_sclk_ai(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 virtual_voltage_id, u32* voltage);
int atomctrl_evv_voltage(pp_hwmgr* hwmgr, u16 virtual_voltage_id, u16* voltage);
int atomctrl_leakage_vddc_lookup(pp_hwmgr* hwmgr, u16* vddc, u16* vddci, u16 virtual_voltage_id, u16 efuse_leakage_id);
void atomctrl_voltage_range(pp_hwmgr* hwmgr, u32* max_vddc, u32* min_vddc);

int atomctrl_read_avfs_parameters(pp_hwmgr* hwmgr, atomctrl_avfs_parameters* params);
// Copies the SMU information's SCLK range entries, at most `capacity` of them
// (the count is the BIOS's own and the caller's array is fixed).
int atomctrl_read_sclk_range_table(pp_hwmgr* hwmgr, atomctrl_sclk_range_entry* entries, u32 capacity);
int atomctrl_read_shared_rail(pp_hwmgr* hwmgr, u8* shared_rail);
int atomctrl_read_edc_hilo_offsets(pp_hwmgr* hwmgr, atomctrl_edc_hilo_offsets* offsets);
int atomctrl_read_edc_leakage_table(pp_hwmgr* hwmgr, u32* table, u16 offset);

// A data table of the device's video BIOS, read field by field.  Every read
// is bounded by the table's own structure size: a field past it reads 0, so
// a short or lying table can never lead a read outside its bytes.
struct vbios_table {
  const u8* p = nullptr;
  u16 size = 0;
  u8 frev = 0, crev = 0;
  explicit operator bool() const { return p != nullptr; }
  bool holds(u32 off, u32 n) const { return off <= size && n <= size - off; }
  u32 r8(u32 off) const { return holds(off, 1) ? p[off] : 0; }
  u32 r16(u32 off) const { return holds(off, 2) ? u32(p[off]) | u32(p[off + 1]) << 8 : 0; }
  u32 r32(u32 off) const { return holds(off, 4) ? r16(off) | r16(off + 2) << 16 : 0; }
};
vbios_table pk_vbios_table(pp_hwmgr* hwmgr, u32 index);

}  // namespace orv::pk

namespace orv::pk {
// The voltage object of the given type and mode in a voltage object table
// (objects from offset 4, each as long as its own size): its offset and
// size, false when there is none.  An object that would run past the table,
// or whose size could not advance the walk, ends it.
bool pk_find_voltage_object(const vbios_table& t, u8 voltage_type, u8 voltage_mode, u32* off, u32* size);
}  // namespace orv::pk
