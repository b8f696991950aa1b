// The VCE blocks' common layer: firmware, VCPU buffer, sessions, the checks
// of program command records, idle power-down, the kernel's messages and
// the ring commands and tests shared by every VCE generation.
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

// Loads the encoder firmware into a VRAM buffer, keeps a table of open sessions, powers the block
// down once its rings are idle, and checks program command records. Init creates the buffer that
// resume later fills with the firmware. Ring users bracket their work with begin_use and end_use,
// which cancel and re-arm the idle work. A program's IB is walked up to twice: the first walk
// limits where buffers may lie, the second relocates addresses and tracks sessions. The handle and
// owner arrays tie that check to the per-file cleanup and to suspend, which refuses while a
// session is open.
struct fw_entry {
  u32 chip;
  const char* file;
};
// A chip that is not listed gets a null name, and zeduve_vce_sw_init then fails with -EINVAL
// before it requests any file.
constexpr fw_entry kFirmware[] = {
    {CHIP_ZUVADIV, "zeduve/zuvadiv_vce.bin"},     {CHIP_RAZOZO, "zeduve/razozo_vce.bin"},
    {CHIP_VAVUZI, "zeduve/vavuzi_vce.bin"},       {CHIP_VURURI, "zeduve/vururi_vce.bin"},
    {CHIP_ZODUDEV, "zeduve/zodudev_vce.bin"},     {CHIP_VIVUR, "zeduve/vivur_vce.bin"},
    {CHIP_DUVA, "zeduve/duva_vce.bin"},           {CHIP_ZOZEDEZ, "zeduve/zozedez_vce.bin"},
    {CHIP_RERADO, "zeduve/rerado_vce.bin"},       {CHIP_DEDUZUV10, "zeduve/deduzuv10_vce.bin"},
    {CHIP_DEDUZUV11, "zeduve/deduzuv11_vce.bin"}, {CHIP_DEDUZUV12, "zeduve/deduzuv12_vce.bin"},
    {CHIP_ZOROV, "zeduve/zorov_vce.bin"},         {CHIP_ZEDA10, "zeduve/zeda10_vce.bin"},
    {CHIP_ZEDA12, "zeduve/zeda12_vce.bin"},       {CHIP_ZEDA20, "zeduve/zeda20_vce.bin"},
};

constexpr const char* kSource = "drivers/gpu/drm/dov/zeduve/zeduve_vce";

}  // namespace

// A second call finds the array and returns 0, so zeduve_vce_sw_init can call this even when the
// rings were allocated earlier.
int zeduve_vce_rings_alloc(zeduve_device* adev) {
  if (adev->vce.rings) return 0;
  adev->vce.rings = static_cast<zeduve_vce_rings*>(kzalloc(sizeof(zeduve_vce_rings), GFP_KERNEL));
  return adev->vce.rings ? 0 : -ENOMEM;
}

const char* zeduve_vce_fw_name(u32 asic_type) {
  for (const fw_entry& e : kFirmware)
    if (e.chip == asic_type) return e.file;
  return nullptr;
}

// Unpacks 12 bits of major, 12 of minor and 8 of binary id, and puts the major in the top byte,
// where zeduve_vce_fill_create_msg tests it. 0x03400102 is major 52, minor 1, id 2 and becomes
// 0x34010200.
u32 zeduve_vce_decode_fw_version(u32 v) {
  const u32 major = v >> 20, minor = (v >> 8) & 0xFFF, binary_id = v & 0xFF;
  DRM_INFO("Found VCE firmware Version: %d.%d Binary ID: %d\n", major, minor, binary_id);
  return major << 24 | minor << 16 | binary_id << 8;
}

