// HDMI audio and infoframes of the DCE 10 / DCE 11 digital encoders: the
// steps and values of DCE 8 with the formatter registers of these engines,
// each register changed only in the fields the step owns (the audio CRC,
// general control, packet control 2, AVI words and ramp controls are
// written whole).
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/video/hdmi.h"

namespace orv {

namespace r = regs::dce10;

namespace {

constexpr u32 SPEAKER_ALLOCATION_MASK = 0x7F;
constexpr u32 SPEAKER_HDMI_CONNECTION = 1u << 16;
constexpr u32 SPEAKER_DP_CONNECTION = 1u << 17;
// Written when the EDID read fails or yields no speaker block, so the endpoint still gets a usable
// allocation.
constexpr u32 SPEAKER_STEREO = 5;
// Compared with the top two bits of a pin's configuration default: 0x40000000 >> 30 is 1, a pin
// with nothing attached.
constexpr u32 PORT_CONNECTIVITY_NONE = 1;
constexpr u32 HDMI_DEEP_COLOR_ENABLE = 1u << 24;
// A two-bit field at bits 28-29: 1 goes with 10 bits per component, 2 with 12.
constexpr u32 HDMI_DEEP_COLOR_DEPTH_MASK = 3u << 28;
// The fields the packet set-up owns.
constexpr u32 AUDIO_INFO_LINE_MASK = 0x3F00;           // infoframe control 1, bits 8-13
constexpr u32 AUDIO_DELAY_EN_MASK = 0x30;              // audio packet control, bits 4-5
constexpr u32 AUDIO_PACKETS_PER_LINE_MASK = 0x1F0000;  // bits 16-20
constexpr u32 ACR_CTS_MASK = 0xFFFFF000;               // bits 12-31
constexpr u32 ACR_N_MASK = 0xFFFFF;                    // bits 0-19
constexpr u32 CHANNEL_NUMBER_MASK = 0xF00000;          // bits 20-23
constexpr u32 CHANNEL_NUMBERS_2_7_MASK = 0xFFFFFF;     // six 4-bit channel numbers

// Changes only the bits of `mask` to `value`.
void set_field(zeduve_device* adev, u32 reg, u32 mask, u32 value) {
  // Masking `value` as well keeps stray bits out of neighbouring fields: 0x25 with mask 0x30 and
  // value 0x10 becomes 0x15. The read and the write are two accesses without a lock, so callers
  // must not race on one register.
  WREG32(reg, (RREG32(reg) & ~mask) | (value & mask));
}


// enc_priv is untyped. The cast holds only for an internal encoder with a digital panel bit in
// `devices`, so all others get null here.
zeduve_encoder_atom_dig* dig_of(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  if (ze->is_ext_encoder || !(ze->devices & ATOM_DEVICE_DFP_SUPPORT)) return nullptr;
  return static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
}

// Null covers both an encoder that is not digital and one without a formatter block; callers test
// just this one result.
zeduve_afmt* afmt_of(drm_encoder* encoder) {
  zeduve_encoder_atom_dig* dig = dig_of(encoder);
  return dig ? static_cast<zeduve_afmt*>(dig->afmt) : nullptr;
}

// Returns the first connector in the device's list that is bound to this encoder, or null when
// none is. The list must not change during the walk.
drm_connector* connector_of(drm_encoder* encoder) {
  drm_connector* c;
  list_for_each_entry(c, &encoder->dev->mode_config.connector_list, head) if (c->encoder == encoder) return c;
  return nullptr;
}

// A null pin is ignored, so the result of get_pin can be passed on unchecked.
void pin_enable(zeduve_device* adev, zeduve_audio_pin* pin, bool enable) {
  if (pin) dce_v1x_audio_endpt_wreg(adev, pin->offset, r::AZ_HOT_PLUG_CONTROL, enable ? r::AZ_AUDIO_ENABLED : 0);
}

// Works in two passes: the first refreshes `connected` on every pin from the hardware, the second
// returns the first connected one. With none connected it logs an error and returns null, which
// dce_v1x_afmt_setmode tolerates.
zeduve_audio_pin* get_pin(zeduve_device* adev) {
  zeduve_audio_info& a = adev->mode_info.audio;
  for (int i = 0; i < a.num_pins; i++) {
    zeduve_audio_pin& p = a.pin[i];
    const u32 v = dce_v1x_audio_endpt_rreg(adev, p.offset, r::AZ_CONFIGURATION_DEFAULT);
    p.connected = (v >> 30) != PORT_CONNECTIVITY_NONE;
  }
  for (int i = 0; i < a.num_pins; i++)
    if (a.pin[i].connected) return &a.pin[i];
  DRM_ERROR("No connected audio pins found!\n");
  return nullptr;
}

void set_dto(zeduve_device* adev, drm_encoder* encoder, u32 clock) {
  drm_crtc* crtc = encoder->crtc;
  // An encoder without a CRTC falls back to source 0.
  const u32 id = crtc ? static_cast<u32>(to_zeduve_crtc(crtc)->crtc_id) : 0;
  set_field(adev, r::mmDCCG_AUDIO_DTO_SOURCE, r::AUDIO_SRC_SELECT_MASK, id);
  // Phase over module scales the pixel clock, in kHz, down to 24 MHz: at 148500 the ratio is
  // 24000/148500, and 148.5 MHz times that is 24 MHz.
  WREG32(r::mmDCCG_AUDIO_DTO0_PHASE, 24000);
  WREG32(r::mmDCCG_AUDIO_DTO0_MODULE, clock);
}

void write_speaker_allocation(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector) {
  u8* sadb = nullptr;
  int count = drm_edid_read_speaker_allocation(zeduve_connector_edid(connector), &sadb);
  // A failed read is treated like an empty block, so the stereo fallback below is still written.
  if (count < 0) {
    DRM_ERROR("Couldn't read Speaker Allocation Data Block: %d\n", count);
    count = 0;
  }
  u32 v = dce_v1x_audio_endpt_rreg(adev, afmt->pin->offset, r::AZ_CHANNEL_SPEAKER);
  // The old allocation and the DisplayPort flag must go first, because the new values are only
  // ORed in.
  v &= ~(SPEAKER_ALLOCATION_MASK | SPEAKER_DP_CONNECTION);
  v |= SPEAKER_HDMI_CONNECTION;
  v |= count > 0 && sadb ? sadb[0] : SPEAKER_STEREO;
  dce_v1x_audio_endpt_wreg(adev, afmt->pin->offset, r::AZ_CHANNEL_SPEAKER, v);
  // kfree accepts null, so this also covers a read that returned no block.
  kfree(sadb);
}

void write_sads(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector) {
  u32 words[ZEDUVE_AFMT_SAD_REGS];
  zeduve_afmt_sad_words(connector, words);
  // words[i] belongs to zeduve_afmt_sad_regs[i]; the two arrays must keep the same order and
  // length.
  for (int i = 0; i < ZEDUVE_AFMT_SAD_REGS; i++)
    dce_v1x_audio_endpt_wreg(adev, afmt->pin->offset, zeduve_afmt_sad_regs[i], words[i]);
}

void write_latency(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector, const drm_display_mode* mode) {
  // Index 0 holds the progressive latencies, index 1 the interlaced ones.
  const int k = mode->flags & DRM_MODE_FLAG_INTERLACE ? 1 : 0;
  // Stays 0 when the sink reports no latency, which overwrites the value of an earlier sink.
  // Otherwise video goes in bits 0-7 and audio in bits 8-15: 20 and 40 give 0x2814.
  u32 v = 0;
  if (connector->latency_present[k])
    v = static_cast<u32>(connector->video_latency[k] & 0xFF) | static_cast<u32>(connector->audio_latency[k] & 0xFF) << 8;
  dce_v1x_audio_endpt_wreg(adev, afmt->pin->offset, r::AZ_RESPONSE_LIPSYNC, v);
}

// Needs four readable bytes. Bytes 10 20 30 40 (hex) give 0x40302010; the top byte is made
// unsigned before the shift so that it cannot run into the sign bit of an int.
u32 le32_at(const u8* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24; }

}  // namespace

// Enabling only sets the flag, since the pin is chosen later in dce_v1x_afmt_setmode. Disabling
// switches the pin off and forgets it.
void dce_v1x_afmt_enable(drm_encoder* encoder, bool enable) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_afmt* afmt = afmt_of(encoder);
  if (!afmt) return;
  // A repeated call with the same state does nothing.
  if (enable == afmt->enabled) return;
  if (!enable && afmt->pin) {
    pin_enable(adev, afmt->pin, false);
    afmt->pin = nullptr;
  }
  afmt->enabled = enable;
  DRM_DEBUG("%sabling AFMT interface @ 0x%04X for encoder 0x%x\n", enable ? "En" : "Dis", afmt->offset,
            to_zeduve_encoder(encoder)->encoder_id);
}

