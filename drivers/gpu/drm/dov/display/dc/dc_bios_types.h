// The Display Core's video-BIOS parser as its users see it: the parser
// object `dc_bios` with its operations table `dc_vbios_funcs`, the result
// codes, the packed display-object id, the firmware clocks, the integrated
// system information of APUs and the records the queries fill.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/kernel/types.h"

namespace orv {

// Result of every query and command of the parser.
enum bios_parser_result : u32 {
  BP_RESULT_OK = 0,
  BP_RESULT_BADINPUT = 1,      // a required output is missing, or the object is unknown
  BP_RESULT_BADBIOSTABLE = 2,  // a table or record lies outside the image or is inconsistent
  BP_RESULT_UNSUPPORTED = 3,   // a table is absent or of a revision the parser does not know
  BP_RESULT_NORECORD = 4,      // the walk ended without the wanted record or entry
  BP_RESULT_FAILURE = 5,       // no command-table implementation, the table failed, no panel table
};

// Object types of a graphics object id.
enum graphics_object_type : u32 {
  OBJECT_TYPE_UNKNOWN = 0,
  OBJECT_TYPE_GPU = 1,
  OBJECT_TYPE_ENCODER = 2,
  OBJECT_TYPE_CONNECTOR = 3,
  OBJECT_TYPE_ROUTER = 4,
  OBJECT_TYPE_GENERIC = 5,
  OBJECT_TYPE_ENGINE = 9,
};

// One display object: id in bits 0-7, enum id (1-based instance) in bits
// 8-11, type in bits 12-15, bits 16-31 zero.  All zero is the invalid id.
struct graphics_object_id {
  u32 id : 8;
  u32 enum_id : 4;
  u32 type : 4;
  u32 reserved : 16;
};
static_assert(sizeof(graphics_object_id) == 4);

inline graphics_object_id dal_graphics_object_id_init(u32 id, u32 enum_id, u32 type) {
  graphics_object_id g{};
  g.id = id & 0xFF;
  g.enum_id = enum_id & 0xF;
  g.type = type & 0xF;
  return g;
}
inline u32 dal_graphics_object_id_to_uint(graphics_object_id g) { return g.id | g.enum_id << 8 | g.type << 12; }
bool dal_graphics_object_id_is_valid(graphics_object_id id);
// Equal when id, enum and type are equal; an invalid operand logs a KMS
// debug line and compares unequal.
bool dal_graphics_object_id_is_equal(graphics_object_id id1, graphics_object_id id2);

// The register indices of BIOS scratch registers 3 and 6 of the
// generation; the resource pool sets them before first use.
struct bios_scratch_registers {
  u32 bios_scratch_3;
  u32 bios_scratch_6;
};

// Firmware clocks (kHz), zero-filled before every fill.
struct dc_firmware_info {
  u32 crystal_frequency;
  u32 min_input_pxl_clk_pll_frequency;
  u32 max_input_pxl_clk_pll_frequency;
  u32 min_output_pxl_clk_pll_frequency;
  u32 max_output_pxl_clk_pll_frequency;
  u32 memory_clk_ss_percentage;   // 0.01 % units
  u32 engine_clk_ss_percentage;   // 0.01 % units
  u32 default_display_engine_pll_frequency;
  u32 external_clock_source_frequency_for_dp;
  u32 smu_gpu_pll_output_freq;
  u8 min_allowed_bl_level;
  u8 remote_display_config;
  u32 default_memory_clk;
  u32 default_engine_clk;
  u32 dp_phy_ref_clk;
  u32 i2c_engine_refclk;
  bool oem_i2c_present;
  u8 oem_i2c_obj_id;
};

struct bios_i2c_info {
  u32 clk_mask_register_index, clk_en_register_index, clk_y_register_index, clk_a_register_index;
  u32 data_mask_register_index, data_en_register_index, data_y_register_index, data_a_register_index;
  u32 clk_mask_shift, clk_en_shift, clk_y_shift, clk_a_shift;
  u32 data_mask_shift, data_en_shift, data_y_shift, data_a_shift;
  bool hw_assist;
  u32 line;
  u32 engine_id;
  u32 slave_address;
};

struct bios_hpd_info {
  u8 hpd_int_gpio_uid;
  u8 hpd_active;
};

enum dal_device_type : u16 {
  DEVICE_TYPE_UNKNOWN = 0,
  DEVICE_TYPE_LCD = 1,
  DEVICE_TYPE_CRT = 2,
  DEVICE_TYPE_DFP = 3,
  DEVICE_TYPE_CV = 4,
  DEVICE_TYPE_TV = 5,
};

// A device: type in the low half, enum id (1-based) in the high half.
struct device_id {
  u16 device_type;
  u16 enum_id;
};
static_assert(sizeof(device_id) == 4);

struct bios_device_tag {
  u32 acpi_device;
  device_id dev_id;
  u16 raw_device_tag;
};

// Flag bits of a spread-spectrum answer.
inline constexpr u32 BIOS_SS_CENTRE_SPREAD = 1u << 0;
inline constexpr u32 BIOS_SS_EXTERNAL = 1u << 1;
inline constexpr u32 BIOS_SS_STEP_AND_DELAY_VALID = 1u << 2;

struct bios_ss_info {
  u32 flags;
  u32 spread_spectrum_percentage;
  u32 spread_percentage_divider;   // 100 or 1000; 0 when the table gives none
  u32 spread_spectrum_range;       // Hz
  union {
    u32 target_clock_range;        // kHz
    struct {
      u32 step;
      u32 delay;
      u32 recommended_ref_div;
    } step_and_delay_info;
  };
};
static_assert(sizeof(bios_ss_info) == 7 * 4);

// The signal class of a spread-spectrum query.
enum as_signal_type : u32 {
  AS_SIGNAL_TYPE_NONE = 0,
  AS_SIGNAL_TYPE_DVI = 1,
  AS_SIGNAL_TYPE_HDMI = 2,
  AS_SIGNAL_TYPE_LVDS = 3,
  AS_SIGNAL_TYPE_DISPLAY_PORT = 4,
  AS_SIGNAL_TYPE_GPU_PLL = 5,
  AS_SIGNAL_TYPE_XGMI = 6,
};

// Timing misc flags of a panel.
inline constexpr u32 PANEL_MISC_H_CUT_OFF = 1u << 0;
inline constexpr u32 PANEL_MISC_H_SYNC_POLARITY = 1u << 1;
inline constexpr u32 PANEL_MISC_V_SYNC_POLARITY = 1u << 2;
inline constexpr u32 PANEL_MISC_V_CUT_OFF = 1u << 3;
inline constexpr u32 PANEL_MISC_H_REPLICATION_BY2 = 1u << 4;
inline constexpr u32 PANEL_MISC_V_REPLICATION_BY2 = 1u << 5;
inline constexpr u32 PANEL_MISC_COMPOSITE_SYNC = 1u << 6;
inline constexpr u32 PANEL_MISC_INTERLACE = 1u << 7;
inline constexpr u32 PANEL_MISC_DOUBLE_CLOCK = 1u << 8;
inline constexpr u32 PANEL_MISC_RGB888 = 1u << 9;
inline constexpr u32 PANEL_MISC_GREY_LEVEL_SHIFT = 10;   // two bits
inline constexpr u32 PANEL_MISC_SPATIAL = 1u << 12;
inline constexpr u32 PANEL_MISC_TEMPORAL = 1u << 13;
inline constexpr u32 PANEL_MISC_API_ENABLED = 1u << 14;
// Supported refresh rates (only the lowest is set).
inline constexpr u32 PANEL_REFRESH_30HZ = 1u << 0;
inline constexpr u32 PANEL_REFRESH_40HZ = 1u << 1;
inline constexpr u32 PANEL_REFRESH_48HZ = 1u << 2;
inline constexpr u32 PANEL_REFRESH_50HZ = 1u << 3;
inline constexpr u32 PANEL_REFRESH_60HZ = 1u << 4;

struct bios_panel_info {
  struct {
    u32 misc;
    u32 pixel_clk;   // kHz
    u32 horizontal_addressable, horizontal_blanking_time;
    u32 vertical_addressable, vertical_blanking_time;
    u32 horizontal_sync_offset, horizontal_sync_width;
    u32 vertical_sync_offset, vertical_sync_width;
    u32 horizontal_border, vertical_border;
  } lcd_timing;
  u32 ss_id;
  u32 supported_rr;
  u32 drr_enabled;
  u32 min_drr_refresh_rate;
  u8 is_edp_to_lvds;
  u16 native_width, native_height;
  u16 fake_edid_size;         // bytes
  const u8* fake_edid;        // into the image
};

struct bios_gpio_pin_info {
  u32 offset, offset_y, offset_en, offset_mask;
  u32 mask, mask_y, mask_en, mask_mask;
};

inline constexpr u32 BIOS_ENCODER_CAP_DP_HBR2_CAP = 1u << 0;
inline constexpr u32 BIOS_ENCODER_CAP_DP_HBR2_EN = 1u << 1;
inline constexpr u32 BIOS_ENCODER_CAP_DP_HBR3_EN = 1u << 2;
inline constexpr u32 BIOS_ENCODER_CAP_HDMI_6GB_EN = 1u << 3;
inline constexpr u32 BIOS_ENCODER_CAP_DP_IS_USB_C = 1u << 4;

struct bios_encoder_cap {
  u32 bits;
};

inline constexpr u32 BIOS_BOARD_LAYOUT_MAX_SLOTS = 4;
inline constexpr u32 BIOS_BOARD_LAYOUT_MAX_CONNECTORS = 16;

struct bios_slot_connector {
  graphics_object_id connector_id;
  u32 connector_type;
  u32 length;
  u32 position;
};

struct bios_slot_layout {
  u32 length;
  u32 width;
  u32 num_of_connectors;
  bios_slot_connector connectors[BIOS_BOARD_LAYOUT_MAX_CONNECTORS];
};

struct bios_board_layout {
  u32 num_of_slots;
  bool valid_num_of_slots, valid_slot_sizes, valid_connector_offsets, valid_connector_lengths;
  bios_slot_layout slots[BIOS_BOARD_LAYOUT_MAX_SLOTS];
};

inline constexpr u32 BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY = 1u << 0;
inline constexpr u32 BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY_BL = 1u << 1;

struct bios_connector_caps {
  u32 bits;
};

struct bios_soc_bb_info {
  u32 dram_clock_change_latency_100ns;
  u32 dram_sr_exit_latency_100ns;
  u32 dram_sr_enter_exit_latency_100ns;
};

// The integrated system information of an APU (zero-filled; every clock in
// kHz).
inline constexpr u32 BIOS_DISP_CLK_LEVELS = 4;
inline constexpr u32 BIOS_EXT_DISPLAY_PATHS = 7;
inline constexpr u32 BIOS_AVAIL_SCLK_LEVELS = 5;
inline constexpr u32 BIOS_RETIMER_REGS = 9;
inline constexpr u32 BIOS_RETIMER_6G_REGS = 3;

struct bios_disp_clk_voltage {
  u32 voltage_index;
  u32 max_supported_clk;   // kHz
};

struct bios_ext_display_path {
  u32 device_tag;
  u32 device_acpi_enum;
  graphics_object_id device_connector_id;
  u8 ext_aux_ddc_lut_index;
  u8 ext_hpd_pin_lut_index;
  graphics_object_id ext_encoder_obj_id;
  u8 channel_mapping;
  u16 caps;
};

struct bios_avail_sclk {
  u32 supported_s_clk;   // kHz
  u32 voltage_index;
  u32 voltage_id;
};

struct bios_retimer_reg {
  u8 index;
  u8 value;
};

struct bios_hdmi_retimer_set {
  u8 i2c_slave_addr;
  u8 reg_num;
  bios_retimer_reg reg_settings[BIOS_RETIMER_REGS];
  u8 reg_num_6g;
  bios_retimer_reg reg_settings_6g[BIOS_RETIMER_6G_REGS];
};

struct bios_edp_info {
  u16 backlight_pwm_hz;
  u16 ss_percentage;
  u16 ss_rate_10hz;
  u8 power_seq[5];   // power-sequence and panel bytes as the table holds them
};

struct bios_integrated_info {
  bios_disp_clk_voltage disp_clk_voltage[BIOS_DISP_CLK_LEVELS];
  struct {
    bios_ext_display_path path[BIOS_EXT_DISPLAY_PATHS];
    u8 gu_id[16];
    u8 checksum;
  } ext_disp_conn_info;
  bios_avail_sclk avail_s_clk[BIOS_AVAIL_SCLK_LEVELS];
  u8 memory_type;
  u8 uma_channel_number;
  u32 boot_up_engine_clock;
  u32 dentist_vco_freq;
  u32 boot_up_uma_clock;
  u32 boot_up_req_display_vector;
  u32 gpu_cap_info;
  u32 system_config;
  u32 cpu_cap_info;
  u32 boot_up_nb_voltage;
  u32 ext_disp_conn_info_offset;
  u32 gmc_restore_reset_time;
  u32 minimum_n_clk;
  u32 idle_n_clk;
  u32 ddr_dll_power_up_time;
  u32 ddr_pll_power_up_time;
  u32 pcie_clk_ss_type;
  u32 lvds_ss_percentage;
  u32 lvds_sspread_rate_in_10hz;
  u32 hdmi_ss_percentage;
  u32 hdmi_sspread_rate_in_10hz;
  u32 dvi_ss_percentage;
  u32 dvi_sspread_rate_in_10hz;
  u32 lvds_max_slink_pclk;
  u32 lvds_misc;
  u32 lvds_pwr_seq[7];   // 4 ms units
  u32 lcd_bit_depth_control_val;
  u32 dp_ss_control;
  bios_hdmi_retimer_set dp_retimer_set[4];   // DP0 to DP3
  bios_edp_info edp1_info;
  bios_edp_info edp2_info;
};

// The request records of the command slots; the command tables define them.
struct bios_encoder_control;
struct bios_transmitter_control;
struct bios_adjust_pixel_clock_params;
struct bios_pixel_clock_params;
struct bios_dce_clock_params;
struct bios_ss_params;
struct bios_crtc_timing_params;

struct dc_vbios_funcs;

// The parser object, first member of every parser record.
struct dc_bios {
  const dc_vbios_funcs* funcs;
  const u8* bios;             // the image (not owned)
  u32 bios_size;              // image byte 2 times 512
  u8* bios_local_image;       // a private copy; freed on destroy
  dc_context* ctx;
  const bios_scratch_registers* regs;
  bios_integrated_info* integrated_info;   // owned; null when absent
  dc_firmware_info fw_info;
  bool fw_info_valid;
  u32 vram_channels;                 // firmware-info parser only
  u32 vram_channel_width_bytes;      // firmware-info parser only
  u32 golden_table_version;          // 1 once the golden DC table was read
  u32 golden_table[9];
};

// The parser's operations.  None sleeps except the command slots, which run
// BIOS command tables under the ATOM context's mutex; callers hold the
// display manager's Display Core lock; none runs in interrupt context.  An
// empty slot must not be called.
struct dc_vbios_funcs {
  u8 (*get_connectors_number)(dc_bios* bios);
  graphics_object_id (*get_connector_id)(dc_bios* bios, u8 connector_index);
  bios_parser_result (*get_src_obj)(dc_bios* bios, graphics_object_id object_id, u32 index,
                                    graphics_object_id* src_object_id);
  bios_parser_result (*get_i2c_info)(dc_bios* bios, graphics_object_id id, bios_i2c_info* info);
  bios_parser_result (*get_hpd_info)(dc_bios* bios, graphics_object_id id, bios_hpd_info* info);
  bios_parser_result (*get_device_tag)(dc_bios* bios, graphics_object_id connector_object_id,
                                       u32 device_tag_index, bios_device_tag* info);
  bios_parser_result (*get_spread_spectrum_info)(dc_bios* bios, as_signal_type signal, u32 index,
                                                 bios_ss_info* ss_info);
  u32 (*get_ss_entry_number)(dc_bios* bios, as_signal_type signal);
  bios_parser_result (*get_embedded_panel_info)(dc_bios* bios, bios_panel_info* info);
  bios_parser_result (*get_gpio_pin_info)(dc_bios* bios, u32 gpio_id, bios_gpio_pin_info* info);
  bios_parser_result (*get_encoder_cap_info)(dc_bios* bios, graphics_object_id object_id,
                                             bios_encoder_cap* info);
  // Reads a scratch register: needs `regs`.
  bool (*is_accelerated_mode)(dc_bios* bios);
  void (*set_scratch_critical_state)(dc_bios* bios, bool state);
  bool (*is_device_id_supported)(dc_bios* bios, device_id id);
  // Command slots: run a BIOS command table (may sleep).
  bios_parser_result (*encoder_control)(dc_bios* bios, bios_encoder_control* cntl);
  bios_parser_result (*transmitter_control)(dc_bios* bios, bios_transmitter_control* cntl);
  bios_parser_result (*enable_crtc)(dc_bios* bios, u32 controller_id, bool enable);
  bios_parser_result (*adjust_pixel_clock)(dc_bios* bios, bios_adjust_pixel_clock_params* params);
  bios_parser_result (*set_pixel_clock)(dc_bios* bios, bios_pixel_clock_params* params);
  bios_parser_result (*set_dce_clock)(dc_bios* bios, bios_dce_clock_params* params);
  bios_parser_result (*enable_spread_spectrum_on_ppll)(dc_bios* bios, bios_ss_params* params, bool enable);
  bios_parser_result (*program_crtc_timing)(dc_bios* bios, bios_crtc_timing_params* params);
  bios_parser_result (*program_clock)(dc_bios* bios, bios_pixel_clock_params* params);
  bios_parser_result (*enable_disp_power_gating)(dc_bios* bios, u32 controller_id, u32 action);
  // Frees the parser and clears the caller's pointer.
  void (*bios_parser_destroy)(dc_bios** bios);
  bios_parser_result (*get_board_layout_info)(dc_bios* bios, bios_board_layout* board_layout_info);
  u16 (*pack_data_tables)(dc_bios* bios, void* dst);
  bios_parser_result (*get_atom_dc_golden_table)(dc_bios* bios);
  bios_parser_result (*enable_lvtma_control)(dc_bios* bios, u8 uc_pwr_on, u8 panel_instance);
  bios_parser_result (*get_soc_bb_info)(dc_bios* bios, bios_soc_bb_info* soc_bb_info);
  bios_parser_result (*get_disp_connector_caps_info)(dc_bios* bios, graphics_object_id object_id,
                                                     bios_connector_caps* info);
  bios_parser_result (*get_lttpr_caps)(dc_bios* bios, u8* dce_caps);
  bios_parser_result (*get_lttpr_interop)(dc_bios* bios, u8* dce_caps);
};

// What the Display Core hands the parser: its context and the image.
struct bp_init_data {
  dc_context* ctx;
  const u8* bios;
};

// Creation: the firmware-info parser first, then the legacy one; null when
// neither accepts the image.  Allocates; may sleep.
dc_bios* dal_bios_parser_create(bp_init_data* init, dce_version version);
// Destroys through the parser's own slot and clears the pointer.
void dal_bios_parser_destroy(dc_bios** bios);

dc_bios* firmware_parser_create(bp_init_data* init, dce_version version);
dc_bios* bios_parser_create(bp_init_data* init, dce_version version);

// The image at `offset` when `size` bytes from there lie inside it; else null.
const u8* bios_get_image(const dc_bios* bp, u32 offset, u32 size);

// BIOS scratch register helpers (register access through the context's device).
bool bios_is_accelerated_mode(dc_bios* bios);
void bios_set_scratch_acc_mode_change(dc_bios* bios, u32 state);
void bios_set_scratch_critical_state(dc_bios* bios, bool state);
u32 bios_get_vga_enabled_displays(dc_bios* bios);

}  // namespace orv
