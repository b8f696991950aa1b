// The kernel memory allocator: nine header-less power-of-two size classes
// carved out of 4 KB pages from the OS heap, a large-block path for anything
// bigger, and the page-information table that tells from an address alone what
// kind of block it is.
//
// Objects carry no header: a class object's class comes from the word of the
// page it lies in, so freeing is one table lookup and a list push.
#include "include/kernel/slab.h"

#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "runtime/memhint.h"
#include "runtime/os/orvaleos.h"
#include "runtime/page_info.h"

namespace orv {

namespace {

constexpr u32 kPage = layout::kPageSize;

constexpr u32 kClassSize[KMALLOC_CLASSES] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096};

// Largest block the large path will try: its pages must fit the table and a
// page count must not overflow.
constexpr size_t kLargeMax = PAGE_INFO_SPAN;

// One free-list head per class; a free object's first word links to the next
// free object of its class (last in, first out).
constinit void* class_free[KMALLOC_CLASSES] = {};

constinit u32* page_info_table = nullptr;

// The most pages any block recorded in the table has had, so the search for
// the block around an inner page looks back no further.
constinit u32 widest_block = 1;

// Pages taken for each class (they are never given back), and the OS blocks
// they came in.
constinit u32 class_pages[KMALLOC_CLASSES] = {};
constinit u32 class_blocks = 0;

// Index of the first class whose size is at least `size` (1..4096).
inline int class_index(size_t size) {
  if (size <= 16) return 0;
  return 28 - __builtin_clz(static_cast<u32>(size - 1));
}

inline u32 page_index(const volatile void* p) {
  return static_cast<u32>((reinterpret_cast<uintptr_t>(p) - layout::kKernelBase) / kPage);
}

inline bool in_table(const volatile void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a >= layout::kKernelBase && a - layout::kKernelBase < PAGE_INFO_SPAN;
}

// The word of p's page on the hot paths: one range test and one load once
// the table exists.
inline u32 info_word(const void* p) {
  if (__builtin_expect(page_info_table == nullptr, 0)) return page_info_get(p);
  return in_table(p) ? page_info_table[page_index(p)] : 0;
}

inline void* load_link(void* obj) {
  void* next;
  __builtin_memcpy(&next, obj, sizeof next);
  return next;
}
inline void store_link(void* obj, void* next) { __builtin_memcpy(obj, &next, sizeof next); }

// Takes one 4 KB page for class c, carves it and returns its first object.
// Runs with interrupts masked, so no other allocation of the class races it.
// One page per refill keeps what a class holds beyond its live objects below
// one page: a larger block would leave its unused pages held (and never
// given back) once the class stops growing.
[[gnu::noinline]] void* refill_class(int c) {
  void* page = KernelAlloc(kPage);
  if (!page) return nullptr;
  page_info_set(page, page_info_word(PAGE_KIND_CLASS, static_cast<u32>(c)));
  ++class_pages[c];
  ++class_blocks;
  const u32 size = kClassSize[c];
  char* base = static_cast<char*>(page);
  // Objects c, 2c, ... 4096 - c form the list in address order; the first
  // object goes to the caller.
  void* head = nullptr;
  for (u32 off = kPage - size; off >= size; off -= size) {
    store_link(base + off, head);
    head = base + off;
  }
  class_free[c] = head;
  hint_poison(base, kPage);  // the caller unpoisons what it hands out
  return base;
}

[[gnu::noinline, gnu::cold]] void warn_not_kmalloc(const void* p, u32 kind) {
  WARN(true, "kfree(%p): not a kmalloc pointer (type %u)\n", p, kind);
}

// Usable size without touching the memory-checker state.  Only the start of
// a block has one: from a pointer inside an object the class size would reach
// into the next object (kfree refuses such pointers for the same reason).
size_t usable_size(const void* p) {
  if (ZERO_OR_NULL_PTR(p)) return 0;
  u32 word = info_word(p);
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & (kPage - 1);
  switch (word >> 28) {
    case PAGE_KIND_CLASS: {
      const u32 size = kClassSize[word & PAGE_INFO_VALUE_MASK];
      return offset & (size - 1) ? 0 : size;
    }
    case PAGE_KIND_LARGE:
    case PAGE_KIND_HEAP:
      if (offset) return 0;
      return static_cast<size_t>(word & PAGE_INFO_VALUE_MASK) * kPage;
    default:
      return 0;
  }
}

[[gnu::noinline]] void* large_alloc(size_t size, gfp_t flags) {
  if (size > kLargeMax || !page_info_ensure()) return nullptr;
  const u32 n = static_cast<u32>((size + kPage - 1) / kPage);
  void* block = nullptr;
  u32 phys = AllocPages(n);
  if (phys) {
    // The kernel hands out runs in multiples of 8 pages; the rest is ours to return.
    const u32 run = (n + 7) & ~7u;
    for (u32 i = n; i < run; ++i) FreePage(phys + i * kPage);
    char* v = static_cast<char*>(AllocKernelSpace(n * kPage));
    if (v) {
      for (u32 i = 0; i < n; ++i) MapPage(v + i * kPage, phys + i * kPage, os::kPagePresent | os::kPageWritable);
      page_info_set(v, page_info_word(PAGE_KIND_LARGE, n));
      block = v;
    } else {
      for (u32 i = 0; i < n; ++i) FreePage(phys + i * kPage);
    }
  }
  if (!block) {
    block = KernelAlloc(n * kPage);
    if (!block) return nullptr;
    page_info_set(block, page_info_word(PAGE_KIND_HEAP, n));
  }
  if (flags & __GFP_ZERO) memset(block, 0, size);
  hint_poison(static_cast<char*>(block) + size, n * kPage - size);
  return block;
}

}  // namespace

