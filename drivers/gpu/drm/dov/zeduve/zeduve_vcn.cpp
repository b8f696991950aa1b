// The VCN common layer: firmware and VCPU buffers, suspend and resume of
// the VCPU image, the idle power-down, the ring-use hooks, the ring and IB
// tests with their test messages, the register wait and the DPG writes.
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/poll_bound.h"

namespace orv {

static_assert(sizeof(zeduve_ring) <= ZEDUVE_RING_SLOT_BYTES, "a ring must fit its slot");
static_assert(alignof(zeduve_ring) <= 16);

namespace {

bool harvested(zeduve_device* adev, u32 i) { return adev->vcn.harvest_config & (1u << i); }

// The single-processor atomic of the counters: interrupts masked around it.
void counter_add(s32* c, s32 d) {
  unsigned long flags = 0;
  local_irq_save(flags);
  *c += d;
  local_irq_restore(flags);
}

const zeduve_firmware_header_common* fw_hdr(zeduve_device* adev) {
  return reinterpret_cast<const zeduve_firmware_header_common*>(adev->vcn.fw->data);
}

bool psp_loads(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }

u32 enc_fences(zeduve_device* adev, u32 j) {
  u32 n = 0;
  for (u32 i = 0; i < adev->vcn.num_enc_rings; ++i) n += zeduve_fence_count_emitted(adev->vcn.inst[j].ring_enc(i));
  return n;
}

int wait_result(long r) { return r == 0 ? -ETIMEDOUT : r < 0 ? static_cast<int>(r) : 0; }

}  // namespace

u32 zeduve_vcn_doorbell_base(zeduve_device* adev) { return adev->doorbell_index.multimedia[0]; }

bool zeduve_vcn_dpg_supported(const zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_VCN_DPG; }

const char* zeduve_vcn_fw_name(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_DADED:
      if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) return "zeduve/daded2_vcn.bin";
      if (adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) return "zeduve/zuvevuz_vcn.bin";
      return "zeduve/daded_vcn.bin";
    case CHIP_VOVUDARU: return "zeduve/vovudaru_vcn.bin";
    case CHIP_VAZEZI:
      return adev->apu_flags & ZEDUVE_APU_IS_VAZEZI ? "zeduve/vazezi_vcn.bin" : "zeduve/dezo_varu_vcn.bin";
    case CHIP_DERARERIZ: return "zeduve/derareriz_vcn.bin";
    case CHIP_ZIZA10: return "zeduve/ziza10_vcn.bin";
    case CHIP_ZIZA14: return "zeduve/ziza14_vcn.bin";
    case CHIP_ZIZA12: return "zeduve/ziza12_vcn.bin";
    case CHIP_ROROZE_ZARUZOR: return "zeduve/roroze_zaruzor_vcn.bin";
    case CHIP_DARA_ZUDIVEVO: return "zeduve/dara_zudivevo_vcn.bin";
    case CHIP_VEROZUD: return "zeduve/verozud_vcn.bin";
    case CHIP_REDIZAV_UZUVIVEZ: return "zeduve/redizav_uzuvivez_vcn.bin";
    case CHIP_DORIV_UROV: return "zeduve/doriv_urov_vcn.bin";
    case CHIP_VEZUDO_DURO: return "zeduve/vezudo_duro_vcn.bin";
    default: return nullptr;
  }
}

