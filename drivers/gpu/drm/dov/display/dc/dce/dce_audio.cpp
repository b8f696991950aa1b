// The DCE audio endpoint.  Everything the audio side reads lives in the
// endpoint registers behind the pin's index/data pair; the audio clock DTO
// registers are shared by every pin.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_audio.h"

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_audio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace r = regs::dce11_audio;

namespace {

// Sample-rate bits of a short audio descriptor (CEA-861): bit 0 32 kHz,
// 1 44.1, 2 48, then these.
constexpr u8 RATE_88_2 = 1u << 3;
constexpr u8 RATE_96 = 1u << 4;
constexpr u8 RATE_176_4 = 1u << 5;
constexpr u8 RATE_192 = 1u << 6;

// CEA-861 audio format codes, which also select the descriptor register each format is written to.
// The codes for one-bit audio and DST are named because the descriptor loop skips them.
constexpr u32 AUDIO_FORMAT_CODE_PCM = 1;
constexpr u32 AUDIO_FORMAT_CODE_AC3 = 2;
constexpr u32 AUDIO_FORMAT_CODE_1BITAUDIO = 9;
constexpr u32 AUDIO_FORMAT_CODE_DST = 13;
constexpr u32 AUDIO_FORMAT_CODE_LAST = 14;

// The sink name takes four full registers of four bytes and two more bytes in a fifth, 4 * 4 + 2 =
// 18.
constexpr u32 DISPLAY_NAME_LEN = 18;
constexpr u32 DTO_PHASE_24MHZ = 240000;  // 24 MHz in 100 Hz units
constexpr u32 STREAM_FORMATS_AC3 = 5;

// Which rates a limit leaves: the limit and every rate below it.
enum rate_limit : u32 { LIMIT_NONE = 0, LIMIT_176_4, LIMIT_96, LIMIT_88_2, LIMIT_48 };

// The bits for 32, 44.1 and 48 kHz survive each limit, so a limit never empties a mask that holds
// one of them. With rates 0x7F, LIMIT_96 clears 0x60 and leaves 0x1F.
u8 clear_above(u8 rates, rate_limit limit) {
  switch (limit) {
    case LIMIT_48: return rates & static_cast<u8>(~(RATE_88_2 | RATE_96 | RATE_176_4 | RATE_192));
    case LIMIT_88_2: return rates & static_cast<u8>(~(RATE_96 | RATE_176_4 | RATE_192));
    case LIMIT_96: return rates & static_cast<u8>(~(RATE_176_4 | RATE_192));
    case LIMIT_176_4: return rates & static_cast<u8>(~RATE_192);
    default: return rates;
  }
}

// Read, modify, write of one endpoint register. Bits in clear are dropped before set is merged in,
// so a field is replaced by passing its mask and its new value, already shifted.
void update_index_data(audio* a, u32 reg, u32 clear, u32 set) {
  u32 v = read_indirect_hda_reg(a, reg);
  v = (v & ~clear) | set;
  write_indirect_az_reg(a, reg, v);
}

// A zero register address or mask means that this hardware lacks the field, and the write is
// skipped. Callers can therefore program optional fields without testing for them.
void set_field(const audio* a, u32 reg, u8 shift, u32 mask, u32 value) {
  if (reg && mask) generic_reg_update_ex(a->ctx, reg, 1, shift, mask, value);
}

}  // namespace

// The index register selects what the data register reaches, so the two writes form one operation.
// Another access to the same pin between them would send the data to the wrong register.
void write_indirect_az_reg(audio* a, u32 reg_index, u32 reg_data) {
  generic_reg_set_ex(a->ctx, a->regs->AZ_F0_CODEC_ENDPOINT_INDEX, 0, 1, a->shifts->AZ_ENDPOINT_REG_INDEX,
                     a->masks->AZ_ENDPOINT_REG_INDEX, reg_index);
  generic_reg_set_ex(a->ctx, a->regs->AZ_F0_CODEC_ENDPOINT_DATA, 0, 1, a->shifts->AZ_ENDPOINT_REG_DATA,
                     a->masks->AZ_ENDPOINT_REG_DATA, reg_data);
}

// This shares the index register with the write path, so a read also moves the index. Nothing
// restores the earlier index, and each access sets its own.
u32 read_indirect_hda_reg(audio* a, u32 reg_index) {
  generic_reg_set_ex(a->ctx, a->regs->AZ_F0_CODEC_ENDPOINT_INDEX, 0, 1, a->shifts->AZ_ENDPOINT_REG_INDEX,
                     a->masks->AZ_ENDPOINT_REG_INDEX, reg_index);
  return dm_read_reg(a->ctx, a->regs->AZ_F0_CODEC_ENDPOINT_DATA, "read_indirect_hda_reg");
}

