// Submission contexts, their entities and fence slots, the per-file context
// manager, and the "ZEDUVE_CTX" and "ZEDUVE_SCHED" requests.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"

#include "include/kernel/timer.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_print.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

constexpr u32 zeduve_ctx_num_entities[ZEDUVE_CTX_MAX_HW_IP] = {1, 4, 2, 1, 1, 1, 1, 1, 1};

int zeduve_to_sched_priority(s32 priority) {
  switch (priority) {
    case ZEDUVE_CTX_PRIORITY_UNSET: return DRM_SCHED_PRIORITY_UNSET;
    case ZEDUVE_CTX_PRIORITY_VERY_LOW:
    case ZEDUVE_CTX_PRIORITY_LOW: return DRM_SCHED_PRIORITY_MIN;
    case ZEDUVE_CTX_PRIORITY_NORMAL: return DRM_SCHED_PRIORITY_NORMAL;
    case ZEDUVE_CTX_PRIORITY_HIGH:
    case ZEDUVE_CTX_PRIORITY_VERY_HIGH: return DRM_SCHED_PRIORITY_HIGH;
    default:
      warn_at("drivers/gpu/drm/dov/zeduve/zeduve_sched", 56, 9, "Invalid context priority %d\n", priority);
      return -EINVAL;
  }
}

namespace {

// What a context charges to its file's memory budget: the record and one
// entity with its fence slots per ring it may use.
u64 ctx_cost() {
  u64 rings = 0;
  for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i) rings += zeduve_ctx_num_entities[i];
  return sizeof(zeduve_ctx) + rings * (sizeof(zeduve_ctx_entity) + zeduve_ctx_fence_slots() * sizeof(dma_fence*));
}

int effective_priority(const zeduve_ctx* ctx) {
  return ctx->override_priority == DRM_SCHED_PRIORITY_UNSET ? ctx->init_priority : ctx->override_priority;
}

// Hardware priority of an entity of this kind under the scheduler priority.
u32 hw_priority(zeduve_device* adev, u32 hw_ip, int prio) {
  u32 hw = 1;
  if (hw_ip == ZEDUVE_HW_IP_COMPUTE && (prio == DRM_SCHED_PRIORITY_HIGH || prio == DRM_SCHED_PRIORITY_KERNEL)) hw = 2;
  if (!adev->gpu_sched[hw_ip][hw].num_scheds) hw = 1;
  return hw;
}

zeduve_ctx_entity* to_ctx_entity(drm_sched_entity* e) { return container_of(e, zeduve_ctx_entity, entity); }

// Frees the entity records with their fence references (no entity teardown).
void ctx_free_entities(zeduve_ctx* ctx) {
  for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i)
    for (u32 j = 0; j < ZEDUVE_MAX_ENTITY_NUM; ++j) {
      zeduve_ctx_entity* e = ctx->entities[i][j];
      if (!e) continue;
      for (u32 k = 0; k < zeduve_ctx_fence_slots(); ++k) dma_fence_put(e->fences[k]);
      kfree(e);
      ctx->entities[i][j] = nullptr;
    }
}

void ctx_fini(kref* ref) {
  zeduve_ctx* ctx = container_of(ref, zeduve_ctx, refcount);
  ctx_free_entities(ctx);
  mutex_destroy(&ctx->lock);
  kfree(ctx);
}

void ctx_do_release(kref* ref) {
  zeduve_ctx* ctx = container_of(ref, zeduve_ctx, refcount);
  for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i)
    for (u32 j = 0; j < ZEDUVE_MAX_ENTITY_NUM; ++j)
      if (ctx->entities[i][j]) drm_sched_entity_destroy(&ctx->entities[i][j]->entity);
  ctx_fini(ref);
}