int zeduve_vcn_sw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  INIT_DELAYED_WORK(&vcn.idle_work, zeduve_vcn_idle_work_handler);
  mutex_init(&vcn.vcn_pg_lock, "&adev->vcn.vcn_pg_lock");
  mutex_init(&vcn.vcn1_jpeg1_workaround, "&adev->vcn.vcn1_jpeg1_workaround");
  vcn.total_submission_cnt = 0;
  for (u32 i = 0; i < vcn.num_vcn_inst && i < ZEDUVE_MAX_VCN_INSTANCES; ++i) vcn.inst[i].dpg_enc_submission_cnt = 0;

  const char* name = zeduve_vcn_fw_name(adev);
  if (!name) return -EINVAL;
  if (adev->asic_type != CHIP_DADED && psp_loads(adev) && zeduve_vcn_dpg_supported(adev)) vcn.indirect_sram = true;

  int r = request_firmware(&vcn.fw, name, adev->dev);
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_vcn: Can't load firmware \"%s\"\n", name);
    vcn.fw = nullptr;
    return r;
  }
  r = zeduve_ucode_validate(vcn.fw);
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_vcn: Can't validate firmware \"%s\"\n", name);
    release_firmware(vcn.fw);
    vcn.fw = nullptr;
    return r;
  }
  const zeduve_firmware_header_common* hdr = fw_hdr(adev);
  vcn.fw_version = hdr->ucode_version;
  const u32 v = vcn.fw_version;
  if ((v >> 20) & 0xF) {
    DRM_INFO("Found VCN firmware Version ENC: %u.%u DEC: %u VEP: %u Revision: %u\n", (v >> 20) & 0xF,
             (v >> 12) & 0xFF, (v >> 24) & 0xF, (v >> 28) & 0xF, v & 0xFFF);
  } else {
    DRM_INFO("Found VCN firmware Version: %u.%u Family ID: %u\n", (v >> 24) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  u32 size = 0xA0000 + 0x1000;
  if (!psp_loads(adev)) size += (hdr->ucode_size_bytes + 8 + 4095) & ~4095u;

  for (u32 i = 0; i < vcn.num_vcn_inst && i < ZEDUVE_MAX_VCN_INSTANCES; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    r = zeduve_bo_create_kernel(adev, size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &in.vcpu_bo, &in.gpu_addr, &in.cpu_addr);
    if (r) {
      dev_err(adev->dev, "zeduve: (%d) failed to allocate vcn bo\n", r);
      return r;
    }
    in.fw_shared_cpu_addr = static_cast<u8*>(in.cpu_addr) + size - 4096;
    in.fw_shared_gpu_addr = in.gpu_addr + size - 4096;
    if (vcn.indirect_sram) {
      r = zeduve_bo_create_kernel(adev, ZEDUVE_VCN_DPG_SRAM_BYTES, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &in.dpg_sram_bo,
                                  &in.dpg_sram_gpu_addr, &in.dpg_sram_cpu_addr);
      if (r) {
        dev_err(adev->dev, "zeduve: VCN %d (%d) failed to allocate DPG bo\n", i, r);
        return r;
      }
    }
  }
  return 0;
}

int zeduve_vcn_sw_fini(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  for (u32 j = 0; j < vcn.num_vcn_inst && j < ZEDUVE_MAX_VCN_INSTANCES; ++j) {
    if (harvested(adev, j)) continue;
    zeduve_vcn_inst& in = vcn.inst[j];
    if (vcn.indirect_sram) zeduve_bo_free_kernel(&in.dpg_sram_bo, &in.dpg_sram_gpu_addr, &in.dpg_sram_cpu_addr);
    kvfree(in.saved_bo);
    in.saved_bo = nullptr;
    zeduve_bo_free_kernel(&in.vcpu_bo, &in.gpu_addr, &in.cpu_addr);
    in.fw_shared_cpu_addr = nullptr;
    zeduve_ring_fini(in.ring_dec());
    for (u32 i = 0; i < vcn.num_enc_rings && i < ZEDUVE_VCN_MAX_ENC_RINGS; ++i) zeduve_ring_fini(in.ring_enc(i));
  }
  release_firmware(vcn.fw);
  vcn.fw = nullptr;
  return 0;
}

int zeduve_vcn_suspend(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  cancel_delayed_work_sync(&vcn.idle_work);
  for (u32 i = 0; i < vcn.num_vcn_inst && i < ZEDUVE_MAX_VCN_INSTANCES; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    if (!in.vcpu_bo) return 0;
    const size_t size = in.vcpu_bo->tbo.base.size;
    // A copy left from an earlier suspend is replaced, not leaked.
    kvfree(in.saved_bo);
    in.saved_bo = kvmalloc(size, GFP_KERNEL);
    if (!in.saved_bo) return -ENOMEM;
    int idx;
    if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
      memcpy(in.saved_bo, in.cpu_addr, size);
      drm_dev_unplug_exit(idx);
    }
  }
  return 0;
}

