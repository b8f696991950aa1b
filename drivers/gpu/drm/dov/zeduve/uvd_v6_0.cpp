// UVD 6.0, 6.2 and 6.3, the video decoders of the VI chips after VIVUR: the
// 5.0 start and stop, a decode ring in physical mode (with command-stream
// validation) or VM mode, two encode rings on the Deduzuv generation with
// recent firmware, the fused-off check and the four-phase soft reset.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {
namespace r = regs::uvd;
inline u32 rd(zeduve_device* adev, u32 off) { return RREG32(r::legacy(off)); }
inline void wr(zeduve_device* adev, u32 off, u32 v) { WREG32(r::legacy(off), v); }
inline void set_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) | bits); }
inline void clear_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) & ~bits); }
// Two ring words per packet; the emit sizes of the decode tables below are counted from this.
void pkt(zeduve_ring* ring, u32 off, u32 v) {
  zeduve_ring_write(ring, uvd_pkt(off));
  zeduve_ring_write(ring, v);
}
zeduve_uvd_inst& inst0(zeduve_device* adev) { return adev->uvd.inst[0]; }

constexpr u32 UVD_ENC_CMD_NO_OP = 0x0, UVD_ENC_CMD_END = 0x1, UVD_ENC_CMD_FENCE = 0x3, UVD_ENC_CMD_TRAP = 0x4,
              UVD_ENC_CMD_IB_VM = 0x102, UVD_ENC_CMD_WAIT_GE = 0x106, UVD_ENC_CMD_UPDATE_PTB = 0x107,
              UVD_ENC_CMD_FLUSH_TLB = 0x108;

// Identifies the ring by its address inside the instance array, so it works only on the real array
// element and not on a copy. It also needs ring->me to be a valid instance index, which early_init
// sets to 0.
bool is_enc_ring(zeduve_ring* ring, u32 j) { return ring == &ring->adev->uvd.inst[ring->me].ring_enc[j]; }

// --- decode packets -------------------------------------------------------------------

void dec_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // Work submitted without a job runs in VMID 0. With this packet the sequence is four packets of
  // two words, matching emit_ib_size 8.
  pkt(ring, r::LMI_RBC_IB_VMID, job ? job->vmid : 0);
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_LOW, static_cast<u32>(ib->gpu_addr));
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_HIGH, static_cast<u32>(ib->gpu_addr >> 32));
  pkt(ring, r::RBC_IB_SIZE, ib->length_dw);
}

// Makes the ring wait on its own fence location until the last sequence number to sync to has been
// reached. The all-ones mask compares the full 32-bit value. The command word goes last because it
// acts on the operands loaded before it.
void dec_emit_pipeline_sync(zeduve_ring* ring) {
  const u64 addr = ring->fence_drv.gpu_addr;
  pkt(ring, r::GPCOM_VCPU_DATA0, static_cast<u32>(addr));
  pkt(ring, r::GPCOM_VCPU_DATA1, static_cast<u32>(addr >> 32));
  pkt(ring, r::GP_SCRATCH8, 0xFFFFFFFF);
  pkt(ring, r::GP_SCRATCH9, ring->fence_drv.sync_seq);
  pkt(ring, r::GPCOM_VCPU_CMD, 0xE);
}

void dec_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  // Register numbers are dword indexes while the firmware takes byte addresses, so index 0x100 is
  // sent as 0x400.
  pkt(ring, r::GPCOM_VCPU_DATA0, reg << 2);
  pkt(ring, r::GPCOM_VCPU_DATA1, val);
  pkt(ring, r::GPCOM_VCPU_CMD, 0x8);
}

// First lets the memory controller code, if it supplies the hook, emit the page directory update
// and the flush request. It then makes the ring wait until the invalidate bit of this VMID reads
// 0. The mask selects that bit alone: vmid 3 gives 0x8, so flushes for other VMIDs do not hold
// this ring up.
void dec_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  if (adev->gmc.funcs && adev->gmc.funcs->emit_flush_gpu_tlb) (void)adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  pkt(ring, r::GPCOM_VCPU_DATA0, r::mmVM_INVALIDATE_REQUEST << 2);
  pkt(ring, r::GPCOM_VCPU_DATA1, 0);
  pkt(ring, r::GP_SCRATCH8, 1u << vmid);
  pkt(ring, r::GPCOM_VCPU_CMD, 0xC);
}

