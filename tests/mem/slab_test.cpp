// The size-class allocator, its large path, object caches and the
// duplication helpers.
#include <stdio.h>
#include <string.h>

#include <set>
#include <vector>

#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "mem_fixture.h"
#include "runtime/os/orvaleos.h"
#include "runtime/page_info.h"
#include "tests/lib/guard_page.h"
#include "tests/support/test_machine.h"

namespace {

using memtest::addr;
using memtest::count_of;
using memtest::MemTest;
using memtest::phys_of;
using namespace orv;

struct ClassCase {
  size_t size;
  size_t usable;
};

TEST_F(MemTest, size_picks_the_first_class_that_holds_it) {
  const ClassCase cases[] = {
      {1, 16},     {16, 16},     {17, 32},     {32, 32},     {33, 64},     {64, 64},     {65, 128},
      {128, 128},  {129, 256},   {256, 256},   {257, 512},   {512, 512},   {513, 1024},  {1024, 1024},
      {1025, 2048}, {2048, 2048}, {2049, 4096}, {4096, 4096}, {4097, 8192}, {8192, 8192}, {8193, 12288},
  };
  run([&] {
    for (const ClassCase& c : cases) {
      void* p = kmalloc(c.size, GFP_KERNEL);
      ASSERT_NE(p, nullptr) << c.size;
      EXPECT_EQ(ksize(p), c.usable) << c.size;
      // Class objects are carved at multiples of their size; larger blocks start on a page.
      EXPECT_EQ(addr(p) % (c.usable < 4096 ? c.usable : 4096), 0u) << c.size;
      memset(p, 0xa5, c.size);
      kfree(p);
    }
  });
}

TEST_F(MemTest, zero_size_gives_the_marker_which_every_call_ignores) {
  run([&] {
    EXPECT_EQ(kmalloc(0, GFP_KERNEL), ZERO_SIZE_PTR);
    // Also while the smallest class has an object to hand out.
    kfree(kmalloc(16, GFP_KERNEL));
    EXPECT_EQ(kmalloc(0, GFP_KERNEL), ZERO_SIZE_PTR);
    EXPECT_EQ(addr(ZERO_SIZE_PTR), 16u);
    kfree(ZERO_SIZE_PTR);
    kfree(nullptr);
    EXPECT_EQ(ksize(ZERO_SIZE_PTR), 0u);
    EXPECT_EQ(ksize(nullptr), 0u);
    // Nor has the first address past the span the page-information table
    // covers: its word would lie past the table's end.
    EXPECT_EQ(ksize(reinterpret_cast<void*>(uintptr_t{layout::kKernelBase} + PAGE_INFO_SPAN)), 0u);
    void* p = kmalloc(40, GFP_KERNEL);
    EXPECT_EQ(krealloc(p, 0, GFP_KERNEL), ZERO_SIZE_PTR);
    // p went back to its list and is the next 64-byte object handed out.
    EXPECT_EQ(kmalloc(64, GFP_KERNEL), p);
    void* q = krealloc(nullptr, 100, GFP_KERNEL);
    EXPECT_EQ(ksize(q), 128u);
    void* r = krealloc(ZERO_SIZE_PTR, 100, GFP_KERNEL);
    EXPECT_EQ(ksize(r), 128u);
  });
  EXPECT_EQ(count_of(board(), "not a kmalloc pointer"), 0);
}

TEST_F(MemTest, a_freed_object_is_the_next_one_of_its_class) {
  run([&] {
    void* a = kmalloc(100, GFP_KERNEL);
    void* b = kmalloc(100, GFP_KERNEL);
    EXPECT_NE(a, b);
    kfree(a);
    kfree(b);
    EXPECT_EQ(kmalloc(128, GFP_KERNEL), b);
    EXPECT_EQ(kmalloc(65, GFP_KERNEL), a);
  });
}

TEST_F(MemTest, kzalloc_clears_and_krealloc_keeps_the_whole_old_block) {
  run([&] {
    // Dirty a 4096-byte object so a fresh one would show it.
    char* dirty = static_cast<char*>(kmalloc(4096, GFP_KERNEL));
    memset(dirty, 0x5a, 4096);
    kfree(dirty);
    char* p = static_cast<char*>(kzalloc(3000, GFP_KERNEL));
    ASSERT_EQ(p, dirty);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], 0) << i;
    for (int i = 0; i < 3000; i += 7) p[i] = static_cast<char>(i);
    char* q = static_cast<char*>(krealloc(p, 9000, GFP_KERNEL));
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, p);
    EXPECT_EQ(ksize(q), 12288u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(q[i], i % 7 ? 0 : static_cast<char>(i)) << i;
    // The whole old usable size came along, tail included.
    EXPECT_EQ(q[3500], 0x5a);
    // Shrinking or growing within the usable size keeps the block.
    EXPECT_EQ(krealloc(q, 10000, GFP_KERNEL), q);
    EXPECT_EQ(krealloc(q, 12288, GFP_KERNEL), q);  // exactly the usable size
    EXPECT_EQ(krealloc(q, 10, GFP_KERNEL), q);
    kfree(q);
  });
}

