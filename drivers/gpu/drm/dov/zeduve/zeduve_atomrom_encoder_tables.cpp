// Encoders through the video BIOS's command tables: the DIG encoder, the
// transmitters, external encoders, DVO and DAC outputs, the CRTC source,
// load detection, the DPMS sequences and the BIOS scratch registers.
// Every block is zeroed before it is filled; clocks go in 10 kHz units.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_args.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Indices of the command tables. The UNIPHY, LVTMA and DVO output tables are given the same
// parameter block, so zeduve_atomrom_encoder_setup_dig_transmitter only picks an index and then
// fills the block in one way.
enum : int {
  CMD_DIG_ENCODER_CONTROL = 4,
  CMD_DVO_ENCODER_CONTROL = 8,
  CMD_DAC_LOAD_DETECTION = 21,
  CMD_DAC1_ENCODER_CONTROL = 24,
  CMD_DAC2_ENCODER_CONTROL = 25,
  CMD_DVO_OUTPUT_CONTROL = 26,
  CMD_SELECT_CRTC_SOURCE = 42,
  CMD_EXTERNAL_ENCODER_CONTROL = 50,
  CMD_UNIPHY_TRANSMITTER_CONTROL = 76,
  CMD_LVTMA_TRANSMITTER_CONTROL = 77,
};

// What load detection leaves in BIOS scratch 0, per device.
constexpr u32 S0_CRT1 = 0x3, S0_CRT2 = 0x300, S0_CV = 0x3030, S0_TV1 = 0xC0C;

// Link rates in kHz. They are compared for equality, so a rate without a code of its own in a
// table revision is passed as code 0.
constexpr u32 DP_LINK_RATE_162 = 162000, DP_LINK_RATE_270 = 270000, DP_LINK_RATE_324 = 324000,
              DP_LINK_RATE_540 = 540000;

zeduve_device* enc_adev(drm_encoder* e) { return drm_to_adev(e->dev); }
// The cast is unchecked and passes null through. The result may be read only for encoders whose
// private data is a zeduve_encoder_atom_dig.
zeduve_encoder_atom_dig* dig_of(zeduve_encoder* ze) { return static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv); }

// Decides which encoders take the DIG path in zeduve_atomrom_encoder_dpms, get the INIT action at
// start-up and are run through table 76.
bool is_uniphy(u32 id) {
  return id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY || id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY1 ||
         id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY2 || id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY3;
}

// The connector's DP link, hot-plug pin (+1, 0 none) and object id; zeros
// without a connector.
struct link_facts {
  // Kept so that the external encoder's INIT action can pass the full connector object id; null
  // without a connector.
  zeduve_connector* zc = nullptr;
  u32 dp_clock = 0;
  u32 dp_lanes = 0;
  // Shifted by one so that 0 can mean no pin: pin 0 is passed as 1.
  u8 hpd_plus_1 = 0;
  u8 object_id = 0;
};
// Gathers in one place what the tables need from a connector, so the setup functions need no null
// checks of their own. A connector without DIG data still yields its pin and object id.
link_facts facts_of(drm_connector* connector) {
  link_facts f;
  if (!connector) return f;
  f.zc = to_zeduve_connector(connector);
  if (f.zc->con_priv) {
    f.dp_clock = static_cast<u32>(f.zc->con_priv->dp_clock);
    f.dp_lanes = static_cast<u32>(f.zc->con_priv->dp_lane_count);
  }
  if (f.zc->hpd.hpd != ZEDUVE_HPD_NONE) f.hpd_plus_1 = static_cast<u8>(f.zc->hpd.hpd + 1);
  // Only the low byte goes into the tables' one-byte field; an id of 0x3113 becomes 0x13.
  f.object_id = static_cast<u8>(f.zc->connector_object_id & 0xFF);
  return f;
}

// Load detection's answer from BIOS scratch 0.
drm_connector_status scratch_load_status(zeduve_device* adev, zeduve_encoder* ze, const zeduve_connector* zc) {
  // The load-detection tables return nothing in their parameter block; the BIOS leaves its finding
  // in this register, so it is read only after the table has run.
  const u32 bios_0_scratch = RREG32(::orv::regs::mmBIOS_SCRATCH_0);
  DRM_DEBUG_KMS("Bios 0 scratch %x %08x\n", bios_0_scratch, ze->devices);
  // A bit counts only if the connector has that device, since the register holds findings for
  // other outputs too.
  if ((zc->devices & ATOM_DEVICE_CRT1_SUPPORT) && (bios_0_scratch & S0_CRT1)) return connector_status_connected;
  if ((zc->devices & ATOM_DEVICE_CRT2_SUPPORT) && (bios_0_scratch & S0_CRT2)) return connector_status_connected;
  if ((zc->devices & ATOM_DEVICE_CV_SUPPORT) && (bios_0_scratch & S0_CV)) return connector_status_connected;
  if ((zc->devices & ATOM_DEVICE_TV1_SUPPORT) && (bios_0_scratch & S0_TV1)) return connector_status_connected;
  return connector_status_disconnected;
}

