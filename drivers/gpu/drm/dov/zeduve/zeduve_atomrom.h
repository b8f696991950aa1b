// The device's video BIOS: fetch, the ATOM state, the classic data-table
// services and the firmware-info queries.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Classic BIOS scratch registers: the first one's dword offset.
inline constexpr u32 ZEDUVE_BIOS_SCRATCH_BASE = 0x5C9;
inline constexpr u32 ATOM_S7_ASIC_INIT_COMPLETE = 0x200;   // scratch 7 bit 9

// Data-table indexes.
enum : int {
  ATOM_DT_FIRMWARE_INFO = 4,
  ATOM_DT_SMU_INFO = 8,
  ATOM_DT_GPIO_I2C = 10,
  ATOM_DT_VRAM_USAGE = 11,
  ATOM_DT_GPIO_PIN = 12,
  ATOM_DT_GFX_INFO = 14,
  ATOM_DT_GPU_VIRT = 16,
  ATOM_DT_OBJECT_HEADER = 22,
  ATOM_DT_INDIRECT_IO = 23,
  ATOM_DT_UMC_INFO = 24,
  ATOM_DT_ASIC_SS = 26,
  ATOM_DT_VRAM_INFO = 28,
  ATOM_DT_INTEGRATED_SYSTEM_INFO = 30,
  ATOM_DT_VOLTAGE_OBJECT = 32,
};

// One DDC/I2C bus as the BIOS describes it (a GPIO I2C record of table 10).
struct zeduve_i2c_bus_rec {
  bool valid;        // the clock-mask register offset is non-zero
  u8 i2c_id;
  int hpd;           // the hot-plug pin that uses the bus (the object-table parser sets it)
  bool hw_capable;   // bit 7 of the id
  bool mm_i2c;       // the id is 0xA0
  u32 mask_clk_reg, mask_data_reg, a_clk_reg, a_data_reg;
  u32 en_clk_reg, en_data_reg, y_clk_reg, y_data_reg;
  u32 mask_clk_mask, mask_data_mask, a_clk_mask, a_data_mask;
  u32 en_clk_mask, en_data_mask, y_clk_mask, y_data_mask;
};

// A GPIO pin record of table 12.
struct zeduve_gpio_rec {
  bool valid;
  u8 id;
  u32 reg;
  u32 mask;
  u32 shift;
};

inline constexpr int ZEDUVE_HPD_NONE = 255;

// The hot-plug pin of a display path.
struct zeduve_hpd {
  int hpd;   // pin 0 to 5, or ZEDUVE_HPD_NONE
  u8 plugged_state;
  zeduve_gpio_rec gpio;
};

// An I2C mux in front of a connector's DDC and clock/data lines.
struct zeduve_router {
  u32 router_id;
  zeduve_i2c_bus_rec i2c_info;
  u8 i2c_addr;   // 7-bit address
  bool ddc_valid;
  u8 ddc_mux_type, ddc_mux_control_pin, ddc_mux_state;
  bool cd_valid;
  u8 cd_mux_type, cd_mux_control_pin, cd_mux_state;
};

// Spread spectrum of one clock.
struct zeduve_atom_ss {
  u16 percentage;
  u16 percentage_divider;
  u8 type;
  u16 step;
  u16 delay;
  u16 range;
  u8 refdiv;
  u16 rate;
  u16 amount;
};

// Divider answers of the clock-divider command table.
struct atom_clock_dividers {
  u32 post_div;
  u32 frac_fb_div : 14;
  u32 whole_fb_div : 12;
  u32 ref_div;
  bool enable_post_div;
  bool enable_dithen;
  u32 vco_mode;
  u32 real_clock;
  u32 post_divider;
  u32 flags;
};

// Answers of the memory-PLL command table.
struct atom_mpll_param {
  u32 clkf : 12;
  u32 clkfrac : 12;
  u32 post_div;
  u32 bwcntl;
  u32 dll_speed;
  u32 vco_mode;
  u32 yclk_sel;
  u32 qdr;
  u32 half_rate;
};

