// The command-submission request: chunks in, one job out on a context's
// scheduler entity, with its buffers reserved, validated (under the move
// throttle) and fenced, its dependencies collected and its sync objects
// signalled.
//
// Everything the request reads of the program — the chunk address array,
// each chunk header and its data, inline buffer-list entries — is read with
// the checked program copies; the chunk data is then used only from the
// driver's own copy, and a fixed-size record is read only when the copy is
// at least that long.
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_syncobj.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vmalloc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

namespace {

constexpr int kEHWPOISON = 133;
// Bits kept in job->preamble_status. ib_fill sets the first when an IB carries the preamble flag,
// and submit adds the second for the context's first such job, so that job carries 1 | 2 = 3 and
// later ones carry 1.
constexpr u32 kPreambleIbPresent = 1;
constexpr u32 kPreambleIbPresentFirst = 2;
// Keeps the low 48 bits of a program address: 0xffff800000001000 becomes 0x0000800000001000, the
// form in which vm_handling looks up mappings.
constexpr u64 kVaHoleMask = 0x0000ffffffffffffull;
// Cap on the saved-up move budget, in microseconds: an idle device gathers at most 0.2 seconds'
// worth of moves.
constexpr s64 kUsUpperBound = 200000;

zeduve_ring* to_zeduve_ring(drm_gpu_scheduler* sched) { return container_of(sched, zeduve_ring, sched); }
zeduve_fpriv* fpriv_of(drm_file* f) { return static_cast<zeduve_fpriv*>(f->driver_priv); }
zeduve_vm* vm_of(zeduve_cs_parser* p) { return &fpriv_of(p->filp)->vm; }

// A byte count for `count` records of `size` bytes, or -14 (with a one-time
// warning) when the copy would reach 2^31 bytes.
long copy_size(u64 count, u64 size) {
  const u64 bytes = count * size;   // count and size are below 2^32: no wrap in 64 bits
  // With four-byte dwords, a count of 2^29 gives exactly 2^31 bytes and is refused, while 2^29 - 1
  // gives 2147483644 and passes. The limit also keeps later products such as length_dw * 4u within
  // 32 bits.
  if (bytes >= ZEDUVE_CS_MAX_COPY) {
    WARN_ONCE(true, "command submission copy of %llu bytes is too large\n", static_cast<unsigned long long>(bytes));
    return -EFAULT;
  }
  return static_cast<long>(bytes);
}

// --- parser init ----------------------------------------------------------------------

int user_fence_chunk(zeduve_cs_parser* p, const drm_zeduve_cs_chunk_fence* data, u32* offset) {
  // The lookup returns a reference on the GEM object. It is swapped for one on the buffer itself,
  // which p->uf_entry then holds until parser_fini drops it.
  drm_gem_object* gobj = drm_gem_object_lookup(p->filp, data->handle);
  if (!gobj) return -EINVAL;
  zeduve_bo* bo = zeduve_bo_ref(gem_to_zeduve_bo(gobj));
  drm_gem_object_put(gobj);
  p->uf_entry.priority = 0;
  p->uf_entry.tv.bo = &bo->tbo;
  // One shared slot for the submission's fence and one for a page-table
  // update that may come with it.
  p->uf_entry.tv.num_shared = 2;
  // The fence writes 8 bytes into one page.
  if (zeduve_bo_size(bo) != 4096 || data->offset > 4096 - 8 || zeduve_ttm_tt_user_mm(bo)) {
    // Clearing tv.bo after the unref matters: parser_fini drops the buffer again whenever tv.bo is
    // set. The largest offset that gets past this check is 4088, where the 8 bytes end exactly at
    // the page end.
    zeduve_bo_unref(&bo);
    p->uf_entry.tv.bo = nullptr;
    return -EINVAL;
  }
  *offset = data->offset;
  return 0;
}

// Builds the inline buffer list in two steps: the entries are copied into a temporary array, then
// turned into a list that p->bo_list refers to. The array is needed only during creation, so it is
// freed whether or not that succeeds.
int bo_handles_chunk(zeduve_cs_parser* p, const drm_zeduve_bo_list_in* data) {
  drm_zeduve_bo_list_entry* info = nullptr;
  int r = zeduve_bo_create_list_entry_array(data, &info);
  if (r) return r;
  r = zeduve_bo_list_create(p->adev, p->filp, info, data->bo_number, &p->bo_list);
  kvfree(info);
  return r;
}

// Copies all chunks in, takes the context and allocates the job. On failure it frees only its own
// address array; whatever it stored in *p, including the held context lock, is left for
// parser_fini, so the caller must run that on every outcome.
int parser_init(zeduve_cs_parser* p, const drm_zeduve_cs* cs) {
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  u32 uf_offset = 0, num_ibs = 0;
  if (!cs->in.num_chunks) return -EINVAL;
  const long array_bytes = copy_size(cs->in.num_chunks, sizeof(u64));
  if (array_bytes < 0) return static_cast<int>(array_bytes);
  auto* chunk_array = static_cast<u64*>(kvmalloc_array(cs->in.num_chunks, sizeof(u64), GFP_KERNEL));
  if (!chunk_array) return -ENOMEM;
  int r = 0;
  if (copy_from_user(chunk_array, u64_to_user_ptr<const void>(cs->in.chunks), static_cast<size_t>(array_bytes))) {
    r = -EFAULT;
    goto free_chunk;
  }
  // The reference and the lock taken below are both held until parser_fini, which uses p->ctx
  // alone to decide whether to unlock. Nothing may therefore fail between setting p->ctx and
  // taking the lock.
  p->ctx = zeduve_ctx_get(fpriv, cs->in.ctx_id);
  if (!p->ctx) {
    r = -EINVAL;
    goto free_chunk;
  }
  // Held for the whole request, so submissions on one context run one after another. This also
  // covers the test and set of preamble_presented in submit.
  mutex_lock(&p->ctx->lock);
  // A context marked guilty takes no further work: the program gets -ECANCELED before any chunk is
  // read.
  if (drm_sched_atomic_read(&p->ctx->guilty) == 1) {
    r = -ECANCELED;
    goto free_chunk;
  }
  // Zeroed, and sized for the announced count. p->nchunks, not num_chunks, tells how many entries
  // are filled.
  p->chunks = static_cast<zeduve_cs_chunk*>(kvzalloc(size_t{cs->in.num_chunks} * sizeof(zeduve_cs_chunk), GFP_KERNEL));
  if (!p->chunks) {
    r = -ENOMEM;
    goto free_chunk;
  }
  for (u32 i = 0; i < cs->in.num_chunks; ++i) {
    drm_zeduve_cs_chunk header;
    if (copy_from_user(&header, u64_to_user_ptr<const void>(chunk_array[i]), sizeof(header))) {
      r = -EFAULT;
      goto free_chunk;
    }
    const long size = copy_size(header.length_dw, sizeof(u32));
    if (size < 0) {
      r = static_cast<int>(size);
      goto free_chunk;
    }
    zeduve_cs_chunk* chunk = &p->chunks[p->nchunks];
    chunk->chunk_id = header.chunk_id;
    chunk->length_dw = header.length_dw;
    // An empty chunk still gets a one-byte allocation, so that a null kdata can only mean that
    // memory ran out.
    chunk->kdata = kvmalloc(size ? static_cast<size_t>(size) : 1, GFP_KERNEL);
    if (!chunk->kdata) {
      r = -ENOMEM;
      goto free_chunk;
    }
    // Counted as soon as kdata exists and before the copy, so that parser_fini frees this buffer
    // even if the copy below fails.
    ++p->nchunks;
    if (copy_from_user(chunk->kdata, u64_to_user_ptr<const void>(header.chunk_data), static_cast<size_t>(size))) {
      r = -EFAULT;
      goto free_chunk;
    }
    // Only chunks that yield exactly one record are checked for length here. The dependency and
    // sync object chunks are arrays whose record count is worked out from length_dw later, so a
    // short one simply holds no records.
    switch (chunk->chunk_id) {
      case ZEDUVE_CHUNK_ID_IB:
        // Refused rather than read past the copy.
        if (static_cast<size_t>(size) < sizeof(drm_zeduve_cs_chunk_ib)) {
          r = -EINVAL;
          goto free_chunk;
        }
        // Counted first because the job is allocated with room for exactly this many IBs; ib_fill
        // and vm_handling stop at job->num_ibs.
        ++num_ibs;
        break;
      case ZEDUVE_CHUNK_ID_FENCE:
        if (static_cast<size_t>(size) < sizeof(drm_zeduve_cs_chunk_fence)) {
          r = -EINVAL;
          goto free_chunk;
        }
        if (p->uf_entry.tv.bo) {   // a second user fence would leak the first
          r = -EINVAL;
          goto free_chunk;
        }
        r = user_fence_chunk(p, static_cast<const drm_zeduve_cs_chunk_fence*>(chunk->kdata), &uf_offset);
        if (r) goto free_chunk;
        break;
      case ZEDUVE_CHUNK_ID_BO_HANDLES:
        if (static_cast<size_t>(size) < sizeof(drm_zeduve_bo_list_in)) {
          r = -EINVAL;
          goto free_chunk;
        }
        if (p->bo_list) {   // a second inline list would leak the first
          r = -EINVAL;
          goto free_chunk;
        }
        r = bo_handles_chunk(p, static_cast<const drm_zeduve_bo_list_in*>(chunk->kdata));
        if (r) goto free_chunk;
        break;
      case ZEDUVE_CHUNK_ID_DEPENDENCIES:
      case ZEDUVE_CHUNK_ID_SYNCOBJ_IN:
      case ZEDUVE_CHUNK_ID_SYNCOBJ_OUT:
      case ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES:
      case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT:
      case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_SIGNAL: break;
      default:
        r = -EINVAL;
        goto free_chunk;
    }
  }
  r = zeduve_job_alloc(p->adev, num_ibs, &p->job, vm_of(p));
  if (r) goto free_chunk;
  // A context whose VRAM-loss count differs from the job's is refused. The job is already in
  // p->job, so parser_fini frees it.
  if (p->ctx->vram_lost_counter != p->job->vram_lost_counter) {
    r = -ECANCELED;
    goto free_chunk;
  }
  // Only the offset within the page for now. parser_bos adds the buffer's GPU address once it is
  // known: offset 0x100 in a buffer at 0x400000 gives 0x400100.
  if (p->uf_entry.tv.bo) p->job->uf_addr = uf_offset;
  zeduve_vm_set_task_info(vm_of(p));
free_chunk:
  kvfree(chunk_array);
  return r;
}

// --- IB fill ------------------------------------------------------------------------------

int ib_fill(zeduve_cs_parser* p) {
  // Turns each IB chunk into one entry of job->ibs and settles which scheduler entity, and so
  // which ring, the job goes to. Here i walks all chunks while j counts only IBs, so other chunk
  // kinds may be mixed in between.
  zeduve_device* adev = p->adev;
  zeduve_job* job = p->job;
  int ce_preempt = 0, de_preempt = 0;
  for (u32 i = 0, j = 0; i < p->nchunks && j < job->num_ibs; ++i) {
    zeduve_cs_chunk* chunk = &p->chunks[i];
    if (chunk->chunk_id != ZEDUVE_CHUNK_ID_IB) continue;
    const auto* chunk_ib = static_cast<const drm_zeduve_cs_chunk_ib*>(chunk->kdata);
    zeduve_ib* ib = &job->ibs[j];
    // With mid-buffer preemption or under virtualisation, a graphics job may hold at most one
    // preemptible IB with the CE flag and one without it. A second of either kind fails with
    // -EINVAL.
    if (chunk_ib->ip_type == ZEDUVE_HW_IP_GFX && (zeduve_mcbp || zeduve_sriov_vf(adev))) {
      if (chunk_ib->flags & ZEDUVE_IB_FLAG_PREEMPT) {
        if (chunk_ib->flags & ZEDUVE_IB_FLAG_CE) ++ce_preempt;
        else ++de_preempt;
      }
      if (ce_preempt > 1 || de_preempt > 1) return -EINVAL;
    }
    drm_sched_entity* entity = nullptr;
    int r = zeduve_ctx_get_entity(p->ctx, chunk_ib->ip_type, chunk_ib->ip_instance, chunk_ib->ring, &entity);
    if (r) return r;
    if (chunk_ib->flags & ZEDUVE_IB_FLAG_PREAMBLE) job->preamble_status |= kPreambleIbPresent;
    // All IBs of a request must resolve to the same entity, since the job is queued only once. The
    // first IB chooses it and a later one that differs is refused.
    if (p->entity && p->entity != entity) return -EINVAL;
    // An entity without a run queue has no scheduler to derive the ring from, so this must come
    // before the dereference below.
    if (!entity->rq) return -EINVAL;
    p->entity = entity;
    zeduve_ring* ring = to_zeduve_ring(entity->rq->sched);
    // The rings' IB packets carry the length in dwords in 20 bits beside
    // the VMID: a longer IB would spill into the VMID and be fetched through
    // another VM.
    if (chunk_ib->ib_bytes / 4 > INDIRECT_BUFFER_LENGTH_MASK) {
      DRM_ERROR("IB of %u bytes is too long\n", chunk_ib->ib_bytes);
      return -EINVAL;
    }
    // Space is requested only for rings that parse the commands, where vm_handling copies the
    // program's IB into it. For other rings the size is 0 and the IB just refers to the program's
    // own address.
    r = zeduve_ib_get(adev, job->vm, ring->funcs->parse_cs ? chunk_ib->ib_bytes : 0, ZEDUVE_IB_POOL_DELAYED, ib);
    if (r) {
      DRM_ERROR("Failed to get ib !\n");
      return r;
    }
    ib->gpu_addr = chunk_ib->va_start;
    // Whole dwords only: 4096 bytes become 1024, and a remainder of one to three bytes is dropped.
    ib->length_dw = chunk_ib->ib_bytes / 4;
    ib->flags = chunk_ib->flags;
    ++j;
  }
  zeduve_ring* ring = to_zeduve_ring(p->entity->rq->sched);
  // Can only be checked once the ring is known, which is why parser_init accepts the fence chunk
  // without looking at it.
  if (p->uf_entry.tv.bo && ring->funcs->no_user_fence) return -EINVAL;
  // May block on earlier work of this context. It is done here because no buffer is reserved yet,
  // so the wait holds up no other user of them.
  return zeduve_ctx_wait_prev_fence(p->ctx, p->entity);
}

// --- dependencies -----------------------------------------------------------------------

int fence_deps(zeduve_cs_parser* p, const zeduve_cs_chunk* chunk) {
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  const auto* deps = static_cast<const drm_zeduve_cs_chunk_dep*>(chunk->kdata);
  // The division rounds down, so a trailing partial record is ignored and never read.
  const u32 num = chunk->length_dw * 4u / sizeof(drm_zeduve_cs_chunk_dep);
  for (u32 i = 0; i < num; ++i) {
    zeduve_ctx* ctx = zeduve_ctx_get(fpriv, deps[i].ctx_id);
    if (!ctx) return -EINVAL;
    drm_sched_entity* entity = nullptr;
    int r = zeduve_ctx_get_entity(ctx, deps[i].ip_type, deps[i].ip_instance, deps[i].ring, &entity);
    if (r) {
      zeduve_ctx_put(ctx);
      return r;
    }
    dma_fence* fence = zeduve_ctx_get_fence(ctx, entity, deps[i].handle);
    // The fence carries its own reference, so the context is not needed beyond this point and can
    // be dropped before the result is checked.
    zeduve_ctx_put(ctx);
    if (IS_ERR(fence)) return static_cast<int>(PTR_ERR(fence));
    if (!fence) continue;   // long finished
    // This kind waits only until the earlier job has been scheduled, not until it has finished.
    // The new reference on the inner fence is taken before the old one is dropped, because the
    // inner fence is part of the same scheduler fence object.
    if (chunk->chunk_id == ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES) {
      drm_sched_fence* s_fence = drm_sched_fence_from_fence(fence);
      dma_fence* old = fence;
      fence = s_fence ? dma_fence_get(&s_fence->scheduled) : nullptr;
      dma_fence_put(old);
    }
    r = zeduve_sync_add_fence(&p->job->sync, fence);
    dma_fence_put(fence);
    if (r) return r;
  }
  return 0;
}

// Shared by the binary and the timeline form; the binary form passes point 0 and no flags. The
// lookup returns a fence reference, which is dropped here whether or not the add succeeds.
int syncobj_lookup_add(zeduve_cs_parser* p, u32 handle, u64 point, u64 flags) {
  dma_fence* fence = nullptr;
  int r = drm_syncobj_find_fence(p->filp, handle, point, flags, &fence);
  if (r) {
    DRM_ERROR("syncobj %u failed to find fence @ %llu (%d)!\n", handle, static_cast<unsigned long long>(point), r);
    return r;
  }
  r = zeduve_sync_add_fence(&p->job->sync, fence);
  dma_fence_put(fence);
  return r;
}

int syncobj_in(zeduve_cs_parser* p, const zeduve_cs_chunk* chunk) {
  const auto* deps = static_cast<const drm_zeduve_cs_chunk_sem*>(chunk->kdata);
  const u32 num = chunk->length_dw * 4u / sizeof(drm_zeduve_cs_chunk_sem);
  for (u32 i = 0; i < num; ++i) {
    const int r = syncobj_lookup_add(p, deps[i].handle, 0, 0);
    if (r) return r;
  }
  return 0;
}

int syncobj_timeline_in(zeduve_cs_parser* p, const zeduve_cs_chunk* chunk) {
  const auto* deps = static_cast<const drm_zeduve_cs_chunk_syncobj*>(chunk->kdata);
  const u32 num = chunk->length_dw * 4u / sizeof(drm_zeduve_cs_chunk_syncobj);
  for (u32 i = 0; i < num; ++i) {
    const int r = syncobj_lookup_add(p, deps[i].handle, deps[i].point, deps[i].flags);
    if (r) return r;
  }
  return 0;
}

// Prepares the sync objects to be signalled, without touching them yet. Lookups and allocations
// happen here because submit has no way to fail once it starts to publish the fence.
int syncobj_out(zeduve_cs_parser* p, const zeduve_cs_chunk* chunk, bool timeline) {
  const u32 rec = timeline ? sizeof(drm_zeduve_cs_chunk_syncobj) : sizeof(drm_zeduve_cs_chunk_sem);
  const u32 num = chunk->length_dw * 4u / rec;
  // One signalling chunk per request, binary or timeline: a second would overwrite the array and
  // lose its references.
  if (p->post_deps) return -EINVAL;
  p->post_deps = static_cast<zeduve_cs_post_dep*>(kmalloc_array(num ? num : 1, sizeof(zeduve_cs_post_dep), GFP_KERNEL));
  p->num_post_deps = 0;
  if (!p->post_deps) return -ENOMEM;
  for (u32 i = 0; i < num; ++i) {
    zeduve_cs_post_dep* dep = &p->post_deps[i];
    u32 handle;
    u64 point = 0;
    if (timeline) {
      const auto* syncobj_deps = static_cast<const drm_zeduve_cs_chunk_syncobj*>(chunk->kdata);
      handle = syncobj_deps[i].handle;
      point = syncobj_deps[i].point;
    } else {
      handle = static_cast<const drm_zeduve_cs_chunk_sem*>(chunk->kdata)[i].handle;
    }
    dep->chain = nullptr;
    // Only a non-zero timeline point needs a chain node. A timeline record with point 0 is treated
    // like a binary one, and submit replaces its fence.
    if (point) {
      dep->chain = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
      if (!dep->chain) return -ENOMEM;
    }
    dep->syncobj = drm_syncobj_find(p->filp, handle);
    if (!dep->syncobj) {
      // This entry is not counted yet, so parser_fini will not see it and its chain must be freed
      // here. Entries before it are counted and are cleaned up there.
      kfree(dep->chain);
      return -EINVAL;
    }
    dep->point = point;
    // Counted last, so that each counted entry has a valid sync object to signal or release.
    ++p->num_post_deps;
  }
  return 0;
}

// Handles the chunks in the order the program gave them and stops at the first error. It needs
// p->job for the sync set, so it must follow parser_init; fences collected before an error stay
// with the job.
int dependencies(zeduve_cs_parser* p) {
  for (u32 i = 0; i < p->nchunks; ++i) {
    const zeduve_cs_chunk* chunk = &p->chunks[i];
    int r = 0;
    switch (chunk->chunk_id) {
      case ZEDUVE_CHUNK_ID_DEPENDENCIES:
      case ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES: r = fence_deps(p, chunk); break;
      case ZEDUVE_CHUNK_ID_SYNCOBJ_IN: r = syncobj_in(p, chunk); break;
      case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT: r = syncobj_timeline_in(p, chunk); break;
      case ZEDUVE_CHUNK_ID_SYNCOBJ_OUT: r = syncobj_out(p, chunk, false); break;
      case ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_SIGNAL: r = syncobj_out(p, chunk, true); break;
      default: break;
    }
    if (r) return r;
  }
  return 0;
}

// --- buffers ------------------------------------------------------------------------------

bool vram_full_visible(zeduve_device* adev) {
  // When the CPU can see all of VRAM, the separate budget for visible VRAM has no purpose, and
  // both bo_validate and the throttle skip it.
  WARN_ON(adev->visible_vram_size > adev->real_vram_size);
  return adev->visible_vram_size >= adev->real_vram_size;
}

// True for an exported or imported buffer that currently has a device attached. bo_validate does
// not move such a buffer towards its preferred place, even with budget left.
bool shared_with_attachments(zeduve_bo* bo) {
  auto* buf = static_cast<dma_buf*>(bo->tbo.base.dma_buf);
  return buf && !list_empty(&buf->attachments);
}

int bo_validate(zeduve_cs_parser* p, zeduve_bo* bo) {
  zeduve_device* adev = p->adev;
  ttm_operation_ctx ctx = {.interruptible = true};
  // A pinned buffer cannot move, so it is left where it is and costs no budget.
  if (bo->tbo.pin_count) return 0;
  u32 domain;
  // The check comes before the move: a positive budget always lets one
  // buffer move, however large, and the charge afterwards puts the device
  // in debt.
  if (p->bytes_moved < p->bytes_moved_threshold && !shared_with_attachments(bo)) {
    if (!vram_full_visible(adev) && (bo->flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED))
      domain = p->bytes_moved_vis < p->bytes_moved_vis_threshold ? bo->preferred_domains : bo->allowed_domains;
    else
      domain = bo->preferred_domains;
  } else {
    // Out of budget, the buffer may stay in any allowed domain, which avoids a move just to
    // improve its placement.
    domain = bo->allowed_domains;
  }
  for (;;) {
    zeduve_bo_placement_from_domain(bo, domain);
    const int r = ttm_bo_validate(&bo->tbo, &bo->placement, &ctx);
    // Charged even when the attempt failed, since evictions may already have moved data. Resetting
    // the context's count below prevents double charging: 4 MiB in a failed try and 2 MiB in the
    // next add up to 6 MiB, not 10.
    p->bytes_moved += ctx.bytes_moved;
    if (!vram_full_visible(adev) && zeduve_bo_in_cpu_visible_vram(bo)) p->bytes_moved_vis += ctx.bytes_moved;
    ctx.bytes_moved = 0;
    // Falls back from the preferred to the wider allowed domains when there is no room. The domain
    // test makes this happen at most once, so the loop ends.
    if (r == -ENOMEM && domain != bo->allowed_domains) {
      domain = bo->allowed_domains;
      continue;
    }
    return r;
  }
}

int validate_cb(void* param, zeduve_bo* bo) { return bo_validate(static_cast<zeduve_cs_parser*>(param), bo); }

int list_validate(zeduve_cs_parser* p, list_head* validated) {
  zeduve_bo_list_entry* lobj;
  list_for_each_entry(lobj, validated, tv.head) {
    const int r = bo_validate(p, ttm_to_zeduve_bo(lobj->tv.bo));
    if (r) return r;
  }
  return 0;
}

// Gathers, reserves and places every buffer the job needs. On success the reservations stay held,
// since vm_handling and submit rely on them; on failure parser_fini releases them.
int parser_bos(zeduve_cs_parser* p, const drm_zeduve_cs* cs) {
  zeduve_device* adev = p->adev;
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  zeduve_vm* vm = &fpriv->vm;
  zeduve_bo_list_entry* e;
  int r;
  INIT_LIST_HEAD(&p->validated);
  INIT_LIST_HEAD(&p->duplicates);
  if (cs->in.bo_list_handle) {
    // A request may name an existing list or bring an inline one, not both; the inline one was
    // already stored by parser_init.
    if (p->bo_list) return -EINVAL;
    r = zeduve_bo_list_get(fpriv, cs->in.bo_list_handle, &p->bo_list);
    if (r) return r;
  } else if (!p->bo_list) {
    // With neither given, an empty list is created, so the code below and in vm_handling can walk
    // p->bo_list without a null check.
    r = zeduve_bo_list_create(adev, p->filp, nullptr, 0, &p->bo_list);
    if (r) return r;
  }
  // Shared fence slots are set aside at reservation time, so that adding the fence in submit
  // cannot fail for want of memory.
  zeduve_bo_list_for_each_entry(e, p->bo_list) e->tv.num_shared = 2;
  zeduve_bo_list_get_list(p->bo_list, &p->validated);
  zeduve_vm_get_pd_bo(vm, &p->validated, &p->vm_pd);
  if (p->uf_entry.tv.bo && !ttm_to_zeduve_bo(p->uf_entry.tv.bo)->parent)
    list_add(&p->uf_entry.tv.head, &p->validated);
  // Pages of a user-pointer buffer cannot be pinned here: such buffers
  // take no part in submissions.
  zeduve_bo_list_for_each_userptr_entry(e, p->bo_list) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(e);
    e->user_pages = static_cast<page**>(kvmalloc_array(zeduve_bo_size(bo) / 4096, sizeof(page*), GFP_KERNEL | __GFP_ZERO));
    if (!e->user_pages) {
      DRM_ERROR("kvmalloc_array failure\n");
      return -ENOMEM;
    }
    kvfree(e->user_pages);
    e->user_pages = nullptr;
    return -EPERM;
  }
  // Reserves everything under one ticket, which resolves deadlocks between requests that take the
  // same buffers in a different order. Entries whose reservation object is already held by this
  // ticket go to the duplicates list instead of failing.
  r = ttm_eu_reserve_buffers(&p->ticket, &p->validated, true, &p->duplicates);
  if (r) {
    if (r != -ERESTARTSYS) DRM_ERROR("ttm_eu_reserve_buffers failed.\n");
    return r;
  }
  // From here on parser_fini must back off the reservations. It also marks the point after which
  // entries may own a chain.
  p->reserved = true;
  zeduve_bo_list_for_each_entry(e, p->bo_list) {
    zeduve_bo* bo = zeduve_bo_list_entry_bo(e);
    e->bo_va = zeduve_vm_bo_find(vm, bo);
    if (bo->tbo.base.dma_buf && !(bo->flags & ZEDUVE_GEM_CREATE_EXPLICIT_SYNC)) {
      // Allocated now for submit, which cannot report a failure once the job is queued. Buffers
      // with explicit sync are left out, so submit does not touch their exclusive slot.
      e->chain = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
      if (!e->chain) return -ENOMEM;
    }
  }
  zeduve_cs_get_threshold_for_moves(adev, &p->bytes_moved_threshold, &p->bytes_moved_vis_threshold);
  p->bytes_moved = 0;
  p->bytes_moved_vis = 0;
  // Page tables are placed first and draw on the same budget through validate_cb, so what they
  // move reduces what is left for the program's buffers.
  r = zeduve_vm_validate_pt_bos(adev, vm, validate_cb, p);
  if (r) {
    DRM_ERROR("zeduve_vm_validate_pt_bos() failed.\n");
    return r;
  }
  r = list_validate(p, &p->duplicates);
  if (r) return r;
  r = list_validate(p, &p->validated);
  if (r) return r;
  // Charges the actual amounts, which can exceed the thresholds because bo_validate checks the
  // budget before each move, not after.
  zeduve_cs_report_moved_bytes(adev, p->bytes_moved, p->bytes_moved_vis);
  zeduve_job* job = p->job;
  if (zeduve_bo* gds = p->bo_list->gds_obj) {
    // The job takes these ranges in units of 4096 bytes: an offset of 0x3000 becomes 3.
    job->gds_base = static_cast<u32>(zeduve_bo_gpu_offset(gds) >> 12);
    job->gds_size = static_cast<u32>(zeduve_bo_size(gds) >> 12);
  }
  if (zeduve_bo* gws = p->bo_list->gws_obj) {
    job->gws_base = static_cast<u32>(zeduve_bo_gpu_offset(gws) >> 12);
    job->gws_size = static_cast<u32>(zeduve_bo_size(gws) >> 12);
  }
  if (zeduve_bo* oa = p->bo_list->oa_obj) {
    job->oa_base = static_cast<u32>(zeduve_bo_gpu_offset(oa) >> 12);
    job->oa_size = static_cast<u32>(zeduve_bo_size(oa) >> 12);
  }
  if (p->uf_entry.tv.bo) {
    // The fence buffer needs a GART mapping before its GPU address is valid; only then is it added
    // to the offset stored by parser_init.
    r = zeduve_ttm_alloc_gart(p->uf_entry.tv.bo);
    if (r) return r;
    job->uf_addr += zeduve_bo_gpu_offset(ttm_to_zeduve_bo(p->uf_entry.tv.bo));
  }
  return 0;
}