int ctx_init_entity(zeduve_ctx* ctx, u32 hw_ip, u32 ring) {
  zeduve_device* adev = ctx->adev;
  auto* e = static_cast<zeduve_ctx_entity*>(
      kzalloc(sizeof(zeduve_ctx_entity) + zeduve_ctx_fence_slots() * sizeof(dma_fence*), GFP_KERNEL));
  if (!e) return -ENOMEM;
  e->sequence = 1;
  const int prio = effective_priority(ctx);
  zeduve_gpu_sched_list* list = &adev->gpu_sched[hw_ip][hw_priority(adev, hw_ip, prio)];
  drm_gpu_scheduler** scheds = list->sched;
  u32 num = list->num_scheds;
  drm_gpu_scheduler* best = nullptr;
  if (hw_ip == ZEDUVE_HW_IP_UVD || hw_ip == ZEDUVE_HW_IP_UVD_ENC || hw_ip == ZEDUVE_HW_IP_VCN_DEC ||
      hw_ip == ZEDUVE_HW_IP_VCN_ENC) {
    best = drm_sched_pick_best(scheds, num);
    scheds = &best;
    num = best ? 1 : 0;
  }
  // The entity keeps the list pointer; a single picked scheduler must
  // outlive this call, so it is taken from the device's list itself.
  if (best) {
    for (u32 i = 0; i < list->num_scheds; ++i)
      if (list->sched[i] == best) scheds = &list->sched[i];
  }
  const int r = drm_sched_entity_init(&e->entity, prio, scheds, num, &ctx->guilty);
  if (r) {
    kfree(e);
    return r;
  }
  ctx->entities[hw_ip][ring] = e;
  return 0;
}

int ctx_alloc(zeduve_device* adev, zeduve_fpriv* fpriv, int priority, u32* id) {
  zeduve_ctx_mgr* mgr = &fpriv->ctx_mgr;
  auto* ctx = static_cast<zeduve_ctx*>(kmalloc(sizeof(zeduve_ctx), GFP_KERNEL));
  if (!ctx) return -ENOMEM;
  mutex_lock(&mgr->lock);
  const int r = idr_alloc(&mgr->ctx_handles, ctx, 1, 4096, GFP_KERNEL);
  if (r < 0) {
    mutex_unlock(&mgr->lock);
    kfree(ctx);
    return r;
  }
  *id = static_cast<u32>(r);
  if (static_cast<u32>(priority) > DRM_SCHED_PRIORITY_KERNEL) {
    idr_remove(&mgr->ctx_handles, *id);
    *id = 0;
    mutex_unlock(&mgr->lock);
    kfree(ctx);
    return -EINVAL;
  }
  memset(ctx, 0, sizeof(*ctx));
  kref_init(&ctx->refcount);
  ctx->adev = adev;
  ctx->reset_counter = __atomic_load_n(&adev->gpu_reset_counter, __ATOMIC_ACQUIRE);
  ctx->reset_counter_query = ctx->reset_counter;
  ctx->vram_lost_counter = __atomic_load_n(&adev->vram_lost_counter, __ATOMIC_ACQUIRE);
  ctx->init_priority = priority;
  ctx->override_priority = DRM_SCHED_PRIORITY_UNSET;
  mutex_init(&ctx->lock, "&ctx->lock");
  mutex_unlock(&mgr->lock);
  return 0;
}

int ctx_free(zeduve_fpriv* fpriv, u32 id) {
  zeduve_ctx_mgr* mgr = &fpriv->ctx_mgr;
  mutex_lock(&mgr->lock);
  auto* ctx = static_cast<zeduve_ctx*>(idr_remove(&mgr->ctx_handles, id));
  if (ctx) kref_put(&ctx->refcount, ctx_do_release);
  mutex_unlock(&mgr->lock);
  return ctx ? 0 : -EINVAL;
}

int ctx_query(zeduve_device* adev, zeduve_fpriv* fpriv, u32 id, drm_zeduve_ctx* out) {
  if (!fpriv) return -EINVAL;
  zeduve_ctx_mgr* mgr = &fpriv->ctx_mgr;
  mutex_lock(&mgr->lock);
  auto* ctx = static_cast<zeduve_ctx*>(idr_find(&mgr->ctx_handles, id));
  if (!ctx) {
    mutex_unlock(&mgr->lock);
    return -EINVAL;
  }
  out->out.state.flags = 0;
  out->out.state.hangs = 0;
  const u32 reset_counter = __atomic_load_n(&adev->gpu_reset_counter, __ATOMIC_ACQUIRE);
  out->out.state.reset_status = reset_counter == ctx->reset_counter_query ? ZEDUVE_CTX_NO_RESET : ZEDUVE_CTX_UNKNOWN_RESET;
  ctx->reset_counter_query = reset_counter;
  mutex_unlock(&mgr->lock);
  return 0;
}

