// The DCE 10 / DCE 11 display block: chip counts, the mode configuration,
// CRTCs, encoders and connectors from the video BIOS, the vblank/vline,
// page-flip and hot-plug interrupt sources with the hot-plug pins and their
// toggle filters, golden settings, AFMT and audio-pin records, soft reset,
// suspend and resume, and switching the engine off.
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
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
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace r = regs::dce10;

namespace {

constexpr u32 CRTC_IRQ_SRC_BASE = 1;     // source ids 1 to num_crtc
constexpr u32 PAGEFLIP_SRC_BASE = 8;     // 8, 10, ..., 18
// One source id covers every hot-plug pin. The pin index arrives in src_data[0] of the interrupt
// entry, unlike the CRTC and page-flip sources, where the id itself selects the CRTC.
constexpr u32 HPD_SRC = 42;
// The display-clock command table's clock types and the clock source both
// clocks are set from.
constexpr u8 DCE_CLOCK_TYPE_DISPCLK = 0;
constexpr u8 DCE_CLOCK_TYPE_DPREFCLK = 1;
constexpr u8 DCE_CLOCK_SRC = 8;

// Expands to two initialisers, the array and its element count in u32 words. The argument has to
// be a real array: with a pointer, sizeof would give the pointer's size and a wrong count.
#define GOLDEN(a) a, static_cast<u32>(sizeof(a) / sizeof(u32))
// Each chip has one row, found by asic_type. A row whose second golden sequence is nullptr with
// count 0 has that step skipped in dce_v1x_hw_init. CHIP_DEDUZUV12 shares the sequence of
// CHIP_DEDUZUV11, and CHIP_ZOROV that of CHIP_DEDUZUV10, so a change to a shared array reaches
// both chips.
constexpr dce_v1x_chip kChips[] = {
    {CHIP_VIVUR, 10, 6, 6, 7, 7, GOLDEN(r::GOLDEN_VIVUR_MGCG), GOLDEN(r::GOLDEN_VIVUR)},
    {CHIP_DUVA, 10, 6, 6, 7, 7, GOLDEN(r::GOLDEN_DUVA_MGCG), GOLDEN(r::GOLDEN_DUVA)},
    {CHIP_ZOZEDEZ, 11, 3, 6, 9, 7, GOLDEN(r::GOLDEN_ZOZEDEZ_MGCG), GOLDEN(r::GOLDEN_ZOZEDEZ)},
    {CHIP_RERADO, 11, 2, 6, 9, 7, GOLDEN(r::GOLDEN_RERADO), nullptr, 0},
    {CHIP_DEDUZUV10, 11, 6, 6, 6, 8, GOLDEN(r::GOLDEN_DEDUZUV10), nullptr, 0},
    {CHIP_DEDUZUV11, 11, 5, 5, 5, 6, GOLDEN(r::GOLDEN_DEDUZUV11), nullptr, 0},
    {CHIP_DEDUZUV12, 11, 5, 5, 5, 6, GOLDEN(r::GOLDEN_DEDUZUV11), nullptr, 0},
    {CHIP_ZOROV, 11, 6, 6, 6, 8, GOLDEN(r::GOLDEN_DEDUZUV10), nullptr, 0},
};
#undef GOLDEN

bool panel_connector(const drm_connector* c) {
  return c->connector_type == DRM_MODE_CONNECTOR_eDP || c->connector_type == DRM_MODE_CONNECTOR_LVDS;
}

// Frees the private data first, because the pointer to it lives in ze. The DRM encoder is embedded
// in ze as well, so drm_encoder_cleanup has to unlink it before ze is freed. DAC and external
// encoders have a null enc_priv, which kfree accepts.
void encoder_destroy(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  kfree(ze->enc_priv);
  drm_encoder_cleanup(encoder);
  kfree(ze);
}

constexpr drm_encoder_funcs encoder_funcs = {
    .destroy = encoder_destroy,
};

// External encoders get callbacks that do nothing, so the CRTC helpers can call through the table
// without touching hardware.
void ext_noop(drm_encoder*) {}
void ext_dpms(drm_encoder*, int) {}
void ext_mode_set(drm_encoder*, drm_display_mode*, drm_display_mode*) {}

constexpr drm_encoder_helper_funcs ext_helper_funcs = {
    .dpms = ext_dpms,
    .prepare = ext_noop,
    .commit = ext_noop,
    .mode_set = ext_mode_set,
    .disable = ext_noop,
};

// Picks the DRM encoder type from the device mask, with LCD taking priority over CRT and TMDS as
// the fallback. A mask holding both LCD and CRT bits therefore gives LVDS. The LCD case also
// changes ze, switching rmx_type to RMX_FULL, so the caller must set its RMX_OFF default before
// calling.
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
  // The _safe iterator is needed because destroy unlinks and frees the entry the loop is standing
  // on.
  list_for_each_entry_safe(encoder, et, &mc->encoder_list, head) {
    if (encoder->funcs && encoder->funcs->destroy) encoder->funcs->destroy(encoder);
  }
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  // Drops the reference that keeps each connector alive. The iterator holds its own reference on
  // the current connector, so stepping to the next one stays valid.
  drm_for_each_connector_iter(connector, &iter) drm_connector_put(connector);
  drm_connector_list_iter_end(&iter);
  // Connectors released during the walk are freed from this work item. Waiting for it ensures they
  // are gone before the CRTCs are torn down.
  flush_work(&mc->connector_free_work);
  drm_crtc *crtc, *ct;
  list_for_each_entry_safe(crtc, ct, &mc->crtc_list, head) {
    // The plane pointer is read before the CRTC is destroyed, since crtc may no longer be valid
    // memory afterwards. The primary plane is an object of its own and needs its own destroy call.
    drm_plane* primary = crtc->primary;
    if (crtc->funcs->destroy) crtc->funcs->destroy(crtc);
    if (primary && primary->funcs && primary->funcs->destroy) primary->funcs->destroy(primary);
  }
}