// Two limits are worked out separately, one from the video format and one from the room in the
// horizontal blank. Both are applied at the end, so the stricter one decides.
u8 dce_aud_hdmi_bw_limit_rates(const audio_crtc_info* c, u32 channel_count, u8 rates) {
  if (!c) return rates;
  rate_limit by_mode = LIMIT_NONE;
  // Streams of one or two channels skip the format table and are held back by the blanking
  // calculation alone. Clocks are in units of 100 Hz, so 270000 is 27 MHz and 540000 is 54 MHz.
  if (channel_count > 2) {
    const u32 clk = c->requested_pixel_clock_100Hz;
    if (clk <= 270000 && c->v_active <= 576 && !c->interlaced && c->pixel_repetition != 2 &&
        c->pixel_repetition != 4)
      by_mode = LIMIT_48;
    else if (clk <= 270000 && c->v_active <= 576 && c->interlaced && c->pixel_repetition == 2)
      by_mode = LIMIT_88_2;
    else if (clk <= 540000 && c->v_active <= 576 && !c->interlaced)
      by_mode = LIMIT_176_4;
  }

  // With pixel repetition the blank grows by the same factor; a repetition of zero counts as none.
  u32 blank = c->h_total - c->h_active;
  if (c->pixel_repetition) blank *= c->pixel_repetition;
  // A blank of 74 pixels or less holds no audio packet at all; the
  // subtraction would otherwise wrap into a huge packet count.
  u32 samples = blank * 10 > 740 && c->h_total > c->h_active ? (blank * 10 - 740) / 32 : 0;
  // The blank was scaled by ten, which the division by ten undoes here. For 720 of 858 pixels, 480
  // lines and 60 Hz: blank 138, (1380 - 740) / 32 = 20, then 20 * 480 * 60 / 10 = 57600.
  samples = samples * c->v_active * c->refresh_rate / 10;
  // The factors 4, 5 and 6 stand for 1, 1.25 and 1.5 times the 8-bit link rate. The thresholds
  // below carry the same factor of 4, which keeps the arithmetic in integers.
  switch (c->color_depth) {
    case COLOR_DEPTH_101010: samples *= 5; break;
    case COLOR_DEPTH_121212: samples *= 6; break;
    default: samples *= 4; break;
  }
  rate_limit by_bw = LIMIT_NONE;
  // Continuing the 480-line example, 57600 * 4 = 230400 is below 352800, so the limit is 48 kHz. A
  // value equal to a threshold passes it, because each test is strict.
  if (samples < 88200 * 4)
    by_bw = LIMIT_48;
  else if (samples < 96000 * 4)
    by_bw = LIMIT_88_2;
  else if (samples < 176400 * 4)
    by_bw = LIMIT_96;
  else if (samples < 192000 * 4)
    by_bw = LIMIT_176_4;

  return clear_above(clear_above(rates, by_mode), by_bw);
}

namespace {

// The pin's default configuration tells whether anything is wired to it; a port marked as not
// connected makes the endpoint unusable.
bool dce_aud_endpoint_valid(audio* a) {
  const u32 v = read_indirect_hda_reg(a, r::AZ_CONFIGURATION_DEFAULT);
  return ((v & r::AZ_PORT_CONNECTIVITY_MASK) >> r::AZ_PORT_CONNECTIVITY_SHIFT) != r::AZ_PORT_CONNECTIVITY_NONE;
}

// Only instance 0 does this set-up; the other endpoints return at once. Clock gating is held off
// while the parameter registers are written, and the last write allows it again even if the
// disable bit was set on entry.
void dce_aud_hw_init(audio* a) {
  if (a->inst != 0) return;
  const u32 v = read_indirect_hda_reg(a, r::AZ_HOT_PLUG_CONTROL);
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, v | r::AZ_CLOCK_GATING_DISABLE);
  set_field(a, a->regs->AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES, a->shifts->AUDIO_RATE_CAPABILITIES,
            a->masks->AUDIO_RATE_CAPABILITIES, 0x70);
  const u32 ps = a->regs->AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES;
  if (ps)
    generic_reg_update_ex(a->ctx, ps, 2, a->shifts->CLKSTOP, a->masks->CLKSTOP, 1u, a->shifts->EPSS, a->masks->EPSS,
                          1u);
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, v & ~r::AZ_CLOCK_GATING_DISABLE);
}

