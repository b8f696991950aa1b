// Encoders through the video BIOS: the encoder mode the command tables are
// given, from the encoder's bridge and the connector it serves; the mode
// fix-up, the panel description of the BIOS, the encoder extensions and
// the panel backlight.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Without a stored EDID the monitor counts as not HDMI, so automatic audio then falls back to DVI.
bool hdmi_monitor(const zeduve_connector* zc) { return zc->edid && drm_edid_is_hdmi_monitor(zc->edid); }

// HDMI when audio is on, or automatic with an HDMI monitor; else DVI.
int digital_mode(const zeduve_connector* zc) {
  // A setting of 1 picks HDMI without looking at the EDID; 2 needs an HDMI monitor; with the
  // global zeduve_audio at zero neither applies.
  if (zeduve_audio && (zc->audio == 1 || (zc->audio == 2 && hdmi_monitor(zc)))) return ATOM_ENCODER_MODE_HDMI;
  return ATOM_ENCODER_MODE_DVI;
}

}  // namespace

// The first rule that matches decides: DP bridge, DVO encoder id, then the type of the connector
// found for the encoder. The later tests rely on the earlier ones having failed.
int zeduve_atomrom_encoder_get_encoder_mode(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  // This comes before the connector type is looked at, so an encoder behind a bridge is run in DP
  // mode even when the connector on the far side is VGA or LVDS.
  if (zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE) return ATOM_ENCODER_MODE_DP;
  if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_DVO1 || ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1)
    return ATOM_ENCODER_MODE_DVO;
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  // With no connector from the first lookup, the init variant is tried before giving up.
  if (!connector) connector = zeduve_get_connector_for_encoder_init(encoder);
  // An encoder that serves no connector is given the plain digital mode.
  if (!connector) return ATOM_ENCODER_MODE_DVI;
  const zeduve_connector* zc = to_zeduve_connector(connector);
  switch (connector->connector_type) {
    case DRM_MODE_CONNECTOR_DVII:
    case DRM_MODE_CONNECTOR_HDMIB:
      // These connectors can carry analog or digital signals, so use_digital matters here. Audio
      // forced on (1) gives HDMI just for a digital connection; with use_digital clear the same
      // setting ends in CRT.
      if (zeduve_audio) {
        if (zc->use_digital && zc->audio == 1) return ATOM_ENCODER_MODE_HDMI;
        if (hdmi_monitor(zc) && zc->audio == 2) return ATOM_ENCODER_MODE_HDMI;
      }
      return zc->use_digital ? ATOM_ENCODER_MODE_DVI : ATOM_ENCODER_MODE_CRT;
    case DRM_MODE_CONNECTOR_VGA:
    case DRM_MODE_CONNECTOR_DVIA:
      return ATOM_ENCODER_MODE_CRT;
    case DRM_MODE_CONNECTOR_LVDS:
      return ATOM_ENCODER_MODE_LVDS;
    case DRM_MODE_CONNECTOR_eDP:
      return ATOM_ENCODER_MODE_DP;
    case DRM_MODE_CONNECTOR_Composite:
    case DRM_MODE_CONNECTOR_SVIDEO:
    case DRM_MODE_CONNECTOR_9PinDIN:
      return ATOM_ENCODER_MODE_TV;
    case DRM_MODE_CONNECTOR_DisplayPort:
      // A DisplayPort connector may also have a sink that is not DP. Without private data, or with
      // another sink type, the choice is between HDMI and DVI as for a plain digital connector.
      if (zc->con_priv && (zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_DISPLAYPORT ||
                           zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_EDP))
        return ATOM_ENCODER_MODE_DP;
      return digital_mode(zc);
    // Types not named above, such as DVI-D and HDMI-A, are treated as purely digital; use_digital
    // is not consulted.
    default:
      return digital_mode(zc);
  }
}

