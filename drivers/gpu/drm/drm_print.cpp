// DRM debug lines (see include/drm/drm_print.h).
#include "include/drm/drm_print.h"

#include <stdarg.h>

#include "include/kernel/printk.h"

namespace orv {

constinit u32 __drm_debug = 0;

void drm_print_debug(u32 category, const char* fmt, ...) {
  if (!drm_debug_enabled(category)) return;
  va_list args;
  va_start(args, fmt);
  va_format vaf{fmt, &args};
  printk(KERN_DEBUG "[drm:%ps] %pV", __builtin_return_address(0), &vaf);
  va_end(args);
}

}  // namespace orv
