// The IB pools' sub-allocator: one kernel buffer per pool, carved in ring
// order.  Each allocation goes at the hole (just after the newest piece);
// freed pieces come back when the fence that guards them has signalled.
// When the hole is too small the allocator reclaims the signalled piece of
// any fence context that lies closest after the hole, wraps to the buffer's
// start at its end, and otherwise waits for one of the oldest fences.
//
// Every allocation first hands back each freed piece whose fence has
// signalled, wherever it lies: a piece holds a reference to its fence, and
// through a scheduler's fence the job record behind it, so pieces left
// behind the hole until the ring came round would keep about a kilobyte of
// kernel memory each, for as long as the pool is not wrapped.  The space a
// handed-back piece leaves is still found where the allocator would have
// stepped to that piece: the search for the next hole also takes the
// closest free space after the hole that fits the request, so a request
// behind a piece that is still live (a hung job's IB) goes past it as it
// did while the signalled pieces were still listed.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/wait.h"

namespace orv {

namespace {

constexpr u32 kFenceLists = 32;

u32 hole_soffset(zeduve_sa_manager* m) {
  list_head* hole = m->hole;
  if (hole != &m->olist) return list_entry(hole, zeduve_sa_bo, olist)->eoffset;
  return 0;
}

u32 hole_eoffset(zeduve_sa_manager* m) {
  list_head* hole = m->hole;
  if (hole->next != &m->olist) return list_entry(hole->next, zeduve_sa_bo, olist)->soffset;
  return m->size;
}

// Under the lock.
void remove_locked(zeduve_sa_bo* sa) {
  zeduve_sa_manager* m = sa->manager;
  if (m->hole == &sa->olist) m->hole = sa->olist.prev;
  list_del_init(&sa->olist);
  list_del_init(&sa->flist);
  dma_fence_put(sa->fence);
  kfree(sa);
}

// Under the lock: removes every fenced piece whose fence has signalled.
void reclaim_locked(zeduve_sa_manager* m) {
  for (auto& l : m->flist) {
    zeduve_sa_bo *sa, *tmp;
    list_for_each_entry_safe(sa, tmp, &l, flist)
      if (dma_fence_is_signaled(sa->fence)) remove_locked(sa);
  }
}

void try_free(zeduve_sa_manager* m) {
  list_head* pos = m->hole->next;
  while (pos != &m->olist) {
    zeduve_sa_bo* sa = list_entry(pos, zeduve_sa_bo, olist);
    if (!sa->fence || !dma_fence_is_signaled(sa->fence)) return;
    pos = pos->next;
    remove_locked(sa);
  }
}

u32 waste_for(u32 start, u32 align) {
  const u32 r = align ? start % align : 0;
  return r ? align - r : 0;
}

bool hole_fits(zeduve_sa_manager* m, u32 size, u32 align) {
  const u32 s = hole_soffset(m), e = hole_eoffset(m);
  const u64 need = u64{size} + waste_for(s, align);
  return e >= s && u64{e - s} >= need;
}

bool try_alloc(zeduve_sa_manager* m, zeduve_sa_bo* sa, u32 size, u32 align) {
  if (!hole_fits(m, size, align)) return false;
  const u32 s = hole_soffset(m);
  sa->soffset = s + waste_for(s, align);
  sa->eoffset = sa->soffset + size;
  list_add(&sa->olist, m->hole);
  INIT_LIST_HEAD(&sa->flist);
  m->hole = &sa->olist;
  return true;
}

// The closest free space after the hole (past the hole's own, in ring
// order) that fits the request: the piece it follows, or the list head for
// the space at the buffer's start.  Null when none fits; `distance` is its
// start's distance from the hole's start.  Such space is what signalled
// pieces handed back before the search reached them (or pieces freed
// without a fence) left.
list_head* closest_space(zeduve_sa_manager* m, u32 size, u32 align, u64* distance) {
  const u32 soffset = hole_soffset(m);
  list_head* best = nullptr;
  u64 best_off = 2ull * m->size;
  list_head* pos = &m->olist;
  do {
    if (pos != m->hole) {
      const u32 s = pos == &m->olist ? 0 : list_entry(pos, zeduve_sa_bo, olist)->eoffset;
      const u32 e = pos->next == &m->olist ? m->size : list_entry(pos->next, zeduve_sa_bo, olist)->soffset;
      if (e >= s && u64{e - s} >= u64{size} + waste_for(s, align)) {
        u64 off = s;
        if (off < soffset) off += m->size;
        off -= soffset;
        if (off < best_off) {
          best_off = off;
          best = pos;
        }
      }
    }
    pos = pos->next;
  } while (pos != &m->olist);
  *distance = best_off;
  return best;
}

// Moves the hole in front of the closest signalled piece of a fence list
// (reclaiming it), or in front of closer free space that fits the request,
// or to the buffer's start at its end.  Notes the first unsignalled fence
// of each list in `fences`.  False when nothing moved.
bool next_hole(zeduve_sa_manager* m, u32 size, u32 align, dma_fence** fences, u32* tries) {
  if (m->hole->next == &m->olist) {
    m->hole = &m->olist;
    return true;
  }
  const u32 soffset = hole_soffset(m);
  u32 best_bucket = kFenceLists;
  u64 best = 2ull * m->size;
  zeduve_sa_bo* best_bo = nullptr;
  for (u32 i = 0; i < kFenceLists; ++i) {
    fences[i] = nullptr;
    if (list_empty(&m->flist[i])) continue;
    zeduve_sa_bo* sa = list_first_entry(&m->flist[i], zeduve_sa_bo, flist);
    if (!dma_fence_is_signaled(sa->fence)) {
      fences[i] = sa->fence;
      continue;
    }
    if (tries[i] > 2) continue;
    u64 off = sa->soffset;
    if (off < soffset) off += m->size;   // lies before the hole: after the wrap
    off -= soffset;
    if (off < best) {
      best = off;
      best_bo = sa;
      best_bucket = i;
    }
  }
  u64 space_off;
  list_head* space = closest_space(m, size, align, &space_off);
  if (space && (!best_bo || space_off < best)) {
    m->hole = space;   // the next try places the request there
    return true;
  }
  if (!best_bo) return false;
  ++tries[best_bucket];
  m->hole = best_bo->olist.prev;
  remove_locked(best_bo);
  return true;
}

bool sa_event(zeduve_sa_manager* m, u32 size, u32 align) {
  unsigned long flags;
  spin_lock_irqsave(&m->wq.lock, flags);
  bool ready = false;
  for (u32 i = 0; i < kFenceLists && !ready; ++i) ready = !list_empty(&m->flist[i]);
  if (!ready) ready = hole_fits(m, size, align);
  u64 off;
  if (!ready) ready = closest_space(m, size, align, &off) != nullptr;
  spin_unlock_irqrestore(&m->wq.lock, flags);
  return ready;
}

}  // namespace

int zeduve_sa_bo_manager_init(zeduve_device* adev, zeduve_sa_manager* m, u32 size, u32 align, u32 domain) {
  init_waitqueue_head(&m->wq, "&sa_manager->wq");
  m->bo = nullptr;
  m->size = size;
  m->domain = domain;
  m->align = align;
  INIT_LIST_HEAD(&m->olist);
  m->hole = &m->olist;
  for (auto& l : m->flist) INIT_LIST_HEAD(&l);
  const int r = zeduve_bo_create_kernel(adev, size, static_cast<int>(align), domain, &m->bo, &m->gpu_addr,
                                        &m->cpu_ptr);
  if (r) {
    dev_err(adev->dev, "zeduve: (%d) failed to allocate bo for manager\n", r);
    return r;
  }
  memset(m->cpu_ptr, 0, size);
  return 0;
}

void zeduve_sa_bo_manager_fini(zeduve_device* adev, zeduve_sa_manager* m) {
  if (!m->bo) {
    dev_err(adev->dev, "zeduve: no bo for sa manager\n");
    return;
  }
  unsigned long flags;
  spin_lock_irqsave(&m->wq.lock, flags);
  if (!list_empty(&m->olist)) {
    m->hole = &m->olist;
    try_free(m);
    if (!list_empty(&m->olist)) dev_err(adev->dev, "zeduve: sa_manager is not empty, clearing anyway\n");
  }
  zeduve_sa_bo *sa, *tmp;
  list_for_each_entry_safe(sa, tmp, &m->olist, olist) remove_locked(sa);
  spin_unlock_irqrestore(&m->wq.lock, flags);
  zeduve_bo_free_kernel(&m->bo, &m->gpu_addr, &m->cpu_ptr);
  m->size = 0;
}

int zeduve_sa_bo_new(zeduve_sa_manager* m, zeduve_sa_bo** sa_bo, u32 size, u32 align) {
  *sa_bo = nullptr;
  if (WARN_ON_ONCE(align > m->align)) return -EINVAL;
  if (WARN_ON_ONCE(size > m->size)) return -EINVAL;
  auto* sa = static_cast<zeduve_sa_bo*>(kmalloc(sizeof(zeduve_sa_bo), GFP_KERNEL));
  if (!sa) return -ENOMEM;
  sa->manager = m;
  sa->fence = nullptr;
  INIT_LIST_HEAD(&sa->olist);
  INIT_LIST_HEAD(&sa->flist);

  dma_fence* fences[kFenceLists];
  u32 tries[kFenceLists];
  long r = 0;
  unsigned long flags;
  spin_lock_irqsave(&m->wq.lock, flags);
  do {
    reclaim_locked(m);
    memset(tries, 0, sizeof(tries));
    do {
      try_free(m);
      if (try_alloc(m, sa, size, align)) {
        spin_unlock_irqrestore(&m->wq.lock, flags);
        *sa_bo = sa;
        return 0;
      }
    } while (next_hole(m, size, align, fences, tries));

    u32 count = 0;
    for (u32 i = 0; i < kFenceLists; ++i)
      if (fences[i]) fences[count++] = dma_fence_get(fences[i]);
    if (count) {
      spin_unlock_irqrestore(&m->wq.lock, flags);
      const long t = dma_fence_wait_any_timeout(fences, count, false, MAX_SCHEDULE_TIMEOUT, nullptr);
      for (u32 i = 0; i < count; ++i) dma_fence_put(fences[i]);
      r = t > 0 ? 0 : t;
      spin_lock_irqsave(&m->wq.lock, flags);
    } else {
      spin_unlock_irqrestore(&m->wq.lock, flags);
      r = wait_event_interruptible(m->wq, sa_event(m, size, align));
      spin_lock_irqsave(&m->wq.lock, flags);
    }
  } while (!r);
  spin_unlock_irqrestore(&m->wq.lock, flags);
  kfree(sa);
  return static_cast<int>(r);
}

void zeduve_sa_bo_free(zeduve_device*, zeduve_sa_bo** sa_bo, dma_fence* fence) {
  zeduve_sa_bo* sa = sa_bo ? *sa_bo : nullptr;
  if (!sa) return;
  zeduve_sa_manager* m = sa->manager;
  unsigned long flags;
  spin_lock_irqsave(&m->wq.lock, flags);
  if (fence && !dma_fence_is_signaled(fence)) {
    sa->fence = dma_fence_get(fence);
    list_add_tail(&sa->flist, &m->flist[static_cast<u32>(fence->context % kFenceLists)]);
  } else {
    remove_locked(sa);
  }
  wake_up_queue_locked(&m->wq, TASK_NORMAL, 0);
  spin_unlock_irqrestore(&m->wq.lock, flags);
  *sa_bo = nullptr;
}

void zeduve_sa_bo_reclaim_signalled(zeduve_sa_manager* m) {
  unsigned long flags;
  spin_lock_irqsave(&m->wq.lock, flags);
  reclaim_locked(m);
  spin_unlock_irqrestore(&m->wq.lock, flags);
}

u64 zeduve_sa_bo_gpu_addr(const zeduve_sa_bo* sa) { return sa->manager->gpu_addr + sa->soffset; }
void* zeduve_sa_bo_cpu_addr(const zeduve_sa_bo* sa) { return static_cast<u8*>(sa->manager->cpu_ptr) + sa->soffset; }
u32 zeduve_sa_bo_offset(const zeduve_sa_bo* sa) { return sa->soffset; }
u32 zeduve_sa_bo_size(const zeduve_sa_bo* sa) { return sa->eoffset - sa->soffset; }

}  // namespace orv