namespace {

constexpr int DATA_LCD_INFO = 6;
constexpr u32 ATOM_FIRMWARE_CAP_GPU_CONTROL_BL = 0x20;
constexpr u32 ATOM_S2_CURRENT_BL_LEVEL_MASK = 0xFF00, ATOM_S2_CURRENT_BL_LEVEL_SHIFT = 8;
// Records of the panel table's patch list.
constexpr u8 LCD_MODE_PATCH_RECORD_MODE = 1, LCD_RTS_RECORD = 2, LCD_CAP_RECORD = 3, LCD_FAKE_EDID_PATCH_RECORD = 4,
             LCD_PANEL_RESOLUTION_RECORD = 5, LCD_RECORD_END = 255;
// The panel table's fields: the bytes up to the spread-spectrum id.
constexpr u32 LCD_INFO_MIN_SIZE = 44;

// Built from single bytes, so neither the alignment of p nor the byte order of the CPU matters:
// the bytes 0x80 0x07 give 0x0780, or 1920. The caller must have checked that two bytes are
// readable.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// Ties a backlight device to its encoder. Allocated when the backlight is set up and freed after
// the device is unregistered; the encoder itself is merely borrowed.
struct zeduve_backlight_privdata {
  zeduve_encoder* encoder;
};

// The flag comes from the firmware flags held in mode_info. When it is clear, the level setter and
// the backlight set-up and tear-down all leave the panel alone.
bool gpu_drives_backlight(zeduve_device* adev) {
  return adev->mode_info.firmware_flags & ATOM_FIRMWARE_CAP_GPU_CONTROL_BL;
}

int backlight_get_brightness(backlight_device* bd) {
  auto* pdata = static_cast<zeduve_backlight_privdata*>(bl_get_data(bd));
  return zeduve_atomrom_encoder_get_backlight_level_from_reg(drm_to_adev(pdata->encoder->base.dev));
}

constexpr backlight_ops zeduve_atomrom_backlight_ops = {
    .options = 0,
    .update_status = zeduve_atomrom_encoder_update_backlight_status,
    .get_brightness = backlight_get_brightness,
};

}  // namespace

// Narrows the encoder's possible devices to those shared with the connector now routed to it, for
// example 0x0A & 0x08 = 0x08. If no connector points at this encoder, active_device keeps its
// former value.
void zeduve_encoder_set_active_device(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  drm_connector_list_iter iter;
  drm_connector* connector;
  // The iterator can hold a reference on the current connector, so the loop must reach the
  // matching end call; do not return from inside it.
  drm_connector_list_iter_begin(encoder->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->encoder != encoder) continue;
    zeduve_connector* zc = to_zeduve_connector(connector);
    ze->active_device = ze->devices & zc->devices;
    DRM_DEBUG_KMS("setting active device to %08x from %08x %08x for encoder %d\n", ze->active_device, ze->devices,
                  zc->devices, encoder->encoder_type);
  }
  drm_connector_list_iter_end(&iter);
}

// Replaces the requested timing with the panel's native one. native_mode must be filled in
// beforehand, as the LCD table reader does, since its values are used unchecked.
void zeduve_panel_mode_fixup(drm_encoder* encoder, drm_display_mode* adjusted_mode) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const drm_display_mode* native = &ze->native_mode;
  // The native timing is split into blanking, sync offset and sync width. With h_display 1920,
  // h_sync_start 1968, h_sync_end 2000 and h_total 2080 these are 160, 48 and 32, and adding them
  // back below gives the same four numbers.
  const u16 hblank = static_cast<u16>(native->h_total - native->h_display);
  const u16 hover = static_cast<u16>(native->h_sync_start - native->h_display);
  const u16 hsync_width = static_cast<u16>(native->h_sync_end - native->h_sync_start);
  const u16 vblank = static_cast<u16>(native->v_total - native->v_display);
  const u16 vover = static_cast<u16>(native->v_sync_start - native->v_display);
  const u16 vsync_width = static_cast<u16>(native->v_sync_end - native->v_sync_start);

  adjusted_mode->clock = native->clock;
  adjusted_mode->flags = native->flags;
  adjusted_mode->h_display = native->h_display;
  adjusted_mode->v_display = native->v_display;
  adjusted_mode->h_total = static_cast<u16>(native->h_display + hblank);
  adjusted_mode->h_sync_start = static_cast<u16>(native->h_display + hover);
  adjusted_mode->h_sync_end = static_cast<u16>(adjusted_mode->h_sync_start + hsync_width);
  adjusted_mode->v_total = static_cast<u16>(native->v_display + vblank);
  adjusted_mode->v_sync_start = static_cast<u16>(native->v_display + vover);
  adjusted_mode->v_sync_end = static_cast<u16>(adjusted_mode->v_sync_start + vsync_width);
  // This fills all the crtc_ fields, halving the vertical ones for an interlaced mode. The
  // assignments after it put the full native values back into the display, total and sync fields,
  // so they must stay after this call.
  drm_mode_set_crtc_timings(adjusted_mode, CRTC_INTERLACE_HALVE_V);
  adjusted_mode->crtc_h_display = native->h_display;
  adjusted_mode->crtc_v_display = native->v_display;
  adjusted_mode->crtc_h_total = static_cast<u16>(native->h_display + hblank);
  adjusted_mode->crtc_h_sync_start = static_cast<u16>(native->h_display + hover);
  adjusted_mode->crtc_h_sync_end = static_cast<u16>(adjusted_mode->crtc_h_sync_start + hsync_width);
  adjusted_mode->crtc_v_total = static_cast<u16>(native->v_display + vblank);
  adjusted_mode->crtc_v_sync_start = static_cast<u16>(native->v_display + vover);
  adjusted_mode->crtc_v_sync_end = static_cast<u16>(adjusted_mode->crtc_v_sync_start + vsync_width);
}