// Brings a DIG output up from the encoder towards the sink: encoder, panel mode, external encoder,
// panel power, transmitter, link training, video and last the backlight. Training needs a running
// transmitter, and video is turned on only once training is over.
void dig_enable(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  drm_encoder* ext_encoder = zeduve_get_external_encoder(encoder);
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  const bool dp = connector && ENCODER_MODE_IS_DP(zeduve_atomrom_encoder_get_encoder_mode(encoder));
  const bool edp = connector && connector->connector_type == DRM_MODE_CONNECTOR_eDP;
  int panel_mode = 0;
  if (connector) panel_mode = zeduve_atomrom_dp_get_panel_mode(encoder, connector);
  // Stored before training because link_train_init reads it from here to decide whether to write
  // the panel's eDP configuration.
  if (zeduve_encoder_atom_dig* dig = dig_of(ze)) dig->panel_mode = panel_mode;
  zeduve_atomrom_encoder_setup_dig_encoder(encoder, ATOM_ENCODER_CMD_SETUP, 0);
  zeduve_atomrom_encoder_setup_dig_encoder(encoder, ATOM_ENCODER_CMD_SETUP_PANEL_MODE, panel_mode);
  if (ext_encoder)
    zeduve_atomrom_encoder_setup_external_encoder(encoder, ext_encoder, EXTERNAL_ENCODER_ACTION_V3_ENCODER_SETUP);
  if (dp && edp) {
    // The panel's pin may never rise; the sequence goes on either way.
    (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, ATOM_TRANSMITTER_ACTION_POWER_ON);
    zeduve_connector_atom_dig* dig_connector = to_zeduve_connector(connector)->con_priv;
    if (dig_connector) dig_connector->edp_on = true;
  }
  zeduve_atomrom_encoder_setup_dig_transmitter(encoder, ATOM_TRANSMITTER_ACTION_ENABLE, 0, 0);
  if (dp) {
    // Training reports no result, so video is switched on even if the link did not come up.
    zeduve_atomrom_dp_link_train(encoder, connector);
    zeduve_atomrom_encoder_setup_dig_encoder(encoder, ATOM_ENCODER_CMD_DP_VIDEO_ON, 0);
  }
  // The backlight comes after the video, so the panel does not light up before there is a picture.
  if (ze->devices & ATOM_DEVICE_LCD_SUPPORT) {
    zeduve_encoder_atom_dig* dig = dig_of(ze);
    zeduve_atomrom_encoder_set_backlight_level(ze, dig ? dig->backlight_level : 0);
  }
  if (ext_encoder)
    zeduve_atomrom_encoder_setup_external_encoder(encoder, ext_encoder, EXTERNAL_ENCODER_ACTION_V3_ENABLE_OUTPUT);
}

// Undoes dig_enable from the sink side back: video off, external output off, backlight off, sink
// to sleep, transmitter off and finally panel power.
void dig_disable(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  drm_encoder* ext_encoder = zeduve_get_external_encoder(encoder);
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  const bool dp = connector && ENCODER_MODE_IS_DP(zeduve_atomrom_encoder_get_encoder_mode(encoder));
  const bool edp = connector && connector->connector_type == DRM_MODE_CONNECTOR_eDP;
  if (dp) zeduve_atomrom_encoder_setup_dig_encoder(encoder, ATOM_ENCODER_CMD_DP_VIDEO_OFF, 0);
  if (ext_encoder)
    zeduve_atomrom_encoder_setup_external_encoder(encoder, ext_encoder, EXTERNAL_ENCODER_ACTION_V3_DISABLE_OUTPUT);
  if (ze->devices & ATOM_DEVICE_LCD_SUPPORT)
    zeduve_atomrom_encoder_setup_dig_transmitter(encoder, ATOM_TRANSMITTER_ACTION_LCD_BLOFF, 0, 0);
  // The sleep request travels over AUX, so it has to go out before the panel loses power and can
  // no longer answer.
  if (dp) zeduve_atomrom_dp_set_rx_power_state(connector, DP_SET_POWER_D3);
  zeduve_atomrom_encoder_setup_dig_transmitter(encoder, ATOM_TRANSMITTER_ACTION_DISABLE, 0, 0);
  if (dp && edp) {
    (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, ATOM_TRANSMITTER_ACTION_POWER_OFF);
    zeduve_connector_atom_dig* dig_connector = to_zeduve_connector(connector)->con_priv;
    if (dig_connector) dig_connector->edp_on = false;
  }
}

// The DIG id's code for the CRTC-source table.
constexpr u8 dig_source_ids[7] = {3, 9, 10, 11, 12, 13, 14};

}  // namespace

// Turns bits per colour into the BIOS's depth code: 0 gives 0, 6 gives 1, 8 gives 2, 10 gives 3,
// 12 gives 4 and 16 gives 5. Other depths, and an encoder without a CRTC, get the code for 8.
int zeduve_atomrom_encoder_get_bpc(drm_encoder* encoder) {
  static constexpr u8 codes[17] = {0, 2, 2, 2, 2, 2, 1, 2, 2, 2, 3, 2, 4, 2, 2, 2, 5};
  if (!encoder->crtc) return 2;
  const int bpc = to_zeduve_crtc(encoder->crtc)->bpc;
  // Keeps the index within the 17 entries.
  if (bpc < 0 || bpc > 16) return 2;
  return codes[bpc];
}

bool zeduve_atomrom_encoder_is_digital(drm_encoder* encoder) {
  const u32 id = to_zeduve_encoder(encoder)->encoder_id;
  return id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1 || is_uniphy(id);
}

