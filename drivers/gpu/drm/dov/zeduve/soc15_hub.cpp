// The SOC15 VM hubs.  The four members share one sequence over their own
// register maps; where they differ (PDB0 handling, what a virtual function
// skips, the context-0 fields, the retry bit, the instance count) the
// member's record says so.
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"

namespace orv {

using namespace regs;

namespace {

// Programs the address-translation hubs for graphics and multimedia, covering page-table bases,
// apertures, TLB and L2 caches, fault handling and clock gating. A constant descriptor per hub
// version is passed as a template argument, so one set of functions yields separate entry points
// for each function table. Register accesses go through rd and wr, which turn a map offset into an
// address and choose the RLC path on a virtual function. The init entry publishes register
// addresses in adev->vmhub for code elsewhere, while gart_enable does the programming from the
// values in adev->gmc and adev->vm_manager. Those values therefore have to be final before
// gart_enable is called.
enum class member { gfx_1_0, mm_1_0, mm_9_4, mm_1_7 };

// Descriptors are used as reference template arguments, which requires objects with static storage
// such as the constants below.
struct hub_desc {
  member m;
  const vmhub_map* map;
  u32 ip;          // block row of the base table (also the RLC block id)
  u32 seg;
  // Number of identical copies of the hub; the loops program all of them alike.
  u32 instances;
  u32 first_hub;   // index of the first hub record
};

constexpr hub_desc kGfx10 = {member::gfx_1_0, &gfxhub_v1_0_map, GC_HWIP, 0, 1, ZEDUVE_GFXHUB_0};
constexpr hub_desc kMm10 = {member::mm_1_0, &mmhub_v1_0_map, MMHUB_HWIP, 0, 1, ZEDUVE_MMHUB_0};
// The one descriptor with two instances, and the one whose registers lie in segment 1. Its hub
// records take two consecutive slots starting at ZEDUVE_MMHUB_0.
constexpr hub_desc kMm94 = {member::mm_9_4, &mmhub_v9_4_map, MMHUB_HWIP, 1, 2, ZEDUVE_MMHUB_0};
constexpr hub_desc kMm17 = {member::mm_1_7, &mmhub_v1_7_map, MMHUB_HWIP, 0, 1, ZEDUVE_MMHUB_0};

constexpr u32 lo32(u64 v) { return static_cast<u32>(v); }
constexpr u32 hi32(u64 v) { return static_cast<u32>(v >> 32); }

// The base table is read at instance 0 for each hub; further copies are reached by a fixed stride.
// For single-instance hubs inst is 0 and the stride term vanishes.
u32 addr(zeduve_device* adev, const hub_desc& d, u32 inst, u32 off) {
  return soc15_reg(adev, d.ip, 0, d.seg, off) + inst * MMHUB_V9_4_INSTANCE_STRIDE;
}
// The SR-IOV-aware access: flag 4 for the writes the RLC must do.
u32 rd(zeduve_device* adev, const hub_desc& d, u32 inst, u32 off) {
  return soc15_rlc_rreg(adev, addr(adev, d, inst, off), SOC15_RLC_PLAIN, d.ip);
}
void wr(zeduve_device* adev, const hub_desc& d, u32 inst, u32 off, u32 v, u32 flag = SOC15_RLC_PLAIN) {
  soc15_rlc_wreg(adev, addr(adev, d, inst, off), v, flag, d.ip);
}
// The GFX hub's aperture, TLB-control and L2 registers go through the RLC.
u32 rlc_flag(const hub_desc& d) { return d.m == member::gfx_1_0 ? SOC15_RLC_SHADOWED : SOC15_RLC_PLAIN; }

bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
// True when a PDB0 buffer exists and the hub version can use it as the root of context 0. The
// other two versions ignore the buffer and stay with the GART table.
bool has_pdb0(zeduve_device* adev, const hub_desc& d) {
  return (d.m == member::gfx_1_0 || d.m == member::mm_1_7) && adev->gmc.pdb0_bo;
}
bool daded2(zeduve_device* adev) { return adev->apu_flags & ZEDUVE_APU_IS_DADED2; }

// Records absolute addresses of context 0 and engine 0 plus the strides to the others. The
// functions here compute addresses from the map instead, so the strides must agree with the + i
// and + 2 * i steps they use.
void fill_record(zeduve_device* adev, const hub_desc& d, u32 inst) {
  zeduve_vmhub& h = adev->vmhub[d.first_hub + inst];
  const vmhub_map& m = *d.map;
  h.ctx0_pt_base_lo = addr(adev, d, inst, m.ctx0_base_lo);
  h.ctx0_pt_base_hi = addr(adev, d, inst, m.ctx0_base_hi);
  // A zero address marks a hub without invalidation semaphores. The map offset is tested before
  // the base is added, as the sum would no longer be zero.
  h.inv_eng0_sem = m.eng0_sem ? addr(adev, d, inst, m.eng0_sem) : 0;
  h.inv_eng0_req = addr(adev, d, inst, m.eng0_req);
  h.inv_eng0_ack = addr(adev, d, inst, m.eng0_ack);
  h.ctx0_cntl = addr(adev, d, inst, m.ctx0_cntl);
  h.l2_fault_status = addr(adev, d, inst, m.fault_status);
  h.l2_fault_cntl = addr(adev, d, inst, m.fault_cntl);
  h.ctx_stride = 1;
  h.ctx_addr_stride = 2;
  h.eng_stride = 1;
  h.eng_addr_stride = 2;
  h.ctx_cntl_fault_bits = 0;
  h.hub_funcs = nullptr;
}

template <const hub_desc& D>
void hub_init(zeduve_device* adev) {
  for (u32 i = 0; i < D.instances; ++i) fill_record(adev, D, i);
}

// Points one context at a new page directory in each instance of the hub. Each context owns a low
// and a high register, so vmid 3 lands 6 registers after context 0. The base is written unshifted,
// split into two 32-bit halves.
template <const hub_desc& D>
void setup_vm_pt_regs(zeduve_device* adev, u32 vmid, u64 base) {
  const vmhub_map& m = *D.map;
  for (u32 i = 0; i < D.instances; ++i) {
    wr(adev, D, i, m.ctx0_base_lo + 2 * vmid, lo32(base));
    wr(adev, D, i, m.ctx0_base_hi + 2 * vmid, hi32(base));
  }
}

// Writes an address as a 4 KiB page number over two registers. For 0x123456789000 the page number
// is 0x123456789, so the low register gets 0x23456789 and the high one 0x1.
void write_pair_shifted(zeduve_device* adev, const hub_desc& d, u32 inst, u32 lo_off, u32 hi_off, u64 x) {
  wr(adev, d, inst, lo_off, lo32(x >> 12));
  wr(adev, d, inst, hi_off, lo32(x >> 44));
}

void apertures(zeduve_device* adev, const hub_desc& d, u32 inst) {
  const vmhub_map& m = *d.map;
  const zeduve_gmc& g = adev->gmc;
  const u32 f = rlc_flag(d);
  const bool v = vf(adev);
  // On these chips a virtual function leaves all the GFX hub aperture registers alone.
  if (d.m == member::gfx_1_0 && v && adev->asic_type > CHIP_ZEDA10) return;
  wr(adev, d, inst, m.agp_base, 0, f);
  // AGP bounds are held in units of 16 MiB, the system aperture further down in units of 256 KiB,
  // hence the shifts by 24 and 18.
  wr(adev, d, inst, m.agp_bot, lo32(g.agp_start >> 24), f);
  wr(adev, d, inst, m.agp_top, lo32(g.agp_end >> 24), f);
  const bool rest = d.m == member::gfx_1_0 || !v;   // what the MM hubs skip in a virtual function
  const bool sys = d.m == member::gfx_1_0 || d.m == member::mm_1_0 || !v;
  if (sys) {
    // The system aperture has to span both the framebuffer and AGP ranges, so it takes the lower
    // start and the higher end.
    const u64 low = g.fb_start < g.agp_start ? g.fb_start : g.agp_start;
    u64 high = g.fb_end > g.agp_end ? g.fb_end : g.agp_end;
    high >>= 18;
    const bool daded_rule = d.m == member::gfx_1_0 || d.m == member::mm_1_0;
    if (daded_rule && daded2(adev)) {
      // This APU variant gets a framebuffer end one 256 KiB unit higher. With fb_end = 0x3FFFFFFFF
      // the shift gives 0xFFFF and the register 0x10000, provided that the AGP end is not higher
      // still.
      const u64 fb = (g.fb_end >> 18) + 1, agp = g.agp_end >> 18;
      high = fb > agp ? fb : agp;
    }
    wr(adev, d, inst, m.sys_low, lo32(low >> 18), f);
    wr(adev, d, inst, m.sys_high, lo32(high), f);
  }
  if (!rest) return;
  // The scratch page is known by its GPU address, while the default-page registers take a physical
  // page number, so it is converted first.
  const u64 pa = zeduve_gmc_vram_mc2pa(adev, adev->vram_scratch_gpu_addr);
  wr(adev, d, inst, m.default_page_lo, lo32(pa >> 12));
  wr(adev, d, inst, m.default_page_hi, lo32(pa >> 44));
  wr(adev, d, inst, m.fault_default_lo, lo32(adev->dummy_page_addr >> 12));
  wr(adev, d, inst, m.fault_default_hi, 0);
  wr(adev, d, inst, m.fault_cntl2, rd(adev, d, inst, m.fault_cntl2) | (1u << 18));
}

// Brings up one hub instance: context 0, apertures, caches, then the remaining contexts and the
// invalidation ranges. The GART table, or PDB0 where used, must already exist because its address
// is read here.
void enable_one(zeduve_device* adev, const hub_desc& d, u32 inst) {
  const vmhub_map& m = *d.map;
  const zeduve_gmc& g = adev->gmc;
  const u32 f = rlc_flag(d);
  const bool v = vf(adev);
  const bool pdb0 = has_pdb0(adev, d);
  // A virtual function of this hub writes the framebuffer range itself, in 16 MiB units;
  // get_fb_location reads the same two registers.
  if (d.m == member::mm_1_0 && v) {
    wr(adev, d, inst, m.fb_base, lo32(g.vram_start >> 24));
    wr(adev, d, inst, m.fb_top, lo32(g.vram_end >> 24));
  }
  // Context 0: base, range.
  const u64 base = zeduve_gmc_pd_addr(pdb0 ? g.pdb0_bo : zeduve_gart_table_bo(adev));
  // The value from zeduve_gmc_pd_addr is written whole, whereas the range below is written as page
  // numbers.
  wr(adev, d, inst, m.ctx0_base_lo, lo32(base));
  wr(adev, d, inst, m.ctx0_base_hi, hi32(base));
  // With PDB0, context 0 starts at the framebuffer so that one range covers VRAM as well as the
  // GART; otherwise it covers the GART alone.
  write_pair_shifted(adev, d, inst, m.ctx0_start_lo, m.ctx0_start_hi, pdb0 ? g.fb_start : g.gart_start);
  write_pair_shifted(adev, d, inst, m.ctx0_end_lo, m.ctx0_end_hi, g.gart_end);
  apertures(adev, d, inst);
  // Has to follow apertures, which writes the AGP and system bounds that this block overrides.
  // Each range is closed by placing its start above its end. A virtual function of the 1.7 hub
  // keeps its apertures.
  if (pdb0 && !(d.m == member::mm_1_7 && v)) {
    // VRAM through the GART: framebuffer and AGP apertures closed.
    wr(adev, d, inst, m.fb_top, 0);
    wr(adev, d, inst, m.fb_base, 0xFFFFFF);
    wr(adev, d, inst, m.agp_top, 0, f);
    wr(adev, d, inst, m.agp_bot, 0xFFFFFF, f);
    wr(adev, d, inst, m.sys_low, 0x3FFFFFFF, f);
    wr(adev, d, inst, m.sys_high, 0, f);
  }
  // L1 TLB.
  wr(adev, d, inst, m.l1_tlb_cntl, (rd(adev, d, inst, m.l1_tlb_cntl) & ~(1u << 5)) | VM_L1_TLB_CNTL_OR, f);
  // L2 cache.
  if (!v) {
    // The L2 settings are left untouched in a virtual function, for each hub version.
    wr(adev, d, inst, m.l2_cntl, (rd(adev, d, inst, m.l2_cntl) & VM_L2_CNTL_AND) | VM_L2_CNTL_OR, f);
    wr(adev, d, inst, m.l2_cntl2, rd(adev, d, inst, m.l2_cntl2) | 3u, f);
    wr(adev, d, inst, m.l2_cntl3, g.walk_further ? VM_L2_CNTL3_WALK_FURTHER : VM_L2_CNTL3_DEFAULT, f);
    const bool physical = (d.m == member::gfx_1_0 || d.m == member::mm_1_7) && g.xgmi.connected_to_cpu;
    // Page tables may live in CPU-attached memory when XGMI links the device to the CPU; bits 6
    // and 7 are then set in addition to bit 0.
    wr(adev, d, inst, m.l2_cntl4, physical ? 0xC1u : 0x01u, f);
  }
  // Context 0 control.
  u32 c = rd(adev, d, inst, m.ctx0_cntl);
  // These two hubs can have a multi-level context 0, so depth goes into bits 1 and 2 and block
  // size into bits 3 to 6. Depth 1 with block size 9 gives 0x4B in the low byte. Bit 7, the retry
  // bit, is cleared.
  if (d.m == member::gfx_1_0 || d.m == member::mm_1_7) {
    c &= ~0xFEu;
    c |= 1u | (g.pdb0_depth & 3u) << 1 | (g.pdb0_block_size & 0xFu) << 3;
  } else {
    // Clears the depth field and the retry bit, giving a flat table, but keeps the block size bits
    // as they were read.
    c &= ~0x86u;
    c |= 1u;
  }
  wr(adev, d, inst, m.ctx0_cntl, c);
  // Identity aperture closed.
  if (!v) {
    // The first register pair is the start of the range and gets 0xFFFFFFFFF; the four registers
    // after it become 0, so the start lies above the end and nothing matches.
    wr(adev, d, inst, m.identity_lo_lo, 0xFFFFFFFF);
    wr(adev, d, inst, m.identity_lo_lo + 1, 0xF);
    for (u32 k = 2; k < 6; ++k) wr(adev, d, inst, m.identity_lo_lo + k, 0);
  }
  // Contexts 1 to 15.
  const zeduve_vm_manager& vmm = adev->vm_manager;
  // The hardware field holds the block size relative to 9. With num_level 3 and block_size 9 it
  // becomes 0 and the depth stays 3. With walk_further the 1.0 and 1.7 hubs keep the block size
  // and drop one level instead; the 9.4 hub subtracts 9 in both cases.
  u32 levels = vmm.num_level, block = vmm.block_size;
  if (d.m == member::mm_9_4) block -= 9;
  else if (g.walk_further) levels -= 1;
  else block -= 9;
  // Retry on a fault follows the noretry setting, except that the 1.7 hub and the GFX hub of
  // DERARERIZ force it on. Both hubs of such a chip thus behave alike.
  bool retry = g.noretry == 0;
  if (d.m == member::gfx_1_0) retry = retry || adev->asic_type == CHIP_DERARERIZ;
  if (d.m == member::mm_1_7) retry = true;
  // The end of the range is inclusive, so max_pfn must be at least 1; zero would wrap to the
  // largest value.
  const u64 last = vmm.max_pfn - 1;
  for (u32 i = 1; i < VMHUB_CONTEXTS; ++i) {
    // Old depth, block size and retry bits are cleared before the new ones are merged in. Without
    // this, enabling again with a smaller depth would leave stale bits set.
    u32 x = rd(adev, d, inst, m.ctx0_cntl + i) & ~0xFEu;
    x |= 1u | (levels & 3u) << 1 | (block & 0xFu) << 3 | VM_CTX_CNTL_FAULT_DEFAULTS | (retry ? 1u << 7 : 0u);
    wr(adev, d, inst, m.ctx0_cntl + i, x);
    wr(adev, d, inst, m.ctx0_start_lo + 2 * i, 0);
    wr(adev, d, inst, m.ctx0_start_hi + 2 * i, 0);
    wr(adev, d, inst, m.ctx0_end_lo + 2 * i, lo32(last));
    wr(adev, d, inst, m.ctx0_end_hi + 2 * i, hi32(last));
  }
  // Invalidation engines: the whole address space.
  for (u32 e = 0; e < VMHUB_ENGINES; ++e) {
    // Gives each engine a range with the low 37 bits set, so an invalidation request is not
    // limited to part of the address space.
    wr(adev, d, inst, m.eng0_addr_lo + 2 * e, 0xFFFFFFFF);
    wr(adev, d, inst, m.eng0_addr_hi + 2 * e, 0x1F);
  }
}

template <const hub_desc& D>
int gart_enable(zeduve_device* adev) {
  for (u32 i = 0; i < D.instances; ++i) enable_one(adev, D, i);
  return 0;
}

// Turns off every context, then the L1 TLB and, where permitted, the L2 cache. The apertures and
// table bases stay programmed, so enabling again goes through the full enable_one sequence.
template <const hub_desc& D>
void gart_disable(zeduve_device* adev) {
  const vmhub_map& m = *D.map;
  const u32 f = rlc_flag(D);
  // A virtual function of these two hubs did not program the L2 registers in enable_one and leaves
  // them alone here as well.
  const bool skip_l2 = (D.m == member::mm_1_0 || D.m == member::mm_1_7) && vf(adev);
  for (u32 inst = 0; inst < D.instances; ++inst) {
    for (u32 i = 0; i < VMHUB_CONTEXTS; ++i) wr(adev, D, inst, m.ctx0_cntl + i, 0);
    wr(adev, D, inst, m.l1_tlb_cntl, rd(adev, D, inst, m.l1_tlb_cntl) & ~((1u << 0) | (1u << 6)), f);
    if (skip_l2) continue;
    wr(adev, D, inst, m.l2_cntl, rd(adev, D, inst, m.l2_cntl) & ~1u, f);
    wr(adev, D, inst, m.l2_cntl3, 0, f);
  }
}

// With value true, the fault types in the mask are redirected to the default page. With false, the
// redirection is cleared and the halt setting is added, so a fault stops the access instead. A
// virtual function of the 1.0 and 1.7 MM hubs changes nothing.
template <const hub_desc& D>
void set_fault_enable_default(zeduve_device* adev, bool value) {
  if ((D.m == member::mm_1_0 || D.m == member::mm_1_7) && vf(adev)) return;
  const vmhub_map& m = *D.map;
  for (u32 inst = 0; inst < D.instances; ++inst) {
    u32 v = rd(adev, D, inst, m.fault_cntl) & ~VM_FAULT_CNTL_DEFAULT_MASK;
    if (value) v |= VM_FAULT_CNTL_DEFAULT_MASK;
    else v |= VM_FAULT_CNTL_HALT;
    wr(adev, D, inst, m.fault_cntl, v);
  }
}

// Besides returning the base it stores fb_start and fb_end in adev->gmc, which apertures and
// enable_one use later. It must run before gart_enable closes the framebuffer aperture for PDB0,
// or it would read back a start of 0xFFFFFF000000 and an end of 0.
template <const hub_desc& D>
u64 get_fb_location(zeduve_device* adev) {
  const vmhub_map& m = *D.map;
  // The register counts in 16 MiB units: a field of 0x8000 gives 0x8000000000. The cast comes
  // before the shift so that the high bits survive.
  const u64 base = static_cast<u64>(rd(adev, D, 0, m.fb_base) & 0xFFFFFFu) << 24;
  const u64 top = static_cast<u64>(rd(adev, D, 0, m.fb_top) & 0xFFFFFFu) << 24;
  adev->gmc.fb_start = base;
  adev->gmc.fb_end = top;
  return base;
}

u64 gfxhub_get_mc_fb_offset(zeduve_device* adev) {
  return static_cast<u64>(rd(adev, kGfx10, 0, gfxhub_v1_0_map.fb_offset)) << 24;
}

// Learns the device's place among the XGMI nodes. Chips outside the three listed get -EINVAL. A
// region field of zero without a CPU link means no XGMI and returns 0 with the record unchanged.
int gfxhub_v1_1_get_xgmi_info(zeduve_device* adev) {
  const bool deraz = adev->asic_type == CHIP_DERARERIZ;
  const u32 cntl = rd(adev, kGfx10, 0, deraz ? gfxhub_mmXGMI_REGION_CNTL_deraz : gfxhub_v1_0_map.xgmi_region_cntl);
  u32 max_nodes;
  switch (adev->asic_type) {
    case CHIP_ZEDA20: max_nodes = 4; break;
    case CHIP_VOVUDARU: max_nodes = 8; break;
    case CHIP_DERARERIZ: max_nodes = 16; break;
    default: return -EINVAL;
  }
  zeduve_gmc_xgmi& x = adev->gmc.xgmi;
  // The field holds the highest node number, so the count is one more. On ZEDA20, 0x32 means 4
  // nodes with this one at index 2, while 0x42 means 5 nodes and is refused against the limit of
  // 4.
  const u32 max_region = (cntl >> 4) & 7u;
  if (!max_region && !x.connected_to_cpu) return 0;
  x.node_count = max_region + 1;
  if (x.node_count > max_nodes) return -EINVAL;
  x.node_index = cntl & 7u;
  if (x.node_index > max_nodes - 1) return -EINVAL;
  // The device core's hive checks read the count from the device record.
  adev->xgmi_num_physical_nodes = x.node_count;
  const u32 size = rd(adev, kGfx10, 0, deraz ? gfxhub_mmXGMI_REGION_SIZE_deraz : gfxhub_v1_0_map.xgmi_region_size);
  x.segment_size = static_cast<u32>(size << 24);   // on 32 bits, as the hardware field gives it
  return 0;
}

// Writes a register only when the value changes.
void update(zeduve_device* adev, const hub_desc& d, u32 inst, u32 off, u32 bits, bool on) {
  // The read goes through rd, so a virtual function compares the value that the RLC path returns.
  const u32 def = rd(adev, d, inst, off);
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) wr(adev, d, inst, off, data);
}

constexpr u32 kCgMgcg = 1u << 18, kCgLs = 1u << 19, kClientDisables = 0xFCu;

// Medium-grain gating needs both sides to agree: the hub bit is set and the disable bits of each
// client are cleared, or the reverse. That is why the clients receive !on.
void mgcg_part(zeduve_device* adev, const hub_desc& d, u32 inst, const u32* clients, u32 n, bool on) {
  update(adev, d, inst, d.map->cg_cntl, kCgMgcg, on);
  for (u32 j = 0; j < n; ++j) update(adev, d, inst, clients[j], kClientDisables, !on);
}

int mmhub_v1_0_set_clockgating(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev)) return 0;
  const u32 c = adev->asic_type;
  // Other chips report success without any register access.
  if (c != CHIP_ZEDA10 && c != CHIP_ZEDA12 && c != CHIP_ZEDA20 && c != CHIP_DADED && c != CHIP_VAZEZI) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  static constexpr u32 two[] = {mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG, mmhub_v1_0_mmDAGB1_CNTL_MISC2_CG};
  static constexpr u32 daded[] = {mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG_daded};
  const bool d = c == CHIP_DADED;
  // Without the capability flag the request counts as off, so gating is actively cleared even when
  // the caller asked for it. DADED has one client register at an address of its own; the other
  // chips have two.
  mgcg_part(adev, kMm10, 0, d ? daded : two, d ? 1 : 2, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG));
  update(adev, kMm10, 0, mmhub_v1_0_map.cg_cntl, kCgLs, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS));
  return 0;
}

