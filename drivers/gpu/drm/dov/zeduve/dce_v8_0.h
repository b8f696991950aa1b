// The DCE 8 display engine of the CIK parts as an IP block: its mode
// information, CRTCs, encoders and (through the video BIOS) connectors, its
// three interrupt sources, the hot-plug pins, soft reset and switching the
// engine off for the virtual display.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct zeduve_ip_block_version;
struct zeduve_iv_entry;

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
