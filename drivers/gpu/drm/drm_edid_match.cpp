// Looking modes up in the timing tables: DMT by size and refresh, CEA and
// HDMI VICs by timings (exactly, or with a clock tolerance for detailed
// timings), the alternate 59.94/60 Hz clocks, and the YCbCr 4:2:0 checks.
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/string.h"

namespace orv {

drm_display_mode* drm_mode_find_dmt(drm_device* dev, int hsize, int vsize, int fresh, bool rb) {
  for (const drm_display_mode& m : drm_dmt_modes) {
    if (hsize != m.h_display || vsize != m.v_display) continue;
    if (fresh != drm_mode_vrefresh(&m)) continue;
    if (rb != mode_is_rb(&m)) continue;
    return drm_mode_duplicate(dev, &m);
  }
  return nullptr;
}

void drm_mode_fixup_1366(drm_display_mode* mode) {
  if (mode->h_display == 1368 && mode->v_display == 768) {
    mode->h_display = 1366;
    mode->h_sync_start--;
    mode->h_sync_end--;
    drm_mode_set_name(mode);
  }
}

// The clock of the other rate of a CEA or HDMI table mode: 59.94 Hz for a
// 60 Hz mode and back; the mode's own clock when its rate is no multiple of 6.
// Computed in 64 bits: clock × 1001 leaves 32 bits above 4.29 GHz (the
// 120 Hz 8K and 10K VICs).
unsigned int cea_mode_alternate_clock(const drm_display_mode* cea_mode) {
  u64 clock = static_cast<unsigned>(cea_mode->clock);
  if (drm_mode_vrefresh(cea_mode) % 6 != 0) return static_cast<unsigned>(clock);
  if (cea_mode->v_display == 240 || cea_mode->v_display == 480)
    clock = (clock * 1001 + 500) / 1000;
  else
    clock = (clock * 1000 + 500) / 1001;
  return static_cast<unsigned>(clock);
}

namespace {

// Some 240p and 288p sinks count one more line: VICs 8, 9, 12, 13 and 23, 24,
// 27, 28 are tried a second time with the vertical sync and total one line
// later.
bool cea_mode_alternate_timings(u8 vic, drm_display_mode* mode) {
  bool low = vic == 8 || vic == 9 || vic == 12 || vic == 13;
  bool pal = vic == 23 || vic == 24 || vic == 27 || vic == 28;
  if ((low && mode->v_total < 263) || (pal && mode->v_total < 314)) {
    mode->v_sync_start++;
    mode->v_sync_end++;
    mode->v_total++;
    return true;
  }
  return false;
}

unsigned match_flags_for(const drm_display_mode* m) {
  unsigned flags = DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_FLAGS;
  if (m->picture_aspect) flags |= DRM_MODE_MATCH_ASPECT_RATIO;
  return flags;
}

unsigned iabs(int v) { return static_cast<unsigned>(v < 0 ? -v : v); }

template <typename Fn>
u8 for_each_vic(Fn fn) {
  for (int vic = 1; vic <= 127; vic++)
    if (fn(static_cast<u8>(vic))) return static_cast<u8>(vic);
  for (int vic = 193; vic <= 219; vic++)
    if (fn(static_cast<u8>(vic))) return static_cast<u8>(vic);
  return 0;
}

bool cea_matches(const drm_display_mode* to_match, u8 vic, unsigned match_flags, unsigned clock_tolerance) {
  drm_display_mode cea{};
  drm_mode_copy(&cea, cea_mode_for_vic(vic));
  unsigned clock1 = static_cast<unsigned>(cea.clock);
  unsigned clock2 = cea_mode_alternate_clock(&cea);
  if (clock_tolerance) {
    if (iabs(to_match->clock - static_cast<int>(clock1)) > clock_tolerance &&
        iabs(to_match->clock - static_cast<int>(clock2)) > clock_tolerance)
      return false;
  } else {
    // Equal pixel periods in picoseconds.
    unsigned p = 1000000000u / static_cast<unsigned>(to_match->clock);
    if (p != 1000000000u / clock1 && p != 1000000000u / clock2) return false;
  }
  do {
    if (drm_mode_match(to_match, &cea, match_flags)) return true;
  } while (cea_mode_alternate_timings(vic, &cea));
  return false;
}

bool hdmi_matches(const drm_display_mode* to_match, u8 vic, unsigned match_flags, unsigned clock_tolerance) {
  const drm_display_mode* hdmi = &edid_4k_modes[vic];
  unsigned clock1 = static_cast<unsigned>(hdmi->clock);
  unsigned clock2 = cea_mode_alternate_clock(hdmi);
  if (clock_tolerance) {
    if (iabs(to_match->clock - static_cast<int>(clock1)) > clock_tolerance &&
        iabs(to_match->clock - static_cast<int>(clock2)) > clock_tolerance)
      return false;
  } else {
    unsigned p = 1000000000u / static_cast<unsigned>(to_match->clock);
    if (p != 1000000000u / clock1 && p != 1000000000u / clock2) return false;
  }
  return drm_mode_match(to_match, hdmi, match_flags);
}

}  // namespace

u8 drm_match_cea_mode_clock_tolerance(const drm_display_mode* to_match, unsigned clock_tolerance) {
  if (!to_match->clock) return 0;
  unsigned flags = match_flags_for(to_match);
  return for_each_vic([&](u8 vic) { return cea_matches(to_match, vic, flags, clock_tolerance); });
}

u8 drm_match_hdmi_mode_clock_tolerance(const drm_display_mode* to_match, unsigned clock_tolerance) {
  if (!to_match->clock) return 0;
  unsigned flags = match_flags_for(to_match);
  for (u8 vic = 1; vic < 5; vic++)
    if (hdmi_matches(to_match, vic, flags, clock_tolerance)) return vic;
  return 0;
}

u8 drm_match_cea_mode(const drm_display_mode* to_match) { return drm_match_cea_mode_clock_tolerance(to_match, 0); }

u8 drm_mode_cea_vic(const drm_display_mode* mode) {
  if (!mode->clock) return 0;
  return drm_match_cea_mode(mode);
}

u8 drm_match_hdmi_mode(const drm_display_mode* to_match) { return drm_match_hdmi_mode_clock_tolerance(to_match, 0); }

u8 drm_mode_hdmi_vic(const drm_connector* connector, const drm_display_mode* mode) {
  if (!connector || !connector->display_info.has_hdmi_infoframe) return 0;
  if (mode->flags & DRM_MODE_FLAG_3D_MASK) return 0;
  return drm_match_hdmi_mode(mode);
}

drm_display_mode* drm_display_mode_from_cea_vic(drm_device* dev, u8 video_code) {
  const drm_display_mode* m = cea_mode_for_vic(video_code);
  return m ? drm_mode_duplicate(dev, m) : nullptr;
}

// YCbCr 4:2:0.

bool drm_mode_is_420_only(const drm_display_info* display, const drm_display_mode* mode) {
  u8 vic = drm_mode_cea_vic(mode);
  return test_bit(vic, display->hdmi.y420_vdb_modes);
}

bool drm_mode_is_420_also(const drm_display_info* display, const drm_display_mode* mode) {
  u8 vic = drm_mode_cea_vic(mode);
  return test_bit(vic, display->hdmi.y420_cmdb_modes);
}

bool drm_mode_is_420(const drm_display_info* display, const drm_display_mode* mode) {
  return drm_mode_is_420_only(display, mode) || drm_mode_is_420_also(display, mode);
}

drm_mode_status drm_mode_validate_420(const drm_display_mode* mode, const drm_connector* connector) {
  if (!connector->ycbcr_420_allowed && drm_mode_is_420_only(&connector->display_info, mode)) return MODE_NO_420;
  return MODE_OK;
}

}  // namespace orv