inline constexpr int ZEDUVE_MAX_VOLTAGE_ENTRIES = 32;
struct zeduve_voltage_table_entry {
  u16 value;
  u32 smio_low;
};
struct zeduve_voltage_table {
  u32 count;
  u32 mask_low;
  u32 phase_delay;
  zeduve_voltage_table_entry entries[ZEDUVE_MAX_VOLTAGE_ENTRIES];
};

inline constexpr int VBIOS_MC_REGISTER_ARRAY_SIZE = 32;
inline constexpr int VBIOS_MAX_AC_TIMING_ENTRIES = 20;
struct zeduve_mc_reg_entry {
  u32 mclk_max;
  u32 mc_data[VBIOS_MC_REGISTER_ARRAY_SIZE];
};
struct zeduve_mc_register_address {
  u16 s1;
  u8 pre_reg_data;
};
struct zeduve_mc_reg_table {
  u8 last;
  u8 num_entries;
  zeduve_mc_reg_entry mc_reg_table_entry[VBIOS_MAX_AC_TIMING_ENTRIES];
  zeduve_mc_register_address mc_reg_address[VBIOS_MC_REGISTER_ARRAY_SIZE];
};

// Clock kinds of the spread-spectrum table and the divider tables.
inline constexpr u8 ASIC_INTERNAL_MEMORY_SS = 1;
inline constexpr u8 ASIC_INTERNAL_ENGINE_SS = 2;
inline constexpr u8 COMPUTE_ENGINE_PLL_PARAM = 2;
inline constexpr u8 SET_VOLTAGE_TYPE_ASIC_VDDC = 1;
inline constexpr u8 VOLTAGE_OBJ_SVID2 = 7;

// Command-table indexes.
enum : int {
  ATOM_CMD_COMPUTE_CLOCK_DIVIDERS = 60,
  ATOM_CMD_DYNAMIC_MEMORY_SETTINGS = 63,
  ATOM_CMD_GET_VOLTAGE_INFO = 67,
  ATOM_CMD_COMPUTE_MEMORY_CLOCK_PARAM = 70,
};

// Fetch.
bool zeduve_get_bios(zeduve_device* adev);
bool zeduve_read_bios(zeduve_device* adev);
bool check_atom_bios(const u8* bios, size_t size);

// Needed by the fetch; the device core owns it.
bool zeduve_device_need_post(zeduve_device* adev);

// Creation, teardown, raw access.
int zeduve_atomrom_init(zeduve_device* adev);
void zeduve_atomrom_fini(zeduve_device* adev);
int zeduve_atomrom_get_data_table(zeduve_device* adev, u32 index, u16* size, u8* frev, u8* crev, u8** addr);
bool zeduve_atomrom_has_gpu_virtualization_table(zeduve_device* adev);
void zeduve_atomrom_copy_swap(u8* dst, const u8* src, u8 num_bytes, bool to_le);
int zeduve_atom_asic_init(zeduve_device* adev);

// Classic readers.
int zeduve_atomrom_get_clock_info(zeduve_device* adev);
int zeduve_atomrom_get_gfx_info(zeduve_device* adev);
u32 zeduve_atomrom_get_vram_width(zeduve_device* adev);
void zeduve_atomrom_get_default_voltages(zeduve_device* adev, u16* vddc, u16* vddci, u16* mvdd);

