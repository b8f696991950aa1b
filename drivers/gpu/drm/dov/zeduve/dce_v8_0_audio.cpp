// HDMI audio and infoframes of the DCE 8 digital encoders: the AFMT block
// of the encoder's DIG, the audio pin it feeds, the audio clock, the HDMI
// packets, and what the monitor's EDID says of its speakers, audio formats
// and latency; then the AVI infoframe of the mode.
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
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

namespace r8 = regs::dce8;

namespace {

// Programs the sound and packet side of an HDMI mode set. Control enters at
// dce_v8_0_audio_encoder_mode_set, which marks the encoder's AFMT block enabled and then has
// dce_v8_0_afmt_setmode fill it; in the other order the second call would return at once. The
// block's record carries the state between calls: its register offset, the enabled flag and the
// pin chosen for it. Encoder registers are reached by adding that offset, pin registers through
// the endpoint accessors with the pin's own offset. The pin is switched off first and on again
// last, so it is not live while its speakers, formats and latency change.
constexpr u32 SPEAKER_ALLOCATION_MASK = 0x7F;
constexpr u32 SPEAKER_HDMI_CONNECTION = 1u << 16;
constexpr u32 SPEAKER_DP_CONNECTION = 1u << 17;
// Takes the place of the EDID's allocation when the read fails or returns no speaker block.
constexpr u32 SPEAKER_STEREO = 5;
constexpr u32 PORT_CONNECTIVITY_NONE = 1;
constexpr u32 HDMI_DEEP_COLOR_ENABLE = 1u << 24;
// Cleared together with the enable bit before a depth is chosen, so going from 12 bpc to 8 leaves
// no old depth behind.
constexpr u32 HDMI_DEEP_COLOR_DEPTH_MASK = 3u << 28;

}  // namespace

// enc_priv is untyped, so the two tests decide whether the cast is valid. They look at `devices`,
// not at `active_device`, so the answer does not depend on what is being driven now.
zeduve_encoder_atom_dig* dce_legacy_audio_dig_of(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  if (ze->is_ext_encoder || !(ze->devices & ATOM_DEVICE_DFP_SUPPORT)) return nullptr;
  return static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
}

// The block is attached by dce_v8_0_encoder_prepare; until that has run for a DFP device the
// result can be null, and callers must test it.
zeduve_afmt* dce_legacy_afmt_of(drm_encoder* encoder) {
  zeduve_encoder_atom_dig* dig = dce_legacy_audio_dig_of(encoder);
  return dig ? static_cast<zeduve_afmt*>(dig->afmt) : nullptr;
}

drm_connector* dce_legacy_connector_of(drm_encoder* encoder) {
  drm_connector* c;
  list_for_each_entry(c, &encoder->dev->mode_config.connector_list, head) if (c->encoder == encoder) return c;
  return nullptr;
}

// Writes the whole register rather than one bit, so disabling clears everything in it. A null pin
// is accepted, which lets callers pass afmt->pin untested.
void dce_legacy_pin_enable(zeduve_device* adev, zeduve_audio_pin* pin, bool enable) {
  if (pin) dce_v8_0_audio_endpt_wreg(adev, pin->offset, r8::AZ_HOT_PLUG_CONTROL, enable ? r8::AZ_AUDIO_ENABLED : 0);
}

zeduve_audio_pin* dce_legacy_get_pin(zeduve_device* adev, bool only_jack) {
  zeduve_audio_info& a = adev->mode_info.audio;
  for (int i = 0; i < a.num_pins; i++) {
    zeduve_audio_pin& p = a.pin[i];
    // The top two bits hold the connectivity. 0x80000000 gives 2, which counts as connected for
    // DCE 8 but not when only_jack is set; 0x40000000 gives 1 and counts for neither.
    const u32 v = dce_v8_0_audio_endpt_rreg(adev, p.offset, r8::AZ_CONFIGURATION_DEFAULT);
    // Port connectivity: 0 a jack, 1 nothing, 2 and 3 fixed or both.
    p.connected = only_jack ? (v >> 30) == 0 : (v >> 30) != PORT_CONNECTIVITY_NONE;
  }
  // A second loop, so that the `connected` flag of every pin is refreshed even when the first one
  // already matches.
  for (int i = 0; i < a.num_pins; i++)
    if (a.pin[i].connected) return &a.pin[i];
  DRM_ERROR("No connected audio pins found!\n");
  return nullptr;
}

