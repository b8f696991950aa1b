// VCN 3.0: the decode-message check of program IBs.  A submission to the
// second instance whose create message names a codec that only the first
// instance serves is moved to the first instance's decode scheduler; every
// field read from the message is bounded by the buffer that holds it.
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

u32 le32_at(const u8* p) {
  u32 v;
  memcpy(&v, p, 4);
  return v;
}

}  // namespace

int vcn_v3_0_dec_walk_ib(const u32* ib, u32 length_dw, u32 data0, u32 data1, u32 cmd, vcn_v3_0_msg_fn msg,
                         void* ctx) {
  u32 msg_lo = 0, msg_hi = 0;
  for (u32 i = 0; i + 1 < length_dw; i += 2) {
    const u32 reg = ib[i], val = ib[i + 1];
    if (reg == data0) {
      msg_lo = val;
    } else if (reg == data1) {
      msg_hi = val;
    } else if (reg == cmd && val == 0) {
      const int r = msg(ctx, (u64(msg_hi) & 0xFFFF) << 32 | msg_lo);
      if (r) return r;
    }
  }
  return 0;
}

int vcn_v3_0_dec_msg_check(const u8* msg, u64 avail, vcn_v3_0_limit_fn limit, void* ctx) {
  if (avail < 16) {
    DRM_ERROR("VCN messages must be at least 4 DWORDs!\n");
    return -EINVAL;
  }
  const u32 size = le32_at(msg + 4);
  if (size > avail) {
    DRM_ERROR("VCN message header does not fit in BO!\n");
    return -EINVAL;
  }
  if (le32_at(msg + 12) != 0) return 0;   // only create messages are inspected
  const u64 s = size / 4;
  const u64 n = le32_at(msg + 8);
  if (s < n || s < 4 * n + 6) {
    DRM_ERROR("VCN message has too many buffers!\n");
    return -EINVAL;
  }
  for (u64 k = 0; k < n; ++k) {
    const u8* d = msg + 24 + 16 * k;
    if (le32_at(d) != 1) continue;
    const u64 off = le32_at(d + 4), len = le32_at(d + 8);
    if (len < 4 || off + len > avail) {
      DRM_ERROR("VCN message buffer exceeds BO bounds!\n");
      return -EINVAL;
    }
    const u32 codec = le32_at(msg + off);
    if (codec == 7 || codec == 16 || codec == 17) continue;
    const int r = limit(ctx);
    if (r) return r;
  }
  return 0;
}

namespace {

struct check_ctx {
  zeduve_cs_parser* p;
};

int limit_sched(void* c) { return vcn_v3_0_limit_sched(static_cast<check_ctx*>(c)->p); }


int vcn_v3_0_dec_msg(void* c, u64 addr) {
  zeduve_cs_parser* p = static_cast<check_ctx*>(c)->p;
  zeduve_bo* bo = nullptr;
  zeduve_bo_va_mapping* map = nullptr;
  int r = zeduve_cs_find_mapping(p, addr, &bo, &map);
  if (r) {
    DRM_ERROR("Can't find BO for addr 0x%08Lx\n", static_cast<unsigned long long>(addr));
    return r;
  }
  const u64 start = map->start * 4096;
  const u64 end = (map->last + 1) * 4096;
  if (addr & 7) {
    DRM_ERROR("VCN messages must be 8 byte aligned!\n");
    return -EINVAL;
  }
  if (end - addr < 16) {
    DRM_ERROR("VCN messages must be at least 4 DWORDs!\n");
    return -EINVAL;
  }
  bo->flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
  zeduve_bo_placement_from_domain(bo, bo->allowed_domains);
  ttm_operation_ctx tctx{};
  r = ttm_bo_validate(&bo->tbo, &bo->placement, &tctx);
  if (r) {
    DRM_ERROR("Failed validating the VCN message BO (%d)!\n", r);
    return r;
  }
  void* ptr = nullptr;
  r = zeduve_bo_kmap(bo, &ptr);
  if (r) {
    DRM_ERROR("Failed mapping the VCN message (%d)!\n", r);
    return r;
  }
  // The message lies at the mapping's offset into the buffer; the bytes
  // readable end at the mapping's end or the buffer's, whichever is first.
  const u64 pos = map->offset + (addr - start);
  const u64 bo_size = bo->tbo.base.size;
  u64 avail = end - addr;
  if (pos >= bo_size) avail = 0;
  else if (bo_size - pos < avail) avail = bo_size - pos;
  if (avail < 16) {
    DRM_ERROR("VCN message header does not fit in BO!\n");
    zeduve_bo_kunmap(bo);
    return -EINVAL;
  }
  r = vcn_v3_0_dec_msg_check(static_cast<const u8*>(ptr) + pos, avail, limit_sched, c);
  zeduve_bo_kunmap(bo);
  return r;
}

}  // namespace

int vcn_v3_0_limit_sched(zeduve_cs_parser* p) {
  zeduve_device* adev = p->adev;
  // The create message must come in the entity's first submission.
  if (drm_sched_atomic_read(&p->entity->fence_seq)) return -EINVAL;
  zeduve_gpu_sched_list& list = adev->gpu_sched[ZEDUVE_RING_TYPE_VCN_DEC][1];
  if (!list.num_scheds) return -EINVAL;
  // The entity keeps the list pointer: the device's own list, whose first
  // entry is the first instance's decode scheduler.
  drm_sched_entity_modify_sched(p->entity, list.sched, 1);
  return 0;
}

int vcn_v3_0_dec_ring_patch_cs_in_place(zeduve_cs_parser* p, zeduve_job*, zeduve_ib* ib) {
  zeduve_ring* ring = container_of(p->entity->rq->sched, zeduve_ring, sched);
  if (!ring->me) return 0;   // the first instance decodes anything
  const zeduve_vcn_reg& in = p->adev->vcn.internal;
  check_ctx c{p};
  return vcn_v3_0_dec_walk_ib(ib->ptr, ib->length_dw, in.data0 & 0xFFFF, in.data1 & 0xFFFF, in.cmd & 0xFFFF,
                              vcn_v3_0_dec_msg, &c);
}

}  // namespace orv
