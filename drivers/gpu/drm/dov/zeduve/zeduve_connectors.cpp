// The legacy display's connectors: creation from the display-object table,
// detection (DDC probe, EDID, hot-plug pin, load detection, DisplayPort sink
// type), mode lists with the panel's native and the common modes, mode
// validation, the driver's connector properties, the colour depth towards
// the monitor, hot-plug retraining and the start-up map.
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Legacy connector handling runs on one shared state: the cached EDID, the digital/analog choice
// in `use_digital`, and the DisplayPort sink type in `con_priv`. Detection drops and refreshes
// that state. The mode-list, validation, encoder-choice and colour-depth code then reads it, so
// those results are only as fresh as the last detection. `zeduve_connector_add` picks a callback
// table per connector kind, and those tables tie the static functions here to the DRM core.
// Encoders must be registered before connectors are added, because bridge detection walks the
// device's encoder list.
zeduve_device* adev_of(drm_connector* c) { return drm_to_adev(c->dev); }

// Takes DRM connector types, whereas `dp_sink` below takes display-object ids. The two number
// spaces differ, so the helpers are not interchangeable.
bool is_dp_type(int t) { return t == DRM_MODE_CONNECTOR_DisplayPort || t == DRM_MODE_CONNECTOR_eDP; }
bool is_panel_type(int t) { return t == DRM_MODE_CONNECTOR_eDP || t == DRM_MODE_CONNECTOR_LVDS; }
// True when the attached sink speaks DisplayPort itself. A DisplayPort socket holding an HDMI or
// DVI adapter has another sink type, and the EDID, validation and depth code then treats it as a
// TMDS link.
bool dp_sink(u8 t) { return t == CONNECTOR_OBJECT_ID_DISPLAYPORT || t == CONNECTOR_OBJECT_ID_EDP; }

// Judges by the cached EDID alone and reads nothing, so it is false until an EDID has been
// fetched.
bool hdmi_monitor(zeduve_connector* zc) { return zc->edid && drm_edid_is_hdmi_monitor(zc->edid); }

// The first possible encoder of the connector, in the device's encoder order,
// for which `pred` holds.
template <typename P>
drm_encoder* first_encoder(drm_connector* connector, P pred) {
  // Being a possible encoder is not enough: `pred` must hold as well, and the first match ends the
  // walk. Callers get nullptr when nothing matches.
  drm_encoder* e;
  drm_for_each_encoder(e, connector->dev) {
    if (drm_connector_has_possible_encoder(connector, e) && pred(e)) return e;
  }
  return nullptr;
}

// Asks the connector's own helper table, so the answer can change over time: for DVI, HDMI and
// DisplayPort it follows `use_digital`. Returns nullptr when no helper is installed.
drm_encoder* best_encoder_of(drm_connector* connector) {
  const auto* helper = static_cast<const drm_connector_helper_funcs*>(connector->helper_private);
  return helper && helper->best_encoder ? helper->best_encoder(connector) : nullptr;
}

drm_encoder* tmds_encoder(drm_connector* connector) {
  return first_encoder(connector, [](drm_encoder* e) { return e->encoder_type == DRM_MODE_ENCODER_TMDS; });
}

// Clearing the pointer is what makes the next `zeduve_connector_get_edid` read the monitor again.
// Calling this twice is harmless, since `kfree` accepts nullptr.
void drop_edid(zeduve_connector* zc) {
  kfree(zc->edid);
  zc->edid = nullptr;
}

// A native mode of at least this size counts as proof that a panel exists, without any probing. A
// zeroed native mode fails the test.
bool native_at_least_320x240(drm_encoder* encoder) {
  if (!encoder) return false;
  const drm_display_mode& n = to_zeduve_encoder(encoder)->native_mode;
  return n.h_display >= 320 && n.v_display >= 240;
}

// An encoder without a detect hook reports disconnected rather than unknown, so load detection
// simply finds nothing there.
drm_connector_status encoder_detect(drm_encoder* encoder, drm_connector* connector) {
  const auto* h = static_cast<const drm_encoder_helper_funcs*>(encoder->helper_private);
  return h && h->detect ? h->detect(encoder, connector) : connector_status_disconnected;
}

// The first block alone must fit before its extension count may be read. With 128-byte blocks, a
// 128-byte buffer that names one extension needs 2 * 128 = 256 bytes and is refused, while a
// 256-byte buffer passes.
bool bios_edid_complete(const void* data, int size) {
  if (size < EDID_LENGTH) return false;
  const int blocks = static_cast<const edid*>(data)->extensions + 1;
  return blocks * EDID_LENGTH <= size;
}

// Lets encoder selection skip a DAC that cannot sense a load, so that a later encoder with the
// hook can be chosen instead.
bool has_encoder_detect(drm_encoder* encoder) {
  const auto* h = static_cast<const drm_encoder_helper_funcs*>(encoder->helper_private);
  return h && h->detect;
}

}  // namespace

// --- EDID -------------------------------------------------------------------

edid* zeduve_connector_edid(drm_connector* connector) {
  // Falls back to a private copy of the blob behind the connector's EDID property. The copy is
  // needed because `drop_edid` frees whatever `edid` points to, and the blob is not this
  // connector's to free. The result is nullptr when there is no blob or the copy fails.
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (zc->edid) return zc->edid;
  drm_property_blob* blob = connector->edid_blob_ptr;
  if (blob && blob->length) zc->edid = static_cast<edid*>(kmemdup(blob->data, blob->length, GFP_KERNEL));
  return zc->edid;
}

// Fills the cache once and returns early while an EDID is held, so a caller that wants a fresh
// read must call `drop_edid` first. The connector's own line is tried before the video BIOS copy,
// which serves panels only. On failure `edid` stays nullptr.
void zeduve_connector_get_edid(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_device* adev = adev_of(connector);
  if (zc->edid) return;
  // The DDC mux must point at this connector before the first transfer, or the read would reach
  // whichever port was selected last.
  if (zc->router.ddc_valid) zeduve_i2c_router_select_ddc_port(zc);

  zeduve_connector_atom_dig* dig = zc->con_priv;
  // Bridges and real DisplayPort sinks are read through the AUX channel's I2C adapter. Everything
  // else uses the plain bus, including a DisplayPort socket whose sink is not DisplayPort and a
  // bridge whose bus has no AUX channel.
  if (zeduve_connector_encoder_get_dp_bridge_encoder_id(connector) != ENCODER_OBJECT_ID_NONE && zc->ddc_bus &&
      zc->ddc_bus->has_aux) {
    zc->edid = drm_edid_get_via_ddc(connector, &zc->ddc_bus->aux.ddc);
  } else if (is_dp_type(connector->connector_type) && dig && dp_sink(dig->dp_sink_type) && zc->ddc_bus &&
             zc->ddc_bus->has_aux) {
    zc->edid = drm_edid_get_via_ddc(connector, &zc->ddc_bus->aux.ddc);
  } else if (zc->ddc_bus) {
    zc->edid = drm_edid_get_via_ddc(connector, &zc->ddc_bus->adapter);
  }

  // The video BIOS's panel EDID is taken only when its length holds every
  // block its extension count names: the EDID readers walk that many.
  if (!zc->edid && is_panel_type(connector->connector_type) && adev->mode_info.bios_hardcoded_edid &&
      bios_edid_complete(adev->mode_info.bios_hardcoded_edid, adev->mode_info.bios_hardcoded_edid_size)) {
    // Copied because the cache is freed by `drop_edid`, while the BIOS buffer has to survive for
    // the next detection.
    zc->edid = static_cast<edid*>(kmemdup(adev->mode_info.bios_hardcoded_edid,
                                          static_cast<size_t>(adev->mode_info.bios_hardcoded_edid_size), GFP_KERNEL));
    if (zc->edid) (void)drm_connector_update_edid_property(connector, zc->edid);
  }
}