// ---------------------------------------------------------------------------
// Page-information table
// ---------------------------------------------------------------------------

bool page_info_ensure() {
  if (__builtin_expect(page_info_table != nullptr, 1)) return true;
  u32* table = static_cast<u32*>(KernelAlloc(PAGE_INFO_PAGES * sizeof(u32)));
  if (!table) return false;
  memset(table, 0, PAGE_INFO_PAGES * sizeof(u32));
  bool lost = false;
  {
    irq_masked masked;
    if (page_info_table)
      lost = true;
    else
      page_info_table = table;
  }
  if (lost) KernelFree(table);
  return true;
}

u32 page_info_get(const volatile void* addr) {
  if (!in_table(addr) || !page_info_ensure()) return 0;
  return page_info_table[page_index(addr)];
}

namespace {

// Pages a block covers from the word of its first page.
inline u32 block_pages(u32 word) {
  switch (word >> 28) {
    case PAGE_KIND_LARGE:
    case PAGE_KIND_MAPPING:
    case PAGE_KIND_HEAP:
    case PAGE_KIND_PAGES:
    case PAGE_KIND_VMALLOC:
      return word & PAGE_INFO_VALUE_MASK;
    default:
      return word ? 1 : 0;
  }
}

}  // namespace

void page_info_set(const volatile void* addr, u32 word) {
  if (!in_table(addr) || !page_info_ensure()) return;
  page_info_table[page_index(addr)] = word;
  const u32 pages = block_pages(word);
  if (pages > widest_block) widest_block = pages;
}

bool page_info_inside_block(const volatile void* addr) {
  if (!in_table(addr) || !page_info_table) return false;
  const u32 at = page_index(addr);
  if (page_info_table[at]) return false;
  // Blocks never overlap, so only the nearest block start below can hold it.
  const u32 lowest = at >= widest_block ? at - widest_block + 1 : 0;
  for (u32 i = at; i-- > lowest;) {
    const u32 word = page_info_table[i];
    if (word) return i + block_pages(word) > at;
  }
  return false;
}

