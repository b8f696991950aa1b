// A display's EDID turned into the connector's probed modes: detailed
// timings, CVT codes, standard and established timings, CTA-861 short video
// descriptors with their 4:2:0 and HDMI 3D variants, HDMI 4K VICs, the
// alternate 59.94/60 Hz clocks, DisplayID detailed timings and modes
// inferred from the range limits; the quirks and the preferred-mode rules.
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_print.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The sizes a detailed timing may give in field lines when interlaced.
struct size_wh {
  short w, h;
};
constexpr size_wh kInterlacedSizes[7] = {{1920, 1080}, {720, 480},  {1440, 480}, {2880, 480},
                                         {720, 576},   {1440, 576}, {2880, 576}};

// The 3D layouts an HDMI sink with 3D must take.
struct s3d_row {
  short width, height, freq;
  bool interlaced;
  u32 flags;
};
// A probed mode can match two rows and then gets a copy for each: 1280x720 at 60 Hz yields
// top-and-bottom and frame packing. For the interlaced rows the rate is the field rate.
constexpr s3d_row kMandatory3D[8] = {
    {1920, 1080, 24, false, DRM_MODE_FLAG_3D_TOP_AND_BOTTOM},
    {1920, 1080, 24, false, DRM_MODE_FLAG_3D_FRAME_PACKING},
    {1920, 1080, 50, true, DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF},
    {1920, 1080, 60, true, DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF},
    {1280, 720, 50, false, DRM_MODE_FLAG_3D_TOP_AND_BOTTOM},
    {1280, 720, 50, false, DRM_MODE_FLAG_3D_FRAME_PACKING},
    {1280, 720, 60, false, DRM_MODE_FLAG_3D_TOP_AND_BOTTOM},
    {1280, 720, 60, false, DRM_MODE_FLAG_3D_FRAME_PACKING},
};

// Descriptors and detailed timings share the same 18-byte slots. The first two bytes are a
// timing's pixel clock, so zeroes there mark a descriptor, with its tag in byte 3.
bool is_display_descriptor(const u8* d, u8 tag) { return d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == tag; }
bool is_detailed_timing(const u8* d) { return d[0] != 0 || d[1] != 0; }

bool version_greater(const edid* e, u8 version, u8 revision) {
  return e->version > version || (e->version == version && e->revision > revision);
}

drm_device* dev_of(drm_connector* c) { return c->dev; }

// Calls fn(desc) for each display descriptor of the given tag.
template <typename Fn>
void for_each_display_descriptor(const edid* e, u8 tag, Fn fn) {
  struct closure {
    u8 tag;
    Fn* fn;
  } c{tag, &fn};
  drm_edid_for_each_descriptor(
      e,
      [](const u8* d, void* p) {
        auto* c = static_cast<closure*>(p);
        if (is_display_descriptor(d, c->tag)) (*c->fn)(d);
      },
      &c);
}

// Reduced blanking: revision 4 asks the range limits, earlier ones take any
// digital input.
bool drm_monitor_supports_rb(const edid* e) {
  if (e->revision >= 4) {
    bool rb = false;
    for_each_display_descriptor(e, 0xfd, [&](const u8* d) { rb |= (d[15] & 0x10) != 0; });
    return rb;
  }
  return (e->input & 0x80) != 0;
}

// The secondary-GTF range descriptor's start break (byte 12), 0 without one.
const u8* find_gtf2(const edid* e) {
  // Returns the descriptor itself, a pointer into e, or null. The first one with 0x02 in byte 10
  // wins, and callers read its bytes 12 to 17.
  const u8* found = nullptr;
  for_each_display_descriptor(e, 0xfd, [&](const u8* d) {
    if (!found && d[10] == 0x02) found = d;
  });
  return found;
}

enum timing_level { LEVEL_DMT, LEVEL_GTF, LEVEL_GTF2, LEVEL_CVT };

// Feature bit 0 selects CVT from revision 4 and GTF in revisions 2 and 3, where a secondary curve
// with a non-zero byte 12 takes precedence. Revision 4 without the bit can still end as LEVEL_GTF2
// or LEVEL_DMT.
timing_level standard_timing_level(const edid* e) {
  if (e->revision >= 2) {
    if (e->revision >= 4 && (e->features & 0x01)) return LEVEL_CVT;
    const u8* gtf2 = find_gtf2(e);
    if (gtf2 && gtf2[12]) return LEVEL_GTF2;
    if (e->features & 0x01) return LEVEL_GTF;
  }
  return LEVEL_DMT;
}

bool mode_is_listed(drm_connector* connector, int w, int h, int refresh) {
  drm_display_mode* m;
  list_for_each_entry(m, &connector->probed_modes, head) {
    if (m->h_display == w && m->v_display == h && drm_mode_vrefresh(m) == refresh) return true;
  }
  return false;
}

// Rounds to the nearest kHz: 148500 / 2200 is 67.5 and gives 68. A zero h_total gives 0 instead of
// a division by zero.
int hfreq_khz(const drm_display_mode* m) { return m->h_total ? (m->clock + m->h_total / 2) / m->h_total : 0; }

