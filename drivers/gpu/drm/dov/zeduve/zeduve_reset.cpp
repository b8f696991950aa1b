// GPU reset and recovery.  A hang found by a job's time-out leads here: the
// device decides whether to recover, locks itself for the reset, parks the
// schedulers of every ring, throws away the hardware fences of the hung work,
// tries a soft reset of the hung blocks and falls back to a full reset of the
// ASIC, brings every block back with the resume sequence, restores buffers
// from their shadows when VRAM was lost, and restarts the schedulers with the
// pending jobs resubmitted.
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"

#include "drivers/gpu/drm/dov/zeduve/derareriz_reset.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_print.h"
#include "runtime/os/lockcheck.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

constexpr int kVfErrorGpuResetFail = 9;

void record_vf_error(zeduve_device* adev, int code) { zeduve_vf_error_put(adev, static_cast<u16>(code), 0, 0); }

const char* block_name(const zeduve_ip_block& b) { return b.version->funcs->name; }

int reset_method(zeduve_device* adev) {
  return adev->asic_funcs && adev->asic_funcs->reset_method ? adev->asic_funcs->reset_method(adev)
                                                             : ZEDUVE_RESET_METHOD_NONE;
}

// The rings whose work goes through a scheduler.
template <typename Fn>
void for_each_sched_ring(zeduve_device* adev, Fn fn) {
  for (int i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (ring && ring->sched.thread) fn(ring);
  }
}

void increase_karma_if_vm(zeduve_job* job) {
  if (job && job->vm) drm_sched_increase_karma(&job->base);
}

// Locks one device for a reset; false when a reset of it is already running.
bool lock_adev(zeduve_device* adev) {
  {
    irq_masked masked;
    if (adev->in_gpu_reset) return false;
    adev->in_gpu_reset = 1;
  }
  down_write(&adev->reset_sem);
  switch (reset_method(adev)) {
    case ZEDUVE_RESET_METHOD_MODE1: adev->mp1_state = ZEDUVE_MP1_STATE_SHUTDOWN; break;
    case ZEDUVE_RESET_METHOD_MODE2: adev->mp1_state = ZEDUVE_MP1_STATE_RESET; break;
    default: adev->mp1_state = ZEDUVE_MP1_STATE_NONE; break;
  }
  return true;
}

void unlock_adev(zeduve_device* adev) {
  zeduve_vf_error_trans_all(adev);
  adev->mp1_state = ZEDUVE_MP1_STATE_NONE;
  {
    irq_masked masked;
    adev->in_gpu_reset = 0;
  }
  up_write(&adev->reset_sem);
}

// The display audio function shares the GPU's power: a BACO or mode-1 reset
// would pull the bus from under it.  It cannot be suspended in this system,
// so the reset waits the time its suspend would be given.
void suspend_display_audio(zeduve_device* adev) {
  const int method = reset_method(adev);
  if (method != ZEDUVE_RESET_METHOD_BACO && method != ZEDUVE_RESET_METHOD_MODE1) return;
  if (!adev->pdev || !adev->pdev->bus) return;
  pci_dev* audio = pci_get_domain_bus_and_slot(0, adev->pdev->bus->number, PCI_DEVFN(0, 1));
  if (!audio) return;
  pci_dev_put(audio);
  const s64 expires = ktime_get_ns() + 4'000'000'000ll;
  while (ktime_get_ns() < expires) msleep(10);
  printk(KERN_WARNING "zeduve: failed to suspend display audio\n");
}

bool job_hw_fence_signaled(zeduve_job* job) {
  if (!job) return false;
  dma_fence* f = job->base.s_fence && job->base.s_fence->parent ? job->base.s_fence->parent
                 : job->hw_fence.ops                             ? &job->hw_fence
                                                                 : nullptr;
  return f && dma_fence_is_signaled(f);
}

int recover_vram_from_shadow(zeduve_device* adev) {
  long tmo = zeduve_sriov_runtime(adev) ? 800 : 10;
  long r = 1;
  printk(KERN_INFO "zeduve: recover vram bo from shadow start\n");
  dma_fence* fence = nullptr;
  mutex_lock(&adev->shadow_list_lock);
  for (list_head* node = adev->shadow_list.next; node != &adev->shadow_list; node = node->next) {
    dma_fence* next = nullptr;
    const int rr = zeduve_bo_restore_shadow(adev, node, &next);
    if (rr == -ENOENT) continue;   // no GTT shadow, or the parent is not in VRAM
    if (rr) {
      r = rr;
      break;
    }
    if (fence) {
      tmo = dma_fence_wait_timeout(fence, false, tmo);
      dma_fence_put(fence);
      fence = next;
      if (tmo == 0) {
        r = -ETIMEDOUT;
        break;
      }
      if (tmo < 0) {
        r = tmo;
        break;
      }
    } else {
      fence = next;
    }
  }
  mutex_unlock(&adev->shadow_list_lock);
  if (fence) tmo = dma_fence_wait_timeout(fence, false, tmo);
  dma_fence_put(fence);
  if (r < 0 || tmo <= 0) {
    printk(KERN_ERR "zeduve: recover vram bo from shadow failed, r is %ld, tmo is %ld\n", r, tmo);
    return -EIO;
  }
  printk(KERN_INFO "zeduve: recover vram bo from shadow done\n");
  return 0;
}

