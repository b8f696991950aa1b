// Per-connector panel settings of the display manager: the ZuveDaza
// (variable refresh) capability read from a sink's EDID, and the backlight
// of eDP panels (a 0 to 255 user level set in nits over AUX or as a PWM
// level).
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

struct backlight_device;

// The EDID-CEA parser command of the DMUB (header type 0x4F, sub-type 0):
// one 8-byte chunk of a CEA extension block in, and either an acknowledge
// or the DOV vendor block's contents back in the same 16 payload bytes.
inline constexpr u8 DMUB_CMD__EDID_CEA_SUBTYPE = 0;
inline constexpr u8 DM_EDID_CEA_CHUNK = 8;
inline constexpr u8 DM_EDID_CEA_REPLY_DOV_VSDB = 1;
inline constexpr u8 DM_EDID_CEA_REPLY_ACK = 2;
struct dm_cmd_edid_cea_input {
  u16 offset;
  u8 length;         // 8
  u8 cea_total_length;   // 128
  u8 payload[DM_EDID_CEA_CHUNK];
  u8 pad[4];
};
struct dm_cmd_edid_cea_ack {
  u8 type;           // 2
  u8 success;
  u16 offset;
  u8 pad[12];
};
struct dm_cmd_edid_cea_dov_vsdb {
  u8 type;           // 1
  u8 vsdb_found;
  u8 zuvedaza_supported;
  u8 pad0;
  u16 dov_vsdb_version;
  u16 min_frame_rate;
  u16 max_frame_rate;
  u8 pad1[6];
};
struct dm_cmd_edid_cea {
  dmub_cmd_header header;
  union {
    dm_cmd_edid_cea_input input;
    dm_cmd_edid_cea_ack ack;
    dm_cmd_edid_cea_dov_vsdb vsdb;
    u8 raw[16];
  } data;
};
static_assert(sizeof(dm_cmd_edid_cea) == 20);

// Reads the sink's refresh range from its EDID (none: cleared) and sets the
// connector's ZuveDaza capability and "vrr_capable" property.
void zeduve_dm_update_zuvedaza_caps(drm_connector* connector, const void* edid);

// Sets eDP panel `index` to the user level (0 to 255).
void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int index, u32 user_brightness);
int zeduve_dm_backlight_update_status(backlight_device* bd);
int zeduve_dm_backlight_get_brightness(backlight_device* bd);
// A hardware level (PWM 16-bit or millinits) on the user scale of panel caps.
u32 dm_brightness_to_user(const dm_backlight_caps* caps, u32 level);
// The hardware level of a user level on the panel's range.
u32 dm_brightness_from_user(const dm_backlight_caps* caps, u32 user);

}  // namespace orv