TEST_F(MemTest, large_blocks_are_contiguous_pages) {
  run([&] {
    char* p = static_cast<char*>(kmalloc_large(0x10000, GFP_KERNEL, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % 4096, 0u);
    EXPECT_EQ(ksize(p), 0x10000u);
    const uint32_t first = phys_of(p);
    for (uint32_t i = 1; i < 16; ++i) EXPECT_EQ(phys_of(p + i * 4096), first + i * 4096) << i;
    // A block bigger than its order keeps its size.
    void* q = kmalloc_large(20000, GFP_KERNEL, 0);
    EXPECT_EQ(ksize(q), 20480u);
    kfree(q);
    kfree(p);
    EXPECT_EQ(phys_of(p), 0u);  // the range is gone
  });
  EXPECT_EQ(count_of(board(), "not a kmalloc pointer"), 0);
}

TEST_F(MemTest, freeing_what_kmalloc_did_not_hand_out_warns_every_time) {
  run([&] {
    void* heap = KernelAlloc(4096);
    kfree(heap);
    kfree(heap);
    char* large = static_cast<char*>(kmalloc(8192, GFP_KERNEL));
    kfree(large + 4096);  // second page of a large block
    void* area = vmalloc(8192);
    kfree(area);
    // The blocks are still there.
    memset(large, 1, 8192);
    EXPECT_EQ(ksize(large), 8192u);
    kfree(large);
    vfree(area);
    KernelFree(heap);
  });
  const std::string b = board();
  EXPECT_EQ(count_of(b, "): not a kmalloc pointer (type 0)\n"), 3);
  EXPECT_EQ(count_of(b, "): not a kmalloc pointer (type 6)\n"), 1);
  EXPECT_EQ(count_of(b, "WARNING: at "), 4);
}

TEST_F(MemTest, freeing_a_pointer_inside_an_object_warns_and_frees_nothing) {
  run([&] {
    char* p = static_cast<char*>(kmalloc(64, GFP_KERNEL));
    kfree(p + 8);
    // The list did not take the inner pointer: nothing overlapping comes back.
    std::set<uintptr_t> seen;
    for (int i = 0; i < 200; ++i) {
      char* q = static_cast<char*>(kmalloc(64, GFP_KERNEL));
      EXPECT_NE(q, p + 8);
      EXPECT_EQ(addr(q) % 64, 0u);
      seen.insert(addr(q));
    }
    EXPECT_EQ(seen.count(addr(p)), 0u);
    char* big = static_cast<char*>(kmalloc(5000, GFP_KERNEL));
    kfree(big + 16);
    EXPECT_EQ(ksize(big), 8192u);
    kfree(big);
  });
  EXPECT_EQ(count_of(board(), "): not a kmalloc pointer (type 1)\n"), 1);
  EXPECT_EQ(count_of(board(), "): not a kmalloc pointer (type 2)\n"), 1);
}

TEST_F(MemTest, array_sizes_that_overflow_give_no_memory) {
  run([&] {
    EXPECT_EQ(kmalloc_array(SIZE_MAX / 2, 4, GFP_KERNEL), nullptr);
    EXPECT_EQ(kcalloc(SIZE_MAX / 8 + 1, 8, GFP_KERNEL), nullptr);
    EXPECT_EQ(kmalloc(SIZE_MAX - 100, GFP_KERNEL), nullptr);
    int* v = static_cast<int*>(kcalloc(10, sizeof(int), GFP_KERNEL));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 0);
    kfree(v);
  });
}

