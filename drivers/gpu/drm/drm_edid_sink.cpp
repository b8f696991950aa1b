// What a sink can take, from its EDID: the descriptor walk and the CTA-861
// block search, the display information (size, depth, colour formats, HDMI
// and HDMI 2.x data, 4:2:0, VCDB, HDR metadata), the ELD with its latencies,
// short audio descriptors, speaker allocation, tiles and the A/V delay.
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Turns raw EDID bytes into the sink state kept on the connector, and answers audio, HDMI, name
// and tile queries from the same bytes. CTA data is found by drm_edid_find_cea, which prefers a
// CTA extension, falls back to a CTA block carried in DisplayID, and yields null when neither
// exists. Its users get the data block range from cea_db_offsets, give up on bad offsets, and then
// visit the blocks with for_each_cea_db. drm_edid_parse_display_info and drm_edid_build_eld each
// clear their own connector fields before filling them. drm_av_sync_delay reads latencies that the
// ELD build stored, so it depends on that build having run.
const u8* drm_edid_find_cea(const edid* e) {
  int pos = 0;
  if (const u8* cea = drm_edid_find_extension(e, CEA_EXT, &pos)) return cea;
  const u8* found = nullptr;
  displayid_iter iter;
  displayid_iter_begin(e, &iter);
  while (const displayid_block* block = displayid_iter_next(&iter)) {
    if (block->tag == DATA_BLOCK_CTA) {
      // Leaves the loop rather than the function, so that displayid_iter_end still runs on the
      // iterator.
      found = reinterpret_cast<const u8*>(block);
      break;
    }
  }
  displayid_iter_end(&iter);
  return found;
}

// Calls fn on each 18-byte slot, first the four of the base block, then those of the extensions in
// order. Slots may hold detailed timings or display descriptors, so the callback has to tell them
// apart itself. It cannot stop the walk, and a null EDID produces no calls.
void drm_edid_for_each_descriptor(const edid* e, void (*fn)(const u8* desc, void* closure), void* closure) {
  if (!e) return;
  const u8* raw = edid_bytes(e);
  for (int i = 0; i < 4; i++) fn(raw + 54 + 18 * i, closure);
  for (int b = 1; b <= e->extensions; b++) {
    const u8* ext = raw + b * EDID_LENGTH;
    int start = 0, n = 0;
    if (ext[0] == CEA_EXT) {
      int d = ext[2];
      // Byte 2 is the offset where the detailed timings start. Below 4 it would point into the
      // header, and above 127 past the block, so such an extension is skipped.
      if (d < 4 || d > 127) continue;
      start = d;
      // Only whole descriptors that end before the checksum in byte 127 count. With d = 4 this
      // gives 123 / 18 = 6, and the last one ends at byte 111.
      n = (127 - d) / 18;
    } else if (ext[0] == VTB_EXT) {
      if (ext[1] != 1) continue;
      start = 5;
      // The count comes from the sink, so it is capped at 6: 5 + 6 * 18 = 113 keeps the walk
      // inside the 128-byte block.
      n = ext[2] < 6 ? ext[2] : 6;
    }
    // For other extension types n is still 0, so nothing is visited.
    for (int i = 0; i < n; i++) fn(ext + start + 18 * i, closure);
  }
}

