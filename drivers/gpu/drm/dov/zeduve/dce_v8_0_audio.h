// HDMI audio and infoframes of the DCE 8 digital encoders.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

// Enables or disables the encoder's AFMT block; disabling releases its pin.
// Nothing without a digital record with an attached block.
void dce_v8_0_afmt_enable(drm_encoder* encoder, bool enable);
// Programs audio, packets and the AVI infoframe of an enabled block for the
// adjusted mode.  Never fails the mode set: what is missing is reported.
void dce_v8_0_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode);
// The encoder mode set's audio step: for an HDMI encoder, enable the block
// and program it; DVI and DisplayPort encoders are left alone.
void dce_v8_0_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode);

// Shared with the DCE 6 audio: the encoder's digital record, AFMT block
// and connector (null when it has none); a pin enabled or disabled; the
// first connected pin (DCE 6 counts only pins whose port connectivity is 0,
// a jack; DCE 8 every pin not marked unconnected), null with an error when
// none is; the speaker allocation (DCE 6 marks a DisplayPort connection and
// masks the allocation to 7 bits), the audio formats and the lip-sync
// latency from the monitor's EDID; the AVI infoframe of a mode into the
// AFMT block at `off` (0, or the error printed).
zeduve_encoder_atom_dig* dce_legacy_audio_dig_of(drm_encoder* encoder);
zeduve_afmt* dce_legacy_afmt_of(drm_encoder* encoder);
drm_connector* dce_legacy_connector_of(drm_encoder* encoder);
void dce_legacy_pin_enable(zeduve_device* adev, zeduve_audio_pin* pin, bool enable);
zeduve_audio_pin* dce_legacy_get_pin(zeduve_device* adev, bool only_jack);
void dce_legacy_write_speaker_allocation(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector,
                                         bool dp_aware);
void dce_legacy_write_sads(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector);
void dce_legacy_write_latency(zeduve_device* adev, zeduve_afmt* afmt, drm_connector* connector,
                              const drm_display_mode* mode);
int dce_legacy_write_avi_infoframe(zeduve_device* adev, u32 off, drm_connector* connector,
                                   const drm_display_mode* mode);

}  // namespace orv