// Prepares the ring array, the firmware image, the VCPU buffer, an empty session table and the
// idle work. The firmware is only loaded into system memory here; zeduve_vce_resume copies it into
// the buffer.
int zeduve_vce_sw_init(zeduve_device* adev, unsigned long size) {
  zeduve_vce& vce = adev->vce;
  if (int r = zeduve_vce_rings_alloc(adev)) return r;
  const char* name = zeduve_vce_fw_name(adev->asic_type);
  if (!name) return -EINVAL;
  int r = request_firmware(&vce.fw, name, adev->dev);
  if (r) {
    dev_err(adev->dev, "zeduve_vce: Can't load firmware \"%s\"\n", name);
    return r;
  }
  r = zeduve_ucode_validate(vce.fw);
  if (r) {
    dev_err(adev->dev, "zeduve_vce: Can't validate firmware \"%s\"\n", name);
    release_firmware(vce.fw);
    vce.fw = nullptr;
    return r;
  }
  // The header is read only after validation has accepted the image.
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(vce.fw->data);
  vce.fw_version = zeduve_vce_decode_fw_version(hdr->ucode_version);
  r = zeduve_bo_create_kernel(adev, size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &vce.vcpu_bo, &vce.gpu_addr, &vce.cpu_addr);
  if (r) {
    dev_err(adev->dev, "(%d) failed to allocate VCE bo\n", r);
    return r;
  }
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i) {
    __atomic_store_n(&vce.handles[i], 0, __ATOMIC_RELAXED);
    vce.filp[i] = nullptr;
  }
  INIT_DELAYED_WORK(&vce.idle_work, zeduve_vce_idle_work_handler);
  // zeduve_vce_sw_fini leaves the mutex in place, so the flag keeps a repeated init from
  // initialising it twice.
  if (!vce.idle_mutex_ready) {
    mutex_init(&vce.idle_mutex, "&adev->vce.idle_mutex");
    vce.idle_mutex_ready = true;
  }
  return 0;
}

int zeduve_vce_sw_fini(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  if (!vce.vcpu_bo) return 0;
  // The entity feeds the scheduler of ring 0, so it is torn down before the rings.
  drm_sched_entity_destroy(&vce.entity);
  for (u32 i = 0; i < vce.num_rings && i < ZEDUVE_MAX_VCE_RINGS; ++i) zeduve_ring_fini(&vce.rings->ring[i]);
  release_firmware(vce.fw);
  vce.fw = nullptr;
  zeduve_bo_free_kernel(&vce.vcpu_bo, &vce.gpu_addr, &vce.cpu_addr);
  return 0;
}

// Destroy messages that are not sent directly go through this entity, which feeds ring 0 only. The
// ring array and ring 0's scheduler must exist before this call.
int zeduve_vce_entity_init(zeduve_device* adev) {
  drm_gpu_scheduler* sched = &adev->vce.rings->ring[0].sched;
  const int r = drm_sched_entity_init(&adev->vce.entity, DRM_SCHED_PRIORITY_NORMAL, &sched, 1, nullptr);
  if (r) DRM_ERROR("Failed setting up VCE run queue.\n");
  return r;
}

// The idle work is stopped first, and a running handler waited for, so that it can't change clocks
// or gating during the suspend. A single open session makes this fail with -EINVAL.
int zeduve_vce_suspend(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  cancel_delayed_work_sync(&vce.idle_work);
  if (!vce.vcpu_bo) return 0;
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i)
    if (__atomic_load_n(&vce.handles[i], __ATOMIC_RELAXED)) return -EINVAL;
  return 0;
}

// Fills the VCPU buffer from the firmware image on each resume. The buffer is reserved and then
// mapped for the copy, and both are undone in reverse order.
int zeduve_vce_resume(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  if (!vce.vcpu_bo) return -EINVAL;
  int r = zeduve_bo_reserve(vce.vcpu_bo, false);
  if (r) {
    dev_err(adev->dev, "(%d) failed to reserve VCE bo\n", r);
    return r;
  }
  void* cpu = nullptr;
  r = zeduve_bo_kmap(vce.vcpu_bo, &cpu);
  if (r) {
    zeduve_bo_unreserve(vce.vcpu_bo);
    dev_err(adev->dev, "(%d) VCE map failed\n", r);
    return r;
  }
  int idx;
  // The guard keeps the copy from touching a device that has been unplugged. Enter and exit must
  // pair, so exit sits inside the branch where enter succeeded.
  if (vce.fw && drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
    const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(vce.fw->data);
    const u32 offset = hdr->ucode_array_offset_bytes;
    // The file is outside input: copy no more than the buffer holds.
    if (offset <= vce.fw->size) {
      // offset is at most the file size, so this can't wrap: a file of 100000 bytes with offset
      // 256 leaves 99744 bytes to copy, fewer if the buffer is smaller.
      u64 len = vce.fw->size - offset;
      const u64 room = zeduve_bo_size(vce.vcpu_bo);
      if (len > room) len = room;
      memcpy(cpu, vce.fw->data + offset, len);
    }
    drm_dev_unplug_exit(idx);
  }
  zeduve_bo_kunmap(vce.vcpu_bo);
  zeduve_bo_unreserve(vce.vcpu_bo);
  return 0;
}