// --- VM handling and synchronisation --------------------------------------------------

int sync_rings(zeduve_cs_parser* p) {
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  zeduve_bo_list_entry* e;
  list_for_each_entry(e, &p->validated, tv.head) {
    zeduve_bo* bo = ttm_to_zeduve_bo(e->tv.bo);
    const u32 mode = (bo->flags & ZEDUVE_GEM_CREATE_EXPLICIT_SYNC) ? ZEDUVE_SYNC_EXPLICIT : ZEDUVE_SYNC_NE_OWNER;
    const int r = zeduve_sync_resv(p->adev, &p->job->sync, bo->tbo.base.resv, mode, &fpriv->vm);
    if (r) return r;
  }
  return 0;
}

// Lets the ring check or patch the IBs, then brings the page tables up to date and makes the job
// wait for those updates. It needs the buffers reserved and validated by parser_bos.
int vm_handling(zeduve_cs_parser* p) {
  zeduve_device* adev = p->adev;
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  zeduve_vm* vm = &fpriv->vm;
  zeduve_job* job = p->job;
  zeduve_ring* ring = to_zeduve_ring(p->entity->rq->sched);
  int r;
  if (ring->funcs->parse_cs || ring->funcs->patch_cs_in_place) {
    for (u32 i = 0, j = 0; i < p->nchunks && j < job->num_ibs; ++i) {
      const zeduve_cs_chunk* chunk = &p->chunks[i];
      if (chunk->chunk_id != ZEDUVE_CHUNK_ID_IB) continue;
      const auto* chunk_ib = static_cast<const drm_zeduve_cs_chunk_ib*>(chunk->kdata);
      zeduve_ib* ib = &job->ibs[j++];
      const u64 va_start = chunk_ib->va_start & kVaHoleMask;
      zeduve_bo* aobj = nullptr;
      zeduve_bo_va_mapping* m = nullptr;
      r = zeduve_cs_find_mapping(p, va_start, &aobj, &m);
      if (r) {
        DRM_ERROR("IB va_start is invalid\n");
        return r;
      }
      // m->last is the last page, inclusive. A mapping of pages 16 to 19 ends at byte 81920: an IB
      // at 77824 may have 4096 bytes but not 4100. The sum cannot wrap, as a 48-bit address and a
      // 32-bit size fit easily in 64 bits.
      if (va_start + chunk_ib->ib_bytes > (m->last + 1) * 4096) {
        DRM_ERROR("IB va_start+ib_bytes is invalid\n");
        return -EINVAL;
      }
      void* kptr = nullptr;
      r = zeduve_bo_kmap(aobj, &kptr);
      if (r) return r;
      u8* bytes = static_cast<u8*>(kptr) + (va_start - m->start * 4096);
      if (ring->funcs->parse_cs) {
        // Parsing works on a private copy, so the program cannot alter the commands while they are
        // checked. The copy fits because ib_fill requested ib_bytes for such rings.
        memcpy(ib->ptr, bytes, chunk_ib->ib_bytes);
        zeduve_bo_kunmap(aobj);
        r = ring->funcs->parse_cs(p, job, ib);
      } else {
        ib->ptr = reinterpret_cast<u32*>(bytes);
        // Here the ring edits the program's buffer through the kernel mapping, so the unmapping
        // has to wait until the call has returned.
        r = ring->funcs->patch_cs_in_place(p, job, ib);
        zeduve_bo_kunmap(aobj);
      }
      if (r) return r;
    }
  }
  // A job without a VM needs no page-table work, only the waits on its buffers.
  if (!job->vm) return sync_rings(p);
  // Mappings that were removed are cleared first, then the remaining ones are updated. Each
  // update's fence is added to the job's sync, so the job cannot run with stale translations.
  r = zeduve_vm_clear_freed(adev, vm, nullptr);
  if (r) return r;
  if (fpriv->prt_va) {
    r = zeduve_vm_bo_update(adev, fpriv->prt_va, false);
    if (r) return r;
    r = zeduve_sync_vm_fence(&job->sync, fpriv->prt_va->last_pt_update);
    if (r) return r;
  }
  if (zeduve_mcbp || zeduve_sriov_vf(adev)) {
    if (!fpriv->csa_va) return -EINVAL;
    r = zeduve_vm_bo_update(adev, fpriv->csa_va, false);
    if (r) return r;
    r = zeduve_sync_vm_fence(&job->sync, fpriv->csa_va->last_pt_update);
    if (r) return r;
  }
  zeduve_bo_list_entry* e;
  zeduve_bo_list_for_each_entry(e, p->bo_list) {
    // A listed buffer that is not mapped in this VM has no page-table entries to update.
    if (!e->bo_va) continue;
    r = zeduve_vm_bo_update(adev, e->bo_va, false);
    if (r) return r;
    r = zeduve_sync_vm_fence(&job->sync, e->bo_va->last_pt_update);
    if (r) return r;
  }
  r = zeduve_vm_handle_moved(adev, vm);
  if (r) return r;
  // The directories come after all entry updates above, as those may have changed which tables
  // they point to.
  r = zeduve_vm_update_pdes(adev, vm, false);
  if (r) return r;
  r = zeduve_sync_vm_fence(&job->sync, zeduve_vm_last_update(vm));
  if (r) return r;
  // Read only now, after validation, because the root table may have been moved by it.
  job->vm_pd_addr = zeduve_gmc_pd_addr(zeduve_vm_root_bo(vm));
  return sync_rings(p);
}

