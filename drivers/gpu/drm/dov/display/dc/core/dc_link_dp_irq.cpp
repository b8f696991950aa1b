// DisplayPort short pulses, compliance test requests, test patterns and the
// eDP AUX backlight of a link (see inc/link_dp_irq.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Receiver registers.
constexpr u32 DP_TRAINING_PATTERN_SET = 0x102;
constexpr u32 DP_LINK_QUAL_LANE0_SET = 0x10B;
constexpr u32 DP_SINK_COUNT = 0x200;
constexpr u32 DP_DEVICE_SERVICE_IRQ_VECTOR = 0x201;
constexpr u32 DP_ADJUST_REQUEST_LANE0_1 = 0x206;
constexpr u32 DP_ADJUST_REQUEST_POST_CURSOR2 = 0x20C;
constexpr u32 DP_TEST_REQUEST = 0x218;
constexpr u32 DP_TEST_LINK_RATE = 0x219;
constexpr u32 DP_TEST_LANE_COUNT = 0x220;
constexpr u32 DP_TEST_PATTERN = 0x221;
constexpr u32 DP_TEST_MISC0 = 0x232;
constexpr u32 DP_PHY_TEST_PATTERN = 0x248;
constexpr u32 DP_TEST_80BIT_CUSTOM_PATTERN = 0x250;
constexpr u32 DP_TEST_RESPONSE = 0x260;
constexpr u32 DP_TEST_AUDIO_MODE = 0x271;
constexpr u32 DP_TEST_AUDIO_PATTERN_TYPE = 0x272;
constexpr u32 DP_TEST_AUDIO_PERIOD_CH1 = 0x273;
constexpr u32 DP_SET_POWER = 0x600;
constexpr u32 DP_SINK_COUNT_ESI = 0x2002;
constexpr u32 DP_PSR_ERROR_STATUS = 0x2006;
constexpr u32 DP_EDP_BACKLIGHT_LEVEL = 0x320;   // 32-bit millinits, 16-bit transition (ms)
constexpr u32 DP_EDP_BACKLIGHT_READ = 0x326;    // peak, then average millinits
constexpr u32 DP_EDP_BACKLIGHT_CONTROL = 0x32E;
constexpr u32 DP_EDP_BACKLIGHT_ENABLE = 0x32F;

// The short-pulse block from DPCD 0x2002 on (DPCD 1.4): the six bytes sit
// at offsets 0, 1, 10, 11, 12 and 13.
constexpr u32 ESI_SIZE = 14;
// Offset 10 is DPCD 0x200C, the first lane status byte. The order matches the six bytes from 0x200
// on, so that both sources fill hpd_irq_data alike.
constexpr u32 ESI_OFFSETS[6] = {0, 1, 10, 11, 12, 13};

constexpr u8 DPCD_REV_12 = 0x12;
constexpr u8 DPCD_REV_14 = 0x14;

// Lane status bits (one nibble per lane) and the alignment bit.
constexpr u8 LANE_CR_DONE = 0x1;
constexpr u8 LANE_CHANNEL_EQ_DONE = 0x2;
constexpr u8 LANE_SYMBOL_LOCKED = 0x4;
constexpr u8 LANE_OK = LANE_CR_DONE | LANE_CHANNEL_EQ_DONE | LANE_SYMBOL_LOCKED;
constexpr u8 INTERLANE_ALIGN_DONE = 0x1;
constexpr u8 SINK_COUNT_MASK = 0x3F;
constexpr u8 DP_POWER_STATE_D0 = 1;

// PSR sink status.
constexpr u8 PSR_LINK_CRC_ERROR = 1u << 0;
constexpr u8 PSR_RFB_STORAGE_ERROR = 1u << 1;
constexpr u8 PSR_VSC_SDP_ERROR = 1u << 2;
constexpr u8 PSR_SINK_STATE_MASK = 0x7;
constexpr u8 PSR_SINK_ACTIVE_RFB = 2;  // showing the sink's own buffer

// Test request bits (DPCD 0x218) and the ACK (DPCD 0x260).
constexpr u8 TEST_LINK_TRAINING = 1u << 0;
constexpr u8 TEST_LINK_PATTERN = 1u << 1;
constexpr u8 TEST_PHY_PATTERN = 1u << 3;
constexpr u8 TEST_AUDIO_PATTERN = 1u << 5;
constexpr u8 TEST_AUDIO_DISABLED_VIDEO = 1u << 6;
constexpr u8 TEST_ACK = 0x01;
// The upper three bits are not part of the count.
constexpr u8 TEST_LANE_COUNT_MASK = 0x1F;

constexpr u32 CUSTOM_PATTERN_SIZE = 10;

constexpr u32 AUDIO_SAMPLING_RATES[7] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};

bool read(dc_link* link, u32 address, u8* data, u32 size) {
  return core_link_read_dpcd(link, address, data, size) == DC_OK;
}
bool write(dc_link* link, u32 address, const u8* data, u32 size) {
  return core_link_write_dpcd(link, address, data, size) == DC_OK;
}
bool write_byte(dc_link* link, u32 address, u8 value) { return write(link, address, &value, 1); }

// The first pipe of the current state that drives `link` as a head: not
// blended under another pipe and not the second half of an ODM pair.
pipe_ctx* head_pipe_of(const dc_link* link) {
  const dc* d = link->dc;
  // Null stands both for a device without a current state and for a link that no stream uses. The
  // pattern functions then do nothing.
  if (!d || !d->current_state) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* p = &d->current_state->res_ctx.pipe_ctx[i];
    if (p->stream && p->stream->link == link && !p->top_pipe && !p->prev_odm_pipe) return p;
  }
  return nullptr;
}

