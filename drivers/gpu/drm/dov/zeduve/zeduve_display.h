// What the legacy display's connectors and framebuffers offer the rest of
// the driver: the pitch of a scan-out line and the domains scan-out can use.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

// Bytes of one line of `width` pixels of `cpp` bytes, the width rounded up
// to the scan-out alignment of that pixel size (tiling does not change it).
int zeduve_align_pitch(zeduve_device* adev, int width, int cpp, bool tiled);
// The memory domains a scan-out buffer with these creation flags may lie in.
u32 zeduve_display_supported_domains(zeduve_device* adev, u64 bo_flags);

}  // namespace orv
