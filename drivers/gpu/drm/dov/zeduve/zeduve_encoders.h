// The legacy display's encoders: object ids, the connector and external
// encoder lookups, and the encoder mode the video BIOS tables are given.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/kernel/backlight.h"

namespace orv {

// Encoder object ids used by the BIOS layer.
inline constexpr u32 ENCODER_OBJECT_ID_NONE = 0;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_LVDS = 1;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_TMDS1 = 2;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_DAC1 = 4;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_DAC2 = 5;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_DVO1 = 11;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_LVTM1 = 15;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_TMDS1 = 19;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1 = 20;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1 = 21;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2 = 22;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_DDI = 25;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY = 30;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA = 31;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY1 = 32;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY2 = 33;
inline constexpr u32 ENCODER_OBJECT_ID_VEDRUZ = 34;
inline constexpr u32 ENCODER_OBJECT_ID_TAZURO = 35;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY3 = 37;

// Connector object ids of DisplayPort sinks.
inline constexpr u8 CONNECTOR_OBJECT_ID_DISPLAYPORT = 19;
inline constexpr u8 CONNECTOR_OBJECT_ID_EDP = 20;

// The audio setting: fixed at -1 (audio properties exist, default auto).
inline constexpr int zeduve_audio = -1;

// The first connector whose devices meet the encoder's active devices (or,
// for the init variant, its devices); null when none.  Mode-set locks.
drm_connector* zeduve_get_connector_for_encoder(drm_encoder* encoder);
drm_connector* zeduve_get_connector_for_encoder_init(drm_encoder* encoder);
// Null for an external encoder; else the first other encoder that is
// external and shares device bits.
drm_encoder* zeduve_get_external_encoder(drm_encoder* encoder);
// The external encoder's id when it is a DisplayPort bridge, else 0.
u16 zeduve_encoder_get_dp_bridge_encoder_id(drm_encoder* encoder);

// The encoder mode handed to the BIOS (ATOM_ENCODER_MODE_*).
int zeduve_atomrom_encoder_get_encoder_mode(drm_encoder* encoder);

// --- Encoder command tables ------------------------------------------------
// Every operation below runs under the DRM mode-config locks of the legacy
// mode-set paths; each table run takes the ATOM context's mutex.  Absent
// tables make them no-ops; unknown revisions are logged.

// DIG encoder actions (table 4).
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_START = 0x08;
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN1 = 0x09;
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN2 = 0x0A;
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_COMPLETE = 0x0B;
inline constexpr int ATOM_ENCODER_CMD_DP_VIDEO_OFF = 0x0C;
inline constexpr int ATOM_ENCODER_CMD_DP_VIDEO_ON = 0x0D;
inline constexpr int ATOM_ENCODER_CMD_SETUP = 0x0F;
inline constexpr int ATOM_ENCODER_CMD_SETUP_PANEL_MODE = 0x10;
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN3 = 0x13;
inline constexpr int ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN4 = 0x14;
// Transmitter actions (tables 76, 77, 26).
inline constexpr int ATOM_TRANSMITTER_ACTION_DISABLE = 0;
inline constexpr int ATOM_TRANSMITTER_ACTION_ENABLE = 1;
inline constexpr int ATOM_TRANSMITTER_ACTION_LCD_BLOFF = 2;
inline constexpr int ATOM_TRANSMITTER_ACTION_LCD_BLON = 3;
inline constexpr int ATOM_TRANSMITTER_ACTION_BL_BRIGHTNESS_CONTROL = 4;
inline constexpr int ATOM_TRANSMITTER_ACTION_INIT = 7;
inline constexpr int ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH = 11;
inline constexpr int ATOM_TRANSMITTER_ACTION_POWER_ON = 12;
inline constexpr int ATOM_TRANSMITTER_ACTION_POWER_OFF = 13;
// External encoder actions (table 50).
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_DISABLE_OUTPUT = 0x00;
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_ENABLE_OUTPUT = 0x01;
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_ENCODER_INIT = 0x07;
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_ENCODER_SETUP = 0x0F;
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_DACLOAD_DETECTION = 0x12;
inline constexpr int EXTERNAL_ENCODER_ACTION_V3_DDC_SETUP = 0x14;

void zeduve_atomrom_encoder_dpms(drm_encoder* encoder, int mode);
bool zeduve_atomrom_encoder_mode_fixup(drm_encoder* encoder, const drm_display_mode* mode,
                                       drm_display_mode* adjusted_mode);
void zeduve_atomrom_encoder_set_crtc_source(drm_encoder* encoder);
void zeduve_atomrom_encoder_setup_dig_encoder(drm_encoder* encoder, int action, int panel_mode);
void zeduve_atomrom_encoder_setup_dig_transmitter(drm_encoder* encoder, int action, u8 lane_num, u8 lane_set);
void zeduve_atomrom_encoder_setup_external_encoder(drm_encoder* encoder, drm_encoder* ext_encoder, int action);
void zeduve_atomrom_encoder_setup_dac(drm_encoder* encoder, int action);
void zeduve_atomrom_encoder_setup_dvo(drm_encoder* encoder, int action);
// Once at hardware init: transmitter init of every UNIPHY encoder and
// external-encoder init of every encoder with one.
void zeduve_atomrom_encoder_init_dig(zeduve_device* adev);
// Load detection: connector_status_connected, _disconnected, or _unknown (3).
drm_connector_status zeduve_atomrom_encoder_dac_detect(drm_encoder* encoder, drm_connector* connector);
drm_connector_status zeduve_atomrom_encoder_dig_detect(drm_encoder* encoder, drm_connector* connector);
void zeduve_atomrom_encoder_setup_ext_encoder_ddc(drm_encoder* encoder);
// eDP panel power, action 12 on or 13 off; false when the panel's hot-plug
// pin never rose (after 300 ms).
bool zeduve_atomrom_encoder_set_edp_panel_power(drm_connector* connector, int action);
void zeduve_atomrom_encoder_set_bios_scratch_regs(drm_connector* connector, drm_encoder* encoder, bool connected);
// New extensions (owned by the encoder's enc_priv) or null.
zeduve_encoder_atom_dig* zeduve_atomrom_encoder_get_lcd_info(zeduve_encoder* encoder);
zeduve_encoder_atom_dig* zeduve_atomrom_encoder_get_dig_info(zeduve_encoder* encoder);
// Backlight "zeduve_bl%d".
void zeduve_atomrom_encoder_init_backlight(zeduve_encoder* encoder, drm_connector* connector);
void zeduve_atomrom_encoder_fini_backlight(zeduve_encoder* encoder);
void zeduve_atomrom_encoder_set_backlight_level(zeduve_encoder* encoder, u8 level);
u8 zeduve_atomrom_encoder_get_backlight_level(zeduve_encoder* encoder);
u8 zeduve_atomrom_encoder_get_backlight_level_from_reg(zeduve_device* adev);
void zeduve_atomrom_encoder_set_backlight_level_to_reg(zeduve_device* adev, u8 level);
int zeduve_atomrom_encoder_update_backlight_status(backlight_device* bd);

// Helpers.
void zeduve_encoder_set_active_device(drm_encoder* encoder);
void zeduve_panel_mode_fixup(drm_encoder* encoder, drm_display_mode* adjusted_mode);
bool zeduve_dig_monitor_is_duallink(drm_encoder* encoder, u32 pixel_clock);
bool zeduve_atomrom_encoder_is_digital(drm_encoder* encoder);
// The bits-per-colour code of the CRTC's bpc (2 without a CRTC).
int zeduve_atomrom_encoder_get_bpc(drm_encoder* encoder);

// The connector's bits per colour to drive (6, 8, 10 or 12); the connector
// code provides it.
int zeduve_connector_get_monitor_bpc(drm_connector* connector);

}  // namespace orv
