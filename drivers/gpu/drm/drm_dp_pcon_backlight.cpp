// Protocol-converter FRL and DSC helpers, the eDP DPCD backlight and the
// backlight device of a panel driven through its AUX channel.
#include "include/drm/drm_dp_pcon_backlight.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_panel.h"
#include "include/drm/drm_print.h"
#include "include/kernel/backlight.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

#define PCON_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define PCON_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// Backlight core states: blank levels and the core's state flags.
constexpr s32 kBlankUnblank = 0;
constexpr u32 kBlCoreSuspended = 1u << 0;
constexpr u32 kBlCoreFbBlank = 1u << 1;

const char* aux_name(const drm_dp_aux* aux) { return aux->name ? aux->name : ""; }

// A transfer that did not move `want` bytes: its error, or -5 when short.
int short_or_error(ssize_t ret) { return ret < 0 ? static_cast<int>(ret) : -EIO; }

// Reads one register byte and turns the byte count into 0 for success or a negative error, so
// callers can test the result as a plain flag.
int read_byte(drm_dp_aux* aux, unsigned int offset, u8* value) {
  const ssize_t ret = drm_dp_dpcd_readb(aux, offset, value);
  return ret == 1 ? 0 : short_or_error(ret);
}
int write_byte(drm_dp_aux* aux, unsigned int offset, u8 value) {
  const ssize_t ret = drm_dp_dpcd_writeb(aux, offset, value);
  return ret == 1 ? 0 : short_or_error(ret);
}

// Adds half the divisor before dividing, so 7 / 4 gives 2 rather than 1. d must not be zero.
u32 div_round_closest(u32 n, u32 d) { return (n + d / 2) / d; }

}  // namespace

// --- protocol converter ---

int drm_dp_get_pcon_max_frl_bw(const u8[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  static constexpr int kGbps[] = {0, 9, 18, 24, 32, 40, 48, 0};
  // Bits 2 to 4 of byte 2 pick the rate: 0x18 shifted by 2 is 6, so 48 Gbps. The three-bit mask
  // keeps the index inside the table, where code 7 gives 0.
  return kGbps[(port_cap[2] >> 2) & 0x7];
}

// Starts the FRL set-up by writing the whole register, so rate, link mode and HDMI enable bits
// from earlier calls are gone. The first configure step and the enable step read it back and keep
// the bits set here.
int drm_dp_pcon_frl_prepare(drm_dp_aux* aux, bool enable_frl_ready_hpd) {
  u8 buf = DP_PCON_ENABLE_SOURCE_CTL_MODE | DP_PCON_ENABLE_LINK_FRL_MODE;
  if (enable_frl_ready_hpd) buf |= DP_PCON_ENABLE_HPD_READY;
  return write_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, buf);
}

bool drm_dp_pcon_is_frl_ready(drm_dp_aux* aux) {
  u8 buf;
  if (read_byte(aux, DP_PCON_HDMI_TX_LINK_STATUS, &buf)) return false;
  return buf & (1 << 1);
}

int drm_dp_pcon_frl_configure_1(drm_dp_aux* aux, int max_frl_gbps, u8 frl_mode) {
  u8 buf;
  int ret = read_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, &buf);
  if (ret) return ret;
  if (frl_mode == DP_PCON_ENABLE_CONCURRENT_LINK)
    buf |= DP_PCON_ENABLE_CONCURRENT_LINK;
  else
    buf &= static_cast<u8>(~DP_PCON_ENABLE_CONCURRENT_LINK);
  // The rate code is ORed in on top of what was read, so drm_dp_pcon_frl_prepare must have reset
  // the register before: 9 Gbps and then 18 would give 1 | 2 = 3, the code of 24. A rate not
  // listed returns before anything is written.
  switch (max_frl_gbps) {
    case 48: buf |= 6; break;
    case 40: buf |= 5; break;
    case 32: buf |= 4; break;
    case 24: buf |= 3; break;
    case 18: buf |= 2; break;
    case 9: buf |= 1; break;
    case 0: break;
    default: return -EINVAL;
  }
  return write_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, buf);
}

