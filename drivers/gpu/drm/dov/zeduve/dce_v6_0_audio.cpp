// HDMI and DisplayPort audio of the DCE 6 digital encoders: the AFMT block
// of the encoder's DIG programmed field by field (read-modify-write), the
// HDMI clock on DTO0 and the DisplayPort clock on DTO1, and the
// DisplayPort secondary-data packets.
#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace r6 = regs::dce6;

namespace {

// Programs the audio side of a digital encoder during its mode set. The entry point at the end
// enables the AFMT block and then runs the set-up, which mutes the stream, switches the audio pin
// off, writes formats, clock and packets, and only then unmutes, starts sending and switches the
// pin on. Registers of one encoder are reached by adding the offset of its AFMT block, whereas the
// audio clock registers are shared by the whole device.
constexpr u32 HDMI_GC_AVMUTE = 0x1;

// Clears first and sets second, so a bit in both masks ends up set. With a clear mask of 0 it only
// adds bits. The read and the write are not covered by a lock here.
void update(zeduve_device* adev, u32 reg, u32 clear, u32 set) { WREG32(reg, (RREG32(reg) & ~clear) | set); }

bool encoder_mode_has_audio(int mode) { return mode == ATOM_ENCODER_MODE_HDMI || ENCODER_MODE_IS_DP(mode); }

}  // namespace

void dce_v6_0_set_avmute(drm_encoder* encoder, bool mute) {
  zeduve_afmt* afmt = dce_legacy_afmt_of(encoder);
  // An encoder without an AFMT block has no offset to address, so the call does nothing.
  if (!afmt) return;
  zeduve_device* adev = drm_to_adev(encoder->dev);
  const u32 reg = r6::mmHDMI_GC + static_cast<u32>(afmt->offset);
  update(adev, reg, HDMI_GC_AVMUTE, mute ? HDMI_GC_AVMUTE : 0);
}

void dce_v6_0_audio_set_dto(drm_encoder* encoder, u32 clock) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  // Without a CRTC the source select falls back to CRTC 0.
  const u32 crtc = encoder->crtc ? static_cast<u32>(to_zeduve_crtc(encoder->crtc)->crtc_id) : 0;
  const int mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  // Keeps the other source bits, including the DTO select, which a mode that is neither HDMI nor
  // DisplayPort therefore leaves as it was.
  u32 v = (RREG32(r6::mmDCCG_AUDIO_DTO_SOURCE) & ~r6::DCCG_AUDIO_DTO0_SOURCE_SEL_MASK) |
          (crtc & r6::DCCG_AUDIO_DTO0_SOURCE_SEL_MASK);
  if (mode == ATOM_ENCODER_MODE_HDMI) {
    WREG32(r6::mmDCCG_AUDIO_DTO_SOURCE, v & ~r6::DCCG_AUDIO_DTO_SEL);
    // Phase over module is the clock ratio: a mode clock of 148500 kHz gives 24000/148500.
    WREG32(r6::mmDCCG_AUDIO_DTO0_PHASE, 24000);
    WREG32(r6::mmDCCG_AUDIO_DTO0_MODULE, clock);
  } else if (ENCODER_MODE_IS_DP(mode)) {
    WREG32(r6::mmDCCG_AUDIO_DTO_SOURCE, v | r6::DCCG_AUDIO_DTO_SEL);
    WREG32(r6::mmDCCG_AUDIO_DTO1_PHASE, 24000);
    WREG32(r6::mmDCCG_AUDIO_DTO1_MODULE, clock);
  } else {
    WREG32(r6::mmDCCG_AUDIO_DTO_SOURCE, v);
  }
}