// The enable bit is written with clock gating held off, then a second write allows gating while
// the enable bit stays set.
void dce_aud_az_enable(audio* a) {
  u32 v = read_indirect_hda_reg(a, r::AZ_HOT_PLUG_CONTROL);
  v |= r::AZ_CLOCK_GATING_DISABLE | r::AZ_AUDIO_ENABLED_BIT;
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, v);
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, v & ~r::AZ_CLOCK_GATING_DISABLE);
}

// The steps run in order: hold gating off, drop the enable bit, then allow gating again. The
// closing read discards its value; it makes the last write reach the register before the function
// returns.
void dce_aud_az_disable(audio* a) {
  const u32 v = read_indirect_hda_reg(a, r::AZ_HOT_PLUG_CONTROL);
  const u32 gated = v | r::AZ_CLOCK_GATING_DISABLE;
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, gated);
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, gated & ~r::AZ_AUDIO_ENABLED_BIT);
  write_indirect_az_reg(a, r::AZ_HOT_PLUG_CONTROL, v & ~(r::AZ_CLOCK_GATING_DISABLE | r::AZ_AUDIO_ENABLED_BIT));
  (void)read_indirect_hda_reg(a, r::AZ_HOT_PLUG_CONTROL);
}

// Publishes the sink's abilities to the audio driver through the endpoint registers. Clock gating
// is held off from the first write to the last, so a new early return must restore it. info must
// be valid; crtc_info matters for HDMI alone, and null leaves the rates unlimited.
void dce_aud_az_configure(audio* a, signal_type signal, const audio_crtc_info* crtc_info, const audio_info* info) {
  update_index_data(a, r::AZ_HOT_PLUG_CONTROL, 0, r::AZ_CLOCK_GATING_DISABLE);

  u32 speaker = read_indirect_hda_reg(a, r::AZ_CHANNEL_SPEAKER) & ~r::AZ_CHANNEL_SPEAKER_CLEARED;
  speaker |= info->speaker_flags & r::AZ_SPEAKER_ALLOCATION_MASK;
  if (dc_is_hdmi_signal(signal))
    speaker |= r::AZ_HDMI_CONNECTION;
  else if (dc_is_dp_signal(signal))
    speaker |= r::AZ_DP_CONNECTION;
  else
    DRM_DEBUG_DRIVER("%s():%d\n", "dce_aud_az_configure", __LINE__);
  write_indirect_az_reg(a, r::AZ_CHANNEL_SPEAKER, speaker);

  // The count comes from the sink's data, so it is capped at the array size before any loop
  // indexes modes with it.
  const u32 modes = info->mode_count < DC_MAX_AUDIO_DESC_COUNT ? info->mode_count : DC_MAX_AUDIO_DESC_COUNT;
  bool has_ac3 = false;
  for (u32 i = 0; i < modes; ++i) has_ac3 |= info->modes[i].format_code == AUDIO_FORMAT_CODE_AC3;

  // One descriptor is written per format code, taken from the mode with the most channels; on a
  // tie the earlier mode stays.
  for (u32 code = AUDIO_FORMAT_CODE_PCM; code <= AUDIO_FORMAT_CODE_LAST; ++code) {
    if (code == AUDIO_FORMAT_CODE_1BITAUDIO || code == AUDIO_FORMAT_CODE_DST) continue;
    const audio_mode* best = nullptr;
    for (u32 i = 0; i < modes; ++i) {
      const audio_mode& m = info->modes[i];
      if (m.format_code == code && (!best || m.channel_count > best->channel_count)) best = &m;
    }
    // A format the sink lacks still gets a write of zero, which clears what an earlier sink left
    // in that register.
    u32 value = 0;
    if (best) {
      u8 rates = best->sample_rates;
      if (code == AUDIO_FORMAT_CODE_PCM && dc_is_hdmi_signal(signal))
        rates = dce_aud_hdmi_bw_limit_rates(crtc_info, best->channel_count, rates);
      // Channels minus one, rates and sample size go into separate bytes, and PCM repeats its
      // rates in the top byte. Two channels, rates 0x07 and size 0x07 give 0x07070701 for PCM.
      value = ((static_cast<u32>(best->channel_count) - 1) & 0x7) | static_cast<u32>(rates) << 8 |
              static_cast<u32>(best->sample_size) << 16;
      if (code == AUDIO_FORMAT_CODE_PCM) value |= static_cast<u32>(rates) << 24;
    }
    write_indirect_az_reg(a, r::AZ_AUDIO_DESCRIPTOR0 - 1 + code, value);
  }
  if (has_ac3 && a->regs->AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS)
    dm_write_reg(a->ctx, a->regs->AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS, STREAM_FORMATS_AC3,
                 "dce_aud_az_configure");

  // High bit rate audio needs room for eight channels at 192 kHz, so that case is put through the
  // HDMI limit and the bit is set if the rate survives. Other signals keep it set.
  u8 hbr_rates = RATE_192;
  if (dc_is_hdmi_signal(signal)) hbr_rates = dce_aud_hdmi_bw_limit_rates(crtc_info, 8, hbr_rates);
  update_index_data(a, r::AZ_RESPONSE_HBR, 1u, (hbr_rates & RATE_192) ? 1u : 0u);

  // A video latency outside 0 to 255 leaves the old byte in place, while an audio latency is
  // clamped into that range and written in any case.
  const int video_latency = static_cast<int>(info->video_latency);
  if (video_latency >= 0 && video_latency <= 255) update_index_data(a, r::AZ_RESPONSE_LIPSYNC, 0xFFu, static_cast<u32>(video_latency));
  int audio_latency = static_cast<int>(info->audio_latency);
  if (audio_latency < 0) audio_latency = 0;
  if (audio_latency > 255) audio_latency = 255;
  update_index_data(a, r::AZ_RESPONSE_LIPSYNC, 0xFF00u, static_cast<u32>(audio_latency) << 8);

  write_indirect_az_reg(a, r::AZ_SINK_INFO0, (info->manufacture_id & 0xFFFF) | info->product_id << 16);
  // The length counts the terminating zero: a three-letter name gives 4. A name that fills all 18
  // bytes without a zero gives 18.
  u32 length = DISPLAY_NAME_LEN;
  for (u32 i = 0; i < DISPLAY_NAME_LEN; ++i) {
    if (info->display_name[i] == 0) {
      length = i + 1;
      break;
    }
  }
  write_indirect_az_reg(a, r::AZ_SINK_INFO1, length);
  write_indirect_az_reg(a, r::AZ_SINK_INFO2, info->port_id[0]);
  write_indirect_az_reg(a, r::AZ_SINK_INFO3, info->port_id[1]);
  // Name bytes are packed with the first character in the lowest byte. All 18 bytes are written
  // whatever the length, so the array must hold that many.
  const u8* n = info->display_name;
  for (u32 w = 0; w < 4; ++w)
    write_indirect_az_reg(a, r::AZ_SINK_INFO4 + w,
                              n[4 * w] | n[4 * w + 1] << 8 | n[4 * w + 2] << 16 | static_cast<u32>(n[4 * w + 3]) << 24);
  write_indirect_az_reg(a, r::AZ_SINK_INFO8, n[16] | n[17] << 8);

  update_index_data(a, r::AZ_HOT_PLUG_CONTROL, r::AZ_CLOCK_GATING_DISABLE, 0);
}