namespace {

// A detailed timing starts with its pixel clock, which is not zero, so leading zero bytes mark a
// display descriptor and byte 3 then carries its tag.
bool is_display_descriptor(const u8* d, u8 tag) { return d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == tag; }

// The monitor name of the first 0xFC descriptor: up to 13 characters, ending
// before a line feed.  Returns its length (0 without one).
struct name_closure {
  const u8* name;
};

// The text is not copied or terminated: *name points into the EDID, so it is valid only as long as
// the EDID is, and users must go by the returned length.
int monitor_name(const edid* e, const u8** name) {
  name_closure c{nullptr};
  drm_edid_for_each_descriptor(
      e,
      [](const u8* d, void* p) {
        auto* c = static_cast<name_closure*>(p);
        // The walk runs on after a match, so the null test is what makes the first name win over
        // later ones.
        if (!c->name && is_display_descriptor(d, 0xfc)) c->name = d + 5;
      },
      &c);
  *name = c.name;
  if (!c.name) return 0;
  int n = 0;
  while (n < 13 && c.name[n] != '\n') n++;
  return n;
}

// Expects an HDMI vendor block. The depth bits are tested in ascending order, so dc_bpc ends as
// the deepest mode while the mask collects them all: 0x30 in byte 6 gives 12 bpc with the 30 and
// 36 bit modes set.
void parse_hdmi_deep_color_info(drm_connector* connector, const u8* hdmi) {
  drm_display_info* info = &connector->display_info;
  unsigned dc_bpc = 0;
  // 8 bpc is the baseline for an HDMI sink and stays in place on both early returns below.
  info->bpc = 8;
  if (cea_db_payload_len(hdmi) < 6) {
    DRM_DEBUG("%s: No deep color support on this HDMI sink.\n", connector->name);
    return;
  }
  if (hdmi[6] & 0x10) {
    dc_bpc = 10;
    info->hdmi_rgb444_dc_modes |= DRM_EDID_HDMI_DC_30;
    DRM_DEBUG("%s: HDMI sink does deep color 30.\n", connector->name);
  }
  if (hdmi[6] & 0x20) {
    dc_bpc = 12;
    info->hdmi_rgb444_dc_modes |= DRM_EDID_HDMI_DC_36;
    DRM_DEBUG("%s: HDMI sink does deep color 36.\n", connector->name);
  }
  if (hdmi[6] & 0x40) {
    dc_bpc = 16;
    info->hdmi_rgb444_dc_modes |= DRM_EDID_HDMI_DC_48;
    DRM_DEBUG("%s: HDMI sink does deep color 48.\n", connector->name);
  }
  if (dc_bpc == 0) {
    DRM_DEBUG("%s: No deep color support on this HDMI sink.\n", connector->name);
    return;
  }
  DRM_DEBUG("%s: Assigning HDMI sink color depth as %d bpc.\n", connector->name, dc_bpc);
  info->bpc = dc_bpc;
  if (hdmi[6] & 0x08) {
    // The YCbCr 4:4:4 depths have no bits of their own; one flag says they equal the RGB ones, so
    // this copy must come after the RGB mask is complete.
    info->hdmi_ycbcr444_dc_modes = info->hdmi_rgb444_dc_modes;
    DRM_DEBUG("%s: HDMI sink does YCRCB444 in deep color.\n", connector->name);
  }
  if (!(hdmi[6] & 0x20)) DRM_DEBUG("%s: HDMI sink should do DC_36, but does not!\n", connector->name);
}

void parse_hdmi_vsdb_video(drm_connector* connector, const u8* db) {
  drm_display_info* info = &connector->display_info;
  int len = cea_db_payload_len(db);
  info->is_hdmi = true;
  // Trailing bytes of the block are optional, so each is read only if the payload length covers
  // it; otherwise the field keeps its reset value.
  if (len >= 6) info->dvi_dual = db[6] & 1;
  // The byte counts units of 5 MHz and the field is in kHz: 68 becomes 340000.
  if (len >= 7) info->max_tmds_clock = db[7] * 5000;
  DRM_DEBUG_KMS("HDMI: DVI dual %d, max TMDS clock %d kHz\n", info->dvi_dual, info->max_tmds_clock);
  parse_hdmi_deep_color_info(connector, db);
}

// FRL rate code -> lanes, Gbit/s per lane.
void frl_rate(u8 code, u8* lanes, u8* rate) {
  static constexpr u8 kLanes[7] = {0, 3, 3, 4, 4, 4, 4};
  static constexpr u8 kRate[7] = {0, 3, 6, 6, 8, 10, 12};
  // Codes outside 1 to 6 yield 0 lanes at rate 0, which keeps the table index in range. Code 3,
  // for example, means 4 lanes at 6 Gbit/s each.
  if (code >= 1 && code <= 6) {
    *lanes = kLanes[code];
    *rate = kRate[code];
  } else {
    *lanes = 0;
    *rate = 0;
  }
}

void parse_hdmi_forum_vsdb(drm_connector* connector, const u8* db) {
  drm_display_info* info = &connector->display_info;
  drm_hdmi_info* hdmi = &info->hdmi;
  int len = cea_db_payload_len(db);

  info->has_hdmi_infoframe = true;
  if (db[6] & 0x80) {
    hdmi->scdc.supported = true;
    if (db[6] & 0x40) hdmi->scdc.read_request = true;
  }
  if (db[5]) {
    int max_tmds_clock = db[5] * 5000;
    // Only rates above 340 MHz replace the limit already held: a byte of 120 gives 600000 kHz and
    // is stored, while 68 gives exactly 340000 and is not.
    if (max_tmds_clock > 340000) {
      info->max_tmds_clock = max_tmds_clock;
      DRM_DEBUG_KMS("HF-VSDB: max TMDS clock %d kHz\n", info->max_tmds_clock);
    }
    // Scrambling is recorded only for a sink that has SCDC, so the SCDC bits of byte 6 must be
    // decoded before this point.
    if (hdmi->scdc.supported) {
      hdmi->scdc.scrambling.supported = true;
      if (db[6] & 0x08) hdmi->scdc.scrambling.low_rates = true;
    }
  }
  if (db[7]) {
    DRM_DEBUG_KMS("hdmi_21 sink detected. parsing edid\n");
    // Byte 7 holds two fields: the high nibble is the FRL code, and the low three bits are the
    // 4:2:0 deep colour modes stored at the end. 0x63 gives code 6, so 4 lanes at 12 Gbit/s, and
    // mode bits 3.
    frl_rate(db[7] >> 4, &hdmi->max_lanes, &hdmi->max_frl_rate_per_lane);
    // The DSC bytes are read only where the block holds them.
    drm_hdmi_dsc_cap* dsc = &hdmi->dsc_cap;
    if (len >= 11) dsc->v_1p2 = db[11] & 0x80;
    // v_1p2 gates the remaining DSC fields. Without it they keep the zeros from
    // drm_display_info_reset, as it also does when the block is too short to hold byte 11.
    if (dsc->v_1p2) {
      dsc->native_420 = db[11] & 0x40;
      dsc->all_bpp = db[11] & 0x08;
      if (db[11] & 0x04)
        dsc->bpc_supported = 16;
      else if (db[11] & 0x02)
        dsc->bpc_supported = 12;
      else if (db[11] & 0x01)
        dsc->bpc_supported = 10;
      else
        dsc->bpc_supported = 0;
      if (len >= 12) {
        frl_rate(db[12] >> 4, &dsc->max_lanes, &dsc->max_frl_rate_per_lane);
        static constexpr u8 kSlices[8] = {0, 1, 2, 4, 8, 8, 12, 16};
        static constexpr s32 kClock[8] = {0, 340, 340, 340, 340, 400, 400, 400};
        u8 s = db[12] & 0x0f;
        // The nibble can reach 15 but the tables have 8 entries, so larger codes are stored as 0
        // slices and a 0 clock. Code 5 gives 8 slices at 400.
        dsc->max_slices = s < 8 ? kSlices[s] : 0;
        dsc->clk_per_slice = s < 8 ? kClock[s] : 0;
      }
      if (len >= 13) dsc->total_chunk_kbytes = db[13] & 0x3f;
    }
  }
  hdmi->y420_dc_modes = db[7] & 0x07;
}

void parse_y420cmdb_bitmap(drm_connector* connector, const u8* db) {
  drm_display_info* info = &connector->display_info;
  // The payload's first byte is the extended tag, so the bitmap is one byte shorter than the
  // payload and starts at db[2].
  int map_len = cea_db_payload_len(db) - 1;
  u64 map = 0;
  if (map_len == 0) {
    // All SVDs may also be driven as 4:2:0.
    map = ~0ull;
  } else {
    // The map is a u64; a ninth byte would shift by 64, which is undefined, so longer bitmaps are
    // cut to 8 bytes.
    if (WARN_ON_ONCE(map_len > 8)) map_len = 8;
    // The first byte supplies the lowest bits. Bytes 0x05 0x01 give 0x105, that is bits 0, 2 and
    // 8, marking the first, third and ninth SVD.
    for (int i = 0; i < map_len; i++) map |= static_cast<u64>(db[2 + i]) << (8 * i);
  }
  if (map) info->color_formats |= DRM_COLOR_FORMAT_YCBCR420;
  info->hdmi.y420_cmdb_map = map;
}

// The caller has checked for a payload of at least 3, which covers bytes 2 and 3. The luminance
// bytes are optional and stay 0 from the reset when absent.
void parse_hdr_metadata_block(drm_connector* connector, const u8* db) {
  int len = cea_db_payload_len(db);
  hdr_static_metadata* m = &connector->hdr_sink_metadata.hdmi_type1;
  m->eotf = db[2] & 0x0f;
  m->metadata_type = db[3] & 0x01;
  if (len >= 4) m->max_cll = db[4];
  if (len >= 5) m->max_fall = db[5];
  if (len >= 6) m->min_cll = db[6];
}

void parse_cea_ext(drm_connector* connector, const u8* cea) {
  drm_display_info* info = &connector->display_info;
  info->cea_rev = static_cast<u8>(cea_revision(cea));
  // This assigns rather than ORs, so colour formats gathered earlier are dropped; the caller adds
  // the EDID 1.4 feature bits only after this has run.
  info->color_formats = DRM_COLOR_FORMAT_RGB444;
  if (cea[3] & 0x20) info->color_formats |= DRM_COLOR_FORMAT_YCBCR444;
  if (cea[3] & 0x10) info->color_formats |= DRM_COLOR_FORMAT_YCBCR422;

  int start, end;
  // Colour formats and revision are already stored, so a block with bad offsets still contributes
  // those.
  if (cea_db_offsets(cea, &start, &end)) return;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    if (cea_db_is_hdmi_vsdb(db)) parse_hdmi_vsdb_video(connector, db);
    if (cea_db_is_hdmi_forum_vsdb(db)) parse_hdmi_forum_vsdb(connector, db);
    if (cea_db_is_extended(db, CEA_EXT_DB_420_VIDEO_CAP_MAP)) parse_y420cmdb_bitmap(connector, db);
    if (cea_db_is_extended(db, CEA_EXT_DB_VIDEO_CAP) && cea_db_payload_len(db) == 2) {
      DRM_DEBUG_KMS("CEA VCDB 0x%02x\n", db[2]);
      if (db[2] & 0x40) info->rgb_quant_range_selectable = true;
    }
    if (cea_db_is_extended(db, CEA_EXT_DB_HDR_STATIC_METADATA) && cea_db_payload_len(db) >= 3)
      parse_hdr_metadata_block(connector, db);
  });
}

