// The ZuveDaza module (see mod_zuvedaza.h).
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Works out variable refresh timing for a display stream and builds the info packet that reports
// it. mod_zuvedaza_build_vrr_params turns a configuration into refresh limits, frame durations and
// vertical totals in the caller's mod_vrr_params, which carries the state from call to call. The
// preflip handler measures the render time and picks either repeated refreshes or a fixed rate;
// the v_update handler then steps that choice and rewrites the vertical totals in adjust. Packet
// building reads the same state. Refresh rates are in uHz and durations in microseconds.
constexpr u32 kBtrMaxMarginUs = 2500;
constexpr u32 kMinRefreshRangeHz = 10;
constexpr u32 kFixedRefreshEnterFrames = 5;
constexpr u32 kFixedRefreshExitFrames = 10;
constexpr u32 kInvalidDelta = 0xFFFFFFFFu;

struct core_zuvedaza {
  // Must stay the first member: create hands out its address, and destroy and read_v_position cast
  // that pointer straight back to core_zuvedaza.
  mod_zuvedaza public_part;
  struct dc* dc;
};

// 10^12 divided by uHz gives microseconds, rounded down: 60000000 uHz gives 16666. A zero rate
// gives 0 instead of dividing by zero.
u32 duration_from_refresh(u32 refresh_uhz) {
  return refresh_uhz ? static_cast<u32>(1000000000000ull / refresh_uhz) : 0;
}

u32 hz_of(u32 uhz) { return (uhz + 500000) / 1000000; }

// Clamps the duration to the VRR range, then converts it to lines: kHz times microseconds is 1000
// times the pixel count. With 148500 kHz, h_total 2200 and 20833 us this gives 1406 lines, rounded
// down. The result is never below the timing's own v_total, since a frame can only be stretched.
u32 v_total_from_duration(const dc_stream_state* stream, const mod_vrr_params* vrr, u32 duration_us) {
  if (duration_us < vrr->min_duration_in_us) duration_us = vrr->min_duration_in_us;
  if (duration_us > vrr->max_duration_in_us) duration_us = vrr->max_duration_in_us;
  const dc_crtc_timing& t = stream->timing;
  if (!t.h_total) return t.v_total;
  const u64 v = static_cast<u64>(t.pix_clk_100hz / 10) * duration_us / t.h_total / 1000;
  return v < t.v_total ? t.v_total : static_cast<u32>(v);
}

u32 duration_from_v_total(const dc_stream_state* stream, u32 v_total) {
  const dc_crtc_timing& t = stream->timing;
  if (!t.pix_clk_100hz) return 0;
  return static_cast<u32>(static_cast<u64>(v_total) * 10000 * t.h_total / t.pix_clk_100hz);
}

// The limits cross over: the highest refresh rate gives the smallest total and the lowest rate the
// largest.
void set_range_totals(const dc_stream_state* stream, mod_vrr_params* vrr) {
  vrr->adjust.v_total_min = vrr_v_total_from_refresh(stream, vrr->max_refresh_in_uhz);
  vrr->adjust.v_total_max = vrr_v_total_from_refresh(stream, vrr->min_refresh_in_uhz);
}