// --- submit and clean-up ------------------------------------------------------------

void free_chains(zeduve_cs_parser* p) {
  if (!p->bo_list) return;
  zeduve_bo_list_entry* e;
  zeduve_bo_list_for_each_entry(e, p->bo_list) {
    kfree(e->chain);
    e->chain = nullptr;
  }
}

int submit(zeduve_cs_parser* p, drm_zeduve_cs* cs) {
  zeduve_device* adev = p->adev;
  zeduve_fpriv* fpriv = fpriv_of(p->filp);
  drm_sched_entity* entity = p->entity;
  zeduve_job* job = p->job;
  // Ownership leaves the parser here: on failure the job is freed below, and later it belongs to
  // the scheduler, so parser_fini must not see it.
  p->job = nullptr;
  int r = drm_sched_job_init(&job->base, entity, &fpriv->vm);
  if (r) {
    zeduve_job_free(job);
    return r;
  }
  mutex_lock(&adev->notifier_lock);
  // A separate reference for the parser, because the job may be gone soon after it is queued.
  // parser_fini drops it.
  p->fence = dma_fence_get(&job->base.s_fence->finished);
  u64 seq = 0;
  zeduve_ctx_add_fence(p->ctx, entity, p->fence, &seq);
  for (u32 i = 0; i < p->num_post_deps; ++i) {
    zeduve_cs_post_dep* dep = &p->post_deps[i];
    if (dep->chain && dep->point) {
      drm_syncobj_add_point(dep->syncobj, dep->chain, p->fence, dep->point);
      // The sync object owns the chain now; clearing the pointer keeps parser_fini from freeing
      // it.
      dep->chain = nullptr;
    } else {
      drm_syncobj_replace_fence(dep->syncobj, p->fence);
    }
  }
  if ((job->preamble_status & kPreambleIbPresent) && !p->ctx->preamble_presented) {
    job->preamble_status |= kPreambleIbPresentFirst;
    p->ctx->preamble_presented = true;
  }
  // The program can wait on this number or name it in a later dependency chunk. The job's own copy
  // must be set before the push below.
  cs->out.handle = seq;
  job->uf_sequence = seq;
  zeduve_job_free_resources(job);
  // Last use of the job: the scheduler may run and free it at any time after this call, so
  // everything below works from p->fence.
  drm_sched_entity_push_job(&job->base, entity);
  zeduve_vm_move_to_lru_tail(adev, &fpriv->vm);
  // Buffers shared with other devices get the submission as a new link of
  // the chain in their exclusive slot, so importers that only look there
  // still wait for it.
  zeduve_bo_list_entry* e;
  zeduve_bo_list_for_each_entry(e, p->bo_list) {
    if (!e->chain) continue;
    dma_resv* resv = e->tv.bo->base.resv;
    // The new link takes over the reference to the previous exclusive fence and holds one to this
    // submission, so a waiter on the slot waits for both.
    dma_fence_chain_init(e->chain, dma_resv_excl_fence(resv), dma_fence_get(p->fence), 1);
    dma_resv_add_shared_fence(resv, p->fence);
    resv->seq++;
    // The release store makes the initialised chain visible before the pointer to it, for readers
    // that do not hold the reservation.
    __atomic_store_n(&resv->fence_excl, &e->chain->base, __ATOMIC_RELEASE);
    resv->seq++;
    e->chain = nullptr;
  }
  // Attaches the fence to all reserved buffers and unlocks them, which is why reserved is cleared
  // next; backing off again would unlock them twice.
  ttm_eu_fence_buffer_objects(&p->ticket, &p->validated, p->fence);
  p->reserved = false;
  mutex_unlock(&adev->notifier_lock);
  return 0;
}

