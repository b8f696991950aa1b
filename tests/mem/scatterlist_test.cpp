// Scatter-gather tables: chunks and chaining, building from pages, iteration
// and copies.
#include <string.h>

#include <vector>

#include "include/kernel/scatterlist.h"
#include "mem_fixture.h"

namespace {

using memtest::count_of;
using memtest::MemTest;
using namespace orv;

// The chunks of a list: entries per chunk, following chain entries.
std::vector<unsigned> chunk_sizes(scatterlist* sgl) {
  std::vector<unsigned> sizes;
  unsigned n = 0;
  // This loop walks raw slots and follows links by hand, because sg_next would hide the chain
  // entries being counted.
  for (scatterlist* sg = sgl;; ++sg) {
    if (sg_is_chain(sg)) {
      // A chain entry fills a slot of its chunk, hence the + 1: 257 entries give 255 plus the
      // link, then 2.
      sizes.push_back(n + 1);
      n = 0;
      // One before the next chunk, since the loop's ++sg still runs after continue.
      sg = sg_chain_ptr(sg) - 1;
      continue;
    }
    ++n;
    if (sg_is_last(sg)) break;
  }
  sizes.push_back(n);
  return sizes;
}

struct AllocCase {
  unsigned count;
  std::vector<unsigned> chunks;
};

TEST_F(MemTest, tables_come_in_chunks_of_256_chained_past_that) {
  // Each link costs a full chunk one slot, but the last chunk needs none: 511 is 255 + 256, while
  // 512 needs a third chunk for 255 + 255 + 2.
  const AllocCase cases[] = {
      {1, {1}},
      {256, {256}},
      {257, {256, 2}},
      {511, {256, 256}},
      {512, {256, 256, 2}},
  };
  run([&] {
    for (const AllocCase& c : cases) {
      sg_table t;
      ASSERT_EQ(sg_alloc_table(&t, c.count, GFP_KERNEL), 0) << c.count;
      EXPECT_EQ(t.orig_nents, c.count);
      EXPECT_EQ(t.nents, c.count);
      EXPECT_EQ(chunk_sizes(t.sgl), c.chunks) << c.count;
      EXPECT_EQ(sg_nents(t.sgl), static_cast<int>(c.count));
      // A full chunk is one page of its own, a smaller one a kmalloc array.
      if (c.count >= 256) EXPECT_EQ(reinterpret_cast<uintptr_t>(t.sgl) & 0xfff, 0u);
      EXPECT_TRUE(sg_is_last(sg_last(t.sgl, c.count)));
      sg_free_table(&t);
      EXPECT_EQ(t.sgl, nullptr);
    }
    sg_table empty;
    EXPECT_EQ(sg_alloc_table(&empty, 0, GFP_KERNEL), -EINVAL);
    // Freeing after a refused allocation has to be harmless.
    sg_free_table(&empty);
  });
}

struct BuildCase {
  unsigned offset;
  unsigned long size;
  unsigned max_segment;
  // Expected length of each entry in order; its size is also the expected entry count.
  std::vector<unsigned> lengths;
};

TEST_F(MemTest, building_from_pages_merges_contiguous_frames) {
  // The entry count follows from the pages passed, not from size: 5000 bytes in 4096-byte segments
  // fill 4096 and 904, and the other two pages still get entries of length 0. An offset shortens
  // the first entry only, 12288 - 100 = 12188.
  const BuildCase cases[] = {
      {0, 16384, 0xFFFFFFFF, {12288, 4096}},
      {0, 16384, 8192, {8192, 4096, 4096}},
      {0, 16384, 8192 + 100, {8192, 4096, 4096}},  // rounded down to whole pages
      {0, 15000, 0xFFFFFFFF, {12288, 2712}},
      {100, 16384 - 100, 0xFFFFFFFF, {12188, 4096}},
      {0, 5000, 4096, {4096, 904, 0, 0}},
  };
  run([&] {
    // Frames 10 to 12 are adjacent and can merge into 12288 bytes; frame 20 always starts a new
    // entry.
    page* pages[4] = {pfn_to_page(10), pfn_to_page(11), pfn_to_page(12), pfn_to_page(20)};
    for (const BuildCase& c : cases) {
      sg_table t;
      ASSERT_EQ(sg_alloc_table_from_pages(&t, pages, 4, c.offset, c.size, c.max_segment, GFP_KERNEL), 0);
      ASSERT_EQ(t.orig_nents, c.lengths.size());
      unsigned i = 0;
      for (scatterlist* sg = t.sgl; sg; sg = sg_next(sg), ++i) {
        EXPECT_EQ(sg->length, c.lengths[i]) << c.max_segment << " entry " << i;
        EXPECT_EQ(sg->offset, i == 0 ? c.offset : 0u);
      }
      EXPECT_EQ(sg_page(&t.sgl[0]), pages[0]);
      sg_free_table(&t);
    }
    sg_table t;
    // Rounded down to whole pages, a limit of 4095 leaves no room for even one page.
    EXPECT_EQ(sg_alloc_table_from_pages(&t, pages, 4, 0, 16384, 4095, GFP_KERNEL), -EINVAL);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 1);
}

TEST_F(MemTest, scattered_pages_chain_past_256_entries) {
  run([&] {
    std::vector<page*> pages;
    for (unsigned i = 0; i < 600; ++i) pages.push_back(pfn_to_page(1000 + 2 * i));  // no two adjacent
    sg_table t;
    ASSERT_EQ(sg_alloc_table_from_pages(&t, pages.data(), 600, 0, 600 * 4096, 0xFFFFFFFF, GFP_KERNEL), 0);
    EXPECT_EQ(t.orig_nents, 600u);
    // Two chunks of 255 pages and a link each leave 600 - 510 = 90 for the last.
    EXPECT_EQ(chunk_sizes(t.sgl), (std::vector<unsigned>{256, 256, 90}));
    unsigned i = 0;
    sg_page_iter it;
    for_each_sgtable_page(&t, &it, 0) {
      EXPECT_EQ(sg_page_iter_page(&it), pages[i]) << i;
      ++i;
    }
    EXPECT_EQ(i, 600u);
    sg_free_table(&t);
  });
}

TEST_F(MemTest, appending_merges_into_the_last_entry) {
  run([&] {
    page* first[2] = {pfn_to_page(40), pfn_to_page(41)};
    page* more[3] = {pfn_to_page(42), pfn_to_page(43), pfn_to_page(50)};
    sg_append_table a = {};
    // The 3 announces pages still to come; the final append passes 0.
    ASSERT_EQ(sg_alloc_append_table_from_pages(&a, first, 2, 0, 8192, 0xFFFFFFFF, 3, GFP_KERNEL), 0);
    EXPECT_EQ(a.sgt.orig_nents, 1u);
    ASSERT_EQ(sg_alloc_append_table_from_pages(&a, more, 3, 0, 12288, 0xFFFFFFFF, 0, GFP_KERNEL), 0);
    EXPECT_EQ(a.sgt.orig_nents, 2u);
    // Frames 42 and 43 continue 40 and 41, so entry 0 grows to four pages and only frame 50 needs
    // a new entry.
    EXPECT_EQ(a.sgt.sgl[0].length, 16384u);
    EXPECT_EQ(sg_page(&a.sgt.sgl[1]), more[2]);
    EXPECT_TRUE(sg_is_last(&a.sgt.sgl[1]));
    EXPECT_EQ(sg_alloc_append_table_from_pages(&a, more, 1, 8, 4096, 0xFFFFFFFF, 0, GFP_KERNEL), -EINVAL);
    sg_free_append_table(&a);
  });
}

TEST_F(MemTest, entries_needed_for_a_length) {
  run([&] {
    sg_table t;
    ASSERT_EQ(sg_alloc_table(&t, 2, GFP_KERNEL), 0);
    // Lengths alone decide the result here, so no pages are set.
    t.sgl[0].length = 4096;
    t.sgl[1].length = 4096;
    EXPECT_EQ(sg_nents_for_len(t.sgl, 0), 0);
    EXPECT_EQ(sg_nents_for_len(t.sgl, 4096), 1);
    EXPECT_EQ(sg_nents_for_len(t.sgl, 4097), 2);
    EXPECT_EQ(sg_nents_for_len(t.sgl, 8193), -EINVAL);
    sg_free_table(&t);
  });
}

// A table of three separate 4096-byte pages, two of them high.
struct ThreePages {
  page* pages[3];
  sg_table table;
  ThreePages() {
    pages[0] = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM | __GFP_ZERO, 0);
    pages[1] = alloc_pages(GFP_KERNEL | __GFP_ZERO, 0);
    pages[2] = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM | __GFP_ZERO, 0);
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(sg_alloc_table(&table, 3, GFP_KERNEL), 0);
    // Plain indexing works because three entries fit in one chunk; a chained table needs sg_next.
    for (int i = 0; i < 3; ++i) sg_set_page(&table.sgl[i], pages[i], 4096, 0);
  }
  ~ThreePages() {
    sg_free_table(&table);
    // sg_free_table releases the entries, not the pages they point to.
    for (page* p : pages) put_page_order(p, 0);
  }
  unsigned char byte(int page_index, int offset) {
    // A high page has no permanent kernel address, so it is mapped just long enough to copy the
    // byte out.
    unsigned char* v = static_cast<unsigned char*>(kmap(pages[page_index]));
    unsigned char b = v[offset];
    kunmap(pages[page_index]);
    return b;
  }
};

