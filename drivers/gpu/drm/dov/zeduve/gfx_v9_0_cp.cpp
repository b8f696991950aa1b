// The GFX 9 command-processor start: the direct firmware load where the
// security processor does not load it, graphics ring 0 with its clear-state
// preamble, the queue descriptors (MQD) of the KIQ and the kernel compute
// queues, and the KIQ's queue registers.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/io.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// The index counts 32-bit words, not bytes: word 5 reads bytes 20 to 23 of the image. The loaders
// test fw for null before they get here.
u32 le32(const firmware* fw, u32 word) { return zeduve_fw_le32(fw->data + 4 * word); }

// The smallest n with 2^n >= x (0 for x <= 1).
u32 log2_up(u64 x) {
  // Sizes 0 and 1 leave the loop at once with 0; 5 gives 3 and 8192 gives 13. The callers pass
  // quotients of a u32 size, so the shift stays well below 64.
  u32 n = 0;
  while ((u64{1} << n) < x) n++;
  return n;
}

// Writes a CP image's payload to one firmware port, then its version.
void load_port(zeduve_device* adev, const firmware* fw, gc9_reg addr, gc9_reg data, u32 version) {
  // Both header words are byte values: word 6 is the payload's offset from the start of the image,
  // word 5 its length, divided by 4 because the port takes one dword per write.
  const u32 off = le32(fw, 6), n = le32(fw, 5) / 4;
  // The address is set once and the loop then writes the data port alone, so the load relies on
  // the port advancing by itself.
  gc9_wreg(adev, addr, 0);
  for (u32 i = 0; i < n; i++) gc9_wreg(adev, data, zeduve_fw_le32(fw->data + off + 4 * i));
  gc9_wreg(adev, addr, version);
}

}  // namespace

int gfx_v9_0_cp_gfx_load_microcode(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  // All three images are tested before the CP is halted, so a missing one returns -EINVAL with the
  // hardware untouched.
  if (!gfx->me_fw || !gfx->pfp_fw || !gfx->ce_fw) return -EINVAL;
  zeduve_ucode_print_gfx_hdr(gfx->pfp_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx->ce_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx->me_fw->data);
  // The engines must be stopped while their microcode is replaced. They stay stopped on return;
  // gfx_v9_0_cp_gfx_start enables them again.
  gfx_v9_0_cp_gfx_enable(adev, false);
  load_port(adev, gfx->pfp_fw, gc9_CP_PFP_UCODE_ADDR, gc9_CP_PFP_UCODE_DATA, gfx->pfp_fw_version);
  load_port(adev, gfx->ce_fw, gc9_CP_CE_UCODE_ADDR, gc9_CP_CE_UCODE_DATA, gfx->ce_fw_version);
  load_port(adev, gfx->me_fw, gc9_CP_ME_RAM_WADDR, gc9_CP_ME_RAM_DATA, gfx->me_fw_version);
  return 0;
}

int gfx_v9_0_cp_compute_load_microcode(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  const firmware* fw = gfx->mec_fw;
  if (!fw) return -EINVAL;
  // Compute stays halted after this function too, until gfx_v9_0_kcq_resume enables it.
  gfx_v9_0_cp_compute_enable(adev, false);
  zeduve_ucode_print_gfx_hdr(fw->data);
  gc9_wreg(adev, gc9_CP_CPC_IC_BASE_CNTL, 0);
  // The low 12 bits are dropped, so the firmware copy has to start on a 4 KiB boundary. An address
  // of 0x123456000 gives LO 0x23456000 and HI 1.
  gc9_wreg(adev, gc9_CP_CPC_IC_BASE_LO, static_cast<u32>(gfx->mec.mec_fw_gpu_addr) & 0xfffff000);
  gc9_wreg(adev, gc9_CP_CPC_IC_BASE_HI, static_cast<u32>(gfx->mec.mec_fw_gpu_addr >> 32));
  // The jump table lies inside the payload (checked with the header).
  const u32 off = le32(fw, 6), jt_offset = le32(fw, 9), jt_size = le32(fw, 10);
  // Only the jump table goes through the port; the code itself is reached through the base address
  // set above. jt_offset counts dwords and serves as both port address and payload index: offset
  // 0x100 with size 0x40 copies payload dwords 0x100 to 0x13f.
  gc9_wreg(adev, gc9_CP_MEC_ME1_UCODE_ADDR, jt_offset);
  for (u32 i = jt_offset; i < jt_offset + jt_size; i++)
    gc9_wreg(adev, gc9_CP_MEC_ME1_UCODE_DATA, zeduve_fw_le32(fw->data + off + 4 * i));
  gc9_wreg(adev, gc9_CP_MEC_ME1_UCODE_ADDR, gfx->mec_fw_version);
  return 0;
}

