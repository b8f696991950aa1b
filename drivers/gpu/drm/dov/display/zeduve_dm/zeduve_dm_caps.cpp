// ZuveDaza capability of a sink and the eDP panels' backlight.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/backlight.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Works out whether a sink can vary its refresh rate, and drives the backlight of eDP panels. For
// DisplayPort and eDP the range comes from a descriptor in the EDID; for HDMI the first CEA
// extension goes in small chunks to a firmware parser, DMUB when its service exists and DMCU
// otherwise. The verdict ends up in the connector, its DRM state and the vrr_capable property. The
// backlight functions map the user scale to the panel's range and back, and the display manager
// keeps the last requested level as the answer for when the hardware gives none.
constexpr int kEdidBlock = 128;
// Four 18-byte descriptors start here; the last begins at 54 + 3 * 18 = 108 and ends at byte 125,
// just before the extension count at byte 126.
constexpr int kDescriptors = 54;
constexpr int kDescriptorSize = 18;
constexpr u8 kRangeDescriptor = 0xFD;
constexpr u8 kRangeLimitsOnly = 1;
constexpr u8 kCeaExtension = 2;

// The DOV vendor block of a CEA extension, as the parser finds it.
struct dov_vsdb_info {
  // The DMUB path copies this from a flag in the reply, while on the DMCU path receiving the
  // vendor block at all counts as support.
  bool zuvedaza_supported;
  int dov_vsdb_version;
  int min_refresh_rate_hz;
  int max_refresh_rate_hz;
};

// One 8-byte chunk through the DMUB parser.  Returns false when the parse
// ends (no reply, no block, an unknown reply), true to go on.
bool parse_chunk_dmub(dc* d, const u8* data, int offset, dov_vsdb_info* info) {
  dmub_rb_cmd cmd = {};
  dm_cmd_edid_cea c = {};
  c.header.type = DMUB_CMD__EDID_CEA;
  c.header.sub_type = DMUB_CMD__EDID_CEA_SUBTYPE;
  c.header.payload_bytes = static_cast<u8>(sizeof(c.data));
  c.data.input.offset = static_cast<u16>(offset);
  c.data.input.length = DM_EDID_CEA_CHUNK;
  c.data.input.cea_total_length = kEdidBlock;
  memcpy(c.data.input.payload, data, DM_EDID_CEA_CHUNK);
  memcpy(cmd.raw, &c, sizeof(c));

  if (!dc_dmub_srv_cmd_with_reply_data(d->ctx->dmub_srv, &cmd)) {
    DRM_ERROR("EDID CEA parser failed\n");
    return false;
  }
  // The reply comes back in the request's buffer, so the input fields of c are gone after this
  // copy. Byte 0 is the type in both reply layouts, which is why raw[0] can choose between them.
  memcpy(&c, cmd.raw, sizeof(c));
  switch (c.data.raw[0]) {
    case DM_EDID_CEA_REPLY_ACK:
      if (!c.data.ack.success) DRM_ERROR("EDID CEA ack failed at offset %d\n", c.data.ack.offset);
      return true;
    case DM_EDID_CEA_REPLY_DOV_VSDB:
      if (!c.data.vsdb.vsdb_found) return false;
      info->zuvedaza_supported = c.data.vsdb.zuvedaza_supported != 0;
      info->dov_vsdb_version = c.data.vsdb.dov_vsdb_version;
      info->min_refresh_rate_hz = c.data.vsdb.min_frame_rate;
      info->max_refresh_rate_hz = c.data.vsdb.max_frame_rate;
      return true;
    default:
      DRM_WARN("Unknown EDID CEA parser results\n");
      return false;
  }
}