// Turns a two-byte code into a new mode that the caller must add to the list. Bytes 0xd1 0xc0 give
// (209 + 31) * 8 = 1920 pixels, aspect code 3 and so 1080 lines, at 0 + 60 Hz. Null stands for an
// empty slot, a mode already listed, no formula to build it, or no memory.
drm_display_mode* drm_mode_from_std_timing(drm_connector* connector, const edid* e, const u8* t) {
  drm_device* dev = dev_of(connector);
  if ((t[0] == 0x00 && t[1] == 0x00) || (t[0] == 0x01 && t[1] == 0x01) || (t[0] == 0x20 && t[1] == 0x20))
    return nullptr;
  timing_level level = standard_timing_level(e);
  int hsize = (t[0] + 31) * 8;
  int aspect = (t[1] & 0xc0) >> 6;
  int vrefresh = (t[1] & 0x3f) + 60;
  int vsize;
  // Aspect code 0 is square before revision 3 and 16:10 from then on, so a width of 1280 gives
  // 1280 or 800 lines.
  if (aspect == 0)
    vsize = e->revision < 3 ? hsize : hsize * 10 / 16;
  else if (aspect == 1)
    vsize = hsize * 3 / 4;
  else if (aspect == 2)
    vsize = hsize * 4 / 5;
  else
    vsize = hsize * 9 / 16;

  // 1366 x 768 has no exact code.
  if (vrefresh == 60 && ((hsize == 1360 && vsize == 765) || (hsize == 1368 && vsize == 769))) {
    // Widths come in steps of 8, and the nearest codes give 1360 x 765 or 1368 x 769.
    hsize = 1366;
    vsize = 768;
  }
  // Detailed timings are already on the list by now, so they win over a standard timing of the
  // same size and rate.
  if (mode_is_listed(connector, hsize, vsize, vrefresh)) return nullptr;

  if (hsize == 1366 && vsize == 768 && vrefresh == 60) {
    drm_display_mode* m = drm_mode_cvt_create(dev, 1366, 768, vrefresh, false, false, false);
    if (!m) return nullptr;
    // CVT widths are multiples of 8, so the width is put back to 1366 by hand. Both sync edges
    // move by one pixel, which keeps the pulse length, and the name is rebuilt from the new width.
    m->h_display = 1366;
    m->h_sync_start--;
    m->h_sync_end--;
    drm_mode_set_name(m);
    return m;
  }
  drm_display_mode* m = nullptr;
  if (drm_monitor_supports_rb(e)) {
    m = drm_mode_find_dmt(dev, hsize, vsize, vrefresh, true);
    if (m) return m;
  }
  m = drm_mode_find_dmt(dev, hsize, vsize, vrefresh, false);
  if (m) return m;

  switch (level) {
    case LEVEL_DMT:
      return nullptr;
    case LEVEL_GTF:
      return drm_mode_gtf_create(dev, hsize, vsize, vrefresh, false, false);
    case LEVEL_GTF2: {
      m = drm_mode_gtf_create(dev, hsize, vsize, vrefresh, false, false);
      if (!m) return nullptr;
      const u8* g = find_gtf2(e);
      // Byte 12 counts in steps of 2 kHz: 40 means 80 kHz. The default curve's mode is needed
      // first to learn its line rate; above the limit it is freed and rebuilt with the
      // descriptor's own curve values.
      if (hfreq_khz(m) > g[12] * 2) {
        drm_mode_destroy(dev, m);
        m = drm_mode_gtf_create_complex(dev, hsize, vsize, vrefresh, false, false, g[14] | (g[15] << 8), g[13],
                                        g[16], g[17]);
      }
      return m;
    }
    case LEVEL_CVT:
      return drm_mode_cvt_create(dev, hsize, vsize, vrefresh, false, false, false);
  }
  return nullptr;
}

// The range descriptor's bounds (revision 4 offsets included).
bool mode_in_hsync_range(const drm_display_mode* mode, const edid* e, const u8* t) {
  int hmin = t[7], hmax = t[8];
  // From revision 4 the low bits of byte 4 add 255 to a bound that does not fit one byte: a stored
  // maximum of 100 with bit 3 set means 355 kHz.
  if (e->revision >= 4) {
    if (t[4] & 0x04) hmin += 255;
    if (t[4] & 0x08) hmax += 255;
  }
  int hsync = hfreq_khz(mode);
  return hsync <= hmax && hsync >= hmin;
}

bool mode_in_vsync_range(const drm_display_mode* mode, const edid* e, const u8* t) {
  int vmin = t[5], vmax = t[6];
  if (e->revision >= 4) {
    if (t[4] & 0x01) vmin += 255;
    if (t[4] & 0x02) vmax += 255;
  }
  int vsync = drm_mode_vrefresh(mode);
  return vsync <= vmax && vsync >= vmin;
}

// Result in kHz, with 0 for no limit. Byte 9 counts in 10 MHz: 17 gives 175001 with the allowance.
// In a CVT descriptor of revision 4 the upper six bits of byte 12 count steps of 250 kHz to take
// off, so 17 with 4 steps gives 169000.
u32 range_pixel_clock(const edid* e, const u8* t) {
  if (t[9] == 0 || t[9] == 255) return 0;
  if (e->revision >= 4 && t[10] == 0x04) return t[9] * 10000u - ((t[12] >> 2) * 250u);
  return t[9] * 10000u + 5001u;
}

bool mode_in_range(const drm_display_mode* mode, const edid* e, const u8* t) {
  if (!mode_in_hsync_range(mode, e, t)) return false;
  if (!mode_in_vsync_range(mode, e, t)) return false;
  u32 max_clock = range_pixel_clock(e, t);
  if (max_clock && static_cast<u32>(mode->clock) > max_clock) return false;
  // Width limit of a CVT descriptor in units of 8 pixels: 240 in byte 13 means 1920. A zero byte
  // 13 sets no limit.
  if (e->revision >= 4 && t[10] == 0x04 && t[13] && mode->h_display > 8 * (t[13] + (256 * (t[12] & 0x3))))
    return false;
  if (mode_is_rb(mode) && !drm_monitor_supports_rb(e)) return false;
  return true;
}