// --- Graphics ring 0 -----------------------------------------------------------------------

int gfx_v9_0_cp_gfx_start(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  gc9_wreg(adev, gc9_CP_MAX_CONTEXT, adev->gfx.config.max_hw_contexts - 1);
  gc9_wreg(adev, gc9_CP_DEVICE_ID, 1);
  gfx_v9_0_cp_gfx_enable(adev, true);
  // An APU whose S3 suspend did not complete returns success here with the CP already enabled and
  // nothing queued on the ring.
  if ((adev->flags & ZEDUVE_IS_APU) && adev->in_s3 && !adev->suspend_complete) {
    DRM_INFO(" Will skip the CSB packet resubmit\n");
    return 0;
  }
  // The 4 + 3 dwords are the SET_BASE and SET_UCONFIG_REG packets at the end; what comes before
  // them must fit in gfx_v9_0_get_csb_size. A packet added here needs its dwords added to this
  // sum.
  const int r = zeduve_ring_alloc(ring, gfx_v9_0_get_csb_size(adev) + 4 + 3);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
    return r;
  }
  // The second PACKET3 argument is the number of body dwords minus one: 0 here for one dword, 2
  // for the three of SET_BASE.
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_BEGIN_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  zeduve_ring_write(ring, 0x80000000);
  zeduve_ring_write(ring, 0x80000000);
  // Both tables end with a null pointer entry, a null section for the outer loop and a null extent
  // for the inner one.
  for (const gfx9_cs_section* sect = gfx9_cs_data; sect->section; ++sect)
    for (const gfx9_cs_extent* ext = sect->section; ext->extent; ++ext) {
      if (sect->id != GFX9_SECT_CONTEXT) continue;
      // The body is one register offset plus reg_count values, so the count field equals
      // reg_count. The offset is relative to the start of the context register range.
      zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONTEXT_REG, ext->reg_count));
      zeduve_ring_write(ring, ext->reg_index - PACKET3_SET_CONTEXT_REG_START);
      for (u32 i = 0; i < ext->reg_count; i++) zeduve_ring_write(ring, ext->extent[i]);
    }
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_END_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CLEAR_STATE, 0));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_BASE, 2));
  zeduve_ring_write(ring, 3);   // the constant-engine partition base
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_UCONFIG_REG, 1));
  zeduve_ring_write(ring, (gc9_addr(adev, gc9_VGT_INDEX_TYPE) - PACKET3_SET_UCONFIG_REG_START) | 0x20000000);
  zeduve_ring_write(ring, 0);
  zeduve_ring_commit(ring);
  return 0;
}

u32 gfx_v9_0_rb_cntl(u32 ring_size_bytes) {
  const u32 bufsz = log2_up(ring_size_bytes / 8);
  // A 64 KiB ring holds 8192 units of 8 bytes, so bufsz is 13 and the result is 0xb0d, with 11 in
  // the field at bit 8. bufsz must be at least 2, or the subtraction wraps.
  return bufsz | (((bufsz - 2) & 0x3f) << 8);
}