// Runs VCE_IDLE_TIMEOUT after the last use. One outstanding fence on any ring is enough to put the
// power-down off by another period.
void zeduve_vce_idle_work_handler(work_struct* work) {
  zeduve_vce* vce = container_of(to_delayed_work(work), zeduve_vce, idle_work);
  zeduve_device* adev = container_of(vce, zeduve_device, vce);
  u32 fences = 0;
  for (u32 i = 0; i < vce->num_rings && i < ZEDUVE_MAX_VCE_RINGS; ++i)
    fences += zeduve_fence_count_emitted(&vce->rings->ring[i]);
  if (fences) {
    (void)queue_delayed_work(system_wq, &vce->idle_work, VCE_IDLE_TIMEOUT);
    return;
  }
  if (adev->dpm_enabled) {
    zeduve_dpm_enable_vce(adev, false);
  } else {
    // Without dpm, the clocks go to 0 first, then power is gated, then the clocks.
    // zeduve_vce_ring_begin_use sets the clocks and then ungates in the opposite order.
    if (adev->asic_funcs && adev->asic_funcs->set_vce_clocks) (void)adev->asic_funcs->set_vce_clocks(adev, 0, 0);
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_GATE);
    (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_CG_STATE_GATE);
  }
}

// Pairs with zeduve_vce_ring_end_use. Both do nothing on an SR-IOV virtual function, so the guest
// never starts the idle work from here.
void zeduve_vce_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return;
  // Held over both the cancel and the power-up, so that two rings starting at once don't
  // interleave their clock and gating steps.
  mutex_lock(&adev->vce.idle_mutex);
  // A cancelled work item means the power-down had not happened yet and the block is still up.
  // Otherwise the handler has run or nothing was queued, and the block is powered up. The sync
  // variant waits for a running handler, so power-up can't overlap power-down.
  if (!cancel_delayed_work_sync(&adev->vce.idle_work)) {
    if (adev->dpm_enabled) {
      zeduve_dpm_enable_vce(adev, true);
    } else {
      if (adev->asic_funcs && adev->asic_funcs->set_vce_clocks)
        (void)adev->asic_funcs->set_vce_clocks(adev, 53300, 40000);
      (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_CG_STATE_UNGATE);
      (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_UNGATE);
    }
  }
  mutex_unlock(&adev->vce.idle_mutex);
}

// Only arms the delay. Work may still be on the ring at this point, since the handler counts the
// outstanding fences itself.
void zeduve_vce_ring_end_use(zeduve_ring* ring) {
  if (zeduve_sriov_vf(ring->adev)) return;
  (void)queue_delayed_work(system_wq, &ring->adev->vce.idle_work, VCE_IDLE_TIMEOUT);
}

// --- messages -------------------------------------------------------------------------

void zeduve_vce_fill_create_msg(const zeduve_device* adev, u32* ib, u32 handle, u64 addr) {
  memset(ib, 0, 1024 * 4);
  u32 n = 0;
  ib[n++] = 0x0000000c;
  ib[n++] = 0x00000001;
  ib[n++] = handle;
  // The short create record has 12 dwords, 0x30 bytes; the long one has 16, 0x40 bytes. The length
  // word must agree with the dwords written, because it gives the start of the next record.
  const bool long_create = (adev->vce.fw_version >> 24) >= 52;
  ib[n++] = long_create ? 0x40 : 0x30;
  constexpr u32 create[] = {0x01000001, 0, 0x42, 0x0a, 1, 0x80, 0x60, 0x100, 0x100, 0x0c, 0};
  for (u32 w : create) ib[n++] = w;
  if (long_create) n += 4;   // four more zero dwords
  ib[n++] = 0x00000014;
  ib[n++] = 0x05000005;
  ib[n++] = static_cast<u32>(addr >> 32);
  ib[n++] = static_cast<u32>(addr);
  ib[n++] = 1;
}

// Three records of 3, 8 and 2 dwords, matching their lengths 0x0c, 0x20 and 0x08. Both message
// builders clear 4096 bytes, so ib must have room for 1024 dwords.
void zeduve_vce_fill_destroy_msg(u32* ib, u32 handle) {
  memset(ib, 0, 1024 * 4);
  const u32 words[] = {0x0000000c, 0x00000001, handle, 0x00000020, 0x00000002, 0xffffffff, 0x00000001, 0, 0,
                       0xffffffff, 0, 0x00000008, 0x02000001};
  memcpy(ib, words, sizeof(words));
}

