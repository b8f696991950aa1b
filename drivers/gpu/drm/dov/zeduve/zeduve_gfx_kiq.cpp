// The kernel interface queue (KIQ): its EOP buffer and ring, the queue
// descriptors (MQD) of all queues with their CPU backups, the hand-over of
// the kernel compute queues, and register access through the KIQ ring.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {
// Every use of the KIQ follows one pattern: take ring_lock, reserve ring space, emit packets, then
// commit or test the ring before unlocking. Register accesses add a polled fence and wait for it
// after the lock is dropped, because the wait may sleep. Set-up has an order: the compute queues
// are acquired first, the EOP buffer is created, and then the KIQ ring takes a queue left free and
// copies the buffer's address. Descriptors are made per ring, and zeduve_gfx_enable_kcq finally
// maps the compute rings through the KIQ.
constexpr const char* kGfxSource = "drivers/gpu/drm/dov/zeduve/zeduve_gfx";

// The calling thread runs in interrupt or soft-interrupt context (bits 8-23
// of its context word): a KIQ access must not sleep there.
bool in_interrupt_context() { return (context_count & 0xFFFF00u) != 0; }
}  // namespace

// --- EOP buffer and ring --------------------------------------------------------------------

int zeduve_gfx_kiq_init(zeduve_device* adev, unsigned hpd_size) {
  zeduve_kiq& kiq = adev->gfx.kiq;
  void* hpd = nullptr;
  int r = zeduve_bo_create_kernel(adev, hpd_size, 4096, ZEDUVE_GEM_DOMAIN_GTT, &kiq.eop_obj, &kiq.eop_gpu_addr, &hpd);
  if (r) {
    dev_warn(adev->dev, "zeduve: failed to create KIQ bo (%d).\n", r);
    return r;
  }
  // The queue must not find stale data in the buffer, so it is cleared while the CPU mapping
  // exists.
  memset(hpd, 0, hpd_size);
  r = zeduve_bo_reserve(kiq.eop_obj, false);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) reserve kiq eop bo failed\n", r);
    // The reservation is needed only to drop the CPU mapping. The buffer itself is usable, so a
    // failure here leaves it mapped and init still succeeds.
    return 0;
  }
  zeduve_bo_kunmap(kiq.eop_obj);
  zeduve_bo_unreserve(kiq.eop_obj);
  return 0;
}