// Decides whether a TMDS signal needs both links. The clock is in kHz and must exceed the limit:
// 148500 is single link, while 268500 is dual link on a DVI monitor but single link on an HDMI
// one, whose limit is 340000.
bool zeduve_dig_monitor_is_duallink(drm_encoder* encoder, u32 pixel_clock) {
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  // Before a CRTC is assigned there may be no active connector, so the one wired to the encoder is
  // used instead.
  if (!connector) connector = zeduve_get_connector_for_encoder_init(encoder);
  if (!connector) return false;
  const zeduve_connector* zc = to_zeduve_connector(connector);
  const bool hdmi = zc->edid && drm_edid_is_hdmi_monitor(zc->edid);
  const u32 limit = hdmi ? 340000 : 165000;
  switch (connector->connector_type) {
    case DRM_MODE_CONNECTOR_DVII:
    case DRM_MODE_CONNECTOR_HDMIB:
      // These connectors can also carry an analogue signal, which has no second link to speak of.
      return zc->use_digital && pixel_clock > limit;
    case DRM_MODE_CONNECTOR_DVID:
    case DRM_MODE_CONNECTOR_HDMIA:
    case DRM_MODE_CONNECTOR_DisplayPort:
      // A DisplayPort link scales by its lane count, so the question does not arise there.
      if (zc->con_priv && (zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_DISPLAYPORT ||
                           zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_EDP))
        return false;
      return pixel_clock > limit;
    default:
      return false;
  }
}

// Runs one action of the DIG encoder table, with the parameter block laid out for the table
// revision the BIOS reports. It does nothing until the encoder has a DIG block assigned
// (dig_encoder of -1) or when the table is absent.
void zeduve_atomrom_encoder_setup_dig_encoder(drm_encoder* encoder, int action, int panel_mode) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_encoder_atom_dig* dig = dig_of(ze);
  if (!dig || dig->dig_encoder == -1) return;
  u8 frev, crev;
  if (!atom_cmd_rev(adev, CMD_DIG_ENCODER_CONTROL, &frev, &crev)) return;
  const link_facts f = facts_of(zeduve_get_connector_for_encoder(encoder));
  // For the panel-mode action the mode field carries the panel mode instead of the encoder mode.
  const int mode = action == ATOM_ENCODER_CMD_SETUP_PANEL_MODE ? panel_mode
                                                               : zeduve_atomrom_encoder_get_encoder_mode(encoder);
  const bool dp = ENCODER_MODE_IS_DP(mode);
  u8 lanes;
  if (dp) lanes = static_cast<u8>(f.dp_lanes);
  else lanes = zeduve_dig_monitor_is_duallink(encoder, ze->pixel_clock) ? 8 : 4;
  // The block number sits in bits 4 to 6 beside the rate code; block 3 gives 0x30.
  const u8 dig_bits = static_cast<u8>((dig->dig_encoder << 4) & 0x70);
  atom_args<16> args;
  if (frev != 1) {
    DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
    (void)atom_run(adev, CMD_DIG_ENCODER_CONTROL, &args);
    return;
  }
  switch (crev) {
    case 1: {
      args.put16(0, ze->pixel_clock / 10);
      u8 config = dp && f.dp_clock == DP_LINK_RATE_270 ? 0x01 : 0x00;
      // The link select replaces the rate bit on these encoders.
      switch (ze->encoder_id) {
        case ENCODER_OBJECT_ID_INTERNAL_UNIPHY: config = 0x00; break;
        case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1:
        case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA: config = 0x08; break;
        case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2: config = 0x10; break;
        default: break;
      }
      if (dig->linkb) config |= 0x04;
      args.b[2] = config;
      args.b[3] = static_cast<u8>(action);
      args.b[4] = static_cast<u8>(mode);
      args.b[5] = lanes;
      break;
    }
    case 2:
    case 3:
      // The clock field has 16 bits and counts 10 kHz, so 148500 kHz is written as 14850.
      args.put16(0, ze->pixel_clock / 10);
      args.b[2] = static_cast<u8>((dp && f.dp_clock == DP_LINK_RATE_270 ? 0x01 : 0x00) | dig_bits);
      args.b[3] = static_cast<u8>(action);
      args.b[4] = static_cast<u8>(mode);
      args.b[5] = lanes;
      args.b[6] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
      break;
    case 4: {
      args.put16(0, ze->pixel_clock / 10);
      // The codes do not follow the order of the rates, since 324000 has code 3 and 540000 has
      // code 2. 162000 and signals other than DisplayPort stay at 0.
      u8 rate = 0;
      if (dp) {
        if (f.dp_clock == DP_LINK_RATE_540) rate = 0x02;
        else if (f.dp_clock == DP_LINK_RATE_324) rate = 0x03;
        else if (f.dp_clock == DP_LINK_RATE_270) rate = 0x01;
      }
      args.b[2] = static_cast<u8>(rate | dig_bits);
      args.b[3] = static_cast<u8>(action);
      args.b[4] = static_cast<u8>(mode);
      args.b[5] = lanes;
      args.b[6] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
      args.b[7] = f.hpd_plus_1;
      break;
    }
    case 5:
      // This revision has a layout per action. Training and video actions need only the block and
      // the action; the rest of the block stays zero.
      switch (action) {
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_START:
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN1:
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN2:
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_COMPLETE:
        case ATOM_ENCODER_CMD_DP_VIDEO_OFF:
        case ATOM_ENCODER_CMD_DP_VIDEO_ON:
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN3:
        case ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN4:
          args.b[0] = static_cast<u8>(dig->dig_encoder);
          args.b[1] = static_cast<u8>(action);
          break;
        case ATOM_ENCODER_CMD_SETUP_PANEL_MODE:
          args.b[0] = static_cast<u8>(dig->dig_encoder);
          args.b[1] = static_cast<u8>(action);
          args.b[2] = static_cast<u8>(panel_mode);
          break;
        case ATOM_ENCODER_CMD_SETUP:
          args.b[0] = static_cast<u8>(dig->dig_encoder);
          args.b[1] = static_cast<u8>(action);
          args.b[2] = static_cast<u8>(mode);
          args.b[3] = lanes;
          // The clock is 32 bits wide here, unlike the 16-bit field of the earlier revisions.
          args.put32(4, ze->pixel_clock / 10);
          args.b[8] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
          // The rate is passed as a multiple of 27000, as in the sink's own bandwidth register:
          // 540000 becomes 20.
          args.b[9] = static_cast<u8>(f.dp_clock / 27000);
          break;
        default:
          DRM_ERROR("Unsupported action 0x%x\n", action);
          break;
      }
      break;
    default:
      DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
      break;
  }
  (void)atom_run(adev, CMD_DIG_ENCODER_CONTROL, &args);
}

