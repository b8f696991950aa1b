// Validation of program-supplied UVD decode IBs for the physical-mode decode
// rings: the packet walk, the two passes over the buffer commands (placement
// into the engine's 256 MB segments, relocation and size checks), the
// message step with the handle table, and the decode-size step.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Walks a decode IB packet by packet and hands each write of the command register to a callback,
// while a shared context keeps the positions of the latest address words. On engines without
// 64-bit addressing, a first pass moves the named buffers into reach. The second pass then
// replaces their addresses in the IB with GPU addresses and checks their sizes. A decode message
// fills the size table that later commands are measured against, and messages also keep the
// device's handle table current. Buffers are reached through an ops table.
constexpr const char* kSource = "drivers/gpu/drm/dov/zeduve/zeduve_uvd_cs.cpp";

// The register offsets a user IB may write, the same on every chip.
constexpr u32 kData0 = regs::uvd::legacy(regs::uvd::GPCOM_VCPU_DATA0);
constexpr u32 kData1 = regs::uvd::legacy(regs::uvd::GPCOM_VCPU_DATA1);
constexpr u32 kCmd = regs::uvd::legacy(regs::uvd::GPCOM_VCPU_CMD);
constexpr u32 kEngineCntl = regs::uvd::legacy(regs::uvd::ENGINE_CNTL);
constexpr u32 kNoOp = regs::uvd::legacy(regs::uvd::NO_OP);
// A packet writes consecutive registers, so the numbering matters: DATA0 and DATA1 are neighbours,
// and one packet starting at 0x3BC4 can set both address halves.
static_assert(kData0 == 0x3BC4 && kData1 == 0x3BC5 && kCmd == 0x3BC3 && kEngineCntl == 0x3BC6 && kNoOp == 0x3BFF);

constexpr u64 kSegment = 256ull * 1024 * 1024;

// State of one check, shared by the walk and its callbacks. data0 and data1 are positions in the
// IB, not values, so a callback can both read the address and overwrite it. buf_sizes points at
// the five-entry table in zeduve_uvd_cs_check.
struct zeduve_uvd_cs_ctx {
  zeduve_device* adev;
  drm_file* filp;
  u32* ib;
  u32 length_dw;
  u32 reg, count;
  u32 data0, data1;
  u32 idx;
  bool has_msg_cmd;
  u32* buf_sizes;
  const zeduve_uvd_cs_ops* ops;
  void* data;
};

using pass_fn = int (*)(zeduve_uvd_cs_ctx* ctx);

// Once the second pass has relocated a command, the same two words hold a GPU address, so this
// yields the program's address only before that.
u64 cmd_addr(const zeduve_uvd_cs_ctx* ctx) {
  return u64{ctx->ib[ctx->data1]} << 32 | ctx->ib[ctx->data0];
}

// Both page bounds are inclusive: map_start 0x100 and map_last 0x103 cover addresses 0x100000 to
// 0x103FFF.
int find(zeduve_uvd_cs_ctx* ctx, u64 addr, zeduve_uvd_cs_buf* buf) {
  *buf = {};
  int r = ctx->ops->find(ctx->data, addr, buf);
  // The relocation below measures from the mapping's first page: an answer
  // that does not cover the address is no answer.
  if (!r && (addr / 4096 < buf->map_start || addr / 4096 > buf->map_last)) r = -EINVAL;
  if (r) DRM_ERROR("Can't find BO for addr 0x%08llx\n", static_cast<unsigned long long>(addr));
  return r;
}

// Leaves the IB untouched, because the second pass looks the buffers up again by the same
// addresses. Moving the buffers before any GPU address is written also keeps a later move from
// making a relocated address stale.
int zeduve_uvd_cs_pass1(zeduve_uvd_cs_ctx* ctx) {
  const u64 addr = cmd_addr(ctx);
  zeduve_uvd_cs_buf buf;
  if (int r = find(ctx, addr, &buf)) return r;
  const u32 cmd = ctx->ib[ctx->idx] >> 1;
  return ctx->ops->force_segment(ctx->data, &buf, cmd == 0 || cmd == 3);
}