int gfx_v9_0_cp_gfx_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  gc9_wreg(adev, gc9_CP_RB_WPTR_DELAY, 0);
  gc9_wreg(adev, gc9_CP_RB_VMID, 0);
  const u32 cntl = gfx_v9_0_rb_cntl(ring->ring_size);
  gc9_wreg(adev, gc9_CP_RB0_CNTL, cntl);
  // The software write pointer and the two registers are zeroed together so that both sides agree
  // the ring is empty.
  ring->wptr = 0;
  gc9_wreg(adev, gc9_CP_RB0_WPTR, 0);
  gc9_wreg(adev, gc9_CP_RB0_WPTR_HI, 0);
  // rptr_offs and wptr_offs count dwords in the write-back buffer, so slot 6 lies 24 bytes after
  // its base.
  const u64 rptr_addr = adev->wb.gpu_addr + u64{ring->rptr_offs} * 4;
  gc9_wreg(adev, gc9_CP_RB0_RPTR_ADDR, static_cast<u32>(rptr_addr));
  gc9_wreg(adev, gc9_CP_RB0_RPTR_ADDR_HI, static_cast<u32>(rptr_addr >> 32) & 0xffff);
  const u64 wptr_gpu_addr = adev->wb.gpu_addr + u64{ring->wptr_offs} * 4;
  gc9_wreg(adev, gc9_CP_RB_WPTR_POLL_ADDR_LO, static_cast<u32>(wptr_gpu_addr));
  gc9_wreg(adev, gc9_CP_RB_WPTR_POLL_ADDR_HI, static_cast<u32>(wptr_gpu_addr >> 32));
  udelay(1000);
  gc9_wreg(adev, gc9_CP_RB0_CNTL, cntl);
  // The base registers take the address in 256-byte units, so the ring must be aligned to 256
  // bytes.
  const u64 rb_addr = ring->gpu_addr >> 8;
  gc9_wreg(adev, gc9_CP_RB0_BASE, static_cast<u32>(rb_addr));
  gc9_wreg(adev, gc9_CP_RB0_BASE_HI, static_cast<u32>(rb_addr >> 32));
  u32 db = gc9_rreg(adev, gc9_CP_RB_DOORBELL_CONTROL);
  // The mask keeps bits 0, 1 and 28 to 31, bit 30 enables the doorbell, and the index sits from
  // bit 2 up: index 0x8b becomes 0x22c. Without a doorbell just the enable bit is cleared.
  if (ring->use_doorbell) db = (db & 0xf0000003) | 0x40000000 | ((ring->doorbell_index << 2) & 0x0ffffffc);
  else db &= ~0x40000000u;
  gc9_wreg(adev, gc9_CP_RB_DOORBELL_CONTROL, db);
  gc9_wreg(adev, gc9_CP_RB_DOORBELL_RANGE_LOWER, (ring->doorbell_index << 2) & 0x0ffffffc);
  gc9_wreg(adev, gc9_CP_RB_DOORBELL_RANGE_UPPER, 0x0ffffffc);
  (void)gfx_v9_0_cp_gfx_start(adev);
  ring->sched.ready = true;
  return 0;
}

// --- Queue descriptors -----------------------------------------------------------------------

namespace mqd {
// These are dword indices into the MQD, not byte offsets, and the CP reads the same layout, so an
// index cannot be moved freely. dynamic_cu_mask at 514 lies at byte 2056.
constexpr u32 header = 0, pipeline_stat_enable = 11, static_thread_mgmt_se0 = 23, se1 = 24, se2 = 26, se3 = 27,
              se4 = 39, se5 = 40, se6 = 41, se7 = 42, restart_32 = 32, dynamic_cu_mask_addr_lo = 126,
              dynamic_cu_mask_addr_hi = 127, base_addr_lo = 128, base_addr_hi = 129, hqd_active = 130,
              hqd_vmid = 131, persistent_state = 132, pipe_priority = 133, queue_priority = 134, quantum = 135,
              pq_base_lo = 136, pq_base_hi = 137, pq_rptr = 138, rptr_report_lo = 139, rptr_report_hi = 140,
              wptr_poll_lo = 141, wptr_poll_hi = 142, doorbell_control = 143, pq_control = 145, ib_control = 149,
              dequeue_request = 152, mqd_control = 162, eop_base_lo = 165, eop_base_hi = 166, eop_control = 167,
              pq_wptr_lo = 182, pq_wptr_hi = 183, dynamic_cu_mask = 514, dynamic_rb_mask = 515;
}  // namespace mqd