// Carries the target through the walk's void pointer, because a lambda passed as a plain function
// pointer cannot capture.
struct range_closure {
  drm_display_info* info;
};

}  // namespace

void drm_display_info_reset(drm_connector* connector) {
  drm_display_info* info = &connector->display_info;
  info->width_mm = 0;
  info->height_mm = 0;
  info->bpc = 0;
  info->color_formats = 0;
  info->cea_rev = 0;
  info->max_tmds_clock = 0;
  info->dvi_dual = false;
  info->is_hdmi = false;
  info->has_hdmi_infoframe = false;
  info->rgb_quant_range_selectable = false;
  // The deep-colour masks only ever gain bits while parsing, so they are
  // cleared here too: a newly connected sink starts without the previous
  // one's capabilities.
  info->hdmi_rgb444_dc_modes = 0;
  info->hdmi_ycbcr444_dc_modes = 0;
  memset(&info->hdmi, 0, sizeof(info->hdmi));
  memset(&connector->hdr_sink_metadata, 0, sizeof(connector->hdr_sink_metadata));
  info->non_desktop = false;
  memset(&info->monitor_range, 0, sizeof(info->monitor_range));
}

// Resets the connector's display information, fills it in stages and returns the quirks. The
// stages depend on the EDID revision, and the order matters because later ones override or add to
// earlier ones.
u32 drm_edid_parse_display_info(drm_connector* connector, const edid* e) {
  drm_display_info* info = &connector->display_info;
  u32 quirks = drm_edid_get_quirks(e);
  drm_display_info_reset(connector);

  // The EDID gives the size in whole centimetres, hence the factor 10; 0 stays 0.
  info->width_mm = e->width_cm * 10u;
  info->height_mm = e->height_cm * 10u;
  info->non_desktop = quirks & EDID_QUIRK_NON_DESKTOP;

  if (e->version > 1 || (e->version == 1 && e->revision >= 2)) {
    range_closure c{info};
    drm_edid_for_each_descriptor(
        e,
        [](const u8* d, void* p) {
          auto* c = static_cast<range_closure*>(p);
          // Byte 10 tells how the rest of the range descriptor is to be read; only the value 1 is
          // accepted. If several descriptors match, the last one wins.
          if (is_display_descriptor(d, 0xfd) && d[10] == 1) {
            c->info->monitor_range.min_vfreq = d[5];
            c->info->monitor_range.max_vfreq = d[6];
          }
        },
        &c);
    DRM_DEBUG_KMS("Supported Monitor Refresh rate range is %d Hz - %d Hz\n", info->monitor_range.min_vfreq,
                  info->monitor_range.max_vfreq);
  }
  DRM_DEBUG_KMS("non_desktop set to %d\n", info->non_desktop);

  // The fields below are filled only for digital inputs (bit 7) of revision 3 or later. Size,
  // refresh range and the non-desktop flag are already set by now.
  if (e->revision < 3 || !(e->input & 0x80)) return quirks;

  info->color_formats |= DRM_COLOR_FORMAT_RGB444;
  if (const u8* cea = drm_edid_find_cea(e)) parse_cea_ext(connector, cea);

  // A fallback for revision 3 only: a depth found in the HDMI block has made bpc nonzero and is
  // kept.
  if (e->revision == 3 && info->bpc == 0 && (e->input & 0x01)) {
    info->bpc = 8;
    DRM_DEBUG("%s: Assigning DFP sink color depth as %d bpc.\n", connector->name, info->bpc);
  }
  if (e->revision < 4) return quirks;

  static constexpr u8 kDepth[8] = {0, 6, 8, 10, 12, 14, 16, 0};
  // From revision 4 on the base block decides, replacing any depth taken from the HDMI block.
  // Input 0xa5 gives index 2 and 8 bpc; the codes 0 and 7 give 0, meaning no stated depth.
  info->bpc = kDepth[(e->input >> 4) & 7];
  DRM_DEBUG("%s: Assigning EDID-1.4 digital sink color depth as %d bpc.\n", connector->name, info->bpc);
  if (e->features & 0x08) info->color_formats |= DRM_COLOR_FORMAT_YCBCR444;
  if (e->features & 0x10) info->color_formats |= DRM_COLOR_FORMAT_YCBCR422;
  return quirks;
}