// Runs one action of the transmitter table that belongs to the encoder. lane_num and lane_set
// matter only for the drive-level action, which zeduve_atomrom_dp_update_vs_emph uses during
// training. Encoders without a transmitter table are left alone.
void zeduve_atomrom_encoder_setup_dig_transmitter(drm_encoder* encoder, int action, u8 lane_num, u8 lane_set) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_encoder_atom_dig* dig = dig_of(ze);
  if (!dig) return;
  int index;
  if (is_uniphy(ze->encoder_id)) index = CMD_UNIPHY_TRANSMITTER_CONTROL;
  else if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA) index = CMD_LVTMA_TRANSMITTER_CONTROL;
  else if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1) index = CMD_DVO_OUTPUT_CONTROL;
  else return;

  drm_connector* connector;
  int dig_encoder;
  // INIT runs before any CRTC or DIG block is assigned, so the connector is found by wiring and
  // block 0 is assumed. Other actions need an assigned block.
  if (action == ATOM_TRANSMITTER_ACTION_INIT) {
    connector = zeduve_get_connector_for_encoder_init(encoder);
    dig_encoder = 0;
  } else {
    connector = zeduve_get_connector_for_encoder(encoder);
    if (dig->dig_encoder == -1) return;
    dig_encoder = dig->dig_encoder;
  }
  const link_facts f = facts_of(connector);
  // Without a CRTC the PLL id falls back to 0.
  const u32 pll_id = encoder->crtc ? to_zeduve_crtc(encoder->crtc)->pll_id : 0;
  const int mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  const bool dp = ENCODER_MODE_IS_DP(mode);
  const bool dual = zeduve_dig_monitor_is_duallink(encoder, ze->pixel_clock);
  const bool ext_clock = adev->clock.dp_extclk != 0;
  const bool dfp = ze->devices & ATOM_DEVICE_DFP_SUPPORT;
  u8 frev, crev;
  if (!atom_cmd_rev(adev, index, &frev, &crev)) return;

  // The clock field of revisions 1 to 4.
  u16 clock_field;
  // One field serves several actions, so the order of these tests matters: the action is asked
  // first and the signal type after it. Drive level 0x0A on lane 0 is passed as 0x0A00; a
  // DisplayPort link of 270000 as 27000; a dual-link 268500 kHz signal, halved per link, as 13425.
  if (action == ATOM_TRANSMITTER_ACTION_INIT) clock_field = f.object_id;
  else if (action == ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH) clock_field = static_cast<u16>(lane_num | lane_set << 8);
  else if (dp) clock_field = static_cast<u16>(f.dp_clock / 10);
  else if (dual) clock_field = static_cast<u16>(ze->pixel_clock / 20);
  else clock_field = static_cast<u16>(ze->pixel_clock / 10);
  const u8 lanes = dp ? static_cast<u8>(f.dp_lanes) : dual ? 8 : 4;
  // The clock field of revisions 5 and 6. Unlike the field above it is not halved for dual link.
  const u32 symclk = (dp ? f.dp_clock : ze->pixel_clock) / 10;
  u8 link_sel = 0;   // bits 6-7 of revisions 2 to 4
  // Plain UNIPHY keeps select 0; which of its two links is used is told separately by the linkb
  // bit.
  if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY1) link_sel = 1 << 6;
  else if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_UNIPHY2) link_sel = 2 << 6;
  u8 phy_id = 0;
  // Numbers the PHYs in pairs, the second of a pair for link B: UNIPHY1 gives 2, or 3 on link B.
  // UNIPHY3 has the single number 6.
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY: phy_id = dig->linkb ? 1 : 0; break;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1: phy_id = dig->linkb ? 3 : 2; break;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2: phy_id = dig->linkb ? 5 : 4; break;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY3: phy_id = 6; break;
    default: break;
  }
  // Coherent and dual-link bits of a digital flat panel.
  auto dfp_bits = [&]() -> u8 {
    u8 v = 0;
    if (dfp) {
      if (dig->coherent_mode) v |= 0x02;
      if (dual) v |= 0x01;
    }
    return v;
  };

  atom_args<16> args;
  if (frev != 1) crev = 0;   // no layout: logged below, run as it is
  switch (crev) {
    case 1: {
      args.put16(0, clock_field);
      u8 config = 0;
      if (dig_encoder) config |= 0x08;
      if (dig->linkb) config |= 0x04;
      // DisplayPort sets the coherent bit unconditionally; for flat panels it follows the
      // encoder's setting.
      config |= dp ? 0x02 : dfp_bits();
      args.b[2] = config;
      args.b[3] = static_cast<u8>(action);
      break;
    }
    case 2: {
      args.put16(0, clock_field);
      // Only one bit is left for the block number in this revision, so even and odd blocks are
      // told apart and nothing more.
      u8 config = static_cast<u8>((dig_encoder & 1) << 3) | link_sel;
      if (dig->linkb) config |= 0x04;
      config |= dp ? 0x12 : dfp_bits();
      args.b[2] = config;
      args.b[3] = static_cast<u8>(action);
      break;
    }
    case 3:
    case 4: {
      args.put16(0, clock_field);
      args.b[4] = lanes;
      u8 config = link_sel;
      if (dig->linkb) config |= 0x04;
      if (dig_encoder & 1) config |= 0x08;
      u32 src;
      // The clock-source codes differ by revision. For DisplayPort, revision 3 passes 2 for an
      // external clock and otherwise the PLL, while revision 4 passes 3 for an external clock and
      // otherwise 2. Other signals pass the PLL id.
      if (dp && crev == 3) src = ext_clock ? 2 : pll_id;
      else if (dp) src = ext_clock ? 3 : 2;
      else src = pll_id;
      config |= static_cast<u8>((src & 3) << 4);
      config |= dp ? 0x02 : dfp_bits();
      args.b[2] = config;
      args.b[3] = static_cast<u8>(action);
      break;
    }
    case 5: {
      args.put16(0, symclk);
      args.b[2] = phy_id;
      args.b[3] = static_cast<u8>(action);
      args.b[4] = lanes;
      args.b[5] = f.object_id;
      args.b[6] = static_cast<u8>(mode);
      // The clock source moves to bits 2 and 3 here and the hot-plug pin to bits 4 to 6; an
      // external DisplayPort clock is source 3.
      u8 config = static_cast<u8>(((dp && ext_clock ? 3 : pll_id) & 3) << 2);
      if (dp || (dfp && dig->coherent_mode)) config |= 0x02;
      config |= static_cast<u8>((f.hpd_plus_1 & 7) << 4);
      args.b[7] = config;
      // A mask rather than a number: block 2 is passed as 0x04.
      args.b[8] = static_cast<u8>(1u << dig_encoder);
      args.b[9] = lane_set;
      break;
    }
    case 6:
      args.b[0] = phy_id;
      args.b[1] = static_cast<u8>(action);
      // This revision has no separate byte for the drive level; it shares one with the encoder
      // mode, so the action decides what the byte means.
      args.b[2] = action == ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH ? lane_set : static_cast<u8>(mode);
      args.b[3] = lanes;
      args.put32(4, symclk);
      args.b[8] = f.hpd_plus_1;
      args.b[9] = static_cast<u8>(1u << dig_encoder);
      args.b[10] = f.object_id;
      break;
    default:
      DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
      break;
  }
  (void)atom_run(adev, index, &args);
}