// One chunk through the DMCU parser; false ends the parse.
bool parse_chunk_dmcu(dc* d, u8* data, int offset, dov_vsdb_info* info) {
  if (!dc_edid_parser_send_cea(d, offset, kEdidBlock, data, DM_EDID_CEA_CHUNK)) return false;
  // Each chunk but the last is answered by an acknowledge. Offset 112 gives 120, still below 128;
  // offset 120 gives 128, so only after that chunk is the vendor block itself fetched.
  if (offset + DM_EDID_CEA_CHUNK < kEdidBlock) {
    int ack_offset = 0;
    return dc_edid_parser_recv_cea_ack(d, &ack_offset);
  }
  int version = 0, min_rate = 0, max_rate = 0;
  if (!dc_edid_parser_recv_dov_vsdb(d, &version, &min_rate, &max_rate)) return false;
  info->zuvedaza_supported = true;
  info->dov_vsdb_version = version;
  info->min_refresh_rate_hz = min_rate;
  info->max_refresh_rate_hz = max_rate;
  return true;
}

// Whether the CEA block carries a DOV vendor block that offers ZuveDaza.
bool parse_dov_vsdb(zeduve_device* adev, const u8* block, dov_vsdb_info* info) {
  dc* d = adev->dm.dc;
  if (!d) return false;
  *info = dov_vsdb_info{};
  // Chosen once for the whole block, so all 128 / 8 = 16 chunks go to the same parser.
  const bool dmub = d->ctx && d->ctx->dmub_srv;
  u8 chunk[DM_EDID_CEA_CHUNK];
  for (int offset = 0; offset < kEdidBlock; offset += DM_EDID_CEA_CHUNK) {
    // The DMCU path takes a non-const pointer, so it is handed a copy and the caller's EDID stays
    // const.
    memcpy(chunk, block + offset, sizeof(chunk));
    const bool go_on = dmub ? parse_chunk_dmub(d, chunk, offset, info) : parse_chunk_dmcu(d, chunk, offset, info);
    if (!go_on) return false;
  }
  // Reached only when all 16 chunks went through. An earlier false return may leave info partly
  // filled, so callers must test the result before reading it.
  return info->zuvedaza_supported;
}

bool dp_sink_ignores_msa(dc_link* link) {
  u8 down_stream_port_count = 0;
  // Bit 6 of DPCD register 0x007 tells that the sink can ignore the MSA timing parameters, which a
  // varying refresh no longer matches. A null link or a failed read counts as no.
  if (!link || !dm_helpers_dp_read_dpcd(link->ctx, link, 0x007, &down_stream_port_count, 1)) return false;
  return (down_stream_port_count & 0x40) != 0;
}

}  // namespace