void drm_edid_clear_eld(drm_connector* connector) {
  memset(connector->eld, 0, sizeof(connector->eld));
  connector->latency_present[0] = connector->latency_present[1] = false;
  connector->video_latency[0] = connector->video_latency[1] = 0;
  connector->audio_latency[0] = connector->audio_latency[1] = 0;
}

namespace {

// Must run after drm_edid_clear_eld, since it ORs into eld[5] and leaves the latencies of a short
// block untouched. Index 0 holds the progressive latencies and index 1 the interlaced ones.
void parse_hdmi_vsdb_audio(drm_connector* connector, const u8* db) {
  int len = cea_db_payload_len(db);
  if (len >= 6 && (db[6] & 0x80)) connector->eld[5] |= 1 << 1;  // supports AI
  if (len >= 8) {
    connector->latency_present[0] = db[8] & 0x80;
    connector->latency_present[1] = db[8] & 0x40;
  }
  if (len >= 9) connector->video_latency[0] = db[9];
  if (len >= 10) connector->audio_latency[0] = db[10];
  if (len >= 11) connector->video_latency[1] = db[11];
  if (len >= 12) connector->audio_latency[1] = db[12];
  DRM_DEBUG_KMS("HDMI: latency present %d %d, video latency %d %d, audio latency %d %d\n",
                connector->latency_present[0], connector->latency_present[1], connector->video_latency[0],
                connector->video_latency[1], connector->audio_latency[0], connector->audio_latency[1]);
}

}  // namespace

