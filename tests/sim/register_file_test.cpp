// The model's register file: what a processor access reads and stores, where
// hooks run, and what a reset puts back, on offsets in the first and last
// chunk of the file and past its end.
#include <gtest/gtest.h>

#include <vector>

#include "sim/gpu/register_file.h"

namespace {

constexpr uint32_t kSize = 0x20000;   // 32 chunks of 1,024 dwords

struct Access {
  const char* what;
  uint32_t offset;
  unsigned size;
  uint64_t write;      // written first at (offset, size)
  uint32_t dword;      // then the dword at offset & ~3 peeks this
  uint64_t read;       // and a read of (offset, size) gives this
};

// The dword at every offset starts at 0x11223344 (a reset value), so the
// merges of narrow stores show.
const Access kAccesses[] = {
    {"dword at 0", 0x0, 4, 0xCAFEF00D, 0xCAFEF00D, 0xCAFEF00D},
    {"byte 1 merges", 0x101, 1, 0xAB, 0x1122AB44, 0xAB},
    {"word 2 merges", 0x1002, 2, 0xBEEF, 0xBEEF3344, 0xBEEF},
    {"byte 3 of the last dword", kSize - 1, 1, 0x5A, 0x5A223344, 0x5A},
    {"qword spans two dwords", 0x3FF8, 8, 0x0102030405060708ull, 0x05060708, 0x0102030405060708ull},
    {"qword across a chunk's end", 0xFFC, 8, 0xAAAABBBBCCCCDDDDull, 0xCCCCDDDD, 0xAAAABBBBCCCCDDDDull},
};

TEST(RegisterFile, accesses_store_merge_and_read_back) {
  for (const Access& a : kAccesses) {
    SCOPED_TRACE(a.what);
    sim::RegisterFile r(kSize);
    for (uint32_t off : {a.offset & ~3u, (a.offset & ~3u) + 4}) r.set_reset(off, 0x11223344);
    r.mmio_write(a.offset, a.size, a.write);
    EXPECT_EQ(r.peek(a.offset), a.dword);
    EXPECT_EQ(r.mmio_read(a.offset, a.size), a.read);
    EXPECT_EQ(r.accesses(), 2u);
  }
}

TEST(RegisterFile, past_its_end_reads_all_ones_and_stores_nothing_but_the_model_may_poke_there) {
  sim::RegisterFile r(kSize);
  r.mmio_write(kSize, 4, 0x12345678);
  EXPECT_EQ(r.peek(kSize), 0u);
  EXPECT_EQ(r.mmio_read(kSize, 4), ~0ull);
  EXPECT_EQ(r.mmio_read(kSize + 0x1000, 1), ~0ull);
  r.poke(kSize + 8, 0x77);
  EXPECT_EQ(r.peek(kSize + 8), 0x77u);
  EXPECT_EQ(r.peek(kSize + 9), 0x77u);   // a peek takes the dword
  r.set_reset(kSize + 16, 0x99);
  r.poke(kSize + 16, 0x1);
  r.reset();
  EXPECT_EQ(r.peek(kSize + 8), 0u);
  EXPECT_EQ(r.peek(kSize + 16), 0x99u);
}

TEST(RegisterFile, a_never_written_register_reads_zero_and_a_reset_forgets_what_has_no_reset_value) {
  sim::RegisterFile r(kSize);
  EXPECT_EQ(r.mmio_read(0x8000, 4), 0u);
  r.set_reset(0x8004, 0xA5A5);
  r.mmio_write(0x8000, 4, 1);
  r.mmio_write(0x8004, 4, 2);
  r.mmio_write(0x1F000, 4, 3);   // a chunk without any reset value
  r.reset();
  EXPECT_EQ(r.peek(0x8000), 0u);
  EXPECT_EQ(r.peek(0x8004), 0xA5A5u);
  EXPECT_EQ(r.peek(0x1F000), 0u);
  EXPECT_EQ(r.peek(0x9004), 0u);
}

TEST(RegisterFile, hooks_run_on_their_own_dword_only) {
  sim::RegisterFile r(kSize);
  std::vector<uint32_t> seen;
  r.on_read(0x2001, [](uint32_t off, uint32_t stored) { return stored + off; });   // taken as 0x2000
  r.on_write(0x2004, [&](uint32_t off, uint32_t value, uint32_t old) {
    seen.insert(seen.end(), {off, value, old});
  });
  r.poke(0x2000, 5);
  EXPECT_EQ(r.mmio_read(0x2000, 4), 0x2005u);
  EXPECT_EQ(r.mmio_read(0x2001, 1), 0x20u);   // byte 1 of the hooked value
  EXPECT_EQ(r.mmio_read(0x2008, 4), 0u);      // a neighbour has no hook
  EXPECT_EQ(r.peek(0x2000), 5u);              // peeks run no hook
  r.mmio_write(0x2004, 4, 7);
  r.mmio_write(0x2006, 1, 0x1);
  r.mmio_write(0x2008, 4, 9);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x2004, 7, 0, 0x2004, 0x10007, 7}));
  EXPECT_FALSE(r.write_hook(0x2008));
  EXPECT_TRUE(r.write_hook(0x2007));
}

TEST(RegisterFile, a_qword_hook_takes_an_aligned_qword_whole_and_an_unaligned_one_goes_as_two_dwords) {
  sim::RegisterFile r(kSize);
  std::vector<uint64_t> whole;
  std::vector<uint32_t> halves;
  r.on_write64(0x3000, [&](uint32_t off, uint64_t v) { whole.insert(whole.end(), {off, v}); });
  r.on_write(0x3000, [&](uint32_t off, uint32_t v, uint32_t) { halves.insert(halves.end(), {off, v}); });
  r.on_write(0x3004, [&](uint32_t off, uint32_t v, uint32_t) { halves.insert(halves.end(), {off, v}); });
  r.mmio_write(0x3000, 8, 0x1111222233334444ull);
  EXPECT_EQ(whole, (std::vector<uint64_t>{0x3000, 0x1111222233334444ull}));
  EXPECT_TRUE(halves.empty());
  EXPECT_EQ(r.mmio_read(0x3000, 8), 0x1111222233334444ull);
  r.mmio_write(0x3000, 4, 0x55);   // a dword store runs the dword hook
  r.mmio_write(0x3004, 8, 0x6666777788889999ull);   // not qword aligned
  EXPECT_EQ(halves, (std::vector<uint32_t>{0x3000, 0x55, 0x3004, 0x88889999u}));
  EXPECT_EQ(r.peek(0x3008), 0x66667777u);
  EXPECT_EQ(whole.size(), 2u);
}

}  // namespace