bool zeduve_atomrom_encoder_mode_fixup(drm_encoder* encoder, const drm_display_mode* mode,
                                       drm_display_mode* adjusted_mode) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  // Must run first: the tests below on LCD and DFP read the active_device it sets.
  zeduve_encoder_set_active_device(encoder);
  drm_mode_set_crtc_timings(adjusted_mode, 0);
  // The CRTC cannot start vertical sync right at the end of the active area.
  if ((mode->flags & DRM_MODE_FLAG_INTERLACE) && mode->crtc_v_sync_start < mode->crtc_v_display + 2)
    adjusted_mode->crtc_v_sync_start = static_cast<u16>(adjusted_mode->crtc_v_display + 2);
  // The test reads the requested mode and the change goes to the adjusted one: for a progressive
  // mode with active area and sync start both at 1080, sync moves to 1081.
  if (mode->crtc_v_sync_start == mode->crtc_v_display) adjusted_mode->crtc_v_sync_start++;
  // The native timing overwrites the sync corrections made above, as it sets crtc_v_sync_start
  // afresh. It applies to an LCD panel or when a scaling type is set.
  if ((ze->active_device & ATOM_DEVICE_LCD_SUPPORT) || ze->rmx_type != 0)
    zeduve_panel_mode_fixup(encoder, adjusted_mode);
  // The link configuration comes last because it is given adjusted_mode, which must by now hold
  // the final timing. An encoder behind a bridge qualifies whatever its active device.
  if ((ze->active_device & (ATOM_DEVICE_DFP_SUPPORT | ATOM_DEVICE_LCD_SUPPORT)) ||
      zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE) {
    drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
    if (connector) zeduve_atomrom_dp_set_link_config(connector, adjusted_mode);
  }
  return true;
}

// Returns zeroed, newly allocated data that the caller owns, or null when memory runs out.
zeduve_encoder_atom_dig* zeduve_atomrom_encoder_get_dig_info(zeduve_encoder* ze) {
  auto* dig = static_cast<zeduve_encoder_atom_dig*>(kzalloc(sizeof(zeduve_encoder_atom_dig), GFP_KERNEL));
  if (!dig) return nullptr;
  dig->coherent_mode = true;
  dig->dig_encoder = -1;
  // Bits 8 to 10 of encoder_enum number the link: 0x0220 gives 2 and sets linkb, while 0x0120
  // gives 1 and leaves it clear.
  dig->linkb = ((ze->encoder_enum & 0x700) >> 8) == 2;
  return dig;
}