// Clears first, so a null EDID or one without CTA data leaves an all-zero ELD instead of the
// previous sink's.
void drm_edid_build_eld(drm_connector* connector, const edid* e) {
  u8* eld = connector->eld;
  drm_edid_clear_eld(connector);
  if (!e) return;
  const u8* cea = drm_edid_find_cea(e);
  if (!cea) {
    DRM_DEBUG_KMS("ELD: no CEA Extension found\n");
    return;
  }

  const u8* name;
  // The audio descriptors are packed straight after the name, so its length has to be known before
  // any of them is placed.
  int mnl = monitor_name(e, &name);
  if (mnl) memcpy(&eld[20], name, static_cast<size_t>(mnl));
  // The name was copied without a terminator; printing it as a string works because the buffer was
  // zeroed and nothing after the name is written yet.
  DRM_DEBUG_KMS("ELD monitor %s\n", reinterpret_cast<const char*>(&eld[20]));

  eld[0] = 2 << 3;  // ELD version 2
  // The name length takes the low five bits, which its maximum of 13 fits, and the revision the
  // three bits above.
  eld[4] = static_cast<u8>((cea_revision(cea) << 5) | mnl);
  const u8* raw = edid_bytes(e);
  eld[16] = raw[8];
  eld[17] = raw[9];
  eld[18] = raw[10];
  eld[19] = raw[11];

  int total_sad_count = 0;
  int start, end;
  if (cea_revision(cea) >= 3 && cea_db_offsets(cea, &start, &end) == 0) {
    for_each_cea_db(cea, start, end, [&](const u8* db) {
      int len = cea_db_payload_len(db);
      switch (cea_db_tag(db)) {
        case CEA_DB_AUDIO: {
          int sad_count = len / 3;
          // The count has a four-bit field in the ELD, so descriptors beyond 15 over all audio
          // blocks are dropped. With 14 stored, a block of 3 adds just one.
          if (sad_count > 15 - total_sad_count) sad_count = 15 - total_sad_count;
          if (sad_count > 0) memcpy(&eld[20 + mnl + total_sad_count * 3], &db[1], static_cast<size_t>(sad_count) * 3);
          if (sad_count > 0) total_sad_count += sad_count;
          break;
        }
        case CEA_DB_SPEAKER:
          if (len >= 1) eld[7] = db[1];
          break;
        case CEA_DB_VENDOR:
          if (cea_db_is_hdmi_vsdb(db)) parse_hdmi_vsdb_audio(connector, db);
          break;
        default:
          break;
      }
    });
  }
  // ORed in, because the HDMI vendor block may already have set the AI bit in this byte.
  eld[5] |= static_cast<u8>(total_sad_count << 4);
  if (connector->connector_type == DRM_MODE_CONNECTOR_DisplayPort ||
      connector->connector_type == DRM_MODE_CONNECTOR_eDP)
    eld[5] |= 1 << 2;  // connection type DisplayPort
  // The length counts 4-byte units after the 4-byte header, rounded up. A name of 8 and 2
  // descriptors end at byte 34, so (34 - 4 + 3) / 4 = 8, and the size logged below is 36.
  eld[2] = static_cast<u8>((20 + mnl + total_sad_count * 3 - 4 + 3) / 4);
  DRM_DEBUG_KMS("ELD size %d, SAD count %d\n", 4 + 4 * eld[2], total_sad_count);
}

