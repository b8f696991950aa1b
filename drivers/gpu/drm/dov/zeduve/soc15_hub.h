// The VM hubs of the SOC15 chips: GFX hub 1.0 (with the XGMI query of
// 1.1) and MM hubs 1.0, 9.4 (two instances) and 1.7.  Each is a constant
// operations table that the GMC 9 block installs at early init and calls;
// none allocates, sleeps or takes a lock.  Empty slots are skipped.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

struct zeduve_gfxhub_funcs {
  u64 (*get_fb_location)(zeduve_device* adev);
  u64 (*get_mc_fb_offset)(zeduve_device* adev);          // the framebuffer offset register << 24
  void (*setup_vm_pt_regs)(zeduve_device* adev, u32 vmid, u64 page_table_base);
  int (*gart_enable)(zeduve_device* adev);               // always 0
  void (*gart_disable)(zeduve_device* adev);
  void (*set_fault_enable_default)(zeduve_device* adev, bool value);
  void (*init)(zeduve_device* adev);                     // fills hub record 0
  int (*get_xgmi_info)(zeduve_device* adev);             // 0 or -22
  void (*utcl2_harvest)(zeduve_device* adev);
};

struct zeduve_mmhub_funcs {
  u64 (*get_fb_location)(zeduve_device* adev);           // also stores fb_start and fb_end
  void (*init)(zeduve_device* adev);                     // fills hub record 1 (and 2)
  int (*gart_enable)(zeduve_device* adev);               // always 0
  void (*set_fault_enable_default)(zeduve_device* adev, bool value);
  void (*gart_disable)(zeduve_device* adev);
  int (*set_clockgating)(zeduve_device* adev, dov_clockgating_state state);   // always 0
  void (*get_clockgating)(zeduve_device* adev, u32* flags);
  void (*setup_vm_pt_regs)(zeduve_device* adev, u32 vmid, u64 page_table_base);
  void (*update_power_gating)(zeduve_device* adev, bool enable);
};

extern const zeduve_gfxhub_funcs gfxhub_v1_0_funcs;
extern const zeduve_mmhub_funcs mmhub_v1_0_funcs;
extern const zeduve_mmhub_funcs mmhub_v9_4_funcs;
extern const zeduve_mmhub_funcs mmhub_v1_7_funcs;

}  // namespace orv