// Re-initialisation of a virtual function after the host reset it.
int reinit_early_sriov(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; ++i) adev->ip_blocks[i].status.hw = false;
  constexpr dov_ip_block_type order[] = {DOV_IP_BLOCK_TYPE_COMMON, DOV_IP_BLOCK_TYPE_GMC, DOV_IP_BLOCK_TYPE_PSP,
                                         DOV_IP_BLOCK_TYPE_IH};
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    bool listed = false;
    for (dov_ip_block_type t : order) listed |= b.version->type == t;
    if (!listed || !b.status.valid) continue;
    const int r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
    DRM_INFO("RE-INIT-early: %s %s\n", block_name(b), r ? "failed" : "succeeded");
    if (r) return r;
    b.status.hw = true;
  }
  return 0;
}

int reinit_late_sriov(zeduve_device* adev) {
  constexpr dov_ip_block_type order[] = {DOV_IP_BLOCK_TYPE_SMC, DOV_IP_BLOCK_TYPE_DCE, DOV_IP_BLOCK_TYPE_GFX,
                                         DOV_IP_BLOCK_TYPE_SDMA, DOV_IP_BLOCK_TYPE_UVD, DOV_IP_BLOCK_TYPE_VCE,
                                         DOV_IP_BLOCK_TYPE_VCN};
  for (dov_ip_block_type t : order) {
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      if (b.version->type != t || !b.status.valid || b.status.hw) continue;
      const zeduve_ip_funcs* f = b.version->funcs;
      const int r = t == DOV_IP_BLOCK_TYPE_SMC ? (f->resume ? f->resume(adev) : 0) : (f->hw_init ? f->hw_init(adev) : 0);
      DRM_INFO("RE-INIT-late: %s %s\n", block_name(b), r ? "failed" : "succeeded");
      if (r) return r;
      b.status.hw = true;
    }
  }
  return 0;
}

int reset_sriov(zeduve_device* adev, bool from_hypervisor) {
  int r = from_hypervisor ? zeduve_virt_request_full_gpu(adev, true) : zeduve_virt_reset_gpu(adev);
  if (r) return r;
  r = reinit_early_sriov(adev);
  if (!r) {
    zeduve_virt_init_data_exchange(adev);
    (void)zeduve_gtt_mgr_recover(&adev->mman.gtt_mgr);
    r = zeduve_device_fw_loading(adev);
  }
  if (!r) r = reinit_late_sriov(adev);
  if (!r) {
    zeduve_irq_reset_resume(adev);
    r = zeduve_ib_ring_tests(adev);
  }
  if (!r && zeduve_virt_host_reports_vram_lost(adev)) {
    {
      irq_masked masked;
      adev->vram_lost_counter++;
    }
    r = recover_vram_from_shadow(adev);
  }
  zeduve_virt_release_full_gpu(adev, true);
  return r;
}

// The ASIC reset of the devices, repeated while the IB tests after it ask
// for another full reset, at most ZEDUVE_MAX_RESET_ATTEMPTS times in all.
// *attempts counts the full resets of this recovery so far.
int reset_until_tests_pass(zeduve_device** devices, int count, zeduve_reset_context* ctx, int* attempts,
                           bool run_pre_reset) {
  for (;;) {
    if (run_pre_reset) {
      for (int i = 0; i < count; ++i) {
        const int r = zeduve_device_pre_asic_reset(devices[i], ctx);
        if (r) {
          printk(KERN_ERR "zeduve: GPU pre asic reset failed with err, %d for drm dev, %s ", r,
                 devices[i]->ddev.unique ? devices[i]->ddev.unique : "");
          devices[i]->asic_reset_res = r;
        }
      }
    }
    run_pre_reset = true;
    const int r = zeduve_do_asic_reset(devices, count, ctx);
    if (r != -EAGAIN) return r;
    if (++*attempts >= ZEDUVE_MAX_RESET_ATTEMPTS) {
      printk(KERN_ERR "zeduve: GPU did not recover after %d resets, device lost\n", *attempts);
      return -ENODEV;
    }
  }
}

void give_up(zeduve_device* adev);

// With gpu_recovery 2: resubmits the first pending job of each ring alone; a
// job that still does not finish is the real culprit and the GPU is reset
// once more without it.
void find_real_culprit(zeduve_device* adev, zeduve_reset_context* ctx, int* attempts) {
  for_each_sched_ring(adev, [&](zeduve_ring* ring) {
    drm_gpu_scheduler* sched = &ring->sched;
    spin_lock(&sched->job_list_lock);
    drm_sched_job* s_job = list_first_entry_or_null(&sched->pending_list, drm_sched_job, list);
    spin_unlock(&sched->job_list_lock);
    if (!s_job) return;
    drm_sched_reset_karma(s_job);
    drm_sched_resubmit_jobs_ext(sched, 1);
    dma_fence* hw = s_job->s_fence->parent;
    // The job is on the ring because this reset put it there, with every
    // scheduler stopped and no job time-out armed: only the fence
    // processing (the interrupt, the fallback timer) signals its fence, and
    // that takes nothing the reset holds.  The bound is the job time-out
    // itself: a job that needs it all is the culprit.
    lockcheck::fence_wait_on_processing_begin();
    const long ret = hw ? dma_fence_wait_timeout(hw, false, sched->timeout) : 1;
    lockcheck::fence_wait_on_processing_end();
    if (ret == 0) {
      printk(KERN_ERR "Found the real bad job! ring:%s, job_id:%llx\n", ring->name,
             static_cast<unsigned long long>(s_job->id));
      drm_sched_increase_karma(s_job);
      zeduve_device* list[1] = {adev};
      ctx->flags &= ~ZEDUVE_SKIP_HW_RESET;
      const int r = zeduve_sriov_vf(adev) ? reset_sriov(adev, false)
                                          : reset_until_tests_pass(list, 1, ctx, attempts, false);
      if (r == -ENODEV) give_up(adev);
      else if (r) adev->asic_reset_res = r;
      {
        irq_masked masked;
        adev->gpu_reset_counter++;
      }
      return;
    }
    // It finished: drop it from the pending list and free it.
    drm_sched_atomic_dec(sched->score);
    dma_fence_get(&s_job->s_fence->finished);
    dma_fence_signal(&s_job->s_fence->finished);
    dma_fence_put(&s_job->s_fence->finished);
    spin_lock(&sched->job_list_lock);
    list_del_init(&s_job->list);
    spin_unlock(&sched->job_list_lock);
    // The timed-out job is held by the scheduler's time-out handler, which
    // would put it back on the pending list after the recovery: it is freed
    // there instead.
    if (ctx->job && s_job == &ctx->job->base) {
      sched->free_guilty = true;
      return;
    }
    sched->ops->free_job(s_job);
  });
}