// Releases whatever the request holds, after success as well as after failure at any stage. It
// relies on the parser having started out zeroed and on each step clearing what it has handed
// over.
void parser_fini(zeduve_cs_parser* p) {
  if (p->reserved) {
    free_chains(p);
    ttm_eu_backoff_reservation(&p->ticket, &p->validated);
    p->reserved = false;
  }
  for (u32 i = 0; i < p->num_post_deps; ++i) {
    drm_syncobj_put(p->post_deps[i].syncobj);
    kfree(p->post_deps[i].chain);
  }
  kfree(p->post_deps);
  dma_fence_put(p->fence);
  if (p->ctx) {
    mutex_unlock(&p->ctx->lock);
    zeduve_ctx_put(p->ctx);
  }
  if (p->bo_list) zeduve_bo_list_put(p->bo_list);
  for (u32 i = 0; i < p->nchunks; ++i) kvfree(p->chunks[i].kdata);
  kvfree(p->chunks);
  if (p->job) zeduve_job_free(p->job);
  if (p->uf_entry.tv.bo) {
    zeduve_bo* uf = ttm_to_zeduve_bo(p->uf_entry.tv.bo);
    zeduve_bo_unref(&uf);
  }
}

}  // namespace

// --- the move throttle -------------------------------------------------------------------