// Emits nothing, so it adds no words to the frame size; it only fills the hook in both decode
// tables.
void dec_emit_hdp_flush(zeduve_ring*) {}

// --- encode ring --------------------------------------------------------------------------

u64 enc_get_rptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Anything other than ring_enc[0] falls through to the second register set, and the write
  // pointer functions choose in the same way.
  return rd(adev, is_enc_ring(ring, 0) ? r::RB_RPTR : r::RB_RPTR2);
}
u64 enc_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return rd(adev, is_enc_ring(ring, 0) ? r::RB_WPTR : r::RB_WPTR2);
}
void enc_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  wr(adev, is_enc_ring(ring, 0) ? r::RB_WPTR : r::RB_WPTR2, static_cast<u32>(ring->wptr));
}

// Encode rings take plain command words rather than register packets, so an IB costs 5 words here
// against 8 on the decode ring.
void enc_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, UVD_ENC_CMD_IB_VM);
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}

void enc_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  // Only the low 32 bits of the sequence number are written, so a 64-bit fence would be truncated:
  // 0x100000005 would land as 5.
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  zeduve_ring_write(ring, UVD_ENC_CMD_FENCE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  // The trap follows the fence write, so the interrupt handler finds the new value when it
  // processes the ring.
  zeduve_ring_write(ring, UVD_ENC_CMD_TRAP);
}

// Waits until the value at the fence address is at least sync_seq, so a fence that has already
// moved past it does not block the ring.
void enc_emit_pipeline_sync(zeduve_ring* ring) {
  const u64 addr = ring->fence_drv.gpu_addr;
  zeduve_ring_write(ring, UVD_ENC_CMD_WAIT_GE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
}

void enc_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_ring_write(ring, UVD_ENC_CMD_UPDATE_PTB);
  zeduve_ring_write(ring, vmid);
  // The page directory address is sent in 4 KiB pages: 0x12345000 becomes 0x12345. The table
  // update must come before the TLB flush, or stale translations could be loaded again.
  zeduve_ring_write(ring, static_cast<u32>(pd_addr >> 12));
  zeduve_ring_write(ring, UVD_ENC_CMD_FLUSH_TLB);
  zeduve_ring_write(ring, vmid);
}

void enc_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, UVD_ENC_CMD_END); }

int uvd_v6_0_enc_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  int ret = zeduve_ring_alloc(ring, 16);
  if (ret) return ret;
  // Sampled before the commit, since a read pointer taken later might already have moved and the
  // loop would then wait for a change that never comes.
  const u32 rptr = static_cast<u32>(ring->funcs->get_rptr(ring));
  zeduve_ring_write(ring, UVD_ENC_CMD_END);
  zeduve_ring_commit(ring);
  // Any movement of the read pointer counts as success; the loop polls about once a microsecond,
  // bounded by usec_timeout.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (static_cast<u32>(ring->funcs->get_rptr(ring)) != rptr) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

}  // namespace

// The encode session IB of the test (13 words, zero-padded to 16).
void uvd_v6_0_fill_enc_msg(u32* ib, u32 handle, u64 addr, bool create) {
  const u32 w[] = {0x18, 0x1, handle, 0x10000, static_cast<u32>(addr >> 32), static_cast<u32>(addr), 0x14, 0x2, 0x1C,
                   0x1, 0x0, 0x8, create ? 0x08000001u : 0x08000002u, 0, 0, 0};
  for (u32 i = 0; i < 16; ++i) ib[i] = w[i];
}