// An inferred mode must fit inside some listed mode in both directions, so guesses do not go
// beyond sizes already known. The loop cannot stop at the first fit, since an equal mode further
// on still rejects it. An empty list accepts nothing.
bool valid_inferred_mode(drm_connector* connector, const drm_display_mode* mode) {
  bool ok = false;
  drm_display_mode* m;
  list_for_each_entry(m, &connector->probed_modes, head) {
    if (mode->h_display == m->h_display && mode->v_display == m->v_display &&
        drm_mode_vrefresh(mode) == drm_mode_vrefresh(m))
      return false;
    if (mode->h_display <= m->h_display && mode->v_display <= m->v_display) ok = true;
  }
  return ok;
}

// Detailed timings.

struct detailed_closure {
  drm_connector* connector;
  edid* e;
  bool preferred;
  u32 quirks;
  int modes;
};

// Unpacks an 18-byte detailed timing whose upper bits are packed into shared bytes: t[2] = 0x80
// and t[4] = 0x70 give 0x780, 1920 pixels. t is writable because quirks can change it on the way.
// Null means a refused timing or no memory.
drm_display_mode* drm_mode_detailed(drm_connector* connector, edid* e, u8* t, u32 quirks) {
  drm_device* dev = dev_of(connector);
  unsigned hactive = t[2] | ((t[4] & 0xf0u) << 4);
  unsigned hblank = t[3] | ((t[4] & 0x0fu) << 8);
  unsigned vactive = t[5] | ((t[7] & 0xf0u) << 4);
  unsigned vblank = t[6] | ((t[7] & 0x0fu) << 8);
  // Byte 11 holds the two top bits of all four sync values, making the horizontal ones 10 bits
  // wide and the vertical ones 6.
  unsigned hsync_offset = t[8] | ((t[11] & 0xc0u) << 2);
  unsigned hsync_pulse_width = t[9] | ((t[11] & 0x30u) << 4);
  unsigned vsync_offset = (t[10] >> 4) | ((t[11] & 0x0cu) << 2);
  unsigned vsync_pulse_width = (t[10] & 0x0fu) | ((t[11] & 0x03u) << 4);
  drm_display_mode* mode;

  if (hactive < 64 || vactive < 64) return nullptr;
  if (t[17] & 0x20) {
    DRM_DEBUG_KMS("stereo mode not supported\n");
    return nullptr;
  }
  if (!(t[17] & 0x18)) DRM_DEBUG_KMS("composite sync not supported\n");
  if (!hsync_pulse_width || !vsync_pulse_width) {
    DRM_DEBUG_KMS("Incorrect Detailed timing. Wrong Hsync/Vsync pulse width\n");
    return nullptr;
  }

  if (quirks & EDID_QUIRK_FORCE_REDUCED_BLANKING) {
    mode = drm_mode_cvt_create(dev, static_cast<int>(hactive), static_cast<int>(vactive), 60, true, false, false);
    if (!mode) return nullptr;
  } else {
    mode = drm_mode_create(dev);
    if (!mode) return nullptr;
    if (quirks & EDID_QUIRK_135_CLOCK_TOO_HIGH) {
      t[0] = 1088 & 0xff;
      t[1] = 1088 >> 8;
    }
    mode->clock = (t[0] | (t[1] << 8)) * 10;
    mode->h_display = static_cast<u16>(hactive);
    mode->h_sync_start = static_cast<u16>(hactive + hsync_offset);
    mode->h_sync_end = static_cast<u16>(mode->h_sync_start + hsync_pulse_width);
    mode->h_total = static_cast<u16>(hactive + hblank);
    mode->v_display = static_cast<u16>(vactive);
    mode->v_sync_start = static_cast<u16>(vactive + vsync_offset);
    mode->v_sync_end = static_cast<u16>(mode->v_sync_start + vsync_pulse_width);
    mode->v_total = static_cast<u16>(vactive + vblank);
    // Some sinks give a blank shorter than the sync.
    if (mode->h_sync_end > mode->h_total) mode->h_total = static_cast<u16>(mode->h_sync_end + 1);
    if (mode->v_sync_end > mode->v_total) mode->v_total = static_cast<u16>(mode->v_sync_end + 1);

    if (t[17] & 0x80) {
      // Field lines of a known interlaced size become frame lines.
      for (const size_wh& s : kInterlacedSizes) {
        // With 1920x540 and a total of 562 field lines, the frame becomes 1080 lines and the total
        // 1124, then 1125 by the | 1, since an interlaced frame has an odd total.
        if (mode->h_display == s.w && mode->v_display == s.h / 2) {
          mode->v_display *= 2;
          mode->v_sync_start *= 2;
          mode->v_sync_end *= 2;
          mode->v_total *= 2;
          mode->v_total |= 1;
          break;
        }
      }
      mode->flags |= DRM_MODE_FLAG_INTERLACE;
    }
    if (quirks & EDID_QUIRK_DETAILED_SYNC_PP) t[17] |= 0x02 | 0x04;
    mode->flags |= (t[17] & 0x02) ? DRM_MODE_FLAG_PHSYNC : DRM_MODE_FLAG_NHSYNC;
    mode->flags |= (t[17] & 0x04) ? DRM_MODE_FLAG_PVSYNC : DRM_MODE_FLAG_NVSYNC;
  }

  mode->width_mm = static_cast<u16>(t[12] | ((t[14] & 0xf0) << 4));
  mode->height_mm = static_cast<u16>(t[13] | ((t[14] & 0x0f) << 8));
  if (quirks & EDID_QUIRK_DETAILED_IN_CM) {
    mode->width_mm = static_cast<u16>(mode->width_mm * 10);
    mode->height_mm = static_cast<u16>(mode->height_mm * 10);
  }
  if (quirks & EDID_QUIRK_DETAILED_USE_MAXIMUM_SIZE) {
    mode->width_mm = static_cast<u16>(e->width_cm * 10);
    mode->height_mm = static_cast<u16>(e->height_cm * 10);
  }
  mode->type = DRM_MODE_TYPE_DRIVER;
  drm_mode_set_name(mode);
  return mode;
}