u32 gfx_v9_0_mqd_pq_control(u32 read, u32 ring_size_bytes) {
  // The field holds log2 of the size in dwords, minus one: 64 KiB is 16384 dwords, log2 14, field
  // 13. With read = 0 the result is 0xc000000d. The mask also clears bits 8 to 13, 28 and 29 of
  // the value read.
  const u32 queue_size = log2_up(ring_size_bytes / 4) - 1;
  return (((read & ~0x3fu) | (queue_size & 0x3f)) & 0xcfffc0ff) | 0xc0000000;
}

namespace {

u32 doorbell_control(zeduve_device* adev, zeduve_ring* ring) {
  if (!ring->use_doorbell) return 0;
  // Bits 28 and 31 of the register's old value are dropped, and the old offset is replaced by the
  // ring's index.
  return (gc9_rreg(adev, gc9_CP_HQD_PQ_DOORBELL_CONTROL) & 0x60000003) | ((ring->doorbell_index << 2) & 0x0ffffffc) |
         0x40000000;
}

}  // namespace

// Several fields start from the current CP_HQD and CP_MQD registers, so the caller must hold
// srbm_mutex with this ring's me, pipe and queue selected, and the MQD must be mapped. Fields not
// set here keep their contents, which is why fresh_mqd zeroes the descriptor first.
int gfx_v9_0_mqd_init(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32* m = static_cast<u32*>(ring->mqd_ptr);
  m[mqd::header] = 0xc0310800;
  m[mqd::pipeline_stat_enable] = 1;
  {
    static const u32 thread_mgmt[] = {mqd::static_thread_mgmt_se0, mqd::se1, mqd::se2, mqd::se3,
                                      mqd::se4, mqd::se5, mqd::se6, mqd::se7};
    for (u32 i : thread_mgmt) m[i] = 0xffffffff;
  }
  m[mqd::restart_32] = 3;
  // The CP gets the GPU address of the mask stored in this same allocation, at mqd_gpu_addr +
  // 2056; fresh_mqd fills the mask itself with ones.
  const u64 mask_addr = ring->mqd_gpu_addr + 4 * mqd::dynamic_cu_mask;
  m[mqd::dynamic_cu_mask_addr_lo] = static_cast<u32>(mask_addr);
  m[mqd::dynamic_cu_mask_addr_hi] = static_cast<u32>(mask_addr >> 32);
  const u64 eop_base = ring->eop_gpu_addr >> 8;
  m[mqd::eop_base_lo] = static_cast<u32>(eop_base);
  m[mqd::eop_base_hi] = static_cast<u32>(eop_base >> 32);
  m[mqd::eop_control] = (gc9_rreg(adev, gc9_CP_HQD_EOP_CONTROL) & ~0x3fu) | 9;
  m[mqd::doorbell_control] = doorbell_control(adev, ring);
  ring->wptr = 0;
  m[mqd::dequeue_request] = 0;
  m[mqd::pq_rptr] = 0;
  m[mqd::pq_wptr_lo] = 0;
  m[mqd::pq_wptr_hi] = 0;
  m[mqd::base_addr_lo] = static_cast<u32>(ring->mqd_gpu_addr) & 0xfffffffc;
  m[mqd::base_addr_hi] = static_cast<u32>(ring->mqd_gpu_addr >> 32);
  m[mqd::mqd_control] = gc9_rreg(adev, gc9_CP_MQD_CONTROL) & ~0xfu;
  const u64 hqd_gpu_addr = ring->gpu_addr >> 8;
  m[mqd::pq_base_lo] = static_cast<u32>(hqd_gpu_addr);
  m[mqd::pq_base_hi] = static_cast<u32>(hqd_gpu_addr >> 32);
  m[mqd::pq_control] = gfx_v9_0_mqd_pq_control(gc9_rreg(adev, gc9_CP_HQD_PQ_CONTROL), ring->ring_size);
  const u64 rptr = adev->wb.gpu_addr + u64{ring->rptr_offs} * 4;
  m[mqd::rptr_report_lo] = static_cast<u32>(rptr) & 0xfffffffc;
  m[mqd::rptr_report_hi] = static_cast<u32>(rptr >> 32) & 0xffff;
  const u64 wptr = adev->wb.gpu_addr + u64{ring->wptr_offs} * 4;
  m[mqd::wptr_poll_lo] = static_cast<u32>(wptr) & 0xfffffffc;
  m[mqd::wptr_poll_hi] = static_cast<u32>(wptr >> 32) & 0xffff;
  m[mqd::doorbell_control] = doorbell_control(adev, ring);
  ring->wptr = 0;
  m[mqd::pq_rptr] = gc9_rreg(adev, gc9_CP_HQD_PQ_RPTR);
  m[mqd::hqd_vmid] = 0;
  m[mqd::persistent_state] = (gc9_rreg(adev, gc9_CP_HQD_PERSISTENT_STATE) & ~(0x3ffu << 8)) | (0x53u << 8);
  m[mqd::ib_control] = (gc9_rreg(adev, gc9_CP_HQD_IB_CONTROL) & ~(3u << 20)) | (3u << 20);
  // Other queues keep the zero priorities left by the memset in fresh_mqd.
  if (ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE && zeduve_gfx_is_high_priority_compute_queue(adev, ring)) {
    m[mqd::pipe_priority] = 2;
    m[mqd::queue_priority] = 15;
  }
  m[mqd::quantum] = gc9_rreg(adev, gc9_CP_HQD_QUANTUM);
  // The KIQ is activated by writing this field to its register in gfx_v9_0_kiq_init_register.
  // Compute queues leave it 0, as they are started later through zeduve_gfx_enable_kcq.
  if (ring->funcs->type == ZEDUVE_RING_TYPE_KIQ) m[mqd::hqd_active] = 1;
  return 0;
}