namespace {

// Builds one message in a fresh job and submits it directly to the ring. On success the caller
// gets its own fence reference if it passed a pointer, and must put it.
int enc_send(zeduve_ring* ring, u32 handle, u64 addr, bool create, dma_fence** fence) {
  zeduve_job* job = nullptr;
  // 64 bytes is exactly the 16 words the message fills, so a longer message needs a larger
  // allocation here.
  int ret = zeduve_job_alloc_with_ib(ring->adev, 64, ZEDUVE_IB_POOL_DIRECT, &job);
  if (ret) return ret;
  uvd_v6_0_fill_enc_msg(job->ibs[0].ptr, handle, addr, create);
  job->ibs[0].length_dw = 16;
  dma_fence* f = nullptr;
  ret = zeduve_job_submit_direct(job, ring, &f);
  if (ret) {
    // The job is freed here only when the submission failed; after a successful one this function
    // no longer touches it.
    zeduve_job_free(job);
    return ret;
  }
  // Takes a reference for the caller before dropping the local one, so the fence cannot disappear
  // in between.
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
}

// The create and close messages of one session: the same records, the operation differs.
int uvd_v6_0_enc_get_create_msg(zeduve_ring* ring, u32 handle, u64 addr, dma_fence** fence) {
  return enc_send(ring, handle, addr, true, fence);
}
int uvd_v6_0_enc_get_destroy_msg(zeduve_ring* ring, u32 handle, u64 addr, dma_fence** fence) {
  return enc_send(ring, handle, addr, false, fence);
}

// Opens and closes one session on a scratch buffer in VRAM. Both messages must use the same handle
// and address to refer to the same session.
int uvd_v6_0_enc_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_bo* bo = nullptr;
  int ret = zeduve_bo_create_reserved(ring->adev, 128 * 1024, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr);
  if (ret) return ret;
  const u64 addr = zeduve_bo_gpu_offset(bo);
  dma_fence* f = nullptr;
  // No fence is requested for the create message: the close message follows it on the same ring,
  // so waiting for the second covers both.
  ret = uvd_v6_0_enc_get_create_msg(ring, 1, addr, nullptr);
  if (!ret) ret = uvd_v6_0_enc_get_destroy_msg(ring, 1, addr, &f);
  if (!ret) {
    const long t = dma_fence_wait_timeout(f, false, timeout);
    // The wait returns 0 on timeout, a negative error, or the time left. With 50 jiffies left the
    // result is 0, the usual success value.
    ret = t == 0 ? -ETIMEDOUT : t < 0 ? static_cast<int>(t) : 0;
  }
  // Still null if either submission failed, which dma_fence_put accepts.
  dma_fence_put(f);
  zeduve_bo_unreserve(bo);
  zeduve_bo_unref(&bo);
  return ret;
}

}  // namespace

// Physical mode relies on parse_cs to validate command streams, and has no VM flush or pipeline
// sync.
const zeduve_ring_funcs uvd_v6_0_ring_phys_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD,
    .align_mask = 0xf,
    .nop = 0,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = uvd_v4_2_ring_get_rptr,
    .get_wptr = uvd_v4_2_ring_get_wptr,
    .set_wptr = uvd_v4_2_ring_set_wptr,
    .parse_cs = zeduve_uvd_ring_parse_cs,
    .emit_frame_size = 30,
    .emit_ib_size = 8,
    .emit_ib = dec_emit_ib,
    .emit_fence = uvd_v4_2_ring_emit_fence,
    .emit_hdp_flush = dec_emit_hdp_flush,
    .test_ring = uvd_v4_2_ring_test_ring,
    .test_ib = zeduve_uvd_ring_test_ib,
    .insert_nop = uvd_v4_2_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
    .emit_wreg = dec_emit_wreg,
};

// VM mode drops parse_cs and adds the pipeline sync and VM flush hooks, as each job is confined by
// its page tables. Those extra packets are why the frame size is 70 instead of 30.
const zeduve_ring_funcs uvd_v6_0_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD,
    .align_mask = 0xf,
    .nop = 0,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = uvd_v4_2_ring_get_rptr,
    .get_wptr = uvd_v4_2_ring_get_wptr,
    .set_wptr = uvd_v4_2_ring_set_wptr,
    .emit_frame_size = 70,
    .emit_ib_size = 8,
    .emit_ib = dec_emit_ib,
    .emit_fence = uvd_v4_2_ring_emit_fence,
    .emit_pipeline_sync = dec_emit_pipeline_sync,
    .emit_vm_flush = dec_emit_vm_flush,
    .emit_hdp_flush = dec_emit_hdp_flush,
    .test_ring = uvd_v4_2_ring_test_ring,
    .test_ib = zeduve_uvd_ring_test_ib,
    .insert_nop = uvd_v4_2_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
    .emit_wreg = dec_emit_wreg,
};