namespace {

// The checks the audio queries share: -1 when the caller answers 0, -71 for
// bad offsets, else 0 with the range.
int audio_cea(const edid* e, const char* what, const u8** cea, int* start, int* end) {
  *cea = drm_edid_find_cea(e);
  if (!*cea) {
    DRM_DEBUG_KMS("%s: no CEA Extension found\n", what);
    return -1;
  }
  if (cea_revision(*cea) < 3) {
    DRM_DEBUG_KMS("%s: wrong CEA revision\n", what);
    return -1;
  }
  if (cea_db_offsets(*cea, start, end)) {
    DRM_DEBUG_KMS("%s: invalid data block offsets\n", what);
    return -71;
  }
  return 0;
}

}  // namespace

// Returns the number of descriptors in the first audio block, 0 if there is none, or a negative
// error. *sads is set only for a positive count, and the caller then owns that kcalloc'ed array.
int drm_edid_read_sads(const edid* e, drm_cea_sad** sads) {
  const u8* cea;
  int start, end;
  *sads = nullptr;
  int r = audio_cea(e, "SAD", &cea, &start, &end);
  if (r) return r == -1 ? 0 : r;
  int count = 0;
  bool done = false;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    // The lambda cannot end the walk, so done makes it ignore every block after the first audio
    // block, even if that one was empty or its allocation failed.
    if (done || cea_db_tag(db) != CEA_DB_AUDIO) return;
    done = true;
    count = cea_db_payload_len(db) / 3;
    if (count == 0) return;
    auto* out = static_cast<drm_cea_sad*>(kcalloc(static_cast<size_t>(count), sizeof(drm_cea_sad), GFP_KERNEL));
    if (!out) {
      count = -12;
      return;
    }
    for (int j = 0; j < count; j++) {
      const u8* sad = &db[1 + j * 3];
      // Fields are stored as coded, not converted. A first byte of 0x09 gives format 1 and
      // channels 1, which for LPCM means two channels.
      out[j].format = (sad[0] & 0x78) >> 3;
      out[j].channels = sad[0] & 0x7;
      out[j].freq = sad[1] & 0x7f;
      out[j].byte2 = sad[2];
    }
    *sads = out;
  });
  return count;
}

