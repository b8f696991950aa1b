// The UVD blocks' common layer: firmware choice and version, the VCPU
// buffers, the handle table, suspend and resume of the VCPU state, the idle
// power-down work, the kernel's own create and destroy messages, the
// ring-use hooks and the decode IB test.
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/device.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// Pairs one chip type with the firmware image requested for it. A chip type without an entry
// cannot get through software init, because the name lookup then yields null.
struct fw_entry {
  u32 chip;
  const char* file;
};
constexpr fw_entry kFirmware[] = {
    {CHIP_VEZIZU, "zeduve/vezizu_uvd.bin"},       {CHIP_ROVAZAZI, "zeduve/rovazazi_uvd.bin"},
    {CHIP_VODEZ, "zeduve/vodez_uvd.bin"},         {CHIP_RIZOV, "zeduve/rizov_uvd.bin"},
    {CHIP_ZUVADIV, "zeduve/zuvadiv_uvd.bin"},     {CHIP_RAZOZO, "zeduve/razozo_uvd.bin"},
    {CHIP_VAVUZI, "zeduve/vavuzi_uvd.bin"},       {CHIP_VURURI, "zeduve/vururi_uvd.bin"},
    {CHIP_ZODUDEV, "zeduve/zodudev_uvd.bin"},     {CHIP_VIVUR, "zeduve/vivur_uvd.bin"},
    {CHIP_DUVA, "zeduve/duva_uvd.bin"},           {CHIP_ZOZEDEZ, "zeduve/zozedez_uvd.bin"},
    {CHIP_RERADO, "zeduve/rerado_uvd.bin"},       {CHIP_DEDUZUV10, "zeduve/deduzuv10_uvd.bin"},
    {CHIP_DEDUZUV11, "zeduve/deduzuv11_uvd.bin"}, {CHIP_DEDUZUV12, "zeduve/deduzuv12_uvd.bin"},
    {CHIP_ZOROV, "zeduve/zorov_uvd.bin"},         {CHIP_ZEDA10, "zeduve/zeda10_uvd.bin"},
    {CHIP_ZEDA12, "zeduve/zeda12_uvd.bin"},       {CHIP_ZEDA20, "zeduve/zeda20_uvd.bin"},
};

// Reinterprets the start of the image without checking it, so the image must already be loaded;
// software init runs the validator before its first use.
const zeduve_firmware_header_common* header_of(const firmware* fw) {
  return reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
}

// Decides two things that must agree: whether the VCPU buffer has room for the firmware, and
// whether resume copies the firmware into it.
bool psp_loads(const zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }

// Register offset as a ring packet header: below ZEDA10 the fixed window,
// from ZEDA10 on the window of the ring's instance, cut to 16 bits.
u32 packet_reg(zeduve_ring* ring, u32 off) {
  // A missing base table counts as base 0. The 16-bit cut keeps the register number out of the
  // header's upper bits: base 0x1F800 plus offset 0x10 gives 0xF810.
  zeduve_device* adev = ring->adev;
  if (adev->asic_type < CHIP_ZEDA10) return regs::uvd::legacy(off);
  const u32* base = adev->reg_offset[UVD_HWIP][ring->me];
  return ((base ? base[1] : 0) + off) & 0xFFFF;
}

}  // namespace

// Allocates records for the maximum instance count, whatever number the chip has. They start
// zeroed, which lets suspend recognise an instance without a VCPU buffer by its null vcpu_bo.
int zeduve_uvd_inst_alloc(zeduve_device* adev) {
  if (adev->uvd.inst) return 0;
  adev->uvd.inst = static_cast<zeduve_uvd_inst*>(kzalloc(sizeof(zeduve_uvd_inst) * ZEDUVE_MAX_UVD_INSTANCES, GFP_KERNEL));
  return adev->uvd.inst ? 0 : -ENOMEM;
}

const char* zeduve_uvd_fw_name(u32 asic_type) {
  for (const fw_entry& e : kFirmware)
    if (e.chip == asic_type) return e.file;
  return nullptr;
}