// Drives the chip behind the internal encoder. Clock, lanes and mode are those of the internal
// encoder and its connector; the external one contributes only its instance number.
void zeduve_atomrom_encoder_setup_external_encoder(drm_encoder* encoder, drm_encoder* ext_encoder, int action) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_encoder* ext = to_zeduve_encoder(ext_encoder);
  // At INIT no CRTC is attached yet, so the connector is found by wiring.
  drm_connector* connector = action == EXTERNAL_ENCODER_ACTION_V3_ENCODER_INIT
                                 ? zeduve_get_connector_for_encoder_init(encoder)
                                 : zeduve_get_connector_for_encoder(encoder);
  const link_facts f = facts_of(connector);
  u8 frev, crev;
  if (!atom_cmd_rev(adev, CMD_EXTERNAL_ENCODER_CONTROL, &frev, &crev)) return;
  const int mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  const bool dp = ENCODER_MODE_IS_DP(mode);
  const u8 lanes = dp ? static_cast<u8>(f.dp_lanes) : zeduve_dig_monitor_is_duallink(encoder, ze->pixel_clock) ? 8 : 4;
  atom_args<12> args;
  if (frev == 1) {
    // The first layout has no fields this driver fills.
  } else if (frev == 2 && (crev == 1 || crev == 2)) {
    args.put16(0, ze->pixel_clock / 10);
    args.b[2] = dp && f.dp_clock == DP_LINK_RATE_270 ? 0x01 : 0x00;
    args.b[3] = static_cast<u8>(action);
    args.b[4] = static_cast<u8>(mode);
    args.b[5] = lanes;
  } else if (frev == 2 && crev == 3) {
    // At INIT the first field carries the full 16-bit connector object id, or 0 without a
    // connector; at other times it is the clock in 10 kHz.
    args.put16(0, action == EXTERNAL_ENCODER_ACTION_V3_ENCODER_INIT ? (f.zc ? f.zc->connector_object_id : 0)
                                                                   : ze->pixel_clock / 10);
    u8 config = 0;
    if (dp && f.dp_clock == DP_LINK_RATE_270) config |= 0x01;
    else if (dp && f.dp_clock == DP_LINK_RATE_540) config |= 0x02;
    // The instance number in bits 8 to 10 of the object id picks the chip: 2 sets 0x10, 3 sets
    // 0x20 and the others set neither. An id with 0x200 in those bits is instance 2.
    const u32 enum_id = (ext->encoder_enum & 0x700) >> 8;
    if (enum_id == 2) config |= 0x10;
    else if (enum_id == 3) config |= 0x20;
    args.b[2] = config;
    args.b[3] = static_cast<u8>(action);
    args.b[4] = static_cast<u8>(mode);
    args.b[5] = lanes;
    args.b[6] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
  } else {
    DRM_ERROR("Unknown table version: %d, %d\n", frev, crev);
    // Returns without running the table, since the block would not fit an unknown layout.
    return;
  }
  (void)atom_run(adev, CMD_EXTERNAL_ENCODER_CONTROL, &args);
}

