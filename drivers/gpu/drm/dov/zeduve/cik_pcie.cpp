// Pieces the CIK and SI SoC code share: the PCIe link-speed raise with its
// gen 3 equalization retry, index/data pairs, the register-read service
// over a table, the configuration reset, HDP flushes and PCIe counters.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// Gives the CIK and SI code its shared register plumbing and the PCIe link-speed raise. The
// index/data helpers write an index and then use the data register under the caller's lock with
// interrupts off, so no other user of the pair can move the index in between. The register-read
// service, ROM reader, HDP writes and usage counters each work alone on the device they are given.
// The link raise works on both ends of the link, the GPU and the bridge above it, and takes its
// register numbers and accessors from a cik_pcie_link.
u32 cik_pair_read(zeduve_device* adev, spinlock_t* lock, u32 index, u32 data, u32 reg) {
  u32 flags;
  spin_lock_irqsave(lock, flags);
  WREG32(index, reg);
  const u32 v = RREG32(data);
  spin_unlock_irqrestore(lock, flags);
  return v;
}

// The lock must be the one used for reads of the same pair, or the two could interleave.
void cik_pair_write(zeduve_device* adev, spinlock_t* lock, u32 index, u32 data, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(lock, flags);
  WREG32(index, reg);
  WREG32(data, v);
  spin_unlock_irqrestore(lock, flags);
}

u32 cik_uvd_ctx_rreg(zeduve_device* adev, u32 reg) {
  // Addresses are cut to nine bits, so 0x234 reaches the same register as 0x034.
  return cik_pair_read(adev, &adev->uvd_ctx_idx_lock, cik_mmUVD_CTX_INDEX, cik_mmUVD_CTX_DATA,
                       reg & UVD_CTX_ADDR_MASK_9);
}
void cik_uvd_ctx_wreg(zeduve_device* adev, u32 reg, u32 v) {
  cik_pair_write(adev, &adev->uvd_ctx_idx_lock, cik_mmUVD_CTX_INDEX, cik_mmUVD_CTX_DATA, reg & UVD_CTX_ADDR_MASK_9,
                 v);
}

void cik_read_rom_dwords(zeduve_device* adev, u32 data_reg, u8* bios, u32 length_bytes) {
  // The sum is done in 64 bits because a length near the 32-bit limit would wrap: 0xFFFFFFFF + 3
  // would become 2 and give no dwords.
  const u32 dwords = static_cast<u32>((u64{length_bytes} + 3) / 4);
  for (u32 i = 0; i < dwords; i++) {
    const u32 v = RREG32(data_reg);
    const u32 at = i * 4;
    // With a length of 6 there are two dwords: the first stores 4 bytes, the second starts at 4
    // and stores the 2 that remain. Bytes leave each dword lowest first.
    const u32 n = length_bytes - at < 4 ? length_bytes - at : 4;
    for (u32 b = 0; b < n; b++) bios[at + b] = static_cast<u8>(v >> (8 * b));
  }
}

bool cik_bridge_has_clock_pm(zeduve_device* adev) {
  pci_dev* root = adev->pdev->bus->self;
  if (!root) return false;
  // Starts at 0 because the result of the read is ignored; a read that stores nothing then counts
  // as no clock power management.
  u32 lnkcap = 0;
  (void)pcie_capability_read_dword(root, PCI_EXP_LNKCAP, &lnkcap);
  return lnkcap & (1u << 18);
}

void cik_rmw(zeduve_device* adev, u32 (*rreg)(zeduve_device*, u32), void (*wreg)(zeduve_device*, u32, u32), u32 reg,
             u32 clear, u32 set) {
  const u32 old = rreg(adev, reg);
  // A bit in both masks ends up set, because set is applied last.
  const u32 v = (old & ~clear) | set;
  if (v != old) wreg(adev, reg, v);
}

