// Arbitrary video mode option strings: the parse never reads past the string
// and, when it accepts one, the mode made from it is a valid record or none.
//
// Input: the option string (cut at the first NUL); the first byte also picks
// the connector type the digital force depends on.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {
// What the mode code calls beyond the fuzzing stand-ins.
void* kzalloc(size_t size, gfp_t) { return calloc(1, size ? size : 1); }
int printk(const char*, ...) { return 0; }
// Debug lines are off while fuzzing; the printers themselves are not linked.
constinit u32 drm_debug_mask = 0;
void drm_print_debug(u32, const char*, ...) {}
}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* option = static_cast<char*>(malloc(size + 1));
  memcpy(option, data, size);
  option[size] = 0;
  orv::drm_connector conn{};
  conn.connector_type = size ? data[0] % 21 : 0;
  orv::drm_cmdline_mode cmd;
  if (orv::drm_mode_parse_cmdline(option, &conn, &cmd)) {
    if ((cmd.rotation_reflection & 0xf) & ((cmd.rotation_reflection & 0xf) - 1)) abort();
    if (cmd.name[sizeof cmd.name - 1]) abort();
    orv::drm_display_mode* mode = orv::drm_mode_create_from_cmdline(nullptr, &cmd);
    if (mode) {
      if (!memchr(mode->name, 0, sizeof mode->name)) abort();
      if (!(mode->type & orv::DRM_MODE_TYPE_USERDEF)) abort();
      orv::drm_mode_modeinfo out;
      orv::drm_mode_to_uapi(&out, mode);
      orv::drm_display_mode back{};
      (void)orv::drm_mode_from_uapi(nullptr, &back, &out);
      orv::drm_mode_destroy(nullptr, mode);
    }
  }
  free(option);
  return 0;
}