namespace {

// Phase and module form a ratio of 24000 to the mode clock in kHz: 24000/148500, about 0.16, for a
// 148500 kHz mode. The registers take no encoder offset, so each call replaces the source and
// ratio of the one before. An encoder without a CRTC selects source 0.
void set_dto(zeduve_device* adev, drm_encoder* encoder, u32 clock) {
  drm_crtc* crtc = encoder->crtc;
  const u32 id = crtc ? static_cast<u32>(to_zeduve_crtc(crtc)->crtc_id) : 0;
  WREG32(r8::mmDCCG_AUDIO_DTO_SOURCE, id);
  WREG32(r8::mmDCCG_AUDIO_DTO0_PHASE, 24000);
  WREG32(r8::mmDCCG_AUDIO_DTO0_MODULE, clock);
}

}  // namespace

void dce_legacy_write_speaker_allocation(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector,
                                         bool dp_aware) {
  u8* sadb = nullptr;
  int count = drm_edid_read_speaker_allocation(zeduve_connector_edid(connector), &sadb);
  if (count < 0) {
    DRM_ERROR("Couldn't read Speaker Allocation Data Block: %d\n", count);
    // Folds a failed read into the "no block" case, so both branches below fall back to
    // SPEAKER_STEREO.
    count = 0;
  }
  // Read and modified, since the register has other bits that must survive. afmt->pin must not be
  // null here; dce_v8_0_afmt_setmode tests it before calling.
  u32 v = dce_v8_0_audio_endpt_rreg(adev, afmt->pin->offset, r8::AZ_CHANNEL_SPEAKER);
  if (dp_aware) {
    v &= ~(SPEAKER_ALLOCATION_MASK | SPEAKER_HDMI_CONNECTION | SPEAKER_DP_CONNECTION);
    v |= connector->connector_type == DRM_MODE_CONNECTOR_DisplayPort ? SPEAKER_DP_CONNECTION : SPEAKER_HDMI_CONNECTION;
    v |= count > 0 && sadb ? sadb[0] & SPEAKER_ALLOCATION_MASK : SPEAKER_STEREO;
  } else {
    v &= ~(SPEAKER_ALLOCATION_MASK | SPEAKER_DP_CONNECTION);
    v |= SPEAKER_HDMI_CONNECTION;
    v |= count > 0 && sadb ? sadb[0] : SPEAKER_STEREO;
  }
  dce_v8_0_audio_endpt_wreg(adev, afmt->pin->offset, r8::AZ_CHANNEL_SPEAKER, v);
  // The DRM helper allocates the block and leaves it to the caller to free. After a failure sadb
  // is still null, which kfree accepts.
  kfree(sadb);
}

// words[i] belongs to the register zeduve_afmt_sad_regs[i], so the two arrays must keep the same
// order. The array starts uninitialised and relies on zeduve_afmt_sad_words to fill every entry.
// Needs a pin.
void dce_legacy_write_sads(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector) {
  u32 words[ZEDUVE_AFMT_SAD_REGS];
  zeduve_afmt_sad_words(connector, words);
  for (int i = 0; i < ZEDUVE_AFMT_SAD_REGS; i++)
    dce_v8_0_audio_endpt_wreg(adev, afmt->pin->offset, zeduve_afmt_sad_regs[i], words[i]);
}

void dce_legacy_write_latency(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector,
                              const drm_display_mode* mode) {
  // DRM keeps two latency pairs: index 0 for progressive modes, 1 for interlaced ones.
  const int k = mode->flags & DRM_MODE_FLAG_INTERLACE ? 1 : 0;
  // Stays 0 when the monitor gives no latency, which overwrites the value of an earlier monitor.
  // Otherwise video goes in bits 0-7 and audio in bits 8-15: video 20 and audio 10 give 0x0A14.
  u32 v = 0;
  if (connector->latency_present[k])
    v = static_cast<u32>(connector->video_latency[k] & 0xFF) | static_cast<u32>(connector->audio_latency[k] & 0xFF) << 8;
  dce_v8_0_audio_endpt_wreg(adev, afmt->pin->offset, r8::AZ_RESPONSE_LIPSYNC, v);
}

namespace {
// The top byte is cast before shifting, because a byte of 0x80 or more shifted by 24 would
// overflow a signed int.
u32 le32_at(const u8* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24; }
}  // namespace