// Only the address of bo goes into the message, so the caller has to keep the buffer until the
// engine is done with it. The job is freed here only if submission fails.
int zeduve_vce_get_create_msg(zeduve_ring* ring, u32 handle, zeduve_bo* bo, dma_fence** fence) {
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(ring->adev, 4096, ZEDUVE_IB_POOL_DIRECT, &job);
  if (r) return r;
  zeduve_vce_fill_create_msg(ring->adev, job->ibs[0].ptr, handle, zeduve_bo_gpu_offset(bo));
  job->ibs[0].length_dw = 1024;
  dma_fence* f = nullptr;
  r = zeduve_job_submit_direct(job, ring, &f);
  if (r) {
    zeduve_job_free(job);
    return r;
  }
  // The caller gets a reference of its own, which it must put; the local one is dropped either
  // way.
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
}

// direct selects both the IB pool and the route: straight onto the given ring, or through the
// scheduler entity. On the second route ring only supplies the device, and the entity decides
// where the job runs.
int zeduve_vce_get_destroy_msg(zeduve_ring* ring, u32 handle, bool direct, dma_fence** fence) {
  zeduve_device* adev = ring->adev;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, 4096, direct ? ZEDUVE_IB_POOL_DIRECT : ZEDUVE_IB_POOL_DELAYED, &job);
  if (r) return r;
  zeduve_vce_fill_destroy_msg(job->ibs[0].ptr, handle);
  job->ibs[0].length_dw = 1024;
  dma_fence* f = nullptr;
  r = direct ? zeduve_job_submit_direct(job, ring, &f)
             : zeduve_job_submit(job, &adev->vce.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, &f);
  if (r) {
    zeduve_job_free(job);
    return r;
  }
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
}

// Ends the sessions that filp still holds, with one scheduled destroy message each. A message that
// can't be sent is logged and the slot is released all the same, so the table keeps no entry for
// filp.
void zeduve_vce_free_handles(zeduve_device* adev, drm_file* filp) {
  zeduve_vce& vce = adev->vce;
  if (!vce.rings) return;
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i) {
    const u32 handle = static_cast<u32>(__atomic_load_n(&vce.handles[i], __ATOMIC_RELAXED));
    if (!handle || vce.filp[i] != filp) continue;
    const int r = zeduve_vce_get_destroy_msg(&vce.rings->ring[0], handle, false, nullptr);
    if (r) DRM_ERROR("Error destroying VCE handle (%d)!\n", r);
    // The owner is cleared before the handle. Once the handle is 0, another submission may claim
    // the slot, and a later write here would wipe its new owner.
    vce.filp[i] = nullptr;
    __atomic_store_n(&vce.handles[i], 0, __ATOMIC_RELAXED);
  }
}

// --- ring commands and tests ------------------------------------------------------------

void zeduve_vce_ring_emit_ib(zeduve_ring* ring, zeduve_job*, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, VCE_CMD_IB);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}

// Writes six dwords. Only the low 32 bits of seq are stored, so a request for a 64-bit fence draws
// a warning, and the fence is still emitted.
void zeduve_vce_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) warn_at(kSource, 1080, 9, nullptr);
  zeduve_ring_write(ring, VCE_CMD_FENCE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, VCE_CMD_TRAP);
  zeduve_ring_write(ring, VCE_CMD_END);
}

int zeduve_vce_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  int r = zeduve_ring_alloc(ring, 16);
  if (r) return r;
  // Sampled before the commit, because the engine may move the read pointer as soon as it sees the
  // command. Any change from this value counts as success.
  const u32 rptr = static_cast<u32>(ring->funcs->get_rptr(ring));
  zeduve_ring_write(ring, VCE_CMD_END);
  zeduve_ring_commit(ring);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (static_cast<u32>(ring->funcs->get_rptr(ring)) != rptr) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Opens and closes a session with handle 1 on ring 0; the other rings report success untested. The