void apply_below_the_range(const dc_stream_state* stream, u32 render_us, mod_vrr_params* vrr) {
  mod_vrr_params_btr& btr = vrr->btr;
  // The margin forms a hysteresis band around max_render, inside which btr_active keeps its value.
  // For 48 to 144 Hz the longest frame is 20833 us and the margin 2500, so max_render is 18333:
  // repetition stops below 17083 us and starts above 19583 us.
  const u32 max_render = vrr->max_duration_in_us - btr.margin_in_us;
  if (render_us + btr.margin_in_us / 2 < max_render)
    btr.btr_active = false;
  else if (render_us > max_render + btr.margin_in_us / 2)
    btr.btr_active = true;

  if (!btr.btr_active) {
    btr.inserted_duration_in_us = 0;
    btr.frames_to_insert = 0;
    btr.frame_counter = 0;
    set_range_totals(stream, vrr);
    return;
  }

  // Looks for the repeat count whose refresh time lies closest to the middle of the range. With a
  // midpoint of 13888 us, a 40000 us render gives ceil 3 (13333 us each, 555 off) and floor 2
  // (20000 us each, 6112 off), so 3 wins.
  const u32 mid = btr.mid_point_in_us;
  const u32 ceil_frames = mid ? (render_us + mid - 1) / mid : 0;
  const u32 floor_frames = mid ? render_us / mid : 0;
  auto delta = [&](u32 frames) {
    // A count of zero gets the largest possible distance, which also avoids dividing by zero.
    if (frames == 0) return kInvalidDelta;
    const u32 per = render_us / frames;
    return mid > per ? mid - per : per - mid;
  };
  const u32 delta_ceil = delta(ceil_frames);
  const u32 delta_floor = delta(floor_frames);

  u32 frames;
  if (ceil_frames > 0 && render_us / ceil_frames < vrr->min_duration_in_us)
    frames = floor_frames;
  else if (floor_frames < 2 || delta_ceil < delta_floor)
    frames = ceil_frames;
  else
    frames = floor_frames;

  const u32 previous = btr.frames_to_insert;
  const u32 delta_diff = delta_ceil > delta_floor ? delta_ceil - delta_floor : delta_floor - delta_ceil;
  // Keeps the last count while both candidates are nearly as good, so the refresh rate doesn't
  // jump between flips. At 34000 us and a midpoint of 13888, three repeats are off by 2555 and two
  // by 3112; the gap of 557 is under 2000, so a previous count of 2 stays.
  if (previous != 0 && delta_diff < 2000 && render_us / previous > vrr->min_duration_in_us &&
      render_us / previous < max_render)
    frames = previous;

  if (frames > 1 && render_us / frames < vrr->min_duration_in_us) frames -= 1;

  u32 inserted = frames ? render_us / frames : 0;
  if (inserted < vrr->min_duration_in_us) inserted = vrr->min_duration_in_us;
  btr.inserted_duration_in_us = inserted;
  btr.frames_to_insert = frames;
  // Starting the counter equal to frames_to_insert is how mod_zuvedaza_handle_v_update recognises
  // the first refresh of the group.
  btr.frame_counter = frames;
}

// Used when repetition is disabled: sustained slow rendering pins the panel to its maximum refresh
// rate, and sustained fast rendering reopens the range. Entering takes a sixth slow frame and
// leaving an eleventh fast one; a frame of the opposite kind restarts the count.
void apply_fixed_refresh(const dc_stream_state* stream, u32 render_us, mod_vrr_params* vrr) {
  mod_vrr_params_fixed_refresh& fixed = vrr->fixed;
  // The frame time of the minimum refresh plus 1 Hz.
  const u32 max_duration = vrr->max_duration_in_us ? vrr->max_duration_in_us : 1;
  // Works in mHz to stay within 32 bits. A max_duration of 20833 gives 48000 mHz, plus 1000 is
  // 49000, hence 20408 us. Render times from 20408 to 20833 us fall in neither branch and leave
  // the state and counter alone.
  const u32 exit_duration = 1000000000u / (1000000000u / max_duration + 1000);
  if (render_us < exit_duration) {
    if (fixed.fixed_active) {
      if (++fixed.frame_counter > kFixedRefreshExitFrames) {
        fixed.frame_counter = 0;
        fixed.fixed_active = false;
        fixed.target_refresh_in_uhz = 0;
        set_range_totals(stream, vrr);
      }
    } else {
      fixed.frame_counter = 0;
    }
  } else if (render_us > vrr->max_duration_in_us) {
    if (!fixed.fixed_active) {
      if (++fixed.frame_counter > kFixedRefreshEnterFrames) {
        fixed.frame_counter = 0;
        fixed.fixed_active = true;
        fixed.target_refresh_in_uhz = vrr->max_refresh_in_uhz;
        vrr->adjust.v_total_min = vrr->adjust.v_total_max =
            vrr_v_total_from_refresh(stream, fixed.target_refresh_in_uhz);
      }
    } else {
      fixed.frame_counter = 0;
    }
  }
}

