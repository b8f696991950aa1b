// VCE 4.0, the video encoder of the Zeda chips: one instance, three VM-mode
// rings (one on a virtual function), registers behind the chip's register
// base table, firmware copied by the driver or loaded by the PSP, and on a
// virtual function a start program handed to the multimedia scheduler as
// an MMSCH v1.0 command list.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {
namespace r = regs::vce::v4;

constexpr u32 kIrqClient = 17;        // the VCE client of the SOC15 interrupt handler
constexpr u32 kIrqSrc = 167;
// The larger size is the sum of the three cache windows, 0x60000 + 0x10000 + 0x4d000 = 0xbd000.
// With PSP loading the first window lies in memory outside this buffer, which leaves 0x10000 +
// 0x4d000 = 0x5d000.
constexpr unsigned long kPspBufSize = 0x5d000, kBufSize = 0xbd000;

// Adds the block's base to an offset, or zero if the base table is missing. The accessors below
// call this themselves, so they must be given plain offsets; a translated one would have the base
// added twice.
u32 reg(const zeduve_device* adev, u32 off) {
  const u32* b = adev->reg_offset[VCE_HWIP][0];
  return (b ? b[0] : 0) + off;
}
u32 rd(zeduve_device* adev, u32 off) { return RREG32(reg(adev, off)); }
void wr(zeduve_device* adev, u32 off, u32 v) { WREG32(reg(adev, off), v); }
void rmw(zeduve_device* adev, u32 off, u32 and_mask, u32 or_bits) {
  wr(adev, off, (rd(adev, off) & and_mask) | or_bits);
}
void vdelay(u32 ms) {
  for (u32 i = 0; i < ms; ++i) udelay(1000);
}

bool psp(const zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
u64 vce_tmr(const zeduve_device* adev) {
  const zeduve_firmware_info& f = adev->firmware.ucode[ZEDUVE_UCODE_ID_VCE];
  // The high half is widened to 64 bits before the shift; shifting the 32-bit field by 32 would be
  // undefined.
  return u64{f.tmr_mc_addr_hi} << 32 | f.tmr_mc_addr_lo;
}

constexpr u32 kRptr[3] = {r::RB_RPTR, r::RB_RPTR2, r::RB_RPTR3};
constexpr u32 kWptr[3] = {r::RB_WPTR, r::RB_WPTR2, r::RB_WPTR3};
constexpr u32 kBaseLo[3] = {r::RB_BASE_LO, r::RB_BASE_LO2, r::RB_BASE_LO3};
constexpr u32 kBaseHi[3] = {r::RB_BASE_HI, r::RB_BASE_HI2, r::RB_BASE_HI3};
constexpr u32 kSize[3] = {r::RB_SIZE, r::RB_SIZE2, r::RB_SIZE3};
u32 ring_no(const zeduve_ring* ring) { return ring->me < 3 ? ring->me : 0; }

u64 vce_v4_0_ring_get_rptr(zeduve_ring* ring) { return rd(ring->adev, kRptr[ring_no(ring)]); }
// A doorbell ring keeps its write pointer in write-back memory, so it is read from there and not
// from the register.
u64 vce_v4_0_ring_get_wptr(zeduve_ring* ring) {
  if (ring->use_doorbell) return ring->adev->wb.wb[ring->wptr_offs];
  return rd(ring->adev, kWptr[ring_no(ring)]);
}
void vce_v4_0_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The memory copy is updated before the doorbell is rung, so whoever reacts to the doorbell
    // finds the new pointer in place.
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, static_cast<u32>(ring->wptr));
    return;
  }
  wr(adev, kWptr[ring_no(ring)], static_cast<u32>(ring->wptr));
}

void vce_v4_0_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, VCE_CMD_IB_VM);
  // Without a job the buffer runs under VMID 0. The five dwords written here are what emit_ib_size
  // promises.
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}

// Stores the low 32 bits of the sequence number and then raises a trap. A 64-bit request causes a
// warning but is emitted the same way.
void vce_v4_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) warn_at("drivers/gpu/drm/dov/zeduve/vce_v4_0", 996, 9, nullptr);
  zeduve_ring_write(ring, VCE_CMD_FENCE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, VCE_CMD_TRAP);
}

