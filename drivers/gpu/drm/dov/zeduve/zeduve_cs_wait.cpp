// Waiting for submissions and turning them into sync objects: the
// "ZEDUVE_WAIT_CS", "ZEDUVE_WAIT_FENCES" and "ZEDUVE_FENCE_TO_HANDLE"
// requests and the lookup of a submission by its name.
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_syncobj.h"
#include "include/kernel/fs.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vmalloc.h"

namespace orv {

// Resolves submissions that a program names by context, ring and sequence number to fences, then
// waits on them or wraps them in a sync object. The lookup here has three outcomes: an error
// pointer, null for a submission too old to be tracked, or a fence whose reference the caller must
// put. The fence carries its own reference, so the context can go before it is used. The requests
// treat null as finished work, and the waits overwrite their input record with the answer.
dma_fence* zeduve_cs_get_fence(zeduve_device*, drm_file* filp, const drm_zeduve_fence* user) {
  zeduve_ctx* ctx = zeduve_ctx_get(static_cast<zeduve_fpriv*>(filp->driver_priv), user->ctx_id);
  if (!ctx) return ERR_PTR<dma_fence>(-EINVAL);
  drm_sched_entity* entity = nullptr;
  const int r = zeduve_ctx_get_entity(ctx, user->ip_type, user->ip_instance, user->ring, &entity);
  if (r) {
    zeduve_ctx_put(ctx);
    return ERR_PTR<dma_fence>(r);
  }
  dma_fence* fence = zeduve_ctx_get_fence(ctx, entity, user->seq_no);
  zeduve_ctx_put(ctx);
  return fence;
}

int zeduve_wait_cs_ioctl(drm_device*, void* data, drm_file* filp) {
  auto* wait = static_cast<drm_zeduve_wait_cs*>(data);
  const long timeout = zeduve_gem_timeout_to_jiffies(wait->in.timeout);
  zeduve_ctx* ctx = zeduve_ctx_get(static_cast<zeduve_fpriv*>(filp->driver_priv), wait->in.ctx_id);
  if (!ctx) return -EINVAL;
  drm_sched_entity* entity = nullptr;
  long r = zeduve_ctx_get_entity(ctx, wait->in.ip_type, wait->in.ip_instance, wait->in.ring, &entity);
  if (r) {
    zeduve_ctx_put(ctx);
    return static_cast<int>(r);
  }
  dma_fence* fence = zeduve_ctx_get_fence(ctx, entity, wait->in.handle);
  if (IS_ERR(fence)) {
    r = PTR_ERR(fence);
  } else if (fence) {
    r = dma_fence_wait_timeout(fence, true, timeout);
    // A positive result means the fence signalled, but its work may have failed: with 25 jiffies
    // left and an error of -ECANCELED the request returns -ECANCELED. The error is read before the
    // put, which may free the fence.
    if (r > 0 && fence->error) r = fence->error;
    dma_fence_put(fence);
  } else {
    r = 1;   // long finished
  }
  zeduve_ctx_put(ctx);
  if (r < 0) return static_cast<int>(r);
  memset(wait, 0, sizeof(*wait));
  // Status 1 here means the wait timed out and 0 that the work is done, the reverse of the
  // fence-list waits below, where 1 means signalled.
  wait->out.status = r == 0;
  return 0;
}

namespace {

int wait_all_fences(zeduve_device* adev, drm_file* filp, drm_zeduve_wait_fences* wait,
                    const drm_zeduve_fence* fences) {
  const u32 count = wait->in.fence_count;
  // Starts positive so that an empty list, or one whose submissions are all long finished, reports
  // status 1 without waiting.
  long r = 1;
  for (u32 i = 0; i < count; ++i) {
    const long timeout = zeduve_gem_timeout_to_jiffies(wait->in.timeout_ns);
    dma_fence* fence = zeduve_cs_get_fence(adev, filp, &fences[i]);
    if (IS_ERR(fence)) return static_cast<int>(PTR_ERR(fence));
    if (!fence) continue;
    r = dma_fence_wait_timeout(fence, true, timeout);
    if (r > 0 && fence->error) r = fence->error;
    dma_fence_put(fence);
    if (r < 0) return static_cast<int>(r);
    if (r == 0) break;
  }
  memset(wait, 0, sizeof(*wait));
  wait->out.status = r > 0;
  return 0;
}

int wait_any_fence(zeduve_device* adev, drm_file* filp, drm_zeduve_wait_fences* wait,
                   const drm_zeduve_fence* fences) {
  const long timeout = zeduve_gem_timeout_to_jiffies(wait->in.timeout_ns);
  const u32 count = wait->in.fence_count;
  u32 first = ~0u;
  long r;
  // Zero-filled because the cleanup puts every slot, including those the lookup loop never
  // reached. An empty list still asks for one pointer rather than zero bytes.
  auto* array = static_cast<dma_fence**>(kvzalloc(size_t{count ? count : 1} * sizeof(dma_fence*), GFP_KERNEL));
  if (!array) return -ENOMEM;
  for (u32 i = 0; i < count; ++i) {
    dma_fence* fence = zeduve_cs_get_fence(adev, filp, &fences[i]);
    if (IS_ERR(fence)) {
      r = PTR_ERR(fence);
      goto err_free;
    }
    if (!fence) {   // this one is long finished: no wait
      r = 1;
      first = i;
      // Later names are not looked up: for a pending, a finished and an invalid name in that
      // order, first_signaled is 1 and the invalid one raises no error.
      goto out;
    }
    array[i] = fence;
  }
  r = dma_fence_wait_any_timeout(array, count, true, timeout, &first);
  if (r < 0) goto err_free;
out:
  memset(wait, 0, sizeof(*wait));
  wait->out.status = r > 0;
  wait->out.first_signaled = first;
  // The answer is already stored; only the signalled fence's own error can still fail the request.
  // After a timeout first is still ~0u, and a long finished submission has a null slot, so both
  // give 0.
  r = first < count && array[first] ? array[first]->error : 0;
err_free:
  // Success falls through to here too. The bound is a local copy because the record may have been
  // cleared by now.
  for (u32 i = 0; i < count; ++i) dma_fence_put(array[i]);
  kvfree(array);
  return static_cast<int>(r);
}

}  // namespace

int zeduve_wait_fences_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = drm_to_adev(dev);
  auto* wait = static_cast<drm_zeduve_wait_fences*>(data);
  const u32 count = wait->in.fence_count;
  if (count > ZEDUVE_WAIT_FENCES_MAX) return -EOVERFLOW;
  // The names are read with the checked program copy, never in place.
  const size_t bytes = size_t{count} * sizeof(drm_zeduve_fence);
  drm_zeduve_fence* fences = nullptr;
  if (count) {
    fences = static_cast<drm_zeduve_fence*>(kvmalloc(bytes, GFP_KERNEL));
    if (!fences) return -ENOMEM;
    if (copy_from_user(fences, u64_to_user_ptr<const void>(wait->in.fences), bytes)) {
      kvfree(fences);
      return -EFAULT;
    }
  }
  const int r = wait->in.wait_all ? wait_all_fences(adev, filp, wait, fences) : wait_any_fence(adev, filp, wait, fences);
  kvfree(fences);
  return r;
}