int drm_dp_pcon_frl_configure_2(drm_dp_aux* aux, int max_frl_mask, u8 frl_type) {
  u8 buf = static_cast<u8>(max_frl_mask);
  if (frl_type == DP_PCON_FRL_LINK_TRAIN_EXTENDED)
    buf |= DP_PCON_FRL_LINK_TRAIN_EXTENDED;
  else
    buf &= static_cast<u8>(~DP_PCON_FRL_LINK_TRAIN_EXTENDED);
  return write_byte(aux, DP_PCON_HDMI_LINK_CONFIG_2, buf);
}

int drm_dp_pcon_reset_frl_config(drm_dp_aux* aux) { return write_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, 0); }

int drm_dp_pcon_frl_enable(drm_dp_aux* aux) {
  u8 buf = 0;
  int ret = read_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, &buf);
  if (ret) return ret;
  // Source control mode is set by drm_dp_pcon_frl_prepare and wiped by
  // drm_dp_pcon_reset_frl_config, so the link can be enabled after the first but not after the
  // second.
  if (!(buf & DP_PCON_ENABLE_SOURCE_CTL_MODE)) {
    PCON_DBG("%s: PCON in Autonomous mode, can't enable FRL\n", aux_name(aux));
    return -EINVAL;
  }
  return write_byte(aux, DP_PCON_HDMI_LINK_CONFIG_1, buf | DP_PCON_ENABLE_HDMI_LINK);
}

bool drm_dp_pcon_hdmi_link_active(drm_dp_aux* aux) {
  u8 buf;
  if (read_byte(aux, DP_PCON_HDMI_TX_LINK_STATUS, &buf)) return false;
  return buf & 1;
}

// Returns 1 for FRL, 0 for the other mode, or a negative error. The mask is stored only in FRL
// mode: a status of 0x0d has bit 0 set and gives 0x06.
int drm_dp_pcon_hdmi_link_mode(drm_dp_aux* aux, u8* frl_trained_mask) {
  u8 buf;
  const int ret = read_byte(aux, DP_PCON_HDMI_POST_FRL_STATUS, &buf);
  if (ret) return ret;
  const int mode = buf & 1;
  if (mode == 1 && frl_trained_mask) *frl_trained_mask = (buf >> 1) & 0x3f;
  return mode;
}

void drm_dp_pcon_hdmi_frl_link_error_count(drm_dp_aux* aux, drm_connector* connector) {
  const int lanes = connector->display_info.hdmi.max_lanes;
  for (int lane = 0; lane < lanes; lane++) {
    u8 buf;
    if (read_byte(aux, DP_PCON_HDMI_ERROR_STATUS_LN0 + lane, &buf)) break;
    int count;
    // One bit stands for each threshold of 3, 10 or 100 errors; another pattern, such as 0 or 3,
    // is logged as 0.
    switch (buf & 0x7) {
      case 1: count = 3; break;
      case 2: count = 10; break;
      case 4: count = 100; break;
      default: count = 0; break;
    }
    PCON_ERR("%s: More than %d errors since the last read for lane %d\n", aux_name(aux), count, lane);
  }
}

bool drm_dp_pcon_enc_is_dsc_1_2(const u8 pcon_dsc[DP_PCON_DSC_ENCODER_CAP_SIZE]) { return pcon_dsc[1] == 0x21; }

// Tests from the largest count down, so the first set bit is the maximum: cap1 0x0b with cap2 0
// has bits 0, 1 and 3 and gives 4. With none of the tested bits set the result is 0.
int drm_dp_pcon_dsc_max_slices(const u8 pcon_dsc[DP_PCON_DSC_ENCODER_CAP_SIZE]) {
  const u8 cap1 = pcon_dsc[4], cap2 = pcon_dsc[10];
  if (cap2 & (1 << 2)) return 24;
  if (cap2 & (1 << 1)) return 20;
  if (cap2 & (1 << 0)) return 16;
  if (cap1 & (1 << 7)) return 12;
  if (cap1 & (1 << 6)) return 10;
  if (cap1 & (1 << 5)) return 8;
  if (cap1 & (1 << 4)) return 6;
  if (cap1 & (1 << 3)) return 4;
  if (cap1 & (1 << 1)) return 2;
  if (cap1 & (1 << 0)) return 1;
  return 0;
}

