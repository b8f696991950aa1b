// The IH blocks of the SOC15 and NV families.  The three share one design:
// ring 0 (and on the 4.x blocks rings 1 and 2) in OSSSYS registers, a
// software ring without registers, the read pointer through the doorbell,
// overflow recovery in get_wptr and a self interrupt that hands rings 1 and
// 2 to their work items.  `ih_ver` tells the blocks apart where they differ.
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

namespace {

// Sets up, runs and shuts down the interrupt rings held in adev->irq, with one body of code for
// all three block versions. sw_init creates the rings and caches each one's register offsets in
// ih_regs, and the later steps reach the hardware through those slots, so it has to run before
// irq_init. irq_init, used for both start and resume, turns the rings off, programs them and turns
// them on again. At run time get_wptr and set_rptr move the two ends of a ring, while self_irq
// schedules the work for rings 1 and 2. A ring_size of zero marks a ring as absent, and the loops
// over rings skip it.
enum class ih_ver { v4_0, v4_2, v5_0 };

// Sizes are in bytes. With 32-byte vectors ring 0 holds 8192 entries and each 4096-byte ring holds
// 128.
constexpr u32 IH_RING0_SIZE = 256 * 1024;
constexpr u32 IH_RING12_SIZE = 4096;
constexpr u32 IH_SOFT_SIZE = 4096;
// ih_regs slots.
enum : u32 { R_BASE, R_BASE_HI, R_CNTL, R_WPTR, R_RPTR, R_DOORBELL, R_WB_LO, R_WB_HI, R_PSP_ID };

u32 osssys(zeduve_device* adev, u32 off) { return soc15_reg(adev, OSSSYS_HWIP, 0, 0, off); }
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool direct_load(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT; }
// A virtual function's IH control registers are programmed by the host
// through the security processor.
bool through_psp(zeduve_device* adev) { return zeduve_sriov_vf(adev); }

zeduve_ih_ring* ring_of(zeduve_device* adev, int i) {
  return i == 0 ? &adev->irq.ih : i == 1 ? &adev->irq.ih1 : &adev->irq.ih2;
}
bool exists(const zeduve_ih_ring* ih) { return ih->ring_size != 0; }

// Caches the ring's register offsets in ih_regs so that the other functions need not know which
// register set a block uses. The order of each offset list must match the R_ slot order, because
// the copy loops go by position.
void fill_regs(zeduve_device* adev, ih_ver v, int i) {
  u32* r = ring_of(adev, i)->ih_regs;
  if (i == 0) {
    const u32 o[] = {ih_mmIH_RB_BASE, ih_mmIH_RB_BASE_HI, ih_mmIH_RB_CNTL, ih_mmIH_RB_WPTR, ih_mmIH_RB_RPTR,
                     ih_mmIH_DOORBELL_RPTR, ih_mmIH_RB_WPTR_ADDR_LO, ih_mmIH_RB_WPTR_ADDR_HI};
    for (u32 k = 0; k < 8; ++k) r[k] = osssys(adev, o[k]);
    r[R_PSP_ID] = 0;
    return;
  }
  const bool z20 = v == ih_ver::v4_2;
  const u32 o1[] = {z20 ? ih_z20_mmIH_RB_BASE_RING1 : ih_mmIH_RB_BASE_RING1,
                    z20 ? ih_z20_mmIH_RB_BASE_HI_RING1 : ih_mmIH_RB_BASE_HI_RING1,
                    z20 ? ih_z20_mmIH_RB_CNTL_RING1 : ih_mmIH_RB_CNTL_RING1,
                    z20 ? ih_z20_mmIH_RB_WPTR_RING1 : ih_mmIH_RB_WPTR_RING1,
                    z20 ? ih_z20_mmIH_RB_RPTR_RING1 : ih_mmIH_RB_RPTR_RING1,
                    z20 ? ih_z20_mmIH_DOORBELL_RPTR_RING1 : ih_mmIH_DOORBELL_RPTR_RING1};
  const u32 o2[] = {z20 ? ih_z20_mmIH_RB_BASE_RING2 : ih_mmIH_RB_BASE_RING2,
                    z20 ? ih_z20_mmIH_RB_BASE_HI_RING2 : ih_mmIH_RB_BASE_HI_RING2,
                    z20 ? ih_z20_mmIH_RB_CNTL_RING2 : ih_mmIH_RB_CNTL_RING2,
                    z20 ? ih_z20_mmIH_RB_WPTR_RING2 : ih_mmIH_RB_WPTR_RING2,
                    z20 ? ih_z20_mmIH_RB_RPTR_RING2 : ih_mmIH_RB_RPTR_RING2,
                    z20 ? ih_z20_mmIH_DOORBELL_RPTR_RING2 : ih_mmIH_DOORBELL_RPTR_RING2};
  const u32* o = i == 1 ? o1 : o2;
  for (u32 k = 0; k < 6; ++k) r[k] = osssys(adev, o[k]);
  // Rings 1 and 2 have no write-back address registers here. The slots stay 0, and irq_init must
  // not write through them.
  r[R_WB_LO] = r[R_WB_HI] = 0;
  // The security processor names a control register by ring number, so ring 0 uses id 0, ring 1 id
  // 1 and ring 2 id 2.
  r[R_PSP_ID] = static_cast<u32>(i);
}

// Writes a ring's control register, through the security processor where
// the host owns it.  -110 when that fails.
int write_cntl(zeduve_device* adev, ih_ver v, zeduve_ih_ring* ih, u32 value, bool message) {
  if (through_psp(adev)) {
    if (psp_program_register(&adev->psp, ih->ih_regs[R_PSP_ID], value)) {
      if (message) {
        if (v == ih_ver::v5_0) DRM_ERROR("PSP program IH_RB_CNTL failed!\n");
        else dev_err(adev->dev, "zeduve: PSP program IH_RB_CNTL failed!\n");
      }
      return -ETIMEDOUT;
    }
    return 0;
  }
  WREG32_NO_KIQ(ih->ih_regs[R_CNTL], value);
  return 0;
}

// Turns the existing hardware rings on or off, starting with ring 0. A refused control write ends
// the walk with -ETIMEDOUT, and the rings before it keep their new state.
int toggle(zeduve_device* adev, ih_ver v, bool enable) {
  for (int i = 0; i < 3; ++i) {
    zeduve_ih_ring* ih = ring_of(adev, i);
    if (!exists(ih)) continue;
    u32 cntl = RREG32(ih->ih_regs[R_CNTL]);
    cntl = enable ? cntl | IH_RB_CNTL_RB_ENABLE : cntl & ~IH_RB_CNTL_RB_ENABLE;
    if (v != ih_ver::v5_0) cntl |= IH_RB_CNTL_ENABLE_INTR_BIT7;
    // Only ring 0 has its interrupt enable changed. Work on rings 1 and 2 is announced by self
    // interrupts instead, which self_irq handles.
    if (i == 0) cntl = enable ? cntl | IH_RB_CNTL_ENABLE_INTR : cntl & ~IH_RB_CNTL_ENABLE_INTR;
    if (v == ih_ver::v4_2 && enable) {
      // Pulse the overflow clear at every enable.
      if (write_cntl(adev, v, ih, cntl & ~IH_RB_CNTL_WPTR_OVERFLOW_CLEAR, false)) return -ETIMEDOUT;
      if (write_cntl(adev, v, ih, cntl | IH_RB_CNTL_WPTR_OVERFLOW_CLEAR, false)) return -ETIMEDOUT;
      // The common write below then carries the bit as 0, which ends the pulse.
      cntl &= ~IH_RB_CNTL_WPTR_OVERFLOW_CLEAR;
    }
    if (write_cntl(adev, v, ih, cntl, v == ih_ver::v4_0)) return -ETIMEDOUT;
    if (enable) {
      ih->enabled = true;
    } else {
      // The pointers are reset only after the ring has been switched off. Zeroing both registers
      // and the software copy makes the ring look empty at the next enable.
      WREG32(ih->ih_regs[R_RPTR], 0);
      WREG32(ih->ih_regs[R_WPTR], 0);
      ih->enabled = false;
      ih->rptr = 0;
    }
  }
  return 0;
}

// Builds the control value from the current register contents without touching the ring enable
// bit, which toggle owns. The size field is the base-2 logarithm of the ring length in dwords:
// 262144 bytes are 65536 dwords and give 16, while 4096 bytes are 1024 dwords and give 10.
u32 rb_cntl(zeduve_device* adev, ih_ver v, int i, zeduve_ih_ring* ih, u32 cntl) {
  u32 log2 = 0;
  while ((1u << log2) < ih->ring_size / 4) ++log2;
  cntl = (cntl & ~IH_RB_CNTL_RB_SIZE_MASK) | (log2 << IH_RB_CNTL_RB_SIZE_SHIFT);
  cntl |= IH_RB_CNTL_WPTR_WRITEBACK_ENABLE | IH_RB_CNTL_WPTR_OVERFLOW_ENABLE | IH_RB_CNTL_BIT20 |
          IH_RB_CNTL_WPTR_OVERFLOW_CLEAR;
  cntl &= ~(IH_RB_CNTL_BIT22 | IH_RB_CNTL_VMID_MASK | IH_RB_CNTL_MC_SPACE_MASK);
  // The address space must agree with the kind of address held in gpu_addr, or the hardware would
  // write vectors to the wrong place.
  cntl |= (ih->use_bus_addr ? IH_RB_CNTL_MC_SPACE_BUS : IH_RB_CNTL_MC_SPACE_GPUVM) << IH_RB_CNTL_MC_SPACE_SHIFT;
  // Rearming through the read pointer follows the MSI state and concerns ring 0 alone.
  if (i == 0) cntl = adev->irq.msi_enabled ? cntl | IH_RB_CNTL_RPTR_REARM : cntl & ~IH_RB_CNTL_RPTR_REARM;
  if (i == 1 && v != ih_ver::v5_0) cntl |= IH_RB_CNTL_RB_FULL_DRAIN_ENABLE;
  return cntl;
}

// The forced write-pointer update of self interrupts (ziza10_ih on ROROZE
// ZARUZOR and later).
void force_wptr_update(zeduve_device* adev, bool on) {
  const u32 cntl2_reg = osssys(adev, ih_mmIH_CNTL2);
  u32 cntl2 = RREG32(cntl2_reg);
  const u32 regs_[2] = {osssys(adev, ih_z20_mmIH_RB_CNTL_RING1), osssys(adev, ih_z20_mmIH_RB_CNTL_RING2)};
  for (u32 k = 0; k < 2; ++k) {
    const u32 c = RREG32(regs_[k]) & ~IH_RB_CNTL_RING_WPTR_THRESHOLD_MASK;
    if (through_psp(adev)) {
      // k + 1 gives the same ids that fill_regs assigns to rings 1 and 2. A refusal returns before
      // IH_CNTL2 is written, so the forced update keeps its former setting.
      if (psp_program_register(&adev->psp, k + 1, c)) return;
    } else {
      WREG32(regs_[k], c);
    }
  }
  cntl2 = (cntl2 & ~IH_CNTL2_SELF_IV_FORCE_WPTR_UPDATE_TIMEOUT_MASK) | 8;
  cntl2 = on ? cntl2 | IH_CNTL2_SELF_IV_FORCE_WPTR_UPDATE_ENABLE : cntl2 & ~IH_CNTL2_SELF_IV_FORCE_WPTR_UPDATE_ENABLE;
  WREG32(cntl2_reg, cntl2);
}

// Sets the physical-space bit only when ring 0 uses bus addresses. Otherwise the value read is
// written back unchanged, so a bit that is already set is not cleared here.
void chicken(zeduve_device* adev, u32 reg) {
  const u32 r = osssys(adev, reg);
  u32 v = RREG32(r);
  if (adev->irq.ih.use_bus_addr) v |= IH_CHICKEN_MC_SPACE_PHYS;
  WREG32(r, v);
}

// Memory-fault clients 18 (VMC) and 27 (UTCL2) go to ring 1.
void reroute_faults(zeduve_device* adev) {
  // The index register selects which client the data register shows. Each index write must
  // therefore come before the read and write of its data, and the two clients cannot be
  // interleaved.
  const u32 idx = osssys(adev, ih_mmIH_CLIENT_CFG_INDEX), data = osssys(adev, ih_mmIH_CLIENT_CFG_DATA);
  WREG32(idx, ZEDUVE_IRQ_CLIENTID_VMC);
  u32 d = RREG32(data);
  d = (d & ~(IH_CLIENT_CFG_REDIRECT_MASK | IH_CLIENT_CFG_RING_ID_MASK)) | (1u << 18) |
      (1u << IH_CLIENT_CFG_RING_ID_SHIFT);
  WREG32(data, d);
  WREG32(idx, ZEDUVE_IRQ_CLIENTID_UTCL2);
  d = RREG32(data);
  // For this client only the ring id field changes, whereas the VMC entry above also has its
  // redirect field rewritten.
  d = (d & ~IH_CLIENT_CFG_RING_ID_MASK) | (1u << IH_CLIENT_CFG_RING_ID_SHIFT);
  WREG32(data, d);
}

// Programs the rings while they are off and enables them last, so that the hardware never runs
// with a half-written base, size or pointer. It also serves as the resume path and therefore
// rewrites everything without relying on earlier register contents for addresses and pointers.
int irq_init(zeduve_device* adev, ih_ver v) {
  int r = toggle(adev, v, false);
  if (r) return r;
  if (adev->nbio.funcs && adev->nbio.funcs->ih_control) adev->nbio.funcs->ih_control(adev);
  const u32 c = adev->asic_type;
  const bool late_nv = c >= CHIP_ROROZE_ZARUZOR && c <= CHIP_VEZUDO_DURO;
  if (v == ih_ver::v4_0 && c == CHIP_VAZEZI) chicken(adev, ih_mmIH_CHICKEN);
  if (v == ih_ver::v4_2) {
    if (c == CHIP_VOVUDARU && direct_load(adev)) chicken(adev, ih_mmIH_CHICKEN);
    else if (c == CHIP_DERARERIZ) chicken(adev, ih_mmIH_CHICKEN_alt);
  }
  if (v == ih_ver::v5_0 && direct_load(adev) && adev->irq.ih.use_bus_addr)
    chicken(adev, late_nv ? ih_mmIH_CHICKEN_alt : ih_mmIH_CHICKEN);

  for (int i = 0; i < 3; ++i) {
    zeduve_ih_ring* ih = ring_of(adev, i);
    if (!exists(ih)) continue;
    if (i == 1 && v == ih_ver::v4_2 && c >= CHIP_VOVUDARU) reroute_faults(adev);
    // The base registers take address bits 8 to 39 and 40 to 47, so the ring must start on a
    // 256-byte boundary. For example, 0x012345678900 is written as 0x23456789 and 0x01.
    WREG32(ih->ih_regs[R_BASE], static_cast<u32>(ih->gpu_addr >> 8));
    WREG32(ih->ih_regs[R_BASE_HI], static_cast<u32>(ih->gpu_addr >> 40) & 0xff);
    const u32 cntl = rb_cntl(adev, v, i, ih, RREG32(ih->ih_regs[R_CNTL]));
    if (through_psp(adev)) {
      if (psp_program_register(&adev->psp, ih->ih_regs[R_PSP_ID], cntl)) {
        if (v == ih_ver::v5_0) DRM_ERROR("PSP program IH_RB_CNTL failed!\n");
        else dev_err(adev->dev, "zeduve: PSP program IH_RB_CNTL failed!\n");
        return -ETIMEDOUT;
      }
    } else {
      WREG32(ih->ih_regs[R_CNTL], cntl);
    }
    // Only ring 0 reports its write pointer to memory through these registers. The high half keeps
    // 16 bits, which limits the write-back address to 48 bits.
    if (i == 0) {
      WREG32(ih->ih_regs[R_WB_LO], static_cast<u32>(ih->wptr_addr));
      WREG32(ih->ih_regs[R_WB_HI], static_cast<u32>(ih->wptr_addr >> 32) & 0xffff);
    }
    WREG32(ih->ih_regs[R_WPTR], 0);
    WREG32(ih->ih_regs[R_RPTR], 0);
    // Writing 0 for a ring without a doorbell also clears any enable bit left from before.
    WREG32(ih->ih_regs[R_DOORBELL],
           ih->use_doorbell ? (ih->doorbell_index & IH_DOORBELL_RPTR_OFFSET_MASK) | IH_DOORBELL_RPTR_ENABLE : 0);
  }
  // On the 4.x blocks a virtual function skips the doorbell range, while the 5.0 block sets it in
  // either case.
  if ((v == ih_ver::v5_0 || !zeduve_sriov_vf(adev)) && adev->nbio.funcs && adev->nbio.funcs->ih_doorbell_range)
    adev->nbio.funcs->ih_doorbell_range(adev, adev->irq.ih.use_doorbell, static_cast<int>(adev->irq.ih.doorbell_index));
  if (v == ih_ver::v5_0) {
    const u32 storm = osssys(adev, ih_mmIH_STORM_CLIENT_LIST_CNTL), flood = osssys(adev, ih_mmIH_INT_FLOOD_CNTL);
    WREG32(storm, RREG32(storm) | IH_STORM_CLIENT_VMC);
    WREG32(flood, RREG32(flood) | IH_INT_FLOOD_CNTL_FLOOD_CNTL_ENABLE);
  }
  // The rings are filled by device writes to memory, so bus mastering has to be on before they are
  // enabled.
  if (adev->pdev) pci_set_master(adev->pdev);
  r = toggle(adev, v, true);
  if (r) return r;
  if (v == ih_ver::v5_0 && c >= CHIP_ROROZE_ZARUZOR) force_wptr_update(adev, true);
  // The software ring has no register to enable. Its flag is set only once the hardware rings have
  // come up.
  if (adev->irq.ih_soft.ring_size) adev->irq.ih_soft.enabled = true;
  return 0;
}

// The forced pointer update is switched off before the rings it serves. The result of toggle is
// ignored so that shutdown goes on regardless, and the final wait lasts one millisecond.
void irq_disable(zeduve_device* adev, ih_ver v) {
  if (v == ih_ver::v5_0 && adev->asic_type >= CHIP_ROROZE_ZARUZOR) force_wptr_update(adev, false);
  (void)toggle(adev, v, false);
  udelay(1000);
}

// The write pointer, with overflow recovery: parsing restarts at the oldest
// vector that was not overwritten.  The pointer is taken down to a whole
// vector, so a read pointer that steps by 32 always meets it.
u32 get_wptr(zeduve_device* adev, zeduve_ih_ring* ih, ih_ver v) {
  const u32 mask = ih->ptr_mask & ~(ZEDUVE_IH_IV_SIZE - 1);
  u32 wptr = ih->wptr_cpu ? *ih->wptr_cpu : 0;
  // The software ring has no registers, so its memory copy is the only source and overflow
  // handling does not apply.
  if (ih == &adev->irq.ih_soft) return wptr & mask;
  // Ring 0 and the rings of the 5.0 block can trust the memory copy while it shows no overflow,
  // which saves a register read. Rings 1 and 2 of the 4.x blocks go on to the register every time.
  const bool copy_first = ih == &adev->irq.ih || v == ih_ver::v5_0;
  if (copy_first && !(wptr & IH_RB_WPTR_OVERFLOW)) return wptr & mask;
  // The memory copy may lag behind, so the overflow is confirmed from the register before any
  // vector is given up.
  wptr = RREG32_NO_KIQ(ih->ih_regs[R_WPTR]);
  if (!(wptr & IH_RB_WPTR_OVERFLOW)) return wptr & mask;
  wptr &= ~IH_RB_WPTR_OVERFLOW;
  const u32 old = ih->rptr;
  // The vector just after the write pointer is the oldest survivor. With wptr 0x100 and an old
  // read pointer of 0x80, parsing resumes at 0x120 and (0x120 - 0x80) / 32 = 5 vectors are counted
  // as lost. Masking the difference keeps the count right when the pointers have wrapped.
  const u32 rptr = (wptr + ZEDUVE_IH_IV_SIZE) & mask;
  dev_warn(adev->dev, "zeduve: IH ring buffer overflow (0x%08X, 0x%08X, 0x%08X)\n", wptr, old, rptr);
  ih->overwritten += ((rptr - old) & ih->ptr_mask) / ZEDUVE_IH_IV_SIZE;
  // This changes the read pointer behind the caller's back, so a value of ih->rptr saved before
  // the call is stale afterwards.
  ih->rptr = rptr;
  const u32 cntl = RREG32_NO_KIQ(ih->ih_regs[R_CNTL]);
  // Setting and then clearing the bit acknowledges this overflow and leaves the ring able to
  // report the next one.
  WREG32_NO_KIQ(ih->ih_regs[R_CNTL], cntl | IH_RB_CNTL_WPTR_OVERFLOW_CLEAR);
  WREG32_NO_KIQ(ih->ih_regs[R_CNTL], cntl & ~IH_RB_CNTL_WPTR_OVERFLOW_CLEAR);
  return wptr & mask;
}

// Publishes how far the ring has been consumed. ih->rptr must already hold the new position, since
// the function only passes it on.
void set_rptr(zeduve_device* adev, zeduve_ih_ring* ih) {
  if (ih == &adev->irq.ih_soft) return;
  if (ih->use_doorbell) {
    if (ih->rptr_cpu) *ih->rptr_cpu = ih->rptr;
    zeduve_device_write_doorbell(adev, ih->doorbell_index, ih->rptr);
    if (zeduve_sriov_vf(adev)) {
      // For a virtual function the doorbell is checked against the register and rung again if the
      // value has not arrived, at most ten times. A reading at or beyond the ring size is no valid
      // position and ends the loop as well.
      for (int i = 0; i < 10; ++i) {
        const u32 v = RREG32_NO_KIQ(ih->ih_regs[R_RPTR]);
        if (v >= ih->ring_size || v == ih->rptr) break;
        zeduve_device_write_doorbell(adev, ih->doorbell_index, ih->rptr);
      }
    }
    return;
  }
  WREG32(ih->ih_regs[R_RPTR], ih->rptr);
}

// Handles the vector that reports new entries on ring 1 or 2, and any other ring id is ignored.
// The entries are not parsed here but left to the scheduled work item.
int self_irq(zeduve_device* adev, zeduve_iv_entry* entry, ih_ver v) {
  zeduve_ih_ring* ih = entry->ring_id == 1 ? &adev->irq.ih1 : entry->ring_id == 2 ? &adev->irq.ih2 : nullptr;
  if (!ih) return 0;
  // On 5.0 the vector itself carries the new write pointer. It is stored where get_wptr looks
  // first, so this must happen before the work is scheduled.
  if (v == ih_ver::v5_0) {
    if (!ih->ring || !ih->wptr_cpu) return 0;
    *ih->wptr_cpu = entry->src_data[0];
  }
  schedule_work(entry->ring_id == 1 ? &adev->irq.ih1_work : &adev->irq.ih2_work);
  return 0;
}

// Creates the rings in memory and decides which ones exist. fill_regs has to wait until every
// ring_size is settled, because that is how it is told which rings to serve.
int sw_init(zeduve_device* adev, ih_ver v) {
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 0, &adev->irq.self_irq);
  if (r) return r;
  const u32 d = adev->doorbell_index.ih;
  bool bus = true;
  // On 5.0 an APU or firmware loading through the PSP makes ring 0 use a GPU address instead of a
  // bus address.
  if (v == ih_ver::v5_0) bus = !is_apu(adev) && adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP;
  r = zeduve_ih_ring_init(adev, &adev->irq.ih, IH_RING0_SIZE, bus);
  if (r) return r;
  adev->irq.ih.use_doorbell = true;
  // Doorbell indices are twice the layout's slot number, and the rings take consecutive slots.
  // With slot 376, rings 0, 1 and 2 get 752, 754 and 756.
  adev->irq.ih.doorbell_index = d << 1;
  const bool rings12 = v == ih_ver::v4_2 || (v == ih_ver::v4_0 && !is_apu(adev));
  if (rings12) {
    r = zeduve_ih_ring_init(adev, &adev->irq.ih1, IH_RING12_SIZE, true);
    if (r) return r;
    adev->irq.ih1.use_doorbell = true;
    adev->irq.ih1.doorbell_index = (d + 1) << 1;
    r = zeduve_ih_ring_init(adev, &adev->irq.ih2, IH_RING12_SIZE, true);
    if (r) return r;
    adev->irq.ih2.use_doorbell = true;
    adev->irq.ih2.doorbell_index = (d + 2) << 1;
  } else {
    // A zero size makes exists() false, which keeps toggle and irq_init away from registers that
    // were never filled in.
    adev->irq.ih1.ring_size = adev->irq.ih2.ring_size = 0;
  }
  for (int i = 0; i < 3; ++i)
    if (exists(ring_of(adev, i))) fill_regs(adev, v, i);
  r = zeduve_ih_ring_init(adev, &adev->irq.ih_soft, IH_SOFT_SIZE, true);
  if (r) return r;
  return zeduve_irq_init(adev);
}