// Frees the first n records and clears their slots, so a second call finds null pointers and does
// no harm. n is capped at the array size because num_dig comes from the chip table.
void free_afmt(zeduve_device* adev, int n) {
  for (int i = 0; i < n && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) {
    kfree(adev->mode_info.afmt[i]);
    adev->mode_info.afmt[i] = nullptr;
  }
}

// Writes the whole control register instead of merging bits: disabling stores 0. A null pin is
// ignored.
void audio_enable(zeduve_device* adev, zeduve_audio_pin* pin, bool enable) {
  if (!pin) return;
  dce_v1x_audio_endpt_wreg(adev, pin->offset, r::AZ_HOT_PLUG_CONTROL, enable ? r::AZ_AUDIO_ENABLED : 0);
}

void audio_disable_all(zeduve_device* adev) {
  // Without this flag the pins were never set up by dce_v1x_sw_init, or dce_v1x_sw_fini has
  // already retired them, so no endpoint is touched.
  if (!adev->mode_info.audio.enabled) return;
  for (int i = 0; i < adev->mode_info.audio.num_pins; i++) audio_enable(adev, &adev->mode_info.audio.pin[i], false);
}

constexpr zeduve_irq_src_funcs crtc_irq_funcs = {.set = dce_v1x_set_crtc_irq_state, .process = dce_v1x_crtc_irq};
constexpr zeduve_irq_src_funcs pageflip_irq_funcs = {.set = dce_v1x_set_pageflip_irq_state,
                                                     .process = dce_v1x_pageflip_irq};
constexpr zeduve_irq_src_funcs hpd_irq_funcs = {.set = dce_v1x_set_hpd_irq_state, .process = dce_v1x_hpd_irq};

// Sets bits while keeping the rest of the register, and returns the value written. The interrupt
// handlers also use it to acknowledge events by setting an ack bit.
u32 rmw_set(zeduve_device* adev, u32 reg, u32 bits) {
  const u32 v = RREG32(reg) | bits;
  WREG32(reg, v);
  return v;
}
void rmw_clear(zeduve_device* adev, u32 reg, u32 bits) { WREG32(reg, RREG32(reg) & ~bits); }

}  // namespace

// Returns a pointer into the static table, so it stays valid for good and must not be freed. An
// unlisted chip gives nullptr, which callers have to check.
const dce_v1x_chip* dce_v1x_chip_of(u32 asic_type) {
  for (const dce_v1x_chip& c : kChips)
    if (c.asic_type == asic_type) return &c;
  return nullptr;
}

const dce_v1x_gen* dce_v1x_gen_of(const zeduve_device* adev) {
  const dce_v1x_chip* c = dce_v1x_chip_of(adev->asic_type);
  if (!c) return nullptr;
  return c->major == 10 ? &dce_v10_0_gen : &dce_v11_0_gen;
}

// --- Audio endpoints -----------------------------------------------------------------

u32 dce_v1x_audio_endpt_rreg(zeduve_device* adev, u32 block_offset, u32 reg) {
  // Endpoint registers are reached through an index/data pair: the index write selects the
  // register that the data access then hits. The lock keeps the two accesses together, as another
  // user slipping in between would redirect the data access. Interrupts are disabled so that a
  // handler on this CPU cannot deadlock on the lock.
  unsigned long flags;
  spin_lock_irqsave(&adev->audio_endpt_idx_lock, flags);
  WREG32(r::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + block_offset, reg);
  const u32 v = RREG32(r::mmAUDIO_F0_CODEC_ENDPOINT_DATA + block_offset);
  spin_unlock_irqrestore(&adev->audio_endpt_idx_lock, flags);
  return v;
}

