// Derareriz's reset control and its mode-2 handler: the graphics and SDMA
// engines are reset while the rest of the chip keeps running, across every
// device of the XGMI hive, and only their firmware and blocks come back.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"

namespace orv {

// 0, or -12 when the control cannot be allocated.
[[nodiscard]] int derareriz_reset_init(zeduve_device* adev);
int derareriz_reset_fini(zeduve_device* adev);

// The get-handler hook: the handler of the requested method, or the mode-2
// handler (with the method set to 3) when the device is connected to the
// CPU; null otherwise.
zeduve_reset_handler* derareriz_get_reset_handler(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
// The handler's hooks (the recovering thread, the devices locked for reset).
int derareriz_mode2_prepare_hwcontext(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
int derareriz_mode2_perform_reset(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
int derareriz_mode2_restore_hwcontext(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
int derareriz_mode2_reset(zeduve_device* adev);

}  // namespace orv