// The device did not come back: it is marked lost, and every job pending on
// its rings ends with -19 (its hardware fence as well, which no engine will
// signal any more).  Jobs submitted later end the same way without reaching
// a ring.
void give_up(zeduve_device* adev) {
  adev->gpu_lost = true;
  adev->asic_reset_res = -ENODEV;
  for_each_sched_ring(adev, [](zeduve_ring* ring) {
    drm_gpu_scheduler* sched = &ring->sched;
    drm_sched_job* s_job;
    list_for_each_entry(s_job, &sched->pending_list, list) {
      dma_fence* finished = &s_job->s_fence->finished;
      if (!dma_fence_is_signaled(finished)) finished->error = -ENODEV;
      dma_fence* hw = s_job->s_fence->parent;
      if (hw && !dma_fence_is_signaled(hw)) {
        hw->error = -ENODEV;
        dma_fence_signal(hw);
      }
    }
  });
}

}  // namespace

// --- the recovery decision ----------------------------------------------------------

bool zeduve_device_ip_check_soft_reset(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return true;
  if (adev->asic_funcs && adev->asic_funcs->need_full_reset && adev->asic_funcs->need_full_reset(adev)) return true;
  bool hung = false;
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || !b.version->funcs->check_soft_reset) continue;
    b.status.hang = b.version->funcs->check_soft_reset(adev);
    if (b.status.hang) {
      printk(KERN_INFO "zeduve: IP block:%s is hung!\n", block_name(b));
      hung = true;
    }
  }
  return hung;
}

bool zeduve_device_ip_need_full_reset(zeduve_device* adev) {
  if (adev->asic_funcs && adev->asic_funcs->need_full_reset && adev->asic_funcs->need_full_reset(adev)) return true;
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || !b.status.hang) continue;
    const dov_ip_block_type t = b.version->type;
    if (t == DOV_IP_BLOCK_TYPE_GMC || t == DOV_IP_BLOCK_TYPE_SMC || t == DOV_IP_BLOCK_TYPE_PSP ||
        t == DOV_IP_BLOCK_TYPE_DCE || t == DOV_IP_BLOCK_TYPE_ACP) {
      printk(KERN_INFO "zeduve: Some block need full reset!\n");
      return true;
    }
  }
  return false;
}

bool zeduve_device_should_recover_gpu(zeduve_device* adev) {
  if (!zeduve_device_ip_check_soft_reset(adev)) {
    printk(KERN_INFO "zeduve: Timeout, but no hardware hang detected.\n");
    return false;
  }
  if (adev->gpu_lost) return false;
  if (zeduve_gpu_recovery == 0) {
    printk(KERN_INFO "zeduve: GPU recovery disabled.\n");
    return false;
  }
  if (zeduve_sriov_vf(adev) || zeduve_gpu_recovery != -1) return true;
  switch (adev->asic_type) {
    case CHIP_ZUVADIV: case CHIP_VURURI: case CHIP_RUZOR: case CHIP_VIVUR: case CHIP_DUVA:
    case CHIP_DEDUZUV10: case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: case CHIP_ZOROV: case CHIP_ZEDA10:
    case CHIP_ZEDA12: case CHIP_ZEDA20: case CHIP_DADED: case CHIP_VOVUDARU: case CHIP_VAZEZI:
    case CHIP_DERARERIZ: case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR:
    case CHIP_DARA_ZUDIVEVO: case CHIP_VEROZUD: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV:
      return true;
    default:
      printk(KERN_INFO "zeduve: GPU recovery disabled.\n");
      return false;
  }
}

bool zeduve_device_has_job_running(zeduve_device* adev) {
  bool running = false;
  for_each_sched_ring(adev, [&](zeduve_ring* ring) {
    spin_lock(&ring->sched.job_list_lock);
    running |= !list_empty(&ring->sched.pending_list);
    spin_unlock(&ring->sched.job_list_lock);
  });
  return running;
}

// --- reset magic and VRAM loss -------------------------------------------------------

void zeduve_device_fill_reset_magic(zeduve_device* adev) {
  const void* gart = zeduve_gart_table_ptr(adev);
  if (gart) memcpy(adev->reset_magic, gart, sizeof(adev->reset_magic));
}

bool zeduve_device_check_vram_lost(zeduve_device* adev) {
  const void* gart = zeduve_gart_table_ptr(adev);
  if (gart && memcmp(gart, adev->reset_magic, sizeof(adev->reset_magic))) return true;
  if (!adev->in_gpu_reset) return false;
  const int method = reset_method(adev);
  return method == ZEDUVE_RESET_METHOD_MODE1 || method == ZEDUVE_RESET_METHOD_BACO;
}