void dce_v1x_audio_endpt_wreg(zeduve_device* adev, u32 block_offset, u32 reg, u32 v) {
  unsigned long flags;
  // Takes the same lock as the read path, since both share the index register. One lock serves all
  // endpoints, whatever their block offset.
  spin_lock_irqsave(&adev->audio_endpt_idx_lock, flags);
  WREG32(r::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + block_offset, reg);
  WREG32(r::mmAUDIO_F0_CODEC_ENDPOINT_DATA + block_offset, v);
  spin_unlock_irqrestore(&adev->audio_endpt_idx_lock, flags);
}

// --- Hot-plug pins -----------------------------------------------------------------------

bool dce_v1x_hpd_sense(zeduve_device* adev, int hpd) {
  // The index is signed so that a connector without a usable pin can carry a negative value; such
  // a pin reads as not connected. The check also keeps HPD_OFFSETS from being indexed out of
  // range.
  if (hpd < 0 || hpd >= adev->mode_info.num_hpd) return false;
  return (RREG32(r::mmDC_HPD1_INT_STATUS + r::HPD_OFFSETS[hpd]) & r::DC_HPD_SENSE) != 0;
}

void dce_v1x_hpd_set_polarity(zeduve_device* adev, int hpd) {
  if (hpd < 0 || hpd >= adev->mode_info.num_hpd) return;
  // Polarity is chosen from the present level, so that the interrupt waits for the opposite
  // change: a connected pin gets the bit cleared, a disconnected one gets it set. It has to be
  // chosen again once the level has changed.
  const bool connected = dce_v1x_hpd_sense(adev, hpd);
  const u32 reg = r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[hpd];
  u32 v = RREG32(reg);
  if (connected) v &= ~r::DC_HPD_INT_POLARITY;
  else v |= r::DC_HPD_INT_POLARITY;
  WREG32(reg, v);
}

u32 dce_v1x_hpd_get_gpio_reg(zeduve_device*) { return r::mmDC_GPIO_HPD_A; }

void dce_v1x_hpd_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    const int hpd = to_zeduve_connector(connector)->hpd.hpd;
    // Connectors with no pin on this chip are skipped; dce_v1x_hpd_fini applies the same test, so
    // the two walks cover the same pins.
    if (hpd < 0 || hpd >= adev->mode_info.num_hpd) continue;
    const u32 pin = r::HPD_OFFSETS[hpd];
    // A panel's pin stays off, its interrupt disabled.
    if (panel_connector(connector)) {
      rmw_clear(adev, r::mmDC_HPD1_INT_CONTROL + pin, r::DC_HPD_INT_EN);
      continue;
    }
    (void)rmw_set(adev, r::mmDC_HPD1_CONTROL + pin, r::DC_HPD_EN);
    const u32 filt = r::mmDC_HPD1_TOGGLE_FILT_CNTL + pin;
    // Shift binds tighter than OR, so the connect delay goes in unshifted and only the disconnect
    // delay is moved up to its field. Bits selected by DC_HPD_TOGGLE_FILT_KEEP are carried over
    // from the current value.
    WREG32(filt, (RREG32(filt) & r::DC_HPD_TOGGLE_FILT_KEEP) | r::DC_HPD_CONNECT_INT_DELAY |
                     r::DC_HPD_DISCONNECT_INT_DELAY << r::DC_HPD_DISCONNECT_INT_DELAY_SHIFT);
    // The polarity is set before the interrupt reference is taken, so that the interrupt is not
    // enabled while still armed for the state the pin is already in.
    dce_v1x_hpd_set_polarity(adev, hpd);
    (void)zeduve_irq_get(adev, &adev->hpd_irq, static_cast<u32>(hpd));
  }
  drm_connector_list_iter_end(&iter);
}

void dce_v1x_hpd_fini(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    const int hpd = to_zeduve_connector(connector)->hpd.hpd;
    if (hpd < 0 || hpd >= adev->mode_info.num_hpd) continue;
    rmw_clear(adev, r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[hpd], r::DC_HPD_EN);
    // Panels took no interrupt reference in dce_v1x_hpd_init, so none is dropped here; the get and
    // put calls must stay balanced. The pin enable is cleared for panels too.
    if (!panel_connector(connector)) (void)zeduve_irq_put(adev, &adev->hpd_irq, static_cast<u32>(hpd));
  }
  drm_connector_list_iter_end(&iter);
}

// --- Interrupt sources ---------------------------------------------------------------------