int cik_read_register_table(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value,
                            const cik_allowed_reg* table, u32 count) {
  *value = 0;
  for (u32 i = 0; i < count; i++) {
    if (table[i].reg != reg_offset) continue;
    const zeduve_gfx_config& g = adev->gfx.config;
    if (table[i].indexed) {
      // All ones means no particular engine or array was asked for; the cache has no such entry,
      // so index 0 answers.
      const u32 se = se_num == 0xFFFFFFFFu ? 0 : se_num;
      const u32 sh = sh_num == 0xFFFFFFFFu ? 0 : sh_num;
      // The indices come from the caller's request: past the cache there is
      // no such shader engine or array.
      if (se >= 4 || sh >= 2) return -EINVAL;
      const zeduve_rb_config& rb = g.rb_config[se][sh];
      switch (reg_offset) {
        case 0x263D: *value = rb.rb_backend_disable; break;
        case 0x26DF: *value = rb.user_rb_backend_disable; break;
        case 0xA0D4: *value = rb.raster_config; break;
        // Stands for 0xA0D5, the one indexed offset of the CIK table without a case. A new indexed
        // entry needs its own case, or it would return this value.
        default: *value = rb.raster_config_1; break;
      }
      return 0;
    }
    // Offsets that are not indexed ignore the engine and array numbers. The tile ranges map
    // straight onto their arrays: 0x2650 is tile_mode_array[12], and 0x2670 is
    // macrotile_mode_array[12]. What is left is read from the hardware.
    if (reg_offset == 0x9D8) *value = g.mc_arb_ramcfg;
    else if (reg_offset == 0x263E) *value = g.gb_addr_config;
    else if (reg_offset >= 0x2644 && reg_offset <= 0x2663) *value = g.tile_mode_array[reg_offset - 0x2644];
    else if (reg_offset >= 0x2664 && reg_offset <= 0x2673) *value = g.macrotile_mode_array[reg_offset - 0x2664];
    else *value = RREG32(reg_offset);
    return 0;
  }
  return -EINVAL;
}

int cik_pci_config_reset_wait(zeduve_device* adev) {
  // Bus mastering goes off first, so the GPU starts no new DMA as it is reset. It comes back on
  // only once the device answers; after a time-out it stays off.
  pci_clear_master(adev->pdev);
  zeduve_device_pci_config_reset(adev);
  udelay(100);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    // Reads from a PCI device that does not respond return all ones, so another value shows that
    // the chip is back.
    if (RREG32(mmCONFIG_MEMSIZE) != 0xFFFFFFFFu) {
      pci_set_master(adev->pdev);
      adev->has_hw_reset = true;
      return 0;
    }
    udelay(1);
  }
  return -EINVAL;
}

namespace {
void hdp_write(zeduve_device* adev, zeduve_ring* ring, u32 reg) {
  // On a ring the write takes its place among the queued commands and happens when the ring gets
  // there. With no ring, or one without emit_wreg, the register is written at once.
  if (ring && ring->funcs && ring->funcs->emit_wreg) {
    ring->funcs->emit_wreg(ring, reg, 1);
    return;
  }
  // The read that follows pushes the posted write out to the device before the function returns.
  WREG32(reg, 1);
  (void)RREG32(reg);
}
}  // namespace

void cik_flush_hdp(zeduve_device* adev, zeduve_ring* ring) { hdp_write(adev, ring, mmHDP_MEM_COHERENCY_FLUSH_CNTL); }
void cik_invalidate_hdp(zeduve_device* adev, zeduve_ring* ring) { hdp_write(adev, ring, mmHDP_DEBUG0); }
u32 cik_get_config_memsize(zeduve_device* adev) { return RREG32(mmCONFIG_MEMSIZE); }