// A detailed timing a little off a CEA or HDMI clock gets the table's.
void fixup_detailed_cea_mode_clock(drm_display_mode* mode) {
  const drm_display_mode* cea;
  const char* type;
  u8 vic = drm_match_cea_mode_clock_tolerance(mode, 5);
  if (vic) {
    type = "CEA";
    cea = cea_mode_for_vic(vic);
  } else {
    vic = drm_match_hdmi_mode_clock_tolerance(mode, 5);
    if (!vic) return;
    type = "HDMI";
    cea = &edid_4k_modes[vic];
  }
  int clock1 = cea->clock;
  int clock2 = static_cast<int>(cea_mode_alternate_clock(cea));
  int d1 = mode->clock - clock1, d2 = mode->clock - clock2;
  if (d1 < 0) d1 = -d1;
  if (d2 < 0) d2 = -d2;
  // A timing of 148350 kHz is 150 from the table's 148500 and 2 from the alternate 148352, so it
  // becomes 148352. A tie goes to the alternate.
  int clock = d1 < d2 ? clock1 : clock2;
  if (mode->clock == clock) return;
  DRM_DEBUG("detailed mode matches %s VIC %d, adjusting clock %d -> %d\n", type, vic, mode->clock, clock);
  mode->clock = clock;
}

void do_detailed_mode(const u8* desc, void* p) {
  auto* c = static_cast<detailed_closure*>(p);
  if (!is_detailed_timing(desc)) return;
  // Quirks may rewrite the descriptor; the caller's EDID allows it.
  drm_display_mode* m = drm_mode_detailed(c->connector, c->e, const_cast<u8*>(desc), c->quirks);
  if (!m) return;
  // A timing that was refused above does not use up the preferred mark, which passes to the next
  // one.
  if (c->preferred) m->type |= DRM_MODE_TYPE_PREFERRED;
  fixup_detailed_cea_mode_clock(m);
  drm_mode_probed_add(c->connector, m);
  c->modes++;
  c->preferred = false;
}

int add_detailed_modes(drm_connector* connector, edid* e, u32 quirks) {
  detailed_closure c{connector, e, true, quirks, 0};
  // Up to 1.3 a feature bit says whether the first detailed timing is the preferred one; later
  // versions take it as preferred without asking.
  if (e->version == 0 || (e->version == 1 && e->revision <= 3)) c.preferred = e->features & 0x02;
  drm_edid_for_each_descriptor(e, do_detailed_mode, &c);
  return c.modes;
}

int add_cvt_modes(drm_connector* connector, const edid* e) {
  if (!version_greater(e, 1, 2)) return 0;
  drm_device* dev = dev_of(connector);
  int modes = 0;
  // Indexed by the bit number in a code's third byte: bit 1 asks for 85 Hz, bit 4 for 50 Hz.
  static constexpr int kRates[5] = {60, 85, 75, 60, 50};
  for_each_display_descriptor(e, 0xf8, [&](const u8* d) {
    for (int i = 0; i < 4; i++) {
      const u8* code = d + 6 + 3 * i;
      if (!code[0] && !code[1] && !code[2]) continue;
      // The field holds half the height minus one in 12 bits: 0x1b with 0x2 in the upper nibble is
      // 539, so (539 + 1) * 2 = 1080.
      int height = (code[0] + ((code[1] & 0xf0) << 4) + 1) * 2;
      int width;
      switch (code[1] & 0x0c) {
        case 0x00:
          width = height * 4 / 3;
          break;
        case 0x04:
          width = height * 16 / 9;
          break;
        case 0x08:
          width = height * 16 / 10;
          break;
        default:
          width = height * 15 / 9;
          break;
      }
      for (int j = 1; j < 5; j++) {
        if (!(code[2] & (1 << j))) continue;
        drm_display_mode* m = drm_mode_cvt_create(dev, width, height, kRates[j], false, false, false);
        if (m) {
          drm_mode_probed_add(connector, m);
          modes++;
        }
      }
    }
  });
  return modes;
}

int add_standard_modes(drm_connector* connector, const edid* e) {
  int modes = 0;
  for (int i = 0; i < 8; i++) {
    // Adding at once lets the next call see the mode, so a code repeated in another slot is
    // dropped.
    if (drm_display_mode* m = drm_mode_from_std_timing(connector, e, &e->standard_timings[2 * i])) {
      drm_mode_probed_add(connector, m);
      modes++;
    }
  }
  if (version_greater(e, 1, 0)) {
    for_each_display_descriptor(e, 0xfa, [&](const u8* d) {
      for (int i = 0; i < 6; i++) {
        if (drm_display_mode* m = drm_mode_from_std_timing(connector, e, d + 5 + 2 * i)) {
          drm_mode_probed_add(connector, m);
          modes++;
        }
      }
    });
  }
  return modes;
}