void release_range(void* start, u32 pages, bool free_pages) {
  char* v = static_cast<char*>(start);
  for (u32 i = 0; i < pages; ++i) {
    u32 phys = GetPgAddr(v + i * kPage) & ~(kPage - 1);
    MapPage(v + i * kPage, 0, 0);
    if (free_pages && phys) FreePage(phys);
  }
  FreeKernelSpace(start);
}

// ---------------------------------------------------------------------------
// kmalloc and friends
// ---------------------------------------------------------------------------

constinit u64 slab_allocations = 0;
constinit u64 slab_fail_at = 0;

namespace {

// Every step of kmalloc after the failure count: the way of a zeroed or
// large block and of a class that needs a page.
[[gnu::noinline]] void* kmalloc_steps(size_t size, gfp_t flags) {
  if (size == 0) return ZERO_SIZE_PTR;
  if (size > KMALLOC_MAX_CLASS) return large_alloc(size, flags);
  if (__builtin_expect(!page_info_table, 0) && !page_info_ensure()) return nullptr;
  const int c = class_index(size);
  void* obj;
  {
    irq_masked masked;
    obj = class_free[c];
    if (obj) {
      hint_unpoison(obj, sizeof(void*));
      class_free[c] = load_link(obj);
      hint_poison(obj, kClassSize[c]);
    } else {
      obj = refill_class(c);
      if (!obj) return nullptr;
    }
  }
  hint_unpoison(obj, size);
  if (flags & __GFP_ZERO) memset(obj, 0, size);
  return obj;
}

}  // namespace

// The common case, a class object from a list that has one, is the list pop
// in its masked section and nothing else: only the object is kept across the
// calls that mask and restore interrupts.
void* kmalloc(size_t size, gfp_t flags) {
  if (__builtin_expect(++slab_allocations == slab_fail_at, 0)) return nullptr;
  // size 0 wraps round to the long way, which gives the marker.
  if (size - 1 >= KMALLOC_MAX_CLASS || (flags & __GFP_ZERO) || !page_info_table) return kmalloc_steps(size, flags);
  const int c = class_index(size);
  const u32 masked = cpu::save_flags_irq_disable();
  void* obj = class_free[c];
  if (__builtin_expect(obj != nullptr, 1)) {
    hint_unpoison(obj, sizeof(void*));
    class_free[c] = load_link(obj);
    hint_poison(obj, kClassSize[c]);
  }
  cpu::restore_flags(masked);
  if (__builtin_expect(obj == nullptr, 0)) return kmalloc_steps(size, flags);
  hint_unpoison(obj, size);
  return obj;
}

u32 slab_class_pages() {
  u32 n = 0;
  for (u32 p : class_pages) n += p;
  return n;
}

u32 slab_class_blocks() { return class_blocks; }

void* kzalloc(size_t size, gfp_t flags) { return kmalloc(size, flags | __GFP_ZERO); }
void* kmalloc_track_caller(size_t size, gfp_t flags) { return kmalloc(size, flags); }
void* kmalloc_node(size_t size, gfp_t flags, int) { return kmalloc(size, flags); }
void* kzalloc_node(size_t size, gfp_t flags, int) { return kmalloc(size, flags | __GFP_ZERO); }

void* kmalloc_array(size_t n, size_t size, gfp_t flags) {
  size_t bytes;
  if (__builtin_mul_overflow(n, size, &bytes)) return nullptr;
  return kmalloc(bytes, flags);
}

void* kcalloc(size_t n, size_t size, gfp_t flags) { return kmalloc_array(n, size, flags | __GFP_ZERO); }

void* kmalloc_large(size_t size, gfp_t flags, unsigned order) {
  if (order >= 20) return nullptr;
  size_t bytes = size_t{kPage} << order;
  return large_alloc(size > bytes ? size : bytes, flags);
}