// The pipes that follow `pipe` in its ODM chain (bounded by the pipe count,
// so a corrupt chain cannot loop).
template <typename Fn>
void for_each_odm_pipe(pipe_ctx* pipe, Fn fn) {
  u32 steps = 0;
  // Starts behind the given pipe, so the head is not visited. Callers handle the head themselves
  // and count from one.
  for (pipe_ctx* odm = pipe->next_odm_pipe; odm && steps < MAX_PIPES; odm = odm->next_odm_pipe, ++steps) fn(odm);
}

void program_bit_depth(pipe_ctx* pipe, const bit_depth_reduction_params* params) {
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (opp && opp->funcs && opp->funcs->opp_program_bit_depth_reduction)
    opp->funcs->opp_program_bit_depth_reduction(opp, params);
}

// The timing generator's code of a CRTC pattern.
controller_dp_test_pattern controller_pattern(dp_test_pattern p) {
  switch (p) {
    case DP_TEST_PATTERN_COLOR_SQUARES: return CONTROLLER_DP_TEST_PATTERN_COLORSQUARES;
    case DP_TEST_PATTERN_COLOR_SQUARES_CEA: return CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA;
    case DP_TEST_PATTERN_VERTICAL_BARS: return CONTROLLER_DP_TEST_PATTERN_VERTICALBARS;
    case DP_TEST_PATTERN_HORIZONTAL_BARS: return CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS;
    case DP_TEST_PATTERN_COLOR_RAMP: return CONTROLLER_DP_TEST_PATTERN_COLORRAMP;
    default: return CONTROLLER_DP_TEST_PATTERN_VIDEOMODE;
  }
}

bool is_crtc_pattern(dp_test_pattern p) {
  // Relies on the enum order: the patterns that controller_pattern translates must stay between
  // these two values.
  return p >= DP_TEST_PATTERN_COLOR_SQUARES && p <= DP_TEST_PATTERN_COLOR_RAMP;
}


// PSR errors of an eDP panel: true when they were cleared (PSR restarted)
// or the sink shows its own buffer.
bool handle_hpd_irq_psr_sink(dc_link* link) {
  // False here and in the next checks means that PSR has no part in this pulse, and
  // dc_link_handle_hpd_rx_irq goes on with its other causes.
  if (!link->psr_settings.psr_feature_enabled) return false;
  u8 cfg = 0;
  if (!dm_helpers_dp_read_dpcd(link->ctx, link, DP_PSR_EN_CFG, &cfg, 1)) return false;
  if (!(cfg & DP_PSR_ENABLE)) return false;

  u8 status[3] = {};  // error status, event status, sink PSR status
  if (!dm_helpers_dp_read_dpcd(link->ctx, link, DP_PSR_ERROR_STATUS, status, sizeof(status))) return false;
  const u8 errors = status[0] & (PSR_LINK_CRC_ERROR | PSR_RFB_STORAGE_ERROR | PSR_VSC_SDP_ERROR);
  if (errors) {
    // Writing the error bits back clears them; PSR then starts afresh.
    dm_helpers_dp_write_dpcd(link->ctx, link, DP_PSR_ERROR_STATUS, &status[0], 1);
    // PSR is switched off and on again in this order so that it restarts from a known state after
    // the error.
    dc_link_set_psr_allow_active(link, false, true, false);
    dc_link_set_psr_allow_active(link, true, true, false);
    return true;
  }
  return (status[2] & PSR_SINK_STATE_MASK) == PSR_SINK_ACTIVE_RFB;
}

// --- Compliance test requests ---

void dp_test_send_link_training(dc_link* link) {
  u8 lanes = 0, rate = 0;
  read(link, DP_TEST_LANE_COUNT, &lanes, 1);
  read(link, DP_TEST_LINK_RATE, &rate, 1);
  // Unlike dp_bounded_lane_count, which rounds down, this path turns odd values away: 3 is
  // rejected and not trained as 2.
  lanes &= TEST_LANE_COUNT_MASK;
  // The lane count sizes every per-lane loop of training: only 1, 2 or 4
  // lanes are trained.
  if (lanes != LANE_COUNT_ONE && lanes != LANE_COUNT_TWO && lanes != LANE_COUNT_FOUR) {
    DRM_ERROR("%s: invalid test lane count %u\n", "dp_test_send_link_training", lanes);
    return;
  }
  // The requested values replace the verified capability, so they stay in force for later users of
  // that field, not just for this training run.
  link->verified_link_cap.lane_count = static_cast<dc_lane_count>(lanes);
  link->verified_link_cap.link_rate = static_cast<dc_link_rate>(rate);
  dp_retrain_link_dp_test(link, &link->verified_link_cap, false);
}

