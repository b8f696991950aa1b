// The per-connector video mode option string and the mode it asks for.
//
//   <name or W x H>[M][R][-<bpp>][@<refresh>][<extras>][,<option>[=<value>]]...
//
// Named modes are "NTSC" and "PAL".  Extras are single characters: 'i'
// interlace, 'm' margins, 'e' / 'd' / 'D' force the connector on / off / on
// (digital).  Options: rotate=0|90|180|270, reflect_x, reflect_y,
// margin_right|left|top|bottom=<pixels>, panel_orientation=<name>; an option
// name may be abbreviated.  A string with neither a name nor a resolution is
// "freestanding": it may force the connector or set margins and orientation,
// but not rotate, reflect, interlace or add margins.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/ctype.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr const char* kNamedModes[] = {"NTSC", "PAL"};

// A decimal number at `s`: false when no digit follows.
bool parse_decimal(const char* s, const char** end, unsigned long* value) {
  char* e;
  if (!isdigit(*s)) return false;
  *value = simple_strtoul(s, &e, 10);
  *end = e;
  return true;
}

bool parse_extras(const char* str, size_t length, bool freestanding, const drm_connector* connector,
                  drm_cmdline_mode* mode) {
  for (size_t i = 0; i < length; ++i) {
    switch (str[i]) {
      case 'i':
        if (freestanding) return false;
        mode->interlace = true;
        break;
      case 'm':
        if (freestanding) return false;
        mode->margins = true;
        break;
      case 'D':
        if (mode->force != DRM_FORCE_UNSPECIFIED) return false;
        if (connector && (connector->connector_type == DRM_MODE_CONNECTOR_DVII ||
                          connector->connector_type == DRM_MODE_CONNECTOR_HDMIB))
          mode->force = DRM_FORCE_ON_DIGITAL;
        else
          mode->force = DRM_FORCE_ON;
        break;
      case 'd':
        if (mode->force != DRM_FORCE_UNSPECIFIED) return false;
        mode->force = DRM_FORCE_OFF;
        break;
      case 'e':
        if (mode->force != DRM_FORCE_UNSPECIFIED) return false;
        mode->force = DRM_FORCE_ON;
        break;
      default:
        return false;
    }
  }
  return true;
}

// W x H[M][R] and, when extras may follow the resolution directly, the extras
// in the name part.  `end` is the end of the name part.
bool parse_resolution(const char* str, const char* end, bool extras, const drm_connector* connector,
                      drm_cmdline_mode* mode) {
  unsigned long xres, yres;
  const char* p;
  if (!parse_decimal(str, &p, &xres)) return false;
  if (*p != 'x') return false;
  if (!parse_decimal(p + 1, &p, &yres)) return false;
  if (p > end) return false;  // the name part ends inside the resolution
  for (; p < end; ++p) {
    switch (*p) {
      case 'M':
        mode->cvt = true;
        break;
      case 'R':
        mode->rb = true;
        break;
      default:
        if (!extras || !parse_extras(p, 1, false, connector, mode)) return false;
        break;
    }
  }
  mode->xres = static_cast<s32>(xres);
  mode->yres = static_cast<s32>(yres);
  mode->specified = true;
  return true;
}

// Length of the option value or name at `s`: up to ',' or the end.
size_t token_length(const char* s) {
  const char* comma = strchr(s, ',');
  return comma ? static_cast<size_t>(comma - s) : strlen(s);
}

// `name`=<decimal>; `*end` is set after the number.
bool option_number(const char* sep, const char** end, unsigned long* value) {
  if (*sep != '=') return false;
  return parse_decimal(sep + 1, end, value);
}

bool parse_options(const char* str, bool freestanding, drm_cmdline_mode* mode) {
  static constexpr const char* kOptions[] = {"rotate",     "reflect_x",  "reflect_y",     "margin_right",
                                             "margin_left", "margin_top", "margin_bottom", "panel_orientation"};
  static constexpr const char* kOrientations[] = {"normal", "upside_down", "left_side_up", "right_side_up"};
  u32 rotation = 0;
  const char* option = str;
  for (;;) {
    const char* sep = option;
    while (*sep && *sep != '=' && *sep != ',') ++sep;
    size_t name_len = static_cast<size_t>(sep - option);
    int which = -1;
    for (size_t i = 0; i < ARRAY_SIZE(kOptions); ++i) {
      if (!strncmp(kOptions[i], option, name_len)) {
        which = static_cast<int>(i);
        break;
      }
    }
    const char* delim = sep;  // the next option starts after the ',' found from here
    unsigned long value;
    switch (which) {
      case 0:  // rotate
        if (!option_number(sep, &delim, &value)) return false;
        switch (value) {
          case 0: rotation |= DRM_MODE_ROTATE_0; break;
          case 90: rotation |= DRM_MODE_ROTATE_90; break;
          case 180: rotation |= DRM_MODE_ROTATE_180; break;
          case 270: rotation |= DRM_MODE_ROTATE_270; break;
          default: return false;
        }
        break;
      case 1:
        rotation |= DRM_MODE_REFLECT_X;
        break;
      case 2:
        rotation |= DRM_MODE_REFLECT_Y;
        break;
      case 3:
      case 4:
      case 5:
      case 6: {
        if (!option_number(sep, &delim, &value)) return false;
        u32 margin = static_cast<u32>(value);
        if (which == 3) mode->tv_margins.right = margin;
        if (which == 4) mode->tv_margins.left = margin;
        if (which == 5) mode->tv_margins.top = margin;
        if (which == 6) mode->tv_margins.bottom = margin;
        break;
      }
      case 7: {  // panel_orientation
        if (*sep != '=') return false;
        const char* value_str = sep + 1;
        size_t len = token_length(value_str);
        int orientation = -1;
        for (size_t i = 0; i < ARRAY_SIZE(kOrientations); ++i)
          if (strlen(kOrientations[i]) == len && !strncmp(kOrientations[i], value_str, len))
            orientation = static_cast<int>(i);
        if (orientation < 0) return false;
        mode->panel_orientation = orientation;
        delim = value_str + len;
        break;
      }
      default:
        return false;
    }
    const char* next = strchr(delim, ',');
    if (!next) break;
    option = next + 1;
  }

  if (rotation && freestanding) return false;
  if (!(rotation & DRM_MODE_ROTATE_MASK)) rotation |= DRM_MODE_ROTATE_0;
  // Exactly one rotation.
  u32 rot = rotation & DRM_MODE_ROTATE_MASK;
  if (rot & (rot - 1)) return false;
  mode->rotation_reflection = rotation;
  return true;
}

}  // namespace