int zeduve_vcn_resume(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  for (u32 i = 0; i < vcn.num_vcn_inst && i < ZEDUVE_MAX_VCN_INSTANCES; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    if (!in.vcpu_bo) return -EINVAL;
    const size_t size = in.vcpu_bo->tbo.base.size;
    u8* ptr = static_cast<u8*>(in.cpu_addr);
    int idx;
    if (in.saved_bo) {
      if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
        memcpy(ptr, in.saved_bo, size);
        drm_dev_unplug_exit(idx);
      }
      kvfree(in.saved_bo);
      in.saved_bo = nullptr;
    } else {
      size_t done = 0;
      if (!psp_loads(adev)) {
        const zeduve_firmware_header_common* hdr = fw_hdr(adev);
        const u32 off = hdr->ucode_array_offset_bytes;
        const u32 n = hdr->ucode_size_bytes;
        if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
          memcpy(ptr, vcn.fw->data + off, n);
          drm_dev_unplug_exit(idx);
        }
        done = n;
      }
      memset(ptr + done, 0, size - done);
    }
  }
  return 0;
}

bool zeduve_vcn_is_disabled_vcn(zeduve_device* adev, vcn_ring_type type, u32 vcn_instance) {
  int major = 0, minor = 0, revision = 0;
  if (zeduve_discovery_get_vcn_version(adev, vcn_instance, &major, &minor, &revision) != 0) return true;
  switch (type) {
    case VCN_ENCODE_RING: return revision & 0x80;
    case VCN_DECODE_RING: return revision & 0x40;
    case VCN_UNIFIED_RING: return revision & 0xC0;
    default: return false;
  }
}

void zeduve_vcn_idle_work_handler(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, vcn.idle_work.work);
  zeduve_vcn& vcn = adev->vcn;
  u32 fences = 0;
  for (u32 j = 0; j < vcn.num_vcn_inst && j < ZEDUVE_MAX_VCN_INSTANCES; ++j) {
    if (harvested(adev, j)) continue;
    u32 fence = enc_fences(adev, j);
    if (zeduve_vcn_dpg_supported(adev) && vcn.pause_dpg_mode) {
      dpg_pause_state st{};
      st.fw_based = fence || vcn.inst[j].dpg_enc_submission_cnt ? VCN_DPG_STATE__PAUSE : VCN_DPG_STATE__UNPAUSE;
      vcn.pause_dpg_mode(adev, static_cast<int>(j), &st);
    }
    fence += zeduve_fence_count_emitted(vcn.inst[j].ring_dec());
    fences += fence;
  }
  if (!fences && !__atomic_load_n(&vcn.total_submission_cnt, __ATOMIC_ACQUIRE)) {
    zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_GATE);
    const int r = zeduve_dpm_switch_power_profile(adev, PP_SMC_POWER_PROFILE_VIDEO, false);
    if (r) dev_warn(adev->dev, "zeduve: (%d) failed to disable video power profile mode\n", r);
  } else {
    schedule_delayed_work(&vcn.idle_work, VCN_IDLE_TIMEOUT);
  }
}