void vce_v4_0_ring_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, VCE_CMD_END); }

void vce_v4_0_emit_wreg(zeduve_ring* ring, u32 rg, u32 val) {
  zeduve_ring_write(ring, VCE_CMD_REG_WRITE);
  // Register numbers count dwords while the packet takes a byte offset, so 0x100 is sent as 0x400.
  zeduve_ring_write(ring, rg << 2);
  zeduve_ring_write(ring, val);
}

void vce_v4_0_emit_reg_wait(zeduve_ring* ring, u32 rg, u32 val, u32 mask) {
  zeduve_ring_write(ring, VCE_CMD_REG_WAIT);
  zeduve_ring_write(ring, rg << 2);
  // The packet wants the mask ahead of the value, the reverse of the parameter order. Swapping
  // these two writes would change the condition being waited for.
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, val);
}

// The memory controller hook emits the flush and returns the page directory value to look for;
// without the hook the address passed in is used. The ring then waits until the low base register
// of this VMID holds that value in all 32 bits. With a stride of 2, VMID 3 is found 6 registers
// after context 0.
void vce_v4_0_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd) {
  zeduve_device* adev = ring->adev;
  u64 v = pd;
  if (adev->gmc.funcs && adev->gmc.funcs->emit_flush_gpu_tlb) v = adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd);
  const zeduve_vmhub& hub = adev->vmhub[ring->funcs->vmhub];
  vce_v4_0_emit_reg_wait(ring, hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride, static_cast<u32>(v), 0xffffffff);
}

}  // namespace

// Submissions are padded to multiples of 64 dwords. The vmhub value of 1 selects the hub whose
// registers vce_v4_0_emit_vm_flush waits on, so the two belong together.
const zeduve_ring_funcs vce_v4_0_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCE,
    .align_mask = 0x3f,
    .nop = VCE_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    .get_rptr = vce_v4_0_ring_get_rptr,
    .get_wptr = vce_v4_0_ring_get_wptr,
    .set_wptr = vce_v4_0_ring_set_wptr,
    .parse_cs = zeduve_vce_ring_parse_cs_vm,
    .emit_frame_size = 45,
    .emit_ib_size = 5,
    .emit_ib = vce_v4_0_ring_emit_ib,
    .emit_fence = vce_v4_0_ring_emit_fence,
    .emit_vm_flush = vce_v4_0_emit_vm_flush,
    .test_ring = zeduve_vce_ring_test_ring,
    .test_ib = zeduve_vce_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = vce_v4_0_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vce_ring_begin_use,
    .end_use = zeduve_vce_ring_end_use,
    .emit_wreg = vce_v4_0_emit_wreg,
    .emit_reg_wait = vce_v4_0_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