void cik_sample_pcie_usage(zeduve_device* adev, u32 cntl, u32 sel, u32 c0, u32 c1, u64* count0, u64* count1) {
  WREG32_PCIE(sel, 0x6828);   // event 40 in bits 0-7, event 104 in bits 8-15
  WREG32_PCIE(cntl, 5);       // reset and start
  msleep(1000);
  WREG32_PCIE(cntl, 2);       // latch and stop
  // The select register also holds the upper eight bits of each count, in bits 16-23 and 24-31. If
  // it reads 0x02016828 and the first counter reads 5, *count0 is 0x100000005.
  const u32 perf = RREG32_PCIE(sel);
  *count0 = RREG32_PCIE(c0) | u64{(perf >> 16) & 0xFF} << 32;
  *count1 = RREG32_PCIE(c1) | u64{(perf >> 24) & 0xFF} << 32;
}

// --- The link-speed raise -------------------------------------------------------------------

namespace {

constexpr u32 GEN2_SUPPORT = 1u << 17;
constexpr u32 GEN3_SUPPORT = 1u << 18;
constexpr u16 LNKCTL_HAWD = 0x200;        // hardware-autonomous width disable
constexpr u16 LNKCTL2_EQ_MASK = 0x390;    // bits 4 and 7-9 of link control 2
constexpr u16 LNKCTL2_TLS_MASK = 0xF;     // target link speed
constexpr u16 DEVSTA_TRPND = 0x20;        // transactions pending
constexpr int PCIE_DEVSTA = 0x0A;

u16 cap_read(pci_dev* d, int pos) {
  // Starts at 0 because the result of the read is ignored.
  u16 v = 0;
  (void)pcie_capability_read_word(d, pos, &v);
  return v;
}
void cap_write(pci_dev* d, int pos, u16 v) { (void)pcie_capability_write_word(d, pos, v); }
// Takes only the named bits from the saved value and keeps the current state of the rest: current
// 0x0043, saved 0x0200 and bits 0x200 give 0x0243.
void cap_restore(pci_dev* d, int pos, u16 saved, u16 bits) {
  cap_write(d, pos, static_cast<u16>((cap_read(d, pos) & ~bits) | (saved & bits)));
}

}  // namespace

