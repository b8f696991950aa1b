// The DCE 8 display engine as an IP block: counts per chip, the mode
// configuration, CRTCs, encoders and connectors from the video BIOS, the
// vblank/vline, page-flip and hot-plug interrupt sources with the hot-plug
// pins, the AFMT and audio-pin records, soft reset, suspend and resume, and
// switching the engine off.
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_cursor.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_plane_helper.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/timer.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace r8 = regs::dce8;

namespace {

// Runs the DCE 8 display engine and, through a generation record found by chip, the DCE 6 one as
// well. Early init fills in counts and interrupt tables, software init builds the mode objects,
// AFMT blocks and audio pins from those counts, and hardware init programs the engine; the fini
// hooks release what these took. Interrupts arrive by source id, which is turned into a CRTC or
// pin index that selects the registers to acknowledge. The device's mode information is the state
// they all share.
constexpr u32 DCE8_CRTC_IRQ_SRC_BASE = 1;     // source ids 1 to num_crtc
constexpr u32 DCE8_PAGEFLIP_SRC_BASE = 8;     // 8, 10, ..., 18
constexpr u32 DCE8_HPD_SRC = 42;
constexpr int DCE8_AUDIO_PINS_FULL = 7;
constexpr int DCE8_AUDIO_PINS_SMALL = 3;

// CRTCs of a DCE 8 chip (0: not one) with its pins and digital encoders.
int dce8_counts(u32 asic_type, int* num_hpd, int* num_dig, int* audio_pins) {
  int crtcs = 0, pins = 0;
  switch (asic_type) {
    case CHIP_ZUVADIV: crtcs = 6, pins = DCE8_AUDIO_PINS_FULL; break;
    case CHIP_RAZOZO: crtcs = 4, pins = DCE8_AUDIO_PINS_FULL; break;
    case CHIP_VAVUZI: crtcs = 2, pins = DCE8_AUDIO_PINS_SMALL; break;
    case CHIP_VURURI: crtcs = 6, pins = DCE8_AUDIO_PINS_FULL; break;
    case CHIP_ZODUDEV: crtcs = 2, pins = DCE8_AUDIO_PINS_SMALL; break;
    default: break;
  }
  // The pin and encoder counts are filled even for a chip that is not in the switch, so a caller
  // must test the returned CRTC count first, as early init does. A null pointer skips that count.
  if (num_hpd) *num_hpd = 6;
  if (num_dig) *num_dig = asic_type == CHIP_RAZOZO ? 7 : 6;
  if (audio_pins) *audio_pins = pins;
  return crtcs;
}

int num_crtc_of(const dce_legacy_gen& g, u32 asic_type) { return g.counts(asic_type, nullptr, nullptr, nullptr); }
int audio_pins_of(const dce_legacy_gen& g, u32 asic_type) {
  int pins = 0;
  (void)g.counts(asic_type, nullptr, nullptr, &pins);
  return pins;
}

bool panel_connector(const drm_connector* c) {
  return c->connector_type == DRM_MODE_CONNECTOR_eDP || c->connector_type == DRM_MODE_CONNECTOR_LVDS;
}

// --- CRTC, encoder and their tables -----------------------------------------------

void dce_v8_0_crtc_destroy(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = drm_to_adev(crtc->dev);
  // Empties the device's slot only if it still holds this CRTC. Code that tests the slot for null,
  // such as the page-flip interrupt, then does not follow a freed pointer.
  if (zc->crtc_id >= 0 && zc->crtc_id < ZEDUVE_MAX_CRTCS && adev->mode_info.crtcs[zc->crtc_id] == zc)
    adev->mode_info.crtcs[zc->crtc_id] = nullptr;
  // The DRM object is embedded in zc, so it has to be cleaned up before the memory goes.
  drm_crtc_cleanup(crtc);
  kfree(zc);
}

constexpr drm_crtc_funcs dce_v8_0_crtc_funcs = {
    .cursor_set2 = dce_v8_0_crtc_cursor_set2,
    .cursor_move = dce_v8_0_crtc_cursor_move,
    .gamma_set = dce_v8_0_crtc_gamma_set,
    .destroy = dce_v8_0_crtc_destroy,
    .set_config = zeduve_display_crtc_set_config,
    .page_flip_target = zeduve_display_crtc_page_flip_target,
    .get_vblank_counter = zeduve_kms_get_vblank_counter,
    .enable_vblank = zeduve_kms_enable_vblank,
    .disable_vblank = zeduve_kms_disable_vblank,
    .get_vblank_timestamp = drm_crtc_vblank_helper_get_vblank_timestamp,
};

void dce_v8_0_encoder_destroy(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  // enc_priv is an allocation of its own; encoder_add leaves it null for DAC and external
  // encoders, which kfree accepts. The DRM encoder is part of ze, so ze is freed last.
  kfree(ze->enc_priv);
  drm_encoder_cleanup(encoder);
  kfree(ze);
}

constexpr drm_encoder_funcs dce_v8_0_encoder_funcs = {
    .destroy = dce_v8_0_encoder_destroy,
};

// The hooks of external encoders touch no register; both external tables below point at them.
void ext_noop(drm_encoder*) {}
void ext_dpms(drm_encoder*, int) {}
void ext_mode_set(drm_encoder*, drm_display_mode*, drm_display_mode*) {}

constexpr drm_encoder_helper_funcs dce_v8_0_dac_helper_funcs = {
    .dpms = zeduve_atomrom_encoder_dpms,
    .mode_fixup = zeduve_atomrom_encoder_mode_fixup,
    .prepare = dce_v8_0_encoder_prepare,
    .commit = dce_v8_0_encoder_commit,
    .mode_set = dce_v8_0_encoder_mode_set,
    .detect = zeduve_atomrom_encoder_dac_detect,
};
constexpr drm_encoder_helper_funcs dce_v8_0_dig_helper_funcs = {
    .dpms = zeduve_atomrom_encoder_dpms,
    .mode_fixup = zeduve_atomrom_encoder_mode_fixup,
    .prepare = dce_v8_0_encoder_prepare,
    .commit = dce_v8_0_encoder_commit,
    .mode_set = dce_v8_0_encoder_mode_set,
    .detect = zeduve_atomrom_encoder_dig_detect,
    .disable = dce_v8_0_encoder_disable,
};
constexpr drm_encoder_helper_funcs dce_v8_0_ext_helper_funcs = {
    .dpms = ext_dpms,
    .prepare = ext_noop,
    .commit = ext_noop,
    .mode_set = ext_mode_set,
    .disable = ext_noop,
};
// DCE 6: the same with a mode_fixup that accepts every mode.
constexpr drm_encoder_helper_funcs dce_v6_0_ext_helper_funcs = {
    .dpms = ext_dpms,
    .mode_fixup = dce_v6_0_ext_mode_fixup,
    .prepare = ext_noop,
    .commit = ext_noop,
    .mode_set = ext_mode_set,
    .disable = ext_noop,
};

// The tests are a priority: a device mask with both an LCD and a CRT bit gives LVDS. For an LCD it
// also changes rmx_type, so encoder_add must store its RMX_OFF default before calling this.
int lcd_dac_or_tmds(u32 devices, zeduve_encoder* ze) {
  if (devices & ATOM_DEVICE_LCD_SUPPORT) {
    ze->rmx_type = RMX_FULL;
    return DRM_MODE_ENCODER_LVDS;
  }
  if (devices & ATOM_DEVICE_CRT_SUPPORT) return DRM_MODE_ENCODER_DAC;
  return DRM_MODE_ENCODER_TMDS;
}

// Destroys every mode object the block made: encoders, connectors, CRTCs
// with their primary planes.  The properties stay with the mode
// configuration, which frees them with the DRM device.
void destroy_mode_objects(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  drm_encoder *encoder, *et;
  // The safe form of the walk remembers the next entry, because destroy unlinks and frees the
  // current one.
  list_for_each_entry_safe(encoder, et, &mc->encoder_list, head) {
    if (encoder->funcs && encoder->funcs->destroy) encoder->funcs->destroy(encoder);
  }
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  // Connectors are reference counted: this drops the reference held since creation, and the object
  // goes when the last holder lets go.
  drm_for_each_connector_iter(connector, &iter) drm_connector_put(connector);
  drm_connector_list_iter_end(&iter);
  // The final release of a connector dropped during the walk can be left to this work item.
  // Waiting for it ensures that such connectors are gone before the CRTCs are freed.
  flush_work(&mc->connector_free_work);
  drm_crtc *crtc, *ct;
  list_for_each_entry_safe(crtc, ct, &mc->crtc_list, head) {
    // Taken before the CRTC is destroyed, since the pointer lives in the memory that destroy
    // frees.
    drm_plane* primary = crtc->primary;
    if (crtc->funcs->destroy) crtc->funcs->destroy(crtc);
    if (primary && primary->funcs && primary->funcs->destroy) primary->funcs->destroy(primary);
  }
}

void free_afmt(zeduve_device* adev, int n) {
  for (int i = 0; i < n && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) {
    kfree(adev->mode_info.afmt[i]);
    // With the slot cleared, a partly filled table or a second call only passes null to kfree.
    adev->mode_info.afmt[i] = nullptr;
  }
}

void audio_enable(zeduve_device* adev, zeduve_audio_pin* pin, bool enable) {
  if (!pin) return;
  dce_v8_0_audio_endpt_wreg(adev, pin->offset, r8::AZ_HOT_PLUG_CONTROL, enable ? r8::AZ_AUDIO_ENABLED : 0);
}

void audio_disable_all(zeduve_device* adev) {
  // Without audio the pins were not set up by software init, so their offsets must not be used.
  if (!adev->mode_info.audio.enabled) return;
  for (int i = 0; i < adev->mode_info.audio.num_pins; i++) audio_enable(adev, &adev->mode_info.audio.pin[i], false);
}

constexpr zeduve_irq_src_funcs crtc_irq_funcs = {.set = dce_v8_0_set_crtc_irq_state, .process = dce_v8_0_crtc_irq};
constexpr zeduve_irq_src_funcs pageflip_irq_funcs = {.set = dce_v8_0_set_pageflip_irq_state,
                                                     .process = dce_v8_0_pageflip_irq};
constexpr zeduve_irq_src_funcs hpd_irq_funcs = {.set = dce_v8_0_set_hpd_irq_state, .process = dce_v8_0_hpd_irq};

bool always_idle(zeduve_device*) { return true; }
int idle_wait(zeduve_device*) { return 0; }
int set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }

}  // namespace