// Builds the panel data from the BIOS table and also copies the native mode into the encoder. Null
// means no BIOS context, no usable table or no memory; a bad patch record merely ends the walk,
// and the data read so far is still returned.
zeduve_encoder_atom_dig* zeduve_atomrom_encoder_get_lcd_info(zeduve_encoder* ze) {
  zeduve_device* adev = drm_to_adev(ze->base.dev);
  atom_context* ctx = adev->mode_info.atom_context;
  u16 size, data_offset;
  u8 frev, crev;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, DATA_LCD_INFO, &size, &frev, &crev, &data_offset)) return nullptr;
  // The table is read from the image: its fields must lie inside it.
  const u32 image_size = adev->bios_size;
  // Both operands are 16 bits wide, so the sum cannot wrap in 32 bits.
  const u32 table_end = static_cast<u32>(data_offset) + size;
  // The fixed fields end with byte 43, so a size of at least 44 covers each direct read from t
  // below.
  if (size < LCD_INFO_MIN_SIZE || table_end > image_size) return nullptr;
  const u8* t = adev->bios + data_offset;
  auto* lvds = static_cast<zeduve_encoder_atom_dig*>(kzalloc(sizeof(zeduve_encoder_atom_dig), GFP_KERNEL));
  if (!lvds) return nullptr;

  drm_display_mode* m = &lvds->native_mode;
  // The table counts the pixel clock in units of 10 kHz and DRM in kHz: 6850 becomes 68500.
  m->clock = le16(t + 4) * 10;
  m->h_display = le16(t + 6);
  // The table stores blanking, sync offset and sync width, not absolute positions. With 1920
  // active, 160 blanking, offset 48 and width 32, the total is 2080 and sync runs from 1968 to
  // 2000.
  m->h_total = static_cast<u16>(m->h_display + le16(t + 8));
  m->h_sync_start = static_cast<u16>(m->h_display + le16(t + 14));
  m->h_sync_end = static_cast<u16>(m->h_sync_start + le16(t + 16));
  m->v_display = le16(t + 10);
  m->v_total = static_cast<u16>(m->v_display + le16(t + 12));
  m->v_sync_start = static_cast<u16>(m->v_display + le16(t + 18));
  m->v_sync_end = static_cast<u16>(m->v_sync_start + le16(t + 20));
  lvds->panel_pwr_delay = le16(t + 36);
  lvds->lcd_misc = t[40];
  const u16 misc = le16(t + 28);
  if (misc & 0x4) m->flags |= DRM_MODE_FLAG_NVSYNC;
  if (misc & 0x2) m->flags |= DRM_MODE_FLAG_NHSYNC;
  if (misc & 0x40) m->flags |= DRM_MODE_FLAG_CSYNC;
  if (misc & 0x80) m->flags |= DRM_MODE_FLAG_INTERLACE;
  if (misc & 0x100) m->flags |= DRM_MODE_FLAG_DBLSCAN;
  m->width_mm = le16(t + 22);
  m->height_mm = le16(t + 24);
  drm_mode_set_crtc_timings(m, CRTC_INTERLACE_HALVE_V);
  lvds->lcd_ss_id = t[43];
  // zeduve_panel_mode_fixup works from this copy. It has to be made before the records are walked,
  // because a resolution record amends the encoder's copy and would otherwise be overwritten.
  ze->native_mode = *m;
  lvds->linkb = ((ze->encoder_enum & 0x700) >> 8) == 2;

  // Zero means there are no patch records. For table revisions 1.0 and 1.1 the offset counts from
  // the start of the image, for others from the start of the table: with the table at 0x1000, an
  // offset of 0x2C means 0x2C or 0x102C.
  const u16 record_offset = le16(t + 32);
  if (!record_offset) return lvds;
  // The records are read from the image too: each one, and an EDID copy
  // wholly, must lie inside both the table and the image.
  u32 at = (frev == 1 && crev < 2) ? record_offset : static_cast<u32>(data_offset) + record_offset;
  // The size is compared with table_end before the subtraction, so a large size cannot wrap round
  // and pass. Since table_end was checked against the image, being inside the table also means
  // being inside the image.
  auto inside = [&](u32 from, u32 bytes) {
    return from >= data_offset && bytes <= table_end && from <= table_end - bytes;
  };
  // This promises just the type byte. Cases that read further bytes make their own check, and a
  // step beyond the table ends the loop.
  while (inside(at, 1)) {
    const u8 type = adev->bios[at];
    bool end = false;
    // Each step is the whole length of the record, type byte included; a wrong one would make the
    // next read take data for a type.
    switch (type) {
      case LCD_MODE_PATCH_RECORD_MODE: at += 5; break;
      case LCD_RTS_RECORD: at += 2; break;
      case LCD_CAP_RECORD: at += 3; break;
      case LCD_FAKE_EDID_PATCH_RECORD: {
        if (!inside(at, 2)) {
          end = true;
          break;
        }
        const u8 length = adev->bios[at + 1];
        // An empty EDID record still takes three bytes: type, length and one byte of data.
        if (length == 0) {
          at += 3;
          break;
        }
        // The length is in bytes when it is 128 and otherwise in blocks of 128 bytes, so 128 and 1
        // both mean 128 bytes and 2 means 256.
        const u32 edid_size = length == 128 ? 128u : 128u * length;
        if (inside(at + 2, edid_size)) {
          u8* e = static_cast<u8*>(kzalloc(edid_size, GFP_KERNEL));
          if (e) {
            memcpy(e, adev->bios + at + 2, edid_size);
            // The EDID check walks as many blocks as a block's extension
            // count names, so a block naming more than the record holds is
            // refused instead of read past the copy.
            bool valid = true;
            for (u32 b = 0; b < edid_size; b += 128) {
              auto* block = reinterpret_cast<edid*>(e + b);
              valid &= (block->extensions + 1u) * 128u <= edid_size - b && drm_edid_is_valid(block);
            }
            if (valid) {
              // mode_info owns the copy from here on. A later valid record replaces an earlier
              // one, whose memory is released first.
              kfree(adev->mode_info.bios_hardcoded_edid);
              adev->mode_info.bios_hardcoded_edid = e;
              adev->mode_info.bios_hardcoded_edid_size = edid_size;
            } else {
              kfree(e);
            }
          }
        }
        // Runs whether or not the EDID was taken, so a refused copy or a failed allocation does
        // not stop the records after it from being read.
        at += 2 + edid_size;
        break;
      }
      case LCD_PANEL_RESOLUTION_RECORD:
        if (inside(at, 5)) {
          // The physical size given here takes the place of the one copied from the table's fixed
          // fields.
          ze->native_mode.width_mm = le16(adev->bios + at + 1);
          ze->native_mode.height_mm = le16(adev->bios + at + 3);
        }
        at += 5;
        break;
      case LCD_RECORD_END: end = true; break;
      // The length of an unknown record is not known either, so there is no way to step over it
      // and the walk stops.
      default:
        DRM_ERROR("Bad LCD record %d\n", type);
        end = true;
        break;
    }
    if (end) break;
  }
  return lvds;
}