// The byte counts units of 320 pixels, so 8 means 2560.
int drm_dp_pcon_dsc_max_slice_width(const u8 pcon_dsc[DP_PCON_DSC_ENCODER_CAP_SIZE]) { return pcon_dsc[9] * 320; }

int drm_dp_pcon_dsc_bpp_incr(const u8 pcon_dsc[DP_PCON_DSC_ENCODER_CAP_SIZE]) {
  static constexpr int kIncr[] = {16, 8, 4, 2, 1, 0, 0, 0};
  return kIncr[pcon_dsc[12] & 0x7];
}

// Turns the encoder on and selects its PPS source. It reads the register first because
// drm_dp_pcon_convert_rgb_to_ycbcr keeps its bits in the same one.
int drm_dp_pcon_configure_dsc_enc(drm_dp_aux* aux, u8 pps_buf_config) {
  u8 buf;
  const int ret = read_byte(aux, DP_PROTOCOL_CONVERTER_CONTROL_2, &buf);
  if (ret) return ret;
  buf |= DP_PCON_ENABLE_DSC_ENCODER;
  // The source is a two-bit field at bits 2 and 3, cleared first so the old value does not mix in.
  // A larger argument leaves the field as it was read.
  if (pps_buf_config <= DP_PCON_ENC_PPS_OVERRIDE_EN_BUFFER) {
    buf &= static_cast<u8>(~(3 << 2));
    buf |= static_cast<u8>(pps_buf_config << 2);
  }
  return write_byte(aux, DP_PROTOCOL_CONVERTER_CONTROL_2, buf);
}

int drm_dp_pcon_pps_default(drm_dp_aux* aux) {
  return drm_dp_pcon_configure_dsc_enc(aux, DP_PCON_ENC_PPS_OVERRIDE_DISABLED);
}

int drm_dp_pcon_pps_override_buf(drm_dp_aux* aux, const u8 pps_buf[128]) {
  // One AUX transaction carries at most 16 bytes: the buffer goes in chunks.
  for (int at = 0; at < 128; at += DP_AUX_MAX_PAYLOAD_BYTES) {
    u8 chunk[DP_AUX_MAX_PAYLOAD_BYTES];
    for (int i = 0; i < DP_AUX_MAX_PAYLOAD_BYTES; i++) chunk[i] = pps_buf[at + i];
    const ssize_t ret = drm_dp_dpcd_write(aux, DP_PCON_HDMI_PPS_OVERRIDE_BASE + at, chunk, sizeof(chunk));
    // A failed chunk returns before the override is switched on, so the encoder is not pointed at
    // a half-written buffer.
    if (ret != DP_AUX_MAX_PAYLOAD_BYTES) return short_or_error(ret);
  }
  return drm_dp_pcon_configure_dsc_enc(aux, DP_PCON_ENC_PPS_OVERRIDE_EN_BUFFER);
}

int drm_dp_pcon_pps_override_param(drm_dp_aux* aux, const u8 pps_param[6]) {
  static constexpr unsigned int kRegs[3] = {DP_PCON_HDMI_PPS_OVRD_SLICE_HEIGHT, DP_PCON_HDMI_PPS_OVRD_SLICE_WIDTH,
                                            DP_PCON_HDMI_PPS_OVRD_BPP};
  for (int i = 0; i < 3; i++) {
    // Bytes 0 and 1 go to the slice height, 2 and 3 to the slice width, 4 and 5 to the bits per
    // pixel. The override is enabled only after the three writes.
    u8 two[2] = {pps_param[2 * i], pps_param[2 * i + 1]};
    const ssize_t ret = drm_dp_dpcd_write(aux, kRegs[i], two, 2);
    if (ret < 0) return static_cast<int>(ret);
  }
  return drm_dp_pcon_configure_dsc_enc(aux, DP_PCON_ENC_PPS_OVERRIDE_EN_BUFFER);
}