void dce_v1x_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_afmt* afmt = afmt_of(encoder);
  if (!afmt || !afmt->enabled) return;
  const u32 off = static_cast<u32>(afmt->offset);
  drm_connector* connector = connector_of(encoder);
  const char* name = connector && connector->name ? connector->name : "";
  const int bpc = encoder->crtc ? to_zeduve_crtc(encoder->crtc)->bpc : 8;

  // 2. The audio pin.
  afmt->pin = get_pin(adev);
  // The pin stays off while its clock, formats and infoframe change; the last step switches it on
  // again.
  pin_enable(adev, afmt->pin, false);

  // 3-4. Audio clock, null packets, CRC.
  set_dto(adev, encoder, static_cast<u32>(mode->clock));
  set_field(adev, r::mmHDMI_VBI_PACKET_CONTROL + off, 0x1, 0x1);
  WREG32(r::mmAFMT_AUDIO_CRC_CONTROL + off, 0x1000);

  // 5. Deep colour.
  u32 ctl = RREG32(r::mmHDMI_CONTROL + off) & ~(HDMI_DEEP_COLOR_ENABLE | HDMI_DEEP_COLOR_DEPTH_MASK);
  // Both fields were cleared above, so any depth other than 10 or 12 ends with deep colour off.
  switch (bpc) {
    case 10:
      ctl |= HDMI_DEEP_COLOR_ENABLE | 1u << 28;
      DRM_DEBUG("%s: Enabling hdmi deep color 30 for 10 bpc.\n", name);
      break;
    case 12:
      ctl |= HDMI_DEEP_COLOR_ENABLE | 2u << 28;
      DRM_DEBUG("%s: Enabling hdmi deep color 36 for 12 bpc.\n", name);
      break;
    default:
      DRM_DEBUG("%s: Disabling hdmi deep color for %d bpc.\n", name, bpc);
      break;
  }
  WREG32(r::mmHDMI_CONTROL + off, ctl);

  // 6. Packets.
  set_field(adev, r::mmHDMI_VBI_PACKET_CONTROL + off, 0x31, 0x31);
  set_field(adev, r::mmHDMI_INFOFRAME_CONTROL0 + off, 0x30, 0x30);
  set_field(adev, r::mmAFMT_INFOFRAME_CONTROL0 + off, 0x80, 0x80);
  set_field(adev, r::mmHDMI_INFOFRAME_CONTROL1 + off, AUDIO_INFO_LINE_MASK, 0x200);
  WREG32(r::mmHDMI_GC + off, 0);
  // Sets the delay field (bits 4-5) to 1 and the packets per line (bits 16-20) to 3.
  set_field(adev, r::mmHDMI_AUDIO_PACKET_CONTROL + off, AUDIO_DELAY_EN_MASK | AUDIO_PACKETS_PER_LINE_MASK, 0x30010);
  set_field(adev, r::mmAFMT_AUDIO_PACKET_CONTROL + off, 0x4000000, 0x4000000);
  // Bit 12 is set either way, bit 8 only up to 8 bits per component. Both are in the mask so that
  // bit 8 of an earlier mode is cleared.
  set_field(adev, r::mmHDMI_ACR_PACKET_CONTROL + off, 0x1100, bpc > 8 ? 0x1000 : 0x1100);

  // 7. Audio clock regeneration.
  const struct zeduve_afmt_acr acr = zeduve_afmt_acr(static_cast<u32>(mode->clock));
  // CTS sits above bit 11, so a CTS of 74250 is written as 0x1220A000; N starts at bit 0 and needs
  // no shift.
  set_field(adev, r::mmHDMI_ACR_32_0 + off, ACR_CTS_MASK, static_cast<u32>(acr.cts_32khz) << 12);
  set_field(adev, r::mmHDMI_ACR_32_1 + off, ACR_N_MASK, static_cast<u32>(acr.n_32khz));
  set_field(adev, r::mmHDMI_ACR_44_0 + off, ACR_CTS_MASK, static_cast<u32>(acr.cts_44_1khz) << 12);
  set_field(adev, r::mmHDMI_ACR_44_1 + off, ACR_N_MASK, static_cast<u32>(acr.n_44_1khz));
  set_field(adev, r::mmHDMI_ACR_48_0 + off, ACR_CTS_MASK, static_cast<u32>(acr.cts_48khz) << 12);
  set_field(adev, r::mmHDMI_ACR_48_1 + off, ACR_N_MASK, static_cast<u32>(acr.n_48khz));

  // 8. Channel status.
  set_field(adev, r::mmAFMT_60958_0 + off, CHANNEL_NUMBER_MASK, 0x100000);
  set_field(adev, r::mmAFMT_60958_1 + off, CHANNEL_NUMBER_MASK, 0x200000);
  // One hex digit per channel, lowest first: channel 2 gets number 3, and so on up to channel 7
  // with number 8.
  set_field(adev, r::mmAFMT_60958_2 + off, CHANNEL_NUMBERS_2_7_MASK, 0x876543);

  // 9. Speakers.
  if (afmt->pin) {
    if (connector) write_speaker_allocation(adev, afmt, connector);
    else DRM_ERROR("Couldn't find encoder's connector\n");
  }

  // 10-11. All channels, the pin as source.
  WREG32(r::mmAFMT_AUDIO_PACKET_CONTROL2 + off, 0xFF00);
  if (afmt->pin) set_field(adev, r::mmAFMT_AUDIO_SRC_CONTROL + off, r::AUDIO_SRC_SELECT_MASK, afmt->pin->id);

  // 12-13. Audio formats and latency.
  if (afmt->pin && connector) {
    write_sads(adev, afmt, connector);
    write_latency(adev, afmt, connector, mode);
  }

  // 14. The AVI infoframe.
  hdmi_avi_infoframe frame;
  u8 buffer[HDMI_INFOFRAME_HEADER_SIZE + HDMI_AVI_INFOFRAME_SIZE];
  // A missing connector takes the same error path as a failed set-up. On either error the function
  // ends here, with the infoframe not sent and the pin still off.
  ssize_t err = connector ? drm_edid_avi_infoframe_from_mode(&frame, connector, mode) : -EINVAL;
  if (err < 0) {
    DRM_ERROR("failed to setup AVI infoframe: %zd\n", err);
    return;
  }
  err = hdmi_avi_infoframe_check_pack(&frame, buffer, sizeof(buffer));
  if (err < 0) {
    DRM_ERROR("failed to pack AVI infoframe: %zd\n", err);
    return;
  }
  // Byte 3 is the checksum, so the first word holds it and the first three payload bytes. Bytes
  // 0-2 are the header and are not part of these words.
  WREG32(r::mmAFMT_AVI_INFO0 + off, le32_at(buffer + 3));
  WREG32(r::mmAFMT_AVI_INFO0 + 1 + off, le32_at(buffer + 7));
  WREG32(r::mmAFMT_AVI_INFO0 + 2 + off, le32_at(buffer + 11));
  // Only bytes 15 and 16 are left of the 17, so le32_at would read past the buffer. The top byte
  // carries the version from header byte 1.
  WREG32(r::mmAFMT_AVI_INFO0 + 3 + off, buffer[15] | buffer[16] << 8 | static_cast<u32>(buffer[1]) << 24);

  // 15. Send the infoframe and the samples.
  WREG32(r::mmHDMI_INFOFRAME_CONTROL0 + off, RREG32(r::mmHDMI_INFOFRAME_CONTROL0 + off) | 0x3);
  // Bits 0-5 take the AVI line; the audio infoframe line in bits 8-13, set earlier, is kept.
  WREG32(r::mmHDMI_INFOFRAME_CONTROL1 + off, (RREG32(r::mmHDMI_INFOFRAME_CONTROL1 + off) & ~0x3Fu) | 0x2);
  WREG32(r::mmAFMT_AUDIO_PACKET_CONTROL + off, RREG32(r::mmAFMT_AUDIO_PACKET_CONTROL + off) | 0x1);
  WREG32(r::mmAFMT_RAMP_CONTROL0 + off, 0xFFFFFF);
  WREG32(r::mmAFMT_RAMP_CONTROL0 + 1 + off, 0x7FFFFF);
  WREG32(r::mmAFMT_RAMP_CONTROL0 + 2 + off, 0x1);
  WREG32(r::mmAFMT_RAMP_CONTROL0 + 3 + off, 0x1);

  // 16. The pin is live.
  pin_enable(adev, afmt->pin, true);
}

void dce_v1x_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode) {
  // HDMI only: DVI and DisplayPort leave the formatter alone, as on DCE 8.
  if (zeduve_atomrom_encoder_get_encoder_mode(encoder) != ATOM_ENCODER_MODE_HDMI) return;
  // Must come first: dce_v1x_afmt_setmode returns at once while the formatter is not marked
  // enabled.
  dce_v1x_afmt_enable(encoder, true);
  dce_v1x_afmt_setmode(encoder, adjusted_mode);
}

}  // namespace orv