// buffer stays reserved until the wait is over, and its address is what the create message
// carries.
int zeduve_vce_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  if (ring != &adev->vce.rings->ring[0]) return 0;
  zeduve_bo* bo = nullptr;
  int r = zeduve_bo_create_reserved(adev, 512, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr);
  if (r) return r;
  dma_fence* f = nullptr;
  r = zeduve_vce_get_create_msg(ring, 1, bo, nullptr);
  // Only this fence is waited for: the destroy message follows the create on the same ring.
  if (!r) r = zeduve_vce_get_destroy_msg(ring, 1, true, &f);
  if (!r) {
    const long t = dma_fence_wait_timeout(f, false, timeout);
    // The wait returns 0 on timeout, a negative error, or the time left, which is turned into 0
    // for success.
    r = t == 0 ? -ETIMEDOUT : t < 0 ? static_cast<int>(t) : 0;
  }
  dma_fence_put(f);
  zeduve_bo_unreserve(bo);
  zeduve_bo_free_kernel(&bo, nullptr, nullptr);
  return r;
}

// --- command checks -------------------------------------------------------------------

namespace {

// Arguments of one check. ops and data are null when called from zeduve_vce_ring_parse_cs_vm, so
// the VM-mode path must not look up or relocate a buffer.
struct vce_check {
  zeduve_device* adev;
  drm_file* filp;
  u32* ib;
  u32 length_dw;
  const zeduve_vce_cs_ops* ops;
  void* data;
};

// The dword at record position pos, or an error when it lies past the IB.
bool word(const vce_check& c, u32 pos, u32* v) {
  if (pos >= c.length_dw) return false;
  *v = c.ib[pos];
  return true;
}

// The engine takes the relocated base and the index's reach (size x
// index, signed) inside its 32-bit window, so the buffer must lie where
// both fit: at or past the reach's first whole page for a positive index,
// the reach in whole pages below the window's end for a negative one.
// A reach that leaves no page in the window has no such place (a last page
// of 0 would mean no bound at all, a first page cut to 32 bits a wrong
// one): the record is refused before the buffer is looked up or moved.
int zeduve_vce_validate_bo(const vce_check& c, u32 lo, u32 hi, u32 size, s32 index) {
  constexpr u64 kWindowPages = 0x100000;   // 4 GB
  const u64 base = u64{c.ib[hi]} << 32 | c.ib[lo];
  u64 addr = base;
  const s64 offset = static_cast<s64>(size) * index;   // |offset| < 2^63
  u64 fpfn, lpfn;
  if (index >= 0) {
    // addr becomes the item the index selects, and that is what gets looked up. A size of 4096 and
    // an index of 3 reach 12288 bytes, so the buffer may not start below page 3.
    addr += static_cast<u64>(offset);
    fpfn = (static_cast<u64>(offset) + 4095) >> 12;
    lpfn = kWindowPages;
  } else {
    fpfn = 0;
    // An index of -2 with size 4096 reaches two pages down, so the last page becomes 0x100000 - 2
    // = 0xFFFFE.
    const u64 below = (static_cast<u64>(-offset) + 4095) >> 12;
    lpfn = below < kWindowPages ? kWindowPages - below : 0;
  }
  if (fpfn >= lpfn) {
    DRM_ERROR("VCE index out of reach for addr 0x%010llx %d %d %d %d\n", static_cast<unsigned long long>(addr), lo,
              hi, size, index);
    return -EINVAL;
  }
  zeduve_vce_cs_buf buf = {};
  int r = c.ops->find(c.data, addr, &buf);
  if (r) {
    DRM_ERROR("Can't find BO for addr 0x%010llx %d %d %d %d\n", static_cast<unsigned long long>(addr), lo, hi, size,
              index);
    return r;
  }
  // fpfn is below lpfn here and lpfn is at most 0x100000, so both casts keep their value and lpfn
  // can't be 0.
  return c.ops->restrict_pages(c.data, &buf, static_cast<u32>(fpfn), static_cast<u32>(lpfn));
}

// Replaces the address at lo and hi with a GPU address after checking that the indexed item lies
// in its mapping. An index of 0xffffffff counts as 0.
int zeduve_vce_cs_reloc(const vce_check& c, u32 lo, u32 hi, u32 size, u32 index) {
  if (index == 0xffffffff) index = 0;
  const u64 addr = (u64{c.ib[hi]} << 32 | c.ib[lo]) + u64{size} * index;
  zeduve_vce_cs_buf buf = {};
  int r = c.ops->find(c.data, addr, &buf);
  if (!r && (addr / 4096 < buf.map_start || addr / 4096 > buf.map_last)) r = -EINVAL;
  if (r) {
    DRM_ERROR("Can't find BO for addr 0x%010llx %d %d %d %d\n", static_cast<unsigned long long>(addr), lo, hi, size,
              index);
    return r;
  }
  // map_last is inclusive, so the mapping ends one page later. An item that ends exactly there
  // still fits.
  if (addr + size > (buf.map_last + 1) * 4096) {
    DRM_ERROR("BO too small for addr 0x%010llx %d %d\n", static_cast<unsigned long long>(addr), lo, hi);
    return -EINVAL;
  }
  // The index reach is taken off again, because the engine adds it itself. With base 0x200000,
  // size 0x1000, index 2, map_start 0x200 and gpu_offset 0x800000, addr is 0x202000 and the value
  // stored is 0x800000.
  const u64 out = addr - buf.map_start * 4096 + buf.gpu_offset - u64{size} * index;
  c.ib[lo] = static_cast<u32>(out);
  c.ib[hi] = static_cast<u32>(out >> 32);
  return 0;
}

// Returns the slot of a handle, taking a free one if the handle is new. Only a new slot sets its
// bit in allocated, which is how the caller tells a new session from one already open. A handle
// held by another file gives -EINVAL.
int zeduve_vce_validate_handle(const vce_check& c, u32 handle, u32* allocated) {
  zeduve_vce& vce = c.adev->vce;
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i) {
    if (static_cast<u32>(__atomic_load_n(&vce.handles[i], __ATOMIC_RELAXED)) == handle) {
      if (vce.filp[i] != c.filp) {
        DRM_ERROR("VCE handle collision detected!\n");
        return -EINVAL;
      }
      return static_cast<int>(i);
    }
  }
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i) {
    s32 expected = 0;
    unsigned long flags;
    local_irq_save(flags);
    // Another submission may be after the same slot, so only the winner of the swap sets the owner
    // and resets the image size.
    const bool won = __atomic_compare_exchange_n(&vce.handles[i], &expected, static_cast<s32>(handle), false,
                                                 __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    local_irq_restore(flags);
    if (won) {
      vce.filp[i] = c.filp;
      vce.img_size[i] = 0;
      *allocated |= 1u << i;
      return static_cast<int>(i);
    }
  }
  DRM_ERROR("No more free VCE handles!\n");
  return -EINVAL;
}