int ctx_query2(zeduve_device* adev, zeduve_fpriv* fpriv, u32 id, drm_zeduve_ctx* out) {
  if (!fpriv) return -EINVAL;
  zeduve_ctx_mgr* mgr = &fpriv->ctx_mgr;
  mutex_lock(&mgr->lock);
  auto* ctx = static_cast<zeduve_ctx*>(idr_find(&mgr->ctx_handles, id));
  if (!ctx) {
    mutex_unlock(&mgr->lock);
    return -EINVAL;
  }
  u64 flags = 0;
  if (ctx->reset_counter != __atomic_load_n(&adev->gpu_reset_counter, __ATOMIC_ACQUIRE))
    flags |= ZEDUVE_CTX_QUERY2_FLAGS_RESET;
  if (ctx->vram_lost_counter != __atomic_load_n(&adev->vram_lost_counter, __ATOMIC_ACQUIRE))
    flags |= ZEDUVE_CTX_QUERY2_FLAGS_VRAMLOST;
  if (drm_sched_atomic_read(&ctx->guilty)) flags |= ZEDUVE_CTX_QUERY2_FLAGS_GUILTY;
  if (adev->ras_enabled && adev->ras) {
    zeduve_ras* con = adev->ras;
    if (con->ras_ce_count != ctx->ras_counter_ce) {
      ctx->ras_counter_ce = con->ras_ce_count;
      flags |= ZEDUVE_CTX_QUERY2_FLAGS_RAS_CE;
    }
    if (con->ras_ue_count != ctx->ras_counter_ue) {
      ctx->ras_counter_ue = con->ras_ue_count;
      flags |= ZEDUVE_CTX_QUERY2_FLAGS_RAS_UE;
    }
    schedule_delayed_work(&con->ras_counte_delay_work, 300);
  }
  out->out.state.flags = flags;
  out->out.state.hangs = 0;
  mutex_unlock(&mgr->lock);
  return 0;
}

}  // namespace

int zeduve_ctx_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_zeduve_ctx*>(data);
  zeduve_device* adev = drm_to_adev(dev);
  auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
  const u32 id = args->in.ctx_id;
  int priority = zeduve_to_sched_priority(args->in.priority);
  if (priority == -EINVAL) priority = DRM_SCHED_PRIORITY_NORMAL;
  if (args->in.flags) return -EINVAL;
  switch (args->in.op) {
    case ZEDUVE_CTX_OP_ALLOC_CTX: {
      // A program gets no priority above normal: OrvaleOS passes no caller
      // rights, so such a context could starve every other program's work.
      // The in-kernel client still may.
      if (priority >= DRM_SCHED_PRIORITY_HIGH && static_cast<u32>(priority) <= DRM_SCHED_PRIORITY_KERNEL &&
          !drm_file_is_privileged(file))
        return -EACCES;
      if (!fpriv) return -EINVAL;
      // A context and the entities it may gain count against the file's
      // memory budget.
      if (drm_file_charge(file, ctx_cost())) return -ENOMEM;
      u32 new_id = 0;
      const int r = ctx_alloc(adev, fpriv, priority, &new_id);
      if (r) drm_file_uncharge(file, ctx_cost());
      args->out.alloc.ctx_id = new_id;
      args->out.alloc._pad = 0;
      return r;
    }
    case ZEDUVE_CTX_OP_FREE_CTX: {
      if (!fpriv) return -EINVAL;
      const int r = ctx_free(fpriv, id);
      if (r == 0) drm_file_uncharge(file, ctx_cost());
      return r;
    }
    case ZEDUVE_CTX_OP_QUERY_STATE: return ctx_query(adev, fpriv, id, args);
    case ZEDUVE_CTX_OP_QUERY_STATE2: return ctx_query2(adev, fpriv, id, args);
    default: return -EINVAL;
  }
}

zeduve_ctx* zeduve_ctx_get(zeduve_fpriv* fpriv, u32 id) {
  if (!fpriv) return nullptr;
  zeduve_ctx_mgr* mgr = &fpriv->ctx_mgr;
  mutex_lock(&mgr->lock);
  auto* ctx = static_cast<zeduve_ctx*>(idr_find(&mgr->ctx_handles, id));
  if (ctx) kref_get(&ctx->refcount);
  mutex_unlock(&mgr->lock);
  return ctx;
}

int zeduve_ctx_put(zeduve_ctx* ctx) {
  if (!ctx) return -EINVAL;
  kref_put(&ctx->refcount, ctx_do_release);
  return 0;
}