// Moves the frame time one step towards the fixed target on each call, with a step that grows with
// the current frame time: 16666 us gives ratio 983, delta 283 and a step of 283 us, while 20833 us
// gives a step of 546. The current time is read back from v_total_max, so adjust itself holds the
// progress of the ramp.
void update_v_total_for_static_ramp(const dc_stream_state* stream, mod_vrr_params* vrr) {
  u32 current = duration_from_v_total(stream, vrr->adjust.v_total_max);
  const u32 target = duration_from_refresh(vrr->fixed.target_refresh_in_uhz);
  const u32 ratio = 1000000 / (1000 + static_cast<u32>(static_cast<u64>(current) * 1040 / 1000000));
  const u32 delta = static_cast<u32>(static_cast<u64>(current) * (1000 - ratio) / 1000);
  const u32 step = static_cast<u32>(static_cast<u64>(delta) * current / 16666);
  bool done;
  if (current > target) {
    current = current > step ? current - step : 0;
    done = current <= target;
  } else {
    current += step;
    done = current >= target;
  }
  // The last step may overshoot, so the time is set to the target exactly. Clearing ramping_active
  // ends the calls from mod_zuvedaza_handle_v_update.
  if (done) {
    vrr->fixed.ramping_active = false;
    vrr->fixed.ramping_done = true;
    current = target;
  }
  const dc_crtc_timing& t = stream->timing;
  u64 v = t.h_total ? static_cast<u64>(t.pix_clk_100hz / 10) * current / t.h_total / 1000 : t.v_total;
  if (v < t.v_total) v = t.v_total;
  vrr->adjust.v_total_min = vrr->adjust.v_total_max = static_cast<u32>(v);
}

bool is_dp(signal_type s) {
  return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_EDP;
}

// Header bytes and payload length of a version (1 to 3) for the signal.
u32 build_header(const dc_stream_state* stream, int version, dc_info_packet* p) {
  if (stream->signal == SIGNAL_TYPE_HDMI_TYPE_A) {
    static constexpr u8 hb1[3] = {0x01, 0x02, 0x03}, hb2[3] = {0x08, 0x09, 0x10};
    p->hb0 = 0x83;
    p->hb1 = hb1[version - 1];
    p->hb2 = hb2[version - 1];
    return hb2[version - 1];
  }
  if (is_dp(stream->signal)) {
    static constexpr u8 hb3[3] = {0x04, 0x08, 0x0C};
    p->hb0 = 0x00;
    p->hb1 = 0x83;
    p->hb2 = 0x1B;
    p->hb3 = hb3[version - 1];
    return 0x1B;
  }
  return 0;
}

// Relies on the order of the VRR state values, with the inactive and active states at or above
// VRR_STATE_INACTIVE. The bits are ORed in, so sb[6] has to be clear when the packet is passed in.
void payload_state_bits(const mod_vrr_params* vrr, dc_info_packet* p, bool active_bit) {
  if (vrr->state != VRR_STATE_UNSUPPORTED) p->sb[6] |= 0x01;
  if (vrr->state >= VRR_STATE_INACTIVE) p->sb[6] |= 0x02;
  if (active_bit) p->sb[6] |= 0x04;
}

void payload_tf(zuvedaza_tf app_tf, dc_info_packet* p) {
  if (app_tf == TRANSFER_FUNC_UNKNOWN) return;
  p->valid = true;
  p->sb[6] |= 0x08;
  if (app_tf == TRANSFER_FUNC_GAMMA_22) p->sb[9] |= 0x04;
}