// --- Display operations -----------------------------------------------------------

const zeduve_display_funcs dce_v8_0_display_funcs = {
    .bandwidth_update = dce_v8_0_bandwidth_update,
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

// --- Audio endpoints -----------------------------------------------------------------

u32 dce_v8_0_audio_endpt_rreg(zeduve_device* adev, u32 block_offset, u32 reg) {
  unsigned long flags;
  // Index and data registers form a pair: another access between the two would redirect this one
  // to the wrong endpoint register. Interrupts are off as well, so a handler on this CPU cannot
  // spin on the held lock.
  spin_lock_irqsave(&adev->audio_endpt_idx_lock, flags);
  WREG32(r8::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + block_offset, reg);
  const u32 v = RREG32(r8::mmAUDIO_F0_CODEC_ENDPOINT_DATA + block_offset);
  spin_unlock_irqrestore(&adev->audio_endpt_idx_lock, flags);
  return v;
}

void dce_v8_0_audio_endpt_wreg(zeduve_device* adev, u32 block_offset, u32 reg, u32 v) {
  unsigned long flags;
  spin_lock_irqsave(&adev->audio_endpt_idx_lock, flags);
  // The generation adds its own bits to the index of a write: DCE 6 needs a write-enable bit,
  // while DCE 8 adds 0. Reads send the plain index.
  WREG32(r8::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + block_offset, reg | dce_legacy_gen_of(adev).endpoint_index_bits);
  WREG32(r8::mmAUDIO_F0_CODEC_ENDPOINT_DATA + block_offset, v);
  spin_unlock_irqrestore(&adev->audio_endpt_idx_lock, flags);
}

// --- Hot-plug pins -----------------------------------------------------------------------

bool dce_v8_0_hpd_sense(zeduve_device* adev, int hpd) {
  // Connectors without a hot-plug pin carry an index outside the range. They read as not connected
  // and do not index the offset table.
  if (hpd < 0 || hpd >= adev->mode_info.num_hpd) return false;
  return (RREG32(r8::mmDC_HPD1_INT_STATUS + r8::HPD_OFFSETS[hpd]) & r8::DC_HPD_SENSE) != 0;
}

void dce_v8_0_hpd_set_polarity(zeduve_device* adev, int hpd) {
  if (hpd < 0 || hpd >= adev->mode_info.num_hpd) return;
  // The polarity depends on the present level: connected clears the bit and disconnected sets it,
  // so that the interrupt reports the opposite change. It has to be set again after the level has
  // changed.
  const bool connected = dce_v8_0_hpd_sense(adev, hpd);
  const u32 reg = r8::mmDC_HPD1_INT_CONTROL + r8::HPD_OFFSETS[hpd];
  u32 v = RREG32(reg);
  if (connected) v &= ~r8::DC_HPD_INT_POLARITY;
  else v |= r8::DC_HPD_INT_POLARITY;
  WREG32(reg, v);
}

u32 dce_v8_0_hpd_get_gpio_reg(zeduve_device*) { return r8::mmDC_GPIO_HPD_A; }

void dce_v8_0_hpd_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    const int hpd = to_zeduve_connector(connector)->hpd.hpd;
    // Must match the test in hpd_fini, so that each interrupt reference taken here is also given
    // back there.
    if (hpd < 0 || hpd >= adev->mode_info.num_hpd) continue;
    const u32 ctl = r8::mmDC_HPD1_CONTROL + r8::HPD_OFFSETS[hpd];
    WREG32(ctl, RREG32(ctl) | r8::DC_HPD_EN);
    // Built-in panels get their pin enabled but its interrupt switched off, and no reference is
    // taken for them.
    if (panel_connector(connector)) {
      const u32 ic = r8::mmDC_HPD1_INT_CONTROL + r8::HPD_OFFSETS[hpd];
      WREG32(ic, RREG32(ic) & ~r8::DC_HPD_INT_EN);
      continue;
    }
    // The polarity is set before the interrupt is requested, so that the pin is armed for the next
    // change and not for its present state.
    dce_v8_0_hpd_set_polarity(adev, hpd);
    (void)zeduve_irq_get(adev, &adev->hpd_irq, static_cast<u32>(hpd));
  }
  drm_connector_list_iter_end(&iter);
}