TEST_F(MemTest, copies_skip_and_stop_at_the_end_of_the_table) {
  run([&] {
    ThreePages t;
    std::vector<unsigned char> src(10000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
    // Only 12288 - 5000 = 7288 bytes fit after the skip. Table byte 5000 is page 1, offset 904,
    // and page 2 starts with src[3192].
    EXPECT_EQ(sg_pcopy_from_buffer(t.table.sgl, 3, src.data(), 10000, 5000), 7288u);
    EXPECT_EQ(t.byte(1, 903), 0);  // byte 4999 of the table
    EXPECT_EQ(t.byte(1, 904), src[0]);
    EXPECT_EQ(t.byte(2, 0), src[8192 - 5000]);
    EXPECT_EQ(t.byte(2, 4095), src[7287]);
    // Filled with 0xff so that the zero at back[4999] must have come from the table.
    std::vector<unsigned char> back(12288, 0xff);
    EXPECT_EQ(sg_copy_to_buffer(t.table.sgl, 3, back.data(), back.size()), 12288u);
    EXPECT_EQ(memcmp(back.data() + 5000, src.data(), 7288), 0);
    EXPECT_EQ(back[4999], 0);
    EXPECT_EQ(sg_pcopy_to_buffer(t.table.sgl, 3, back.data(), 10, 12288), 0u);  // nothing left after the skip
    // Bytes 8190 to 8289 are the last two of page 1 and the first 98 of page 2, so offsets 4093
    // and 98 must keep their copied values.
    EXPECT_EQ(sg_zero_buffer(t.table.sgl, 3, 100, 8190), 100u);
    EXPECT_EQ(t.byte(1, 4093), src[4093 - 904]);
    EXPECT_EQ(t.byte(1, 4094), 0);
    EXPECT_EQ(t.byte(2, 0), 0);
    EXPECT_EQ(t.byte(2, 97), 0);
    EXPECT_EQ(t.byte(2, 98), src[8192 - 5000 + 98]);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

TEST_F(MemTest, mapping_iterator_hands_out_page_pieces_and_gives_back_its_slots) {
  run([&] {
    ThreePages t;
    // 4000 + 96 ends exactly at the page boundary, so the first entry yields a single short piece.
    t.table.sgl[0].offset = 4000;
    t.table.sgl[0].length = 96;
    sg_mapping_iter m;
    sg_miter_start(&m, t.table.sgl, 3, SG_MITER_FROM_SG);
    std::vector<size_t> lengths;
    while (sg_miter_next(&m)) lengths.push_back(m.length);
    sg_miter_stop(&m);
    EXPECT_EQ(lengths, (std::vector<size_t>{96, 4096, 4096}));
    // Atomic iteration many times over: every slot comes back.
    for (int i = 0; i < 3000; ++i) {
      sg_miter_start(&m, t.table.sgl, 3, SG_MITER_ATOMIC | SG_MITER_TO_SG);
      while (sg_miter_next(&m)) static_cast<unsigned char*>(m.addr)[0] = static_cast<unsigned char>(i);
      sg_miter_stop(&m);
    }
    // Each round writes the first byte of each piece, which for entry 0 is offset 4000 of its
    // page; the last round leaves 2999 cut to a byte, 183.
    EXPECT_EQ(t.byte(0, 4000), static_cast<unsigned char>(2999));
  });
}

}  // namespace