// Sets up clocks, the memory interface and the cache windows, and must run before the processor
// leaves reset. The window layout is repeated as constants in vce_v4_0_sriov_start, so a change
// here is needed there too.
void vce_v4_0_mc_resume(zeduve_device* adev) {
  const zeduve_vce& vce = adev->vce;
  rmw(adev, r::CLOCK_GATING_A, ~(1u << 16), 0);
  rmw(adev, r::UENC_CLOCK_GATING, 0x600fff, 0x1ff000);
  rmw(adev, r::UENC_REG_CLOCK_GATING, ~0u, 0x3f);
  wr(adev, r::CLOCK_GATING_B, 0x1ff);
  wr(adev, r::LMI_CTRL, 0x398000);
  rmw(adev, r::LMI_CACHE_CTRL, ~1u, 0);
  wr(adev, r::LMI_SWAP_CNTL, 0);
  wr(adev, r::LMI_SWAP_CNTL1, 0);
  wr(adev, r::LMI_VM_CTRL, 0);
  const bool p = psp(adev);
  const u64 win0 = p ? vce_tmr(adev) : vce.gpu_addr;
  // The base is split into address bits 8 to 39 and bits 40 to 47. The window number goes into the
  // offset register from bit 24 up, after bits 24 to 27 are cleared: offset 0x60100 for window 1
  // becomes 0x1060100.
  auto window = [&](u32 bar40, u32 bar64, u32 off_reg, u32 size_reg, u64 base, u32 offset, u32 n, u32 size) {
    wr(adev, bar40, static_cast<u32>(base >> 8));
    wr(adev, bar64, static_cast<u32>(base >> 40) & 0xff);
    wr(adev, off_reg, (offset & ~0x0f000000u) | n << 24);
    wr(adev, size_reg, size);
  };
  // When the driver holds the firmware, the windows follow each other in one buffer from 0x100:
  // 0x60100 and then 0x70100. With PSP loading window 0 points at the PSP's copy from offset 0,
  // and the other two fill the driver's buffer from 0 and 0x10000.
  window(r::LMI_VCPU_CACHE_40BIT_BAR0, r::LMI_VCPU_CACHE_64BIT_BAR0, r::VCPU_CACHE_OFFSET0, r::VCPU_CACHE_SIZE0, win0,
         p ? 0 : 256, 0, 0x60000);
  window(r::LMI_VCPU_CACHE_40BIT_BAR1, r::LMI_VCPU_CACHE_64BIT_BAR1, r::VCPU_CACHE_OFFSET1, r::VCPU_CACHE_SIZE1,
         vce.gpu_addr, p ? 0 : 0x60100, 1, 0x10000);
  window(r::LMI_VCPU_CACHE_40BIT_BAR2, r::LMI_VCPU_CACHE_64BIT_BAR2, r::VCPU_CACHE_OFFSET2, r::VCPU_CACHE_SIZE2,
         vce.gpu_addr, p ? 0x10000 : 0x70100, 2, 0x4d000);
  rmw(adev, r::LMI_CTRL2, ~(1u << 8), 0);
  rmw(adev, r::SYS_INT_EN, ~0u, 1u << 3);
}

// The direct start, which hw_init uses when the device is not a virtual function. It programs
// three rings, restores the memory setup, enables the processor and then releases reset, so the
// firmware boots with its windows and rings in place.
int vce_v4_0_start(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  for (u32 i = 0; i < 3; ++i) {
    const zeduve_ring* ring = &vce.rings->ring[i];
    // Both pointers take the software write pointer, which makes the ring empty without losing its
    // position.
    wr(adev, kRptr[i], static_cast<u32>(ring->wptr));
    wr(adev, kWptr[i], static_cast<u32>(ring->wptr));
    wr(adev, kBaseLo[i], static_cast<u32>(ring->gpu_addr));
    wr(adev, kBaseHi[i], static_cast<u32>(ring->gpu_addr >> 32));
    wr(adev, kSize[i], ring->ring_size / 4);
  }
  vce_v4_0_mc_resume(adev);
  rmw(adev, r::STATUS, ~0u, 1);
  // Clears bit 21 and leaves bit 0 set. Stop uses the same mask with nothing ORed in, which turns
  // the processor off.
  rmw(adev, r::VCPU_CNTL, 0xffdffffe, 1);
  rmw(adev, r::SOFT_RESET, ~1u, 0);
  vdelay(100);
  // The shared helper adds no base to its registers, so the offsets are translated here first.
  const int ret = vce_firmware_loaded(adev, reg(adev, r::STATUS), reg(adev, r::SOFT_RESET));
  rmw(adev, r::STATUS, ~1u, 0);
  if (ret) {
    DRM_ERROR("VCE not responding, giving up!!!\n");
    return ret;
  }
  return 0;
}

namespace {

// Does not wait for idle. Reset stays asserted until the next start, and the zeroed status makes
// that start wait for a new ready bit.
int vce_v4_0_stop(zeduve_device* adev) {
  rmw(adev, r::VCPU_CNTL, 0xffdffffe, 0);
  rmw(adev, r::SOFT_RESET, ~0u, 1);
  wr(adev, r::STATUS, 0);
  return 0;
}

// The scheduler's start program sets the ring's base and size but not its pointers. The doorbell,
// the write-back copy and both software pointers therefore go back to zero together; leaving one
// behind would make the sides disagree about the ring's contents.
void reset_ring0(zeduve_device* adev) {
  zeduve_ring* ring = &adev->vce.rings->ring[0];
  zeduve_device_write_doorbell(adev, ring->doorbell_index, 0);
  if (adev->wb.wb) adev->wb.wb[ring->wptr_offs] = 0;
  ring->wptr = 0;
  ring->wptr_old = 0;
}

// The mailbox handshake with ring 0's reset.
int vce_v4_0_mmsch_start(zeduve_device* adev) { return mmsch_v1_0_start(adev, reset_ring0); }

}  // namespace