void zeduve_vcn_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  zeduve_vcn& vcn = adev->vcn;
  counter_add(&vcn.total_submission_cnt, 1);
  if (!cancel_delayed_work_sync(&vcn.idle_work)) {
    const int r = zeduve_dpm_switch_power_profile(adev, PP_SMC_POWER_PROFILE_VIDEO, true);
    if (r) dev_warn(adev->dev, "zeduve: (%d) failed to switch to video power profile mode\n", r);
  }
  mutex_lock(&vcn.vcn_pg_lock);
  zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_UNGATE);
  if (zeduve_vcn_dpg_supported(adev) && vcn.pause_dpg_mode && ring->me < ZEDUVE_MAX_VCN_INSTANCES) {
    dpg_pause_state st{};
    zeduve_vcn_inst& in = vcn.inst[ring->me];
    if (ring->funcs->type == ZEDUVE_RING_TYPE_VCN_ENC) {
      counter_add(&in.dpg_enc_submission_cnt, 1);
      st.fw_based = VCN_DPG_STATE__PAUSE;
    } else {
      const u32 f = enc_fences(adev, ring->me);
      st.fw_based = f || in.dpg_enc_submission_cnt ? VCN_DPG_STATE__PAUSE : VCN_DPG_STATE__UNPAUSE;
    }
    vcn.pause_dpg_mode(adev, static_cast<int>(ring->me), &st);
  }
  mutex_unlock(&vcn.vcn_pg_lock);
}

void zeduve_vcn_ring_end_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_vcn_dpg_supported(adev) && ring->funcs->type == ZEDUVE_RING_TYPE_VCN_ENC &&
      ring->me < ZEDUVE_MAX_VCN_INSTANCES)
    counter_add(&adev->vcn.inst[ring->me].dpg_enc_submission_cnt, -1);
  counter_add(&adev->vcn.total_submission_cnt, -1);
  schedule_delayed_work(&adev->vcn.idle_work, VCN_IDLE_TIMEOUT);
}

// --- ring tests ---------------------------------------------------------------------------

int zeduve_vcn_dec_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  const u32 scratch = adev->vcn.inst[ring->me].external.scratch9;
  WREG32(scratch, 0xCAFEDEAD);
  int r = zeduve_ring_alloc(ring, 3);
  if (r) return r;
  zeduve_ring_write(ring, vcn_packet0(adev->vcn.internal.scratch9));
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(scratch) == 0xDEADBEEF) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int zeduve_vcn_enc_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  int r = zeduve_ring_alloc(ring, 16);
  if (r) return r;
  const u64 rptr = ring->funcs->get_rptr(ring);
  zeduve_ring_write(ring, VCN_ENC_CMD_END);
  zeduve_ring_commit(ring);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (ring->funcs->get_rptr(ring) != rptr) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int zeduve_vcn_dec_sw_ring_test_ring(zeduve_ring* ring) { return zeduve_vcn_enc_ring_test_ring(ring); }

void zeduve_vcn_fill_create_msg(u32* msg, u32 handle) {
  static constexpr u32 head[14] = {0x28, 0x38, 1, 0, 0, 0, 1, 0x28, 0x10, 0, 7, 0, 0x780, 0x440};
  for (u32 i = 0; i < ZEDUVE_VCN_MSG_DWORDS; ++i) msg[i] = i < 14 ? head[i] : 0;
  msg[4] = handle;
}

void zeduve_vcn_fill_destroy_msg(u32* msg, u32 handle) {
  for (u32 i = 0; i < ZEDUVE_VCN_MSG_DWORDS; ++i) msg[i] = 0;
  msg[0] = 0x28;
  msg[1] = 0x18;
  msg[2] = 0;
  msg[3] = 2;
  msg[4] = handle;
}