bool drm_mode_parse_cmdline(const char* mode_option, const drm_connector* connector, drm_cmdline_mode* mode) {
  memset(mode, 0, sizeof(*mode));
  mode->panel_orientation = DRM_MODE_PANEL_ORIENTATION_UNKNOWN;
  if (!mode_option) return false;

  const char* name = mode_option;
  const char* bpp_ptr = strchr(name, '-');
  const char* refresh_ptr = strchr(name, '@');
  const char* options_ptr = strchr(name, ',');
  size_t mode_end;
  bool parse_extras_in_name = false;
  if (bpp_ptr) {
    mode_end = static_cast<size_t>(bpp_ptr - name);
  } else if (refresh_ptr) {
    mode_end = static_cast<size_t>(refresh_ptr - name);
  } else if (options_ptr) {
    mode_end = static_cast<size_t>(options_ptr - name);
    parse_extras_in_name = true;
  } else {
    mode_end = strlen(name);
    parse_extras_in_name = true;
  }

  // A named mode must be the whole name part.  An empty name part names no
  // mode: it would otherwise pass as the first named mode.
  bool named = false;
  if (mode_end) {
    for (const char* named_mode : kNamedModes) {
      if (strlen(named_mode) == mode_end && !strncmp(named_mode, name, mode_end)) {
        if (refresh_ptr) return false;  // named modes have their own refresh
        strscpy(mode->name, named_mode, sizeof(mode->name));
        mode->specified = true;
        named = true;
        break;
      }
    }
  }

  bool freestanding = false;
  const char* extra_ptr = nullptr;
  const char* options_start = options_ptr ? options_ptr + 1 : nullptr;
  if (!named && isdigit(*name)) {
    if (!parse_resolution(name, name + mode_end, parse_extras_in_name, connector, mode)) return false;
  } else if (!named) {
    // No mode: only extras and options.
    if (bpp_ptr || refresh_ptr) return false;
    size_t len = strlen(name);
    if (len == 1 || (len > 1 && name[1] == ',')) {
      extra_ptr = name;
    } else {
      options_start = name;  // all options
    }
    freestanding = true;
  }

  const char* bpp_end_ptr = nullptr;
  const char* refresh_end_ptr = nullptr;
  if (bpp_ptr) {
    unsigned long bpp;
    if (!parse_decimal(bpp_ptr + 1, &bpp_end_ptr, &bpp)) return false;
    mode->bpp = static_cast<s32>(bpp);
    mode->bpp_specified = true;
  }
  if (refresh_ptr) {
    unsigned long refresh;
    if (!parse_decimal(refresh_ptr + 1, &refresh_end_ptr, &refresh)) return false;
    mode->refresh = static_cast<s32>(refresh);
    mode->refresh_specified = true;
  }

  // Extras follow the later of the two numbers and run to the options.
  if (bpp_end_ptr || refresh_end_ptr)
    extra_ptr = bpp_end_ptr > refresh_end_ptr ? bpp_end_ptr : refresh_end_ptr;
  if (extra_ptr) {
    const char* extra_end = extra_ptr + strlen(extra_ptr);
    if (options_ptr) extra_end = options_ptr >= extra_ptr ? options_ptr : extra_ptr;
    if (!parse_extras(extra_ptr, static_cast<size_t>(extra_end - extra_ptr), freestanding, connector, mode))
      return false;
  }

  // Without options the rotation stays 0 (not given).
  if (options_start) return parse_options(options_start, freestanding, mode);
  return true;
}

void drm_mode_fixup_1366x768(drm_display_mode* mode) {
  mode->h_sync_start--;
  mode->h_sync_end--;
  mode->h_display = 1366;
  drm_mode_set_name(mode);
}

drm_display_mode* drm_mode_create_from_cmdline(drm_device* dev, const drm_cmdline_mode* cmd) {
  if (!cmd->xres || !cmd->yres) return nullptr;
  int refresh = cmd->refresh_specified ? cmd->refresh : 60;
  drm_display_mode* mode;
  if (cmd->cvt)
    mode = drm_mode_cvt_create(dev, cmd->xres, cmd->yres, refresh, cmd->rb, cmd->interlace, cmd->margins);
  else
    mode = drm_mode_gtf_create(dev, cmd->xres, cmd->yres, refresh, cmd->interlace, cmd->margins);
  if (!mode) return nullptr;
  mode->type |= DRM_MODE_TYPE_USERDEF;
  // 1366 is no multiple of 8: the generators make it 1368.
  if (cmd->xres == 1366 && mode->h_display == 1368 && mode->v_display == 768) drm_mode_fixup_1366x768(mode);
  drm_mode_set_crtc_timings(mode, CRTC_INTERLACE_HALVE_V);
  return mode;
}

}  // namespace orv