int dce_legacy_write_avi_infoframe(zeduve_device* adev, u32 off, drm_connector* connector,
                                   const drm_display_mode* mode) {
  hdmi_avi_infoframe frame;
  u8 buffer[HDMI_INFOFRAME_HEADER_SIZE + HDMI_AVI_INFOFRAME_SIZE];
  // A missing connector becomes -EINVAL and takes the same reporting path as a failed setup;
  // `frame` is then not read.
  ssize_t err = connector ? drm_edid_avi_infoframe_from_mode(&frame, connector, mode) : -EINVAL;
  if (err < 0) {
    DRM_ERROR("failed to setup AVI infoframe: %zd\n", err);
    return static_cast<int>(err);
  }
  err = hdmi_avi_infoframe_check_pack(&frame, buffer, sizeof(buffer));
  if (err < 0) {
    DRM_ERROR("failed to pack AVI infoframe: %zd\n", err);
    return static_cast<int>(err);
  }
  // The packed frame starts with type, version, length and checksum. The registers begin at the
  // checksum, byte 3, and take the 13 data bytes after it.
  WREG32(r8::mmAFMT_AVI_INFO0 + off, le32_at(buffer + 3));
  WREG32(r8::mmAFMT_AVI_INFO0 + 1 + off, le32_at(buffer + 7));
  WREG32(r8::mmAFMT_AVI_INFO0 + 2 + off, le32_at(buffer + 11));
  // Only data bytes 15 and 16 remain; the header's version byte fills the top eight bits of this
  // last register.
  WREG32(r8::mmAFMT_AVI_INFO0 + 3 + off, buffer[15] | buffer[16] << 8 | static_cast<u32>(buffer[1]) << 24);
  return 0;
}

void dce_v8_0_afmt_enable(drm_encoder* encoder, bool enable) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_afmt* afmt = dce_legacy_afmt_of(encoder);
  if (!afmt) return;
  // A repeated enable or disable does nothing, so a pin already in use is not switched off by a
  // second enable.
  if (enable == afmt->enabled) return;
  if (!enable && afmt->pin) {
    dce_legacy_pin_enable(adev, afmt->pin, false);
    // Forgotten as well as switched off; the next dce_v8_0_afmt_setmode chooses a pin again.
    // Enabling picks none itself.
    afmt->pin = nullptr;
  }
  afmt->enabled = enable;
  DRM_DEBUG("%sabling AFMT interface @ 0x%04X for encoder 0x%x\n", enable ? "En" : "Dis", afmt->offset,
            to_zeduve_encoder(encoder)->encoder_id);
}