namespace {
void set_crtc_int(zeduve_device* adev, int crtc, u32 bit, u32 state) {
  if (crtc >= adev->mode_info.num_crtc) {
    DRM_DEBUG("invalid crtc %d\n", crtc);
    return;
  }
  const u32 reg = r::mmLB_INTERRUPT_MASK + r::CRTC_OFFSETS[crtc];
  // 0 disables and 1 enables; any other state leaves the mask register as it is.
  if (state == 0) rmw_clear(adev, reg, bit);
  else if (state == 1) (void)rmw_set(adev, reg, bit);
}
}  // namespace

int dce_v1x_set_crtc_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // Types 0 to 5 are the vblank interrupts of CRTC 0 to 5, and 6 to 11 their vline interrupts:
  // type 8 is the vline of CRTC 8 - 6 = 2. Types from 12 up are ignored, and the function still
  // returns 0.
  if (type < 6) set_crtc_int(adev, static_cast<int>(type), r::VBLANK_INTERRUPT_MASK, state);
  else if (type < 12) set_crtc_int(adev, static_cast<int>(type - 6), r::VLINE_INTERRUPT_MASK, state);
  return 0;
}

int dce_v1x_crtc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry) {
  // Source id 1 gives CRTC 0 and id 6 gives CRTC 5. The subtraction is unsigned, so id 0 wraps to
  // a huge number and is caught by the range check below.
  const u32 crtc = entry->src_id - CRTC_IRQ_SRC_BASE;
  if (crtc >= 6) {
    DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
    return 0;
  }
  const u32 status = RREG32(r::DISP_INTERRUPT_STATUS[crtc]);
  // The source id names the CRTC and src_data[0] the event: 0 for vblank, 1 for vline.
  switch (entry->src_data[0]) {
    case 0:
      if (status & r::DISP_INT_VBLANK) (void)rmw_set(adev, r::mmLB_VBLANK_STATUS + r::CRTC_OFFSETS[crtc], r::LB_STATUS_ACK);
      else DRM_DEBUG("IH: IH event w/o asserted irq bit?\n");
      // The DRM core is told only while the vblank type is enabled for this CRTC, and this does
      // not depend on the status bit tested above. The type equals the CRTC index because vblank
      // types start at 0.
      if (zeduve_irq_enabled(adev, source, crtc)) (void)drm_handle_vblank(adev_to_drm(adev), crtc);
      DRM_DEBUG("IH: D%d vblank\n", crtc + 1);
      break;
    case 1:
      if (status & r::DISP_INT_VLINE) (void)rmw_set(adev, r::mmLB_VLINE_STATUS + r::CRTC_OFFSETS[crtc], r::LB_STATUS_ACK);
      else DRM_DEBUG("IH: IH event w/o asserted irq bit?\n");
      DRM_DEBUG("IH: D%d vline\n", crtc + 1);
      break;
    default:
      DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
      break;
  }
  return 0;
}

int dce_v1x_set_pageflip_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // Unlike the CRTC and hot-plug setters, an index out of range is reported to the caller as
  // -EINVAL.
  if (type >= static_cast<u32>(adev->mode_info.num_crtc)) {
    DRM_ERROR("invalid pageflip crtc %d\n", type);
    return -EINVAL;
  }
  const u32 reg = r::mmGRPH_INTERRUPT_CONTROL + r::CRTC_OFFSETS[type];
  const u32 v = RREG32(reg);
  // Any nonzero state enables the interrupt, whereas the CRTC and hot-plug setters act on exactly
  // 0 and 1.
  WREG32(reg, state ? v | r::GRPH_PFLIP_INT_MASK : v & ~r::GRPH_PFLIP_INT_MASK);
  return 0;
}

int dce_v1x_pageflip_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // The ids go up in steps of two, so 12 gives (12 - 8) / 2 = CRTC 2. An id below 8 wraps in the
  // unsigned subtraction, which is why the next test also looks at src_id itself.
  const u32 crtc_id = (entry->src_id - PAGEFLIP_SRC_BASE) / 2;
  if (entry->src_id < PAGEFLIP_SRC_BASE || crtc_id >= static_cast<u32>(adev->mode_info.num_crtc)) {
    DRM_ERROR("invalid pageflip crtc %d\n", crtc_id);
    return -EINVAL;
  }
  const u32 st = r::mmGRPH_INTERRUPT_STATUS + r::CRTC_OFFSETS[crtc_id];
  // The event is cleared before the flip is completed, and also when no CRTC object exists, so a
  // stray interrupt does not stay pending.
  if (RREG32(st) & r::GRPH_PFLIP_INT_OCCURRED) WREG32(st, r::GRPH_PFLIP_INT_CLEAR);
  zeduve_crtc* zc = adev->mode_info.crtcs[crtc_id];
  if (!zc) return 0;
  (void)zeduve_display_flip_done(adev, zc);
  return 0;
}

