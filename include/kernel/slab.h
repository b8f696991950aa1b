// Kernel memory: nine header-less size classes from 16 to 4096 bytes and a
// path for larger blocks.  Allocation flags travel with every call.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Allocation flags.  The allocator tests __GFP_ZERO, __GFP_HIGHMEM (page
// allocations only) and the whole of GFP_KERNEL (kvmalloc's fallback); the
// other bits are carried along.
inline constexpr gfp_t __GFP_HIGHMEM = 0x2;
inline constexpr gfp_t __GFP_DMA32 = 0x4;
inline constexpr gfp_t __GFP_ZERO = 0x100;
inline constexpr gfp_t __GFP_NOWARN = 0x2000;
inline constexpr gfp_t __GFP_HARDWALL = 0x100000;
inline constexpr gfp_t GFP_KERNEL = 0xcc0;
inline constexpr gfp_t GFP_ATOMIC = 0xa20;
inline constexpr gfp_t GFP_NOWAIT = 0x800;
inline constexpr gfp_t GFP_USER = GFP_KERNEL | __GFP_HARDWALL;  // 0x100cc0
inline constexpr gfp_t GFP_HIGHUSER = GFP_USER | __GFP_HIGHMEM;

// The size classes.
inline constexpr int KMALLOC_CLASSES = 9;
inline constexpr u32 KMALLOC_MAX_CLASS = 4096;

[[nodiscard]] void* kmalloc(size_t size, gfp_t flags);
// Calls of kmalloc and kmem_cache_alloc so far (benchmarks count the
// allocations of a path with it).
extern u64 slab_allocations;
// Tests: the call that brings slab_allocations to this value fails (returns
// NULL); 0 fails none.
extern u64 slab_fail_at;
// Tests: whether the block kmalloc handed out at P has gone back (a class
// block on its class's free list, a larger one's pages released).  It
// walks the class's whole free list: not for the driver's own paths.
bool kmalloc_block_is_free(const void* p);
// Pages the size classes hold; they never go back to the OS.
u32 slab_class_pages();
// The OS blocks those pages came in (one per refill of a class).
u32 slab_class_blocks();
[[nodiscard]] void* kzalloc(size_t size, gfp_t flags);
[[nodiscard]] void* kmalloc_track_caller(size_t size, gfp_t flags);
[[nodiscard]] void* kmalloc_node(size_t size, gfp_t flags, int node);
[[nodiscard]] void* kzalloc_node(size_t size, gfp_t flags, int node);
// n * size bytes; NULL when the product does not fit.
[[nodiscard]] void* kcalloc(size_t n, size_t size, gfp_t flags);
[[nodiscard]] void* kmalloc_array(size_t n, size_t size, gfp_t flags);
[[nodiscard]] void* krealloc(const void* p, size_t size, gfp_t flags);
// A large-path block of max(4096 << order, size) bytes, page-aligned.
[[nodiscard]] void* kmalloc_large(size_t size, gfp_t flags, unsigned order);
void kfree(const void* p);
void kfree_sensitive(const void* p);
size_t ksize(const void* p);

// Object caches.
inline constexpr u32 SLAB_HWCACHE_ALIGN = 0x2000;
inline constexpr u32 SLAB_RECLAIM_ACCOUNT = 0x20000;
inline constexpr u32 SLAB_TYPESAFE_BY_RCU = 0x80000;

struct kmem_cache {
  u32 object_size;  // max(requested size, alignment)
  u32 align;
  u32 flags;
  void (*ctor)(void* object);
  const char* name;  // the caller's string, not copied
  void* free_list;   // type-safe caches: freed objects, linked at `stride`
  u32 stride;        // object size rounded up to 4
};

[[nodiscard]] kmem_cache* kmem_cache_create(const char* name, u32 size, u32 align, u32 flags,
                                            void (*ctor)(void*));
[[nodiscard]] kmem_cache* kmem_cache_create_usercopy(const char* name, u32 size, u32 align,
                                                     u32 flags, u32 useroffset, u32 usersize,
                                                     void (*ctor)(void*));
void kmem_cache_destroy(kmem_cache* cache);
[[nodiscard]] void* kmem_cache_alloc(kmem_cache* cache, gfp_t flags);
[[nodiscard]] void* kmem_cache_zalloc(kmem_cache* cache, gfp_t flags);
void kmem_cache_free(kmem_cache* cache, void* object);
int kmem_cache_alloc_bulk(kmem_cache* cache, gfp_t flags, size_t count, void** array);
void kmem_cache_free_bulk(kmem_cache* cache, size_t count, void** array);
u32 kmem_cache_size(kmem_cache* cache);
// Caches keep no spare pages to give back: 0.
inline int kmem_cache_shrink(kmem_cache*) { return 0; }

// For the figures: pages taken by each class and objects on each free list.
void kmalloc_class_usage(u32 pages[KMALLOC_CLASSES], u32 free_objects[KMALLOC_CLASSES]);

// Duplication helpers.
[[nodiscard]] char* kstrdup(const char* s, gfp_t flags);
[[nodiscard]] const char* kstrdup_const(const char* s, gfp_t flags);
void kfree_const(const void* p);
[[nodiscard]] char* kstrndup(const char* s, size_t max, gfp_t flags);
[[nodiscard]] void* kmemdup(const void* src, size_t len, gfp_t flags);
[[nodiscard]] char* kmemdup_nul(const char* s, size_t len, gfp_t flags);
// Copies of a calling program's memory, made with the checked copies of
// include/kernel/uaccess.h (runtime/uaccess.cpp): the range must lie in user
// space and be readable by the program.  Error pointers: -14 bad range,
// unreadable page or negative length, -12 no memory, -22 (strndup_user) no
// terminator within n bytes.
[[nodiscard]] void* memdup_user(const void* src, size_t len);
[[nodiscard]] void* vmemdup_user(const void* src, size_t len);
[[nodiscard]] void* memdup_user_nul(const void* src, size_t len);
[[nodiscard]] char* strndup_user(const char* s, long n);

}  // namespace orv
