// DisplayPort dual-mode (DP++) adaptor registers at 0x40 on the DDC bus: the
// adaptor kind, its TMDS clock limit, its TMDS output and the LSPCON mode.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

struct drm_device;

// NONE is zero, so a plain truth test separates "no adaptor" from the rest, UNKNOWN included.
enum drm_dp_dual_mode_type : int {
  DRM_DP_DUAL_MODE_NONE = 0,
  DRM_DP_DUAL_MODE_UNKNOWN = 1,
  DRM_DP_DUAL_MODE_TYPE1_DVI = 2,
  DRM_DP_DUAL_MODE_TYPE1_HDMI = 3,
  DRM_DP_DUAL_MODE_TYPE2_DVI = 4,
  DRM_DP_DUAL_MODE_TYPE2_HDMI = 5,
  DRM_DP_DUAL_MODE_LSPCON = 6,
};

// These are not register values: PCON is 2 here but DP_DUAL_MODE_LSPCON_MODE_PCON is 1, so a raw 1
// cast to this type would read as LS.
enum drm_lspcon_mode : int { DRM_LSPCON_MODE_INVALID = 0, DRM_LSPCON_MODE_LS = 1, DRM_LSPCON_MODE_PCON = 2 };

inline constexpr u8 DP_DUAL_MODE_SLAVE_ADDRESS = 0x40;
inline constexpr u8 DP_DUAL_MODE_HDMI_ID = 0x00;
// Covers offsets 0x00 to 0x0f, so the adaptor ID at 0x10 follows directly.
inline constexpr int DP_DUAL_MODE_HDMI_ID_LEN = 16;
inline constexpr u8 DP_DUAL_MODE_ADAPTOR_ID = 0x10;
inline constexpr u8 DP_DUAL_MODE_MAX_TMDS_CLOCK = 0x1d;
inline constexpr u8 DP_DUAL_MODE_TMDS_OEN = 0x20;
// Inverted sense: a set bit turns the output off, while the functions below speak of enabled.
inline constexpr u8 DP_DUAL_MODE_TMDS_DISABLE = 0x01;
// A register offset, unrelated to the equal slave address; the mode is requested here and the one
// in effect is read at 0x41.
inline constexpr u8 DP_DUAL_MODE_LSPCON_MODE_CHANGE = 0x40;
inline constexpr u8 DP_DUAL_MODE_LSPCON_CURRENT_MODE = 0x41;
inline constexpr u8 DP_DUAL_MODE_LSPCON_MODE_PCON = 0x1;

[[nodiscard]] ssize_t drm_dp_dual_mode_read(i2c_adapter* adapter, u8 offset, void* buffer, size_t size);
[[nodiscard]] ssize_t drm_dp_dual_mode_write(i2c_adapter* adapter, u8 offset, const void* buffer, size_t size);
// Nothing declared here stores the result; the caller keeps it and passes it to the TMDS functions
// as type.
drm_dp_dual_mode_type drm_dp_dual_mode_detect(const drm_device* dev, i2c_adapter* adapter);
int drm_dp_dual_mode_max_tmds_clock(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter);
int drm_dp_dual_mode_get_tmds_output(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter,
                                     bool* enabled);
int drm_dp_dual_mode_set_tmds_output(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter,
                                     bool enable);
const char* drm_dp_get_dual_mode_type_name(drm_dp_dual_mode_type type);
int drm_lspcon_get_mode(const drm_device* dev, i2c_adapter* adapter, drm_lspcon_mode* current_mode);
int drm_lspcon_set_mode(const drm_device* dev, i2c_adapter* adapter, drm_lspcon_mode reqd_mode);

}  // namespace orv