int dce_v1x_set_hpd_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type >= static_cast<u32>(adev->mode_info.num_hpd)) {
    DRM_DEBUG("invalid hdp %d\n", type);
    return 0;
  }
  const u32 reg = r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[type];
  if (state == 0) rmw_clear(adev, reg, r::DC_HPD_INT_EN);
  else if (state == 1) (void)rmw_set(adev, reg, r::DC_HPD_INT_EN);
  return 0;
}

int dce_v1x_hpd_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // The pin index comes from the payload and is unsigned, so one comparison bounds it before it
  // indexes the register tables.
  const u32 hpd = entry->src_data[0];
  if (hpd >= static_cast<u32>(adev->mode_info.num_hpd)) {
    DRM_DEBUG("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
    return 0;
  }
  if (RREG32(r::DISP_INTERRUPT_STATUS[hpd]) & r::DISP_INT_HPD) {
    (void)rmw_set(adev, r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[hpd], r::DC_HPD_INT_ACK);
    // The interrupt is acknowledged here and the remaining handling goes to a work item, which may
    // sleep. Several events arriving before the work starts collapse into one run, because
    // schedule_work does not queue pending work twice.
    schedule_work(&adev->hotplug_work);
    DRM_DEBUG("IH: HPD%d\n", hpd + 1);
  }
  return 0;
}

// --- Encoders ---------------------------------------------------------------------------------

void dce_v1x_encoder_add(zeduve_device* adev, u32 encoder_enum, u32 supported_device, u16 caps) {
  drm_device* dev = adev_to_drm(adev);
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    // The full enum is compared, not just the id in its low byte, so two instances of the same
    // encoder kind stay separate. A repeated enum only merges its device bits into the existing
    // object and allocates nothing; type and helpers stay as first chosen.
    if (ze->encoder_enum == encoder_enum) {
      ze->devices |= supported_device;
      return;
    }
  }
  const dce_v1x_gen* gen = dce_v1x_gen_of(adev);
  if (!gen) return;
  // The low byte selects the encoder kind. An enum of 0x211E, for example, gives id 0x1E and so a
  // DIG encoder. Ids not listed below end as NONE and are dropped before anything is allocated.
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
  if (kind == NONE) return;

  // Zeroed memory matters here: enc_priv stays null for DAC and external encoders, and both free
  // paths rely on that.
  auto* ze = static_cast<zeduve_encoder*>(kzalloc(sizeof(zeduve_encoder), GFP_KERNEL));
  if (!ze) return;
  encoder = &ze->base;
  encoder->dev = dev;   // the panel lookup below reads the device through it
  encoder->possible_crtcs = gen->possible_crtcs(adev->mode_info.num_crtc);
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
      helper = &dce_v1x_dac_helper_funcs;
      break;
    case DIG:
      type = lcd_dac_or_tmds(ze->devices, ze);
      // LCD encoders carry panel information and the others DIG information behind the same
      // untyped pointer. Code that reads enc_priv must make the same test on the device bits
      // before casting it.
      ze->enc_priv = ze->devices & ATOM_DEVICE_LCD_SUPPORT ? static_cast<void*>(zeduve_atomrom_encoder_get_lcd_info(ze))
                                                            : static_cast<void*>(zeduve_atomrom_encoder_get_dig_info(ze));
      helper = &dce_v1x_dig_helper_funcs;
      break;
    default:
      type = lcd_dac_or_tmds(ze->devices, ze);
      ze->is_ext_encoder = true;
      helper = &ext_helper_funcs;
      break;
  }
  // If registration fails, the encoder is not on the device's list and its destroy callback will
  // not run, so both allocations are released here.
  if (drm_encoder_init(dev, encoder, &encoder_funcs, type, nullptr)) {
    kfree(ze->enc_priv);
    kfree(ze);
    return;
  }
  drm_encoder_helper_add(encoder, helper);
}

// --- VGA and the engine off --------------------------------------------------------------------

void dce_v1x_set_vga_render_state(zeduve_device* adev, bool render) {
  u32 v = RREG32(r::mmVGA_HDP_CONTROL);
  // The register bit is a disable bit, so its sense is inverted: rendering on clears it, rendering
  // off sets it.
  v = render ? v & ~r::VGA_MEMORY_DISABLE : v | r::VGA_MEMORY_DISABLE;
  WREG32(r::mmVGA_HDP_CONTROL, v);
  v = RREG32(r::mmVGA_RENDER_CONTROL) & ~r::VGA_VSTATUS_CNTL_MASK;
  WREG32(r::mmVGA_RENDER_CONTROL, v);
}