// Turns the sink's request into changes of the stream itself: pixel encoding and color depth are
// written into its timing. These must be in place before the DSC update and the pattern call at
// the end, since the pattern path programs the encoder from that timing.
void dp_test_send_link_test_pattern(dc_link* link) {
  pipe_ctx* pipe = head_pipe_of(link);
  if (!pipe) return;
  dc_stream_state* stream = pipe->stream;

  u8 pattern = 0, misc = 0;
  read(link, DP_TEST_PATTERN, &pattern, 1);
  read(link, DP_TEST_MISC0, &misc, 1);

  dp_test_pattern test_pattern;
  // Bit 3 of the misc byte matters for the squares alone, where it selects the CEA variant.
  switch (pattern & 0x3) {
    case 1: test_pattern = DP_TEST_PATTERN_COLOR_RAMP; break;
    case 2: test_pattern = DP_TEST_PATTERN_VERTICAL_BARS; break;
    case 3: test_pattern = (misc & 0x08) ? DP_TEST_PATTERN_COLOR_SQUARES_CEA : DP_TEST_PATTERN_COLOR_SQUARES; break;
    default: test_pattern = DP_TEST_PATTERN_VIDEO_MODE; break;
  }

  dc_pixel_encoding encoding;
  // The misc byte packs several fields: encoding in bits 1-2, range in bit 3, YCbCr matrix in bit
  // 4 and depth in bits 5-7. For 0x34 that gives YCbCr 4:4:4, BT.709 and code 1, which is 8 bits
  // per component.
  switch ((misc >> 1) & 0x3) {
    case 1: encoding = PIXEL_ENCODING_YCBCR422; break;
    case 2: encoding = PIXEL_ENCODING_YCBCR444; break;
    default: encoding = PIXEL_ENCODING_RGB; break;
  }
  stream->timing.pixel_encoding = encoding;
  const dp_test_pattern_color_space color_space =
      encoding == PIXEL_ENCODING_RGB ? DP_TEST_PATTERN_COLOR_SPACE_RGB
      : (misc & 0x10)                ? DP_TEST_PATTERN_COLOR_SPACE_YCBCR709
                                     : DP_TEST_PATTERN_COLOR_SPACE_YCBCR601;

  dc_color_depth depth = stream->timing.display_color_depth;
  // Codes 4 to 7 name no depth here and leave the stream's depth as it is.
  switch (misc >> 5) {
    case 0: depth = COLOR_DEPTH_666; break;
    case 1: depth = COLOR_DEPTH_888; break;
    case 2: depth = COLOR_DEPTH_101010; break;
    case 3: depth = COLOR_DEPTH_121212; break;
    default: break;
  }
  if (depth != stream->timing.display_color_depth) {
    DRM_DEBUG_KMS("%s: original bpc %d, changing to %d\n", "dp_test_send_link_test_pattern",
                  static_cast<int>(dc_color_depth_bpc(stream->timing.display_color_depth)),
                  static_cast<int>(dc_color_depth_bpc(depth)));
    stream->timing.display_color_depth = depth;
  }

  dp_update_dsc_config(pipe);
  // No lane settings are passed, so the drive levels of the link stay untouched.
  dc_link_dp_set_test_pattern(link, test_pattern, color_space, nullptr, nullptr, 0);
}

// Records the request in audio_test_data and starts no audio itself; test_requested marks the
// record as filled.
void dp_test_get_audio_test_data(dc_link* link, bool disable_video) {
  u8 mode = 0, type = 0;
  read(link, DP_TEST_AUDIO_MODE, &mode, 1);
  read(link, DP_TEST_AUDIO_PATTERN_TYPE, &type, 1);

  dp_audio_test_data* data = &link->audio_test_data;
  // Wiped before filling, so that channels without a period in this request read as zero and not
  // as the value of an earlier one.
  memset(data, 0, sizeof(*data));
  // The upper nibble holds the channel count minus one and the lower one the rate code: mode 0x12
  // means 2 channels at 48000 Hz. The limit matters because the count is also the length of the
  // read into periods.
  u32 channels = (mode >> 4) + 1u;
  if (channels > DP_AUDIO_TEST_MAX_CHANNELS) channels = DP_AUDIO_TEST_MAX_CHANNELS;

  u8 periods[DP_AUDIO_TEST_MAX_CHANNELS] = {};
  if (type == 0 || type == 1) read(link, DP_TEST_AUDIO_PERIOD_CH1, periods, channels);
  const bool sawtooth = type == 1;

  const u32 rate_code = mode & 0xF;
  // Rate codes 7 to 15 have no table entry and give a rate of 0.
  data->sampling_rate = rate_code < sizeof(AUDIO_SAMPLING_RATES) / sizeof(AUDIO_SAMPLING_RATES[0])
                            ? AUDIO_SAMPLING_RATES[rate_code]
                            : 0;
  data->channel_count = channels;
  data->pattern_type = sawtooth ? DP_TEST_PATTERN_AUDIO_SAWTOOTH : DP_TEST_PATTERN_AUDIO_OPERATOR_DEFINED;
  data->flags.test_requested = true;
  data->flags.disable_video = disable_video;

  if (!sawtooth) return;
  const pipe_ctx* pipe = head_pipe_of(link);
  // Without a pipe the loop below does not run and all periods stay zero.
  u32 modes = pipe ? pipe->stream->audio_info.mode_count : 0;
  // The stream's mode count is not bounded by the periods the sink sent.
  if (modes > channels) modes = channels;
  // A period is a four-bit code; the upper half of the byte is dropped.
  for (u32 ch = 0; ch < modes; ++ch) data->pattern_period[ch] = periods[ch] & 0xF;
}