void gfx_v9_0_kiq_setting(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 tmp = gc9_rreg(adev, gc9_RLC_CP_SCHEDULERS) & 0xffffff00;
  // The low byte names the queue: me 2, pipe 1, queue 0 gives 0x48. It is written first without
  // bit 7, then again with it, making 0xc8.
  tmp |= (ring->me << 5) | (ring->pipe << 3) | ring->queue;
  gc9_wreg(adev, gc9_RLC_CP_SCHEDULERS, tmp, SOC15_RLC_SHADOWED);
  tmp |= 0x80;
  gc9_wreg(adev, gc9_RLC_CP_SCHEDULERS, tmp, SOC15_RLC_SHADOWED);
}

// Copies the MQD into the selected queue's registers, so it needs the same selection and lock as
// gfx_v9_0_mqd_init. It reads only the descriptor, so a restored backup works as well as a fresh
// one.
int gfx_v9_0_kiq_init_register(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32* m = static_cast<const u32*>(ring->mqd_ptr);
  constexpr u32 f = SOC15_RLC_SHADOWED;
  gc9_wreg(adev, gc9_CP_PQ_WPTR_POLL_CNTL, gc9_rreg(adev, gc9_CP_PQ_WPTR_POLL_CNTL) & ~(1u << 31));
  gc9_wreg(adev, gc9_CP_HQD_EOP_BASE_ADDR, m[mqd::eop_base_lo], f);
  gc9_wreg(adev, gc9_CP_HQD_EOP_BASE_ADDR_HI, m[mqd::eop_base_hi], f);
  gc9_wreg(adev, gc9_CP_HQD_EOP_CONTROL, m[mqd::eop_control], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_DOORBELL_CONTROL, m[mqd::doorbell_control], f);
  // A queue still running must be drained before its base and size change. The wait polls once per
  // microsecond, bounded by usec_timeout, and the request and pointers are then set back from the
  // MQD.
  if (gc9_rreg(adev, gc9_CP_HQD_ACTIVE) & 1) {
    gc9_wreg(adev, gc9_CP_HQD_DEQUEUE_REQUEST, 1, f);
    for (u32 j = 0; poll_more(j, adev->usec_timeout, __func__); j++) {
      if (!(gc9_rreg(adev, gc9_CP_HQD_ACTIVE) & 1)) break;
      udelay(1);
    }
    gc9_wreg(adev, gc9_CP_HQD_DEQUEUE_REQUEST, m[mqd::dequeue_request], f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_RPTR, m[mqd::pq_rptr], f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_LO, m[mqd::pq_wptr_lo], f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_HI, m[mqd::pq_wptr_hi], f);
  }
  gc9_wreg(adev, gc9_CP_MQD_BASE_ADDR, m[mqd::base_addr_lo], f);
  gc9_wreg(adev, gc9_CP_MQD_BASE_ADDR_HI, m[mqd::base_addr_hi], f);
  gc9_wreg(adev, gc9_CP_MQD_CONTROL, m[mqd::mqd_control], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_BASE, m[mqd::pq_base_lo], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_BASE_HI, m[mqd::pq_base_hi], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_CONTROL, m[mqd::pq_control], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_RPTR_REPORT_ADDR, m[mqd::rptr_report_lo], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_RPTR_REPORT_ADDR_HI, m[mqd::rptr_report_hi], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_POLL_ADDR, m[mqd::wptr_poll_lo], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_POLL_ADDR_HI, m[mqd::wptr_poll_hi], f);
  if (ring->use_doorbell) {
    // Doorbell indices are doubled to dwords and then turned into bytes, so index 1 gives 8.
    gc9_wreg(adev, gc9_CP_MEC_DOORBELL_RANGE_LOWER, adev->doorbell_index.kiq * 2 << 2);
    u32 upper;
    if (adev->asic_type == CHIP_VAZEZI && adev->gfx.me_fw_version >= 0xa5 && adev->gfx.me_feature_version >= 52)
      upper = adev->doorbell.size - 4;
    else
      upper = adev->doorbell_index.userqueue_end * 2 << 2;
    gc9_wreg(adev, gc9_CP_MEC_DOORBELL_RANGE_UPPER, upper);
  }
  gc9_wreg(adev, gc9_CP_HQD_PQ_DOORBELL_CONTROL, m[mqd::doorbell_control], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_LO, m[mqd::pq_wptr_lo], f);
  gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_HI, m[mqd::pq_wptr_hi], f);
  gc9_wreg(adev, gc9_CP_HQD_VMID, m[mqd::hqd_vmid], f);
  gc9_wreg(adev, gc9_CP_HQD_PERSISTENT_STATE, m[mqd::persistent_state], f);
  // Activation follows the addresses, sizes and pointers, since the queue may start fetching as
  // soon as it is active.
  gc9_wreg(adev, gc9_CP_HQD_ACTIVE, m[mqd::hqd_active], f);
  if (ring->use_doorbell) gc9_wreg(adev, gc9_CP_PQ_STATUS, gc9_rreg(adev, gc9_CP_PQ_STATUS) | 2);
  return 0;
}