// --- Backlight ---------------------------------------------------------------

u8 zeduve_atomrom_encoder_get_backlight_level_from_reg(zeduve_device* adev) {
  // The level sits in bits 8 to 15 of the scratch register: 0x00018040 masks to 0x8000 and shifts
  // down to 0x80, or 128.
  return static_cast<u8>((RREG32(::orv::regs::mmBIOS_SCRATCH_0 + 2) & ATOM_S2_CURRENT_BL_LEVEL_MASK) >>
                         ATOM_S2_CURRENT_BL_LEVEL_SHIFT);
}

void zeduve_atomrom_encoder_set_backlight_level_to_reg(zeduve_device* adev, u8 level) {
  // Read, change and write back, so that the other bits of the register survive: 0x00018040 with
  // level 255 becomes 0x0001FF40.
  u32 v = RREG32(::orv::regs::mmBIOS_SCRATCH_0 + 2);
  v &= ~ATOM_S2_CURRENT_BL_LEVEL_MASK;
  v |= (static_cast<u32>(level) << ATOM_S2_CURRENT_BL_LEVEL_SHIFT) & ATOM_S2_CURRENT_BL_LEVEL_MASK;
  WREG32(::orv::regs::mmBIOS_SCRATCH_0 + 2, v);
}

// Zero is returned both for a dark panel and when the GPU does not drive the backlight.
u8 zeduve_atomrom_encoder_get_backlight_level(zeduve_encoder* ze) {
  zeduve_device* adev = drm_to_adev(ze->base.dev);
  if (!gpu_drives_backlight(adev)) return 0;
  return zeduve_atomrom_encoder_get_backlight_level_from_reg(adev);
}

void zeduve_atomrom_encoder_set_backlight_level(zeduve_encoder* ze, u8 level) {
  zeduve_device* adev = drm_to_adev(ze->base.dev);
  auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
  // When a condition fails nothing is stored, not even in dig. In particular the call has no
  // effect until active_device includes an LCD.
  if (!gpu_drives_backlight(adev) || !(ze->active_device & ATOM_DEVICE_LCD_SUPPORT) || !dig) return;
  // The transmitter calls below pass no level, so it is recorded in dig and in the scratch
  // register before they are made.
  dig->backlight_level = level;
  zeduve_atomrom_encoder_set_backlight_level_to_reg(adev, level);
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY:
    case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA:
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1:
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2:
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY3:
      // Level 0 switches the backlight off. Any other level sets the brightness first and then
      // switches it on, so the panel does not light up at the old level.
      if (level == 0) {
        zeduve_atomrom_encoder_setup_dig_transmitter(&ze->base, ATOM_TRANSMITTER_ACTION_LCD_BLOFF, 0, 0);
      } else {
        zeduve_atomrom_encoder_setup_dig_transmitter(&ze->base, ATOM_TRANSMITTER_ACTION_BL_BRIGHTNESS_CONTROL, 0, 0);
        zeduve_atomrom_encoder_setup_dig_transmitter(&ze->base, ATOM_TRANSMITTER_ACTION_LCD_BLON, 0, 0);
      }
      break;
    // For other encoder ids the level is recorded but no command is sent.
    default: break;
  }
}

