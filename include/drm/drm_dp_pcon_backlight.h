// DPCD helpers of two kinds: the DisplayPort-to-HDMI protocol converter
// (PCON) with its fixed-rate link (FRL) and DSC encoder, and the eDP panel
// backlight driven through the DPCD backlight registers.  All may sleep (each
// is one or more AUX transactions) and return 0 or a negative error unless
// a line says otherwise.
#pragma once

#include "include/drm/drm_dp_helper.h"
#include "include/kernel/backlight.h"

namespace orv {

struct drm_connector;

// PCON registers.
inline constexpr unsigned int DP_PCON_DSC_ENCODER_CAP = 0x092;
inline constexpr int DP_PCON_DSC_ENCODER_CAP_SIZE = 13;
inline constexpr unsigned int DP_PCON_HDMI_POST_FRL_STATUS = 0x3036;
inline constexpr unsigned int DP_PCON_HDMI_ERROR_STATUS_LN0 = 0x3037;
inline constexpr unsigned int DP_PCON_HDMI_TX_LINK_STATUS = 0x303B;
inline constexpr unsigned int DP_PROTOCOL_CONVERTER_CONTROL_2 = 0x3052;
inline constexpr unsigned int DP_PCON_HDMI_LINK_CONFIG_1 = 0x305A;
inline constexpr unsigned int DP_PCON_HDMI_LINK_CONFIG_2 = 0x305B;
inline constexpr unsigned int DP_PCON_HDMI_PPS_OVERRIDE_BASE = 0x3100;
inline constexpr unsigned int DP_PCON_HDMI_PPS_OVRD_SLICE_HEIGHT = 0x3180;
inline constexpr unsigned int DP_PCON_HDMI_PPS_OVRD_SLICE_WIDTH = 0x3182;
inline constexpr unsigned int DP_PCON_HDMI_PPS_OVRD_BPP = 0x3184;

inline constexpr u8 DP_PCON_ENABLE_SOURCE_CTL_MODE = 1 << 3;
inline constexpr u8 DP_PCON_ENABLE_CONCURRENT_LINK = 1 << 4;
inline constexpr u8 DP_PCON_ENABLE_SEQUENTIAL_LINK = 0;
inline constexpr u8 DP_PCON_ENABLE_LINK_FRL_MODE = 1 << 5;
inline constexpr u8 DP_PCON_ENABLE_HPD_READY = 1 << 6;
inline constexpr u8 DP_PCON_ENABLE_HDMI_LINK = 1 << 7;
inline constexpr u8 DP_PCON_FRL_LINK_TRAIN_EXTENDED = 1 << 6;
inline constexpr u8 DP_PCON_FRL_LINK_TRAIN_NORMAL = 0;
inline constexpr u8 DP_PCON_ENABLE_DSC_ENCODER = 1 << 1;
inline constexpr u8 DP_PCON_ENC_PPS_OVERRIDE_DISABLED = 0;
inline constexpr u8 DP_PCON_ENC_PPS_OVERRIDE_EN_PARAMS = 1;
inline constexpr u8 DP_PCON_ENC_PPS_OVERRIDE_EN_BUFFER = 2;
inline constexpr u8 DP_CONVERSION_RGB_YCBCR_MASK = 7 << 4;

// eDP backlight registers.
inline constexpr unsigned int DP_EDP_DPCD_REV = 0x700;
inline constexpr int EDP_DISPLAY_CTL_CAP_SIZE = 3;
inline constexpr u8 DP_EDP_TCON_BACKLIGHT_ADJUSTMENT_CAP = 1 << 0;  // capability byte 1
inline constexpr u8 DP_EDP_BACKLIGHT_AUX_ENABLE_CAP = 1 << 2;       // capability byte 1
inline constexpr u8 DP_EDP_BACKLIGHT_BRIGHTNESS_AUX_SET_CAP = 1 << 1;  // capability byte 2
inline constexpr u8 DP_EDP_BACKLIGHT_BRIGHTNESS_BYTE_COUNT = 1 << 2;  // capability byte 2
inline constexpr u8 DP_EDP_BACKLIGHT_FREQ_AUX_SET_CAP = 1 << 5;       // capability byte 2
inline constexpr unsigned int DP_EDP_DISPLAY_CONTROL_REGISTER = 0x720;
inline constexpr u8 DP_EDP_BACKLIGHT_ENABLE = 1 << 0;
inline constexpr unsigned int DP_EDP_BACKLIGHT_MODE_SET_REGISTER = 0x721;
inline constexpr u8 DP_EDP_BACKLIGHT_CONTROL_MODE_MASK = 3;
inline constexpr u8 DP_EDP_BACKLIGHT_CONTROL_MODE_DPCD = 2;
inline constexpr u8 DP_EDP_BACKLIGHT_FREQ_AUX_SET_ENABLE = 1 << 3;
inline constexpr unsigned int DP_EDP_BACKLIGHT_BRIGHTNESS_MSB = 0x722;
inline constexpr unsigned int DP_EDP_PWMGEN_BIT_COUNT = 0x724;
inline constexpr unsigned int DP_EDP_PWMGEN_BIT_COUNT_CAP_MIN = 0x725;
inline constexpr unsigned int DP_EDP_PWMGEN_BIT_COUNT_CAP_MAX = 0x726;
inline constexpr u8 DP_EDP_PWMGEN_BIT_COUNT_MASK = 0x1f;
inline constexpr unsigned int DP_EDP_BACKLIGHT_FREQ_SET = 0x728;

// Protocol converter.
// The converter's maximum FRL bandwidth in Gbit/s from its port capability; 0 without FRL.
int drm_dp_get_pcon_max_frl_bw(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
int drm_dp_pcon_frl_prepare(drm_dp_aux* aux, bool enable_frl_ready_hpd);
bool drm_dp_pcon_is_frl_ready(drm_dp_aux* aux);
int drm_dp_pcon_frl_configure_1(drm_dp_aux* aux, int max_frl_gbps, u8 frl_mode);
int drm_dp_pcon_frl_configure_2(drm_dp_aux* aux, int max_frl_mask, u8 frl_type);
int drm_dp_pcon_reset_frl_config(drm_dp_aux* aux);
int drm_dp_pcon_frl_enable(drm_dp_aux* aux);
bool drm_dp_pcon_hdmi_link_active(drm_dp_aux* aux);
// The link mode bit (1 = FRL) or an error; the trained-rate mask (bits 6:1
// shifted down) goes to frl_trained_mask in FRL mode when it is given.
int drm_dp_pcon_hdmi_link_mode(drm_dp_aux* aux, u8* frl_trained_mask);
void drm_dp_pcon_hdmi_frl_link_error_count(drm_dp_aux* aux, drm_connector* connector);
bool drm_dp_pcon_enc_is_dsc_1_2(const u8 pcon_dsc_dpcd[DP_PCON_DSC_ENCODER_CAP_SIZE]);
int drm_dp_pcon_dsc_max_slices(const u8 pcon_dsc_dpcd[DP_PCON_DSC_ENCODER_CAP_SIZE]);
int drm_dp_pcon_dsc_max_slice_width(const u8 pcon_dsc_dpcd[DP_PCON_DSC_ENCODER_CAP_SIZE]);
// The bits-per-pixel increment n (the step is 1/n bit); 0 for an unknown code.
int drm_dp_pcon_dsc_bpp_incr(const u8 pcon_dsc_dpcd[DP_PCON_DSC_ENCODER_CAP_SIZE]);
int drm_dp_pcon_configure_dsc_enc(drm_dp_aux* aux, u8 pps_buf_config);
int drm_dp_pcon_pps_default(drm_dp_aux* aux);
int drm_dp_pcon_pps_override_buf(drm_dp_aux* aux, const u8 pps_buf[128]);
int drm_dp_pcon_pps_override_param(drm_dp_aux* aux, const u8 pps_param[6]);
int drm_dp_pcon_convert_rgb_to_ycbcr(drm_dp_aux* aux, u8 color_spc);

// eDP backlight.
struct drm_edp_backlight_info {
  u8 pwmgen_bit_count;
  u8 pwm_freq_pre_divider;
  u16 max;  // the largest brightness
  bool lsb_reg_used : 1;  // the brightness has two bytes
  bool aux_enable : 1;    // the backlight is switched through the display control register
};

int drm_edp_backlight_set_enable(drm_dp_aux* aux, bool enable);
int drm_edp_backlight_set_level(drm_dp_aux* aux, const drm_edp_backlight_info* bl, u16 level);
int drm_edp_backlight_enable(drm_dp_aux* aux, const drm_edp_backlight_info* bl, u16 level);
int drm_edp_backlight_disable(drm_dp_aux* aux, const drm_edp_backlight_info* bl);
// Reads the panel's backlight capabilities into bl; with a driver PWM
// frequency (Hz, 0 for none) also picks the PWM bit count and pre-divider
// for it.  The current level and control mode go to the two outputs.
int drm_edp_backlight_init(drm_dp_aux* aux, drm_edp_backlight_info* bl, u16 driver_pwm_freq_hz,
                           const u8 edp_dpcd[EDP_DISPLAY_CTL_CAP_SIZE], u16* current_level, u8* current_mode);

// The backlight of a panel driven through its AUX channel: the record the
// backlight device's data points to.
struct dp_aux_backlight {
  backlight_device* base;
  drm_dp_aux* aux;
  drm_edp_backlight_info info;
  bool enabled;
};
// The backlight device's update hook.
int dp_aux_backlight_update_status(backlight_device* bd);
extern const backlight_ops dp_aux_bl_ops;

// Gives the panel a backlight driven through its AUX channel when the
// panel's eDP capabilities allow it: the device "dp_aux_backlight" is
// registered on the panel's device (released with it), switched off and
// stored as the panel's backlight.  0 also when the panel has no such
// backlight (nothing is made); -22 without a panel, panel device or channel;
// else the error of a step.
struct drm_panel;
int drm_panel_dp_aux_backlight(drm_panel* panel, drm_dp_aux* aux);

}  // namespace orv