namespace {

// On success the buffer stays both reserved and mapped until unmap_mqd; on failure nothing is
// held.
int map_mqd(zeduve_ring* ring) {
  int r = zeduve_bo_reserve(ring->mqd_obj, false);
  if (r) return r;
  r = zeduve_bo_kmap(ring->mqd_obj, &ring->mqd_ptr);
  if (r) {
    zeduve_bo_unreserve(ring->mqd_obj);
    return r;
  }
  return 0;
}

void unmap_mqd(zeduve_ring* ring) {
  zeduve_bo_kunmap(ring->mqd_obj);
  ring->mqd_ptr = nullptr;
  zeduve_bo_unreserve(ring->mqd_obj);
}

void fill_ring_with_nop(zeduve_ring* ring) {
  // buf_mask is the last valid dword index, hence the inclusive bound.
  for (u32 i = 0; i <= ring->buf_mask; i++) ring->ring[i] = ring->funcs->nop;
}

bool backup_filled(const void* backup) {
  // gfx_v9_0_mqd_pq_control sets the top two bits in whatever it returns, so zero here means that
  // no initialized MQD was ever saved.
  return backup && static_cast<const u32*>(backup)[mqd::pq_control] != 0;
}

void fresh_mqd(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32* m = static_cast<u32*>(ring->mqd_ptr);
  memset(m, 0, GFX9_MQD_SIZE);
  m[mqd::dynamic_cu_mask] = 0xffffffff;
  m[mqd::dynamic_rb_mask] = 0xffffffff;
  // The register selection is shared by the whole device; the mutex keeps others from changing it
  // midway, and selection 0 is restored before it is released.
  mutex_lock(&adev->srbm_mutex);
  soc15_grbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
  gfx_v9_0_mqd_init(ring);
  if (ring->funcs->type == ZEDUVE_RING_TYPE_KIQ) gfx_v9_0_kiq_init_register(ring);
  soc15_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
}

}  // namespace

