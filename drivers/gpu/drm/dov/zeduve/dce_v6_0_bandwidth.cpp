// The DCE 6 line buffers: each pair of CRTCs (0/1, 2/3, 4/5) shares one
// buffer, split in halves when the pair's other CRTC may run; the
// watermark sets are those of DCE 8 with priority marks added.
#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"

namespace orv {

namespace r6 = regs::dce6;

// Divides the line buffers among the CRTCs and feeds the result into the watermarks. An update
// walks the CRTCs in pairs; for each one it sets the split, gets the size in pixels back and
// programs the watermarks from that size and the number of running heads.
u32 dce_v6_0_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode,
                                const drm_display_mode* other_mode) {
  u32 split = 0, buffers = 0, lb_size = 0;
  if (crtc->base.enabled && mode) {
    if (other_mode) split = 0, buffers = 1, lb_size = 8192;
    else split = 2, buffers = 2, lb_size = 16384;
  }
  // Written for a disabled CRTC too: its split, DMIF buffers and size are all 0.
  WREG32(r6::mmLB_MEMORY_CTRL + crtc->crtc_offset, split << r6::LB_MEMORY_SPLIT_SHIFT);
  dce_legacy_dmif_allocate(adev, crtc, buffers);
  return lb_size;
}

void dce_v6_0_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads) {
  dce_legacy_program_watermarks(adev, crtc, lb_size, num_heads, dce_v6_0_gen);
}

void dce_v6_0_pair_bandwidth_update(zeduve_device* adev) {
  zeduve_display_update_priority(adev);
  zeduve_mode_info& mi = adev->mode_info;
  u32 num_heads = 0;
  // Heads are counted over the whole device before the first pair, because each watermark depends
  // on the total.
  for (int i = 0; i < mi.num_crtc; i++)
    if (mi.crtcs[i] && mi.crtcs[i]->base.enabled) num_heads++;
  for (int i = 0; i + 1 < mi.num_crtc; i += 2) {
    zeduve_crtc* a = mi.crtcs[i];
    zeduve_crtc* b = mi.crtcs[i + 1];
    // A pair is skipped if either CRTC is missing, as can happen while they are being created.
    if (!a || !b) continue;
    const u32 lb_a = dce_v6_0_line_buffer_adjust(adev, a, &a->base.mode, &b->base.mode);
    dce_v6_0_program_watermarks(adev, a, lb_a, num_heads);
    const u32 lb_b = dce_v6_0_line_buffer_adjust(adev, b, &b->base.mode, &a->base.mode);
    dce_v6_0_program_watermarks(adev, b, lb_b, num_heads);
  }
}

void dce_v6_0_bandwidth_update(zeduve_device* adev) {
  if (!adev->mode_info.mode_config_initialized) return;
  dce_v6_0_pair_bandwidth_update(adev);
}

}  // namespace orv
