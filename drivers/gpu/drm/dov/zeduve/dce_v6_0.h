// The DCE 6 display engine of the SI parts as an IP block.  It runs the
// DCE 8 block's code (mode information, CRTCs, encoders, interrupts,
// cursor, flips) through the generation table of dce_v8_0.h; what DCE 6
// does on its own is declared here: its counts, soft reset, VGA render
// state, the pair-wise line-buffer split with priority marks, and
// DisplayPort audio through the second audio clock.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct zeduve_ip_block_version;

// The block's version records 6.0 and 6.4; an unknown minor gives 6.0.
const zeduve_ip_block_version* dce_v6_0_ip_block_for(u32 minor);
extern const zeduve_ip_funcs dce_v6_0_ip_funcs;
extern const zeduve_display_funcs dce_v6_0_display_funcs;

// CRTC, hot-plug and digital-encoder counts and audio pins of an SI chip;
// 0 CRTCs for a chip without a DCE 6 engine.
struct dce_v6_0_counts {
  int num_crtc, num_hpd, num_dig, audio_pins;
};
dce_v6_0_counts dce_v6_0_counts_of(u32 asic_type);

// The DCE 8 early init with this generation's counts: -22 on a chip
// without a DCE 6 engine.
int dce_v6_0_early_init(zeduve_device* adev);
// Prints that nothing is reset and returns 0: no register is touched.
int dce_v6_0_soft_reset(zeduve_device* adev);
// Clears the VGA vertical-status bits of the render control only.
void dce_v6_0_set_vga_render_state(zeduve_device* adev, bool render);
// Switches the engine off for the virtual display: the VGA render state,
// then every running CRTC of the chip (6, or 2 on Rizov) stopped under its
// update lock.
void dce_v6_0_disable_dce(zeduve_device* adev);

// The bit-depth control word for a monitor's bits per colour and dither.
u32 dce_v6_0_bit_depth_control(int bpc, bool dither);

// The external-encoder helper's mode_fixup: accepts every mode.
bool dce_v6_0_ext_mode_fixup(drm_encoder* encoder, const drm_display_mode* mode, drm_display_mode* adjusted_mode);

// Audio: AV mute through the encoder's HDMI general control (bit 0), and
// the audio clock: DTO0 for HDMI, DTO1 for DisplayPort, `clock` in kHz.
void dce_v6_0_set_avmute(drm_encoder* encoder, bool mute);
void dce_v6_0_audio_set_dto(drm_encoder* encoder, u32 clock);
// Programs the AFMT block of an HDMI, DisplayPort or DisplayPort MST
// encoder for the adjusted mode; never fails the mode set.
void dce_v6_0_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode);
// The encoder mode set's audio step: enable and program the AFMT block for
// the HDMI and both DisplayPort modes.
void dce_v6_0_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode);

// Line buffers: a CRTC shares its pair's buffer with the pair's other CRTC
// (`other_mode` given: split 0, 8192 pixels) or has it whole (split 2,
// 16384); a disabled CRTC gets none.  Returns the size in pixels.
u32 dce_v6_0_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode,
                                const drm_display_mode* other_mode);
// The DCE 8 watermark sets plus the priority marks of sets A and B.
void dce_v6_0_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads);
// The pair update: every pair of CRTCs (0/1, 2/3, 4/5) adjusted and
// programmed.  The scanout-surface update calls it directly.
void dce_v6_0_pair_bandwidth_update(zeduve_device* adev);
// The bandwidth_update slot: the pair update once the mode configuration
// is initialized, nothing before.
void dce_v6_0_bandwidth_update(zeduve_device* adev);

}  // namespace orv
