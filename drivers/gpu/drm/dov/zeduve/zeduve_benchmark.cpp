// The buffer-move benchmark and test: repeated copies between GTT and VRAM
// timed in ticks, and a pattern test of GTT->VRAM->GTT copies over most of
// the GART aperture.  Both run on the buffer-move ring of the copy engine
// and release everything they made, whatever fails.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

using ull = unsigned long long;
constexpr u32 kIterations = 1024;
constexpr u32 kTestSize = 1024 * 1024;

int create_kernel_bo(zeduve_device* adev, u32 size, u32 domain, zeduve_bo** bo) {
  zeduve_bo_param bp = {};
  bp.size = size;
  bp.byte_align = 4096;
  bp.domain = domain;
  bp.type = ttm_bo_type_kernel;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  return zeduve_bo_create(adev, &bp, bo);
}

// Reserved, pinned in `domain`, given a GART address, unreserved: 0 or the
// first error (the buffer stays for the caller to release).
int pin_for_copy(zeduve_bo* bo, u32 domain, u64* addr) {
  int r = zeduve_bo_reserve(bo, false);
  if (r) return r;
  r = zeduve_bo_pin(bo, domain);
  if (r) {
    zeduve_bo_unreserve(bo);
    return r;
  }
  r = zeduve_ttm_alloc_gart(&bo->tbo);
  zeduve_bo_unreserve(bo);
  if (r) return r;
  *addr = zeduve_bo_gpu_offset(bo);
  return 0;
}

void unpin_drop(zeduve_bo** bo) {
  if (!*bo) return;
  if (!zeduve_bo_reserve(*bo, true)) {
    if (zeduve_bo_is_pinned(*bo)) zeduve_bo_unpin(*bo);
    zeduve_bo_unreserve(*bo);
  }
  zeduve_bo_unref(bo);
}

int benchmark_do_move(zeduve_device* adev, u32 size, u64 saddr, u64 daddr, u32 n, u32* time_ms) {
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  const u32 start = jiffies;
  for (u32 i = 0; i < n; ++i) {
    dma_fence* fence = nullptr;
    int r = zeduve_copy_buffer(ring, saddr, daddr, size, nullptr, &fence, false, false, false);
    if (r) return r;
    const long t = dma_fence_wait(fence, false);
    dma_fence_put(fence);
    if (t) return static_cast<int>(t);
  }
  jiffies_update();
  *time_ms = jiffies_to_msecs(jiffies - start);
  return 0;
}

void benchmark_move(zeduve_device* adev, u32 size, u32 sdomain, u32 ddomain) {
  zeduve_bo *sobj = nullptr, *dobj = nullptr;
  u64 saddr = 0, daddr = 0;
  int r = create_kernel_bo(adev, size, sdomain, &sobj);
  if (!r) r = pin_for_copy(sobj, sdomain, &saddr);
  if (!r) r = create_kernel_bo(adev, size, ddomain, &dobj);
  if (!r) r = pin_for_copy(dobj, ddomain, &daddr);
  if (r) {
    DRM_ERROR("Error while benchmarking BO move.\n");
  } else if (adev->mman.buffer_funcs) {
    u32 time = 0;
    if (!benchmark_do_move(adev, size, saddr, daddr, kIterations, &time) && time > 0) {
      const u32 throughput = (kIterations * (size >> 10)) / time;
      DRM_INFO("zeduve: %s %u bo moves of %u kB from %d to %d in %u ms, throughput: %u Mb/s or %u MB/s\n", "dma",
               kIterations, size >> 10, static_cast<int>(sdomain), static_cast<int>(ddomain), time, throughput * 8,
               throughput);
    }
  }
  unpin_drop(&sobj);
  unpin_drop(&dobj);
}

constexpr u32 kModes[][2] = {{640, 480},   {720, 480},   {800, 600},   {848, 480},   {1024, 768},  {1152, 768},
                             {1280, 720},  {1280, 800},  {1280, 854},  {1280, 960},  {1280, 1024}, {1440, 900},
                             {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1080}, {1920, 1200}};

}  // namespace