int add_established_modes(drm_connector* connector, const edid* e) {
  drm_device* dev = dev_of(connector);
  // Builds 17 bits, one per entry of edid_est_modes. Of the third byte the top bit alone counts,
  // and the shift by 9 moves it from bit 7 to bit 16.
  u32 est_bits = e->established_timings[0] | (e->established_timings[1] << 8) |
                 ((e->established_timings[2] & 0x80u) << 9);
  int modes = 0;
  for (int i = 0; i <= 16; i++) {
    if (!(est_bits & (1u << i))) continue;
    if (drm_display_mode* m = drm_mode_duplicate(dev, &edid_est_modes[i])) {
      drm_mode_probed_add(connector, m);
      modes++;
    }
  }
  if (version_greater(e, 1, 0)) {
    for_each_display_descriptor(e, 0xf7, [&](const u8* d) {
      int m = 0;
      for (int i = 0; i < 6; i++) {
        for (int j = 7; j >= 0; j--) {
          m = i * 8 + (7 - j);
          // Six bytes hold 48 bits for 44 entries. The break leaves the inner loop during the last
          // byte, which ends the outer one too.
          if (m >= 44) break;
          if (!(d[6 + i] & (1 << j))) continue;
          const minimode& mm = est3_modes[m];
          if (drm_display_mode* mode = drm_mode_find_dmt(dev, mm.w, mm.h, mm.r, mm.rb)) {
            drm_mode_probed_add(connector, mode);
            modes++;
          }
        }
      }
    });
  }
  return modes;
}

// CTA-861 modes.

int svd_to_vic(u8 svd) {
  // 1-64 and 129-192 carry the native bit above the VIC.
  if ((svd >= 1 && svd <= 64) || (svd >= 129 && svd <= 192)) return svd & 0x7f;
  // Masking here would turn VIC 193 into 65.
  return svd;
}

// Null for an index past the video block, for a missing block and for an invalid VIC; callers skip
// these. HDMI 3D entries refer to video descriptors by this index.
drm_display_mode* drm_mode_from_vic_index(drm_connector* connector, const u8* video_db, u8 video_len, u8 index) {
  if (!video_db || index >= video_len) return nullptr;
  int vic = svd_to_vic(video_db[index]);
  if (!drm_valid_cea_vic(vic)) return nullptr;
  return drm_mode_duplicate(dev_of(connector), cea_mode_for_vic(vic));
}

int do_cea_modes(drm_connector* connector, const u8* db, u8 len) {
  drm_hdmi_info* hdmi = &connector->display_info.hdmi;
  int modes = 0;
  for (u8 i = 0; i < len; i++) {
    drm_display_mode* m = drm_mode_from_vic_index(connector, db, len, i);
    if (!m) continue;
    // This SVD may also be driven as 4:2:0.
    if (i < 64 && (hdmi->y420_cmdb_map & (1ull << i))) {
      // The capability map goes by position in the video block, while y420_cmdb_modes goes by VIC,
      // so the position is translated here. The test i < 64 keeps the shift inside the 64-bit map.
      int vic = svd_to_vic(db[i]);
      __set_bit(static_cast<unsigned long>(vic), hdmi->y420_cmdb_modes);
    }
    drm_mode_probed_add(connector, m);
    modes++;
  }
  return modes;
}

int do_y420vdb_modes(drm_connector* connector, const u8* svds, u8 svds_len) {
  drm_display_info* info = &connector->display_info;
  int modes = 0;
  for (u8 i = 0; i < svds_len; i++) {
    int vic = svd_to_vic(svds[i]);
    if (!drm_valid_cea_vic(vic)) continue;
    drm_display_mode* m = drm_mode_duplicate(dev_of(connector), cea_mode_for_vic(vic));
    if (!m) break;
    // This bitmap marks VICs that drm_mode_is_420_only reports as 4:2:0 only, whereas
    // y420_cmdb_modes marks those that can also be sent that way.
    __set_bit(static_cast<unsigned long>(vic), info->hdmi.y420_vdb_modes);
    drm_mode_probed_add(connector, m);
    modes++;
  }
  if (modes > 0) info->color_formats |= DRM_COLOR_FORMAT_YCBCR420;
  return modes;
}

int add_hdmi_mandatory_stereo_modes(drm_connector* connector) {
  // Copies gather on a local list, since adding them to probed_modes during the walk would make
  // the loop visit and copy them again.
  list_head stereo;
  INIT_LIST_HEAD(&stereo);
  int modes = 0;
  drm_display_mode* m;
  list_for_each_entry(m, &connector->probed_modes, head) {
    for (const s3d_row& row : kMandatory3D) {
      if (m->h_display != row.width || m->v_display != row.height ||
          ((m->flags & DRM_MODE_FLAG_INTERLACE) != 0) != row.interlaced || drm_mode_vrefresh(m) != row.freq)
        continue;
      drm_display_mode* n = drm_mode_duplicate(dev_of(connector), m);
      if (!n) continue;
      n->flags |= row.flags;
      list_add_tail(&n->head, &stereo);
      modes++;
    }
  }
  list_splice_tail_init(&stereo, &connector->probed_modes);
  return modes;
}

int add_hdmi_mode(drm_connector* connector, u8 vic) {
  if (vic < 1 || vic > 4) {
    DRM_ERROR("Unknown HDMI VIC: %d\n", vic);
    return 0;
  }
  drm_display_mode* m = drm_mode_duplicate(dev_of(connector), &edid_4k_modes[vic]);
  if (!m) return 0;
  drm_mode_probed_add(connector, m);
  return 1;
}

int add_3d_struct_modes(drm_connector* connector, u16 structure, const u8* video_db, u8 video_len, u8 video_index) {
  int modes = 0;
  auto add = [&](u32 layout) {
    drm_display_mode* m = drm_mode_from_vic_index(connector, video_db, video_len, video_index);
    if (m) {
      m->flags |= layout;
      drm_mode_probed_add(connector, m);
      modes++;
    }
  };
  if (structure & (1 << 0)) add(DRM_MODE_FLAG_3D_FRAME_PACKING);
  if (structure & (1 << 6)) add(DRM_MODE_FLAG_3D_TOP_AND_BOTTOM);
  if (structure & (1 << 8)) add(DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF);
  return modes;
}

