// The link object: creation of a `dc_link` from a connector of the video
// BIOS (signal, DDC service, hot-plug pin, link encoder, panel controller,
// lane swizzle and external chip caps), its destruction, the hot-plug pin
// and debounce filter, the small link queries and settings, and the
// programming of the external HDMI retimer and redriver chips some boards
// place behind a connector.
//
// Every call runs on the caller's thread under the display manager's DC
// lock and may sleep (pin and I2C access); none runs in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

struct dc;
struct dc_bios;
struct dc_context;
struct dc_stream_state;
struct gpio;
struct gpio_service;
struct pipe_ctx;

// What `link_create` is given.
struct link_init_data {
  struct dc* dc;
  dc_context* ctx;
  u32 connector_index;  // index into the BIOS connector table
  u32 link_index;       // position in the Display Core's link table
};

// Connector object id of a virtual link.
inline constexpr u32 CONNECTOR_ID_VIRTUAL = 100;

// Hot-plug debounce delays (ms) by connector signal.
inline constexpr u32 HPD_FILTER_DVI_HDMI_CONNECT_MS = 500;
inline constexpr u32 HPD_FILTER_DVI_HDMI_DISCONNECT_MS = 100;
inline constexpr u32 HPD_FILTER_DP_CONNECT_MS = 80;
inline constexpr u32 HPD_FILTER_DP_DISCONNECT_MS = 0;

// External HDMI chip settings of one DIG engine (from the integrated
// system information of the video BIOS).
inline constexpr u32 EXT_HDMI_REG_NUM = 9;
inline constexpr u32 EXT_HDMI_6G_REG_NUM = 3;
inline constexpr u8 EXT_HDMI_MAX_REG_INDEX = 0x20;

struct ext_hdmi_reg_setting {
  u8 i2c_reg_index;
  u8 i2c_reg_val;
};

struct ext_hdmi_settings {
  u8 slv_addr;  // 8-bit I2C address; the 7-bit address is its upper seven bits
  u8 reg_num;   // at most EXT_HDMI_REG_NUM
  ext_hdmi_reg_setting reg_settings[EXT_HDMI_REG_NUM];
  u8 reg_num_6g;  // at most EXT_HDMI_6G_REG_NUM
  ext_hdmi_reg_setting reg_settings_6g[EXT_HDMI_6G_REG_NUM];
};

// Chip capability bits of a connector (`dc_link::chip_caps`).
inline constexpr u16 LINK_CHIP_CAPS_EXT_CHIP_MASK = 0x7C;  // bits 2-6 name the chip
inline constexpr u16 LINK_CHIP_CAPS_HDMI_REDRIVER = 0x04;
inline constexpr u16 LINK_CHIP_CAPS_HDMI_RETIMER = 0x08;  // driven with register settings
// GPU capability bit of the integrated information: the retimer blocks exist.
inline constexpr u32 INTEGRATED_INFO_CAP_EXT_HDMI_SETTINGS = 0x20;

// Creation and destruction.
dc_link* link_create(const link_init_data* init_params);
// Releases everything the link owns and clears *link.
void link_destroy(dc_link** link);

// The hot-plug pin of the connector (not opened), or NULL.
gpio* get_hpd_gpio(dc_bios* dcb, graphics_object_id link_id, gpio_service* gpio_service);
bool program_hpd_filter(const dc_link* link);
void dc_link_enable_hpd_filter(dc_link* link, bool enable);
// True when the link's hot-plug pin reads high.
bool dc_link_get_hpd_state(dc_link* link);
void dc_link_enable_hpd(const dc_link* link);
void dc_link_disable_hpd(const dc_link* link);
void core_link_resume(dc_link* link);

// Queries and settings.
const dc_link_status* dc_link_get_status(const dc_link* link);
const dc_link_settings* dc_link_get_link_cap(const dc_link* link);
void dc_link_set_preferred_link_settings(struct dc* dc, dc_link_settings* link_setting, dc_link* link);
void dc_link_set_preferred_training_settings(struct dc* dc, dc_link_settings* link_setting,
                                             dc_link_training_overrides* lt_overrides, dc_link* link,
                                             bool skip_immediate_retrain);
void dc_link_set_drive_settings(struct dc* dc, link_training_settings* lt_settings, const dc_link* link);
bool dc_link_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                              dp_test_pattern_color_space test_pattern_color_space,
                              const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                              u32 cust_pattern_size);
bool dc_link_wait_for_t12(dc_link* link);

// External HDMI chips behind a connector.
bool i2c_write(pipe_ctx* pipe_ctx, u8 address, u8* buffer, u32 length);
// The settings of DIG engine `eng_id` (A to D); false when the BIOS has none
// or they are out of range.
bool get_ext_hdmi_settings(pipe_ctx* pipe_ctx, engine_id eng_id, ext_hdmi_settings* settings);
void write_i2c_retimer_setting(pipe_ctx* pipe_ctx, bool is_vga_mode, bool is_over_340mhz,
                               const ext_hdmi_settings* settings);
void write_i2c_default_retimer_setting(pipe_ctx* pipe_ctx, bool is_vga_mode, bool is_over_340mhz);
void write_i2c_redriver_setting(pipe_ctx* pipe_ctx, bool is_over_340mhz);

// Services of the DP link layers that the link code calls (link settings,
// training, test patterns and HPD enable).
bool decide_link_settings(dc_stream_state* stream, dc_link_settings* link_setting);
bool dp_retrain_link_dp_test(dc_link* link, dc_link_settings* link_setting, bool skip_video_pattern);
void dc_link_dp_set_drive_settings(dc_link* link, link_training_settings* lt_settings);
bool dc_link_dp_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                                 dp_test_pattern_color_space test_pattern_color_space,
                                 const link_training_settings* p_link_settings,
                                 const u8* p_custom_pattern, u32 cust_pattern_size);
void dc_link_dp_enable_hpd(const dc_link* link);
void dc_link_dp_disable_hpd(const dc_link* link);

}  // namespace orv