void zeduve_benchmark(zeduve_device* adev, int test_number) {
  constexpr u32 G = ZEDUVE_GEM_DOMAIN_GTT, V = ZEDUVE_GEM_DOMAIN_VRAM;
  switch (test_number) {
    case 1:
      benchmark_move(adev, kTestSize, G, V);
      benchmark_move(adev, kTestSize, V, G);
      break;
    case 2: benchmark_move(adev, kTestSize, V, V); break;
    case 3:
    case 4:
    case 5: {
      const u32 s = test_number == 3 ? G : V, d = test_number == 5 ? V : test_number == 3 ? V : G;
      for (u32 k = 0; k <= 14; ++k) benchmark_move(adev, 4096u << k, s, d);
      break;
    }
    case 6:
    case 7:
    case 8: {
      const u32 s = test_number == 6 ? G : V, d = test_number == 7 ? G : V;
      for (const auto& m : kModes) benchmark_move(adev, m[0] * m[1] * 4, s, d);
      break;
    }
    default: DRM_ERROR("Unknown benchmark\n"); break;
  }
}

// ---- The moves test -----------------------------------------------------------------------------

namespace {

// A word of a pattern buffer holds its own CPU address (its low 32 bits on
// a 64-bit host).
u32 self_word(const volatile u32* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

// Compares each word of dst with the address the source word had when it
// was written (src_base + offset; only the address is used); with rewrite,
// each dst word then takes its own address.
bool check_copy(const char* what, u32 i, u32* dst, const u32* src_base, u64 dst_gpu_off, u64 src_gpu_off,
                bool rewrite, bool gtt_first) {
  const u32 words = kTestSize / 4;
  for (u32 w = 0; w < words; ++w) {
    const u32 expected = self_word(src_base + w);
    if (dst[w] != expected) {
      const u64 a = gtt_first ? src_gpu_off : dst_gpu_off, b = gtt_first ? dst_gpu_off : src_gpu_off;
      DRM_ERROR("Incorrect %s copy %d: Got 0x%p, expected 0x%p (%s offset 0x%16llx/0x%16llx)\n", what,
                static_cast<int>(i), reinterpret_cast<void*>(uintptr_t{dst[w]}),
                reinterpret_cast<void*>(uintptr_t{expected}), gtt_first ? "GTT/VRAM" : "VRAM/GTT",
                ull{a + 4ull * w}, ull{b + 4ull * w});
      return false;
    }
    if (rewrite) dst[w] = self_word(dst + w);
  }
  return true;
}

}  // namespace

void zeduve_test_moves(zeduve_device* adev) {
  if (!adev->mman.buffer_funcs) return;
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  const u32 n = static_cast<u32>((adev->gmc.gart_size - adev->gart_pin_size - (4ull << 20)) / kTestSize);
  bool failed = false;
  zeduve_bo* vram_obj = nullptr;
  u64 vram_addr = 0;
  u32 done = 0;
  auto** gtt_obj = static_cast<zeduve_bo**>(kcalloc(n ? n : 1, sizeof(zeduve_bo*), GFP_KERNEL));
  if (!gtt_obj) {
    DRM_ERROR("Failed to allocate %d pointers\n", static_cast<int>(n));
    failed = true;
    goto out;
  }
  if (create_kernel_bo(adev, kTestSize, ZEDUVE_GEM_DOMAIN_VRAM, &vram_obj)) {
    DRM_ERROR("Failed to create VRAM object\n");
    failed = true;
    goto out_free;
  }
  {
    const int r = zeduve_bo_reserve(vram_obj, false);
    if (r) {
      if (r != -ERESTARTSYS) dev_err(adev->dev, "zeduve: %p reserve failed\n", static_cast<void*>(vram_obj));
      failed = true;
      goto out_unref;
    }
  }
  if (zeduve_bo_pin(vram_obj, ZEDUVE_GEM_DOMAIN_VRAM)) {
    DRM_ERROR("Failed to pin VRAM object\n");
    failed = true;
    goto out_unres;
  }
  vram_addr = zeduve_bo_gpu_offset(vram_obj);
  for (u32 i = 0; i < n && !failed; ++i) {
    zeduve_bo** g = &gtt_obj[i];
    u64 gtt_addr = 0;
    void *gtt_map = nullptr, *vram_map = nullptr;
    dma_fence* fence = nullptr;
    bool reserved = false, pinned = false;
    if (create_kernel_bo(adev, kTestSize, ZEDUVE_GEM_DOMAIN_GTT, g)) {
      DRM_ERROR("Failed to create GTT object %d\n", static_cast<int>(i));
      failed = true;
      break;
    }
    reserved = !zeduve_bo_reserve(*g, false);
    if (!reserved) {
      failed = true;
    } else if (zeduve_bo_pin(*g, ZEDUVE_GEM_DOMAIN_GTT)) {
      DRM_ERROR("Failed to pin GTT object %d\n", static_cast<int>(i));
      failed = true;
    } else if ((pinned = true), zeduve_ttm_alloc_gart(&(*g)->tbo)) {
      DRM_ERROR("%p bind failed\n", static_cast<void*>(*g));
      failed = true;
    }
    if (!failed) {
      gtt_addr = zeduve_bo_gpu_offset(*g);
      if (zeduve_bo_kmap(*g, &gtt_map)) {
        DRM_ERROR("Failed to map GTT object %d\n", static_cast<int>(i));
        failed = true;
      } else {
        auto* p = static_cast<u32*>(gtt_map);
        for (u32 w = 0; w < kTestSize / 4; ++w) p[w] = self_word(p + w);
        zeduve_bo_kunmap(*g);
      }
    }
    const u64 gtt_off = gtt_addr - adev->gmc.gart_start, vram_off = vram_addr - adev->gmc.vram_start;
    if (!failed) {
      int r = zeduve_copy_buffer(ring, gtt_addr, vram_addr, kTestSize, nullptr, &fence, false, false, false);
      if (r) {
        DRM_ERROR("Failed GTT->VRAM copy %d\n", static_cast<int>(i));
        failed = true;
      } else if (dma_fence_wait(fence, false)) {
        DRM_ERROR("Failed to wait for GTT->VRAM fence %d\n", static_cast<int>(i));
        failed = true;
      }
      dma_fence_put(fence);
      fence = nullptr;
    }
    if (!failed) {
      if (zeduve_bo_kmap(vram_obj, &vram_map)) {
        DRM_ERROR("Failed to map VRAM object after copy %d\n", static_cast<int>(i));
        failed = true;
      } else {
        failed = !check_copy("GTT->VRAM", i, static_cast<u32*>(vram_map), static_cast<const u32*>(gtt_map), vram_off,
                             gtt_off, true, true);
        zeduve_bo_kunmap(vram_obj);
      }
    }
    if (!failed) {
      int r = zeduve_copy_buffer(ring, vram_addr, gtt_addr, kTestSize, nullptr, &fence, false, false, false);
      if (r) {
        DRM_ERROR("Failed VRAM->GTT copy %d\n", static_cast<int>(i));
        failed = true;
      } else if (dma_fence_wait(fence, false)) {
        DRM_ERROR("Failed to wait for VRAM->GTT fence %d\n", static_cast<int>(i));
        failed = true;
      }
      dma_fence_put(fence);
      fence = nullptr;
    }
    if (!failed) {
      if (zeduve_bo_kmap(*g, &gtt_map)) {
        DRM_ERROR("Failed to map GTT object after copy %d\n", static_cast<int>(i));
        failed = true;
      } else {
        failed = !check_copy("VRAM->GTT", i, static_cast<u32*>(gtt_map), static_cast<const u32*>(vram_map), gtt_off,
                             vram_off, false, false);
        zeduve_bo_kunmap(*g);
      }
    }
    if (!failed) {
      DRM_INFO("Tested GTT->VRAM and VRAM->GTT copy for GTT offset 0x%llx\n", ull{gtt_off});
      done = i + 1;
    } else {
      // The current buffer as far as it got.
      if (pinned) zeduve_bo_unpin(*g);
      if (reserved) zeduve_bo_unreserve(*g);
      zeduve_bo_unref(g);
    }
  }
  // Every buffer that passed stays reserved and pinned until here.
  while (done) {
    zeduve_bo** g = &gtt_obj[--done];
    zeduve_bo_unpin(*g);
    zeduve_bo_unreserve(*g);
    zeduve_bo_unref(g);
  }
  zeduve_bo_unpin(vram_obj);
out_unres:
  zeduve_bo_unreserve(vram_obj);
out_unref:
  zeduve_bo_unref(&vram_obj);
out_free:
  kfree(gtt_obj);
out:
  if (failed) printk(KERN_WARNING "zeduve: Error while testing BO move\n");
}

}  // namespace orv