int zeduve_gfx_kiq_init_ring(zeduve_device* adev, zeduve_ring* ring, zeduve_irq_src* irq) {
  zeduve_kiq& kiq = adev->gfx.kiq;
  // kiq_ring_exists takes a null adev to mean that there is no KIQ, so register accesses go
  // directly to the hardware while it is null.
  ring->adev = nullptr;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  ring->doorbell_index = adev->doorbell_index.kiq;

  const zeduve_mec& mec = adev->gfx.mec;
  const int total = static_cast<int>(mec.num_mec * mec.num_pipe_per_mec * mec.num_queue_per_pipe);
  bool found = false;
  // Searches from the highest queue down and skips those the driver owns, so the compute queues
  // must be acquired before. With 2 MECs of 4 pipes and 8 queues, the first candidate is MEC 1,
  // pipe 1, queue 0, which is bit (1 * 4 + 1) * 8 = 40.
  for (int bit = total - 1; bit >= 0; bit--) {
    if (zeduve_gfx_bitmap_test(mec.queue_bitmap, static_cast<u32>(bit))) continue;
    int m, pipe, queue;
    zeduve_gfx_bit_to_mec_queue(adev, bit, &m, &pipe, &queue);
    // Pipes 2 and 3 of the second MEC never take the KIQ; only queue 0 does.
    if ((m == 1 && pipe > 1) || queue != 0) continue;
    // ring->me counts the MECs from 1, so the candidate of bit 40 is named kiq_2.1.0.
    ring->me = static_cast<u32>(m + 1);
    ring->pipe = static_cast<u32>(pipe);
    ring->queue = static_cast<u32>(queue);
    found = true;
    break;
  }
  // Happens when queue 0 of every permitted pipe is already owned.
  if (!found) {
    dev_err(adev->dev, "zeduve: Failed to find a queue for KIQ\n");
    return -EINVAL;
  }
  // This is a copy, so zeduve_gfx_kiq_init must have run before.
  ring->eop_gpu_addr = kiq.eop_gpu_addr;
  ring->no_scheduler = true;
  snprintf(ring->name, sizeof(ring->name), "kiq_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  const int r = zeduve_ring_init(adev, ring, ZEDUVE_KIQ_RING_MAX_DW, irq, 0, 1, nullptr);
  if (r) dev_warn(adev->dev, "zeduve: (%d) failed to init kiq ring\n", r);
  return r;
}

void zeduve_gfx_kiq_free_ring(zeduve_ring* ring) { zeduve_ring_fini(ring); }

void zeduve_gfx_kiq_fini(zeduve_device* adev) {
  zeduve_kiq& kiq = adev->gfx.kiq;
  zeduve_bo_free_kernel(&kiq.eop_obj, &kiq.eop_gpu_addr, nullptr);
}

// --- queue descriptors -------------------------------------------------------------------------

namespace {
// Asked by both init and fini of the descriptors; the setting must not change in between, or the
// graphics descriptors would be leaked or never made.
bool has_gfx_mqds(zeduve_device* adev) { return adev->asic_type >= CHIP_ZIZA10 && zeduve_async_gfx_ring; }

// fail is a format string that takes the error code as its one argument.
int mqd_create(zeduve_device* adev, zeduve_ring* ring, unsigned size, u32 domain, void** backup, const char* fail) {
  // A ring that already has a descriptor keeps it and its backup, so init can be called again.
  if (!ring->mqd_obj) {
    const int r = zeduve_bo_create_kernel(adev, size, 4096, domain, &ring->mqd_obj, &ring->mqd_gpu_addr, &ring->mqd_ptr);
    if (r) {
      dev_warn(adev->dev, fail, r);
      return r;
    }
    *backup = kmalloc(size, GFP_KERNEL);
    // A missing backup is not an error: the function still returns 0, so code using a backup must
    // test it for null.
    if (!*backup) dev_warn(adev->dev, "zeduve: no memory to create MQD backup for ring %s\n", ring->name);
  }
  return 0;
}

void mqd_free(zeduve_ring* ring, void** backup) {
  // kfree accepts null, which covers a ring whose backup could not be allocated.
  kfree(*backup);
  *backup = nullptr;
  zeduve_bo_free_kernel(&ring->mqd_obj, &ring->mqd_gpu_addr, &ring->mqd_ptr);
}
}  // namespace

int zeduve_gfx_mqd_sw_init(zeduve_device* adev, unsigned mqd_size) {
  zeduve_gfx& gfx = adev->gfx;
  // The KIQ's descriptor is in VRAM, those of the other rings in GTT. Its backup uses slot 8,
  // behind slots 0-7 of the compute rings.
  int r = mqd_create(adev, &gfx.kiq.ring, mqd_size, ZEDUVE_GEM_DOMAIN_VRAM, &gfx.mec.mqd_backup[ZEDUVE_MAX_COMPUTE_RINGS],
                     "zeduve: failed to create ring mqd ob (%d)");
  // Nothing is undone on failure here or below: descriptors made so far stay until
  // zeduve_gfx_mqd_sw_fini.
  if (r) return r;
  if (has_gfx_mqds(adev)) {
    // The second limit keeps the index inside gfx_ring and mqd_backup whatever the ring count
    // says.
    for (u32 i = 0; i < gfx.num_gfx_rings && i < ZEDUVE_MAX_GFX_RINGS; i++) {
      r = mqd_create(adev, &gfx.gfx_ring[i], mqd_size, ZEDUVE_GEM_DOMAIN_GTT, &gfx.me.mqd_backup[i],
                     "zeduve: failed to create ring mqd bo (%d)");
      if (r) return r;
    }
  }
  for (u32 i = 0; i < gfx.num_compute_rings && i < ZEDUVE_MAX_COMPUTE_RINGS; i++) {
    r = mqd_create(adev, &gfx.compute_ring[i], mqd_size, ZEDUVE_GEM_DOMAIN_GTT, &gfx.mec.mqd_backup[i],
                   "zeduve: failed to create ring mqd bo (%d)");
    if (r) return r;
  }
  return 0;
}

void zeduve_gfx_mqd_sw_fini(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  if (has_gfx_mqds(adev))
    for (u32 i = 0; i < gfx.num_gfx_rings && i < ZEDUVE_MAX_GFX_RINGS; i++) mqd_free(&gfx.gfx_ring[i], &gfx.me.mqd_backup[i]);
  // The ring counts must be the same as at init, or descriptors of the rings left out would stay
  // allocated.
  for (u32 i = 0; i < gfx.num_compute_rings && i < ZEDUVE_MAX_COMPUTE_RINGS; i++)
    mqd_free(&gfx.compute_ring[i], &gfx.mec.mqd_backup[i]);
  mqd_free(&gfx.kiq.ring, &gfx.mec.mqd_backup[ZEDUVE_MAX_COMPUTE_RINGS]);
}

// --- kernel compute queues ------------------------------------------------------------------------

int zeduve_gfx_enable_kcq(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  zeduve_kiq& kiq = gfx.kiq;
  zeduve_ring* kiq_ring = &kiq.ring;
  // Checked before the lock is taken; both packet emitters are needed for the hand-over.
  if (!kiq.pmf || !kiq.pmf->kiq_map_queues || !kiq.pmf->kiq_set_resources) return -EINVAL;
  u64 queue_mask = 0;
  for (u32 i = 0; i < ZEDUVE_MAX_COMPUTE_QUEUES; i++) {
    if (!zeduve_gfx_bitmap_test(gfx.mec.queue_bitmap, i)) continue;
    // The mask has 64 bits: a queue behind them cannot be handed over.
    if (i >= 64) {
      warn_at(kGfxSource, __LINE__, 9, nullptr);
      DRM_ERROR("Invalid KCQ enabled: %d\n", static_cast<int>(i));
      // Bits rise with i, so all later ones are out of reach too. The queues found so far are
      // still handed over.
      break;
    }
    // The mask uses the fixed layout of SET_RESOURCES, not the driver's bit numbers: with 4 pipes
    // of 4 queues, bit 5 becomes 9 and adds 0x200.
    const int bit = zeduve_gfx_queue_bit_to_set_resource_bit(adev, static_cast<int>(i));
    // A queue on MEC 2 would become bit 64 or more, and a shift that wide is undefined.
    if (bit >= 0 && bit < 64) queue_mask |= 1ull << bit;
  }
  DRM_INFO("kiq ring mec %d pipe %d q %d\n", kiq_ring->me, kiq_ring->pipe, kiq_ring->queue);
  spin_lock(&kiq.ring_lock);
  // Reserves everything at once, one map packet per compute ring plus the resource packet, as the
  // emitters write into this reservation without making their own.
  int r = zeduve_ring_alloc(kiq_ring, kiq.pmf->map_queues_size * gfx.num_compute_rings + kiq.pmf->set_resources_size);
  if (r) {
    DRM_ERROR("Failed to lock KIQ (%d).\n", r);
    spin_unlock(&kiq.ring_lock);
    return r;
  }
  // The KIQ must learn which queues it may use before it is asked to map any.
  kiq.pmf->kiq_set_resources(kiq_ring, queue_mask);
  for (u32 i = 0; i < gfx.num_compute_rings && i < ZEDUVE_MAX_COMPUTE_RINGS; i++)
    kiq.pmf->kiq_map_queues(kiq_ring, &gfx.compute_ring[i]);
  // Tested with the lock still held, so no other KIQ user can get in between the map packets and
  // the test. Its result is the result of the whole hand-over.
  r = zeduve_ring_test_helper(kiq_ring);
  spin_unlock(&kiq.ring_lock);
  if (r) DRM_ERROR("KCQ enable failed\n");
  return r;
}

int zeduve_gfx_disable_kcq(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  zeduve_kiq& kiq = gfx.kiq;
  zeduve_ring* kiq_ring = &kiq.ring;
  if (!kiq.pmf || !kiq.pmf->kiq_unmap_queues) return -EINVAL;
  spin_lock(&kiq.ring_lock);
  // Any reservation error is reported as -ENOMEM; the original code is not kept.
  if (zeduve_ring_alloc(kiq_ring, kiq.pmf->unmap_queues_size * gfx.num_compute_rings)) {
    spin_unlock(&kiq.ring_lock);
    return -ENOMEM;
  }
  // No fence is requested, hence the zero address and sequence number; the ring test below checks
  // that the KIQ still responds.
  for (u32 i = 0; i < gfx.num_compute_rings && i < ZEDUVE_MAX_COMPUTE_RINGS; i++)
    kiq.pmf->kiq_unmap_queues(kiq_ring, &gfx.compute_ring[i], RESET_QUEUES, 0, 0);
  const int r = zeduve_ring_test_helper(kiq_ring);
  spin_unlock(&kiq.ring_lock);
  return r;
}

// --- register access through the KIQ ---------------------------------------------------------------

namespace {
// Waits for the access's fence: one poll, then (outside interrupt context,
// and for register reads and writes outside a reset) up to 1000 retries of a
// 5 ms sleep and another poll.
bool kiq_wait(zeduve_device* adev, zeduve_ring* ring, u32 seq, bool reset_fails_fast = true) {
  // Only a positive result means that the fence was reached.
  if (zeduve_fence_wait_polling(ring, seq, ZEDUVE_KIQ_POLL_US) > 0) return true;
  // The short wait is the only one allowed here: sleeping in interrupt context is forbidden, and
  // during a reset the KIQ may not answer at all.
  if ((reset_fails_fast && adev->in_gpu_reset) || in_interrupt_context()) return false;
  // Each round is a 5 ms sleep and a poll of up to 5 ms, so a dead KIQ holds the caller for about
  // 10 s.
  for (u32 retry = 0; retry < ZEDUVE_KIQ_RETRY_COUNT; retry++) {
    msleep(ZEDUVE_KIQ_RETRY_SLEEP_MS);
    if (zeduve_fence_wait_polling(ring, seq, ZEDUVE_KIQ_POLL_US) > 0) return true;
  }
  return false;
}

// Reserves, emits the access (read into `slot`, or write), fences and
// commits under the ring lock.  False when the fence could not be emitted.
bool kiq_submit(zeduve_device* adev, bool read, u32 reg, u32 v_or_slot, u32* seq) {
  // The caller must hold ring_lock. For a read, v_or_slot is the write-back slot that receives the
  // value; for a write, it is the value.
  zeduve_kiq& kiq = adev->gfx.kiq;
  zeduve_ring* ring = &kiq.ring;
  (void)zeduve_ring_alloc(ring, ZEDUVE_KIQ_REG_ACCESS_DW);   // 32 dwords always fit the 1024-dword ring
  if (read) ring->funcs->emit_rreg(ring, reg, v_or_slot);
  else ring->funcs->emit_wreg(ring, reg, v_or_slot);
  if (zeduve_fence_emit_polling(ring, seq, ZEDUVE_KIQ_POLL_US)) {
    // Takes back the reservation with the packet already emitted, so the KIQ never sees an access
    // without a fence.
    zeduve_ring_undo(ring);
    return false;
  }
  zeduve_ring_commit(ring);
  return true;
}

// Whether a KIQ ring exists; without one (no GFX block brought it up, or a
// generation without KIQ) the access goes straight to the register.  Every
// KIQ ring kind emits register reads and writes.
bool kiq_ring_exists(zeduve_ring* ring) {
  if (!ring->funcs || !ring->adev) return false;
  // A ring that is set up but lacks an emitter is a programming error, not a reason to fall back
  // to direct access.
  if (!ring->funcs->emit_rreg || !ring->funcs->emit_wreg) bug_at(kGfxSource, __LINE__);
  return true;
}
}  // namespace

u32 zeduve_kiq_rreg(zeduve_device* adev, u32 reg) {
  // A skipped read returns 0, unlike a failed one, which returns all ones.
  if (zeduve_device_skip_hw_access(adev)) return 0;
  zeduve_kiq& kiq = adev->gfx.kiq;
  if (!kiq_ring_exists(&kiq.ring)) return RREG32_NO_KIQ(reg);
  u32 slot = 0, seq = 0;
  bool have_slot = false, ok = false;
  spin_lock(&kiq.ring_lock);
  // The KIQ delivers the value in memory, so each read needs a write-back slot of its own; without
  // one nothing is submitted.
  if (zeduve_device_wb_alloc(adev, &slot)) {
    pr_err("zeduve: critical bug! too many kiq readers\n");
    spin_unlock(&kiq.ring_lock);
  } else {
    have_slot = true;
    ok = kiq_submit(adev, true, reg, slot, &seq);
    spin_unlock(&kiq.ring_lock);
    // Waits after the unlock, since kiq_wait may sleep and other users can queue their accesses
    // meanwhile.
    if (ok) ok = kiq_wait(adev, &kiq.ring, seq);
  }
  if (ok) {
    // Orders the load of the slot after the load that saw the fence; otherwise an old value could
    // be read.
    cpu::mfence();
    // The value is copied out before the slot is freed, because another reader may then get it.
    const u32 v = adev->wb.wb[slot];
    zeduve_device_wb_free(adev, slot);
    return v;
  }
  if (have_slot) zeduve_device_wb_free(adev, slot);
  dev_err(adev->dev, "zeduve: failed to read reg:%x\n", reg);
  // Callers cannot tell this from a register that really holds 0xffffffff; only the log shows the
  // failure.
  return ~0u;
}

void zeduve_kiq_wreg(zeduve_device* adev, u32 reg, u32 v) {
  if (zeduve_device_skip_hw_access(adev)) return;
  zeduve_kiq& kiq = adev->gfx.kiq;
  if (!kiq_ring_exists(&kiq.ring)) {
    WREG32_NO_KIQ(reg, v);
    return;
  }
  u32 seq = 0;
  spin_lock(&kiq.ring_lock);
  bool ok = kiq_submit(adev, false, reg, v, &seq);
  spin_unlock(&kiq.ring_lock);
  // Waiting for the fence means that the KIQ has processed the write when this returns. There is
  // no return value, so a time-out is only logged.
  if (ok) ok = kiq_wait(adev, &kiq.ring, seq);
  if (!ok) dev_err(adev->dev, "zeduve: failed to write reg:%x\n", reg);
}

void zeduve_virt_kiq_reg_write_reg_wait(zeduve_device* adev, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  zeduve_kiq& kiq = adev->gfx.kiq;
  zeduve_ring* ring = &kiq.ring;
  u32 seq = 0;
  bool ok = false;
  spin_lock(&kiq.ring_lock);
  (void)zeduve_ring_alloc(ring, ZEDUVE_KIQ_REG_ACCESS_DW);  // always fits, as for the register accesses
  // Rings without a combined packet use the generic helper, which gets the same arguments.
  if (ring->funcs->emit_reg_write_reg_wait) ring->funcs->emit_reg_write_reg_wait(ring, reg0, reg1, ref, mask);
  else zeduve_ring_emit_reg_write_reg_wait_helper(ring, reg0, reg1, ref, mask);
  if (zeduve_fence_emit_polling(ring, &seq, ZEDUVE_KIQ_POLL_US)) {
    zeduve_ring_undo(ring);
  } else {
    zeduve_ring_commit(ring);
    ok = true;
  }
  spin_unlock(&kiq.ring_lock);
  // false keeps the retries going during a reset. In interrupt context the wait still ends after
  // the first poll.
  if (ok) ok = kiq_wait(adev, ring, seq, false);
  if (!ok) dev_err(adev->dev, "zeduve: failed to write reg %x wait reg %x\n", reg0, reg1);
}

}  // namespace orv