void fill_payload_v3(const dc_stream_state* stream, const mod_vrr_params* vrr, dc_info_packet* p) {
  const bool rate_valid = stream->timing.flags.OUTPUT_RATE_VALID;
  p->sb[1] = rate_valid ? 0x9A : 0x1A;
  p->sb[2] = 0x00;
  p->sb[3] = 0x00;
  payload_state_bits(vrr, p, vrr->state == VRR_STATE_ACTIVE_VARIABLE || vrr->state == VRR_STATE_ACTIVE_FIXED);
  u32 programmed_min, programmed_max;
  // A fixed rate is reported as a range of zero width. Below VRR_STATE_INACTIVE the maximum is
  // reported for both ends.
  if (vrr->state == VRR_STATE_ACTIVE_FIXED) {
    programmed_min = programmed_max = hz_of(vrr->fixed_refresh_in_uhz);
  } else {
    programmed_min = vrr->state >= VRR_STATE_INACTIVE ? hz_of(vrr->min_refresh_in_uhz) : hz_of(vrr->max_refresh_in_uhz);
    programmed_max = hz_of(vrr->max_refresh_in_uhz);
  }
  // Each rate is split into a low byte and two high bits: 300 Hz is stored as 0x2C in sb[7] or
  // sb[8] and 1 in sb[11] or sb[12].
  p->sb[7] = static_cast<u8>(programmed_min);
  p->sb[11] = static_cast<u8>((programmed_min >> 8) & 0x3);
  p->sb[8] = static_cast<u8>(programmed_max);
  p->sb[12] = static_cast<u8>((programmed_max >> 8) & 0x3);
  const u32 rate = rate_valid ? stream->timing.output_rate_100hz : stream->timing.pix_clk_100hz;
  // The rate goes out low byte first in units of 100 Hz: 1485000 (0x16A8C8) becomes C8, A8, 16.
  p->sb[13] = static_cast<u8>(rate);
  p->sb[14] = static_cast<u8>(rate >> 8);
  p->sb[15] = static_cast<u8>(rate >> 16);
  p->sb[16] = vrr->state == VRR_STATE_ACTIVE_FIXED ? 1 : 0;
}

// Chooses sb[0] so that the header, sb[0] and the payload add up to 0 modulo 256; a sum of 0x1F4
// gives 0x0C. Any later change to a covered byte breaks the sum.
void finish_checksum(dc_info_packet* p, u32 payload) {
  u32 sum = p->hb0 + p->hb1 + p->hb2 + p->hb3;
  for (u32 i = 1; i <= payload && i < 32; ++i) sum += p->sb[i];
  p->sb[0] = static_cast<u8>(0x100 - (sum & 0xFF));
  p->valid = true;
}

// Shifts the payload up by one byte to make room for the type code in sb[1]. The copy runs from
// the top down so that no byte is overwritten before it has moved. hb2 (the length) and hb3 (the
// version times four) must be read before they are replaced, and sb[0] loses its checksum to the
// version.
void pack_sdp_v1_3(vrr_packet_type type, dc_info_packet* p) {
  for (int i = p->hb2; i >= 2; --i)
    if (i < 32) p->sb[i] = p->sb[i - 1];
  p->sb[1] = type == PACKET_TYPE_FS_V1 ? 0x08 : type == PACKET_TYPE_FS_V3 ? 0x10 : 0x09;
  p->sb[0] = static_cast<u8>(p->hb3 >> 2);
  p->hb3 = 0x4C;
  p->hb2 = 0x1D;
}

}  // namespace

mod_zuvedaza* mod_zuvedaza_create(dc* dc) {
  auto* core = static_cast<core_zuvedaza*>(kzalloc(sizeof(core_zuvedaza), GFP_KERNEL));
  if (!core) return nullptr;
  if (!dc) {
    kfree(core);
    return nullptr;
  }
  core->dc = dc;
  return &core->public_part;
}

void mod_zuvedaza_destroy(mod_zuvedaza* mod) {
  if (!mod) return;
  kfree(reinterpret_cast<core_zuvedaza*>(mod));
}

u64 mod_zuvedaza_refresh_from_timing(u32 v_total, u32 h_total, u32 pix_clk) {
  const u64 frame = static_cast<u64>(h_total) * v_total;
  return frame ? static_cast<u64>(pix_clk) * 1000000 / frame : 0;
}

u64 mod_zuvedaza_nominal_refresh(const dc_stream_state* stream) {
  const u64 frame = static_cast<u64>(stream->timing.h_total) * stream->timing.v_total;
  return frame ? static_cast<u64>(stream->timing.pix_clk_100hz) * 100000000ull / frame : 0;
}

// Rounds to the nearest line, while v_total_from_duration rounds down. 48 Hz at 148500 kHz and
// h_total 2200 is 20833333 ns, or 1406 lines. A zero rate or h_total falls back to the timing's
// v_total, which is also the lower bound.
unsigned int vrr_v_total_from_refresh(const dc_stream_state* stream, unsigned int refresh_in_uhz) {
  const dc_crtc_timing& t = stream->timing;
  if (!refresh_in_uhz || !t.h_total) return t.v_total;
  const u64 frame_ns = 1000000000000000ull / refresh_in_uhz;
  const u64 v = (frame_ns * (t.pix_clk_100hz / 10) / t.h_total + 500000) / 1000000;
  return v < t.v_total ? t.v_total : static_cast<u32>(v);
}