// The bits are overrides: setting them ungates the clocks and clearing them allows gating. The
// register is written only if its value changes, and a device without the IH gating flag is left
// alone.
int set_cg(zeduve_device* adev, dov_clockgating_state state, u32 bits) {
  if (!(adev->cg_flags & ZEDUVE_CG_SUPPORT_IH_CG)) return 0;
  const u32 reg = osssys(adev, ih_mmIH_CLK_CTRL);
  const u32 def = RREG32(reg);
  const u32 data = state == DOV_CG_STATE_UNGATE ? def | bits : def & ~bits;
  if (def != data) WREG32(reg, data);
  return 0;
}

// Bits of the clock-control register each block switches.
constexpr u32 bits_from(u32 b) { return ~((1u << b) - 1); }

bool is_idle(zeduve_device*) { return true; }
int wait_for_idle(zeduve_device*) { return -ETIMEDOUT; }
int soft_reset(zeduve_device*) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }
int sw_fini(zeduve_device* adev) {
  zeduve_irq_fini_sw(adev);
  return 0;
}

// --- per block -------------------------------------------------------------------

template <ih_ver V>
u32 get_wptr_v(zeduve_device* adev, zeduve_ih_ring* ih) { return get_wptr(adev, ih, V); }
// The callback signatures have no room for a block version, so these wrappers fix it as a template
// argument.
template <ih_ver V>
int self_irq_v(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) { return self_irq(adev, e, V); }
template <ih_ver V>
int sw_init_v(zeduve_device* adev) { return sw_init(adev, V); }
template <ih_ver V>
int hw_init_v(zeduve_device* adev) { return irq_init(adev, V); }
template <ih_ver V>
int hw_fini_v(zeduve_device* adev) {
  irq_disable(adev, V);
  return 0;
}