void dce_v1x_disable_dce(zeduve_device* adev, int major) {
  const dce_v1x_chip* chip = dce_v1x_chip_of(adev->asic_type);
  if (zeduve_atomrom_has_display_paths(adev)) dce_v1x_set_vga_render_state(adev, false);
  // The count comes from the chip table rather than mode_info, so this works before
  // dce_v1x_early_init has filled mode_info. If the chip is unknown or of another generation, the
  // count is 0 and no CRTC is touched.
  const int n = chip && chip->major == major ? chip->num_crtc : 0;
  for (int i = 0; i < n; i++) {
    const u32 ctl = r::mmCRTC_CONTROL + r::CRTC_OFFSETS[i];
    const u32 v = RREG32(ctl);
    if (v & r::CRTC_MASTER_EN) {
      // The update lock is held around the change of the master enable and released straight
      // after. CRTCs that are already off are left alone.
      WREG32(r::mmCRTC_UPDATE_LOCK + r::CRTC_OFFSETS[i], 1);
      WREG32(ctl, v & ~r::CRTC_MASTER_EN);
      WREG32(r::mmCRTC_UPDATE_LOCK + r::CRTC_OFFSETS[i], 0);
    }
  }
}

// --- IP hooks --------------------------------------------------------------------------------------

int dce_v1x_early_init(zeduve_device* adev, const dce_v1x_gen* gen) {
  zeduve_mode_info& mi = adev->mode_info;
  adev->audio_endpt_rreg = dce_v1x_audio_endpt_rreg;
  adev->audio_endpt_wreg = dce_v1x_audio_endpt_wreg;
  mi.funcs = gen->display_funcs;
  const dce_v1x_chip* chip = dce_v1x_chip_of(adev->asic_type);
  // The chip must belong to the generation whose hooks are running. On a mismatch num_crtc is set
  // to 0, so loops over the CRTCs do nothing.
  if (!chip || chip->major != gen->major) {
    mi.num_crtc = 0;
    return -EINVAL;
  }
  mi.num_crtc = chip->num_crtc;
  mi.num_hpd = chip->num_hpd;
  mi.num_dig = chip->num_dig;

  // Vline types start at 6 whatever the CRTC count, so the range has to reach 6 + num_crtc. With 3
  // CRTCs there are 9 types: 0 to 2 are vblank, 6 to 8 vline, and 3 to 5 are turned away by
  // set_crtc_int.
  adev->crtc_irq.num_types = 6 + static_cast<u32>(mi.num_crtc);
  adev->crtc_irq.funcs = &crtc_irq_funcs;
  adev->pageflip_irq.num_types = static_cast<u32>(mi.num_crtc);
  adev->pageflip_irq.funcs = &pageflip_irq_funcs;
  adev->hpd_irq.num_types = static_cast<u32>(mi.num_hpd);
  adev->hpd_irq.funcs = &hpd_irq_funcs;
  return 0;
}

int dce_v1x_sw_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  zeduve_mode_info& mi = adev->mode_info;
  const dce_v1x_chip* chip = dce_v1x_chip_of(adev->asic_type);
  if (!chip) return -EINVAL;
  int ret;

  // 1.
  for (int i = 0; i < mi.num_crtc; i++) {
    ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, CRTC_IRQ_SRC_BASE + i, &adev->crtc_irq);
    if (ret) return ret;
  }
  // All six page-flip ids are registered, whatever the number of CRTCs. With 2 CRTCs, id 12 maps
  // to CRTC 2 and dce_v1x_pageflip_irq rejects it.
  for (u32 i = PAGEFLIP_SRC_BASE; i < 20; i += 2) {
    ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, i, &adev->pageflip_irq);
    if (ret) return ret;
  }
  ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, HPD_SRC, &adev->hpd_irq);
  if (ret) return ret;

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
  ret = zeduve_display_modeset_create_props(adev);
  if (ret) return ret;
  mc.max_width = 16384;
  mc.max_height = 16384;

  // 4.
  for (int i = 0; i < mi.num_crtc; i++) {
    auto* zc = static_cast<zeduve_crtc*>(kzalloc(sizeof(zeduve_crtc), GFP_KERNEL));
    if (!zc) return -ENOMEM;
    ret = drm_modeset_helper_crtc_init(dev, &zc->base, &dce_v1x_crtc_funcs);
    if (ret) {
      // The CRTC never joined the device's list, so destroy_mode_objects would not find it and it
      // is freed here.
      kfree(zc);
      return ret;
    }
    (void)drm_crtc_set_gamma_size(&zc->base, 256);
    zc->max_cursor_width = 128;
    zc->max_cursor_height = 128;
    mc.cursor_width = 128;
    mc.cursor_height = 128;
    // The page-flip handler finds the CRTC through this array by hardware index, so slot i must
    // hold the CRTC whose registers sit at CRTC_OFFSETS[i].
    mi.crtcs[i] = zc;
    zc->crtc_id = i;
    zc->crtc_offset = r::CRTC_OFFSETS[i];
    zc->pll_id = ZEDUVE_PLL_INVALID;
    zc->adjusted_clock = 0;
    zc->encoder = nullptr;
    zc->connector = nullptr;
    drm_crtc_helper_add(&zc->base, &dce_v1x_crtc_helper_funcs);
  }

  // 5.
  if (!zeduve_atomrom_has_display_paths(adev) || !zeduve_atomrom_get_connector_info_from_object_table(adev))
    return -EINVAL;

  // 6.
  zeduve_display_print_display_setup(adev);

  // 7.
  for (int i = 0; i < mi.num_dig && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) mi.afmt[i] = nullptr;
  for (int i = 0; i < mi.num_dig && i < ZEDUVE_MAX_AFMT_BLOCKS; i++) {
    auto* a = static_cast<zeduve_afmt*>(kzalloc(sizeof(zeduve_afmt), GFP_KERNEL));
    if (!a) {
      // Releases only the records made so far: a failure at i = 3 frees slots 0 to 2.
      free_afmt(adev, i);
      return -ENOMEM;
    }
    a->offset = static_cast<int>(r::DIG_OFFSETS[i]);
    a->id = i;
    mi.afmt[i] = a;
  }

  // 8.
  if (zeduve_audio) {
    mi.audio.enabled = true;
    mi.audio.num_pins = chip->audio_pins;
    for (int i = 0; i < mi.audio.num_pins; i++) {
      zeduve_audio_pin& p = mi.audio.pin[i];
      p.channels = -1;
      p.rate = -1;
      p.bits_per_sample = -1;
      p.status_bits = 0;
      p.category_code = 0;
      p.connected = false;
      p.offset = r::AUDIO_PIN_OFFSETS[i];
      p.id = static_cast<u32>(i);
      // The pin's offset must be filled in first, since audio_enable uses it to address the
      // endpoint. Each pin starts out disabled.
      audio_enable(adev, &p, false);
    }
  }

  // 9.
  drm_probe_helper_poll_init(dev);

  // 10.
  mi.mode_config_initialized = true;
  adev->mode_config_initialized = true;
  return 0;
}