// Aligns to 64 words, against 16 on the decode rings. Pipeline sync (4), VM flush (5), fence with
// trap (5) and the end command (1) add up to 15 words, within the 20 reserved per frame.
const zeduve_ring_funcs uvd_v6_0_enc_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD_ENC,
    .align_mask = 0x3f,
    .nop = UVD_ENC_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = enc_get_rptr,
    .get_wptr = enc_get_wptr,
    .set_wptr = enc_set_wptr,
    .emit_frame_size = 20,
    .emit_ib_size = 5,
    .emit_ib = enc_emit_ib,
    .emit_fence = enc_emit_fence,
    .emit_pipeline_sync = enc_emit_pipeline_sync,
    .emit_vm_flush = enc_emit_vm_flush,
    .test_ring = uvd_v6_0_enc_ring_test_ring,
    .test_ib = uvd_v6_0_enc_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = enc_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
};

// Declared ahead because early_init takes its address while the definition has to follow the
// interrupt handler. The extern also gives the const object external linkage, which it would not
// have by default.
extern const zeduve_irq_src_funcs uvd_v6_0_irq_funcs;

// A firmware version of 0 counts as supported, so the answer can change from true to false once a
// real version is known. For example, 0x01820000 on a chip in the range turns it off. That is why
// sw_init asks again after loading.
bool uvd_v6_0_enc_support(const zeduve_device* adev) {
  const u32 c = adev->asic_type;
  return c >= CHIP_DEDUZUV10 && c <= CHIP_ZOROV && (adev->uvd.fw_version == 0 || adev->uvd.fw_version >= 0x01821000);
}

int uvd_v6_0_early_init(zeduve_device* adev) {
  if (int ret = zeduve_uvd_inst_alloc(adev)) return ret;
  zeduve_uvd& uvd = adev->uvd;
  uvd.num_uvd_inst = 1;
  // Only discrete chips are checked for the fuse; a set bit 4 means there is no usable block, and
  // -ENOENT reports it as absent.
  if (!(adev->flags & ZEDUVE_IS_APU) && (adev->smc_rreg(adev, r::ixCC_HARVEST_FUSES) & (1u << 4))) return -ENOENT;
  // The chip type alone picks the decode mode, so the comparison relies on the order of the CHIP_
  // constants.
  if (adev->asic_type >= CHIP_DEDUZUV10) {
    uvd.inst[0].ring.funcs = &uvd_v6_0_ring_vm_funcs;
    DRM_INFO("UVD is enabled in VM mode\n");
  } else {
    uvd.inst[0].ring.funcs = &uvd_v6_0_ring_phys_funcs;
    DRM_INFO("UVD is enabled in physical mode\n");
  }
  if (uvd_v6_0_enc_support(adev)) {
    uvd.num_enc_rings = 2;
    for (u32 i = 0; i < uvd.num_enc_rings; ++i) {
      uvd.inst[0].ring_enc[i].funcs = &uvd_v6_0_enc_ring_vm_funcs;
      // is_enc_ring looks the instance up through this field, so it must be set before any encode
      // ring callback runs.
      uvd.inst[0].ring_enc[i].me = 0;
    }
    DRM_INFO("UVD ENC is enabled in VM mode\n");
  }
  // One type for the decode ring plus one for each encode ring, so 3 with encode support and 1
  // without.
  uvd.inst[0].irq.num_types = uvd_v6_0_enc_support(adev) ? uvd.num_enc_rings + 1 : 1;
  uvd.inst[0].irq.funcs = &uvd_v6_0_irq_funcs;
  return 0;
}

namespace {

// Routes each source to the fence processing of its ring. An encode source arriving while encode
// is unsupported is logged as unhandled instead of touching a ring that was not set up. The return
// value is 0 even then.
int uvd_v6_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  const bool enc = uvd_v6_0_enc_support(adev);
  DRM_DEBUG("IH: UVD TRAP\n");
  zeduve_uvd_inst& in = inst0(adev);
  if (entry->src_id == UVD_SRC_ID_TRAP) zeduve_fence_process(&in.ring);
  else if (entry->src_id == 119 && enc) zeduve_fence_process(&in.ring_enc[0]);
  else if (entry->src_id == 120 && enc) zeduve_fence_process(&in.ring_enc[1]);
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
  return 0;
}

}  // namespace

const zeduve_irq_src_funcs uvd_v6_0_irq_funcs = {.set = uvd_v4_2_set_interrupt_state,
                                                 .process = uvd_v6_0_process_interrupt};