void kfree(const void* p) {
  if (ZERO_OR_NULL_PTR(p)) return;
  void* obj = const_cast<void*>(p);
  const u32 word = info_word(p);
  const u32 kind = word >> 28;
  const u32 value = word & PAGE_INFO_VALUE_MASK;
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & (kPage - 1);
  // A class object, the common case, is tested first.  Only the start of an
  // object goes back on its list: an inner pointer would put a misaligned
  // object there and hand out overlapping blocks.
  if (__builtin_expect(kind == PAGE_KIND_CLASS, 1)) {
    if (offset & (kClassSize[value] - 1)) {
      warn_not_kmalloc(p, kind);
      return;
    }
    // A second free would put the object on its list twice: two owners.
    hint_check_not_free(obj, "kfree");
    lockcheck::forget(obj, kClassSize[value]);
    irq_masked masked;
    hint_unpoison(obj, sizeof(void*));
    store_link(obj, class_free[value]);
    class_free[value] = obj;
    hint_poison(obj, kClassSize[value]);
    return;
  }
  switch (kind) {
    case PAGE_KIND_LARGE:
      if (offset) break;
      page_info_set(p, 0);
      lockcheck::forget(obj, size_t{value} * kPage);
      hint_unpoison(obj, size_t{value} * kPage);
      release_range(obj, value, true);
      return;
    case PAGE_KIND_HEAP:
      if (offset) break;
      page_info_set(p, 0);
      lockcheck::forget(obj, size_t{value} * kPage);
      hint_unpoison(obj, size_t{value} * kPage);
      KernelFree(obj);
      return;
    default:
      break;
  }
  warn_not_kmalloc(p, kind);
}

bool kmalloc_block_is_free(const void* p) {
  if (ZERO_OR_NULL_PTR(p)) return true;
  const u32 word = info_word(p);
  const u32 kind = word >> 28;
  if (kind != PAGE_KIND_CLASS) return word == 0;
  irq_masked masked;
  for (void* obj = class_free[word & PAGE_INFO_VALUE_MASK]; obj;) {
    if (obj == p) return true;
    hint_unpoison(obj, sizeof(void*));
    void* next = load_link(obj);
    hint_poison(obj, sizeof(void*));
    obj = next;
  }
  return false;
}

void kfree_sensitive(const void* p) {
  size_t n = ksize(p);
  if (n) memset(const_cast<void*>(p), 0, n);
  kfree(p);
}

size_t ksize(const void* p) {
  size_t n = usable_size(p);
  // The caller may use all of it.
  if (n) hint_unpoison(p, n);
  return n;
}

void* krealloc(const void* p, size_t size, gfp_t flags) {
  if (size == 0) {
    kfree(p);
    return ZERO_SIZE_PTR;
  }
  const size_t old = usable_size(p);
  if (size <= old) {
    hint_poison(p, old);
    hint_unpoison(p, size);
    return const_cast<void*>(p);
  }
  void* fresh = kmalloc(size, flags);
  if (!fresh) return nullptr;
  if (!ZERO_OR_NULL_PTR(p)) {
    hint_unpoison(p, old);
    memcpy(fresh, p, old);
    kfree(p);
  }
  return fresh;
}

// ---------------------------------------------------------------------------
// Object caches
// ---------------------------------------------------------------------------

kmem_cache* kmem_cache_create(const char* name, u32 size, u32 align, u32 flags, void (*ctor)(void*)) {
  kmem_cache* cache = static_cast<kmem_cache*>(kzalloc(sizeof(kmem_cache), GFP_KERNEL));
  if (!cache) return nullptr;
  cache->object_size = size > align ? size : align;
  cache->align = align;
  cache->flags = flags;
  cache->ctor = ctor;
  cache->name = name;
  cache->stride = (cache->object_size + 3) & ~3u;
  return cache;
}

kmem_cache* kmem_cache_create_usercopy(const char* name, u32 size, u32 align, u32 flags, u32, u32,
                                       void (*ctor)(void*)) {
  return kmem_cache_create(name, size, align, flags, ctor);
}