// Commands passed without a look at their contents in physical mode. Any other command the switch
// in zeduve_vce_cs_check doesn't handle is refused there; VM mode lets unknown commands through.
bool accepted_only(u32 cmd) {
  switch (cmd) {
    case 0x04000001: case 0x04000002: case 0x04000005: case 0x04000007: case 0x04000008: case 0x04000009:
    case 0x05000002: case 0x05000009:
      return true;
    default:
      return false;
  }
}

// The highest record dword a check reads for a command (0: only the header).
u32 last_dword(u32 cmd) {
  switch (cmd) {
    case 0x00000001: return 2;
    case 0x00000002: return 7;
    case 0x01000001: return 10;
    case 0x03000001: return 12;
    case 0x05000001: return 3;
    case 0x05000004: return 4;
    case 0x05000005: return 3;
    case 0x0500000d: return 8;
    default: return 1;
  }
}

// The length word of the record at idx, checked: at least 8, a multiple of
// 4, and the record with every dword the checks read inside the IB.
// The VM-mode check reads only the session record's handle.
int record_length(const vce_check& c, u32 idx, bool vm_mode, u32* len, u32* cmd) {
  // idx must lie inside the IB on entry, or the subtraction below would wrap. Comparing l / 4 with
  // the dwords left keeps a huge length from overflowing an addition, and the minimum of 8 bytes
  // moves the caller's loop on by at least two dwords.
  u32 l = c.ib[idx], id = 0;
  if (l < 8 || (l & 3) || !word(c, idx + 1, &id) || l / 4 > c.length_dw - idx ||
      idx + (vm_mode ? (id == 0x00000001 ? 2 : 1) : last_dword(id)) >= c.length_dw) {
    DRM_ERROR("invalid VCE command length (%d)!\n", l);
    return -EINVAL;
  }
  *len = l;
  *cmd = id;
  return 0;
}

}  // namespace