// The minimum sizes a decode message asks for; fills the size table.
int zeduve_uvd_cs_msg_decode(zeduve_device* adev, const u32* msg, u32* buf_sizes) {
  const u32 stream_type = msg[4];
  const u32 width = msg[6];
  const u32 height = msg[7];
  const u32 dpb_size = msg[9];
  const u32 pitch = msg[28];
  const u32 level = msg[57];
  const u32 width_in_mb = width / 16;
  // Rounds to an even count of macroblocks: 1080 / 16 is 67, plus 1 gives 68. A height of 16 or
  // more gives at least 2, so fs_in_mb is not zero when it is used as a divisor below.
  const u32 height_in_mb = ((height / 16) + 1) & ~1u;
  const u32 fs_in_mb = width_in_mb * height_in_mb;
  u32 image_size, min_dpb_size, num_dpb_buffer, min_ctx_size = 0xFFFFFFFF;

  // These bounds also keep the 32-bit sizes below from wrapping: 4096 x 4096 with 17 buffers needs
  // 25165824 * 17 = 427819008 bytes for the images.
  if (width < 16 || width > 4096 || height < 16 || height > 4096) {
    static bool warned;
    if (!warned) {
      warned = true;
      const device* dev = adev->dev;
      warn_at(kSource, __LINE__, 9, "%s %s: Invalid UVD decoding dimensions (%dx%d)!\n",
              dev ? dev_driver_string(dev) : "", dev ? dev_name(dev) : "", width, height);
    }
    return -EINVAL;
  }
  // 1.5 bytes per pixel, rounded up to 1 KB: 1920 x 1080 gives 3110400, then 3110912.
  image_size = width * height;
  image_size += image_size / 2;
  image_size = (image_size + 1023) & ~1023u;

  auto level_limit = [&]() -> u32 {
    switch (level) {
      case 30: return 8100;
      case 31: return 18000;
      case 32: return 20480;
      case 41: return 32768;
      case 42: return 34816;
      case 50: return 110400;
      default: return 184320;
    }
  };
  switch (stream_type) {
    case 0:
    case 7: {
      // At 1920 x 1080 and level 41 this is 32768 / 8160 = 4, plus 1, so 5 buffers. Small frames
      // would give very large counts, hence the cap of 17.
      num_dpb_buffer = level_limit() / fs_in_mb + 1;
      if (num_dpb_buffer > 17) num_dpb_buffer = 17;
      min_dpb_size = image_size * num_dpb_buffer;
      if (stream_type == 0) {
        min_dpb_size += fs_in_mb * num_dpb_buffer * 192 + fs_in_mb * 32;
      } else if (adev->uvd.use_ctx_buf) {
        // With a separate context buffer, the per-macroblock data is left out of the DPB minimum
        // and becomes the minimum for command 0x206 instead.
        min_ctx_size = fs_in_mb * num_dpb_buffer * 192;
      } else {
        min_dpb_size += fs_in_mb * num_dpb_buffer * 192 + fs_in_mb * 32;
      }
      break;
    }
    case 1: {
      const u32 m = width_in_mb > height_in_mb ? width_in_mb : height_in_mb;
      min_dpb_size = image_size * 3 + fs_in_mb * 128 + width_in_mb * 64 + width_in_mb * 128 + ((m * 112 + 63) & ~63u);
      break;
    }
    case 3:
      min_dpb_size = image_size * 3;
      break;
    case 4:
      min_dpb_size = image_size * 3 + fs_in_mb * 64 + fs_in_mb * 32;
      break;
    case 8:
      min_dpb_size = 0;
      break;
    case 16: {
      // A low byte above 15 is refused here, not capped as in the level-based case.
      num_dpb_buffer = (msg[59] & 0xFF) + 2;
      if (num_dpb_buffer > 17) return -EINVAL;
      const u32 w16 = (width + 15) & ~15u, h16 = (height + 15) & ~15u;
      const u32 image16 = ((w16 * h16 * 3 / 2) + 255) & ~255u;
      min_dpb_size = image16 * num_dpb_buffer;
      min_ctx_size = ((width + 255) / 16) * ((height + 255) / 16) * 16 * num_dpb_buffer + 52 * 1024;
      break;
    }
    default:
      DRM_ERROR("UVD codec not handled %d!\n", stream_type);
      return -EINVAL;
  }
  if (pitch < width || pitch > 4096) {
    DRM_ERROR("Invalid UVD decoding target pitch!\n");
    return -EINVAL;
  }
  if (dpb_size < min_dpb_size) {
    DRM_ERROR("Invalid dpb_size in UVD message (%d / %d)!\n", dpb_size, min_dpb_size);
    return -EINVAL;
  }
  // The table is written only after the checks have passed. A pitch of 2048 and a height of 1080
  // ask for 3317760 bytes in entry 2.
  buf_sizes[1] = dpb_size;
  buf_sizes[2] = pitch * height * 3 / 2;
  buf_sizes[4] = min_ctx_size;
  adev->uvd.decode_image_width = width;
  return 0;
}

