// The kinds, modes, results and configurations of the display engine's
// general-purpose pins, as the GPIO service and its users see them.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Pin kind.
enum gpio_id : int {
  GPIO_ID_UNKNOWN = -1,
  GPIO_ID_DDC_DATA = 0,
  GPIO_ID_DDC_CLOCK = 1,
  GPIO_ID_GENERIC = 2,
  GPIO_ID_HPD = 3,
  GPIO_ID_GPIO_PAD = 4,
  GPIO_ID_VIP_PAD = 5,
  GPIO_ID_SYNC = 6,
  GPIO_ID_GSL = 7,
  GPIO_ID_COUNT = 8,
};

// Pin numbers within a kind.
enum gpio_ddc_line : u32 {
  GPIO_DDC_LINE_DDC1 = 0,
  GPIO_DDC_LINE_DDC2 = 1,
  GPIO_DDC_LINE_DDC3 = 2,
  GPIO_DDC_LINE_DDC4 = 3,
  GPIO_DDC_LINE_DDC5 = 4,
  GPIO_DDC_LINE_DDC6 = 5,
  GPIO_DDC_LINE_DDC_VGA = 6,
  GPIO_DDC_LINE_I2C_PAD = 7,
  GPIO_DDC_LINE_COUNT = 8,
};

enum gpio_hpd : u32 {
  GPIO_HPD_1 = 0,
  GPIO_HPD_2 = 1,
  GPIO_HPD_3 = 2,
  GPIO_HPD_4 = 3,
  GPIO_HPD_5 = 4,
  GPIO_HPD_6 = 5,
  GPIO_HPD_COUNT = 6,
};

enum gpio_generic : u32 {
  GPIO_GENERIC_A = 0,
  GPIO_GENERIC_B = 1,
  GPIO_GENERIC_C = 2,
  GPIO_GENERIC_D = 3,
  GPIO_GENERIC_E = 4,
  GPIO_GENERIC_F = 5,
  GPIO_GENERIC_G = 6,
  GPIO_GENERIC_COUNT = 7,
};

inline constexpr u32 GPIO_GPIO_PAD_MAX = 30;

enum gpio_mode : int {
  GPIO_MODE_UNKNOWN = -1,
  GPIO_MODE_INPUT = 0,
  GPIO_MODE_OUTPUT = 1,
  GPIO_MODE_FAST_OUTPUT = 2,
  GPIO_MODE_HARDWARE = 3,
  GPIO_MODE_INTERRUPT = 4,
};

enum gpio_result : int {
  GPIO_RESULT_OK = 0,
  GPIO_RESULT_NULL_HANDLE = 1,
  GPIO_RESULT_INVALID_DATA = 2,
  GPIO_RESULT_DEVICE_BUSY = 3,
  GPIO_RESULT_OPEN_FAILED = 4,
  GPIO_RESULT_ALREADY_OPENED = 5,
  GPIO_RESULT_NON_SPECIFIC_ERROR = 6,
};

enum gpio_config_type : int {
  GPIO_CONFIG_TYPE_NONE = 0,
  GPIO_CONFIG_TYPE_DDC = 1,
  GPIO_CONFIG_TYPE_HPD = 2,
  GPIO_CONFIG_TYPE_GENERIC_MUX = 3,
  GPIO_CONFIG_TYPE_GPIO_PAD = 4,
  GPIO_CONFIG_TYPE_I2C_AUX_DUAL_MODE = 5,
};

enum gpio_ddc_config_type : int {
  GPIO_DDC_CONFIG_TYPE_MODE_AUX = 0,
  GPIO_DDC_CONFIG_TYPE_MODE_I2C = 1,
  GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT = 2,
  GPIO_DDC_CONFIG_TYPE_POLL_FOR_DISCONNECT = 3,
  GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING = 4,
};

// The sync source a pin feeds (0: none).
enum sync_source : u32 {
  SYNC_SOURCE_NONE = 0,
  SYNC_SOURCE_GSL_IO_GENLOCK_CLOCK = 10,
  SYNC_SOURCE_GSL_IO_GENLOCK_VSYNC = 11,
  SYNC_SOURCE_GSL_IO_SWAPLOCK_A = 12,
  SYNC_SOURCE_GSL_IO_SWAPLOCK_B = 13,
  SYNC_SOURCE_IO_GENERIC_A = 14,
  SYNC_SOURCE_IO_GENERIC_B = 15,
  SYNC_SOURCE_IO_GENERIC_C = 16,
  SYNC_SOURCE_IO_GENERIC_D = 17,
  SYNC_SOURCE_IO_GENERIC_E = 18,
  SYNC_SOURCE_IO_GENERIC_F = 19,
  SYNC_SOURCE_IO_HPD1 = 20,
  SYNC_SOURCE_IO_HPD2 = 21,
  SYNC_SOURCE_IO_HSYNC_A = 22,
  SYNC_SOURCE_IO_VSYNC_A = 23,
  SYNC_SOURCE_IO_HSYNC_B = 24,
  SYNC_SOURCE_IO_VSYNC_B = 25,
};

struct gpio_ddc_config {
  gpio_ddc_config_type type;
  bool data_en_bit_present;
  bool clock_en_bit_present;
};

struct gpio_hpd_config {
  u32 delay_on_connect;     // ms
  u32 delay_on_disconnect;  // ms
};

struct gpio_generic_mux_config {
  bool enable_output_from_mux;
  u32 mux_select;
  u32 mux_type;
};

struct gpio_config_data {
  gpio_config_type type;
  union {
    gpio_ddc_config ddc;
    gpio_hpd_config hpd;
    gpio_generic_mux_config generic_mux;
  } config;
};

// A pin's four GPIO registers (dword offsets) and its bit in each.
struct gpio_pin_info {
  u32 offset;       // A (output value)
  u32 offset_y;     // Y (input value)
  u32 offset_en;    // EN (output enable)
  u32 offset_mask;  // MASK (GPIO ownership)
  u32 mask;
  u32 mask_y;
  u32 mask_en;
  u32 mask_mask;
};

// What the caller of a DDC pair knows of its hardware.
struct gpio_ddc_hw_info {
  bool hw_supported;
  u32 ddc_channel;
};

}  // namespace orv