// Collects the pattern and the drive levels that the sink asks for and applies both through
// dc_link_dp_set_test_pattern. The levels come from the sink's adjust requests, not from the last
// training.
void dp_test_send_phy_test_pattern(dc_link* link) {
  u8 pattern = 0;
  u8 adjust[2] = {};
  u8 post_cursor2 = 0;
  u8 custom[CUSTOM_PATTERN_SIZE] = {};
  read(link, DP_PHY_TEST_PATTERN, &pattern, 1);
  read(link, DP_ADJUST_REQUEST_LANE0_1, adjust, sizeof(adjust));
  read(link, DP_ADJUST_REQUEST_POST_CURSOR2, &post_cursor2, 1);

  const bool force_tps4 = link->dc && link->dc->caps.force_dp_tps4_for_cp2520;
  dp_test_pattern test_pattern;
  switch (pattern & 0x7) {
    case 0: test_pattern = DP_TEST_PATTERN_VIDEO_MODE; break;
    case 1: test_pattern = DP_TEST_PATTERN_D102; break;
    case 2: test_pattern = DP_TEST_PATTERN_SYMBOL_ERROR; break;
    case 3: test_pattern = DP_TEST_PATTERN_PRBS7; break;
    case 4:
      test_pattern = DP_TEST_PATTERN_80BIT_CUSTOM;
      // The ten pattern bytes are fetched for this case only; for the other patterns the zeroed
      // buffer is passed on.
      read(link, DP_TEST_80BIT_CUSTOM_PATTERN, custom, sizeof(custom));
      break;
    case 5:
    case 6: test_pattern = force_tps4 ? DP_TEST_PATTERN_TRAINING_PATTERN4 : DP_TEST_PATTERN_CP2520_2; break;
    default: test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN4; break;
  }

  link_training_settings lt{};
  lt.link_settings = link->cur_link_settings;
  for (u32 lane = 0; lane < LANE_COUNT_DP_MAX_LANES; ++lane) {
    // Each adjust byte serves two lanes with four bits each, swing in the lower two bits and
    // pre-emphasis in the upper two. With adjust[0] = 0x94, lane 0 gets swing 0 and pre-emphasis
    // 1, lane 1 gets swing 1 and pre-emphasis 2.
    const u8 nibble = static_cast<u8>((adjust[lane / 2] >> (4 * (lane % 2))) & 0xF);
    lt.lane_settings[lane].VOLTAGE_SWING = static_cast<dc_voltage_swing>(nibble & 0x3);
    lt.lane_settings[lane].PRE_EMPHASIS = static_cast<dc_pre_emphasis>((nibble >> 2) & 0x3);
    // Post cursor 2 has two bits per lane in one byte, so lane 3 is found in bits 6-7.
    lt.lane_settings[lane].POST_CURSOR2 = static_cast<dc_post_cursor2>((post_cursor2 >> (2 * lane)) & 0x3);
  }
  dc_link_dp_set_test_pattern(link, test_pattern, DP_TEST_PATTERN_COLOR_SPACE_UNDEFINED, &lt, custom,
                              CUSTOM_PATTERN_SIZE);
}

// --- Test patterns ---

dc_color_space crtc_pattern_color_space(dp_test_pattern pattern, dp_test_pattern_color_space cs) {
  // The CEA squares need the limited-range variant of a color space; the other patterns use full
  // range. An undefined color space, as the PHY patterns pass it, becomes COLOR_SPACE_UNKNOWN.
  const bool cea = pattern == DP_TEST_PATTERN_COLOR_SQUARES_CEA;
  switch (cs) {
    case DP_TEST_PATTERN_COLOR_SPACE_RGB: return cea ? COLOR_SPACE_SRGB_LIMITED : COLOR_SPACE_SRGB;
    case DP_TEST_PATTERN_COLOR_SPACE_YCBCR601: return cea ? COLOR_SPACE_YCBCR601_LIMITED : COLOR_SPACE_YCBCR601;
    case DP_TEST_PATTERN_COLOR_SPACE_YCBCR709: return cea ? COLOR_SPACE_YCBCR709_LIMITED : COLOR_SPACE_YCBCR709;
    default: return COLOR_SPACE_UNKNOWN;
  }
}

// The PHY pattern as the receiver's link-quality pattern.
void tell_receiver_phy_pattern(dc_link* link, dp_test_pattern pattern) {
  const u8 rev = link->dpcd_caps.dpcd_rev;
  // The enum value is sent as it is, so the PHY patterns must keep the numbers that the receiver's
  // registers use.
  const u8 value = static_cast<u8>(pattern);
  if (rev >= DPCD_REV_12) {
    // From revision 1.2 on each lane has its own register, and all four get the same pattern.
    const u8 lanes[4] = {value, value, value, value};
    write(link, DP_LINK_QUAL_LANE0_SET, lanes, sizeof(lanes));
  } else if (rev == 0 || rev >= 0x10) {
    // DPCD 1.0 and 1.1 carry it in bits 2-3 of the training pattern byte.
    u8 set = 0;
    read(link, DP_TRAINING_PATTERN_SET, &set, 1);
    // Read, change and write back, because the other bits of this byte control training and
    // scrambling. With 0x21 in the register and pattern 3 the result is 0x2D.
    set = static_cast<u8>((set & ~0x0Cu) | ((value & 0x3u) << 2));
    write_byte(link, DP_TRAINING_PATTERN_SET, set);
  }
}

// Applies lane settings, then the pattern on the transmitter, then tells the receiver. True is
// returned only for patterns announced through the receiver's link-quality setting. Video mode and
// the training patterns return false although the hardware has been programmed.
bool set_phy_test_pattern(dc_link* link, pipe_ctx* pipe, dp_test_pattern pattern,
                          const link_training_settings* lt, const u8* custom, u32 custom_size) {
  // The drive levels go in before the pattern, so that the pattern starts with the levels the test
  // asked for.
  if (lt) {
    dp_set_hw_lane_settings(link, lt, 0);
    dpcd_set_lane_settings(link, lt, 0);
  }
  // Reached when no pattern was active; leaving an active pattern is handled in
  // dc_link_dp_set_test_pattern.
  if (pattern == DP_TEST_PATTERN_VIDEO_MODE) {
    dp_set_hw_test_pattern(link, DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0);
    return false;
  }
  stream_encoder* senc = pipe->stream_res.stream_enc;
  // The video stream is blanked before the PHY pattern takes over the lanes. The way back to video
  // mode unblanks it.
  if (senc && senc->funcs && senc->funcs->dp_blank) senc->funcs->dp_blank(senc);
  dp_set_hw_test_pattern(link, pattern, custom, custom_size);
  // Lets the next video mode request know that there is something to undo.
  link->test_pattern_enabled = true;
  if (lt) dpcd_set_link_settings(link, lt);
  // Relies on the enum order, in which the training patterns come after the link-quality ones.
  if (pattern >= DP_TEST_PATTERN_TRAINING_PATTERN1) return false;
  tell_receiver_phy_pattern(link, pattern);
  return true;
}

