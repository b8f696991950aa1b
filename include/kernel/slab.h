// Kernel memory: nine header-less size classes from 16 to 4096 bytes and a
// path for larger blocks.  Allocation flags travel with every call.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr gfp_t __GFP_HIGHMEM = 0x2;
inline constexpr gfp_t __GFP_ZERO = 0x100;
inline constexpr gfp_t GFP_KERNEL = 0xcc0;
inline constexpr gfp_t GFP_ATOMIC = 0xa20;
inline constexpr gfp_t GFP_NOWAIT = 0x800;

[[nodiscard]] void* kmalloc(size_t size, gfp_t flags);
[[nodiscard]] void* kzalloc(size_t size, gfp_t flags);
[[nodiscard]] void* kcalloc(size_t n, size_t size, gfp_t flags);
[[nodiscard]] void* kmalloc_array(size_t n, size_t size, gfp_t flags);
[[nodiscard]] void* krealloc(const void* p, size_t size, gfp_t flags);
void kfree(const void* p);
size_t ksize(const void* p);
[[nodiscard]] char* kstrdup(const char* s, gfp_t flags);
[[nodiscard]] char* kstrndup(const char* s, size_t max, gfp_t flags);
[[nodiscard]] void* kmemdup(const void* src, size_t len, gfp_t flags);

}  // namespace orv
