// The VM hubs of the NV chips: GFX hubs 2.0 and 2.1 (gfxhub_v2.cpp) and
// MM hubs 2.0 and 2.3 (mmhub_v2.cpp), sharing one GART sequence over their
// register maps (vmhub_v2.cpp).  Each member is a constant operations
// table that the GMC 10 block installs at early init; none allocates,
// sleeps or takes a lock.  Each hub record also points at the member's
// fault-decoding and invalidation-request table.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_gfxhub_funcs gfxhub_v2_0_funcs;
extern const zeduve_gfxhub_funcs gfxhub_v2_1_funcs;
extern const zeduve_mmhub_funcs mmhub_v2_0_funcs;
extern const zeduve_mmhub_funcs mmhub_v2_3_funcs;

// The invalidation request word of every NV member: bit `vmid`, the flush
// type's low three bits at 16-18, bits 19-23 (all page-table levels and L1).
constexpr u32 vmhub_v2_invalidate_req(u32 vmid, u32 flush_type) {
  return (1u << (vmid & 15u)) | (flush_type & 7u) << 16 | 0x1Fu << 19;
}

// Name of a faulting memory client: the GFX hubs' list, or the chip's MM
// hub table by id and direction (0 read, 1 write); "unknown" when none.
const char* gfxhub_v2_client_name(u32 cid);
const char* mmhub_v2_client_name(u32 asic_type, u32 cid, u32 rw);

namespace vmhub_v2 {

enum class member { gfx_2_0, gfx_2_1, mm_2_0, mm_2_3 };

struct desc {
  member m;
  const regs::vmhub_map* map;
  regs::vmhub_strides strides;
  u32 l2_cntl5;
  u32 ip;    // block row of the base table
  u32 seg;
  u32 hub;   // index of the hub record
  const zeduve_vmhub_funcs* funcs;
};

extern const desc gfx_2_0, gfx_2_1, mm_2_0, mm_2_3;

u32 rd(zeduve_device* adev, const desc& d, u32 off);
void wr(zeduve_device* adev, const desc& d, u32 off, u32 v);
void init(zeduve_device* adev, const desc& d);
void setup_vm_pt_regs(zeduve_device* adev, const desc& d, u32 vmid, u64 base);
int gart_enable(zeduve_device* adev, const desc& d);
void gart_disable(zeduve_device* adev, const desc& d);
void set_fault_enable_default(zeduve_device* adev, const desc& d, bool value);
// Prints the decoded fault status with the client `name` (GFX or MM form).
void print_fault_status(const desc& d, u32 status, const char* name);

}  // namespace vmhub_v2

}  // namespace orv