void zeduve_dm_update_zuvedaza_caps(drm_connector* connector, const void* edid_ptr) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  zeduve_device* adev = drm_to_adev(connector->dev);
  const u8* e = static_cast<const u8*>(edid_ptr);
  // Stays false unless a branch below proves a usable range, and is written out on every path, so
  // a lost EDID or sink also withdraws a capability reported earlier.
  bool capable = false;

  if (!connector->state) DRM_ERROR("%s - Connector has no state", "zeduve_dm_update_zuvedaza_caps");

  if (!e) {
    aconnector->min_vfreq = 0;
    aconnector->max_vfreq = 0;
    aconnector->pixel_clock_mhz = 0;
  } else if (!aconnector->dc_sink) {
    DRM_ERROR("dc_sink NULL, could not add free_sync module.\n");
  } else if (adev->dm.zuvedaza_module) {
    const dc_sink* sink = aconnector->dc_sink;
    drm_monitor_range_info& range = connector->display_info.monitor_range;
    if (sink->sink_signal == SIGNAL_TYPE_DISPLAY_PORT || sink->sink_signal == SIGNAL_TYPE_EDP) {
      const u8 version = e[18], revision = e[19];
      // Requires EDID 1.2 or later: 1.1 fails, 1.2 and 2.0 pass.
      if (dp_sink_ignores_msa(aconnector->dc_link) && (version > 1 || (version == 1 && revision > 1))) {
        for (int i = 0; i < 4; ++i) {
          const u8* d = e + kDescriptors + i * kDescriptorSize;
          // A display descriptor (pixel clock 0) holding range limits only.
          if (d[0] || d[1] || d[3] != kRangeDescriptor || d[10] != kRangeLimitsOnly) continue;
          // Bytes 5 and 6 are the vertical rates in hertz. Byte 9 counts the pixel clock in steps
          // of 10 MHz, so 30 means 300 MHz.
          aconnector->min_vfreq = d[5];
          aconnector->max_vfreq = d[6];
          aconnector->pixel_clock_mhz = d[9] * 10;
          range.min_vfreq = d[5];
          range.max_vfreq = d[6];
          break;
        }
        // The spread must exceed 10 Hz: 48 to 60 gives 12 and passes, 50 to 60 gives exactly 10
        // and fails.
        capable = aconnector->max_vfreq - aconnector->min_vfreq > 10;
      }
    } else if (sink->sink_signal == SIGNAL_TYPE_HDMI_TYPE_A) {
      // Only the first CEA extension is searched; the block count is the
      // sink's and is bounded by what the Display Core holds of the EDID.
      const u32 held = sink->dc_edid.length < sizeof(sink->dc_edid.raw_edid)
                           ? sink->dc_edid.length
                           : static_cast<u32>(sizeof(sink->dc_edid.raw_edid));
      const int held_blocks = static_cast<int>(held / kEdidBlock);
      const int count = e[126];
      const u8* cea = nullptr;
      // Block 0 is the base EDID, so the search starts at 1. With 256 bytes held there are two
      // blocks, and only block 1 is looked at even if byte 126 claims five extensions.
      for (int i = 1; i <= count && i < held_blocks; ++i) {
        if (e[i * kEdidBlock] == kCeaExtension) {
          cea = e + i * kEdidBlock;
          break;
        }
      }
      dov_vsdb_info info = {};
      if (cea && parse_dov_vsdb(adev, cea, &info) && info.zuvedaza_supported) {
        aconnector->min_vfreq = info.min_refresh_rate_hz;
        aconnector->max_vfreq = info.max_refresh_rate_hz;
        range.min_vfreq = static_cast<u8>(info.min_refresh_rate_hz);
        range.max_vfreq = static_cast<u8>(info.max_refresh_rate_hz);
        capable = aconnector->max_vfreq - aconnector->min_vfreq > 10;
      }
    }
  }

  if (connector->state) to_dm_connector_state(connector->state)->zuvedaza_capable = capable;
  aconnector->zuvedaza_capable = capable;
  if (connector->vrr_capable_property) drm_connector_set_vrr_capable(connector, capable);
}

// --- Backlight ---------------------------------------------------------------------------

namespace {

// Has to run before the range is read, since it overwrites the PWM limits with 12 to 255. The
// floor of 12 keeps user level 0 at 12 * 257 = 3084 instead of 0. AUX panels keep their own
// limits.
void pwm_range_rule(dm_backlight_caps* caps) {
  if (caps->aux_support) return;
  caps->min_input_signal = 12;
  caps->max_input_signal = 255;
}

// AUX limits are scaled by 1000 to millinits. PWM limits are 8-bit values widened to 16 bits by
// 257, so that 255 becomes exactly 65535.
void range_of(const dm_backlight_caps* caps, u32* min, u32* max) {
  if (caps->aux_support) {
    *min = 1000 * caps->aux_min_input_signal;
    *max = 1000 * caps->aux_max_input_signal;
  } else {
    *min = 257 * static_cast<u32>(caps->min_input_signal);
    *max = 257 * static_cast<u32>(caps->max_input_signal);
  }
}

// The panel index of a backlight device: 1 for the second, else 0.
int edp_index_of(const zeduve_display_manager* dm, const backlight_device* bd) {
  for (int i = 0; i < dm->num_of_edps && i < DM_MAX_EDPS; ++i)
    if (dm->backlight_dev[i] == bd) return i;
  return 0;
}

}  // namespace