// Has to run before the VCPU buffer is sized and before the context-buffer check, since these read
// max_handles and fw_version.
void zeduve_uvd_decode_fw_version(zeduve_device* adev, u32 v) {
  zeduve_uvd& uvd = adev->uvd;
  const u32 family = v & 0xFF;
  uvd.max_handles = ZEDUVE_DEFAULT_UVD_HANDLES;
  if (adev->asic_type < CHIP_ZEDA20) {
    const u32 major = v >> 24, minor = (v >> 8) & 0xFF;
    DRM_INFO("Found UVD firmware Version: %u.%u Family ID: %u\n", major, minor, family);
    if (major > 1 || (major == 1 && minor >= 0x50)) uvd.max_handles = ZEDUVE_MAX_UVD_HANDLES;
    // Repacks the header word so that versions compare as plain integers, major first. For
    // example, 0x01004205 has major 1, minor 0x42 and family 5 and becomes 0x01420500, which is
    // below 0x01421000 and so is reported as too old on the two chips tested next.
    uvd.fw_version = major << 24 | minor << 16 | family << 8;
    // An old version is logged but does not stop initialisation.
    if ((adev->asic_type == CHIP_DEDUZUV10 || adev->asic_type == CHIP_DEDUZUV11) && uvd.fw_version < 0x01421000)
      DRM_ERROR("DEDUZUV10/11 UVD firmware version %u.%u is too old.\n", major, minor);
  } else {
    // From ZEDA20 on the top byte is split: bits 31-30 hold the encode major and bits 29-24 the
    // encode minor. The raw word is stored as the version, so it must not be compared with the
    // repacked form of older chips.
    const u32 dec_minor = (v >> 8) & 0xFF, enc_minor = (v >> 24) & 0x3F, enc_major = v >> 30;
    DRM_INFO("Found UVD firmware ENC: %u.%u DEC: .%u Family ID: %u\n", enc_major, enc_minor, dec_minor, family);
    uvd.max_handles = ZEDUVE_MAX_UVD_HANDLES;
    uvd.fw_version = v;
  }
}

// The limits are in the repacked major, minor, family form. Chips not listed depend on the order
// of the chip enumeration: those from DEDUZUV10 on qualify with any firmware, earlier ones with
// none.
bool zeduve_uvd_use_ctx_buf(u32 asic_type, u32 fw_version) {
  switch (asic_type) {
    case CHIP_VIVUR: return fw_version >= 0x01410A00;
    case CHIP_DUVA: return fw_version >= 0x01570C00;
    case CHIP_ZOZEDEZ: return fw_version >= 0x01570B00;
    case CHIP_RERADO: return fw_version >= 0x01250F00;
    default: return asic_type >= CHIP_DEDUZUV10;
  }
}

// With 10 handles the stack, heap and handle areas take 200 + 256 + 500 = 956 KB. Without PSP
// loading, a 5000-byte firmware adds 8192 bytes, because 5008 is rounded up to whole 4 KB pages.
u32 zeduve_uvd_vcpu_bo_size(const zeduve_device* adev, u32 ucode_size_bytes) {
  u32 size = ZEDUVE_UVD_STACK_SIZE + ZEDUVE_UVD_HEAP_SIZE + ZEDUVE_UVD_HANDLE_SIZE * adev->uvd.max_handles;
  if (!psp_loads(adev)) size += zeduve_uvd_fw_region(ucode_size_bytes);
  return size;
}