// Enables (1) or disables (0) the DVO encoder. The action byte lies at a different offset in
// nearly every layout, so the revision has to be known before it is written.
void zeduve_atomrom_encoder_setup_dvo(drm_encoder* encoder, int action) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  u8 frev, crev;
  if (!atom_cmd_rev(adev, CMD_DVO_ENCODER_CONTROL, &frev, &crev)) return;
  const bool dual = zeduve_dig_monitor_is_duallink(encoder, ze->pixel_clock);
  atom_args<8> args;
  if (frev != 1) crev = 0;
  switch (crev) {
    case 1:
      args.b[0] = static_cast<u8>(action);
      args.b[1] = static_cast<u8>(0x02 | (dual ? 0x01 : 0x00));
      break;
    case 2:
      args.put16(0, ze->pixel_clock / 10);
      args.b[4] = 3;   // the DVO device index
      args.b[5] = static_cast<u8>(action);
      args.b[6] = dual ? 0x01 : 0x00;
      break;
    case 3:
    case 4:
      args.put16(0, ze->pixel_clock / 10);
      args.b[3] = static_cast<u8>(action);
      if (crev == 4) args.b[4] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
      break;
    default:
      DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
      break;
  }
  (void)atom_run(adev, CMD_DVO_ENCODER_CONTROL, &args);
}

// Enables (1) or disables (0) a DAC. One layout is used whatever the revision; the encoder id
// chooses the table, and encoders that are not DACs are ignored.
void zeduve_atomrom_encoder_setup_dac(drm_encoder* encoder, int action) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  int index;
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_DAC1:
    case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1: index = CMD_DAC1_ENCODER_CONTROL; break;
    case ENCODER_OBJECT_ID_INTERNAL_DAC2:
    case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2: index = CMD_DAC2_ENCODER_CONTROL; break;
    default: return;
  }
  atom_args<4> args;
  args.put16(0, ze->pixel_clock / 10);
  args.b[2] = 1;   // the PS/2 standard
  args.b[3] = static_cast<u8>(action);
  (void)atom_run(adev, index, &args);
}

// Connects the encoder to its CRTC. Without a CRTC, number 0 is passed. The later revisions name
// the encoder and its signal mode separately, the first one names only the output device.
void zeduve_atomrom_encoder_set_crtc_source(drm_encoder* encoder) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  u8 frev, crev;
  if (!atom_cmd_rev(adev, CMD_SELECT_CRTC_SOURCE, &frev, &crev)) return;
  if (frev != 1) {
    DRM_ERROR("Unknown table version: %d, %d\n", frev, crev);
    return;
  }
  zeduve_encoder_atom_dig* dig = dig_of(ze);
  // A DAC can feed a monitor or a TV, so the active device and not the encoder alone decides its
  // code.
  const bool tv_or_cv = ze->active_device & (ATOM_DEVICE_TV1_SUPPORT | ATOM_DEVICE_CV_SUPPORT);
  atom_args<4> args;
  args.b[0] = encoder->crtc ? static_cast<u8>(to_zeduve_crtc(encoder->crtc)->crtc_id) : 0;
  if (crev == 2 || crev == 3) {
    u8 id = 0;
    switch (ze->encoder_id) {
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1: id = 7; break;
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1: id = tv_or_cv ? 2 : 0; break;
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2: id = tv_or_cv ? 2 : 4; break;
      case ENCODER_OBJECT_ID_INTERNAL_UNIPHY:
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA:
      case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1:
      case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2:
      case ENCODER_OBJECT_ID_INTERNAL_UNIPHY3:
        // An encoder with no DIG block, or one beyond the seven entries, keeps id 0.
        if (dig && dig->dig_encoder >= 0 && dig->dig_encoder < 7) id = dig_source_ids[dig->dig_encoder];
        break;
      default: break;
    }
    args.b[1] = id;
    int mode;
    // Behind a bridge the encoder's own signal differs from what the connector delivers, so an
    // LVDS or VGA connector decides the mode first.
    if (zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE) {
      drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
      if (connector && connector->connector_type == DRM_MODE_CONNECTOR_LVDS) mode = ATOM_ENCODER_MODE_LVDS;
      else if (connector && connector->connector_type == DRM_MODE_CONNECTOR_VGA) mode = ATOM_ENCODER_MODE_CRT;
      else mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
    } else if (ze->active_device & ATOM_DEVICE_LCD_SUPPORT) {
      mode = ATOM_ENCODER_MODE_LVDS;
    } else {
      mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
    }
    args.b[2] = static_cast<u8>(mode);
    if (crev == 3) args.b[3] = static_cast<u8>(zeduve_atomrom_encoder_get_bpc(encoder));
  } else {
    u8 device = 0;
    switch (ze->encoder_id) {
      case ENCODER_OBJECT_ID_INTERNAL_LVDS:
      // Looks at the devices the encoder can serve, whereas the DAC cases below look at the one
      // that is active.
      case ENCODER_OBJECT_ID_INTERNAL_LVTM1: device = (ze->devices & ATOM_DEVICE_LCD1_SUPPORT) ? 1 : 9; break;
      case ENCODER_OBJECT_ID_INTERNAL_TMDS1:
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_TMDS1: device = 3; break;
      case ENCODER_OBJECT_ID_INTERNAL_DAC1:
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1:
        // TV is asked before component video, and a plain CRT is the remaining case.
        device = (ze->active_device & ATOM_DEVICE_TV1_SUPPORT) ? 2 : (ze->active_device & ATOM_DEVICE_CV_SUPPORT) ? 8 : 0;
        break;
      case ENCODER_OBJECT_ID_INTERNAL_DAC2:
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2:
        device = (ze->active_device & ATOM_DEVICE_TV1_SUPPORT) ? 2 : (ze->active_device & ATOM_DEVICE_CV_SUPPORT) ? 8 : 4;
        break;
      case ENCODER_OBJECT_ID_INTERNAL_DVO1:
      case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1:
      case ENCODER_OBJECT_ID_INTERNAL_DDI: device = 7; break;
      default: break;
    }
    args.b[1] = device;
  }
  (void)atom_run(adev, CMD_SELECT_CRTC_SOURCE, &args);
}