int mmhub_v9_4_set_clockgating(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev) || adev->asic_type != CHIP_VOVUDARU) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  for (u32 inst = 0; inst < 2; ++inst) {
    u32 clients[5];
    // The first instance has five clients and the second four, spaced 0x80 apart; client 4 is
    // therefore at +0x200. The instance stride is added later by addr.
    const u32 n = inst == 0 ? 5 : 4;
    for (u32 j = 0; j < n; ++j) clients[j] = mmhub_v9_4_mmDAGB0_CNTL_MISC2_CG + 0x80 * j;
    mgcg_part(adev, kMm94, inst, clients, n, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG));
    update(adev, kMm94, inst, mmhub_v9_4_map.cg_cntl, kCgLs, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS));
  }
  return 0;
}

int mmhub_v1_7_set_clockgating(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  static constexpr u32 clients[] = {mmhub_v1_7_mmDAGB0_CNTL_MISC2_CG, mmhub_v1_7_mmDAGB1_CNTL_MISC2_CG};
  // Unlike the other two hubs, a missing capability leaves the registers as they are instead of
  // switching gating off.
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG) mgcg_part(adev, kMm17, 0, clients, 2, gate);
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS) update(adev, kMm17, 0, mmhub_v1_7_map.cg_cntl, kCgLs, gate);
  return 0;
}