int ctor_calls;
void count_ctor(void* obj) {
  ++ctor_calls;
  memset(obj, 0x11, 24);
}

TEST_F(MemTest, type_safe_cache_returns_a_freed_object_as_it_was) {
  run([&] {
    ctor_calls = 0;
    kmem_cache* c = kmem_cache_create("fence", 24, 8, SLAB_TYPESAFE_BY_RCU, count_ctor);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kmem_cache_size(c), 24u);
    char* a = static_cast<char*>(kmem_cache_alloc(c, GFP_KERNEL));
    EXPECT_EQ(ctor_calls, 1);
    memset(a, 0x77, 24);
    kmem_cache_free(c, a);
    EXPECT_EQ(a[0], 0x77);  // still readable, same type
    EXPECT_EQ(kmem_cache_alloc(c, GFP_KERNEL), a);
    EXPECT_EQ(ctor_calls, 1);
    EXPECT_EQ(a[23], 0x77);
    kmem_cache_free(c, a);
    EXPECT_EQ(kmem_cache_alloc(c, GFP_KERNEL | __GFP_ZERO), a);
    EXPECT_EQ(a[23], 0);
    kmem_cache_free(c, a);
    kmem_cache_destroy(c);
  });
}

TEST_F(MemTest, plain_cache_constructs_every_object_and_frees_to_kmalloc) {
  run([&] {
    ctor_calls = 0;
    kmem_cache* c = kmem_cache_create("node", 20, 64, 0, count_ctor);
    EXPECT_EQ(kmem_cache_size(c), 64u);  // the alignment is larger
    void* objs[5];
    EXPECT_EQ(kmem_cache_alloc_bulk(c, GFP_KERNEL, 5, objs), 5);
    EXPECT_EQ(ctor_calls, 5);
    for (void* o : objs) EXPECT_EQ(ksize(o), 64u);
    kmem_cache_free_bulk(c, 5, objs);
    // Freed back to the 64-byte class, last freed first.
    EXPECT_EQ(kmalloc(64, GFP_KERNEL), objs[0]);
    kmem_cache_destroy(c);
    kmem_cache_destroy(nullptr);
  });
}

TEST_F(MemTest, duplication_helpers_copy_and_terminate) {
  run([&] {
    EXPECT_EQ(kstrdup(nullptr, GFP_KERNEL), nullptr);
    EXPECT_EQ(kstrndup(nullptr, 4, GFP_KERNEL), nullptr);
    EXPECT_EQ(kmemdup_nul(nullptr, 4, GFP_KERNEL), nullptr);
    // The source ends at a page that faults: nothing past its NUL is read.
    guard_page guard;
    char* s = kstrdup(guard.at_end("orvgfx"), GFP_KERNEL);
    EXPECT_STREQ(s, "orvgfx");
    EXPECT_EQ(ksize(s), 16u);
    char* t = kstrndup("zeduve", 3, GFP_KERNEL);
    EXPECT_STREQ(t, "zed");
    char* u = kmemdup_nul("ab\0cd", 5, GFP_KERNEL);
    EXPECT_EQ(memcmp(u, "ab\0cd\0", 6), 0);
    const char* k = kstrdup_const("const", GFP_KERNEL);
    EXPECT_STREQ(k, "const");
    kfree_const(k);
    kfree(s);
    kfree(t);
    kfree(u);
  });
}