int drm_dp_pcon_convert_rgb_to_ycbcr(drm_dp_aux* aux, u8 color_spc) {
  u8 buf;
  const int ret = read_byte(aux, DP_PROTOCOL_CONVERTER_CONTROL_2, &buf);
  if (ret) return ret;
  // Bits outside the mask are ignored, and a color_spc with none inside it clears the field, which
  // ends the conversion.
  if (color_spc & DP_CONVERSION_RGB_YCBCR_MASK)
    buf |= color_spc & DP_CONVERSION_RGB_YCBCR_MASK;
  else
    buf &= static_cast<u8>(~DP_CONVERSION_RGB_YCBCR_MASK);
  return write_byte(aux, DP_PROTOCOL_CONVERTER_CONTROL_2, buf);
}

// --- eDP backlight ---

int drm_edp_backlight_set_enable(drm_dp_aux* aux, bool enable) {
  u8 buf;
  ssize_t ret = drm_dp_dpcd_readb(aux, DP_EDP_DISPLAY_CONTROL_REGISTER, &buf);
  if (ret != 1) {
    PCON_ERR("%s: Failed to read eDP display control register: %d\n", aux_name(aux), static_cast<int>(ret));
    return short_or_error(ret);
  }
  if (enable)
    buf |= DP_EDP_BACKLIGHT_ENABLE;
  else
    buf &= static_cast<u8>(~DP_EDP_BACKLIGHT_ENABLE);
  ret = drm_dp_dpcd_writeb(aux, DP_EDP_DISPLAY_CONTROL_REGISTER, buf);
  if (ret != 1) {
    PCON_ERR("%s: Failed to write eDP display control register: %d\n", aux_name(aux), static_cast<int>(ret));
    return short_or_error(ret);
  }
  return 0;
}

int drm_edp_backlight_set_level(drm_dp_aux* aux, const drm_edp_backlight_info* bl, u16 level) {
  u8 buf[2];
  // The MSB register comes first. With two bytes in use 0x1234 goes out as 0x12, 0x34; with one,
  // the level itself belongs in that register, so 0x80 goes out as 0x80, 0x00 and level must stay
  // below 256.
  if (bl->lsb_reg_used) {
    buf[0] = static_cast<u8>(level >> 8);
    buf[1] = static_cast<u8>(level);
  } else {
    buf[0] = static_cast<u8>(level);
    buf[1] = 0;
  }
  const ssize_t ret = drm_dp_dpcd_write(aux, DP_EDP_BACKLIGHT_BRIGHTNESS_MSB, buf, sizeof(buf));
  if (ret != 2) {
    PCON_ERR("%s: Failed to write aux backlight level: %d\n", aux_name(aux), static_cast<int>(ret));
    return short_or_error(ret);
  }
  return 0;
}