namespace {

// Tells the firmware the handle count that also sized the third cache window. It runs before the
// reset and the VCPU boot, so the value is in place when the firmware starts.
void after_windows(zeduve_device* adev) { wr(adev, r::GP_SCRATCH4, adev->uvd.max_handles); }

// Restores the encode rings at the end of the start sequence. Unlike the decode ring, which
// restarts at 0, they continue from the saved write pointer; setting both pointers to it leaves
// each ring empty.
void after_ring(zeduve_device* adev) {
  if (!uvd_v6_0_enc_support(adev)) return;
  zeduve_ring* e0 = &inst0(adev).ring_enc[0];
  zeduve_ring* e1 = &inst0(adev).ring_enc[1];
  wr(adev, r::RB_RPTR, static_cast<u32>(e0->wptr));
  wr(adev, r::RB_WPTR, static_cast<u32>(e0->wptr));
  wr(adev, r::RB_BASE_LO, static_cast<u32>(e0->gpu_addr));
  wr(adev, r::RB_BASE_HI, static_cast<u32>(e0->gpu_addr >> 32));
  // The ring size is kept in bytes but programmed in words, so 4096 bytes becomes 1024.
  wr(adev, r::RB_SIZE, e0->ring_size / 4);
  wr(adev, r::RB_RPTR2, static_cast<u32>(e1->wptr));
  wr(adev, r::RB_WPTR2, static_cast<u32>(e1->wptr));
  wr(adev, r::RB_BASE_LO2, static_cast<u32>(e1->gpu_addr));
  wr(adev, r::RB_BASE_HI2, static_cast<u32>(e1->gpu_addr >> 32));
  wr(adev, r::RB_SIZE2, e1->ring_size / 4);
}

}  // namespace

// Reuses the whole 5.0 sequence; changes to uvd_v5_0_start_with therefore affect both generations.
int uvd_v6_0_start(zeduve_device* adev) { return uvd_v5_0_start_with(adev, after_windows, after_ring); }

bool uvd_v6_0_check_soft_reset(zeduve_device* adev) {
  const u32 s = RREG32(r::mmSRBM_STATUS);
  // The 0xFD mask ignores bit 1 of STATUS: a value of 0x02 alone does not count as hung, while
  // 0x04 does.
  const bool hung = (s & (r::SRBM_STATUS_UVD_RQ_PENDING | r::SRBM_STATUS_UVD_BUSY)) || (rd(adev, r::STATUS) & 0xFD);
  // Saved for the pre, main and post reset steps, which all do nothing when it is 0. This check
  // must therefore run before them.
  inst0(adev).srbm_soft_reset = hung ? r::SRBM_SOFT_RESET_UVD : 0;
  return hung;
}