// Programs the stream attributes, the info frame and the pattern under one lock, so that they
// change together. After unlocking it waits for a frame to pass before the double-buffer lock is
// released.
bool set_crtc_pattern_on_link(dc_link* link, pipe_ctx* pipe, dp_test_pattern pattern,
                              dp_test_pattern_color_space cs) {
  dc* d = link->dc;
  dc_stream_state* stream = pipe->stream;
  timing_generator* tg = pipe->stream_res.tg;
  const timing_generator_funcs* tgf = tg ? tg->funcs : nullptr;
  stream_encoder* senc = pipe->stream_res.stream_enc;
  const dc_color_space color_space = crtc_pattern_color_space(pattern, cs);

  // The DIG's firmware lock replaces the double-buffer lock where the
  // firmware owns the pipe's locks.
  const bool dmub_lock = dmub_hw_lock_mgr_is_required(link);
  dmub_hw_lock_inst_flags inst_flags{};
  if (senc) inst_flags.dig_inst = static_cast<u8>(senc->id);
  // Decided once and used for both taking and releasing, so that the two stay paired. The firmware
  // lock is also tied to this condition.
  const bool double_buffer = tgf && tgf->lock_doublebuffer_enable;
  if (double_buffer) {
    if (dmub_lock)
      dmub_hw_lock_mgr_cmd(link->ctx ? link->ctx->dmub_srv : nullptr, true, DMUB_HW_LOCK_DIG, &inst_flags);
    else
      tgf->lock_doublebuffer_enable(tg);
  }
  if (tgf && tgf->lock) tgf->lock(tg);

  if (senc && senc->funcs && senc->funcs->dp_set_stream_attribute) {
    // Bit 1 of the feature byte that retrieve_link_cap stored. It is zero for receivers without
    // the extended field.
    const bool split_sdp = link->dpcd_caps.dprx_feature & 0x02;
    senc->funcs->dp_set_stream_attribute(senc, &stream->timing, color_space, stream->use_vsc_sdp_for_colorimetry,
                                         split_sdp ? 1u : 0u);
  }
  if (stream->use_vsc_sdp_for_colorimetry) {
    // Byte 17 bit 7: the CEA squares are limited range.
    if (pattern == DP_TEST_PATTERN_COLOR_SQUARES_CEA)
      stream->vsc_infopacket.sb[17] |= 0x80;
    else
      stream->vsc_infopacket.sb[17] &= 0x7F;
    // Must follow the change to the packet byte, since the info frame is built from the stream and
    // then handed to the hardware.
    resource_build_info_frame(pipe);
    if (d && d->hwss.update_info_frame) d->hwss.update_info_frame(pipe);
  }

  set_crtc_test_pattern(link, pipe, pattern, cs);

  if (tgf && tgf->unlock) tgf->unlock(tg);
  if (tgf && tgf->wait_for_state) {
    // Active, blank, active: the sequence makes sure that a complete blanking period has gone by
    // since the unlock. Waiting for blanking alone could end at once in a period that had already
    // begun.
    tgf->wait_for_state(tg, CRTC_STATE_VACTIVE);
    tgf->wait_for_state(tg, CRTC_STATE_VBLANK);
    tgf->wait_for_state(tg, CRTC_STATE_VACTIVE);
  }
  if (double_buffer) {
    if (dmub_lock)
      dmub_hw_lock_mgr_cmd(link->ctx ? link->ctx->dmub_srv : nullptr, false, DMUB_HW_LOCK_DIG, &inst_flags);
    else if (tgf->lock_doublebuffer_disable)
      tgf->lock_doublebuffer_disable(tg);
  }
  link->test_pattern_enabled = true;
  return true;
}

bool is_aux_backlight_link(const dc_link* link) {
  // Accepts null, so the backlight functions can be called without a link. DisplayPort connectors
  // are allowed as well as eDP.
  return link && (link->connector_signal == SIGNAL_TYPE_EDP || link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT);
}

constexpr u8 SINK_EXT_CAPS_OLED = 1u << 4;

}  // namespace

// --- Short pulses ---

dc_status dp_read_hpd_rx_irq_data(dc_link* link, hpd_irq_data* irq_data) {
  *irq_data = {};
  // Older receivers have the six bytes in a row from DPCD 0x200 on. From 1.4 on they are picked
  // out of the larger block at 0x2002, so that callers see one layout.
  if (link->dpcd_caps.dpcd_rev < DPCD_REV_14)
    return core_link_read_dpcd(link, DP_SINK_COUNT, irq_data->raw, sizeof(irq_data->raw));
  u8 esi[ESI_SIZE] = {};
  const dc_status status = core_link_read_dpcd(link, DP_SINK_COUNT_ESI, esi, sizeof(esi));
  // The bytes are copied even if the read failed, so the status must be checked before they are
  // used.
  for (u32 i = 0; i < sizeof(irq_data->raw); ++i) irq_data->raw[i] = esi[ESI_OFFSETS[i]];
  return status;
}

// Without a trained link, most causes of a pulse mean nothing and are skipped. Branch devices are
// let through because they can report on their own ports without one.
bool dc_link_dp_allow_hpd_rx_irq(const dc_link* link) {
  return link->cur_link_settings.lane_count != LANE_COUNT_UNKNOWN || link->dpcd_caps.is_branch_dev;
}