namespace {

// Turns the cached EDID into probed modes and returns how many were added. With no EDID it clears
// the property, so user space does not keep seeing the data of a monitor that has gone.
int zeduve_connector_ddc_get_modes(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (zc->edid) {
    (void)drm_connector_update_edid_property(connector, zc->edid);
    return drm_edid_add_modes(connector, zc->edid);
  }
  (void)drm_connector_update_edid_property(connector, nullptr);
  return 0;
}

// The first probed mode becomes the encoder's native mode.
void zeduve_get_native_mode(drm_connector* connector) {
  drm_encoder* encoder = best_encoder_of(connector);
  if (!encoder) return;
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  // A zero clock is this driver's mark for "no native mode": `zeduve_connector_set_property`
  // refuses to switch scaling on while it is zero. The remaining fields keep their old values.
  if (list_empty(&connector->probed_modes)) {
    ze->native_mode.clock = 0;
    return;
  }
  drm_display_mode* first = list_first_entry(&connector->probed_modes, drm_display_mode, head);
  drm_mode_copy(&ze->native_mode, first);
}

// Builds a new mode from the encoder's native size, or returns nullptr when the size is unknown or
// allocation fails. The caller owns the result until it puts it on a mode list.
drm_display_mode* zeduve_connector_lcd_native_mode(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const drm_display_mode* native = &ze->native_mode;
  if (native->h_display == 0 || native->v_display == 0) return nullptr;
  drm_display_mode* mode;
  // A known clock means full timings are available and can be duplicated. With only a width and
  // height, the timings are calculated for that size at 60 Hz.
  if (native->clock) {
    mode = drm_mode_duplicate(encoder->dev, native);
    if (!mode) return nullptr;
    mode->type = DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER;
    drm_mode_set_name(mode);
    DRM_DEBUG_KMS("Adding native panel mode %s\n", mode->name);
  } else {
    mode = drm_mode_cvt_create(encoder->dev, native->h_display, native->v_display, 60, true, false, false);
    if (!mode) return nullptr;
    mode->type = DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER;
    DRM_DEBUG_KMS("Adding cvt approximation of native panel mode %s\n", mode->name);
  }
  return mode;
}

struct mode_size {
  int w, h;
};
// Candidate sizes, filtered per encoder by `zeduve_connector_add_common_modes`. The order does not
// matter to the filter, because each row is judged on its own.
constexpr mode_size common_modes[17] = {
    {640, 480},   {720, 480},   {800, 600},   {848, 480},   {1024, 768},  {1152, 768},
    {1280, 720},  {1280, 800},  {1280, 854},  {1280, 960},  {1280, 1024}, {1440, 900},
    {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1080}, {1920, 1200},
};

// Offers standard sizes that the scaler can stretch to the panel. On a 1366x768 panel, 1280x720
// and 1024x768 are added, while 1280x800 is dropped because 800 exceeds 768. Encoders with neither
// a TV nor an LCD device bit get the whole table.
void zeduve_connector_add_common_modes(drm_encoder* encoder, drm_connector* connector) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const drm_display_mode* native = &ze->native_mode;
  for (const mode_size& m : common_modes) {
    if (ze->devices & ATOM_DEVICE_TV1_SUPPORT) {
      if (m.w > 1024 || m.h > 768) continue;
    } else if (ze->devices & ATOM_DEVICE_LCD_SUPPORT) {
      // The native size itself is skipped because the caller has already listed it, from the EDID
      // or from the native mode.
      if (m.w > native->h_display || m.h > native->v_display ||
          (m.w == native->h_display && m.h == native->v_display))
        continue;
    }
    if (m.w < 320 || m.h < 200) continue;
    drm_display_mode* mode = drm_mode_cvt_create(connector->dev, m.w, m.h, 60, false, false, false);
    // A failed allocation only loses that one entry. A mode that was created passes into the
    // connector's probed list, which owns it from then on.
    if (mode) drm_mode_probed_add(connector, mode);
  }
}

// Reconciles the encoder's native mode with the EDID, so it must run after the EDID modes are on
// the probed list and before the common modes are filtered against the native size.
void zeduve_connector_fixup_lcd_native_mode(drm_encoder* encoder, drm_connector* connector) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  drm_display_mode* native = &ze->native_mode;
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->probed_modes, head) {
    // Only a preferred mode of a different size replaces the native mode. When the sizes agree,
    // the stored timings are kept, even if the EDID's timings differ.
    if ((mode->type & DRM_MODE_TYPE_PREFERRED) &&
        (mode->h_display != native->h_display || mode->v_display != native->v_display))
      drm_mode_copy(native, mode);
  }
  // The size is known but the timings are not, so they are borrowed from the first listed mode of
  // exactly that size.
  if (!native->clock) {
    list_for_each_entry(mode, &connector->probed_modes, head) {
      if (mode->h_display == native->h_display && mode->v_display == native->v_display) {
        drm_mode_copy(native, mode);
        drm_mode_set_crtc_timings(native, CRTC_INTERLACE_HALVE_V);
        DRM_DEBUG_KMS("Determined LVDS native mode details from EDID\n");
        break;
      }
    }
  }
  // Without timings for the native size the scaler has no target. Turning it off also makes
  // `panel_mode_valid` reject every size other than the native one.
  if (!native->clock) {
    DRM_DEBUG_KMS("No LVDS native mode details, disabling RMX\n");
    ze->rmx_type = RMX_OFF;
  }
}

// The panel list shared by LVDS and by eDP/LVDS on the DP table: EDID modes
// with the native fix-up, else the native mode alone; the common modes in
// both cases.
int panel_get_modes(drm_connector* connector) {
  // May be nullptr, and the two paths differ then: EDID modes are still returned, but without an
  // EDID there is no native mode to offer and the list stays empty.
  drm_encoder* encoder = best_encoder_of(connector);
  zeduve_connector_get_edid(connector);
  int ret = zeduve_connector_ddc_get_modes(connector);
  if (ret > 0) {
    if (encoder) {
      zeduve_connector_fixup_lcd_native_mode(encoder, connector);
      zeduve_connector_add_common_modes(encoder, connector);
    }
    return ret;
  }
  if (!encoder) return 0;
  drm_display_mode* mode = zeduve_connector_lcd_native_mode(encoder);
  if (!mode) return 0;
  // The mode now belongs to the connector's list. Reading its physical size just below is still
  // valid because it stays allocated there.
  drm_mode_probed_add(connector, mode);
  connector->display_info.width_mm = mode->width_mm;
  connector->display_info.height_mm = mode->height_mm;
  zeduve_connector_add_common_modes(encoder, connector);
  return 1;
}

// A panel can scale up but not down. With a 1920x1080 native mode and scaling on, 1280x720 passes
// and 1920x1200 fails. With RMX_OFF only 1920x1080 passes. Without an encoder only the minimum
// size is checked.
drm_mode_status panel_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  if (mode->h_display < 320 || mode->v_display < 240) return MODE_PANEL;
  drm_encoder* encoder = best_encoder_of(connector);
  if (encoder) {
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    const drm_display_mode* native = &ze->native_mode;
    if (mode->h_display > native->h_display || mode->v_display > native->v_display) return MODE_PANEL;
    if (ze->rmx_type == RMX_OFF &&
        (mode->h_display != native->h_display || mode->v_display != native->v_display))
      return MODE_PANEL;
  }
  return MODE_OK;
}

}  // namespace

// --- Helpers used by the encoder, DP and CRTC code -------------------------

drm_encoder* zeduve_connector_best_single_encoder(drm_connector* connector) {
  // For connectors that do not have to choose between an analog and a digital encoder. It is also
  // the fallback of `zeduve_connector_dvi_encoder`.
  return first_encoder(connector, [](drm_encoder*) { return true; });
}

// Needs both a display clock of at least 53900 and one possible encoder with capability bit 0 set.
// `dp_mode_valid` relies on this before it accepts a link rate of 540000.
bool zeduve_connector_is_dp12_capable(drm_connector* connector) {
  zeduve_device* adev = adev_of(connector);
  if (adev->clock.default_dispclk < 53900) return false;
  return first_encoder(connector, [](drm_encoder* e) { return (to_zeduve_encoder(e)->caps & 0x1) != 0; }) != nullptr;
}

// Returns the id of the first possible encoder that is one of the two bridge chips, or
// ENCODER_OBJECT_ID_NONE. Callers compare with NONE to decide whether DDC has to go through the
// bridge.
u16 zeduve_connector_encoder_get_dp_bridge_encoder_id(drm_connector* connector) {
  drm_encoder* e = first_encoder(connector, [](drm_encoder* x) {
    const u32 id = to_zeduve_encoder(x)->encoder_id;
    return id == ENCODER_OBJECT_ID_VEDRUZ || id == ENCODER_OBJECT_ID_TAZURO;
  });
  return e ? static_cast<u16>(to_zeduve_encoder(e)->encoder_id) : static_cast<u16>(ENCODER_OBJECT_ID_NONE);
}

// Every possible encoder is written, not just the active one, so that marks left by an earlier
// choice are cleared. Only the best encoder can be reported connected, and an unknown status
// counts as not connected.
void zeduve_connector_update_scratch_regs(drm_connector* connector, drm_connector_status status) {
  drm_encoder* best = best_encoder_of(connector);
  drm_encoder* e;
  drm_for_each_encoder(e, connector->dev) {
    if (!drm_connector_has_possible_encoder(connector, e)) continue;
    const bool connected = e == best && status == connector_status_connected;
    zeduve_atomrom_encoder_set_bios_scratch_regs(connector, e, connected);
  }
}