TEST_F(MemTest, user_copies_check_length_range_and_terminator) {
  run([&] {
    char* user = static_cast<char*>(machine.user_alloc(64));
    memcpy(user, "hello", 6);
    char* c = static_cast<char*>(memdup_user(user, 6));
    ASSERT_FALSE(IS_ERR(c));
    EXPECT_STREQ(c, "hello");
    char* n = static_cast<char*>(memdup_user_nul(user, 3));
    EXPECT_STREQ(n, "hel");
    char* d = strndup_user(user, 64);
    ASSERT_FALSE(IS_ERR(d));
    EXPECT_STREQ(d, "hello");
    // Not terminated within n bytes; terminated at exactly the n-th.
    EXPECT_EQ(PTR_ERR(strndup_user(user, 5)), -EINVAL);
    char* exact = strndup_user(user, 6);
    ASSERT_FALSE(IS_ERR(exact));
    EXPECT_STREQ(exact, "hello");
    kfree(exact);
    // Negative lengths: -14, one warning for both entries.
    EXPECT_EQ(PTR_ERR(memdup_user(user, static_cast<size_t>(-1))), -EFAULT);
    EXPECT_EQ(PTR_ERR(memdup_user_nul(user, 0x80000000u)), -EFAULT);
    // A program cannot make the driver copy kernel memory or wrap around.
    void* kernel = kmalloc(32, GFP_KERNEL);
    EXPECT_EQ(PTR_ERR(memdup_user(kernel, 32)), -EFAULT);
    EXPECT_EQ(PTR_ERR(memdup_user(user, 0x7fffffff)), -EFAULT);
    EXPECT_EQ(PTR_ERR(memdup_user(nullptr, 4)), -EFAULT);
    EXPECT_EQ(PTR_ERR(strndup_user(static_cast<char*>(kernel), 8)), -EFAULT);
    kfree(c);
    kfree(n);
    kfree(d);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 1);
}

#ifdef ORV_ASAN
}  // namespace
extern "C" void __asan_store1(uintptr_t addr);
namespace {

// The allocator's memory-checker hints make the sanitizer catch misuse of
// kmalloc blocks in driver code.  The tests' own code is compiled without
// the sanitizer's checks, so these stores make the check an instrumented
// store of driver code makes.
void store(volatile char* p, char v) {
  __asan_store1(reinterpret_cast<uintptr_t>(p));
  *p = v;
}

void use_after_free() {
  orvtest::Machine m;
  m.run_program([] {
    volatile char* p = static_cast<char*>(kmalloc(48, GFP_KERNEL));
    store(p, 1);
    kfree(const_cast<char*>(p));
    store(p + 1, 2);
  });
}

void write_past_block() {
  orvtest::Machine m;
  m.run_program([] {
    volatile char* p = static_cast<char*>(kmalloc(20, GFP_KERNEL));
    store(p + 19, 1);
    store(p + 20, 2);  // inside the 32-byte class object, past the block
  });
}

// Freed twice, the object would be on its list twice and the next two
// allocations would share it.
void double_free() {
  orvtest::Machine m;
  m.run_program([] {
    void* p = kmalloc(48, GFP_KERNEL);
    kfree(p);
    kfree(p);
    void* a = kmalloc(48, GFP_KERNEL);
    void* b = kmalloc(48, GFP_KERNEL);
    if (a == b) fprintf(stderr, "one object, two owners\n");
  });
}

TEST(MemAsan, double_kfree_is_reported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(double_free(), "double free: kfree\\(0x[0-9a-f]+\\): the object is free already");
}

TEST(MemAsan, use_after_kfree_is_reported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(use_after_free(), "use-after-poison");
}

TEST(MemAsan, write_past_a_kmalloc_block_is_reported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(write_past_block(), "use-after-poison");
}
#endif

}  // namespace

namespace {

TEST_F(MemTest, bulk_alloc_that_fails_gives_back_what_it_took) {
  run([&] {
    kmem_cache* c = kmem_cache_create("big", 8192, 0, 0, nullptr);
    void* objs[3] = {};
    // The first object's pages come; the second's pages and heap block do not.
    memtest::fail_allocations(machine, 1, 2);
    EXPECT_EQ(kmem_cache_alloc_bulk(c, GFP_KERNEL, 3, objs), 0);
    machine.faults().fail_alloc_at = -1;
    ASSERT_NE(objs[0], nullptr);
    EXPECT_EQ(memtest::phys_of(objs[0]), 0u);  // given back
    kmem_cache_destroy(c);
  });
}

}  // namespace