// Builds the command list once, while the header shows neither an offset nor a size for VCE; later
// starts send the existing list again. A missing table gives -EINVAL.
int vce_v4_0_sriov_start(zeduve_device* adev) {
  u32* table = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
  if (!table) return -EINVAL;
  auto* h = reinterpret_cast<mmsch_v1_0_init_header*>(table);
  if (!h->vce_table_offset && !h->vce_table_size) {
    // The writer is opened with the UVD section's offset and size, since both engines share this
    // one table and header.
    mmsch_v1_0_writer w = mmsch_v1_0_open(table, h->uvd_table_offset, h->uvd_table_size);
    const zeduve_vce& vce = adev->vce;
    const zeduve_ring& ring = vce.rings->ring[0];
    const bool p = psp(adev);
    const u64 win0 = p ? vce_tmr(adev) : vce.gpu_addr;
    auto R = [&](u32 off) { return reg(adev, off); };
    // Just ring 0 is described, because a virtual function has a single ring. Register numbers are
    // translated while the list is built.
    w.write(R(r::RB_BASE_LO), static_cast<u32>(ring.gpu_addr));
    w.write(R(r::RB_BASE_HI), static_cast<u32>(ring.gpu_addr >> 32));
    w.write(R(r::RB_SIZE), ring.ring_size / 4);
    w.write(R(r::LMI_CTRL), 0x398000);
    w.rmw(R(r::LMI_CACHE_CTRL), 0, 0xfffffffe);
    w.write(R(r::LMI_SWAP_CNTL), 0);
    w.write(R(r::LMI_SWAP_CNTL1), 0);
    w.write(R(r::LMI_VM_CTRL), 0);
    w.write(R(r::LMI_VCPU_CACHE_40BIT_BAR0), static_cast<u32>(win0 >> 8));
    w.write(R(r::LMI_VCPU_CACHE_64BIT_BAR0), static_cast<u32>(win0 >> 40) & 0xff);
    w.write(R(r::VCPU_CACHE_OFFSET0), p ? 0 : 256);
    w.write(R(r::LMI_VCPU_CACHE_40BIT_BAR1), static_cast<u32>(vce.gpu_addr >> 8));
    w.write(R(r::LMI_VCPU_CACHE_64BIT_BAR1), static_cast<u32>(vce.gpu_addr >> 40) & 0xff);
    w.write(R(r::LMI_VCPU_CACHE_40BIT_BAR2), static_cast<u32>(vce.gpu_addr >> 8));
    w.write(R(r::LMI_VCPU_CACHE_64BIT_BAR2), static_cast<u32>(vce.gpu_addr >> 40) & 0xff);
    w.write(R(r::VCPU_CACHE_SIZE0), 0x60000);
    // These constants already contain the window number: 0x1060100 is offset 0x60100 in window 1,
    // and 0x2010000 is offset 0x10000 in window 2. They equal what the window helper in
    // vce_v4_0_mc_resume computes.
    w.write(R(r::VCPU_CACHE_OFFSET1), p ? 0x1000000 : 0x1060100);
    w.write(R(r::VCPU_CACHE_SIZE1), 0x10000);
    w.write(R(r::VCPU_CACHE_OFFSET2), p ? 0x2010000 : 0x2070100);
    w.write(R(r::VCPU_CACHE_SIZE2), 0x4d000);
    w.rmw(R(r::LMI_CTRL2), 0, 0xfffffeff);
    w.rmw(R(r::SYS_INT_EN), 8, 8);
    w.rmw(R(r::STATUS), 0xfffffffe, 1);
    w.rmw(R(r::VCPU_CNTL), 1, 0xffdffffe);
    w.rmw(R(r::SOFT_RESET), 0, 0xfffffffe);
    // Waits for status bit 1, the ready bit vce_firmware_loaded polls on the direct path.
    w.poll(R(r::STATUS), 2, 2);
    w.rmw(R(r::STATUS), 0, 0xfffffffe);
    w.end();
    // The header is filled in after this check, so a list that did not fit is not announced and
    // the next call builds it again.
    if (w.overflow) return -EINVAL;
    h->vce_table_offset = w.start;
    h->vce_table_size = w.size();
  }
  return vce_v4_0_mmsch_start(adev);
}