// Compares the status bits from the pulse with the lanes in use, and confirms a failure by reading
// the receiver's power state. A link without active lanes can't lose anything and returns false.
bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* data) {
  u32 lanes = link->cur_link_settings.lane_count;
  if (lanes == 0) return false;
  // The two status bytes describe four lanes, so the loop must not go further.
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;

  // A missing alignment bit is enough to count as a loss, and the lane loop is then skipped.
  bool lost = !(data->bytes.lane_status_updated & INTERLANE_ALIGN_DONE);
  for (u32 lane = 0; lane < lanes && !lost; ++lane) {
    const u8 status = lane < 2 ? data->bytes.lane01_status : data->bytes.lane23_status;
    // Only lanes in use are examined, since idle ones would look lost. In 0x73, lane 1 has 7 and
    // is fine, while lane 0 has 3 and lacks symbol lock, so the link counts as lost.
    const u8 nibble = static_cast<u8>((status >> (4 * (lane % 2))) & 0xF);
    lost = (nibble & LANE_OK) != LANE_OK;
  }
  if (!lost) return false;

  DRM_DEBUG_KMS("%s: Link Status changed.\n", "hpd_rx_irq_check_link_loss_status");
  // A receiver that is not in D0 drops its link on purpose.
  u8 power = 0;
  if (!read(link, DP_SET_POWER, &power, 1)) {
    DRM_ERROR("%s: DPCD read failed to obtain power state.\n", "hpd_rx_irq_check_link_loss_status");
    // If the power state can't be read, the loss seen in the lane bits stands.
    return true;
  }
  return power == DP_POWER_STATE_D0;
}

// Recovers the link by switching its streams off and on again, which brings the link up anew. It
// works in two passes because several streams can share a link: all of them are switched off
// before the first is enabled again.
void dc_link_dp_handle_link_loss(dc_link* link) {
  dc* d = link->dc;
  if (!d || !d->current_state) return;
  dc_state* state = d->current_state;
  // Head pipes of the link's powered streams: bottom (blended) pipes and
  // the second halves of ODM pairs share their head's stream and are
  // switched with it.
  auto recovers = [&](const pipe_ctx* p) {
    return p->stream && p->stream->link == link && !p->stream->dpms_off && !p->top_pipe && !p->prev_odm_pipe;
  };
  bool any = false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    const pipe_ctx* p = &state->res_ctx.pipe_ctx[i];
    any = any || (p->stream && p->stream->link == link);
  }
  if (!any) return;
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (recovers(&state->res_ctx.pipe_ctx[i])) core_link_disable_stream(&state->res_ctx.pipe_ctx[i]);
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (recovers(&state->res_ctx.pipe_ctx[i])) core_link_enable_stream(state, &state->res_ctx.pipe_ctx[i]);
}

// Runs every test whose bit is set, one after the other. Training is acknowledged beforehand; the
// other tests share one ACK at the end, once their settings have been applied. A request with none
// of these bits writes no response.
void dc_link_dp_handle_automated_test(dc_link* link) {
  u8 request = 0;
  read(link, DP_TEST_REQUEST, &request, 1);
  bool ack = false;

  if (request & TEST_LINK_TRAINING) {
    // The sink wants the ACK before the link goes down for training.
    write_byte(link, DP_TEST_RESPONSE, TEST_ACK);
    dp_test_send_link_training(link);
  }
  if (request & TEST_LINK_PATTERN) {
    dp_test_send_link_test_pattern(link);
    ack = true;
  }
  if (request & TEST_AUDIO_PATTERN) {
    dp_test_get_audio_test_data(link, request & TEST_AUDIO_DISABLED_VIDEO);
    ack = true;
  }
  if (request & TEST_PHY_PATTERN) {
    dp_test_send_phy_test_pattern(link);
    ack = true;
  }
  if (ack) write_byte(link, DP_TEST_RESPONSE, TEST_ACK);
}