// Sets the current mode again at the same position and framebuffer, which is how a changed
// property reaches the hardware. With no enabled CRTC nothing happens, and the stored value waits
// for the next mode set.
void zeduve_connector_property_change_mode(drm_encoder* encoder) {
  drm_crtc* crtc = encoder->crtc;
  if (crtc && crtc->enabled)
    (void)drm_crtc_helper_set_mode(crtc, &crtc->mode, crtc->x, crtc->y, crtc->primary ? crtc->primary->fb : nullptr);
}

// --- Colour depth ----------------------------------------------------------

constinit int zeduve_deep_color = 0;

// Picks the bits per colour channel in three steps: the sink's claim by connector type, then the
// HDMI link limits, then the module switch. It starts from 8, which also stands for sinks that
// report nothing. For HDMI the result depends on `pixelclock_for_modeset`, so that field must
// describe the mode being set before this is called.
int zeduve_connector_get_monitor_bpc(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  const drm_display_info& info = connector->display_info;
  int bpc = 8;
  const bool hdmi = hdmi_monitor(zc);
  switch (connector->connector_type) {
    case DRM_MODE_CONNECTOR_DVII:
    case DRM_MODE_CONNECTOR_HDMIB:
      // These connectors can also run analog, so the reported depth counts only while the digital
      // side is in use.
      if (zc->use_digital && hdmi && info.bpc) bpc = static_cast<int>(info.bpc);
      break;
    case DRM_MODE_CONNECTOR_DVID:
    case DRM_MODE_CONNECTOR_HDMIA:
      if (hdmi && info.bpc) bpc = static_cast<int>(info.bpc);
      break;
    case DRM_MODE_CONNECTOR_DisplayPort: {
      zeduve_connector_atom_dig* dig = zc->con_priv;
      if (((dig && dp_sink(dig->dp_sink_type)) || hdmi) && info.bpc) bpc = static_cast<int>(info.bpc);
      break;
    }
    case DRM_MODE_CONNECTOR_eDP:
    case DRM_MODE_CONNECTOR_LVDS:
      // The panel's reported depth wins. Otherwise the encoder's `lcd_misc` decides between 6 and
      // 8, and when neither bit is set the default of 8 stands.
      if (info.bpc) {
        bpc = static_cast<int>(info.bpc);
      } else if (drm_encoder* encoder = best_encoder_of(connector)) {
        auto* dig = static_cast<zeduve_encoder_atom_dig*>(to_zeduve_encoder(encoder)->enc_priv);
        if (dig) {
          if (dig->lcd_misc & 0x10) bpc = 6;
          else if (dig->lcd_misc & 0x20) bpc = 8;
        }
      }
      break;
    default:
      break;
  }

  if (hdmi) {
    // A sink reporting 16 bits is first cut to 12, so that the bandwidth checks below start from a
    // depth they handle.
    if (bpc > 12) {
      DRM_DEBUG("%s: HDMI deep color %d bpc unsupported. Using 12 bpc.\n", connector->name, bpc);
      bpc = 12;
    }
    const int max_tmds = info.max_tmds_clock;
    const int clock = static_cast<int>(zc->pixelclock_for_modeset);
    if (max_tmds > 0) {
      DRM_DEBUG("%s: hdmi mode dotclock %d kHz, max tmds input clock %d kHz.\n", connector->name, clock, max_tmds);
      // Deep colour raises the TMDS clock in proportion to the depth: 12 bits need 3/2 and 10 bits
      // 5/4 of the pixel clock. At 148500 kHz that is 222750 and 185625 kHz. A 225000 kHz sink
      // keeps 12 bits, a 200000 kHz sink drops to 10 if its mode mask has the 0x10 bit, and a
      // 165000 kHz sink drops to 8.
      if (bpc == 12 && clock * 3 / 2 > max_tmds) {
        if ((info.hdmi_rgb444_dc_modes & 0x10) && clock * 5 / 4 <= max_tmds) bpc = 10;
        else bpc = 8;
        DRM_DEBUG("%s: HDMI deep color 12 bpc exceeds max tmds clock. Using %d bpc.\n", connector->name, bpc);
      }
      // A separate test, because a sink may have asked for 10 bits to begin with. A value lowered
      // from 12 to 10 just above has already met this limit.
      if (bpc == 10 && clock * 5 / 4 > max_tmds) {
        bpc = 8;
        DRM_DEBUG("%s: HDMI deep color 10 bpc exceeds max tmds clock. Using %d bpc.\n", connector->name, bpc);
      }
    } else if (bpc > 8) {
      // With no stated clock limit, nothing shows that the sink can take a faster link, so
      // anything above 8 bits is refused.
      DRM_DEBUG("%s: Required max tmds clock for HDMI deep color missing. Using 8 bpc.\n", connector->name);
      bpc = 8;
    }
  }

  // Applied last, so it overrides every path above, panels and DisplayPort included. With the
  // default of 0 the function never returns more than 8.
  if (zeduve_deep_color == 0 && bpc > 8) {
    DRM_DEBUG("%s: Deep color disabled. Set zeduve module param deep_color=1 to enable.\n", connector->name);
    bpc = 8;
  }
  DRM_DEBUG("%s: Display bpc=%d, returned bpc=%d\n", connector->name, info.bpc, bpc);
  return bpc;
}

// --- Properties ------------------------------------------------------------