// --- the two halves of a reset -------------------------------------------------------

int zeduve_device_pre_asic_reset(zeduve_device* adev, zeduve_reset_context* ctx) {
  zeduve_job* job = ctx->reset_req_dev == adev ? ctx->job : nullptr;
  if (zeduve_sriov_vf(adev)) zeduve_virt_fini_data_exchange(adev);

  // The hardware fences of jobs stay with their jobs for the resubmission;
  // every other fence on the ring is completed.
  for_each_sched_ring(adev, [](zeduve_ring* ring) {
    zeduve_fence_driver_clear_job_fences(ring);
    zeduve_fence_driver_force_completion(ring);
  });
  increase_karma_if_vm(job);

  int r = zeduve_reset_prepare_hwcontext(adev, ctx);
  if (r != -ENOSYS) return r;
  if (zeduve_sriov_vf(adev)) return 0;

  bool need_full_reset = (ctx->flags & ZEDUVE_NEED_FULL_RESET) || zeduve_device_ip_need_full_reset(adev);
  r = 0;
  if (!need_full_reset) {
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      if (!b.status.valid || !b.status.hang || !b.version->funcs->pre_soft_reset) continue;
      if (b.version->funcs->pre_soft_reset(adev)) break;
    }
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      if (!b.status.valid || !b.status.hang || !b.version->funcs->soft_reset) continue;
      r = b.version->funcs->soft_reset(adev);
      if (r) break;
    }
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      if (!b.status.valid || !b.status.hang || !b.version->funcs->post_soft_reset) continue;
      if (b.version->funcs->post_soft_reset(adev)) break;
    }
    if (r || zeduve_device_ip_check_soft_reset(adev)) {
      printk(KERN_INFO "zeduve: soft reset failed, will fallback to full reset!\n");
      need_full_reset = true;
    }
  }
  if (!need_full_reset) {
    ctx->flags &= ~ZEDUVE_NEED_FULL_RESET;
    return 0;
  }
  r = zeduve_device_ip_suspend(adev);
  ctx->flags |= ZEDUVE_NEED_FULL_RESET;
  return r;
}

namespace {

// A reset that fails before its resume reaches the display block leaves the
// display suspended, and a display suspended for a reset holds its lock
// until its resume: every later mode set, hot-plug detection and cursor
// update would wait for it for ever.  So the display blocks that this
// reset's suspend switched off come back whatever became of the rest, which
// stays as the failed reset left it; a reset that went through resumed them
// already.  Only a device in reset suspended its display the reset's way
// (the multi-GPU reset work locks no device, and its display block never
// started).
void resume_suspended_display(zeduve_device* adev) {
  if (!adev->in_gpu_reset) return;
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || b.status.hw || b.version->type != DOV_IP_BLOCK_TYPE_DCE) continue;
    const int r = b.version->funcs->resume ? b.version->funcs->resume(adev) : 0;
    if (r) {
      DRM_ERROR("resume of IP block <%s> failed %d\n", block_name(b), r);
      continue;
    }
    b.status.hw = true;
    adev->reset_suspended &= ~(1u << i);
  }
}

// The reset's suspend let go of what each block's late init had taken (the
// graphics block's privileged-register and -instruction interrupts, the
// memory controller's VM-fault interrupt, ...), and the late init that
// takes it again runs only once every block is back.  A reset that fails
// before then leaves blocks on the hardware without it, and their next
// suspend or hardware teardown would let go of it a second time.  So every
// block back on the hardware whose late init is owed runs it now; the
// blocks the failed reset left off stay as they are, and a reset that went
// through owes nothing.
void finish_late_init(zeduve_device* adev) {
  if (!adev->in_gpu_reset) return;
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || !b.status.hw || !(adev->late_init_owed & (1u << i))) continue;
    adev->late_init_owed &= ~(1u << i);
    const int r = b.version->funcs->late_init ? b.version->funcs->late_init(adev) : 0;
    if (r) DRM_ERROR("late_init of IP block <%s> failed %d\n", block_name(b), r);
  }
}