// allocated, created and destroyed are bit masks over the session table, bit i for handles[i], so
// the table may not exceed 32 slots. In VM mode the addresses stay as they are and only the
// sessions are tracked.
int zeduve_vce_cs_check(zeduve_device* adev, drm_file* filp, u32* ib, u32 length_dw, bool vm_mode,
                        const zeduve_vce_cs_ops* ops, void* data) {
  const vce_check c = {adev, filp, ib, length_dw, ops, data};
  zeduve_vce& vce = adev->vce;
  u32 allocated = 0, created = 0, destroyed = 0;
  u32 ind6 = 0, ind7 = 0, len = 0, cmd = 0;
  // size points here until a session record has been seen, so that a record ahead of it reads 0
  // and not a null pointer.
  u32 no_size = 0;
  u32* size = &no_size;
  int session_idx = -1;
  int r = 0;
  u32 idx = 0;

  // The first walk changes neither the IB nor the session table; it only limits and moves buffers.
  // It runs to the end before any address is rewritten, because a later record may move a buffer
  // that an earlier one also names.
  if (!vm_mode) {
    while (idx < length_dw) {
      r = record_length(c, idx, false, &len, &cmd);
      if (r) goto out;
      switch (cmd) {
        case 0x00000002:
          ind6 = ib[idx + 6];
          ind7 = ib[idx + 7];
          break;
        case 0x03000001:
          r = zeduve_vce_validate_bo(c, idx + 10, idx + 9, 0, 0);
          if (!r) r = zeduve_vce_validate_bo(c, idx + 12, idx + 11, 0, 0);
          break;
        case 0x05000001:
          r = zeduve_vce_validate_bo(c, idx + 3, idx + 2, 0, 0);
          break;
        case 0x05000004:
          r = zeduve_vce_validate_bo(c, idx + 3, idx + 2, ib[idx + 4], static_cast<s32>(ind7));
          break;
        case 0x05000005:
          r = zeduve_vce_validate_bo(c, idx + 3, idx + 2, 4096, static_cast<s32>(ind6));
          break;
        case 0x0500000d:
          r = zeduve_vce_validate_bo(c, idx + 3, idx + 2, 0, 0);
          if (!r) r = zeduve_vce_validate_bo(c, idx + 8, idx + 7, 0, 0);
          break;
        default:
          break;
      }
      if (r) goto out;
      idx += len / 4;
    }
    idx = 0;
    // The second walk must use the indexes of the records it has itself passed, not the last ones
    // left by the first.
    ind6 = ind7 = 0;
  }

  while (idx < length_dw) {
    r = record_length(c, idx, vm_mode, &len, &cmd);
    if (r) goto out;
    const u32 bit = session_idx >= 0 ? 1u << session_idx : 0;
    switch (cmd) {
      case 0x00000001: {
        const int s = zeduve_vce_validate_handle(c, ib[idx + 2], &allocated);
        if (s < 0) {
          r = s;
          goto out;
        }
        // The records that follow belong to this session until another session record appears.
        session_idx = s;
        size = &vce.img_size[s];
        break;
      }
      case 0x00000002:
        ind6 = ib[idx + 6];
        ind7 = ib[idx + 7];
        break;
      case 0x01000001:
        created |= bit;
        // A create fits a slot taken in this IB or one destroyed earlier in it, which then counts
        // as newly taken. Otherwise the session was open before and a second create is refused.
        if (destroyed & bit) {
          destroyed &= ~bit;
          allocated |= bit;
        } else if (!(allocated & bit)) {
          DRM_ERROR("Handle already in use!\n");
          r = -EINVAL;
          goto out;
        }
        // Kept in the session's slot, so later IBs can use it without a new create. Values of 1920
        // and 1088 give 1920 * 1088 * 12 = 25067520; the second buffer of 0x03000001 then needs a
        // third, 8355840 bytes.
        if (!vm_mode) *size = ib[idx + 8] * ib[idx + 10] * 8 * 3 / 2;
        break;
      case 0x02000001:
        destroyed |= bit;
        break;
      case 0x03000001:
        if (vm_mode) break;
        r = zeduve_vce_cs_reloc(c, idx + 10, idx + 9, *size, 0);
        if (!r) r = zeduve_vce_cs_reloc(c, idx + 12, idx + 11, *size / 3, 0);
        break;
      case 0x05000001:
        if (!vm_mode) r = zeduve_vce_cs_reloc(c, idx + 3, idx + 2, *size * 2, 0);
        break;
      case 0x05000004:
        if (!vm_mode) r = zeduve_vce_cs_reloc(c, idx + 3, idx + 2, ib[idx + 4], ind7);
        break;
      case 0x05000005:
        if (!vm_mode) r = zeduve_vce_cs_reloc(c, idx + 3, idx + 2, 4096, ind6);
        break;
      case 0x0500000d:
        if (vm_mode) break;
        r = zeduve_vce_cs_reloc(c, idx + 3, idx + 2, *size, 0);
        if (!r) r = zeduve_vce_cs_reloc(c, idx + 8, idx + 7, *size / 12, 0);
        break;
      case 0x0500000c:
        // In physical mode this command passes on three chips only.
        if (!vm_mode && adev->asic_type != CHIP_RAZOZO && adev->asic_type != CHIP_ZODUDEV &&
            adev->asic_type != CHIP_ZOZEDEZ)
          r = -EINVAL;
        break;
      default:
        if (vm_mode || accepted_only(cmd)) break;
        DRM_ERROR("invalid VCE command (0x%x)!\n", cmd);
        r = -EINVAL;
        break;
    }
    if (r) goto out;
    // The first record has to name a session; one that got through the switch without doing so is
    // stopped here.
    if (session_idx == -1) {
      DRM_ERROR("no session command at start of IB\n");
      r = -EINVAL;
      goto out;
    }
    idx += len / 4;
  }
  // Every newly taken slot needs a create in the same IB: with allocated 0b101 and created 0b001,
  // slot 2 has none and the check fails.
  if (allocated & ~created) {
    DRM_ERROR("New session without create command!\n");
    r = -ENOENT;
  }

out:
  // A failed check gives back the slots marked as new; a passed one frees the sessions it
  // destroyed. After a failure, a session that was open before and only destroyed in this IB
  // therefore stays open.
  const u32 release = r ? allocated : destroyed;
  for (u32 i = 0; i < ZEDUVE_MAX_VCE_HANDLES; ++i)
    if (release & (1u << i)) __atomic_store_n(&vce.handles[i], 0, __ATOMIC_SEQ_CST);
  return r;
}