namespace {

// Maps the DRM scaling values to the encoder's RMX settings. Values outside the three named modes,
// including "none", turn scaling off.
int scaling_of(u64 val) {
  switch (val) {
    case DRM_MODE_SCALE_FULLSCREEN: return RMX_FULL;
    case DRM_MODE_SCALE_CENTER: return RMX_CENTER;
    case DRM_MODE_SCALE_ASPECT: return RMX_ASPECT;
    default: return RMX_OFF;
  }
}

// Compares the property pointer with those created at start-up and stores the value in the
// connector or its encoder. A mode set follows only when the value really changed, which avoids
// needless flicker. It returns 0 in every case, also when the property is unknown or no suitable
// encoder exists.
int zeduve_connector_set_property(drm_connector* connector, drm_property* property, u64 val) {
  zeduve_device* adev = adev_of(connector);
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_mode_info& mi = adev->mode_info;

  // `apply` stores the value and returns whether it differed from the old one. Without a TMDS
  // encoder it is not called at all, so the new value is not kept anywhere.
  auto with_tmds = [&](auto apply) {
    drm_encoder* e = tmds_encoder(connector);
    if (!e) return;
    if (apply(to_zeduve_encoder(e))) zeduve_connector_property_change_mode(e);
  };

  if (property == mi.coherent_mode_property) {
    drm_encoder* e = tmds_encoder(connector);
    if (!e) return 0;
    // The coherent flag lives in the encoder's private data, which can be absent, so both pointers
    // are checked before use.
    auto* dig = static_cast<zeduve_encoder_atom_dig*>(to_zeduve_encoder(e)->enc_priv);
    if (!dig) return 0;
    const bool v = val != 0;
    if (dig->coherent_mode != v) {
      dig->coherent_mode = v;
      zeduve_connector_property_change_mode(e);
    }
  } else if (property == mi.audio_property) {
    with_tmds([&](zeduve_encoder*) {
      if (zc->audio == static_cast<int>(val)) return false;
      zc->audio = static_cast<int>(val);
      return true;
    });
  } else if (property == mi.dither_property) {
    with_tmds([&](zeduve_encoder*) {
      if (zc->dither == static_cast<int>(val)) return false;
      zc->dither = static_cast<int>(val);
      return true;
    });
  } else if (property == mi.underscan_property) {
    with_tmds([&](zeduve_encoder* ze) {
      if (ze->underscan_type == static_cast<int>(val)) return false;
      ze->underscan_type = static_cast<int>(val);
      return true;
    });
  } else if (property == mi.underscan_hborder_property) {
    with_tmds([&](zeduve_encoder* ze) {
      if (ze->underscan_hborder == static_cast<u32>(val)) return false;
      ze->underscan_hborder = static_cast<u32>(val);
      return true;
    });
  } else if (property == mi.underscan_vborder_property) {
    with_tmds([&](zeduve_encoder* ze) {
      if (ze->underscan_vborder == static_cast<u32>(val)) return false;
      ze->underscan_vborder = static_cast<u32>(val);
      return true;
    });
  } else if (property == mi.load_detect_property) {
    // No mode set is needed, because this flag only affects later detections.
    zc->dac_load_detect = val != 0;
  } else if (property && property == connector->dev->mode_config.scaling_mode_property) {
    // The encoder currently driving the connector is preferred. The best encoder is just a guess
    // for a connector that is not in use.
    drm_encoder* e = connector->encoder ? connector->encoder : best_encoder_of(connector);
    if (!e) return 0;
    zeduve_encoder* ze = to_zeduve_encoder(e);
    const int rmx = scaling_of(val);
    if (ze->rmx_type == rmx) return 0;
    // Scaling needs a native mode to scale to, so a request made while the native clock is 0 is
    // dropped and the old setting stays. Turning scaling off is still allowed.
    if (rmx != RMX_OFF && ze->native_mode.clock == 0) return 0;
    ze->rmx_type = rmx;
    zeduve_connector_property_change_mode(e);
  }
  return 0;
}

// The setter for LVDS and eDP, which accepts the scaling property and ignores all others.
int zeduve_connector_set_lcd_property(drm_connector* connector, drm_property* property, u64 val) {
  DRM_DEBUG_KMS("\n");
  if (!property || property != connector->dev->mode_config.scaling_mode_property) return 0;
  drm_encoder* e = connector->encoder ? connector->encoder : best_encoder_of(connector);
  if (!e) return 0;
  zeduve_encoder* ze = to_zeduve_encoder(e);
  // Values above 3 fall back to full-screen scaling here, whereas `scaling_of` alone would turn
  // scaling off for them.
  const int rmx = val <= 3 ? scaling_of(val) : RMX_FULL;
  if (ze->rmx_type == rmx) return 0;
  ze->rmx_type = rmx;
  zeduve_connector_property_change_mode(e);
  return 0;
}

// --- Detection ----------------------------------------------------------------

// The pin shortcut: with a pin and no forced detection, a sensed state equal
// to the current status ends the detection at once.
bool pin_shortcut(drm_connector* connector, bool force, drm_connector_status* out) {
  // Avoids slow DDC traffic when nothing was plugged or unplugged. Returning true means `out`
  // holds the unchanged status and the caller keeps its cached EDID. Returning false leaves `out`
  // untouched and asks for full detection. A current status of unknown never matches, so it always
  // leads to a full probe.
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_device* adev = adev_of(connector);
  if (zc->hpd.hpd == ZEDUVE_HPD_NONE || force || !adev->mode_info.funcs || !adev->mode_info.funcs->hpd_sense)
    return false;
  const drm_connector_status sensed = adev->mode_info.funcs->hpd_sense(adev, zc->hpd.hpd)
                                          ? connector_status_connected
                                          : connector_status_disconnected;
  if (sensed != connector->status) return false;
  *out = connector->status;
  return true;
}

// The top bit of the EDID input byte is set for a digital display and clear for an analog one.
bool digital_edid(const edid* e) { return (e->input & 0x80) != 0; }

// DDC is asked first, and load sensing is the fallback when nothing answers. There is no pin
// shortcut, since `zeduve_connector_add` gives plain VGA connectors no hot-plug pin.
drm_connector_status vga_detect(drm_connector* connector, bool force) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  drm_connector_status ret = connector_status_disconnected;
  const bool answered = zc->ddc_bus && zeduve_display_ddc_probe(zc, false);
  if (answered) {
    zc->detected_by_load = false;
    // Detection must see the monitor attached now, so the cached EDID goes before the read;
    // otherwise `zeduve_connector_get_edid` would return at once.
    drop_edid(zc);
    zeduve_connector_get_edid(connector);
    if (!zc->edid) {
      DRM_ERROR("%s: probed a monitor but no|invalid EDID\n", connector->name);
      // Something did answer on DDC, so the monitor counts as present even though its EDID could
      // not be read.
      ret = connector_status_connected;
    } else {
      zc->use_digital = digital_edid(zc->edid);
      // A digital EDID on a shared line belongs to the monitor on the neighbouring digital
      // connector, so this VGA socket is reported empty.
      if (zc->use_digital && zc->shared_ddc) {
        drop_edid(zc);
        ret = connector_status_disconnected;
      } else {
        ret = connector_status_connected;
      }
    }
  } else {
    // Load sensing is left to forced detection. A routine poll repeats the earlier answer if a
    // load was what found the monitor; otherwise silence on DDC means disconnected.
    if (!force) {
      if (zc->detected_by_load) return connector->status;
      return ret;
    }
    drm_encoder* encoder = best_encoder_of(connector);
    if (zc->dac_load_detect && encoder) {
      ret = encoder_detect(encoder, connector);
      // An unknown result is remembered too, so the next routine poll keeps the current status
      // instead of switching to disconnected.
      if (ret != connector_status_disconnected) zc->detected_by_load = true;
    }
  }
  zeduve_connector_update_scratch_regs(connector, ret);
  return ret;
}

// Decides both whether a monitor is present and which side of the connector it uses, leaving the
// latter in `use_digital` for encoder choice and mode validation. The order is pin, DDC, then DAC
// load sensing, and load sensing is skipped when the digital side is already known to be in use.
drm_connector_status dvi_detect(drm_connector* connector, bool force) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_device* adev = adev_of(connector);
  drm_connector_status ret = connector_status_disconnected;
  bool broken_edid = false;
  if (pin_shortcut(connector, force, &ret)) return ret;

  if (zc->ddc_bus && zeduve_display_ddc_probe(zc, false)) {
    zc->detected_by_load = false;
    drop_edid(zc);
    zeduve_connector_get_edid(connector);
    if (!zc->edid) {
      DRM_ERROR("%s: probed a monitor but no|invalid EDID\n", connector->name);
      ret = connector_status_connected;
      // The monitor is there, but without an EDID its kind is unknown. The flag lets load sensing
      // settle analog or digital below.
      broken_edid = true;
    } else {
      zc->use_digital = digital_edid(zc->edid);
      // The mirror of the VGA rule: an analog EDID on a shared line is taken to come from the VGA
      // socket's monitor.
      if (!zc->use_digital && zc->shared_ddc) {
        drop_edid(zc);
        ret = connector_status_disconnected;
      } else {
        ret = connector_status_connected;
      }
      // On a shared line, a monitor answering for another (non-VGA)
      // connector whose pin is low here is not this connector's.
      if (ret == connector_status_connected && zc->shared_ddc) {
        drm_connector* other;
        list_for_each_entry(other, &connector->dev->mode_config.connector_list, head) {
          if (other == connector) continue;
          zeduve_connector* zo = to_zeduve_connector(other);
          // Only connectors wired to the same physical DDC line can have answered in place of this
          // one, hence the comparison of bus ids.
          if (!zo->shared_ddc || !zo->ddc_bus || zo->ddc_bus->rec.i2c_id != zc->ddc_bus->rec.i2c_id) continue;
          if (other->connector_type == DRM_MODE_CONNECTOR_VGA) continue;
          const bool low = zc->hpd.hpd == ZEDUVE_HPD_NONE || !adev->mode_info.funcs ||
                           !adev->mode_info.funcs->hpd_sense ||
                           !adev->mode_info.funcs->hpd_sense(adev, zc->hpd.hpd);
          if (low) {
            drop_edid(zc);
            ret = connector_status_disconnected;
          }
        }
      }
    }
  }

  if (ret == connector_status_connected && zc->use_digital) goto out;
  // These two connector types have no analog pins, so load sensing would be pointless.
  if (connector->connector_type == DRM_MODE_CONNECTOR_DVID || connector->connector_type == DRM_MODE_CONNECTOR_HDMIA)
    goto out;
  if (!force) {
    if (zc->detected_by_load) ret = connector->status;
    goto out;
  }
  if (zc->dac_load_detect) {
    // `best_encoder_of` will not do here: it follows `use_digital` and could return the TMDS
    // encoder. The DAC is therefore looked up by type.
    drm_encoder* encoder = first_encoder(connector, [](drm_encoder* e) {
      return (e->encoder_type == DRM_MODE_ENCODER_DAC || e->encoder_type == DRM_MODE_ENCODER_TVDAC) &&
             has_encoder_detect(e);
    });
    if (encoder) {
      if (broken_edid) {
        // Digital is assumed, and changed to analog only if the DAC senses a load. `ret` stays
        // connected either way, since DDC already proved a monitor is there.
        zc->use_digital = true;
        const drm_connector_status lret = encoder_detect(encoder, connector);
        DRM_DEBUG_KMS("load_detect %x returned: %x\n", encoder->encoder_type, lret);
        if (lret == connector_status_connected) zc->use_digital = false;
      } else if (ret != connector_status_connected) {
        ret = encoder_detect(encoder, connector);
        if (ret == connector_status_connected) zc->use_digital = false;
        if (ret != connector_status_disconnected) zc->detected_by_load = true;
      }
    }
  }