void dce_v8_0_hpd_fini(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    const int hpd = to_zeduve_connector(connector)->hpd.hpd;
    if (hpd < 0 || hpd >= adev->mode_info.num_hpd) continue;
    // Switches the whole pin off, for panels as well.
    WREG32(r8::mmDC_HPD1_CONTROL + r8::HPD_OFFSETS[hpd], 0);
    // Panels are left out because hpd_init took no reference for them.
    if (!panel_connector(connector)) (void)zeduve_irq_put(adev, &adev->hpd_irq, static_cast<u32>(hpd));
  }
  drm_connector_list_iter_end(&iter);
}

// --- Interrupt sources ---------------------------------------------------------------------

namespace {
void set_crtc_int(zeduve_device* adev, int crtc, u32 int_reg, u32 bit, u32 state) {
  // The interrupt types have room for six CRTCs, but a chip may have fewer. Type 4 on a chip with
  // two CRTCs ends here without touching a register.
  if (crtc >= adev->mode_info.num_crtc) {
    DRM_DEBUG("invalid crtc %d\n", crtc);
    return;
  }
  const u32 reg = int_reg + r8::CRTC_OFFSETS[crtc];
  // States other than 0 and 1 change nothing. The read-modify-write matters on DCE 8, where the
  // vblank and vline enable bits share one register.
  if (state == 0) WREG32(reg, RREG32(reg) & ~bit);
  else if (state == 1) WREG32(reg, RREG32(reg) | bit);
}
}  // namespace

int dce_v8_0_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  const dce_legacy_gen& g = dce_legacy_gen_of(adev);
  // Types 0-5 are the vblank and 6-11 the vline interrupts of CRTCs 0-5, so type 9 is the vline of
  // CRTC 3. A generation whose vline register is 0 ignores the vline types. The result is 0 even
  // for an unknown type.
  if (type < 6) set_crtc_int(adev, static_cast<int>(type), g.vblank_int_reg, g.vblank_int_bit, state);
  else if (type < 12 && g.vline_int_reg)
    set_crtc_int(adev, static_cast<int>(type - 6), g.vline_int_reg, g.vline_int_bit, state);
  return 0;
}