// Checks the causes of a pulse in a fixed order, and most of them end the function: automated
// test, links without use for the pulse, PSR, MST messages, link loss, and last the sink count.
// True results from PSR handling, an MST up request or a changed sink count. A lost link is
// reported through out_link_loss, not through the result.
bool dc_link_handle_hpd_rx_irq(dc_link* link, hpd_irq_data* out_hpd_irq_dpcd_data, bool* out_link_loss,
                               bool defer_handling, bool* has_left_work) {
  // Reset before anything can return, so that the caller finds no stale answer after an early
  // exit.
  if (out_link_loss) *out_link_loss = false;
  if (has_left_work) *has_left_work = false;
  DRM_DEBUG_KMS("%s: Got short pulse HPD on link %d\n", "dc_link_handle_hpd_rx_irq",
                static_cast<int>(link->link_index));

  hpd_irq_data data{};
  const dc_status status = dp_read_hpd_rx_irq_data(link, &data);
  // Handed out before the status check, so the caller gets the data after a failed read too.
  if (out_hpd_irq_dpcd_data) *out_hpd_irq_dpcd_data = data;
  if (status != DC_OK) {
    DRM_DEBUG_KMS("%s: DPCD read failed to obtain irq data\n", "dc_link_handle_hpd_rx_irq");
    return false;
  }
  // Work is deferred only if the caller also gave a place to report it; otherwise it would be
  // lost, so it is done here.
  const bool defer = defer_handling && has_left_work;

  // Comes before the check for an active link, because a test can be requested while no link is
  // up.
  if (data.bytes.device_service_irq & DP_AUTOMATED_TEST_REQUEST) {
    // Writing the bit back clears it. This happens before the test runs, so that a request raised
    // in the meantime sets it again.
    write_byte(link, DP_DEVICE_SERVICE_IRQ_VECTOR, DP_AUTOMATED_TEST_REQUEST);
    if (defer)
      *has_left_work = true;
    else
      dc_link_dp_handle_automated_test(link);
    return false;
  }

  if (!dc_link_dp_allow_hpd_rx_irq(link)) {
    DRM_DEBUG_KMS("%s: skipping HPD handling on %d\n", "dc_link_handle_hpd_rx_irq",
                  static_cast<int>(link->link_index));
    return false;
  }

  // Ends the handling here: either PSR was restarted, or the panel is showing its own buffer.
  if (handle_hpd_irq_psr_sink(link)) return true;

  if (data.bytes.device_service_irq & DP_UP_REQ_MSG_RDY) {
    if (defer) *has_left_work = true;
    return true;
  }
  if (data.bytes.device_service_irq & DP_DOWN_REP_MSG_RDY) {
    // MST replies are polled by the topology manager.
    if (defer) *has_left_work = true;
    return false;
  }

  if (link->connector_signal != SIGNAL_TYPE_EDP && dc_link_check_link_loss_status(link, &data)) {
    DRM_DEBUG_KMS("Status: ");
    if (defer)
      *has_left_work = true;
    else
      dc_link_dp_handle_link_loss(link);
    // Set for deferred handling as well, so the caller learns of the loss before the recovery has
    // run.
    if (out_link_loss) *out_link_loss = true;
  }

  if (link->type == dc_connection_sst_branch)
    return (data.bytes.sink_cnt & SINK_COUNT_MASK) != link->dpcd_sink_count;
  return false;
}

// --- Test patterns ---

bool dc_link_dp_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                                 dp_test_pattern_color_space test_pattern_color_space,
                                 const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                                 unsigned int cust_pattern_size) {
  // Three ways from here: back to video from an active pattern, a PHY pattern sent by the
  // transmitter, or a picture drawn by the CRTC. Each of them needs a pipe that drives the link.
  pipe_ctx* pipe = head_pipe_of(link);
  if (!pipe) return false;

  // Undoes a pattern from the inside out: first the CRTC picture, then the PHY, and finally the
  // stream is unblanked so that real video is there when it becomes visible.
  if (test_pattern == DP_TEST_PATTERN_VIDEO_MODE && link->test_pattern_enabled) {
    set_crtc_test_pattern(link, pipe, DP_TEST_PATTERN_VIDEO_MODE, test_pattern_color_space);
    dp_set_hw_test_pattern(link, DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0);
    if (link->dc && link->dc->hwss.unblank_stream) link->dc->hwss.unblank_stream(pipe, &link->verified_link_cap);
    link->test_pattern_enabled = false;
    return true;
  }
  // Relies on the enum order: video mode and all PHY patterns lie at or below this value, the CRTC
  // patterns above it.
  if (test_pattern <= DP_TEST_PATTERN_TRAINING_PATTERN4)
    return set_phy_test_pattern(link, pipe, test_pattern, p_link_settings, p_custom_pattern, cust_pattern_size);
  return set_crtc_pattern_on_link(link, pipe, test_pattern, test_pattern_color_space);
}

// Draws a pattern, or returns to video, with the timing generator's own generator if it has one
// and otherwise with the display pattern generator of each pipe. Callers need no check of the
// stream, since a pipe without one is ignored.
void set_crtc_test_pattern(dc_link* link, pipe_ctx* pipe, dp_test_pattern test_pattern,
                           dp_test_pattern_color_space test_pattern_color_space) {
  dc_stream_state* stream = pipe->stream;
  if (!stream) return;
  const dc* d = link->dc;
  timing_generator* tg = pipe->stream_res.tg;
  const bool tg_pattern = tg && tg->funcs && tg->funcs->set_test_pattern;
  // Stays false when the timing generator can draw patterns, so that the two generators are never
  // used together.
  const bool dpg = !tg_pattern && d && d->hwss.set_disp_pattern_generator;
  const dc_crtc_timing& t = stream->timing;
  int width = static_cast<int>(t.h_addressable + t.h_border_left + t.h_border_right);
  const int height = static_cast<int>(t.v_addressable + t.v_border_top + t.v_border_bottom);
  const dc_color_depth depth = t.display_color_depth;

  int odm_pipes = 1;
  for_each_odm_pipe(pipe, [&](pipe_ctx*) { ++odm_pipes; });
  // Each pipe of an ODM chain draws an equal share of the line: 3840 pixels on two pipes give 1920
  // each.
  width /= odm_pipes;

  if (is_crtc_pattern(test_pattern)) {
    const controller_dp_test_pattern code = controller_pattern(test_pattern);
    // Bit depth reduction is cleared while a pattern is shown, because dithering or truncation
    // would change its pixel values. The video mode branch below builds the parameters again.
    stream->bit_depth_params = {};
    program_bit_depth(pipe, &stream->bit_depth_params);
    if (tg_pattern) {
      tg->funcs->set_test_pattern(tg, code, depth);
    } else if (dpg) {
      u32 cs;
      switch (test_pattern_color_space) {
        case DP_TEST_PATTERN_COLOR_SPACE_RGB: cs = 0; break;
        case DP_TEST_PATTERN_COLOR_SPACE_YCBCR601: cs = 1; break;
        case DP_TEST_PATTERN_COLOR_SPACE_YCBCR709: cs = 2; break;
        default:
          // An undefined color space is reported, but the pattern is still programmed with this
          // code.
          cs = 3;
          DRM_ERROR("%s: Color space must be defined for test pattern", "set_crtc_test_pattern");
          WARN_ON_ONCE(true);
          break;
      }
      d->hwss.set_disp_pattern_generator(d, pipe, code, cs, depth, nullptr, width, height, 0);
      int n = 0;
      for_each_odm_pipe(pipe, [&](pipe_ctx* odm) {
        ++n;
        program_bit_depth(odm, &stream->bit_depth_params);
        // The last argument shifts the pattern by the width of the pipes before this one, so it
        // runs on across the chain: the second of two 1920-pixel pipes starts at 1920.
        d->hwss.set_disp_pattern_generator(d, odm, code, cs, depth, nullptr, width, height, n * width);
      });
    }
    return;
  }
  // PHY patterns don't concern the CRTC, so they leave it as it is.
  if (test_pattern != DP_TEST_PATTERN_VIDEO_MODE) return;

  bit_depth_reduction_params params{};
  // Computed afresh from the stream, which also picks up a color depth that a test request has
  // changed.
  resource_build_bit_depth_reduction_params(stream, &params);
  stream->bit_depth_params = params;
  program_bit_depth(pipe, &params);
  if (tg_pattern) {
    tg->funcs->set_test_pattern(tg, CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, depth);
  } else if (dpg) {
    // The followers go back to video before the head. There is no pattern to line up, so the
    // offset is 0 for all of them.
    for_each_odm_pipe(pipe, [&](pipe_ctx* odm) {
      d->hwss.set_disp_pattern_generator(d, odm, CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, 3, depth, nullptr, width,
                                         height, 0);
    });
    d->hwss.set_disp_pattern_generator(d, pipe, CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, 3, depth, nullptr, width,
                                       height, 0);
  }
}