int zeduve_uvd_sw_init(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  // The work item is set up ahead of the steps that can fail, as suspend and the ring hooks cancel
  // or queue it without asking whether it was initialised.
  INIT_DELAYED_WORK(&uvd.idle_work, zeduve_uvd_idle_work_handler);
  if (int r = zeduve_uvd_inst_alloc(adev)) return r;
  const char* name = zeduve_uvd_fw_name(adev->asic_type);
  if (!name) return -EINVAL;
  int r = request_firmware(&uvd.fw, name, adev->dev);
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_uvd: Can't load firmware \"%s\"\n", name);
    return r;
  }
  r = zeduve_ucode_validate(uvd.fw);
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_uvd: Can't validate firmware \"%s\"\n", name);
    release_firmware(uvd.fw);
    // Clearing the pointer keeps software fini from releasing the same image twice.
    uvd.fw = nullptr;
    return r;
  }
  const zeduve_firmware_header_common* hdr = header_of(uvd.fw);
  // This order matters: decoding the version sets max_handles, from which the next step computes
  // the buffer size.
  zeduve_uvd_decode_fw_version(adev, hdr->ucode_version);
  const u32 bo_size = zeduve_uvd_vcpu_bo_size(adev, hdr->ucode_size_bytes);
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    // Harvested instances get no buffer. The other loops over instances skip them by the same bit
    // test, so a harvest mask of 0x2 leaves instance 1 untouched throughout.
    if (uvd.harvest_config & (1u << i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    r = zeduve_bo_create_kernel(adev, bo_size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &in.vcpu_bo, &in.gpu_addr, &in.cpu_addr);
    if (r) {
      dev_err(adev->dev, "zeduve: (%d) failed to allocate UVD bo\n", r);
      return r;
    }
  }
  // A handle of 0 marks a free slot; filp records the file that owns an occupied one.
  for (u32 i = 0; i < uvd.max_handles; ++i) {
    __atomic_store_n(&uvd.handles[i], 0, __ATOMIC_RELAXED);
    uvd.filp[i] = nullptr;
  }
  // Set when the comparison with UVD 5.0 returns 0. If it is clear, message buffers have to be
  // moved into the first 256 MB before they are submitted.
  uvd.address_64_bit = !zeduve_device_ip_block_version_cmp(adev, DOV_IP_BLOCK_TYPE_UVD, 5, 0);
  uvd.use_ctx_buf = zeduve_uvd_use_ctx_buf(adev->asic_type, uvd.fw_version);
  return 0;
}

int zeduve_uvd_sw_fini(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  // The entity feeds the scheduler of instance 0's decode ring, so it is torn down before that
  // ring is.
  drm_sched_entity_destroy(&uvd.entity);
  if (uvd.inst) {
    for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
      if (uvd.harvest_config & (1u << i)) continue;
      zeduve_uvd_inst& in = uvd.inst[i];
      kvfree(in.saved_bo);
      in.saved_bo = nullptr;
      zeduve_bo_free_kernel(&in.vcpu_bo, &in.gpu_addr, &in.cpu_addr);
      zeduve_ring_fini(&in.ring);
      for (zeduve_ring& e : in.ring_enc) zeduve_ring_fini(&e);
    }
  }
  release_firmware(uvd.fw);
  uvd.fw = nullptr;
  return 0;
}

// Needs the scheduler of instance 0's decode ring to be ready. Messages that are not sent directly
// are queued through this entity, whichever ring they were built for.
int zeduve_uvd_entity_init(zeduve_device* adev) {
  drm_gpu_scheduler* sched = &adev->uvd.inst[0].ring.sched;
  const int r = drm_sched_entity_init(&adev->uvd.entity, DRM_SCHED_PRIORITY_NORMAL, &sched, 1, nullptr);
  if (r) DRM_ERROR("Failed setting up UVD kernel entity.\n");
  return r;
}