int uvd_v6_0_soft_reset(zeduve_device* adev) {
  const u32 mask = inst0(adev).srbm_soft_reset;
  if (!mask) return 0;
  u32 v = RREG32(r::mmSRBM_SOFT_RESET) | mask;
  dev_info(adev->dev, "zeduve: SRBM_SOFT_RESET=0x%08X\n", v);
  WREG32(r::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r::mmSRBM_SOFT_RESET);
  udelay(50);
  // Releases only the bits asserted above and leaves other blocks' reset bits as they were read.
  v &= ~mask;
  WREG32(r::mmSRBM_SOFT_RESET, v);
  (void)RREG32(r::mmSRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

namespace {

int uvd_v6_0_pre_soft_reset(zeduve_device* adev) {
  // Stops the block before the reset bit is asserted, and only if the check found it hung.
  if (inst0(adev).srbm_soft_reset) uvd_v5_0_stop(adev);
  return 0;
}

int uvd_v6_0_post_soft_reset(zeduve_device* adev) {
  if (!inst0(adev).srbm_soft_reset) return 0;
  uvd_mdelay(5);
  // The full start is needed because the reset loses the ring setup; it also brings the encode
  // rings back when they are supported. The saved mask is left in place until the next check
  // overwrites it.
  return uvd_v6_0_start(adev);
}

int uvd_v6_0_sw_init(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  zeduve_uvd_inst& in = inst0(adev);
  // All sources share one irq object, and the handler tells them apart by source id.
  int ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, UVD_SRC_ID_TRAP, &in.irq);
  if (ret) return ret;
  if (uvd_v6_0_enc_support(adev)) {
    for (u32 i = 0; i < uvd.num_enc_rings; ++i) {
      // The ids registered here must stay in step with the literal 119 and 120 in
      // uvd_v6_0_process_interrupt.
      ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, UVD_SRC_ID_ENC0 + i, &in.irq);
      if (ret) return ret;
    }
  }
  ret = zeduve_uvd_sw_init(adev);
  if (ret) return ret;
  // Support is tested a second time because the firmware version may now rule encoding out. The
  // hooks are cleared before num_enc_rings is zeroed, as the loop depends on the old count.
  if (!uvd_v6_0_enc_support(adev)) {
    for (u32 i = 0; i < uvd.num_enc_rings; ++i) in.ring_enc[i].funcs = nullptr;
    in.irq.num_types = 1;
    uvd.num_enc_rings = 0;
    DRM_INFO("UVD ENC is disabled\n");
  }
  snprintf(in.ring.name, sizeof in.ring.name, "uvd");
  ret = zeduve_ring_init(adev, &in.ring, 512, &in.irq, 0, ZEDUVE_VIDEO_RING_PRIO, nullptr);
  if (ret) return ret;
  ret = zeduve_uvd_resume(adev);
  if (ret) return ret;
  // Encode rings are created only after the second check, so unsupported ones never reach
  // zeduve_ring_init.
  if (uvd_v6_0_enc_support(adev)) {
    for (u32 i = 0; i < uvd.num_enc_rings; ++i) {
      snprintf(in.ring_enc[i].name, sizeof in.ring_enc[i].name, "uvd_enc%d", i);
      ret = zeduve_ring_init(adev, &in.ring_enc[i], 512, &in.irq, 0, ZEDUVE_VIDEO_RING_PRIO, nullptr);
      if (ret) return ret;
    }
  }
  return zeduve_uvd_entity_init(adev);
}

int uvd_v6_0_sw_fini(zeduve_device* adev) {
  if (int ret = zeduve_uvd_suspend(adev)) return ret;
  // Encode rings are released here before the common teardown, using the same support test that
  // guarded their creation.
  if (uvd_v6_0_enc_support(adev))
    for (u32 i = 0; i < adev->uvd.num_enc_rings; ++i) zeduve_ring_fini(&inst0(adev).ring_enc[i]);
  return zeduve_uvd_sw_fini(adev);
}

void uvd_v6_0_enable_clock_gating(zeduve_device* adev, bool on) {
  set_bits(adev, r::SUVD_CGC_GATE, 0x1FFF);
  if (on) {
    // As on 5.0, the masks differ only in bit 18, which is added when powergating is supported,
    // and bit 3 is forced off whatever the register held.
    const u32 v = rd(adev, r::CGC_GATE) | (adev->pg_flags & ZEDUVE_PG_SUPPORT_UVD ? 0x3FFFF7 : 0x3BFFF7);
    wr(adev, r::CGC_GATE, v & ~(1u << 3));
  } else {
    wr(adev, r::CGC_GATE, 0);
  }
}

void uvd_v6_0_set_sw_clock_gating(zeduve_device* adev) {
  // Overwrites the register completely, whereas 5.0 preserves its two lowest bits.
  wr(adev, r::CGC_CTRL, 0x105);
  clear_bits(adev, r::SUVD_CGC_CTRL, 0x1F);
}

int uvd_v6_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) {
    // A busy block yields -EBUSY with the gating registers unchanged.
    if (uvd_v4_2_wait_for_idle(adev)) return -EBUSY;
    uvd_v6_0_enable_clock_gating(adev, true);
  } else {
    uvd_v6_0_enable_clock_gating(adev, false);
  }
  uvd_v6_0_set_sw_clock_gating(adev);
  return 0;
}

int uvd_v6_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  // Written for both directions before the start or stop; on ungate, the start sequence then
  // clears bit 2 of this same register.
  wr(adev, r::POWER_STATUS, 0x100);
  if (state == DOV_PG_STATE_UNGATE) return uvd_v6_0_start(adev);
  uvd_v5_0_stop(adev);
  return 0;
}

void uvd_v6_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  mutex_lock(&adev->pm.lock);
  // APUs report the power status through a different SMC register, so the wrong choice here would
  // misjudge whether UVD registers can be read.
  const u32 pg = adev->smc_rreg(adev, adev->flags & ZEDUVE_IS_APU ? r::ixCURRENT_PG_STATUS_APU : r::ixCURRENT_PG_STATUS);
  if (pg & r::CURRENT_PG_STATUS_UVD) DRM_INFO("Cannot get clockgating state when UVD is powergated.\n");
  else if (rd(adev, r::CGC_CTRL) & 1) *flags |= ZEDUVE_CG_SUPPORT_UVD_MGCG;
  mutex_unlock(&adev->pm.lock);
}