int dce_v8_0_crtc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry) {
  // Source 1 is CRTC 0. The subtraction is unsigned, so source 0 wraps to a huge value and the
  // range test below rejects it.
  const u32 crtc = entry->src_id - DCE8_CRTC_IRQ_SRC_BASE;
  if (crtc >= 6) {
    DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
    return 0;
  }
  const dce_legacy_gen& g = dce_legacy_gen_of(adev);
  const u32 status = RREG32(r8::DISP_INTERRUPT_STATUS[crtc]);
  switch (entry->src_data[0]) {
    case 0:
      // Acknowledges only an interrupt that the status register shows as pending. An event without
      // it is logged but still goes on to the vblank handling.
      if (status & r8::DISP_INT_VBLANK) WREG32(g.vblank_ack_reg + r8::CRTC_OFFSETS[crtc], r8::LB_STATUS_ACK);
      else DRM_DEBUG("IH: IH event w/o asserted irq bit?\n");
      // The vblank type number equals the CRTC index, so the index can be used directly. DRM is
      // told only while the interrupt is enabled.
      if (zeduve_irq_enabled(adev, source, crtc)) (void)drm_handle_vblank(adev_to_drm(adev), crtc);
      DRM_DEBUG("IH: D%d vblank\n", crtc + 1);
      break;
    case 1:
      if (status & r8::DISP_INT_VLINE) WREG32(g.vline_ack_reg + r8::CRTC_OFFSETS[crtc], r8::LB_STATUS_ACK);
      else DRM_DEBUG("IH: IH event w/o asserted irq bit?\n");
      DRM_DEBUG("IH: D%d vline\n", crtc + 1);
      break;
    default:
      DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
      break;
  }
  return 0;
}

int dce_v8_0_set_pageflip_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // Unlike the vblank and hot-plug versions, a bad type is an error here and returns -22.
  if (type >= static_cast<u32>(adev->mode_info.num_crtc)) {
    DRM_ERROR("invalid pageflip crtc %d\n", type);
    return -EINVAL;
  }
  const u32 reg = r8::mmGRPH_INTERRUPT_CONTROL + r8::CRTC_OFFSETS[type];
  const u32 v = RREG32(reg);
  WREG32(reg, state ? v | r8::GRPH_PFLIP_INT_MASK : v & ~r8::GRPH_PFLIP_INT_MASK);
  return 0;
}

int dce_v8_0_pageflip_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // The ids are two apart: source 12 gives (12 - 8) / 2 = CRTC 2. The value is computed before the
  // lower bound is tested, but an id below 8 is rejected before the result indexes anything.
  const u32 crtc_id = (entry->src_id - DCE8_PAGEFLIP_SRC_BASE) / 2;
  if (entry->src_id < DCE8_PAGEFLIP_SRC_BASE || crtc_id >= static_cast<u32>(adev->mode_info.num_crtc)) {
    DRM_ERROR("invalid pageflip crtc %d\n", crtc_id);
    return -EINVAL;
  }
  const u32 st = r8::mmGRPH_INTERRUPT_STATUS + r8::CRTC_OFFSETS[crtc_id];
  // Acknowledged before the flip is completed, and only when pending. Only the clear bit is
  // written, so the rest of the status is not written back.
  if (RREG32(st) & r8::GRPH_PFLIP_INT_OCCURRED) WREG32(st, r8::GRPH_PFLIP_INT_CLEAR);
  zeduve_crtc* zc = adev->mode_info.crtcs[crtc_id];
  // The slot is empty once the CRTC has been destroyed; the interrupt has been acknowledged by
  // then.
  if (!zc) return 0;
  (void)zeduve_display_flip_done(adev, zc);
  return 0;
}

int dce_v8_0_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type >= static_cast<u32>(adev->mode_info.num_hpd)) {
    // A pin out of range is only logged and still returns 0, so a caller cannot tell it from
    // success.
    DRM_DEBUG("invalid hdp %d\n", type);
    return 0;
  }
  const u32 reg = r8::mmDC_HPD1_INT_CONTROL + r8::HPD_OFFSETS[type];
  if (state == 0) WREG32(reg, RREG32(reg) & ~r8::DC_HPD_INT_EN);
  else if (state == 1) WREG32(reg, RREG32(reg) | r8::DC_HPD_INT_EN);
  return 0;
}

int dce_v8_0_hpd_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // One source id serves all pins, so the pin number comes from the event data and has to be
  // checked before it is used as an index.
  const u32 hpd = entry->src_data[0];
  if (hpd >= static_cast<u32>(adev->mode_info.num_hpd)) {
    DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
    return 0;
  }
  // The interrupt status array is indexed by pin here and by CRTC in the vblank handler; each of
  // its registers carries a vblank, a vline and a hot-plug bit.
  if (RREG32(r8::DISP_INTERRUPT_STATUS[hpd]) & r8::DISP_INT_HPD) {
    const u32 reg = r8::mmDC_HPD1_INT_CONTROL + r8::HPD_OFFSETS[hpd];
    // The acknowledge bit shares the register with the enable and polarity bits, which the
    // read-modify-write keeps.
    WREG32(reg, RREG32(reg) | r8::DC_HPD_INT_ACK);
    // The rest is left to a work item, since code in interrupt context must not sleep.
    schedule_work(&adev->hotplug_work);
    DRM_DEBUG("IH: HPD%d\n", hpd + 1);
  }
  return 0;
}

// --- Encoders ---------------------------------------------------------------------------------