// Any mode but ON, standby and suspend included, switches the output fully off. Encoders outside
// these three groups are left as they are.
void zeduve_atomrom_encoder_dpms(drm_encoder* encoder, int mode) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  DRM_DEBUG_KMS("encoder dpms %d to mode %d, devices %08x, active_devices %08x\n", ze->encoder_id, mode,
                ze->devices, ze->active_device);
  if (is_uniphy(ze->encoder_id)) {
    if (mode == DRM_MODE_DPMS_ON) dig_enable(encoder);
    else dig_disable(encoder);
  } else if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1) {
    zeduve_atomrom_encoder_setup_dac(encoder, mode == DRM_MODE_DPMS_ON ? 1 : 0);
  } else if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1) {
    zeduve_atomrom_encoder_setup_dvo(encoder, mode == DRM_MODE_DPMS_ON ? 1 : 0);
  }
}

// Meant for start-up, before a mode is set: both INIT actions find their connector by wiring and
// need no CRTC. The internal transmitter is initialised before the external encoder fed by it.
void zeduve_atomrom_encoder_init_dig(zeduve_device* adev) {
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, adev_to_drm(adev)) {
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    if (is_uniphy(ze->encoder_id))
      zeduve_atomrom_encoder_setup_dig_transmitter(encoder, ATOM_TRANSMITTER_ACTION_INIT, 0, 0);
    drm_encoder* ext = zeduve_get_external_encoder(encoder);
    if (ext) zeduve_atomrom_encoder_setup_external_encoder(encoder, ext, EXTERNAL_ENCODER_ACTION_V3_ENCODER_INIT);
  }
}

// Lets the BIOS test the DAC for a load and reads the finding back from scratch register 0.
// Unknown means that no test could be run; a test that finds nothing reports disconnected.
drm_connector_status zeduve_atomrom_encoder_dac_detect(drm_encoder* encoder, drm_connector* connector) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_connector* zc = to_zeduve_connector(connector);
  u8 frev, crev;
  u16 device = 0;
  // The table tests one device per run, so a connector with several is tested for the first in
  // this order: CRT1, CRT2, CV, TV1.
  if (zc->devices & ATOM_DEVICE_CRT1_SUPPORT) device = ATOM_DEVICE_CRT1_SUPPORT;
  else if (zc->devices & ATOM_DEVICE_CRT2_SUPPORT) device = ATOM_DEVICE_CRT2_SUPPORT;
  else if (zc->devices & ATOM_DEVICE_CV_SUPPORT) device = ATOM_DEVICE_CV_SUPPORT;
  else if (zc->devices & ATOM_DEVICE_TV1_SUPPORT) device = ATOM_DEVICE_TV1_SUPPORT;
  const bool serves = ze->devices & (ATOM_DEVICE_TV1_SUPPORT | ATOM_DEVICE_CV_SUPPORT | ATOM_DEVICE_CRT_SUPPORT);
  if (!serves || !device || !atom_cmd_rev(adev, CMD_DAC_LOAD_DETECTION, &frev, &crev)) {
    DRM_DEBUG_KMS("detect returned false \n");
    return connector_status_unknown;
  }
  atom_args<4> args;
  args.put16(0, device);
  const bool dac_a = ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_DAC1 ||
                     ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1;
  // Selects the DAC to test, 0 for the first and 1 for the second.
  args.b[2] = dac_a ? 0 : 1;
  if ((device == ATOM_DEVICE_CV_SUPPORT || device == ATOM_DEVICE_TV1_SUPPORT) && crev > 2) args.b[3] = 1;
  (void)atom_run(adev, CMD_DAC_LOAD_DETECTION, &args);
  return scratch_load_status(adev, ze, zc);
}

// Load detection for an analogue output behind an external encoder. The test is done by that
// chip's table, but the finding arrives in the same scratch register as for
// zeduve_atomrom_encoder_dac_detect. Without such a chip or a CRT device the answer is unknown.
drm_connector_status zeduve_atomrom_encoder_dig_detect(drm_encoder* encoder, drm_connector* connector) {
  zeduve_device* adev = enc_adev(encoder);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_connector* zc = to_zeduve_connector(connector);
  drm_encoder* ext = zeduve_get_external_encoder(encoder);
  if (!ext || !(zc->devices & ATOM_DEVICE_CRT_SUPPORT)) return connector_status_unknown;
  zeduve_atomrom_encoder_setup_external_encoder(encoder, ext, EXTERNAL_ENCODER_ACTION_V3_DACLOAD_DETECTION);
  return scratch_load_status(adev, ze, zc);
}