int reset_and_resume(zeduve_device** devices, int count, zeduve_reset_context* ctx) {
  int r = zeduve_reset_perform_reset(devices[0], ctx);
  if (r != -ENOSYS) return r;
  r = 0;
  const bool need_full_reset = ctx->flags & ZEDUVE_NEED_FULL_RESET;
  const bool skip_hw_reset = ctx->flags & ZEDUVE_SKIP_HW_RESET;

  if (need_full_reset && !skip_hw_reset) {
    for (int i = 0; i < count && !r; ++i) {
      zeduve_device* dev = devices[i];
      if (dev->xgmi_num_physical_nodes > 1) {
        dev->gmc.xgmi.pending_reset = false;
        if (!queue_work(system_unbound_wq, &dev->xgmi_reset_work)) r = -EALREADY;
      } else {
        r = dev->asic_funcs->reset(dev);
      }
      if (r) printk(KERN_ERR "zeduve: ASIC reset failed with error, %d for drm dev, %s", r, dev->ddev.unique ? dev->ddev.unique : "");
    }
    for (int i = 0; i < count && !r; ++i) {
      zeduve_device* dev = devices[i];
      if (dev->xgmi_num_physical_nodes <= 1) continue;
      flush_work(&dev->xgmi_reset_work);
      r = dev->asic_reset_res;
    }
  }

  if (!r && zeduve_ras_intr_triggered()) {
    for (int i = 0; i < count; ++i) zeduve_ras_mmhub_reset_error_counts(devices[i]);
    zeduve_ras_intr_cleared();
  }

  for (int i = 0; i < count; ++i) {
    zeduve_device* dev = devices[i];
    if (need_full_reset) {
      if (dev->asic_funcs->pre_asic_init) dev->asic_funcs->pre_asic_init(dev);
      r = zeduve_atom_asic_init(dev);
      if (r) {
        printk(KERN_WARNING "zeduve: asic atom init failed!");
      } else {
        printk(KERN_INFO "zeduve: GPU reset succeeded, trying to resume\n");
        r = zeduve_kcd_resume_iommu(dev);
        if (!r) r = zeduve_device_ip_resume_phase1(dev);
        bool vram_lost = false;
        if (!r) {
          vram_lost = zeduve_device_check_vram_lost(dev);
          if (vram_lost) {
            DRM_INFO("VRAM is lost due to GPU reset!\n");
            irq_masked masked;
            dev->vram_lost_counter++;
          }
          (void)zeduve_gtt_mgr_recover(&dev->mman.gtt_mgr);
          r = zeduve_device_fw_loading(dev);
          if (r) return r;
          r = zeduve_device_ip_resume_phase2(dev);
        }
        if (!r) {
          if (vram_lost) zeduve_device_fill_reset_magic(dev);
          zeduve_register_gpu_instance(dev);
          if (!ctx->hive && dev->xgmi_num_physical_nodes > 1) (void)zeduve_xgmi_add_device(dev);
          r = zeduve_device_ip_late_init(dev);
        }
        if (!r) {
          if (zeduve_ras_eeprom_check_err_threshold(dev)) r = -EINVAL;
          else zeduve_ras_resume(dev);
        }
        if (!r && ctx->hive && dev->xgmi_num_physical_nodes > 1) r = zeduve_xgmi_update_topology(ctx->hive, dev);
      }
    }
    if (!r) {
      zeduve_irq_reset_resume(dev);
      r = zeduve_ib_ring_tests(dev);
      if (r) {
        printk(KERN_ERR "zeduve: ib ring test failed (%d).\n", r);
        ctx->flags |= ZEDUVE_NEED_FULL_RESET;
        return -EAGAIN;
      }
      r = recover_vram_from_shadow(dev);
    } else {
      dev->asic_reset_res = r;
    }
  }
  if (need_full_reset) ctx->flags |= ZEDUVE_NEED_FULL_RESET;
  else ctx->flags &= ~ZEDUVE_NEED_FULL_RESET;
  return r;
}

}  // namespace

int zeduve_do_asic_reset(zeduve_device** devices, int count, zeduve_reset_context* ctx) {
  const int r = reset_and_resume(devices, count, ctx);
  // Also before a -11 starts again at the pre-reset: its suspend takes the
  // display's lock again.
  for (int i = 0; i < count; ++i) {
    resume_suspended_display(devices[i]);
    finish_late_init(devices[i]);
  }
  return r;
}

// --- recovery ---------------------------------------------------------------------------