// Walks an HDMI vendor block whose later fields move with the optional ones before them. len is
// the payload length, so db[len] is the last byte, and offset counts the bytes past db[8]. Running
// short jumps to out, which keeps the modes added so far.
int do_hdmi_vsdb_modes(drm_connector* connector, const u8* db, u8 len, const u8* video_db, u8 video_len) {
  drm_display_info* info = &connector->display_info;
  int modes = 0, offset = 0, multi_present = 0, multi_len = 0;
  u8 vic_len, hdmi_3d_len = 0;

  if (len < 8) goto out;
  if (!(db[8] & (1 << 5))) goto out;  // no HDMI video
  if (db[8] & (1 << 7)) offset += 2;   // latency fields
  if (db[8] & (1 << 6)) offset += 2;   // interlaced latency fields
  if (len < 10 + offset) goto out;

  // With both latency pairs present the 3D flags are at db[13] and the lengths at db[14]; with
  // neither, at db[9] and db[10].
  offset++;
  if (db[8 + offset] & (1 << 7)) {
    modes += add_hdmi_mandatory_stereo_modes(connector);
    multi_present = (db[8 + offset] & 0x60) >> 5;
  }

  offset++;
  // A length byte of 0x43 means 2 HDMI VICs and 3 bytes of 3D data.
  vic_len = db[8 + offset] >> 5;
  hdmi_3d_len = db[8 + offset] & 0x1f;
  for (int i = 0; i < vic_len && len >= (9 + offset + i); i++) modes += add_hdmi_mode(connector, db[9 + offset + i]);
  offset += 1 + vic_len;

  if (multi_present == 1)
    multi_len = 2;
  else if (multi_present == 2)
    multi_len = 4;
  else
    multi_len = 0;
  if (len < (8 + offset + hdmi_3d_len - 1)) goto out;
  if (hdmi_3d_len < multi_len) goto out;

  if (multi_present == 1 || multi_present == 2) {
    u16 structure_all = static_cast<u16>((db[8 + offset] << 8) | db[9 + offset]);
    // Without an index mask the layouts apply to the first 16 video descriptors; indices past the
    // block's end yield nothing.
    u16 mask = multi_present == 2 ? static_cast<u16>((db[10 + offset] << 8) | db[11 + offset]) : 0xffff;
    for (int i = 0; i < 16; i++)
      if (mask & (1 << i)) modes += add_3d_struct_modes(connector, structure_all, video_db, video_len, static_cast<u8>(i));
  }
  offset += multi_len;

  // The high nibble is the video index, the low one the layout. Layouts from 8 up take a second
  // byte: 0x28 0x10 is side-by-side half for index 2. The loop stops when that second byte would
  // lie past the 3D data.
  for (int i = 0; i < (hdmi_3d_len - multi_len); i++) {
    int newflag = 0;
    bool detail_present = ((db[8 + offset + i] & 0x0f) > 7);
    if (detail_present && (i + 1 == hdmi_3d_len - multi_len)) break;
    u8 vic_index = db[8 + offset + i] >> 4;
    u8 structure = db[8 + offset + i] & 0x0f;
    switch (structure) {
      case 0:
        newflag = DRM_MODE_FLAG_3D_FRAME_PACKING;
        break;
      case 6:
        newflag = DRM_MODE_FLAG_3D_TOP_AND_BOTTOM;
        break;
      case 8:
        if ((db[9 + offset + i] >> 4) == 1) newflag = DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF;
        break;
    }
    if (newflag != 0) {
      drm_display_mode* m = drm_mode_from_vic_index(connector, video_db, video_len, vic_index);
      if (m) {
        m->flags |= static_cast<u32>(newflag);
        drm_mode_probed_add(connector, m);
        modes++;
      }
    }
    if (detail_present) i++;
  }

out:
  // drm_mode_hdmi_vic and the vendor infoframe both rely on this flag, so a block that added no
  // mode does not turn them on here.
  if (modes > 0) info->has_hdmi_infoframe = true;
  return modes;
}

int add_cea_modes(drm_connector* connector, const edid* e) {
  const u8* cea = drm_edid_find_cea(e);
  if (!cea || cea_revision(cea) < 3) return 0;
  int start, end;
  if (cea_db_offsets(cea, &start, &end)) return 0;
  // The HDMI block is kept for after the walk, whatever its place: its 3D entries index the video
  // block, and the mandatory 3D copies need the CEA modes already on the list.
  const u8* hdmi = nullptr;
  const u8* video = nullptr;
  u8 hdmi_len = 0, video_len = 0;
  int modes = 0;
  for_each_cea_db(cea, start, end, [&](const u8* db) {
    u8 dbl = static_cast<u8>(cea_db_payload_len(db));
    if (cea_db_tag(db) == CEA_DB_VIDEO) {
      video = db + 1;
      video_len = dbl;
      modes += do_cea_modes(connector, video, dbl);
    } else if (cea_db_is_hdmi_vsdb(db)) {
      hdmi = db;
      hdmi_len = dbl;
    } else if (cea_db_is_extended(db, CEA_EXT_DB_420_VIDEO_DATA)) {
      // Byte 1 is the extended tag, so the codes start at byte 2 and there is one fewer than the
      // payload length.
      modes += do_y420vdb_modes(connector, db + 2, static_cast<u8>(dbl - 1));
    }
  });
  if (hdmi) modes += do_hdmi_vsdb_modes(connector, hdmi, hdmi_len, video, video_len);
  return modes;
}