// Programs the clock divider as a ratio, phase over module, that yields 24 MHz from the source
// clock. HDMI uses DTO0 and the pixel clock; other signals use DTO1 and the DP source clock.
// Missing PLL data, or missing CRTC data for HDMI, leaves the registers untouched.
void wall_dto_setup(audio* a, signal_type signal, const audio_crtc_info* crtc_info, const audio_pll_info* pll_info,
                    bool use_512fbr) {
  const dce_audio_registers* g = a->regs;
  const dce_audio_shift* s = a->shifts;
  const dce_audio_mask* m = a->masks;
  if (!pll_info || (dc_is_hdmi_signal(signal) && !crtc_info)) return;
  if (dc_is_hdmi_signal(signal)) {
    // Sources are numbered from 1 in pll_info and from 0 in the register, so source 1 is written
    // as 0.
    if (g->DCCG_AUDIO_DTO_SOURCE)
      generic_reg_update_ex(a->ctx, g->DCCG_AUDIO_DTO_SOURCE, 2, s->DCCG_AUDIO_DTO0_SOURCE_SEL,
                            m->DCCG_AUDIO_DTO0_SOURCE_SEL, pll_info->audio_dto_source - 1, s->DCCG_AUDIO_DTO_SEL,
                            m->DCCG_AUDIO_DTO_SEL, 0u);
    set_field(a, g->DCCG_AUDIO_DTO0_MODULE, s->DCCG_AUDIO_DTO0_MODULE, m->DCCG_AUDIO_DTO0_MODULE,
              crtc_info->calculated_pixel_clock_100Hz);
    set_field(a, g->DCCG_AUDIO_DTO0_PHASE, s->DCCG_AUDIO_DTO0_PHASE, m->DCCG_AUDIO_DTO0_PHASE, DTO_PHASE_24MHZ);
    return;
  }
  // Both clocks are in 100 Hz units, hence the factor of 10 on the kHz value: 600000 kHz becomes a
  // module of 6000000 against a phase of 240000.
  set_field(a, g->DCCG_AUDIO_DTO_SOURCE, s->DCCG_AUDIO_DTO_SEL, m->DCCG_AUDIO_DTO_SEL, 1);
  set_field(a, g->DCCG_AUDIO_DTO1_MODULE, s->DCCG_AUDIO_DTO1_MODULE, m->DCCG_AUDIO_DTO1_MODULE,
            pll_info->dp_dto_source_clock_in_khz * 10);
  set_field(a, g->DCCG_AUDIO_DTO1_PHASE, s->DCCG_AUDIO_DTO1_PHASE, m->DCCG_AUDIO_DTO1_PHASE, DTO_PHASE_24MHZ);
  if (use_512fbr)
    set_field(a, g->DCCG_AUDIO_DTO_SOURCE, s->DCCG_AUDIO_DTO2_USE_512FBR_DTO, m->DCCG_AUDIO_DTO2_USE_512FBR_DTO, 1);
}