template <const hub_desc& D, u32 Client>
void get_clockgating(zeduve_device* adev, u32* flags) {
  if (vf(adev)) *flags = 0;
  const u32 cg = rd(adev, D, 0, D.map->cg_cntl);
  const u32 client = rd(adev, D, 0, Client);
  // Medium-grain gating is reported when the hub bit is set and the client's disable bits are all
  // clear. Just one client register of instance 0 is sampled, on the basis that mgcg_part sets
  // them all alike.
  if ((cg & kCgMgcg) && !(client & kClientDisables)) *flags |= ZEDUVE_CG_SUPPORT_MC_MGCG;
  if (cg & kCgLs) *flags |= ZEDUVE_CG_SUPPORT_MC_LS;
}

constexpr u32 ZEDUVE_PG_SUPPORT_MMHUB = 1u << 13;
constexpr u32 ZEDUVE_IP_BLOCK_TYPE_GMC_SMU = 1;   // the power interface's block number of the GMC

void mmhub_v1_0_update_power_gating(zeduve_device* adev, bool enable) {
  // Acts on enable requests alone; a request to disable returns without informing the power
  // firmware.
  if (!enable || vf(adev) || !(adev->pg_flags & ZEDUVE_PG_SUPPORT_MMHUB)) return;
  (void)zeduve_dpm_set_powergating_by_smu(adev, ZEDUVE_IP_BLOCK_TYPE_GMC_SMU, true);
}

}  // namespace

