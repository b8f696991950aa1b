// The DCE 10 and DCE 11 display engines share one implementation: the
// operations below run for both, and what differs between the two
// generations (chips and counts, golden settings, the fields the colour
// table and the flip change, the possible-CRTC rule, the PLL choice) is a
// generation record that each block's file fills.  The generation of a
// device follows from its chip.  Where the engines behave as DCE 8, the
// DCE 8 functions are called (encoder preparation, watermark formulas,
// cursor moves, the common flip and mode-set helpers).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_modeset_helper_vtables.h"

namespace orv {

struct zeduve_iv_entry;

// PLL ids of the CRTC records.
inline constexpr u32 DCE_PPLL1 = 0;
inline constexpr u32 DCE_PPLL2 = 1;
inline constexpr u32 DCE_PPLL0 = 2;
inline constexpr u32 DCE_PLL_DP = 11;   // the DisplayPort clock of the 11.2 chips

// One chip of the family: counts and golden settings ({offset, AND, OR}
// triples, applied in order: first, then second).
struct dce_v1x_chip {
  u32 asic_type;
  int major;          // 10 or 11: the block that drives it
  int num_crtc;
  int num_hpd;
  int num_dig;
  int audio_pins;
  const u32* golden_first;
  u32 golden_first_n;   // dwords
  const u32* golden_second;
  u32 golden_second_n;
};

// The chip's row, nullptr for a chip outside both blocks.
const dce_v1x_chip* dce_v1x_chip_of(u32 asic_type);

// The display operations of both generations.
extern const zeduve_display_funcs dce_v1x_display_funcs;

// What one generation changes.
struct dce_v1x_gen {
  const char* name;   // "dce_v10_0" / "dce_v11_0"
  int major;
  const zeduve_display_funcs* display_funcs;
  // Colour-table load: the bits cleared in the input colour-space
  // conversion, input gamma, degamma, gamut remap, regamma and output
  // colour-space conversion controls; whether the overlay prescale is
  // written.
  u32 input_csc_clear, input_gamma_clear, degamma_clear, gamut_remap_clear, regamma_clear, output_csc_clear;
  bool overlay_prescale;
  // The flip-control bit of an asynchronous flip.
  u32 flip_async_bit;
  // Display power gating is initialised through the video BIOS at
  // hardware init.
  bool power_gating_init;
  // The possible-CRTC mask of an encoder for the chip's CRTC count.
  u32 (*possible_crtcs)(int num_crtc);
  // The PLL a CRTC gets at mode fixup (255: none).
  u32 (*pick_pll)(drm_crtc* crtc);
  // Whether the CRTC disable switches this PLL id off (when no other
  // enabled CRTC uses it), and the CRTC id passed for it.
  bool (*pll_switched_off)(u32 pll_id, u32 crtc_id, u32* pass_crtc_id);
};

// The generation that drives this device's chip (nullptr: none).
const dce_v1x_gen* dce_v1x_gen_of(const zeduve_device* adev);

// --- Shared block operations (the generation's file wraps them) ------------------
int dce_v1x_early_init(zeduve_device* adev, const dce_v1x_gen* gen);
int dce_v1x_sw_init(zeduve_device* adev);
int dce_v1x_sw_fini(zeduve_device* adev);
int dce_v1x_hw_init(zeduve_device* adev);
int dce_v1x_hw_fini(zeduve_device* adev);
int dce_v1x_suspend(zeduve_device* adev);
int dce_v1x_resume(zeduve_device* adev);
// True when an enabled CRTC's H/V counter stands still over 10 reads
// 100 us apart; changes nothing.
bool dce_v1x_is_display_hung(zeduve_device* adev);
// Pulses the display-controller soft reset when the display is hung.
int dce_v1x_soft_reset(zeduve_device* adev);
// Switches every enabled CRTC of the generation's chip off (none for a
// chip outside it), VGA rendering first when the board has display paths.
void dce_v1x_disable_dce(zeduve_device* adev, int major);
void dce_v1x_set_vga_render_state(zeduve_device* adev, bool render);
void dce_v1x_encoder_add(zeduve_device* adev, u32 encoder_enum, u32 supported_device, u16 caps);

// Hot-plug pins.
bool dce_v1x_hpd_sense(zeduve_device* adev, int hpd);
void dce_v1x_hpd_set_polarity(zeduve_device* adev, int hpd);
u32 dce_v1x_hpd_get_gpio_reg(zeduve_device* adev);
void dce_v1x_hpd_init(zeduve_device* adev);
void dce_v1x_hpd_fini(zeduve_device* adev);

// Interrupt set and process operations of the three sources.
int dce_v1x_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v1x_crtc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int dce_v1x_set_pageflip_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v1x_pageflip_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int dce_v1x_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v1x_hpd_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

// Audio endpoints through the index/data pair of each pin.
u32 dce_v1x_audio_endpt_rreg(zeduve_device* adev, u32 block_offset, u32 reg);
void dce_v1x_audio_endpt_wreg(zeduve_device* adev, u32 block_offset, u32 reg, u32 v);

// --- CRTC, encoders, cursor, bandwidth (dce_v10_0_crtc.cpp) ------------------------
extern const drm_crtc_funcs dce_v1x_crtc_funcs;
extern const drm_crtc_helper_funcs dce_v1x_crtc_helper_funcs;
void dce_v1x_crtc_load_lut(drm_crtc* crtc);
void dce_v1x_crtc_dpms(drm_crtc* crtc, int mode);
bool dce_v1x_crtc_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
int dce_v1x_crtc_mode_set(drm_crtc* crtc, drm_display_mode* mode, drm_display_mode* adjusted_mode, int x, int y,
                          drm_framebuffer* old_fb);
int dce_v1x_crtc_set_base(drm_crtc* crtc, int x, int y, drm_framebuffer* old_fb);
void dce_v1x_crtc_disable(drm_crtc* crtc);
// The shared steps of the PLL choice: the DisplayPort / non-DisplayPort
// PLL lookup of DCE 8, then the first free PLL of `order` (n ids); logs
// "unable to allocate a PPLL" and gives 255 when none is free.
u32 dce_v1x_pick_shared_or_free_pll(drm_crtc* crtc, const u32* order, int n);

extern const drm_encoder_helper_funcs dce_v1x_dac_helper_funcs;
extern const drm_encoder_helper_funcs dce_v1x_dig_helper_funcs;
void dce_v1x_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode);
void dce_v1x_encoder_disable(drm_encoder* encoder);

int dce_v1x_crtc_cursor_set2(drm_crtc* crtc, drm_file* file_priv, u32 handle, u32 width, u32 height, s32 hot_x,
                             s32 hot_y);
void dce_v1x_show_cursor(drm_crtc* crtc);
void dce_v1x_hide_cursor(drm_crtc* crtc);

u32 dce_v1x_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode);
void dce_v1x_bandwidth_update(zeduve_device* adev);

void dce_v1x_page_flip(zeduve_device* adev, int crtc_id, u64 crtc_base, bool async);
int dce_v1x_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position);
u32 dce_v1x_vblank_get_counter(zeduve_device* adev, int crtc);

// --- HDMI audio (dce_v10_0_audio.cpp) --------------------------------------------
void dce_v1x_afmt_enable(drm_encoder* encoder, bool enable);
void dce_v1x_afmt_setmode(drm_encoder* encoder, const drm_display_mode* mode);
void dce_v1x_audio_encoder_mode_set(drm_encoder* encoder, const drm_display_mode* adjusted_mode);

}  // namespace orv