int zeduve_fence_to_handle_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = drm_to_adev(dev);
  auto* info = static_cast<drm_zeduve_fence_to_handle*>(data);
  dma_fence* fence = zeduve_cs_get_fence(adev, filp, &info->in.fence);
  if (IS_ERR(fence)) return static_cast<int>(PTR_ERR(fence));
  // The stub fence is already signalled, so finished work yields a sync object that is ready at
  // once, and each case below has one reference to put.
  if (!fence) fence = dma_fence_get_stub();
  drm_syncobj* syncobj = nullptr;
  int r;
  switch (info->in.what) {
    case ZEDUVE_FENCE_TO_HANDLE_GET_SYNCOBJ:
      r = drm_syncobj_create(&syncobj, 0, fence);
      // The sync object holds its own reference, so ours goes whether or not creation succeeded.
      dma_fence_put(fence);
      if (r) return r;
      r = drm_syncobj_get_handle(filp, syncobj, &info->out.handle);
      drm_syncobj_put(syncobj);
      return r;
    case ZEDUVE_FENCE_TO_HANDLE_GET_SYNCOBJ_FD: {
      r = drm_syncobj_create(&syncobj, 0, fence);
      dma_fence_put(fence);
      if (r) return r;
      int fd = -1;
      r = drm_syncobj_get_fd(syncobj, &fd);
      if (!r) info->out.handle = static_cast<u32>(fd);
      drm_syncobj_put(syncobj);
      return r;
    }
    case ZEDUVE_FENCE_TO_HANDLE_GET_SYNC_FILE_FD: {
      // Sync files need a descriptor, and no descriptor can be reserved.
      const int fd = get_unused_fd_flags(0);
      dma_fence_put(fence);
      if (fd < 0) return fd;
      // Even a descriptor that was granted is given back, so this case ends in an error either
      // way.
      put_unused_fd(static_cast<unsigned>(fd));
      return -ENOSYS;
    }
    default:
      dma_fence_put(fence);
      return -EINVAL;
  }
}

}  // namespace orv
