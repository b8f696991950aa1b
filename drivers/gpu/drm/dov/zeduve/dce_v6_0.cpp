// The DCE 6 display engine as an IP block: the DCE 8 block's hooks with
// the DCE 6 generation's table, counts, soft reset and VGA render state.
#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace r6 = regs::dce6;

// Describes DCE 6 to the code it shares with DCE 8. The generation record carries register
// addresses, flags and functions that the shared hooks look up through the device's chip, while
// the IP table mixes those DCE 8 hooks with a few local ones. Early init passes the record on and
// takes its counts from this switch; a chip without a row gets 0 CRTCs, which makes early init
// fail.
dce_v6_0_counts dce_v6_0_counts_of(u32 asic_type) {
  switch (asic_type) {
    case CHIP_VEZIZU:
    case CHIP_ROVAZAZI:
    case CHIP_VODEZ: return {6, 6, 6, 6};
    case CHIP_RIZOV: return {2, 2, 2, 2};
    default: return {0, 0, 0, 0};
  }
}

namespace {

// Adapts the count structure to the signature of the generation record. A null pointer skips that
// count, which lets a caller ask for the CRTC number alone.
int dce6_counts(u32 asic_type, int* num_hpd, int* num_dig, int* audio_pins) {
  const dce_v6_0_counts c = dce_v6_0_counts_of(asic_type);
  if (num_hpd) *num_hpd = c.num_hpd;
  if (num_dig) *num_dig = c.num_dig;
  if (audio_pins) *audio_pins = c.audio_pins;
  return c.num_crtc;
}

// The engine is reported idle without reading a register, and the gating requests succeed without
// doing anything.
bool always_idle(zeduve_device*) { return true; }
int idle_wait(zeduve_device*) { return 0; }
int set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }

}  // namespace

int dce_v6_0_early_init(zeduve_device* adev) { return dce_legacy_early_init(adev, dce_v6_0_gen); }

int dce_v6_0_soft_reset(zeduve_device*) {
  DRM_INFO("xxxx: dce_v6_0_soft_reset --- no impl!!\n");
  return 0;
}

void dce_v6_0_set_vga_render_state(zeduve_device* adev, bool) {
  // The render argument is ignored: switching VGA on or off clears the same status bits and keeps
  // the rest of the register.
  WREG32(r6::mmVGA_RENDER_CONTROL, RREG32(r6::mmVGA_RENDER_CONTROL) & ~r6::VGA_VSTATUS_CNTL_MASK);
}

void dce_v6_0_disable_dce(zeduve_device* adev) { dce_legacy_disable_dce(adev, dce_v6_0_gen); }

// A depth other than 6 or 8, for example 10, gives 0 with or without dither.
u32 dce_v6_0_bit_depth_control(int bpc, bool dither) {
  switch (bpc) {
    case 6: return dither ? 0xA100 : 0x1;
    case 8: return dither ? 0xF100 : 0x11;
    default: return 0;
  }
}

bool dce_v6_0_ext_mode_fixup(drm_encoder*, const drm_display_mode*, drm_display_mode*) { return true; }

const zeduve_display_funcs dce_v6_0_display_funcs = {
    .bandwidth_update = dce_v6_0_bandwidth_update,
    .vblank_get_counter = dce_v8_0_vblank_get_counter,
    .backlight_set_level = zeduve_atomrom_encoder_set_backlight_level,
    .backlight_get_level = zeduve_atomrom_encoder_get_backlight_level,
    .hpd_sense = dce_v8_0_hpd_sense,
    .hpd_set_polarity = dce_v8_0_hpd_set_polarity,
    .hpd_get_gpio_reg = dce_v8_0_hpd_get_gpio_reg,
    .page_flip = dce_v8_0_page_flip,
    .page_flip_get_scanoutpos = dce_v8_0_crtc_get_scanoutpos,
    .add_encoder = dce_v8_0_encoder_add,
    .add_connector = zeduve_connector_add,
};

const zeduve_ip_funcs dce_v6_0_ip_funcs = {
    .name = "dce_v6_0",
    .early_init = dce_v6_0_early_init,
    .sw_init = dce_v8_0_sw_init,
    .sw_fini = dce_v8_0_sw_fini,
    .hw_init = dce_v8_0_hw_init,
    .hw_fini = dce_v8_0_hw_fini,
    .suspend = dce_v8_0_suspend,
    .resume = dce_v8_0_resume,
    .is_idle = always_idle,
    .wait_for_idle = idle_wait,
    .soft_reset = dce_v6_0_soft_reset,
    .set_clockgating_state = set_cg,
    .set_powergating_state = set_pg,
};

// The shared code reads these fields instead of testing the chip. A vline_int_reg of 0 means that
// vline enable requests are dropped, although a vline interrupt can still be acknowledged. With
// mode_config_before_crtcs set, the initialized flag is already true while CRTCs are being
// created, so the bandwidth_update guard lets calls through. surface_bandwidth_update names the
// pair update directly and so passes that guard by.
const dce_legacy_gen dce_v6_0_gen = {
    .major = 6,
    .ip_funcs = &dce_v6_0_ip_funcs,
    .display_funcs = &dce_v6_0_display_funcs,
    .vblank_int_reg = r6::mmINT_MASK,
    .vblank_int_bit = r6::VBLANK_INT_MASK,
    .vline_int_reg = 0,
    .vline_int_bit = 0,
    .vblank_ack_reg = r6::mmVBLANK_STATUS,
    .vline_ack_reg = r6::mmVLINE_STATUS,
    .lb_desktop_height_reg = r6::mmLB_DESKTOP_HEIGHT,
    .endpoint_index_bits = r6::AZ_ENDPOINT_REG_WRITE_EN,
    .wm_set_shift = r6::WATERMARK_SET_SHIFT,
    .priority_marks = true,
    .max_cursor = 64,
    .vga_control_around_bios = false,
    .gamma_alpha_control = false,
    .mode_config_before_crtcs = true,
    .audio_on_dp = true,
    .dac_bit_depth = true,
    .dp_pll_ppll0 = true,
    .afmt_oom_message = true,
    .counts = dce6_counts,
    .bit_depth_control = dce_v6_0_bit_depth_control,
    .set_vga_render_state = dce_v6_0_set_vga_render_state,
    .surface_bandwidth_update = dce_v6_0_pair_bandwidth_update,
    .audio_encoder_mode_set = dce_v6_0_audio_encoder_mode_set,
};

namespace {
constexpr zeduve_ip_block_version dce_v6_versions[] = {
    {DOV_IP_BLOCK_TYPE_DCE, 6, 0, 0, &dce_v6_0_ip_funcs},
    {DOV_IP_BLOCK_TYPE_DCE, 6, 4, 0, &dce_v6_0_ip_funcs},
};
}  // namespace

const zeduve_ip_block_version* dce_v6_0_ip_block_for(u32 minor) {
  // Minor 4 finds the second record; minor 1 matches none and gets the first, so the result is not
  // null.
  for (const zeduve_ip_block_version& v : dce_v6_versions)
    if (v.minor == minor) return &v;
  return &dce_v6_versions[0];
}

}  // namespace orv