namespace {

int vce_v4_0_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  // On a virtual function the enable bit is left to the start program, and the request is reported
  // as successful.
  if (zeduve_sriov_vf(adev)) return 0;
  rmw(adev, r::SYS_INT_EN, ~(1u << 3), state == 1 ? 1u << 3 : 0);
  return 0;
}

int vce_v4_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: VCE\n");
  const u32 d = entry->src_data[0];
  // The payload word is the ring number. Values of 3 and up are logged rather than used as an
  // index.
  if (d < 3) zeduve_fence_process(&adev->vce.rings->ring[d]);
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, d);
  return 0;
}

constexpr zeduve_irq_src_funcs vce_v4_0_irq_funcs = {.set = vce_v4_0_set_interrupt_state,
                                                     .process = vce_v4_0_process_interrupt};

int vce_v4_0_early_init(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  if (int ret = zeduve_vce_rings_alloc(adev)) return ret;
  // On a virtual function the loop below sets up just ring 0; funcs and me of the other two are
  // not assigned here.
  vce.num_rings = zeduve_sriov_vf(adev) ? 1 : 3;
  for (u32 i = 0; i < vce.num_rings; ++i) {
    vce.rings->ring[i].funcs = &vce_v4_0_ring_vm_funcs;
    vce.rings->ring[i].me = i;
  }
  DRM_INFO("VCE enabled in VM mode\n");
  vce.rings->irq.num_types = 1;
  vce.rings->irq.funcs = &vce_v4_0_irq_funcs;
  return 0;
}

int vce_v4_0_sw_init(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  int ret = zeduve_irq_add(adev, kIrqClient, kIrqSrc, &vce.rings->irq);
  if (ret) return ret;
  const bool p = psp(adev);
  ret = zeduve_vce_sw_init(adev, p ? kPspBufSize : kBufSize);
  if (ret) return ret;
  if (p) {
    kvfree(vce.saved_bo);
    // The backup must hold the whole buffer object, because suspend and resume copy its full size.
    // The earlier allocation is released first so that it does not leak.
    vce.saved_bo = kvmalloc(zeduve_bo_size(vce.vcpu_bo), GFP_KERNEL);
    if (!vce.saved_bo) return -ENOMEM;
    const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(vce.fw->data);
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCE].ucode_id = ZEDUVE_UCODE_ID_VCE;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCE].fw = vce.fw;
    // The firmware size is rounded up to whole 4 KiB pages before it joins the shared total: 5000
    // bytes count as 8192, while 4096 stay 4096.
    adev->firmware.fw_size += (hdr->ucode_size_bytes + 4095) & ~4095u;
    DRM_INFO("PSP loading VCE firmware\n");
  } else {
    ret = zeduve_vce_resume(adev);
    if (ret) return ret;
  }
  for (u32 i = 0; i < vce.num_rings; ++i) {
    zeduve_ring* ring = &vce.rings->ring[i];
    snprintf(ring->name, sizeof ring->name, "vce%d", i);
    if (zeduve_sriov_vf(adev)) {
      // Set before the ring is initialised and used from then on by the pointer accessors, which
      // take the write-back and doorbell path in place of the register.
      ring->use_doorbell = true;
      // The multimedia words after the four UVD pairs: VCE rings 0-1, 2-3.
      ring->doorbell_index = i == 0 ? adev->doorbell_index.multimedia[4] * 2
                                    : adev->doorbell_index.multimedia[5] * 2 + 1;
    }
    ret = zeduve_ring_init(adev, ring, 512, &vce.rings->irq, 0, 1, nullptr);
    if (ret) return ret;
  }
  ret = zeduve_vce_entity_init(adev);
  if (ret) return ret;
  return zeduve_virt_alloc_mm_table(adev);
}

