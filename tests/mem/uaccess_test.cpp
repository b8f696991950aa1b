// Checked copies of a program's memory: every page of the range must be
// present and user-accessible (and writable for writes) in the calling
// program's address space; a range that fails is not touched at all.
#include <string.h>

#include "include/kernel/slab.h"
#include "include/kernel/uaccess.h"
#include "mem_fixture.h"

using namespace orv;
using namespace memtest;

namespace {

template <typename P>
concept dereferenceable = requires(P p) { *p; };
static_assert(!dereferenceable<user_ptr<int>>, "a program's pointer cannot be dereferenced");
static_assert(!std::is_convertible_v<user_ptr<const char>, user_ptr<char>>, "const is not dropped");
static_assert(std::is_convertible_v<user_ptr<char>, user_ptr<const void>>);

constexpr uint32_t kUaPg = 4096;

// A program block of four pages: page 0 read-write, page 1 read-only,
// page 2 unmapped (a hole), page 3 present but the kernel's only.  Each page
// holds its own byte pattern.
struct ProgramPages {
  char* base = nullptr;
  void make(sim::Machine& machine) {
    base = static_cast<char*>(machine.user_alloc(4 * kUaPg));
    ASSERT_NE(base, nullptr);
    for (int i = 0; i < 4; ++i) memset(base + i * kUaPg, 'a' + i, kUaPg);
    // Page 1 becomes read-only, page 3 supervisor-only, with their bytes kept.
    uint32_t ro = AllocPage(), sup = AllocPage();
    ASSERT_TRUE(ro && sup);
    MapPage(ptr(3), sup, os::kPagePresent | os::kPageWritable);
    memset(ptr(3), 'd', kUaPg);
    MapPage(ptr(1), ro, os::kPagePresent | os::kPageWritable | os::kPageUser);
    memset(ptr(1), 'b', kUaPg);
    MapPage(ptr(1), ro, os::kPagePresent | os::kPageUser);
    MapPage(ptr(2), 0, 0);
  }
  // Writes a byte into the read-only page 1, as the program could before.
  void poke_read_only(int offset, char v) {
    const uint32_t phys = phys_of(ptr(1));
    MapPage(ptr(1), phys, os::kPagePresent | os::kPageWritable | os::kPageUser);
    *ptr(1, offset) = v;
    MapPage(ptr(1), phys, os::kPagePresent | os::kPageUser);
  }
  char* ptr(int page, int offset = 0) const { return base + page * kUaPg + offset; }
  uintptr_t at(int page, int offset = 0) const { return reinterpret_cast<uintptr_t>(ptr(page, offset)); }
};

struct RangeCase {
  const char* what;
  int page, offset;
  uint32_t len;
  bool readable, writable;
};

constexpr RangeCase kRanges[] = {
    {"whole read-write page", 0, 0, kUaPg, true, true},
    {"nothing, next to a hole", 2, 0, 0, true, true},
    {"read-write into read-only", 0, kUaPg - 8, 16, true, false},
    {"read-only page", 1, 100, 200, true, false},
    {"read-only into the hole", 1, kUaPg - 8, 16, false, false},
    {"across the hole", 0, 0, 4 * kUaPg, false, false},
    {"inside the hole", 2, 10, 1, false, false},
    {"page of the kernel", 3, 0, 8, false, false},
};

class UserCopyTest : public MemTest {
 protected:
  // From a second program: the first's page is not mapped here.
  void run_program_inner(char* other) {
    machine.run_program([&] {
      ASSERT_EQ(orv::memory_init(), 0);
      char buf[8] = {};
      EXPECT_EQ(copy_from_user(buf, user_ptr<const void>(other), 7), -EFAULT);
      EXPECT_EQ(buf[0], 0);
      EXPECT_EQ(PTR_ERR(strndup_user(other, 8)), -EFAULT);
      EXPECT_EQ(copy_to_user(user_ptr<void>(other), "public", 7), -EFAULT);
    });
    // The owner still reads its own.
    char buf[8] = {};
    EXPECT_EQ(copy_from_user(buf, user_ptr<const void>(other), 7), 0);
    EXPECT_STREQ(buf, "secret");
  }
};

TEST_F(UserCopyTest, every_page_is_checked_and_a_failed_range_is_untouched) {
  run([&] {
    ProgramPages prog;
    prog.make(machine);
    static char buf[4 * kUaPg];
    static char src[4 * kUaPg];
    memset(src, 'z', sizeof src);
    for (const RangeCase& c : kRanges) {
      SCOPED_TRACE(c.what);
      const uintptr_t a = prog.at(c.page, c.offset);
      memset(buf, 0xEE, sizeof buf);
      const int r = copy_from_user(buf, user_ptr<const void>(a), c.len);
      EXPECT_EQ(r, c.readable ? 0 : -EFAULT);
      if (c.readable) {
        if (c.len) EXPECT_EQ(memcmp(buf, reinterpret_cast<const void*>(a), c.len), 0);
      } else {
        EXPECT_EQ(buf[0], '\xEE');  // nothing copied
      }
      void* dup = memdup_user(reinterpret_cast<const void*>(a), c.len);
      if (c.readable) {
        ASSERT_FALSE(IS_ERR(dup));
        kfree(dup);
      } else {
        EXPECT_EQ(PTR_ERR(dup), -EFAULT);
      }
      EXPECT_EQ(user_access_check(user_ptr<const void>(a), c.len, false), c.readable ? 0 : -EFAULT);

      // Writes: a refused range keeps every byte the program had.
      EXPECT_EQ(copy_to_user(user_ptr<void>(a), src, c.len), c.writable ? 0 : -EFAULT);
      EXPECT_EQ(clear_user(user_ptr<void>(a), c.len), c.writable ? 0 : -EFAULT);
      EXPECT_EQ(user_access_check(user_ptr<const void>(a), c.len, true), c.writable ? 0 : -EFAULT);
    }
    // The first write case wrote then cleared page 0; no refused one wrote
    // into page 0 or 1.
    EXPECT_EQ(*prog.ptr(0, kUaPg - 9), 0);
    EXPECT_EQ(*prog.ptr(0, kUaPg - 8), 0);
    for (int i = 0; i < static_cast<int>(kUaPg); ++i) ASSERT_EQ(*prog.ptr(1, i), 'b') << i;
    EXPECT_EQ(*prog.ptr(3), 'd');
  });
}

TEST_F(UserCopyTest, unmapped_program_addresses_fail_with_efault) {
  run([&] {
    char* u = static_cast<char*>(machine.user_alloc(64));
    ASSERT_NE(u, nullptr);
    // Below the kernel base but not the program's.
    EXPECT_EQ(PTR_ERR(memdup_user(u + (8u << 20), 64)), -EFAULT);
    EXPECT_EQ(PTR_ERR(memdup_user_nul(u + (8u << 20), 64)), -EFAULT);
    char* top = reinterpret_cast<char*>(uintptr_t{layout::kUserTop});
    EXPECT_EQ(PTR_ERR(strndup_user(top - 4, 100)), -EFAULT);
    EXPECT_EQ(strnlen_user(user_ptr<const char>(top - 4), 100), -EFAULT);
    EXPECT_EQ(copy_to_user(u64_to_user_ptr(uint64_t{1} << 32), "x", 1), -EFAULT);
  });
}

// Programs share the host's address range, so only the page table tells whose
// memory a user address is.
TEST_F(UserCopyTest, another_programs_memory_is_not_the_callers) {
  char* other = nullptr;
  machine.run_program([&] {
    other = static_cast<char*>(machine.user_alloc(kUaPg));
    ASSERT_NE(other, nullptr);
    memcpy(other, "secret", 7);
    run_program_inner(other);
  });
}

TEST_F(UserCopyTest, strings_are_scanned_only_as_far_as_pages_are_mapped) {
  run([&] {
    ProgramPages prog;
    prog.make(machine);
    // Terminated just before the hole: found without touching it.
    prog.poke_read_only(kUaPg - 1, 0);
    const char* s = prog.ptr(1, kUaPg - 6);
    EXPECT_EQ(strnlen_user(user_ptr<const char>(s), 1000), 5);
    char* d = strndup_user(s, 1000);
    ASSERT_FALSE(IS_ERR(d));
    EXPECT_STREQ(d, "bbbbb");
    kfree(d);
    char out[16];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(strncpy_from_user(out, user_ptr<const char>(s), sizeof out), 5);
    EXPECT_STREQ(out, "bbbbb");
    // Within n bytes of the start but not terminated: n, and -22 for strndup_user.
    EXPECT_EQ(strnlen_user(user_ptr<const char>(prog.ptr(0)), 10), 10);
    EXPECT_EQ(PTR_ERR(strndup_user(prog.ptr(0), 10)), -EINVAL);
    memset(out, 'x', sizeof out);
    EXPECT_EQ(strncpy_from_user(out, user_ptr<const char>(prog.ptr(0)), 4), 4);
    EXPECT_EQ(memcmp(out, "aaaax", 5), 0);
    // Running into the hole: -14, and the destination is left alone.
    prog.poke_read_only(kUaPg - 1, 'b');
    EXPECT_EQ(strnlen_user(user_ptr<const char>(s), 1000), -EFAULT);
    EXPECT_EQ(PTR_ERR(strndup_user(s, 1000)), -EFAULT);
    memset(out, 'x', sizeof out);
    EXPECT_EQ(strncpy_from_user(out, user_ptr<const char>(s), sizeof out), -EFAULT);
    EXPECT_EQ(out[0], 'x');
    // No room at all: 0, nothing read or written.
    EXPECT_EQ(strncpy_from_user(out, user_ptr<const char>(prog.ptr(0)), 0), 0);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(strncpy_from_user(out, user_ptr<const char>(s), -1), -EINVAL);
    EXPECT_EQ(strnlen_user(user_ptr<const char>(s), -1), -EINVAL);
  });
}

}  // namespace