int zeduve_device_gpu_recover(zeduve_device* adev, zeduve_job* job) {
  bool jobs_stop = false;
  if (zeduve_ras_need_emergency_restart(adev)) {
    printk(KERN_WARNING "[drm] Emergency reboot.");
    emergency_restart();
    jobs_stop = true;
  }
  printk(KERN_INFO "zeduve: GPU %s begin!\n", jobs_stop ? "jobs stop" : "reset");

  zeduve_reset_context ctx{};
  ctx.method = ZEDUVE_RESET_METHOD_NONE;
  ctx.reset_req_dev = adev;
  ctx.job = job;
  ctx.flags = 0;

  // A device of a hive is reset with the whole hive; this system has none.
  zeduve_hive_info* hive = zeduve_get_xgmi_hive(adev);
  if (adev->xgmi_num_physical_nodes > 1 && !hive) {
    printk(KERN_ERR "zeduve: Hive is NULL while device has multiple xgmi nodes");
    return -ENODEV;
  }
  ctx.hive = hive;

  if (!lock_adev(adev)) {
    printk(KERN_INFO "zeduve: Bailing on TDR for s_job:%llx, as another already in progress",
           job ? static_cast<unsigned long long>(job->base.id) : ~0ull);
    increase_karma_if_vm(job);
    return -EAGAIN;
  }
  zeduve_device* devices[1] = {adev};
  constexpr int count = 1;

  for (int i = 0; i < count; ++i) {
    zeduve_device* dev = devices[i];
    suspend_display_audio(dev);
    zeduve_ras_set_error_query_ready(dev, false);
    if (dev->delayed_init_work.work.func) (void)cancel_delayed_work_sync(&dev->delayed_init_work);
    if (!zeduve_sriov_vf(dev)) (void)zeduve_kcd_pre_reset(dev);
    zeduve_unregister_gpu_instance(dev);
    if (!jobs_stop && zeduve_device_ip_need_full_reset(dev)) zeduve_ras_suspend(dev);
    for_each_sched_ring(dev, [&](zeduve_ring* ring) {
      drm_sched_stop(&ring->sched, job ? &job->base : nullptr);
      if (jobs_stop) zeduve_job_stop_all_jobs_on_sched(&ring->sched);
    });
    irq_masked masked;
    dev->gpu_reset_counter++;
  }

  int r = 0;
  bool job_signaled = false;
  if (!jobs_stop) {
    if (job_hw_fence_signaled(job)) {
      job_signaled = true;
      printk(KERN_INFO "zeduve: Guilty job already signaled, skipping HW reset");
    } else {
      const u32 vram_lost_before = adev->vram_lost_counter;
      int attempts = 0;
      if (zeduve_sriov_vf(adev)) {
        for (int i = 0; i < count; ++i) {
          const int pr = zeduve_device_pre_asic_reset(devices[i], &ctx);
          if (pr) {
            printk(KERN_ERR "zeduve: GPU pre asic reset failed with err, %d for drm dev, %s ", pr,
                   devices[i]->ddev.unique ? devices[i]->ddev.unique : "");
            devices[i]->asic_reset_res = pr;
          }
        }
        r = reset_sriov(adev, !job);
        if (r) adev->asic_reset_res = r;
      } else {
        r = reset_until_tests_pass(devices, count, &ctx, &attempts, true);
        if (r == -ENODEV)
          for (int i = 0; i < count; ++i) give_up(devices[i]);
      }
      // Post-reset.
      for (int i = 0; i < count; ++i) {
        zeduve_device* dev = devices[i];
        if (zeduve_gpu_recovery == 2 && !dev->gpu_lost && vram_lost_before == dev->vram_lost_counter)
          find_real_culprit(dev, &ctx, &attempts);
      }
    }
  }

  if (!jobs_stop) {
    for (int i = 0; i < count; ++i) {
      zeduve_device* dev = devices[i];
      for_each_sched_ring(dev, [&](zeduve_ring* ring) {
        if (!dev->asic_reset_res && !job_signaled) drm_sched_resubmit_jobs(&ring->sched);
        // A lost device's pending jobs have all ended: the scheduler takes
        // them back as finished and frees them.
        drm_sched_start(&ring->sched, !dev->asic_reset_res || dev->gpu_lost);
      });
      if (!drm_drv_uses_atomic_modeset(adev_to_drm(dev)) && !job_signaled && dev->mode_config_initialized)
        drm_crtc_helper_resume_force_mode(adev_to_drm(dev));
      const int res = dev->asic_reset_res ? dev->asic_reset_res : r;
      dev->asic_reset_res = 0;
      if (res) {
        printk(KERN_INFO "zeduve: GPU reset(%d) failed\n", dev->gpu_reset_counter);
        record_vf_error(dev, kVfErrorGpuResetFail);
      } else {
        printk(KERN_INFO "zeduve: GPU reset(%d) succeeded!\n", dev->gpu_reset_counter);
      }
    }
  }

  for (int i = 0; i < count; ++i) {
    zeduve_device* dev = devices[i];
    if (!jobs_stop && !zeduve_sriov_vf(dev)) (void)zeduve_kcd_post_reset(dev);
    if (!adev->kcd_init_complete) zeduve_kcd_device_init(adev);
    unlock_adev(dev);
  }
  if (hive) zeduve_put_xgmi_hive(hive);
  if (r && r != -EAGAIN) printk(KERN_INFO "zeduve: GPU reset end with ret = %d\n", r);
  return r;
}

// --- mode-1 reset and BACO -----------------------------------------------------------------

int zeduve_device_pci_reset(zeduve_device*) { return -ENOTTY; }

int zeduve_device_mode1_reset(zeduve_device* adev) {
  zeduve_atomrom_scratch_set_engine_hung(adev, true);
  printk(KERN_INFO "zeduve: GPU mode1 reset\n");
  pci_clear_master(adev->pdev);
  (void)zeduve_device_cache_pci_state(adev->pdev);
  int ret;
  if (zeduve_dpm_is_mode1_reset_supported(adev)) {
    printk(KERN_INFO "zeduve: GPU smu mode1 reset\n");
    ret = zeduve_dpm_mode1_reset(adev);
  } else {
    printk(KERN_INFO "zeduve: GPU psp mode1 reset\n");
    ret = zeduve_psp_gpu_reset(adev);
  }
  if (ret) printk(KERN_ERR "zeduve: GPU mode1 reset failed\n");
  (void)zeduve_device_load_pci_state(adev->pdev);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (adev->asic_funcs->get_config_memsize(adev) != 0xffffffffu) break;
    udelay(1);
  }
  zeduve_atomrom_scratch_set_engine_hung(adev, false);
  return ret;
}

int zeduve_device_baco_enter(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  if (!zeduve_device_has_baco(dev)) return -ENOTSUPP;
  if (adev->ras_enabled) zeduve_nbio_enable_doorbell_interrupt(adev, false);
  return zeduve_dpm_baco_enter(adev);
}

int zeduve_device_baco_exit(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  if (!zeduve_device_has_baco(dev)) return -ENOTSUPP;
  const int r = zeduve_dpm_baco_exit(adev);
  if (r) return r;
  if (adev->ras_enabled) zeduve_nbio_enable_doorbell_interrupt(adev, true);
  if (zeduve_passthrough(adev)) zeduve_nbio_clear_doorbell_interrupt(adev);
  return 0;
}

// --- hive resets ----------------------------------------------------------------------------

namespace {

constexpr const char* kDeviceSource = "drivers/gpu/drm/dov/zeduve/zeduve_device";

const char* unique_name(zeduve_device* adev) { return adev->ddev.unique ? adev->ddev.unique : ""; }

}  // namespace