int zeduve_ctx_get_entity(zeduve_ctx* ctx, u32 hw_ip, u32 instance, u32 ring, drm_sched_entity** entity) {
  if (hw_ip >= ZEDUVE_CTX_MAX_HW_IP) {
    DRM_ERROR("unknown HW IP type: %d\n", hw_ip);
    return -EINVAL;
  }
  if (instance != 0) {
    DRM_DEBUG("invalid ip instance: %d\n", instance);
    return -EINVAL;
  }
  if (ring >= zeduve_ctx_num_entities[hw_ip]) {
    DRM_DEBUG("invalid ring: %d %d\n", hw_ip, ring);
    return -EINVAL;
  }
  if (!ctx->entities[hw_ip][ring]) {
    const int r = ctx_init_entity(ctx, hw_ip, ring);
    if (r) return r;
  }
  *entity = &ctx->entities[hw_ip][ring]->entity;
  return 0;
}

void zeduve_ctx_add_fence(zeduve_ctx* ctx, drm_sched_entity* entity, dma_fence* fence, u64* handle) {
  zeduve_ctx_entity* centity = to_ctx_entity(entity);
  const u64 seq = centity->sequence;
  const u32 idx = static_cast<u32>(seq & (zeduve_ctx_fence_slots() - 1));
  dma_fence* other = centity->fences[idx];
  if (other && !dma_fence_is_signaled(other)) bug_at("drivers/gpu/drm/dov/zeduve/zeduve_ctx", 482);
  dma_fence_get(fence);
  unsigned long flags;
  spin_lock_irqsave(&ctx->ring_lock, flags);
  centity->fences[idx] = fence;
  centity->sequence++;
  spin_unlock_irqrestore(&ctx->ring_lock, flags);
  dma_fence_put(other);
  if (handle) *handle = seq;
}

dma_fence* zeduve_ctx_get_fence(zeduve_ctx* ctx, drm_sched_entity* entity, u64 seq) {
  zeduve_ctx_entity* centity = to_ctx_entity(entity);
  unsigned long flags;
  spin_lock_irqsave(&ctx->ring_lock, flags);
  if (seq == ~0ull) seq = centity->sequence - 1;
  if (seq >= centity->sequence) {
    spin_unlock_irqrestore(&ctx->ring_lock, flags);
    return ERR_PTR<dma_fence>(-EINVAL);
  }
  if (seq + zeduve_ctx_fence_slots() < centity->sequence) {
    spin_unlock_irqrestore(&ctx->ring_lock, flags);
    return nullptr;
  }
  dma_fence* fence = dma_fence_get(centity->fences[seq & (zeduve_ctx_fence_slots() - 1)]);
  spin_unlock_irqrestore(&ctx->ring_lock, flags);
  return fence;
}

namespace {

// The ring of ours that completes a fence: a scheduler fence's ring, or the
// ring of a ring fence of this device; null for any other fence.
zeduve_ring* ring_of_fence(zeduve_device* adev, dma_fence* f) {
  if (drm_sched_fence* s = drm_sched_fence_from_fence(f))
    return s->sched ? container_of(s->sched, zeduve_ring, sched) : nullptr;
  if (f->ops == &zeduve_fence_ops && f->context >= adev->fence_context &&
      f->context - adev->fence_context < adev->num_rings)
    return adev->rings[f->context - adev->fence_context];
  return nullptr;
}

// The ring whose progress the job behind the slot's fence waits for: its
// own once it reached its ring (or while it waits only for room there),
// else the ring of the fence its entity waits for on its behalf (null when
// that is no fence of ours).  The fence's job is the oldest of the
// entity's unfinished ones, so while it is queued it is the entity's next.
zeduve_ring* holding_ring(zeduve_device* adev, drm_sched_entity* entity, dma_fence* fence) {
  drm_sched_fence* s_fence = drm_sched_fence_from_fence(fence);
  if (!s_fence) return ring_of_fence(adev, fence);
  if (!dma_fence_is_signaled(&s_fence->scheduled)) {
    dma_fence* dep;
    {
      // The scheduler thread and the wake-up callback change the held
      // dependency only while this processor runs them.
      irq_masked masked;
      dep = entity->dependency ? dma_fence_get(entity->dependency) : nullptr;
    }
    if (dep) {
      zeduve_ring* ring = ring_of_fence(adev, dep);
      dma_fence_put(dep);
      return ring;
    }
  }
  return s_fence->sched ? container_of(s_fence->sched, zeduve_ring, sched) : nullptr;
}

bool ring_busy(const zeduve_ring* ring) {
  return __atomic_load_n(&ring->fence_drv.sync_seq, __ATOMIC_ACQUIRE) !=
         __atomic_load_n(&ring->fence_drv.last_seq, __ATOMIC_ACQUIRE);
}

}  // namespace