out:
  zeduve_connector_update_scratch_regs(connector, ret);
  return ret;
}

// A known native mode settles the matter without DDC, and an EDID is fetched only when that is
// missing. The force flag has no effect.
drm_connector_status lvds_detect(drm_connector* connector, bool) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  drm_connector_status ret = connector_status_disconnected;
  if (native_at_least_320x240(best_encoder_of(connector))) ret = connector_status_connected;
  if (ret != connector_status_connected) {
    zeduve_connector_get_edid(connector);
    if (zc->edid) ret = connector_status_connected;
  }
  zeduve_connector_update_scratch_regs(connector, ret);
  return ret;
}

// Besides the status, this refreshes `dp_sink_type`, and the three branches differ in how they
// learn it: panels and bridges are set to DisplayPort outright, while a real socket is asked. The
// EDID is only dropped here and gets read later, when the modes are listed.
drm_connector_status zeduve_connector_dp_detect(drm_connector* connector, bool force) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_device* adev = adev_of(connector);
  zeduve_connector_atom_dig* dig = zc->con_priv;
  drm_encoder* encoder = best_encoder_of(connector);
  drm_connector_status ret = connector_status_disconnected;

  // The shortcut keeps the cached EDID and skips the scratch registers, but the subconnector
  // property is still refreshed.
  if (pin_shortcut(connector, force, &ret)) goto subconnector;
  drop_edid(zc);

  if (is_panel_type(connector->connector_type)) {
    if (native_at_least_320x240(encoder)) ret = connector_status_connected;
    if (dig) {
      dig->dp_sink_type = CONNECTOR_OBJECT_ID_DISPLAYPORT;
      // The panel must have power to answer on AUX, so a panel that is off gets action 12 before
      // the DPCD read and action 13 after it. A panel already on is left alone, which keeps a lit
      // screen from being switched off.
      if (!dig->edp_on) (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, 12);
      if (zeduve_atomrom_dp_get_dpcd(zc) == 0) ret = connector_status_connected;
      if (!dig->edp_on) (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, 13);
    }
  } else if (zeduve_connector_encoder_get_dp_bridge_encoder_id(connector) != ENCODER_OBJECT_ID_NONE) {
    // The type must be set before the DPCD read and the later EDID fetch, which choose the AUX
    // path from it.
    if (dig) dig->dp_sink_type = CONNECTOR_OBJECT_ID_DISPLAYPORT;
    (void)zeduve_atomrom_dp_get_dpcd(zc);
    if (encoder) {
      // The bridge's DDC path has to be set up before the probe can reach a monitor behind it. If
      // DDC stays silent, sensing a load on the encoder is the last resort.
      zeduve_atomrom_encoder_setup_ext_encoder_ddc(encoder);
      if (zeduve_display_ddc_probe(zc, true)) ret = connector_status_connected;
      else if (zc->dac_load_detect) ret = encoder_detect(encoder, connector);
    }
  } else if (dig) {
    dig->dp_sink_type = zeduve_atomrom_dp_get_sinktype(zc);
    const bool high = zc->hpd.hpd != ZEDUVE_HPD_NONE && adev->mode_info.funcs && adev->mode_info.funcs->hpd_sense &&
                      adev->mode_info.funcs->hpd_sense(adev, zc->hpd.hpd);
    // A high pin is enough to report connected whatever the sink type, and the DPCD is read just
    // to refresh the link data. With the pin low, the sink has to prove itself by answering on
    // DPCD or DDC.
    if (high) {
      ret = connector_status_connected;
      if (dig->dp_sink_type == CONNECTOR_OBJECT_ID_DISPLAYPORT) (void)zeduve_atomrom_dp_get_dpcd(zc);
    } else if (dig->dp_sink_type == CONNECTOR_OBJECT_ID_DISPLAYPORT) {
      if (zeduve_atomrom_dp_get_dpcd(zc) == 0) ret = connector_status_connected;
    } else if (zeduve_display_ddc_probe(zc, false)) {
      ret = connector_status_connected;
    }
  }
  zeduve_connector_update_scratch_regs(connector, ret);

subconnector:
  if (dig && is_dp_type(connector->connector_type))
    drm_dp_set_subconnector_property(connector, ret, dig->dpcd, dig->downstream_ports);
  return ret;
}

// A forced connector skips detection, so the user's choice has to set the side directly: plain
// "on" means analog and "on digital" means TMDS. Other force values leave it alone.
void zeduve_connector_dvi_force(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (connector->force == DRM_FORCE_ON) zc->use_digital = false;
  if (connector->force == DRM_FORCE_ON_DIGITAL) zc->use_digital = true;
}

// --- Mode lists and validation --------------------------------------------------

int vga_get_modes(drm_connector* connector) {
  zeduve_connector_get_edid(connector);
  const int ret = zeduve_connector_ddc_get_modes(connector);
  // Must follow the EDID step, since it takes the first entry of the list that step fills.
  zeduve_get_native_mode(connector);
  return ret;
}

int lvds_get_modes(drm_connector* connector) { return panel_get_modes(connector); }

// Panels go through `panel_get_modes` with its native-mode fix-up, and external sinks use the
// plain EDID list. In both cases the DDC path has to be ready before the EDID is read.
int dp_get_modes(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_connector_atom_dig* dig = zc->con_priv;
  drm_encoder* encoder = best_encoder_of(connector);
  if (is_panel_type(connector->connector_type)) {
    if (connector->connector_type == DRM_MODE_CONNECTOR_eDP && dig && !dig->edp_on)
      (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, 12);
    else if (connector->connector_type == DRM_MODE_CONNECTOR_LVDS && encoder &&
             zeduve_connector_encoder_get_dp_bridge_encoder_id(connector) != ENCODER_OBJECT_ID_NONE)
      zeduve_atomrom_encoder_setup_ext_encoder_ddc(encoder);
    const int ret = panel_get_modes(connector);
    // `edp_on` is tested again so that the power-down mirrors the power-up above. The two
    // conditions must stay the same, or the panel would be left in the wrong state.
    if (connector->connector_type == DRM_MODE_CONNECTOR_eDP && dig && !dig->edp_on)
      (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, 13);
    return ret;
  }
  if (encoder && zeduve_connector_encoder_get_dp_bridge_encoder_id(connector) != ENCODER_OBJECT_ID_NONE)
    zeduve_atomrom_encoder_setup_ext_encoder_ddc(encoder);
  zeduve_connector_get_edid(connector);
  const int ret = zeduve_connector_ddc_get_modes(connector);
  zeduve_get_native_mode(connector);
  return ret;
}

// `mode->clock` is in kHz and the limit in units of 10 kHz: a 148500 kHz mode is compared as
// 14850.
drm_mode_status vga_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  zeduve_device* adev = adev_of(connector);
  if (static_cast<u32>(mode->clock / 10) > adev->clock.max_pixel_clock) return MODE_CLOCK_HIGH;
  return MODE_OK;
}

drm_mode_status zeduve_connector_dvi_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  // 165000 kHz is the limit of a single TMDS link. A 241500 kHz mode therefore needs one of the
  // three listed connector objects, or an HDMI monitor, which may go up to 340000. Slower modes
  // and analog use fall through to the VGA clock limit.
  if (zc->use_digital && mode->clock > 165000) {
    const u16 id = zc->connector_object_id;
    if (id == 2 || id == 4 || id == 13) return MODE_OK;
    if (hdmi_monitor(zc) && mode->clock <= 340000) return MODE_OK;
    return MODE_CLOCK_HIGH;
  }
  return vga_mode_valid(connector, mode);
}

drm_mode_status lvds_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  return panel_mode_valid(connector, mode);
}

// Has one rule per link type: panel size for panels, lane and rate fit for DisplayPort sinks, and
// TMDS clock limits for adapters. The choice rests on `dp_sink_type` from the last detection.
drm_mode_status dp_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (is_panel_type(connector->connector_type)) return panel_mode_valid(connector, mode);
  zeduve_connector_atom_dig* dig = zc->con_priv;
  if (!dig) return MODE_CLOCK_HIGH;
  if (dp_sink(dig->dp_sink_type)) {
    u32 lanes = 0, rate = 0;
    // A non-zero return means no combination of lanes and rate carries this pixel clock. The
    // 540000 rate also needs a capable source, which the link calculation's result is checked for
    // next.
    if (zeduve_atomrom_dp_get_dp_link_config(connector, dig->dpcd, static_cast<u32>(mode->clock), &lanes, &rate))
      return MODE_CLOCK_HIGH;
    if (rate == 540000 && !zeduve_connector_is_dp12_capable(connector)) return MODE_CLOCK_HIGH;
    return MODE_OK;
  }
  if (hdmi_monitor(zc)) return mode->clock > 340000 ? MODE_CLOCK_HIGH : MODE_OK;
  return mode->clock > 165000 ? MODE_CLOCK_HIGH : MODE_OK;
}