void* kmem_cache_alloc(kmem_cache* cache, gfp_t flags) {
  if (__builtin_expect(++slab_allocations == slab_fail_at, 0)) return nullptr;
  if (!(cache->flags & SLAB_TYPESAFE_BY_RCU)) {
    void* obj = kmalloc(cache->object_size, flags);
    if (obj && cache->ctor) cache->ctor(obj);
    return obj;
  }
  // Type-safe: a freed object keeps its bytes and comes back as it was.
  void* obj;
  {
    irq_masked masked;
    obj = cache->free_list;
    if (obj) cache->free_list = load_link(static_cast<char*>(obj) + cache->stride);
  }
  if (obj) {
    if (flags & __GFP_ZERO) memset(obj, 0, cache->object_size);
    return obj;
  }
  obj = kmalloc(cache->stride + sizeof(void*), flags);
  if (obj && cache->ctor) cache->ctor(obj);
  return obj;
}

void* kmem_cache_zalloc(kmem_cache* cache, gfp_t flags) { return kmem_cache_alloc(cache, flags | __GFP_ZERO); }

void kmem_cache_free(kmem_cache* cache, void* object) {
  if (!object) return;
  if (!(cache->flags & SLAB_TYPESAFE_BY_RCU)) {
    kfree(object);
    return;
  }
  irq_masked masked;
  store_link(static_cast<char*>(object) + cache->stride, cache->free_list);
  cache->free_list = object;
}

void kmem_cache_destroy(kmem_cache* cache) {
  if (!cache) return;
  void* obj = cache->free_list;
  while (obj) {
    void* next = load_link(static_cast<char*>(obj) + cache->stride);
    kfree(obj);
    obj = next;
  }
  kfree(cache);
}

int kmem_cache_alloc_bulk(kmem_cache* cache, gfp_t flags, size_t count, void** array) {
  for (size_t i = 0; i < count; ++i) {
    array[i] = kmem_cache_alloc(cache, flags);
    if (!array[i]) {
      while (i--) kmem_cache_free(cache, array[i]);
      return 0;
    }
  }
  return static_cast<int>(count);
}

void kmem_cache_free_bulk(kmem_cache* cache, size_t count, void** array) {
  while (count--) kmem_cache_free(cache, array[count]);
}

u32 kmem_cache_size(kmem_cache* cache) { return cache->object_size; }

void kmalloc_class_usage(u32 pages[KMALLOC_CLASSES], u32 free_objects[KMALLOC_CLASSES]) {
  irq_masked masked;
  for (int c = 0; c < KMALLOC_CLASSES; ++c) {
    pages[c] = class_pages[c];
    u32 n = 0;
    for (void* obj = class_free[c]; obj;) {
      hint_unpoison(obj, sizeof(void*));
      void* next = load_link(obj);
      hint_poison(obj, sizeof(void*));
      ++n;
      obj = next;
    }
    free_objects[c] = n;
  }
}

// ---------------------------------------------------------------------------
// Duplication helpers
// ---------------------------------------------------------------------------

char* kstrdup(const char* s, gfp_t flags) {
  if (!s) return nullptr;
  return static_cast<char*>(kmemdup(s, strlen(s) + 1, flags));
}

const char* kstrdup_const(const char* s, gfp_t flags) { return kstrdup(s, flags); }

void kfree_const(const void* p) { kfree(p); }

char* kstrndup(const char* s, size_t max, gfp_t flags) {
  if (!s) return nullptr;
  return kmemdup_nul(s, strnlen(s, max), flags);
}

void* kmemdup(const void* src, size_t len, gfp_t flags) {
  void* p = kmalloc(len, flags);
  if (!ZERO_OR_NULL_PTR(p)) memcpy(p, src, len);
  return p;
}

char* kmemdup_nul(const char* s, size_t len, gfp_t flags) {
  if (!s) return nullptr;
  char* p = static_cast<char*>(kmalloc(len + 1, flags));
  if (!p) return nullptr;
  memcpy(p, s, len);
  p[len] = 0;
  return p;
}

}  // namespace orv