// Adds the other of the 59.94 and 60 Hz variants of listed CEA and HDMI modes: 148500 kHz brings a
// copy at 148352, and the reverse. New modes wait on a local list so that the walk does not meet
// them and flip them back.
int add_alternate_cea_modes(drm_connector* connector, const edid* e) {
  if (!drm_edid_find_cea(e)) return 0;
  list_head list;
  INIT_LIST_HEAD(&list);
  int modes = 0;
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->probed_modes, head) {
    const drm_display_mode* cea_mode = nullptr;
    u8 vic = drm_match_cea_mode(mode);
    if (drm_valid_cea_vic(vic)) {
      cea_mode = cea_mode_for_vic(vic);
    } else {
      vic = drm_match_hdmi_mode(mode);
      if (vic >= 1 && vic <= 4) cea_mode = &edid_4k_modes[vic];
    }
    if (!cea_mode) continue;
    int clock1 = cea_mode->clock;
    int clock2 = static_cast<int>(cea_mode_alternate_clock(cea_mode));
    if (clock1 == clock2) continue;
    if (mode->clock != clock1 && mode->clock != clock2) continue;
    drm_display_mode* n = drm_mode_duplicate(dev_of(connector), cea_mode);
    if (!n) continue;
    // The copy is made from the table entry, so the 3D layout has to be carried over from the
    // listed mode.
    n->flags |= mode->flags & DRM_MODE_FLAG_3D_MASK;
    n->clock = mode->clock != clock1 ? clock1 : clock2;
    list_add_tail(&n->head, &list);
  }
  drm_display_mode *added, *tmp;
  list_for_each_entry_safe(added, tmp, &list, head) {
    list_del(&added->head);
    drm_mode_probed_add(connector, added);
    modes++;
  }
  return modes;
}

// DisplayID type I detailed timings, 20 bytes each.
drm_display_mode* drm_mode_displayid_detailed(drm_device* dev, const u8* t) {
  drm_display_mode* mode = drm_mode_create(dev);
  if (!mode) return nullptr;
  auto word = [&](int at) { return static_cast<unsigned>(t[at] | (t[at + 1] << 8)); };
  unsigned pixel_clock = t[0] | (t[1] << 8) | (t[2] << 16);
  // Sizes are stored minus one: 1919 means 1920. Bit 15 of each sync offset is its polarity and is
  // masked out here, then read from bytes 9 and 17 below.
  unsigned hactive = word(4) + 1, hblank = word(6) + 1, hsync = (word(8) & 0x7fff) + 1, hsync_width = word(10) + 1;
  unsigned vactive = word(12) + 1, vblank = word(14) + 1, vsync = (word(16) & 0x7fff) + 1,
           vsync_width = word(18) + 1;
  bool hsync_positive = t[9] & 0x80, vsync_positive = t[17] & 0x80;
  mode->clock = static_cast<s32>((pixel_clock + 1) * 10);
  mode->h_display = static_cast<u16>(hactive);
  mode->h_sync_start = static_cast<u16>(hactive + hsync);
  mode->h_sync_end = static_cast<u16>(mode->h_sync_start + hsync_width);
  mode->h_total = static_cast<u16>(hactive + hblank);
  mode->v_display = static_cast<u16>(vactive);
  mode->v_sync_start = static_cast<u16>(vactive + vsync);
  mode->v_sync_end = static_cast<u16>(mode->v_sync_start + vsync_width);
  mode->v_total = static_cast<u16>(vactive + vblank);
  mode->flags = (hsync_positive ? DRM_MODE_FLAG_PHSYNC : DRM_MODE_FLAG_NHSYNC) |
                (vsync_positive ? DRM_MODE_FLAG_PVSYNC : DRM_MODE_FLAG_NVSYNC);
  mode->type = DRM_MODE_TYPE_DRIVER;
  if (t[3] & 0x80) mode->type |= DRM_MODE_TYPE_PREFERRED;
  drm_mode_set_name(mode);
  return mode;
}

int add_displayid_detailed_modes(drm_connector* connector, const edid* e) {
  int modes = 0;
  displayid_iter iter;
  displayid_iter_begin(e, &iter);
  while (const displayid_block* block = displayid_iter_next(&iter)) {
    // A length that is not a whole number of 20-byte timings disqualifies the block.
    if (block->tag != DATA_BLOCK_TYPE_1_DETAILED_TIMING || block->num_bytes % 20) continue;
    const u8* payload = reinterpret_cast<const u8*>(block) + sizeof(displayid_block);
    for (int i = 0; i < block->num_bytes / 20; i++) {
      drm_display_mode* m = drm_mode_displayid_detailed(dev_of(connector), payload + 20 * i);
      if (!m) continue;
      drm_mode_probed_add(connector, m);
      modes++;
    }
  }
  displayid_iter_end(&iter);
  return modes;
}

// Modes inferred from range limits.

int drm_dmt_modes_for_range(drm_connector* connector, const edid* e, const u8* t) {
  int modes = 0;
  for (const drm_display_mode& dmt : drm_dmt_modes) {
    if (!mode_in_range(&dmt, e, t) || !valid_inferred_mode(connector, &dmt)) continue;
    if (drm_display_mode* m = drm_mode_duplicate(dev_of(connector), &dmt)) {
      drm_mode_probed_add(connector, m);
      modes++;
    }
  }
  return modes;
}

int drm_generated_modes_for_range(drm_connector* connector, const edid* e, const u8* t, bool cvt) {
  drm_device* dev = dev_of(connector);
  bool rb = cvt && drm_monitor_supports_rb(e);
  int modes = 0;
  for (const minimode& mm : extra_modes) {
    drm_display_mode* m = cvt ? drm_mode_cvt_create(dev, mm.w, mm.h, mm.r, rb, false, false)
                              : drm_mode_gtf_create(dev, mm.w, mm.h, mm.r, false, false);
    if (!m) return modes;
    // Must precede the checks, so that the mode is compared as 1366 and not as 1368.
    drm_mode_fixup_1366(m);
    if (!mode_in_range(m, e, t) || !valid_inferred_mode(connector, m)) {
      drm_mode_destroy(dev, m);
      continue;
    }
    drm_mode_probed_add(connector, m);
    modes++;
  }
  return modes;
}

