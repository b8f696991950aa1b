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

}  // namespace orv