// Follows the side that detection or forcing chose, so the result may change after a monitor swap.
// If no encoder of the wanted kind exists, any possible encoder is returned instead of none.
drm_encoder* zeduve_connector_dvi_encoder(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  drm_encoder* e = first_encoder(connector, [zc](drm_encoder* x) {
    if (zc->use_digital) return x->encoder_type == DRM_MODE_ENCODER_TMDS;
    return x->encoder_type == DRM_MODE_ENCODER_DAC || x->encoder_type == DRM_MODE_ENCODER_TVDAC;
  });
  return e ? e : zeduve_connector_best_single_encoder(connector);
}

// --- Registration and destruction ---------------------------------------------

int dp_late_register(drm_connector* connector) {
  // Registration waits until this point because the AUX device needs the connector's device node,
  // `kdev`, as its parent.
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (zc->ddc_bus && zc->ddc_bus->has_aux) {
    zc->ddc_bus->aux.dev = connector->kdev;
    return drm_dp_aux_register(&zc->ddc_bus->aux);
  }
  return 0;
}

void zeduve_connector_unregister(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (zc->ddc_bus && zc->ddc_bus->has_aux) {
    drm_dp_aux_unregister(&zc->ddc_bus->aux);
    // Cleared so that EDID reads stop using the channel and a second call does not unregister it
    // again.
    zc->ddc_bus->has_aux = false;
  }
}

// Releases everything the connector owns. The DDC bus is not freed, since it came from a lookup
// and may serve other connectors.
void zeduve_connector_destroy(drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  drop_edid(zc);
  kfree(zc->con_priv);
  zc->con_priv = nullptr;
  drm_connector_unregister(connector);
  // A connector taken down before it was ever registered (a start-up that
  // failed on the way) set its AUX channel up without registering it:
  // nothing to unregister, and the bus must not count it as live.
  if (zc->ddc_bus) zc->ddc_bus->has_aux = false;
  drm_connector_cleanup(connector);
  // Must come last: the DRM connector is embedded in this structure, so the cleanup call before it
  // still works on this memory.
  kfree(zc);
}

constexpr drm_connector_helper_funcs vga_helper_funcs = {
    .get_modes = vga_get_modes,
    .mode_valid = vga_mode_valid,
    .best_encoder = zeduve_connector_best_single_encoder,
};
// Shares the VGA mode list, but validates and picks encoders according to `use_digital`.
constexpr drm_connector_helper_funcs dvi_helper_funcs = {
    .get_modes = vga_get_modes,
    .mode_valid = zeduve_connector_dvi_mode_valid,
    .best_encoder = zeduve_connector_dvi_encoder,
};
constexpr drm_connector_helper_funcs lvds_helper_funcs = {
    .get_modes = lvds_get_modes,
    .mode_valid = lvds_mode_valid,
    .best_encoder = zeduve_connector_best_single_encoder,
};
constexpr drm_connector_helper_funcs dp_helper_funcs = {
    .get_modes = dp_get_modes,
    .mode_valid = dp_mode_valid,
    .best_encoder = zeduve_connector_dvi_encoder,
};

}  // namespace

const drm_connector_funcs zeduve_connector_vga_funcs = {
    .dpms = drm_crtc_helper_connector_dpms,
    .detect = vga_detect,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = zeduve_connector_set_property,
    .early_unregister = zeduve_connector_unregister,
    .destroy = zeduve_connector_destroy,
};
const drm_connector_funcs zeduve_connector_dvi_funcs = {
    .dpms = drm_crtc_helper_connector_dpms,
    .detect = dvi_detect,
    .force = zeduve_connector_dvi_force,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = zeduve_connector_set_property,
    .early_unregister = zeduve_connector_unregister,
    .destroy = zeduve_connector_destroy,
};
// Uses the LCD property setter and has no force hook, as there is no analog or digital side to
// choose.
const drm_connector_funcs zeduve_connector_lvds_funcs = {
    .dpms = drm_crtc_helper_connector_dpms,
    .detect = lvds_detect,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = zeduve_connector_set_lcd_property,
    .early_unregister = zeduve_connector_unregister,
    .destroy = zeduve_connector_destroy,
};
const drm_connector_funcs zeduve_connector_dp_funcs = {
    .dpms = drm_crtc_helper_connector_dpms,
    .detect = zeduve_connector_dp_detect,
    .force = zeduve_connector_dvi_force,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = zeduve_connector_set_property,
    .late_register = dp_late_register,
    .early_unregister = zeduve_connector_unregister,
    .destroy = zeduve_connector_destroy,
};
// Same as the DisplayPort table except for the property setter, which handles scaling alone.
const drm_connector_funcs zeduve_connector_edp_funcs = {
    .dpms = drm_crtc_helper_connector_dpms,
    .detect = zeduve_connector_dp_detect,
    .force = zeduve_connector_dvi_force,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = zeduve_connector_set_lcd_property,
    .late_register = dp_late_register,
    .early_unregister = zeduve_connector_unregister,
    .destroy = zeduve_connector_destroy,
};

// --- Creation ----------------------------------------------------------------------

namespace {

// How each kind of connector is set up.
struct connector_kind {
  // Set for kinds that need the `con_priv` block holding sink type and link data. Plain VGA and
  // DVI-A leave it false and run with a null `con_priv`.
  bool digital;
  const drm_connector_funcs* funcs;
  const drm_connector_helper_funcs* helper;
  const char* ddc_error;
};

constexpr char DP_DDC_ERROR[] = "DP: Failed to assign ddc bus! Check dmesg for i2c errors.\n";

// Optional properties may not have been created on this device, so a null one is skipped here
// rather than at each call.
void attach_range(drm_connector* c, drm_property* p, u64 v) {
  if (p) drm_object_attach_property(&c->base, p, v);
}

}  // namespace