void cik_pcie_gen3_enable(zeduve_device* adev, const cik_pcie_link& l) {
  if (!adev->pdev->bus->self || zeduve_pcie_gen2 == 0 || (adev->flags & ZEDUVE_IS_APU)) return;
  const u32 mask = adev->pm.pcie_gen_mask;
  if (!(mask & (GEN2_SUPPORT | GEN3_SUPPORT))) return;
  const bool gen3 = mask & GEN3_SUPPORT;
  const u32 speed_cntl = l.rreg(adev, l.speed_cntl);
  const u32 rate = (speed_cntl & LC_CURRENT_DATA_RATE_MASK) >> LC_CURRENT_DATA_RATE_SHIFT;
  if (gen3) {
    // The rate field counts from 0, so 2 is gen 3 and 1 is gen 2, one less than the target speed
    // written further down.
    if (rate == 2) {
      printk(KERN_INFO "[drm] PCIE gen 3 link speeds already enabled\n");
      return;
    }
    printk(KERN_INFO "[drm] enabling PCIE gen 3 link speeds, disable with zeduve.pcie_gen2=0\n");
  } else {
    if (rate == 1) {
      printk(KERN_INFO "[drm] PCIE gen 2 link speeds already enabled\n");
      return;
    }
    printk(KERN_INFO "[drm] enabling PCIE gen 2 link speeds, disable with zeduve.pcie_gen2=0\n");
  }
  pci_dev* gpu = adev->pdev;
  pci_dev* root = gpu->bus->self;
  // Both ends must have a PCIe capability, since link control is changed on the bridge as well as
  // the GPU.
  if (!root->pcie_cap || !gpu->pcie_cap) return;

  if (gen3) {
    // The width stays while the link retrains.
    cap_write(root, PCI_EXP_LNKCTL, cap_read(root, PCI_EXP_LNKCTL) | LNKCTL_HAWD);
    cap_write(gpu, PCI_EXP_LNKCTL, cap_read(gpu, PCI_EXP_LNKCTL) | LNKCTL_HAWD);
    const u32 st = RREG32_PCIE(l.status1);
    const u32 current_lw = (st >> LC_OPERATING_LINK_WIDTH_SHIFT) & 0x7;
    const u32 max_lw = (st >> LC_DETECTED_LINK_WIDTH_SHIFT) & 0x7;
    if (current_lw < max_lw) {
      const u32 w = l.rreg(adev, l.width_cntl);
      // Asks for the widest detected width when the link runs narrower and can renegotiate. Bits
      // 0-2 and 13 are cleared first; a max_lw of 6 then puts 0x1506 into the register.
      if (w & LC_RENEGOTIATION_SUPPORT) l.wreg(adev, l.width_cntl, (w & ~(0x7u | 0x2000u)) | max_lw | 0x1500u);
    }
    for (int i = 0; i < 10; i++) {
      // Pending transactions on the GPU end the passes early. Otherwise ten passes of 100 ms run,
      // about a second in all.
      if (cap_read(gpu, PCIE_DEVSTA) & DEVSTA_TRPND) break;
      const u16 bridge_cfg = cap_read(root, PCI_EXP_LNKCTL);
      const u16 gpu_cfg = cap_read(gpu, PCI_EXP_LNKCTL);
      const u16 bridge_cfg2 = cap_read(root, PCI_EXP_LNKCTL2);
      const u16 gpu_cfg2 = cap_read(gpu, PCI_EXP_LNKCTL2);
      // The link is quiesced before equalization is redone, and released only after the link
      // control bits are back in place.
      l.wreg(adev, l.cntl4, l.rreg(adev, l.cntl4) | LC_SET_QUIESCE);
      l.wreg(adev, l.cntl4, l.rreg(adev, l.cntl4) | LC_REDO_EQ);
      if (l.busy_wait) udelay(100000);
      else msleep(100);
      // Retraining may disturb these settings, so the bits copied at the start of this pass are
      // put back at both ends.
      cap_restore(root, PCI_EXP_LNKCTL, bridge_cfg, LNKCTL_HAWD);
      cap_restore(gpu, PCI_EXP_LNKCTL, gpu_cfg, LNKCTL_HAWD);
      cap_restore(root, PCI_EXP_LNKCTL2, bridge_cfg2, LNKCTL2_EQ_MASK);
      cap_restore(gpu, PCI_EXP_LNKCTL2, gpu_cfg2, LNKCTL2_EQ_MASK);
      l.wreg(adev, l.cntl4, l.rreg(adev, l.cntl4) & ~LC_SET_QUIESCE);
    }
  }

  // Software speed changes are enabled and hardware ones blocked before the target is written; the
  // change itself is started last, once the target is in place.
  l.wreg(adev, l.speed_cntl,
         (speed_cntl & ~LC_FORCE_DIS_SW_SPEED_CHANGE) | LC_FORCE_EN_SW_SPEED_CHANGE | LC_FORCE_DIS_HW_SPEED_CHANGE);
  const u16 target = gen3 ? 3 : (mask & GEN2_SUPPORT) ? 2 : 1;
  cap_write(gpu, PCI_EXP_LNKCTL2, static_cast<u16>((cap_read(gpu, PCI_EXP_LNKCTL2) & ~LNKCTL2_TLS_MASK) | target));
  l.wreg(adev, l.speed_cntl, l.rreg(adev, l.speed_cntl) | LC_INITIATE_LINK_SPEED_CHANGE);
  // A link that does not finish its change in time is left as it is.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    // The initiate bit reading back as 0 is the sign that the change has finished.
    if (!(l.rreg(adev, l.speed_cntl) & LC_INITIATE_LINK_SPEED_CHANGE)) break;
    udelay(1);
  }
}

}  // namespace orv
