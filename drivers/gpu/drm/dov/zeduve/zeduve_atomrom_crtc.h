// CRTC programming through the video BIOS's command tables.  Called under
// the DRM mode-set locks; each table run takes the ATOM context's mutex.
// None reports a table failure; unknown revisions log and program nothing.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

// Scaling types of a CRTC.
inline constexpr int RMX_OFF = 0, RMX_FULL = 1, RMX_CENTER = 2, RMX_ASPECT = 3;

void zeduve_atomrom_crtc_overscan_setup(zeduve_crtc* crtc, const drm_display_mode* mode,
                                        const drm_display_mode* adjusted_mode);
void zeduve_atomrom_crtc_scaler_setup(zeduve_crtc* crtc);
void zeduve_atomrom_crtc_lock(zeduve_crtc* crtc, int lock);
void zeduve_atomrom_crtc_enable(zeduve_crtc* crtc, int state);
void zeduve_atomrom_crtc_blank(zeduve_crtc* crtc, int state);
void zeduve_atomrom_crtc_powergate(zeduve_crtc* crtc, int state);
void zeduve_atomrom_crtc_powergate_init(zeduve_device* adev);
void zeduve_atomrom_crtc_set_dtd_timing(zeduve_crtc* crtc, const drm_display_mode* mode);
// Display clock in 10 kHz.
void zeduve_atomrom_crtc_set_disp_eng_pll(zeduve_device* adev, u32 dispclk);
// The frequency set, in kHz, or 0 (absent table, unknown revision).
u32 zeduve_atomrom_crtc_set_dce_clock(zeduve_device* adev, u32 freq, u8 clk_type, u8 clk_src);
void zeduve_atomrom_crtc_program_pll(zeduve_crtc* crtc, u32 crtc_id, int pll_id, u32 encoder_mode, u32 encoder_id,
                                     u32 clock, u32 ref_div, u32 fb_div, u32 frac_fb_div, u32 post_div, int bpc,
                                     bool ss_enabled, const zeduve_atom_ss* ss);
// Spread spectrum on a pixel PLL (table 65), 1 enable or 0 disable.
void zeduve_atomrom_crtc_program_ss(zeduve_device* adev, int enable, int pll_id, int crtc_id,
                                    const zeduve_atom_ss* ss);
// The spread amount and step of the chosen dividers, into `ss`.
void zeduve_atomrom_crtc_ss_amount_step(u32 fb_div, u32 frac_fb_div, u32 ref_div, u32 reference_freq,
                                        zeduve_atom_ss* ss);
// Spread spectrum and bits per colour of the CRTC's encoder, and the
// adjusted clock with the PLL flags (table 17).  Returns 0.
int zeduve_atomrom_crtc_prepare_pll(zeduve_crtc* crtc, const drm_display_mode* mode);
void zeduve_atomrom_crtc_set_pll(zeduve_crtc* crtc, const drm_display_mode* mode);

}  // namespace orv