// The GFX hub offers no framebuffer location query, so callers must take it from an MM hub table
// or test for null.
constexpr zeduve_gfxhub_funcs gfxhub_v1_0_funcs = {
    .get_fb_location = nullptr,
    .get_mc_fb_offset = gfxhub_get_mc_fb_offset,
    .setup_vm_pt_regs = setup_vm_pt_regs<kGfx10>,
    .gart_enable = gart_enable<kGfx10>,
    .gart_disable = gart_disable<kGfx10>,
    .set_fault_enable_default = set_fault_enable_default<kGfx10>,
    .init = hub_init<kGfx10>,
    .get_xgmi_info = gfxhub_v1_1_get_xgmi_info,
    .utcl2_harvest = nullptr,
};

constexpr zeduve_mmhub_funcs mmhub_v1_0_funcs = {
    .get_fb_location = get_fb_location<kMm10>,
    .init = hub_init<kMm10>,
    .gart_enable = gart_enable<kMm10>,
    .set_fault_enable_default = set_fault_enable_default<kMm10>,
    .gart_disable = gart_disable<kMm10>,
    .set_clockgating = mmhub_v1_0_set_clockgating,
    .get_clockgating = get_clockgating<kMm10, mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG>,
    .setup_vm_pt_regs = setup_vm_pt_regs<kMm10>,
    .update_power_gating = mmhub_v1_0_update_power_gating,
};

