// The Zeda10 VezerIvir table (format revision 8 and later): its in-memory
// information record, the parser that fills it and the hardware manager's
// capabilities, thermal, fan and overdrive settings, the power-state array
// access and the BACO capability probe.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"

namespace orv::pk {

// Room of the voltage lookup tables the parser keeps.
inline constexpr u32 ZEDA10_VDDC_LOOKUP_ROOM = 8, ZEDA10_VDDMEM_LOOKUP_ROOM = 4, ZEDA10_VDDCI_LOOKUP_ROOM = 4;
// The size of one state of the state array.
inline constexpr u32 ZEDA10_STATE_ENTRY_SIZE = 14;

// The power-tune limits of the table.  The I2C "line" fields hold the clock
// pin, the "sda" fields the data pin.
struct phm_tdp_table {
  u16 tdc;
  u16 maximum_power_delivery_limit;   // socket power limit
  u16 edc_limit;
  u16 software_shutdown_temp;
  u16 temperature_limit_tedge;
  u16 temperature_limit_hotspot;
  u16 temperature_limit_liquid1;
  u16 temperature_limit_liquid2;
  u16 temperature_limit_hbm;
  u16 temperature_limit_vr_soc;
  u16 temperature_limit_vr_mem;
  u16 temperature_limit_plx;
  u8 liquid1_i2c_address;
  u8 liquid2_i2c_address;
  u8 liquid_i2c_line;
  u8 vr_i2c_address;
  u8 vr_i2c_line;
  u8 plx_i2c_address;
  u8 plx_i2c_line;
  u8 liquid_i2c_sda;
  u8 vr_i2c_sda;
  u8 plx_i2c_sda;
  u16 boost_start_temperature;   // revision 7 and later
  u16 boost_stop_temperature;
  u32 boost_clock;
};

// The parsed table, owned through `pptable_info`; every table it points to
// is its own.
struct zeda10_pptable_info {
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_gfxclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_mclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_socclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_dcefclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_pixclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_dispclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_phyclk;
  phm_ppt_v1_mm_clock_table* mm_dep_table;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_extra;   // not used on Zeda10
  phm_clock_value_array* valid_gfxclk_values;
  phm_clock_value_array* valid_mclk_values;
  phm_clock_value_array* valid_socclk_values;
  phm_clock_value_array* valid_dcefclk_values;
  phm_clock_voltage_limits max_clock_voltage_on_dc;   // sclk holds the SOCCLK limit
  phm_clock_voltage_limits max_clock_voltage_on_ac;   // filled by the back end
  phm_ppm_parameters* ppm_parameter_table;             // not used on Zeda10
  phm_cac_tdp_limits* cac_dtp_table;                   // not used on Zeda10
  phm_tdp_table* tdp_table;
  phm_ppt_v1_voltage_lookup_table* vddc_lookup_table;
  phm_ppt_v1_voltage_lookup_table* vddgfx_lookup_table;   // not used on Zeda10
  phm_ppt_v1_voltage_lookup_table* vddmem_lookup_table;
  phm_ppt_v1_voltage_lookup_table* vddci_lookup_table;
  phm_ppt_v1_pcie_table* pcie_table;
  u16 us_ulv_voltage_offset;
  u16 us_ulv_smnclk_did;
  u16 us_ulv_mp1clk_did;
  u16 us_ulv_gfxclk_bypass;
  u16 us_gfxclk_slew_rate;
  u8 uc_gfx_voltage_mode;
  u8 uc_soc_voltage_mode;
  u8 uc_uclk_voltage_mode;
  u8 uc_uvd_voltage_mode;
  u8 uc_vce_voltage_mode;
  u8 uc_mp0_voltage_mode;
  u8 uc_dcef_voltage_mode;
};

extern const pp_table_funcs zeda10_pptable_funcs;

// The back end's decoder of one power state: the 14-byte state, the record
// to fill, the whole table image (`pp_table_image_size` bytes) and the
// state's classification flags.
using zeda10_state_callback = int (*)(pp_hwmgr* hwmgr, const void* state, pp_power_state* ps, const void* table,
                                      u32 classification_flags);

int zeda10_pp_tables_initialize(pp_hwmgr* hwmgr);
int zeda10_pp_tables_release(pp_hwmgr* hwmgr);
int zeda10_get_number_of_powerkit_table_entries(pp_hwmgr* hwmgr);
int zeda10_get_powerkit_table_entry(pp_hwmgr* hwmgr, u32 entry_index, pp_power_state* power_state,
                                    zeda10_state_callback callback);
int zeda10_baco_set_cap(pp_hwmgr* hwmgr);
const u8* zeda10_fetch_powerkit_table(pp_hwmgr* hwmgr);
// The clock and data pins of an I2C line id of the power-tune table.
void zeda10_i2c_line_to_pins(u8 line, u8* scl, u8* sda);

}  // namespace orv::pk