// Sets the panel up before lighting it. A failed bit count or frequency write is only logged,
// while a failed mode or level write ends the call. The enable bit comes last, so the light comes
// on at the requested level.
int drm_edp_backlight_enable(drm_dp_aux* aux, const drm_edp_backlight_info* bl, u16 level) {
  int ret;
  if (bl->pwmgen_bit_count) {
    ret = write_byte(aux, DP_EDP_PWMGEN_BIT_COUNT, bl->pwmgen_bit_count);
    if (ret) PCON_DBG("%s: Failed to write aux pwmgen bit count: %d\n", aux_name(aux), ret);
  }
  u8 mode = DP_EDP_BACKLIGHT_CONTROL_MODE_DPCD;
  if (bl->pwm_freq_pre_divider) {
    // The mode gets its frequency bit only if the divider was written, so the panel is not told to
    // use a value it did not receive.
    ret = write_byte(aux, DP_EDP_BACKLIGHT_FREQ_SET, bl->pwm_freq_pre_divider);
    if (ret)
      PCON_DBG("%s: Failed to write aux backlight frequency: %d\n", aux_name(aux), ret);
    else
      mode |= DP_EDP_BACKLIGHT_FREQ_AUX_SET_ENABLE;
  }
  ret = write_byte(aux, DP_EDP_BACKLIGHT_MODE_SET_REGISTER, mode);
  if (ret) {
    PCON_DBG("%s: Failed to write aux backlight mode: %d\n", aux_name(aux), ret);
    return ret;
  }
  ret = drm_edp_backlight_set_level(aux, bl, level);
  if (ret) return ret;
  if (bl->aux_enable) return drm_edp_backlight_set_enable(aux, true);
  return 0;
}

int drm_edp_backlight_disable(drm_dp_aux* aux, const drm_edp_backlight_info* bl) {
  if (!bl->aux_enable) return 0;
  return drm_edp_backlight_set_enable(aux, false);
}

namespace {

// Picks the PWM bit count and pre-divider that bring the driver's frequency
// into a window of 3/4 to 5/4 of it.  Nothing is changed when the panel's bit
// counts cannot reach the window.
void edp_backlight_probe_pwm(drm_dp_aux* aux, drm_edp_backlight_info* bl, u32 driver_pwm_freq_hz,
                             const u8 edp_dpcd[EDP_DISPLAY_CTL_CAP_SIZE]) {
  u8 pn_min, pn_max;
  int ret = read_byte(aux, DP_EDP_PWMGEN_BIT_COUNT_CAP_MIN, &pn_min);
  if (ret) {
    PCON_DBG("%s: Failed to read pwmgen bit count cap min: %d\n", aux_name(aux), ret);
    return;
  }
  ret = read_byte(aux, DP_EDP_PWMGEN_BIT_COUNT_CAP_MAX, &pn_max);
  if (ret) {
    PCON_DBG("%s: Failed to read pwmgen bit count cap max: %d\n", aux_name(aux), ret);
    return;
  }
  pn_min &= DP_EDP_PWMGEN_BIT_COUNT_MASK;
  pn_max &= DP_EDP_PWMGEN_BIT_COUNT_MASK;

  // The 27 MHz reference divided by the wanted frequency, and the window
  // the divided-down clock must land in.
  const u64 fxp = div_round_closest(27000000u, driver_pwm_freq_hz);
  // For 200 Hz the quotient is 135000, and the window runs from 101250 to 168750.
  const u64 fxp_min = div_round_closest(static_cast<u32>(fxp * 3), 4);
  const u64 fxp_max = div_round_closest(static_cast<u32>(fxp * 5), 4);
  // The divider is one byte from 1 to 255, so the reachable products lie between 1 << pn_min and
  // 255 << pn_max; a window that sticks out of that range is refused.
  if (fxp_min < (u64{1} << pn_min) || (u64{255} << pn_max) < fxp_max) {
    PCON_DBG("%s: Driver defined backlight frequency (%d) out of range\n", aux_name(aux),
             static_cast<int>(driver_pwm_freq_hz));
    return;
  }

  int pn = pn_max;
  u64 bl_div = 0;
  // Starts at the highest bit count, which gives the most brightness steps. With pn 12 and 135000
  // the divider rounds to 33, and 33 << 12 = 135168 lies in the window, so 12 is kept. pn is
  // signed so that the loop can end below a minimum of 0.
  for (; pn >= pn_min; pn--) {
    bl_div = (fxp + (u64{1} << pn) / 2) >> pn;
    if (bl_div < 1) bl_div = 1;
    if (bl_div > 255) bl_div = 255;
    const u64 actual = bl_div << pn;
    if (fxp_min <= actual && actual <= fxp_max) break;
  }
  // No bit count the panel accepts reaches the window: leave the panel's
  // frequency setting alone rather than program a count below its minimum.
  if (pn < pn_min) {
    PCON_DBG("%s: Driver defined backlight frequency (%d) out of range\n", aux_name(aux),
             static_cast<int>(driver_pwm_freq_hz));
    return;
  }

  // Written before bl changes, so on a failure max still fits the bit count that
  // drm_edp_backlight_init read.
  ret = write_byte(aux, DP_EDP_PWMGEN_BIT_COUNT, static_cast<u8>(pn));
  if (ret) {
    PCON_DBG("%s: Failed to write aux pwmgen bit count: %d\n", aux_name(aux), ret);
    return;
  }
  bl->max = static_cast<u16>((1u << pn) - 1);
  bl->pwmgen_bit_count = static_cast<u8>(pn);
  // Without this capability the divider is not stored and drm_edp_backlight_enable leaves the
  // frequency alone, but the new bit count and max still hold.
  if (edp_dpcd[2] & DP_EDP_BACKLIGHT_FREQ_AUX_SET_CAP) {
    bl->pwm_freq_pre_divider = static_cast<u8>(bl_div);
    PCON_DBG("%s: Using backlight frequency from driver (%dHz)\n", aux_name(aux),
             static_cast<int>(driver_pwm_freq_hz));
  }
}

}  // namespace