namespace {

int get_msg_bo(zeduve_ring* ring, bool create, zeduve_bo** bo) {
  zeduve_device* adev = ring->adev;
  void* ptr = nullptr;
  *bo = nullptr;
  int r = zeduve_bo_create_reserved(adev, 1024, 4096, ZEDUVE_GEM_DOMAIN_VRAM, bo, nullptr, &ptr);
  if (r) return r;
  if (create) zeduve_vcn_fill_create_msg(static_cast<u32*>(ptr), 1);
  else zeduve_vcn_fill_destroy_msg(static_cast<u32*>(ptr), 1);
  return 0;
}

void drop_msg_bo(zeduve_bo** bo) {
  zeduve_bo_unreserve(*bo);
  zeduve_bo_free_kernel(bo, nullptr, nullptr);
}

// Runs one message through a direct job; sw: the software ring format.
int send_msg(zeduve_ring* ring, zeduve_bo* bo, dma_fence** fence, bool sw) {
  zeduve_device* adev = ring->adev;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, sw ? 256 : 64, ZEDUVE_IB_POOL_DIRECT, &job);
  if (r) goto err;
  {
    zeduve_ib* ib = &job->ibs[0];
    const u64 addr = zeduve_bo_gpu_offset(bo);
    if (!sw) {
      const zeduve_vcn_reg& in = adev->vcn.internal;
      ib->ptr[0] = vcn_packet0(in.data0);
      ib->ptr[1] = static_cast<u32>(addr);
      ib->ptr[2] = vcn_packet0(in.data1);
      ib->ptr[3] = static_cast<u32>(addr >> 32);
      ib->ptr[4] = vcn_packet0(in.cmd);
      ib->ptr[5] = 0;
      for (u32 i = 6; i < 16; i += 2) {
        ib->ptr[i] = vcn_packet0(in.nop);
        ib->ptr[i + 1] = 0;
      }
      ib->length_dw = 16;
    } else {
      for (u32 i = 0; i < 64; ++i) ib->ptr[i] = 0;
      ib->ptr[0] = 132 + 8;
      ib->ptr[1] = 1;
      ib->ptr[2] = 1;   // message buffer present
      ib->ptr[3] = static_cast<u32>(addr >> 32);
      ib->ptr[4] = static_cast<u32>(addr);
      ib->length_dw = 35;
    }
  }
  {
    dma_fence* f = nullptr;
    r = zeduve_job_submit_direct(job, ring, &f);
    if (r) {
      zeduve_job_free(job);
      goto err;
    }
    zeduve_bo_fence(bo, f, false);
    if (sw) {
      zeduve_bo_unreserve(bo);
      zeduve_bo_unref(&bo);
    } else {
      drop_msg_bo(&bo);
    }
    if (fence) *fence = dma_fence_get(f);
    dma_fence_put(f);
    return 0;
  }
err:
  if (sw) {
    zeduve_bo_unreserve(bo);
    zeduve_bo_unref(&bo);
  } else {
    drop_msg_bo(&bo);
  }
  return r;
}

// The message builders and the two submission formats.
int zeduve_vcn_dec_get_create_msg(zeduve_ring* ring, zeduve_bo** bo) { return get_msg_bo(ring, true, bo); }
int zeduve_vcn_dec_get_destroy_msg(zeduve_ring* ring, zeduve_bo** bo) { return get_msg_bo(ring, false, bo); }
int zeduve_vcn_dec_send_msg(zeduve_ring* ring, zeduve_bo* bo, dma_fence** fence) {
  return send_msg(ring, bo, fence, false);
}
int zeduve_vcn_dec_sw_send_msg(zeduve_ring* ring, zeduve_bo* bo, dma_fence** fence) {
  return send_msg(ring, bo, fence, true);
}

int dec_test_ib(zeduve_ring* ring, long timeout, bool sw) {
  zeduve_bo* bo = nullptr;
  dma_fence* fence = nullptr;
  const auto send = sw ? zeduve_vcn_dec_sw_send_msg : zeduve_vcn_dec_send_msg;
  int r = zeduve_vcn_dec_get_create_msg(ring, &bo);
  if (r) return r;
  r = send(ring, bo, nullptr);
  if (r) return r;
  r = zeduve_vcn_dec_get_destroy_msg(ring, &bo);
  if (r) return r;
  r = send(ring, bo, &fence);
  if (r) return r;
  r = wait_result(dma_fence_wait_timeout(fence, false, timeout));
  dma_fence_put(fence);
  return r;
}

int enc_send(zeduve_ring* ring, u32 handle, u64 addr, bool create, dma_fence** fence) {
  zeduve_device* adev = ring->adev;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, 64, ZEDUVE_IB_POOL_DIRECT, &job);
  if (r) return r;
  zeduve_ib* ib = &job->ibs[0];
  const u32 words[13] = {0x18, 1, handle, static_cast<u32>(addr >> 32), static_cast<u32>(addr), 0xB, 0x14, 2,
                         0x1C, 0, 0, 8, create ? 0x08000001u : 0x08000002u};
  for (u32 i = 0; i < 16; ++i) ib->ptr[i] = i < 13 ? words[i] : 0;
  ib->length_dw = 13;
  dma_fence* f = nullptr;
  r = zeduve_job_submit_direct(job, ring, &f);
  if (r) {
    zeduve_job_free(job);
    return r;
  }
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
}

}  // namespace