int dce_v1x_sw_fini(zeduve_device* adev) {
  zeduve_mode_info& mi = adev->mode_info;
  kfree(mi.bios_hardcoded_edid);
  mi.bios_hardcoded_edid = nullptr;
  mi.bios_hardcoded_edid_size = 0;
  // Connector polling is stopped before the mode objects are destroyed, as the poll work walks the
  // connectors.
  drm_probe_helper_poll_fini(adev_to_drm(adev));
  if (zeduve_audio && mi.audio.enabled) mi.audio.enabled = false;
  free_afmt(adev, mi.num_dig);
  destroy_mode_objects(adev_to_drm(adev));
  mi.mode_config_initialized = false;
  adev->mode_config_initialized = false;
  return 0;
}

int dce_v1x_hw_init(zeduve_device* adev) {
  const dce_v1x_chip* chip = dce_v1x_chip_of(adev->asic_type);
  const dce_v1x_gen* gen = dce_v1x_gen_of(adev);
  if (!chip || !gen) return -EINVAL;
  // 1.
  if (chip->golden_first) zeduve_device_program_register_sequence(adev, chip->golden_first, chip->golden_first_n);
  if (chip->golden_second) zeduve_device_program_register_sequence(adev, chip->golden_second, chip->golden_second_n);
  // 2.-4.
  dce_v1x_set_vga_render_state(adev, false);
  if (gen->power_gating_init) zeduve_atomrom_crtc_powergate_init(adev);
  zeduve_atomrom_encoder_init_dig(adev);
  // 5.
  const bool dce_clock = adev->asic_type == CHIP_DEDUZUV10 || adev->asic_type == CHIP_DEDUZUV11 ||
                         adev->asic_type == CHIP_DEDUZUV12 || adev->asic_type == CHIP_ZOROV;
  if (dce_clock) {
    (void)zeduve_atomrom_crtc_set_dce_clock(adev, adev->clock.default_dispclk, DCE_CLOCK_TYPE_DISPCLK,
                                            DCE_CLOCK_SRC);
    (void)zeduve_atomrom_crtc_set_dce_clock(adev, 0, DCE_CLOCK_TYPE_DPREFCLK, DCE_CLOCK_SRC);
  } else {
    zeduve_atomrom_crtc_set_disp_eng_pll(adev, adev->clock.default_dispclk);
  }
  // 6.-7.
  dce_v1x_hpd_init(adev);
  audio_disable_all(adev);
  // Takes one page-flip interrupt reference per CRTC, which dce_v1x_hw_fini gives back.
  for (int i = 0; i < adev->mode_info.num_crtc; i++)
    (void)zeduve_irq_get(adev, &adev->pageflip_irq, static_cast<u32>(i));
  return 0;
}

