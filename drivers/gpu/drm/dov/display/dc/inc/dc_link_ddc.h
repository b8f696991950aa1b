// The DDC service of a link: its DDC/I2C channel to the display and, on
// DisplayPort, the mode in which I2C travels over AUX.  Write-then-read
// requests become I2C commands for the display manager or AUX transactions
// for the AUX engine of the service's DDC pair; on top sit the DP
// dual-mode adaptor probe and the HDMI SCDC writes.  A service needs its
// DDC pair, its context (whose Display Core holds the resource pool with the
// AUX engines and the I2C speed) and, where a link owns it, the link (for
// the I2C hand-over and the converter workarounds); it may have no link.
// No locking: every call runs under the display manager's DC lock and may
// sleep.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/aux_engine.h"

namespace orv {

struct ddc;

// One I2C message of a command.
struct i2c_payload {
  bool write;
  u8 address;  // 7-bit
  u32 length;
  u8* data;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(i2c_payload) == 12);
#else
static_assert(sizeof(i2c_payload) == 16);
#endif
static_assert(__builtin_offsetof(i2c_payload, length) == 4);

enum i2c_command_engine : u32 {
  I2C_COMMAND_ENGINE_DEFAULT = 0,
  I2C_COMMAND_ENGINE_SW = 1,
  I2C_COMMAND_ENGINE_HW = 2,
};
// The engine setting of every DDC request.
inline constexpr i2c_command_engine DDC_I2C_COMMAND_ENGINE = I2C_COMMAND_ENGINE_SW;

struct i2c_command {
  i2c_payload* payloads;
  u8 number_of_payloads;
  i2c_command_engine engine;
  u32 speed;  // kHz; 0 when the caller gives none
};

enum ddc_transaction_type : u32 {
  DDC_TRANSACTION_TYPE_NONE = 0,
  DDC_TRANSACTION_TYPE_I2C = 1,
  DDC_TRANSACTION_TYPE_I2C_OVER_AUX = 2,
  DDC_TRANSACTION_TYPE_I2C_OVER_AUX_WITH_DEFER = 3,
  DDC_TRANSACTION_TYPE_I2C_OVER_AUX_RETRY_DEFER = 4,
};

enum ddc_service_type : u32 {
  DDC_SERVICE_TYPE_CONNECTOR = 0,
};

// Flag bits of a service.
inline constexpr u32 DDC_FLAG_EDID_QUERY_DONE_ONCE = 1u << 0;
inline constexpr u32 DDC_FLAG_IS_INTERNAL_DISPLAY = 1u << 1;
inline constexpr u32 DDC_FLAG_FORCE_READ_REPEATED_START = 1u << 2;
inline constexpr u32 DDC_FLAG_EDID_STRESS_READ = 1u << 3;

struct ddc_service {
  ddc* ddc_pin;  // owned; none without BIOS I2C information
  u32 flags;
  u32 wa;
  ddc_transaction_type transaction_type;
  display_dongle_type dongle_type;
  dc_context* ctx;
  dc_link* link;  // may be none
  u32 address;
  u32 edid_buf_len;
  u8 edid_buf[256];
};

struct ddc_service_init_data {
  graphics_object_id id;  // the connector
  dc_context* ctx;
  dc_link* link;
};

// What the dual-mode adaptor probe found.
struct display_sink_capability {
  display_dongle_type dongle_type;
  u32 max_hdmi_pixel_clock;  // kHz
  bool is_dp_hdmi_s3d_converter;
};

// I2C addresses and offsets of the HDMI and DP++ helpers.
inline constexpr u8 DP_HDMI_DONGLE_ADDRESS = 0x40;
inline constexpr u8 HDMI_SCDC_ADDRESS = 0x54;
inline constexpr u8 HDMI_SCDC_SINK_VERSION = 0x01;
inline constexpr u8 HDMI_SCDC_SOURCE_VERSION = 0x02;
inline constexpr u8 HDMI_SCDC_TMDS_CONFIG = 0x20;
inline constexpr u8 HDMI_SCDC_SCRAMBLER_STATUS = 0x21;
inline constexpr u8 HDMI_SCDC_STATUS_FLAGS = 0x40;

// Payload sizes of a query.
inline constexpr u32 EDID_SEGMENT_SIZE = 256;
inline constexpr u32 DEFAULT_AUX_MAX_DATA_SIZE = 16;

ddc_service* dal_ddc_service_create(const ddc_service_init_data* init_data);
void dal_ddc_service_destroy(ddc_service** ddc);

ddc* dal_ddc_service_get_ddc_pin(ddc_service* ddc_service);
void dal_ddc_service_set_ddc_pin(ddc_service* ddc_service, ddc* ddc_pin);
ddc_service_type dal_ddc_service_get_type(ddc_service* ddc);

void dal_ddc_service_set_transaction_type(ddc_service* ddc, ddc_transaction_type type);
bool dal_ddc_service_is_in_aux_transaction_mode(ddc_service* ddc);
void ddc_service_set_dongle_type(ddc_service* ddc, display_dongle_type dongle_type);

// Writes `write_size` bytes to the 7-bit address and then reads
// `read_size` bytes, over I2C or I2C over AUX as the service's mode says.
// At most 256 bytes each way; nothing to write or read is refused.
[[nodiscard]] bool dal_ddc_service_query_ddc_data(ddc_service* ddc, u32 address, u8* write_buf, u32 write_size,
                                                  u8* read_buf, u32 read_size);
// Splits the payload into AUX requests of 16 bytes and runs each with the
// engine's retry policy; false at the first failing piece.
[[nodiscard]] bool dal_ddc_submit_aux_command(ddc_service* ddc, aux_payload* payload);

void dal_ddc_service_i2c_query_dp_dual_mode_adaptor(ddc_service* ddc, display_sink_capability* sink_cap);
void dal_ddc_service_write_scdc_data(ddc_service* ddc_service, u32 pix_clk, bool lte_340_scramble);
void dal_ddc_service_read_scdc_data(ddc_service* ddc_service);

// The AUX defer delay (ms) an I2C-over-AUX request of the service uses.
u32 get_defer_delay(ddc_service* ddc);

// One AUX transaction without retries: the reply data bytes, or -1 with
// the failing result in `operation_result`.
int dc_link_aux_transfer_raw(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result);
// One AUX payload with the engine's retry policy.
[[nodiscard]] bool dc_link_aux_transfer_with_retries(ddc_service* ddc, aux_payload* payload);
// Sets the AUX receive time-out of the service's channel (µs) where the
// engine can; true at once for a link that is no physical connector.
bool dc_link_aux_try_to_configure_timeout(ddc_service* ddc, u32 timeout);

}  // namespace orv