int vce_v4_0_sw_fini(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  zeduve_virt_free_mm_table(adev);
  if (psp(adev)) {
    kvfree(vce.saved_bo);
    // Cleared after the free so that the shared teardown below does not meet a dangling pointer.
    vce.saved_bo = nullptr;
  }
  if (int ret = zeduve_vce_suspend(adev)) return ret;
  return zeduve_vce_sw_fini(adev);
}

int vce_v4_0_hw_init(zeduve_device* adev) {
  // A virtual function hands its start program to the scheduler, while other devices are
  // programmed directly. Both paths must have the firmware running before the ring tests below.
  const int ret = zeduve_sriov_vf(adev) ? vce_v4_0_sriov_start(adev) : vce_v4_0_start(adev);
  if (ret) return ret;
  for (u32 i = 0; i < adev->vce.num_rings; ++i)
    if (int r2 = zeduve_ring_test_helper(&adev->vce.rings->ring[i])) return r2;
  DRM_INFO("VCE initialized successfully.\n");
  return 0;
}

int vce_v4_0_hw_fini(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->vce.idle_work);
  // The idle work is still cancelled on a virtual function, but the engine is left running and
  // success is returned.
  if (zeduve_sriov_vf(adev)) {
    DRM_DEBUG("For SRIOV client, shouldn't do anything.\n");
    return 0;
  }
  return vce_v4_0_stop(adev);
}

int vce_v4_0_suspend(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  if (!vce.vcpu_bo) return 0;
  if (psp(adev) && vce.saved_bo) {
    int idx;
    // Device memory is touched just between enter and exit. If the device has been unplugged,
    // enter fails and the copy is skipped; idx must be handed back to the matching exit.
    if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
      memcpy(vce.saved_bo, vce.cpu_addr, zeduve_bo_size(vce.vcpu_bo));
      drm_dev_unplug_exit(idx);
    }
  }
  cancel_delayed_work_sync(&vce.idle_work);
  vce_power_down(adev);
  (void)vce_v4_0_hw_fini(adev);
  return zeduve_vce_suspend(adev);
}

int vce_v4_0_resume(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  // A missing buffer is an error here, whereas suspend treats it as nothing to do.
  if (!vce.vcpu_bo) return -EINVAL;
  if (psp(adev)) {
    int idx;
    if (vce.saved_bo && drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
      // Puts back the contents saved by suspend. The shared resume is not used on this path, since
      // the firmware is not part of this buffer. The copy must precede hw_init, which starts the
      // firmware on this memory.
      memcpy(vce.cpu_addr, vce.saved_bo, zeduve_bo_size(vce.vcpu_bo));
      drm_dev_unplug_exit(idx);
    }
  } else if (int ret = zeduve_vce_resume(adev)) {
    return ret;
  }
  return vce_v4_0_hw_init(adev);
}

// Requests are accepted and ignored, so vce_power_down can ask for gating here as it does on the
// other versions.
int vce_v4_0_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }

int vce_v4_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (state == DOV_PG_STATE_UNGATE) return vce_v4_0_start(adev);
  return vce_v4_0_stop(adev);
}

// Unlike the tables of versions 2 and 3, this one names no idle or soft reset hooks; members not
// listed keep their defaults.
constexpr zeduve_ip_funcs vce_v4_0_ip_funcs = {
    .name = "vce_v4_0",
    .early_init = vce_v4_0_early_init,
    .sw_init = vce_v4_0_sw_init,
    .sw_fini = vce_v4_0_sw_fini,
    .hw_init = vce_v4_0_hw_init,
    .hw_fini = vce_v4_0_hw_fini,
    .suspend = vce_v4_0_suspend,
    .resume = vce_v4_0_resume,
    .set_clockgating_state = vce_v4_0_set_clockgating_state,
    .set_powergating_state = vce_v4_0_set_powergating_state,
};

}  // namespace

const zeduve_ip_block_version vce_v4_0_ip_block = {DOV_IP_BLOCK_TYPE_VCE, 4, 0, 0, &vce_v4_0_ip_funcs};

}  // namespace orv