// Steps 1 and 2 can still give up, and they do so before the first register write; from step 3 on
// the sequence runs to its end. The caller gets no result, so a missing connector or pin leaves
// the mode set going without audio.
void dce_v6_0_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode) {
  zeduve_device* adev = drm_to_adev(encoder->dev);

  // 1. The AFMT block and the connector.
  if (!dce_legacy_audio_dig_of(encoder)) return;
  zeduve_afmt* afmt = dce_legacy_afmt_of(encoder);
  if (!afmt) return;
  drm_connector* connector = dce_legacy_connector_of(encoder);
  if (!connector) {
    DRM_ERROR("Couldn't find encoder's connector\n");
    return;
  }
  // The block has to be enabled beforehand, which the encoder mode-set step below does.
  if (!afmt->enabled) return;
  const u32 off = static_cast<u32>(afmt->offset);
  const int encoder_mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  const bool hdmi = encoder_mode == ATOM_ENCODER_MODE_HDMI;

  // 2. The audio pin.
  afmt->pin = dce_legacy_get_pin(adev, true);
  if (!afmt->pin) return;

  // 3. Pin off, muted.
  const int bpc = encoder->crtc ? to_zeduve_crtc(encoder->crtc)->bpc : 8;
  // The pin goes off and the stream is muted before any format changes, so a half-written set-up
  // is not played. The reverse steps come last.
  dce_legacy_pin_enable(adev, afmt->pin, false);
  dce_v6_0_set_avmute(encoder, true);

  // 4-5. Speakers, audio formats and latency from the EDID.
  dce_legacy_write_speaker_allocation(adev, afmt, connector, true);
  dce_legacy_write_sads(adev, afmt, connector);
  dce_legacy_write_latency(adev, afmt, connector, mode);

  // 6. The audio clock; HDMI also the null packets and clock regeneration.
  if (hdmi) {
    dce_v6_0_audio_set_dto(encoder, static_cast<u32>(mode->clock));
    update(adev, r6::mmHDMI_VBI_PACKET_CONTROL + off, 0, 0x31);
    const struct zeduve_afmt_acr acr = zeduve_afmt_acr(static_cast<u32>(mode->clock));
    // Above 8 bits per colour bit 0x100 is cleared, otherwise it is set; bit 0x1000 is set in both
    // cases.
    if (bpc > 8) update(adev, r6::mmHDMI_ACR_PACKET_CONTROL + off, 0x100, 0x1000);
    else update(adev, r6::mmHDMI_ACR_PACKET_CONTROL + off, 0, 0x1100);
    // CTS sits in the upper 20 bits and N in the lower 20. A CTS of 148500 (0x24414) is written as
    // 0x24414000, while an N of 6144 stays 0x1800.
    const u32 cts_mask = 0xFFFFF000u, n_mask = 0xFFFFFu;
    update(adev, r6::mmHDMI_ACR_32_0 + off, cts_mask, static_cast<u32>(acr.cts_32khz) << 12);
    update(adev, r6::mmHDMI_ACR_32_1 + off, n_mask, static_cast<u32>(acr.n_32khz) & n_mask);
    update(adev, r6::mmHDMI_ACR_44_0 + off, cts_mask, static_cast<u32>(acr.cts_44_1khz) << 12);
    update(adev, r6::mmHDMI_ACR_44_1 + off, n_mask, static_cast<u32>(acr.n_44_1khz) & n_mask);
    update(adev, r6::mmHDMI_ACR_48_0 + off, cts_mask, static_cast<u32>(acr.cts_48khz) << 12);
    update(adev, r6::mmHDMI_ACR_48_1 + off, n_mask, static_cast<u32>(acr.n_48khz) & n_mask);
  } else {
    // The multiplication turns units of 10 kHz into the kHz that the DTO function expects: 60000
    // becomes 600000.
    dce_v6_0_audio_set_dto(encoder, adev->clock.default_dispclk * 10);
  }

  // 7. Channel status, all channels, the sample packets.
  update(adev, r6::mmAFMT_INFOFRAME_CONTROL0 + off, 0, 0x80);
  update(adev, r6::mmAFMT_60958_0 + off, 0xF00000, 0x100000);
  update(adev, r6::mmAFMT_60958_1 + off, 0xF00000, 0x200000);
  update(adev, r6::mmAFMT_60958_2 + off, 0xFFFFFF, 0x876543);
  update(adev, r6::mmAFMT_AUDIO_PACKET_CONTROL2 + off, 0, 0xFF00);
  // Replaces two fields at once: bits 4-5 become 1 and bits 16-20 become 3.
  update(adev, r6::mmHDMI_AUDIO_PACKET_CONTROL + off, 0x30 | 0x1F0000, 0x30010);
  update(adev, r6::mmAFMT_AUDIO_PACKET_CONTROL + off, 0, 0x4000800);

  // 8. The pin as the audio source.
  WREG32(r6::mmAFMT_AUDIO_SRC_CONTROL + off, afmt->pin->id & 0x7);

  // 9. The AVI infoframe; a failure skips only its words and line.
  if (dce_legacy_write_avi_infoframe(adev, off, connector, mode) == 0)
    update(adev, r6::mmHDMI_INFOFRAME_CONTROL1 + off, 0x3F00, 0x200);

  // 10. Unmuted.
  dce_v6_0_set_avmute(encoder, false);

  // 11. Send: HDMI infoframes, or the DisplayPort secondary data.
  if (hdmi) {
    update(adev, r6::mmHDMI_INFOFRAME_CONTROL0 + off, 0, 0x33);
    update(adev, r6::mmHDMI_INFOFRAME_CONTROL1 + off, 0x3F, 0x2);
    // Sending starts only now, with clock, formats and packets in place.
    update(adev, r6::mmAFMT_AUDIO_PACKET_CONTROL + off, 0, 0x1);
  } else {
    update(adev, r6::mmAFMT_AUDIO_PACKET_CONTROL + off, 0, 0x1);
    update(adev, r6::mmDP_SEC_TIMESTAMP + off, 0, r6::DP_SEC_TIMESTAMP_MODE);
    update(adev, r6::mmDP_SEC_CNTL + off, 0, r6::DP_SEC_ENABLES);
  }

  // 12. The pin is live.
  dce_legacy_pin_enable(adev, afmt->pin, true);
}

void dce_v6_0_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode) {
  if (!encoder_mode_has_audio(zeduve_atomrom_encoder_get_encoder_mode(encoder))) return;
  // Must come first, since the set-up below returns early while the AFMT block is not enabled.
  dce_v8_0_afmt_enable(encoder, true);
  dce_v6_0_afmt_setmode(encoder, adjusted_mode);
}

}  // namespace orv