// Returns 3 with a copy the caller must free, 0 when no speaker block with a payload of exactly 3
// exists, or a negative error.
int drm_edid_read_speaker_allocation(const edid* e, u8** sadb) {
  const u8* cea;
  int start, end;
  *sadb = nullptr;
  int r = audio_cea(e, "SAD", &cea, &start, &end);
  if (r) return r == -1 ? 0 : r;
  int count = 0;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    // A failed copy sets count to -12, which is nonzero too, so the test also stops later blocks
    // from hiding the error.
    if (count || cea_db_tag(db) != CEA_DB_SPEAKER || cea_db_payload_len(db) != 3) return;
    *sadb = static_cast<u8*>(kmemdup(&db[1], 3, GFP_KERNEL));
    count = *sadb ? 3 : -12;
  });
  return count;
}

bool drm_edid_has_monitor_audio(const edid* e) {
  const u8* cea = drm_edid_find_cea(e);
  if (!cea) return false;
  // Byte 3 holds the flags only in a real CTA extension. For a block found through DisplayID the
  // answer has to come from the data blocks below.
  if (cea[0] == CEA_EXT && (cea[3] & 0x40)) {
    DRM_DEBUG_KMS("Monitor has basic audio support\n");
    return true;
  }
  int start, end;
  if (cea_db_offsets(cea, &start, &end)) return false;
  bool has_audio = false;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    if (has_audio || cea_db_tag(db) != CEA_DB_AUDIO) return;
    has_audio = true;
    for (int j = 1; j + 3 <= cea_db_payload_len(db) + 1; j += 3)
      DRM_DEBUG_KMS("CEA audio format %d\n", (db[j] >> 3) & 0xf);
  });
  return has_audio;
}

bool drm_edid_is_hdmi_monitor(const edid* e) {
  const u8* cea = drm_edid_find_cea(e);
  int start, end;
  if (!cea || cea_db_offsets(cea, &start, &end)) return false;
  bool hdmi = false;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    if (cea_db_is_hdmi_vsdb(db)) hdmi = true;
  });
  return hdmi;
}

// Writes a terminated string for any bufsize above 0, cutting the name to fit: with a size of 5,
// at most 4 characters are copied. Without a name the result is empty.
void drm_edid_get_monitor_name(const edid* e, char* name, int bufsize) {
  if (bufsize <= 0) return;
  const u8* text;
  int n = monitor_name(e, &text);
  if (n > bufsize - 1) n = bufsize - 1;
  if (n > 0) memcpy(name, text, static_cast<size_t>(n));
  name[n] = 0;
}