void dce_v8_0_encoder_add(zeduve_device* adev, u32 encoder_enum, u32 supported_device, u16 caps) {
  drm_device* dev = adev_to_drm(adev);
  drm_encoder* encoder;
  // The same encoder may be reported once per device it serves. A repeat only adds its device
  // bits; type, helper table and private data stay those of the first call.
  drm_for_each_encoder(encoder, dev) {
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    if (ze->encoder_enum == encoder_enum) {
      ze->devices |= supported_device;
      return;
    }
  }
  // The low byte is the object id: an enum of 0x2115 gives 0x15. The search above compares the
  // whole enum, so two encoders with the same id but different upper bits remain separate.
  const u32 id = encoder_enum & 0xFF;
  enum { DAC, DIG, EXT, NONE } kind = NONE;
  switch (id) {
    case 0x15: case 0x16: kind = DAC; break;
    case 0x14: case 0x1E: case 0x20: case 0x21: case 0x25: kind = DIG; break;
    case 0x08: case 0x09: case 0x0C: case 0x0D: case 0x0E: case 0x10: case 0x11: case 0x22: case 0x23:
      kind = EXT;
      break;
    default: break;
  }
  // An unknown id is dropped without a message, before anything is allocated.
  if (kind == NONE) return;

  auto* ze = static_cast<zeduve_encoder*>(kzalloc(sizeof(zeduve_encoder), GFP_KERNEL));
  if (!ze) return;
  encoder = &ze->base;
  encoder->dev = dev;   // the panel lookup below reads the device through it
  const int n = adev->mode_info.num_crtc;
  // One bit for each CRTC the encoder may use: four CRTCs give 0xF, six give 0x3F and one gives
  // 0x1. Other counts, two among them, give 0x3.
  encoder->possible_crtcs = n == 4 ? 0xF : n == 6 ? 0x3F : n == 1 ? 0x1 : 0x3;
  ze->encoder_enum = encoder_enum;
  ze->encoder_id = id;
  ze->devices = supported_device;
  ze->rmx_type = RMX_OFF;
  ze->underscan_type = 0;
  ze->is_ext_encoder = false;
  ze->caps = caps;

  int type;
  const drm_encoder_helper_funcs* helper;
  switch (kind) {
    case DAC:
      type = DRM_MODE_ENCODER_DAC;
      helper = &dce_v8_0_dac_helper_funcs;
      break;
    case DIG:
      // Called after the defaults above, because it may turn rmx_type into RMX_FULL.
      type = lcd_dac_or_tmds(ze->devices, ze);
      // The LCD bit decides which structure enc_priv points to, so later code has to test the same
      // bit before it casts the pointer.
      ze->enc_priv = ze->devices & ATOM_DEVICE_LCD_SUPPORT ? static_cast<void*>(zeduve_atomrom_encoder_get_lcd_info(ze))
                                                            : static_cast<void*>(zeduve_atomrom_encoder_get_dig_info(ze));
      helper = &dce_v8_0_dig_helper_funcs;
      break;
    default:
      type = lcd_dac_or_tmds(ze->devices, ze);
      ze->is_ext_encoder = true;
      // Only the mode_fixup hook differs: DCE 6 has one that accepts every mode, while the DCE 8
      // table leaves the slot empty.
      helper = dce_legacy_gen_of(adev).major == 6 ? &dce_v6_0_ext_helper_funcs : &dce_v8_0_ext_helper_funcs;
      break;
  }
  // If DRM does not take the encoder, its destroy hook will not run, so both allocations are
  // released here.
  if (drm_encoder_init(dev, encoder, &dce_v8_0_encoder_funcs, type, nullptr)) {
    kfree(ze->enc_priv);
    kfree(ze);
    return;
  }
  // The helper table goes on only after registration has succeeded.
  drm_encoder_helper_add(encoder, helper);
}

// --- VGA and the engine off --------------------------------------------------------------------

void dce_v8_0_set_vga_render_state(zeduve_device* adev, bool render) {
  u32 v = RREG32(r8::mmVGA_HDP_CONTROL);
  // Rendering on clears the memory-disable bit and rendering off sets it. The status bits of the
  // second register are cleared in both cases.
  v = render ? v & ~r8::VGA_MEMORY_DISABLE : v | r8::VGA_MEMORY_DISABLE;
  WREG32(r8::mmVGA_HDP_CONTROL, v);
  v = RREG32(r8::mmVGA_RENDER_CONTROL) & ~r8::VGA_VSTATUS_CNTL_MASK;
  WREG32(r8::mmVGA_RENDER_CONTROL, v);
}

// Takes its CRTC count from the chip and not from the mode information, so it also works when
// early init has not run. A chip without a row gives 0 and the loop does nothing.
void dce_legacy_disable_dce(zeduve_device* adev, const dce_legacy_gen& g) {
  if (zeduve_atomrom_has_display_paths(adev)) g.set_vga_render_state(adev, false);
  const int n = num_crtc_of(g, adev->asic_type);
  for (int i = 0; i < n; i++) {
    const u32 ctl = r8::mmCRTC_CONTROL + r8::CRTC_OFFSETS[i];
    const u32 v = RREG32(ctl);
    if (v & r8::CRTC_MASTER_EN) {
      // The master enable is cleared between taking and releasing the update lock, so the change
      // takes effect as one update. CRTCs that are not running are left alone.
      WREG32(r8::mmCRTC_UPDATE_LOCK + r8::CRTC_OFFSETS[i], 1);
      WREG32(ctl, v & ~r8::CRTC_MASTER_EN);
      WREG32(r8::mmCRTC_UPDATE_LOCK + r8::CRTC_OFFSETS[i], 0);
    }
  }
}

void dce_v8_0_disable_dce(zeduve_device* adev) { dce_legacy_disable_dce(adev, dce_v8_0_gen); }

// --- IP hooks --------------------------------------------------------------------------------------

int dce_v8_0_early_init(zeduve_device* adev) { return dce_legacy_early_init(adev, dce_v8_0_gen); }