void zeduve_cs_get_threshold_for_moves(zeduve_device* adev, u64* max_bytes, u64* max_vis_bytes) {
  // Budget is kept as time and converted by a shift, with 2^log2 bytes per microsecond. With log2
  // = 13, 8192000 bytes cost 1000 us, and the cap of 200000 us allows 1638400000 bytes. A value of
  // 0 gives no budget at all.
  const u32 log2 = adev->mm_stats_log2_max_mbps;
  if (!log2) {
    *max_bytes = 0;
    *max_vis_bytes = 0;
    return;
  }
  auto bytes_to_us = [log2](u64 bytes) { return static_cast<s64>(bytes >> log2); };
  // Debt shows as a negative time and yields 0 bytes, so no optional move happens until enough
  // time has passed to pay it off.
  auto us_to_bytes = [log2](s64 us) { return us > 0 ? static_cast<u64>(us) << log2 : 0; };
  // Pinned memory cannot be freed by moving buffers, so it is not part of the total. Clamping it
  // to the real size keeps the subtraction below from wrapping.
  const u64 pinned = adev->vram_pin_size < adev->real_vram_size ? adev->vram_pin_size : adev->real_vram_size;
  const u64 total_vram = adev->real_vram_size - pinned;
  const u64 used_vram = zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
  const u64 free_vram = used_vram >= total_vram ? 0 : total_vram - used_vram;
  zeduve_mm_stats* s = &adev->mm_stats;
  unsigned long flags;
  spin_lock_irqsave(&s->lock, flags);
  const s64 time_us = ktime_get_ns() / 1000;
  const s64 increment_us = time_us - s->last_update_us;
  s->last_update_us = time_us;
  // Time since the last call is added as credit, up to the cap. A long pause, or the first call,
  // therefore gives no more than the cap.
  s->accum_us = s->accum_us + increment_us < kUsUpperBound ? s->accum_us + increment_us : kUsUpperBound;
  // With plenty of free VRAM, allow moves at once up to a quarter of it.
  if (free_vram >= (128ull << 20) || free_vram >= total_vram / 8) {
    // Raises the credit but never lowers it. With 4 GiB free and log2 = 13, a quarter is 1 GiB or
    // 131072 us, which converts back to 1 GiB. On an APU the minimum is 0, which just cancels any
    // debt.
    const s64 min_us = (adev->flags & ZEDUVE_IS_APU) ? 0 : bytes_to_us(free_vram / 4);
    if (s->accum_us < min_us) s->accum_us = min_us;
  }
  *max_bytes = us_to_bytes(s->accum_us);
  if (!vram_full_visible(adev)) {
    const u64 total_vis = adev->visible_vram_size;
    const u64 used_vis = zeduve_vram_mgr_vis_usage(&adev->mman.vram_mgr);
    if (used_vis < total_vis) {
      const u64 free_vis = total_vis - used_vis;
      s->accum_us_vis =
          s->accum_us_vis + increment_us < kUsUpperBound ? s->accum_us_vis + increment_us : kUsUpperBound;
      // Same idea for visible VRAM, but only when at least half of it is free, and then up to half
      // of the free part.
      if (free_vis >= total_vis / 2 && s->accum_us_vis < bytes_to_us(free_vis / 2))
        s->accum_us_vis = bytes_to_us(free_vis / 2);
    }
    *max_vis_bytes = us_to_bytes(s->accum_us_vis);
  } else {
    *max_vis_bytes = 0;
  }
  spin_unlock_irqrestore(&s->lock, flags);
}