// Compares whole Hz and caps the maximum at the nominal rate, so only the span below nominal
// counts. With a nominal of 60 Hz, a minimum of 48 leaves 12 Hz and passes; a minimum of 52 leaves
// 8 and fails.
bool mod_zuvedaza_range_valid(u32 min_refresh_cap_in_uhz, u32 max_refresh_cap_in_uhz, u32 nominal_refresh_in_uhz) {
  const u32 nominal = (nominal_refresh_in_uhz + 500000) / 1000000;
  const u32 min_hz = min_refresh_cap_in_uhz / 1000000;
  u32 max_hz = max_refresh_cap_in_uhz / 1000000;
  if (nominal > max_hz || nominal < min_hz) return false;
  if (max_hz > nominal) max_hz = nominal;
  if (min_hz > max_hz) return false;
  return nominal - min_hz >= kMinRefreshRangeHz;
}

void mod_zuvedaza_build_vrr_params(mod_zuvedaza* mod, const dc_stream_state* stream,
                                   const mod_zuvedaza_config* in_config, mod_vrr_params* in_out_vrr) {
  if (!mod || !stream || !in_config || !in_out_vrr) return;
  mod_vrr_params* vrr = in_out_vrr;
  const u64 nominal = mod_zuvedaza_nominal_refresh(stream);
  u32 max = in_config->max_refresh_in_uhz;
  if (static_cast<u64>(max) > nominal) max = static_cast<u32>(nominal);
  u32 min = in_config->min_refresh_in_uhz;
  if (min > max) min = max;
  // Keeps an exact 2:1 range exact after the maximum was clamped to nominal. For 60 to 120 Hz on a
  // mode running at 119982000 uHz, the minimum becomes 59991000; left at 60000000 it would fail
  // the 2:1 test below and switch repetition off.
  if (static_cast<u64>(in_config->max_refresh_in_uhz) == 2ull * in_config->min_refresh_in_uhz &&
      in_config->max_refresh_in_uhz == ((nominal + 50000) / 100000) * 100000)
    min = static_cast<u32>(nominal / 2);

  // An unchanged request returns early so that repeated calls don't reset the repeat and
  // fixed-rate counters of a running stream.
  if (vrr->state == in_config->state &&
      (in_config->state != VRR_STATE_ACTIVE_FIXED || vrr->fixed.target_refresh_in_uhz == in_config->fixed_refresh_in_uhz) &&
      vrr->min_refresh_in_uhz == min && vrr->max_refresh_in_uhz == max)
    return;

  vrr->state = in_config->state;
  vrr->send_info_frame = in_config->vsif_supported;
  if (in_config->state == VRR_STATE_UNSUPPORTED) {
    vrr->state = VRR_STATE_UNSUPPORTED;
    vrr->supported = false;
    vrr->adjust.v_total_min = vrr->adjust.v_total_max = stream->timing.v_total;
    return;
  }
  vrr->min_refresh_in_uhz = min;
  vrr->max_duration_in_us = duration_from_refresh(min);
  vrr->max_refresh_in_uhz = max;
  vrr->min_duration_in_us = duration_from_refresh(max);
  vrr->fixed_refresh_in_uhz = in_config->state == VRR_STATE_ACTIVE_FIXED ? in_config->fixed_refresh_in_uhz : 0;
  vrr->supported = true;

  vrr->fixed.ramping_active = in_config->ramping;
  vrr->btr.btr_enabled = in_config->btr;
  // Repetition needs a 2:1 range: a frame just over the longest duration is split in two, and each
  // half must still last at least the shortest duration.
  if (static_cast<u64>(vrr->max_refresh_in_uhz) < 2ull * vrr->min_refresh_in_uhz) {
    vrr->btr.btr_enabled = false;
  } else {
    const u32 margin = vrr->max_duration_in_us - 2 * vrr->min_duration_in_us;
    vrr->btr.margin_in_us = margin > kBtrMaxMarginUs ? kBtrMaxMarginUs : margin;
  }
  vrr->btr.mid_point_in_us = (vrr->min_duration_in_us + vrr->max_duration_in_us) / 2;
  vrr->btr.btr_active = false;
  vrr->btr.inserted_duration_in_us = 0;
  vrr->btr.frames_to_insert = 0;
  vrr->btr.frame_counter = 0;
  vrr->fixed.fixed_active = false;
  vrr->fixed.target_refresh_in_uhz = 0;

  switch (vrr->state) {
    case VRR_STATE_DISABLED:
    case VRR_STATE_INACTIVE:
      vrr->adjust.v_total_min = vrr->adjust.v_total_max = stream->timing.v_total;
      break;
    case VRR_STATE_ACTIVE_VARIABLE:
      if (hz_of(max) - hz_of(min) >= kMinRefreshRangeHz) {
        set_range_totals(stream, vrr);
      } else {
        // The range is too narrow to vary. As the stored state now differs from the requested one,
        // the next call with the same configuration runs through the whole setup again.
        vrr->state = VRR_STATE_INACTIVE;
        vrr->adjust.v_total_min = vrr->adjust.v_total_max = stream->timing.v_total;
      }
      break;
    case VRR_STATE_ACTIVE_FIXED:
      vrr->fixed.fixed_active = true;
      vrr->fixed.target_refresh_in_uhz = vrr->fixed_refresh_in_uhz;
      vrr->adjust.v_total_min = vrr->adjust.v_total_max =
          vrr_v_total_from_refresh(stream, vrr->fixed.target_refresh_in_uhz);
      break;
    default:
      vrr->state = VRR_STATE_INACTIVE;
      vrr->adjust.v_total_min = vrr->adjust.v_total_max = stream->timing.v_total;
      break;
  }
}