int gfx_v9_0_kiq_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.kiq.ring;
  int r = map_mqd(ring);
  if (r) return r;
  gfx_v9_0_kiq_setting(ring);
  // The KIQ's backup sits in the slot after those of the compute rings.
  void* backup = adev->gfx.mec.mqd_backup[ZEDUVE_MAX_COMPUTE_RINGS];
  // After a reset the saved descriptor is reused, with an emptied ring; if none was saved, the MQD
  // is built from scratch as on first start.
  if (adev->in_gpu_reset && backup_filled(backup)) {
    memcpy(ring->mqd_ptr, backup, GFX9_MQD_SIZE);
    ring->wptr = 0;
    fill_ring_with_nop(ring);
    mutex_lock(&adev->srbm_mutex);
    soc15_grbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
    gfx_v9_0_kiq_init_register(ring);
    soc15_grbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
  } else {
    fresh_mqd(ring);
    // The copy must precede unmap_mqd, which clears mqd_ptr.
    if (backup) memcpy(backup, ring->mqd_ptr, GFX9_MQD_SIZE);
  }
  unmap_mqd(ring);
  ring->sched.ready = true;
  return 0;
}

int gfx_v9_0_kcq_resume(zeduve_device* adev) {
  gfx_v9_0_cp_compute_enable(adev, true);
  for (u32 i = 0; i < adev->gfx.num_compute_rings; i++) {
    zeduve_ring* ring = &adev->gfx.compute_ring[i];
    int r = map_mqd(ring);
    if (r) return r;
    void* backup = adev->gfx.mec.mqd_backup[i];
    // A new MQD is built when no backup is filled or on an ordinary start, outside reset and
    // suspend.
    if (!backup_filled(backup) || (!adev->in_gpu_reset && !adev->in_suspend)) {
      fresh_mqd(ring);
      if (backup) memcpy(backup, ring->mqd_ptr, GFX9_MQD_SIZE);
    } else if (adev->in_gpu_reset) {
      memcpy(ring->mqd_ptr, backup, GFX9_MQD_SIZE);
      ring->wptr = 0;
      // The CP polls this write-back slot for the write pointer, so it is cleared along with
      // ring->wptr; a stale value would make old entries look pending.
      writeq(0, &adev->wb.wb[ring->wptr_offs]);
      fill_ring_with_nop(ring);
    } else {
      fill_ring_with_nop(ring);
    }
    unmap_mqd(ring);
  }
  // The descriptors must be complete by now, because this call is what maps the compute queues.
  return zeduve_gfx_enable_kcq(adev);
}

}  // namespace orv
