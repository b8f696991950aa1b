// The version-1.0 VezerIvir table (format revision 7 and later) of the
// discrete VI chips: its in-memory tables, the parser that builds them into
// the hardware manager, and the entry functions that hand each power state
// to the back end.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

struct phm_ppt_v1_clock_voltage_record {
  u32 clk;
  u8 vdd_index;
  u8 vddci_index;
  u8 mvdd_index;
  u16 vdd_offset;
  u16 vddc;
  u16 vddgfx;
  u16 vddci;
  u16 mvdd;
  u8 phases;
  u8 cks_enable;
  u8 cks_voffset;
  u32 sclk_offset;
};
struct phm_ppt_v1_clock_voltage_table {
  u32 count;
  phm_ppt_v1_clock_voltage_record entries[1];
};

inline constexpr u32 PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM = 16;
struct phm_ppt_v1_voltage_lookup_record {
  u16 us_calculated;
  u16 us_vdd;
  u16 us_cac_low;
  u16 us_cac_mid;
  u16 us_cac_high;
};
// Room for 16 records whatever the count, so the back end can add voltages.
struct phm_ppt_v1_voltage_lookup_table {
  u32 count;
  phm_ppt_v1_voltage_lookup_record entries[PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM];
};

struct phm_ppt_v1_mm_clock_record {
  u32 dclk, vclk, eclk, aclk, samclock;
  u8 vddc_index;
  u16 vddgfx_offset;
  u16 vddc;
  u16 vddgfx;
  u8 phases;
};
struct phm_ppt_v1_mm_clock_table {
  u32 count;
  phm_ppt_v1_mm_clock_record entries[1];
};

struct phm_ppt_v1_pcie_record {
  u8 gen_speed;
  u8 lane_width;
  u16 reserved0;
  u16 reserved1;
  u32 pcie_sclk;
};
struct phm_ppt_v1_pcie_table {
  u32 count;
  phm_ppt_v1_pcie_record entries[1];
};

struct phm_ppt_v1_gpio_table {
  u8 vrhot_triggered_sclk_dpm_index;
};

// The parsed table, owned through `pptable_info`.  Members this parser does
// not fill are there for the back ends of later chips.
struct phm_ppt_v1_table_info {
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_sclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_mclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_socclk;
  phm_ppt_v1_clock_voltage_table* vdd_dep_on_dcefclk;
  phm_clock_value_array* valid_sclk_values;
  phm_clock_value_array* valid_mclk_values;
  phm_clock_value_array* valid_socclk_values;
  phm_clock_value_array* valid_dcefclk_values;
  phm_clock_voltage_limits max_clock_voltage_on_dc;
  phm_clock_voltage_limits max_clock_voltage_on_ac;
  phm_clock_voltage_limits* clock_voltage_limits_extra;
  phm_ppm_parameters* ppm_parameter_table;
  phm_cac_tdp_limits* cac_dtp_table;
  phm_cac_tdp_limits* tdp_table_extra;
  phm_ppt_v1_mm_clock_table* mm_dep_table;
  phm_ppt_v1_voltage_lookup_table* vddc_lookup_table;
  phm_ppt_v1_voltage_lookup_table* vddgfx_lookup_table;
  phm_ppt_v1_voltage_lookup_table* vddmem_lookup_table;
  phm_ppt_v1_pcie_table* pcie_table;
  phm_ppt_v1_gpio_table* gpio_table;
  u16 ulv_voltage_offset;
  u16 us_ulv_smnclk_did;
  u16 us_ulv_mp1clk_did;
  u16 us_ulv_gfxclk_bypass;
  u16 us_gfxclk_slew_rate;
  u16 us_min_gfxclk_freq_limit;
};

extern const pp_table_funcs pptable_v1_0_funcs;

// The back end's decoder of one power state: the 20-byte state entry, the
// record to fill, the whole table and the entry's classification flags.
using pp_v1_state_callback = int (*)(pp_hwmgr* hwmgr, const void* state_entry, pp_power_state* ps,
                                     const void* table, u32 classification_flags);

int pp_tables_v1_0_initialize(pp_hwmgr* hwmgr);
// The clocks of a dependency table as a value array; an empty table warns
// and gives -1, no memory -12.
int get_valid_clk(phm_clock_value_array** out, const phm_ppt_v1_clock_voltage_table* dep);
int pp_tables_v1_0_uninitialize(pp_hwmgr* hwmgr);
int get_number_of_powerkit_table_entries_v1_0(pp_hwmgr* hwmgr);
int get_powerkit_table_entry_v1_0(pp_hwmgr* hwmgr, u32 entry_index, pp_power_state* ps,
                                  pp_v1_state_callback call_back_func);

}  // namespace orv::pk
