// The mode record as it crosses the DRM request interface (68 bytes,
// little-endian), shared with OrvaleOS programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace orv {

inline constexpr int DRM_DISPLAY_MODE_LEN = 32;

struct drm_mode_modeinfo {
  uint32_t clock;  // kHz
  uint16_t h_display, h_sync_start, h_sync_end, h_total, h_skew;
  uint16_t v_display, v_sync_start, v_sync_end, v_total, v_scan;
  uint32_t vrefresh;  // Hz
  uint32_t flags;     // mode flags; picture aspect in bits 19-22
  uint32_t type;
  char name[DRM_DISPLAY_MODE_LEN];
};

static_assert(sizeof(drm_mode_modeinfo) == 68);
static_assert(offsetof(drm_mode_modeinfo, h_display) == 4);
static_assert(offsetof(drm_mode_modeinfo, v_scan) == 22);
static_assert(offsetof(drm_mode_modeinfo, vrefresh) == 24);
static_assert(offsetof(drm_mode_modeinfo, flags) == 28);
static_assert(offsetof(drm_mode_modeinfo, type) == 32);
static_assert(offsetof(drm_mode_modeinfo, name) == 36);

// Picture aspect in the external flags.
inline constexpr uint32_t DRM_MODE_FLAG_PIC_AR_SHIFT = 19;
inline constexpr uint32_t DRM_MODE_FLAG_PIC_AR_MASK = 0xfu << DRM_MODE_FLAG_PIC_AR_SHIFT;

}  // namespace orv