// --- eDP AUX backlight ---

bool dc_link_set_backlight_level_nits(dc_link* link, bool isHDR, u32 backlight_millinits,
                                      u32 transition_time_in_ms) {
  if (!is_aux_backlight_link(link)) return false;
  // HDR content and OLED panels both select control value 1.
  const u8 control = (isHDR || (link->dpcd_sink_ext_caps & SINK_EXT_CAPS_OLED)) ? 1 : 0;
  // Both values are sent low byte first: 250000 millinits is 0x0003D090 and goes out as 90 D0 03
  // 00. The transition time has 16 bits in the register, so its lower half is what gets sent.
  const u8 level[6] = {
      static_cast<u8>(backlight_millinits),       static_cast<u8>(backlight_millinits >> 8),
      static_cast<u8>(backlight_millinits >> 16), static_cast<u8>(backlight_millinits >> 24),
      static_cast<u8>(transition_time_in_ms),     static_cast<u8>(transition_time_in_ms >> 8),
  };
  // Level and transition go out in a single write. The control byte follows only if that worked.
  if (!write(link, DP_EDP_BACKLIGHT_LEVEL, level, sizeof(level))) return false;
  return write_byte(link, DP_EDP_BACKLIGHT_CONTROL, control);
}

bool dc_link_get_backlight_level_nits(dc_link* link, u32* backlight_millinits_avg, u32* backlight_millinits_peak) {
  if (!is_aux_backlight_link(link) || !backlight_millinits_avg || !backlight_millinits_peak) return false;
  u8 raw[8] = {};
  if (!read(link, DP_EDP_BACKLIGHT_READ, raw, sizeof(raw))) return false;
  auto le32 = [](const u8* b) { return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24; };
  *backlight_millinits_peak = le32(raw);
  *backlight_millinits_avg = le32(raw + 4);
  // The outputs are filled in even when this returns false, which happens for an average of zero
  // or one above the peak. Callers should check the result before using them.
  return *backlight_millinits_avg != 0 && *backlight_millinits_avg <= *backlight_millinits_peak;
}

bool dc_link_backlight_enable_aux(dc_link* link, bool enable) {
  if (!is_aux_backlight_link(link)) return false;
  return write_byte(link, DP_EDP_BACKLIGHT_ENABLE, enable ? 1 : 0);
}

// Reads back the register that dc_link_set_backlight_level_nits writes, so the default is whatever
// level the panel holds there at the time.
bool dc_link_read_default_backlight_aux(dc_link* link, u32* backlight_millinits) {
  if (!is_aux_backlight_link(link) || !backlight_millinits) return false;
  u8 raw[4] = {};
  if (!read(link, DP_EDP_BACKLIGHT_LEVEL, raw, sizeof(raw))) return false;
  *backlight_millinits = u32(raw[0]) | u32(raw[1]) << 8 | u32(raw[2]) << 16 | u32(raw[3]) << 24;
  return true;
}

// Keeps the panel's own level if it can be read and lies within the limits, both ends included;
// otherwise the fixed default is used. Passing true for HDR sets the control byte to 1 whatever
// the panel reports, and the change is made without a transition.
bool dp_set_default_brightness_aux(dc_link* link) {
  u32 millinits = 0;
  if (!dc_link_read_default_backlight_aux(link, &millinits) || millinits < DP_BACKLIGHT_MIN_MILLINITS ||
      millinits > DP_BACKLIGHT_MAX_MILLINITS)
    millinits = DP_BACKLIGHT_DEFAULT_MILLINITS;
  return dc_link_set_backlight_level_nits(link, true, millinits, 0);
}

// Entry for callers that have not checked the panel: a null link or one without the OLED bit is
// turned away. detect_edp_sink_caps makes its own check and calls the inner function directly.
bool dc_link_set_default_brightness_aux(dc_link* link) {
  if (!link || !(link->dpcd_sink_ext_caps & SINK_EXT_CAPS_OLED)) return false;
  return dp_set_default_brightness_aux(link);
}

}  // namespace orv