// Builds one connector from a display-object entry and registers it with DRM. It has no return
// value: an unknown type, a repeated id or a failed allocation just leaves the connector out.
// `i2c_bus`, `hpd` and `router` are read without a check and must not be null, though their
// contents may be marked invalid.
void zeduve_connector_add(zeduve_device* adev, u32 connector_id, u32 supported_device, int connector_type,
                          zeduve_i2c_bus_rec* i2c_bus, u16 connector_object_id, zeduve_hpd* hpd,
                          zeduve_router* router) {
  drm_device* dev = adev_to_drm(adev);
  zeduve_mode_info& mi = adev->mode_info;
  if (connector_type == DRM_MODE_CONNECTOR_Unknown) return;

  // 2. An existing id only widens its devices; a shared DDC line marks both.
  bool shared_ddc = false;
  {
    drm_connector* c;
    list_for_each_entry(c, &dev->mode_config.connector_list, head) {
      zeduve_connector* zc = to_zeduve_connector(c);
      if (zc->connector_id == connector_id) {
        zc->devices |= supported_device;
        return;
      }
      if (zc->ddc_bus && i2c_bus->valid) {
        // Both sides are marked, the earlier connector and the new one, because either may later
        // receive an EDID meant for the other.
        if (zc->ddc_bus->rec.i2c_id == i2c_bus->i2c_id) {
          zc->shared_ddc = true;
          shared_ddc = true;
        }
        // Connectors behind the same DDC router are separated by its mux, so an equal bus id does
        // not make them ambiguous. This test has to follow the bus comparison, since it overrides
        // that result.
        if (zc->router_bus && router->ddc_valid && zc->router.router_id == router->router_id) {
          zc->shared_ddc = false;
          shared_ddc = false;
        }
      }
    }
  }

  // 3. Behind a DisplayPort bridge?
  bool is_dp_bridge = false;
  {
    drm_encoder* e;
    drm_for_each_encoder(e, dev) {
      zeduve_encoder* ze = to_zeduve_encoder(e);
      // Encoders are matched by their device bits here, since the connector does not exist yet and
      // so has no list of possible encoders.
      if ((ze->devices & supported_device) &&
          (ze->encoder_id == ENCODER_OBJECT_ID_VEDRUZ || ze->encoder_id == ENCODER_OBJECT_ID_TAZURO))
        is_dp_bridge = true;
    }
  }

  // 4.
  auto* zc = static_cast<zeduve_connector*>(kzalloc(sizeof(zeduve_connector), GFP_KERNEL));
  if (!zc) return;
  drm_connector* connector = &zc->base;
  zc->connector_id = connector_id;
  zc->devices = supported_device;
  zc->shared_ddc = shared_ddc;
  zc->connector_object_id = connector_object_id;
  zc->hpd = *hpd;
  zc->router = *router;
  if (router->ddc_valid || router->cd_valid) {
    zc->router_bus = zeduve_i2c_lookup(adev, &router->i2c_info);
    if (!zc->router_bus) DRM_ERROR("Failed to assign router i2c bus! Check dmesg for i2c errors.\n");
  }

  // 5. Per kind.
  connector_kind kind = {};
  // Defaults that the branches below narrow. `aux` is decided later, once the DDC bus is known to
  // exist.
  bool interlace = true, doublescan = true, load_detect = false, aux = false;
  subpixel_order subpixel = SubPixelHorizontalRGB;
  const int t = connector_type;
  // Behind a bridge the source side is DisplayPort, whatever the socket looks like. All types
  // therefore get the DisplayPort helpers, and the socket type affects only flags, panel callbacks
  // and properties.
  if (is_dp_bridge) {
    kind = {true, &zeduve_connector_dp_funcs, &dp_helper_funcs, DP_DDC_ERROR};
    if (is_panel_type(t)) {
      kind.funcs = &zeduve_connector_edp_funcs;
      interlace = doublescan = false;
    } else if (t == DRM_MODE_CONNECTOR_DVII || t == DRM_MODE_CONNECTOR_DVID || t == DRM_MODE_CONNECTOR_HDMIA ||
               t == DRM_MODE_CONNECTOR_HDMIB || t == DRM_MODE_CONNECTOR_DisplayPort) {
      doublescan = t == DRM_MODE_CONNECTOR_HDMIB;
      load_detect = t == DRM_MODE_CONNECTOR_DVII;
    } else {
      load_detect = true;
      subpixel = SubPixelNone;
    }
  } else {
    switch (t) {
      case DRM_MODE_CONNECTOR_VGA:
      case DRM_MODE_CONNECTOR_DVIA:
        kind = {false, &zeduve_connector_vga_funcs, &vga_helper_funcs,
                t == DRM_MODE_CONNECTOR_VGA ? "VGA: Failed to assign ddc bus! Check dmesg for i2c errors.\n"
                                            : "DVIA: Failed to assign ddc bus! Check dmesg for i2c errors.\n"};
        load_detect = true;
        subpixel = SubPixelNone;
        // Overrides the pin copied from the caller. Detection relies on this, and so does step 6,
        // which then treats the connector as one without a pin.
        zc->hpd.hpd = ZEDUVE_HPD_NONE;
        break;
      case DRM_MODE_CONNECTOR_DVII:
      case DRM_MODE_CONNECTOR_DVID:
        kind = {true, &zeduve_connector_dvi_funcs, &dvi_helper_funcs,
                "DVI: Failed to assign ddc bus! Check dmesg for i2c errors.\n"};
        doublescan = t == DRM_MODE_CONNECTOR_DVII;
        load_detect = t == DRM_MODE_CONNECTOR_DVII;
        break;
      case DRM_MODE_CONNECTOR_HDMIA:
      case DRM_MODE_CONNECTOR_HDMIB:
        kind = {true, &zeduve_connector_dvi_funcs, &dvi_helper_funcs,
                "HDMI: Failed to assign ddc bus! Check dmesg for i2c errors.\n"};
        doublescan = t == DRM_MODE_CONNECTOR_HDMIB;
        break;
      case DRM_MODE_CONNECTOR_DisplayPort:
        kind = {true, &zeduve_connector_dp_funcs, &dp_helper_funcs, DP_DDC_ERROR};
        doublescan = false;
        break;
      case DRM_MODE_CONNECTOR_eDP:
        kind = {true, &zeduve_connector_edp_funcs, &dp_helper_funcs, DP_DDC_ERROR};
        interlace = doublescan = false;
        break;
      case DRM_MODE_CONNECTOR_LVDS:
        kind = {true, &zeduve_connector_lvds_funcs, &lvds_helper_funcs,
                "LVDS: Failed to assign ddc bus! Check dmesg for i2c errors.\n"};
        interlace = doublescan = false;
        break;
      default:
        // Nothing has been registered at this point, so freeing the structure undoes everything.
        kfree(zc);
        return;
    }
  }

  if (kind.digital) {
    zc->con_priv =
        static_cast<zeduve_connector_atom_dig*>(kzalloc(sizeof(zeduve_connector_atom_dig), GFP_KERNEL));
    if (!zc->con_priv) {
      kfree(zc);
      return;
    }
  }
  if (i2c_bus->valid) {
    zc->ddc_bus = zeduve_i2c_lookup(adev, i2c_bus);
    // A missing bus is logged but not fatal: the connector is still created and works without
    // EDID. AUX setup is requested only when a bus was found.
    if (!zc->ddc_bus) DRM_ERROR("%s", kind.ddc_error);
    else if (is_dp_bridge || is_dp_type(t)) aux = true;
  }
  // On failure the DRM core does not own the connector, so both allocations are freed here. After
  // success, only the destroy callback may free them.
  if (drm_connector_init_with_ddc(dev, connector, kind.funcs, t, zc->ddc_bus ? &zc->ddc_bus->adapter : nullptr)) {
    kfree(zc->con_priv);
    kfree(zc);
    return;
  }
  drm_connector_helper_add(connector, kind.helper);

  // Properties, in the kind's order.
  drm_property* scaling = dev->mode_config.scaling_mode_property;
  auto attach_audio = [&] {
    // The stored value and the property's initial value must agree, because the setter ignores a
    // value equal to the stored one.
    if (zeduve_audio) {
      attach_range(connector, mi.audio_property, 2);
      zc->audio = 2;
    }
  };
  if (is_dp_bridge) {
    if (is_panel_type(t)) {
      attach_range(connector, scaling, DRM_MODE_SCALE_FULLSCREEN);
    } else if (t == DRM_MODE_CONNECTOR_DVII || t == DRM_MODE_CONNECTOR_DVID || t == DRM_MODE_CONNECTOR_HDMIA ||
               t == DRM_MODE_CONNECTOR_HDMIB || t == DRM_MODE_CONNECTOR_DisplayPort) {
      attach_range(connector, mi.underscan_property, 0);
      attach_range(connector, mi.underscan_hborder_property, 0);
      attach_range(connector, mi.underscan_vborder_property, 0);
      attach_range(connector, scaling, DRM_MODE_SCALE_NONE);
      attach_range(connector, mi.dither_property, 0);
      attach_audio();
      if (t == DRM_MODE_CONNECTOR_DVII) attach_range(connector, mi.load_detect_property, 1);
    } else {
      attach_range(connector, mi.load_detect_property, 1);
      attach_range(connector, scaling, DRM_MODE_SCALE_NONE);
    }
  } else if (t == DRM_MODE_CONNECTOR_VGA || t == DRM_MODE_CONNECTOR_DVIA) {
    attach_range(connector, mi.load_detect_property, 1);
    attach_range(connector, scaling, DRM_MODE_SCALE_NONE);
  } else if (t == DRM_MODE_CONNECTOR_eDP || t == DRM_MODE_CONNECTOR_LVDS) {
    attach_range(connector, scaling, DRM_MODE_SCALE_FULLSCREEN);
  } else {
    // Reached by the DVI, HDMI and DisplayPort types without a bridge. The initial zeros match the
    // zero-filled connector.
    attach_range(connector, mi.coherent_mode_property, 1);
    attach_range(connector, mi.underscan_property, 0);
    attach_range(connector, mi.underscan_hborder_property, 0);
    attach_range(connector, mi.underscan_vborder_property, 0);
    attach_range(connector, scaling, DRM_MODE_SCALE_NONE);
    attach_audio();
    attach_range(connector, mi.dither_property, 0);
    if (t == DRM_MODE_CONNECTOR_DVII) attach_range(connector, mi.load_detect_property, 1);
  }
  // Mirrors the load-detect property, which is attached with value 1 for exactly the kinds that
  // set `load_detect`.
  zc->dac_load_detect = load_detect;
  connector->interlace_allowed = interlace;
  connector->doublescan_allowed = doublescan;

  // 6. Polling.
  if (zc->hpd.hpd == ZEDUVE_HPD_NONE) connector->polled = i2c_bus->valid ? 2 | 4 : 0;
  else connector->polled = 1;

  // 7.
  connector->display_info.subpixel_order = subpixel;
  // Only sets the channel up. `dp_late_register` registers it later, when the connector's device
  // node exists.
  if (aux) zeduve_atomrom_dp_aux_init(zc);
  if (is_dp_type(t)) drm_connector_attach_subconnector_property(connector);
}

