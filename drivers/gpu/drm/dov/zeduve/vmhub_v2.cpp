// The GART sequence the four NV hub members share, over each member's
// register map and strides; what a member skips in a virtual function is
// decided here from its record.
#include "drivers/gpu/drm/dov/zeduve/vmhub_v2.h"

#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "include/kernel/printk.h"

namespace orv::vmhub_v2 {

using namespace regs;

namespace {

constexpr u32 lo32(u64 v) { return static_cast<u32>(v); }
constexpr u32 hi32(u64 v) { return static_cast<u32>(v >> 32); }
bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
bool is(const desc& d, member a, member b) { return d.m == a || d.m == b; }

// Bits 11 to 13 are cleared as a group before kL1TlbSet puts back 11 and 12, so that field reads 3
// whatever it held before. Bit 5 is cleared and stays 0.
constexpr u32 kL1TlbClear = (1u << 5) | (1u << 11) | (1u << 12) | (1u << 13);
constexpr u32 kL1TlbSet = 0x1859u;   // bits 0, 3, 4, 6, 11, 12
// Keep mask: clears bits 1, 8 and 18 to 25. kL2CntlOr then sets 0, 11 and 19, so bit 19 is the
// only one left set in the 18 to 25 range.
constexpr u32 kL2CntlAnd = 0xFC03FEFDu;
constexpr u32 kL2CntlOr = 0x80801u;
constexpr u32 kL2Cntl5 = 0x3FE0u;

}  // namespace

// Offsets in the member's map are relative to its register segment. rd and wr resolve them to
// absolute registers on each call, so they do not depend on init having run.
u32 rd(zeduve_device* adev, const desc& d, u32 off) {
  return soc15_rlc_rreg(adev, soc15_reg(adev, d.ip, 0, d.seg, off), SOC15_RLC_PLAIN, d.ip);
}
void wr(zeduve_device* adev, const desc& d, u32 off, u32 v) {
  soc15_rlc_wreg(adev, soc15_reg(adev, d.ip, 0, d.seg, off), v, SOC15_RLC_PLAIN, d.ip);
}

// Stores absolute addresses for context 0 and engine 0 only. Users of the hub record reach context
// or engine n by adding n times the matching stride, so addresses and strides must come from the
// same desc.
void init(zeduve_device* adev, const desc& d) {
  zeduve_vmhub& h = adev->vmhub[d.hub];
  const vmhub_map& m = *d.map;
  auto at = [&](u32 off) { return soc15_reg(adev, d.ip, 0, d.seg, off); };
  h.ctx0_pt_base_lo = at(m.ctx0_base_lo);
  h.ctx0_pt_base_hi = at(m.ctx0_base_hi);
  h.inv_eng0_sem = at(m.eng0_sem);
  h.inv_eng0_req = at(m.eng0_req);
  h.inv_eng0_ack = at(m.eng0_ack);
  h.ctx0_cntl = at(m.ctx0_cntl);
  h.l2_fault_status = at(m.fault_status);
  h.l2_fault_cntl = at(m.fault_cntl);
  h.ctx_stride = d.strides.ctx;
  h.ctx_addr_stride = d.strides.ctx_addr;
  h.eng_stride = d.strides.eng;
  h.eng_addr_stride = d.strides.eng_addr;
  h.ctx_cntl_fault_bits = VM_CTX_CNTL_FAULT_INTERRUPTS;
  h.hub_funcs = d.funcs;
}

// The base is split into halves without a shift, unlike in write_shifted, so the caller passes it
// already in register form. gart_enable uses this for context 0 and writes no base for contexts 1
// to 15.
void setup_vm_pt_regs(zeduve_device* adev, const desc& d, u32 vmid, u64 base) {
  wr(adev, d, d.map->ctx0_base_lo + d.strides.ctx_addr * vmid, lo32(base));
  wr(adev, d, d.map->ctx0_base_hi + d.strides.ctx_addr * vmid, hi32(base));
}

namespace {

// Stores a byte address as a 4 KiB page number over two registers: 0x123456789000 gives lo
// 0x23456789 and hi 0x1.
void write_shifted(zeduve_device* adev, const desc& d, u32 lo, u32 hi, u64 x) {
  wr(adev, d, lo, lo32(x >> 12));
  wr(adev, d, hi, lo32(x >> 44));
}

void apertures(zeduve_device* adev, const desc& d) {
  const vmhub_map& m = *d.map;
  const zeduve_gmc& g = adev->gmc;
  const bool v = vf(adev);
  // GFX hub 2.0 and MM hub 2.0 leave the apertures to the host.
  if (!(v && is(d, member::gfx_2_0, member::mm_2_0))) {
    wr(adev, d, m.agp_base, 0);
    // AGP bounds are in 16 MiB units (shift 24), the system aperture below in 256 KiB units (shift
    // 18).
    wr(adev, d, m.agp_bot, lo32(g.agp_start >> 24));
    wr(adev, d, m.agp_top, lo32(g.agp_end >> 24));
    // One system aperture has to span both framebuffer and AGP, hence the lower start and the
    // higher end. With fb 0x100000000 to 0x1FFFFFFFF and AGP 0x200000000 to 0x2FFFFFFFF, the
    // registers get 0x4000 and 0xBFFF.
    const u64 low = g.fb_start < g.agp_start ? g.fb_start : g.agp_start;
    const u64 high = g.fb_end > g.agp_end ? g.fb_end : g.agp_end;
    wr(adev, d, m.sys_low, lo32(low >> 18));
    wr(adev, d, m.sys_high, lo32(high >> 18));
  }
  // Narrower than the test above: in a virtual function MM hub 2.0 skips the apertures but still
  // sets its default page.
  if (!(v && d.m == member::gfx_2_0)) {
    const u64 pa = zeduve_gmc_vram_mc2pa(adev, adev->vram_scratch_gpu_addr);
    wr(adev, d, m.default_page_lo, lo32(pa >> 12));
    wr(adev, d, m.default_page_hi, lo32(pa >> 44));
  }
  wr(adev, d, m.fault_default_lo, lo32(adev->dummy_page_addr >> 12));
  wr(adev, d, m.fault_default_hi, 0);
  wr(adev, d, m.fault_cntl2, rd(adev, d, m.fault_cntl2) | (1u << 18));
}

}  // namespace

int gart_enable(zeduve_device* adev, const desc& d) {
  const vmhub_map& m = *d.map;
  const vmhub_strides& s = d.strides;
  const zeduve_gmc& g = adev->gmc;
  const bool v = vf(adev);
  if (v && is(d, member::gfx_2_1, member::mm_2_3)) {
    wr(adev, d, m.fb_base, lo32(g.vram_start >> 24));
    wr(adev, d, m.fb_top, lo32(g.vram_end >> 24));
  }
  // Context 0: the GART table is the only page-table source.
  setup_vm_pt_regs(adev, d, 0, zeduve_gmc_pd_addr(zeduve_gart_table_bo(adev)));
  write_shifted(adev, d, m.ctx0_start_lo, m.ctx0_start_hi, g.gart_start);
  write_shifted(adev, d, m.ctx0_end_lo, m.ctx0_end_hi, g.gart_end);
  apertures(adev, d);
  // L1 TLB: memory type 3, no address translation service.
  wr(adev, d, m.l1_tlb_cntl, (rd(adev, d, m.l1_tlb_cntl) & ~kL1TlbClear) | kL1TlbSet);
  // L2 cache: on, fragment processing off.
  if (!v || d.m == member::mm_2_3) {
    wr(adev, d, m.l2_cntl, (rd(adev, d, m.l2_cntl) & kL2CntlAnd) | kL2CntlOr);
    wr(adev, d, m.l2_cntl2, rd(adev, d, m.l2_cntl2) | 3u);
    wr(adev, d, m.l2_cntl3, g.walk_further ? VM_L2_CNTL3_WALK_FURTHER : VM_L2_CNTL3_DEFAULT);
    wr(adev, d, m.l2_cntl4, 1u);
    wr(adev, d, d.l2_cntl5, kL2Cntl5);
  }
  // Context 0 control: enabled, depth 0, block size untouched.
  wr(adev, d, m.ctx0_cntl, (rd(adev, d, m.ctx0_cntl) & ~0x86u) | 1u);
  // Identity aperture closed.
  if (!(v && is(d, member::mm_2_0, member::gfx_2_1))) {
    // The low bound becomes 0xFFFFFFFFF and the four registers after it 0, so the range starts
    // above its end and matches nothing.
    wr(adev, d, m.identity_lo_lo, 0xFFFFFFFF);
    wr(adev, d, m.identity_lo_lo + 1, 0xF);
    for (u32 k = 2; k < 6; ++k) wr(adev, d, m.identity_lo_lo + k, 0);
  }
  // Contexts 1 to 15.
  const zeduve_vm_manager& vmm = adev->vm_manager;
  // The field holds block_size minus 9 in four bits, so block_size must lie in 9 to 24; a smaller
  // value wraps. num_level 3 with block_size 12 gives 0x6 and 0x18, which with the enable bit make
  // 0x1F, or 0x9F with retry, before the fault bits.
  const u32 levels = vmm.num_level, block = vmm.block_size - 9;
  const bool retry = g.noretry == 0;
  // The end register is inclusive and max_pfn is already a page number, so it is split without a
  // shift. max_pfn must not be 0, or the end wraps to the largest value.
  const u64 last = vmm.max_pfn - 1;
  for (u32 i = 1; i < VMHUB_CONTEXTS; ++i) {
    const u32 cntl = m.ctx0_cntl + s.ctx * i;
    u32 x = rd(adev, d, cntl) & ~0xFEu;
    x |= 1u | (levels & 3u) << 1 | (block & 0xFu) << 3 | VM_CTX_CNTL_FAULT_DEFAULTS | (retry ? 1u << 7 : 0u);
    wr(adev, d, cntl, x);
    wr(adev, d, m.ctx0_start_lo + s.ctx_addr * i, 0);
    wr(adev, d, m.ctx0_start_hi + s.ctx_addr * i, 0);
    wr(adev, d, m.ctx0_end_lo + s.ctx_addr * i, lo32(last));
    wr(adev, d, m.ctx0_end_hi + s.ctx_addr * i, hi32(last));
  }
  // Invalidation engines: the whole address space.
  for (u32 e = 0; e < VMHUB_ENGINES; ++e) {
    wr(adev, d, m.eng0_addr_lo + s.eng_addr * e, 0xFFFFFFFF);
    wr(adev, d, m.eng0_addr_hi + s.eng_addr * e, 0x1F);
  }
  return 0;
}

// Contexts are switched off before the TLB and cache that serve them. Only the enable bits and
// l2_cntl3 are undone; apertures and page-table bases keep their values, and gart_enable programs
// the control registers again.
void gart_disable(zeduve_device* adev, const desc& d) {
  const vmhub_map& m = *d.map;
  for (u32 i = 0; i < VMHUB_CONTEXTS; ++i) wr(adev, d, m.ctx0_cntl + d.strides.ctx * i, 0);
  wr(adev, d, m.l1_tlb_cntl, rd(adev, d, m.l1_tlb_cntl) & ~((1u << 0) | (1u << 6)));
  if (vf(adev) && d.m == member::gfx_2_0) return;
  wr(adev, d, m.l2_cntl, rd(adev, d, m.l2_cntl) & ~1u);
  wr(adev, d, m.l2_cntl3, 0);
}

// True sets every bit of the default mask; false clears them all and sets the halt bit instead.
// Bits outside these keep their value.
void set_fault_enable_default(zeduve_device* adev, const desc& d, bool value) {
  if (vf(adev) && is(d, member::gfx_2_1, member::mm_2_0)) return;
  const u32 off = d.map->fault_cntl;
  u32 v = rd(adev, d, off) & ~VM_FAULT_CNTL_DEFAULT_MASK;
  v |= value ? VM_FAULT_CNTL_DEFAULT_MASK : VM_FAULT_CNTL_HALT;
  wr(adev, d, off, v);
}

// Only prints; no register is read or cleared, and name comes from the caller rather than from the
// client ID. Status 0x40A31 shows client 0x5, MORE_FAULTS 1, WALKER_ERROR 0, PERMISSION_FAULTS 3,
// MAPPING_ERROR 0 and RW 1.
void print_fault_status(const desc& d, u32 status, const char* name) {
  const bool gfx = is(d, member::gfx_2_0, member::gfx_2_1);
  if (gfx) printk(KERN_ERR "zeduve: GCVM_L2_PROTECTION_FAULT_STATUS:0x%08X\n", status);
  else printk(KERN_ERR "zeduve: MMVM_L2_PROTECTION_FAULT_STATUS:0x%08X\n", status);
  const u32 cid = (status >> 9) & 0x1FFu;
  printk(KERN_ERR "zeduve: \t Faulty UTCL2 client ID: %s (0x%x)\n", name, cid);
  printk(KERN_ERR "zeduve: \t MORE_FAULTS: 0x%lx\n", static_cast<unsigned long>(status & 1u));
  printk(KERN_ERR "zeduve: \t WALKER_ERROR: 0x%lx\n", static_cast<unsigned long>((status >> 1) & 7u));
  printk(KERN_ERR "zeduve: \t PERMISSION_FAULTS: 0x%lx\n", static_cast<unsigned long>((status >> 4) & 0xFu));
  printk(KERN_ERR "zeduve: \t MAPPING_ERROR: 0x%lx\n", static_cast<unsigned long>((status >> 8) & 1u));
  if (gfx) printk(KERN_ERR "zeduve: \t RW: 0x%lx\n", static_cast<unsigned long>((status >> 18) & 1u));
  else printk(KERN_ERR "zeduve: \t RW: 0x%x\n", (status >> 18) & 1u);
}

}  // namespace orv::vmhub_v2