int uvd_v6_0_hw_init(zeduve_device* adev) {
  if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 10000, 10000);
  (void)uvd_v6_0_set_clockgating_state(adev, DOV_CG_STATE_UNGATE);
  uvd_v4_2_enable_mgcg(adev, 0xFFF);
  zeduve_ring* ring = &inst0(adev).ring;
  // The decode ring must prove it works before the semaphore setup is queued on it.
  int ret = zeduve_ring_test_helper(ring);
  if (ret) return ret;
  // The 10 words reserved must cover everything uvd_v4_2_emit_semaphore_setup writes; a longer
  // setup needs a larger reservation.
  ret = zeduve_ring_alloc(ring, 10);
  if (ret) {
    DRM_ERROR("zeduve: ring failed to lock UVD ring (%d).\n", ret);
    return ret;
  }
  uvd_v4_2_emit_semaphore_setup(ring);
  zeduve_ring_commit(ring);
  const bool enc = uvd_v6_0_enc_support(adev);
  if (enc)
    for (u32 i = 0; i < adev->uvd.num_enc_rings; ++i) {
      // The first encode ring that fails ends the init with its error, even though the decode ring
      // already passed.
      ret = zeduve_ring_test_helper(&inst0(adev).ring_enc[i]);
      if (ret) return ret;
    }
  if (enc) DRM_INFO("UVD and UVD ENC initialized successfully.\n");
  else DRM_INFO("UVD initialized successfully.\n");
  return 0;
}

int uvd_v6_0_hw_fini(zeduve_device* adev) {
  // Must precede the stop, so that a late idle handler does not act on the block during shutdown.
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  if (rd(adev, r::STATUS) != 0) uvd_v5_0_stop(adev);
  return 0;
}

int uvd_v6_0_suspend(zeduve_device* adev) {
  // Powers down first, then stops the hardware if STATUS is still nonzero, and only then saves the
  // software state, so the firmware is no longer running during the save.
  uvd_v4_2_power_down(adev);
  if (int ret = uvd_v6_0_hw_fini(adev)) return ret;
  return zeduve_uvd_suspend(adev);
}

int uvd_v6_0_resume(zeduve_device* adev) {
  // The buffer contents must be back in place before hw_init tests the rings.
  if (int ret = zeduve_uvd_resume(adev)) return ret;
  return uvd_v6_0_hw_init(adev);
}

// Splits the reset into check, pre, main and post hooks that communicate through srbm_soft_reset,
// while 5.0 does it all in one function.
constexpr zeduve_ip_funcs uvd_v6_0_ip_funcs = {
    .name = "uvd_v6_0",
    .early_init = uvd_v6_0_early_init,
    .sw_init = uvd_v6_0_sw_init,
    .sw_fini = uvd_v6_0_sw_fini,
    .hw_init = uvd_v6_0_hw_init,
    .hw_fini = uvd_v6_0_hw_fini,
    .suspend = uvd_v6_0_suspend,
    .resume = uvd_v6_0_resume,
    .is_idle = uvd_v4_2_is_idle,
    .wait_for_idle = uvd_v4_2_wait_for_idle,
    .check_soft_reset = uvd_v6_0_check_soft_reset,
    .pre_soft_reset = uvd_v6_0_pre_soft_reset,
    .soft_reset = uvd_v6_0_soft_reset,
    .post_soft_reset = uvd_v6_0_post_soft_reset,
    .set_clockgating_state = uvd_v6_0_set_clockgating_state,
    .set_powergating_state = uvd_v6_0_set_powergating_state,
    .get_clockgating_state = uvd_v6_0_get_clockgating_state,
};

}  // namespace

// The three versions share one function table; differences between chips are decided at run time
// from asic_type, the APU flag and the firmware version, not from the numbers here.
const zeduve_ip_block_version uvd_v6_0_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 6, 0, 0, &uvd_v6_0_ip_funcs};
const zeduve_ip_block_version uvd_v6_2_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 6, 2, 0, &uvd_v6_0_ip_funcs};
const zeduve_ip_block_version uvd_v6_3_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 6, 3, 0, &uvd_v6_0_ip_funcs};

}  // namespace orv