void zeduve_cs_report_moved_bytes(zeduve_device* adev, u64 num_bytes, u64 num_vis_bytes) {
  const u32 log2 = adev->mm_stats_log2_max_mbps;
  if (!log2) return;
  unsigned long flags;
  spin_lock_irqsave(&adev->mm_stats.lock, flags);
  // The subtraction may take the credit below zero. That debt slows later submissions, which is
  // how one large move is paid for afterwards.
  adev->mm_stats.accum_us -= static_cast<s64>(num_bytes >> log2);
  adev->mm_stats.accum_us_vis -= static_cast<s64>(num_vis_bytes >> log2);
  spin_unlock_irqrestore(&adev->mm_stats.lock, flags);
}

// Finds the buffer behind a program address and makes it usable for CPU access to an IB. Call it
// only after parser_bos, as the reservation check compares against this request's ticket.
int zeduve_cs_find_mapping(zeduve_cs_parser* parser, u64 addr, zeduve_bo** bo, zeduve_bo_va_mapping** map) {
  zeduve_vm* vm = vm_of(parser);
  zeduve_bo_va_mapping* mapping = zeduve_vm_find_mapping(vm, addr / 4096);
  if (!mapping || !zeduve_bo_va_buffer(mapping->bo_va)) return -EINVAL;
  *bo = zeduve_bo_va_buffer(mapping->bo_va);
  *map = mapping;
  // The buffer must be one this request reserved.
  if ((*bo)->tbo.base.resv->lock.ctx != &parser->ticket) return -EINVAL;
  // vm_handling treats the IB as one linear range, so the buffer is validated again with the
  // contiguous flag set. The flag stays on the buffer, and later calls skip this step.
  if (!((*bo)->flags & ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS)) {
    ttm_operation_ctx ctx = {};
    (*bo)->flags |= ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
    zeduve_bo_placement_from_domain(*bo, (*bo)->allowed_domains);
    const int r = ttm_bo_validate(&(*bo)->tbo, &(*bo)->placement, &ctx);
    if (r) return r;
  }
  return zeduve_ttm_alloc_gart(&(*bo)->tbo);
}