int drm_edp_backlight_init(drm_dp_aux* aux, drm_edp_backlight_info* bl, u16 driver_pwm_freq_hz,
                           const u8 edp_dpcd[EDP_DISPLAY_CTL_CAP_SIZE], u16* current_level, u8* current_mode) {
  // bl must come in zeroed: pwmgen_bit_count and pwm_freq_pre_divider are set only by the probe
  // below, and drm_edp_backlight_enable skips the write for one that is 0.
  bl->aux_enable = edp_dpcd[1] & DP_EDP_BACKLIGHT_AUX_ENABLE_CAP;
  bl->lsb_reg_used = edp_dpcd[2] & DP_EDP_BACKLIGHT_BRIGHTNESS_BYTE_COUNT;

  u8 pn;
  int ret = read_byte(aux, DP_EDP_PWMGEN_BIT_COUNT, &pn);
  if (ret) {
    PCON_DBG("%s: Failed to read pwmgen bit count cap: %d\n", aux_name(aux), ret);
    return -ENODEV;
  }
  pn &= DP_EDP_PWMGEN_BIT_COUNT_MASK;
  bl->max = static_cast<u16>((1u << pn) - 1);

  // A frequency of 0 keeps the panel's own setting, and a failed probe is no error. It runs before
  // the level is read because it may change max, which serves as the level outside DPCD mode.
  if (driver_pwm_freq_hz) edp_backlight_probe_pwm(aux, bl, driver_pwm_freq_hz, edp_dpcd);

  u8 mode_reg;
  ret = read_byte(aux, DP_EDP_BACKLIGHT_MODE_SET_REGISTER, &mode_reg);
  if (ret) {
    PCON_DBG("%s: Failed to read backlight mode: %d\n", aux_name(aux), ret);
    return ret;
  }
  *current_mode = mode_reg & DP_EDP_BACKLIGHT_CONTROL_MODE_MASK;
  if (*current_mode == DP_EDP_BACKLIGHT_CONTROL_MODE_DPCD) {
    u8 buf[2] = {};
    // With two registers in use 0x03, 0xff read as 1023; with one, the first byte is the level.
    const size_t size = bl->lsb_reg_used ? 2 : 1;
    const ssize_t got = drm_dp_dpcd_read(aux, DP_EDP_BACKLIGHT_BRIGHTNESS_MSB, buf, size);
    if (got != static_cast<ssize_t>(size)) {
      PCON_DBG("%s: Failed to read backlight level: %d\n", aux_name(aux), static_cast<int>(got));
      return short_or_error(got);
    }
    *current_level = bl->lsb_reg_used ? static_cast<u16>(buf[0] << 8 | buf[1]) : buf[0];
  } else {
    *current_level = bl->max;
  }

  PCON_DBG("%s: Found backlight level=%d/%d pwm_freq_pre_divider=%d mode=%x\n", aux_name(aux), *current_level,
           bl->max, bl->pwm_freq_pre_divider, *current_mode);
  PCON_DBG("%s: Backlight caps: pwmgen_bit_count=%d lsb_reg_used=%d aux_enable=%d\n", aux_name(aux),
           bl->pwmgen_bit_count, bl->lsb_reg_used, bl->aux_enable);
  return 0;
}

