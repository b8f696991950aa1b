// What the EDID parsers share: the CTA-861 data-block walk and the tests on
// data blocks, used by the sink-information, mode and infoframe code.
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "include/video/hdmi.h"

namespace orv {

inline constexpr int CEA_DB_AUDIO = 1;
inline constexpr int CEA_DB_VIDEO = 2;
inline constexpr int CEA_DB_VENDOR = 3;
inline constexpr int CEA_DB_SPEAKER = 4;
inline constexpr int CEA_DB_EXTENDED_TAG = 7;

inline constexpr int CEA_EXT_DB_VIDEO_CAP = 0;
inline constexpr int CEA_EXT_DB_HDR_STATIC_METADATA = 6;
inline constexpr int CEA_EXT_DB_420_VIDEO_DATA = 14;
inline constexpr int CEA_EXT_DB_420_VIDEO_CAP_MAP = 15;

inline constexpr u32 HDMI_FORUM_IEEE_OUI = 0xc45dd8;

// The data-block range of a CTA block (an extension with tag 0x02, or the
// CTA data block of a DisplayID section): 0, or -34 for offsets that do not
// fit the block.
inline int cea_db_offsets(const u8* cea, int* start, int* end) {
  if (cea[0] == DATA_BLOCK_CTA) {
    *start = 3;
    *end = 3 + cea[2];
    return 0;
  }
  *start = 4;
  *end = cea[2];
  if (*end == 0) *end = 127;
  if (*end < 4 || *end > 127) return -34;
  return 0;
}

inline int cea_db_tag(const u8* db) { return db[0] >> 5; }
inline int cea_db_payload_len(const u8* db) { return db[0] & 0x1f; }
inline int cea_db_extended_tag(const u8* db) { return db[1]; }
inline u32 cea_db_oui(const u8* db) { return static_cast<u32>(db[1] | (db[2] << 8) | (db[3] << 16)); }
inline int cea_revision(const u8* cea) { return cea[1]; }

inline bool cea_db_is_hdmi_vsdb(const u8* db) {
  return cea_db_tag(db) == CEA_DB_VENDOR && cea_db_payload_len(db) >= 5 && cea_db_oui(db) == HDMI_IEEE_OUI;
}
inline bool cea_db_is_hdmi_forum_vsdb(const u8* db) {
  return cea_db_tag(db) == CEA_DB_VENDOR && cea_db_payload_len(db) >= 7 && cea_db_oui(db) == HDMI_FORUM_IEEE_OUI;
}
inline bool cea_db_is_extended(const u8* db, int ext_tag) {
  return cea_db_tag(db) == CEA_DB_EXTENDED_TAG && cea_db_payload_len(db) >= 1 && cea_db_extended_tag(db) == ext_tag;
}

// Calls fn(db) for each data block of the range: the block at i while
// i < end and i + its payload length < end.
template <typename Fn>
inline void for_each_cea_db(const u8* cea, int start, int end, Fn fn) {
  for (int i = start; i < end && i + cea_db_payload_len(&cea[i]) < end; i += cea_db_payload_len(&cea[i]) + 1)
    fn(&cea[i]);
}

// The DMT reduced-blanking shape.
inline bool mode_is_rb(const drm_display_mode* mode) {
  return mode->h_total - mode->h_display == 160 && mode->h_sync_end - mode->h_display == 80 &&
         mode->h_sync_end - mode->h_sync_start == 32 && mode->v_sync_start - mode->v_display == 3;
}

// The clock of the other rate (59.94 / 60 Hz) of a CEA or HDMI table mode.
unsigned int cea_mode_alternate_clock(const drm_display_mode* cea_mode);
// CEA / HDMI VIC of a mode whose clock lies within clock_tolerance kHz of the
// table clock or its alternate (0: equal pixel periods).
u8 drm_match_cea_mode_clock_tolerance(const drm_display_mode* to_match, unsigned clock_tolerance);
u8 drm_match_hdmi_mode_clock_tolerance(const drm_display_mode* to_match, unsigned clock_tolerance);

// Clears the ELD and the latency fields.
void drm_edid_clear_eld(drm_connector* connector);

inline const u8* edid_bytes(const edid* e) { return reinterpret_cast<const u8*>(e); }

}  // namespace orv
