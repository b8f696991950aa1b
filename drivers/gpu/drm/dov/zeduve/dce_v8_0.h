// The DCE 8 display engine of the CIK parts as an IP block: its mode
// information, CRTCs, encoders and (through the video BIOS) connectors, its
// three interrupt sources, the hot-plug pins, soft reset and switching the
// engine off for the virtual display.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct zeduve_ip_block_version;
struct zeduve_iv_entry;

// What the DCE 6 and DCE 8 generations of this block's shared code do
// differently: registers, counts and the few steps one of them skips.
struct dce_legacy_gen {
  u32 major;                              // 6 or 8
  const zeduve_ip_funcs* ip_funcs;
  const zeduve_display_funcs* display_funcs;
  u32 vblank_int_reg, vblank_int_bit;     // + CRTC offset
  u32 vline_int_reg, vline_int_bit;       // 0: vline interrupts stay off
  u32 vblank_ack_reg, vline_ack_reg;      // + CRTC offset, written LB_STATUS_ACK
  u32 lb_desktop_height_reg;              // + CRTC offset
  u32 endpoint_index_bits;                // or-ed into an endpoint write's index
  u32 wm_set_shift;                       // watermark set select in DPG_WATERMARK_MASK_CONTROL
  bool priority_marks;                    // priority marks A/B written, the low watermark not stored
  int max_cursor;                         // width and height
  bool vga_control_around_bios;           // DPMS sets VGA control around the BIOS enable and blank
  bool gamma_alpha_control;               // the gamma load ends with the alpha control
  bool mode_config_before_crtcs;          // software init marks the mode configuration early
  bool audio_on_dp;                       // AFMT for HDMI and DisplayPort (else HDMI only)
  bool dac_bit_depth;                     // DAC encoders get the bit-depth control too
  bool dp_pll_ppll0;                      // DisplayPort takes PPLL0 without a sharing search
  bool afmt_oom_message;                  // software init reports a failed AFMT allocation
  int (*counts)(u32 asic_type, int* num_hpd, int* num_dig, int* audio_pins);   // returns num_crtc
  u32 (*bit_depth_control)(int bpc, bool dither);
  void (*set_vga_render_state)(zeduve_device* adev, bool render);
  void (*surface_bandwidth_update)(zeduve_device* adev);   // after a scanout-surface update
  void (*audio_encoder_mode_set)(drm_encoder* encoder, const drm_display_mode* adjusted_mode);
};
extern const dce_legacy_gen dce_v8_0_gen;
extern const dce_legacy_gen dce_v6_0_gen;
// DCE 6 for the SI chips, DCE 8 for every other.
const dce_legacy_gen& dce_legacy_gen_of(const zeduve_device* adev);
// Early init with a generation's counts and display operations: -22 on a
// chip the generation does not drive (a DCE 8 block on an SI chip).
int dce_legacy_early_init(zeduve_device* adev, const dce_legacy_gen& g);
// Switches the engine off with a generation's VGA render state and count.
void dce_legacy_disable_dce(zeduve_device* adev, const dce_legacy_gen& g);

// The block's version records: 8.0, 8.1, 8.2, 8.3 and 8.5 share one hook
// table.  An unknown minor gives the 8.0 record.
const zeduve_ip_block_version* dce_v8_0_ip_block_for(u32 minor);
extern const zeduve_ip_funcs dce_v8_0_ip_funcs;
extern const zeduve_display_funcs dce_v8_0_display_funcs;

// The IP hooks (exported for the block tests).
int dce_v8_0_early_init(zeduve_device* adev);
int dce_v8_0_sw_init(zeduve_device* adev);
int dce_v8_0_sw_fini(zeduve_device* adev);
int dce_v8_0_hw_init(zeduve_device* adev);
int dce_v8_0_hw_fini(zeduve_device* adev);
int dce_v8_0_suspend(zeduve_device* adev);
int dce_v8_0_resume(zeduve_device* adev);
int dce_v8_0_soft_reset(zeduve_device* adev);

void dce_v8_0_encoder_add(zeduve_device* adev, u32 encoder_enum, u32 supported_device, u16 caps);
void dce_v8_0_disable_dce(zeduve_device* adev);
void dce_v8_0_set_vga_render_state(zeduve_device* adev, bool render);

// Hot-plug pins: sense, polarity, the GPIO register, set-up and teardown.
bool dce_v8_0_hpd_sense(zeduve_device* adev, int hpd);
void dce_v8_0_hpd_set_polarity(zeduve_device* adev, int hpd);
u32 dce_v8_0_hpd_get_gpio_reg(zeduve_device* adev);
void dce_v8_0_hpd_init(zeduve_device* adev);
void dce_v8_0_hpd_fini(zeduve_device* adev);

// Interrupt set and process operations of the three sources.
int dce_v8_0_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v8_0_crtc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int dce_v8_0_set_pageflip_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v8_0_pageflip_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int dce_v8_0_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
int dce_v8_0_hpd_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

// Audio endpoints through the index/data pair of each pin.
u32 dce_v8_0_audio_endpt_rreg(zeduve_device* adev, u32 block_offset, u32 reg);
void dce_v8_0_audio_endpt_wreg(zeduve_device* adev, u32 block_offset, u32 reg, u32 v);

}  // namespace orv