int zeduve_vcn_dec_ring_test_ib(zeduve_ring* ring, long timeout) { return dec_test_ib(ring, timeout, false); }
int zeduve_vcn_dec_sw_ring_test_ib(zeduve_ring* ring, long timeout) { return dec_test_ib(ring, timeout, true); }

int zeduve_vcn_enc_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  zeduve_bo* bo = nullptr;
  dma_fence* fence = nullptr;
  int r = zeduve_bo_create_reserved(adev, 128 * 1024, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr);
  if (r) return r;
  const u64 addr = zeduve_bo_gpu_offset(bo);
  r = enc_send(ring, 1, addr, true, nullptr);
  if (!r) r = enc_send(ring, 1, addr, false, &fence);
  if (!r) r = wait_result(dma_fence_wait_timeout(fence, false, timeout));
  dma_fence_put(fence);
  zeduve_bo_unreserve(bo);
  zeduve_bo_free_kernel(&bo, nullptr, nullptr);
  return r;
}

// --- register wait and DPG writes ------------------------------------------------------------

int soc15_wait_on_rreg(zeduve_device* adev, u32 inst, u32 reg, const char* reg_name, u32 expected, u32 mask) {
  // A value that keeps changing restarts the budget; after this many
  // restarts the wait gives up as on a register that stood still.
  constexpr u32 kMaxRestarts = 1000;
  u32 restarts = 0;
  u32 old = 0;
  u32 budget = adev->usec_timeout;
  u32 tmp = zeduve_device_rreg(adev, reg, 0);
  while ((tmp & mask) != expected) {
    if (tmp != old && restarts < kMaxRestarts) {
      old = tmp;
      budget = adev->usec_timeout;
      ++restarts;
    } else {
      udelay(1);
    }
    tmp = zeduve_device_rreg(adev, reg, 0);
    if (budget == 0 || --budget == 0) {
      poll_bound_reached(reg_name);
      DRM_WARN("Register(%d) [%s] failed to reach value 0x%08x != 0x%08x\n", inst, reg_name, expected, tmp & mask);
      return -ETIMEDOUT;
    }
  }
  return 0;
}

void zeduve_vcn_dpg_write(zeduve_device* adev, u32 inst, u32 reg, u32 value, u32 mask_en, bool indirect,
                          u32 lma_data, u32 lma_ctl) {
  const u32 internal = zeduve_vcn_dpg_internal_reg(reg * 4);
  if (!indirect) {
    WREG32(lma_data, value);
    WREG32(lma_ctl, (internal << 16) | (mask_en << 1) | 1);
    return;
  }
  zeduve_vcn_inst& in = adev->vcn.inst[inst];
  u32* start = static_cast<u32*>(in.dpg_sram_cpu_addr);
  if (!start || !in.dpg_sram_curr_addr) return;
  // A record past the table's end would overwrite the memory behind it.
  if (WARN_ON(in.dpg_sram_curr_addr + 2 > start + ZEDUVE_VCN_DPG_SRAM_BYTES / 4)) return;
  *in.dpg_sram_curr_addr++ = internal;
  *in.dpg_sram_curr_addr++ = value;
}

u32 zeduve_vcn_dpg_sram_bytes(zeduve_device* adev, u32 inst) {
  zeduve_vcn_inst& in = adev->vcn.inst[inst];
  if (!in.dpg_sram_curr_addr) return 0;
  return static_cast<u32>(reinterpret_cast<u8*>(in.dpg_sram_curr_addr) - static_cast<u8*>(in.dpg_sram_cpu_addr));
}

}  // namespace orv