// --- the request ----------------------------------------------------------------------------

int zeduve_cs_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = drm_to_adev(dev);
  auto* cs = static_cast<drm_zeduve_cs*>(data);
  if (zeduve_ras_intr_triggered()) return -kEHWPOISON;
  if (!adev->accel_working) return -EBUSY;
  if (!filp->driver_priv) return -EINVAL;
  // Zeroed, so that parser_fini can tell from null pointers and zero counts what was never set up.
  zeduve_cs_parser parser = {};
  parser.adev = adev;
  parser.filp = filp;
  int r = parser_init(&parser, cs);
  if (r) {
    DRM_ERROR("Failed to initialize parser %d!\n", r);
    goto out;
  }
  // The order is fixed: ib_fill needs the job, parser_bos needs the sizes and offset stored by
  // parser_init, vm_handling needs the entity and the reservations, and submit needs all of them.
  r = ib_fill(&parser);
  if (r) goto out;
  r = dependencies(&parser);
  if (r) {
    DRM_ERROR("Failed in the dependencies handling %d!\n", r);
    goto out;
  }
  r = parser_bos(&parser, cs);
  // Interrupted or retryable requests are expected in normal use, so -ERESTARTSYS and -EAGAIN are
  // passed back without a log line.
  if (r) {
    if (r == -ENOMEM) DRM_ERROR("Not enough memory for command submission!\n");
    else if (r != -ERESTARTSYS && r != -EAGAIN) DRM_ERROR("Failed to process the buffer list %d!\n", r);
    goto out;
  }
  r = vm_handling(&parser);
  if (r) goto out;
  r = submit(&parser, cs);
out:
  // Reached on success too: the context lock and the references must be released there as well,
  // and what submit handed over has been cleared from the parser.
  parser_fini(&parser);
  return r;
}

}  // namespace orv