int zeduve_uvd_suspend(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  const bool ras = zeduve_ras_intr_triggered();
  // Waits for a running idle handler to finish, so it cannot gate the block while the buffers are
  // being copied.
  cancel_delayed_work_sync(&uvd.idle_work);
  // On these older chips, state is worth saving only while a handle is open. Returning early makes
  // no copy, and resume then rebuilds the buffer from the firmware image.
  if (adev->asic_type < CHIP_DEDUZUV10) {
    bool any = false;
    for (u32 i = 0; i < uvd.max_handles && i < ZEDUVE_MAX_UVD_HANDLES; ++i)
      any |= __atomic_load_n(&uvd.handles[i], __ATOMIC_RELAXED) != 0;
    if (!any) return 0;
  }
  for (u32 i = 0; uvd.inst && i < uvd.num_uvd_inst; ++i) {
    if (uvd.harvest_config & (1u << i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    if (!in.vcpu_bo) continue;
    const u64 size = zeduve_bo_size(in.vcpu_bo);
    kvfree(in.saved_bo);
    // The copy covers the whole buffer, including any firmware region, so resume can restore it
    // without loading the firmware again.
    in.saved_bo = kvmalloc(size, GFP_KERNEL);
    if (!in.saved_bo) return -ENOMEM;
    int idx;
    if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
      // After a RAS interrupt the device memory is not read; zeros are stored in its place, and
      // resume writes those back.
      if (ras) memset(in.saved_bo, 0, size);
      else memcpy(in.saved_bo, in.cpu_addr, size);
      drm_dev_unplug_exit(idx);
    }
  }
  if (ras) DRM_WARN("UVD VCPU state may lost due to RAS ERREVENT_ATHUB_INTERRUPT\n");
  return 0;
}

int zeduve_uvd_resume(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    if (uvd.harvest_config & (1u << i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    if (!in.vcpu_bo) return -EINVAL;
    const u64 size = zeduve_bo_size(in.vcpu_bo);
    u8* ptr = static_cast<u8*>(in.cpu_addr);
    int idx;
    // A saved copy is used once: it is written back, freed and cleared, and the fresh set-up below
    // is skipped for this instance.
    if (in.saved_bo) {
      if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
        memcpy(ptr, in.saved_bo, size);
        drm_dev_unplug_exit(idx);
      }
      kvfree(in.saved_bo);
      in.saved_bo = nullptr;
      continue;
    }
    // Counts the leading bytes taken by the firmware; the rest of the buffer is zeroed. Under PSP
    // loading it stays 0 and the whole buffer is cleared.
    u64 done = 0;
    if (!psp_loads(adev) && uvd.fw) {
      const zeduve_firmware_header_common* hdr = header_of(uvd.fw);
      // The header check bounds the payload inside the file; the VCPU
      // buffer was sized from the same header.
      const u32 len = hdr->ucode_size_bytes;
      if (len <= size && drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
        memcpy(ptr, uvd.fw->data + hdr->ucode_array_offset_bytes, len);
        drm_dev_unplug_exit(idx);
      }
      done = len <= size ? len : size;
    }
    memset(ptr + done, 0, size - done);
    // The VCPU starts from blank state here, so work submitted earlier will not complete by
    // itself. Forcing its fences releases whoever waits on them.
    zeduve_fence_driver_force_completion(&in.ring);
  }
  return 0;
}

void zeduve_uvd_idle_work_handler(work_struct* work) {
  // The work item is embedded in the UVD record, which is embedded in the device, so two
  // container_of steps recover both without a separate pointer.
  zeduve_uvd* uvd = container_of(to_delayed_work(work), zeduve_uvd, idle_work);
  zeduve_device* adev = container_of(uvd, zeduve_device, uvd);
  u32 fences = 0;
  for (u32 i = 0; i < uvd->num_uvd_inst; ++i) {
    if (uvd->harvest_config & (1u << i)) continue;
    fences += zeduve_fence_count_emitted(&uvd->inst[i].ring);
    for (u32 j = 0; j < uvd->num_enc_rings && j < ZEDUVE_UVD_MAX_ENC_RINGS; ++j)
      fences += zeduve_fence_count_emitted(&uvd->inst[i].ring_enc[j]);
  }
  // One unfinished fence on any present instance's decode or encode ring keeps the block powered;
  // the check is repeated after another timeout.
  if (fences) {
    (void)queue_delayed_work(system_wq, &uvd->idle_work, UVD_IDLE_TIMEOUT);
    return;
  }
  if (adev->dpm_enabled) {
    zeduve_dpm_enable_uvd(adev, false);
  } else {
    if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 0, 0);
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_PG_STATE_GATE);
    (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_CG_STATE_GATE);
  }
}

void zeduve_uvd_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return;
  // A true result means the idle work was still pending, so it had not yet powered the block down
  // and nothing needs switching on. Otherwise the block may be gated and is brought up below.
  if (cancel_delayed_work_sync(&adev->uvd.idle_work)) return;
  if (adev->dpm_enabled) {
    zeduve_dpm_enable_uvd(adev, true);
  } else {
    if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000);
    (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_CG_STATE_UNGATE);
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_PG_STATE_UNGATE);
  }
}

// Restarts the idle countdown that the begin hook cancelled. Both hooks leave a virtual function
// alone, so the idle work is not queued from here on one.
void zeduve_uvd_ring_end_use(zeduve_ring* ring) {
  if (zeduve_sriov_vf(ring->adev)) return;
  (void)queue_delayed_work(system_wq, &ring->adev->uvd.idle_work, UVD_IDLE_TIMEOUT);
}

