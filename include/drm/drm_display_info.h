// What a connector knows about the attached display (kept in the connector).
#pragma once

#include "include/kernel/types.h"

namespace orv {

enum subpixel_order : u32 {
  SubPixelUnknown = 0,
  SubPixelHorizontalRGB,
  SubPixelHorizontalBGR,
  SubPixelVerticalRGB,
  SubPixelVerticalBGR,
  SubPixelNone,
};

struct drm_display_info {
  u32 width_mm, height_mm;  // maximum image size, mm
  u32 bpc;                  // bits per colour component, 0 unknown
  ::orv::subpixel_order subpixel_order;
  s32 panel_orientation;  // -1 unknown
  const u32* bus_formats;
  u32 num_bus_formats;
  u32 bus_flags;
  bool non_desktop;
};

}  // namespace orv