// The XGMI reset work: the devices of a hive reset together, each from its
// own worker of the unbound queue, meeting at the hive's task barrier.
void zeduve_device_xgmi_reset_func(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, xgmi_reset_work);
  zeduve_hive_info* hive = zeduve_get_xgmi_hive(adev);
  if (!hive) {
    warn_at(kDeviceSource, 3450, 9, nullptr);
    return;
  }
  int r;
  if (reset_method(adev) == ZEDUVE_RESET_METHOD_BACO) {
    zeduve_task_barrier_enter(&hive->tb);
    r = zeduve_device_baco_enter(adev_to_drm(adev));
    // A device that could not enter BACO still meets its peers, which would
    // otherwise wait for it for ever; it has nothing to leave.
    zeduve_task_barrier_exit(&hive->tb);
    if (!r) r = zeduve_device_baco_exit(adev_to_drm(adev));
    if (!r) zeduve_ras_mmhub_reset_error_counts(adev);
  } else {
    zeduve_task_barrier_full(&hive->tb);
    r = adev->asic_funcs->reset(adev);
  }
  adev->asic_reset_res = r;
  if (r) DRM_WARN("ASIC reset failed with error, %d for drm dev, %s", r, unique_name(adev));
  zeduve_put_xgmi_hive(hive);
}

// The multi-GPU delayed reset: the hive reset that device init left pending,
// run once every device of the machine has come up as far as it needs.
void zeduve_device_mgpu_reset_func(work_struct*) {
  zeduve_device* devices[ZEDUVE_MAX_GPU_INSTANCE];
  int count = 0;
  mutex_lock(&mgpu_info.lock);
  const bool pending = mgpu_info.pending_reset;
  mgpu_info.pending_reset = false;
  if (pending)
    for (u32 i = 0; i < mgpu_info.num_gpu; i++)
      if (!(mgpu_info.gpu_ins[i].adev->flags & ZEDUVE_IS_APU)) devices[count++] = mgpu_info.gpu_ins[i].adev;
  mutex_unlock(&mgpu_info.lock);
  if (!count) return;

  zeduve_reset_context ctx{};
  ctx.method = ZEDUVE_RESET_METHOD_NONE;
  ctx.reset_req_dev = devices[0];
  ctx.job = nullptr;
  ctx.hive = nullptr;
  ctx.flags = ZEDUVE_NEED_FULL_RESET;

  // Every device queues its reset work even when its pre-reset failed: the
  // works of a hive meet at its barrier, and a missing one would hold the
  // others there.
  for (int i = 0; i < count; i++) {
    zeduve_device* dev = devices[i];
    const int r = zeduve_device_pre_asic_reset(dev, &ctx);
    if (r)
      printk(KERN_ERR "zeduve: GPU pre asic reset failed with err, %d for drm dev, %s ", r, unique_name(dev));
    (void)queue_work(system_unbound_wq, &dev->xgmi_reset_work);
  }
  for (int i = 0; i < count; i++) {
    flush_work(&devices[i]->xgmi_reset_work);
    devices[i]->gmc.xgmi.pending_reset = false;
  }
  // The devices join their hives again, now through the security
  // processor, and come back in the GPU instance table as the ASIC reset
  // brings each one up.
  for (int i = 0; i < count; i++) {
    zeduve_device* dev = devices[i];
    if (dev->xgmi_num_physical_nodes > 1) (void)zeduve_xgmi_remove_device(dev);
    zeduve_unregister_gpu_instance(dev);
  }
  ctx.flags |= ZEDUVE_SKIP_HW_RESET;
  const int r = zeduve_do_asic_reset(devices, count, &ctx);
  if (r) {
    DRM_ERROR("reinit gpus failure");
    return;
  }
  for (int i = 0; i < count; i++) {
    zeduve_device* dev = devices[i];
    if (!dev->kcd_init_complete) zeduve_kcd_device_init(dev);
    zeduve_ttm_set_buffer_funcs_status(dev, true);
  }
}

void zeduve_xgmi_queue_hive_reset(zeduve_device*) {
  mutex_lock(&mgpu_info.lock);
  if (!mgpu_info.delayed_reset_work.work.func)
    INIT_DELAYED_WORK(&mgpu_info.delayed_reset_work, zeduve_device_mgpu_reset_func);
  mgpu_info.pending_reset = true;
  mutex_unlock(&mgpu_info.lock);
  (void)queue_delayed_work(system_wq, &mgpu_info.delayed_reset_work, 200);
}

void zeduve_xgmi_cancel_hive_reset() {
  mutex_lock(&mgpu_info.lock);
  const bool made = mgpu_info.delayed_reset_work.work.func != nullptr;
  mgpu_info.pending_reset = false;
  mutex_unlock(&mgpu_info.lock);
  if (made) (void)cancel_delayed_work_sync(&mgpu_info.delayed_reset_work);
}

// --- PCI state ------------------------------------------------------------------------------

bool zeduve_device_cache_pci_state(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  zeduve_device* adev = dev ? drm_to_adev(dev) : nullptr;
  if (adev && zeduve_sriov_vf(adev)) return false;
  const int r = pci_save_state(pdev);
  if (r) {
    DRM_WARN("Failed to save PCI state, err:%d\n", r);
    return false;
  }
  if (!adev) return true;
  kfree(adev->pci_state);
  adev->pci_state = pci_store_saved_state(pdev);
  if (!adev->pci_state) {
    DRM_ERROR("Failed to store PCI saved state");
    return false;
  }
  return true;
}

bool zeduve_device_load_pci_state(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  zeduve_device* adev = dev ? drm_to_adev(dev) : nullptr;
  if (!adev || !adev->pci_state) return false;
  const int r = pci_load_saved_state(pdev, adev->pci_state);
  if (r) {
    DRM_WARN("Failed to load PCI state, err:%d\n", r);
    return false;
  }
  pci_restore_state(pdev);
  return true;
}