// Clears 4096 bytes first, so msg must have room for 1024 words and each word not set below reads
// as zero.
void zeduve_uvd_fill_msg(u32* msg, u32 handle, bool create) {
  memset(msg, 0, 1024 * 4);
  msg[0] = UVD_MSG_MAGIC;
  msg[1] = create ? UVD_MSG_CREATE : UVD_MSG_DESTROY;
  msg[2] = handle;
  if (create) {
    msg[7] = 0x780;
    msg[8] = 0x440;
    msg[10] = 0x01B37000;
  }
}

// Both address halves are written before the command register. Address 0x123456000 gives
// 0x23456000 in word 1 and 1 in word 3. Five NO_OP pairs then fill words 6 to 15, making up the 16
// dwords the caller sets as length.
void zeduve_uvd_fill_msg_ib(zeduve_ring* ring, u32* ib, u64 addr) {
  namespace r = regs::uvd;
  ib[0] = packet_reg(ring, r::GPCOM_VCPU_DATA0);
  ib[1] = static_cast<u32>(addr);
  ib[2] = packet_reg(ring, r::GPCOM_VCPU_DATA1);
  ib[3] = static_cast<u32>(addr >> 32);
  ib[4] = packet_reg(ring, r::GPCOM_VCPU_CMD);
  ib[5] = 0;
  for (u32 i = 6; i < 16; i += 2) {
    ib[i] = packet_reg(ring, r::NO_OP);
    ib[i + 1] = 0;
  }
}

// Takes over a reserved, pinned and mapped buffer. Success and failure both unreserve it and drop
// the reference, so the caller must not touch it afterwards.
int zeduve_uvd_send_msg(zeduve_ring* ring, zeduve_bo* bo, bool direct, dma_fence** fence) {
  zeduve_device* adev = ring->adev;
  zeduve_job* job = nullptr;
  dma_fence* f = nullptr;
  int r;
  zeduve_bo_kunmap(bo);
  // The pin has to go before the validation below, which may need to move the buffer.
  zeduve_bo_unpin(bo);
  if (!adev->uvd.address_64_bit) {
    ttm_operation_ctx tctx = {.interruptible = true};
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    for (u32 i = 0; i < bo->placement.num_placement; ++i) {
      bo->placements[i].fpfn = 0;
      // The limit is in pages: 256 MB / 4 KB = 65536.
      bo->placements[i].lpfn = 256 * 1024 * 1024 / 4096;
    }
    r = ttm_bo_validate(&bo->tbo, &bo->placement, &tctx);
    if (r) goto err;
  }
  // The 64 bytes hold exactly the 16 dwords of the message IB.
  r = zeduve_job_alloc_with_ib(adev, 64, direct ? ZEDUVE_IB_POOL_DIRECT : ZEDUVE_IB_POOL_DELAYED, &job);
  if (r) goto err;
  zeduve_uvd_fill_msg_ib(ring, job->ibs[0].ptr, zeduve_bo_gpu_offset(bo));
  job->ibs[0].length_dw = 16;
  if (direct) {
    // Direct submission bypasses the scheduler, so fences already on the buffer are waited for
    // here, for one tick at most. Zero means the time ran out, a negative value is an error, and a
    // positive one leaves r at 0.
    const long t = dma_resv_wait_timeout(bo->tbo.base.resv, true, false, 1);
    if (t == 0) r = -ETIMEDOUT;
    else if (t < 0) r = static_cast<int>(t);
    if (!r) r = zeduve_job_submit_direct(job, ring, &f);
    if (r) goto err_free;
  } else {
    // On the scheduled path those fences become dependencies of the job, so this thread does not
    // wait for them.
    r = zeduve_sync_resv(adev, &job->sync, bo->tbo.base.resv, ZEDUVE_SYNC_ALWAYS, ZEDUVE_FENCE_OWNER_UNDEFINED);
    if (!r) r = zeduve_job_submit(job, &adev->uvd.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, &f);
    if (r) goto err_free;
  }
  // The fence is attached while the buffer is still reserved, so its memory is not reused before
  // the GPU has read the message, even though the reference is dropped just below.
  zeduve_bo_fence(bo, f, false);
  zeduve_bo_unreserve(bo);
  zeduve_bo_unref(&bo);
  // The caller receives a reference of its own and must put it; the local one is released next.
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
// Reached when the job was allocated but not submitted, so it is still ours to free. Control then
// falls through to release the buffer.
err_free:
  zeduve_job_free(job);
err:
  zeduve_bo_unreserve(bo);
  zeduve_bo_unref(&bo);
  return r;
}