void mod_zuvedaza_handle_preflip(mod_zuvedaza* mod, const dc_plane_state* plane, const dc_stream_state* stream,
                                 unsigned int curr_time_stamp_in_us, mod_vrr_params* in_out_vrr) {
  if (!mod || !plane || !stream || !in_out_vrr || !in_out_vrr->supported) return;
  if (in_out_vrr->state != VRR_STATE_ACTIVE_VARIABLE) return;
  // Unsigned arithmetic keeps the interval right when the 32-bit microsecond clock wraps: 100
  // minus 4294967196 gives 200.
  const u32 render_us = curr_time_stamp_in_us - plane->time.prev_update_time_in_us;
  if (in_out_vrr->btr.btr_enabled)
    apply_below_the_range(stream, render_us, in_out_vrr);
  else
    apply_fixed_refresh(stream, render_us, in_out_vrr);
}

void mod_zuvedaza_handle_v_update(mod_zuvedaza* mod, const dc_stream_state* stream, mod_vrr_params* in_out_vrr) {
  if (!mod || !stream || !in_out_vrr || !in_out_vrr->supported) return;
  mod_vrr_params* vrr = in_out_vrr;
  if (vrr->state == VRR_STATE_ACTIVE_VARIABLE && vrr->btr.btr_active) {
    // The first update of a group pins both totals to the inserted duration, and the range reopens
    // when the counter reaches zero. With three frames the counter goes 3, 2, 1, 0 and the third
    // call restores the range.
    if (vrr->btr.frames_to_insert == vrr->btr.frame_counter)
      vrr->adjust.v_total_min = vrr->adjust.v_total_max =
          v_total_from_duration(stream, vrr, vrr->btr.inserted_duration_in_us);
    if (vrr->btr.frame_counter > 0) vrr->btr.frame_counter--;
    if (vrr->btr.frame_counter == 0) set_range_totals(stream, vrr);
  }
  if (vrr->state == VRR_STATE_ACTIVE_VARIABLE) vrr->fixed.ramping_active = false;
  if (vrr->state == VRR_STATE_ACTIVE_FIXED && vrr->fixed.ramping_active) update_v_total_for_static_ramp(stream, vrr);
}

