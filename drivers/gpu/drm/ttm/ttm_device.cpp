// The TTM device and the process-wide state: the page limits and the dummy
// page (with the first device), device set-up and teardown, the
// delayed-destroy work, and swapping buffers out when the page limits are
// exceeded.
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/printk.h"

namespace orv {

// All devices share one global state, set up by the first ttm_device_init and torn down by the
// last ttm_device_fini under a use count. The same mutex guards the list of devices, which
// ttm_global_swapout walks until one of them gives up a buffer. Within a device,
// ttm_device_swapout goes through the managers' LRU lists under lru_lock, while a work item that
// queues itself again handles delayed destruction.
constinit ttm_global ttm_glob = {};
DEFINE_MUTEX(ttm_global_mutex);
constinit u32 ttm_glob_use_count = 0;

namespace {

constexpr unsigned long kDma32Cap = 524288;  // 2 GiB of pages

void ttm_global_release() {
  mutex_lock(&ttm_global_mutex);
  if (--ttm_glob_use_count > 0) {
    mutex_unlock(&ttm_global_mutex);
    return;
  }
  ttm_pool_mgr_fini();
  __free_page(ttm_glob.dummy_read_page);
  ttm_glob.dummy_read_page = nullptr;
  INIT_LIST_HEAD(&ttm_glob.device_list);
  ttm_glob.bo_count = 0;
  mutex_unlock(&ttm_global_mutex);
}

int ttm_global_init() {
  int ret = 0;
  mutex_lock(&ttm_global_mutex);
  if (++ttm_glob_use_count > 1) goto out;
  {
    sysinfo si;
    si_meminfo(&si);
    const u64 total = u64{si.totalram} * si.mem_unit;
    // Half of RAM, in pages: 8 GiB with 4 KiB pages gives 2097152 >> 1 = 1048576. totalram counts
    // units of mem_unit bytes, hence the 64-bit product above.
    const unsigned long num_pages = static_cast<unsigned long>((total >> PAGE_SHIFT) >> 1);
    u64 low = (u64{si.totalram} - si.totalhigh) * si.mem_unit;
    unsigned long num_dma32 = static_cast<unsigned long>(low >> PAGE_SHIFT);
    if (num_dma32 > kDma32Cap) num_dma32 = kDma32Cap;
    ttm_pool_mgr_init(num_pages);
    ttm_tt_mgr_init(num_pages, num_dma32);
  }
  ttm_glob.dummy_read_page = alloc_page(__GFP_ZERO | __GFP_DMA32);
  if (!ttm_glob.dummy_read_page) {
    --ttm_glob_use_count;
    ret = -ENOMEM;
    goto out;
  }
  INIT_LIST_HEAD(&ttm_glob.device_list);
  ttm_glob.bo_count = 0;
out:
  mutex_unlock(&ttm_global_mutex);
  return ret;
}

void ttm_device_delayed_workqueue(work_struct* work) {
  ttm_device* bdev = container_of(to_delayed_work(work), ttm_device, wq);
  if (!ttm_bo_delayed_delete(bdev, false)) schedule_delayed_work(&bdev->wq, 1);
}

}  // namespace

int ttm_device_init(ttm_device* bdev, const ttm_device_funcs* funcs, device* dev, address_space* mapping,
                    drm_vma_offset_manager* vma_manager, bool use_dma_alloc, bool use_dma32) {
  if (WARN_ON(vma_manager == nullptr)) return -EINVAL;
  int ret = ttm_global_init();
  if (ret) return ret;
  bdev->funcs = funcs;
  for (u32 i = 0; i < TTM_NUM_MEM_TYPES; ++i) bdev->man_drv[i] = nullptr;
  ttm_sys_man_init(bdev);
  ttm_pool_init(&bdev->pool, dev, use_dma_alloc, use_dma32);
  bdev->vma_manager = vma_manager;
  INIT_DELAYED_WORK(&bdev->wq, ttm_device_delayed_workqueue);
  spin_lock_init(&bdev->lru_lock);
  INIT_LIST_HEAD(&bdev->ddestroy);
  bdev->dev_mapping = mapping;
  // Joining the list comes last: from here on ttm_global_swapout can reach the device, and it
  // needs lru_lock and the managers ready.
  mutex_lock(&ttm_global_mutex);
  list_add_tail(&bdev->device_list, &ttm_glob.device_list);
  mutex_unlock(&ttm_global_mutex);
  return 0;
}

void ttm_device_fini(ttm_device* bdev) {
  mutex_lock(&ttm_global_mutex);
  list_del(&bdev->device_list);
  mutex_unlock(&ttm_global_mutex);
  cancel_delayed_work_sync(&bdev->wq);
  ttm_bo_delayed_delete(bdev, true);
  ttm_resource_manager* man = &bdev->sysman;
  ttm_resource_manager_set_used(man, false);
  ttm_set_driver_manager(bdev, TTM_PL_SYSTEM, nullptr);
  ttm_pool_fini(&bdev->pool);
  // Has to come last, because dropping the final use runs ttm_pool_mgr_fini, which expects this
  // device's pool types to have left the shrinker list.
  ttm_global_release();
}

// Returns whether the work was pending; passing that to ttm_device_restart_delayed_work queues
// again only what had been queued.
bool ttm_device_stop_delayed_work(ttm_device* bdev) { return cancel_delayed_work_sync(&bdev->wq); }

void ttm_device_restart_delayed_work(ttm_device* bdev, bool resched) {
  if (resched) schedule_delayed_work(&bdev->wq, 1);
}

// Returns the page count of the one buffer swapped out, 0 if there was none, or a negative error.
int ttm_device_swapout(ttm_device* bdev, ttm_operation_ctx* ctx, gfp_t gfp_flags) {
  spin_lock(&bdev->lru_lock);
  for (u32 i = TTM_PL_SYSTEM; i < TTM_NUM_MEM_TYPES; ++i) {
    ttm_resource_manager* man = ttm_manager_type(bdev, i);
    if (!man || !man->use_tt) continue;
    for (u32 j = 0; j < TTM_MAX_BO_PRIORITY; ++j) {
      ttm_buffer_object* bo;
      list_for_each_entry(bo, &man->lru[j], lru) {
        // Computed before the call, since after a success the lock is gone and bo may no longer be
        // valid. 8193 bytes with 4 KiB pages round up to 3.
        const u32 num_pages = static_cast<u32>((u64{bo->base.size} + PAGE_SIZE - 1) >> PAGE_SHIFT);
        // -16 leaves the LRU lock held; every other result has dropped it.
        int ret = ttm_bo_swapout(bo, ctx, gfp_flags);
        if (!ret) return static_cast<int>(num_pages);
        if (ret != -EBUSY) return ret;
      }
    }
  }
  spin_unlock(&bdev->lru_lock);
  return 0;
}

int ttm_global_swapout(ttm_operation_ctx* ctx, gfp_t gfp_flags) {
  int ret = 0;
  mutex_lock(&ttm_global_mutex);
  ttm_device* bdev;
  list_for_each_entry(bdev, &ttm_glob.device_list, device_list) {
    ret = ttm_device_swapout(bdev, ctx, gfp_flags);
    if (ret > 0) {
      // The device that gave a buffer goes to the back, so the next call tries the others first.
      // Moving it during the walk works only because the loop ends here.
      list_move_tail(&bdev->device_list, &ttm_glob.device_list);
      break;
    }
  }
  mutex_unlock(&ttm_global_mutex);
  return ret;
}

}  // namespace orv