namespace {
// Builds the message through the CPU mapping while the buffer is reserved, then hands the buffer
// to the send step, which releases it on every path.
int get_msg(zeduve_ring* ring, u32 handle, bool create, bool direct, dma_fence** fence) {
  zeduve_device* adev = ring->adev;
  zeduve_bo* bo = nullptr;
  void* ptr = nullptr;
  const int r = zeduve_bo_create_reserved(adev, 1024, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, nullptr, &ptr);
  if (r) return r;
  zeduve_uvd_fill_msg(static_cast<u32*>(ptr), handle, create);
  return zeduve_uvd_send_msg(ring, bo, direct, fence);
}
}  // namespace

int zeduve_uvd_get_create_msg(zeduve_ring* ring, u32 handle, dma_fence** fence) {
  return get_msg(ring, handle, true, true, fence);
}

int zeduve_uvd_get_destroy_msg(zeduve_ring* ring, u32 handle, bool direct, dma_fence** fence) {
  return get_msg(ring, handle, false, direct, fence);
}

int zeduve_uvd_ring_test_ib(zeduve_ring* ring, long timeout) {
  dma_fence* f = nullptr;
  // Opens a session with handle 1 and closes it again without entering it in the handle table. The
  // create fence is not requested, because the ring runs in order and the destroy fence signals
  // after both.
  int r = zeduve_uvd_get_create_msg(ring, 1, nullptr);
  if (r) return r;
  r = zeduve_uvd_get_destroy_msg(ring, 1, true, &f);
  if (r) return r;
  const long t = dma_fence_wait_timeout(f, false, timeout);
  if (t == 0) r = -ETIMEDOUT;
  else if (t < 0) r = static_cast<int>(t);
  dma_fence_put(f);
  return r;
}

void zeduve_uvd_free_handles(zeduve_device* adev, drm_file* filp) {
  zeduve_uvd& uvd = adev->uvd;
  if (!uvd.inst) return;
  zeduve_ring* ring = &uvd.inst[0].ring;
  for (u32 i = 0; i < uvd.max_handles && i < ZEDUVE_MAX_UVD_HANDLES; ++i) {
    const u32 handle = static_cast<u32>(__atomic_load_n(&uvd.handles[i], __ATOMIC_RELAXED));
    // Skips free slots and those owned by other files, so closing one file leaves the sessions of
    // others running.
    if (!handle || uvd.filp[i] != filp) continue;
    dma_fence* f = nullptr;
    const int r = zeduve_uvd_get_destroy_msg(ring, handle, false, &f);
    if (r) {
      DRM_ERROR("Error destroying UVD %d!\n", r);
      // A failed destroy leaves the slot occupied, so the handle still counts as used.
      continue;
    }
    (void)dma_fence_wait_timeout(f, false, MAX_SCHEDULE_TIMEOUT);
    dma_fence_put(f);
    // The slot is given up after the destroy fence has been waited for, and the owner is cleared
    // before the handle, whose zero value marks the slot as free.
    uvd.filp[i] = nullptr;
    __atomic_store_n(&uvd.handles[i], 0, __ATOMIC_RELAXED);
  }
}

// Counts without a lock, so the result is a snapshot that may be out of date while sessions open
// or close.
u32 zeduve_uvd_used_handles(zeduve_device* adev) {
  u32 n = 0;
  for (u32 i = 0; i < adev->uvd.max_handles && i < ZEDUVE_MAX_UVD_HANDLES; ++i)
    n += __atomic_load_n(&adev->uvd.handles[i], __ATOMIC_RELAXED) != 0;
  return n;
}

}  // namespace orv