int zeduve_ctx_wait_prev_fence(zeduve_ctx* ctx, drm_sched_entity* entity) {
  zeduve_ctx_entity* centity = to_ctx_entity(entity);
  unsigned long flags;
  spin_lock_irqsave(&ctx->ring_lock, flags);
  const u32 idx = static_cast<u32>(centity->sequence & (zeduve_ctx_fence_slots() - 1));
  dma_fence* other = dma_fence_get(centity->fences[idx]);
  spin_unlock_irqrestore(&ctx->ring_lock, flags);
  if (!other) return 0;
  // Bounded against a hung ring: nothing but a fatal signal ends this wait
  // early, and none reaches a program in this system, so a program whose
  // submissions sit behind a job that never finishes (its ring stopped and
  // GPU recovery off, or a move on a stopped copy engine it depends on)
  // would never see its submission return.  The wait follows the ring that
  // holds the fence's job: its own once the job reached it, else the ring
  // of the dependency the job still waits for.  It goes on while that ring
  // completes work or has none; a whole job time-out of it with work
  // pending and none completed means it is hung, and the submission is
  // refused with -ETIMEDOUT.  So a slow but healthy dependency on another
  // ring is waited for, and work of others completing on the job's own ring
  // does not stretch the wait for a dependency on a hung one.  A reset that
  // ends the hung job signals the fence.
  // The time-out window of a ring starts when that ring holds the job with
  // work pending, and starts anew when another ring holds it, or when the
  // ring completes work; while the holding ring has none pending (or is no
  // ring of ours) no window runs.  So the wait looks at the holding ring
  // every tenth of a second: a window begun on an idle ring would count
  // against a job that reaches it later (the job's own ring, idle while the
  // scheduler has not yet taken up its dependency), and a window of a ring
  // the job left would count against the ring it went to, either refusing
  // a healthy job that had run for less than its time-out.
  constexpr long kLook = HZ / 10;
  drm_sched_fence* s_fence = drm_sched_fence_from_fence(other);
  zeduve_ring* own = s_fence && s_fence->sched ? container_of(s_fence->sched, zeduve_ring, sched) : nullptr;
  zeduve_device* adev = ctx->adev;
  zeduve_ring* window_ring = nullptr;   // the ring whose window runs, or none
  u32 seen = 0;                         // its last completed fence at the window's start
  u64 window_start = 0;                 // in jiffies
  long r;
  for (;;) {
    zeduve_ring* ring = holding_ring(adev, entity, other);
    // A fence of no ring of ours is waited for as it is.
    if (!ring && !own) {
      r = dma_fence_wait_timeout(other, true, MAX_SCHEDULE_TIMEOUT);
      break;
    }
    const u64 now = get_jiffies_64();
    if (!ring || !ring_busy(ring)) {
      window_ring = nullptr;
    } else {
      const u32 last = __atomic_load_n(&ring->fence_drv.last_seq, __ATOMIC_ACQUIRE);
      if (ring != window_ring || last != seen) {
        window_ring = ring;
        seen = last;
        window_start = now;
      } else if (now - window_start >= static_cast<u64>(ring->sched.timeout)) {
        r = -ETIMEDOUT;
        break;
      }
    }
    long look = kLook;
    if (window_ring) {
      const u64 left = window_start + static_cast<u64>(window_ring->sched.timeout) - now;
      if (left < static_cast<u64>(look)) look = static_cast<long>(left);
    }
    r = dma_fence_wait_timeout(other, true, look);
    if (r != 0) break;
  }
  if (r < 0 && r != -ERESTARTSYS) DRM_ERROR("Error (%ld) waiting for fence!\n", r);
  dma_fence_put(other);
  return r <= 0 ? static_cast<int>(r) : 0;
}

void zeduve_ctx_priority_override(zeduve_ctx* ctx, int priority) {
  zeduve_device* adev = ctx->adev;
  ctx->override_priority = priority;
  const int prio = effective_priority(ctx);
  for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i)
    for (u32 j = 0; j < zeduve_ctx_num_entities[i]; ++j) {
      if (!ctx->entities[i][j]) continue;
      drm_sched_entity* entity = &ctx->entities[i][j]->entity;
      drm_sched_entity_set_priority(entity, prio);
      if (i == ZEDUVE_HW_IP_COMPUTE) {
        zeduve_gpu_sched_list* list = &adev->gpu_sched[i][hw_priority(adev, i, prio)];
        drm_sched_entity_modify_sched(entity, list->sched, list->num_scheds);
      }
    }
}