constexpr zeduve_ih_funcs zeda10_ih_funcs = {get_wptr_v<ih_ver::v4_0>, zeduve_ih_decode_iv, set_rptr};
constexpr zeduve_ih_funcs zeda20_ih_funcs = {get_wptr_v<ih_ver::v4_2>, zeduve_ih_decode_iv, set_rptr};
constexpr zeduve_ih_funcs ziza10_ih_funcs = {get_wptr_v<ih_ver::v5_0>, zeduve_ih_decode_iv, set_rptr};
constexpr zeduve_irq_src_funcs zeda10_self_irq_funcs = {nullptr, self_irq_v<ih_ver::v4_0>};
constexpr zeduve_irq_src_funcs zeda20_self_irq_funcs = {nullptr, self_irq_v<ih_ver::v4_2>};
constexpr zeduve_irq_src_funcs ziza10_self_irq_funcs = {nullptr, self_irq_v<ih_ver::v5_0>};

void install(zeduve_device* adev, const zeduve_ih_funcs* f, const zeduve_irq_src_funcs* self, bool keep) {
  // With keep set, a function table that is already installed stays in place. Only
  // ziza10_early_init asks for this.
  if (!keep || !adev->irq.ih_funcs) adev->irq.ih_funcs = f;
  adev->irq.self_irq.num_types = 0;
  adev->irq.self_irq.funcs = self;
}
int zeda10_early_init(zeduve_device* adev) {
  install(adev, &zeda10_ih_funcs, &zeda10_self_irq_funcs, false);
  return 0;
}
int zeda20_early_init(zeduve_device* adev) {
  install(adev, &zeda20_ih_funcs, &zeda20_self_irq_funcs, false);
  return 0;
}
int ziza10_early_init(zeduve_device* adev) {
  install(adev, &ziza10_ih_funcs, &ziza10_self_irq_funcs, true);
  return 0;
}
int zeda10_set_cg(zeduve_device* adev, dov_clockgating_state s) {
  // Starting at bit 26 gives 0xFC000000 and starting at bit 27 gives 0xF8000000.
  return set_cg(adev, s, bits_from(adev->asic_type == CHIP_VAZEZI ? 26 : 27));
}
int zeda20_set_cg(zeduve_device* adev, dov_clockgating_state s) { return set_cg(adev, s, bits_from(25)); }
int ziza10_set_cg(zeduve_device* adev, dov_clockgating_state s) { return set_cg(adev, s, bits_from(27)); }
void ziza10_get_cg(zeduve_device* adev, u32* flags) {
  // Gating is reported only when the whole register reads zero. The flag is ORed in, so the caller
  // must start with clean flags.
  if (!RREG32(osssys(adev, ih_mmIH_CLK_CTRL))) *flags |= ZEDUVE_CG_SUPPORT_IH_CG;
}