// --- Hot-plug ------------------------------------------------------------------

void zeduve_connector_hotplug(drm_connector* connector) {
  // Retrains a lit DisplayPort link after a plug event, such as a monitor that was unplugged and
  // plugged back in. The polarity update applies to any connector with a pin and comes first,
  // before the checks that end the work for other types.
  zeduve_device* adev = adev_of(connector);
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (zc->hpd.hpd == ZEDUVE_HPD_NONE) return;
  const zeduve_display_funcs* f = adev->mode_info.funcs;
  if (f && f->hpd_set_polarity) f->hpd_set_polarity(adev, zc->hpd.hpd);
  zeduve_connector_atom_dig* dig = zc->con_priv;
  if (connector->dpms != DRM_MODE_DPMS_ON || connector->connector_type != DRM_MODE_CONNECTOR_DisplayPort || !dig ||
      dig->dp_sink_type != CONNECTOR_OBJECT_ID_DISPLAYPORT)
    return;
  // The cable may now lead to something else, so the sink type is read again. The new value is
  // stored even when it ends the work here.
  dig->dp_sink_type = zeduve_atomrom_dp_get_sinktype(zc);
  if (dig->dp_sink_type != CONNECTOR_OBJECT_ID_DISPLAYPORT) return;
  if (!(f && f->hpd_sense && f->hpd_sense(adev, zc->hpd.hpd))) return;
  if (!zeduve_atomrom_dp_needs_link_train(zc)) return;
  // The link settings come from the DPCD, so a failed read stops before the screen is touched.
  // After that the output goes off and on again; the off step is needed because the helper ignores
  // a request for the state the connector is already in.
  if (zeduve_atomrom_dp_get_dpcd(zc)) return;
  (void)drm_crtc_helper_connector_dpms(connector, DRM_MODE_DPMS_OFF);
  (void)drm_crtc_helper_connector_dpms(connector, DRM_MODE_DPMS_ON);
}

// --- Start-up listing ----------------------------------------------------------

namespace {

// Indexed by encoder object id, so the order is fixed and a new name must go at the position of
// its id.
constexpr const char* encoder_names[41] = {
    "NONE", "INTERNAL_LVDS", "INTERNAL_TMDS1", "INTERNAL_TMDS2", "INTERNAL_DAC1", "INTERNAL_DAC2",
    "INTERNAL_SDVOA", "INTERNAL_SDVOB", "SI170B", "CH7303", "CH7301", "INTERNAL_DVO1", "EXTERNAL_SDVOA",
    "EXTERNAL_SDVOB", "TITFP513", "INTERNAL_LVTM1", "VT1623", "HDMI_SI1930", "HDMI_INTERNAL",
    "INTERNAL_ZVDSCP_TMDS1", "INTERNAL_ZVDSCP_DVO1", "INTERNAL_ZVDSCP_DAC1", "INTERNAL_ZVDSCP_DAC2", "SI178",
    "MGPU_FPGA", "INTERNAL_DDI", "VT1625", "HDMI_SI1932", "DP_AN9801", "DP_DP501", "INTERNAL_UNIPHY",
    "INTERNAL_ZVDSCP_LVTMA", "INTERNAL_UNIPHY1", "INTERNAL_UNIPHY2", "VEDRUZ", "TAZURO", "INTERNAL_VCE",
    "INTERNAL_UNIPHY3", "HDMI_ANX9805", "INTERNAL_AMCLK", "VIRTUAL",
};

// Valid ids are 0 to 40; an id of 41 or more is shown as "NONE" instead of reading past the table.
const char* encoder_name(u32 id) { return id < 41 ? encoder_names[id] : "NONE"; }

// Each format must hold exactly one `%s`, since it is passed to `printk` with the encoder name as
// its sole argument.
struct device_line {
  u32 bit;
  const char* fmt;
};
constexpr device_line device_lines[] = {
    {ATOM_DEVICE_CRT1_SUPPORT, KERN_INFO "[drm]     CRT1: %s\n"}, {ATOM_DEVICE_CRT2_SUPPORT, KERN_INFO "[drm]     CRT2: %s\n"},
    {ATOM_DEVICE_LCD1_SUPPORT, KERN_INFO "[drm]     LCD1: %s\n"}, {ATOM_DEVICE_DFP1_SUPPORT, KERN_INFO "[drm]     DFP1: %s\n"},
    {ATOM_DEVICE_DFP2_SUPPORT, KERN_INFO "[drm]     DFP2: %s\n"}, {ATOM_DEVICE_DFP3_SUPPORT, KERN_INFO "[drm]     DFP3: %s\n"},
    {ATOM_DEVICE_DFP4_SUPPORT, KERN_INFO "[drm]     DFP4: %s\n"}, {ATOM_DEVICE_DFP5_SUPPORT, KERN_INFO "[drm]     DFP5: %s\n"},
    {ATOM_DEVICE_DFP6_SUPPORT, KERN_INFO "[drm]     DFP6: %s\n"}, {ATOM_DEVICE_TV1_SUPPORT, KERN_INFO "[drm]     TV1: %s\n"},
    {ATOM_DEVICE_CV_SUPPORT, KERN_INFO "[drm]     CV: %s\n"},
};

constexpr const char* hpd_names[6] = {"HPD1", "HPD2", "HPD3", "HPD4", "HPD5", "HPD6"};

}  // namespace

void zeduve_display_print_display_setup(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  printk(KERN_INFO "[drm] ZEDUVE Display Connectors\n");
  int i = 0;
  drm_connector* connector;
  list_for_each_entry(connector, &dev->mode_config.connector_list, head) {
    zeduve_connector* zc = to_zeduve_connector(connector);
    printk(KERN_INFO "[drm] Connector %d:\n", i);
    printk(KERN_INFO "[drm]   %s\n", connector->name);
    // The range check guards the six-entry name table. A connector without a listed pin simply
    // gets no pin line.
    if (zc->hpd.hpd >= 0 && zc->hpd.hpd < 6) printk(KERN_INFO "[drm]   %s\n", hpd_names[zc->hpd.hpd]);
    if (zc->ddc_bus) {
      const zeduve_i2c_bus_rec& r = zc->ddc_bus->rec;
      printk(KERN_INFO "[drm]   DDC: 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x\n", r.mask_clk_reg, r.mask_data_reg,
             r.a_clk_reg, r.a_data_reg, r.en_clk_reg, r.en_data_reg, r.y_clk_reg, r.y_data_reg);
      if (zc->router.ddc_valid)
        printk(KERN_INFO "[drm]   DDC Router 0x%x/0x%x\n", zc->router.ddc_mux_control_pin, zc->router.ddc_mux_state);
      if (zc->router.cd_valid)
        printk(KERN_INFO "[drm]   Clock/Data Router 0x%x/0x%x\n", zc->router.cd_mux_control_pin,
               zc->router.cd_mux_state);
    } else {
      // The warning is limited to the VGA, DVI and HDMI types, so DisplayPort and panel connectors
      // without a bus pass without a message.
      const int t = connector->connector_type;
      if (t == DRM_MODE_CONNECTOR_VGA || t == DRM_MODE_CONNECTOR_DVII || t == DRM_MODE_CONNECTOR_DVID ||
          t == DRM_MODE_CONNECTOR_DVIA || t == DRM_MODE_CONNECTOR_HDMIA || t == DRM_MODE_CONNECTOR_HDMIB)
        printk(KERN_INFO "[drm]   DDC: no ddc bus - possible BIOS bug - please report to %s\n",
               ZEDUVE_ISSUE_TRACKER);
    }
    printk(KERN_INFO "[drm]   Encoders:\n");
    drm_encoder* e;
    drm_for_each_encoder(e, dev) {
      zeduve_encoder* ze = to_zeduve_encoder(e);
      // An encoder belongs to this connector when they share a device bit, and one line is printed
      // per shared bit. An encoder sharing both DFP1 and CRT1 is therefore listed twice.
      const u32 shared = ze->devices & zc->devices;
      if (!shared) continue;
      for (const device_line& l : device_lines)
        if (shared & l.bit) printk(l.fmt, encoder_name(ze->encoder_id));
    }
    i++;
  }
}

}  // namespace orv