int zeduve_sched_ioctl(drm_device*, void* data, drm_file*) {
  auto* args = static_cast<drm_zeduve_sched*>(data);
  if (args->op != 1 && args->op != 2) {
    DRM_ERROR("Invalid sched op specified: %d\n", args->op);
    return -EINVAL;
  }
  if (zeduve_to_sched_priority(args->priority) == -EINVAL) return -EINVAL;
  // The target is named by a file descriptor, and no descriptor names a
  // file in this system: nothing changes.
  const fd f = fdget(args->fd);
  (void)f;
  return -EINVAL;
}

// --- the context manager ----------------------------------------------------------

void zeduve_ctx_mgr_init(zeduve_ctx_mgr* mgr, zeduve_device* adev) {
  mgr->adev = adev;
  mutex_init(&mgr->lock, "&mgr->lock");
  idr_init_base(&mgr->ctx_handles, 1);
  mgr->initialized = true;
}

long zeduve_ctx_mgr_entity_flush(zeduve_ctx_mgr* mgr, long timeout) {
  if (!mgr->initialized) return timeout;
  mutex_lock(&mgr->lock);
  int id = 0;
  for (void* p; (p = idr_get_next(&mgr->ctx_handles, &id)); ++id) {
    auto* ctx = static_cast<zeduve_ctx*>(p);
    for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i)
      for (u32 j = 0; j < zeduve_ctx_num_entities[i]; ++j)
        if (ctx->entities[i][j]) timeout = drm_sched_entity_flush(&ctx->entities[i][j]->entity, timeout);
  }
  mutex_unlock(&mgr->lock);
  return timeout;
}

long zeduve_ctx_mgr_entity_flush(zeduve_fpriv* fpriv, long timeout) {
  return zeduve_ctx_mgr_entity_flush(&fpriv->ctx_mgr, timeout);
}

void zeduve_ctx_mgr_usage(zeduve_ctx_mgr* mgr, u32 hw_ip, u32 ring, s64* elapsed_ns) {
  *elapsed_ns = 0;
  if (hw_ip >= ZEDUVE_CTX_MAX_HW_IP || ring >= zeduve_ctx_num_entities[hw_ip] || ring > 3) return;
  const s64 now = ktime_get();
  const u32 slots = zeduve_ctx_fence_slots();
  mutex_lock(&mgr->lock);
  int id = 0;
  for (void* p; (p = idr_get_next(&mgr->ctx_handles, &id)); ++id) {
    zeduve_ctx_entity* centity = static_cast<zeduve_ctx*>(p)->entities[hw_ip][ring];
    if (!centity) continue;
    for (u32 i = 0; i < slots; ++i) {
      drm_sched_fence* s_fence = centity->fences[i] ? drm_sched_fence_from_fence(centity->fences[i]) : nullptr;
      // A submission not yet on the hardware has not run at all.
      if (!s_fence || !dma_fence_is_signaled(&s_fence->scheduled)) continue;
      const s64 end = dma_fence_is_signaled(&s_fence->finished) ? s_fence->finished.timestamp : now;
      *elapsed_ns += end - s_fence->scheduled.timestamp;
    }
  }
  mutex_unlock(&mgr->lock);
}

void zeduve_ctx_mgr_fini(zeduve_ctx_mgr* mgr) {
  if (!mgr->initialized) return;
  int id = 0;
  for (void* p; (p = idr_get_next(&mgr->ctx_handles, &id)); ++id) {
    auto* ctx = static_cast<zeduve_ctx*>(p);
    if (kref_read(&ctx->refcount) != 1) {
      DRM_ERROR("ctx %p is still alive\n", static_cast<void*>(ctx));
      continue;
    }
    for (u32 i = 0; i < ZEDUVE_CTX_MAX_HW_IP; ++i)
      for (u32 j = 0; j < zeduve_ctx_num_entities[i]; ++j)
        if (ctx->entities[i][j]) drm_sched_entity_fini(&ctx->entities[i][j]->entity);
  }
  id = 0;
  for (void* p; (p = idr_get_next(&mgr->ctx_handles, &id)); ++id) {
    auto* ctx = static_cast<zeduve_ctx*>(p);
    if (!kref_put(&ctx->refcount, ctx_fini)) DRM_ERROR("ctx %p is still alive\n", static_cast<void*>(ctx));
  }
  idr_destroy(&mgr->ctx_handles);
  mutex_destroy(&mgr->lock);
  mgr->initialized = false;
}

}  // namespace orv