int dce_v1x_hw_fini(zeduve_device* adev) {
  dce_v1x_hpd_fini(adev);
  audio_disable_all(adev);
  for (int i = 0; i < adev->mode_info.num_crtc; i++)
    (void)zeduve_irq_put(adev, &adev->pageflip_irq, static_cast<u32>(i));
  return 0;
}

int dce_v1x_suspend(zeduve_device* adev) {
  const int ret = zeduve_display_suspend_helper(adev);
  // If the helper fails, the function returns with the hot-plug and page-flip interrupts still
  // held and the saved backlight level unchanged.
  if (ret) return ret;
  // The level is saved before the hardware is shut down, and dce_v1x_resume writes it back before
  // initialising the block.
  adev->mode_info.bl_level = zeduve_atomrom_encoder_get_backlight_level_from_reg(adev);
  return dce_v1x_hw_fini(adev);
}

int dce_v1x_resume(zeduve_device* adev) {
  zeduve_atomrom_encoder_set_backlight_level_to_reg(adev, adev->mode_info.bl_level);
  const int ret = dce_v1x_hw_init(adev);
  zeduve_mode_info& mi = adev->mode_info;
  if (mi.bl_encoder && mi.funcs && mi.funcs->backlight_get_level && mi.funcs->backlight_set_level) {
    const u8 level = mi.funcs->backlight_get_level(mi.bl_encoder);
    mi.funcs->backlight_set_level(mi.bl_encoder, level);
  }
  if (ret) return ret;
  return zeduve_display_resume_helper(adev);
}

bool dce_v1x_is_display_hung(zeduve_device* adev) {
  const int n = adev->mode_info.num_crtc;
  u32 counters[ZEDUVE_MAX_CRTCS] = {};
  bool hung[ZEDUVE_MAX_CRTCS] = {};
  bool any = false;
  for (int i = 0; i < n && i < ZEDUVE_MAX_CRTCS; i++) {
    if (RREG32(r::mmCRTC_CONTROL + r::CRTC_OFFSETS[i]) & r::CRTC_MASTER_EN) {
      // Only enabled CRTCs are sampled, as a stopped one has a counter that does not move. Each is
      // presumed hung until its counter differs from this first sample. With no CRTC enabled, the
      // loop below is skipped and the result is false.
      counters[i] = RREG32(r::mmCRTC_STATUS_HV_COUNT + r::CRTC_OFFSETS[i]);
      hung[i] = true;
      any = true;
    }
  }
  for (int round = 0; round < 10 && any; round++) {
    any = false;
    for (int i = 0; i < n && i < ZEDUVE_MAX_CRTCS; i++) {
      if (!hung[i]) continue;
      if (RREG32(r::mmCRTC_STATUS_HV_COUNT + r::CRTC_OFFSETS[i]) != counters[i]) hung[i] = false;
      else any = true;
    }
    // Returns as soon as every CRTC has moved. If CRTC 0 moves in round 0 and CRTC 2 only in round
    // 3, the answer is false after three delays. A CRTC that stays still through all ten rounds,
    // about 1 ms of waiting, makes it true.
    if (!any) return false;
    udelay(100);
  }
  return any;
}

int dce_v1x_soft_reset(zeduve_device* adev) {
  // The reset hits the whole display controller, so it is done only when a CRTC is found stuck;
  // otherwise the call succeeds without touching the reset register.
  if (!dce_v1x_is_display_hung(adev)) return 0;
  u32 v = RREG32(r::mmSRBM_SOFT_RESET) | r::SRBM_SOFT_RESET_DC;
  printk(KERN_INFO "zeduve: SRBM_SOFT_RESET=0x%08X\n", v);
  // The reset bit is added to whatever the register already held, so other bits keep their values.
  // Each write is followed by a read of the same register, which pushes it out to the device
  // before the 50 microsecond delay starts.
  WREG32(r::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r::mmSRBM_SOFT_RESET);
  udelay(50);
  v &= ~r::SRBM_SOFT_RESET_DC;
  WREG32(r::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r::mmSRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

// Both generations run the same display operations.
const zeduve_display_funcs dce_v1x_display_funcs = {
    .bandwidth_update = dce_v1x_bandwidth_update,
    .vblank_get_counter = dce_v1x_vblank_get_counter,
    .backlight_set_level = zeduve_atomrom_encoder_set_backlight_level,
    .backlight_get_level = zeduve_atomrom_encoder_get_backlight_level,
    .hpd_sense = dce_v1x_hpd_sense,
    .hpd_set_polarity = dce_v1x_hpd_set_polarity,
    .hpd_get_gpio_reg = dce_v1x_hpd_get_gpio_reg,
    .page_flip = dce_v1x_page_flip,
    .page_flip_get_scanoutpos = dce_v1x_crtc_get_scanoutpos,
    .add_encoder = dce_v1x_encoder_add,
    .add_connector = zeduve_connector_add,
};

}  // namespace orv