int zeduve_atomrom_encoder_update_backlight_status(backlight_device* bd) {
  auto* pdata = static_cast<zeduve_backlight_privdata*>(bl_get_data(bd));
  s32 level = bd->props.brightness;
  // Clamped before the cast to eight bits, which would otherwise turn 300 into 44 and -5 into 251.
  if (level < 0) level = 0;
  else if (level > 255) level = 255;
  zeduve_atomrom_encoder_set_backlight_level(pdata->encoder, static_cast<u8>(level));
  return 0;
}

void zeduve_atomrom_encoder_init_backlight(zeduve_encoder* ze, drm_connector* connector) {
  drm_device* dev = ze->base.dev;
  zeduve_device* adev = drm_to_adev(dev);
  // This board's panel backlight is not the GPU's.
  if (adev->pdev && adev->pdev->subsystem_vendor == 0x106b && adev->pdev->device == 0x6741) return;
  auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
  if (!dig || !gpu_drives_backlight(adev)) return;
  auto* pdata = static_cast<zeduve_backlight_privdata*>(kmalloc(sizeof(zeduve_backlight_privdata), GFP_KERNEL));
  if (!pdata) {
    DRM_ERROR("Memory allocation failed\n");
    return;
  }
  backlight_properties props = {};
  props.max_brightness = 255;
  props.type = BACKLIGHT_RAW;
  // Sixteen bytes hold the nine letters of the prefix, an index of up to six digits and the
  // terminator; snprintf cuts off anything longer.
  char bl_name[16];
  snprintf(bl_name, sizeof(bl_name), "zeduve_bl%d", dev->primary ? dev->primary->index : 0);
  backlight_device* bd =
      backlight_device_register(bl_name, connector->kdev, pdata, &zeduve_atomrom_backlight_ops, &props);
  // Registration reports failure through an error pointer, which is not null, hence both tests. No
  // device took over pdata in that case, so it is freed here.
  if (!bd || IS_ERR(bd)) {
    DRM_ERROR("Backlight registration failed\n");
    kfree(pdata);
    return;
  }
  pdata->encoder = ze;
  dig->bl_dev = bd;
  // Starts from the level already in the scratch register, so the update below asks for the
  // present brightness instead of the zero left in props.
  bd->props.brightness = zeduve_atomrom_encoder_get_backlight_level_from_reg(adev);
  bd->props.power = 0;   // unblanked
  // The backlight core holds this lock around update_status, so a direct call must take it too.
  mutex_lock(&bd->update_lock);
  (void)bd->ops->update_status(bd);
  mutex_unlock(&bd->update_lock);
  DRM_INFO("zeduve atom DIG backlight initialized\n");
}

void zeduve_atomrom_encoder_fini_backlight(zeduve_encoder* ze) {
  zeduve_device* adev = drm_to_adev(ze->base.dev);
  auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
  if (!dig || !gpu_drives_backlight(adev)) return;
  backlight_device* bd = dig->bl_dev;
  // Cleared before the device goes away, so a second call finds null and returns.
  dig->bl_dev = nullptr;
  if (!bd) return;
  // Fetched now because bd may be freed by unregistering. pdata itself must outlive that call,
  // since the device's callbacks read it until then.
  void* pdata = bl_get_data(bd);
  backlight_device_unregister(bd);
  kfree(pdata);
  DRM_INFO("zeduve atom LVDS backlight unloaded\n");
}

// Attaches every encoder to each connector with which it shares a device bit, so both lists and
// their devices masks must be complete beforehand.
void zeduve_link_encoder_connector(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  // A device whose mode configuration is not set up has nothing to link.
  if (!dev->mode_config.connector_list.next || !dev->mode_config.encoder_list.next) return;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    zeduve_connector* zc = to_zeduve_connector(connector);
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) {
      zeduve_encoder* ze = to_zeduve_encoder(encoder);
      if (!(ze->devices & zc->devices)) continue;
      (void)drm_connector_attach_encoder(connector, encoder);
      if (ze->devices & ATOM_DEVICE_LCD_SUPPORT) {
        // enc_priv must already be in place, or no backlight is registered. bl_encoder is set
        // whether or not registration succeeds, and with several LCD matches the last one stays.
        zeduve_atomrom_encoder_init_backlight(ze, connector);
        adev->mode_info.bl_encoder = ze;
      }
    }
  }
  drm_connector_list_iter_end(&iter);
}

}  // namespace orv