// Sets only tables and counts in memory, no registers. The interrupt sources registered by
// software init rely on the functions and type counts stored here.
int dce_legacy_early_init(zeduve_device* adev, const dce_legacy_gen& g) {
  zeduve_mode_info& mi = adev->mode_info;
  adev->audio_endpt_rreg = dce_v8_0_audio_endpt_rreg;
  adev->audio_endpt_wreg = dce_v8_0_audio_endpt_wreg;
  mi.funcs = g.display_funcs;
  int num_hpd = 0, num_dig = 0;
  mi.num_crtc = g.counts(adev->asic_type, &num_hpd, &num_dig, nullptr);
  // Without CRTCs the block cannot run; the error leaves the pin and encoder counts and the
  // interrupt tables unset.
  if (!mi.num_crtc) return -EINVAL;
  mi.num_hpd = num_hpd;
  mi.num_dig = num_dig;

  // The vline types start at 6 whatever the CRTC count. A chip with two CRTCs therefore has 8
  // types: 0 and 1 for vblank, 6 and 7 for vline, with 2-5 unused.
  adev->crtc_irq.num_types = mi.num_crtc ? 6 + static_cast<u32>(mi.num_crtc) : 0;
  adev->crtc_irq.funcs = &crtc_irq_funcs;
  adev->pageflip_irq.num_types = static_cast<u32>(mi.num_crtc);
  adev->pageflip_irq.funcs = &pageflip_irq_funcs;
  adev->hpd_irq.num_types = static_cast<u32>(mi.num_hpd);
  adev->hpd_irq.funcs = &hpd_irq_funcs;
  return 0;
}

int dce_v8_0_sw_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  zeduve_mode_info& mi = adev->mode_info;
  // From here on the record supplies what differs between the generations, so DCE 6 runs through
  // this same function.
  const dce_legacy_gen& g = dce_legacy_gen_of(adev);
  int r;

  // 1.
  for (int i = 0; i < mi.num_crtc; i++) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, DCE8_CRTC_IRQ_SRC_BASE + i, &adev->crtc_irq);
    if (r) return r;
  }
  // Registers all six page-flip ids, 8 to 18, whatever the CRTC count. The handler rejects those
  // beyond the chip's CRTCs.
  for (u32 i = DCE8_PAGEFLIP_SRC_BASE; i < 20; i += 2) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, i, &adev->pageflip_irq);
    if (r) return r;
  }
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, DCE8_HPD_SRC, &adev->hpd_irq);
  if (r) return r;
  // DCE 6 raises the flags before the CRTCs exist; DCE 8 raises them only in the last step. Code
  // that runs in between and tests the flag must cope with empty CRTC slots.
  if (g.mode_config_before_crtcs) {
    mi.mode_config_initialized = true;
    adev->mode_config_initialized = true;
  }

  // 2.
  drm_mode_config& mc = dev->mode_config;
  mc.funcs = &zeduve_mode_funcs;
  mc.async_page_flip = true;
  mc.max_width = 16384;
  mc.max_height = 16384;
  mc.preferred_depth = 24;
  mc.prefer_shadow = 1;
  mc.fb_base = adev->gmc.aper_base;

  // 3.
  r = zeduve_display_modeset_create_props(adev);
  if (r) return r;
  mc.max_width = 16384;
  mc.max_height = 16384;

  // 4.  From here a failure takes down what this init made (the device core
  // runs no software fini for a block whose software init failed).
  for (int i = 0; i < mi.num_crtc; i++) {
    auto* zc = static_cast<zeduve_crtc*>(kzalloc(sizeof(zeduve_crtc), GFP_KERNEL));
    if (!zc) {
      r = -ENOMEM;
      goto undo;
    }
    r = drm_modeset_helper_crtc_init(dev, &zc->base, &dce_v8_0_crtc_funcs);
    if (r) {
      // A CRTC that DRM did not accept is not on its list, so the common undo would miss it and it
      // is freed here. Those of earlier rounds are found through the list.
      kfree(zc);
      goto undo;
    }
    (void)drm_crtc_set_gamma_size(&zc->base, 256);
    // The limit is 64 pixels on DCE 6 and 128 on DCE 8. The mode configuration gets the same
    // value, as all CRTCs of a chip are alike.
    zc->max_cursor_width = g.max_cursor;
    zc->max_cursor_height = g.max_cursor;
    mc.cursor_width = static_cast<u32>(g.max_cursor);
    mc.cursor_height = static_cast<u32>(g.max_cursor);
    // Slot i and crtc_id must agree, since the destroy hook finds the slot to clear by the id.
    mi.crtcs[i] = zc;
    zc->crtc_id = i;
    zc->crtc_offset = r8::CRTC_OFFSETS[i];
    zc->pll_id = ZEDUVE_PLL_INVALID;
    zc->adjusted_clock = 0;
    zc->encoder = nullptr;
    zc->connector = nullptr;
    drm_crtc_helper_add(&zc->base, &dce_v8_0_crtc_helper_funcs);
  }

  // 5.
  if (!zeduve_atomrom_has_display_paths(adev) || !zeduve_atomrom_get_connector_info_from_object_table(adev)) {
    // Needs both a board with display paths and a readable connector table; the CRTCs made so far
    // are taken down again.
    r = -EINVAL;
    goto undo;
  }

  // 6.
  zeduve_display_print_display_setup(adev);

  // 7.
  for (int i = 0; i < mi.num_dig && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) mi.afmt[i] = nullptr;
  // One block for each digital encoder. The slots were cleared just before, so after a failure at
  // entry 3 the undo frees entries 0-2 and meets only null beyond them.
  for (int i = 0; i < mi.num_dig && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) {
    auto* a = static_cast<zeduve_afmt*>(kzalloc(sizeof(zeduve_afmt), GFP_KERNEL));
    if (!a) {
      if (g.afmt_oom_message) DRM_ERROR("Out of memory allocating afmt table\n");
      r = -ENOMEM;
      goto undo;
    }
    // The register distance of this encoder's block, which the audio code adds to each AFMT and
    // HDMI register address.
    a->offset = static_cast<int>(r8::DIG_OFFSETS[i]);
    a->id = i;
    mi.afmt[i] = a;
  }

  // 8.
  if (zeduve_audio) {
    // This flag later tells hardware init and fini whether the pin records are valid.
    mi.audio.enabled = true;
    mi.audio.num_pins = audio_pins_of(g, adev->asic_type);
    for (int i = 0; i < mi.audio.num_pins; i++) {
      zeduve_audio_pin& p = mi.audio.pin[i];
      // The value -1 marks rate, channels and sample size as not known yet.
      p.channels = -1;
      p.rate = -1;
      p.bits_per_sample = -1;
      p.status_bits = 0;
      p.category_code = 0;
      p.connected = false;
      p.offset = r8::AUDIO_PIN_OFFSETS[i];
      p.id = static_cast<u32>(i);
      // Starts each pin switched off. The offset has to be stored first, because the endpoint
      // write goes through it.
      audio_enable(adev, &p, false);
    }
  }

  // 9.
  drm_probe_helper_poll_init(dev);

  // 10.
  mi.mode_config_initialized = true;
  adev->mode_config_initialized = true;
  return 0;