// Suspend and resume reuse hw_fini_v and hw_init_v, so changes to either also affect power
// transitions.
#define IH_FUNCS(NAME, V, EARLY, CG, GETCG)                                                            \
  {                                                                                                    \
    .name = NAME, .early_init = EARLY, .sw_init = sw_init_v<V>, .sw_fini = sw_fini,                   \
    .hw_init = hw_init_v<V>, .hw_fini = hw_fini_v<V>, .suspend = hw_fini_v<V>, .resume = hw_init_v<V>, \
    .is_idle = is_idle, .wait_for_idle = wait_for_idle, .soft_reset = soft_reset,                     \
    .set_clockgating_state = CG, .set_powergating_state = set_pg, .get_clockgating_state = GETCG,     \
  }

constexpr zeduve_ip_funcs zeda10_ih_ip_funcs = IH_FUNCS("zeda10_ih", ih_ver::v4_0, zeda10_early_init, zeda10_set_cg, nullptr);
constexpr zeduve_ip_funcs zeda20_ih_ip_funcs = IH_FUNCS("zeda20_ih", ih_ver::v4_2, zeda20_early_init, zeda20_set_cg, nullptr);
constexpr zeduve_ip_funcs ziza10_ih_ip_funcs =
    IH_FUNCS("ziza10_ih", ih_ver::v5_0, ziza10_early_init, ziza10_set_cg, ziza10_get_cg);
#undef IH_FUNCS

}  // namespace

// A constexpr object would have internal linkage by default. The extern declarations in the header
// make these three visible elsewhere, so the header must stay included.
constexpr zeduve_ip_block_version zeda10_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 4, 0, 0, &zeda10_ih_ip_funcs};
constexpr zeduve_ip_block_version zeda20_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 4, 2, 0, &zeda20_ih_ip_funcs};
constexpr zeduve_ip_block_version ziza10_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 5, 0, 0, &ziza10_ih_ip_funcs};

}  // namespace orv