namespace {
struct parser_data {
  zeduve_cs_parser* p;
};
int parser_find(void* data, u64 addr, zeduve_vce_cs_buf* out) {
  zeduve_bo* bo = nullptr;
  zeduve_bo_va_mapping* m = nullptr;
  const int r = zeduve_cs_find_mapping(static_cast<parser_data*>(data)->p, addr, &bo, &m);
  if (r) return r;
  *out = {bo, zeduve_bo_gpu_offset(bo), m->start, m->last};
  return 0;
}
// Only narrows the existing limits, so several records that name one buffer add up. An lpfn of 0
// stands for no limit and is replaced by the one given.
int parser_restrict(void*, zeduve_vce_cs_buf* buf, u32 fpfn, u32 lpfn) {
  zeduve_bo* bo = buf->bo;
  for (u32 i = 0; i < bo->placement.num_placement; ++i) {
    ttm_place& pl = bo->placements[i];
    if (fpfn > pl.fpfn) pl.fpfn = fpfn;
    if (!pl.lpfn || (lpfn && lpfn < pl.lpfn)) pl.lpfn = lpfn;
  }
  ttm_operation_ctx tctx = {.interruptible = false};
  const int r = ttm_bo_validate(&bo->tbo, &bo->placement, &tctx);
  // Validation may have moved the buffer, so the offset is read again.
  buf->gpu_offset = zeduve_bo_gpu_offset(bo);
  return r;
}
constexpr zeduve_vce_cs_ops kParserOps = {.find = parser_find, .restrict_pages = parser_restrict};
}  // namespace

int zeduve_vce_ring_parse_cs(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib) {
  // As the job has no VM, the IB is run at its GPU address and the addresses in it must be
  // relocated by the check.
  job->vm = nullptr;
  ib->gpu_addr = zeduve_sa_bo_gpu_addr(ib->sa_bo);
  parser_data d = {p};
  return zeduve_vce_cs_check(p->adev, p->filp, ib->ptr, ib->length_dw, false, &kParserOps, &d);
}

int zeduve_vce_ring_parse_cs_vm(zeduve_cs_parser* p, zeduve_job*, zeduve_ib* ib) {
  // Null ops will do, because VM mode skips the first walk and each relocation.
  const int r = zeduve_vce_cs_check(p->adev, p->filp, ib->ptr, ib->length_dw, true, nullptr, nullptr);
  // The IB runs at its own VM address: the kernel copy is not needed.
  if (!r) zeduve_ib_free(p->adev, ib, nullptr);
  return r;
}

}  // namespace orv