void dce_v8_0_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_afmt* afmt = dce_legacy_afmt_of(encoder);
  if (!afmt || !afmt->enabled) return;
  const u32 off = static_cast<u32>(afmt->offset);
  drm_connector* connector = dce_legacy_connector_of(encoder);
  const char* name = connector && connector->name ? connector->name : "";
  // The depth comes from the CRTC, not the mode; without a CRTC it is taken as 8, which turns deep
  // colour off.
  const int bpc = encoder->crtc ? to_zeduve_crtc(encoder->crtc)->bpc : 8;

  // 2. The audio pin.
  afmt->pin = dce_legacy_get_pin(adev, false);
  dce_legacy_pin_enable(adev, afmt->pin, false);

  // 3-4. Audio clock, null packets, CRC.
  set_dto(adev, encoder, static_cast<u32>(mode->clock));
  WREG32(r8::mmHDMI_VBI_PACKET_CONTROL + off, 0x1);
  WREG32(r8::mmAFMT_AUDIO_CRC_CONTROL + off, 0x1000);

  // 5. Deep colour.
  u32 ctl = RREG32(r8::mmHDMI_CONTROL + off) & ~(HDMI_DEEP_COLOR_ENABLE | HDMI_DEEP_COLOR_DEPTH_MASK);
  // The two-bit depth field gets 1 for 10 bpc and 2 for 12. Every other depth, 16 included, leaves
  // the enable bit clear.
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
  WREG32(r8::mmHDMI_CONTROL + off, ctl);

  // 6. Packets.
  WREG32(r8::mmHDMI_VBI_PACKET_CONTROL + off, 0x31);
  // Bits 0 and 1 stay clear here and are set in step 15, after the AVI registers hold the new
  // frame. Bit 0 of the audio packet control below waits in the same way.
  WREG32(r8::mmHDMI_INFOFRAME_CONTROL0 + off, 0x30);
  WREG32(r8::mmAFMT_INFOFRAME_CONTROL0 + off, 0x80);
  WREG32(r8::mmHDMI_INFOFRAME_CONTROL1 + off, 0x200);
  WREG32(r8::mmHDMI_GC + off, 0);
  WREG32(r8::mmHDMI_AUDIO_PACKET_CONTROL + off, 0x30010);
  WREG32(r8::mmAFMT_AUDIO_PACKET_CONTROL + off, 0x4000000);
  WREG32(r8::mmHDMI_ACR_PACKET_CONTROL + off, bpc > 8 ? 0x1000 : 0x1100);

  // 7. Audio clock regeneration.
  const struct zeduve_afmt_acr acr = zeduve_afmt_acr(static_cast<u32>(mode->clock));
  // An HDMI sink rebuilds the audio clock from the link clock by the ratio N/CTS, so each pair
  // must match this mode's clock. CTS sits from bit 12 up, N from bit 0.
  WREG32(r8::mmHDMI_ACR_32_0 + off, static_cast<u32>(acr.cts_32khz) << 12);
  WREG32(r8::mmHDMI_ACR_32_1 + off, static_cast<u32>(acr.n_32khz));
  WREG32(r8::mmHDMI_ACR_44_0 + off, static_cast<u32>(acr.cts_44_1khz) << 12);
  WREG32(r8::mmHDMI_ACR_44_1 + off, static_cast<u32>(acr.n_44_1khz));
  WREG32(r8::mmHDMI_ACR_48_0 + off, static_cast<u32>(acr.cts_48khz) << 12);
  WREG32(r8::mmHDMI_ACR_48_1 + off, static_cast<u32>(acr.n_48khz));

  // 8. Channel status.
  WREG32(r8::mmAFMT_60958_0 + off, 0x100000);
  WREG32(r8::mmAFMT_60958_1 + off, 0x200000);
  WREG32(r8::mmAFMT_60958_2 + off, 0x876543);

  // 9. Speakers.
  if (afmt->pin) {
    if (connector) dce_legacy_write_speaker_allocation(adev, afmt, connector, false);
    else DRM_ERROR("Couldn't find encoder's connector\n");
  }

  // 10-11. All channels, the pin as source.
  WREG32(r8::mmAFMT_AUDIO_PACKET_CONTROL2 + off, 0xFF00);
  if (afmt->pin) WREG32(r8::mmAFMT_AUDIO_SRC_CONTROL + off, afmt->pin->id);

  // 12-13. Audio formats and latency.
  if (afmt->pin && connector) {
    dce_legacy_write_sads(adev, afmt, connector);
    dce_legacy_write_latency(adev, afmt, connector, mode);
  }

  // 14. The AVI infoframe.
  if (dce_legacy_write_avi_infoframe(adev, off, connector, mode) < 0) return;

  // 15. Send the infoframe and the samples.
  WREG32(r8::mmHDMI_INFOFRAME_CONTROL0 + off, RREG32(r8::mmHDMI_INFOFRAME_CONTROL0 + off) | 0x3);
  // Replaces the low six bits and keeps the rest: the 0x200 of step 6 becomes 0x202.
  WREG32(r8::mmHDMI_INFOFRAME_CONTROL1 + off, (RREG32(r8::mmHDMI_INFOFRAME_CONTROL1 + off) & ~0x3Fu) | 0x2);
  WREG32(r8::mmAFMT_AUDIO_PACKET_CONTROL + off, RREG32(r8::mmAFMT_AUDIO_PACKET_CONTROL + off) | 0x1);
  WREG32(r8::mmAFMT_RAMP_CONTROL0 + off, 0xFFFFFF);
  WREG32(r8::mmAFMT_RAMP_CONTROL0 + 1 + off, 0x7FFFFF);
  WREG32(r8::mmAFMT_RAMP_CONTROL0 + 2 + off, 0x1);
  WREG32(r8::mmAFMT_RAMP_CONTROL0 + 3 + off, 0x1);

  // 16. The pin is live.
  dce_legacy_pin_enable(adev, afmt->pin, true);
}

void dce_v8_0_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode) {
  // HDMI only: DVI and DisplayPort leave the formatter alone on DCE 8.
  if (zeduve_atomrom_encoder_get_encoder_mode(encoder) != ATOM_ENCODER_MODE_HDMI) return;
  dce_v8_0_afmt_enable(encoder, true);
  dce_v8_0_afmt_setmode(encoder, adjusted_mode);
}

}  // namespace orv