// Shared exit for failures after CRTC creation has begun. Polling is started after the last step
// that can fail, so it does not need stopping here. The flags are lowered because DCE 6 has raised
// them already.
undo:
  free_afmt(adev, mi.num_dig);
  kfree(mi.bios_hardcoded_edid);
  mi.bios_hardcoded_edid = nullptr;
  mi.bios_hardcoded_edid_size = 0;
  destroy_mode_objects(dev);
  mi.mode_config_initialized = false;
  adev->mode_config_initialized = false;
  return r;
}

int dce_v8_0_sw_fini(zeduve_device* adev) {
  zeduve_mode_info& mi = adev->mode_info;
  // The pointer and the size are cleared together, so no later reader finds a length without data.
  kfree(mi.bios_hardcoded_edid);
  mi.bios_hardcoded_edid = nullptr;
  mi.bios_hardcoded_edid_size = 0;
  // Polling walks the connectors, so it must stop before they are destroyed below.
  drm_probe_helper_poll_fini(adev_to_drm(adev));
  if (zeduve_audio && mi.audio.enabled) mi.audio.enabled = false;
  free_afmt(adev, mi.num_dig);
  destroy_mode_objects(adev_to_drm(adev));
  mi.mode_config_initialized = false;
  adev->mode_config_initialized = false;
  return 0;
}

// Order counts: VGA rendering is off before the encoders and the display clock are programmed, and
// the hot-plug pins come after them. Resume runs the same function, so it must not depend on state
// left in the registers.
int dce_v8_0_hw_init(zeduve_device* adev) {
  dce_legacy_gen_of(adev).set_vga_render_state(adev, false);
  zeduve_atomrom_encoder_init_dig(adev);
  zeduve_atomrom_crtc_set_disp_eng_pll(adev, adev->clock.default_dispclk);
  // Takes a hot-plug interrupt reference for each external connector, which hw_fini gives back.
  dce_v8_0_hpd_init(adev);
  audio_disable_all(adev);
  for (int i = 0; i < adev->mode_info.num_crtc; i++)
    (void)zeduve_irq_get(adev, &adev->pageflip_irq, static_cast<u32>(i));
  return 0;
}

int dce_v8_0_hw_fini(zeduve_device* adev) {
  // Mirrors hardware init: the hot-plug and page-flip references are dropped for the same pins and
  // CRTCs, so the counts stay balanced over suspend and resume.
  dce_v8_0_hpd_fini(adev);
  audio_disable_all(adev);
  for (int i = 0; i < adev->mode_info.num_crtc; i++)
    (void)zeduve_irq_put(adev, &adev->pageflip_irq, static_cast<u32>(i));
  return 0;
}

int dce_v8_0_suspend(zeduve_device* adev) {
  // A failure here stops the suspend before the hardware is touched, so the interrupts stay
  // enabled.
  const int r = zeduve_display_suspend_helper(adev);
  if (r) return r;
  // Read while the engine is still up; resume writes this value back.
  adev->mode_info.bl_level = zeduve_atomrom_encoder_get_backlight_level_from_reg(adev);
  return dce_v8_0_hw_fini(adev);
}

int dce_v8_0_resume(zeduve_device* adev) {
  // The saved level goes back into the register before hardware init programs the encoders.
  zeduve_atomrom_encoder_set_backlight_level_to_reg(adev, adev->mode_info.bl_level);
  const int r = dce_v8_0_hw_init(adev);
  zeduve_mode_info& mi = adev->mode_info;
  // A board without a panel has no backlight encoder. Otherwise the level is read and set again
  // through the display functions, so that the encoder itself applies it and not just the
  // register.
  if (mi.bl_encoder && mi.funcs && mi.funcs->backlight_get_level && mi.funcs->backlight_set_level) {
    const u8 level = mi.funcs->backlight_get_level(mi.bl_encoder);
    mi.funcs->backlight_set_level(mi.bl_encoder, level);
  }
  // The hardware init result is tested only now, so the backlight is restored even when that step
  // reports a failure.
  if (r) return r;
  return zeduve_display_resume_helper(adev);
}