void fill_vrr_packet_payload_v1(const mod_vrr_params* vrr, dc_info_packet* infopacket, bool zuvedaza_on_desktop) {
  infopacket->sb[1] = 0x1A;
  infopacket->sb[2] = 0x00;
  infopacket->sb[3] = 0x00;
  // With zuvedaza_on_desktop set, the active bit is also raised for the inactive state; the
  // minimum rate in sb[7] still depends on the two active states alone.
  const bool active = zuvedaza_on_desktop
                          ? vrr->state >= VRR_STATE_INACTIVE
                          : vrr->state == VRR_STATE_ACTIVE_VARIABLE || vrr->state == VRR_STATE_ACTIVE_FIXED;
  payload_state_bits(vrr, infopacket, active);
  const bool in_range = vrr->state == VRR_STATE_ACTIVE_VARIABLE || vrr->state == VRR_STATE_ACTIVE_FIXED;
  infopacket->sb[7] = static_cast<u8>(in_range ? hz_of(vrr->min_refresh_in_uhz) : hz_of(vrr->max_refresh_in_uhz));
  infopacket->sb[8] = static_cast<u8>(hz_of(vrr->max_refresh_in_uhz));
}

void mod_zuvedaza_build_vrr_infopacket(mod_zuvedaza* mod, const dc_stream_state* stream, const mod_vrr_params* vrr,
                                       vrr_packet_type packet_type, zuvedaza_tf app_tf, dc_info_packet* infopacket,
                                       bool pack_sdp_v1_3_form) {
  // With send_info_frame off the packet is left as it was, including its valid flag.
  if (!mod || !stream || !vrr || !infopacket || !vrr->send_info_frame) return;
  const int version = packet_type == PACKET_TYPE_FS_V2 ? 2 : packet_type == PACKET_TYPE_FS_V3 ? 3 : 1;
  const u32 payload = build_header(stream, version, infopacket);
  if (version == 3) {
    fill_payload_v3(stream, vrr, infopacket);
    payload_tf(app_tf, infopacket);
  } else {
    fill_vrr_packet_payload_v1(vrr, infopacket, stream->zuvedaza_on_desktop);
    if (version == 2) payload_tf(app_tf, infopacket);
  }
  // Has to follow every payload write. The repacking comes after it because it takes the length
  // from hb2 and replaces the checksum byte.
  finish_checksum(infopacket, payload);
  if (pack_sdp_v1_3_form && is_dp(stream->signal) && packet_type != PACKET_TYPE_VRR && packet_type != PACKET_TYPE_VTEM)
    pack_sdp_v1_3(packet_type, infopacket);
}

void mod_zuvedaza_read_settings(mod_zuvedaza* mod, const mod_vrr_params* vrr, unsigned int* v_total_min,
                                unsigned int* v_total_max, unsigned int* event_triggers, unsigned int*,
                                unsigned int*, unsigned int* lfc_mid_point_in_us, unsigned int* inserted_frames,
                                unsigned int* inserted_duration_in_us) {
  // On this return none of the outputs are written, so callers need to initialise them. The two
  // unnamed parameters are never written.
  if (!mod || !vrr || !vrr->supported) return;
  *v_total_min = vrr->adjust.v_total_min;
  *v_total_max = vrr->adjust.v_total_max;
  *event_triggers = 0;
  *lfc_mid_point_in_us = vrr->btr.mid_point_in_us;
  *inserted_frames = vrr->btr.frames_to_insert;
  *inserted_duration_in_us = vrr->btr.inserted_duration_in_us;
}

bool mod_zuvedaza_read_v_position(mod_zuvedaza* mod, const dc_stream_state* stream, unsigned int* nom_v_pos,
                                  unsigned int* v_pos) {
  if (!mod) return false;
  dc_stream_state* streams[1] = {const_cast<dc_stream_state*>(stream)};
  return dc_stream_get_crtc_position(reinterpret_cast<core_zuvedaza*>(mod)->dc, streams, 1, v_pos, nom_v_pos);
}

// Reports the limits held in the stream's own adjust, not those in a mod_vrr_params that may not
// have been applied to it yet.
bool mod_zuvedaza_read_v_total_limits(mod_zuvedaza*, const dc_stream_state* stream, unsigned int* v_total_min,
                                      unsigned int* v_total_max) {
  *v_total_min = stream->adjust.v_total_min;
  *v_total_max = stream->adjust.v_total_max;
  return true;
}

}  // namespace orv