// Sets the tile fields from the DisplayID tiled block and keeps one reference on the matching tile
// group. If several usable blocks exist, the last one decides.
void drm_edid_read_tile_info(drm_connector* connector, const edid* e) {
  connector->has_tile = false;
  displayid_iter iter;
  displayid_iter_begin(e, &iter);
  while (const displayid_block* block = displayid_iter_next(&iter)) {
    if (block->tag != DATA_BLOCK_TILED_DISPLAY) continue;
    const u8* t = reinterpret_cast<const u8*>(block);
    // The fields read below reach into the 8-byte topology id at offset 16, so shorter blocks are
    // passed over.
    if (block->num_bytes < 22) {
      DRM_DEBUG_KMS("[CONNECTOR:%d:%s] Unexpected tiled block size %u\n", connector->base.id, connector->name,
                    block->num_bytes);
      continue;
    }
    u8 tile_cap = t[3];
    // Sizes are stored minus one, low byte first: 0x7f 0x07 is 1919 and means 1920 pixels.
    u16 w = static_cast<u16>((t[7] | (t[8] << 8)) + 1);
    u16 h = static_cast<u16>((t[9] | (t[10] << 8)) + 1);
    // Tile counts and positions are six bits wide: a nibble from byte 4 or 5 plus two high bits
    // from byte 6. The counts are coded minus one, so a 2x1 layout has num_h 1 and num_v 0;
    // positions start at 0.
    u8 num_v = static_cast<u8>((t[4] & 0xf) | ((t[6] & 0x30)));
    u8 num_h = static_cast<u8>(((t[4] >> 4) & 0xf) | ((t[6] >> 2) & 0x30));
    u8 v_loc = static_cast<u8>((t[5] & 0xf) | ((t[6] & 0x3) << 4));
    u8 h_loc = static_cast<u8>(((t[5] >> 4) & 0xf) | ((t[6] & 0xc) << 2));
    connector->has_tile = true;
    connector->tile_is_single_monitor = tile_cap & 0x80;
    connector->num_h_tile = static_cast<u8>(num_h + 1);
    connector->num_v_tile = static_cast<u8>(num_v + 1);
    connector->tile_h_loc = h_loc;
    connector->tile_v_loc = v_loc;
    connector->tile_h_size = w;
    connector->tile_v_size = h;
    DRM_DEBUG_KMS("tile cap 0x%x\n", tile_cap);
    DRM_DEBUG_KMS("tile_size %d x %d\n", w, h);
    DRM_DEBUG_KMS("topo num tiles %dx%d, location %dx%d\n", num_h + 1, num_v + 1, h_loc, v_loc);
    DRM_DEBUG_KMS("vend %c%c%c\n", t[16], t[17], t[18]);
    // Tiles of one display share a topology id, so an existing group is looked up before a new one
    // is made.
    drm_tile_group* tg = drm_tile_group_get(connector->dev, t + 16);
    if (!tg) tg = drm_tile_group_create(connector->dev, t + 16);
    if (!tg) {
      // Without its group the tile cannot be told apart from its siblings.
      connector->has_tile = false;
      continue;
    }
    // The connector holds a single group reference. A different group replaces the old one, whose
    // reference is dropped; for the same group the one just obtained is surplus and is given back.
    if (connector->tile_group != tg) {
      if (connector->tile_group) drm_tile_group_put(connector->dev, connector->tile_group);
      connector->tile_group = tg;
    } else {
      drm_tile_group_put(connector->dev, tg);
    }
  }
  displayid_iter_end(&iter);
  // Covers a sink that has no tile any more, and a failed group creation, so the connector does
  // not hold on to a stale group.
  if (!connector->has_tile && connector->tile_group) {
    drm_tile_group_put(connector->dev, connector->tile_group);
    connector->tile_group = nullptr;
  }
}

// Returns how many milliseconds the audio should be delayed to match the picture, never a negative
// number. It gives 0 when the sink states no latencies.
int drm_av_sync_delay(drm_connector* connector, const drm_display_mode* mode) {
  if (!connector->latency_present[0]) return 0;
  // Interlaced modes use the second pair only if the sink supplied one; otherwise the progressive
  // pair applies to them as well.
  int i = (mode->flags & DRM_MODE_FLAG_INTERLACE) && connector->latency_present[1] ? 1 : 0;
  int a = connector->audio_latency[i];
  int v = connector->video_latency[i];
  // 255 is a marker rather than a duration, so it must be caught before the conversion, which
  // would turn it into 500 ms.
  if (a == 255 || v == 255) return 0;
  auto ms = [](int value) {
    if (!value) return 0;
    // Latencies are coded as ms / 2 + 1, with 0 for unknown, and are capped at 500 ms. Audio 11 is
    // 20 ms and video 51 is 100 ms, so the result is 80.
    int d = 2 * (value - 1);
    return d < 500 ? d : 500;
  };
  a = ms(a);
  v = ms(v);
  return v - a > 0 ? v - a : 0;
}

}  // namespace orv