// Resets the display controller only if a running CRTC stands still. Each enabled CRTC starts as
// suspected, and a single change of its position counter clears it.
int dce_v8_0_soft_reset(zeduve_device* adev) {
  const int n = adev->mode_info.num_crtc;
  u32 counters[ZEDUVE_MAX_CRTCS] = {};
  bool hung[ZEDUVE_MAX_CRTCS] = {};
  bool any = false;
  for (int i = 0; i < n && i < ZEDUVE_MAX_CRTCS; i++) {
    // A CRTC that is switched off has a still counter by nature, so it is not suspected.
    if (RREG32(r8::mmCRTC_CONTROL + r8::CRTC_OFFSETS[i]) & r8::CRTC_MASTER_EN) {
      counters[i] = RREG32(r8::mmCRTC_STATUS_HV_COUNT + r8::CRTC_OFFSETS[i]);
      hung[i] = true;
      any = true;
    }
  }
  // Ten rounds with 100 us between them: a healthy display leaves as soon as all counters have
  // moved, while a hung one costs about 1 ms before the reset. The comparison is with the first
  // reading, not with that of the previous round.
  for (int round = 0; round < 10 && any; round++) {
    any = false;
    for (int i = 0; i < n && i < ZEDUVE_MAX_CRTCS; i++) {
      if (!hung[i]) continue;
      if (RREG32(r8::mmCRTC_STATUS_HV_COUNT + r8::CRTC_OFFSETS[i]) != counters[i]) hung[i] = false;
      else any = true;
    }
    if (!any) return 0;
    udelay(100);
  }
  // Also the exit when no CRTC was enabled, in which case the loop did not run.
  if (!any) return 0;
  // Adds the display bit to whatever the register holds, so that resets of other units are not
  // changed.
  u32 v = RREG32(r8::mmSRBM_SOFT_RESET) | r8::SRBM_SOFT_RESET_DC;
  printk(KERN_INFO "zeduve: SRBM_SOFT_RESET=0x%08X\n", v);
  WREG32(r8::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r8::mmSRBM_SOFT_RESET);
  // The read just before forces the write out to the device, so the 50 us run with the reset
  // really asserted. The release below is done the same way.
  udelay(50);
  v &= ~r8::SRBM_SOFT_RESET_DC;
  WREG32(r8::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r8::mmSRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

const zeduve_ip_funcs dce_v8_0_ip_funcs = {
    .name = "dce_v8_0",
    .early_init = dce_v8_0_early_init,
    .sw_init = dce_v8_0_sw_init,
    .sw_fini = dce_v8_0_sw_fini,
    .hw_init = dce_v8_0_hw_init,
    .hw_fini = dce_v8_0_hw_fini,
    .suspend = dce_v8_0_suspend,
    .resume = dce_v8_0_resume,
    .is_idle = always_idle,
    .wait_for_idle = idle_wait,
    .soft_reset = dce_v8_0_soft_reset,
    .set_clockgating_state = set_cg,
    .set_powergating_state = set_pg,
};

namespace {
// The five minors share one set of hooks; what differs between the chips comes from the count
// table.
constexpr zeduve_ip_block_version dce_v8_versions[] = {
    {DOV_IP_BLOCK_TYPE_DCE, 8, 0, 0, &dce_v8_0_ip_funcs}, {DOV_IP_BLOCK_TYPE_DCE, 8, 1, 0, &dce_v8_0_ip_funcs},
    {DOV_IP_BLOCK_TYPE_DCE, 8, 2, 0, &dce_v8_0_ip_funcs}, {DOV_IP_BLOCK_TYPE_DCE, 8, 3, 0, &dce_v8_0_ip_funcs},
    {DOV_IP_BLOCK_TYPE_DCE, 8, 5, 0, &dce_v8_0_ip_funcs},
};
}  // namespace

// The counterpart of the DCE 6 record. Both vblank and vline enable bits live in one register
// here, so the two fields hold the same address with different bits. endpoint_index_bits is 0
// because an audio endpoint write needs no extra bit in its index.
const dce_legacy_gen dce_v8_0_gen = {
    .major = 8,
    .ip_funcs = &dce_v8_0_ip_funcs,
    .display_funcs = &dce_v8_0_display_funcs,
    .vblank_int_reg = r8::mmLB_INTERRUPT_MASK,
    .vblank_int_bit = r8::VBLANK_INTERRUPT_MASK,
    .vline_int_reg = r8::mmLB_INTERRUPT_MASK,
    .vline_int_bit = r8::VLINE_INTERRUPT_MASK,
    .vblank_ack_reg = r8::mmLB_VBLANK_STATUS,
    .vline_ack_reg = r8::mmLB_VLINE_STATUS,
    .lb_desktop_height_reg = r8::mmLB_DESKTOP_HEIGHT,
    .endpoint_index_bits = 0,
    .wm_set_shift = 8,
    .priority_marks = false,
    .max_cursor = 128,
    .vga_control_around_bios = true,
    .gamma_alpha_control = true,
    .mode_config_before_crtcs = false,
    .audio_on_dp = false,
    .dac_bit_depth = false,
    .dp_pll_ppll0 = false,
    .afmt_oom_message = false,
    .counts = dce8_counts,
    .bit_depth_control = dce_v8_0_bit_depth_control,
    .set_vga_render_state = dce_v8_0_set_vga_render_state,
    .surface_bandwidth_update = dce_v8_0_bandwidth_update,
    .audio_encoder_mode_set = dce_v8_0_audio_encoder_mode_set,
};

const dce_legacy_gen& dce_legacy_gen_of(const zeduve_device* adev) {
  // Relies on the order of the chip enumeration: everything up to and including CHIP_DAZEVO is DCE
  // 6 and the rest is DCE 8. It does not check that the chip has such an engine; the counts do
  // that in early init.
  return adev->asic_type <= CHIP_DAZEVO ? dce_v6_0_gen : dce_v8_0_gen;
}

const zeduve_ip_block_version* dce_v8_0_ip_block_for(u32 minor) {
  // Minor 5 finds the last record; minor 4 has none and gets 8.0, so the result is not null.
  for (const zeduve_ip_block_version& v : dce_v8_versions)
    if (v.minor == minor) return &v;
  return &dce_v8_versions[0];
}

}  // namespace orv