// Create claims a free slot, decode needs a slot held by the same drm_file, and destroy succeeds
// even when no slot matches. Past the size check, errors are kept in r instead of returned, so
// that the kunmap at the end is reached.
int zeduve_uvd_cs_msg(zeduve_uvd_cs_ctx* ctx, zeduve_uvd_cs_buf* buf, u32 offset) {
  zeduve_device* adev = ctx->adev;
  zeduve_uvd& uvd = adev->uvd;
  const u32 max_handles = uvd.max_handles <= ZEDUVE_MAX_UVD_HANDLES ? uvd.max_handles : ZEDUVE_MAX_UVD_HANDLES;
  if (offset & 0x3F) {
    DRM_ERROR("UVD messages must be 64 byte aligned!\n");
    return -EINVAL;
  }
  const u32* ptr = nullptr;
  u64 size = 0;
  int r = ctx->ops->kmap(ctx->data, buf, &ptr, &size);
  if (r) {
    DRM_ERROR("Failed mapping the UVD) message (%ld)!\n", static_cast<long>(r));
    return r;
  }
  // The words the checks read must lie inside the mapped buffer.
  if (size < offset || size - offset < UVD_MSG_CHECKED_DWORDS * 4) {
    ctx->ops->kunmap(ctx->data, buf);
    DRM_ERROR("UVD message outside its buffer!\n");
    return -EINVAL;
  }
  // offset is a multiple of 64 bytes, so the division is exact. The decode checks read as far as
  // msg[59], so UVD_MSG_CHECKED_DWORDS must be at least 60.
  const u32* msg = ptr + offset / 4;
  const u32 msg_type = msg[1];
  const u32 handle = msg[2];
  r = 0;
  if (handle == 0) {
    DRM_ERROR("Invalid UVD handle!\n");
    r = -EINVAL;
  } else if (msg_type == UVD_MSG_CREATE) {
    for (u32 i = 0; i < max_handles; ++i)
      if (static_cast<u32>(__atomic_load_n(&uvd.handles[i], __ATOMIC_RELAXED)) == handle) {
        DRM_ERROR(")Handle 0x%x already in use!\n", handle);
        r = -EINVAL;
        break;
      }
    if (!r) {
      r = -ENOSPC;
      for (u32 i = 0; i < max_handles; ++i) {
        s32 expected = 0;
        // The swap succeeds only while the slot is still 0, so two submitters can't win the same
        // one.
        if (__atomic_compare_exchange_n(&uvd.handles[i], &expected, static_cast<s32>(handle), false,
                                        __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
          uvd.filp[i] = ctx->filp;
          r = 0;
          break;
        }
      }
      if (r) DRM_ERROR("No more free UVD handles!\n");
    }
  } else if (msg_type == UVD_MSG_DECODE) {
    r = zeduve_uvd_cs_msg_decode(adev, msg, ctx->buf_sizes);
    if (!r) {
      // Tells a handle missing from the table, which stays -ENOENT and is logged after the loop,
      // from one held by another file, which becomes -EINVAL.
      r = -ENOENT;
      for (u32 i = 0; i < max_handles; ++i)
        if (static_cast<u32>(__atomic_load_n(&uvd.handles[i], __ATOMIC_RELAXED)) == handle) {
          if (uvd.filp[i] != ctx->filp) {
            DRM_ERROR("UVD handle collision detected!\n");
            r = -EINVAL;
          } else {
            r = 0;
          }
          break;
        }
      if (r == -ENOENT) DRM_ERROR("Invalid UVD handle 0x%x!\n", handle);
    }
  } else if (msg_type == UVD_MSG_DESTROY) {
    for (u32 i = 0; i < max_handles; ++i) {
      s32 expected = static_cast<s32>(handle);
      (void)__atomic_compare_exchange_n(&uvd.handles[i], &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    }
  } else {
    DRM_ERROR("Illegal UVD message type (%d)!\n", msg_type);
    r = -EINVAL;
  }
  ctx->ops->kunmap(ctx->data, buf);
  return r;
}

int zeduve_uvd_cs_pass2(zeduve_uvd_cs_ctx* ctx) {
  zeduve_device* adev = ctx->adev;
  const u64 addr = cmd_addr(ctx);
  zeduve_uvd_cs_buf buf;
  if (int r = find(ctx, addr, &buf)) return r;
  // With map_start 0x100, map_last 0x103, addr 0x101040 and gpu_offset 0x8000000, start is
  // 0x8001040 and end is 0x8004000, which leaves 0x2FC0 bytes for the command.
  const u64 start = buf.gpu_offset + (addr - buf.map_start * 4096);
  const u64 end = buf.gpu_offset + (buf.map_last - buf.map_start + 1) * 4096;
  ctx->ib[ctx->data0] = static_cast<u32>(start);
  ctx->ib[ctx->data1] = static_cast<u32>(start >> 32);
  const u32 cmd = ctx->ib[ctx->idx] >> 1;
  // An entry still at 0xFFFFFFFF refuses nearly any buffer, so commands 1 and 2 can't pass ahead
  // of a decode message.
  if (cmd < 0x4) {
    if (end - start < ctx->buf_sizes[cmd]) {
      DRM_ERROR("buffer (%d) to small (%d / %d)!\n", cmd, static_cast<u32>(end - start), ctx->buf_sizes[cmd]);
      return -EINVAL;
    }
  } else if (cmd == 0x206) {
    if (end - start < ctx->buf_sizes[4]) {
      DRM_ERROR("buffer (%d) to small (%d / %d)!\n", cmd, static_cast<u32>(end - start), ctx->buf_sizes[4]);
      return -EINVAL;
    }
  } else if (cmd != 0x100 && cmd != 0x204) {
    DRM_ERROR("invalid UVD command %X!\n", cmd);
    return -EINVAL;
  }
  if (!adev->uvd.address_64_bit) {
    // end is exclusive, hence end - 1: a buffer ending at 0x10000000 still lies in segment 0,
    // while one from 0x0FFFF000 to 0x10001000 spans segments 0 and 1 and is refused.
    if ((start >> 28) != ((end - 1) >> 28)) {
      DRM_ERROR("reloc %llX-%llX crossing 256MB boundary!\n", static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(end));
      return -EINVAL;
    }
    const u64 vcpu = adev->uvd.inst ? adev->uvd.inst[0].gpu_addr : 0;
    if ((cmd == 0 || cmd == 0x3) && (start >> 28) != (vcpu >> 28)) {
      DRM_ERROR("msg/fb buffer %llX-%llX out of 256MB segment!\n", static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(end));
      return -EINVAL;
    }
  }
  if (cmd == 0) {
    ctx->has_msg_cmd = true;
    return zeduve_uvd_cs_msg(ctx, &buf, static_cast<u32>(addr - buf.map_start * 4096));
  }
  // Commands come in IB order, so the message must be first. A command 3 ahead of it can pass the
  // fixed 2048-byte check and is stopped here.
  if (!ctx->has_msg_cmd) {
    DRM_ERROR("Message needed before other commands are send!\n");
    return -EINVAL;
  }
  return 0;
}

// Accepts type 0 and type 2 packets only. count is one less than the number of values: header
// 0x00013BC4 carries two, for 0x3BC4 and 0x3BC5. The callback runs with idx on the command's own
// dword and must not move it.
int zeduve_uvd_cs_packets(zeduve_uvd_cs_ctx* ctx, pass_fn cb) {
  for (ctx->idx = 0; ctx->idx < ctx->length_dw;) {
    const u32 h = ctx->ib[ctx->idx];
    const u32 type = h >> 30;
    if (type == 0) {
      ctx->reg = h & 0xFFFF;
      ctx->count = (h >> 16) & 0x3FFF;
      ++ctx->idx;
      for (u32 i = 0; i <= ctx->count; ++i) {
        // count comes from the program and may reach past the end, so the bound is tested for each
        // value.
        if (ctx->idx >= ctx->length_dw) {
          DRM_ERROR("Register command after end of CS!\n");
          return -EINVAL;
        }
        const u32 reg = ctx->reg + i;
        if (reg == kData0) {
          ctx->data0 = ctx->idx;
        } else if (reg == kData1) {
          ctx->data1 = ctx->idx;
        } else if (reg == kCmd) {
          if (int r = cb(ctx)) return r;
        } else if (reg != kEngineCntl && reg != kNoOp) {
          DRM_ERROR("Invalid reg 0x%X!\n", reg);
          return -EINVAL;
        }
        ++ctx->idx;
      }
    } else if (type == 2) {
      ++ctx->idx;
    } else {
      DRM_ERROR("Unknown packet type %d !\n", type);
      return -EINVAL;
    }
  }
  return 0;
}

// The services of a real submission: the submitter's VM and buffers.
struct parser_data {
  zeduve_cs_parser* p;
};
// The GPU offset is read on each call, so the second pass sees where the first one left the
// buffer.
int parser_find(void* data, u64 addr, zeduve_uvd_cs_buf* out) {
  auto* d = static_cast<parser_data*>(data);
  zeduve_bo* bo = nullptr;
  zeduve_bo_va_mapping* m = nullptr;
  const int r = zeduve_cs_find_mapping(d->p, addr, &bo, &m);
  if (r) return r;
  out->bo = bo;
  out->gpu_offset = zeduve_bo_gpu_offset(bo);
  out->map_start = m->start;
  out->map_last = m->last;
  return 0;
}
// Limits every placement of the buffer to the engine's first 256 MB segment.
void zeduve_uvd_force_into_uvd_segment(zeduve_bo* bo) {
  for (u32 i = 0; i < bo->placement.num_placement; ++i) {
    bo->placements[i].fpfn = 0;
    bo->placements[i].lpfn = static_cast<u32>(kSegment / 4096);
  }
}
int parser_force_segment(void*, zeduve_uvd_cs_buf* buf, bool vram_only) {
  zeduve_bo* bo = buf->bo;
  if (vram_only) {
    // The segment limit edits the placement list in place, so it has to follow the rebuilding of
    // that list.
    bo->allowed_domains = ZEDUVE_GEM_DOMAIN_VRAM;
    zeduve_bo_placement_from_domain(bo, bo->allowed_domains);
  }
  zeduve_uvd_force_into_uvd_segment(bo);
  ttm_operation_ctx tctx = {.interruptible = false};
  const int r = ttm_bo_validate(&bo->tbo, &bo->placement, &tctx);
  // Validation may have moved the buffer, so the earlier offset can't be kept.
  buf->gpu_offset = zeduve_bo_gpu_offset(bo);
  return r;
}
int parser_kmap(void*, zeduve_uvd_cs_buf* buf, const u32** ptr, u64* size) {
  void* p = nullptr;
  const int r = zeduve_bo_kmap(buf->bo, &p);
  if (r) return r;
  *ptr = static_cast<const u32*>(p);
  *size = zeduve_bo_size(buf->bo);
  return 0;
}
void parser_kunmap(void*, zeduve_uvd_cs_buf* buf) { zeduve_bo_kunmap(buf->bo); }
constexpr zeduve_uvd_cs_ops kParserOps = {
    .find = parser_find, .force_segment = parser_force_segment, .kmap = parser_kmap, .kunmap = parser_kunmap};

}  // namespace

int zeduve_uvd_cs_check(zeduve_device* adev, drm_file* filp, u32* ib, u32 length_dw, const zeduve_uvd_cs_ops* ops,
                        void* data) {
  // The table lasts for one check: a decode message in one IB sets no sizes for the next.
  u32 buf_sizes[5] = {2048, 0xFFFFFFFF, 0xFFFFFFFF, 2048, 0xFFFFFFFF};
  zeduve_uvd_cs_ctx ctx = {};
  ctx.adev = adev;
  ctx.filp = filp;
  ctx.ib = ib;
  ctx.length_dw = length_dw;
  ctx.buf_sizes = buf_sizes;
  ctx.ops = ops;
  ctx.data = data;
  if (length_dw % 16) {
    DRM_ERROR("UVD IB length (%d) not 16 dwords aligned!\n", length_dw);
    return -EINVAL;
  }
  if (!adev->uvd.address_64_bit) {
    if (int r = zeduve_uvd_cs_packets(&ctx, zeduve_uvd_cs_pass1)) return r;
  }
  if (int r = zeduve_uvd_cs_packets(&ctx, zeduve_uvd_cs_pass2)) return r;
  // An empty IB, or one holding only filler and plain register writes, ends here.
  if (!ctx.has_msg_cmd) {
    DRM_ERROR("UVD-IBs need a msg command!\n");
    return -EINVAL;
  }
  return 0;
}

int zeduve_uvd_ring_parse_cs(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib) {
  // The job runs without a VM, at the sub-allocator's GPU address, so the program's virtual
  // addresses inside the IB have to be replaced.
  job->vm = nullptr;
  ib->gpu_addr = zeduve_sa_bo_gpu_addr(ib->sa_bo);
  parser_data d = {p};
  return zeduve_uvd_cs_check(p->adev, p->filp, ib->ptr, ib->length_dw, &kParserOps, &d);
}

}  // namespace orv
