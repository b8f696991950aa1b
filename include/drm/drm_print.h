// DRM debug printing, in the least form the display helpers need until the
// DRM core's printing lands: the debug-category mask and the category-filtered
// debug line "[drm:<caller>] <message>" at debug level.  The DRM core takes
// this header over (printers, error and device lines).
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Debug categories (bits of the mask).
inline constexpr u32 DRM_UT_CORE = 0x01;
inline constexpr u32 DRM_UT_DRIVER = 0x02;
inline constexpr u32 DRM_UT_KMS = 0x04;
inline constexpr u32 DRM_UT_PRIME = 0x08;
inline constexpr u32 DRM_UT_ATOMIC = 0x10;
inline constexpr u32 DRM_UT_VBL = 0x20;
inline constexpr u32 DRM_UT_STATE = 0x40;
inline constexpr u32 DRM_UT_LEASE = 0x80;
inline constexpr u32 DRM_UT_DP = 0x100;
inline constexpr u32 DRM_UT_DRMRES = 0x200;

// The debug-category mask ("orvdrm.debug"); 0 at start.
extern constinit u32 __drm_debug;

inline bool drm_debug_enabled(u32 category) { return (__drm_debug & category) != 0; }

// "\0017[drm:%ps] %pV" when a bit of `category` is set in the mask; "%ps" is
// the address in the calling function the line was printed from.
[[gnu::format(printf, 2, 3), gnu::noinline]] void drm_print_debug(u32 category, const char* fmt, ...);

}  // namespace orv

#define DRM_DEBUG_KMS(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_KMS, fmt, ##__VA_ARGS__)
