// HDMI status and control data channel (SCDC) registers of an HDMI 2.0 sink,
// over the output's DDC bus at 0x54.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

inline constexpr u8 SCDC_TMDS_CONFIG = 0x20;
inline constexpr u8 SCDC_SCRAMBLING_ENABLE = 1u << 0;
inline constexpr u8 SCDC_TMDS_BIT_CLOCK_RATIO_BY_40 = 1u << 1;
inline constexpr u8 SCDC_SCRAMBLER_STATUS = 0x21;
inline constexpr u8 SCDC_SCRAMBLING_STATUS = 1u << 0;

[[nodiscard]] ssize_t drm_scdc_read(i2c_adapter* adapter, u8 offset, void* buffer, size_t size);
[[nodiscard]] ssize_t drm_scdc_write(i2c_adapter* adapter, u8 offset, const void* buffer, size_t size);
bool drm_scdc_get_scrambling_status(i2c_adapter* adapter);
bool drm_scdc_set_scrambling(i2c_adapter* adapter, bool enable);
bool drm_scdc_set_high_tmds_clock_ratio(i2c_adapter* adapter, bool set);

}  // namespace orv