int dp_aux_backlight_update_status(backlight_device* bd) {
  auto* bl = static_cast<dp_aux_backlight*>(bl_get_data(bd));
  const bool blanked = bd->props.power != kBlankUnblank || bd->props.fb_blank != kBlankUnblank ||
                       (bd->props.state & (kBlCoreSuspended | kBlCoreFbBlank));
  if (!blanked) {
    const u16 brightness = static_cast<u16>(bd->props.brightness);
    // The first unblanking runs the whole enable sequence, which also sets the level; later calls
    // write just the level.
    if (!bl->enabled) {
      (void)drm_edp_backlight_enable(bl->aux, &bl->info, brightness);
      bl->enabled = true;
      return 0;
    }
    return drm_edp_backlight_set_level(bl->aux, &bl->info, brightness);
  }
  if (bl->enabled) {
    (void)drm_edp_backlight_disable(bl->aux, &bl->info);
    bl->enabled = false;
  }
  return 0;
}

constinit const backlight_ops dp_aux_bl_ops = {.update_status = dp_aux_backlight_update_status};

int drm_panel_dp_aux_backlight(drm_panel* panel, drm_dp_aux* aux) {
  if (!panel || !panel->dev || !aux) return -EINVAL;
  u8 edp_dpcd[EDP_DISPLAY_CTL_CAP_SIZE];
  const ssize_t got = drm_dp_dpcd_read(aux, DP_EDP_DPCD_REV, edp_dpcd, EDP_DISPLAY_CTL_CAP_SIZE);
  if (got != EDP_DISPLAY_CTL_CAP_SIZE) return short_or_error(got);
  // Both capabilities are needed. A panel lacking one is no error: the result is 0 and
  // panel->backlight stays as it was, so a caller cannot take 0 to mean that a backlight exists.
  if (!(edp_dpcd[1] & DP_EDP_TCON_BACKLIGHT_ADJUSTMENT_CAP) || !(edp_dpcd[2] & DP_EDP_BACKLIGHT_BRIGHTNESS_AUX_SET_CAP)) {
    dev_info(panel->dev, "DP AUX backlight is not supported\n");
    return 0;
  }

  // Tied to panel->dev, so the error returns below need no free. The zeroing gives enabled false
  // and an empty info, which the calls below rely on.
  auto* bl = static_cast<dp_aux_backlight*>(devm_kzalloc(panel->dev, sizeof(dp_aux_backlight), GFP_KERNEL));
  if (!bl) return -ENOMEM;
  bl->aux = aux;
  u16 current_level = 0;
  u8 current_mode = 0;
  int ret = drm_edp_backlight_init(aux, &bl->info, 0, edp_dpcd, &current_level, &current_mode);
  if (ret < 0) return ret;

  backlight_properties props = {};
  props.type = BACKLIGHT_RAW;
  props.brightness = current_level;
  props.max_brightness = bl->info.max;
  bl->base = devm_backlight_device_register(panel->dev, "dp_aux_backlight", panel->dev, bl, &dp_aux_bl_ops, &props);
  if (IS_ERR(bl->base)) return static_cast<int>(PTR_ERR(bl->base));

  // Starts out blanked. enabled is still false, so dp_aux_backlight_update_status writes nothing
  // to the panel on a blank; the panel gets its backlight pointer only after registration
  // succeeded.
  backlight_disable(bl->base);
  panel->backlight = bl->base;
  return 0;
}

}  // namespace orv