// Prepares the external encoder for DDC access; without one there is nothing to set up.
void zeduve_atomrom_encoder_setup_ext_encoder_ddc(drm_encoder* encoder) {
  drm_encoder* ext = zeduve_get_external_encoder(encoder);
  if (ext) zeduve_atomrom_encoder_setup_external_encoder(encoder, ext, EXTERNAL_ENCODER_ACTION_V3_DDC_SETUP);
}

// Returns false only when a power-on could not be confirmed through the hot-plug pin. Calls with
// nothing to do (another connector type, another action, no table) return true, and so does
// power-off, which is not waited for.
bool zeduve_atomrom_encoder_set_edp_panel_power(drm_connector* connector, int action) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_device* adev = drm_to_adev(connector->dev);
  u8 frev, crev;
  if (connector->connector_type != DRM_MODE_CONNECTOR_eDP) return true;
  if (action != ATOM_TRANSMITTER_ACTION_POWER_ON && action != ATOM_TRANSMITTER_ACTION_POWER_OFF) return true;
  if (!atom_cmd_rev(adev, CMD_UNIPHY_TRANSMITTER_CONTROL, &frev, &crev)) return true;
  atom_args<16> args;
  args.b[3] = static_cast<u8>(action);
  (void)atom_run(adev, CMD_UNIPHY_TRANSMITTER_CONTROL, &args);
  if (action == ATOM_TRANSMITTER_ACTION_POWER_OFF) return true;
  // The panel raises its hot-plug pin once it is powered.
  const zeduve_display_funcs* funcs = adev->mode_info.funcs;
  if (!funcs || !funcs->hpd_sense) return false;
  // Polls up to 300 times with 1000 microseconds between, so about 300 ms at most. udelay spins,
  // so an absent panel costs that much processor time.
  for (int i = 0; i < 300; i++) {
    if (funcs->hpd_sense(adev, zc->hpd.hpd)) return true;
    udelay(1000);
  }
  return false;
}

// Tells the BIOS which outputs are connected, active and requested by updating three of its
// scratch registers.
void zeduve_atomrom_encoder_set_bios_scratch_regs(drm_connector* connector, drm_encoder* encoder, bool connected) {
  zeduve_device* adev = drm_to_adev(connector->dev);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_connector* zc = to_zeduve_connector(connector);
  struct row {
    const char* name;
    // In each row request6 is active3 shifted up by 16: CRT1 has 0x1 and 0x10000. clear0 can be
    // wider than set0, since a CRT has a two-bit state: connecting CRT1 sets 0x2, disconnecting
    // clears both bits of 0x3. A new row must keep to this.
    u32 device, set0, clear0, active3, request6;
  };
  static constexpr row rows[] = {
      {"LCD1", ATOM_DEVICE_LCD1_SUPPORT, 0x40000, 0x40000, 0x2, 0x20000},
      {"CRT1", ATOM_DEVICE_CRT1_SUPPORT, 0x2, 0x3, 0x1, 0x10000},
      {"CRT2", ATOM_DEVICE_CRT2_SUPPORT, 0x200, 0x300, 0x10, 0x100000},
      {"DFP1", ATOM_DEVICE_DFP1_SUPPORT, 0x10000, 0x10000, 0x8, 0x80000},
      {"DFP2", ATOM_DEVICE_DFP2_SUPPORT, 0x20000, 0x20000, 0x80, 0x800000},
      {"DFP3", ATOM_DEVICE_DFP3_SUPPORT, 0x200000, 0x200000, 0x200, 0x2000000},
      {"DFP4", ATOM_DEVICE_DFP4_SUPPORT, 0x400000, 0x400000, 0x400, 0x4000000},
      {"DFP5", ATOM_DEVICE_DFP5_SUPPORT, 0x800000, 0x800000, 0x800, 0x8000000},
      {"DFP6", ATOM_DEVICE_DFP6_SUPPORT, 0x100000, 0x100000, 0x40, 0x400000},
  };
  // The registers are read whole, changed and written back, so the bits of other outputs survive.
  u32 s0 = RREG32(::orv::regs::mmBIOS_SCRATCH_0);
  u32 s3 = RREG32(::orv::regs::mmBIOS_SCRATCH_0 + 3);
  u32 s6 = RREG32(::orv::regs::mmBIOS_SCRATCH_0 + 6);
  for (const row& r : rows) {
    // A row applies only if the encoder is active for the device and the connector has it. With no
    // match the values are written back unchanged.
    if (!(ze->active_device & r.device) || !(zc->devices & r.device)) continue;
    if (connected) {
      DRM_DEBUG_KMS("%s connected\n", r.name);
      s0 |= r.set0;
      s3 |= r.active3;
      s6 |= r.request6;
    } else {
      DRM_DEBUG_KMS("%s disconnected\n", r.name);
      s0 &= ~r.clear0;
      s3 &= ~r.active3;
      s6 &= ~r.request6;
    }
  }
  WREG32(::orv::regs::mmBIOS_SCRATCH_0, s0);
  WREG32(::orv::regs::mmBIOS_SCRATCH_0 + 3, s3);
  WREG32(::orv::regs::mmBIOS_SCRATCH_0 + 6, s6);
}

}  // namespace orv