// --- reset control ---------------------------------------------------------------------------

int zeduve_reset_init(zeduve_device* adev) {
  if (adev->asic_type == CHIP_DERARERIZ) return derareriz_reset_init(adev);
  return 0;
}

int zeduve_reset_fini(zeduve_device* adev) {
  if (adev->asic_type == CHIP_DERARERIZ) (void)derareriz_reset_fini(adev);
  adev->reset_cntl = nullptr;
  return 0;
}

int zeduve_reset_add_handler(zeduve_reset_control* ctl, zeduve_reset_handler* handler) {
  list_add_tail(&handler->handler_list, &ctl->reset_handlers);
  return 0;
}

namespace {
zeduve_reset_handler* lookup_handler(zeduve_device* adev, zeduve_reset_context* ctx) {
  zeduve_reset_control* ctl = adev->reset_cntl;
  if (!ctl || !ctl->get_reset_handler) return nullptr;
  return ctl->get_reset_handler(ctl, ctx);
}
}  // namespace

int zeduve_reset_prepare_hwcontext(zeduve_device* adev, zeduve_reset_context* ctx) {
  zeduve_reset_handler* h = lookup_handler(adev, ctx);
  if (!h || !h->prepare_hwcontext) return -ENOSYS;
  return h->prepare_hwcontext(adev->reset_cntl, ctx);
}

int zeduve_reset_perform_reset(zeduve_device* adev, zeduve_reset_context* ctx) {
  zeduve_reset_handler* h = lookup_handler(adev, ctx);
  if (!h || !h->perform_reset) return -ENOSYS;
  const int r = h->perform_reset(adev->reset_cntl, ctx);
  if (r) return r;
  return h->restore_hwcontext ? h->restore_hwcontext(adev->reset_cntl, ctx) : 0;
}

// --- PCI error callbacks (present for the PCI driver record; never called) --------------------

u32 zeduve_pci_error_detected(pci_dev* pdev, u32 state) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  zeduve_device* adev = drm_to_adev(dev);
  DRM_INFO("PCI error: detected callback, state(%d)!!\n", state);
  if (adev->xgmi_num_physical_nodes > 1) {
    DRM_WARN("No support for XGMI hive yet...");
    return ZEDUVE_PCI_ERS_RESULT_DISCONNECT;
  }
  adev->pci_channel_state = state;
  switch (state) {
    case ZEDUVE_PCI_CHANNEL_NORMAL: return ZEDUVE_PCI_ERS_RESULT_CAN_RECOVER;
    case ZEDUVE_PCI_CHANNEL_FROZEN:
      while (!lock_adev(adev))
        for_each_sched_ring(adev, [](zeduve_ring* ring) { (void)cancel_delayed_work_sync(&ring->sched.work_tdr); });
      for_each_sched_ring(adev, [](zeduve_ring* ring) { drm_sched_stop(&ring->sched, nullptr); });
      {
        irq_masked masked;
        adev->gpu_reset_counter++;
      }
      return ZEDUVE_PCI_ERS_RESULT_NEED_RESET;
    case ZEDUVE_PCI_CHANNEL_PERM_FAILURE: return ZEDUVE_PCI_ERS_RESULT_DISCONNECT;
    default: return ZEDUVE_PCI_ERS_RESULT_NEED_RESET;
  }
}

u32 zeduve_pci_mmio_enabled(pci_dev*) {
  DRM_INFO("PCI error: mmio enabled callback!!\n");
  return ZEDUVE_PCI_ERS_RESULT_RECOVERED;
}

u32 zeduve_pci_slot_reset(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  zeduve_device* adev = drm_to_adev(dev);
  DRM_INFO("PCI error: slot reset callback!!\n");
  zeduve_reset_context ctx{};
  ctx.method = ZEDUVE_RESET_METHOD_NONE;
  ctx.reset_req_dev = adev;
  ctx.flags = ZEDUVE_NEED_FULL_RESET | ZEDUVE_SKIP_HW_RESET;
  zeduve_device* devices[1] = {adev};
  msleep(500);
  (void)zeduve_device_load_pci_state(pdev);
  int r = -ETIME;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (adev->asic_funcs->get_config_memsize(adev) != 0xffffffffu) {
      r = 0;
      break;
    }
    udelay(1);
  }
  if (!r) {
    adev->no_hw_access = true;
    r = zeduve_device_pre_asic_reset(adev, &ctx);
    adev->no_hw_access = false;
    if (!r) r = zeduve_do_asic_reset(devices, 1, &ctx);
  }
  if (!r) {
    if (zeduve_device_cache_pci_state(pdev)) pci_restore_state(pdev);
    DRM_INFO("PCIe error recovery succeeded\n");
    return ZEDUVE_PCI_ERS_RESULT_RECOVERED;
  }
  DRM_ERROR("PCIe error recovery failed, err:%d", r);
  unlock_adev(adev);
  return ZEDUVE_PCI_ERS_RESULT_DISCONNECT;
}

void zeduve_pci_resume(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  zeduve_device* adev = drm_to_adev(dev);
  DRM_INFO("PCI error: resume callback!!\n");
  if (adev->pci_channel_state != ZEDUVE_PCI_CHANNEL_FROZEN) return;
  for_each_sched_ring(adev, [](zeduve_ring* ring) {
    drm_sched_resubmit_jobs(&ring->sched);
    drm_sched_start(&ring->sched, true);
  });
  unlock_adev(adev);
}

}  // namespace orv