// Buses, pins and display objects.
// The GPIO_I2C record of table 10 at image offset `r` (which must lie wholly
// inside the image), converted.
zeduve_i2c_bus_rec zeduve_atomrom_i2c_record(zeduve_device* adev, u32 r);
zeduve_i2c_bus_rec zeduve_atomrom_lookup_i2c_gpio(zeduve_device* adev, u8 id);
zeduve_gpio_rec zeduve_atomrom_lookup_gpio(zeduve_device* adev, u8 id);
bool zeduve_atomrom_has_display_paths(zeduve_device* adev);
bool zeduve_atomrom_get_connector_info_from_object_table(zeduve_device* adev);
// Ties the created encoders to their connectors (the encoder code owns it).
void zeduve_link_encoder_connector(zeduve_device* adev);

// Spread spectrum, dividers, timings.
bool zeduve_atomrom_get_asic_ss_info(zeduve_device* adev, zeduve_atom_ss* ss, int id, u32 clock);
int zeduve_atomrom_get_clock_dividers(zeduve_device* adev, u8 clock_type, u32 clock, bool strobe_mode,
                                      atom_clock_dividers* dividers);
int zeduve_atomrom_get_memory_pll_dividers(zeduve_device* adev, u32 clock, bool strobe_mode, atom_mpll_param* mpll);
void zeduve_atomrom_set_engine_dram_timings(zeduve_device* adev, u32 eng_clock, u32 mem_clock);

// Voltages and the memory controller.
int zeduve_atomrom_query_voltage(zeduve_device* adev, u8 voltage_type, u16 voltage_id, u16* voltage);
int zeduve_atomrom_query_vddc(zeduve_device* adev, u16* voltage, u16 leakage_idx);
int zeduve_atomrom_get_svi2_info(zeduve_device* adev, u8 voltage_type, u8* svd_gpio_id, u8* svc_gpio_id);
bool zeduve_atomrom_is_voltage_gpio(zeduve_device* adev, u8 voltage_type, u8 voltage_mode);
int zeduve_atomrom_get_voltage_table(zeduve_device* adev, u8 voltage_type, u8 voltage_mode,
                                     zeduve_voltage_table* voltage_table);
int zeduve_atomrom_init_mc_reg_table(zeduve_device* adev, u8 module_index, zeduve_mc_reg_table* reg_table);

// BIOS scratch registers.
void zeduve_atomrom_scratch_regs_lock(zeduve_device* adev, bool lock);
void zeduve_atomrom_scratch_regs_engine_hung(zeduve_device* adev, bool hung);
void zeduve_atomrom_scratch_set_engine_hung(zeduve_device* adev, bool hung);
bool zeduve_atomrom_scratch_need_asic_init(zeduve_device* adev);

// Firmware-info queries.
u32 zeduve_revudededevo_query_firmware_capability(zeduve_device* adev);
bool zeduve_revudededevo_gpu_virtualization_supported(zeduve_device* adev);
bool zeduve_revudededevo_sram_ecc_supported(zeduve_device* adev);
bool zeduve_revudededevo_mem_training_2stage_supported(zeduve_device* adev);
bool zeduve_revudededevo_dynamic_boot_config_supported(zeduve_device* adev);
void zeduve_revudededevo_scratch_regs_init(zeduve_device* adev);
int zeduve_revudededevo_allocate_fb_scratch(zeduve_device* adev);
int zeduve_revudededevo_get_vram_info(zeduve_device* adev, int* vram_width, int* vram_type, int* vram_vendor);
bool zeduve_revudededevo_mem_ecc_supported(zeduve_device* adev);
bool zeduve_revudededevo_ras_rom_addr(zeduve_device* adev, u8* i2c_address);
int zeduve_revudededevo_get_clock_info(zeduve_device* adev);
int zeduve_revudededevo_get_gfx_info(zeduve_device* adev);
int zeduve_revudededevo_get_fw_reserved_fb_size(zeduve_device* adev);

// Bounded little-endian reads of the device's image (0 outside it).
u8 zeduve_bios8(const zeduve_device* adev, u32 off);
u16 zeduve_bios16(const zeduve_device* adev, u32 off);
u32 zeduve_bios32(const zeduve_device* adev, u32 off);

}  // namespace orv