u32 dm_brightness_from_user(const dm_backlight_caps* caps, u32 user) {
  u32 min = 0, max = 0;
  range_of(caps, &min, &max);
  if (max <= min) return min;
  // Linear, with 127 added to round to the nearest step; the 64-bit product cannot wrap before the
  // division. On the PWM range 3084 to 65535, user level 128 gives 3084 + (62451 * 128 + 127) /
  // 255 = 34432.
  return min + static_cast<u32>((static_cast<u64>(max - min) * user + 127) / 255);
}

u32 dm_brightness_to_user(const dm_backlight_caps* caps, u32 level) {
  u32 min = 0, max = 0;
  range_of(caps, &min, &max);
  // Without this test the unsigned subtraction below would wrap for a level under the minimum.
  if (level < min) return 0;
  // An empty range (a panel reporting equal limits) would divide by zero.
  if (max <= min) return 255;
  // Inverse of dm_brightness_from_user, rounded by half the range: 34432 on the PWM range comes
  // back as 128.
  return static_cast<u32>((static_cast<u64>(level - min) * 255 + (max - min) / 2) / (max - min));
}

void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int index, u32 user_brightness) {
  if (index < 0 || index >= DM_MAX_EDPS) return;
  dm_backlight_caps* caps = &dm->backlight_caps[index];
  pwm_range_rule(caps);
  // The request is recorded before the hardware is tried, while actual_brightness follows only
  // after a successful write. The getter's fallback therefore returns what was asked for, even if
  // the write failed.
  dm->brightness[index] = user_brightness;
  const u32 level = dm_brightness_from_user(caps, user_brightness);
  dc_link* link = const_cast<dc_link*>(dm->backlight_link[index]);
  bool ok = false;
  if (caps->aux_support) {
    ok = link && dc_link_set_backlight_level_nits(link, true, level, 50);
    if (!ok) DRM_DEBUG("DM: Failed to update backlight via AUX on eDP[%d]\n", index);
  } else {
    ok = link && dc_link_set_backlight_level(link, level, 0);
    if (!ok) DRM_DEBUG("DM: Failed to update backlight on eDP[%d]\n", index);
  }
  if (ok) dm->actual_brightness[index] = user_brightness;
}

int zeduve_dm_backlight_update_status(backlight_device* bd) {
  auto* dm = static_cast<zeduve_display_manager*>(bl_get_data(bd));
  // One display manager serves all panels, so the panel is found by comparing device pointers; an
  // unknown device counts as panel 0.
  const int index = edp_index_of(dm, bd);
  const int user = bd->props.brightness < 0 ? 0 : bd->props.brightness;
  zeduve_dm_backlight_set_level(dm, index, static_cast<u32>(user));
  // A failed write is not reported to the backlight core; it shows only in the debug log and in an
  // unchanged actual_brightness.
  return 0;
}

int zeduve_dm_backlight_get_brightness(backlight_device* bd) {
  auto* dm = static_cast<zeduve_display_manager*>(bl_get_data(bd));
  const int index = edp_index_of(dm, bd);
  dm_backlight_caps* caps = &dm->backlight_caps[index];
  pwm_range_rule(caps);
  dc_link* link = const_cast<dc_link*>(dm->backlight_link[index]);
  if (caps->aux_support) {
    u32 avg = 0, peak = 0;
    if (!link || !dc_link_get_backlight_level_nits(link, &avg, &peak))
      return static_cast<int>(dm->brightness[index]);
    // The average luminance, not the peak, is mapped back to the user scale.
    return static_cast<int>(dm_brightness_to_user(caps, avg));
  }
  // A null link is folded into the same -1 as a reading that gave no level, so both fall back to
  // the last requested level.
  const int level = link ? dc_link_get_backlight_level(link) : -1;
  if (level == -1) return static_cast<int>(dm->brightness[index]);
  return static_cast<int>(dm_brightness_to_user(caps, static_cast<u32>(level)));
}

}  // namespace orv