// A null update_power_gating marks a hub without this control, here and in the 1.7 table; callers
// have to test it before the call.
constexpr zeduve_mmhub_funcs mmhub_v9_4_funcs = {
    .get_fb_location = get_fb_location<kMm94>,
    .init = hub_init<kMm94>,
    .gart_enable = gart_enable<kMm94>,
    .set_fault_enable_default = set_fault_enable_default<kMm94>,
    .gart_disable = gart_disable<kMm94>,
    .set_clockgating = mmhub_v9_4_set_clockgating,
    .get_clockgating = get_clockgating<kMm94, mmhub_v9_4_mmDAGB0_CNTL_MISC2_CG>,
    .setup_vm_pt_regs = setup_vm_pt_regs<kMm94>,
    .update_power_gating = nullptr,
};

constexpr zeduve_mmhub_funcs mmhub_v1_7_funcs = {
    .get_fb_location = get_fb_location<kMm17>,
    .init = hub_init<kMm17>,
    .gart_enable = gart_enable<kMm17>,
    .set_fault_enable_default = set_fault_enable_default<kMm17>,
    .gart_disable = gart_disable<kMm17>,
    .set_clockgating = mmhub_v1_7_set_clockgating,
    .get_clockgating = get_clockgating<kMm17, mmhub_v1_7_mmDAGB0_CNTL_MISC2_CG>,
    .setup_vm_pt_regs = setup_vm_pt_regs<kMm17>,
    .update_power_gating = nullptr,
};

}  // namespace orv