void dce_aud_wall_dto_setup(audio* a, signal_type signal, const audio_crtc_info* crtc_info,
                            const audio_pll_info* pll_info) {
  wall_dto_setup(a, signal, crtc_info, pll_info, true);
}

void dce60_aud_wall_dto_setup(audio* a, signal_type signal, const audio_crtc_info* crtc_info,
                              const audio_pll_info* pll_info) {
  wall_dto_setup(a, signal, crtc_info, pll_info, false);
}

void dce_aud_destroy(audio** a) {
  kfree(*a);
  *a = nullptr;
}

// The register, shift and mask tables are kept by pointer and not copied, so they must outlive the
// endpoint. Destroying the endpoint frees the object alone.
audio* create(dc_context* ctx, unsigned int inst, const dce_audio_registers* reg, const dce_audio_shift* shifts,
              const dce_audio_mask* masks, const audio_funcs* funcs) {
  audio* a = static_cast<audio*>(kzalloc(sizeof(audio), GFP_KERNEL));
  if (!a) {
    WARN_ON(true);
    return nullptr;
  }
  a->funcs = funcs;
  a->ctx = ctx;
  a->inst = inst;
  a->regs = reg;
  a->shifts = shifts;
  a->masks = masks;
  return a;
}

}  // namespace

constexpr audio_funcs dce_audio_funcs = {
    .endpoint_valid = dce_aud_endpoint_valid,
    .hw_init = dce_aud_hw_init,
    .az_enable = dce_aud_az_enable,
    .az_disable = dce_aud_az_disable,
    .az_configure = dce_aud_az_configure,
    .wall_dto_setup = dce_aud_wall_dto_setup,
    .destroy = dce_aud_destroy,
};

// Differs from the table above in the wall DTO hook alone, which leaves the 512FBR field
// unwritten.
constexpr audio_funcs dce60_audio_funcs = {
    .endpoint_valid = dce_aud_endpoint_valid,
    .hw_init = dce_aud_hw_init,
    .az_enable = dce_aud_az_enable,
    .az_disable = dce_aud_az_disable,
    .az_configure = dce_aud_az_configure,
    .wall_dto_setup = dce60_aud_wall_dto_setup,
    .destroy = dce_aud_destroy,
};

audio* dce_audio_create(dc_context* ctx, unsigned int inst, const dce_audio_registers* reg,
                        const dce_audio_shift* shifts, const dce_audio_mask* masks) {
  return create(ctx, inst, reg, shifts, masks, &dce_audio_funcs);
}

audio* dce60_audio_create(dc_context* ctx, unsigned int inst, const dce_audio_registers* reg,
                          const dce_audio_shift* shifts, const dce_audio_mask* masks) {
  return create(ctx, inst, reg, shifts, masks, &dce60_audio_funcs);
}

}  // namespace orv
