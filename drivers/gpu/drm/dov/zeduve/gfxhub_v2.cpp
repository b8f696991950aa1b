// GFX hubs 2.0 (Ziza 10, Dive Daredadiz, Ziza 14, Ziza 12) and 2.1 (Roroze
// Zaruzor and later): the shared GART sequence, the framebuffer location,
// the XGMI hive layout of 2.1, the shader-array harvest of Vezudo Duro and
// the fault decoding with the graphics clients' names.
#include "drivers/gpu/drm/dov/zeduve/vmhub_v2.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"

namespace orv {

using namespace regs;

namespace {

constexpr const char* kGfxClients[] = {"CB/DB", "Reserved",   "GE1",        "GE2",      "CPF",   "CPC",
                                       "CPG",   "RLC",        "TCP",        "SQC (inst)", "SQC (data)", "SQG",
                                       "Reserved", "SDMA0",  "SDMA1",      "GCR",      "SDMA2", "SDMA3"};
static_assert(sizeof(kGfxClients) / sizeof(kGfxClients[0]) == 18);

void print_v2_0(zeduve_device*, u32 status);
void print_v2_1(zeduve_device*, u32 status);

constexpr zeduve_vmhub_funcs kHub20 = {print_v2_0, vmhub_v2_invalidate_req};
constexpr zeduve_vmhub_funcs kHub21 = {print_v2_1, vmhub_v2_invalidate_req};

}  // namespace

namespace vmhub_v2 {
constexpr desc gfx_2_0 = {member::gfx_2_0, &gfxhub_v2_0_map, VMHUB_STRIDES_DEFAULT, gfxhub_v2_0_mmL2_CNTL5,
                          GC_HWIP, 0, ZEDUVE_GFXHUB_0, &kHub20};
constexpr desc gfx_2_1 = {member::gfx_2_1, &gfxhub_v2_1_map, VMHUB_STRIDES_DEFAULT, gfxhub_v2_1_mmL2_CNTL5,
                          GC_HWIP, 0, ZEDUVE_GFXHUB_0, &kHub21};
}  // namespace vmhub_v2

const char* gfxhub_v2_client_name(u32 cid) { return cid < 18 ? kGfxClients[cid] : "unknown"; }

namespace {

using vmhub_v2::gfx_2_0;
using vmhub_v2::gfx_2_1;

void print_v2_0(zeduve_device*, u32 status) {
  vmhub_v2::print_fault_status(gfx_2_0, status, gfxhub_v2_client_name((status >> 9) & 0x1FFu));
}
void print_v2_1(zeduve_device*, u32 status) {
  vmhub_v2::print_fault_status(gfx_2_1, status, gfxhub_v2_client_name((status >> 9) & 0x1FFu));
}

template <const vmhub_v2::desc& D>
void init(zeduve_device* adev) { vmhub_v2::init(adev, D); }
template <const vmhub_v2::desc& D>
void setup_vm_pt_regs(zeduve_device* adev, u32 vmid, u64 base) { vmhub_v2::setup_vm_pt_regs(adev, D, vmid, base); }
template <const vmhub_v2::desc& D>
int gart_enable(zeduve_device* adev) { return vmhub_v2::gart_enable(adev, D); }
template <const vmhub_v2::desc& D>
void gart_disable(zeduve_device* adev) { vmhub_v2::gart_disable(adev, D); }
template <const vmhub_v2::desc& D>
void set_fault_enable_default(zeduve_device* adev, bool v) { vmhub_v2::set_fault_enable_default(adev, D, v); }

// The framebuffer location register's base field, without storing it.
template <const vmhub_v2::desc& D>
u64 get_fb_location(zeduve_device* adev) {
  return static_cast<u64>(vmhub_v2::rd(adev, D, D.map->fb_base) & 0xFFFFFFu) << 24;
}
template <const vmhub_v2::desc& D>
u64 get_mc_fb_offset(zeduve_device* adev) {
  return static_cast<u64>(vmhub_v2::rd(adev, D, D.map->fb_offset)) << 24;
}

// Roroze Zaruzor only: at most four nodes, ids 0 to 3.  Out-of-range values
// are stored before the refusal.
int get_xgmi_info(zeduve_device* adev) {
  if (adev->asic_type != CHIP_ROROZE_ZARUZOR) return -EINVAL;
  constexpr u32 kMaxNodes = 4;
  const u32 cntl = vmhub_v2::rd(adev, gfx_2_1, gfxhub_v2_1_map.xgmi_region_cntl);
  const u32 max_region = (cntl >> 4) & 0xFu;
  if (!max_region) return 0;
  zeduve_gmc_xgmi& x = adev->gmc.xgmi;
  x.node_count = max_region + 1;
  if (x.node_count > kMaxNodes) return -EINVAL;
  x.node_index = cntl & 0xFu;
  if (x.node_index > kMaxNodes - 1) return -EINVAL;
  adev->xgmi_num_physical_nodes = x.node_count;   // the device core's hive checks read it here
  const u32 size = vmhub_v2::rd(adev, gfx_2_1, gfxhub_v2_1_map.xgmi_region_size);
  x.segment_size = static_cast<u32>(size << 24);   // on 32 bits, as the hardware field gives it
  return 0;
}

// Vezudo Duro: every fused-off or user-disabled shader array i gets bits 2i
// and 2i+1 of the bypass register, which is written also when 0.
void utcl2_harvest(zeduve_device* adev) {
  if (adev->asic_type != CHIP_VEZUDO_DURO) return;
  const zeduve_gfx_config& c = adev->gfx.config;
  const u32 n = c.max_sh_per_se * c.max_shader_engines;
  const u32 mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
  const u32 fused = (RREG32(soc15_reg(adev, GC_HWIP, 0, 0, gc_mmCC_GC_SA_UNIT_DISABLE)) >> 8) & 0xFFu;
  const u32 user = (RREG32(soc15_reg(adev, GC_HWIP, 0, 0, gc_mmGC_USER_SA_UNIT_DISABLE)) >> 8) & 0xFFu;
  const u32 off = (fused | user) & mask;
  u32 bypass = 0;
  for (u32 i = 0; i < 16; ++i)
    if (off & (1u << i)) bypass |= 3u << (2 * i);
  WREG32(soc15_reg(adev, GC_HWIP, 0, 0, gc_mmGCUTCL2_HARVEST_BYPASS_GROUPS), bypass);
}

}  // namespace

constexpr zeduve_gfxhub_funcs gfxhub_v2_0_funcs = {
    .get_fb_location = get_fb_location<gfx_2_0>,
    .get_mc_fb_offset = get_mc_fb_offset<gfx_2_0>,
    .setup_vm_pt_regs = setup_vm_pt_regs<gfx_2_0>,
    .gart_enable = gart_enable<gfx_2_0>,
    .gart_disable = gart_disable<gfx_2_0>,
    .set_fault_enable_default = set_fault_enable_default<gfx_2_0>,
    .init = init<gfx_2_0>,
    .get_xgmi_info = nullptr,
    .utcl2_harvest = nullptr,
};

constexpr zeduve_gfxhub_funcs gfxhub_v2_1_funcs = {
    .get_fb_location = get_fb_location<gfx_2_1>,
    .get_mc_fb_offset = get_mc_fb_offset<gfx_2_1>,
    .setup_vm_pt_regs = setup_vm_pt_regs<gfx_2_1>,
    .gart_enable = gart_enable<gfx_2_1>,
    .gart_disable = gart_disable<gfx_2_1>,
    .set_fault_enable_default = set_fault_enable_default<gfx_2_1>,
    .init = init<gfx_2_1>,
    .get_xgmi_info = get_xgmi_info,
    .utcl2_harvest = utcl2_harvest,
};

}  // namespace orv