int add_inferred_modes(drm_connector* connector, const edid* e) {
  if (!version_greater(e, 1, 0) || !(e->features & 0x01)) return 0;
  int modes = 0;
  for_each_display_descriptor(e, 0xfd, [&](const u8* t) {
    modes += drm_dmt_modes_for_range(connector, e, t);
    // Leaves the lambda, not the function: 1.1 gets table modes alone. Formula modes come with
    // 1.2, and those from CVT with 1.4.
    if (!version_greater(e, 1, 1)) return;
    if (t[10] == 0x00 || t[10] == 0x02)
      modes += drm_generated_modes_for_range(connector, e, t, false);
    else if (t[10] == 0x04 && version_greater(e, 1, 3))
      modes += drm_generated_modes_for_range(connector, e, t, true);
  });
  return modes;
}

// Leaves one preferred mode, the largest by pixel count; equal sizes are settled by the distance
// to the target rate, and an equal distance keeps the earlier one. With a target of 75, 1600x1200
// at 75 Hz beats the same size at 60.
void edid_fixup_preferred(drm_connector* connector, u32 quirks) {
  if (list_empty(&connector->probed_modes)) return;
  int target_refresh = (quirks & EDID_QUIRK_PREFER_LARGE_75) ? 75 : 60;
  drm_display_mode* preferred = list_first_entry(&connector->probed_modes, drm_display_mode, head);
  drm_display_mode* cur;
  list_for_each_entry(cur, &connector->probed_modes, head) {
    cur->type &= static_cast<u8>(~DRM_MODE_TYPE_PREFERRED);
    if (cur == preferred) continue;
    if (cur->h_display * cur->v_display > preferred->h_display * preferred->v_display) preferred = cur;
    int cur_vrefresh = drm_mode_vrefresh(cur), preferred_vrefresh = drm_mode_vrefresh(preferred);
    if (cur->h_display * cur->v_display == preferred->h_display * preferred->v_display) {
      int dc = cur_vrefresh - target_refresh, dp = preferred_vrefresh - target_refresh;
      if ((dc < 0 ? -dc : dc) < (dp < 0 ? -dp : dp)) preferred = cur;
    }
  }
  preferred->type |= DRM_MODE_TYPE_PREFERRED;
}

}  // namespace

// Returns the number of modes added. e stays with the caller, but may be changed: the validity
// check can repair its header and quirks can rewrite a timing.
int drm_edid_add_modes(drm_connector* connector, edid* e) {
  if (!e) {
    drm_edid_clear_eld(connector);
    return 0;
  }
  if (!drm_edid_is_valid(e)) {
    drm_edid_clear_eld(connector);
    printk(KERN_WARNING "[drm] %s: EDID invalid.\n", connector->name);
    return 0;
  }
  drm_edid_build_eld(connector, e);
  // The display information first: the 4:2:0 map must be known before the
  // CEA modes are added.
  u32 quirks = drm_edid_parse_display_info(connector, e);

  // The order matters. Detailed timings come first, so that standard timings repeating them are
  // dropped; the alternate clocks need the CEA modes on the list; and inferred modes come last
  // because they are bounded by what is listed.
  int num_modes = 0;
  num_modes += add_detailed_modes(connector, e, quirks);
  num_modes += add_cvt_modes(connector, e);
  num_modes += add_standard_modes(connector, e);
  num_modes += add_established_modes(connector, e);
  num_modes += add_cea_modes(connector, e);
  num_modes += add_alternate_cea_modes(connector, e);
  num_modes += add_displayid_detailed_modes(connector, e);
  if (e->features & 0x01) num_modes += add_inferred_modes(connector, e);

  if (quirks & (EDID_QUIRK_PREFER_LARGE_60 | EDID_QUIRK_PREFER_LARGE_75)) edid_fixup_preferred(connector, quirks);
  // Set after drm_edid_parse_display_info so the quirk has the last word on depth; with several
  // set, the highest wins.
  if (quirks & EDID_QUIRK_FORCE_6BPC) connector->display_info.bpc = 6;
  if (quirks & EDID_QUIRK_FORCE_8BPC) connector->display_info.bpc = 8;
  if (quirks & EDID_QUIRK_FORCE_10BPC) connector->display_info.bpc = 10;
  if (quirks & EDID_QUIRK_FORCE_12BPC) connector->display_info.bpc = 12;
  return num_modes;
}

// The size limit applies when both values are above zero; with a zero or negative one, the 61 Hz
// test alone decides.
int drm_add_modes_noedid(drm_connector* connector, int hdisplay, int vdisplay) {
  if (hdisplay < 0) hdisplay = 0;
  if (vdisplay < 0) vdisplay = 0;
  int num_modes = 0;
  for (const drm_display_mode& ptr : drm_dmt_modes) {
    if (hdisplay && vdisplay && (ptr.h_display > hdisplay || ptr.v_display > vdisplay)) continue;
    if (drm_mode_vrefresh(&ptr) > 61) continue;
    drm_display_mode* m = drm_mode_duplicate(dev_of(connector), &ptr);
    if (!m) continue;
    drm_mode_probed_add(connector, m);
    num_modes++;
  }
  return num_modes;
}

// Works on the modes already listed, so it has to follow the adding. Modes marked before keep
// their mark, and several rates of the size can be marked together.
void drm_mode_set_preferred_size(drm_connector* connector, int hpref, int vpref) {
  drm_display_mode* m;
  list_for_each_entry(m, &connector->probed_modes, head) {
    if (m->h_display == hpref && m->v_display == vpref) m->type |= DRM_MODE_TYPE_PREFERRED;
  }
}

}  // namespace orv
